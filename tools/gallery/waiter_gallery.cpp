/*
 * A real PosController runs here against a local HTTP server with canned replies, so the waiter
 * screens show a signed-in waiter with a busy floor. startGalleryWaiter has to run first: it
 * registers the replies, stores a session, starts the controller and loads the floor, all kept in
 * waiterRig. prepareGalleryWaiter then reuses that controller for each scene, empties its cart and
 * fills it again as the scene needs. Without KOVRA_GALLERY_KITCHEN_BOARD, starting reports false
 * and preparing just clears the scene properties.
 */
#include "waiter_gallery.h"

#include <QQmlContext>
#include <QQmlEngine>

#ifdef KOVRA_GALLERY_KITCHEN_BOARD

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

#include "demo_server/demo_sample_data.h"
#include "providers/pos_controller.h"
#include "screens/waiter/waiter_order_entry_state.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/local_held_order_store.h"
#include "services/pos_api.h"
#include "services/pos_storage.h"
#include "services/pos_work_mode_storage.h"
#include "services/secret_store.h"
#include "support/fake_pos_server.h"

namespace {

// Five seconds are added to the whole minutes: ago(24) lies 1445 seconds back, so a count of full
// minutes reads 24 and stays there for almost another minute. The text is local time without an
// offset.
QString ago(int minutes)
{
    return QDateTime::currentDateTime().addSecs(-60 * minutes - 5).toString(Qt::ISODate);
}

// line_total is derived from the unit price, so two at 9.5 give 19.0. Callers that leave the price
// out get 12.0 per unit.
QJsonObject line(qint64 id, const char *name, int quantity, const char *status, qint64 ticket, int round,
                 const char *station = "", double price = 12.0)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"quantity", quantity},
                       {"line_total", price * quantity},
                       {"kitchen_status", status},
                       {"kitchen_ticket_id", ticket},
                       {"kot_round", round},
                       {"kitchen_station_name", station}};
}

// A ticket held at the table, never sent: its lines have no kitchen ticket.
QJsonObject heldOrder()
{
    QJsonObject wrap = line(31, "Chicken Wrap", 2, "pending", 0, 1, "", 9.5);
    // line() writes a ticket id of 0; removing the key makes it absent instead of zero.
    wrap.remove("kitchen_ticket_id");
    wrap.insert("variant_name", "Large");
    wrap.insert("modifiers", QJsonArray{QJsonObject{{"modifier_id", 506}, {"name", "Extra cheese"}}});
    wrap.insert("notes", "No onion");
    // The sums fit together: 19.0 + 1.9 service charge + 1.05 tax = 21.95. The age of 60 × 24 × 9
    // minutes is nine days.
    return QJsonObject{{"id", 1204}, {"table_id", 103}, {"table_name", "T3"}, {"order_number", "1204"},
                       {"token", "8"}, {"status", "held"}, {"user_id", 2}, {"created_at", ago(60 * 24 * 9)},
                       {"subtotal", 19.0}, {"service_charge", 1.9}, {"tax", 1.05}, {"total", 21.95},
                       {"item_count", 2}, {"items", QJsonArray{wrap}}};
}

// Times are counted from the moment of the call, so the server's reply, built once at start, and
// the list given to each scene can differ slightly in created_at. On T4 the tax is included in the
// total: 108 × 18 / 118 = 16.47. On T2 five units at 12.0 make the subtotal of 60.
QJsonArray floorOrders()
{
    return QJsonArray{
        QJsonObject{{"id", 1201}, {"table_id", 102}, {"table_name", "T2"}, {"order_number", "1201"}, {"token", "14"},
                    {"status", "preparing"}, {"user_id", 2}, {"captain_name", "Sam Rivera"}, {"created_at", ago(24)},
                    {"subtotal", 60.00}, {"total", 58.40}, {"amount_due", 58.40}, {"item_count", 5},
                    {"items", QJsonArray{line(1, "Margherita Pizza", 1, "ready", 71, 1, "Oven"),
                                         line(2, "Caesar Salad", 2, "ready", 71, 1),
                                         line(3, "Grilled Salmon", 1, "preparing", 72, 2, "Grill"),
                                         line(4, "Lemonade", 1, "served", 70, 1)}}},
        QJsonObject{{"id", 1198}, {"table_id", 104}, {"table_name", "T4"}, {"order_number", "1198"}, {"token", "11"},
                    {"status", "served"}, {"bill_requested", true}, {"captain_name", "Priya Nair"},
                    {"created_at", ago(70)}, {"subtotal", 118}, {"total", 108}, {"tax", 16.47}, {"item_count", 3},
                    {"tax_breakdown", QJsonArray{QJsonObject{{"included", true}, {"rate", 18}}}},
                    {"bill_request", QJsonObject{{"is_split", true}, {"mode", "equal"}, {"parts", 3},
                                                 {"note", "Guest A pays drinks"}}},
                    {"items", QJsonArray{line(11, "Ribeye Steak", 1, "served", 60, 1, "", 70),
                                         line(12, "Truffle Fries", 2, "served", 60, 1, "", 24)}}},
        QJsonObject{{"id", 1190}, {"table_id", 105}, {"table_name", "Patio 1"}, {"order_number", "1190"},
                    {"status", "delivered"}, {"user_id", 2}, {"created_at", ago(95)}, {"total", 32.00},
                    {"item_count", 2}, {"items", QJsonArray{line(21, "Espresso", 2, "served", 55, 1)}}},
        heldOrder(),
    };
}

// Statuses are dealt out by position in the demo table list and start again after eight, so a
// change in the order of that list moves them to other tables.
QJsonArray floorTables()
{
    QJsonArray out;
    const char *statuses[] = {"available", "occupied", "reserved", "occupied", "occupied", "cleaning", "occupied",
                              "available"};
    int i = 0;
    for (const QJsonValue &value : demo::tables(1)) {
        QJsonObject table = value.toObject();
        table.insert("status", statuses[i++ % 8]);
        out.append(table);
    }
    return out;
}

// The controller holds pointers to api and connectivity, and connectivity one to api. Members are
// destroyed in reverse order, so the users go before what they use; keep this order.
struct Waiter
{
    FakePosServer http;
    PosApi api;
    std::unique_ptr<ConnectivityService> connectivity;
    std::unique_ptr<PosController> controller;
};

// Lives on between scenes, so the server and the controller are set up once for the whole run.
std::unique_ptr<Waiter> waiterRig;

// Runs the event loop until the task ends or ten seconds have passed. True means that the task
// ended, even by an exception, which is swallowed; callers check the outcome through the
// controller's bootstrap and phase instead.
template <typename T>
bool finish(QCoro::Task<T> task)
{
    bool done = false;
    // Task and flag are passed as parameters because the lambda is a temporary: parameters are
    // kept in the coroutine's frame, while captures would be gone after this statement.
    [](QCoro::Task<T> t, bool *done) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
        *done = true;
    }(std::move(task), &done);
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done;
}

} // namespace

bool startGalleryWaiter(QQmlEngine &)
{
    // A second call does not start again but reports how the first one ended. If listening failed,
    // the rig exists without a controller, and the answer stays false.
    if (waiterRig)
        return waiterRig->controller && waiterRig->controller->phase() == PosAppPhase::ready;
    waiterRig = std::make_unique<Waiter>();
    Waiter &w = *waiterRig;
    if (!w.http.listen())
        return false;
    // The same rights go into both the sign-in reply and the bootstrap reply, so the two agree.
    const QStringList rights{"access_pos", "access_pos_captain", "view_orders"};
    const QJsonObject branch{{"id", 1}, {"name", "Downtown"}};
    w.http.setReply("GET", "/api/v1/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    w.http.setReply("GET", "/api/v1/auth/me", FakeReply::json(200, QJsonObject{{"data", QJsonObject{
        {"user", QJsonObject{{"id", 2}, {"name", "Sam Rivera"}, {"email", "sam@example.test"}, {"has_pos_pin", true}}},
        {"restaurants", QJsonArray{QJsonObject{{"id", demo::restaurantId}, {"name", demo::restaurantName()},
                                               {"branches", QJsonArray{branch}}}}},
        {"current_restaurant", QJsonObject{{"id", demo::restaurantId}}},
        {"current_branch", QJsonObject{{"id", 1}}},
        {"permissions", QJsonArray::fromStringList(rights)}}}}));
    w.http.setReply("GET", "/api/v1/pos/bootstrap", FakeReply::json(200, QJsonObject{{"data", QJsonObject{
        {"restaurant", demo::restaurantJson()}, {"branch", branch}, {"permissions", QJsonArray::fromStringList(rights)},
        {"categories", demo::menuCategories()}, {"pos_terminals", QJsonArray()}}}}));
    w.http.setReply("GET", "/api/v1/pos/tables", FakeReply::json(200, QJsonObject{{"data", QJsonObject{
        {"tables", floorTables()}, {"table_areas", demo::tableAreas(1)}}}}));
    // The prefix "/media/demo/" is 12 characters long, and chopped(4) drops an ending such as
    // ".svg": "/media/demo/tea.svg" asks for "tea". A name without a picture gets a 404.
    w.http.setHandler("GET", "/media/demo/", [](const RecordedRequest &request) {
        const QByteArray svg = demo::mediaSvg(QString::fromUtf8(request.path.mid(12).chopped(4)));
        return svg.isEmpty() ? FakeReply::json(404, QJsonObject{}) : FakeReply::raw(200, svg, "image/svg+xml");
    }, FakePosServer::Match::Prefix);
    w.http.setReply("GET", "/api/v1/pos/floor-orders", FakeReply::json(200, QJsonObject{{"orders", floorOrders()}}));
    // T2's ticket as the part-paid scene opens it to add a round.
    w.http.setReply("GET", "/api/v1/pos/orders/1201", FakeReply::json(200, QJsonObject{{"data", QJsonObject{
        {"order", QJsonObject{{"id", 1201}, {"order_number", "1201"}, {"token", "14"}, {"amount_paid", 20},
                              {"payment_status", "partial"}}},
        {"form", QJsonObject{{"type", "dine_in"}, {"table_id", 102}}},
        {"cart", QJsonArray{QJsonObject{{"menu_item_id", 0}, {"menu_item_name", "Margherita Pizza"}, {"quantity", 1},
                                        {"unit_price", 12}},
                            QJsonObject{{"menu_item_id", 0}, {"menu_item_name", "Caesar Salad"}, {"quantity", 2},
                                        {"unit_price", 9.5}}}}}}}));
    // The round that the sent-round scene sends.
    w.http.setReply("POST", "/api/v1/pos/orders/send-to-kitchen", FakeReply::json(201, QJsonObject{{"order", QJsonObject{
        {"id", 1210}, {"order_number", "1210"}, {"token", "15"}, {"table_id", 101}, {"status", "confirmed"}}}}));

    // These ids have to match the replies above: user 2 is the signed-in user and the user_id on
    // several tickets, and branch 1 is the branch in the replies.
    PosSession session;
    session.serverUrl = w.http.url();
    session.token = QStringLiteral("gallery-waiter");
    session.restaurantId = demo::restaurantId;
    session.branchId = 1;
    session.userId = 2;
    session.userName = QStringLiteral("Sam Rivera");
    session.hasPosPin = true;
    // The controller's constructor is given neither the session nor the work mode, so both are
    // stored before it is initialised.
    PosStorage storage(SecretStore::shared());
    storage.saveServerUrl(session.serverUrl);
    finish(storage.saveSession(session));
    PosWorkModeStorage::write(1, PosWorkMode::waiter);

    w.connectivity = std::make_unique<ConnectivityService>(&w.api);
    // The bootstrap callback does nothing here, since the gallery has no work to do at that point.
    PosController::BootstrapCallback noLocale = [](std::optional<PosBootstrap>) -> QCoro::Task<void> { co_return; };
    w.controller = std::make_unique<PosController>(&w.api, w.connectivity.get(), noLocale, nullptr, nullptr);
    finish(w.connectivity->initialize());
    // The address is set before the check, so that connectivity is tested against the local
    // server.
    w.connectivity->updateServerUrl(w.http.url());
    finish(w.connectivity->checkConnectivity());
    finish(w.controller->initialize());
    w.controller->claimPrinterSetupForSession();
    // The loops below read the categories from the bootstrap, so there is no going on without it.
    if (!w.controller->bootstrap())
        return false;
    // P3's round was held on this device while the server could not be reached.
    QList<CartLine> held;
    for (const MenuCategory &category : w.controller->bootstrap()->categories) {
        for (const MenuItem &item : category.items) {
            if (held.size() < 2 && !item.hasOptions() && item.isAvailable) {
                CartLine l;
                l.item = item;
                // The size is read before the line is appended, so the first item gets quantity 2
                // and the second gets 1. Items with options are passed over, as they would need
                // choices made first.
                l.quantity = 2 - held.size();
                held.append(l);
            }
        }
    }
    LocalHeldOrderExtras extras;
    extras.tableId = 108;
    finish(LocalHeldOrderStore::create(1, held, QStringLiteral("dine_in"), extras));
    // The held order is already stored on the device when the floor is loaded here.
    finish(w.controller->refreshWaiterFloor());
    return w.controller->phase() == PosAppPhase::ready;
}

void prepareGalleryWaiter(QQmlEngine &engine, const QString &scene)
{
    QQmlContext *context = engine.rootContext();
    // Without a started rig, even "Waiter…" scenes take the path that clears the properties.
    const bool shown = waiterRig && waiterRig->controller && scene.startsWith(QLatin1String("Waiter"));
    context->setContextProperty(QStringLiteral("waiterPreview"), QVariant());
    // Only the two waiter properties are cleared; PosController keeps whatever value it had.
    if (!shown) {
        context->setContextProperty(QStringLiteral("waiterOrders"), QVariant());
        return;
    }
    PosController *c = waiterRig->controller.get();
    context->setContextProperty(QStringLiteral("PosController"), c);
    context->setContextProperty(QStringLiteral("waiterOrders"), floorOrders().toVariantList());
    // The controller is shared between scenes, so lines left by the last one must go before new
    // ones are added.
    c->clearCart();
    // This test has to come before the prefix test below, which "WaiterOrderEntryPartPaid" would
    // also pass.
    if (scene == QLatin1String("WaiterOrderEntryPartPaid") || scene == QLatin1String("WaiterPreviewPartPaid")) {
        // Order 1201 sits on table 102 and has its own reply on the server, with 20 already paid.
        // Waiting here lets the session open before the cart is touched.
        finish(c->beginWaiterAppendSession(102, std::nullopt, 1201, 4));
        for (const MenuCategory &category : c->bootstrap()->categories) {
            for (const MenuItem &item : category.items) {
                // The empty-cart test doubles as the stop condition: after the first suitable item
                // is added, the rest are skipped, so the new round has one line.
                if (c->cart().isEmpty() && !item.hasOptions() && item.isAvailable) {
                    CartLine l;
                    l.item = item;
                    c->addToCart(l);
                }
            }
        }
        // The order entry variant leaves waiterPreview cleared, as set at the top.
        if (scene == QLatin1String("WaiterPreviewPartPaid"))
            context->setContextProperty(QStringLiteral("waiterPreview"), WaiterOrderEntryState::previewData(*c));
    } else if (scene.startsWith(QLatin1String("WaiterOrderEntry")) || scene == QLatin1String("WaiterPreview")) {
        c->startWaiterTableSession(101, 4);
        int added = 0;
        for (const MenuCategory &category : c->bootstrap()->categories) {
            for (const MenuItem &item : category.items) {
                // Takes the first three suitable items with quantities 1, 2 and 3, six units in
                // all, or fewer if the menu has fewer such items.
                if (added < 3 && !item.hasOptions() && item.isAvailable) {
                    CartLine l;
                    l.item = item;
                    l.quantity = added + 1;
                    c->addToCart(l);
                    ++added;
                }
            }
        }
        // The preview data is built after the cart is filled, so it includes the lines just added.
        // Order entry scenes get it here too, unlike the part-paid one.
        context->setContextProperty(QStringLiteral("waiterPreview"), WaiterOrderEntryState::previewData(*c));
    }
}

#else

// False tells the caller that no waiter controller is available in this build.
bool startGalleryWaiter(QQmlEngine &)
{
    return false;
}

// Both names are still set, so QML that reads them finds an undefined value instead of raising a
// reference error.
void prepareGalleryWaiter(QQmlEngine &engine, const QString &)
{
    engine.rootContext()->setContextProperty(QStringLiteral("waiterOrders"), QVariant());
    engine.rootContext()->setContextProperty(QStringLiteral("waiterPreview"), QVariant());
}

#endif
