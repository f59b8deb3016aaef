/*
 * Carries out what the cashier does to a row of the orders list: changing its status, cancelling,
 * printing, collecting payment, resuming or clearing a held ticket, and showing its details. The
 * QML entries turn the row into JSON and start a coroutine that nobody waits for. Those coroutines
 * ask through the neighbour dialogs, then call the API or the controller. Since the sheet can
 * close during a wait, they look at a QPointer and m_shown before touching the list again. Work
 * that must not depend on the list, such as queuing receipts, comes before that check.
 */
#include "screens/pos_orders_sheet/pos_orders_sheet_state.h"

#include <QJsonArray>

#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "screens/payment/cash_drawer.h"
#include "screens/payment/paid_order_prints.h"
#include "screens/pos_orders_sheet/hand_over_unpaid.h"
#include "services/pos_api.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/print_job_coordinator.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "widgets/pos_order_detail_sheet.h"
#include "widgets/pos_toast_host.h"

namespace {

QString text(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    // The English texts hold characters outside Latin-1, such as the dash in the QR message, so
    // they are read as UTF-8; the keys are plain ASCII.
    return PosTranslationStore::text(QLatin1String(key), QString::fromUtf8(english), params);
}

QMap<QString, QString> labelParam(const QString &label)
{
    return {{QStringLiteral("label"), label}};
}

// One forward move, from status to next, with the translation key and English label of the move.
// nextAdvanceOf searches by status and advanceLabelOf by next, and both stop at the first match,
// so a value should stand only once in either column.
struct AdvanceStep
{
    const char *status;
    const char *next;
    const char *key;
    const char *english;
};

constexpr AdvanceStep advanceSteps[] = {
    {"pending", "confirmed", "ordersAdvanceAccept", "Accept"},
    {"confirmed", "preparing", "ordersAdvanceKitchen", "Kitchen"},
    {"preparing", "ready", "ordersAdvanceReady", "Ready"},
    {"ready", "delivered", "ordersAdvanceDone", "Done"},
};

QString orderNumberOf(const QJsonObject &order)
{
    return json::textFormOr(order.value(QStringLiteral("order_number"))).trimmed();
}

std::optional<qint64> serverIdOf(const QJsonObject &order)
{
    // Only a JSON number counts: 42 gives 42, while the text "42", null or a missing id gives no
    // id.
    const QJsonValue id = order.value(QStringLiteral("id"));
    if (!id.isDouble())
        return std::nullopt;
    return qint64(id.toDouble());
}

QString localUuidOf(const QJsonObject &order)
{
    return json::textFormOr(order.value(QStringLiteral("local_uuid")));
}

bool isPaidRow(const QJsonObject &order)
{
    // Case and outer spaces are ignored, so " Paid " counts. A "partial" order is not paid here,
    // unlike in confirmCancelTask.
    return json::textFormOr(order.value(QStringLiteral("payment_status"))).trimmed().toLower() == u"paid";
}

} // namespace

// Marks one action on one order as running for as long as it lives; a
// second start of the same action on the same order is refused meanwhile.
class PosOrdersSheetState::ActionRun
{
public:
    ActionRun(PosOrdersSheetState *owner, QString key)
        : m_owner(owner), m_key(std::move(key))
    {
        // The outcome is remembered because a refused run must not, when it ends, remove the key
        // that the first run still holds.
        m_started = !m_owner->m_running.contains(m_key);
        if (m_started)
            m_owner->m_running.insert(m_key);
    }
    ~ActionRun()
    {
        // The run lives in a coroutine that can outlast the sheet, so the owner may already be
        // deleted here.
        if (m_started && m_owner)
            m_owner->m_running.remove(m_key);
    }
    // A copy would remove the key when it ended, while the action itself was still running.
    ActionRun(const ActionRun &) = delete;
    ActionRun &operator=(const ActionRun &) = delete;
    bool started() const { return m_started; }

private:
    QPointer<PosOrdersSheetState> m_owner;
    QString m_key;
    bool m_started = false;
};

// ---------------------------------------------------------------- texts

std::optional<QString> PosOrdersSheetState::nextAdvanceOf(const QJsonObject &order)
{
    // The table proposes one step and the order's own next_statuses must allow it. With status
    // "pending", a list of "confirmed" and "cancelled" gives "confirmed"; a list of "cancelled"
    // alone gives nothing. The status is compared exactly, without trimming or lower-casing.
    const QString status = json::textFormOr(order.value(QStringLiteral("status")));
    QStringList allowed;
    for (const QJsonValue &value : json::optionalListOrEmpty(order, QStringLiteral("next_statuses")))
        allowed << json::textFormOr(value);
    for (const AdvanceStep &step : advanceSteps) {
        if (status == QLatin1String(step.status))
            return allowed.contains(QLatin1String(step.next)) ? std::optional<QString>(QLatin1String(step.next))
                                                               : std::nullopt;
    }
    return std::nullopt;
}

QString PosOrdersSheetState::advanceLabelOf(const QString &status)
{
    // Searches by the target status: "preparing" gives the "Kitchen" label, which names the move
    // into that status. A status that no step leads to is returned as it stands.
    for (const AdvanceStep &step : advanceSteps) {
        if (status == QLatin1String(step.next))
            return text(step.key, step.english);
    }
    return status;
}

QString PosOrdersSheetState::orderLabelOf(const QJsonObject &order)
{
    // The token comes first, then the order number, then the id, so an order with neither of the
    // first two and id 7 is labelled "#7".
    const QJsonValue token = order.value(QStringLiteral("token"));
    if (!json::isAbsent(token))
        return text("ordersTokenLabel", "Token {token}", {{QStringLiteral("token"), json::textFormOr(token)}});
    const QString number = orderNumberOf(order);
    if (!number.isEmpty())
        return number;
    return QStringLiteral("#") + json::textFormOr(order.value(QStringLiteral("id")));
}

std::optional<QString> PosOrdersSheetState::orderDetailOf(const QJsonObject &order)
{
    QStringList parts;
    for (const char *key : {"table_name", "customer_name"}) {
        if (const auto value = json::trimmedTextForm(order.value(QLatin1String(key))))
            parts << *value;
    }
    const QJsonValue count = order.value(QStringLiteral("item_count"));
    if (!json::isAbsent(count)) {
        // A count may be a number or text: "3" gives 3, and text that is no whole number gives 0
        // and is still shown. An absent count adds no part at all, so table T4 with 3 items reads
        // "T4 · 3 items" and table T4 without a count just "T4".
        qint64 items = 0;
        if (count.isDouble()) {
            items = qint64(count.toDouble());
        } else {
            bool ok = false;
            items = json::textFormOr(count).trimmed().toLongLong(&ok);
            if (!ok)
                items = 0;
        }
        const QMap<QString, QString> param{{QStringLiteral("count"), QString::number(items)}};
        parts << (items == 1 ? text("ordersItemCount", "1 item", param)
                             : text("ordersItemCountPlural", "{count} items", param));
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

bool PosOrdersSheetState::isLocalTicket(const QJsonObject &order)
{
    // Either sign is enough. A row with a local_uuid but no is_local flag is local too, and so is
    // settled, resumed and discarded by its uuid.
    return json::exactlyTrue(order.value(QStringLiteral("is_local"))) || !localUuidOf(order).isEmpty();
}

QJsonObject PosOrdersSheetState::paymentMap(const PaymentSubmission &submission)
{
    QJsonObject map{{QStringLiteral("method"), submission.method}};
    if (submission.cashTendered)
        map.insert(QStringLiteral("cash_tendered"), *submission.cashTendered);
    // A tip of zero or less is left out of the map, while cash_tendered goes in whenever it is
    // set, even at zero.
    if (submission.tip && *submission.tip > 0)
        map.insert(QStringLiteral("tip"), *submission.tip);
    return map;
}

QString PosOrdersSheetState::nextAdvance(const QVariantMap &order, int) const
{
    // Rows on the Held and Cancelled tabs offer no next step, whatever their next_statuses say.
    // The empty string stands for no step.
    if (isHeldTab() || isCancelledTab())
        return QString();
    return nextAdvanceOf(QJsonObject::fromVariantMap(order)).value_or(QString());
}

QString PosOrdersSheetState::orderLabel(const QVariantMap &order) const
{
    return orderLabelOf(QJsonObject::fromVariantMap(order));
}

QString PosOrdersSheetState::money(const QVariant &value) const
{
    return formatMoney(currency(), parseJsonDouble(QJsonValue::fromVariant(value)));
}

bool PosOrdersSheetState::isOnCart(const QVariantMap &variant, int) const
{
    if (!m_controller)
        return false;
    const QJsonObject order = QJsonObject::fromVariantMap(variant);
    const QString uuid = localUuidOf(order);
    // A local_uuid settles the question alone, even when the row has an id as well. The id is
    // compared only for rows without one, and a row with neither is not on the cart.
    if (!uuid.isEmpty())
        return m_controller->localHeldUuid() == uuid;
    const std::optional<qint64> id = serverIdOf(order);
    return id && m_controller->openOrderId() == id;
}

bool PosOrdersSheetState::isResuming(const QVariantMap &variant, int) const
{
    if (!m_resumingKey)
        return false;
    const QJsonObject order = QJsonObject::fromVariantMap(variant);
    const QString uuid = localUuidOf(order);
    // Must be built the same way as the key resumeTask stores, "local:" plus the uuid or "server:"
    // plus the id, or the row being resumed would not be recognised.
    const QString key = uuid.isEmpty() ? QStringLiteral("server:") + json::textFormOr(order.value(QStringLiteral("id")))
                                       : QStringLiteral("local:") + uuid;
    return key == *m_resumingKey;
}

QString PosOrdersSheetState::actionKey(const QString &action, const QJsonObject &order)
{
    // The action is part of the key, so "kot:id:42" and "collect:id:42" can run side by side while
    // a second "kot:id:42" is refused. The order number is the last resort, for rows with neither
    // an id nor a uuid.
    if (const auto id = serverIdOf(order))
        return action + QStringLiteral(":id:") + QString::number(*id);
    if (const QString uuid = localUuidOf(order); !uuid.isEmpty())
        return action + QStringLiteral(":local:") + uuid;
    return action + QStringLiteral(":number:") + orderNumberOf(order);
}

void PosOrdersSheetState::replaceRows(const QJsonObject &updated)
{
    const QJsonValue id = updated.value(QStringLiteral("id"));
    bool replaced = false;
    // The new object takes the old one's place, so the order of the rows is kept. An order that is
    // not in the list is not added, and then changed() stays silent.
    for (QJsonObject &row : m_rows) {
        if (row.value(QStringLiteral("id")) == id) {
            row = updated;
            replaced = true;
        }
    }
    if (replaced)
        emit changed();
}

// ---------------------------------------------------------------- QML entries

void PosOrdersSheetState::setStatus(const QVariantMap &order, const QString &status)
{
    startDetached(setStatusTask(QJsonObject::fromVariantMap(order), status));
}

void PosOrdersSheetState::confirmCancel(const QVariantMap &order)
{
    startDetached(confirmCancelTask(QJsonObject::fromVariantMap(order)));
}

void PosOrdersSheetState::printKot(const QVariantMap &order)
{
    startDetached(printKotTask(QJsonObject::fromVariantMap(order)));
}

void PosOrdersSheetState::printOrder(const QVariantMap &order)
{
    startDetached(printOrderTask(QJsonObject::fromVariantMap(order)));
}

void PosOrdersSheetState::collectPayment(const QVariantMap &order)
{
    startDetached(collectPaymentTask(QJsonObject::fromVariantMap(order)));
}

void PosOrdersSheetState::resume(const QVariantMap &order)
{
    startDetached(resumeTask(QJsonObject::fromVariantMap(order)));
}

void PosOrdersSheetState::confirmClearHeld(const QVariantMap &order)
{
    startDetached(confirmClearHeldTask(QJsonObject::fromVariantMap(order)));
}

void PosOrdersSheetState::openOrderDetails(const QVariantMap &order)
{
    // Wraps the details task in one without a result, as the other entries start. The task is a
    // parameter and not a capture because parameters move into the coroutine's frame, whereas
    // captures would die with the temporary lambda at the end of this statement.
    startDetached([](QCoro::Task<std::optional<QJsonObject>> opening) -> QCoro::Task<void> {
        const std::optional<QJsonObject> ignored = co_await std::move(opening);
        Q_UNUSED(ignored);
    }(openOrderDetailsTask(QJsonObject::fromVariantMap(order))));
}

// ---------------------------------------------------------------- status

QCoro::Task<void> PosOrdersSheetState::setStatusTask(QJsonObject order, QString status, bool refund,
                                                     QString cancelReason, QString cancelNote)
{
    const std::optional<qint64> id = serverIdOf(order);
    if (!m_controller || !m_controller->session() || !id)
        co_return;
    // Lives in the coroutine's frame, so the key stays taken through the question and the request.
    // The target status is not part of it: while an order is being advanced, cancelling it is
    // refused, and the other way round.
    const ActionRun run(this, actionKey(QStringLiteral("status"), order));
    if (!run.started())
        co_return;
    QPointer<PosOrdersSheetState> self(this);
    // Done closes the order on every list but Unpaid: the cashier hands it
    // over unpaid only on purpose.
    const std::optional<double> owed = status == u"delivered" ? orderStillOwed(order) : std::nullopt;
    if (owed) {
        const PosConfirmRequest request = handOverUnpaidQuestion(orderLabelOf(order), formatMoney(currency(), *owed));
        const bool confirmed = co_await m_neighbours.confirm(request);
        // The session is dereferenced right below, and the list may have closed or the session
        // ended while the question stood open. Without a question nothing has been awaited since
        // the checks at the top, so they still hold.
        if (!confirmed || !self || !self->m_shown || !self->m_controller || !self->m_controller->session())
            co_return;
    }
    const PosSession session = *m_controller->session();
    std::exception_ptr failure;
    QJsonObject reply;
    try {
        PosApi api;
        reply = co_await api.updateOrderStatus(session, *id, status, refund, cancelReason, cancelNote);
    } catch (...) {
        // Kept instead of shown here, so that the check below comes first and a failure that
        // arrives after the list has closed stays silent.
        failure = std::current_exception();
    }
    if (!self || !self->m_shown)
        co_return;
    if (failure) {
        showPosErrorSnackBar(failure);
        co_return;
    }
    const QJsonValue updated = reply.value(QStringLiteral("order"));
    // A reply without an order object ends the action with no row change, no message and no
    // refresh of the held count.
    if (!updated.isObject())
        co_return;
    replaceRows(updated.toObject());
    // A cancelled open ticket leaves the register's Held count with it.
    if (m_controller)
        m_controller->requestRefreshHeldOrderCount();
    // The id of the Cancelled tab is also the status value sent to cancel an order;
    // confirmCancelTask passes it as such.
    if (status == cancelledTabId) {
        showPosSnackBar(refund ? text("ordersCancelledRefunded", "Order cancelled and marked refunded")
                               : text("ordersCancelled", "Order cancelled"));
    } else {
        showPosSnackBar(text("ordersUpdated", "Order updated"));
    }
}

QCoro::Task<void> PosOrdersSheetState::confirmCancelTask(QJsonObject order)
{
    const QString paymentStatus = json::textFormOr(order.value(QStringLiteral("payment_status")));
    // A part payment counts as paid for the dialog too. The amount it is given is the order's
    // total, and it is set only in these two cases.
    const bool paid = paymentStatus == u"paid" || paymentStatus == u"partial";
    std::optional<QString> amount;
    if (paid)
        amount = formatMoney(currency(), parseJsonDouble(order.value(QStringLiteral("total"))));
    QPointer<PosOrdersSheetState> self(this);
    const std::optional<PosCancelOrderResult> result = co_await m_neighbours.cancelOrder(paid, amount);
    // No result means the dialog was left without a choice, and the order stays as it is.
    if (!result || !self || !self->m_shown)
        co_return;
    // The session and the server id are checked in there, after the dialog, and the "status" key
    // is taken only then, so the open dialog does not block another status change on the order.
    co_await self->setStatusTask(order, cancelledTabId, result->choice == PosCancelOrderChoice::cancelAndRefund,
                                 result->reasonCode.value_or(QString()), result->note.value_or(QString()));
}

// ---------------------------------------------------------------- printing

QCoro::Task<void> PosOrdersSheetState::printKotTask(QJsonObject order)
{
    co_await printTask(std::move(order), PrintKind::kot);
}

QCoro::Task<void> PosOrdersSheetState::printOrderTask(QJsonObject order)
{
    co_await printTask(std::move(order), PrintKind::receipt);
}

QCoro::Task<void> PosOrdersSheetState::printTask(QJsonObject order, PrintKind kind)
{
    if (json::textFormOr(order.value(QStringLiteral("status"))).toLower() == cancelledTabId || !m_controller
        || !m_controller->session())
        co_return;
    const QString number = orderNumberOf(order);
    if (number.isEmpty()) {
        showPosSnackBar(text("ordersNumberMissing", "Order number missing"), PosToastHost::defaultDurationMs, true);
        co_return;
    }
    const bool kot = kind == PrintKind::kot;
    // Slip and receipt have keys of their own, so both can print at once for one order, but
    // neither twice at the same time.
    const ActionRun run(this, actionKey(kot ? QStringLiteral("kot") : QStringLiteral("receipt"), order));
    if (!run.started())
        co_return;
    const PosSession session = *m_controller->session();
    // Held apart from the state, because the queue must still be told about the printed paper
    // after the sheet has gone.
    QPointer<PrintJobCoordinator> printJobs = m_printJobs;
    QPointer<PosOrdersSheetState> self(this);
    std::exception_ptr failure;
    std::optional<int> status;
    try {
        if (kot) {
            const int slips = co_await PosReceiptPrinterIo::printKotByOrderNumber(number, session);
            Q_UNUSED(slips);
        } else {
            co_await PosReceiptPrinterIo::printOrderByNumber(number, session, false);
        }
    } catch (const PosApiException &error) {
        failure = std::current_exception();
        // Only an API error carries a status code. It lets a 404 be told as an order not found,
        // while other failures show their own message.
        status = error.statusCode();
    } catch (...) {
        failure = std::current_exception();
    }
    // The paper is out: the queue must not print it again, whether or not
    // the sheet is still there to say so.
    if (!failure && printJobs) {
        // By its id too: the queue knows orders by id, numbers come again.
        const qint64 id = serverIdOf(order).value_or(0);
        // The receipt also reports whether the row was paid when printing was asked for; the
        // kitchen slip has no use for that.
        if (kot)
            printJobs->completeHandPrinted(PrintJobKind::kot, number, id);
        else
            printJobs->completeHandPrintedReceipt(number, isPaidRow(order), id);
    }
    if (!self || !self->m_shown)
        co_return;
    if (!failure) {
        showPosSnackBar(kot ? text("printKotPrinted", "KOT printed for {label}", labelParam(number))
                            : text("printPrinted", "Printed {label}", labelParam(number)));
    } else if (status == 404) {
        showPosSnackBar(text("printOrderNotFound", "Order {label} not found", labelParam(number)),
                        PosToastHost::defaultDurationMs, true);
    } else {
        showPosErrorSnackBar(failure);
    }
}

// ---------------------------------------------------------------- payment

QCoro::Task<void> PosOrdersSheetState::collectPaymentTask(QJsonObject order)
{
    // Local tickets are settled through the controller by their uuid, server orders through the
    // payment sheet and payOrder by their id.
    const bool local = isLocalTicket(order);
    const std::optional<qint64> id = serverIdOf(order);
    // Past this check a ticket that is not local has an id. The plain *id in the server part below
    // relies on it.
    if (!m_controller || !m_controller->session() || (!local && !id))
        co_return;
    const ActionRun run(this, actionKey(QStringLiteral("collect"), order));
    if (!run.started())
        co_return;

    const QString label = orderLabelOf(order);
    // True for local tickets and for server orders with status "held". It goes along to the
    // receipt queue and becomes kitchenTicket in the QR request.
    const bool heldTicket = local || json::textFormOr(order.value(QStringLiteral("status"))).trimmed().toLower() == u"held";
    const QString detail = orderDetailOf(order).value_or(QString());
    // A numeric amount_due is used as it is and a textual one is parsed. Only when it is absent
    // does the total step in: no amount_due and a total of "30.00" give 30.
    const QJsonValue due = order.value(QStringLiteral("amount_due"));
    const double amountDue =
        due.isDouble() ? due.toDouble() : parseJsonDouble(json::isAbsent(due) ? order.value(QStringLiteral("total")) : due);
    // This reference points into the controller, so tips and gateways are copied out of it here,
    // before the first wait, and it is not used after that.
    const std::optional<PosBootstrap> &bootstrap = m_controller->bootstrap();
    const TipSettings tips = bootstrap ? bootstrap->restaurant.tips : TipSettings{};
    const QList<PaymentGatewayOption> gateways = bootstrap ? bootstrap->paymentGateways : QList<PaymentGatewayOption>{};
    const bool offline = m_controller->isOffline();
    QPointer<PosOrdersSheetState> self(this);
    QPointer<PosController> controller = m_controller;
    QPointer<PrintJobCoordinator> printJobs = m_printJobs;

    // A local ticket goes on while offline, with the offline flag set in its request. A server
    // order stops here, before any sheet opens.
    if (!local && offline) {
        showPosSnackBar(text("offlineHeldPayBlocked",
                             "Server held tickets need a network connection to settle. Local offline holds can be "
                             "paid with cash or another offline method."),
                        PosToastHost::defaultDurationMs, true);
        co_return;
    }

    if (local) {
        CashRegisterRequest request;
        request.currency = currency();
        request.offline = offline;
        request.summary = detail;
        request.orderLabel = label;
        request.gateways = gateways;
        request.amountDue = amountDue;
        request.tipSettings = tips;
        // No submission means the register sheet was closed without taking money, and the ticket
        // stays untouched.
        const std::optional<PaymentSubmission> submission = co_await m_neighbours.cashRegister(request);
        if (!submission || !self || !self->m_shown || !controller)
            co_return;
        std::exception_ptr failure;
        PlacedPosOrder placed;
        try {
            placed = co_await controller->settleLocalHeldOrder(localUuidOf(order), paymentMap(*submission));
        } catch (...) {
            failure = std::current_exception();
        }
        // Placed online with a UPI method: the customer still has to pay by QR.
        const bool byQr = placed.id > 0 && PaymentSubmission::paysByQr(submission->method, gateways) && controller
            && controller->serverUrl();
        // The cash is in the cashier's hand whether or not the list is still shown.
        if (!failure && !byQr)
            PosPaidOrderPrints::queue(printJobs, placed.id, placed.orderNumber, true, PosCashDrawer::opensFor(submission->method));
        if (!self || !self->m_shown)
            co_return;
        if (failure) {
            showPosErrorSnackBar(failure);
            co_return;
        }
        // followQrPayment shows the outcome, reloads the list and refreshes the held count itself,
        // so nothing more is done here.
        if (byQr) {
            co_await self->followQrPayment(placed, label, true);
            co_return;
        }
        // An id of 0 marks an order saved offline. It is announced by the number it was just given
        // and not by the label of the old row.
        if (placed.id != 0)
            showPosSnackBar(text("ordersPaymentRecorded", "Payment recorded for {label}", labelParam(label)));
        else
            showPosSnackBar(text("orderSavedOffline", "Order {label} saved (offline)", labelParam(placed.orderNumber)));
        // The reload is not waited for, so the held count is refreshed alongside it and not after
        // it.
        self->startDetached(self->load());
        if (controller)
            co_await controller->refreshHeldOrderCount();
        co_return;
    }

    CollectPaymentOrderRequest request;
    request.currency = currency();
    request.order = order;
    request.summary = detail;
    request.orderLabel = label;
    request.gateways = gateways;
    request.tipSettings = tips;
    // Each opening of the sheet gets a copy of the request, and the callbacks in all copies write
    // to this one slot. Shared ownership keeps it alive for as long as a copy of the callback
    // exists.
    auto chosen = std::make_shared<std::optional<PaymentSheetChoice>>();
    request.chosen = [chosen](PaymentSheetChoice choice) { *chosen = std::move(choice); };
    // A bill that moved while the sheet stood open is told, and the sheet
    // opens again at the new figures, as the cashier left it.
    for (;;) {
        // Emptied before each opening, so that a choice from the previous round is not checked
        // again when the sheet reports none.
        chosen->reset();
        const std::optional<PaymentSubmission> taken =
            co_await collectOnSheet(request, id.value_or(0), heldTicket, label);
        // Nothing came back: collectOnSheet has already dealt with an order settled in the sheet,
        // a sheet closed without payment, or a list that has gone.
        if (!taken)
            co_return;
        if (!self || !self->m_shown || !controller || !controller->session())
            co_return;
        bool again = false;
        // The check before paying is possible only if the sheet reported the amount it showed;
        // otherwise the payment is sent straight away.
        if (*chosen && (*chosen)->amountDue) {
            // Read from the order the sheet was opened with, so after a reopening it comes from
            // the newer order.
            const std::optional<qint64> knownRound = newestKitchenRound(request.order);
            const std::optional<OrderDueMove> moved =
                co_await checkOrderDue(*controller->session(), *id, *(*chosen)->amountDue, knownRound);
            if (!self || !self->m_shown || !controller)
                co_return;
            if (moved) {
                const bool goOn = co_await self->tellDueMoved(*moved, orderNumberOf(request.order));
                if (!self || !self->m_shown || !controller)
                    co_return;
                // The cashier does not want to go on: nothing is charged, and the reload brings
                // the changed bill into the list.
                if (!goOn) {
                    self->startDetached(self->load());
                    co_return;
                }
                // If the sheet showed 40 and the bill is now 55, the next round opens on the order
                // with 55. The choice is handed over by value, so emptying the slot at the top of
                // the loop does not touch it.
                self->reopenAt(request, moved->order, *chosen);
                again = true;
            }
        }
        if (again)
            continue;
        // True means only that the bill moved and request was updated for another round. A payment
        // made, a failure and a QR payment all return false and end the loop.
        const bool paidOrMoved = co_await self->payCollected(*taken, *id, heldTicket, label, request, *chosen);
        if (!paidOrMoved)
            co_return;
    }
}

void PosOrdersSheetState::reopenAt(CollectPaymentOrderRequest &request, const QJsonObject &order,
                                   std::optional<PaymentSheetChoice> choice) const
{
    // Only the order, its summary and the cashier's choice change; label, currency, gateways and
    // tips stay as first set. The old summary is kept when the new order yields none.
    request.order = order;
    request.summary = orderDetailOf(order).value_or(request.summary);
    request.choice = std::move(choice);
}

QCoro::Task<bool> PosOrdersSheetState::tellDueMoved(OrderDueMove move, QString label)
{
    const PosConfirmRequest notice = orderDueMoveNotice(move, currency(), label);
    // True means carry on at the new figures. This waits on a dialog, so callers have to check the
    // state again afterwards.
    const bool goOn = co_await m_neighbours.confirm(notice);
    co_return goOn;
}

QCoro::Task<std::optional<PaymentSubmission>> PosOrdersSheetState::collectOnSheet(CollectPaymentOrderRequest request,
                                                                                  qint64 orderId, bool heldTicket,
                                                                                  QString label)
{
    QPointer<PosOrdersSheetState> self(this);
    QPointer<PosController> controller = m_controller;
    QPointer<PrintJobCoordinator> printJobs = m_printJobs;
    const QJsonObject order = request.order;
    // The result has three outcomes: true when the sheet settled the order itself, a submission
    // that the caller still has to send, and anything else for a sheet closed without either.
    const CollectPaymentResult result = co_await m_neighbours.collectPayment(controller, request);
    // The caller passes 0 for an order without an id, and the receipt queue is given 0 again.
    const std::optional<qint64> id = orderId > 0 ? std::optional<qint64>(orderId) : std::nullopt;
    const bool *paidInSheet = std::get_if<bool>(&result);
    // The last part settled the order: its paid receipt, with every part,
    // whatever became of this list.
    if (paidInSheet && *paidInSheet)
        PosPaidOrderPrints::queue(printJobs, id.value_or(0), orderNumberOf(order), heldTicket);
    if (!self || !self->m_shown)
        co_return std::nullopt;
    // Nothing is returned for an order settled in the sheet, because the caller would send any
    // submission it got to payOrder and so pay a second time.
    if (paidInSheet && *paidInSheet) {
        self->startDetached(self->load());
        if (controller)
            co_await controller->refreshHeldOrderCount();
        // Checked again, since refreshing the held count was one more wait during which the list
        // could close.
        if (self && self->m_shown)
            showPosSnackBar(text("ordersPaymentRecorded", "Payment recorded for {label}", labelParam(label)));
        co_return std::nullopt;
    }
    const PaymentSubmission *submission = std::get_if<PaymentSubmission>(&result);
    // Closed without a payment to send. The list and the held count are still brought up to date
    // before the caller stops.
    if (!submission) {
        self->startDetached(self->load());
        if (controller)
            co_await controller->refreshHeldOrderCount();
        co_return std::nullopt;
    }
    co_return *submission;
}

QCoro::Task<bool> PosOrdersSheetState::payCollected(PaymentSubmission taken, qint64 orderId, bool heldTicket,
                                                   QString label, CollectPaymentOrderRequest &request,
                                                   std::optional<PaymentSheetChoice> chosen)
{
    QPointer<PosOrdersSheetState> self(this);
    QPointer<PosController> controller = m_controller;
    QPointer<PrintJobCoordinator> printJobs = m_printJobs;
    const QJsonObject order = request.order;
    const QList<PaymentGatewayOption> gateways = request.gateways;
    const std::optional<qint64> id = orderId;
    const PaymentSubmission *submission = &taken;
    if (!controller || !controller->session())
        co_return false;
    const QString method = submission->method;
    const QJsonObject payment = paymentMap(*submission);
    const PosSession session = *controller->session();
    PosPayOrderOptions options;
    options.till = controller->paymentTill();
    std::exception_ptr failure;
    PlacedPosOrder placed;
    bool paid = false;
    try {
        PosApi api;
        const QJsonObject reply = co_await api.payOrder(session, *id, payment, options);
        // Set as soon as the request succeeds, before the reply is read. If the order is then
        // missing from the reply, the exception becomes a failure, but the money has been taken: a
        // cash receipt still prints, and the sheet does not open again for a second charge.
        paid = true;
        const QJsonValue paidOrder = reply.value(QStringLiteral("order"));
        if (!paidOrder.isObject())
            throw PosApiException(QStringLiteral("Pay response missing order payload."));
        QJsonObject copy = paidOrder.toObject();
        const QJsonValue paymentInfo = reply.value(QStringLiteral("payment"));
        // The reply carries the payment beside the order. It is put inside so that the placed
        // order has it, and followQrPayment then uses it as the first payment to show.
        if (paymentInfo.isObject())
            copy.insert(QStringLiteral("payment"), paymentInfo);
        placed = PlacedPosOrder::fromJson(copy);
        if (controller)
            controller->registerSelfPlacedOrder(placed.id);
    } catch (...) {
        failure = std::current_exception();
    }
    // The guest still has to scan ("Card by QR" too): no payment yet, no receipt.
    const bool byQr = PaymentSubmission::paysByQr(method, gateways);
    // The guest's QR is shown only after a good reply with an order id and a known server address.
    // So a cash payment prints below even if its reply could not be read, while a QR method with
    // such a failure prints nothing.
    const bool followQr = !failure && byQr && placed.id > 0 && controller && controller->serverUrl();
    // Paid: the drawer for the cash in the cashier's hand, then the receipt,
    // whether or not the list is still shown.
    if (paid && !followQr && !(byQr && failure))
        PosPaidOrderPrints::queue(printJobs, *id, orderNumberOf(order), heldTicket, PosCashDrawer::opensFor(method));
    if (!self || !self->m_shown)
        co_return false;
    // Only for a payment that did not go through. Once paid is set, opening the sheet again would
    // invite a second payment.
    if (failure && !paid && chosen && chosen->amountDue) {
        // Refused (cash short of a bill that grew since the check): the
        // cashier hears why, and the sheet opens again at the new figures.
        const std::optional<OrderDueMove> moved =
            co_await checkOrderDue(session, *id, *chosen->amountDue, newestKitchenRound(order));
        if (!self || !self->m_shown)
            co_return false;
        // If the due has not moved, the refusal had another cause and its error is shown below.
        if (moved) {
            const bool goOn = co_await self->tellDueMoved(*moved, orderNumberOf(order));
            if (!self || !self->m_shown)
                co_return false;
            if (!goOn) {
                self->startDetached(self->load());
                co_return false;
            }
            self->reopenAt(request, moved->order, chosen);
            // Request now holds the new order and the cashier's choice, and true sends the loop in
            // collectPaymentTask round again.
            co_return true;
        }
    }
    if (failure) {
        showPosErrorSnackBar(failure);
        co_return false;
    }
    // No success message here, because the guest has yet to pay; followQrPayment tells how it
    // ended.
    if (followQr) {
        co_await self->followQrPayment(placed, label, heldTicket);
        co_return false;
    }
    showPosSnackBar(text("ordersPaymentRecorded", "Payment recorded for {label}", labelParam(label)));
    self->startDetached(self->load());
    if (controller)
        co_await controller->refreshHeldOrderCount();
    co_return false;
}

QCoro::Task<void> PosOrdersSheetState::followQrPayment(PlacedPosOrder placed, QString rowLabel, bool heldTicket)
{
    // Checked anew because the callers have waited on the network since their own checks.
    if (!m_controller || !m_controller->session() || !m_controller->serverUrl())
        co_return;
    PosPaymentQrRequest request;
    request.currency = currency();
    request.initialPayment = placed.payment;
    request.order = placed;
    request.serverUrl = *m_controller->serverUrl();
    request.session = *m_controller->session();
    // 300 seconds apply only while no bootstrap is loaded; otherwise its own timeout is used.
    request.fallbackTimeoutSeconds =
        m_controller->bootstrap() ? int(m_controller->bootstrap()->paymentQrTimeoutSeconds) : 300;
    if (m_controller->bootstrap())
        request.gateways = m_controller->bootstrap()->paymentGateways;
    // This method queues no receipt itself. The print queue and the kitchen ticket flag travel
    // with the request instead.
    request.printJobs = m_printJobs;
    request.kitchenTicket = heldTicket;
    QPointer<PosOrdersSheetState> self(this);
    QPointer<PosController> controller = m_controller;
    const std::optional<PosPaymentQrClose> closed = co_await m_neighbours.paymentQr(request);
    if (!self || !self->m_shown)
        co_return;
    // Held is tested first, since a held payment that closed without an order would otherwise be
    // reported as not completed. Every outcome reloads the list, but only a received payment
    // refreshes the held count.
    if (closed && closed->held) {
        showPosSnackBar(text("qrHoldPendingSnack", "Payment pending. Customer QR is cleared — reopen it beside Scan."));
        self->startDetached(self->load());
    } else if (!closed || !closed->order) {
        showPosSnackBar(text("ordersPaymentNotCompleted", "Payment not completed for {label}", labelParam(rowLabel)),
                        PosToastHost::defaultDurationMs, true);
        self->startDetached(self->load());
    } else {
        showPosSnackBar(
            text("ordersPaymentReceived", "Payment received for {label}", labelParam(closed->order->orderNumber)));
        self->startDetached(self->load());
        if (controller)
            co_await controller->refreshHeldOrderCount();
    }
}

// ---------------------------------------------------------------- held tickets

QCoro::Task<void> PosOrdersSheetState::resumeTask(QJsonObject order)
{
    const bool local = isLocalTicket(order);
    const std::optional<qint64> id = serverIdOf(order);
    if (!m_controller || (!local && !id))
        co_return;
    QPointer<PosOrdersSheetState> self(this);
    QPointer<PosController> controller = m_controller;
    // Any of the three means a ticket is in hand, so an open order with no lines on the cart still
    // asks before it is replaced.
    if (controller->cartLineCount() > 0 || controller->openOrderId() || controller->localHeldUuid()) {
        PosConfirmRequest request;
        request.title = text("cartReplaceTitle", "Replace current ticket?");
        request.message = text("cartReplaceMessage",
                               "Resuming this held order will overwrite the items currently on the cart.");
        request.confirmLabel = text("cartResume", "Resume");
        request.destructive = true;
        const bool confirmed = co_await m_neighbours.confirm(request);
        if (!confirmed || !self || !self->m_shown || !controller)
            co_return;
    }
    const QString uuid = localUuidOf(order);
    // Set only after the question, so the row shows as resuming just while the controller works.
    // isResuming builds the same key from the row.
    self->m_resumingKey = local && !uuid.isEmpty() ? QStringLiteral("local:") + uuid
                                                    : QStringLiteral("server:") + json::textFormOr(order.value(QStringLiteral("id")));
    emit self->changed();
    std::exception_ptr failure;
    try {
        // Just one of the two is filled. A local ticket goes by its uuid even if it also has an
        // id.
        const std::optional<QString> resumeUuid = local ? std::optional<QString>(uuid) : std::nullopt;
        const std::optional<qint64> resumeId = local ? std::nullopt : id;
        co_await controller->resumeHeldOrder(resumeUuid, resumeId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->m_shown)
        co_return;
    // Cleared before the failure is looked at, or a failed resume would leave the row marked as
    // resuming.
    self->m_resumingKey.reset();
    emit self->changed();
    if (failure) {
        showPosErrorSnackBar(failure);
        co_return;
    }
    // Read after the resume, so it names the ticket now on the cart.
    const QString label = controller && controller->ticketLabel() ? *controller->ticketLabel()
                                                                   : text("ordersHeldTicket", "Held ticket");
    // An embedded list stays and only reports the resume, while the overlay asks to be closed. The
    // state is not touched after these signals, so a receiver may tear the sheet down.
    if (self->m_options.embedded)
        emit self->resumed();
    else
        emit self->closeRequested();
    showPosSnackBar(text("ordersLoaded", "Loaded {label}", labelParam(label)));
}

QCoro::Task<void> PosOrdersSheetState::confirmClearHeldTask(QJsonObject order)
{
    if (!m_controller)
        co_return;
    PosConfirmRequest request;
    request.title = text("ordersClearHeldTitle", "Clear this held ticket?");
    request.message = text("ordersClearHeldDescription",
                           "This removes the parked draft from the held list. It won’t be sent to the kitchen.");
    request.confirmLabel = text("ordersClearHeldConfirm", "Clear held ticket");
    request.destructive = true;
    request.icon = QStringLiteral("delete");
    QPointer<PosOrdersSheetState> self(this);
    QPointer<PosController> controller = m_controller;
    const bool confirmed = co_await m_neighbours.confirm(request);
    if (!confirmed || !self || !self->m_shown || !controller)
        co_return;
    // The row decides how it is discarded: a local ticket by its uuid alone, any other by its
    // server id alone. The same pair picks the row to remove below.
    const bool local = isLocalTicket(order);
    const QString uuid = localUuidOf(order);
    const std::optional<qint64> id = serverIdOf(order);
    std::exception_ptr failure;
    try {
        const std::optional<QString> discardUuid = local ? std::optional<QString>(uuid) : std::nullopt;
        const std::optional<qint64> discardId = local ? std::nullopt : id;
        co_await controller->discardHeldOrder(discardUuid, discardId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->m_shown)
        co_return;
    if (failure) {
        showPosErrorSnackBar(failure);
        co_return;
    }
    self->m_rows.removeIf([&](const QJsonObject &row) {
        // The id is tested first because two empty optionals compare equal: without that test, a
        // ticket lacking an id would take every row lacking one out with it.
        return local ? localUuidOf(row) == uuid : (id && serverIdOf(row) == id);
    });
    // Counted from the rows that are left, with no reload, which presumes that m_rows is the held
    // list.
    self->m_heldCount = int(self->m_rows.size());
    emit self->changed();
    showPosSnackBar(text("ordersClearHeldDone", "Held ticket cleared"));
}

// ---------------------------------------------------------------- details

QCoro::Task<std::optional<QJsonObject>> PosOrdersSheetState::openOrderDetailsTask(QJsonObject order)
{
    QPointer<PosOrdersSheetState> self(this);
    // The detail sheet may report a change after this list has closed or been deleted, hence the
    // QPointer and the m_shown test. Changes reach the rows through this callback, which is why
    // openOrderDetails can drop the returned order.
    std::function<void(const QJsonObject &)> onUpdated = [self](const QJsonObject &latest) {
        if (self && self->m_shown)
            self->replaceRows(latest);
    };
    std::optional<QJsonObject> latest =
        co_await PosOrderDetailSheet::open(order, serverIdOf(order), std::move(onUpdated), m_neighbours.orderDetail);
    co_return latest;
}
