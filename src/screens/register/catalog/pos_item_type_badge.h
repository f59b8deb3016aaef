#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// The item's free-text type reduced to one canonical type: trimmed, lower
// case, "-" and each blank as "_", then veg/non_veg/vegan/egg/drink by their
// spellings; any other non-blank text is its own type. None when blank.
std::optional<QString> normalizePosItemType(const std::optional<QString> &type);

// How a canonical type is drawn.
struct PosItemTypeStyle
{
    enum class Symbol { Dot, Triangle, Icon };
    Symbol symbol = Symbol::Dot;
    QString icon;      // Symbol::Icon: a kit icon name
    double share = 0;  // of the mark's edge: dot diameter, triangle width, icon size
    QColor markColor;
    QColor badgeFill;
    QColor badgeText;
    QString labelKey;  // empty for a custom type
    QString labelDefault;

    static PosItemTypeStyle of(const QString &canonicalType);
};

// Badge label of a raw type: the five named types by key, another type with
// each "_" shown as a blank; none when blank.
std::optional<QString> posItemTypeLabel(const std::optional<QString> &rawType);

// The mark and badge rules for QML (exposed as ItemTypes).
class PosItemTypeRules : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    static PosItemTypeRules *instance();

    // {visible, type, symbol ("dot", "triangle", "icon"), icon, share, color}
    Q_INVOKABLE QVariantMap mark(const QString &rawType) const;
    // {visible, label, fill, text, border} in the light or the dark theme.
    Q_INVOKABLE QVariantMap badge(const QString &rawType, bool dark) const;
};
