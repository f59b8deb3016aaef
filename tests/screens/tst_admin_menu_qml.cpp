// The menu editor's QML: every screen and dialog loads without a warning in
// both themes, and the editor answers clicks.
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QtTest>

#include "providers/pos_admin_controller.h"
#include "providers/pos_controller_fixture.h"
#include "screens/admin/admin_menu_edit_form.h"
#include "screens/admin/admin_menu_reorder_state.h"
#include "screens/admin/admin_menu_screen_state.h"
#include "screens/admin/admin_modifiers_state.h"
#include "screens/admin/admin_photo_camera.h"
#include "screens/admin/admin_qml_types.h"
#include "screens/register/catalog/pos_image_network_factory.h"
#include "support/qml_screen_harness.h"
#include "utils/media_url.h"
#include "widgets/pos_overlay_presenter.h"

using namespace ctl_fixture;

namespace {

// Joined with "/menu" and "/menu-categories/reorder" both when a reply is set and when requests
// are counted, so the two sides speak of the same path.
const QByteArray admin = "/api/v1/pos/admin";

// Text that is not valid JSON yields an empty object here instead of an error, so a slip in a
// fixture string shows up later as an empty menu.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A 1×1 picture for the menu's image addresses, so the screens load without a warning.
QByteArray pngBytes()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::white);
    QByteArray bytes;
    // The buffer writes straight into `bytes`, so the encoded picture is there to return once
    // save() is done.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The menu most tests count on. It has two categories in the order 1, 2 and three items, with
// Lassi the one unavailable item and Mains the one inactive category. The handheld summary, the
// "[2,1]" of the reorder request, the two status pills and the same-name warning all derive from
// these values, so a change here must be carried into those tests.
const char *menuText = R"({
  "categories":[
    {"id":1,"name":"Drinks","items":[
      {"id":10,"name":"Tea","price":2,"item_type":"veg","time_slot_ids":[7],"image_url":"/media/demo/tea.png"},
      {"id":11,"name":"Lassi","price":3.5,"is_available":false}]},
    {"id":2,"name":"Mains","is_active":false,"items":[{"id":20,"name":"Biryani","price":12}]}],
  "time_slots":[{"id":7,"name":"Lunch","start_time":"11:00","end_time":"15:00","is_live":true}],
  "modifiers":[{"id":5,"name":"Size","is_required":true,"min_selections":1,"max_selections":1,
                "options":[{"id":51,"name":"Small"},{"id":52,"name":"Large","price_adjustment":1.5,"is_available":false}]}]})";

} // namespace

// One fake server, one controller and one set of state objects serve all tests, and Qt Test runs
// the slots in the order they are declared. A test that swaps the menu reply or puts a local
// object into the QML context therefore has to put things back before it ends, or the tests after
// it run against the wrong menu.
class TestAdminMenuQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    // The states, some of the forms and the QML context below hold this as a raw pointer, so it
    // has to outlive them. They are declared after it for that reason, since members are destroyed
    // in reverse order.
    std::unique_ptr<PosAdminController> controller;
    std::unique_ptr<AdminMenuScreenState> menu;
    std::unique_ptr<AdminModifiersState> modifiers;
    // Replaced by a new object for each row of the mouse drag test, as a drag leaves its order
    // changed.
    std::unique_ptr<AdminMenuReorderState> reorder;
    std::unique_ptr<AdminMenuEditForm> itemForm;
    std::unique_ptr<AdminMenuEditForm> categoryForm;
    std::unique_ptr<AdminModifierEditForm> modifierForm;
    // Needs no controller, unlike the menu, modifier and reorder states.
    std::unique_ptr<AdminPhotoCameraState> camera;

private slots:
    void initTestCase()
    {
        // Comes first because the lines below already use the engine. A failure here returns from
        // initTestCase, and Qt Test then runs none of the tests.
        QVERIFY(startQml(this));
        PosImageNetworkFactory::install(*engine);
        registerAdminQmlTypes();
        // The cache is cleared through the class, not through one controller, so it has to be
        // emptied before a controller is made that should start from the server's answer.
        PosAdminController::resetMenuCacheForTesting();
        rig = std::make_unique<Rig>();
        rig->startSignedIn({"access_pos", "view_menu", "manage_menu", "manage_menu_items"});
        // The replies must be in place before loadMenu() below asks for them.
        rig->server.setReply("GET", admin + "/menu", FakeReply::json(200, wrapped(parse(menuText))));
        rig->server.setReply("GET", "/media/demo/tea.png", FakeReply::raw(200, pngBytes(), "image/png"));
        controller = std::make_unique<PosAdminController>(rig->api.get(), rig->controller.get());
        // Waits until the menu is in. The forms below take first() of the categories and
        // modifiers, which is only allowed on a list that is not empty.
        posWait(controller->loadMenu());
        menu = std::make_unique<AdminMenuScreenState>(controller.get());
        modifiers = std::make_unique<AdminModifiersState>(controller.get());
        reorder = std::make_unique<AdminMenuReorderState>(controller.get());
        // The request carries no item, so this form is the one for a new item. The category form
        // below is given an existing category, Drinks, which is first in the menu.
        AdminMenuItemEditRequest request;
        request.categories = controller->categories();
        request.modifiers = controller->modifiers();
        request.timeSlots = controller->timeSlots();
        request.slotsAllowed = request.modifiersAllowed = true;
        itemForm = std::make_unique<AdminMenuEditForm>(controller.get(), request);
        categoryForm = std::make_unique<AdminMenuEditForm>(controller.get(), true, controller->categories().first(),
                                                           controller->timeSlots());
        modifierForm = std::make_unique<AdminModifierEditForm>(controller->modifiers().first());
        camera = std::make_unique<AdminPhotoCameraState>();
        // These names are the ones the QML bodies of the tests refer to. The context stores plain
        // pointers and takes no ownership, so each object must stay alive as long as a loaded
        // screen can read it.
        QQmlContext *context = engine->rootContext();
        context->setContextProperty("menuState", menu.get());
        context->setContextProperty("modifiersState", modifiers.get());
        context->setContextProperty("reorderState", reorder.get());
        context->setContextProperty("itemForm", itemForm.get());
        context->setContextProperty("categoryForm", categoryForm.get());
        context->setContextProperty("modifierForm", modifierForm.get());
        context->setContextProperty("cameraState", camera.get());
        context->setContextProperty("adminController", controller.get());
    }

    void cleanupTestCase()
    {
        // The QML goes first, so no binding is left to read an object that is being destroyed.
        // Then the states and forms go before the controller they point to, and the controller
        // before the rig, whose api and controller it was built from.
        stopQml();
        camera.reset();
        modifierForm.reset();
        categoryForm.reset();
        itemForm.reset();
        reorder.reset();
        modifiers.reset();
        menu.reset();
        controller.reset();
        rig.reset();
    }

    // Runs before each test function and before each of its data rows, so every row starts with no
    // screen left from the one before.
    void init() { resetScreens(); }

    void screensLoadClean_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("size");
        // Both imports are put before every body, whether it needs them or not, so the table holds
        // only the element under test.
        const QByteArray head = "import Kovra.Admin\nimport \"qrc:/screens/admin\"\n";
        // A screen listed twice is loaded at two sizes because its layout depends on the width: at
        // 1280 the editor shows the desktop browser, at 390 the handheld one.
        const QList<std::tuple<const char *, QByteArray, QSize>> screens{
            {"editor wide", "AdminMenuScreen { state: menuState }", QSize(1280, 800)},
            {"editor handheld", "AdminMenuScreen { state: menuState }", QSize(390, 844)},
            {"guide wide", "AdminMenuSetupGuide { hasAction: true }", QSize(1400, 900)},
            {"guide narrow", "AdminMenuSetupGuide { hasAction: false }", QSize(700, 900)},
            {"item form", "AdminMenuEditDialog { form: itemForm }", QSize(1280, 800)},
            {"category form", "AdminMenuEditDialog { form: categoryForm; sidePanel: false }", QSize(500, 800)},
            {"style sheet", "AdminAiImageStyleSheet { itemName: \"Tea\" }", QSize(600, 800)},
            {"file dialog", "AdminFileDialog { autoOpen: false }", QSize(600, 800)},
            {"webcam", "AdminPhotoCameraDialog { state: cameraState }", QSize(1280, 800)},
            {"modifiers", "AdminModifiersScreen { state: modifiersState }", QSize(1280, 800)},
            {"modifier form", "AdminModifierEditDialog { form: modifierForm }", QSize(1280, 800)},
            {"reorder wide", "AdminMenuReorderScreen { state: reorderState }", QSize(1280, 800)},
            {"reorder narrow", "AdminMenuReorderScreen { state: reorderState }", QSize(390, 844)},
            {"menu sheet", "AdminMenuSheet { controller: adminController }", QSize(1280, 800)},
        };
        // Fourteen screens give 28 rows. The theme is not a column of its own but the end of the
        // row's name, which screensLoadClean() reads back, so the words ", light" and ", dark" are
        // more than labels.
        for (const auto &[name, body, size] : screens) {
            QTest::newRow((QByteArray(name) + ", light").constData()) << head + body << size;
            QTest::newRow((QByteArray(name) + ", dark").constData()) << head + body << size;
        }
    }

    void screensLoadClean()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, size);
        // The row "editor wide, dark" gives true here. A name with any other ending loads the
        // light theme.
        const bool dark = QByteArray(QTest::currentDataTag()).endsWith("dark");
        expectCleanLoad(body, size, dark);
    }

    // Generating shows a spinner in place of the sparkle; the custom style's
    // field carries its label; the webcam takes the high preset, 720p.
    void photoControlsNameAndShowTheirState()
    {
        QVERIFY(load("import \"qrc:/screens/admin\"\nAdminMenuImagePickerSection { width: 600; busy: true }",
                     QSize(600, 400)));
        QQuickItem *generate = find("generateButton");
        QVERIFY(generate);
        // Passing an item as the second argument keeps the search inside it. That matters here
        // because the photo button is a button too, and the last check of this group shows that
        // busy puts no spinner on it.
        QVERIFY(find("buttonSpinner", generate));
        QVERIFY(!find("buttonIcon", generate));
        QVERIFY(!find("buttonSpinner", find("photoButton")));

        QVERIFY(load("import \"qrc:/screens/admin\"\nAdminAiImageStyleSheet { itemName: \"Tea\"; chosen: \"custom\" }",
                     QSize(600, 800)));
        QTRY_VERIFY(find("styleWordsLabel"));
        QCOMPARE(find("styleWordsLabel")->property("text").toString(), QStringLiteral("Describe the photo"));

        // With no formats to choose from the answer is -1, not an index.
        QCOMPARE(MenuCameraSource::highResolutionFormat({}), -1);
        // 720p at its faster rate, not the camera's larger and slower pictures.
        QCOMPARE(MenuCameraSource::highResolutionFormat({{QSize(2592, 1944), 2}, {QSize(640, 480), 30},
                                                         {QSize(1280, 720), 10}, {QSize(1920, 1080), 30},
                                                         {QSize(1280, 720), 30}, {QSize(960, 540), 30}}),
                 4);
        // Nothing that small: the nearest above.
        QCOMPARE(MenuCameraSource::highResolutionFormat({{QSize(3840, 2160), 30}, {QSize(1920, 1080), 30}}), 1);
        // Checked last so that it covers everything the test did. A binding error in the QML fails
        // the test even when each value above was right, and the joined text shows which warning
        // it was.
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A real mouse drag on a tile's handle moves the tile, not the list: the
    // drop is reported, the list has not scrolled and the tile is back in line.
    void mouseDragOnHandleReorders_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QString>("handleName");
        // The two rows share the drag but differ in what it must lead to. The reorder screen
        // changes the order held in its state, while the category pane sends the new order to the
        // server.
        QTest::newRow("reorder screen") << QByteArray("AdminMenuReorderScreen { state: reorderState }")
                                        << QStringLiteral("categoryOrder") << QStringLiteral("reorderHandle");
        QTest::newRow("desktop category pane") << QByteArray("AdminMenuScreen { state: menuState }")
                                               << QStringLiteral("categoryList") << QStringLiteral("dragHandle");
    }

    void mouseDragOnHandleReorders()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, listName);
        QFETCH(QString, handleName);
        rig->server.setReply("POST", admin + "/menu-categories/reorder", FakeReply::json(200, QJsonObject{}));
        // The server is shared and keeps the requests of earlier tests, so the drag is judged by
        // the increase over this count and not by a total.
        const qsizetype sentBefore = rig->server.requestsTo("POST", admin + "/menu-categories/reorder").size();
        // A new state starts from the menu's order again. The assignment destroys the old object,
        // so the context must be given the new one before the screen is loaded.
        reorder = std::make_unique<AdminMenuReorderState>(controller.get());
        engine->rootContext()->setContextProperty("reorderState", reorder.get());
        QVERIFY(load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\n" + body, QSize(1280, 800)));
        QTRY_VERIFY(find(listName));
        QQuickItem *list = find(listName);
        QQuickItem *handle = nullptr;
        // The tiles may be made a little after the list itself, so the search is repeated. The
        // inner brackets hold an assignment, which leaves the handle in the variable once it is
        // found.
        QTRY_VERIFY((handle = find(handleName, list)));
        QQuickItem *tile = handle;
        // Climbs from the handle to the item that sits directly in the list's content, which is
        // the whole tile. If the handle were not inside the list, the climb would end at null and
        // the check below would fail.
        while (tile && tile->parentItem() != list->property("contentItem").value<QQuickItem *>())
            tile = tile->parentItem();
        QVERIFY(tile);
        // The distance from the top of one tile to the top of the next, gap included.
        const qreal step = tile->height() + list->property("spacing").toReal();
        const qreal top = list->property("contentY").toReal();

        QPoint at = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        // Twelve small moves, as a real drag makes, instead of one jump. The +1 makes up for the
        // fraction int() cuts off, so the total always exceeds 1.1 steps. With a step of 60, 66 /
        // 12 is 5.5, cut to 5 and raised to 6, which makes 72 pixels in all, enough to pass the
        // next tile.
        for (int i = 0; i < 12; ++i) {
            at.ry() += int(step * 1.1 / 12) + 1;
            QTest::mouseMove(window, at);
        }
        // Compared while the button is still down, as a list that had taken the drag for a scroll
        // would have moved by now.
        QCOMPARE(list->property("contentY").toReal(), top);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);

        if (listName == QLatin1String("categoryOrder")) {
            QCOMPARE(reorder->categories().first().id, qint64(2));
            QVERIFY(reorder->categoriesChanged());
        } else {
            QTRY_COMPARE(rig->server.requestsTo("POST", admin + "/menu-categories/reorder").size(), sentBefore + 1);
            // The ids in their new order: Mains, then Drinks. The menu reply itself is unchanged,
            // so the read that follows the change brings back Drinks first, as later tests expect.
            QVERIFY(rig->server.requestsTo("POST", admin + "/menu-categories/reorder").last().body.contains("[2,1]"));
            QTRY_VERIFY(!controller->mutating()); // the menu read after the change has landed
        }
        QCOMPARE(list->property("contentY").toReal(), top);
        // The list must accept scrolling again after the drop, whatever was done to it during the
        // drag.
        QCOMPARE(list->property("interactive").toBool(), true);
        // Every child of the content is looked at, not only the dragged tile. A child without a
        // dragY property reads as 0 and passes.
        for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems())
            QCOMPARE(child->property("dragY").toReal(), 0.0);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Pulling a menu list down past its top reads the menu again: both
    // panes of the desktop browser and the handheld sections.
    void pullDownReloadsTheMenu_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QSize>("size");
        // The size picks the layout, and with it which of the lists exists at all.
        QTest::newRow("desktop categories") << QStringLiteral("categoryList") << QSize(1280, 800);
        QTest::newRow("desktop items") << QStringLiteral("itemRows") << QSize(1280, 800);
        QTest::newRow("handheld sections") << QStringLiteral("menuSections") << QSize(390, 844);
    }

    void pullDownReloadsTheMenu()
    {
        QFETCH(QString, listName);
        QFETCH(QSize, size);
        QVERIFY(load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminMenuScreen { state: menuState }", size));
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = find(listName)));
        QTRY_VERIFY(!menu->loading());
        // The press below has to land on a tile, so an empty list will not do.
        QTRY_VERIFY(list->property("count").toInt() > 0);
        // The screen's own first read may still be on its way: let it land.
        int reads = -1;
        while (reads != rig->requestsTo("GET", admin + "/menu")) {
            reads = rig->requestsTo("GET", admin + "/menu");
            QTest::qWait(200); // reads counted over a while: the count must stand still
        }
        // Past the drag handles of the category tiles, on a tile's body.
        QPoint at = list->mapToScene(QPointF(list->width() * 0.6, 20)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        // Twenty moves of 12 pixels pull the list 240 pixels down over at least 200 ms.
        for (int i = 0; i < 20; ++i) {
            at.ry() += 12;
            QTest::mouseMove(window, at);
            QTest::qWait(10); // the pace of a finger
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        // One read more than the settled count is what ties the reload to this pull.
        QTRY_COMPARE(rig->requestsTo("GET", admin + "/menu"), reads + 1);
        QTRY_VERIFY(!menu->loading());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The modifier and category forms open with their name taking the keys, and an option row
    // keeps every character typed into its name and price, also after the
    // list has grown by a row.
    void modifierFormKeepsEveryKeystroke()
    {
        // The window holds only the overlay host. The dialogs are opened from C++ and come up in
        // it, where find() can reach them.
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        // Shared between the test and the coroutine, because the coroutine goes on running after
        // the statement that started it.
        auto answered = std::make_shared<bool>(false);
        // The flag is handed over as a parameter and not captured. Parameters are copied into the
        // coroutine's frame, whereas captures live in the lambda object, which is gone at the end
        // of this statement while the coroutine still waits for the dialog. The other dialog tests
        // start their coroutines in the same way.
        [](std::shared_ptr<bool> answered) -> QCoro::Task<void> {
            co_await showAdminModifierEditDialog(std::nullopt, {});
            *answered = true;
        }(answered);
        QTRY_VERIFY(find("groupName"));
        QQuickItem *name = find("groupName");
        // The test never clicks the field: focus has to come to it by itself, and the keys below
        // go to whatever item has it.
        QTRY_COMPARE(window->activeFocusItem(), name);
        for (char c : QByteArray("Sauce"))
            QTest::keyClick(window, c);
        QCOMPARE(name->property("text").toString(), QStringLiteral("Sauce"));

        QQuickItem *add = find("addOption");
        QVERIFY(add);
        // The panel slides in from the side.
        QTRY_VERIFY(add->mapToScene(QPointF(add->width(), 0)).x() <= window->width());
        tap(add);
        // Rows are counted from 0 and the form opens with one, so the added row is number 1.
        QTRY_VERIFY(find("optionRow1"));
        // Each row has its own optionName and optionPrice, so the search goes through the row. It
        // is repeated for every use instead of keeping a pointer, as rows can be made anew.
        find("optionName", find("optionRow1"))->forceActiveFocus();
        for (char c : QByteArray("Aioli"))
            QTest::keyClick(window, c);
        find("optionPrice", find("optionRow1"))->forceActiveFocus();
        // Selects whatever the price field already holds, so the typed digits replace it and are
        // not added to it.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (char c : QByteArray("12.50"))
            QTest::keyClick(window, c);
        QCOMPARE(find("optionName", find("optionRow1"))->property("text").toString(), QStringLiteral("Aioli"));
        QCOMPARE(find("optionPrice", find("optionRow1"))->property("text").toString(), QStringLiteral("12.50"));
        // The fields show the typed text, and this checks that the form behind them holds it too.
        // Were the second option missing, value(1) would give an empty map and the comparisons
        // would fail without a crash.
        const QVariantMap second = find("adminModifierEditDialog")->property("form").value<QObject *>()
                                       ->property("options").toList().value(1).toMap();
        QCOMPARE(second.value("name").toString(), QStringLiteral("Aioli"));
        QCOMPARE(second.value("price").toString(), QStringLiteral("12.50"));

        // Closes the dialog that holds the given item. The awaited call then returns, which sets
        // the flag, and only after that is the field expected to be gone.
        QMetaObject::invokeMethod(PosOverlayPresenter::instance(), "dismissFrom", Q_ARG(QQuickItem *, name));
        QTRY_VERIFY(*answered);
        QTRY_VERIFY(!find("groupName"));

        // The category form alike.
        *answered = false;
        [](PosAdminController *controller, std::shared_ptr<bool> answered) -> QCoro::Task<void> {
            co_await showAdminMenuCategoryEditDialog(controller, true, std::nullopt, {});
            *answered = true;
        }(controller.get(), answered);
        QTRY_VERIFY(find("nameField"));
        QQuickItem *category = find("nameField");
        QTRY_COMPARE(window->activeFocusItem(), category);
        for (char c : QByteArray("Soups"))
            QTest::keyClick(window, c);
        QCOMPARE(category->property("text").toString(), QStringLiteral("Soups"));
        QMetaObject::invokeMethod(PosOverlayPresenter::instance(), "dismissFrom", Q_ARG(QQuickItem *, category));
        QTRY_VERIFY(*answered);
        QTRY_VERIFY(!find("nameField"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The editor's pictures are the register's: a server-relative address is
    // resolved against the server, and a picture the server refused is not
    // asked for again until the menu changes.
    // A new item named like one on the menu: the first Create shows the other
    // one and stays open, the second keeps both.
    void secondItemOfANameIsCreatedOnlyWhenConfirmed()
    {
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        // No item is set in the request, so the dialog opens for a new one and its button says
        // "Create".
        AdminMenuItemEditRequest request;
        request.categories = controller->categories();
        // Two layers of optional keep two cases apart. The outer one is empty as long as the
        // dialog has not answered, and the inner one tells whether the answer holds a result.
        auto answer = std::make_shared<std::optional<std::optional<AdminMenuItemEditResult>>>();
        [](PosAdminController *controller, AdminMenuItemEditRequest request,
           std::shared_ptr<std::optional<std::optional<AdminMenuItemEditResult>>> answer) -> QCoro::Task<void> {
            *answer = co_await showAdminMenuItemEditDialog(controller, request);
        }(controller.get(), request, answer);
        QTRY_VERIFY(find("nameField"));
        // The form is reached through the dialog's property, and its values are set directly, as
        // typing is not what this test is about.
        QObject *form = find("adminMenuEditDialog")->property("form").value<QObject *>();
        // The menu has "Lassi". The different case shows that names are compared without regard to
        // it.
        form->setProperty("name", QStringLiteral("LASSI"));
        form->setProperty("price", QStringLiteral("4"));
        QQuickItem *confirm = find("footerConfirm");
        QVERIFY(confirm);
        QTRY_VERIFY(confirm->mapToScene(QPointF(confirm->width(), 0)).x() <= window->width());
        QCOMPARE(confirm->property("text").toString(), QStringLiteral("Create"));
        QVERIFY(!find("sameNameWarning"));

        tap(confirm);
        QTRY_VERIFY(find("sameNameWarning"));
        // The first tap must not end the dialog: the coroutine is still waiting, so even the outer
        // optional is empty.
        QVERIFY(!answer->has_value());
        QCOMPARE(confirm->property("text").toString(), QStringLiteral("Create anyway"));
        // The warning quotes the name as the menu spells it and says in which category it is, so
        // the user can find the other item.
        QVERIFY(form->property("sameNameWarning").toString().startsWith(QStringLiteral("\"Lassi\" is already an item in Drinks.")));

        tap(confirm);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        // The result keeps the name as entered, not the spelling of the item it resembles.
        QCOMPARE(answer->value()->name, QStringLiteral("LASSI"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A Save the server did not take leaves the modifier panel open with every
    // field as typed and the reason above the buttons; the next Save closes it.
    void modifierPanelStaysOpenWhenSaveFails()
    {
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        // One answer for each Save, taken from the front. A text is the reason for a refusal and
        // an empty string means the Save was accepted, so the first attempt fails and the second
        // succeeds. A third Save would find the list empty.
        auto refusals = std::make_shared<QStringList>(QStringList{QStringLiteral("Could not reach the server."), QString()});
        auto sent = std::make_shared<QStringList>();
        // Notes the name before answering, so `sent` shows both how many Saves arrived and what
        // each one carried.
        AdminModifierEditForm::Submit submit = [refusals, sent](AdminModifierEditResult result) -> QCoro::Task<QString> {
            sent->append(result.name);
            co_return refusals->takeFirst();
        };
        auto closed = std::make_shared<bool>(false);
        [](AdminModifierEditForm::Submit submit, std::shared_ptr<bool> closed) -> QCoro::Task<void> {
            co_await showAdminModifierEditDialog(std::nullopt, std::move(submit));
            *closed = true;
        }(submit, closed);
        QTRY_VERIFY(find("groupName"));
        QTRY_COMPARE(window->activeFocusItem(), find("groupName"));
        for (char c : QByteArray("Sauce"))
            QTest::keyClick(window, c);
        // The form opens with row 0 already there, so no option has to be added first.
        find("optionName", find("optionRow0"))->forceActiveFocus();
        for (char c : QByteArray("Aioli"))
            QTest::keyClick(window, c);
        QQuickItem *save = find("footerConfirm");
        QTRY_VERIFY(save->mapToScene(QPointF(save->width(), 0)).x() <= window->width());
        tap(save);
        QTRY_COMPARE(sent->size(), 1);
        QTRY_COMPARE(find("saveError")->property("text").toString(), QStringLiteral("Could not reach the server."));
        QVERIFY(find("saveError")->isVisible());
        // That the panel does not close can only be shown by letting time pass, so a close that
        // came late would be noticed by the check below.
        QTest::qWait(300);
        QVERIFY(!*closed);
        QCOMPARE(find("groupName")->property("text").toString(), QStringLiteral("Sauce"));
        QCOMPARE(find("optionName", find("optionRow0"))->property("text").toString(), QStringLiteral("Aioli"));

        tap(find("footerConfirm"));
        QTRY_VERIFY(*closed);
        // The same name twice: the second Save sent what was typed before the first was refused,
        // with nothing entered again.
        QCOMPARE(*sent, (QStringList{QStringLiteral("Sauce"), QStringLiteral("Sauce")}));
        QTRY_VERIFY(!find("groupName"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A price Save refused (an item's, an option's) is brought into view with
    // its word under it, wherever the form had been scrolled.
    void refusedPriceIsShownWhereTheEyeIs()
    {
        // Lower than the 800 used by the other dialog tests, so that the price fields lie below
        // the visible part of the form.
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 600)));
        // Scrolls the form to its top, where `field` lies below the fold, saves,
        // and answers the word under the field once Save refused it (looked up
        // afresh: the option rows are made anew on Save).
        const auto saveFromTheTop = [this](QQuickItem *field, std::function<QQuickItem *()> findNote) -> QString {
            // Faults are returned as text, because QVERIFY and its kin end in a bare return, which
            // does not compile in a lambda that returns a string. The caller's comparison then
            // prints the text as the reason.
            QQuickItem *body = field;
            // The nearest ancestor that scrolls. inherits() takes the C++ class name, so lists
            // derived from Flickable match as well.
            while (body && !body->inherits("QQuickFlickable"))
                body = body->parentItem();
            if (!body)
                return QStringLiteral("no scrolling body");
            body->setProperty("contentY", 0);
            // The position is taken relative to the scrolling item itself, so it includes the
            // scroll. If the field were visible from the start, finding its note in view later
            // would prove nothing.
            if (!QTest::qWaitFor([&] { return field->mapToItem(body, QPointF(0, 0)).y() > body->height(); }))
                return QStringLiteral("the field was in view");
            QQuickItem *save = find("footerConfirm");
            if (!save)
                return QStringLiteral("no Save button");
            // The panel has slid in.
            if (!QTest::qWaitFor([&] { return save->mapToScene(QPointF(save->width(), 0)).x() <= window->width(); }))
                return QStringLiteral("the panel never slid in");
            tap(save);
            QQuickItem *note = nullptr;
            if (!QTest::qWaitFor([&] { return (note = findNote()); }))
                return QStringLiteral("no word under the field");
            // The whole note has to be in view, not just its top. With a body 400 high, a note at
            // 390 that is 16 high ends at 406 and is reported as out of view.
            const qreal y = note->mapToItem(body, QPointF(0, 0)).y();
            if (y < 0 || y + note->height() > body->height())
                return QStringLiteral("the word is out of view at %1").arg(y);
            return note->property("text").toString();
        };

        AdminMenuItemEditRequest request;
        request.categories = controller->categories();
        // An existing item this time: Tea, the first one in Drinks.
        request.item = request.categories.first().items.first();
        [](PosAdminController *controller, AdminMenuItemEditRequest request) -> QCoro::Task<void> {
            co_await showAdminMenuItemEditDialog(controller, request);
        }(controller.get(), request);
        QTRY_VERIFY(find("nameField"));
        // This local hides the fixture's member of the same name. It is the form of the dialog
        // just opened, not the one made in initTestCase().
        QObject *itemForm = find("adminMenuEditDialog")->property("form").value<QObject *>();
        itemForm->setProperty("price", QStringLiteral("-5"));
        QCOMPARE(saveFromTheTop(find("priceField"), [this] { return find("priceNote"); }),
                 QStringLiteral("\"-5\" is below zero: this amount cannot be negative."));
        // Typed and not saved: Escape, or a tap beside the panel, asks before
        // anything typed is dropped.
        const auto button = [this](const char *label) -> QQuickItem * {
            QList<QQuickItem *> queue{window->contentItem()};
            while (!queue.isEmpty()) {
                QQuickItem *item = queue.takeFirst();
                if (item->isVisible() && item->objectName().startsWith(QLatin1String("footer"))
                    && item->property("text").toString() == QLatin1String(label))
                    return item;
                queue << item->childItems();
            }
            return nullptr;
        };
        QTest::keyClick(window, Qt::Key_Escape);
        QQuickItem *keep = nullptr;
        QTRY_VERIFY((keep = button("Keep editing")));
        // The question is given time to come to rest, so the tap lands where the button will stay.
        QTRY_VERIFY(atRest());
        tap(keep);
        QTRY_VERIFY(!button("Keep editing"));
        // "Keep editing" must close only the question: the panel is still there and the refused
        // price is still as typed.
        QVERIFY(find("priceField"));
        QCOMPARE(itemForm->property("price").toString(), QStringLiteral("-5"));
        QTRY_VERIFY(atRest());
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, 400)); // beside the panel
        QQuickItem *discard = nullptr;
        QTRY_VERIFY((discard = button("Discard")));
        QVERIFY(find("priceField"));
        QTRY_VERIFY(atRest());
        tap(discard);
        QTRY_VERIFY(!find("priceField"));
        QTRY_VERIFY(!find("footerConfirm")); // the panel is gone, not only its fields

        // The modifier form alike, for the option whose price ± it refused.
        [](PosAdminController *) -> QCoro::Task<void> {
            co_await showAdminModifierEditDialog(std::nullopt, {});
        }(controller.get());
        QTRY_VERIFY(find("groupName"));
        QObject *modifier = find("adminModifierEditDialog")->property("form").value<QObject *>();
        modifier->setProperty("name", QStringLiteral("Sauce"));
        // The form opens with one option, so row 0 is only named and addOption is called nine
        // times, which makes rows 0 to 9. That many rows push the last one below the fold, as
        // saveFromTheTop() requires.
        for (int n = 0; n < 10; ++n) {
            if (n > 0)
                QMetaObject::invokeMethod(modifier, "addOption");
            QMetaObject::invokeMethod(modifier, "setOptionName", Q_ARG(int, n), Q_ARG(QString, QStringLiteral("Dip %1").arg(n)));
        }
        // Three decimals, in the last option only, so the form has to find and show that row among
        // the ten.
        QMetaObject::invokeMethod(modifier, "setOptionPrice", Q_ARG(int, 9), Q_ARG(QString, QStringLiteral("1.255")));
        QTRY_VERIFY(find("optionRow9"));
        // Asked again on each try of the wait. While the rows are being made anew there may be no
        // row 9, and the answer is then null, which counts as not found yet.
        const auto optionNote = [this]() -> QQuickItem * {
            QQuickItem *row = find("optionRow9");
            return row ? find("optionPriceNote", row) : nullptr;
        };
        QCOMPARE(saveFromTheTop(find("optionPrice", find("optionRow9")), optionNote), QStringLiteral("Use at most two decimals"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY((discard = button("Discard")));
        QVERIFY(find("groupName"));
        QTRY_VERIFY(atRest());
        tap(discard);
        QTRY_VERIFY(!find("groupName"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Category names come from the server: the choice lists them as typed,
    // never as markup (which could also fetch images from the web).
    void categoryChoiceShowsNamesPlain()
    {
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        AdminMenuItemEditRequest request;
        request.categories = controller->categories();
        QVERIFY(!request.categories.isEmpty());
        // The request holds its own copy of the categories, so the controller's menu, shared with
        // the other tests, keeps its names.
        request.categories[0].name = QStringLiteral("<img src=\"http://127.0.0.1:9/x.png\"><b>Soups</b>");
        [](PosAdminController *controller, AdminMenuItemEditRequest request) -> QCoro::Task<void> {
            co_await showAdminMenuItemEditDialog(controller, request);
        }(controller.get(), request);
        QTRY_VERIFY(find("categoryChoice"));
        tap(find("categoryChoice"));
        QTRY_VERIFY(find("categoryChoice_0"));
        auto *label = find("categoryChoice_0")->property("contentItem").value<QQuickItem *>();
        QVERIFY(label);
        // A Text item returns its source string whatever its format, so this comparison alone
        // would pass for markup too. The check of the format below settles that it is drawn as
        // plain text.
        QCOMPARE(label->property("text").toString(), request.categories[0].name);
        QCOMPARE(label->property("textFormat").toInt(), 0); // Text.PlainText
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_Escape);
    }

    // Works by counting what reaches the fake server. A refused picture is loaded twice with one
    // request between them, and only reading the menu again allows a second request.
    void picturesResolveAndARefusedOneIsAskedOnce()
    {
        // desktopItems() is read for the selected category, and Tea is in category 1.
        menu->selectCategory(1);
        QString shown;
        for (const QVariant &row : menu->desktopItems()) {
            if (row.toMap().value("name").toString() == u"Tea")
                shown = row.toMap().value("imageUrl").toString();
        }
        QCOMPARE(shown, rig->server.url() + QStringLiteral("/media/demo/tea.png"));

        // A picture of its own, so no earlier load of Tea's picture is in any cache.
        const QString url = rig->server.url() + QStringLiteral("/media/demo/gone.png");
        rig->server.setReply("GET", "/media/demo/gone.png", FakeReply::json(404, QJsonObject{{"message", "Not found"}}));
        auto asked = [this] { return rig->server.requestsTo("GET", "/media/demo/gone.png").size(); };
        const QByteArray thumb = "import \"qrc:/screens/admin\"\nAdminMenuThumb { source: \"" + url.toUtf8() + "\" }";
        // The thumb's picture has given up (a thumb dropped while its answer is still
        // arriving makes Qt warn about a second error).
        auto failed = [this] {
            // Breadth first, and the first image met decides. With only a thumb loaded, that is
            // the thumb's own picture.
            QList<QQuickItem *> queue{window->contentItem()};
            while (!queue.isEmpty()) {
                QQuickItem *item = queue.takeFirst();
                if (item->inherits("QQuickImage"))
                    return item->property("status").toInt() == 3; // Image.Error
                queue << item->childItems();
            }
            return false;
        };
        // Starts with nothing remembered as refused, so the first load below is sure to ask.
        forgetRefusedMedia();
        QVERIFY(load(thumb, QSize(200, 200)));
        QTRY_COMPARE(asked(), 1);
        QTRY_VERIFY(failed());
        resetScreens();
        // A new thumb with the same address. It has to end in the error state again, this time
        // without a request.
        QVERIFY(load(thumb, QSize(200, 200)));
        QTRY_VERIFY(failed());
        QTest::qWait(100); // the refused picture must not be asked again: only time passes
        QCOMPARE(asked(), 1);
        resetScreens();
        posWait(controller->loadMenu()); // a menu read again may hold the picture now
        QVERIFY(load(thumb, QSize(200, 200)));
        QTRY_COMPARE(asked(), 2);
        QTRY_VERIFY(failed());
    }

    // A wide editor with a menu reloads from its refresh control, and an item
    // search that matches nothing keeps its field at the top so it can be cleared.
    void wideEditorReloadsAndKeepsTheItemSearch()
    {
        QVERIFY(load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminMenuScreen { state: menuState }",
                     QSize(1280, 800)));
        QTRY_VERIFY(find("adminDesktopMenuBrowser"));
        // The count below is taken only after the screen's own loading is over, so the one extra
        // read belongs to the tap.
        QTRY_VERIFY(!menu->loading());
        const int reads = rig->requestsTo("GET", admin + "/menu");
        tap(find("refreshButton"));
        QTRY_COMPARE(rig->requestsTo("GET", admin + "/menu"), reads + 1);

        // The very field stays where it was: typing goes on in it.
        QQuickItem *field = find("itemSearch");
        QVERIFY(field);
        const QPointF at = field->mapToScene(QPointF(0, 0));
        menu->setItemSearch(QStringLiteral("no such dish"));
        QTRY_VERIFY(find("desktopNoMatch"));
        // Compares pointers: it must be the same object, as a field built anew would lose the
        // focus and the cursor.
        QCOMPARE(find("itemSearch"), field);
        QCOMPARE(field->mapToScene(QPointF(0, 0)), at);
        tap(find("clearSearch"));
        // Clearing the search also matters for the tests that follow, since they use the same menu
        // state.
        QTRY_COMPARE(menu->itemSearch(), QString());
        QTRY_VERIFY(!find("desktopNoMatch"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The delivery platform's badge at the sides the import screens use and a
    // larger one: corners 0.28 of the side, the word drawn at 18 px and fitted
    // inside a side padding of 0.08 of the side.
    void zomatoBadgeFitsItsSide_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("outlet panel") << 46;
        QTest::newRow("source sheet") << 48;
        QTest::newRow("large") << 160;
    }

    void zomatoBadgeFitsItsSide()
    {
        QFETCH(int, side);
        // The mark sits in a plain Item, so the 200 pixels given to load() need not be the size of
        // the mark.
        const QByteArray body = "import \"qrc:/screens/admin/menu_import\"\nItem { ZomatoMark { size: " + QByteArray::number(side) + " } }";
        QVERIFY(load(body, QSize(200, 200)));
        QQuickItem *mark = find("zomatoMark");
        QQuickItem *word = find("zomatoWord");
        QVERIFY(mark && word);
        QCOMPARE(mark->width(), qreal(side));
        // For the side of 160 this is a radius of 44.8.
        QCOMPARE(mark->property("radius").toReal(), 0.28 * side);
        QCOMPARE(mark->property("color").value<QColor>(), QColor(0xE2, 0x37, 0x44));
        QCOMPARE(word->property("text").toString(), QStringLiteral("zomato"));
        const QFont font = word->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), 18);
        QCOMPARE(font.weight(), QFont::ExtraBold);
        QVERIFY(qAbs(font.letterSpacing() + 0.8) < 0.01);
        // For a side of 160 the padding is 12.8 left and right, which leaves 134.4 for the word.
        const qreal room = side - 2 * 0.08 * side;
        // Scaling is a transform and does not change an item's own width or height, so the drawn
        // size is the natural size times the scale.
        const qreal drawnWidth = word->implicitWidth() * word->scale();
        const qreal drawnHeight = word->implicitHeight() * word->scale();
        QVERIFY2(drawnWidth <= room + 0.01 && drawnHeight <= side + 0.01, qPrintable(QString::number(drawnWidth)));
        // Fitted, not merely shrunk: one of the two sides is filled.
        QVERIFY(qAbs(drawnWidth - room) < 0.01 || qAbs(drawnHeight - side) < 0.01);
        // mapToItem() takes the scale into account, so this is the centre as drawn. One pixel of
        // difference is allowed for rounding.
        const QPointF centre = word->mapToItem(mark, QPointF(word->width() / 2, word->height() / 2));
        QVERIFY2(qAbs(centre.x() - side / 2.0) <= 1 && qAbs(centre.y() - side / 2.0) <= 1,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(centre.x()).arg(centre.y()).arg(word->width()).arg(word->height())));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A reload of a menu that holds modifier groups but no category raises
    // the loading flag under a shown list: its Refresh turns into a spinner,
    // cannot be pressed again, and comes back when the menu is in.
    void refreshShowsASpinnerWhileTheMenuLoads()
    {
        // Emptied so that the separate controller below takes its menu from the new reply.
        PosAdminController::resetMenuCacheForTesting();
        const QJsonObject groupsOnly = parse(R"({"categories":[],"time_slots":[],
            "modifiers":[{"id":5,"name":"Size","options":[{"id":51,"name":"Small"}]}]})");
        rig->server.setReply("GET", admin + "/menu", FakeReply::json(200, wrapped(groupsOnly)));
        PosAdminController bare(rig->api.get(), rig->controller.get());
        posWait(bare.loadMenu());
        QCOMPARE(bare.modifiers().size(), 1);
        AdminModifiersState state(&bare);
        engine->rootContext()->setContextProperty("bareModifiers", &state);
        // The first load was answered at once. Only the reload is held back, by 1.5 seconds, which
        // leaves time to look at the button while the flag is up.
        rig->server.setReply("GET", admin + "/menu", FakeReply::json(200, wrapped(groupsOnly)).delayed(1500));
        QVERIFY(load("import \"qrc:/screens/admin\"\nAdminModifiersScreen { state: bareModifiers }", QSize(1280, 800)));
        QQuickItem *refresh = find("refreshButton");
        QVERIFY(refresh);
        QVERIFY(!find("iconButtonSpinner", refresh));
        tap(refresh);
        QTRY_VERIFY(bare.loadingMenu());
        // The list stays on screen during the reload and is not replaced by a loading view, so the
        // button is there to carry the spinner.
        QCOMPARE(state.view(), QStringLiteral("list"));
        QVERIFY(find("iconButtonSpinner", refresh));
        QVERIFY(!refresh->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!bare.loadingMenu(), 5000);
        QVERIFY(!find("iconButtonSpinner", refresh));
        QVERIFY(refresh->isEnabled());
        // The screen and the context property must let go of `state` and `bare` before these
        // locals are destroyed at the end of the function. The usual menu reply and an empty cache
        // are then put back for the tests that follow.
        resetScreens();
        engine->rootContext()->setContextProperty("bareModifiers", nullptr);
        rig->server.setReply("GET", admin + "/menu", FakeReply::json(200, wrapped(parse(menuText))));
        PosAdminController::resetMenuCacheForTesting();
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The category pills say "Active" in green and "Inactive" in grey, not
    // the same grey for both.
    void desktopStatusPillsTellActiveFromInactive()
    {
        QVERIFY(load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminMenuScreen { state: menuState }",
                     QSize(1280, 800)));
        const auto pills = [this] {
            // Keyed by label, so several pills with the same word count once. A QMap keeps its
            // keys sorted, which is why the comparison below can expect "Active" before
            // "Inactive".
            QMap<QString, QColor> inks;
            QList<QQuickItem *> queue{window->contentItem()};
            while (!queue.isEmpty()) {
                QQuickItem *item = queue.takeFirst();
                if (item->objectName() == u"statusPill" && item->isVisible()) {
                    const QVariantMap look = item->property("look").toMap();
                    inks.insert(look.value("label").toString(), look.value("foreground").value<QColor>());
                }
                queue << item->childItems();
            }
            return inks;
        };
        // The list lays out its tiles on its next polish.
        QTRY_COMPARE(pills().keys(), QStringList({"Active", "Inactive"}));
        const QMap<QString, QColor> inks = pills();
        QVERIFY(inks["Active"] != inks["Inactive"]);
        // Green is recognised by being the strongest of the three channels, so the exact shade may
        // change. A grey, with its channels about equal, would not do.
        QVERIFY(inks["Active"].green() > inks["Active"].red() && inks["Active"].green() > inks["Active"].blue());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Of the guide's thirteen preview rows only the first row of the first
    // step is highlighted.
    void guideHighlightsOnlyTheFirstRow()
    {
        QVERIFY(load("import \"qrc:/screens/admin\"\nAdminMenuSetupGuide { hasAction: true }", QSize(1400, 900)));
        QStringList lit;
        int rows = 0;
        QList<QQuickItem *> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == u"previewRow") {
                ++rows;
                if (item->property("lit").toBool())
                    lit << item->parentItem()->parentItem()->objectName() + u':' + QString::number(item->y());
            }
            queue << item->childItems();
        }
        QCOMPARE(rows, 13);
        QCOMPARE(lit.size(), 1);
        QVERIFY2(lit.first().startsWith(u"menu-setup-preview-0:"), qPrintable(lit.first()));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Each step's number sits on a tint of its own card's hue, and the
    // preview rows start 14 px under the preview's header line.
    void guideStepsTakeTheirHueAndSpacing()
    {
        QVERIFY(load("import \"qrc:/screens/admin\"\nAdminMenuSetupGuide { hasAction: true }", QSize(1400, 900)));
        QList<QQuickItem *> numbers;
        QList<QQuickItem *> rows;
        QList<QQuickItem *> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == u"stepNumber")
                numbers << item;
            // Rows of the first step only: the spacing is measured within one preview.
            if (item->objectName() == u"previewRow" && item->parentItem()->parentItem()->objectName() == u"menu-setup-preview-0")
                rows << item;
            queue << item->childItems();
        }
        QCOMPARE(numbers.size(), 4);
        // A set keeps equal colours once, so four entries for four numbers mean that no two steps
        // share a tint.
        QSet<QRgb> grounds;
        for (QQuickItem *number : numbers)
            grounds.insert(number->property("color").value<QColor>().rgba());
        QCOMPARE(grounds.size(), 4);
        QVERIFY(!rows.isEmpty());
        // The header is the column's first child and the rows follow it. The breadth-first walk
        // keeps siblings in order, so rows 0 and 1 are neighbours.
        QQuickItem *column = rows.first()->parentItem();
        QQuickItem *header = column->childItems().first();
        // Measured from the bottom of the header to the top of the row: a header 20 high at 0
        // would put the first row at 34.
        QCOMPARE(rows.first()->y() - (header->y() + header->height()), 14.0);
        QCOMPARE(rows.at(1)->y() - (rows.at(0)->y() + rows.at(0)->height()), 6.0);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A group of eight options: six option chips, then "+2 more" as a chip of
    // its own; a long option name is cut only where its chip is full.
    void modifierCardChipsTheRestAndCutsNamesAtTheChip()
    {
        PosAdminController::resetMenuCacheForTesting();
        QJsonArray options;
        // Ids run from 101 to 108. Only the first name is too long for a chip; the others, such as
        // "Opt 2", fit.
        for (int i = 1; i <= 8; ++i) {
            const QString name = i == 1 ? QStringLiteral("Extra smoked mozzarella and roasted peppers") : QStringLiteral("Opt %1").arg(i);
            options.append(QJsonObject{{"id", 100 + i}, {"name", name}});
        }
        const QJsonObject menuData{{"categories", QJsonArray{}}, {"time_slots", QJsonArray{}},
                                   {"modifiers", QJsonArray{QJsonObject{{"id", 9}, {"name", "Toppings"}, {"options", options}}}}};
        rig->server.setReply("GET", admin + "/menu", FakeReply::json(200, wrapped(menuData)));
        PosAdminController bare(rig->api.get(), rig->controller.get());
        posWait(bare.loadMenu());
        AdminModifiersState state(&bare);
        engine->rootContext()->setContextProperty("bareModifiers", &state);
        QVERIFY(load("import \"qrc:/screens/admin\"\nAdminModifiersScreen { state: bareModifiers }", QSize(1280, 800)));
        QQuickItem *more = find("moreOptionsChip");
        QVERIFY(more && more->isVisible());
        QCOMPARE(more->height(), 26.0);
        QVERIFY(!more->childItems().isEmpty()); // its ground
        QStringList moreTexts;
        // A child without a text property adds an empty string, so the chip's ground does no harm
        // to the search for "+2 more".
        for (QQuickItem *child : more->childItems())
            moreTexts << child->property("text").toString();
        QVERIFY2(moreTexts.contains(u"+2 more"), qPrintable(moreTexts.join('|')));
        QList<QQuickItem *> names;
        QList<QQuickItem *> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == u"optionChipName")
                names << item;
            queue << item->childItems();
        }
        // Six names shown and two in the extra chip account for all eight options.
        QCOMPARE(names.size(), 6);
        QQuickItem *longName = names.first();
        // Makes sure the name really needs more room than the chip gives, otherwise its width
        // below would say nothing about cutting.
        QVERIFY(longName->implicitWidth() > 164);
        QCOMPARE(longName->width(), 164.0); // a chip of 180 less its padding
        QCOMPARE(longName->parentItem()->parentItem()->width(), 180.0);
        // A short name has its natural width, so it is neither cut nor stretched to the chip's
        // limit.
        QCOMPARE(names.last()->width(), names.last()->implicitWidth());
        // As in the spinner test, the screen and the property are released before the locals they
        // point to, and then the shared reply and cache are restored.
        resetScreens();
        engine->rootContext()->setContextProperty("bareModifiers", nullptr);
        rig->server.setReply("GET", admin + "/menu", FakeReply::json(200, wrapped(parse(menuText))));
        PosAdminController::resetMenuCacheForTesting();
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // One loaded screen is resized instead of loading it twice, so this checks the switch between
    // layouts and not only that each of them loads.
    void editorSwitchesLayoutsAndSelects()
    {
        QQuickItem *view = load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminMenuScreen { state: menuState }",
                                QSize(1280, 800));
        QVERIFY(view);
        // The message gives the state's view, body and handheld flag and the window's size, so a
        // failure shows why another layout was chosen.
        QTRY_VERIFY2(find("adminDesktopMenuBrowser"), qPrintable(menu->view() + " " + menu->body() + " " + QString::number(menu->handheld()) + " " + QString::number(window->width()) + "x" + QString::number(window->height())));
        QVERIFY(find("addItemButton"));
        QVERIFY(!find("menuSummary"));
        // Window and root item are both resized, as the item was loaded at a size of its own.
        window->resize(390, 844);
        view->setSize(QSize(390, 844));
        QTRY_VERIFY(find("adminMobileMenuBrowser"));
        QVERIFY(find("menuSummary"));
        // Counted from the fixture menu: Drinks and Mains, then Tea, Lassi and Biryani, with Lassi
        // unavailable and Mains inactive.
        QCOMPARE(find("menuSummary")->property("text").toString(),
                 QStringLiteral("2 categories  ·  3 items  ·  1 unavailable  ·  1 inactive"));
        menu->setSearch("");
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }
};

// The test class is declared in this source file, so the code moc generates for it has to be
// included below.
QTEST_MAIN(TestAdminMenuQml)
#include "tst_admin_menu_qml.moc"
