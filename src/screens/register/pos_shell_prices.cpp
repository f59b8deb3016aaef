// The cashier hears of every price the menu moved under the ticket before
// money is taken, and when a held ticket comes back at other prices.
#include "screens/register/pos_shell_state.h"
#include "screens/register/ticket_price_check.h"

#include <cmath>

#include "utils/formatting.h"
#include "utils/totals.h"
#include "widgets/pos_toast_host.h"

QCoro::Task<bool> PosShellState::ticketPricesHold()
{
    QPointer<PosShellState> self(this);
    TicketPriceCheckTexts texts;
    texts.lead = text("cartPricesChangedPay", "The menu changed since these lines were added. Nothing has been charged.");
    texts.confirmLabel = text("cartPricesContinue", "Continue to payment");
    QCoro::Task<bool> checking =
        ::ticketPricesHold(m_controller, m_neighbours.confirm, texts, [self]() { return self && self->isMounted(); });
    co_return co_await std::move(checking);
}

QCoro::Task<void> PosShellState::tellResumedTicketPrices()
{
    if (!m_controller || !m_neighbours.confirm)
        co_return;
    const QList<CartPriceChange> changes = m_controller->takeCartPriceChanges();
    if (changes.isEmpty())
        co_return;
    PosConfirmRequest request;
    request.title = text("cartPricesChangedTitle", "Prices changed");
    request.message =
        ticketPriceChangeMessage(m_controller, text("cartPricesChangedHeld", "Prices changed since this ticket was held:"),
                                 changes);
    request.confirmLabel = text("cartPricesNoted", "OK");
    request.cancelLabel = QString(); // a notice: nothing to decline
    co_await m_neighbours.confirm(request);
}

void PosShellState::tellChargedAmount(const PlacedPosOrder &order, double shownDue,
                                      const PaymentSubmission &submission)
{
    // The amount taken is the server's: when it is not the one the cashier
    // saw (a price moved in the last instant), the change comes from it.
    if (!order.total || m_controller == nullptr)
        return;
    const double charged = roundMoney(*order.total);
    if (std::abs(charged - roundMoney(shownDue)) < 0.005)
        return;
    const QString currency = currencyCode();
    QString message = text("cartChargedOtherAmount", "The server charged {charged}, not the {shown} shown: a price changed meanwhile.",
                           {{QStringLiteral("charged"), formatMoney(currency, charged)},
                            {QStringLiteral("shown"), formatMoney(currency, shownDue)}});
    if (submission.cashTendered && *submission.cashTendered > 0) {
        const double change = roundMoney(std::max(0.0, *submission.cashTendered - charged - submission.tip.value_or(0)));
        message += u' ' + text("cartChargedOtherChange", "Change due: {change}.",
                               {{QStringLiteral("change"), formatMoney(currency, change)}});
    }
    // Long enough to count the change from it.
    showPosSnackBar(message, 12000, true);
}
