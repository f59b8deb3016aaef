/*
 * Puts a menu import page into the phase its scene name asks for and publishes it to QML as
 * "menuImport". Each call withdraws and disposes the former page, sets canned replies on the
 * loopback server, builds a new page state, waits for its load and any further step, and exposes
 * it last. The phase comes from the import that the capabilities reply reports as active, so the
 * page gets there through its ordinary load. Without KOVRA_GALLERY_KITCHEN_BOARD the property is
 * just null.
 */
#include "menu_import_gallery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

#include "admin_gallery.h"
#include "screens/admin/menu_import/admin_menu_import_state.h"

#ifdef KOVRA_GALLERY_KITCHEN_BOARD
#include "support/fake_pos_server.h"
#endif

namespace {

// Owns the page on show. It outlives the call that made it, because QML reads it until the next
// scene replaces it.
std::unique_ptr<AdminMenuImportScreenState> current;

// Pumps events until the condition holds or ten seconds have passed. Giving up is not reported, so
// the page is then shown as far as it got.
void waitUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

#ifdef KOVRA_GALLERY_KITCHEN_BOARD
// Values are text, price and availability included, so a row can also carry an empty price, as the
// removed one below does.
QJsonObject row(const char *category, const char *name, const char *price, const char *type)
{
    return QJsonObject{{"category_name", category}, {"item_name", name}, {"price", price}, {"item_type", type},
                       {"is_available", "1"}};
}

// Gives the import the server reports as active, or an empty object for a scene without one. Names
// are matched by substring and the first hit wins; "Publishing" and "Published" need their full
// endings, as "Publish" would match both.
QJsonObject importIn(const QString &scene)
{
    QJsonObject large = row("Mains", "Paneer tikka", "320", "veg");
    large.insert("variant_name", "Large");
    QJsonObject removed = row("Drinks", "Old lime soda", "", "veg");
    removed.insert("_delete", true);
    removed.insert("deleted", true);
    large.insert("variant_price", "320");
    QJsonObject spice = row("Mains", "Paneer tikka", "220", "veg");
    spice.insert("modifier_name", "Spice");
    spice.insert("option_name", "Extra hot");
    spice.insert("option_price_adjustment", "10");
    // A modifier the export writes on its own: no category, no item.
    const QJsonObject dips{{"modifier_name", "Dips"}, {"option_name", "Mint chutney"}, {"option_price_adjustment", "15"}};
    // One dish may take several rows: Paneer tikka appears as the plain item at 220, as the
    // variant Large at 320 and with the option Extra hot at 10 extra. The rows repeat category and
    // item name, which is what ties them together.
    const QJsonArray rows{row("Starters", "Veg spring roll", "180", "veg"), row("Starters", "Chicken 65", "260", "non_veg"),
                          row("Mains", "Paneer tikka", "220", "veg"), large, spice, row("Drinks", "Masala chai", "30", "veg"),
                          removed, dips};
    if (scene.contains(u"Reading"))
        return QJsonObject{{"id", 41}, {"status", "processing"}, {"progress", 37.6}, {"filename", "dinner-menu.pdf"}};
    if (scene.contains(u"Review"))
        return QJsonObject{{"id", 42}, {"status", "draft"}, {"filename", "dinner-menu.pdf"}, {"draft_rows", rows}};
    if (scene.contains(u"Publishing"))
        return QJsonObject{{"id", 43}, {"status", "importing"}, {"filename", "dinner-menu.pdf"}, {"draft_rows", rows}};
    // The counts stand apart from the lists: 44 rows are skipped but two are spelled out, so the
    // page has to cope with fewer details than the count says.
    if (scene.contains(u"Published"))
        return QJsonObject{{"id", 44}, {"status", "completed"}, {"filename", "dinner-menu.pdf"},
                           {"result", QJsonObject{{"created", 1}, {"updated", 1}, {"skipped", 44}, {"failed", 0},
                                                  {"updated_names", QJsonArray{"Tiramisu"}},
                                                  {"created_names", QJsonArray{"Affogato"}},
                                                  {"skipped_rows", QJsonArray{
                                                      QJsonObject{{"row", 2}, {"name", "Margherita (10 inch)"},
                                                                  {"reason", "already on the menu as in the file"}},
                                                      QJsonObject{{"row", 3}, {"name", "Espresso"},
                                                                  {"reason", "already on the menu as in the file"}}}}}}};
    // Id 45 is also written into the errors route set below, and the count of 2 matches the two
    // data lines of that CSV. Change them together.
    if (scene.contains(u"Failed"))
        return QJsonObject{{"id", 45}, {"status", "failed"}, {"filename", "menu-photo.jpg"}, {"error_count", 2}};
    return {};
}
#endif

} // namespace

void prepareGalleryMenuImport(QQmlEngine &engine, const QString &scene)
{
    // QML lets go of the page first, so no binding still reads it while it is disposed. Returning
    // early below then leaves null.
    engine.rootContext()->setContextProperty(QStringLiteral("menuImport"), nullptr);
    if (current) {
        current->dispose();
        current.reset();
    }
#ifdef KOVRA_GALLERY_KITCHEN_BOARD
    const GalleryAdminParts parts = galleryAdminParts();
    if (!scene.startsWith(u"MenuImport") || !parts.server)
        return;
    FakePosServer &server = *parts.server;
    server.setReply("POST", "/api/v1/auth/scoped-token",
                    FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"token", "gallery-admin-scope"}}}}));
    QJsonObject data{{"capabilities", QJsonObject{{"ai_assist_available", true}, {"image_import_available", true},
                                                  {"max_upload_kb", 20480}, {"pdf_max_pages", 5}}}};
    // No active import means no "active_import" key at all, which leaves the page at its start.
    const QJsonObject active = importIn(scene);
    if (!active.isEmpty())
        data.insert("active_import", active);
    server.setReply("GET", "/api/v1/admin/menu-import/capabilities", FakeReply::json(200, QJsonObject{{"data", data}}));
    // The unanswered prefix reply below also covers this path and the capabilities path. The load
    // and the error report depend on these two exact replies being the ones used.
    server.setReply("GET", "/api/v1/admin/menu-import/45/errors",
                    FakeReply::raw(200, "row,error\n3,price is missing\n7,category is missing\n", "text/csv"));
    // Status checks of the pictures never answer: the page stays in its phase.
    server.setReply("GET", "/api/v1/admin/menu-import/", FakeReply::unanswered(), FakePosServer::Match::Prefix);
    server.setReply("POST", "/api/v1/admin/menu-import",
                    FakeReply::json(503, QJsonObject{{"message", "The menu reader is busy. Try again in a minute."}}));

    MenuImportConfig config;
    // "Outlet" is tested first, so a name with both words gets the zomato config, yet it still
    // picks a file further down. With neither word the default config stays.
    if (scene.contains(u"Outlet"))
        config = MenuImportConfig::fromName(QStringLiteral("zomato"));
    else if (scene.contains(u"Upload"))
        config = MenuImportConfig::fromName(QStringLiteral("import"));
    MenuImportPlatform platform;
    // Written once per run and reused. The file holds 184320 filler bytes, well below the 20480 KB
    // limit announced above; its name and size are what matter, not its content.
    static QString samplePath;
    if (samplePath.isEmpty()) {
        samplePath = QDir::temp().filePath(QStringLiteral("dinner-menu.pdf"));
        QFile sample(samplePath);
        if (sample.open(QIODevice::WriteOnly))
            sample.write(QByteArray(180 * 1024, 'x'));
    }
    // Answers as if the user had chosen the sample file. The path is static, so the lambda reads
    // it without a capture and can be called after this function returns.
    platform.openFile = [](QString, QStringList, QStringList) -> QCoro::Task<std::optional<QString>> {
        const std::optional<QString> path = samplePath;
        co_return path;
    };
    MenuImportTimings timings;
    timings.scale = 1000; // no status check comes while the picture is taken
    current = std::make_unique<AdminMenuImportScreenState>(parts.controller, parts.api, config, platform, timings);
    AdminMenuImportScreenState *state = current.get();
    state->load();
    waitUntil([state]() { return state->loaded() && !state->busy(); });
    if (scene.contains(u"Upload")) {
        state->pickFile();
        // Not being busy may also be true before the pick has begun, so the file itself is awaited
        // too. The error report below is awaited the same way.
        waitUntil([state]() { return !state->busy() && state->hasFile(); });
    }
    if (scene.contains(u"Failed")) {
        state->viewErrors();
        waitUntil([state]() { return !state->busy() && !state->errorReport().isEmpty(); });
    }
    // current owns the state and deletes it at the next scene, so the QML engine must not.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    engine.rootContext()->setContextProperty(QStringLiteral("menuImport"), state);
#else
    Q_UNUSED(scene);
#endif
}
