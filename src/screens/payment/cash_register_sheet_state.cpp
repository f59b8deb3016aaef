/*
 * Holds the choices of the payment sheet (method, tip and cash tendered) and derives every amount
 * and text from them. The grand total is not stored: it is worked out from the amount due and the
 * current tip, so a tip change must be followed by syncCash to bring the cash field along. The
 * setters emit changed for the view to read again. At the end submit produces the payment, while
 * choice records the selections in a form that restore can apply to a later sheet.
 */
#include "screens/payment/cash_register_sheet_state.h"

#include "l10n/app_localizations.h"
#include "screens/payment/money_input.h"
#include "utils/formatting.h"
#include "utils/totals.h"

#include <cmath>

namespace {

// Whole amounts lose their decimals: 5 gives "5", 2.5 gives "2.50".
QString amountText(double amount)
{
    return std::floor(amount) == amount ? QString::number(qint64(amount)) : QString::number(amount, 'f', 2);
}

} // namespace

CashRegisterSheetState::CashRegisterSheetState(Config config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    // Set before restore, which replaces it when an earlier choice is handed in.
    m_tendered.set(PosMoneyInput::twoDecimals(m_config.amountDue));
    if (m_config.choice)
        restore(*m_config.choice);
}

void CashRegisterSheetState::restore(const PaymentSheetChoice &choice)
{
    // A saved method that is no longer offered, such as a gateway once offline, leaves the
    // selection as it was.
    for (const Method &m : offeredMethods()) {
        if (m.id == choice.method)
            m_selectedId = m.id;
    }
    // A percentage that has left the presets is dropped, since no chip could show it as selected.
    // The tip is restored before the cash because grandTotal depends on it.
    if (choice.tipPercent && m_config.tipSettings.presets.contains(*choice.tipPercent)) {
        m_tipMode = QStringLiteral("percent");
        m_tipPercent = choice.tipPercent;
    } else if (choice.customTip) {
        m_tipMode = QStringLiteral("custom");
        m_customTip.setAmount(*choice.customTip);
    }
    // Cash that no longer covers the total is not what the guest owes: the
    // field starts again from the exact amount.
    const bool covers = choice.tendered && *choice.tendered + 0.0001 >= grandTotal();
    // With a total of 23.00, a saved 30.00 comes back as it was and counts as entered by hand; a
    // saved 20.00 is replaced by 23.00 and does not.
    m_tendered.set(PosMoneyInput::twoDecimals(covers ? *choice.tendered : grandTotal()));
    m_tenderByHand = covers;
}

QList<CashRegisterSheetState::Method> CashRegisterSheetState::offeredMethods() const
{
    AppLocalizations *l = AppLocalizations::instance();
    // Cash stays first because shownMethodId falls back to the first entry.
    QList<Method> out{{QStringLiteral("cash"), l->payCash(), l->payCashSubtitle(), QStringLiteral("payments")},
                      {QStringLiteral("card"), l->payCard(), l->payCardSubtitle(), QStringLiteral("credit_card")},
                      {QStringLiteral("wallet"), l->payWallet(), l->payWalletSubtitle(), QStringLiteral("wallet")},
                      {QStringLiteral("other"), l->payOther(), l->payOtherSubtitle(), QStringLiteral("more_horiz")}};
    // Offline, only the four built-in methods remain: no gateways and no pay later.
    if (m_config.offline)
        return out;
    // The gateway's slug serves as the method id, so it is also what submit passes on. UPI apps
    // share one fixed label in place of their own.
    for (const PaymentGatewayOption &gateway : m_config.gateways)
        out << Method{gateway.slug, PaymentSubmission::isUpiApp(gateway.slug) ? QStringLiteral("UPI QR") : gateway.label, l->payUpiQr(),
                      QStringLiteral("qr_code")};
    if (m_config.payLaterAllowed)
        out << Method{QStringLiteral("pay_later"), l->payLater(), l->payLaterSubtitle(), QStringLiteral("schedule")};
    return out;
}

QList<double> CashRegisterSheetState::quickAddAmounts(const QString &currency)
{
    // Normalised first, because the comparisons below match exact upper-case codes.
    const QString code = normalizeCurrencyCode(currency);
    if (code == u"JPY" || code == u"KRW" || code == u"VND" || code == u"IDR")
        return {100, 500, 1000, 5000};
    if (code == u"INR")
        return {10, 20, 50, 100, 500};
    if (code == u"KWD" || code == u"BHD" || code == u"OMR")
        return {1, 5, 10, 20};
    return {5, 10, 20, 50};
}

QString CashRegisterSheetState::quickAddLabel(const QString &currency, double amount)
{
    return QStringLiteral("+") + currencySymbol(normalizeCurrencyCode(currency)).trimmed() + amountText(amount);
}

QString CashRegisterSheetState::tipChipLabel(double percent)
{
    // 15 gives "15%", 12.5 gives "12.5%".
    const QString number =
        std::floor(percent) == percent ? QString::number(qint64(percent)) : QString::number(percent, 'f', 1);
    return number + QStringLiteral("%");
}

QString CashRegisterSheetState::labelAndSummary() const
{
    const QString label = m_config.orderLabel.value_or(QString()).trimmed();
    const QString summary = m_config.summary.trimmed();
    // Callers first check that the label is not blank; otherwise the text would begin with the
    // separator.
    return summary.isEmpty() ? label : label + QStringLiteral(" · ") + summary;
}

QString CashRegisterSheetState::headerTitle() const
{
    AppLocalizations *l = AppLocalizations::instance();
    return m_config.orderLabel.value_or(QString()).trimmed().isEmpty() ? l->payTakePayment() : l->payCollectPayment();
}

QString CashRegisterSheetState::headerSubtitle() const
{
    if (!m_config.orderLabel.value_or(QString()).trimmed().isEmpty())
        return labelAndSummary();
    // Without an order label the subtitle names the method shown.
    const QString shown = shownMethodId();
    for (const Method &m : offeredMethods())
        if (m.id == shown)
            return m.label;
    return QString();
}

QString CashRegisterSheetState::labelPill() const
{
    return m_config.orderLabel.value_or(QString()).trimmed().isEmpty() ? QString() : labelAndSummary();
}

double CashRegisterSheetState::tipAmount() const
{
    // Switched-off tips count as zero even when a restored choice has set a tip mode.
    if (!m_config.tipSettings.enabled)
        return 0;
    // An amount due of 40.00 at 15 percent gives a tip of 6.00. The base is the amount due, not a
    // total that already holds a tip.
    if (m_tipMode == u"percent" && m_tipPercent)
        return roundMoney(m_config.amountDue * *m_tipPercent / 100.0);
    // A negative entry counts as no tip, so it cannot lower the total.
    if (m_tipMode == u"custom")
        return roundMoney(qMax(0.0, m_customTip.value()));
    return 0;
}

double CashRegisterSheetState::grandTotal() const
{
    return roundMoney(m_config.amountDue + tipAmount());
}

double CashRegisterSheetState::tendered() const
{
    return m_tendered.value();
}

bool CashRegisterSheetState::canSubmitCash() const
{
    // Only cash can fall short; for the other methods the tendered amount plays no part.
    if (shownMethodId() != u"cash")
        return true;
    // The margin absorbs floating-point error: against 20.10, a value of 20.09995 passes, while
    // 20.09, a full cent short, does not.
    return tendered() + 0.0001 >= grandTotal();
}

bool CashRegisterSheetState::canConfirm() const
{
    // Custom tip chosen but no amount entered: the cashier must type one or pick another chip
    // before confirming.
    if (customTipActive() && !m_customTip.amount())
        return false;
    if (cashSelected() && !m_tendered.amount())
        return false;
    return canSubmitCash();
}

double CashRegisterSheetState::change() const
{
    // Held at zero when the cash is short; changeText works out the missing amount itself.
    return roundMoney(qMax(0.0, tendered() - grandTotal()));
}

QString CashRegisterSheetState::grandTotalText() const
{
    return formatMoney(m_config.currency, grandTotal());
}

QString CashRegisterSheetState::amountWithTipText() const
{
    const double tip = tipAmount();
    if (tip <= 0)
        return QString();
    return AppLocalizations::instance()->payAmountWithTip(formatMoney(m_config.currency, tip),
                                                         formatMoney(m_config.currency, m_config.amountDue));
}

QString CashRegisterSheetState::tipHeaderAmount() const
{
    const double tip = tipAmount();
    return tip > 0 ? QStringLiteral("+ ") + formatMoney(m_config.currency, tip) : QString();
}

QVariantList CashRegisterSheetState::tipChips() const
{
    QVariantList out;
    // The "none" chip takes position 0 here, so the first preset sits at position 1, while
    // chooseTipPreset counts the presets from 0.
    out << QVariantMap{{QStringLiteral("label"), AppLocalizations::instance()->payTipNone()},
                       {QStringLiteral("selected"), m_tipMode == u"none"}};
    // Comparing doubles for equality works because m_tipPercent is either copied from this list or
    // checked to be in it.
    for (double preset : m_config.tipSettings.presets)
        out << QVariantMap{{QStringLiteral("label"), tipChipLabel(preset)},
                           {QStringLiteral("selected"), m_tipMode == u"percent" && m_tipPercent == preset}};
    return out;
}

QString CashRegisterSheetState::shownMethodId() const
{
    // The stored id may name a method that is not offered. The screen and submit both go by this
    // result, so what is shown is what is charged.
    const QList<Method> offered = offeredMethods();
    for (const Method &m : offered)
        if (m.id == m_selectedId)
            return m.id;
    return offered.isEmpty() ? QString() : offered.first().id;
}

QVariantList CashRegisterSheetState::methods() const
{
    QVariantList out;
    const QString shown = shownMethodId();
    for (const Method &m : offeredMethods())
        out << QVariantMap{{QStringLiteral("id"), m.id},
                           {QStringLiteral("label"), m.label},
                           {QStringLiteral("subtitle"), m.subtitle},
                           {QStringLiteral("icon"), m.icon},
                           {QStringLiteral("selected"), m.id == shown}};
    return out;
}

QVariantList CashRegisterSheetState::quickAdds() const
{
    QVariantList out;
    for (double amount : quickAddAmounts(m_config.currency))
        out << quickAddLabel(m_config.currency, amount);
    return out;
}

// While short the box reads what is still missing, never a zero change.
QString CashRegisterSheetState::changeText() const
{
    // Against a total of 23.40, cash of 30.00 shows 6.60 as change and 20.00 shows 3.40 as
    // missing.
    const double shown = canSubmitCash() ? change() : roundMoney(grandTotal() - tendered());
    return formatMoney(m_config.currency, shown);
}

QString CashRegisterSheetState::detailTitle() const
{
    AppLocalizations *l = AppLocalizations::instance();
    const QString id = shownMethodId();
    if (id == u"pay_later")
        return l->payPlaceWithout();
    // Tested before the loop, which would otherwise find the gateway and return the general
    // confirm title.
    if (PaymentSubmission::isUpiApp(id))
        return l->payShowQr();
    for (const Method &m : offeredMethods())
        if (m.id == id)
            return l->payConfirmMethod(m.label);
    return QString();
}

QString CashRegisterSheetState::detailHelp() const
{
    AppLocalizations *l = AppLocalizations::instance();
    const QString id = shownMethodId();
    if (id == u"pay_later")
        return l->payLaterHelp();
    if (PaymentSubmission::isUpiApp(id))
        return l->payQrHelp();
    return l->payTerminalHelp();
}

QString CashRegisterSheetState::detailIcon() const
{
    const QString id = shownMethodId();
    for (const Method &m : offeredMethods())
        if (m.id == id)
            return m.icon;
    return QStringLiteral("payments");
}

QString CashRegisterSheetState::primaryLabel() const
{
    AppLocalizations *l = AppLocalizations::instance();
    // Nothing is collected now, so the button names no amount.
    if (shownMethodId() == u"pay_later")
        return l->payPlaceOrder();
    return l->payCharge(grandTotalText());
}

QString CashRegisterSheetState::primaryIcon() const
{
    return shownMethodId() == u"pay_later" ? QStringLiteral("receipt") : QStringLiteral("check");
}

void CashRegisterSheetState::syncCash()
{
    // Call it after the tip fields are set, since it reads the new total. Cash typed by hand is
    // overwritten: 50.00 against 40.00 becomes 44.00 once a 10 percent tip is chosen. Under
    // another method the field is left alone until selectMethod returns to cash.
    if (m_selectedId == u"cash") {
        m_tendered.set(PosMoneyInput::twoDecimals(grandTotal()));
        m_tenderByHand = false;
    }
}

void CashRegisterSheetState::selectMethod(const QString &id)
{
    // Stored unchecked; shownMethodId deals with an id that is not offered.
    m_selectedId = id;
    // Cash counted in by hand stays through a look at another method, while
    // it still covers the total.
    const bool keep = m_tenderByHand && m_tendered.amount() && tendered() + 0.0001 >= grandTotal();
    // With 50.00 typed for a total of 40.00, a look at card and back keeps the 50.00. If a tip
    // chosen meanwhile lifts the total to 55.00, the field restarts at 55.00.
    if (id == u"cash" && !keep) {
        m_tendered.set(PosMoneyInput::twoDecimals(grandTotal()));
        m_tenderByHand = false;
    }
    emit changed();
}

void CashRegisterSheetState::chooseTipNone()
{
    m_tipMode = QStringLiteral("none");
    m_tipPercent.reset();
    m_customTip.clear();
    syncCash();
    emit changed();
}

void CashRegisterSheetState::chooseTipPreset(int index)
{
    // The view passes a plain index, so one outside the presets is ignored.
    if (index < 0 || index >= m_config.tipSettings.presets.size())
        return;
    m_tipMode = QStringLiteral("percent");
    m_tipPercent = m_config.tipSettings.presets.at(index);
    m_customTip.clear();
    syncCash();
    emit changed();
}

void CashRegisterSheetState::focusCustomTip()
{
    // Focusing the field again must not disturb a tip already being typed.
    if (m_tipMode == u"custom")
        return;
    m_tipMode = QStringLiteral("custom");
    m_tipPercent.reset();
    emit changed();
}

void CashRegisterSheetState::setCustomTipText(const QString &text)
{
    m_customTip.edit(text);
    m_tipMode = QStringLiteral("custom");
    m_tipPercent.reset();
    syncCash();
    emit changed();
}

void CashRegisterSheetState::setExact()
{
    // Not marked as entered by hand, so coming back to cash later fills in the total of that
    // moment.
    m_tendered.set(PosMoneyInput::twoDecimals(grandTotal()));
    m_tenderByHand = false;
    emit changed();
}

void CashRegisterSheetState::quickAdd(int index)
{
    const QList<double> amounts = quickAddAmounts(m_config.currency);
    if (index < 0 || index >= amounts.size())
        return;
    // Adds to what the field holds: 23.40 plus the 10 button gives 33.40.
    const double next = roundMoney(tendered() + amounts.at(index));
    m_tendered.setAmount(next);
    m_tenderByHand = true;
    emit changed();
}

void CashRegisterSheetState::clearTendered()
{
    // The by-hand mark may stay set: selectMethod also asks for an amount, so an emptied field is
    // filled again.
    m_tendered.clear();
    emit changed();
}

void CashRegisterSheetState::setTenderedText(const QString &text)
{
    m_tendered.edit(text);
    m_tenderByHand = true;
    emit changed();
}

PaymentSheetChoice CashRegisterSheetState::choice() const
{
    PaymentSheetChoice c;
    c.method = shownMethodId();
    if (m_tipMode == u"percent")
        c.tipPercent = m_tipPercent;
    else if (m_tipMode == u"custom" && m_customTip.amount())
        c.customTip = m_customTip.value();
    // Exact cash is left out, so a restored sheet starts from its own total. For a total of 40.00,
    // a tendered 50.00 is kept and 40.00 is not; half a cent is the limit between them.
    if (c.method == u"cash" && m_tendered.amount() && std::abs(tendered() - grandTotal()) >= 0.005)
        c.tendered = roundMoney(tendered());
    c.amountDue = roundMoney(m_config.amountDue);
    return c;
}

std::optional<PaymentSubmission> CashRegisterSheetState::submit() const
{
    const QString method = shownMethodId();
    // Checked here as well as in the view, so a confirm with short cash or an empty custom tip
    // yields no payment.
    if (!canConfirm())
        return std::nullopt;
    // This is the cash handed over, change included, not the amount charged. Other methods pass
    // none, and a zero tip is likewise passed as absent.
    const std::optional<double> cash = method == u"cash" ? std::optional<double>(roundMoney(tendered())) : std::nullopt;
    const double tip = tipAmount();
    return PaymentSubmission::make(method, cash, tip > 0 ? std::optional<double>(tip) : std::nullopt);
}
