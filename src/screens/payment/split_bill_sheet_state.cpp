/*
 * Takes payment for one order in parts, keeping the balance, the parts already paid and the
 * amount, method and cash fields in step. The balance starts from the order passed in and is
 * replaced by each server summary, whether from loading or from a recorded part, which also
 * refills the fields. Recording first checks that the bill has not moved, then sends the part
 * under a key that survives a lost reply. A QR method is not recorded here: it must cover the
 * whole balance and closes the sheet towards the QR flow. Once nothing is left to pay, the sheet
 * closes as paid.
 */
#include "screens/payment/split_bill_sheet_state.h"

#include "l10n/app_localizations.h"
#include "providers/pos_controller.h"
#include "screens/cart/pos_haptics.h"
#include "screens/payment/cash_drawer.h"
#include "screens/payment/money_input.h"
#include "services/pos_api.h"
#include "services/pos_user_facing_error.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/totals.h"
#include "widgets/pos_toast_host.h"

#include <QCoroTask>
#include <QUuid>

#include <cmath>

namespace {

// No answer, a time-out or a server fault: the part may stand on the server.
bool mayHaveBeenBooked(const std::exception_ptr &error)
{
    // Errs towards "maybe booked", because the answer decides whether recordPayment keeps its key
    // for the next try.
    if (PosApi::isNoReplyFailure(error))
        return true;
    // An exception_ptr can only be inspected by throwing it again, so the type is sorted out in
    // the catch clauses.
    try {
        std::rethrow_exception(error);
    } catch (const PosApiException &failure) {
        // An exception without a status counts as 0 and so as not booked. A 408 or 503 keeps the
        // key; a 422 gives it up.
        const int status = failure.statusCode().value_or(0);
        return status == 408 || status >= 500;
    } catch (...) {
    }
    return false;
}

// Balance before any summary has arrived: the order's amount due, or its full total when no amount
// due is given. A due of 0 is a real value and does not fall back to the total.
double initialRemaining(const QJsonObject &order)
{
    const QJsonValue due = order.value(QStringLiteral("amount_due"));
    return parseJsonDouble(json::isAbsent(due) ? order.value(QStringLiteral("total")) : due);
}

} // namespace

SplitBillSheetState::SplitBillSheetState(QJsonObject order, QString currency, QList<PaymentGatewayOption> gateways,
                                         PosController *controller, QObject *parent, FetchPayments fetchPayments)
    : QObject(parent)
    , m_order(std::move(order))
    , m_currency(std::move(currency))
    , m_gateways(std::move(gateways))
    , m_controller(controller)
    , m_api(new PosApi(nullptr, this))
    , m_fetchPayments(std::move(fetchPayments))
{
    // These figures let the sheet show a balance while load() is still waiting, or when load()
    // cannot run at all. load() comes last because it reads the members set above it.
    m_paymentStatus = json::textFormOr(m_order.value(QStringLiteral("payment_status")), QStringLiteral("pending"));
    m_remaining = initialRemaining(m_order);
    m_amountPaid = parseJsonDouble(m_order.value(QStringLiteral("amount_paid")));
    load();
}

SplitBillSheetState::~SplitBillSheetState() = default;

QString SplitBillSheetState::remainingText() const
{
    // A paid order shows zero even if a small balance is still held in m_remaining.
    return formatMoney(m_currency, paid() ? 0.0 : m_remaining);
}

QString SplitBillSheetState::paidSoFarText() const
{
    return AppLocalizations::instance()->splitBillPaidSoFar() + QStringLiteral(" ") + formatMoney(m_currency, m_amountPaid);
}

double SplitBillSheetState::orderTotal() const
{
    return parseJsonDouble(m_order.value(QStringLiteral("total")));
}

QString SplitBillSheetState::orderTotalText() const
{
    return AppLocalizations::instance()->splitBillOrderTotal() + QStringLiteral(" ") + formatMoney(m_currency, orderTotal());
}

void SplitBillSheetState::showDueMoved(const OrderDueMove &move)
{
    // The order is updated first, since the label below, the fallback total in applySummary and
    // the next bill check all read m_order. The notice outlives the toast and is cleared when the
    // next part is sent.
    applyOrderDueMove(m_order, move);
    QString label = json::textFormOr(m_order.value(QStringLiteral("order_number")));
    if (label.isEmpty())
        label = QStringLiteral("#") + json::textFormOr(m_order.value(QStringLiteral("id")));
    m_dueNotice = orderDueMoveText(move, m_currency, label);
    showPosErrorSnackBar(m_dueNotice);
    // The payments as they stand, and the amount field from the new balance.
    load();
}

QVariantList SplitBillSheetState::paymentRows() const
{
    QVariantList out;
    for (const QJsonObject &p : m_payments)
        out << QVariantMap{{QStringLiteral("method"), methodLabel(json::textFormOr(p.value(QStringLiteral("method"))))},
                           {QStringLiteral("note"), json::textFormOr(p.value(QStringLiteral("note")))},
                           {QStringLiteral("amount"), formatMoney(m_currency, parseJsonDouble(p.value(QStringLiteral("amount"))))}};
    return out;
}

QString SplitBillSheetState::amountNote() const
{
    // What the field itself has to say comes first; the "exceeds" text appears only when the field
    // has no note of its own.
    const QString note = m_amount.note();
    if (note.isEmpty() && exceedsRemaining())
        return AppLocalizations::instance()->splitBillAmountExceeds();
    return note;
}

void SplitBillSheetState::setAmountText(const QString &text)
{
    // The tendered field copies the text the amount field kept, not the raw input. With cash,
    // editing the amount therefore replaces a tendered sum typed earlier.
    m_amount.edit(text);
    if (m_method == u"cash")
        m_tendered.set(m_amount.text());
    emit changed();
}

void SplitBillSheetState::setNoteText(const QString &text)
{
    m_noteText = text.left(noteMaxLength);
    emit changed();
}

void SplitBillSheetState::setTenderedText(const QString &text)
{
    m_tendered.edit(text);
    emit changed();
}

QString SplitBillSheetState::tenderedHint() const
{
    return charge() > 0 ? PosMoneyInput::twoDecimals(charge()) : QStringLiteral("0.00");
}

double SplitBillSheetState::charge() const
{
    return m_amount.value();
}

double SplitBillSheetState::tendered() const
{
    return m_tendered.value();
}

bool SplitBillSheetState::isPartial() const
{
    // The 0.001 margin absorbs floating-point error and stays below one hundredth. With 100.00
    // left, 99.99 is partial and 100.00 is not; zero is never partial.
    const double c = charge();
    return c > 0 && c + 0.001 < m_remaining;
}

bool SplitBillSheetState::exceedsRemaining() const
{
    // Same margin as in isPartial, on the other side: with 100.00 left, 100.00 passes and 100.01
    // exceeds. An amount above zero is thus partial, full or too much, and never two of these.
    return charge() > m_remaining + 0.001;
}

QString SplitBillSheetState::selectedChip() const
{
    // The chip is worked out from the amount, not remembered, so typing 50.00 with 100.00 left
    // also lights "half".
    const double c = charge();
    if (c > 0 && !isPartial() && !exceedsRemaining())
        return QStringLiteral("full");
    if (isPartial() && std::abs(c - m_remaining / 2) <= 0.02)
        return QStringLiteral("half");
    // The 0.02 margin covers the rounding to two decimals: a third of 100.00 is 33.333..., the
    // field holds 33.33, and the gap of about 0.003 still counts as a third.
    if (isPartial() && std::abs(c - m_remaining / 3) <= 0.02)
        return QStringLiteral("third");
    return QString();
}

QString SplitBillSheetState::methodLabel(const QString &id) const
{
    AppLocalizations *l = AppLocalizations::instance();
    if (id == u"cash")
        return l->payCash();
    if (id == u"card")
        return l->payCard();
    if (id == u"wallet")
        return l->payWallet();
    if (id == u"other")
        return l->payOther();
    // Tested before the gateway list, so a UPI app gets this common label even if a gateway
    // carries the same slug. An id that matches nothing is shown as it is, which keeps past
    // payments with an unknown method readable.
    if (PaymentSubmission::isUpiApp(id))
        return QStringLiteral("UPI Payment");
    for (const PaymentGatewayOption &g : m_gateways)
        if (g.slug == id)
            return g.label;
    return id;
}

bool SplitBillSheetState::isQrMethodId(const QString &id) const
{
    // A QR gateway other than a UPI app ("Card by QR") is paid by the guest
    // scanning too: recorded like a card it would count money not yet taken.
    return PaymentSubmission::paysByQr(id, m_gateways);
}

QStringList SplitBillSheetState::methodIds() const
{
    QStringList ids{QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("wallet"), QStringLiteral("other")};
    for (const PaymentGatewayOption &g : m_gateways)
        ids << g.slug;
    return ids;
}

bool SplitBillSheetState::qrCardEnabled() const
{
    // Uses the margin of isPartial, so a QR card opens exactly when the amount is above zero and
    // not partial. An amount above the balance leaves the card open, but primaryEnabled and
    // recordPayment still stop it.
    const double c = charge();
    return c > 0 && c + 0.001 >= m_remaining;
}

QVariantList SplitBillSheetState::methodCards() const
{
    AppLocalizations *l = AppLocalizations::instance();
    QVariantList out;
    for (const QString &id : methodIds()) {
        QString subtitle;
        QString icon = QStringLiteral("qr_code");
        bool enabled = true;
        if (id == u"cash") {
            subtitle = l->payCashSubtitle();
            icon = QStringLiteral("payments");
        } else if (id == u"card") {
            subtitle = l->payCardSubtitle();
            icon = QStringLiteral("credit_card");
        } else if (id == u"wallet") {
            subtitle = l->payWalletSubtitle();
            icon = QStringLiteral("wallet");
        } else if (id == u"other") {
            subtitle = l->payOtherSubtitle();
            icon = QStringLiteral("more_horiz");
        } else if (isQrMethodId(id)) {
            subtitle = isPartial() ? l->splitBillQrFullOnly() : l->payUpiQr();
            enabled = qrCardEnabled();
        } else {
            subtitle = l->payUpiQr();
        }
        // A QR method stays in m_method when the amount is typed down to a part, but its card is
        // then disabled and not marked as selected. Typing the full balance again brings the
        // selection back.
        out << QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("label"), methodLabel(id)},
                           {QStringLiteral("subtitle"), subtitle},
                           {QStringLiteral("icon"), icon},
                           {QStringLiteral("enabled"), enabled},
                           {QStringLiteral("selected"), id == m_method && enabled}};
    }
    return out;
}

bool SplitBillSheetState::fieldsHoldAmounts() const
{
    // The tendered field counts only for cash; what it holds under another method cannot block the
    // payment.
    return m_amount.amount() && (m_method != u"cash" || m_tendered.amount());
}

bool SplitBillSheetState::canSubmitCash() const
{
    // The small margin lets an exact sum pass despite floating-point error. Methods other than
    // cash have nothing to hand over and pass.
    return m_method != u"cash" || tendered() + 0.0001 >= charge();
}

double SplitBillSheetState::change() const
{
    // Negative while the cash is short: 80.00 tendered for 100.00 gives -20.00. changeText shows
    // that as zero.
    return roundMoney(tendered() - charge());
}

QString SplitBillSheetState::changeText() const
{
    return formatMoney(m_currency, qMax(0.0, change()));
}

QString SplitBillSheetState::detailAmount() const
{
    return formatMoney(m_currency, charge());
}

QString SplitBillSheetState::detailHelp() const
{
    AppLocalizations *l = AppLocalizations::instance();
    // QR help wins over the hint for a part; a full payment by another method falls back to the
    // subtitle on its card.
    if (isQrMethod())
        return l->payQrHelp();
    if (isPartial())
        return l->splitBillCollectHint();
    for (const QVariant &card : methodCards())
        if (card.toMap().value(QStringLiteral("id")).toString() == m_method)
            return card.toMap().value(QStringLiteral("subtitle")).toString();
    return QString();
}

QString SplitBillSheetState::primaryLabel() const
{
    AppLocalizations *l = AppLocalizations::instance();
    if (m_submitting)
        return l->splitBillRecording();
    if (isQrMethod())
        return l->payShowQr();
    if (isPartial())
        return l->splitBillRecordPayment(methodLabel(m_method));
    return l->payCharge(formatMoney(m_currency, charge()));
}

QString SplitBillSheetState::primaryIcon() const
{
    if (isQrMethod())
        return QStringLiteral("qr_code");
    return isPartial() ? QStringLiteral("add") : QStringLiteral("check");
}

bool SplitBillSheetState::primaryEnabled() const
{
    // Mirrors the checks in recordPayment, which repeats them because it can be called without
    // this button. A change to one set of rules needs the same change in the other.
    if (m_submitting || charge() <= 0 || !fieldsHoldAmounts() || exceedsRemaining())
        return false;
    if (isQrMethod() && isPartial())
        return false;
    return canSubmitCash();
}

void SplitBillSheetState::load()
{
    const std::optional<qint64> orderId = parseJsonIntOrNull(m_order.value(QStringLiteral("id")));
    // A fetch function given to the constructor wins and needs no signed-in session. Otherwise one
    // is built around a copy of the current session, so the request keeps the session it started
    // with.
    FetchPayments fetch = m_fetchPayments;
    if (!fetch && m_controller && m_controller->session()) {
        QPointer<PosApi> api(m_api);
        const PosSession session = *m_controller->session();
        fetch = [api, session](qint64 id) { return api->fetchOrderPayments(session, id); };
    }
    // Nobody signed in, or no usable order id: nothing is loaded.
    if (!fetch || !orderId)
        return;
    m_loading = true;
    m_loadError.reset();
    emit changed();
    // The coroutine takes all it needs as parameters, because they are copied into its frame while
    // a lambda's captures would die with the temporary lambda. The sheet may be destroyed during
    // the wait, so self is tested after it and in each handler before use.
    [](QPointer<SplitBillSheetState> self, FetchPayments fetch, qint64 orderId) -> QCoro::Task<void> {
        try {
            QCoro::Task<QJsonObject> request = fetch(orderId);
            QJsonObject summary = co_await std::move(request);
            if (!self)
                co_return;
            self->applySummary(summary);
        } catch (const PosApiException &e) {
            if (!self)
                co_return;
            // A failed load changes only the error text; the payments, the balance and the typed
            // fields stay as they were.
            self->m_loadError = e.message();
        } catch (const std::exception &e) {
            if (!self)
                co_return;
            self->m_loadError = QString::fromUtf8(e.what());
        } catch (...) {
            if (!self)
                co_return;
            self->m_loadError = QStringLiteral("Unknown error");
        }
        self->m_loading = false;
        emit self->changed();
    }(QPointer<SplitBillSheetState>(this), std::move(fetch), *orderId);
}

// Shared by load() and recordPayment, so both leave the sheet in the same state. It overwrites
// whatever was typed in the amount and tendered fields.
void SplitBillSheetState::applySummary(const QJsonObject &summary)
{
    m_payments = json::objectElements(summary.value(QStringLiteral("payments")));
    // Set before the balance, because the fallback below subtracts it from the order's total.
    m_amountPaid = parseJsonDouble(summary.value(QStringLiteral("total_paid")));
    const QJsonValue remaining = summary.value(QStringLiteral("remaining"));
    if (!json::isAbsent(remaining)) {
        m_remaining = parseJsonDouble(remaining);
    } else {
        // Without "remaining" the balance comes from the order's total, never from a missing value.
        const std::optional<double> total = parseJsonDoubleOrNull(m_order.value(QStringLiteral("total")));
        // With no total on the order, it is rebuilt from the due and the paid amounts the order
        // came with: 60 due plus 40 paid gives 100. If the summary now reports 70 paid, 30 remain.
        // An overpaid order ends at 0, not below.
        const double orderTotal = total ? *total
                                        : initialRemaining(m_order)
                                              + parseJsonDouble(m_order.value(QStringLiteral("amount_paid")));
        m_remaining = qMax(0.0, roundMoney(orderTotal - m_amountPaid));
    }
    // A summary without a status keeps the last known one.
    if (const std::optional<QString> status = json::textForm(summary.value(QStringLiteral("payment_status"))))
        m_paymentStatus = *status;
    // Both fields are filled with the whole balance for any method, so a later switch to cash
    // finds a matching sum. With nothing left they are emptied instead of showing 0.00.
    const QString text = m_remaining > 0 ? PosMoneyInput::twoDecimals(m_remaining) : QString();
    m_amount.set(text);
    m_tendered.set(text);
    emit changed();
}

void SplitBillSheetState::setCharge(double value)
{
    // The upper bound is applied first and zero last, so a negative balance also gives 0 and not a
    // negative charge.
    value = qMax(0.0, qMin(value, m_remaining));
    const QString text = PosMoneyInput::twoDecimals(value);
    m_amount.set(text);
    if (m_method == u"cash")
        m_tendered.set(text);
    // A QR method cannot take a part, so choosing half of 90.00 under QR switches to cash with
    // 45.00. The tendered field is filled here because the cash test above ran before the switch.
    if (isQrMethod() && value + 0.001 < m_remaining) {
        m_method = QStringLiteral("cash");
        m_tendered.set(text);
    }
    emit changed();
}

void SplitBillSheetState::fillRemaining()
{
    setCharge(m_remaining);
}

void SplitBillSheetState::fillHalf()
{
    setCharge(m_remaining / 2);
}

void SplitBillSheetState::fillThird()
{
    setCharge(m_remaining / 3);
}

void SplitBillSheetState::selectMethod(const QString &id)
{
    // Only a partial amount is refused. With an amount of zero the method is accepted, and
    // primaryEnabled keeps the button off until an amount is there.
    if (isQrMethodId(id) && isPartial()) {
        showPosErrorSnackBar(AppLocalizations::instance()->splitBillQrFullOnly());
        return;
    }
    m_method = id;
    if (id == u"cash")
        m_tendered.set(m_amount.text());
    emit changed();
}

void SplitBillSheetState::setExact()
{
    m_tendered.set(PosMoneyInput::twoDecimals(charge()));
    emit changed();
}

void SplitBillSheetState::quickAdd(double amount)
{
    // Adds to what is already tendered and does not replace it: 100.00 plus a 50 button gives
    // 150.00. Rounding keeps floating-point remainders from building up over repeated taps.
    const double next = roundMoney(tendered() + amount);
    m_tendered.setAmount(next);
    emit changed();
}

void SplitBillSheetState::clearTendered()
{
    m_tendered.clear();
    emit changed();
}

// Validates and starts one part; the rest runs in a coroutine after this returns. The checks go
// from silent ones, where the screen already shows the reason, to those that need a message.
void SplitBillSheetState::recordPayment()
{
    const std::optional<qint64> orderId = parseJsonIntOrNull(m_order.value(QStringLiteral("id")));
    // A second tap while a part is on its way ends here, so one sheet never sends two parts at
    // once.
    if (!m_controller || !m_controller->session() || !orderId || m_submitting)
        return;
    AppLocalizations *l = AppLocalizations::instance();
    // Each field says under itself why it holds no amount.
    if (!fieldsHoldAmounts())
        return;
    const double amount = charge();
    if (amount <= 0) {
        showPosErrorSnackBar(l->splitBillInvalidAmount());
        return;
    }
    if (exceedsRemaining()) {
        showPosErrorSnackBar(l->splitBillAmountExceeds());
        return;
    }
    if (isQrMethod()) {
        if (isPartial()) {
            showPosErrorSnackBar(l->splitBillQrFullOnly());
            return;
        }
        // Set before the signal, so whoever handles closeWithQr finds the submission ready. No key
        // is made and nothing is booked on this path.
        m_qrSubmission = PaymentSubmission::make(m_method);
        emit closeWithQr();
        return;
    }
    // Stays empty for methods other than cash, which tells a payment without cash apart from one
    // with 0.00 tendered.
    std::optional<double> cash;
    if (m_method == u"cash") {
        if (!canSubmitCash()) {
            showPosErrorSnackBar(l->payShort());
            return;
        }
        cash = roundMoney(tendered());
    }
    // A key still held is a part whose reply was lost: it goes again as it was,
    // and the server answers with what it booked (the bill check would read that
    // booking as a moved bill).
    const bool resend = m_partKey.has_value();
    // Made once per part and held in the member, so it outlives a failed attempt.
    if (!m_partKey)
        m_partKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Set before the coroutine starts, because its body runs at once up to its first wait and may
    // already clear the flag again.
    m_submitting = true;
    m_dueNotice.clear();
    emit changed();
    // Amount, method, note, cash and till are taken as they stand now, so edits made during the
    // wait do not change the part being sent.
    [](QPointer<SplitBillSheetState> self, PosApi *api, PosSession session, qint64 orderId, double amount,
       QString method, QString note, std::optional<double> cash, PosPaymentTill till,
       QString key, bool resend) -> QCoro::Task<void> {
        try {
            // Nothing is taken from a bill that moved since the sheet read it.
            std::optional<OrderDueMove> moved;
            if (!resend) {
                QCoro::Task<std::optional<OrderDueMove>> checking =
                    checkOrderDue(session, orderId, self->m_remaining, newestKitchenRound(self->m_order));
                moved = co_await std::move(checking);
                if (!self)
                    co_return;
            }
            if (moved) {
                // Nothing went out under this key: the part asked next is a new one.
                self->m_partKey.reset();
                // This exit skips the reset at the end of the coroutine, so it has to free the
                // button itself.
                self->m_submitting = false;
                self->showDueMoved(*moved);
                co_return;
            }
            QJsonObject summary =
                co_await api->addOrderPayment(session, orderId, amount, method, note, cash, till, key);
            // Each cash part goes into the drawer as it is taken.
            if (PosCashDrawer::opensFor(method))
                PosCashDrawer::kickForPart(orderId);
            // Tested only after the drawer call, which needs just the order id and the method.
            // Cash that was booked still opens the drawer if the sheet has gone in the meantime.
            if (!self)
                co_return;
            // The part is settled, so the key is dropped before anything else; kept, it would make
            // the next part count as a resend and skip the bill check.
            self->m_partKey.reset();
            PosHaptics::lightImpact();
            self->m_noteText.clear();
            // Refills the amount with the new balance, ready for the next part: after 40.00 of
            // 100.00 the field reads 60.00. The test for "fully paid" below depends on this
            // updated balance.
            self->applySummary(summary);
            // A part sent again is answered with what was booked the first
            // time, which is what the cashier is told.
            const QJsonValue booked = summary.value(QStringLiteral("payment")).toObject().value(QStringLiteral("amount"));
            const double recorded = json::isAbsent(booked) ? amount : parseJsonDouble(booked);
            const QString currency = self->m_currency;
            // Either sign is enough to finish: a status of "paid", or no more than 0.001 left. The
            // sheet stays open only when both say money is still due.
            if (json::textFormOr(summary.value(QStringLiteral("payment_status"))) != u"paid"
                && self->m_remaining > 0.001) {
                showPosSnackBar(AppLocalizations::instance()->splitBillPaymentRecorded(formatMoney(currency, recorded)));
            } else {
                showPosSnackBar(AppLocalizations::instance()->splitBillFullyPaid());
                // The state is settled and announced before the closing signal, since this path
                // returns without reaching the common reset below.
                self->m_submitting = false;
                emit self->changed();
                emit self->closeWithPaid();
                co_return;
            }
        } catch (...) {
            if (!self)
                co_return;
            // Refused by the server, nothing was booked: the next try is a new
            // part. Without an answer it may have been: the key stays.
            if (!mayHaveBeenBooked(std::current_exception()))
                self->m_partKey.reset();
            // Shown after the key has been decided; the typed fields and the note are left alone,
            // so the cashier can try again without entering them anew.
            showPosErrorSnackBar(std::current_exception());
        }
        // Reached after a recorded part that leaves a balance and after a failure; both hand the
        // button back.
        self->m_submitting = false;
        emit self->changed();
    }(QPointer<SplitBillSheetState>(this), m_api, *m_controller->session(), *orderId, amount, m_method,
      m_noteText.trimmed(), cash, m_controller->paymentTill(), *m_partKey, resend);
}
