// Prices between the menu read and the payment: the ticket follows the menu,
// and the cashier hears of every line whose price moved before money is taken.
#include "providers/pos_controller.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <variant>

#include "l10n/pos_translation_store.h"
#include "services/pos_time_limit.h"
#include "utils/totals.h"

namespace {

using namespace std::chrono_literals;

// A server that takes the request and never answers holds up no sale longer
// than this; the sale then goes as it would without the check.
constexpr auto priceCheckLimit = 5s;

// The line's name as the ticket shows it.
QString shownName(const CartLine &line)
{
    const QString code = PosTranslationStore::instance().activeCode();
    return line.displayNameFor(code.isEmpty() ? QStringLiteral("en") : code);
}

// In the price notice two lines of one item must read apart: with their
// size and options.
QString noticeName(const CartLine &line)
{
    const QString options = line.optionNames();
    return options.isEmpty() ? shownName(line) : shownName(line) + QStringLiteral(" · ") + options;
}

bool samePrice(double a, double b)
{
    return std::abs(roundMoney(a) - roundMoney(b)) < 0.005;
}

} // namespace

QHash<qint64, const MenuItem *> PosController::menuItemsOfCart(const MenuItemView &items) const
{
    QSet<qint64> wanted;
    for (const CartLine &line : m_cart)
        wanted.insert(line.item.id);
    QHash<qint64, const MenuItem *> found;
    for (const MenuItem &item : items) {
        // The first of an item listed twice, as a resumed line finds it.
        if (wanted.contains(item.id) && !found.contains(item.id))
            found.insert(item.id, &item);
    }
    return found;
}

std::variant<CartLine, QString> PosController::lineAsMenuSellsIt(const CartLine &line,
                                                                 const QHash<qint64, const MenuItem *> &menu) const
{
    const MenuItem *item = menu.value(line.item.id);
    const MenuVariant *variant = item && line.variant ? item->variantById(line.variant->id) : nullptr;
    if (!item || (line.variant && !variant)) {
        return PosTranslationStore::text(
            QStringLiteral("cartLineGone"),
            QStringLiteral("{name} is no longer on the menu. Remove it from the ticket to take the payment."),
            {{QStringLiteral("name"), shownName(line)}});
    }
    CartLine fresh = line;
    fresh.item = *item;
    if (variant)
        fresh.variant = *variant;
    fresh.modifiers.clear();
    for (const ModifierOption &chosen : line.modifiers) {
        const ModifierOption *option = item->modifierOption(chosen.id);
        if (!option || !option->isAvailable) {
            return PosTranslationStore::text(
                QStringLiteral("cartLineOptionOff"),
                QStringLiteral("{name}: {option} is no longer offered. Remove the line to take the payment."),
                {{QStringLiteral("name"), shownName(line)}, {QStringLiteral("option"), chosen.name}});
        }
        fresh.modifiers.append(*option);
    }
    return fresh;
}

void PosController::notePriceChange(quint64 from, const CartLine &line, double before, double after)
{
    for (qsizetype i = 0; i < m_untoldPriceChanges.size(); ++i) {
        CartPriceChange &change = m_untoldPriceChanges[i];
        if (change.cartIdentity != from)
            continue;
        // Moved twice before the cashier heard: told from the price last shown to them.
        change.cartIdentity = line.cartIdentity;
        change.after = after;
        if (samePrice(change.before, change.after))
            m_untoldPriceChanges.removeAt(i);
        return;
    }
    if (samePrice(before, after))
        return;
    CartPriceChange change;
    change.cartIdentity = line.cartIdentity;
    change.before = before;
    change.after = after;
    m_untoldPriceChanges.append(change);
}

void PosController::repriceCartFromMenu()
{
    if (!m_bootstrap || m_cart.isEmpty())
        return;
    const MenuItemView items = flatItems();
    const QHash<qint64, const MenuItem *> menu = menuItemsOfCart(items);
    bool changed = false;
    for (qsizetype i = 0; i < m_cart.size(); ++i) {
        const CartLine line = m_cart.at(i);
        const std::variant<CartLine, QString> sold = lineAsMenuSellsIt(line, menu);
        const CartLine *fresh = std::get_if<CartLine>(&sold);
        // A line the menu no longer sells keeps what it showed; paying it is refused by name.
        if (!fresh || (fresh->item == line.item && fresh->variant == line.variant && fresh->modifiers == line.modifiers))
            continue;
        const double after = fresh->unitPrice();
        storeCartLine(int(i), *fresh);
        notePriceChange(m_cart.at(i).cartIdentity, m_cart.at(i), line.unitPrice(), after);
        changed = true;
    }
    if (!changed)
        return;
    markCartChanged();
    scheduleDisplaySync();
    notify();
}

QList<CartPriceChange> PosController::takeCartPriceChanges()
{
    QList<CartPriceChange> told;
    for (const CartPriceChange &change : std::as_const(m_untoldPriceChanges)) {
        for (const CartLine &line : std::as_const(m_cart)) {
            if (line.cartIdentity != change.cartIdentity)
                continue;
            CartPriceChange now = change;
            now.name = noticeName(line);
            now.quantity = line.quantity;
            told.append(now);
        }
    }
    m_untoldPriceChanges.clear();
    return told;
}

QStringList PosController::cartLineRefusals() const
{
    QStringList refusals;
    const MenuItemView items = flatItems();
    const QHash<qint64, const MenuItem *> menu = menuItemsOfCart(items);
    for (const CartLine &line : m_cart) {
        const std::variant<CartLine, QString> sold = lineAsMenuSellsIt(line, menu);
        if (const QString *refusal = std::get_if<QString>(&sold))
            refusals << *refusal;
    }
    return refusals;
}

QCoro::Task<PosController::CartPriceReview> PosController::reviewCartPrices()
{
    CartPriceReview review;
    if (m_busy || m_cart.isEmpty())
        co_return review;
    const Guard g = guard();
    if (m_session && !isOffline()) {
        const BusyHold hold(this);
        try {
            // A changed revision reloads the menu, which reprices the ticket;
            // a check the poll already runs is joined, not repeated.
            QCoro::Task<void> checking = posWithTimeLimit(checkRevisionsOnce(), priceCheckLimit,
                                                          QStringLiteral("The menu check timed out."));
            co_await std::move(checking);
        } catch (...) {
            // Not answered: the ticket stands at the menu in hand, as a sale offline does.
        }
        if (!g.valid())
            co_return review;
    }
    repriceCartFromMenu();
    review.changes = takeCartPriceChanges();
    review.refusals = cartLineRefusals();
    co_return review;
}
