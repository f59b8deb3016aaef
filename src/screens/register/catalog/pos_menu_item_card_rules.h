#pragma once

#include <QColor>
#include <QObject>
#include <QString>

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
};
