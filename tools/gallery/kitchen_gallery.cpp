/*
 * Runs five kitchen controllers, each against a fake server of its own, so that one run can
 * picture a full, empty, failed, loading and filtered board. startGalleryKitchen() sets up the
 * servers, fills in the tickets and waits for the first loads; it has to come before
 * prepareGalleryKitchen(), which only publishes the controllers to QML for a scene. The
 * controllers live on between scenes, so their filters are set again each time. Without
 * KOVRA_GALLERY_KITCHEN_BOARD both functions are stubs.
 */
#include "kitchen_gallery.h"

#ifdef KOVRA_GALLERY_KITCHEN_BOARD

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

#include "providers/kitchen_controller.h"
#include "providers/kitchen_kot_filter_order.h"
#include "screens/kitchen/kitchen_card_host.h"
#include "services/pos_api.h"
#include "support/fake_kitchen_routes.h"
#include "utils/kitchen_board.h"

namespace {

// Status and notes are left out of the JSON when empty, so a plain line has no such key instead of
// an empty string.
QJsonObject line(qint64 id, const QString &name, int quantity, const QString &status = {},
                 const QJsonArray &modifiers = {}, const QString &notes = {})
{
    QJsonObject l{{"id", id}, {"menu_item_name", name}, {"quantity", quantity}, {"modifiers", modifiers}};
    if (!status.isEmpty())
        l["kitchen_status"] = status;
    if (!notes.isEmpty())
        l["notes"] = notes;
    return l;
}

// The order id and the ticket id differ on purpose of the data: ticket 1 is order 4001 with number
// "1041". The extra 5 seconds put the age just past the full minute, so 14 minutes ago is 845
// seconds. Keys in extra are inserted last and replace the basic ones of the same name.
QJsonObject ticket(qint64 id, const QString &status, int minutesAgo, const QJsonObject &extra, const QJsonArray &lines)
{
    QJsonObject t{{"id", 4000 + id},
                  {"kitchen_ticket_id", id},
                  {"status", status},
                  {"order_number", QStringLiteral("%1").arg(1040 + id)},
                  {"created_at", QDateTime::currentDateTime().addSecs(-60 * minutesAgo - 5).toString(Qt::ISODate)},
                  {"order_items", lines}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        t.insert(it.key(), it.value());
    return t;
}

const QJsonArray spice{QJsonObject{{"modifier_name", "Spice"}, {"option_name", "Hot"}}};

// One server with its client and controller. The controller holds a pointer to api, so it is
// declared after it: members are destroyed in reverse order and the controller goes first.
struct Kitchen
{
    FakePosServer http;
    std::shared_ptr<FakeKitchenRoutes> routes;
    PosApi api;
    std::unique_ptr<KitchenController> controller;

    // Only listens and builds the controller; nothing is loaded until run(). That gap is where the
    // sample tickets are put in.
    bool start(bool failing = false)
    {
        if (!http.listen())
            return false;
        routes = FakeKitchenRoutes::install(http);
        if (failing)
            http.setReply("GET", "/api/v1/kitchen/orders",
                          FakeReply::json(500, QJsonObject{{"message", "The kitchen board could not be loaded."}}));
        KitchenControllerTimings timings;
        // An hour is far longer than a board needs for its pictures, so no poll or delivery check
        // changes the tickets midway; the empty chime keeps the run silent.
        timings.poll = std::chrono::hours(1);
        timings.autoDeliverCheck = std::chrono::hours(1);
        timings.chime = [] {};
        controller = std::make_unique<KitchenController>(&api, nullptr, nullptr, timings);
        return true;
    }

    // True means that ensureRunning() finished within 10 seconds, not that orders arrived: the
    // failing board is run through here too.
    bool run()
    {
        PosSession session;
        session.serverUrl = http.url();
        session.token = QStringLiteral("gallery");
        session.restaurantId = 1;
        session.branchId = 1;
        KitchenTokenProvider token = []() -> QCoro::Task<QString> { co_return QStringLiteral("kitchen-token"); };
        bool done = false;
        // The lambda object is gone at the end of this statement while its coroutine may still be
        // suspended. It therefore captures nothing and takes what it needs as parameters, which
        // are kept in the coroutine's frame.
        [](KitchenController *c, KitchenTokenProvider token, PosSession session, bool *done) -> QCoro::Task<void> {
            co_await c->ensureRunning(std::move(token), std::move(session));
            *done = true;
        }(controller.get(), std::move(token), std::move(session), &done);
        QElapsedTimer timer;
        timer.start();
        // No event loop is running yet, so the requests only move forward while events are pumped
        // here.
        while (!done && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done;
    }
};

std::unique_ptr<Kitchen> board;    // the sample tickets
std::unique_ptr<Kitchen> quiet;    // no tickets at all
std::unique_ptr<Kitchen> failing;  // the board cannot be loaded
std::unique_ptr<Kitchen> starting; // never started: the first load
std::unique_ptr<Kitchen> filtered; // tickets, none of the chosen channel
KitchenKotFilterOrder *filterOrder = nullptr;

// Spreads five tickets over four statuses with differing sources, notes and line counts. Ticket 4
// has one line in each kitchen status, and was created 18 minutes ago but started only 3 minutes
// ago, so the two times can be told apart.
void fillBoard(FakeKitchenRoutes &r)
{
    r.stations = QJsonArray{QJsonObject{{"id", 3}, {"name", "Grill"}}, QJsonObject{{"id", 4}, {"name", "Tandoor"}}};
    r.put("pending", {
        ticket(1, "pending", 14, {{"token", "A12"}, {"table_name", "T4"}, {"type", "dine_in"}, {"source", "captain"},
                                  {"notes", "Guest allergic to peanuts; no garnish on the dosa, and the chutney and sambar packed apart "
                                           "for table 4's second guest"},
                                  {"kitchen_priority", 3}, {"payment_status", "unpaid"}, {"total", 640}},
               {line(11, "Masala Dosa", 2, {}, spice), line(12, "Filter Coffee", 2), line(13, "Medu Vada", 1),
                line(14, "Idli", 3), line(15, "Kesari", 1),
                line(16, "Lassi", 2, {}, {}, "No sugar: diabetic guest")}),
        ticket(2, "pending", 0, {{"type", "delivery"}, {"source", "zomato"}, {"customer_name", "Ravi Kumar"}},
               {line(21, "Paneer Tikka", 1), line(22, "Garlic Naan", 4)}),
    });
    r.put("confirmed", {
        ticket(3, "confirmed", 6, {{"token", "B07"}, {"type", "takeaway"}, {"source", "kiosk"}, {"kot_round", 2}},
               {line(31, "Veg Biryani", 1, {}, {}, "Less oil"), line(32, "Raita", 1)}),
    });
    r.put("preparing", {
        ticket(4, "preparing", 18, {{"table_name", "T9"}, {"type", "dine_in"}, {"source", "pos"},
                                    {"kitchen_name", "Grill"},
                                    {"preparing_started_at", QDateTime::currentDateTime().addSecs(-60 * 3).toString(Qt::ISODate)}},
               {line(41, "Chicken 65", 1, "ready"), line(42, "Tandoori Roti", 3, "preparing"),
                line(43, "Dal Makhani", 1, "delivered"), line(44, "Jeera Rice", 1, "pending")}),
    });
    r.put("ready", {
        ticket(5, "ready", 9, {{"token", "C21"}, {"type", "pickup"}, {"source", "online"}, {"payment_status", "paid"}},
               {line(51, "Gobi Manchurian", 1, "ready"), line(52, "Fried Rice", 2, "ready")}),
    });
}

} // namespace

bool startGalleryKitchen(QQmlEngine &engine)
{
    Q_UNUSED(engine);
    filterOrder = new KitchenKotFilterOrder(&engine);
    board = std::make_unique<Kitchen>();
    quiet = std::make_unique<Kitchen>();
    failing = std::make_unique<Kitchen>();
    starting = std::make_unique<Kitchen>();
    filtered = std::make_unique<Kitchen>();
    // Stops at the first board that cannot start; the ones after it have no controller and are
    // published as null.
    if (!board->start() || !quiet->start() || !failing->start(true) || !starting->start() || !filtered->start())
        return false;
    // The routes exist only after start(), and the tickets must be there before run() makes the
    // first load.
    fillBoard(*board->routes);
    filtered->routes->put("pending", {ticket(9, "pending", 3, {{"source", "pos"}, {"type", "dine_in"}},
                                             {line(91, "Tea", 2)})});
    // The starting board is left out so that it stays in its state before the first load.
    return board->run() && quiet->run() && failing->run() && filtered->run();
}

void prepareGalleryKitchen(QQmlEngine &engine, const QString &scene)
{
    // The register would restart a board it is given for its own (offline)
    // session, so its docked panel gets none and shows the empty board.
    const bool shown = scene.startsWith(u"Kitchen") || scene.startsWith(u"Kot");
    QQmlContext *context = engine.rootContext();
    // The controllers belong to the unique_ptrs above, so QML is told never to delete them. For
    // other scenes the name is still set, to null, which replaces what the last scene saw.
    const auto expose = [context, shown](const char *name, QObject *object) {
        if (object)
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        context->setContextProperty(QString::fromLatin1(name), shown ? object : nullptr);
    };
    expose("KitchenController", board ? board->controller.get() : nullptr);
    expose("KitchenKotFilterOrder", filterOrder);
    expose("galleryQuietKitchen", quiet ? quiet->controller.get() : nullptr);
    expose("galleryFailingKitchen", failing ? failing->controller.get() : nullptr);
    expose("galleryStartingKitchen", starting ? starting->controller.get() : nullptr);
    expose("galleryFilteredKitchen", filtered ? filtered->controller.get() : nullptr);
    // Its single ticket comes from "pos", so filtering by "kiosk" leaves tickets loaded but none
    // to show.
    if (filtered && filtered->controller)
        filtered->controller->setChannelFilter(QStringLiteral("kiosk"));
    if (!board || !board->controller)
        return;
    KitchenController *c = board->controller.get();
    // Scenes share this controller, so a filter chosen in one picture would otherwise still apply
    // in the next, and the lanes are read just below.
    c->setChannelFilter(std::nullopt);
    if (quiet && quiet->controller)
        quiet->controller->setChannelFilter(std::nullopt);
    // One flat list, lane after lane, for the scene that draws cards without a board around them.
    QVariantList entries;
    for (const KitchenLane &lane : kitchenLanesFor(c->queueRequired())) {
        for (const KitchenBoardOrder &order : c->lanes().value(lane.key))
            entries << KitchenCardHost::entryFor(order, lane);
    }
    context->setContextProperty(QStringLiteral("galleryCardEntries"), shown ? entries : QVariantList());
}

#else

// A false result only makes main() print a message; the other scenes are still rendered.
bool startGalleryKitchen(QQmlEngine &) { return false; }
void prepareGalleryKitchen(QQmlEngine &, const QString &) {}

#endif
