/*
 * Common ground for views that show kitchen tickets: it listens to the kitchen controller,
 * prepares card entries and carries out what is pressed on a card. Controller signals, a new
 * controller and a timer all lead to onControllerChanged(), which has the subclass rebuild and
 * then emits changed. Presses arrive with the ticket wrapped in a QVariant, are unwrapped and
 * checked, and run as detached coroutines. A press that would hand over an unpaid order goes
 * through afterHandOver() first. Since questions may stay open while objects go away, guarded
 * pointers are tested again after the wait.
 */
#include "screens/kitchen/kitchen_card_host.h"

#include <QDebug>

#include "providers/kitchen_controller.h"
#include "providers/pos_controller.h"
#include "screens/kitchen/kitchen_print.h"
#include "screens/kitchen/kitchen_theme.h"
#include "screens/pos_orders_sheet/hand_over_unpaid.h"
#include "screens/pos_orders_sheet/pos_orders_sheet_state.h"
#include "screens/register/catalog/outside_schedule.h"
#include "utils/formatting.h"
#include "services/pos_user_facing_error.h"
#include "utils/kitchen_board.h"
#include "widgets/pos_toast_host.h"

KitchenCardHost::KitchenCardHost(QObject *parent) : QObject(parent)
{
    // Time alone ages a ticket, so entries are rebuilt every 30 seconds even when the controller
    // reports nothing; otherwise the elapsed time and urgency would freeze between changes.
    m_tick.setInterval(30000);
    connect(&m_tick, &QTimer::timeout, this, [this] { onControllerChanged(); });
    m_tick.start();
}

KitchenCardHost::~KitchenCardHost() = default;

void KitchenCardHost::setController(KitchenController *controller)
{
    if (m_controller == controller)
        return;
    // The old controller is let go first, or its signals would go on rebuilding this view and
    // showing its refusals. On the first call both handles are empty and disconnecting does
    // nothing.
    disconnect(m_connection);
    disconnect(m_refusedConnection);
    m_controller = controller;
    if (controller) {
        m_connection = connect(controller, &KitchenController::changed, this, &KitchenCardHost::onControllerChanged);
        m_refusedConnection = connect(controller, &KitchenController::actionRefused, this,
                                      [](const QString &message) { showPosErrorSnackBar(message); });
    }
    // Called directly, as the new controller may have no change to report soon. It also runs for
    // null, so the previous controller's tickets do not linger.
    onControllerChanged();
}

QObject *KitchenCardHost::controllerObject() const { return m_controller; }

void KitchenCardHost::setControllerObject(QObject *controller)
{
    // An object of another type casts to null and so detaches the current controller.
    setController(qobject_cast<KitchenController *>(controller));
}

void KitchenCardHost::setPosController(PosController *controller)
{
    if (m_pos == controller)
        return;
    m_pos = controller;
    emit changed();
}

QObject *KitchenCardHost::posControllerObject() const { return m_pos; }

void KitchenCardHost::setPosControllerObject(QObject *object)
{
    setPosController(qobject_cast<PosController *>(object));
}

QObject *KitchenCardHost::printJobsObject() const { return m_printJobs; }

void KitchenCardHost::setPrintJobsObject(QObject *object)
{
    m_printJobs = qobject_cast<PrintJobCoordinator *>(object);
    emit changed();
}

// The order and the callback are taken by value because the coroutine may still be running after
// the caller's arguments are gone. A set m_printKot replaces the built-in printing entirely.
QCoro::Task<void> KitchenCardHost::printKot(KitchenBoardOrder order, std::function<bool()> alive)
{
    if (m_printKot) {
        co_await m_printKot(std::move(order), std::move(alive));
        co_return;
    }
    KitchenKotPrintContext context;
    context.controller = m_pos;
    // The coordinator set on this host wins, then the one of the kitchen controller; with neither,
    // the context carries null.
    context.printJobs = m_printJobs ? m_printJobs.data() : (m_controller ? m_controller->printJobs() : nullptr);
    context.viewAlive = std::move(alive);
    co_await printKitchenKot(std::move(context), std::move(order));
}

bool KitchenCardHost::refreshing() const { return m_controller && m_controller->refreshing(); }

bool KitchenCardHost::showSpinner() const
{
    // Loading counts just until the first successful refresh time is known, so later reloads leave
    // the board in view.
    return m_controller && m_controller->loading() && !m_controller->lastRefreshedAt();
}

bool KitchenCardHost::showError() const
{
    // Tickets on the board outrank an error: with even one active order the error view stays
    // hidden.
    return m_controller && !showSpinner() && m_controller->error() && m_controller->totalActive() == 0;
}

QString KitchenCardHost::errorText() const
{
    return m_controller ? m_controller->error().value_or(QString()) : QString();
}

// A value that holds no ticket gives nullopt, and the card actions then do nothing.
std::optional<KitchenBoardOrder> KitchenCardHost::unwrap(const QVariant &value)
{
    if (!value.canConvert<KitchenBoardOrder>())
        return std::nullopt;
    return value.value<KitchenBoardOrder>();
}

// Every key is present from the start, with empty strings for the optional buttons, so a reader
// need not test for missing keys. The alternate pair is filled when the lane has a second next
// status.
QVariantMap KitchenCardHost::entryFor(const KitchenBoardOrder &order, const KitchenLane &lane, const QDateTime &now)
{
    QVariantMap entry{
        {QStringLiteral("ticketKey"), order.ticketKey()},
        {QStringLiteral("order"), wrap(order)},
        {QStringLiteral("laneKey"), lane.key},
        // The same clock as the elapsed chip, so the colour and the minutes agree.
        {QStringLiteral("urgent"), isKitchenOrderUrgent(order, lane.key == u"preparing", now)},
        {QStringLiteral("primaryLabel"), kitchenLaneActionLabel(lane)},
        {QStringLiteral("primaryStatus"), lane.nextStatus},
        {QStringLiteral("alternateLabel"), QString()},
        {QStringLiteral("alternateStatus"), QString()},
        {QStringLiteral("moveToReadyLabel"), QString()},
        {QStringLiteral("elapsedAt"), now},
    };
    if (lane.altNextStatus) {
        entry.insert(QStringLiteral("alternateLabel"), kitchenLaneAlternateLabel(lane));
        entry.insert(QStringLiteral("alternateStatus"), *lane.altNextStatus);
    }
    if (kitchenShowsMarkAsReady(lane, order))
        entry.insert(QStringLiteral("moveToReadyLabel"), kitchenMoveToReadyLabel());
    return entry;
}

// The lane table depends on whether the queue is required. A key from a table no longer in use can
// therefore find no lane, and advance() then ignores the press.
std::optional<KitchenLane> KitchenCardHost::laneForKey(const QString &key) const
{
    const bool queue = m_controller && m_controller->queueRequired();
    for (const KitchenLane &lane : kitchenLanesFor(queue)) {
        if (lane.key == key)
            return lane;
    }
    return std::nullopt;
}

void KitchenCardHost::advance(const QVariant &order, const QString &laneKey, const QString &status)
{
    const std::optional<KitchenBoardOrder> ticket = unwrap(order);
    const std::optional<KitchenLane> lane = laneForKey(laneKey);
    if (!m_controller || !ticket || !lane || status.isEmpty())
        return;
    if (status == u"delivered" && orderStillOwed(ticket->payment)) {
        // The question names the button that was pressed. With next status "ready" and alternate
        // "delivered", a "delivered" press takes the alternate label; if both were "delivered",
        // the primary label is used.
        const QString button = lane->altNextStatus == status && lane->nextStatus != status
                                   ? kitchenLaneAlternateLabel(*lane)
                                   : kitchenLaneActionLabel(*lane);
        QPointer<KitchenController> controller = m_controller;
        // The ticket and lane are captured as copies, so the move concerns what was on the card
        // when pressed, even if the board is rebuilt while the question is open.
        runDetached(afterHandOver(*ticket, button, [controller, order = *ticket, lane = *lane]() -> QCoro::Task<void> {
            if (!controller)
                co_return;
            QCoro::Task<void> moving = controller->advanceOrder(order, QStringLiteral("delivered"), lane);
            co_await std::move(moving);
        }));
        return;
    }
    runDetached(m_controller->advanceOrder(*ticket, status, *lane));
}

QString KitchenCardHost::currencyCode() const
{
    if (m_pos && m_pos->bootstrap())
        return m_pos->bootstrap()->restaurant.defaultCurrency;
    // Kitchen-only staff have no register bootstrap: the kitchen's says.
    if (m_controller && m_controller->bootstrap())
        return m_controller->bootstrap()->currency.value_or(QString());
    return QString();
}

// An unpaid order leaves the pass only on purpose, as at the register:
// whichever button would hand it over asks first, naming itself.
QCoro::Task<void> KitchenCardHost::afterHandOver(KitchenBoardOrder order, QString button,
                                                 std::function<QCoro::Task<void>()> handOver)
{
    // Callers come here after finding an amount owed, so the 0.0 is a fallback.
    const double owed = orderStillOwed(order.payment).value_or(0.0);
    const QJsonObject named{{QStringLiteral("id"), order.id},
                            {QStringLiteral("order_number"), order.orderNumber},
                            {QStringLiteral("token"), order.token ? QJsonValue(*order.token) : QJsonValue()}};
    const QString currency = currencyCode();
    // No currency known: the bare amount rather than a symbol that may be wrong.
    const QString amount = currency.isEmpty() ? formatMoneyThermal(currency, false, owed) : formatMoney(currency, owed);
    const PosConfirmRequest question =
        handOverUnpaidQuestion(PosOrdersSheetState::orderLabelOf(named), amount, button);
    // Taken before the wait: the view may be closed while the question is open, and the guard then
    // ends the coroutine without handing over.
    QPointer<KitchenCardHost> self(this);
    QCoro::Task<bool> asking = m_confirm ? m_confirm(question) : posConfirmWithDialog(question);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    // handOver is a by-value parameter and so lives in this coroutine's frame; that keeps the
    // lambda's captures alive until the inner task has finished.
    QCoro::Task<void> handing = handOver();
    co_await std::move(handing);
}

void KitchenCardHost::bump(const QVariant &order)
{
    const std::optional<KitchenBoardOrder> ticket = unwrap(order);
    if (m_controller && ticket)
        runDetached(m_controller->bumpPriority(*ticket));
}

void KitchenCardHost::toggleItem(const QVariant &order, qint64 itemId, const QString &status)
{
    const std::optional<KitchenBoardOrder> ticket = unwrap(order);
    if (!m_controller || !ticket)
        return;
    for (const KitchenBoardItem &item : ticket->items) {
        if (item.id != itemId)
            continue;
        // An empty status means "step to the next one" and is passed on as nullopt; a given status
        // is passed as it is.
        const std::optional<QString> target = status.isEmpty() ? std::nullopt : std::optional<QString>(status);
        // Serving the last line hands the whole order over, as Delivered does.
        QList<KitchenBoardItem> after = ticket->items;
        // The change is tried on a copy to learn what status the whole order would have. If one
        // line is already delivered and the other is now set to "delivered", the question is asked
        // before anything is sent.
        for (KitchenBoardItem &line : after) {
            if (line.id == itemId)
                line = line.copyWith(target.value_or(nextKitchenItemStatus(item.kitchenStatus)));
        }
        if (aggregateKitchenTicketStatus(after) == u"delivered" && orderStillOwed(ticket->payment)) {
            QPointer<KitchenController> controller = m_controller;
            runDetached(afterHandOver(*ticket, kitchenText("kitchenItemServe", "Serve"),
                                      [controller, order = *ticket, item, target]() -> QCoro::Task<void> {
                                          if (!controller)
                                              co_return;
                                          QCoro::Task<void> serving = controller->toggleItemReady(order, item, target);
                                          co_await std::move(serving);
                                      }));
            return;
        }
        runDetached(m_controller->toggleItemReady(*ticket, item, target));
        return;
    }
}

void KitchenCardHost::retry()
{
    if (m_controller)
        runDetached(m_controller->refreshOrRestart());
}

void KitchenCardHost::runDetached(QCoro::Task<void> task)
{
    // The task is a parameter and not a capture: parameters move into the coroutine frame, while
    // captures would vanish with this temporary lambda at the first suspension. Nobody awaits the
    // result, so exceptions are caught and logged here.
    [](QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            qWarning().noquote() << "[KITCHEN] action failed:" << posUserFacingError(std::current_exception());
        }
    }(std::move(task));
}

void KitchenCardHost::setExpanded(qint64 ticketKey, bool on)
{
    if (on)
        m_expanded.insert(ticketKey);
    else
        m_expanded.remove(ticketKey);
}

void KitchenCardHost::onControllerChanged()
{
    // Tickets gone from the board (delivered, cancelled) are forgotten.
    if (m_controller && m_controller->lastRefreshedAt() && !m_expanded.isEmpty()) {
        // Skipped before the first refresh, when a still empty board would wipe the set. With 4
        // and 7 expanded and 7 and 9 on the board, only 7 remains.
        QSet<qint64> onBoard;
        for (const KitchenBoardOrder &order : m_controller->allActiveOrders())
            onBoard.insert(order.ticketKey());
        m_expanded.intersect(onBoard);
    }
    // Must come before the signal, so that whoever reads the properties in response gets the
    // rebuilt data.
    rebuild();
    emit changed();
}
