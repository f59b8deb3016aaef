#include "screens/register/catalog/pos_menu_item_card_rules.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include "utils/formatting.h"
#include "utils/media_url.h"
#include "l10n/pos_translation_store.h"

namespace PosMenuCard {

Presentation presentation(bool handheld, bool handheldGrid, bool showImages, bool useMonogram)
{
    if (handheld)
        return handheldGrid ? Presentation::HandheldTile : Presentation::HandheldRow;
    if (!showImages || useMonogram)
        return Presentation::ColorTile;
    return Presentation::PhotoTile;
}

QString presentationName(Presentation presentation)
{
    switch (presentation) {
    case Presentation::PhotoTile: return QStringLiteral("photoTile");
    case Presentation::ColorTile: return QStringLiteral("colorTile");
    case Presentation::HandheldRow: return QStringLiteral("handheldRow");
    case Presentation::HandheldTile: return QStringLiteral("handheldTile");
    }
    return QStringLiteral("colorTile");
}

QString initials(const QString &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return words.first().left(2).toUpper();
    return (words.first().left(1) + words.last().left(1)).toUpper();
}

QColor pastelFill(qint64 itemId)
{
    static const QRgb fills[] = {0xFFD4F1FA, 0xFFF8D5E4, 0xFFF8DCC8, 0xFFD4F0DC, 0xFFFBF3C2};
    const qint64 index = itemId < 0 ? -(itemId % 5) : itemId % 5;
    return QColor::fromRgba(fills[index]);
}

double minDisplayPrice(const MenuItem &item)
{
    double lowest = item.price;
    for (const MenuVariant &variant : item.variants)
        lowest = std::min(lowest, variant.price);
    return lowest;
}

PriceText priceText(const MenuItem &item, const QString &currencyCode)
{
    PriceText text;
    text.amount = formatMoney(currencyCode, minDisplayPrice(item));
    if (!item.variants.isEmpty())
        text.prefix = PosTranslationStore::text(QStringLiteral("menuFrom"), QStringLiteral("FROM"));
    return text;
}

QString variantNames(const MenuItem &item)
{
    QStringList names;
    names.reserve(item.variants.size());
    for (const MenuVariant &variant : item.variants)
        names << variant.name;
    return names.join(QStringLiteral(" · "));
}

std::optional<QString> photoUrl(const MenuItem &item, const std::optional<QString> &serverUrl)
{
    const std::optional<QString> resolved = resolveMediaUrl(item.imageUrl, serverUrl);
    if (!resolved)
        return std::nullopt;
    const QUrl url(*resolved);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

} // namespace PosMenuCard

PosMenuCardRules *PosMenuCardRules::instance()
{
    static PosMenuCardRules *rules = new PosMenuCardRules();
    return rules;
}

QString PosMenuCardRules::presentation(bool handheld, bool handheldGrid, bool showImages, bool useMonogram) const
{
    return PosMenuCard::presentationName(PosMenuCard::presentation(handheld, handheldGrid, showImages, useMonogram));
}

qreal PosMenuCardRules::stepperWidth(bool translucent, qreal available) const
{
    const qreal wanted = translucent ? 130 : 122;
    return available > 0 ? std::min(wanted, available) : wanted;
}
