/*
 * Prices, names, compares and serializes cart lines, and works out a whole-cart discount. A line's
 * price runs from the item's base price through the option adjustments to unitPrice() and on to
 * lineTotal(), both unrounded; amountFor() is the step here that rounds. tryParse() and
 * toApiJson() are the two ends of a discount's JSON form.
 */
#include "models/cart.h"

#include <QJsonArray>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "utils/json_utils.h"
#include "utils/totals.h"

double CartLine::unitPrice() const
{
    double price = item.baseUnitPrice(variant);
    for (const ModifierOption &option : modifiers)
        price += option.priceAdjustment;
    return price;
}

double CartLine::lineTotal() const
{
    return unitPrice() * static_cast<double>(quantity);
}

QString CartLine::displayNameFor(const QString &languageCode) const
{
    QString name = item.localizedName(languageCode);
    if (variant)
        name += QStringLiteral(" (") + variant->name + u')';
    return name;
}

QString CartLine::displayName() const
{
    return displayNameFor(QStringLiteral("en"));
}

QString CartLine::optionNames() const
{
    QStringList names;
    for (const ModifierOption &option : modifiers)
        names << option.name;
    return names.join(QStringLiteral(", "));
}

CartLine CartLine::copyWith(std::optional<qint64> newQuantity,
                            std::optional<QString> newNotes,
                            bool clearNotes) const
{
    CartLine copy = *this;
    copy.cartIdentity = 0; // a changed copy is another line
    if (newQuantity)
        copy.quantity = *newQuantity;
    // An empty newNotes means "keep the notes", so removing them needs the separate flag, which
    // wins when both are given.
    if (clearNotes)
        copy.notes.reset();
    else if (newNotes)
        copy.notes = std::move(newNotes);
    return copy;
}

QJsonObject CartLine::toOrderJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("menu_item_id"), item.id);
    if (variant)
        json.insert(QStringLiteral("variant_id"), variant->id);
    json.insert(QStringLiteral("quantity"), quantity);
    if (notes && !notes->isEmpty())
        json.insert(QStringLiteral("notes"), *notes);
    // An option chosen twice goes out as two entries of quantity 1, not as one of quantity 2.
    if (!modifiers.isEmpty()) {
        QJsonArray options;
        for (const ModifierOption &option : modifiers) {
            options.append(QJsonObject{{QStringLiteral("modifier_option_id"), option.id},
                                       {QStringLiteral("quantity"), 1}});
        }
        json.insert(QStringLiteral("modifiers"), options);
    }
    return json;
}

namespace {

// Repeats count only through the lengths: [A, A, B] matches [A, B, B], [A, A] does not match [A, B].
bool modifiersMatch(const QList<ModifierOption> &a, const QList<ModifierOption> &b)
{
    if (a.size() != b.size())
        return false;
    QSet<qint64> ids;
    QSet<qint64> otherIds;
    for (const ModifierOption &option : a)
        ids.insert(option.id);
    for (const ModifierOption &option : b)
        otherIds.insert(option.id);
    return ids == otherIds;
}

} // namespace

bool CartLine::sameLineAs(const CartLine &other) const
{
    if (item.id != other.item.id)
        return false;
    // Only ids are compared, so a variant whose name or price changed still matches; a line
    // without a variant matches only another without one.
    const std::optional<qint64> variantId = variant ? std::optional(variant->id) : std::nullopt;
    const std::optional<qint64> otherVariantId =
        other.variant ? std::optional(other.variant->id) : std::nullopt;
    if (variantId != otherVariantId)
        return false;
    if (!modifiersMatch(modifiers, other.modifiers))
        return false;
    return notes.value_or(QString()) == other.notes.value_or(QString());
}

std::optional<CartDiscount> CartDiscount::tryParse(const QJsonObject &object)
{
    const auto type = json::optionalText(object, QStringLiteral("type"));
    // A missing type differs from both words and is refused here, which makes the later *type
    // valid.
    if (type != QStringLiteral("percent") && type != QStringLiteral("amount"))
        return std::nullopt;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    const double value = parseJsonDouble(object.value(u"value"));
    if (!(value > 0))
        return std::nullopt;
    return CartDiscount{*type, value, json::optionalTrimmedText(object, QStringLiteral("reason"))};
}

// Never takes off more than the subtotal: 12.5 percent of 80.00 is 10.00, and an amount of 50 on
// 30.00 gives 30.00. An unknown type gives 0.
double CartDiscount::amountFor(double subtotal) const
{
    // An overflowed subtotal gives no usable discount either.
    if (!(value > 0) || !(subtotal > 0) || !std::isfinite(subtotal))
        return 0.0;
    if (type == u"percent")
        return roundMoney(subtotal * std::clamp(value, 0.0, 100.0) / 100.0);
    // std::clamp needs its lower bound not above its upper one; the check for a positive subtotal
    // ensures that.
    if (type == u"amount")
        return roundMoney(std::clamp(value, 0.0, subtotal));
    return 0.0;
}

QJsonObject CartDiscount::toApiJson() const
{
    QJsonObject json{{QStringLiteral("type"), type}, {QStringLiteral("value"), value}};
    if (reason) {
        // Trimmed again because a discount can be filled in without going through tryParse().
        const QString trimmed = reason->trimmed();
        if (!trimmed.isEmpty())
            json.insert(QStringLiteral("reason"), trimmed);
    }
    return json;
}
