#pragma once

#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

#include "models/waiter_table_status.h"

// Rules of the table tiles and their grid, shared by the register's table
// picker and the waiter's floor: marks, footer and layout; the status and its
// colours are the floor's (waiter_table_status.h).
class PosTableGridRules : public QObject
{
    Q_OBJECT

public:
    struct Layout
    {
        int columns = 1;
        double gap = 10;
        double cardWidth = 0;
        double cardHeight = 0;
    };

    using QObject::QObject;

    static Layout layoutFor(double width);
    static std::optional<qint64> tableId(const QJsonValue &id);

    // Everything one tile draws. floorInfo: {capacity, amountLabel,
    // seatedLabel} or nothing; hint: the footer text for the status or nothing.
    static QVariantMap tile(const QVariantMap &table, const QVariant &selectedTableId, const QVariantList &billRequestedIds,
                            const QVariantList &highlightedIds, bool warnOccupiedWithoutOrder, const QVariant &floorInfo,
                            const QVariant &hint, bool dark);

    Q_INVOKABLE QVariantMap layout(qreal width) const;
    Q_INVOKABLE QVariantMap tileFor(const QVariantMap &table, const QVariant &selectedTableId,
                                    const QVariantList &billRequestedIds, const QVariantList &highlightedIds,
                                    bool warnOccupiedWithoutOrder, const QVariant &floorInfo, const QVariant &hint,
                                    bool dark) const
    {
        return tile(table, selectedTableId, billRequestedIds, highlightedIds, warnOccupiedWithoutOrder, floorInfo, hint,
                    dark);
    }
    // The statusKey of a table map (for callers' hint callbacks), matching the
    // bill-requested ids by the same id rule as the tile's colours.
    Q_INVOKABLE QString statusOf(const QVariantMap &table, const QVariantList &billRequestedIds) const;
    // Available, occupied, billing, cleaning: key, label, accent.
    Q_INVOKABLE QVariantList legend(bool dark) const;
};
