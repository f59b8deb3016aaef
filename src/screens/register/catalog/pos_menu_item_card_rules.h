#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/menu.h"

// The rules of one menu item card; the QML card only lays them out.
namespace PosMenuCard {

enum class Presentation { PhotoTile, ColorTile, HandheldRow, HandheldTile };

// handheld: the handheld tile in a grid, else the handheld row; elsewhere the
// colour tile without images or a usable photo, else the photo tile.
Presentation presentation(bool handheld, bool handheldGrid, bool showImages, bool useMonogram);
QString presentationName(Presentation presentation);

// "?" for a blank name; one word: its first two characters; more: the first
// character of the first and of the last word; upper case.
QString initials(const QString &name);

// One of five pastels by |id| mod 5, so an item keeps its colour.
QColor pastelFill(qint64 itemId);

// The item's price, or the lowest of its own and its variants' prices.
double minDisplayPrice(const MenuItem &item);

struct PriceText
{
    QString prefix; // "FROM" for an item with variants, else empty
    QString amount;
    QString full() const { return prefix.isEmpty() ? amount : prefix + u' ' + amount; }
};
PriceText priceText(const MenuItem &item, const QString &currencyCode);

// Variant names joined with " · ".
QString variantNames(const MenuItem &item);

// The photo's address, only when it resolves to http(s); none otherwise, so
// a crafted path never reaches another scheme (file:, qrc:, data:).
std::optional<QString> photoUrl(const MenuItem &item, const std::optional<QString> &serverUrl);

// How a tile's price row holds the price beside its add button or quantity
// badge. The amount is never cut: a tight row first sets the "FROM" prefix
// above the amount, then gives the price a line of its own above the control.
enum class PriceFit { inline_, prefixAbove, ownLine };
PriceFit priceFit(qreal rowWidth, qreal prefixWidth, qreal amountWidth, qreal trailingWidth);
QString priceFitName(PriceFit fit);

// What a tile of bounded height shows. The name (one line), the price row
// and the type mark's row (colour tile) always; then, while room is left, in
// this order: a second line for a long name, the stepper, the variant names;
// the rest goes to the monogram (colour tile, from 24 px, at most 64) or the
// photo (photo tile, with the stepper lying on it).
struct TilePlan
{
    bool stepper = false;
    bool variants = false;
    bool mark = false;
    int nameLines = 1;
    qreal monogram = 0;    // colour tile
    qreal image = 0;       // photo tile: height of the image area
};
struct TileParts
{
    qreal height = 0;      // the tile's height inside its padding (colour tile: less a status strip)
    qreal priceRow = 0;    // height of the price row as priceFit laid it out
    bool wantsStepper = false;
    bool hasVariants = false;
    bool longName = false; // the name needs a second line
};
TilePlan colorTilePlan(const TileParts &parts);
TilePlan photoTilePlan(const TileParts &parts);

// Prices and counts are set in figures of one width, so they line up from
// card to card and keep their place when they change. Qt 6.4 cannot switch
// on the font's tabular figures (tnum), so every digit gets a cell as wide as
// the font's widest digit and sits centred in it; the rest is set as it is.
struct FigureRun
{
    QString text;
    bool figure = false; // one digit
};
QList<FigureRun> figureRuns(const QString &text);
qreal figureCellWidth(const QFont &font);

} // namespace PosMenuCard

// Card rules for QML (exposed as CardRules).
class PosMenuCardRules : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    static PosMenuCardRules *instance();

    // "photoTile", "colorTile", "handheldRow", "handheldTile"
    Q_INVOKABLE QString presentation(bool handheld, bool handheldGrid, bool showImages, bool useMonogram) const;
    Q_INVOKABLE QString initials(const QString &name) const { return PosMenuCard::initials(name); }
    // The stepper is translucent on a colour tile outside the handheld forms.
    Q_INVOKABLE qreal stepperWidth(bool translucent, qreal available) const;
    // "inline", "prefixAbove" or "ownLine" (PosMenuCard::priceFit).
    Q_INVOKABLE QString priceFit(qreal rowWidth, qreal prefixWidth, qreal amountWidth, qreal trailingWidth) const;
    // [{text, figure}] of PosMenuCard::figureRuns, and the width of a figure's cell.
    Q_INVOKABLE QVariantList figureRuns(const QString &text) const;
    Q_INVOKABLE qreal figureCell(const QFont &font) const { return PosMenuCard::figureCellWidth(font); }
    // {stepper, variants, mark, nameLines, monogram, image, photo}
    Q_INVOKABLE QVariantMap colorTile(qreal height, qreal priceRow, bool wantsStepper, bool hasVariants,
                                      bool longName) const;
    Q_INVOKABLE QVariantMap photoTile(qreal height, qreal priceRow, bool wantsStepper, bool hasVariants,
                                      bool longName) const;
};
