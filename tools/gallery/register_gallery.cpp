/*
 * Builds one signed-in register, with its database, sync, print queue and controller, on a
 * temporary folder and a server address that does not answer, then lends it to the QML scenes.
 * startGalleryRegister has to run first and in its given order: storage places, then the stored
 * session and menu, then the services that read them. prepareGalleryRegister runs before each
 * scene, shows or hides the services and refills the cart. The one register is shared by all
 * scenes, so whatever a scene depends on is set again each time.
 */
#include "gallery_memory_secrets.h"
#include "register_gallery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMap>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "demo_server/demo_sample_data.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/pos_catalog_layout_settings.h"
#include "providers/pos_category_bar_settings.h"
#include "providers/pos_controller.h"
#include "services/kitchen_dock_storage.h"
#include "services/offline/bootstrap_cache.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/order_sync_service.h"
#include "services/offline/pos_database.h"
#include "services/pos_api.h"
#include "services/pos_storage.h"
#include "services/pos_terminal_storage.h"
#include "services/pos_work_mode_storage.h"
#include "services/printing/queued_print_job_coordinator.h"

namespace {

// Lets plain code wait for a coroutine by running the event loop until it ends or the limit
// passes. The result is dropped and an exception counts as finished, so true means ended, not
// succeeded.
template <typename T>
bool finish(QCoro::Task<T> task, int limitMs = 15000)
{
    // Shared with the coroutine, which may still set it after a timeout, when this function has
    // already returned.
    auto done = std::make_shared<bool>(false);
    // Takes its values as parameters and captures nothing: parameters are copied into the
    // coroutine, while captures would go away with the lambda if the task outlived this call.
    auto run = [](QCoro::Task<T> inner, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
        }
        *flag = true;
    };
    run(std::move(task), done);
    QElapsedTimer timer;
    timer.start();
    // Events have to be handled here, since the timers and replies that resume the task arrive
    // through them; each round handles them for at most about 20 ms.
    while (!*done && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return *done;
}

// Holds what the register needs for the rest of the process. The plain pointers are not deleted
// here, so QML and other scenes can keep using them.
struct GalleryRegister
{
    // Declared before the database, so it would be destroyed after it and the folder would outlast
    // the open file.
    QTemporaryDir dir;
    std::unique_ptr<PosDatabase> database;
    PosApi *api = nullptr;
    ConnectivityService *connectivity = nullptr;
    OrderSyncService *sync = nullptr;
    QueuedPrintJobCoordinator *printJobs = nullptr;
    PosController *controller = nullptr;
    CartQuickPaySettings *quickPay = nullptr;
    PosCategoryBarSettings *categoryBar = nullptr;
    PosCatalogLayoutSettings *catalogLayout = nullptr;
};

// Set once, before the services are built, so a value here does not yet mean that the register is
// ready.
GalleryRegister *galleryRegister = nullptr;

// Popular items are copied from the menu in the order of the popular ids, not in menu order. An id
// that is not in the menu adds nothing.
QJsonObject cachedBootstrap()
{
    const QJsonArray categories = demo::menuCategories();
    QJsonArray popular;
    for (const qint64 id : demo::popularItemIds()) {
        for (const QJsonValue &category : categories) {
            for (const QJsonValue &item : category.toObject().value("menu_items").toArray()) {
                if (item.toObject().value("id").toInteger() == id)
                    popular.append(item);
            }
        }
    }
    return QJsonObject{
        {"restaurant", demo::restaurantJson()},
        {"branch", QJsonObject{{"id", 1}, {"name", "Main Street"}}},
        {"categories", categories},
        {"popular_items", popular},
        {"show_popular_items", true},
        {"permissions", QJsonArray{"access_pos", "access_kitchen", "view_orders", "view_reports"}},
        {"pos_terminals", demo::terminals(1)},
        {"payment_gateways", QJsonArray()},
        {"marketplace_platforms", QJsonArray{QJsonObject{{"provider", "zomato"}, {"label", "Zomato"}},
                                             QJsonObject{{"provider", "swiggy"}, {"label", "Swiggy"}}}},
    };
}

} // namespace

bool startGalleryRegister(QQmlEngine &engine)
{
    // A second call builds nothing and just reports the state again.
    if (!galleryRegister) {
        auto *g = new GalleryRegister;
        galleryRegister = g;
        // Settings, the database and secrets of this run stay in a folder of its own.
        QStandardPaths::setTestModeEnabled(true);
        // Settings objects that already exist keep their old path, so this has to come before the
        // services and storage below open theirs.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, g->dir.path());
        auto secrets = std::make_shared<GalleryMemorySecrets>();
        // The same store goes to the PosStorage below, so the session is saved where users of the
        // shared store look for it.
        SecretStore::setShared(secrets);
        g->database = std::make_unique<PosDatabase>(g->dir.filePath(QStringLiteral("pos.db")));
        // Passes a plain pointer; the register keeps ownership, and the instance has to be set
        // before the cache and the services need it.
        PosDatabase::setInstance(g->database.get());

        PosSession session;
        session.serverUrl = QStringLiteral("http://127.0.0.1:9"); // nothing answers there
        session.token = QStringLiteral("gallery");
        session.restaurantId = demo::restaurantId;
        session.branchId = 1;
        session.userId = 2;
        session.userName = QStringLiteral("Sam Rivera");
        session.hasPosPin = true;
        PosStorage storage(secrets);
        storage.saveServerUrl(session.serverUrl);
        // The results of these waits are not checked; a start that failed shows in the test at the
        // end of the function.
        finish(storage.saveSession(session));
        PosWorkModeStorage::write(1, PosWorkMode::register_);
        QJsonObject cached = cachedBootstrap();
        // The register of a branch with several terminals opens on the first.
        const QString terminal = cached.value(QStringLiteral("pos_terminals")).toArray().first().toObject()
                                     .value(QStringLiteral("code")).toString();
        // A branch without terminals gives an empty code, and then no choice is written.
        if (!terminal.isEmpty())
            PosTerminalStorage::writeTerminalCode(1, terminal);
        // Has to come before the save, or the stored copy would lack the mark that ties it to this
        // session.
        PosController::stampCacheOwner(cached, session);
        finish(BootstrapCache::save(1, cached, std::nullopt, std::nullopt));

        g->api = new PosApi();
        g->connectivity = new ConnectivityService(g->api);
        g->sync = new OrderSyncService(g->api, g->connectivity);
        g->printJobs = new QueuedPrintJobCoordinator();
        // The controller takes a callback for each loaded bootstrap; the register has no locale to
        // update, so this one ends at once.
        PosController::BootstrapCallback noLocale = [](std::optional<PosBootstrap>) -> QCoro::Task<void> { co_return; };
        g->controller = new PosController(g->api, g->connectivity, noLocale, g->printJobs, g->sync);
        g->quickPay = new CartQuickPaySettings();
        g->categoryBar = new PosCategoryBarSettings();
        g->catalogLayout = new PosCatalogLayoutSettings();
        // Connectivity gets its turn first and the controller starts after it; each wait ends
        // after 15 seconds at the latest.
        finish(g->connectivity->initialize());
        finish(g->controller->initialize());
        // The pictures show the register itself, not the printer setup offered after sign-in.
        g->controller->claimPrinterSetupForSession();
    }
    Q_UNUSED(engine);
    GalleryRegister *g = galleryRegister;
    // Needs both the ready phase and a loaded menu, because the scenes take their cart lines from
    // that menu.
    return g->controller->phase() == PosAppPhase::ready && g->controller->bootstrap();
}

void prepareGalleryRegister(QQmlEngine &engine, const QString &scene)
{
    GalleryRegister *g = galleryRegister;
    // True just when the register exists, has a menu and the scene is one of its own; the code
    // after the early return relies on it.
    const bool shown = g && g->controller->bootstrap() && scene.startsWith(QLatin1String("Register"));
    // Only the register scenes see the register; the others keep drawing without services.
    QQmlContext *context = engine.rootContext();
    // Other scenes get null under the same names, so their QML sees no service left from the last
    // picture. Ownership stays with C++, or the QML engine could delete an object that later
    // scenes still use.
    const auto expose = [context, shown](const char *name, QObject *object) {
        if (object)
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        context->setContextProperty(QString::fromLatin1(name), shown ? object : nullptr);
    };
    if (g) {
        expose("PosController", g->controller);
        expose("PrintJobCoordinator", g->printJobs);
        expose("CartQuickPaySettings", g->quickPay);
        expose("PosCategoryBarSettings", g->categoryBar);
        expose("PosCatalogLayoutSettings", g->catalogLayout);
    }
    if (!shown)
        return;
    // Set in both cases, not just for "Top", since the setting would otherwise carry over from the
    // scene before.
    g->categoryBar->setPlacement(scene.contains(QLatin1String("Top")) ? PosCategoryBarPlacement::Top
                                                                     : PosCategoryBarPlacement::Left);
    // Waits for the write, so the stored dock state is in place before the scene is drawn.
    finish(KitchenDockStorage::persistOpen(1, scene.contains(QLatin1String("Docked"))));
    PosController &c = *g->controller;
    c.clearCart();
    // Looks the item up in the loaded menu, so the line has its real name and price. An unknown id
    // adds nothing, an unknown variant leaves the line without one, and an item listed in two
    // categories would be added for each.
    const auto add = [&c](qint64 itemId, std::optional<qint64> variantId, qint64 quantity) {
        for (const MenuCategory &category : c.bootstrap()->categories) {
            for (const MenuItem &item : category.items) {
                if (item.id != itemId)
                    continue;
                CartLine line;
                line.item = item;
                for (const MenuVariant &variant : item.variants) {
                    if (variantId && variant.id == *variantId)
                        line.variant = variant;
                }
                line.quantity = quantity;
                c.addToCart(line);
            }
        }
    };
    // The quantities 1, 2 and 2 make five items on three lines.
    add(101, std::nullopt, 1);   // Tomato Bruschetta
    add(301, 3012, 2);           // Margherita, 14 inch
    add(501, 5002, 2);           // Double espresso
}

// Returns the controller as soon as it is built, even if it did not become ready, so callers that
// need the menu must check for it.
PosController *galleryRegisterController()
{
    return galleryRegister ? galleryRegister->controller : nullptr;
}
