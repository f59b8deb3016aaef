#pragma once

#include <QJsonObject>
#include <QList>

#include <optional>

#include "providers/pos_controller.h"
#include "screens/register/catalog/outside_schedule.h"
#include "screens/waiter/waiter_order_entry_state.h"
#include "screens/waiter/waiter_tables_state.h"
#include "support/pos_wait.h"

// Steps of the waiter app shared by the waiter road tests.

// Every tapped table seats that many guests.
inline void seatOnTap(WaiterTablesState &tables, int guests)
{
    tables.setActionsOpener([](QVariantMap) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("seatGuests"); });
    tables.setOpenTableOpener([guests](QString) -> QCoro::Task<std::optional<int>> { co_return guests; });
}

// The floor's order at that table.
inline std::optional<QJsonObject> floorOrderOf(const PosController &c, qint64 tableId)
{
    for (const QJsonObject &order : c.floorOrders())
        if (order.value("table_id").toInteger() == tableId)
            return order;
    return std::nullopt;
}

// The menu's items a tap adds at once: no options to choose, on sale now.
inline QList<MenuItem> simpleMenuItems(const PosController &c)
{
    QList<MenuItem> items;
    for (const MenuItem &item : c.flatItems())
        if (!item.hasOptions() && item.isAvailable && !outsideScheduleConfirmation(item))
            items << item;
    return items;
}

// Taps that many of them, after skipping the first few.
inline void addSimpleItems(PosController &c, WaiterOrderEntryState &order, int count, int skip = 0)
{
    const QList<MenuItem> items = simpleMenuItems(c);
    for (int i = skip; i < skip + count && i < items.size(); ++i)
        posWait(order.tapItemAsync(items.at(i)));
}
