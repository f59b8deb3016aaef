/*
 * Keeps one payment sheet's full-amount view and split view in step over a shared working order.
 * The constructor settles the order and mode, then rebuildViews makes the cash view at once and
 * the split view only when split mode has an order to work on. Switching a cart to split first
 * awaits createOrder, with m_busy holding off further switches. Figures the split view reads flow
 * back into the working order and renew the cash view. On closing, resultFor turns the form's
 * answer into the result.
 */
#include "screens/payment/collect_payment_sheet_state.h"

#include "l10n/app_localizations.h"
#include "providers/pos_controller.h"
#include "screens/payment/cash_register_sheet_state.h"
#include "screens/payment/split_bill_sheet_state.h"
#include "utils/json_utils.h"
#include "utils/totals.h"
#include "widgets/pos_toast_host.h"

#include <QCoroTask>

#include <cmath>

// The working order is copied from m_config, not from the parameter, which has been moved from by
// then; m_config must therefore be declared before it.
CollectPaymentSheetState::CollectPaymentSheetState(Config config, PosController *controller, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_controller(controller)
    , m_workingOrder(m_config.order)
{
    // An order placed earlier counts as created here: split mode opens without calling
    // createOrder, and paying later is not offered.
    if (!m_workingOrder && m_config.placedOrder) {
        m_workingOrder = m_config.placedOrder;
        m_createdOrder = true;
    }
    if (m_config.initialMode)
        m_mode = *m_config.initialMode;
    else if (m_config.order)
        m_mode = CollectPaymentSheet::defaultModeForOrder(*m_config.order);
    // Comes after the mode is chosen so that it overrules both a named mode and the order's
    // default.
    if (!m_config.splitAllowed)
        m_mode = CollectPaymentMode::full;
    rebuildViews();
}

CollectPaymentSheetState::~CollectPaymentSheetState() = default;

QObject *CollectPaymentSheetState::cashStateObject() const
{
    return m_cash;
}

QObject *CollectPaymentSheetState::splitStateObject() const
{
    return m_split;
}

double CollectPaymentSheetState::fullAmountDue() const
{
    if (!m_workingOrder)
        return m_config.amountDue.value_or(0);
    // A present amount_due wins even at zero: due 0 with total 40 asks for 0, and only an absent
    // one falls back to 40.
    const QJsonValue due = m_workingOrder->value(QStringLiteral("amount_due"));
    return parseJsonDouble(json::isAbsent(due) ? m_workingOrder->value(QStringLiteral("total")) : due);
}

QString CollectPaymentSheetState::title() const
{
    return AppLocalizations::instance()->payCollectPayment();
}

QString CollectPaymentSheetState::subtitle() const
{
    // The first one found is used: the given label, the order number, "#" with the id, then the
    // title. Id 17 with summary "2 items" reads "#17 · 2 items".
    QString label;
    if (m_config.orderLabel)
        label = *m_config.orderLabel;
    else if (m_workingOrder && json::textForm(m_workingOrder->value(QStringLiteral("order_number"))))
        label = *json::textForm(m_workingOrder->value(QStringLiteral("order_number")));
    else if (m_workingOrder) {
        const std::optional<QString> id = json::textForm(m_workingOrder->value(QStringLiteral("id")));
        label = id ? QStringLiteral("#") + *id : QString();
    } else
        label = AppLocalizations::instance()->payCollectPayment();
    const QString summary = m_config.summary.trimmed();
    return summary.isEmpty() ? label : label + QStringLiteral(" · ") + summary;
}

QString CollectPaymentSheetState::bodyKey() const
{
    // The key differs whenever the mode or the order differs; "cart" stands in until there is an
    // order.
    const QString id =
        m_workingOrder ? json::textFormOr(m_workingOrder->value(QStringLiteral("id"))) : QStringLiteral("cart");
    return modeName() + QStringLiteral("_") + id;
}

// Replaces the cash view unconditionally, as its amount is fixed at construction. Callers read the
// choice from the old view first, so the method, tip and tendered cash can carry over.
void CollectPaymentSheetState::makeCashView(std::optional<PaymentSheetChoice> choice)
{
    const QString key = m_workingOrder ? json::textFormOr(m_workingOrder->value(QStringLiteral("id"))) : QString();
    CashRegisterSheetState::Config cash;
    cash.amountDue = fullAmountDue();
    cash.currency = m_config.currency;
    cash.tipSettings = m_config.tipSettings;
    cash.gateways = m_config.gateways;
    cash.offline = m_config.offline;
    cash.embedded = true;
    // Only a cart with nothing on the server yet may be paid later.
    cash.payLaterAllowed = !m_config.order && !m_createdOrder;
    cash.choice = std::move(choice);
    if (m_cash)
        m_cash->deleteLater();
    m_cash = new CashRegisterSheetState(cash, this);
    m_cash->setProperty("orderKey", key);
}

void CollectPaymentSheetState::rebuildViews()
{
    // A cart's key is empty, so gaining an order with id 17 changes the key and renews the cash
    // view; an unchanged key keeps it. The split view survives a return to full mode and is reused
    // for the same order.
    const QString key = m_workingOrder ? json::textFormOr(m_workingOrder->value(QStringLiteral("id"))) : QString();
    if (!m_cash || m_cash->property("orderKey").toString() != key)
        makeCashView(m_cash ? std::optional<PaymentSheetChoice>(m_cash->choice()) : m_config.choice);
    if (m_mode == CollectPaymentMode::split && m_workingOrder && !m_busy
        && (!m_split || m_split->property("orderKey").toString() != key)) {
        if (m_split)
            m_split->deleteLater();
        m_split = new SplitBillSheetState(*m_workingOrder, m_config.currency, m_config.gateways, m_controller, this);
        m_split->setProperty("orderKey", key);
        connect(m_split, &SplitBillSheetState::changed, this, &CollectPaymentSheetState::followSplitFigures);
    }
}

void CollectPaymentSheetState::followSplitFigures()
{
    // The full amount is what the split view last read from the server: a
    // part taken there (or a round added) is never asked for again here.
    if (!m_split || !m_workingOrder || m_split->loading() || m_split->hasLoadError())
        return;
    // A paid order owes nothing, whatever remainder the split view reports.
    const double due = m_split->paid() ? 0.0 : roundMoney(m_split->remaining());
    const double total = m_split->orderTotal();
    // Skips signals that move neither figure by half a cent, so the cash view isn't replaced
    // needlessly. The total is compared too, because a round of 10 added and 10 paid leave the due
    // amount as it was.
    if (std::abs(due - fullAmountDue()) < 0.005
        && std::abs(total - parseJsonDouble(m_workingOrder->value(QStringLiteral("total")))) < 0.005)
        return;
    // Written before the view is made, since fullAmountDue reads it: with 15 taken from 40, the
    // new cash view asks for 25.
    m_workingOrder->insert(QStringLiteral("amount_due"), due);
    m_workingOrder->insert(QStringLiteral("amount_paid"), m_split->amountPaid());
    m_workingOrder->insert(QStringLiteral("payment_status"), m_split->paymentStatus());
    m_workingOrder->insert(QStringLiteral("total"), total);
    // Called directly because the order id has not changed, and rebuildViews would keep the old
    // view.
    makeCashView(m_cash ? std::optional<PaymentSheetChoice>(m_cash->choice()) : m_config.choice);
    emit changed();
}

void CollectPaymentSheetState::setMode(const QString &mode)
{
    changeMode(mode == u"split" ? CollectPaymentMode::split : CollectPaymentMode::full);
}

void CollectPaymentSheetState::changeMode(CollectPaymentMode mode)
{
    // Ignoring switches while busy keeps a second createOrder from starting before the first has
    // answered.
    if (mode == m_mode || m_busy)
        return;
    if (mode == CollectPaymentMode::split && !m_config.splitAllowed)
        return;
    if (mode == CollectPaymentMode::full || m_workingOrder || !m_config.createOrder) {
        m_mode = mode;
        rebuildViews();
        emit changed();
        return;
    }
    // Split mode shows at once, with the busy flag set, while the order is being created.
    m_busy = true;
    m_mode = CollectPaymentMode::split;
    ++m_createCalls;
    emit changed();
    // Everything the coroutine needs comes in as parameters, which live in its frame; captures
    // would die with the temporary lambda at the first suspension. The QPointer is checked after
    // each resume because the sheet may have closed meanwhile.
    [](QPointer<CollectPaymentSheetState> self, CollectPaymentCreateOrder create) -> QCoro::Task<void> {
        try {
            QJsonObject order = co_await create();
            if (!self)
                co_return;
            self->m_workingOrder = order;
            self->m_createdOrder = true;
            // Cleared before rebuildViews, which makes no split view while busy.
            self->m_busy = false;
            self->rebuildViews();
            emit self->changed();
        } catch (const CollectPaymentWithdrawn &) {
            if (!self)
                co_return;
            self->m_busy = false;
            self->m_mode = CollectPaymentMode::full;
            emit self->changed();
            emit self->withdrawn();
        } catch (...) {
            if (!self)
                co_return;
            // No order was stored, so choosing split again calls createOrder anew.
            self->m_busy = false;
            self->m_mode = CollectPaymentMode::full;
            showPosErrorSnackBar(std::current_exception());
            emit self->changed();
        }
    }(QPointer<CollectPaymentSheetState>(this), m_config.createOrder);
}

// Must run while the views still exist, as "full" and "qr" read their payment from them. An answer
// that fits no case, or has no payment behind it, gives monostate.
CollectPaymentResult CollectPaymentSheetState::resultFor(const QVariant &answer) const
{
    const QString kind = answer.toString();
    if (kind == u"full" && m_cash) {
        if (const std::optional<PaymentSubmission> s = m_cash->submit()) {
            // Told only once submit has given a payment, so a refused one leaves the caller's
            // stored choice alone.
            if (m_config.chosen)
                m_config.chosen(m_cash->choice());
            return *s;
        }
        return std::monostate{};
    }
    if (kind == u"paid")
        return true;
    if (kind == u"balance")
        return false;
    if (kind == u"qr" && m_split && m_split->qrSubmission())
        return *m_split->qrSubmission();
    return std::monostate{};
}
