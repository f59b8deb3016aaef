/*
 * Holds the edits of a discount dialog and turns them into a result for the caller. The
 * constructor seeds type, value and reason from the present discount, the setters change them and
 * emit changed(), and the preview texts are worked out on each read, so they follow the edits. On
 * closing, show() maps the view's answer to a removal, a discount from applyResult() or nothing,
 * and then frees the state.
 */
#include "screens/cart/discount_dialog_state.h"

#include "l10n/app_localizations.h"
#include "utils/formatting.h"
#include "utils/totals.h"
#include "widgets/pos_overlay_presenter.h"

#include <QUrl>

#include <cmath>

namespace {
const QString minus = QStringLiteral("\u2212 ");
}

DiscountDialogState::DiscountDialogState(const QString &currency, const std::optional<CartDiscount> &current,
                                         double subtotal, QObject *parent)
    : QObject(parent)
    , m_currency(currency)
    , m_current(current)
    , m_subtotal(subtotal)
{
    if (current) {
        // A stored type other than amount is read as percent, so m_type holds one of two values.
        // The texts below rely on that when they test for percent alone.
        m_type = current->type == u"amount" ? QStringLiteral("amount") : QStringLiteral("percent");
        if (current->value > 0)
            m_value.set(initialValueText(current->value));
        m_reasonText = current->reason.value_or(QString());
    }
}

QString DiscountDialogState::initialValueText(double value)
{
    // Format g drops trailing zeros, so 12.5 stays 12.5 and 10 gives "10", which becomes "10.0"
    // below. From 1e15 upwards it switches to an exponent, which is replaced by a plain number
    // with two decimals.
    QString text = QString::number(value, 'g', 15);
    if (text.contains(u'e'))
        text = QString::number(value, 'f', 2);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

double DiscountDialogState::previewAmount(const QString &type, double value, double subtotal)
{
    if (value <= 0 || subtotal <= 0)
        return 0;
    // A percentage is held to 0 to 100 and an amount to the subtotal, so before rounding the
    // discount cannot exceed the subtotal. On 80, a percent of 12.5 gives 10, a percent of 150
    // gives 80, and an amount of 95 gives 80.
    const double raw = type == u"percent" ? qBound(0.0, value, 100.0) / 100.0 * subtotal : qMin(value, subtotal);
    return roundMoney(raw);
}

QString DiscountDialogState::title() const
{
    return editMode() ? AppLocalizations::instance()->discountEditTitle()
                      : AppLocalizations::instance()->discountApplyTitle();
}

QString DiscountDialogState::subtitle() const
{
    return AppLocalizations::instance()->discountOffSubtotal(formatMoney(m_currency, m_subtotal));
}

void DiscountDialogState::setType(const QString &type)
{
    // An unknown type is ignored. The typed number survives a switch, so 10 percent becomes an
    // amount of 10.
    if ((type != u"percent" && type != u"amount") || type == m_type)
        return;
    m_type = type;
    emit changed();
}

void DiscountDialogState::setValueText(const QString &text)
{
    // Always notify: the field may still show a refused text.
    m_value.edit(text);
    emit changed();
}

void DiscountDialogState::setReasonText(const QString &text)
{
    const QString kept = text.left(reasonMaxLength);
    if (kept == m_reasonText)
        return;
    m_reasonText = kept;
    emit changed();
}

QString DiscountDialogState::subtotalText() const
{
    return formatMoney(m_currency, m_subtotal);
}

QString DiscountDialogState::discountText() const
{
    return minus + formatMoney(m_currency, preview());
}

QString DiscountDialogState::remainingText() const
{
    return formatMoney(m_currency, remaining());
}

QString DiscountDialogState::valueHint() const
{
    return m_type == u"percent" ? QStringLiteral("0") : QStringLiteral("0.00");
}

QString DiscountDialogState::valueSuffix() const
{
    return m_type == u"percent" ? QStringLiteral("%") : m_currency;
}

QString DiscountDialogState::typeLabel() const
{
    return m_type == u"percent" ? AppLocalizations::instance()->discountPercent()
                                : AppLocalizations::instance()->discountAmount();
}

QString DiscountDialogState::applyLabel() const
{
    return editMode() ? AppLocalizations::instance()->discountUpdate() : AppLocalizations::instance()->discountApply();
}

void DiscountDialogState::setQuickPercent(int percent)
{
    // Takes the same path as typing, so text, note and preview follow. The type is not changed
    // here.
    setValueText(QString::number(percent));
}

bool DiscountDialogState::quickPercentSelected(int percent) const
{
    // Whole numbers are exact in a double, so == is enough: 10 and 10.0 both select the button for
    // 10, while 10.5 selects none.
    return m_type == u"percent" && value() == double(percent);
}

std::optional<DiscountDialogResult> DiscountDialogState::applyResult() const
{
    if (!canApply())
        return std::nullopt;
    CartDiscount discount;
    discount.type = m_type;
    // For a percent discount this is the rate, not the money it takes off. A reason made of blanks
    // alone is left unset.
    discount.value = roundMoney(value());
    const QString reason = m_reasonText.trimmed();
    if (!reason.isEmpty())
        discount.reason = reason;
    return DiscountDialogResult{discount, false};
}

void DiscountDialog::show(const QString &currency, const std::optional<CartDiscount> &current, double subtotal,
                          std::function<void(std::optional<DiscountDialogResult>)> done)
{
    auto *state = new DiscountDialogState(currency, current, subtotal);
    // A dialog at every width: in a bottom sheet its card sat framed inside the sheet.
    PosOverlayPresenter::instance()->open(
        PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/screens/cart/DiscountDialog.qml")),
        {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
                   [state, done = std::move(done)](const std::optional<QVariant> &answer) {
                       // Stays empty when the dialog is dismissed, when the answer is neither of
                       // the two known words, when there was no discount to remove, or when
                       // applyResult() has nothing to give. It is worked out while the state is
                       // still there and then passed on by value.
                       std::optional<DiscountDialogResult> result;
                       const QString kind = answer ? answer->toString() : QString();
                       if (kind == u"remove" && state->editMode())
                           result = DiscountDialogState::removedResult();
                       else if (kind == u"apply")
                           result = state->applyResult();
                       state->deleteLater();
                       if (done)
                           done(result);
                   });
}
