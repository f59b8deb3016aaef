/*
 * Works out what a menu item's card shows and how its rows share the height, without drawing
 * anything itself. Free functions in PosMenuCard hold the rules, and PosMenuCardRules passes them
 * to QML as names, maps and lists. The two tile plans start from the rows that must be there and
 * spend the remaining height in a fixed order of importance. That order decides what disappears
 * first on a short tile, so moving a step changes what the cashier sees.
 */
#include "screens/register/catalog/pos_menu_item_card_rules.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include "utils/formatting.h"
#include "utils/media_url.h"
#include "l10n/pos_translation_store.h"

namespace PosMenuCard {

Presentation presentation(bool handheld, bool handheldGrid, bool showImages, bool useMonogram)
{
    // The handheld forms are settled before the picture settings are looked at, so those have no
    // say here.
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
    // Reached only by a value outside the enum; the cases above have no default, so the compiler
    // can warn about a new one.
    return QStringLiteral("colorTile");
}

QString initials(const QString &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // "Paneer Butter Masala" gives "PM" from its first and last words, "Tea" gives "TE", and a
    // blank name gives "?".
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
    // The remainder is taken before the sign is turned, so even the smallest qint64 cannot
    // overflow: -7 % 5 is -2, which gives index 2. The same id gets the same colour each time.
    const qint64 index = itemId < 0 ? -(itemId % 5) : itemId % 5;
    return QColor::fromRgba(fills[index]);
}

double minDisplayPrice(const MenuItem &item)
{
    // The item's own price takes part even when there are variants, so a base price below all of
    // them is the one shown.
    double lowest = item.price;
    for (const MenuVariant &variant : item.variants)
        lowest = std::min(lowest, variant.price);
    return lowest;
}

PriceText priceText(const MenuItem &item, const QString &currencyCode)
{
    PriceText text;
    text.amount = formatMoney(currencyCode, minDisplayPrice(item));
    // Depends on having variants, not on their prices differing.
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
    // Only an absolute http or https address with a host counts as a photo; a file path or a
    // relative address gives none.
    const QUrl url(*resolved);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

namespace {

// Heights of the tiles' rows, as the QML lays them out.
constexpr qreal nameLine = 17;
constexpr qreal nameTopGap = 8;     // colour tile, above the name
constexpr qreal stepperRow = 54;    // colour tile: 6 px and the 48 px stepper
constexpr qreal variantsRow = 14;
constexpr qreal markRow = 16;
constexpr qreal smallestMonogram = 24;
constexpr qreal largestMonogram = 64;
constexpr qreal photoFooterPads = 5 + 4 + 6;
constexpr qreal photoTopGap = 1.5; // the photo runs flush to the frame's border
constexpr qreal stepperHeight = 48;
constexpr qreal smallestPhoto = 40;    // a second name line may not leave less

} // namespace

// Tries the most compact arrangement first. With a row of 120, prefix 30, amount 50 and trailing
// part 40, one line needs 34 + 50 + 8 + 40 = 132 and fails; stacked, the wider of prefix and
// amount counts, so 50 + 8 + 40 = 98 fits as prefixAbove.
PriceFit priceFit(qreal rowWidth, qreal prefixWidth, qreal amountWidth, qreal trailingWidth)
{
    const qreal gap = 8;
    const qreal prefix = prefixWidth > 0 ? prefixWidth + 4 : 0;
    if (prefix + amountWidth + gap + trailingWidth <= rowWidth)
        return PriceFit::inline_;
    // Without a prefix there is nothing to stack, and the price goes straight to its own line.
    if (prefixWidth > 0 && std::max(prefixWidth, amountWidth) + gap + trailingWidth <= rowWidth)
        return PriceFit::prefixAbove;
    return PriceFit::ownLine;
}

QString priceFitName(PriceFit fit)
{
    switch (fit) {
    case PriceFit::inline_: return QStringLiteral("inline");
    case PriceFit::prefixAbove: return QStringLiteral("prefixAbove");
    case PriceFit::ownLine: break;
    }
    return QStringLiteral("ownLine");
}

TilePlan colorTilePlan(const TileParts &parts)
{
    TilePlan plan;
    // What remains after the fixed rows; each step below takes its share only if it fits whole.
    // Height 130 with a price row of 20 leaves 85. A short name then gets the mark (69), the
    // stepper (15) and the variants (1), but no monogram. A long name leaves 68, then 52 after the
    // mark, too little for the 54 px stepper; variants bring it to 38, which becomes the monogram.
    qreal left = parts.height - nameTopGap - nameLine - parts.priceRow;
    // The whole name comes before the stepper: without it the quantity
    // badge shows, and the ticket still has its plus and minus.
    if (parts.longName && left >= nameLine) {
        plan.nameLines = 2;
        left -= nameLine;
    }
    // The mark's row (blank without a mark) comes next: it keeps name and
    // price where every tile of the grid has them.
    if (left >= markRow) {
        plan.mark = true;
        left -= markRow;
    }
    if (parts.wantsStepper && left >= stepperRow) {
        plan.stepper = true;
        left -= stepperRow;
    }
    if (parts.hasVariants && left >= variantsRow) {
        plan.variants = true;
        left -= variantsRow;
    }
    // The monogram lives on the leftovers: below 24 px it is dropped, and above 64 px it stops
    // growing.
    plan.monogram = left >= smallestMonogram ? std::min(largestMonogram, left) : 0;
    return plan;
}

TilePlan photoTilePlan(const TileParts &parts)
{
    TilePlan plan;
    plan.mark = true;
    // The photo gets what the footer leaves. Height 130 with a price row of 20 gives 76.5, and a
    // second name line makes it 59.5. Variants would leave 45.5: enough without a stepper (40),
    // too little with one (48).
    qreal image = parts.height - photoTopGap - photoFooterPads - nameLine - parts.priceRow;
    // The whole name comes before the stepper, the stepper before the variant line.
    const qreal keep = parts.wantsStepper ? std::max<qreal>(48, smallestPhoto) : smallestPhoto;
    // Tested against 40, not against the stepper's 48, so a long name can cost the tile its
    // stepper: 61.5 shrinks to 44.5.
    if (parts.longName && image - nameLine >= smallestPhoto) {
        plan.nameLines = 2;
        image -= nameLine;
    }
    if (parts.hasVariants && image - variantsRow >= keep) {
        plan.variants = true;
        image -= variantsRow;
    }
    // A tile shorter than its own footer would otherwise get a negative photo height.
    plan.image = std::max<qreal>(0, image);
    // The opaque stepper lies on the photo, however little of it shows.
    plan.stepper = parts.wantsStepper && plan.image >= stepperHeight;
    return plan;
}

QList<FigureRun> figureRuns(const QString &text)
{
    // Each digit becomes a run of its own while other characters are gathered: "$12.50" gives "$",
    // "1", "2", ".", "5", "0". Digits can then be set in cells of equal width. Empty text gives no
    // runs.
    QList<FigureRun> runs;
    for (const QChar c : text) {
        if (c.isDigit())
            runs.append({QString(c), true});
        else if (!runs.isEmpty() && !runs.last().figure)
            runs.last().text.append(c);
        else
            runs.append({QString(c), false});
    }
    return runs;
}

qreal figureCellWidth(const QFont &font)
{
    const QFontMetricsF metrics(font);
    // Digits can differ in width in a proportional font, so the widest of the ten sets the cell.
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

} // namespace PosMenuCard

namespace {

QVariantMap planMap(const PosMenuCard::TilePlan &plan)
{
    return {{QStringLiteral("stepper"), plan.stepper},     {QStringLiteral("variants"), plan.variants},
            {QStringLiteral("mark"), plan.mark},           {QStringLiteral("nameLines"), plan.nameLines},
            {QStringLiteral("monogram"), plan.monogram},   {QStringLiteral("image"), plan.image}};
}

// Sets the fields by name, since three neighbouring bools are easily swapped. Both tile methods
// below pass their arguments in this order.
PosMenuCard::TileParts partsOf(qreal height, qreal priceRow, bool wantsStepper, bool hasVariants, bool longName)
{
    PosMenuCard::TileParts parts;
    parts.height = height;
    parts.priceRow = priceRow;
    parts.wantsStepper = wantsStepper;
    parts.hasVariants = hasVariants;
    parts.longName = longName;
    return parts;
}

} // namespace

QString PosMenuCardRules::priceFit(qreal rowWidth, qreal prefixWidth, qreal amountWidth, qreal trailingWidth) const
{
    // The namespace must be spelled out: inside the class, the plain name finds this member, not
    // the free function.
    return PosMenuCard::priceFitName(PosMenuCard::priceFit(rowWidth, prefixWidth, amountWidth, trailingWidth));
}

QVariantMap PosMenuCardRules::colorTile(qreal height, qreal priceRow, bool wantsStepper, bool hasVariants,
                                        bool longName) const
{
    return planMap(PosMenuCard::colorTilePlan(partsOf(height, priceRow, wantsStepper, hasVariants, longName)));
}

QVariantMap PosMenuCardRules::photoTile(qreal height, qreal priceRow, bool wantsStepper, bool hasVariants,
                                        bool longName) const
{
    return planMap(PosMenuCard::photoTilePlan(partsOf(height, priceRow, wantsStepper, hasVariants, longName)));
}

QVariantList PosMenuCardRules::figureRuns(const QString &text) const
{
    QVariantList runs;
    for (const PosMenuCard::FigureRun &run : PosMenuCard::figureRuns(text))
        runs.append(QVariantMap{{QStringLiteral("text"), run.text}, {QStringLiteral("figure"), run.figure}});
    return runs;
}

PosMenuCardRules *PosMenuCardRules::instance()
{
    // Created on the first call and never deleted, so the pointer stays valid for the process's
    // life.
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
    // Zero or less means no limit is known, and the wanted width stands. A translucent stepper
    // with 100 available is cut to 100; with 0 it stays at 130.
    return available > 0 ? std::min(wanted, available) : wanted;
}
