// The three picker screens load offscreen without a QML warning in both
// themes and both layouts; the workspace chooser and the location picker
// hold their layouts, the location and terminal pickers lead back where they
// came from, and the terminal picker drives the real controller through a tap.
#include <QtTest>

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "support/qml_screen_harness.h"
#include "../providers/pos_controller_fixture.h"
#include "screens/auth_hero_model.h"
#include "screens/picker_qml_types.h"
#include "services/pos_terminal_storage.h"
#include "services/pos_work_mode_storage.h"
#include "theme/pos_qml_setup.h"
#include "theme/pos_theme.h"

using namespace ctl_fixture;

namespace {

// Ids count up from 1 in the order given, so {"T1", "T2"} becomes id 1 with the name "Till T1" and
// id 2 with the name "Till T2". An empty list gives an empty array.
QJsonArray terminals(const QStringList &codes)
{
    QJsonArray list;
    int id = 1;
    for (const QString &code : codes)
        list.append(QJsonObject{{"id", id++}, {"code", code}, {"name", "Till " + code}});
    return list;
}

// A fresh sign-in, with the given rights and branches, waiting on the workspace chooser.
void signInToTheChooser(Rig &rig, const QStringList &keys, int branches)
{
    rig.storeServer(rig.server.url());
    // One profile serves twice: with a token added it answers the login, and without one it
    // answers the "me" request. Both are built from the same keys and branch count, so a later
    // reload of the profile does not change the rights or branches under the test.
    QJsonObject reply = profileJson(keys, true, 42, branches);
    reply.insert("token", "fresh-token");
    rig.server.setReply("POST", loginPath, FakeReply::json(200, wrapped(reply)));
    rig.answerMe(profileJson(keys, true, 42, branches));
    PosController &controller = rig.make();
    posWait(controller.initialize());
    posWait(controller.login(QStringLiteral("asha@example.test"), QStringLiteral("pw")));
    QCOMPARE(controller.phase(), PosAppPhase::modePicker);
    // The phase alone is not enough here, because clearWorkModeAndPick() also ends in modePicker.
    // The flag tells that the choice after a sign-in is still open, and the tests that lead back
    // to the chooser check it again.
    QVERIFY(controller.awaitingWorkspaceChoice());
}

// The app's own logo, served as the restaurant's and the platform's.
QByteArray logoPng()
{
    QFile file(QStringLiteral(":/assets/images/app_logo.png"));
    // A file that cannot be opened gives empty bytes and no failure at this point.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The location's bootstrap with a restaurant logo, the platform's own logo and
// a powered-by line, both logos served.
QJsonObject brandedBootstrap(Rig &rig, const QStringList &keys)
{
    const QByteArray png = logoPng();
    // Both images are in place before the caller hands out the bootstrap that names their paths,
    // so a screen that asks for them as soon as the data arrives gets a picture.
    rig.server.setReply("GET", "/media/platform.png", FakeReply::raw(200, png, "image/png"));
    rig.server.setReply("GET", "/media/logo.png", FakeReply::raw(200, png, "image/png"));
    QJsonObject data = bootstrapJson(keys);
    // toObject() returns a copy, so the logo goes into the copy and the whole restaurant object is
    // then put back into data. Without the second insert the bootstrap would keep its old
    // restaurant.
    QJsonObject restaurant = data.value("restaurant").toObject();
    restaurant.insert("logo_url", "/media/logo.png");
    data.insert("restaurant", restaurant);
    data.insert("platform", QJsonObject{{"name", "Brand"},
                                        {"admin_logo_url", "/media/platform.png"},
                                        {"powered_by_visible", true}});
    return data;
}

} // namespace

// The tests load screens in two ways. QmlScreenHarness::load takes QML text with a preview object
// and a size, while the private load() below takes a screen's name and a controller. The private
// load() and find() hide the harness's functions of the same names, which is why those calls are
// written with the class name. The window, the engine and capturedWarnings are shared between
// tests, so each test sets the window size it needs and init() resets the rest.
class TestPickerScreensQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The QML setup and both type registrations come before any screen is loaded. If
        // startQml() fails, the check returns early and Qt Test runs none of the test functions.
        QVERIFY(startQml(this));
        installAuthScreenTypes();
        registerPickerQmlTypes();
    }

    void cleanupTestCase() { stopQml(); }

    // Qt Test calls this before each test function and before each data row. The dark rows of
    // screensLoadCleanly leave the theme dark, and warnings pile up in one list, so without this
    // reset a test would be judged by what an earlier one left behind.
    void init()
    {
        PosTheme::setBrightness(PosBrightness::light);
        capturedWarnings.clear();
    }

    void screensLoadCleanly_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        // Three screens, two themes and two widths make twelve rows, with tags such as
        // "ModePickerScreen dark 390". A new screen added to this list gets its four rows by
        // itself.
        for (const char *screen : {"ContextPickerScreen", "ModePickerScreen", "TerminalPickerScreen"}) {
            for (const bool dark : {false, true}) {
                for (const int width : {1280, 390}) {
                    QTest::addRow("%s %s %d", screen, dark ? "dark" : "light", width)
                        << QString::fromLatin1(screen) << dark << width;
                }
            }
        }
    }

    void screensLoadCleanly()
    {
        QFETCH(QString, screen);
        QFETCH(bool, dark);
        QFETCH(int, width);
        // Theme and window size are set before the load, so the very first frame is already drawn
        // in the combination under test and its warnings belong to this row.
        PosTheme::setBrightness(dark ? PosBrightness::dark : PosBrightness::light);
        window->resize(width, 800);
        // No controller is passed, so this also holds the screens to loading with a null
        // controller: a binding that reads through it unguarded would leave a warning and fail the
        // row.
        std::unique_ptr<QQuickItem> item(load(screen, nullptr));
        QVERIFY(item);
        QVERIFY(nextFrame() && nextFrame()); // a warning of the first frames
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
    }

    // Restaurant rows carry a building, branch rows a location pin; a single
    // fixed branch row carries none.
    void locationRowsCarryTheirIcons()
    {
        // The preview object feeds the screen without a controller or server. Restaurant 1 and
        // branch 11 are selected while branch 10 is the default, so the icon checks cover selected
        // and unselected rows as well as a default and a plain branch.
        const QByteArray body =
            "ContextPickerScreen { preview: QtObject {\n"
            "  property int selectedRestaurantId: 1; property int selectedBranchId: 11\n"
            "  property bool busy: false; property bool canContinue: true; property bool listsRestaurants: true\n"
            "  property var restaurantRows: [{ id: 1, name: \"Spice Route\" }, { id: 2, name: \"Harbour Grill\" }]\n"
            "  property var branchRows: [{ id: 10, name: \"Indiranagar\", isDefault: true },\n"
            "                           { id: 11, name: \"Koramangala\", isDefault: false }]\n"
            "  property string shownRestaurantName: \"Spice Route\"; property string subtitle: \"\"\n"
            "  property string footer: \"\"; property string titlePrefix: \"\"; property string brandName: \"\"\n"
            "  property string serverUrl: \"\"; property string restaurantLogoUrl: \"\"\n"
            "  property string heroSubtitle: \"\"; property string signedInName: \"\"; property string statusLetter: \"\"\n"
            "  function chooseRestaurant(id) {} function chooseBranch(id) {} function continueToNext() {} function signOut() {}\n"
            "} }";
        QQuickItem *screen = QmlScreenHarness::load(body, QSize(1280, 800));
        QVERIFY2(screen, qPrintable(capturedWarnings.join(u'\n')));
        QVERIFY(atRest());
        for (const char *row : {"restaurantRow1", "restaurantRow2"}) {
            // The inner find picks the row and the outer one searches inside it. The icons share
            // one object name across rows, so a search from the top could not tell which row an
            // icon belongs to.
            QQuickItem *icon = QmlScreenHarness::find(QStringLiteral("restaurantIcon"),
                                                      QmlScreenHarness::find(QString::fromLatin1(row)));
            QVERIFY2(icon, row);
            QCOMPARE(icon->property("name").toString(), QStringLiteral("business"));
        }
        for (const char *row : {"branchRow10", "branchRow11"}) {
            QQuickItem *icon = QmlScreenHarness::find(QStringLiteral("branchIcon"),
                                                      QmlScreenHarness::find(QString::fromLatin1(row)));
            QVERIFY2(icon, row);
            QCOMPARE(icon->property("name").toString(), QStringLiteral("location_on"));
        }
        // The screen is deleted before the warnings are read, so those raised while it is torn
        // down count too. The list must be cleared as well, because qDeleteAll leaves the dead
        // pointers in it.
        qDeleteAll(made);
        made.clear();
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
    }

    // The tallest picker card, every tile shown, still scrolls to Sign out.
    void modePickerScrollsToSignOut_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest window") << QSize(1024, 700);
        QTest::newRow("phone") << QSize(390, 844);
    }
    void modePickerScrollsToSignOut()
    {
        QFETCH(QSize, size);
        // All five tiles are switched on and an error message is set, because each of them adds
        // height to the card. Turning one off would make the case easier than the one the test is
        // meant to hold.
        std::unique_ptr<QQuickItem> item(QmlScreenHarness::load(
            "ModePickerScreen { anchors.fill: parent; preview: QtObject {"
            " property bool workspacePending: true; property bool refreshing: false;"
            " property string errorMessage: 'Kitchen Display access is not available for this location.';"
            " property bool showRegister: true; property bool showWaiter: true; property bool showKitchen: true;"
            " property bool showManage: true; property bool showReports: true; property string brandName: 'X';"
            " property string serverUrl: ''; property string restaurantLogoUrl: ''; property string heroSubtitle: '';"
            " property string signedInName: ''; property string statusLetter: '';"
            " function selectMode(mode) {} function refreshAccess() {} function openManage() {}"
            " function openReports() {} function signOut() {} } }",
            size));
        QVERIFY(item);
        // The harness keeps what it loads in made, but here the unique_ptr owns the item. Taking
        // it off the list keeps it from being deleted twice.
        made.removeOne(item.get());
        // The timeout is an upper bound and not a delay: the check is repeated and goes on as soon
        // as the entrances are done. The scroll check needs the final positions.
        QTRY_VERIFY_WITH_TIMEOUT(entrancesDone(item.get()), 20000);
        QQuickItem *signOut = QmlScreenHarness::find(QStringLiteral("signOutButton"));
        QVERIFY(signOut);
        QVERIFY(reachableByScrolling(signOut));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
    }

    // Manage loads the location's bootstrap (with its logo) under the chooser and
    // the next rights refresh drops it again: the tiles stay where they were.
    void modePickerKeepsItsLayoutWhileTheLocationComesAndGoes()
    {
        const QStringList keys{"access_pos", "access_kitchen"};
        Rig rig;
        signInToTheChooser(rig, keys, 1);
        PosController &controller = *rig.controller;

        // The frame reads the platform's branding from the app's controller.
        engine->rootContext()->setContextProperty(QStringLiteral("PosController"), &controller);
        // Locals are destroyed in reverse order, so on an early return from a failed check the
        // screen goes first, then this guard clears the context property, and the rig goes last.
        // Declaring the guard after the item would clear the property under a living screen.
        const auto unset = qScopeGuard(
            [this] { engine->rootContext()->setContextProperty(QStringLiteral("PosController"), nullptr); });
        window->resize(1366, 768);
        std::unique_ptr<QQuickItem> item(load(QStringLiteral("ModePickerScreen"), &controller));
        QVERIFY(item);
        QTRY_VERIFY_WITH_TIMEOUT(entrancesDone(item.get()), 20000); // the card slides in
        QQuickItem *tile = QmlScreenHarness::find(QStringLiteral("registerTile"), item.get());
        QVERIFY(tile);
        // The position is taken in scene coordinates, so a shift of any parent shows up as well,
        // and it is rounded so that a fraction of a pixel does not count as a move.
        const auto top = [tile] { return qRound(tile->mapToScene(QPointF(0, 0)).y()); };
        const int first = top();

        // The location brings a restaurant logo and the platform's own logo.
        rig.answerBootstrap(brandedBootstrap(rig, keys));
        posWait(controller.refreshBootstrap());
        // Makes sure there really is a logo to show. Without one the comparison below would pass
        // without having tested anything.
        QVERIFY(controller.bootstrap() && controller.bootstrap()->restaurant.logoUrl);
        QVERIFY(atRest()); // the logos came and took their places
        QCOMPARE(top(), first);

        posWait(controller.refreshWorkspacePermissions());
        QVERIFY(!controller.bootstrap());
        QVERIFY(atRest());
        QCOMPARE(top(), first);
        // Destroying the screen here, rather than at the end of the scope, lets the check below
        // see warnings from its teardown.
        item.reset();
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
    }

    // A refresh brings the branch's data (its logo, the platform's logo and
    // powered-by line) under the location picker, a failed Continue drops it:
    // every row stays where it was, beside the side panel and on a phone.
    void contextPickerKeepsItsRowsWhileTheBranchDataComesAndGoes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("side panel") << QSize(1366, 768);
        QTest::newRow("phone") << QSize(390, 844);
    }
    void contextPickerKeepsItsRowsWhileTheBranchDataComesAndGoes()
    {
        QFETCH(QSize, size);
        const QStringList keys{"access_pos", "access_kitchen"};
        Rig rig;
        // Two branches are what make selectWorkMode() stop at the location picker. They appear
        // below as branchRow9 and branchRow10.
        signInToTheChooser(rig, keys, 2);
        PosController &controller = *rig.controller;
        posWait(controller.selectWorkMode(PosWorkMode::register_));
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
        // The baseline has to be taken without branch data, otherwise the refresh below would
        // bring nothing new to the layout.
        QVERIFY(!controller.bootstrap());

        // The frame reads the platform's branding from the app's controller.
        engine->rootContext()->setContextProperty(QStringLiteral("PosController"), &controller);
        const auto unset = qScopeGuard(
            [this] { engine->rootContext()->setContextProperty(QStringLiteral("PosController"), nullptr); });
        window->resize(size);
        std::unique_ptr<QQuickItem> item(load(QStringLiteral("ContextPickerScreen"), &controller));
        QVERIFY(item);
        QTRY_VERIFY_WITH_TIMEOUT(entrancesDone(item.get()), 20000); // the card slides in
        const QStringList rows{"backButton", "currentRestaurantRow", "branchRow9", "branchRow10",
                               "continueButton", "signOutButton"};
        // A row that is missing or hidden is noted as -1 instead of its top. Since the first list
        // is checked to hold no -1, a later equal list proves both that the rows have not moved
        // and that they are still visible.
        const auto tops = [&] {
            QList<int> list;
            for (const QString &row : rows) {
                QQuickItem *found = find(item.get(), row);
                list << (found && found->isVisible() ? qRound(found->mapToScene(QPointF(0, 0)).y()) : -1);
            }
            return list;
        };
        const QList<int> first = tops();
        QVERIFY(!first.contains(-1));

        rig.answerBootstrap(brandedBootstrap(rig, keys));
        posWait(controller.refreshBootstrap());
        QVERIFY(controller.bootstrap() && controller.bootstrap()->restaurant.logoUrl);
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
        // The logo arrives after the bootstrap, so the item may not exist at first; it is looked
        // up again on each try and tested for null before its property is read. Comparing earlier
        // could miss a shift caused by the finished image.
        QTRY_VERIFY(find(item.get(), QStringLiteral("networkLogo"))
                    && find(item.get(), QStringLiteral("networkLogo"))->property("ready").toBool());
        QCOMPARE(tops(), first);

        // With the profile request answered by a 500, choosing branch 9 fails: the bootstrap is
        // dropped and the phase stays at the location picker, which is the second change the rows
        // must survive.
        rig.server.setReply("GET", mePath, FakeReply::json(500, QJsonObject{{"message", "down"}}));
        posWait(controller.selectBranch(9));
        QVERIFY(!controller.bootstrap());
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
        QVERIFY(atRest());
        QCOMPARE(tops(), first);
        item.reset();
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
    }

    // The location asked for after the workspace choice leads back to the
    // chooser by its button or by Escape; asked for from inside the app it does not.
    void contextPickerReturnsToTheWorkspaceChooser()
    {
        const QStringList keys{"access_pos", "access_kitchen"};
        Rig rig;
        signInToTheChooser(rig, keys, 2);
        PosController &controller = *rig.controller;
        window->resize(1366, 768);

        // The first round leaves by the button and the second by Escape. Each round must end on
        // the chooser, because the next one starts from there by choosing a mode again.
        for (const bool byKey : {false, true}) {
            posWait(controller.selectWorkMode(PosWorkMode::kitchen));
            QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
            goBack(QStringLiteral("ContextPickerScreen"), controller, QStringLiteral("Back to workspaces"), byKey);
            QTRY_COMPARE(controller.phase(), PosAppPhase::modePicker);
            QVERIFY(controller.awaitingWorkspaceChoice());
            // Going back also undoes the mode picked at the top of the loop, so the user is asked
            // afresh and does not carry kitchen along.
            QCOMPARE(controller.workMode(), std::nullopt);
        }

        // The rounds above never got past the location picker. From here a branch is really
        // entered, so its bootstrap has to be ready before selectBranch(9) can reach the ready
        // phase.
        rig.answerBootstrap(bootstrapJson(keys));
        posWait(controller.selectWorkMode(PosWorkMode::register_));
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
        posWait(controller.selectBranch(9));
        QCOMPARE(controller.phase(), PosAppPhase::ready);

        // Opened from inside the app, Back and Escape return to the location in use.
        for (const bool byKey : {false, true}) {
            posWait(controller.openLocationPicker());
            QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
            goBack(QStringLiteral("ContextPickerScreen"), controller, QStringLiteral("Back"), byKey);
            QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
            QCOMPARE(controller.workMode(), PosWorkMode::register_);
            // Session and bootstrap are both checked, so that leaving the picker cannot bring back
            // the phase while one of the two has lost branch 9.
            QCOMPARE(controller.session()->branchId, qint64(9));
            QCOMPARE(controller.bootstrap()->branch.id, qint64(9));
        }
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
    }

    // A Continue that failed while the server was away is tried again by the
    // next one, which goes on once the server answers.
    void contextPickerContinueTriesAgain()
    {
        const QStringList keys{"access_pos", "access_kitchen"};
        Rig rig;
        signInToTheChooser(rig, keys, 2);
        PosController &controller = *rig.controller;
        posWait(controller.selectWorkMode(PosWorkMode::register_));
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
        window->resize(1366, 768);
        std::unique_ptr<QQuickItem> item(load(QStringLiteral("ContextPickerScreen"), &controller));
        QVERIFY(item);
        QQuickItem *next = find(item.get(), QStringLiteral("continueButton"));
        QTRY_VERIFY(next->isVisible() && next->width() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(entrancesDone(item.get()), 20000); // the card slides in

        rig.server.setReply("GET", mePath, FakeReply::droppedConnection());
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // The count is taken before the tap, and the wait is for a higher one. On the second
            // attempt the error message of the first may still be showing, so waiting for the
            // message alone could pass without any new request.
            const int asked = rig.requestsTo("GET", mePath);
            tap(next);
            QTRY_VERIFY(rig.requestsTo("GET", mePath) > asked);
            // The button must be enabled again before the loop goes on, since a tap on a disabled
            // button would do nothing and the next attempt would wait in vain.
            QTRY_VERIFY(controller.hasErrorMessage() && next->isEnabled());
            QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
        }

        // This replaces the dropped connection with a working profile, with the same rights and
        // two branches as at sign-in. The same screen and the same button are then used, so
        // nothing but the server has changed.
        rig.answerMe(profileJson(keys, true, 42, 2));
        rig.answerBootstrap(bootstrapJson(keys));
        tap(next);
        QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
        QVERIFY(!controller.hasErrorMessage());
        item.reset();
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
    }

    // Starts from a stored session instead of a login. With two terminals in the bootstrap and no
    // choice stored, initialize() stops at the terminal picker; the next test stores "T2" first
    // and goes straight to ready.
    void terminalTapSelectsThroughTheController()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(profileJson({"access_pos"}));
        QJsonObject data = bootstrapJson({"access_pos"});
        data.insert("pos_terminals", terminals({"T1", "T2"}));
        rig.answerBootstrap(data);
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::terminalPicker);

        window->resize(1280, 800);
        std::unique_ptr<QQuickItem> item(load(QStringLiteral("TerminalPickerScreen"), &controller));
        QVERIFY(item);
        // The number in a row's name is its position counted from zero and not the terminal's id:
        // terminalRow1 is the second row, with id 2 and code "T2", which is the code expected in
        // storage after the tap.
        QQuickItem *row = find(item.get(), QStringLiteral("terminalRow1"));
        QVERIFY(row);
        // Going on without a terminal is not offered while the branch has some.
        // continueWithoutTerminalLeavesThePicker covers the opposite case.
        QVERIFY(!find(item.get(), QStringLiteral("continueWithoutButton"))->isVisible());
        QTRY_VERIFY(row->isVisible() && row->width() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(entrancesDone(item.get()), 20000); // the card slides in
        // The first choice after sign-in has no way back.
        QVERIFY(!find(item.get(), QStringLiteral("backButton"))->isVisible());
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(atRest()); // a way back would be leaving the screen
        QCOMPARE(controller.phase(), PosAppPhase::terminalPicker);
        tap(row);
        QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(PosTerminalStorage::readTerminalCode(9), QStringLiteral("T2"));
        item.reset();
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
    }

    // Change register leads back to the register in use, by Back or by Escape.
    void terminalPickerLeadsBackToTheRegisterInUse()
    {
        Rig rig;
        // The code has to be stored before initialize() runs, because that is when the choice is
        // picked up. Written later, the controller would already be waiting in the terminal
        // picker.
        PosTerminalStorage::writeTerminalCode(9, QStringLiteral("T2"));
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(profileJson({"access_pos"}));
        QJsonObject data = bootstrapJson({"access_pos"});
        data.insert("pos_terminals", terminals({"T1", "T2"}));
        rig.answerBootstrap(data);
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        window->resize(1280, 800);

        for (const bool byKey : {false, true}) {
            posWait(controller.changeTerminal());
            QCOMPARE(controller.phase(), PosAppPhase::terminalPicker);
            goBack(QStringLiteral("TerminalPickerScreen"), controller, QStringLiteral("Back"), byKey);
            QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
            // The code in use and the stored one are checked separately, since opening the picker
            // and backing out must leave both at "T2".
            QCOMPARE(controller.terminalCodeText(), QStringLiteral("T2"));
            QCOMPARE(PosTerminalStorage::readTerminalCode(9), QStringLiteral("T2"));
        }
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
    }

    // Change work mode leads back to the mode in use, by Back or by Escape.
    void modePickerLeadsBackToTheModeInUse()
    {
        Rig rig;
        // The mode is stored before the controller starts, so that it comes up as waiter. That
        // gives the loop a mode to return to, and the check on workMode() below confirms it before
        // the first round.
        PosWorkModeStorage::write(9, PosWorkMode::waiter);
        rig.startSignedIn({"access_pos", "access_pos_captain"});
        PosController &controller = *rig.controller;
        QCOMPARE(controller.workMode(), PosWorkMode::waiter);
        window->resize(1280, 800);

        for (const bool byKey : {false, true}) {
            posWait(controller.clearWorkModeAndPick());
            QCOMPARE(controller.phase(), PosAppPhase::modePicker);
            goBack(QStringLiteral("ModePickerScreen"), controller, QStringLiteral("Back"), byKey);
            QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
            QCOMPARE(controller.workMode(), PosWorkMode::waiter);
            // Backing out has to leave the stored mode as waiter too, otherwise the next start
            // would not come up in the mode the user had kept.
            QCOMPARE(PosWorkModeStorage::read(9), PosWorkMode::waiter);
        }
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
    }

    // changeTerminal() opens the picker even though the branch has no terminals, so the continue
    // button is what leads on. Nothing may be stored on the way out, hence the check for an empty
    // optional at the end.
    void continueWithoutTerminalLeavesThePicker()
    {
        Rig rig;
        rig.startSignedIn(); // a branch without terminals
        PosController &controller = *rig.controller;
        posWait(controller.changeTerminal());
        QCOMPARE(controller.phase(), PosAppPhase::terminalPicker);

        window->resize(1024, 700);
        std::unique_ptr<QQuickItem> item(load(QStringLiteral("TerminalPickerScreen"), &controller));
        QVERIFY(item);
        QQuickItem *button = find(item.get(), QStringLiteral("continueWithoutButton"));
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible() && button->width() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(entrancesDone(item.get()), 20000); // the card slides in
        tap(button);
        QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(PosTerminalStorage::readTerminalCode(9), std::nullopt);
        item.reset();
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join(u'\n')));
    }

private:
    // Loads the picker, checks its back button's label, and leaves by the
    // button or by Escape; the screen is gone again on return.
    void goBack(const QString &screen, PosController &controller, const QString &label, bool byKey)
    {
        // The phase is remembered before the screen loads, and the last line waits until it
        // differs. Where the way back leads is not checked here: each caller compares the phase it
        // expects.
        const PosAppPhase leaving = controller.phase();
        std::unique_ptr<QQuickItem> item(load(screen, &controller));
        QVERIFY(item);
        QQuickItem *back = find(item.get(), QStringLiteral("backButton"));
        QVERIFY(back);
        QTRY_VERIFY(back->isVisible() && back->width() > 0);
        QCOMPARE(back->property("text").toString(), label);
        QTRY_VERIFY_WITH_TIMEOUT(entrancesDone(item.get()), 20000); // the card slides in
        // Escape is sent to the window and not to an item, so it works only if the loaded screen
        // handles the key itself. That is why both ways are tried against the same expectations.
        if (byKey)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            tap(back);
        QTRY_VERIFY(controller.phase() != leaving);
    }

    // Returns null if the file does not compile or its root is not an item; compile errors are
    // added to capturedWarnings. The caller owns the result. Resize the window before calling,
    // because the item takes the window's size once and does not follow later changes.
    QQuickItem *load(const QString &screen, PosController *controller)
    {
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/screens/%1.qml").arg(screen)));
        if (component.isError()) {
            for (const QQmlError &e : component.errors())
                capturedWarnings << e.toString();
            return nullptr;
        }
        // Passed as an initial property, the controller is set before creation completes. Set
        // afterwards, the bindings would first run without it and could leave warnings that have
        // nothing to do with the test.
        QVariantMap initial{{QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller)}};
        QObject *object = component.createWithInitialProperties(initial, engine->rootContext());
        auto *item = qobject_cast<QQuickItem *>(object);
        // Covers a failed creation, where object is null and the delete does nothing, as well as a
        // root of another type, which nobody else would free.
        if (!item) {
            delete object;
            return nullptr;
        }
        // This makes the window's content the visual parent, so the item is drawn and gets input.
        // It does not hand over ownership, so the caller still has to delete it.
        item->setParentItem(window->contentItem());
        item->setSize(window->size());
        return item;
    }

    // Searches breadth first over the visual children, so of several items with the same name the
    // one nearest the root is returned. Hidden items are found too, which is why callers test
    // isVisible() themselves. The root must not be null; no match gives null.
    static QQuickItem *find(QQuickItem *root, const QString &objectName)
    {
        QList<QQuickItem *> queue{root};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == objectName)
                return item;
            queue << item->childItems();
        }
        return nullptr;
    }
};

// The tests need a window and key events, so this main function creates a GUI application. The moc
// file is included below because the class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_MAIN(TestPickerScreensQml)
#include "tst_picker_screens_qml.moc"
