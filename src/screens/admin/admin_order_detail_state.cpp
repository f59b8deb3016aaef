/*
 * Backs the order detail panel: it reads the order afresh from the back-office controller, fills
 * gaps from the list's summary and runs the panel's actions. start() makes the first load, and the
 * changed signal tells the panel to read its values again. Actions run as detached coroutines that
 * wait on the controller or on a dialog, printer or toast function held in Neighbours. The panel
 * may close during such a wait, so code that goes on to use the state first checks that it still
 * exists and has not been disposed.
 */
#include "screens/admin/admin_order_detail_state.h"

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_admin_controller.h"
#include "providers/pos_controller.h"
#include "screens/admin/admin_kit.h"
#include "screens/admin/admin_order_rules.h"
#include "screens/admin/admin_payment_history.h"
#include "screens/payment/sheet_await.h"
#include "screens/register/catalog/outside_schedule.h"
#include "services/pos_user_facing_error.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "widgets/pos_toast_host.h"
#include "widgets/status_change_timeline.h"

namespace {

// The English text is read as UTF-8 because some of it goes beyond Latin-1, such as the arrow in
// "Orders → Held"; the keys are plain ASCII.
QString t(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

QString textOf(const QJsonObject &map, const char *key)
{
    return json::textFormOr(map.value(QLatin1String(key)));
}

// A text value that is not blank, as stored.
std::optional<QString> filledText(const QJsonObject &map, const char *key)
{
    // A number counts as unset here, since only strings pass. Trimming is for the test alone: "
    // Ann " comes back with its spaces.
    const QJsonValue value = map.value(QLatin1String(key));
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Turns a blank summary text into no value, so that it can end a value_or chain in the same way as
// a missing one.
std::optional<QString> filled(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

QVariantMap row(const QString &label, const QString &value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

} // namespace

AdminOrderDetailState::Neighbours AdminOrderDetailState::Neighbours::standard(PrintJobCoordinator *printJobs)
{
    Neighbours n;
    // The print functions take number and session by value: the copies live in the coroutine's
    // frame, so they last until printing ends even if the panel has gone.
    n.printKot = [](QString number, PosSession session) -> QCoro::Task<void> {
        const int slips = co_await PosReceiptPrinterIo::printKotByOrderNumber(std::move(number), std::move(session));
        Q_UNUSED(slips);
    };
    n.printReceipt = [](QString number, PosSession session) -> QCoro::Task<void> {
        co_await PosReceiptPrinterIo::printOrderByNumber(std::move(number), std::move(session), false);
    };
    // The print queue is not owned here and may go first; the completion is then skipped.
    QPointer<PrintJobCoordinator> jobs(printJobs);
    n.completeHandPrinted = [jobs](PrintJobKind kind, QString number, qint64 orderId) {
        if (jobs)
            jobs->completeHandPrinted(kind, number, orderId);
    };
    n.toast = [](QString message, bool error) { showPosSnackBar(message, PosToastHost::defaultDurationMs, error); };
    n.cancelDialog = []() -> QCoro::Task<std::optional<PosCancelOrderResult>> {
        std::function<void(std::function<void(std::optional<PosCancelOrderResult>)>)> start =
            [](std::function<void(std::optional<PosCancelOrderResult>)> deliver) {
                // A manager reopens a cancelled order here; the dialog does not say it is final.
                showPosCancelOrderDialog(false, std::nullopt, std::move(deliver), true);
            };
        // The coroutine sleeps here until the dialog calls deliver. An empty result makes
        // cancelOrderAsync() leave the order as it is.
        std::optional<PosCancelOrderResult> result =
            co_await awaitSheetAnswer<std::optional<PosCancelOrderResult>>(std::move(start));
        co_return result;
    };
    n.confirm = posConfirmWithDialog;
    n.markPaidMethod = [](QStringList gateways) -> QCoro::Task<std::optional<QString>> {
        std::function<void(std::function<void(std::optional<QString>)>)> start =
            [gateways](std::function<void(std::optional<QString>)> deliver) {
                showPosMarkPaidMethodDialog(gateways, std::move(deliver));
            };
        std::optional<QString> method = co_await awaitSheetAnswer<std::optional<QString>>(std::move(start));
        co_return method;
    };
    return n;
}

// Building the state loads nothing; until start() is called the getters have the summary and
// whatever order the controller already holds.
AdminOrderDetailState::AdminOrderDetailState(PosAdminController *controller, PosController *posController,
                                             QString orderKey, AdminOrderSummary summary, Neighbours neighbours,
                                             QObject *parent)
    : QObject(parent), m_controller(controller), m_pos(posController), m_orderKey(std::move(orderKey)),
      m_summary(std::move(summary)), m_neighbours(std::move(neighbours))
{
    // Changes in either controller reach the panel through this callback, which falls silent once
    // the state is disposed.
    adminRedrawOn(this, controller, posController, [this] {
        if (!m_disposed)
            emit changed();
    });
}

AdminOrderDetailState::~AdminOrderDetailState()
{
    m_disposed = true;
}

// Only raises the flag: a request already sent is not withdrawn, but its coroutine stops at its
// next check without a toast or a redraw. The owner still has to delete the object.
void AdminOrderDetailState::dispose()
{
    m_disposed = true;
}

PosAdminController *AdminOrderDetailState::controller() const
{
    return m_controller.data();
}

// No copy is kept here, so a change the controller makes to its order shows at the next read.
// Without a controller there is no order.
std::optional<QJsonObject> AdminOrderDetailState::order() const
{
    if (!m_controller)
        return std::nullopt;
    return m_controller->orderDetail();
}

// An empty object stands in for a missing order, so the getters can look up keys without a check
// and take their own fallbacks.
QJsonObject AdminOrderDetailState::current() const
{
    return order().value_or(QJsonObject());
}

// USD applies only until the register's bootstrap data is there.
QString AdminOrderDetailState::currency() const
{
    if (!m_pos || !m_pos->bootstrap())
        return QStringLiteral("USD");
    return m_pos->bootstrap()->restaurant.defaultCurrency;
}

// A load that succeeded still counts as an error if the controller no longer holds an order, so
// showOrder() is never true without one.
bool AdminOrderDetailState::showError() const
{
    return !m_loading && (m_loadFailed || !order());
}

bool AdminOrderDetailState::showOrder() const
{
    return !m_loading && !showError();
}

QString AdminOrderDetailState::errorText() const
{
    const QString text = m_controller ? m_controller->errorText() : QString();
    return text.isEmpty() ? t("adminOrderLoadFailed", "Could not load this order.") : text;
}

// The summary's number is used only when the key is absent; a number that is present but empty is
// kept, and print() refuses it.
QString AdminOrderDetailState::orderNumber() const
{
    const QJsonValue value = current().value(QStringLiteral("order_number"));
    return json::isAbsent(value) ? m_summary.orderNumber : json::textFormOr(value);
}

QString AdminOrderDetailState::numberTitle() const
{
    return admin_orders::numberTitle(orderNumber());
}

QString AdminOrderDetailState::tokenLine() const
{
    const QJsonValue value = current().value(QStringLiteral("token"));
    QString token = json::textFormOr(value);
    // The summary helps only when the order has no token at all: first its numeric token, then its
    // text. A token stored as "" hides the badge instead. Token 7 reads "Token 7" in English.
    if (json::isAbsent(value))
        token = m_summary.token ? QString::number(*m_summary.token) : m_summary.tokenText.value_or(QString());
    if (token.isEmpty())
        return {};
    return t("adminTokenBadge", "Token {n}", {{QStringLiteral("n"), token}});
}

// Falls back on the summary's total, so the header has an amount before the order is loaded. Only
// a JSON number counts: a total stored as the text "12.50" also gives the summary's amount.
QString AdminOrderDetailState::headerTotal() const
{
    const QJsonValue total = current().value(QStringLiteral("total"));
    return formatMoney(currency(), total.isDouble() ? total.toDouble() : m_summary.total);
}

// Unlike the header, this has no summary to lean on and shows zero when the order gives no numeric
// total.
QString AdminOrderDetailState::totalText() const
{
    const QJsonValue total = current().value(QStringLiteral("total"));
    return formatMoney(currency(), total.isDouble() ? total.toDouble() : 0.0);
}

QVariantList AdminOrderDetailState::metaRows() const
{
    const QJsonObject o = current();
    QVariantList rows;
    // Each text row tries the order, then the summary, and is left out if both are blank. A
    // customer_name of "  " therefore shows the summary's customer.
    if (const auto customer = filledText(o, "customer_name").value_or(filled(m_summary.customerName).value_or(QString()));
        !customer.isEmpty())
        rows.append(row(t("adminCustomer", "Customer"), customer));
    const QString type = filledText(o, "type").value_or(filled(m_summary.type).value_or(QString()));
    if (!type.isEmpty())
        rows.append(row(t("adminOrderType", "Type"), admin_kit::titleCase(type)));
    const QString method = filledText(o, "payment_method").value_or(filled(m_summary.paymentMethod).value_or(QString()));
    if (!method.isEmpty())
        rows.append(row(t("adminPaymentMethod", "Payment"), formatPaymentMethod(method.trimmed())));
    std::optional<QDateTime> placed;
    const QJsonValue created = o.value(QStringLiteral("created_at"));
    // The summary's date stands in only for an absent created_at. One that is present but cannot
    // be parsed as an ISO date leaves the row out.
    if (json::isAbsent(created)) {
        placed = m_summary.createdAt;
    } else {
        const QDateTime at = QDateTime::fromString(json::textFormOr(created), Qt::ISODateWithMs);
        if (at.isValid())
            placed = at;
    }
    if (placed && placed->isValid())
        rows.append(row(t("adminPlacedAt", "Placed"), admin_orders::shortDateTime(*placed)));
    return rows;
}

// The steps depend on three inputs: the order, the right to manage orders and whether a change is
// under way.
QVariantMap AdminOrderDetailState::workflow() const
{
    return admin_orders::workflowMap(admin_orders::workflowOf(current(), canManage(), busy()));
}

QVariantList AdminOrderDetailState::statusHistory() const
{
    return status_change_timeline::rows(json::objectElements(current().value(QStringLiteral("status_logs"))),
                                        admin_orders::statusLabel);
}

// Compared in lower case, so "Cancelled" hides the row too. print() repeats the test, as the
// status can change while the row is visible.
bool AdminOrderDetailState::showPrintRow() const
{
    return textOf(current(), "status").toLower() != u"cancelled";
}

// This is the controller's own flag, so changes started elsewhere through the same controller
// count as well.
bool AdminOrderDetailState::busy() const
{
    return m_controller && m_controller->mutating();
}

// Without a controller the answer is no, which also closes the payment check.
bool AdminOrderDetailState::canManage() const
{
    return m_controller && m_controller->canManageOrders();
}

QString AdminOrderDetailState::paymentValue() const
{
    return admin_orders::paymentDropDownValue(current());
}

// A value that is not among the options gives -1, which means no selection.
int AdminOrderDetailState::paymentIndex() const
{
    return int(admin_orders::paymentStatusOptions().indexOf(paymentValue()));
}

QVariantList AdminOrderDetailState::paymentOptions() const
{
    QVariantList out;
    for (const QString &value : admin_orders::paymentStatusOptions())
        out.append(QVariantMap{{QStringLiteral("value"), value},
                               {QStringLiteral("label"), admin_orders::paymentStatusLabel(value)}});
    return out;
}

// An order without a payment status counts as pending. changePaymentStatusAsync() compares with
// this text to drop a choice that changes nothing.
QString AdminOrderDetailState::paymentStatus() const
{
    const QJsonValue value = current().value(QStringLiteral("payment_status"));
    return json::isAbsent(value) ? QStringLiteral("pending") : json::textFormOr(value);
}

QString AdminOrderDetailState::methodLine() const
{
    const QString method = formatPaymentMethod(textOf(current(), "payment_method").trimmed());
    if (method.isEmpty())
        return {};
    return t("adminPaymentMethodValue", "Method: {method}", {{QStringLiteral("method"), method}});
}

bool AdminOrderDetailState::canCheckPayment() const
{
    return canManage() && admin_orders::canCheckPayment(current());
}

QVariantMap AdminOrderDetailState::paymentHistory() const
{
    return admin_payment_history::sectionOf(current(), currency());
}

QVariantList AdminOrderDetailState::items() const
{
    QVariantList out;
    const QString code = currency();
    for (const QJsonObject &item : json::objectElements(current().value(QStringLiteral("items")))) {
        const QJsonValue quantity = item.value(QStringLiteral("quantity"));
        // The first numeric field wins, line_total before total, and a line with neither shows
        // zero. With line_total 18 and total 20 the amount is 18.
        double amount = 0;
        if (item.value(QStringLiteral("line_total")).isDouble())
            amount = item.value(QStringLiteral("line_total")).toDouble();
        else if (item.value(QStringLiteral("total")).isDouble())
            amount = item.value(QStringLiteral("total")).toDouble();
        // A line without a quantity counts as one, as in "1 × Soup". Notes made only of spaces
        // become empty, while others keep their text untrimmed.
        out.append(QVariantMap{
            {QStringLiteral("title"), (json::isAbsent(quantity) ? QStringLiteral("1") : json::textFormOr(quantity))
                                          + QStringLiteral(" × ") + textOf(item, "name")},
            {QStringLiteral("notes"), textOf(item, "notes").trimmed().isEmpty() ? QString() : textOf(item, "notes")},
            {QStringLiteral("amount"), formatMoney(code, amount)},
        });
    }
    return out;
}

bool AdminOrderDetailState::compactStepper(qreal width) const
{
    return admin_orders::compactStepper(width);
}

// ---------------------------------------------------------------- actions

void AdminOrderDetailState::start()
{
    // Repeated calls load once. retry() goes past this guard on purpose, since it must load again.
    if (m_started)
        return;
    m_started = true;
    runDetached(fetch());
}

void AdminOrderDetailState::retry()
{
    runDetached(fetch());
}

void AdminOrderDetailState::printKot()
{
    runDetached(print(PrintJobKind::kot));
}

void AdminOrderDetailState::printReceipt()
{
    runDetached(print(PrintJobKind::receipt));
}

void AdminOrderDetailState::setStatus(const QString &status)
{
    // The state and status are passed as parameters, not captured: parameters are kept in the
    // coroutine's frame, while captures would die with this temporary lambda at the first wait.
    runDetached([](AdminOrderDetailState *self, QString s) -> QCoro::Task<void> {
        const bool ok = co_await self->setStatusAsync(std::move(s));
        Q_UNUSED(ok);
    }(this, status));
}

void AdminOrderDetailState::cancelOrder()
{
    runDetached(cancelOrderAsync());
}

void AdminOrderDetailState::reopenOrder()
{
    runDetached(reopenOrderAsync());
}

void AdminOrderDetailState::changePaymentStatus(const QString &status)
{
    runDetached(changePaymentStatusAsync(status));
}

void AdminOrderDetailState::checkPayment()
{
    runDetached(checkPaymentAsync());
}

QCoro::Task<void> AdminOrderDetailState::fetch()
{
    QPointer<AdminOrderDetailState> self(this);
    // Set and announced before the wait, so that a retry replaces the old error with the loading
    // view at once.
    m_loading = true;
    m_loadFailed = false;
    emit changed();
    std::optional<QJsonObject> loaded;
    if (m_controller)
        loaded = co_await m_controller->loadOrder(m_orderKey);
    // self is tested first, because m_disposed may not be read once the object is deleted.
    if (!self || m_disposed)
        co_return;
    m_loading = false;
    // No reply and no controller end alike: loaded stays empty and the error view appears.
    m_loadFailed = !loaded;
    emit changed();
}

QCoro::Task<void> AdminOrderDetailState::print(PrintJobKind kind)
{
    QPointer<AdminOrderDetailState> self(this);
    const QJsonObject o = current();
    // A cancelled order, or a register without a session, ends the action with no message.
    if (textOf(o, "status").toLower() == u"cancelled" || !m_pos || !m_pos->session())
        co_return;
    const QString number = orderNumber().trimmed();
    if (number.isEmpty()) {
        toast(t("ordersNumberMissing", "Order number missing"), true);
        co_return;
    }
    // Copied before the wait, as the register's session may change or end while the printer works.
    const PosSession session = *m_pos->session();
    // An id that is missing or not a whole number is passed to the print queue as 0.
    const qint64 orderId = json::wholeNumber(o.value(QStringLiteral("id"))).value_or(0);
    const bool kot = kind == PrintJobKind::kot;
    std::exception_ptr failure;
    try {
        if (kot)
            co_await m_neighbours.printKot(number, session);
        else
            co_await m_neighbours.printReceipt(number, session);
    } catch (...) {
        // Kept rather than handled here, so that errors from printing and from the completion
        // below share one toast.
        failure = std::current_exception();
    }
    if (!self || m_disposed)
        co_return;
    if (!failure) {
        // Runs only after printing succeeded. If it throws, the user sees that error instead of
        // the success message, although the paper is already out.
        try {
            if (m_neighbours.completeHandPrinted)
                m_neighbours.completeHandPrinted(kind, number, orderId);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        toast(posUserFacingError(failure), true);
        co_return;
    }
    toast(kot ? t("printKotPrinted", "KOT printed for {label}", {{QStringLiteral("label"), number}})
              : t("printPrinted", "Printed {label}", {{QStringLiteral("label"), number}}),
          false);
}

// Takes the reason before the note, but the controller wants the note first; both are optional
// texts, so a swap would still compile. Nothing of the state is used after the wait, so no check
// follows it.
QCoro::Task<bool> AdminOrderDetailState::setStatusAsync(QString status, std::optional<QString> reason,
                                                        std::optional<QString> note)
{
    if (!m_controller)
        co_return false;
    const bool ok = co_await m_controller->updateOrderStatus(m_orderKey, status, note, reason);
    co_return ok;
}

QCoro::Task<void> AdminOrderDetailState::cancelOrderAsync()
{
    QPointer<AdminOrderDetailState> self(this);
    if (!m_neighbours.cancelDialog)
        co_return;
    const std::optional<PosCancelOrderResult> result = co_await m_neighbours.cancelDialog();
    // A dismissed dialog changes nothing, and neither does an answer that arrives after the panel
    // has closed.
    if (!result || !self || m_disposed)
        co_return;
    const bool ok = co_await setStatusAsync(QStringLiteral("cancelled"), result->reasonCode, result->note);
    Q_UNUSED(ok);
}

QCoro::Task<void> AdminOrderDetailState::reopenOrderAsync()
{
    QPointer<AdminOrderDetailState> self(this);
    PosConfirmRequest request;
    request.title = t("adminReopenOrderTitle", "Reopen this order?");
    request.message = t("adminReopenOrderMessage",
                        "The order will return to its previous status and kitchen tickets will be sent back to the board.");
    request.confirmLabel = t("adminReopenOrder", "Reopen order");
    request.icon = QStringLiteral("undo");
    // Starts as false, so without a confirm function the order is not reopened.
    bool confirmed = false;
    if (m_neighbours.confirm)
        confirmed = co_await m_neighbours.confirm(request);
    if (!confirmed || !self || m_disposed || !m_controller)
        co_return;
    const bool ok = co_await m_controller->reopenOrder(m_orderKey);
    // Only success is announced here; a failed reopen gives no toast from this method.
    if (ok && self && !m_disposed)
        toast(t("adminReopenOrderSuccess", "Order reopened successfully."), false);
}

QCoro::Task<void> AdminOrderDetailState::changePaymentStatusAsync(QString status)
{
    QPointer<AdminOrderDetailState> self(this);
    // The tests below use this snapshot, even if the controller reloads the order while a dialog
    // is open.
    const QJsonObject o = current();
    // Choosing the status the order already has ends here, before any dialog or request.
    if (status == paymentStatus() || !m_controller)
        co_return;
    // A refund gives money back: asked first, and it takes the order off the
    // books as Cancel & refund does, so the drawer and the lists agree.
    if (status == u"refunded") {
        PosConfirmRequest request;
        request.title = t("adminRefundOrderTitle", "Refund this order?");
        // The amount named is what was paid, not the total: 20 paid on an order of 50 asks about
        // refunding 20.
        const double paid = parseJsonDouble(o.value(QStringLiteral("amount_paid")));
        request.message = t("adminRefundOrderMessage", "{amount} is refunded to the guest and the order is cancelled.",
                            {{QStringLiteral("amount"), formatMoney(currency(), paid)}});
        request.confirmLabel = t("ordersCancelAndRefund", "Cancel & refund");
        request.destructive = true;
        bool confirmed = false;
        if (m_neighbours.confirm)
            confirmed = co_await m_neighbours.confirm(request);
        // Comes before the test of the answer, because the refusal below emits a signal on this
        // object.
        if (!self || m_disposed)
            co_return;
        if (!confirmed) {
            emit changed(); // the drop-down shows the order's status again
            co_return;
        }
    }
    // Marked paid here, a held ticket would take the money without its
    // kitchen ticket, receipt, drawer or held count: the register's Resume
    // gives all of them.
    if (admin_orders::takesHeldTicketMoney(o, status)) {
        toast(t("adminHeldPaidAtRegister",
                "A held ticket is paid at the register: open Orders → Held, Resume it and take the payment there."),
              true);
        emit changed(); // the drop-down shows the order's status again
        co_return;
    }
    // Stays empty when the rules ask for no method, and the request then goes out without one.
    std::optional<QString> method;
    if (admin_orders::asksForMethod(o, status)) {
        // The dialog is given the slugs of the register's gateways; without bootstrap data the
        // list is empty.
        QStringList gateways;
        if (m_pos && m_pos->bootstrap()) {
            for (const PaymentGatewayOption &gateway : m_pos->bootstrap()->paymentGateways)
                gateways << gateway.slug;
        }
        if (m_neighbours.markPaidMethod)
            method = co_await m_neighbours.markPaidMethod(gateways);
        if (!self || m_disposed)
            co_return;
        // No method picked means no payment is recorded.
        if (!method) {
            emit changed(); // the drop-down shows the order's status again
            co_return;
        }
    }
    // Tested again, since the controller may have gone while a dialog was open.
    if (!m_controller)
        co_return;
    // Reached only after the refund, held ticket and method steps have let the change through.
    const bool ok = co_await m_controller->updateOrderPaymentStatus(m_orderKey, status, method);
    if (!self || m_disposed)
        co_return;
    if (ok)
        toast(t("adminPaymentStatusUpdated", "Payment status updated."), false);
    else if (m_controller && !m_controller->errorText().isEmpty())
        toast(m_controller->errorText(), true); // the drop-down snaps back: say why, where it is seen
    emit changed(); // after a failure the drop-down shows the order's status again
}

QCoro::Task<void> AdminOrderDetailState::checkPaymentAsync()
{
    QPointer<AdminOrderDetailState> self(this);
    if (!m_controller)
        co_return;
    const std::optional<AdminPaymentCheckResult> result = co_await m_controller->checkOrderPayment(m_orderKey);
    // No result ends quietly here.
    if (!result || !self || m_disposed)
        co_return;
    // A check that timed out is shown as an error, just like one that failed.
    toast(result->message, result->failed || result->timedOut);
}

void AdminOrderDetailState::toast(const QString &message, bool error)
{
    // The function is optional; without one, messages are dropped.
    if (m_neighbours.toast)
        m_neighbours.toast(message, error);
}

// The button actions have no caller waiting for them, so exceptions they do not catch are left to
// this runner.
void AdminOrderDetailState::runDetached(QCoro::Task<void> task)
{
    runPosTaskShowingErrors(std::move(task));
}
