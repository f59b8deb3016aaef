/*
 * Turns the ticket held by the controller into the footer's rows, labels and button rules, and
 * turns presses into signals for the host. A controller change first realigns the controller's
 * payment method, then is compared with a stored snapshot, and the bindings are told only if the
 * snapshot differs. The amount due is read from that snapshot, while most other values are asked
 * of the controller when read. The snapshot must therefore be renewed before changed() goes out.
 */
#include "screens/cart/cart_footer_pane_state.h"

#include "l10n/app_localizations.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/pos_controller.h"
#include "screens/cart/cart_quick_pay_layout_dialog_state.h"
#include "screens/cart/pos_cart_summary_bar_state.h"
#include "utils/formatting.h"
#include "utils/totals.h"

namespace {

// U+2212, the true minus sign, followed by a space; it stands before amounts that lower what is
// owed.
const QString minus = QStringLiteral("\u2212 ");

QString textB(const char *key, const char *english)
{
    return AppLocalizations::instance()->posText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// The highlight is set on the discount and already-paid rows, which are the ones that reduce the
// amount to pay.
QVariantMap row(const QString &label, const QString &value, bool highlight = false, bool gap = false)
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("highlight"), highlight},
            {QStringLiteral("gap"), gap}};
}

} // namespace

CartFooterPaneState::CartFooterPaneState(QObject *parent)
    : QObject(parent)
{
}

QObject *CartFooterPaneState::controllerObject() const
{
    return m_controller.data();
}

void CartFooterPaneState::setControllerObject(QObject *controller)
{
    // An object of another type casts to null, which detaches the current controller instead of
    // keeping it.
    setController(qobject_cast<PosController *>(controller));
}

void CartFooterPaneState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    disconnect(m_controllerConnection);
    m_controller = controller;
    if (controller)
        m_controllerConnection =
            connect(controller, &PosController::changed, this, &CartFooterPaneState::onControllerChanged);
    // The order matters: the method is aligned and the snapshot taken before changed(), because
    // dueText() and payEnabled() read m_seen and would otherwise show the previous controller's
    // amount.
    syncSelectedMethod();
    m_seen = observe();
    emit changed();
}

QObject *CartFooterPaneState::quickPaySettingsObject() const
{
    return m_quickPay.data();
}

void CartFooterPaneState::setQuickPaySettingsObject(QObject *settings)
{
    setQuickPaySettings(qobject_cast<CartQuickPaySettings *>(settings));
}

void CartFooterPaneState::setQuickPaySettings(CartQuickPaySettings *settings)
{
    if (m_quickPay == settings)
        return;
    disconnect(m_quickPayConnection);
    m_quickPay = settings;
    // The visible keys may have changed, and with them the effective method, so the controller is
    // realigned before the pills are read again.
    if (settings)
        m_quickPayConnection = connect(settings, &CartQuickPaySettings::changed, this, [this]() {
            syncSelectedMethod();
            emit changed();
        });
    syncSelectedMethod();
    emit changed();
}

void CartFooterPaneState::setHasQuickPay(bool has)
{
    if (m_hasQuickPay == has)
        return;
    m_hasQuickPay = has;
    // Switches the controller's method between "more" (no quick pay) and the effective quick-pay
    // method.
    syncSelectedMethod();
    emit changed();
}

void CartFooterPaneState::setHasPark(bool has)
{
    if (m_hasPark == has)
        return;
    m_hasPark = has;
    emit changed();
}

void CartFooterPaneState::setPrimaryActionLabel(const QString &label)
{
    if (m_primaryActionLabel == label)
        return;
    m_primaryActionLabel = label;
    // While a label is set this call returns at once; clearing the label brings the controller's
    // method back in line with Pay.
    syncSelectedMethod();
    emit changed();
}

// Collects the values whose change should refresh the footer. Without a controller the defaults
// stand, with revision -1 and nothing due.
CartFooterPaneState::Observed CartFooterPaneState::observe() const
{
    Observed o;
    if (!m_controller)
        return o;
    const PosController &c = *m_controller;
    o.revision = c.cartRevision();
    o.submitting = c.busy();
    // If cartAmountDue() throws, both amounts stay 0: dueText() then shows zero, and payEnabled()
    // stays false as long as Pay takes money.
    try {
        o.amountDue = c.cartAmountDue();
        o.discount = c.discountAmount();
    } catch (...) {
    }
    o.currency = currency();
    o.serviceLabel = c.bootstrap() ? c.bootstrap()->restaurant.serviceCharge.label : QString();
    o.orderType = c.orderType();
    o.hasDiscount = c.discount().has_value();
    if (c.discount())
        o.discountValue = c.discount()->value;
    o.amountPaid = c.amountPaid();
    return o;
}

void CartFooterPaneState::syncSelectedMethod()
{
    // The pay key pays as the Pay button does: a new ticket resets the
    // controller's method, not the one this footer shows highlighted.
    if (!m_controller || !m_primaryActionLabel.isEmpty())
        return;
    // "more" stands for the general payment route, the one pressPay() takes when quick pay is not
    // offered.
    const QString method = m_hasQuickPay ? effectiveMethod() : QStringLiteral("more");
    if (m_controller->selectedPaymentMethod() == method)
        return;
    // Keeps a changed signal raised by this write from coming back into onControllerChanged(),
    // which calls this method. The blocker lasts until the end of the scope, so it has to be
    // created before the setter runs.
    const QSignalBlocker quiet(m_controller.data());
    m_controller->setSelectedPaymentMethod(method);
}

void CartFooterPaneState::onControllerChanged()
{
    // Runs before the comparison because the selected method is not part of the snapshot: a
    // controller that only reset its method would otherwise return early and stay out of step.
    syncSelectedMethod();
    const Observed now = observe();
    // Bindings hear only of differences in Observed, so a newly displayed value needs a field
    // there, or one that moves with it.
    if (now == m_seen)
        return;
    m_seen = now;
    emit changed();
}

QString CartFooterPaneState::currency() const
{
    if (m_controller && m_controller->bootstrap())
        return m_controller->bootstrap()->restaurant.defaultCurrency;
    return QStringLiteral("USD");
}

// Builds the rows from top to bottom inside one try block, so if a later step throws, the rows
// added before it are still returned.
QVariantList CartFooterPaneState::totalsRows() const
{
    QVariantList rows;
    if (!m_controller)
        return rows;
    AppLocalizations *l = AppLocalizations::instance();
    const QString code = currency();
    try {
        const OrderTotalsPreview preview = m_controller->cartTotalsPreview();
        // Taxes already contained in the prices are taken out of the amounts shown, since tax has
        // a row of its own further down. The same summed rate serves the subtotal, the discount
        // and the taxable charges.
        const double rate = includedTaxRateSum(preview.computation.lines);
        const auto net = [rate](double x) { return exclusiveAmount(x, rate); };
        rows << row(l->commonSubtotal(), formatMoney(code, net(m_controller->cartSubtotal())));
        const double discount = net(m_controller->discountAmount());
        if (discount > 0)
            rows << row(l->discountLabel(), minus + formatMoney(code, discount), true);
        // A charge that is not taxable contains no tax to take out, so its amount is shown
        // unchanged; the service charge below follows the same rule.
        for (const ExtraChargeLine &charge : preview.extraCharges)
            rows << row(charge.label, formatMoney(code, charge.taxable ? net(charge.amount) : charge.amount));
        if (preview.serviceCharge > 0) {
            const bool hasBootstrap = m_controller->bootstrap().has_value();
            const ServiceChargeConfig config =
                hasBootstrap ? m_controller->bootstrap()->restaurant.serviceCharge : ServiceChargeConfig();
            // The restaurant's own label wins whenever a bootstrap is loaded; the translated text
            // serves only without one.
            const QString label = hasBootstrap ? config.label : l->cartServiceCharge();
            rows << row(label, formatMoney(code, config.taxable ? net(preview.serviceCharge) : preview.serviceCharge));
        }
        if (preview.computation.tax > 0)
            rows << row(l->cartTax(), formatMoney(code, preview.computation.tax));
        // With a bill of 50, a current total of 20 and 15 paid, the rows read Earlier rounds 30,
        // Bill total 50 and Already paid 15 with a minus. Without earlier lines the first of these
        // is left out and the gap moves to Bill total, so the block is set apart either way.
        if (partlyPaid()) {
            // The payment was taken on the whole ticket: earlier rounds count in its bill.
            const double bill = m_controller->ticketTotal();
            const bool earlier = !m_controller->waiterSentLines().isEmpty();
            if (earlier)
                rows << row(textB("cartEarlierRounds", "Earlier rounds"),
                            formatMoney(code, bill - preview.computation.total), false, true);
            rows << row(textB("cartBillTotal", "Bill total"), formatMoney(code, bill), false, !earlier);
            rows << row(textB("cartAlreadyPaid", "Already paid"), minus + formatMoney(code, m_controller->amountPaid()),
                        true);
        }
    } catch (...) {
        // Badly typed charge settings: the totals the footer can still show.
    }
    return rows;
}

bool CartFooterPaneState::partlyPaid() const
{
    // Amounts are doubles, so a leftover of 0.001 or less counts as nothing paid; payEnabled()
    // uses the same threshold for the amount due.
    return m_controller && m_controller->amountPaid() > 0.001;
}

QString CartFooterPaneState::dueLabel() const
{
    return partlyPaid() ? textB("cartRemaining", "Remaining") : AppLocalizations::instance()->cartPayable();
}

QString CartFooterPaneState::dueText() const
{
    return formatMoney(currency(), m_seen.amountDue);
}

QString CartFooterPaneState::subtotalBoxLabel() const
{
    const qint64 count = m_controller ? m_controller->cartItemCount() : 0;
    // "1 item", not "1 items": the count reads as the summary bar's does.
    return AppLocalizations::instance()->commonSubtotal() + QStringLiteral(" (")
           + PosCartSummaryBarState::countTextFor(count) + QStringLiteral(")");
}

QString CartFooterPaneState::subtotalBoxValue() const
{
    if (!m_controller)
        return formatMoney(currency(), 0);
    // Uses the same tax-free subtotal as the first totals row; if the preview cannot be computed,
    // the plain cart subtotal is shown instead.
    try {
        const double rate = includedTaxRateSum(m_controller->cartTotalsPreview().computation.lines);
        return formatMoney(currency(), exclusiveAmount(m_controller->cartSubtotal(), rate));
    } catch (...) {
        return formatMoney(currency(), m_controller->cartSubtotal());
    }
}

bool CartFooterPaneState::submitting() const
{
    return m_controller && m_controller->busy();
}

bool CartFooterPaneState::payEnabled() const
{
    // The host's own action (a round sent to the kitchen) takes no money: a
    // ticket paid so far must not stop it.
    const bool charges = m_primaryActionLabel.isEmpty();
    // A ticket with lines but nothing left to pay disables Pay when it charges, yet stays enabled
    // when the host has set its own label.
    return m_controller && m_controller->cartLineCount() > 0 && !submitting()
           && (!charges || m_seen.amountDue > 0.001);
}

bool CartFooterPaneState::holdEnabled() const
{
    // The amount due plays no part here, so a fully paid ticket can still be held.
    return m_controller && m_controller->cartLineCount() > 0 && !submitting();
}

QStringList CartFooterPaneState::visibleKeys() const
{
    return m_quickPay ? m_quickPay->visibleKeys() : CartQuickPaySettings::defaultOrder();
}

// Picks the remembered method while its key is visible, otherwise the first visible one: with
// "cash" remembered and "card", "upi" visible it gives "card". The remembered value itself is not
// overwritten, so "cash" returns once it is visible again. With no visible keys the remembered
// method is used as it is.
QString CartFooterPaneState::effectiveMethod() const
{
    const QStringList keys = visibleKeys();
    if (keys.contains(m_remembered) || keys.isEmpty())
        return m_remembered;
    return keys.first();
}

QVariantList CartFooterPaneState::quickPayPills() const
{
    QVariantList out;
    const QString effective = effectiveMethod();
    for (const QString &key : visibleKeys()) {
        out << QVariantMap{{QStringLiteral("key"), key},
                           {QStringLiteral("label"), CartQuickPaySettings::labelFor(key)},
                           {QStringLiteral("icon"), CartQuickPayLayoutDialogState::iconFor(key)},
                           {QStringLiteral("highlighted"), key == effective}};
    }
    return out;
}

QVariantList CartFooterPaneState::handheldButtons() const
{
    QVariantList out;
    const QStringList keys = visibleKeys();
    // Visibility comes from the settings but the order does not: the buttons stay card, upi, cash
    // however the keys are arranged.
    const auto add = [&](const char *key, const char *label, const char *icon, const char *color) {
        if (keys.contains(QString::fromLatin1(key)))
            out << QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                               {QStringLiteral("label"), QString::fromLatin1(label)},
                               {QStringLiteral("icon"), QString::fromLatin1(icon)},
                               {QStringLiteral("color"), QString::fromLatin1(color)}};
    };
    add("card", "CARD", "credit_card", "#EA580C");
    add("upi", "UPI", "qr_code", "#2563EB");
    add("cash", "PRINT", "print", "#16A34A");
    return out;
}

QString CartFooterPaneState::payLabel() const
{
    return m_primaryActionLabel.isEmpty() ? AppLocalizations::instance()->cartPay() : m_primaryActionLabel;
}

void CartFooterPaneState::chooseQuickPay(const QString &key)
{
    // The same rule as for paying: on an empty or busy ticket a pill does not change the
    // remembered method.
    if (!payEnabled())
        return;
    m_remembered = key;
    // Hands the controller the new choice before the pills are redrawn with their new highlight.
    syncSelectedMethod();
    emit changed();
}

void CartFooterPaneState::pressPay()
{
    if (!payEnabled())
        return;
    const QString method = effectiveMethod();
    // A quick payment needs all three conditions. With a host label, without quick pay or with
    // "more" in effect, the host gets payRequested() and decides what follows.
    if (m_primaryActionLabel.isEmpty() && m_hasQuickPay && method != u"more")
        emit quickPayRequested(method);
    else
        emit payRequested();
}

void CartFooterPaneState::pressHold()
{
    if (m_hasPark && holdEnabled())
        emit parkRequested();
}

void CartFooterPaneState::pressQuickPay(const QString &key)
{
    // Pays with the given key directly and leaves the remembered method alone; "more" is no method
    // to charge with, so it is ignored here.
    if (m_hasQuickPay && payEnabled() && key != u"more")
        emit quickPayRequested(key);
}
