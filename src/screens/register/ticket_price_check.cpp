// Prices between the menu read and the ticket's commit: the staff member
// hears of every line whose price moved before money is taken or a round
// goes to the kitchen.
#include "screens/register/ticket_price_check.h"

#include "l10n/pos_translation_store.h"
#include "utils/formatting.h"
#include "widgets/pos_toast_host.h"

namespace {

QString text(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    // The key is plain Latin-1, but the English text must be read as UTF-8, since the change line
    // holds "×" and "→".
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

} // namespace

QString ticketPriceChangeMessage(const PosController *controller, const QString &lead,
                                 const QList<CartPriceChange> &changes)
{
    // USD stands in when there is no controller or it has no bootstrap data to name the
    // restaurant's currency.
    const QString currency = controller && controller->bootstrap() ? controller->bootstrap()->restaurant.defaultCurrency
                                                                    : QStringLiteral("USD");
    // The empty strings become blank lines in the join: with one changed price the list is lead,
    // blank, change line, blank, total.
    QStringList lines{lead, QString()};
    for (const CartPriceChange &change : changes) {
        lines << text("cartPriceChangeLine", "{quantity}× {name}: {before} → {after} each",
                      {{QStringLiteral("quantity"), QString::number(change.quantity)},
                       {QStringLiteral("name"), change.name},
                       {QStringLiteral("before"), formatMoney(currency, change.before)},
                       {QStringLiteral("after"), formatMoney(currency, change.after)}});
    }
    double due = 0.0;
    try {
        due = controller ? controller->cartAmountDue() : 0.0;
    } catch (const std::exception &) {
        // Badly typed charge settings: the lines still tell what moved.
    }
    lines << QString()
          << text("cartPricesTotalNow", "Total now: {total}", {{QStringLiteral("total"), formatMoney(currency, due)}});
    return lines.join(u'\n');
}

// Answers whether the commit may go on, by reviewing the cart, then refusing, passing or asking.
// stillShown must hold a callable, as it is called unchecked after the review; confirm may be
// empty.
QCoro::Task<bool> ticketPricesHold(QPointer<PosController> controller, PosConfirmFunction confirm,
                                   TicketPriceCheckTexts texts, std::function<bool()> stillShown)
{
    if (!controller)
        co_return false;
    const PosController::CartPriceReview review = co_await controller->reviewCartPrices();
    // The screen, the controller or the cart's lines may have gone while the review was awaited,
    // so all three are looked at again before anything is shown.
    if (!stillShown() || !controller || controller->cart().isEmpty())
        co_return false;
    // Refusals are handled before changes: a review with both shows only the refusals and asks
    // nothing, because the ticket cannot be committed until those lines are gone.
    if (!review.refusals.isEmpty()) {
        // It names what to remove: it stays until it can be read through.
        const QString refused = review.refusals.join(u'\n');
        showPosSnackBar(refused, PosToastHost::readingDurationFor(refused), true);
        co_return false;
    }
    if (review.changes.isEmpty())
        co_return true;
    // With no way to ask, moved prices stop the commit rather than pass unseen.
    if (!confirm)
        co_return false;
    PosConfirmRequest request;
    request.title = text("cartPricesChangedTitle", "Prices changed");
    request.message = ticketPriceChangeMessage(controller, texts.lead, review.changes);
    request.confirmLabel = texts.confirmLabel;
    request.cancelLabel = text("cartPricesBack", "Back to ticket");
    const bool goOn = co_await confirm(request);
    // Consent alone is not enough: the question was another wait, so the screen, controller and
    // cart are checked once more after it.
    co_return goOn && stillShown() && controller && !controller->cart().isEmpty();
}
