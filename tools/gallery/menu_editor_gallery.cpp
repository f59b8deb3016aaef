/*
 * Builds one set of menu editor states from a fixed sample menu and lends them to QML as context
 * properties. The start step points the fake server's menu route at a canned reply, loads a
 * controller through it, then builds screens, forms and camera dialogs and brings some into a
 * particular state, such as a refused save. The prepare step builds nothing: it publishes those
 * objects for a menu scene and nulls the names otherwise, so start has to run first. Without
 * KOVRA_GALLERY_KITCHEN_BOARD, start returns false and the names are set to null.
 */
#include "menu_editor_gallery.h"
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
#include "screens/admin/admin_menu_edit_form.h"
#include "screens/admin/admin_menu_photos.h"
#include "screens/admin/admin_menu_reorder_state.h"
#include "screens/admin/admin_menu_screen_state.h"
#include "screens/admin/admin_modifiers_state.h"
#include "screens/admin/admin_photo_camera.h"
#include "screens/admin/admin_qml_types.h"
#include "services/pos_api.h"
#include "support/fake_pos_server.h"

namespace {

// Wraps the text in the "data" envelope of the menu route. Text that does not parse gives an empty
// object under "data" instead of an error, so a typo in the sample shows up as an empty menu.
QJsonObject menuReply(const char *text)
{
    return QJsonObject{{"data", QJsonDocument::fromJson(QByteArray(text)).object()}};
}

// Runs a load to its end (the gallery has no event loop of its own).
void settleLoad(PosAdminController &admin)
{
    bool done = false;
    // The lambda has a name because a coroutine lambda reads its captures through the closure
    // object, which must still exist when loadMenu() resumes it. A temporary closure would be gone
    // by then.
    auto runner = [&]() -> QCoro::Task<void> {
        co_await admin.loadMenu();
        done = true;
    };
    QCoro::Task<void> running = runner();
    // Ten seconds at most, so a load that gets no answer cannot hang the gallery. Running out of
    // time is not reported here; the caller sees it as a controller without categories.
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The code below picks from this menu by position and by id, so keep both when editing it:
// items[1] of the first category is Filter coffee, modifiers[0] is Size, modifiers[1] is Add-ons,
// category 2 is Mains, and Gulab jamun is the name the duplicate form repeats.
const char *menuText = R"({
  "categories":[
    {"id":1,"name":"Hot drinks","description":"Teas and coffees","items":[
      {"id":10,"name":"Masala chai","price":3.5,"item_type":"veg","time_slot_ids":[1]},
      {"id":11,"name":"Filter coffee","price":4,"item_type":"veg","modifier_ids":[5],
       "variants":[{"id":111,"name":"Small","price":3},{"id":112,"name":"Large","price":4.5}]},
      {"id":12,"name":"Kashmiri kahwa","price":4.5,"is_available":false}]},
    {"id":2,"name":"Mains","items":[
      {"id":20,"name":"Chicken biryani","price":14,"item_type":"non-veg","time_slot_ids":[2]},
      {"id":21,"name":"Paneer butter masala","price":12.5,"item_type":"veg"}]},
    {"id":3,"name":"Desserts","is_active":false,"items":[{"id":30,"name":"Gulab jamun","price":5}]},
    {"id":4,"name":"Specials","items":[]}],
  "time_slots":[{"id":1,"name":"Breakfast","start_time":"07:00","end_time":"11:00","is_live":true},
                {"id":2,"name":"Dinner","start_time":"18:00","end_time":"23:00","days_of_week":[5,6]}],
  "modifiers":[
    {"id":5,"name":"Size","is_required":true,"min_selections":1,"max_selections":1,
     "options":[{"id":51,"name":"Small"},{"id":52,"name":"Large","price_adjustment":1.5}]},
    {"id":6,"name":"Add-ons","options":[{"id":61,"name":"Extra cheese","price_adjustment":1},
      {"id":62,"name":"Jalapeños","price_adjustment":0.5,"is_available":false},{"id":63,"name":"Olives"},
      {"id":64,"name":"Mushrooms"},{"id":65,"name":"Onion"},{"id":66,"name":"Corn"},{"id":67,"name":"Basil"},{"id":68,"name":"Chilli"}]},
    {"id":7,"name":"Spice level","min_selections":0,"max_selections":3,"options":[{"id":71,"name":"Mild","price_adjustment":-0.5}]}]})";

// A webcam that is open and shows nothing: the dialog's live state.
class StillCamera : public MenuCameraController
{
public:
    // No session means no live image to draw, so the picture comes out the same on a machine with
    // or without a webcam.
    QObject *previewSession() const override { return nullptr; }
    QCoro::Task<PosMemoryFile> capture() override { co_return PosMemoryFile{}; }
    QCoro::Task<void> release() override { co_return; }
};

// Offers two names, so the dialog has a choice of cameras. Opening ignores the index and gives a
// new StillCamera, and neither call suspends.
class TwoCameras : public MenuCameraSource
{
public:
    QCoro::Task<QStringList> cameras() override { co_return QStringList{"Front", "USB"}; }
    QCoro::Task<std::shared_ptr<MenuCameraController>> open(int) override
    {
        co_return std::make_shared<StillCamera>();
    }
};

// Members are destroyed in reverse order, so the two controllers stay first: the screens and item
// forms below are built on raw pointers to them.
struct GalleryMenu
{
    std::unique_ptr<PosAdminController> admin;
    // A second controller, because the empty guide and the full editor need different menus at the
    // same time.
    std::unique_ptr<PosAdminController> emptyAdmin;
    std::unique_ptr<AdminMenuScreenState> editor;
    std::unique_ptr<AdminMenuScreenState> empty;
    std::unique_ptr<AdminModifiersState> modifiers;
    std::unique_ptr<AdminMenuReorderState> reorder;
    std::unique_ptr<AdminMenuEditForm> itemForm;
    std::unique_ptr<AdminMenuEditForm> categoryForm;
    std::unique_ptr<AdminMenuEditForm> sameNameForm;
    std::unique_ptr<AdminModifierEditForm> modifierForm;
    std::unique_ptr<AdminModifierEditForm> modifierFailedForm;
    std::unique_ptr<AdminPhotoCameraState> camera;
    std::unique_ptr<AdminPhotoCameraState> cameraLive;
};

// Null until startGalleryMenuEditor has found its server, api and controller;
// prepareGalleryMenuEditor takes null as nothing to show.
GalleryMenu *gallery = nullptr;

QByteArray samplePhoto()
{
    QImage image(640, 480, QImage::Format_RGB32);
    // A plain gradient that needs no image file. Red falls from 200 to 81 (479 / 4 is 119) and
    // green rises from 120 to 199 (639 / 8 is 79), so both stay inside 0 to 255 at this size; a
    // much larger image would need other divisors.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(200 - y / 4, 120 + x / 8, 60));
    return admin_photos::pictureFile(image, QStringLiteral("sample")).bytes;
}

} // namespace

// Loads the sample menu, then the empty one, then puts the sample back on the route. The order
// matters because both controllers ask the same route and share one static cache.
bool startGalleryMenuEditor(QQmlEngine &engine)
{
    Q_UNUSED(engine);
    FakePosServer *server = galleryAdminServer();
    PosApi *api = galleryAdminApi();
    PosController *pos = galleryAdminController();
    if (!server || !api || !pos)
        return false;
    gallery = new GalleryMenu;
    // The back office's own pictures keep the menu route they had.
    const QByteArray route = "/api/v1/pos/admin/menu";
    // The reset belongs to the class, not to one controller, so it is repeated before the empty
    // load too. Otherwise a menu cached by an earlier load could answer in place of the route.
    PosAdminController::resetMenuCacheForTesting();
    server->setReply("GET", route, FakeReply::json(200, menuReply(menuText)));
    gallery->admin = std::make_unique<PosAdminController>(api, pos);
    settleLoad(*gallery->admin);
    gallery->editor = std::make_unique<AdminMenuScreenState>(gallery->admin.get());
    gallery->modifiers = std::make_unique<AdminModifiersState>(gallery->admin.get());
    gallery->reorder = std::make_unique<AdminMenuReorderState>(gallery->admin.get());
    // One category is moved in advance, so the picture shows a changed order and not the loaded
    // one.
    gallery->reorder->moveCategory(3, 0);
    // The guide: a menu without items.
    PosAdminController::resetMenuCacheForTesting();
    server->setReply("GET", route, FakeReply::json(200, menuReply(R"({"categories":[],"time_slots":[],"modifiers":[]})")));
    gallery->emptyAdmin = std::make_unique<PosAdminController>(api, pos);
    settleLoad(*gallery->emptyAdmin);
    PosAdminController::resetMenuCacheForTesting();
    gallery->empty = std::make_unique<AdminMenuScreenState>(gallery->emptyAdmin.get());
    // The screen's own first load, while the route still answers the empty
    // menu: the scene's start is then a no-op and the guide stays.
    gallery->empty->start();
    settleLoad(*gallery->emptyAdmin);
    // The sample menu goes back on the route, so a later load by the full editor does not come
    // back empty.
    server->setReply("GET", route, FakeReply::json(200, menuReply(menuText)));

    // Parsed straight from the same text, so the forms below get the ids the controller loaded.
    // The envelope is taken off here because fromJson wants the menu itself.
    const AdminMenuPayload payload = AdminMenuPayload::fromJson(menuReply(menuText).value("data").toObject());
    AdminMenuItemEditRequest request;
    request.categories = payload.categories;
    request.modifiers = payload.modifiers;
    request.timeSlots = payload.timeSlots;
    request.slotsAllowed = request.modifiersAllowed = true;
    // Filter coffee, the sample item that has both variants and a modifier, so those parts of the
    // form have something to show.
    request.item = payload.categories[0].items[1];
    gallery->itemForm = std::make_unique<AdminMenuEditForm>(gallery->admin.get(), request);
    gallery->categoryForm = std::make_unique<AdminMenuEditForm>(gallery->admin.get(), true, std::nullopt, payload.timeSlots);
    AdminMenuPhotoNeighbours photos;
    photos.pickFromGallery = []() -> QCoro::Task<std::optional<PosMemoryFile>> {
        // Answers with a generated photo where a file dialog would open. Nothing is awaited, so
        // the pick can finish inside the pickImage() call.
        co_return PosMemoryFile{samplePhoto(), "sample.jpg", "image/jpeg"};
    };
    gallery->itemForm = std::make_unique<AdminMenuEditForm>(gallery->admin.get(), request, photos);
    QCoro::Task<void> picking = gallery->itemForm->pickImage(false); // answers at once
    // A new item given the name of one already on the menu, after its first Save.
    request.item.reset();
    // The request is reused, now without an item. The new one goes into Mains while its namesake
    // sits in Desserts, so the clash crosses categories.
    request.presetCategoryId = 2;
    gallery->sameNameForm = std::make_unique<AdminMenuEditForm>(gallery->admin.get(), request, AdminMenuPhotoNeighbours());
    // Differs from "Gulab jamun" in letter case alone, so the picture also shows that case does
    // not make a name new.
    gallery->sameNameForm->setName(QStringLiteral("gulab JAMUN"));
    gallery->sameNameForm->setPrice(QStringLiteral("6"));
    gallery->sameNameForm->save();
    gallery->modifierForm = std::make_unique<AdminModifierEditForm>(payload.modifiers[0]);
    // Size comes with Small and Large; this adds a further option to those two, not yet filled in.
    gallery->modifierForm->addOption();
    // A Save the server did not take: the form stays with the reason above its buttons.
    gallery->modifierFailedForm = std::make_unique<AdminModifierEditForm>(
        payload.modifiers[1], [](QString) {}, [](AdminModifierEditResult) -> QCoro::Task<QString> {
            // The save callback reports a refusal through its returned text, not by throwing, and
            // that text becomes the reason shown on the form.
            co_return QStringLiteral("Could not reach the server. Check your connection and try again.");
        });
    gallery->modifierFailedForm->setName(QStringLiteral("Pizza add-ons"));
    QCoro::Task<bool> failing = gallery->modifierFailedForm->submitAsync(); // answers at once
    // The first dialog gets no camera source from here, the second gets TwoCameras and so reaches
    // StillCamera.
    gallery->camera = std::make_unique<AdminPhotoCameraState>();
    gallery->camera->begin();
    gallery->cameraLive = std::make_unique<AdminPhotoCameraState>(std::make_shared<TwoCameras>());
    gallery->cameraLive->begin();
    // One more round of events lets work queued by the forms and camera dialogs run before the
    // first picture.
    QCoreApplication::processEvents();
    // Success is judged by the full menu alone, since the other controller is meant to have no
    // categories.
    return !gallery->admin->categories().isEmpty();
}

// The test is a bare prefix, so a "MenuImport…" scene gets these objects as well. A menu scene
// before a successful start gets null for each name.
void prepareGalleryMenuEditor(QQmlEngine &engine, const QString &scene)
{
    const bool shown = scene.startsWith(u"Menu") && gallery;
    QQmlContext *context = engine.rootContext();
    // The unique_ptrs own these objects, so the QML engine is told not to collect them. The name
    // is set even when not shown, which clears what an earlier scene left behind.
    const auto expose = [context, shown](const char *name, QObject *object) {
        if (object)
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        context->setContextProperty(QString::fromLatin1(name), shown ? object : nullptr);
    };
    // The null check has to be made here in each call: the argument is evaluated before expose()
    // looks at shown.
    expose("menuEditor", gallery ? gallery->editor.get() : nullptr);
    expose("menuEmpty", gallery ? gallery->empty.get() : nullptr);
    expose("menuModifiers", gallery ? gallery->modifiers.get() : nullptr);
    expose("menuReorder", gallery ? gallery->reorder.get() : nullptr);
    expose("menuItemForm", gallery ? gallery->itemForm.get() : nullptr);
    expose("menuCategoryForm", gallery ? gallery->categoryForm.get() : nullptr);
    expose("menuSameNameForm", gallery ? gallery->sameNameForm.get() : nullptr);
    expose("menuModifierForm", gallery ? gallery->modifierForm.get() : nullptr);
    expose("menuModifierFailedForm", gallery ? gallery->modifierFailedForm.get() : nullptr);
    expose("menuCamera", gallery ? gallery->camera.get() : nullptr);
    expose("menuCameraLive", gallery ? gallery->cameraLive.get() : nullptr);
}

#else

bool startGalleryMenuEditor(QQmlEngine &)
{
    return false;
}

void prepareGalleryMenuEditor(QQmlEngine &engine, const QString &)
{
    // Keep this list equal to the expose() calls above. A name left out would be undefined in QML,
    // not null, in a build without the fake server.
    for (const char *name : {"menuEditor", "menuEmpty", "menuModifiers", "menuReorder", "menuItemForm",
                             "menuCategoryForm", "menuSameNameForm", "menuModifierForm", "menuModifierFailedForm",
                             "menuCamera", "menuCameraLive"})
        engine.rootContext()->setContextProperty(QString::fromLatin1(name), nullptr);
}

#endif
