/*
 * Keeps the state behind the cart panel's header and carries its actions to the controller. Each
 * changed signal of the controller leads to observe(), whose snapshot is compared with m_seen; a
 * difference is stored, announced through changed() and followed by rebuild(). Getters read that
 * snapshot, going back to the controller for values such as the currency or the amount due. User
 * actions call the controller and leave m_seen alone, so their effect returns by the same signal.
 * Searches, customer creation and the tables load run as coroutines that hold QPointers and check
 * them after each wait.
 */
#include "screens/cart/pos_cart_panel_state.h"

#include "l10n/app_localizations.h"
#include "providers/pos_controller.h"
#include "screens/cart/discount_dialog_state.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "widgets/pos_standard_dialogs.h"

#include <QCoroTask>

namespace {

// The order here is the order of the segments on screen, whatever order the allowed types come in.
const QStringList knownOrderTypes{QStringLiteral("dine_in"), QStringLiteral("takeaway"), QStringLiteral("delivery")};

// A type that is neither takeaway nor delivery, an empty one included, is labelled as dine-in;
// orderTypeIcon() falls back the same way, so label and icon agree.
QString orderTypeLabel(const QString &type)
{
    AppLocalizations *l = AppLocalizations::instance();
    if (type == u"takeaway")
        return l->orderTypeTakeaway();
    if (type == u"delivery")
        return l->orderTypeDelivery();
    return l->orderTypeDineIn();
}

QString orderTypeIcon(const QString &type)
{
    if (type == u"takeaway")
        return QStringLiteral("shopping_bag");
    if (type == u"delivery")
        return QStringLiteral("delivery_dining");
    return QStringLiteral("restaurant");
}

// The id may come as a JSON number or as text: for table 12 both 12 and "12" match.
bool sameTableId(const QJsonObject &row, qint64 tableId)
{
    const QJsonValue id = row.value(QStringLiteral("id"));
    if (id.isDouble() && id.toDouble() == double(tableId))
        return true;
    return json::textForm(id) == QString::number(tableId);
}

// An empty result means that no row has this id, which lets the caller try its next list. The
// first matching row ends the search even when it has no name; it then gives the numbered label.
std::optional<QString> labelFromRows(qint64 tableId, const QList<QJsonObject> &rows)
{
    for (const QJsonObject &row : rows) {
        if (!sameTableId(row, tableId))
            continue;
        if (const std::optional<QString> name = json::textForm(row.value(QStringLiteral("name"))))
            return *name;
        return AppLocalizations::instance()->cartTableNamed(QString::number(tableId));
    }
    return std::nullopt;
}

} // namespace

PosCartPanelState::PosCartPanelState(QObject *parent)
    : QObject(parent)
{
    // Single shot, so one pause in typing starts one search; setSearchText() starts the timer
    // again after an edit.
    m_searchTimer.setSingleShot(true);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] {
        // The text is read when the timer fires, and its trimmed form is also what runSearch()
        // later compares the answer with.
        const QString query = m_searchText.trimmed();
        if (query.isEmpty() || !m_controller)
            return;
        // Set before runSearch(), because a coroutine runs at once up to its first real wait: an
        // answer that is ready immediately clears the flag, and setting it afterwards would leave
        // the panel searching.
        m_searching = true;
        emit changed();
        runSearch(query);
    });
}

PosCartPanelState::~PosCartPanelState() = default;

QObject *PosCartPanelState::controllerObject() const
{
    return m_controller.data();
}

// An object of another type casts to null, which detaches the current controller just as a null
// argument does.
void PosCartPanelState::setControllerObject(QObject *controller)
{
    setController(qobject_cast<PosController *>(controller));
}

void PosCartPanelState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    // Without this the previous controller, if still alive, would go on triggering
    // onControllerChanged() here.
    disconnect(m_controllerConnection);
    m_controller = controller;
    if (controller)
        m_controllerConnection = connect(controller, &PosController::changed, this, &PosCartPanelState::onControllerChanged);
    // The snapshot is taken before the signals go out, so that bindings which read in answer to
    // them get the new controller's values.
    m_seen = observe();
    emit controllerChanged();
    emit changed();
    rebuild();
}

void PosCartPanelState::setLockServiceContext(bool locked)
{
    if (m_lockServiceContext == locked)
        return;
    m_lockServiceContext = locked;
    emit changed();
}

// A new value applies from the next edit of the text; a timer already running keeps the interval
// it was started with.
void PosCartPanelState::setSearchDebounceMs(int ms)
{
    if (m_searchDebounceMs == ms)
        return;
    m_searchDebounceMs = qMax(0, ms);
    emit changed();
}

// Builds the snapshot from which changes are detected. Without a controller it describes an empty
// dine-in cart with all known order types allowed.
PosCartPanelState::Observed PosCartPanelState::observe() const
{
    Observed o;
    if (!m_controller) {
        o.orderType = QStringLiteral("dine_in");
        o.allowedTypes = knownOrderTypes;
        return o;
    }
    const PosController &c = *m_controller;
    o.customerId = c.customerId();
    o.customerName = c.customerName();
    o.orderType = c.orderType();
    o.tableId = c.tableId();
    o.openOrderId = c.openOrderId();
    o.localHeldId = c.localHeldUuid();
    o.ticketLabel = c.ticketLabel();
    // True for an order opened in waiter mode that is neither held locally nor marked as held. It
    // keeps heldBannerShown() false although ticketOpen() is true.
    o.sentWaiterTicket = c.workMode() == PosWorkMode::waiter && c.openOrderId() && !c.localHeldUuid()
                         && !c.openOrderHeld();
    o.amountPaid = c.amountPaid();
    o.itemCount = c.cartItemCount();
    // The discount calculation may throw; the cart then counts as having no discount, and the rest
    // of the snapshot is still filled in.
    try {
        o.discountApplied = c.discountAmount() > 0;
    } catch (...) {
        o.discountApplied = false;
    }
    // Until the bootstrap data is there, all known types are allowed, so the delivery fallback
    // does not act on settings that have yet to arrive.
    o.allowedTypes = c.bootstrap() ? c.bootstrap()->restaurant.ordering.activePosOrderTypes() : knownOrderTypes;
    return o;
}

void PosCartPanelState::onControllerChanged()
{
    // The controller's signal does not say what changed. Comparing whole snapshots filters out the
    // changes that leave this header as it was.
    const Observed now = observe();
    if (now == m_seen)
        return;
    m_seen = now;
    emit changed();
    rebuild();
}

// Runs after each change of the snapshot, so both calls must put up with being repeated: the first
// has its tried flag, the second does nothing unless delivery is selected and no longer allowed.
void PosCartPanelState::rebuild()
{
    scheduleTablesLoad();
    fallBackFromDelivery();
}

QString PosCartPanelState::currency() const
{
    if (m_controller && m_controller->bootstrap())
        return m_controller->bootstrap()->restaurant.defaultCurrency;
    return QStringLiteral("USD");
}

// Goes through the known types and keeps the allowed ones, so a type from the settings that is not
// known here gets no segment.
QVariantList PosCartPanelState::orderTypeSegments() const
{
    QVariantList out;
    for (const QString &type : knownOrderTypes) {
        if (!m_seen.allowedTypes.contains(type))
            continue;
        out << QVariantMap{{QStringLiteral("id"), type},
                           {QStringLiteral("label"), orderTypeLabel(type)},
                           {QStringLiteral("icon"), orderTypeIcon(type)},
                           {QStringLiteral("selected"), type == m_seen.orderType}};
    }
    return out;
}

QString PosCartPanelState::lockedOrderTypeLabel() const
{
    return orderTypeLabel(m_seen.orderType);
}

QString PosCartPanelState::lockedOrderTypeIcon() const
{
    return orderTypeIcon(m_seen.orderType);
}

// Tries the panel's own rows, then the floor's, then a label made from the id. With table 7 in
// neither list the result is the cartTableNamed text for "7"; without an id it is the prompt to
// select a table.
QString PosCartPanelState::tableLabelFor(std::optional<qint64> tableId, const QList<QJsonObject> &panelRows,
                                         const QList<QJsonObject> &floorRows)
{
    if (!tableId)
        return AppLocalizations::instance()->cartSelectTable();
    if (std::optional<QString> label = labelFromRows(*tableId, panelRows))
        return *label;
    if (std::optional<QString> label = labelFromRows(*tableId, floorRows))
        return *label;
    return AppLocalizations::instance()->cartTableNamed(QString::number(*tableId));
}

QString PosCartPanelState::tableLabel() const
{
    static const QList<QJsonObject> none;
    return tableLabelFor(m_seen.tableId, m_tableRows, m_controller ? m_controller->waiterTables() : none);
}

// A name without an id is enough, and so is an id without a name; in the latter case
// customerLabel() shows a general fallback text.
bool PosCartPanelState::hasCustomer() const
{
    return m_seen.customerId.has_value() || !m_seen.customerName.value_or(QString()).isEmpty();
}

QString PosCartPanelState::customerLabel() const
{
    if (!hasCustomer())
        return AppLocalizations::instance()->cartAddCustomer();
    const QString name = m_seen.customerName.value_or(QString());
    return name.isEmpty() ? AppLocalizations::instance()->cartCustomerFallback() : name;
}

bool PosCartPanelState::ticketOpen() const
{
    return m_seen.openOrderId.has_value() || m_seen.localHeldId.has_value();
}

bool PosCartPanelState::heldBannerShown() const
{
    return ticketOpen() && !m_seen.sentWaiterTicket;
}

// An open ticket can be cleared even when it holds no items. clearTicket() makes a similar test on
// the controller before it asks.
bool PosCartPanelState::canClear() const
{
    return m_seen.itemCount >= 1 || ticketOpen();
}

QString PosCartPanelState::heldLabel() const
{
    if (!heldBannerShown())
        return QString();
    // The ticket's own label comes first, then the local id, then the order number, as in "#42"
    // for order 42. In the last branch openOrderId must be set: the banner needs an open ticket,
    // and localHeldId was just found empty.
    QString label;
    if (m_seen.ticketLabel)
        label = *m_seen.ticketLabel;
    else if (m_seen.localHeldId)
        label = *m_seen.localHeldId;
    else
        label = QStringLiteral("#") + QString::number(*m_seen.openOrderId);
    return AppLocalizations::instance()->cartHeldTicket(label);
}

QString PosCartPanelState::heldBalance() const
{
    // Paid amounts up to 0.001 count as nothing paid, so a tiny rest from floating point
    // arithmetic does not bring up the balance text.
    if (!ticketOpen() || m_seen.amountPaid <= 0.001 || !m_controller)
        return QString();
    double due = 0;
    try {
        due = m_controller->cartAmountDue();
    } catch (...) {
        due = 0;
    }
    const QString code = currency();
    return AppLocalizations::instance()->posText(
        QStringLiteral("cartPartialBalance"), QStringLiteral("{paid} paid · {due} remaining"), 0,
        {{QStringLiteral("paid"), formatMoney(code, m_seen.amountPaid)}, {QStringLiteral("due"), formatMoney(code, due)}});
}

// Without a controller the action is still offered unless the context is locked, which is why
// openDiscount() checks for the controller itself.
bool PosCartPanelState::discountOffered() const
{
    if (m_lockServiceContext)
        return false;
    return !(m_controller && m_controller->workMode() == PosWorkMode::waiter);
}

QVariantList PosCartPanelState::customerResults() const
{
    QVariantList out;
    const QString query = m_searchText.trimmed();
    // One entry for each result, none skipped, because the view passes the position back to
    // chooseCustomer(). A row without a name shows the typed text as its title and is marked as
    // not selectable.
    for (const QJsonObject &row : m_results) {
        const QString name = json::textFormOr(row.value(QStringLiteral("name"))).trimmed();
        const QString phone = json::textFormOr(row.value(QStringLiteral("phone"))).trimmed();
        out << QVariantMap{{QStringLiteral("title"), name.isEmpty() ? query : name},
                           {QStringLiteral("subtitle"), phone},
                           {QStringLiteral("selectable"), !name.isEmpty()}};
    }
    return out;
}

QString PosCartPanelState::createActionLabel() const
{
    return QStringLiteral("Add \"%1\"").arg(m_searchText.trimmed());
}

// A locked context ignores the choice. The selected segment moves once the controller reports the
// new type, not here.
void PosCartPanelState::selectOrderType(const QString &type)
{
    if (m_controller && !m_lockServiceContext)
        m_controller->setOrderType(type);
}

void PosCartPanelState::toggleCustomerSearch()
{
    if (m_searchOpen) {
        closeSearch();
        return;
    }
    m_searchOpen = true;
    emit changed();
}

// Clearing the text also disposes of a search still on its way: its answer no longer matches the
// text and is dropped in runSearch().
void PosCartPanelState::closeSearch()
{
    m_searchTimer.stop();
    m_searchOpen = false;
    m_searchText.clear();
    m_results.clear();
    m_searching = false;
    emit changed();
}

void PosCartPanelState::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    // Each edit restarts the wait. With 280 ms, typing "an" and then "ann" 100 ms later gives one
    // search, for "ann", 280 ms after the second edit. Earlier results stay until the new answer,
    // while blank text clears them at once.
    m_searchTimer.stop();
    if (text.trimmed().isEmpty()) {
        m_results.clear();
        m_searching = false;
    } else {
        m_searchTimer.start(m_searchDebounceMs);
    }
    emit changed();
}

void PosCartPanelState::runSearch(QString query)
{
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, whereas captures would belong to a temporary lambda that is gone once
    // the coroutine first waits.
    [](QPointer<PosCartPanelState> self, QPointer<PosController> controller, QString query) -> QCoro::Task<void> {
        try {
            QList<QJsonObject> answer = co_await controller->searchCustomers(query);
            // The panel may have been destroyed or the text edited during the wait. An answer for
            // "an" that arrives when the field says "ann" is dropped; a mere trailing space does
            // not matter, since the trimmed text is compared.
            if (!self || self->m_searchText.trimmed() != query)
                co_return;
            self->m_results = answer;
            self->m_searching = false;
            emit self->changed();
        } catch (...) {
            if (!self)
                co_return;
            self->m_results.clear();
            self->m_searching = false;
            emit self->changed();
        }
    }(QPointer<PosCartPanelState>(this), m_controller, std::move(query));
}

void PosCartPanelState::chooseCustomer(int index)
{
    if (index < 0 || index >= m_results.size() || !m_controller)
        return;
    // A copy, because closeSearch() empties m_results.
    const QJsonObject row = m_results.at(index);
    const QString name = json::textFormOr(row.value(QStringLiteral("name"))).trimmed();
    // The same rows that customerResults() marks as not selectable are refused here.
    if (name.isEmpty())
        return;
    m_controller->setCustomer(parseJsonIntOrNull(row.value(QStringLiteral("id"))), name);
    closeSearch();
}

void PosCartPanelState::createCustomerFromQuery()
{
    const QString query = m_searchText.trimmed();
    if (query.isEmpty() || !m_controller)
        return;
    [](QPointer<PosCartPanelState> self, QPointer<PosController> controller, QString query) -> QCoro::Task<void> {
        try {
            QJsonObject created = co_await controller->createCustomer(query);
            // Both are checked again, as the panel or its controller may have gone while the
            // request ran.
            if (!self || !self->m_controller)
                co_return;
            const QString name = json::textFormOr(created.value(QStringLiteral("name"))).trimmed();
            self->m_controller->setCustomer(parseJsonIntOrNull(created.value(QStringLiteral("id"))),
                                            name.isEmpty() ? query : name);
            self->closeSearch();
        } catch (...) {
            // The search stays open with its text; nothing is reported.
        }
    }(QPointer<PosCartPanelState>(this), m_controller, query);
}

// An empty cart with no open ticket returns without a question. The answer comes in a callback
// that may run after the panel is gone, so it holds a QPointer and checks the controller again.
void PosCartPanelState::clearTicket()
{
    if (!m_controller)
        return;
    if (m_controller->cartLineCount() < 1 && !ticketOpen())
        return;
    AppLocalizations *l = AppLocalizations::instance();
    PosConfirmRequest request;
    request.title = l->cartClearTitle();
    request.message = l->cartClearMessage();
    request.confirmLabel = l->commonClear();
    request.destructive = true;
    QPointer<PosCartPanelState> self(this);
    showPosConfirmDialog(request, [self](bool confirmed) {
        if (confirmed && self && self->m_controller)
            self->m_controller->clearCart();
    });
}

void PosCartPanelState::openDiscount()
{
    if (!m_controller || !discountOffered())
        return;
    double subtotal = 0;
    try {
        // A subtotal that cannot be computed is passed on as 0, and the dialog opens all the same.
        subtotal = m_controller->cartSubtotal();
    } catch (...) {
        subtotal = 0;
    }
    QPointer<PosCartPanelState> self(this);
    DiscountDialog::show(currency(), m_controller->discount(), subtotal,
                         [self](std::optional<DiscountDialogResult> result) {
                             // No result means that the dialog ended without a decision, and the
                             // discount stays as it was. A removal, by contrast, is a result and
                             // sets the discount to none.
                             if (!result || !self || !self->m_controller)
                                 return;
                             self->m_controller->setDiscount(result->removed ? std::nullopt : result->discount);
                         });
}

void PosCartPanelState::scheduleTablesLoad()
{
    // One load per panel: a failed one is not tried again on each change of
    // the cart (the table picker refreshes the tables when it opens).
    if (m_tablesLoadTried || m_tablesLoading || m_seen.orderType != u"dine_in" || !m_controller)
        return;
    // Both flags are set before the timer is queued, so another rebuild() before it fires does not
    // queue a second load.
    m_tablesLoadTried = true;
    m_tablesLoading = true;
    QPointer<PosCartPanelState> self(this);
    // Started from the event loop, outside the controller's changed signal that may have led here.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_controller) {
            if (self)
                self->m_tablesLoading = false;
            return;
        }
        [](QPointer<PosCartPanelState> self, QPointer<PosController> controller) -> QCoro::Task<void> {
            try {
                QJsonObject payload = co_await controller->fetchTables();
                if (!self)
                    co_return;
                // Assigned only after the request succeeds; a failure leaves the rows empty, and
                // tableLabel() then relies on the floor's rows or the id.
                self->m_tableRows = json::objectElements(payload.value(QStringLiteral("tables")));
                self->m_tablesLoaded = true;
                self->m_tablesLoading = false;
                emit self->changed();
            } catch (...) {
                if (self)
                    self->m_tablesLoading = false;
            }
        }(self, self->m_controller);
    });
}

// Moves a delivery order to an allowed type when the settings do not include delivery. An empty
// list is taken as no information and changes nothing.
void PosCartPanelState::fallBackFromDelivery()
{
    const QStringList allowed = m_seen.allowedTypes;
    if (m_seen.orderType != u"delivery" || allowed.isEmpty() || allowed.contains(QStringLiteral("delivery")))
        return;
    QPointer<PosCartPanelState> self(this);
    // Deferred, so that the order type is not changed from inside the controller's own changed
    // signal. By the time this runs the type or the settings may differ, hence the same tests
    // again.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_controller)
            return;
        const QStringList allowed = self->m_seen.allowedTypes;
        if (self->m_controller->orderType() != u"delivery" || allowed.isEmpty()
            || allowed.contains(QStringLiteral("delivery")))
            return;
        // Dine-in is preferred: with takeaway and dine-in allowed the order becomes dine-in, with
        // takeaway alone it becomes takeaway.
        self->m_controller->setOrderType(allowed.contains(QStringLiteral("dine_in")) ? QStringLiteral("dine_in")
                                                                                  : allowed.first());
    });
}

PosController *PosCartPanelState::controller() const
{
    return m_controller.data();
}
