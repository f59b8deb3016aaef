/*
 * Turns the controller's item count and cart total into the texts of a small bar. The controller's
 * changed signal runs refresh(), which stores count, total and currency and emits only if one of
 * them differs; the text getters format the stored values. Without a controller the bar stands at
 * no items and a total of 0.
 */
#include "screens/cart/pos_cart_summary_bar_state.h"

#include "l10n/app_localizations.h"
#include "providers/pos_controller.h"
#include "utils/formatting.h"

PosCartSummaryBarState::PosCartSummaryBarState(QObject *parent)
    : QObject(parent)
{
}

QObject *PosCartSummaryBarState::controllerObject() const
{
    return m_controller.data();
}

void PosCartSummaryBarState::setControllerObject(QObject *controller)
{
    auto *c = qobject_cast<PosController *>(controller);
    if (m_controller == c)
        return;
    disconnect(m_connection);
    m_controller = c;
    if (c)
        m_connection = connect(c, &PosController::changed, this, &PosCartSummaryBarState::refresh);
    refresh();
    // Emitted even if refresh() found equal values, because the controller property itself has
    // changed and uses the same signal.
    emit changed();
}

void PosCartSummaryBarState::refresh()
{
    qint64 count = 0;
    double total = 0;
    QString currency = QStringLiteral("USD");
    if (m_controller) {
        count = m_controller->cartItemCount();
        // If the total cannot be computed it is shown as 0, while the count stays right.
        try {
            total = m_controller->cartTotalsPreview().computation.total;
        } catch (...) {
            total = 0;
        }
        if (m_controller->bootstrap())
            currency = m_controller->bootstrap()->restaurant.defaultCurrency;
    }
    if (count == m_count && total == m_total && currency == m_currency)
        return;
    m_count = count;
    m_total = total;
    m_currency = currency;
    emit changed();
}

QString PosCartSummaryBarState::countTextFor(qint64 count)
{
    // Zero takes the plural text, as does any count other than 1.
    return count == 1 ? AppLocalizations::instance()->cartItemCount(QString::number(count))
                      : AppLocalizations::instance()->cartItemCountPlural(QString::number(count));
}

QString PosCartSummaryBarState::countText() const
{
    return countTextFor(m_count);
}

QString PosCartSummaryBarState::totalText() const
{
    return formatMoney(m_currency, m_total);
}
