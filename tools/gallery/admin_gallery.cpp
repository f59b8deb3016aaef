/*
 * Builds one back office for the whole process over a loopback server with fixed JSON replies, and
 * hands its state objects to QML as context properties. startGalleryAdmin creates the parts in
 * order of need (server, saved session, controllers, screen states) and spins the event loop while
 * each coroutine runs. The accessors lend raw pointers into that one set, and prepareGalleryAdmin
 * binds or clears the four context names for each scene. Without KOVRA_GALLERY_KITCHEN_BOARD the
 * same functions only register the QML types, report failure and return nulls.
 */
#include "admin_gallery.h"

#include <QQmlContext>
#include <QQmlEngine>

#ifdef KOVRA_GALLERY_KITCHEN_BOARD

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

#include "providers/pos_admin_controller.h"
#include "providers/pos_controller.h"
#include "screens/admin/admin_opening_hours_state.h"
#include "screens/admin/admin_qml_types.h"
#include "screens/admin/admin_shell_state.h"
#include "screens/admin/admin_time_slots_state.h"
#include "services/pos_api.h"
#include "services/pos_storage.h"
#include "services/secret_store.h"
#include "support/fake_pos_server.h"
#include "support/in_memory_secret_store.h"

namespace {

// Malformed text or a root that is not an object gives an empty object and no error, so a typo in
// a sample body shows up only as missing data.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The sign-in, bootstrap and admin replies carry their payload under "data"; the health reply goes
// out without this wrapper.
QJsonObject wrapped(const QJsonObject &data)
{
    return QJsonObject{{"data", data}};
}

// Runs a coroutine from synchronous code by spinning the event loop until it ends or ten seconds
// pass. True means only that it ended, by exception too, so callers judge success by the state the
// task leaves behind.
template <typename T>
bool finish(QCoro::Task<T> task)
{
    bool done = false;
    // The lambda has a name because a coroutine reaches its captures through the lambda object,
    // which must still exist when the body resumes.
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
        }
        // Set after the catch, so a task that throws also ends the wait at once instead of using
        // up the deadline.
        done = true;
    };
    QCoro::Task<void> running = runner();
    QDeadlineTimer deadline(10000);
    // processEvents returns as soon as nothing is pending, so this polls; the 20 ms limit keeps a
    // busy queue from delaying the two checks for long.
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done;
}

// Later members are built from raw pointers to earlier ones. Keep the declaration order: members
// are destroyed in reverse, so users go before what they use.
struct GalleryAdmin
{
    FakePosServer server;
    std::unique_ptr<PosApi> api;
    std::unique_ptr<PosController> controller;
    std::unique_ptr<PosAdminController> admin;
    std::unique_ptr<AdminShellState> shell;
    std::unique_ptr<AdminTimeSlotsState> timeSlots;
    std::unique_ptr<AdminOpeningHoursState> hours;
};

// Null until startGalleryAdmin allocates it and never deleted, so the pointers lent to QML and to
// other pictures stay valid until exit.
GalleryAdmin *gallery = nullptr;

void answerRoutes(FakePosServer &server)
{
    // One list feeds both the profile and the bootstrap reply, so the two cannot disagree about
    // what the manager may do.
    const QStringList permissions{"access_pos", "view_menu", "manage_menu", "view_tables", "manage_tables",
                                  "view_orders", "manage_orders", "manage_settings", "view_reports"};
    const QJsonObject profile{
        {"user", QJsonObject{{"id", 7}, {"name", "Maya Patel"}, {"email", "maya@example.test"}, {"has_pos_pin", true}}},
        {"restaurants", QJsonArray{QJsonObject{{"id", 1}, {"name", "Harbour Kitchen"},
                                               {"branches", QJsonArray{QJsonObject{{"id", 1}, {"name", "Main Street"}}}}}}},
        {"current_restaurant", QJsonObject{{"id", 1}}},
        {"current_branch", QJsonObject{{"id", 1}}},
        {"permissions", QJsonArray::fromStringList(permissions)}};
    const QJsonObject bootstrap{{"restaurant", QJsonObject{{"id", 1}, {"name", "Harbour Kitchen"}}},
                                {"branch", QJsonObject{{"id", 1}, {"name", "Main Street"}}},
                                {"permissions", QJsonArray::fromStringList(permissions)},
                                {"pos_terminals", QJsonArray()},
                                {"marketplace_platforms",
                                 QJsonArray{QJsonObject{{"provider", "zomato"}, {"label", "Zomato"}},
                                            QJsonObject{{"provider", "swiggy"}, {"label", "Swiggy"}},
                                            QJsonObject{{"provider", "magicpin"}, {"label", "magicpin"}}}},
                                {"payment_gateways", QJsonArray{QJsonObject{{"slug", "phonepe"}, {"label", "PhonePe"}}}}};
    server.setReply("GET", "/api/v1/auth/me", FakeReply::json(200, wrapped(profile)));
    server.setReply("GET", "/api/v1/pos/bootstrap", FakeReply::json(200, wrapped(bootstrap)));
    server.setReply("GET", "/api/v1/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    // The sample covers the odd cases: T4 has no capacity, Terrace has no tables and Bar 1 belongs
    // to no area. The flat "tables" list repeats all five ids, with the shorter name T3 for table
    // 13.
    server.setReply("GET", "/api/v1/pos/admin/tables", FakeReply::json(200, wrapped(parse(R"({
        "table_areas":[
          {"id":1,"name":"Dining room","tables":[
            {"id":11,"name":"T1","table_area_id":1,"capacity":2,"status":"available"},
            {"id":12,"name":"T2","table_area_id":1,"capacity":4,"status":"occupied"},
            {"id":13,"name":"T3 by the window","table_area_id":1,"capacity":6,"status":"reserved"},
            {"id":14,"name":"T4","table_area_id":1,"status":"cleaning"}]},
          {"id":2,"name":"Terrace","tables":[]}],
        "tables_without_area":[{"id":20,"name":"Bar 1","capacity":1,"status":"available"}],
        "tables":[{"id":11,"name":"T1"},{"id":12,"name":"T2"},{"id":13,"name":"T3"},{"id":14,"name":"T4"},{"id":20,"name":"Bar 1"}]})"))));
    // Late night ends at 02:00, before its own start of 22:00, so it runs past midnight. Breakfast
    // has no day list, and Holiday brunch is switched off.
    server.setReply("GET", "/api/v1/pos/admin/menu", FakeReply::json(200, wrapped(parse(R"({"categories":[],"time_slots":[
        {"id":1,"name":"Breakfast","start_time":"07:00","end_time":"11:00","is_live":true},
        {"id":2,"name":"Lunch","start_time":"11:30","end_time":"15:30","days_of_week":[1,2,3,4,5]},
        {"id":3,"name":"Late night","start_time":"22:00","end_time":"02:00","days_of_week":[5,6]},
        {"id":4,"name":"Holiday brunch","start_time":"10:00","end_time":"14:00","days_of_week":[0],"is_active":false}],
        "modifiers":[]})"))));
    // Friday has two ranges with a gap from 15:00 to 17:00, Sunday has an empty list, and some
    // ranges end at 24:00 instead of 00:00.
    server.setReply("GET", "/api/v1/pos/admin/opening-hours", FakeReply::json(200, wrapped(parse(R"({
        "accept_online_orders":true,
        "opening_hours":{"enabled":true,"timezone":"America/New_York","closed_message":"Back at 11 tomorrow.",
          "schedule":{"mon":["11:00-22:00"],"tue":["11:00-22:00"],"wed":["11:00-22:00"],"thu":["11:00-22:00"],
                      "fri":["11:00-15:00","17:00-24:00"],"sat":["10:00-24:00"],"sun":[]}},
        "guest_ordering":{"open":false,"offline_reason":"outside_hours","next_opens_label":"tomorrow at 11:00 AM"},
        "timezones":["America/New_York","America/Chicago","UTC"]})"))));
}

} // namespace

// Blocks until the whole back office is built. True needs a tables payload and at least one time
// slot; the opening hours load is not part of that test.
bool startGalleryAdmin(QQmlEngine &engine)
{
    Q_UNUSED(engine);
    // Registered ahead of the early returns, so the types exist for QML even when the server
    // cannot listen.
    registerAdminQmlTypes();
    gallery = new GalleryAdmin;
    // Listening comes first because the server's url goes into the session below.
    if (!gallery->server.listen())
        return false;
    answerRoutes(gallery->server);
    // The manager's session lives in a store of its own; the register pictures keep theirs.
    const std::shared_ptr<SecretStore> previous = SecretStore::shared();
    auto secrets = std::make_shared<InMemorySecretStore>();
    SecretStore::setShared(secrets);
    // Restaurant 1, branch 1 and user 7 are the same ids that the profile reply in answerRoutes
    // gives.
    PosSession session;
    session.serverUrl = gallery->server.url();
    session.token = QStringLiteral("gallery-admin");
    session.restaurantId = 1;
    session.branchId = 1;
    session.userId = 7;
    session.userName = QStringLiteral("Maya Patel");
    session.hasPosPin = true;
    PosStorage storage(secrets);
    storage.saveServerUrl(session.serverUrl);
    // The controller is never handed this session directly, so it has to be in the store before
    // initialize runs.
    finish(storage.saveSession(session));
    gallery->api = std::make_unique<PosApi>();
    // A callback that does nothing; co_return is what makes the lambda a coroutine, as its Task
    // return type requires.
    PosController::BootstrapCallback none = [](std::optional<PosBootstrap>) -> QCoro::Task<void> { co_return; };
    gallery->controller = std::make_unique<PosController>(gallery->api.get(), nullptr, none, nullptr, nullptr);
    finish(gallery->controller->initialize());
    // Put back before the session check, so a failed sign-in does not leave the manager's store
    // shared with the register pictures.
    SecretStore::setShared(previous);
    if (!gallery->controller->session())
        return false;
    gallery->admin = std::make_unique<PosAdminController>(gallery->api.get(), gallery->controller.get());
    // Tables and menu are awaited before the screen states are built on this controller. The time
    // slots travel in the menu reply, so the return value depends on both loads.
    finish(gallery->admin->loadTables());
    finish(gallery->admin->loadMenu());
    gallery->shell = std::make_unique<AdminShellState>(gallery->admin.get(), gallery->controller.get());
    gallery->timeSlots = std::make_unique<AdminTimeSlotsState>(gallery->admin.get());
    gallery->hours = std::make_unique<AdminOpeningHoursState>(gallery->controller.get(), gallery->api.get());
    finish(gallery->hours->loadAsync());
    return gallery->admin->tablesPayload().has_value() && !gallery->admin->timeSlots().isEmpty();
}

FakePosServer *galleryAdminServer()
{
    return gallery ? &gallery->server : nullptr;
}

PosApi *galleryAdminApi()
{
    return gallery ? gallery->api.get() : nullptr;
}

// Null unless initialize left a session, which makes it the test for whether other pictures can
// use the back office.
PosController *galleryAdminController()
{
    return gallery && gallery->controller && gallery->controller->session() ? gallery->controller.get() : nullptr;
}

GalleryAdminParts galleryAdminParts()
{
    if (!gallery || !gallery->controller)
        return {};
    return GalleryAdminParts{&gallery->server, gallery->controller.get(), gallery->api.get()};
}

// Scenes outside the "Admin" family get nulls, so nothing from the previous scene lingers. The
// prefix also matches "AdminOrder" scenes, which therefore receive these four objects as well.
void prepareGalleryAdmin(QQmlEngine &engine, const QString &scene)
{
    const bool shown = scene.startsWith(u"Admin") && gallery;
    QQmlContext *context = engine.rootContext();
    // The objects belong to C++ smart pointers, so they are marked as C++ owned to keep the QML
    // garbage collector from deleting them.
    const auto expose = [context, shown](const char *name, QObject *object) {
        if (object)
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        context->setContextProperty(QString::fromLatin1(name), shown ? object : nullptr);
    };
    expose("adminShell", gallery ? gallery->shell.get() : nullptr);
    expose("adminTables", gallery ? gallery->shell->tablesStateObject() : nullptr);
    expose("adminSlots", gallery ? gallery->timeSlots.get() : nullptr);
    expose("adminHours", gallery ? gallery->hours.get() : nullptr);
    if (shown) {
        // One shell serves every scene, so a tile opened for an earlier picture is left before the
        // next one is chosen.
        gallery->shell->back();
        if (scene.contains(u"Tables"))
            gallery->shell->openTile(QStringLiteral("tables"));
    }
}

#else

#include "screens/admin/admin_qml_types.h"

bool startGalleryAdmin(QQmlEngine &)
{
    registerAdminQmlTypes();
    return false;
}

FakePosServer *galleryAdminServer()
{
    return nullptr;
}

PosApi *galleryAdminApi()
{
    return nullptr;
}

PosController *galleryAdminController()
{
    return nullptr;
}

GalleryAdminParts galleryAdminParts()
{
    return {};
}

// The names are defined as null because QML raises a ReferenceError for an undefined name, while a
// null one can be tested.
void prepareGalleryAdmin(QQmlEngine &engine, const QString &)
{
    for (const char *name : {"adminShell", "adminTables", "adminSlots", "adminHours"})
        engine.rootContext()->setContextProperty(QString::fromLatin1(name), nullptr);
}

#endif
