// The cashier hears of every price the menu moved under the ticket before
// money is taken, and when a held ticket comes back at other prices.
#include "screens/register/pos_shell_state.h"

#include <cmath>

#include "utils/formatting.h"
#include "utils/totals.h"
#include "widgets/pos_toast_host.h"

QString PosShellState::priceChangeMessage(const QString &lead, const QList<CartPriceChange> &changes) const
{
    const QString currency = currencyCode();
    QStringList lines{lead, QString()};
    for (const CartPriceChange &change : changes) {
        lines << text("cartPriceChangeLine", "{quantity}× {name}: {before} → {after} each",
                      {{QStringLiteral("quantity"), QString::number(change.quantity)},
                       {QStringLiteral("name"), change.name},
                       {QStringLiteral("before"), formatMoney(currency, change.before)},
                       {QStringLiteral("after"), formatMoney(currency, change.after)}});
    }
    const double due = m_controller ? m_controller->cartAmountDue() : 0.0;
    lines << QString()
          << text("cartPricesTotalNow", "Total now: {total}", {{QStringLiteral("total"), formatMoney(currency, due)}});
    return lines.join(u'\n');
}

QCoro::Task<bool> PosShellState::ticketPricesHold()
{
    QPointer<PosController> controller = m_controller;
    if (!controller)
        co_return false;
    QPointer<PosShellState> self(this);
    const PosController::CartPriceReview review = co_await controller->reviewCartPrices();
    if (!self || !self->isMounted() || !controller || controller->cart().isEmpty())
        co_return false;
    if (!review.refusals.isEmpty()) {
        // It names what to remove: it stays until it can be read through.
        const QString refused = review.refusals.join(u'\n');
        showPosSnackBar(refused, PosToastHost::readingDurationFor(refused), true);
        co_return false;
    }
    if (review.changes.isEmpty())
        co_return true;
    if (!m_neighbours.confirm)
        co_return false;
    PosConfirmRequest request;
    request.title = text("cartPricesChangedTitle", "Prices changed");
    request.message = priceChangeMessage(
        text("cartPricesChangedPay", "The menu changed since these lines were added. Nothing has been charged."),
        review.changes);
    request.confirmLabel = text("cartPricesContinue", "Continue to payment");
    request.cancelLabel = text("cartPricesBack", "Back to ticket");
    const bool goOn = co_await m_neighbours.confirm(request);
    co_return goOn && self && self->isMounted() && controller && !controller->cart().isEmpty();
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
        priceChangeMessage(text("cartPricesChangedHeld", "Prices changed since this ticket was held:"), changes);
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
