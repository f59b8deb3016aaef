// The register's road from Pay and Hold to a placed, paid and printed order,
// the settlement of an open ticket and the reopening of a held QR.
#include "screens/register/pos_shell_state.h"

#include <QDebug>

#include <cmath>

#include "l10n/pos_translation_store.h"
#include "payments/payment_session_manager.h"
#include "screens/payment/cash_drawer.h"
#include "screens/payment/order_due_check.h"
#include "services/customer_display/customer_display_broker.h"
#include "services/offline/pending_order.h"
#include "services/offline/pending_order_store.h"
#include "services/pos_api.h"
#include "services/pos_user_facing_error.h"
#include "services/printing/auto_print_kot_settings.h"
#include "services/printing/network_printer.h"
#include "services/printing/offline_kot_builder.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/pos_receipt_printer.h"
#include "services/printing/printer_health.h"
#include "services/printing/usb_printer_config.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/thermal_printer_messages.h"
#include "widgets/pos_toast_host.h"

namespace {

bool isCash(const QString &method)
{
    return method.trimmed().toLower() == u"cash";
}

// The order stays open: its slip is a bill, not the paid receipt to come.
bool isPayLater(const QString &method)
{
    return method.trimmed().toLower() == u"pay_later";
}

QString labelled(const char *key, const char *english, const QString &label)
{
    return PosShellState::text(key, english, {{QStringLiteral("label"), label}});
}

// A printer that does not answer is no failure of the server: right after an
// offline sale, "Could not reach the server" read as if the sale was lost.
QString printFailureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PrinterConnectionError &) {
        const std::optional<UsbPrinterConfig> printer = UsbPrinterStorage::load();
        if (printer && printer->connection == PosPrinterConnection::network)
            return thermalPrinterConnectNetworkToast(printer->name, printer->networkEndpoint());
        return QStringLiteral("The printer is disconnected or not responding.");
    } catch (...) {
    }
    return posUserFacingError(error);
}

} // namespace

// What one Pay request keeps from the moment its sheet opened.
struct PosShellState::PayRequest
{
    double cartTotal = 0;
    double amountPaid = 0;
    // What the sheet showed as due.
    double amountDue = 0;
    std::optional<qint64> openOrderId;
    // Made at most once, by the create-order callback.
    std::optional<QJsonObject> splitTicket;
    // What the cashier had set when the sheet gave its payment back.
    std::optional<PaymentSheetChoice> choice;
    // The callback is placing the ticket; the sheet has closed.
    bool placing = false;
    bool sheetClosed = false;
};

QString PosShellState::text(const char *key, const char *english, const QMap<QString, QString> &params)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

QString PosShellState::currencyCode() const
{
    if (m_controller && m_controller->bootstrap())
        return m_controller->bootstrap()->restaurant.defaultCurrency;
    return QStringLiteral("USD");
}

bool PosShellState::isQrMethod(const QString &method) const
{
    const bool known = m_controller && m_controller->bootstrap();
    return PaymentSubmission::paysByQr(method, known ? m_controller->bootstrap()->paymentGateways
                                                        : QList<PaymentGatewayOption>());
}

std::optional<qint64> PosShellState::splitTicketId(const QJsonObject &ticket)
{
    return parseJsonIntOrNull(ticket.value(QStringLiteral("id")));
}

int PosShellState::heldQrSeconds(const QDateTime &expiresAt, const QDateTime &now)
{
    const qint64 seconds = now.msecsTo(expiresAt) / 1000;
    return int(std::clamp<qint64>(seconds, 1, 900));
}

void PosShellState::pay(const QString &method)
{
    runDetached(onPay(method));
}

void PosShellState::park()
{
    runDetached(onPark());
}

void PosShellState::reopenHeldQr()
{
    runDetached(reopenNewestHeldQr());
}

QCoro::Task<void> PosShellState::onPay(QString method)
{
    if (!m_controller || m_controller->cart().isEmpty() || m_controller->busy())
        co_return;
    QPointer<PosShellState> self(this);
    // No money is taken at prices the cashier has not seen.
    const bool pricesHold = co_await ticketPricesHold();
    if (!self || !pricesHold)
        co_return;
    PosController *controller = m_controller;
    if (!controller || controller->cart().isEmpty() || controller->busy())
        co_return;
    if (method != u"more") {
        co_await payCartDirect(method);
        co_return;
    }
    co_await openPaySheet(std::nullopt);
}

QCoro::Task<void> PosShellState::openPaySheet(std::optional<PaymentSheetChoice> carried,
                                               std::optional<QJsonObject> placed)
{
    PosController *controller = m_controller;
    // A ticket this Pay request placed has left the cart.
    if (!controller || (!placed && controller->cart().isEmpty()) || controller->busy())
        co_return;
    QPointer<PosShellState> self(this);
    const std::optional<PosBootstrap> &bootstrap = controller->bootstrap();
    const QString currency = currencyCode();
    auto request = std::make_shared<PayRequest>();
    request->cartTotal = controller->cartTotal();
    request->amountPaid = controller->amountPaid();
    request->openOrderId = controller->openOrderId();
    const double amountDue = controller->cartAmountDue();
    request->amountDue = amountDue;
    request->splitTicket = placed;
    // Cash typed on a sheet left at a price notice comes back on the same ticket.
    if (!carried && m_keptChoice && m_keptChoiceRevision == controller->cartRevision())
        carried = m_keptChoice;
    m_keptChoice.reset();

    QString summary;
    if (placed) {
        // The ticket's own figures are on the sheet; the cart may be another's.
    } else if (request->amountPaid > 0.001) {
        summary = text("cartPartialBalance", "{paid} paid · {due} remaining",
                       {{QStringLiteral("paid"), formatMoney(currency, request->amountPaid)},
                        {QStringLiteral("due"), formatMoney(currency, amountDue)}});
    } else if (controller->cartItemCount() == 1) {
        summary = text("cartItemCount", "1 item", {{QStringLiteral("count"), QStringLiteral("1")}});
    } else {
        summary = text("cartItemCountPlural", "{count} items",
                       {{QStringLiteral("count"), QString::number(controller->cartItemCount())}});
    }

    CollectPaymentCartRequest sheet;
    sheet.createOrder = [self, request]() { return createSplitTicketFor(self, request); };
    sheet.currency = currency;
    sheet.offline = controller->isOffline();
    sheet.summary = summary;
    sheet.orderLabel = controller->ticketLabel();
    sheet.amountDue = amountDue;
    if (bootstrap) {
        sheet.gateways = bootstrap->paymentGateways;
        sheet.tipSettings = bootstrap->restaurant.tips;
    }
    sheet.choice = std::move(carried);
    sheet.chosen = [request](PaymentSheetChoice choice) { request->choice = std::move(choice); };
    sheet.placedOrder = placed;
    CollectPaymentResult result = co_await m_neighbours.collectPayment(controller, std::move(sheet));
    request->sheetClosed = true;
    if (!self || !self->isMounted())
        co_return;

    if (const bool *paidInFull = std::get_if<bool>(&result); paidInFull && *paidInFull) {
        const QJsonObject ticket = request->splitTicket.value_or(QJsonObject());
        const QString label = json::textFormOr(ticket.value(QStringLiteral("order_number")));
        const qint64 id = splitTicketId(ticket).value_or(0);
        const QString number = self->printNumberOf(id, label);
        showPosSnackBar(label.isEmpty() ? text("splitBillFullyPaid", "Order fully paid")
                                        : labelled("ordersPaymentReceived", "Payment received for {label}", label));
        self->closeCart();
        if (id > 0) {
            self->queueCheckoutPrints(id, number);
            if (self->m_controller)
                self->m_controller->showCashierPlacedNotice(id, label.isEmpty() ? QStringLiteral("#%1").arg(id) : label);
        }
        self->clearResumedTicket(id);
        co_return;
    }
    if (const PaymentSubmission *submission = std::get_if<PaymentSubmission>(&result)) {
        PaySheetShown shown;
        shown.amountDue = request->amountDue;
        shown.choice = request->choice;
        co_await self->submitCartPayment(*submission, request->splitTicket, shown);
        co_return;
    }
    // Closed without paying everything: a ticket the callback made stays open
    // on the server; one it is still placing is kept when it is placed.
    if (request->splitTicket)
        self->keepUnpaidTicket(*request->splitTicket);
}

void PosShellState::keepUnpaidTicket(const QJsonObject &ticket)
{
    const qint64 id = splitTicketId(ticket).value_or(0);
    const QString label = json::textFormOr(ticket.value(QStringLiteral("order_number")));
    if (id > 0 && !label.isEmpty()) {
        queueKitchenTicket(id, printNumberOf(id, label));
        if (m_controller)
            m_controller->showCashierPlacedNotice(id, label, true);
    }
    closeCart();
}

QCoro::Task<void> PosShellState::payAfterDueMoved(OrderDueMove move, QString label, QJsonObject ticket,
                                                  std::optional<PaymentSheetChoice> choice)
{
    QPointer<PosShellState> self(this);
    bool goOn = false;
    if (m_neighbours.confirm) {
        const PosConfirmRequest notice = orderDueMoveNotice(move, currencyCode(), label);
        goOn = co_await m_neighbours.confirm(notice);
    }
    if (!self || !self->isMounted())
        co_return;
    // The ticket as it stands now, for the sheet opened again.
    applyOrderDueMove(ticket, move);
    if (goOn) {
        co_await self->openPaySheet(std::move(choice), ticket);
        co_return;
    }
    self->keepUnpaidTicket(ticket);
}

QCoro::Task<QJsonObject> PosShellState::createSplitTicketFor(QPointer<PosShellState> self,
                                                             std::shared_ptr<PayRequest> request)
{
    if (!self || !self->m_controller)
        throw PosStateError(QStringLiteral("The register is closed."));
    const bool first = !request->splitTicket && !request->placing;
    request->placing = true;
    QJsonObject ticket;
    try {
        ticket = co_await self->createSplitTicket(request);
    } catch (const CollectPaymentWithdrawn &) {
        if (first)
            request->placing = false;
        throw;
    } catch (...) {
        if (first)
            request->placing = false;
        // The sheet that would have said why is gone; the cart is as it was.
        if (first && request->sheetClosed && self && self->isMounted())
            self->showError(std::current_exception());
        throw;
    }
    if (first) {
        request->placing = false;
        // Left while the order was being placed: it is placed all the same.
        if (request->sheetClosed && self && self->isMounted())
            self->keepUnpaidTicket(ticket);
    }
    co_return ticket;
}

QCoro::Task<QJsonObject> PosShellState::createSplitTicket(std::shared_ptr<PayRequest> request)
{
    if (request->splitTicket) {
        QJsonObject kept = *request->splitTicket;
        co_return kept;
    }
    QPointer<PosController> controller = m_controller;
    QPointer<PosShellState> self(this);
    // Split payments put the ticket on the server at the prices of the
    // moment: the cashier hears first of any that moved since the sheet
    // opened, as on every other road to the money.
    const bool pricesHold = co_await ticketPricesHold();
    if (!self || !controller)
        throw PosStateError(QStringLiteral("The register is closed."));
    if (!pricesHold)
        throw CollectPaymentWithdrawn();
    if (request->splitTicket) {
        QJsonObject kept = *request->splitTicket;
        co_return kept;
    }
    request->cartTotal = controller->cartTotal();
    QJsonObject ticket;
    if (request->openOrderId && !controller->localHeldUuid()) {
        co_await controller->syncParkedOpenOrder();
        if (!controller)
            throw PosStateError(QStringLiteral("The register is closed."));
        ticket = controller->parkedPaymentSnapshot();
    } else {
        const QString payLater = QStringLiteral("pay_later");
        const PlacedPosOrder order = co_await controller->submitOrder(false, payLater);
        if (controller)
            controller->registerSelfPlacedOrder(order.id);
        const double total = order.total.value_or(request->cartTotal);
        const double due = order.amountDue.value_or(total);
        ticket.insert(QStringLiteral("id"), order.id);
        ticket.insert(QStringLiteral("order_number"), order.orderNumber);
        ticket.insert(QStringLiteral("token"), order.token ? QJsonValue(*order.token) : QJsonValue());
        ticket.insert(QStringLiteral("total"), total);
        ticket.insert(QStringLiteral("amount_due"), due);
        ticket.insert(QStringLiteral("amount_paid"), request->amountPaid);
        ticket.insert(QStringLiteral("payment_status"),
                      request->amountPaid > 0.001 ? QStringLiteral("partial") : QStringLiteral("pending"));
        ticket.insert(QStringLiteral("can_collect_payment"), true);
    }
    request->splitTicket = ticket;
    co_return ticket;
}

QCoro::Task<void> PosShellState::payCartDirect(QString method)
{
    PosController *controller = m_controller;
    if (!controller || controller->cart().isEmpty() || controller->busy())
        co_return;
    QString m = method.trimmed().toLower();
    if (m == u"upi") {
        m = QStringLiteral("phonepe");
        if (controller->bootstrap()) {
            const QList<PaymentGatewayOption> &gateways = controller->bootstrap()->paymentGateways;
            for (const PaymentGatewayOption &gateway : gateways) {
                if (PaymentSubmission::paysByQr(gateway.slug, gateways)) {
                    m = gateway.slug;
                    break;
                }
            }
        }
    }
    if (isQrMethod(m) && controller->isOffline()) {
        showPosErrorSnackBar(text("payNotCompleted", "Payment not completed"));
        co_return;
    }
    const std::optional<double> tendered =
        isCash(m) ? std::optional<double>(controller->cartAmountDue()) : std::nullopt;
    const PaymentSubmission submission = PaymentSubmission::make(m, tendered);
    co_await submitCartPayment(submission);
}

QCoro::Task<void> PosShellState::submitCartPayment(PaymentSubmission submission, std::optional<QJsonObject> splitTicket,
                                                  std::optional<PaySheetShown> sheet)
{
    QPointer<PosController> controller = m_controller;
    if (!controller)
        co_return;
    if (sheet && !splitTicket) {
        // The sheet may have stood open through a menu change: its tender and
        // change were worked out from the old total, so it opens again, as
        // the cashier left it.
        QPointer<PosShellState> self(this);
        const bool pricesHold = co_await ticketPricesHold();
        if (!self || !controller)
            co_return;
        if (!pricesHold) {
            self->m_keptChoice = sheet->choice;
            self->m_keptChoiceRevision = controller->cartRevision();
            co_return;
        }
        if (std::abs(controller->cartAmountDue() - sheet->amountDue) >= 0.005) {
            co_await self->openPaySheet(sheet->choice);
            co_return;
        }
    }
    if (splitTicket) {
        const qint64 id = splitTicketId(*splitTicket).value_or(0);
        if (id >= 1) {
            QString label = json::textFormOr(splitTicket->value(QStringLiteral("order_number")));
            if (label.isEmpty())
                label = QStringLiteral("#%1").arg(id);
            // A part taken on another device, or a round added, since the
            // sheet showed its amount: nothing is taken, the cashier hears it.
            const std::optional<double> shown = sheet && sheet->choice ? sheet->choice->amountDue : std::nullopt;
            if (shown && controller->session()) {
                QPointer<PosShellState> alive(this);
                const std::optional<OrderDueMove> moved =
                    co_await checkOrderDue(*controller->session(), id, *shown, newestKitchenRound(*splitTicket));
                if (!alive || !alive->isMounted() || !controller)
                    co_return;
                if (moved) {
                    co_await alive->payAfterDueMoved(*moved, label, *splitTicket, sheet->choice);
                    co_return;
                }
            }
            co_await settleOpenTicketPayment(id, label, submission);
            co_return;
        }
    }
    const bool isQr = isQrMethod(submission.method);
    const std::optional<qint64> openOrderId = controller->openOrderId();
    if (isQr && openOrderId && *openOrderId > 0) {
        const std::optional<PaymentSession> live = PaymentSessionManager::instance().sessionForOrder(*openOrderId);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (live && std::abs(live->amount - controller->cartTotal()) < 0.005 && !live->isFinal() &&
            now < live->expiresAt && !live->qrData.trimmed().isEmpty()) {
            co_await reopenHeldPaymentQr(*live);
            co_return;
        }
    }

    // The placement empties the cart: the success screen shows what was due before it.
    const double totalBefore = controller->cartTotal();
    const double dueShown = controller->cartAmountDue();
    const bool nothingPaidBefore = controller->amountPaid() < 0.001;
    QPointer<PosShellState> self(this);
    try {
        const PlacedPosOrder order =
            co_await controller->submitOrder(!isQr, submission.method, submission.cashTendered, submission.tip);
        if (!self || !self->isMounted() || !controller)
            co_return;
        // The cashier's choice decides: a QR offer in the answer for cash or
        // card is a stale one of the server's.
        if (isQr && order.id > 0 && controller->session() && controller->serverUrl()) {
            co_await self->runQrStep(order.payment, order, std::nullopt);
            co_return;
        }
        const std::optional<PendingOrder> offlineSale = controller->lastOfflineSale();
        const bool cash = isCash(submission.method);
        // Pay later leaves the order open: nothing was charged.
        const bool chargedHere = !offlineSale && nothingPaidBefore && !isPayLater(submission.method);
        if (cash)
            CustomerDisplayBroker::instance().showCashPaymentSuccess(
                order.orderNumber, chargedHere ? order.total.value_or(totalBefore) : totalBefore);
        if (chargedHere)
            self->tellChargedAmount(order, dueShown, submission);
        self->closeCart();
        controller->showCashierPlacedNotice(order.id >= 1 ? std::optional<qint64>(order.id) : std::nullopt,
                                            order.orderNumber);
        if (offlineSale) {
            const std::optional<PosBootstrap> bootstrap = controller->bootstrap();
            if (!bootstrap) {
                showPosErrorSnackBar(QStringLiteral("Order saved on this register. Receipt data is not loaded yet."));
                co_return;
            }
            // A receipt kept in the print queue opens the drawer when it prints.
            const bool printed = co_await self->printOfflineReceipt(*bootstrap, *offlineSale);
            const bool receiptsOff = PosChannelPrintPolicy::fromBootstrap(&*bootstrap).printsNothing();
            if (self && cash && printed && self->m_neighbours.receiptPrinter)
                co_await PosCashDrawer::openForOfflineSale(self->m_neighbours.printJobs,
                                                           self->m_neighbours.receiptPrinter, *offlineSale,
                                                           receiptsOff);
            if (self && !AutoPrintKotSettings::enabled())
                co_await self->offerOfflineKitchenTicket(*bootstrap, *offlineSale);
        } else if (order.id > 0) {
            self->queueCheckoutPrints(order.id, order.orderNumber, cash, !isPayLater(submission.method));
        }
    } catch (...) {
        if (self)
            self->showError(std::current_exception());
    }
}

QCoro::Task<void> PosShellState::runQrStep(std::optional<PosOrderPaymentInfo> payment, PlacedPosOrder order,
                                           std::optional<QString> settledLabel)
{
    QPointer<PosController> controller = m_controller;
    if (!controller || !controller->session() || !controller->serverUrl())
        co_return;
    PosPaymentQrRequest request;
    request.currency = currencyCode();
    request.initialPayment = payment;
    request.order = order;
    request.serverUrl = *controller->serverUrl();
    request.session = *controller->session();
    request.fallbackTimeoutSeconds =
        controller->bootstrap() ? int(controller->bootstrap()->paymentQrTimeoutSeconds) : 300;
    if (controller->bootstrap())
        request.gateways = controller->bootstrap()->paymentGateways;
    request.printJobs = m_neighbours.printJobs;
    QPointer<PosShellState> self(this);
    const std::optional<PosPaymentQrClose> result = co_await m_neighbours.showPaymentQr(request);
    if (!self || !self->isMounted())
        co_return;
    if (!result) {
        showPosErrorSnackBar(settledLabel ? labelled("ordersPaymentNotCompleted", "Payment not completed for {label}",
                                                     *settledLabel)
                                          : text("payNotCompleted", "Payment not completed"));
        co_return;
    }
    if (result->held) {
        self->closeCart();
        showPosSnackBar(
            text("qrHoldPendingSnack", "Payment pending. Customer QR is cleared — reopen it beside Scan."));
        co_return;
    }
    if (!result->order) {
        self->closeCart();
        co_return;
    }
    const PlacedPosOrder paid = *result->order;
    if (settledLabel)
        showPosSnackBar(labelled("ordersPaymentReceived", "Payment received for {label}", paid.orderNumber));
    self->closeCart();
    if (controller)
        controller->showCashierPlacedNotice(paid.id, paid.orderNumber);
    self->clearResumedTicket(order.id);
}

QCoro::Task<void> PosShellState::settleOpenTicketPayment(qint64 orderId, QString label, PaymentSubmission submission)
{
    QPointer<PosController> controller = m_controller;
    if (!controller || !controller->session())
        co_return;
    const bool isQr = isQrMethod(submission.method);
    const QJsonObject payment = submission.toPaymentMap();
    const PosSession session = *controller->session();
    QPointer<PosShellState> self(this);
    try {
        // A client of its own for this one call.
        PosApi api;
        PosPayOrderOptions options;
        options.till = controller->paymentTill();
        const QJsonObject reply = co_await api.payOrder(session, orderId, payment, options);
        if (!self || !self->isMounted() || !controller)
            co_return;
        const QJsonValue orderValue = reply.value(QStringLiteral("order"));
        if (!orderValue.isObject())
            throw PosApiException(QStringLiteral("Pay response missing order payload."));
        QJsonObject orderMap = orderValue.toObject();
        if (reply.value(QStringLiteral("payment")).isObject())
            orderMap.insert(QStringLiteral("payment"), reply.value(QStringLiteral("payment")));
        const PlacedPosOrder order = PlacedPosOrder::fromJson(orderMap);
        controller->registerSelfPlacedOrder(order.id);

        if (isQr && order.id > 0 && controller->serverUrl()) {
            co_await self->runQrStep(order.payment, order, label);
            co_return;
        }
        showPosSnackBar(labelled("ordersPaymentRecorded", "Payment recorded for {label}", label));
        const bool cash = isCash(submission.method);
        if (cash) {
            double amount = 0;
            if (order.payment && order.payment->amount.value_or(0) > 0)
                amount = *order.payment->amount;
            else if (order.amountDue.value_or(0) > 0)
                amount = *order.amountDue;
            else
                amount = order.total.value_or(0);
            CustomerDisplayBroker::instance().showCashPaymentSuccess(order.orderNumber, amount);
        }
        self->closeCart();
        self->queueCheckoutPrints(order.id, order.orderNumber, cash);
        if (order.id > 0)
            controller->showCashierPlacedNotice(order.id, order.orderNumber);
        if (order.amountDue.value_or(0) <= 0.001)
            self->clearResumedTicket(orderId);
    } catch (...) {
        if (self)
            self->showError(std::current_exception());
    }
}

QCoro::Task<void> PosShellState::reopenHeldPaymentQr(PaymentSession session)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (session.isFinal() || now >= session.expiresAt || session.qrData.trimmed().isEmpty()) {
        showPosErrorSnackBar(text("qrPendingInactive", "This payment QR is no longer active."));
        co_return;
    }
    QPointer<PosController> controller = m_controller;
    if (!controller || !controller->session() || !controller->serverUrl())
        co_return;
    const int seconds = heldQrSeconds(session.expiresAt, now);
    PosOrderPaymentInfo info;
    info.type = QStringLiteral("dynamic_qr");
    info.gateway = session.gateway();
    info.timeoutSeconds = seconds;
    info.amount = session.amount;
    PaymentQrData qr;
    qr.upiUrl = session.qrData;
    info.qr = qr;
    PlacedPosOrder order;
    order.id = session.orderId;
    order.orderNumber = session.orderNumber;
    order.total = session.amount;
    order.amountDue = session.amount;
    order.payment = info;

    PosPaymentQrRequest request;
    request.currency = currencyCode();
    request.initialPayment = info;
    request.order = order;
    request.serverUrl = *controller->serverUrl();
    request.session = *controller->session();
    request.fallbackTimeoutSeconds = seconds;
    if (controller->bootstrap())
        request.gateways = controller->bootstrap()->paymentGateways;
    request.printJobs = m_neighbours.printJobs;
    QPointer<PosShellState> self(this);
    const std::optional<PosPaymentQrClose> result = co_await m_neighbours.showPaymentQr(request);
    if (!self || !self->isMounted() || !result)
        co_return;
    if (result->held) {
        showPosSnackBar(
            text("qrHoldPendingSnack", "Payment pending. Customer QR is cleared — reopen it beside Scan."));
    } else if (result->order) {
        const PlacedPosOrder paid = *result->order;
        showPosSnackBar(labelled("ordersPaymentReceived", "Payment received for {label}", paid.orderNumber));
        if (controller)
            controller->showCashierPlacedNotice(paid.id, paid.orderNumber);
    } else {
        self->closeCart();
    }
}

QCoro::Task<void> PosShellState::reopenNewestHeldQr()
{
    // Read at the tap, not when the chip was drawn: the QR may have been paid
    // or have run out since.
    const std::optional<PaymentSession> held = PaymentSessionManager::instance().newestHeldQr();
    if (!held) {
        showPosErrorSnackBar(text("qrPendingInactive", "This payment QR is no longer active."));
        co_return;
    }
    co_await reopenHeldPaymentQr(*held);
}

QCoro::Task<void> PosShellState::onPark()
{
    QPointer<PosController> controller = m_controller;
    if (!controller)
        co_return;
    QPointer<PosShellState> self(this);
    try {
        const PlacedPosOrder held = co_await controller->parkCurrentTicket();
        if (!self || !self->isMounted())
            co_return;
        // Name only a way back that this cashier has: the Orders entry, else
        // the held-tickets key where there is a keyboard.
        if (controller && controller->canViewStaffOrders())
            showPosSnackBar(labelled("cartHeldSnack", "Ticket {label} held — open Orders → Held to resume",
                                     held.orderNumber));
        else if (self->layout() != Layout::handheld)
            showPosSnackBar(labelled("cartHeldSnackKey", "Ticket {label} held — press F4 to resume", held.orderNumber));
        else
            showPosSnackBar(labelled("cartHeldSnackPlain", "Ticket {label} held", held.orderNumber));
        self->closeCart();
    } catch (...) {
        // Every failure, not only the server's: the tap that started it must not end the process.
        if (self)
            self->showError(std::current_exception());
    }
}

QCoro::Task<void> PosShellState::printOfflineKitchenTicket(PosBootstrap bootstrap, PendingOrder sale)
{
    PosReceiptPrinter *printer = m_neighbours.receiptPrinter;
    QPointer<PrintJobCoordinator> printJobs = m_neighbours.printJobs;
    QPointer<PosShellState> self(this);
    std::exception_ptr kotFailure;
    try {
        if (!printer)
            throw PosStateError(QStringLiteral("Printing is not available on this device."));
        co_await printer->printOfflineKot(bootstrap, sale);
    } catch (...) {
        kotFailure = std::current_exception();
    }
    // A ticket that did not print waits in the print queue, which tells the
    // staff in its failure dialog; one without items has nothing to wait for.
    const bool kept = kotFailure && printJobs
                      && printingFailureText(kotFailure) != QLatin1String(OfflineKotBuilder::noItemsMessage);
    if (kept)
        co_await printJobs->keepFailedOfflineKot(sale.localUuid, sale.localOrderNumber, kotFailure);
    else if (kotFailure && self && self->isMounted())
        showPosErrorSnackBar(printFailureText(kotFailure));
    // Only a ticket on paper: the sync tells the server, so another device's
    // poll does not print it again. One kept here is left to the kitchen
    // printer's poll once the sale syncs; kept, it prints here only if the
    // kitchen does not have it by then (the print queue asks the server).
    if (!kotFailure)
        co_await PendingOrderStore::markKitchenTicketPrinted(sale.localUuid);
}

QCoro::Task<void> PosShellState::offerOfflineKitchenTicket(PosBootstrap bootstrap, PendingOrder sale)
{
    // The switch is off here: the sale would reach the kitchen only through
    // the server, which is away. The cashier hears it and may print now.
    if (!m_neighbours.confirm || !isMounted())
        co_return;
    PosConfirmRequest request;
    request.title = text("offlineKotNotSentTitle", "Kitchen ticket not sent");
    request.message = labelled("offlineKotNotSentMessage",
                               "The server cannot be reached and this register does not print kitchen tickets: "
                               "order {label} reaches the kitchen only once the server is back. Print its kitchen "
                               "ticket here now?",
                               sale.localOrderNumber);
    request.confirmLabel = text("offlineKotPrintNow", "Print kitchen ticket");
    request.cancelLabel = text("offlineKotLater", "Not now");
    request.icon = QStringLiteral("print");
    QPointer<PosShellState> self(this);
    const bool printNow = co_await m_neighbours.confirm(request);
    if (self && printNow)
        co_await self->printOfflineKitchenTicket(std::move(bootstrap), std::move(sale));
}

QCoro::Task<bool> PosShellState::printOfflineReceipt(PosBootstrap bootstrap, PendingOrder sale)
{
    PosReceiptPrinter *printer = m_neighbours.receiptPrinter;
    QPointer<PrintJobCoordinator> printJobs = m_neighbours.printJobs;
    QPointer<PosShellState> self(this);
    // The automatic-ticket switch holds for offline sales too: off, the
    // kitchen's tickets are not this register's to print unasked.
    if (AutoPrintKotSettings::enabled())
        co_await printOfflineKitchenTicket(bootstrap, sale);
    if (!self)
        co_return false;
    // Receipts off: nothing to print and nothing failed; the drawer still opens.
    if (PosChannelPrintPolicy::fromBootstrap(&bootstrap).printsNothing())
        co_return true;
    std::exception_ptr receiptFailure;
    try {
        if (!printer)
            throw PosStateError(QStringLiteral("Printing is not available on this device."));
        co_await printer->printOfflineReceipt(bootstrap, sale);
    } catch (...) {
        receiptFailure = std::current_exception();
    }
    if (!receiptFailure) {
        // Only a printed receipt marks the queued sale printed.
        co_await PendingOrderStore::markPrinted(sale.localUuid);
        co_return true;
    }
    if (self && self->isMounted())
        showPosErrorSnackBar(printFailureText(receiptFailure));
    if (printer && printJobs && !printingFailureText(receiptFailure).contains(u"no printable content"))
        co_await printJobs->keepFailedOfflineReceipt(sale.localUuid, sale.localOrderNumber, receiptFailure);
    co_return false;
}

void PosShellState::queueCheckoutPrints(qint64 orderId, const QString &orderNumber, bool cashDrawer, bool paid)
{
    // Without an order id only the drawer is owed.
    if (orderId <= 0 && !cashDrawer)
        return;
    runDetached(printCheckout(orderId, orderNumber, true, cashDrawer, paid));
}

QString PosShellState::printNumberOf(qint64 orderId, const QString &label) const
{
    // A resumed server ticket is labelled by its token; the server knows its
    // kitchen ticket and receipt only by the order's number.
    if (m_controller && orderId > 0 && m_controller->openOrderId() == orderId && m_controller->openOrderNumber())
        return *m_controller->openOrderNumber();
    return label;
}

void PosShellState::queueKitchenTicket(qint64 orderId, const QString &orderNumber)
{
    if (orderId <= 0)
        return;
    runDetached(printCheckout(orderId, orderNumber, false, false));
}

QCoro::Task<void> PosShellState::printCheckout(qint64 orderId, QString orderNumber, bool withReceipt,
                                               bool cashDrawer, bool paid)
{
    QPointer<PosShellState> self(this);
    PosCashDrawer::TakenPaymentPrints prints;
    prints.orderId = orderId;
    prints.orderNumber = std::move(orderNumber);
    prints.cashTaken = cashDrawer;
    prints.receipt = withReceipt;
    prints.paid = paid;
    prints.printer = m_neighbours.receiptPrinter;
    // The sale stands whatever the printer does: a failure is only a toast.
    prints.onError = [self](std::exception_ptr error) {
        if (self)
            self->showError(error);
    };
    co_await PosCashDrawer::printTakenPayment(m_neighbours.printJobs, std::move(prints));
}

void PosShellState::clearResumedTicket(qint64 orderId)
{
    // A resumed server ticket paid in full must not stay in the cart, where
    // it could be synced or paid a second time.
    if (orderId > 0 && m_controller && m_controller->openOrderId() == orderId && !m_controller->localHeldUuid())
        m_controller->clearCart();
    // Paid in full, it is no longer an open ticket: the held count follows now.
    if (orderId > 0 && m_controller)
        runDetached(m_controller->refreshHeldOrderCount());
}
