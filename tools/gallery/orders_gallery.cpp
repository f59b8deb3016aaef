/*
 * Fills an orders sheet with fixed rows and hands it to QML as "ordersSheet", without loading a
 * list from a server. The scene name selects the options first, then the rows that go with the
 * chosen tab, and showSnapshot() receives rows, paging and error in one go before QML sees the
 * state. The sheet of the previous scene is deleted at the start of each call. Order times count
 * back from now, so the ages look alike on any day.
 */
#include "orders_gallery.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>

#include "register_gallery.h"
#include "screens/pos_orders_sheet/pos_orders_sheet_state.h"

namespace {

// Turns null if the sheet is destroyed elsewhere, so the delete at the next scene cannot hit a
// stale pointer.
QPointer<PosOrdersSheetState> current;

// Works in UTC, so the text carries its zone and the age does not depend on the machine's own: 38
// minutes is 2280 seconds back.
QString minutesAgo(int minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODate);
}

QJsonObject item(const char *name, int quantity, double lineTotal)
{
    return QJsonObject{{"name", name}, {"quantity", quantity}, {"line_total", lineTotal}};
}

// Three stages side by side: a paid delivery still to be confirmed, an unpaid takeaway whose
// amount_due equals its total, and a paid table order that is ready. The first one alone lists its
// items.
QList<QJsonObject> recentRows()
{
    return {
        QJsonObject{{"id", 1051}, {"order_number", "1051"}, {"token", 31}, {"status", "pending"},
                    {"source", "zomato"}, {"type", "delivery"}, {"payment_status", "paid"}, {"payment_method", "zomato"},
                    {"total", 684.0}, {"created_at", minutesAgo(2)}, {"customer_name", "Meera Shah"}, {"item_count", 3},
                    {"next_statuses", QJsonArray{"confirmed", "cancelled"}},
                    {"items", QJsonArray{item("Paneer Tikka", 2, 480), item("Garlic Naan", 1, 204)}}},
        QJsonObject{{"id", 1050}, {"order_number", "1050"}, {"token", 30}, {"status", "preparing"}, {"source", "online"},
                    {"type", "takeaway"}, {"payment_status", "unpaid"}, {"total", 356.5}, {"amount_due", 356.5},
                    {"can_collect_payment", true}, {"created_at", minutesAgo(14)}, {"customer_name", "Ravi"},
                    {"item_count", 2}, {"next_statuses", QJsonArray{"ready", "delivered", "cancelled"}}},
        QJsonObject{{"id", 1049}, {"order_number", "1049"}, {"token", 29}, {"status", "ready"}, {"source", "pos"},
                    {"type", "dine_in"}, {"table_name", "T4"}, {"payment_status", "paid"}, {"payment_method", "cash"},
                    {"total", 1210.0}, {"created_at", minutesAgo(38)}, {"item_count", 6},
                    {"next_statuses", QJsonArray{"delivered", "cancelled"}}},
    };
}

// The first order exists on the device alone, so it has a local_uuid and no id or next_statuses.
// The second is known to the server by its id.
QList<QJsonObject> heldRows()
{
    return {
        QJsonObject{{"local_uuid", "3f1c"}, {"is_local", true}, {"order_number", "H-0007"}, {"status", "held"},
                    {"type", "takeaway"}, {"total", 240.0}, {"created_at", minutesAgo(6)}, {"item_count", 2},
                    {"customer_name", "Kabir"}},
        QJsonObject{{"id", 1044}, {"order_number", "1044"}, {"token", 24}, {"status", "held"}, {"type", "dine_in"},
                    {"table_name", "T2"}, {"total", 515.0}, {"created_at", minutesAgo(25)}, {"item_count", 4},
                    {"next_statuses", QJsonArray{"cancelled"}}},
    };
}

QList<QJsonObject> cancelledRows()
{
    return {
        QJsonObject{{"id", 1046}, {"order_number", "1046"}, {"token", 26}, {"status", "cancelled"}, {"source", "pos"},
                    {"type", "dine_in"}, {"payment_status", "refunded"}, {"total", 320.0},
                    {"created_at", minutesAgo(50)}, {"cancel_reason", "duplicate_order"}, {"item_count", 1}},
    };
}

} // namespace

void prepareGalleryOrders(QQmlEngine &engine, const QString &scene)
{
    // Comes before the prefix test, so leaving the orders scenes frees the sheet too. Deleting
    // null does nothing.
    delete current;
    if (!scene.startsWith(QLatin1String("Orders"))) {
        engine.rootContext()->setContextProperty(QStringLiteral("ordersSheet"), nullptr);
        return;
    }
    PosOrdersSheetOptions options;
    options.preferSidePanel = scene.startsWith(QLatin1String("OrdersPanel"));
    // "Held" is tested before "Cancelled", and a name with neither opens the orders tab. The rows
    // are chosen from this result below, so tab and rows agree outside the error scenes.
    options.initialTab = scene.contains(QLatin1String("Held"))        ? QStringLiteral("held")
                         : scene.contains(QLatin1String("Cancelled")) ? QStringLiteral("cancelled")
                                                                     : QStringLiteral("orders");
    if (scene.contains(QLatin1String("Online")))
        options.initialFilter = QStringLiteral("online");
    else if (scene.contains(QLatin1String("Platform")))
        options.initialFilter = QStringLiteral("zomato");
    auto *state = new PosOrdersSheetState(galleryRegisterController(), nullptr, options);
    current = state;

    QList<QJsonObject> rows;
    QJsonObject meta;
    std::optional<QString> error;
    if (scene.contains(QLatin1String("Error"))) {
        // Rows are passed along with the error, and they are the recent ones whatever the tab.
        rows = recentRows();
        error = QStringLiteral("The server could not be reached. Check the connection and try again.");
    } else if (!scene.contains(QLatin1String("Empty"))) {
        // The filter plays no part here: an "Online" scene passes the same three recent rows as
        // one without a filter.
        rows = options.initialTab == u"held" ? heldRows() : options.initialTab == u"cancelled" ? cancelledRows() : recentRows();
        // Paging for a longer list than the rows given: 27 orders at 10 a page make 3 pages, and
        // this is the first. The other tabs, the empty scenes and the error scenes pass empty
        // paging.
        if (options.initialTab == u"orders")
            meta = QJsonObject{{"current_page", 1}, {"last_page", 3}, {"from", 1}, {"to", 10}, {"total", 27}};
    }
    state->showSnapshot(rows, meta, error);
    engine.rootContext()->setContextProperty(QStringLiteral("ordersSheet"), state);
}
