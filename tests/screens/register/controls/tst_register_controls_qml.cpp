// The header, settings page and dialogs in QML offscreen over the real
// controller: each loads without a warning in both themes, the bar shows
// its controls by width, and a settings tap comes out as its key.
#include <QtTest>

#include <QQmlContext>

#include "app/brevano_pos_app.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/pos_catalog_layout_settings.h"
#include "providers/pos_category_bar_settings.h"
#include "register_controls_fixture.h"
#include "screens/register/header/pos_register_app_bar_state.h"
#include "screens/register/more/pos_mobile_settings_page_state.h"
#include "services/printing/printer_status_service.h"
#include "widgets/pos_toast_host.h"
#include "support/qml_screen_harness.h"

using namespace controls_fixture;

// One engine and one signed-in register serve all the tests, and Qt Test runs the slots in the
// order they are declared. A test that changes the cart or a context property therefore has to put
// it back, and new tests belong above the one that signs out.
class TestRegisterControlsQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    // Owned by the test object, its QObject parent.
    PosRootRouter *router = nullptr;
    // The three settings objects are members because the root context keeps bare pointers to them
    // and never takes ownership; they have to outlive the engine.
    CartQuickPaySettings quickPay;
    PosCatalogLayoutSettings catalogLayout;
    PosCategoryBarSettings categoryBar;

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the test functions, so they can rely on the engine
        // being there.
        QVERIFY(startQml(this));
        router = new PosRootRouter(this);
        BrevanoPosApp::publishShell(*engine, router);
        rig = std::make_unique<Rig>();
        // The open shift and the one marketplace are what later tests see, for example the "Shift
        // open" label in the bar.
        signIn(*rig, {"access_pos", "view_orders", "view_menu", "manage_shifts", "manage_settings"},
               QJsonObject{{"current_shift", QJsonObject{{"id", 5}, {"opened_at", "2025-03-07T03:35:00Z"}}},
                           {"marketplace_platforms", QJsonArray{QJsonObject{{"provider", "zomato"}}}}},
               true);
        // The names are set before any test loads a component, since QML looks them up while it
        // evaluates its bindings.
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("PosController"), rig->controller.get());
        context->setContextProperty(QStringLiteral("CartQuickPaySettings"), &quickPay);
        context->setContextProperty(QStringLiteral("PosCatalogLayoutSettings"), &catalogLayout);
        context->setContextProperty(QStringLiteral("PosCategoryBarSettings"), &categoryBar);
    }

    void cleanupTestCase()
    {
        // The engine goes first: its context still points at the controller that belongs to the
        // rig, and bindings must not outlive it.
        stopQml();
        rig.reset();
    }

    // Runs before each test function and before each data row, so every load starts without the
    // items of the previous one.
    void init() { resetScreens(); }

    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Each import ends in a line break, which separates it from the component; the row names
        // below rely on that.
        const QByteArray header = "import \"qrc:/screens/register/header\"\n";
        const QByteArray more = "import \"qrc:/screens/register/more\"\n";
        const QByteArray workspace = "import \"qrc:/screens/register/workspace\"\n";
        // 14 parts in two themes make 28 rows. The bar appears at 1280 and 1279, on either side of
        // the width where its labels go, and at handheld size.
        const QList<std::pair<QByteArray, QSize>> parts{
            {header + "PosRegisterAppBar {}", QSize(1280, 800)},
            {header + "PosRegisterAppBar {}", QSize(1279, 800)},
            {header + "PosRegisterAppBar { notificationCount: 12 }", QSize(390, 844)},
            {header + "PosShiftControl {}", QSize(300, 60)},
            {header + "PosSystemStatusButton { showLabel: true }", QSize(200, 60)},
            {header + "OfflineStatusIndicator { compact: true }", QSize(200, 60)},
            {header + "PosHeaderBrandMark { logoUrl: \"\" }", QSize(100, 60)},
            {more + "PosMobileSettingsPage {}", QSize(380, 800)},
            {more + "PosSettingsPanel {}", QSize(380, 800)},
            {more + "CustomerDisplayStatusDialog { connected: true; statusText: \"Connected\"; "
                    "message: \"DQ11 connected\"; port: \"COM3, COM4\"; device: \"DQ11+DQR222\" }",
             QSize(800, 600)},
            {more + "PosAutoLockPickerDialog {}", QSize(800, 600)},
            {workspace + "PosRegisterWorkspace {}", QSize(1000, 800)},
            {workspace + "PosRegisterWorkspace {}", QSize(390, 844)},
            {workspace + "PosWorkspaceTicketSheet {}", QSize(390, 844)},
        };
        for (const auto &[qml, size] : parts) {
            for (bool dark : {false, true}) {
                // Takes the text after the first line break and cuts it to 28 characters, giving
                // names such as "PosRegisterAppBar {} 1280x800 dark". The size and the theme keep
                // rows with the same component apart.
                QTest::addRow("%s %dx%d %s", qml.mid(qml.indexOf('\n') + 1).left(28).constData(), size.width(),
                              size.height(), dark ? "dark" : "light")
                    << qml << size << dark;
            }
        }
    }

    void loadsWithoutWarnings()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        expectCleanLoad(qml, size, dark);
    }

    // The workspace's ticket sheet wears the register sheet's header: bag tile, title, close.
    void workspaceSheetHasTheCartHeader()
    {
        QVERIFY(load("import \"qrc:/screens/register/workspace\"\nPosWorkspaceTicketSheet {}", QSize(390, 844)));
        QVERIFY(atRest());
        QQuickItem *tile = find("cartSheetBagTile");
        QVERIFY(tile);
        // The size is read only after atRest() has succeeded, when the layout is no longer moving.
        QCOMPARE(tile->size(), QSizeF(36, 36));
        QVERIFY(find("workspaceSheetClose"));
        QVERIFY(capturedWarnings.isEmpty());
    }

    void barShowsItsControlsByWidth()
    {
        QQuickItem *bar = load("import \"qrc:/screens/register/header\"\nPosRegisterAppBar {}", QSize(1280, 800));
        QVERIFY(bar);
        QVERIFY(atRest());
        // The name doubles as the failure message, so a failed run says which control is absent.
        for (const char *name : {"control_table", "control_delivery", "control_orders", "control_notifications",
                                 "control_refresh", "control_menu", "settingsButton", "helpButton", "shiftControl",
                                 "brandMark", "systemStatusButton"})
            QVERIFY2(find(QString::fromLatin1(name)), name);
        QCOMPARE(find("barTitle")->property("text").toString(), QStringLiteral("Spice Route"));
        QCOMPARE(find("shiftLabel")->property("text").toString(), QStringLiteral("Shift open"));

        // Changes the loaded bar instead of loading a second one, so this also tests that the
        // layout follows a resize while running.
        bar->setProperty("windowWidth", 390);
        bar->setProperty("windowHeight", 844);
        QVERIFY(atRest());
        QVERIFY(!find("control_orders"));
        QVERIFY(!find("shiftControl"));
        QVERIFY(!find("brandMark"));
        // The table control stays on a handheld; finding it shows that the bar is still there and
        // has only dropped the others.
        QVERIFY(find("control_table"));
        QVERIFY(capturedWarnings.isEmpty());
    }

    // The lock screen hides the whole shell; the bar's groups come back with it.
    void barComesBackAfterBeingHidden()
    {
        QQuickItem *bar = load("import \"qrc:/screens/register/header\"\nPosRegisterAppBar {}", QSize(1280, 800));
        QVERIFY(bar);
        QVERIFY(atRest());
        QVERIFY(find("control_orders"));
        bar->setVisible(false);
        // Lets the hiding take effect before the bar is shown again; otherwise the two changes
        // could cancel out and nothing would be tested.
        QVERIFY(atRest());
        bar->setVisible(true);
        QVERIFY(atRest());
        for (const char *name : {"control_orders", "settingsButton", "helpButton", "systemStatusButton"})
            QVERIFY2(find(QString::fromLatin1(name)), name);
        QVERIFY(capturedWarnings.isEmpty());
    }

    void workspacePillFollowsTheCart()
    {
        // The cart is shared with the other tests, so it is emptied before the pill's absence is
        // checked.
        rig->controller->clearCart();
        QQuickItem *ws =
            load("import \"qrc:/screens/register/workspace\"\nPosRegisterWorkspace {}", QSize(390, 844));
        QVERIFY(ws);
        QVERIFY(atRest());
        QVERIFY(find("workspacePhone"));
        QVERIFY(!find("workspaceCartPill"));
        rig->controller->addToCart(menuLine(*rig->controller, 13));
        QTRY_VERIFY(find("workspaceCartPill"));
        // The strip lies on the bottom edge, across the whole width.
        QQuickItem *pill = find("workspaceCartPill");
        // Maps the pill anew at each call. The retrying comparison below needs that, because a
        // rectangle stored once would never change while the pill moves into place.
        const auto shown = [pill, ws] { return pill->mapRectToItem(ws, QRectF(0, 0, pill->width(), pill->height())); };
        QTRY_COMPARE(shown().bottom(), ws->height());
        QCOMPARE(shown().left(), 0.0);
        QCOMPARE(shown().width(), ws->width());
        // Leaves the shared cart empty for the tests that follow.
        rig->controller->clearCart();
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    void settingsTapComesOutAsItsKey()
    {
        QQuickItem *page =
            load("import \"qrc:/screens/register/more\"\nPosMobileSettingsPage {}", QSize(380, 1600));
        QVERIFY(page);
        QVERIFY(atRest());
        // The signal is declared in QML, so there is no C++ member to point at and the spy has to
        // use the string form.
        QSignalSpy tapped(page, SIGNAL(actionTapped(QString)));
        // Categories start collapsed.
        QVERIFY(!find("settingsEntry_refresh"));
        tap(find("settingsCategoryHeader2"));
        QTRY_VERIFY(find("settingsEntry_refresh"));
        tap(find("settingsEntry_refresh"));
        QQuickItem *flick = find("settingsFlick");
        QVERIFY(flick);
        // Scrolls to the very end, where the sign-out entry is: with content 2000 high in a view
        // of 800, contentY becomes 1200.
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        QVERIFY(atRest());
        tap(find("settingsSignOut"));
        // Three taps but two signals: opening a category is handled inside the page and is not
        // reported as an action.
        QCOMPARE(tapped.size(), 2);
        QCOMPARE(tapped.at(0).first().toString(), QStringLiteral("refresh"));
        QCOMPARE(tapped.at(1).first().toString(), QStringLiteral("logout"));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // Beside the offline indicator, only off the handheld layout; its
    // shortcut opens printer setup whatever the staff member's rights.
    void printerWarningInTheBar()
    {
        // Lives on the stack of this test, so the context and the loaded items must have let go of
        // it before the test returns.
        PrinterStatusService status;
        PrinterHealth unplugged;
        unplugged.state = PrinterHealthState::missing;
        unplugged.issues = QStringList{"offline", "missing"};
        status.applyHealth(unplugged);
        engine->rootContext()->setContextProperty(QStringLiteral("PrinterStatusService"), &status);
        // The bar sits beside an overlay host because the popup and the setup screen opened from
        // it need one to appear in. The object name makes the bar findable, as the loaded root is
        // now the plain Item.
        QQuickItem *frame = load("import \"qrc:/screens/register/header\"\n"
                                 "Item { PosRegisterAppBar { objectName: \"bar\"; width: parent.width } PosOverlayHost {} }",
                                 QSize(1280, 800));
        QVERIFY(frame);
        QQuickItem *bar = find("bar");
        QTRY_VERIFY(find("printerWarningButton"));
        // Scene coordinates make items with different parents comparable.
        const auto sceneRect = [this](const char *name) {
            QQuickItem *item = find(QString::fromLatin1(name));
            return item->mapRectToScene(item->boundingRect());
        };
        QVERIFY(sceneRect("printerWarningButton").left() > sceneRect("systemStatusButton").right());
        QVERIFY(sceneRect("printerWarningButton").right() < sceneRect("control_table").left());

        tap(find("printerWarningTile"));
        QTRY_VERIFY(find("printerOpenSetup"));
        tap(find("printerOpenSetup"));
        QTRY_VERIFY(find("printerSetupScreen"));
        tap(find("closeButton"));
        QTRY_VERIFY(!find("printerSetupScreen"));

        bar->setProperty("windowWidth", 390);
        bar->setProperty("windowHeight", 844);
        QTRY_VERIFY(!find("printerWarningButton"));
        // Deletes the loaded items while the status object still exists; the reset before the next
        // test would come after its destruction.
        qDeleteAll(made);
        // The list must not keep the deleted pointers, or a later cleanup would delete them twice.
        made.clear();
        // The shared engine lives on, so the name must not be left pointing at a local object.
        engine->rootContext()->setContextProperty(QStringLiteral("PrinterStatusService"), nullptr);
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // Last: it signs the shared register out.
    void settingsPanelThenSignOutAsksAndSignsOut()
    {
        QQuickItem *frame = load("import \"qrc:/screens/register/header\"\nItem { PosRegisterAppBar { width: 1280 } "
                                 "PosOverlayHost { } }",
                                 QSize(1280, 800));
        QVERIFY(frame);
        QVERIFY(atRest());
        tap(find("settingsButton"));
        QTRY_VERIFY(find("settingsPanel"));
        QCOMPARE(find("settingsPanel")->width(), 380.0);
        QQuickItem *flick = find("settingsFlick");
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        QVERIFY(atRest());
        tap(find("settingsSignOut"));
        // The panel goes first; then the question.
        QTRY_VERIFY(!find("settingsPanel"));
        QTRY_VERIFY(find("footerConfirm"));
        // The question alone must not sign anyone out; that happens only after the confirm button
        // is tapped.
        QVERIFY(rig->controller->isSignedIn());
        tap(find("footerConfirm"));
        QTRY_VERIFY(!rig->controller->isSignedIn());
        QCOMPARE(rig->controller->phase(), PosAppPhase::login);
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }
};

QTEST_MAIN(TestRegisterControlsQml)
#include "tst_register_controls_qml.moc"
