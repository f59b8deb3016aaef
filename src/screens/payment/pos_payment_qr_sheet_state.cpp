/*
 * Runs one QR payment for a placed order from the first code to its ending. start takes a code
 * from the request, else from a saved payment session, else from the server; then a countdown and
 * a poll timer run side by side. Payment, expiry, cancelling and holding all end in closeWith,
 * which acts once, while takeDown serves removal from outside. m_ending marks an ending chosen but
 * perhaps still awaiting, m_closed one that is done. Coroutines that touch the object after an
 * await hold it by QPointer and test it first.
 */
#include "screens/payment/pos_payment_qr_sheet_state.h"

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "payments/payment_session_manager.h"
#include "screens/payment/paid_order_prints.h"
#include "services/customer_display/customer_display_broker.h"
#include "services/offline/connectivity_service.h"
#include "services/pos_api.h"
#include "services/printing/pos_receipt_printer.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "widgets/pos_standard_dialogs.h"
#include "widgets/pos_toast_host.h"

#include <QCoroSignal>

#include <algorithm>
#include <cmath>


PosPaymentQrSheetState::PosPaymentQrSheetState(PosPaymentQrRequest request, Services services, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_services(std::move(services))
    , m_api(new PosApi(nullptr, this))
{
    // Services the caller left empty fall back to the shared ones, so later code uses these three
    // without a test. The clock and confirmCancel may stay empty and are tested where they are
    // used.
    if (!m_services.sessions)
        m_services.sessions = &PaymentSessionManager::instance();
    if (!m_services.displays)
        m_services.displays = &CustomerDisplayBroker::instance();
    if (!m_services.printSlip)
        m_services.printSlip = [](qint64 orderId, QString serverUrl, PosSession session) {
            return SavedReceiptPrinter::shared().printPaymentQrSlip(orderId, serverUrl, session);
        };
    m_countdownTimer.setInterval(m_services.countdownInterval);
    m_pollTimer.setInterval(m_services.pollInterval);
    connect(&m_countdownTimer, &QTimer::timeout, this, &PosPaymentQrSheetState::onCountdownTick);
    connect(&m_pollTimer, &QTimer::timeout, this, &PosPaymentQrSheetState::onPollTick);
    // The register's own watch may hear of the payment first: the sheet asks
    // at once rather than stand open (and ask "Cancel payment?") until its
    // next poll.
    connect(m_services.sessions, &PaymentSessionManager::changed, this, [this] {
        // Nothing to do before a session is known or once polling has stopped.
        if (!m_paymentSessionId || !m_pollTimer.isActive())
            return;
        // The session's word only brings the poll forward; the server's reply still decides, so a
        // paid ending runs through one path.
        const std::optional<PaymentSession> session = m_services.sessions->sessionForOrder(m_request.order.id);
        if (session && session->paymentSessionId == *m_paymentSessionId && session->status == PaymentSessionStatus::paid)
            onPollTick();
    });
}

PosPaymentQrSheetState::~PosPaymentQrSheetState()
{
    // Covers a state destroyed without having been taken down; after an earlier takeDown the
    // display is not told again.
    takeDown();
}

QDateTime PosPaymentQrSheetState::now() const
{
    // UTC in both cases, so a supplied clock in local time compares correctly with a session's
    // expiry.
    return m_services.clock ? m_services.clock().toUTC() : QDateTime::currentDateTimeUtc();
}

// --- derived values ---------------------------------------------------------

QString PosPaymentQrSheetState::timerLabelFor(int seconds)
{
    // 125 seconds give "2:05"; a negative count gives "0:00".
    seconds = qMax(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool PosPaymentQrSheetState::qrShowable(const std::optional<PosOrderPaymentInfo> &payment)
{
    // A payment link is enough by itself, since the code can be drawn from it; without one there
    // must be an image at a web address.
    if (!payment || !payment->qr)
        return false;
    if (!payment->qr->upiUrl.trimmed().isEmpty())
        return true;
    const QString image = payment->qr->qrUrl.trimmed().toLower();
    return image.startsWith(QStringLiteral("http://")) || image.startsWith(QStringLiteral("https://"));
}

QString PosPaymentQrSheetState::logoUrlFor(const QString &gateway, const QString &serverUrl)
{
    if (gateway != u"paytm")
        return QString();
    QString base = serverUrl;
    // A server address that ends in slashes would otherwise give a doubled slash in the path.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/images/upi-apps/paytm.png");
}

double PosPaymentQrSheetState::timerProgress() const
{
    // Guards the division when the lifetime is zero.
    if (m_totalSeconds < 1)
        return 0;
    return qBound(0.0, double(m_secondsLeft) / double(m_totalSeconds), 1.0);
}

double PosPaymentQrSheetState::orderAmount() const
{
    // The first amount above zero wins: a payment of 0, a due of 30 and a total of 50 give 30.
    // With neither of the first two the total is used, or 0 when that is missing too.
    const PlacedPosOrder &order = m_request.order;
    if (order.payment && order.payment->amount && *order.payment->amount > 0)
        return *order.payment->amount;
    if (order.amountDue && *order.amountDue > 0)
        return *order.amountDue;
    return order.total.value_or(0);
}

double PosPaymentQrSheetState::amountOf(const PosOrderPaymentInfo &payment) const
{
    // An amount stated by the payment is used even when it is 0, unlike in orderAmount.
    return payment.amount ? *payment.amount : orderAmount();
}

double PosPaymentQrSheetState::shownAmount() const
{
    // The code on screen speaks first, so the amount shown is the one the customer is asked to
    // pay; the opening request and the order fill in until there is one.
    if (m_payment && m_payment->amount)
        return *m_payment->amount;
    if (m_request.initialPayment && m_request.initialPayment->amount)
        return *m_request.initialPayment->amount;
    return orderAmount();
}

QString PosPaymentQrSheetState::amountText() const
{
    return formatMoney(m_request.currency, shownAmount());
}

QString PosPaymentQrSheetState::orderLabel() const
{
    return AppLocalizations::instance()->qrOrderLabel(m_request.order.orderNumber);
}

QString PosPaymentQrSheetState::gateway() const
{
    // The current payment replaces the request's one as a whole: its gateway counts even if empty.
    const std::optional<PosOrderPaymentInfo> &source = m_payment ? m_payment : m_request.initialPayment;
    return source ? source->gateway.trimmed().toLower() : QString();
}

QString PosPaymentQrSheetState::gatewayName() const
{
    const QString g = gateway();
    // Known UPI apps share one name. The branch's label is looked up only for a gateway outside
    // UPI, and a missing or blank label falls back to the general name.
    if (PaymentSubmission::isUpiApp(g))
        return QStringLiteral("UPI QR");
    if (!upiGateway()) {
        for (const PaymentGatewayOption &option : m_request.gateways) {
            if (option.slug.trimmed().toLower() == g && !option.label.trimmed().isEmpty())
                return option.label.trimmed();
        }
    }
    return AppLocalizations::instance()->payUpi();
}

bool PosPaymentQrSheetState::upiGateway() const
{
    // A branch outside India pays on its gateway's page, in its own currency.
    const QString g = gateway();
    // With rupees the gateway's name does not matter. In another currency only an empty name,
    // "upi" or a known UPI app counts.
    return g.isEmpty() || g == u"upi" || PaymentSubmission::isUpiApp(g)
           || normalizeCurrencyCode(m_request.currency) == u"INR";
}

QString PosPaymentQrSheetState::scanHint() const
{
    return upiGateway() ? AppLocalizations::instance()->qrAskCustomer()
                        : PosTranslationStore::text(QStringLiteral("qrAskCustomerCamera"),
                                                    QStringLiteral("Ask the customer to scan with their phone camera"));
}

QString PosPaymentQrSheetState::gatewayLogoUrl() const
{
    return logoUrlFor(gateway(), m_request.serverUrl);
}

QString PosPaymentQrSheetState::qrImageUrl() const
{
    if (!m_payment || !m_payment->qr)
        return QString();
    const QString image = m_payment->qr->qrUrl.trimmed();
    // As written, not lower-cased: only a plain http(s) address is loaded.
    return image.startsWith(QStringLiteral("http://")) || image.startsWith(QStringLiteral("https://")) ? image
                                                                                                       : QString();
}

QString PosPaymentQrSheetState::upiLink() const
{
    return m_payment && m_payment->qr ? m_payment->qr->upiUrl.trimmed() : QString();
}

QString PosPaymentQrSheetState::shownErrorText() const
{
    return m_errorText.value_or(AppLocalizations::instance()->qrUnavailable());
}

QObject *PosPaymentQrSheetState::connectivityObject() const
{
    return m_connectivity;
}

void PosPaymentQrSheetState::setConnectivity(QObject *service)
{
    // An object of another type casts to null, which detaches the sheet from the service it had.
    auto *typed = qobject_cast<ConnectivityService *>(service);
    if (m_connectivity == typed)
        return;
    m_connectivity = typed;
    // The old service has to be let go first, or its news would go on changing m_noReply.
    disconnect(m_connectivityWatch);
    // The newest word wins, the app's probe's or this sheet's own request's.
    const auto heard = [this](ConnectionStatus status) {
        // A check under way says nothing yet, so the last verdict stands and the notice does not
        // flicker.
        if (status == ConnectionStatus::checking)
            return;
        m_noReply = status == ConnectionStatus::offline;
        emit changed();
    };
    if (typed) {
        m_connectivityWatch = connect(typed, &ConnectivityService::statusChanged, this, heard);
        // The signal tells only of later changes, so the present status is read once here.
        heard(typed->status());
    }
}

bool PosPaymentQrSheetState::serverUnreachable() const
{
    return !m_closed && m_noReply;
}

std::optional<PosOrderPaymentInfo> PosPaymentQrSheetState::paymentFromActiveSession() const
{
    const std::optional<PaymentSession> session = m_services.sessions->sessionForOrder(m_request.order.id);
    // Only a session that is still open, unexpired and has a code to show can be taken over.
    if (!session || session->isFinal() || !(now() < session->expiresAt) || session->qrData.trimmed().isEmpty())
        return std::nullopt;
    const double amount = orderAmount();
    // An order that now comes to 45 must not reuse a code made for 40. When the order's amount is
    // unknown (0), the session's amount is accepted.
    if (amount > 0 && std::abs(amount - session->amount) >= 0.005)
        return std::nullopt;
    PosOrderPaymentInfo info;
    info.type = QStringLiteral("dynamic_qr");
    info.gateway = m_request.initialPayment ? m_request.initialPayment->gateway : session->gateway();
    // Kept between 1 second and 15 minutes: a session with 20 minutes left counts down from 900,
    // one with under a second left from 1.
    info.timeoutSeconds = std::clamp<qint64>(now().secsTo(session->expiresAt), 1, 900);
    info.amount = session->amount;
    PaymentQrData qr;
    qr.upiUrl = session->qrData.trimmed();
    info.qr = qr;
    return info;
}

// --- opening, showing, loading ------------------------------------------------

void PosPaymentQrSheetState::start()
{
    m_payment = m_request.initialPayment;
    // When no session can be adopted, the request's payment stays in place, and its lifetime and
    // amount still serve while the code loads.
    if (!qrShowable(m_payment)) {
        if (std::optional<PosOrderPaymentInfo> adopted = paymentFromActiveSession())
            m_payment = adopted;
    }
    m_totalSeconds = m_secondsLeft = int(m_payment ? m_payment->timeoutSeconds : m_request.fallbackTimeoutSeconds);
    // Runs while the code is still loading too, so a sheet that never gets one also ends by
    // itself.
    m_countdownTimer.start();
    if (qrShowable(m_payment)) {
        pushHardwareQr(*m_payment);
        persistPaymentSession(*m_payment);
        startPolling();
    } else {
        loadQr();
    }
    emit changed();
}

void PosPaymentQrSheetState::showPayment(const PosOrderPaymentInfo &payment)
{
    // Set before the calls below, because persisting reads the gateway from m_payment.
    m_payment = payment;
    m_loading = false;
    m_errorText.reset();
    // The new code brings its own lifetime, so time spent loading is not taken from it. The
    // countdown timer itself keeps running.
    m_totalSeconds = m_secondsLeft = int(payment.timeoutSeconds);
    pushHardwareQr(payment);
    persistPaymentSession(payment);
    startPolling();
    emit changed();
}

void PosPaymentQrSheetState::retry()
{
    if (!m_closed && !m_loading)
        loadQr();
}

void PosPaymentQrSheetState::loadQr()
{
    // A usable session is looked for first, so that a retry does not ask the server for another
    // code when one is still good.
    if (std::optional<PosOrderPaymentInfo> adopted = paymentFromActiveSession()) {
        showPayment(*adopted);
        return;
    }
    m_loading = true;
    m_errorText.reset();
    emit changed();
    // The lambda captures nothing and takes all it needs as parameters: parameters live in the
    // coroutine's frame, while captures would go with the temporary lambda at the first
    // suspension.
    [](QPointer<PosPaymentQrSheetState> self, PosApi *api, PosSession session, qint64 orderId) -> QCoro::Task<void> {
        std::optional<PosOrderPaymentInfo> fetched;
        bool noReply = false;
        try {
            PosOrderPaymentInfo info = co_await api->fetchPaymentQr(session, orderId);
            fetched = info;
        } catch (...) {
            fetched.reset();
            noReply = PosApi::isNoReplyFailure(std::current_exception());
        }
        if (!self || self->m_closed)
            co_return;
        // This request's own outcome counts as news of the connection, success included.
        self->m_noReply = noReply;
        if (fetched && qrShowable(fetched)) {
            self->showPayment(*fetched);
            co_return;
        }
        // Looked up again because a session may have appeared while the request was out.
        if (std::optional<PosOrderPaymentInfo> adopted = self->paymentFromActiveSession()) {
            self->showPayment(*adopted);
            co_return;
        }
        self->m_loading = false;
        // Not the gateway's settings when the server never answered.
        self->m_errorText = noReply ? PosApi::networkErrorMessage(QString())
                                    : AppLocalizations::instance()->qrGenerateFailed();
        emit self->changed();
    }(QPointer<PosPaymentQrSheetState>(this), m_api, m_request.session, m_request.order.id);
}

void PosPaymentQrSheetState::pushHardwareQr(const PosOrderPaymentInfo &payment)
{
    // The display is given the payment link, so a payment that has only an image is not sent to
    // it.
    if (!payment.qr || payment.qr->upiUrl.trimmed().isEmpty())
        return;
    m_services.displays->showPaymentQr(m_request.order.orderNumber, payment.qr->payeeName, payment.qr->upiUrl.trimmed(),
                                       int(payment.timeoutSeconds), payment.qr->displayUpiId, amountOf(payment));
}

void PosPaymentQrSheetState::persistPaymentSession(const PosOrderPaymentInfo &payment)
{
    // A session is kept under the order's server id and built around the link; without either
    // there is nothing to save.
    if (!payment.qr || payment.qr->upiUrl.trimmed().isEmpty() || m_request.order.id <= 0)
        return;
    // Numbers each write so that holdAndNewOrder can tell when those already started are done.
    const int generation = ++m_writeStarted;
    runPersist(payment, generation);
}

QCoro::Task<void> PosPaymentQrSheetState::runPersist(PosOrderPaymentInfo payment, int generation)
{
    QPointer<PosPaymentQrSheetState> self(this);
    // Manager, order and amounts are copied out before the first await, since the sheet may be
    // gone when the writes resume.
    PaymentSessionManager *sessions = m_services.sessions;
    const qint64 orderId = m_request.order.id;
    const QString orderNumber = m_request.order.orderNumber;
    const double amount = amountOf(payment);
    const QString gatewayOf = gateway();
    try {
        const std::optional<PaymentSession> latest = sessions->sessionForOrder(orderId);
        // A session whose code still fits the order and amount is continued; otherwise a new one
        // is made, carrying the gateway in its snapshot.
        if (!latest || !latest->canReuseQrFor(orderId, amount, now())) {
            const QJsonObject snapshot{{QStringLiteral("id"), orderId},
                                       {QStringLiteral("order_number"), orderNumber},
                                       {PaymentSession::gatewayKey, gatewayOf}};
            const PaymentSession created = sessions->createPersisted(orderId, orderNumber, snapshot,
                                                                     payment.qr->upiUrl.trimmed(),
                                                                     int(payment.timeoutSeconds), amount);
            const QString id = created.paymentSessionId;
            // Stored before the first await, so a cancel or a poll during the writes already knows
            // which session to change.
            m_paymentSessionId = id;
            co_await sessions->transition(id, PaymentSessionStatus::displayingQr);
            co_await sessions->transition(id, PaymentSessionStatus::waitingPayment);
            sessions->startMonitor(id);
        } else {
            const QString id = latest->paymentSessionId;
            m_paymentSessionId = id;
            // A reused session goes on from where it stood: one still waiting for a display takes
            // both steps, one already displaying takes the second, and one in another status is
            // only monitored.
            if (latest->status == PaymentSessionStatus::waitingForDisplay) {
                co_await sessions->transition(id, PaymentSessionStatus::displayingQr);
                co_await sessions->transition(id, PaymentSessionStatus::waitingPayment);
            } else if (latest->status == PaymentSessionStatus::displayingQr) {
                co_await sessions->transition(id, PaymentSessionStatus::waitingPayment);
            }
            sessions->startMonitor(id);
        }
    } catch (...) {
        // The sheet shows and follows the QR all the same.
    }
    if (!self)
        co_return;
    // Reached after a failed write as well, or a hold would wait for it without end. The maximum
    // keeps an older write that finishes late from lowering the mark: if write 2 ends before write
    // 1, it stays at 2.
    m_writeFinished = qMax(m_writeFinished, generation);
    emit sessionWriteFinished();
}

// --- timers ---------------------------------------------------------------------

void PosPaymentQrSheetState::startPolling()
{
    // Starts the interval afresh, so the first question comes one full interval after the code
    // appears.
    m_pollTimer.stop();
    m_pollTimer.start();
}

void PosPaymentQrSheetState::onCountdownTick()
{
    if (m_closed)
        return;
    // Zero stays on screen for one tick: the tick that reaches 0 only shows it, and the next one
    // ends the sheet.
    if (m_secondsLeft > 0) {
        --m_secondsLeft;
        emit changed();
        return;
    }
    closeWithFailure();
}

void PosPaymentQrSheetState::onPollTick()
{
    // A tick while the previous answer is out is skipped.
    if (m_closed || m_checking || m_ending)
        return;
    m_checking = true;
    emit changed();
    [](QPointer<PosPaymentQrSheetState> self, PosApi *api, PosSession session, qint64 orderId) -> QCoro::Task<void> {
        QJsonObject status;
        bool answered = false;
        bool noReply = false;
        try {
            QJsonObject reply = co_await api->fetchPaymentStatus(session, orderId);
            status = reply;
            answered = true;
        } catch (...) {
            answered = false;
            noReply = PosApi::isNoReplyFailure(std::current_exception());
        }
        if (!self || self->m_closed)
            co_return;
        self->m_noReply = noReply;
        // A failed request says nothing about the payment, so the sheet stays open and a later
        // tick asks again.
        if (!answered) {
            self->m_checking = false;
            emit self->changed();
            co_return;
        }
        const QJsonValue order = status.value(QStringLiteral("order"));
        // Needs both a literal true and the order itself; a reply with only one of them is not
        // taken as paid and goes on to the checks below.
        if (json::exactlyTrue(status.value(QStringLiteral("paid"))) && order.isObject()) {
            // An ending that began while the request was out has already been chosen and is left
            // to finish.
            if (self->m_ending)
                co_return;
            // Holds off the countdown, a confirmed cancel and a hold while the session is being
            // written.
            self->m_ending = true;
            PaymentSessionManager *sessions = self->m_services.sessions;
            // Id and request are copied because the sheet can be destroyed during the awaits, and
            // the prints must still be queued.
            const std::optional<QString> id = self->m_paymentSessionId;
            std::optional<PlacedPosOrder> paidOrder;
            try {
                paidOrder = PlacedPosOrder::fromJson(order.toObject());
            } catch (...) {
                paidOrder.reset();
            }
            const PosPaymentQrRequest request = self->m_request;
            bool marked = true;
            try {
                if (id)
                    co_await sessions->markReceiptPrinted(*id);
                // Marked printed, the background settle leaves the receipt to
                // us, and the screen waiting for this sheet may be gone.
                queuePaidPrints(request, paidOrder);
                if (id)
                    co_await sessions->transition(*id, PaymentSessionStatus::paid);
            } catch (...) {
                marked = false;
            }
            if (!self || self->m_closed)
                co_return;
            if (!marked) {
                // The next tick tries again.
                self->m_ending = false;
                self->m_checking = false;
                emit self->changed();
                co_return;
            }
            // Told before closing, because the takeDown that follows would report a cancelled
            // payment to a display not yet released.
            self->releaseDisplay(QStringLiteral("success"));
            self->closeWith(PosPaymentQrClose{false, paidOrder});
            // The sheet may have been left with a question on it: it goes,
            // and the cashier hears why.
            const QString number = paidOrder && !paidOrder->orderNumber.trimmed().isEmpty()
                                       ? paidOrder->orderNumber
                                       : request.order.orderNumber;
            showPosSnackBar(PosTranslationStore::text(QStringLiteral("ordersPaymentReceived"),
                                                      QStringLiteral("Payment received for {label}"),
                                                      {{QStringLiteral("label"), number}}));
            co_return;
        }
        // Both replies end the sheet the way a run-out countdown does.
        if (json::exactlyTrue(status.value(QStringLiteral("failed")))
            || json::exactlyTrue(status.value(QStringLiteral("timed_out")))) {
            self->closeWithFailure();
            co_return;
        }
        self->m_checking = false;
        emit self->changed();
    }(QPointer<PosPaymentQrSheetState>(this), m_api, m_request.session, m_request.order.id);
}

void PosPaymentQrSheetState::queuePaidPrints(const PosPaymentQrRequest &request,
                                             const std::optional<PlacedPosOrder> &paid)
{
    // The paid order's own id and number are preferred; the request's stand in when the reply had
    // none that can be used. No cash was taken here, so that argument keeps its default of false.
    const qint64 orderId = paid && paid->id > 0 ? paid->id : request.order.id;
    const QString orderNumber =
        paid && !paid->orderNumber.trimmed().isEmpty() ? paid->orderNumber : request.order.orderNumber;
    PosPaidOrderPrints::queue(request.printJobs, orderId, orderNumber, request.kitchenTicket);
}

// --- endings --------------------------------------------------------------------

void PosPaymentQrSheetState::releaseDisplay(const QString &how)
{
    // The first ending reported wins; later calls, takeDown's included, leave the display alone.
    if (m_displayReleased)
        return;
    m_displayReleased = true;
    const QString number = m_request.order.orderNumber;
    // Uses the shown payment's amount, so the display confirms the sum the code asked for.
    if (how == u"success")
        m_services.displays->paymentSuccess(number, QDateTime::currentDateTime(),
                                            m_payment ? amountOf(*m_payment) : orderAmount());
    else if (how == u"expired")
        m_services.displays->paymentExpired(number);
    else
        m_services.displays->paymentCancelled(number);
}

void PosPaymentQrSheetState::closeWith(PosPaymentQrClose result)
{
    if (m_closed)
        return;
    // Set before the signals go out, so a handler that calls back into the sheet finds it closed.
    m_closed = true;
    m_pollTimer.stop();
    m_countdownTimer.stop();
    m_checking = false;
    // A question about a sheet that has ended asks about nothing.
    delete m_cancelQuestion.data();
    // Has to be in place before finished is emitted, since whoever closes the sheet reads the
    // result from here.
    m_result = std::move(result);
    emit changed();
    emit finished();
}

void PosPaymentQrSheetState::closeWithFailure()
{
    // Also keeps the countdown from calling a payment expired while its paid ending is still being
    // written.
    if (m_closed || m_ending)
        return;
    m_ending = true;
    // Without a session there is nothing to mark, and the sheet just closes. A failed write is
    // ignored, as the ending does not depend on it.
    if (m_paymentSessionId) {
        // Not awaited: the sheet closes at once.
        [](PaymentSessionManager *sessions, QString id) -> QCoro::Task<void> {
            try {
                co_await sessions->transition(id, PaymentSessionStatus::expired);
            } catch (...) {
            }
        }(m_services.sessions, *m_paymentSessionId);
    }
    releaseDisplay(QStringLiteral("expired"));
    closeWith(PosPaymentQrClose{false, std::nullopt});
    showPosErrorSnackBar(AppLocalizations::instance()->qrTimedOut());
}

void PosPaymentQrSheetState::cancelPayment()
{
    if (m_closed)
        return;
    QPointer<PosPaymentQrSheetState> self(this);
    // The question asked before has had its answer.
    delete m_cancelQuestion.data();
    // A token for one question: the dialog is tied to it, so deleting it takes the question down,
    // which closeWith, takeDown and a repeated cancel rely on.
    QObject *question = new QObject(this);
    m_cancelQuestion = question;
    const auto onAnswer = [self](bool confirmed) {
        // Checked when the answer comes, not when the question is asked: the payment may have
        // arrived or the time run out in between.
        if (!confirmed || !self || self->m_closed || self->m_ending)
            return;
        // Set before the write is awaited, so that neither a poll nor the countdown can start a
        // second ending meanwhile.
        self->m_ending = true;
        [](QPointer<PosPaymentQrSheetState> self) -> QCoro::Task<void> {
            const std::optional<QString> id = self->m_paymentSessionId;
            if (id) {
                try {
                    // The sheet closes as cancelled even when the session's change cannot be
                    // saved.
                    co_await self->m_services.sessions->transition(*id, PaymentSessionStatus::cancelled);
                } catch (...) {
                }
            }
            if (!self || self->m_closed)
                co_return;
            self->releaseDisplay(QStringLiteral("cancelled"));
            self->closeWith(PosPaymentQrClose{false, std::nullopt});
        }(self);
    };
    // A supplied confirmCancel replaces the dialog and gets the same token and answer handler, so
    // both routes follow one set of rules.
    if (m_services.confirmCancel) {
        m_services.confirmCancel(gatewayName(), question, onAnswer);
        return;
    }
    AppLocalizations *l = AppLocalizations::instance();
    PosConfirmRequest request;
    request.title = l->qrCancelTitle();
    request.message = l->qrCancelMessage(gatewayName());
    request.confirmLabel = l->qrCancelConfirm();
    request.cancelLabel = l->qrKeepWaiting();
    request.destructive = true;
    request.dismissWith = question;
    showPosConfirmDialog(request, onAnswer);
}

void PosPaymentQrSheetState::holdAndNewOrder()
{
    if (m_closed || m_ending)
        return;
    m_ending = true;
    // Marked released without reporting an ending: the payment is parked, and takeDown would
    // otherwise tell the display it was cancelled.
    m_displayReleased = true;
    m_services.displays->parkHeldPayment();
    [](QPointer<PosPaymentQrSheetState> self) -> QCoro::Task<void> {
        // Counts the writes started so far, so the held mark comes after the session's own status
        // changes and not between them.
        const int wanted = self->m_writeStarted;
        // A loop, because the signal may come from an older write: with 2 wanted, the end of write
        // 1 only leads to another wait.
        while (self && self->m_writeFinished < wanted)
            co_await qCoro(self.data(), &PosPaymentQrSheetState::sessionWriteFinished);
        if (!self)
            co_return;
        std::optional<QString> id = self->m_paymentSessionId;
        // When no write left an id, the order's session known to the manager is marked instead.
        if (!id) {
            if (const std::optional<PaymentSession> latest =
                    self->m_services.sessions->sessionForOrder(self->m_request.order.id))
                id = latest->paymentSessionId;
        }
        if (id) {
            try {
                co_await self->m_services.sessions->markHeldForNewOrder(*id);
            } catch (...) {
            }
        }
        if (!self || self->m_closed)
            co_return;
        // The true tells the caller that the payment was put on hold; the other endings pass
        // false.
        self->closeWith(PosPaymentQrClose{true, std::nullopt});
    }(QPointer<PosPaymentQrSheetState>(this));
}

void PosPaymentQrSheetState::printSlip()
{
    // One slip at a time: a second press is ignored until the first job has ended.
    if (m_printing || m_closed)
        return;
    m_printing = true;
    emit changed();
    [](QPointer<PosPaymentQrSheetState> self,
       std::function<QCoro::Task<void>(qint64, QString, PosSession)> print, qint64 orderId, QString serverUrl,
       PosSession session) -> QCoro::Task<void> {
        bool ok = true;
        try {
            // The print function came in by value, so it lives in the coroutine's frame until the
            // job ends, even if the sheet goes first.
            QCoro::Task<void> job = print(orderId, serverUrl, session);
            co_await std::move(job);
        } catch (...) {
            ok = false;
        }
        // The slip prints to its end regardless, but a closed sheet reports nothing about it.
        if (!self || self->m_closed)
            co_return;
        AppLocalizations *l = AppLocalizations::instance();
        if (ok)
            showPosSnackBar(l->qrSlipPrinted());
        else
            showPosErrorSnackBar(l->qrSlipPrintFailed());
        self->m_printing = false;
        emit self->changed();
    }(QPointer<PosPaymentQrSheetState>(this), m_services.printSlip, m_request.order.id, m_request.serverUrl,
      m_request.session);
}

void PosPaymentQrSheetState::takeDown()
{
    // Can run more than once, from the overlay's close callback and again from the destructor:
    // stopping a stopped timer and deleting a null pointer do nothing, and the display has its own
    // flag.
    delete m_cancelQuestion.data();
    m_pollTimer.stop();
    m_countdownTimer.stop();
    // An ending that has already spoken to the display, or parked the payment, is not overruled by
    // a cancel.
    if (!m_displayReleased) {
        m_displayReleased = true;
        if (m_services.displays)
            m_services.displays->paymentCancelled(m_request.order.orderNumber);
    }
    // Coroutines still waiting find this set and stop. Unlike closeWith it emits no signal and
    // leaves the result as it was.
    m_closed = true;
}
