// The root application object: services made, wired and started in order,
// released in order, the database drained within a bound at exit; the
// desktop window's size and full-screen wish; the close guard's question and
// its answers, through the real confirm dialog.
#include <QtTest>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QWindow>

#include <atomic>
#include <memory>
#include <thread>

#include "app/brevano_pos_app.h"
#include "app/pos_display_mode.h"
#include "app/window_close_guard.h"
#include "payments/payment_session_manager.h"
#include "services/offline/pos_database.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/queued_print_job_coordinator.h"
#include "services/printing/usb_printer_config.h"
#include "services/pos_storage.h"
#include "support/display_lan_rig.h"
#include "support/in_memory_secret_store.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/quick_items.h"
#include "support/recording_printing.h"
#include "theme/pos_qml_setup.h"
#include "theme/pos_theme.h"
#include "widgets/pos_overlay_presenter.h"

namespace {

// A closed port on this machine, reserved by the test: nothing the start-up
// sends leaves it, whatever else runs here.
const QString &unreachableServerUrl()
{
    // The static keeps one port for the whole program, so the address saved in init() equals the
    // one the tests compare with later.
    static const QString url = QStringLiteral("http://127.0.0.1:%1").arg(LoopbackPrinter::closedPort());
    return url;
}

// Test doubles handed to the root object, which parents them. The QPointers turn null once they
// are deleted, and that is how a test sees their release. A Doubles must outlive its root, because
// the factories keep a reference to it.
struct Doubles
{
    // Both doubles write to this one list, so the order of calls across the two services can be
    // read from it.
    RecordingJournal journal = std::make_shared<QStringList>();
    QPointer<RecordingPrinterStatusService> status;
    QPointer<RecordingPrintJobCoordinator> printJobs;
};

} // namespace

// init() gives each test its own preferences, folder, database and secret store. The tests that
// need the application build it with makeRoot(), start it themselves and let it go at the end of
// their scope.
class TestAppStartup : public QObject
{
    Q_OBJECT

    InstalledLoopbackDisplays displays; // never the machine's port 8081

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startCreatesWiresAndStartsInOrder();
    void disposeReleasesInOrder();
    void realPrintingRestoresChecksAndForwardsHealth();
    void drainWaitsForQueuedWritesWithinItsLimit();
    void windowSizeAndFullScreenWish_data();
    void windowSizeAndFullScreenWish();
    void theSwitchFollowsWhatTheWindowShows();
    void toggleBeforeTheWindowIsReadyOnlyStoresTheWish();
    void closeQuestionFollowsTicketAndQr_data();
    void closeQuestionFollowsTicketAndQr();
    void closeQuestionSeesOpenTicketAndUnpaidQr();
    void closeGuardClosesOnlyOnExit();
    void closeThroughTheConfirmDialog();
    void lifecycleAndDeepLinks();
    void routerFollowsTheControllerAndItsActionsReachIt();

private:
    std::unique_ptr<BrevanoPosApp> makeRoot(Doubles &doubles);

    PreferenceSandbox preferences;
    // Declared before the database, so the folder outlives the file opened in it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<PosDatabase> database;
};

void TestAppStartup::initTestCase()
{
    posUseMaterialStyle();
}

// Runs before each test function and before any root object exists, because start() reads the
// saved address and uses the shared database and secret store.
void TestAppStartup::init()
{
    QVERIFY(preferences.renew());
    dir = std::make_unique<QTemporaryDir>();
    // A new file for each test keeps queued print jobs and other stored rows from reaching the
    // next one.
    database = std::make_unique<PosDatabase>(dir->filePath(QStringLiteral("pos.db")));
    PosDatabase::setInstance(database.get());
    SecretStore::setShared(std::make_shared<InMemorySecretStore>());
    PosStorage::openPreferences()->setValue(PosStorage::serverUrlKey, unreachableServerUrl());
    // Display mode and the close permission are static state; without these two resets a window or
    // an update permission from an earlier test would still count.
    PosDisplayMode::reset();
    WindowCloseGuard::allowWindowCloseForUpdate(false);
}

// The database closes its file before the folder around it is removed.
void TestAppStartup::cleanup()
{
    database.reset();
    dir.reset();
}

// Builds a root that has not started yet. The recording doubles are made only when start() calls
// the factories, so both pointers in doubles are null until then.
std::unique_ptr<BrevanoPosApp> TestAppStartup::makeRoot(Doubles &doubles)
{
    BrevanoPosApp::Factories factories;
    factories.printerStatus = [&doubles](QObject *parent) {
        doubles.status = new RecordingPrinterStatusService(doubles.journal, parent);
        return doubles.status.data();
    };
    // Called from start(), after this function returned: nothing of its frame is captured.
    factories.printJobs = [&doubles](QObject *parent) {
        // Made after the printer status and before the register controller.
        const BrevanoPosApp *rootSeen = qobject_cast<BrevanoPosApp *>(parent);
        // The order is judged at the moment of creation. A wrong order writes a different entry,
        // which the start test then finds in place of the expected first one; a parent that is not
        // the root object ends the same way.
        doubles.journal->append(rootSeen && rootSeen->printerStatus() && !rootSeen->posController()
                                    ? QStringLiteral("printJobs.made")
                                    : QStringLiteral("printJobs.made out of order"));
        doubles.printJobs = new RecordingPrintJobCoordinator(doubles.journal, parent);
        return doubles.printJobs.data();
    };
    return std::make_unique<BrevanoPosApp>(factories);
}

namespace {
// A Qt message handler is a plain function and can capture nothing, so the test's list reaches it
// through this pointer. While it is null, messages are dropped.
QStringList *startupLog = nullptr;
void recordStartupMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (startupLog)
        startupLog->append(message);
}
} // namespace

// The journal gives the order of the print services, the getters give the wiring, and a second
// start() at the end must leave the counts as they are.
void TestAppStartup::startCreatesWiresAndStartsInOrder()
{
    Doubles doubles;
    auto root = makeRoot(doubles);
    QStringList logged;
    startupLog = &logged;
    // Installed before start(), so that even the earliest message is caught.
    const QtMessageHandler previous = qInstallMessageHandler(recordStartupMessage);
    root->start();
    // The first word on connectivity is about the saved server, not about none.
    QTRY_VERIFY(!logged.filter(QStringLiteral("unreachable")).isEmpty());
    // The old handler returns before the pointer is cleared, and both happen while the list still
    // exists.
    qInstallMessageHandler(previous);
    startupLog = nullptr;
    QVERIFY2(logged.filter(QStringLiteral("No server address set")).isEmpty(), qPrintable(logged.join(u'\n')));

    QVERIFY(doubles.status && doubles.printJobs);
    QCOMPARE(doubles.journal->value(0), QStringLiteral("printJobs.made"));
    // Attached before the printer status starts checking.
    QCOMPARE(doubles.journal->indexOf(QStringLiteral("printJobs.attach")), 1);
    // The expected journal is made at 0, attach at 1 and start at 2. A missing entry would give -1
    // and fail as well.
    QCOMPARE(doubles.journal->indexOf(QStringLiteral("printerStatus.start")), 2);
    QCOMPARE(doubles.printJobs->attachCount, 1);
    QCOMPARE(doubles.printJobs->attachedStatus, doubles.status.data());

    // The kitchen board shares the client and the print queue.
    QCOMPARE(root->kitchenController()->api(), root->api());
    QCOMPARE(root->kitchenController()->printJobs(), root->printJobs());

    // Every settings controller was loaded, none awaited.
    QVERIFY(root->kotFilterOrder()->loaded());
    QVERIFY(root->quickPaySettings()->loaded());
    QVERIFY(root->categoryBarSettings()->loaded());
    QVERIFY(root->catalogLayoutSettings()->loaded());
    // Checked without waiting: the scanner service has to be running by the time start() returns.
    QVERIFY(root->scannerStatus()->isStarted());

    // The register decides its phase on its own; the print queue reads the
    // controller's live server address and session.
    QTRY_COMPARE(root->posController()->phase(), PosAppPhase::login);
    // The source is called here rather than read from a stored copy, so it must give the address
    // the controller has now.
    QCOMPARE(doubles.printJobs->serverUrlSource(), root->posController()->serverUrl());
    QCOMPARE(doubles.printJobs->serverUrlSource(), std::optional<QString>(unreachableServerUrl()));
    // Nobody has signed in, so the queue must see no session.
    QVERIFY(!doubles.printJobs->sessionSource());
    QCOMPARE(root->connectivity()->serverUrl(), std::optional<QString>(unreachableServerUrl()));

    // Every new printer health goes to the queue.
    PrinterHealth health;
    health.state = PrinterHealthState::attention;
    health.issues = {QStringLiteral("paper_low")};
    doubles.status->publish(health);
    // Exactly one entry means that one published health is forwarded once, not twice.
    QCOMPARE(doubles.printJobs->healths.size(), 1);
    QCOMPARE(doubles.printJobs->healths.first(), health);

    // No bootstrap yet: the channel policy prints nothing.
    QVERIFY(PosChannelPrintPolicy::resolve().printsNothing());

    // The theme the user chose is the one every screen draws with.
    root->themeController()->setMode(PosThemeController::Mode::Dark);
    QCOMPARE(PosTheme::brightness(), PosBrightness::dark);
    // Both directions are tried, so the result cannot come from the brightness the theme started
    // with.
    root->themeController()->setMode(PosThemeController::Mode::Light);
    QCOMPARE(PosTheme::brightness(), PosBrightness::light);

    // A second start changes nothing.
    root->start();
    // Both counts stay at 1: the queue is not attached again and the printer is not checked again.
    QCOMPARE(doubles.printJobs->attachCount, 1);
    QCOMPARE(doubles.status->checkCount, 1);
}

// Hooks placed on five objects note the moment each one goes and check, at that moment, which of
// the others are still usable.
void TestAppStartup::disposeReleasesInOrder()
{
    Doubles doubles;
    auto root = makeRoot(doubles);
    root->start();
    QTRY_COMPARE(root->posController()->phase(), PosAppPhase::login);

    // Guarded pointers are taken before dispose() because the getters are of no use afterwards;
    // they become null when the object is deleted, which is a later step than isDisposed().
    QPointer<PosController> controller = root->posController();
    QPointer<KitchenController> kitchen = root->kitchenController();
    QPointer<ConnectivityService> connectivity = root->connectivity();
    QPointer<ScannerConnectionService> scanner = root->scannerStatus();
    QStringList seen;

    // Connectivity must be disposed but not yet deleted when the print queue goes, while the
    // printer status, kitchen and register controllers are still working.
    doubles.printJobs->onDispose = [&] {
        seen << QStringLiteral("printJobs");
        QVERIFY(connectivity && connectivity->isDisposed());
        QVERIFY(doubles.status->disposeCount == 0);
        QVERIFY(!kitchen->isDisposed());
        QVERIFY(!controller->isDisposed());
    };
    doubles.status->onDispose = [&] {
        seen << QStringLiteral("printerStatus");
        QVERIFY(!scanner->isDisposed());
        QVERIFY(!kitchen->isDisposed());
    };
    // For the settings and locale objects the destroyed signal marks the moment, since the test
    // has no dispose hook on them.
    connect(root->kotFilterOrder(), &QObject::destroyed, this, [&] {
        seen << QStringLiteral("kotFilterOrder");
        QVERIFY(scanner->isDisposed());
        QVERIFY(kitchen->isDisposed());
        QVERIFY(!controller->isDisposed());
    });
    // The locale goes after the register controller has been disposed.
    connect(root->localeController(), &QObject::destroyed, this, [&] {
        seen << QStringLiteral("localeController");
        QVERIFY(controller->isDisposed());
    });
    // The close guard is still there when the idle lock goes and is gone once dispose() returns.
    connect(root->idleLockController(), &QObject::destroyed, this, [&] {
        seen << QStringLiteral("idleLockController");
        QVERIFY(root->windowCloseGuard());
    });

    root->dispose();
    // The full list also proves that each hook ran; a hook that was not called would have skipped
    // its checks in silence.
    QCOMPARE(seen, (QStringList{QStringLiteral("printJobs"), QStringLiteral("printerStatus"),
                                QStringLiteral("kotFilterOrder"), QStringLiteral("localeController"),
                                QStringLiteral("idleLockController")}));
    QVERIFY(!controller && !kitchen && !connectivity && !scanner);
    QVERIFY(!root->windowCloseGuard());
    QVERIFY(!doubles.printJobs && !doubles.status);
    // The resolver no longer points at a controller that is gone.
    QVERIFY(PosChannelPrintPolicy::resolve().printsNothing());
    // A second dispose() and a late state change from the platform must both return without
    // reaching for the services that are gone.
    root->dispose();
    root->onApplicationStateChanged(Qt::ApplicationActive);
}

// Without doubles: the print queue takes back last run's failed ticket, the
// printer status checks the saved printer at once, and its health reaches the
// queue, which holds the ticket while no one is signed in rather than fail it
// again on every check.
void TestAppStartup::realPrintingRestoresChecksAndForwardsHealth()
{
    // Only the order number is set. The queue's key for the ticket is later expected as
    // kot:number:a-12, with the number in lower case.
    PrintJob left;
    left.orderNumber = QStringLiteral("A-12");
    // Stored before the root exists, so that start() finds it. The error text works as a marker:
    // if it is unchanged at the end, no later attempt has rewritten it.
    posWait(PendingPrintJobStore::upsert(
        left.toPending(QStringLiteral("failed"), QStringLiteral("Connection refused (127.0.0.1:9)"))));
    LoopbackPrinter printer;
    UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));

    auto root = std::make_unique<BrevanoPosApp>();
    root->start();
    // The cast succeeds only if the root made the real queue, which it does when no factory is
    // given.
    QPointer<QueuedPrintJobCoordinator> printJobs = qobject_cast<QueuedPrintJobCoordinator *>(root->printJobs());
    QVERIFY(printJobs);
    QVERIFY(root->printerStatus()->isStarted());
    QTRY_COMPARE(printJobs->pendingKotFailures().size(), 1);
    // Ready can only come from the saved printer, so the check at start has reached the loopback
    // port.
    QTRY_COMPARE(root->printerStatus()->health().state, PrinterHealthState::ready);
    // The queue's health watch checks the printer again twice: a retry the
    // first check started has run by the second.
    const int checks = printer.connections();
    QTRY_VERIFY_WITH_TIMEOUT(printer.connections() >= checks + 2, 15000);
    // The ticket is still open in the store with its old error, although the printer has been
    // ready for at least two more checks.
    QCOMPARE(posWait(PendingPrintJobStore::loadOpen()).value(0).errorMessage,
             QStringLiteral("Connection refused (127.0.0.1:9)"));
    QCOMPARE(printJobs->failedKeys(), QStringList{"kot:number:a-12"});
    QCOMPARE(root->printerStatus()->health().state, PrinterHealthState::ready);

    // Destroying the root without calling dispose() first must also take the print queue with it.
    root.reset();
    QVERIFY(!printJobs);
}

// Two cases: short writes that finish inside the limit, and a job that would block until it is
// told to stop.
void TestAppStartup::drainWaitsForQueuedWritesWithinItsLimit()
{
    auto create = [](SqliteDatabase &db) {
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS drain_probe (n INTEGER)"));
    };
    // The table is awaited, so the inserts below cannot fail for want of it.
    posWait(database->run(create));

    // Writes queued and not awaited, as a disposed service may leave them.
    std::atomic_int written{0};
    // The pause keeps the five writes from being finished before the drain is called. The counter
    // rises only after the insert, so 5 means five rows written.
    auto insert = [&written](SqliteDatabase &db) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        db.execute(QStringLiteral("INSERT INTO drain_probe (n) VALUES (1)"));
        ++written;
    };
    for (int i = 0; i < 5; ++i)
        database->run(insert);
    QVERIFY(BrevanoPosApp::drainDatabase(std::chrono::seconds(5)));
    QCOMPARE(written.load(), 5);

    // A worker stuck on a job does not hold the exit beyond the limit.
    std::atomic_bool release{false};
    auto stuck = [&release](SqliteDatabase &) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    database->run(stuck);
    QElapsedTimer timer;
    timer.start();
    // The drain reports false after its 100 ms. The check allows up to a second, which leaves room
    // for a slow machine but not for an endless wait.
    QVERIFY(!BrevanoPosApp::drainDatabase(std::chrono::milliseconds(100)));
    QVERIFY(timer.elapsed() < 1000);
    // The stuck job reads a local flag by reference, so it has to end before this function
    // returns; the last drain waits for that and shows that the worker still answers.
    release = true;
    QVERIFY(BrevanoPosApp::drainDatabase(std::chrono::seconds(5)));
}

// The column holds a QVariant because an invalid one can stand for a preference that was not
// saved. That case expects full screen, the same as a saved true.
void TestAppStartup::windowSizeAndFullScreenWish_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
}

void TestAppStartup::windowSizeAndFullScreenWish()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, fullScreen);
    if (stored.isValid())
        PosStorage::openPreferences()->setValue(PosDisplayMode::preferenceKey, stored);
    QWindow window;
    // The size lies below the minimum on purpose: in the windowed case 640 by 480 has to grow to
    // at least 1024 by 700.
    window.resize(640, 480);
    PosDisplayMode::setWindow(&window);
    // Handing over the window does not make it ready; initialize() does that and also shows it.
    QVERIFY(!PosDisplayMode::isWindowReady());
    PosDisplayMode::initialize();

    QVERIFY(window.isVisible());
    QVERIFY(PosDisplayMode::isWindowReady());
    QCOMPARE(window.minimumSize(), QSize(1024, 700));
    QCOMPARE(window.windowStates().testFlag(Qt::WindowFullScreen), fullScreen);
    if (!fullScreen) {
        QVERIFY(window.width() >= 1024 && window.height() >= 700);
        // The rest is about returning to full screen, which a false wish does not ask for.
        return;
    }
    // Something took it out of full screen: coming back restores it.
    window.showNormal();
    QVERIFY(!window.windowStates().testFlag(Qt::WindowFullScreen));
    PosDisplayMode::apply();
    QVERIFY(window.windowStates().testFlag(Qt::WindowFullScreen));
}

// Keeps two things apart: the stored wish, read by isEnabled(), and the state of the window, read
// by isShownFullScreen().
void TestAppStartup::theSwitchFollowsWhatTheWindowShows()
{
    QWindow window;
    window.resize(640, 480);
    PosDisplayMode::setWindow(&window);
    PosDisplayMode::initialize();
    QVERIFY(PosDisplayMode::isShownFullScreen());
    // The window manager put it into a normal window: the switch offers and
    // does "enter", not "exit".
    window.showNormal();
    // The wish is still true although the window is now normal.
    QVERIFY(PosDisplayMode::isEnabled());
    QVERIFY(!PosDisplayMode::isShownFullScreen());
    // toggle() returns the state it moves to and starts from what is shown. Going by the wish,
    // which is true, it would have returned false here and left the window as it was.
    QCOMPARE(PosDisplayMode::toggle(), true);
    QVERIFY(window.windowStates().testFlag(Qt::WindowFullScreen));
    QCOMPARE(PosDisplayMode::toggle(), false);
    QVERIFY(!window.windowStates().testFlag(Qt::WindowFullScreen));
    QVERIFY(!PosDisplayMode::isShownFullScreen());
}

// The window is set but initialize() has not run, so toggle() has only the stored wish to work
// from.
void TestAppStartup::toggleBeforeTheWindowIsReadyOnlyStoresTheWish()
{
    QWindow window;
    PosDisplayMode::setWindow(&window);
    // No preference is stored yet and that counts as full screen, so the first toggle turns the
    // wish to false.
    QCOMPARE(PosDisplayMode::toggle(), false);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowStates(), Qt::WindowNoState);
    QCOMPARE(PosStorage::openPreferences()->value(PosDisplayMode::preferenceKey).toBool(), false);

    // The second toggle turns the wish back to true, yet the window changes only when initialize()
    // applies it.
    QCOMPARE(PosDisplayMode::toggle(), true);
    QVERIFY(!window.windowStates().testFlag(Qt::WindowFullScreen));
    PosDisplayMode::initialize();
    QVERIFY(window.windowStates().testFlag(Qt::WindowFullScreen));
}

// Either condition alone is enough for the stronger question, and both together give the same
// text.
void TestAppStartup::closeQuestionFollowsTicketAndQr_data()
{
    QTest::addColumn<bool>("openTicket");
    QTest::addColumn<bool>("unpaidQr");
    QTest::addColumn<QString>("message");
    const QString plain = QStringLiteral("Are you sure you want to close the POS app?");
    const QString strong = QStringLiteral("There is an open ticket or unpaid QR. Close the POS anyway?");
    QTest::newRow("nothing open") << false << false << plain;
    QTest::newRow("open ticket") << true << false << strong;
    QTest::newRow("unpaid QR") << false << true << strong;
    QTest::newRow("both") << true << true << strong;
}

void TestAppStartup::closeQuestionFollowsTicketAndQr()
{
    QFETCH(bool, openTicket);
    QFETCH(bool, unpaidQr);
    QFETCH(QString, message);
    // The question is built from the two flags alone, so this table needs no root object.
    const PosConfirmRequest request = WindowCloseGuard::confirmationFor(openTicket, unpaidQr);
    QCOMPARE(request.title, QStringLiteral("Exit POS?"));
    QCOMPARE(request.message, message);
    QCOMPARE(request.confirmLabel, std::optional<QString>(QStringLiteral("Exit")));
    QCOMPARE(request.icon, std::optional<QString>(QStringLiteral("logout")));
    // The destructive mark goes with the stronger text: it is set in three of the four rows.
    QCOMPARE(request.destructive, openTicket || unpaidQr);
}

// Here the two flags come from the live application: the ticket from a source set on the root, the
// QR from the payment sessions.
void TestAppStartup::closeQuestionSeesOpenTicketAndUnpaidQr()
{
    Doubles doubles;
    auto root = makeRoot(doubles);
    root->start();
    // The session manager is shared by the whole program, so the list must be empty at first or
    // the plain question could not be expected.
    QVERIFY(PaymentSessionManager::instance().activeSessions().isEmpty());
    QVERIFY(!root->closeConfirmation().destructive);

    bool ticket = true;
    // The source is asked anew for each question: changing the variable changes the next answer
    // without setting the source again.
    root->setOpenTicketSource([&ticket] { return ticket; });
    QVERIFY(root->closeConfirmation().destructive);
    ticket = false;
    QVERIFY(!root->closeConfirmation().destructive);

    const PaymentSession session = PaymentSessionManager::instance().createPersisted(
        42, QStringLiteral("A-42"), QJsonObject{{QStringLiteral("id"), 42}}, QStringLiteral("upi://pay?pa=x"),
        300, 120.0);
    QVERIFY(!PaymentSessionManager::instance().activeSessions().isEmpty());
    const PosConfirmRequest request = root->closeConfirmation();
    QVERIFY(request.destructive);
    QCOMPARE(request.message, QStringLiteral("There is an open ticket or unpaid QR. Close the POS anyway?"));
    // Cancelling takes the session off the active list, which brings back the plain question and
    // leaves the shared manager empty for the tests that follow.
    posWait(PaymentSessionManager::instance().transition(session.paymentSessionId, PaymentSessionStatus::cancelled));
    QVERIFY(!root->closeConfirmation().destructive);

    // Without a dialog host (no window yet) the answer is no, at once.
    std::optional<bool> answer;
    // The optional stays empty until the callback runs, so false here means an answer was given,
    // and given before the call returned.
    root->confirmWindowClose([&answer](bool ok) { answer = ok; });
    QCOMPARE(answer, std::optional<bool>(false));
}

void TestAppStartup::closeGuardClosesOnlyOnExit()
{
    QWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Keeps the guard's callback, so the question can stay open across several close requests.
    std::function<void(bool)> pending;
    int asked = 0;
    QList<int> exits;
    WindowCloseGuard guard([&](std::function<void(bool)> answer) {
        ++asked;
        pending = std::move(answer);
    });
    // Collects the exit codes instead of ending the test program.
    guard.setExit([&exits](int code) { exits << code; });
    guard.install(&window);

    // False means the window refused to close; the guard asks first and closes later, if the
    // answer is yes.
    QVERIFY(!window.close());
    QVERIFY(!window.close()); // a second request while the question is open asks nothing new
    QCOMPARE(asked, 1);
    // A no leaves the window open and ends this question, so a later request may ask again.
    pending(false);
    QVERIFY(window.isVisible());
    QVERIFY(exits.isEmpty());

    // An update installer may close the window without a question.
    WindowCloseGuard::allowWindowCloseForUpdate(true);
    QVERIFY(window.close());
    // The count is still 1, so this close went through without a question.
    QCOMPARE(asked, 1);
    // The permission stays in force until it is taken back; after that the next close is refused
    // and asks for the second time.
    WindowCloseGuard::allowWindowCloseForUpdate(false);
    window.show();
    QVERIFY(!window.close());
    QCOMPARE(asked, 2);

    // A yes hides the window and calls the exit once with code 0.
    pending(true);
    QVERIFY(guard.isClosing());
    QVERIFY(!window.isVisible());
    QCOMPARE(exits, QList<int>{0});
    // Late answers and requests change nothing.
    pending(true);
    QCOMPARE(exits, QList<int>{0});
}

// Takes the whole path: the close request opens the dialog in the QML shell, and a click on one of
// its buttons carries the answer back to the guard.
void TestAppStartup::closeThroughTheConfirmDialog()
{
    Doubles doubles;
    auto root = makeRoot(doubles);
    root->start();
    // The engine is declared after the root and so is destroyed before it, because the QML uses
    // objects the root publishes.
    QQmlEngine engine;
    installPosQml(engine);
    // The module and the root's objects are in place before the shell is created, since its
    // bindings look for them while loading.
    root->publish(engine);
    QQuickWindow window;
    window.resize(1280, 800);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/app/PosAppShell.qml")));
    // A load error, or a top element that is not an item, gives null here; the next line then
    // prints the component's errors.
    std::unique_ptr<QQuickItem> shell(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(shell, qPrintable(component.errorString()));
    // This sets only the visual parent; the unique_ptr still owns the item.
    shell->setParentItem(window.contentItem());
    shell->setSize(QSizeF(1280, 800));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QList<int> exits;
    root->installCloseGuard(&window);
    root->windowCloseGuard()->setExit([&exits](int code) { exits << code; });

    // Waits until the named button can be seen and the scene has stopped moving, then clicks its
    // centre. A position taken during the entrance would be out of date by the time of the click.
    const auto press = [&](const char *name) {
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = findVisibleItem(window.contentItem(), QLatin1String(name))));
        QVERIFY(atRest(window.contentItem())); // the dialog's entrance
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    };

    QVERIFY(!window.close());
    press("footerCancel");
    // The first dialog must be gone before the window is closed again, or the second press could
    // look for its button in the old one.
    QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    QVERIFY(window.isVisible());
    QVERIFY(exits.isEmpty());

    QVERIFY(!window.close());
    press("footerConfirm");
    // The exit is waited for because the answer travels through the dialog before it reaches the
    // guard.
    QTRY_COMPARE(exits, QList<int>{0});
    QVERIFY(!window.isVisible());
    shell.reset();
}

// Covers two kinds of outside event: changes of the application state and links that open the
// program.
void TestAppStartup::lifecycleAndDeepLinks()
{
    Doubles doubles;
    auto root = makeRoot(doubles);
    root->start();
    ConnectivityService *connectivity = root->connectivity();
    root->onApplicationStateChanged(Qt::ApplicationHidden);
    QVERIFY(connectivity->inBackground());
    // Another program in front is not the background.
    root->onApplicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(connectivity->inBackground());
    root->onApplicationStateChanged(Qt::ApplicationActive);
    QVERIFY(!connectivity->inBackground());
    // Inactive keeps whatever held before. After Hidden it stayed in the background, and after
    // Active it stays in front; only those two states switch it.
    root->onApplicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(!connectivity->inBackground());

    QVERIFY(root->handleDeepLink(QUrl(QStringLiteral("ruzevavu://registration-complete"))));
    QVERIFY(root->handleDeepLink(QUrl(QStringLiteral("ruzevavu://registration-complete/"))));
    // The link must match as a whole. An empty path or a single slash is accepted, while a further
    // path, a user name, a port or another scheme is refused.
    QVERIFY(!root->handleDeepLink(QUrl(QStringLiteral("ruzevavu://registration-complete/x"))));
    QVERIFY(!root->handleDeepLink(QUrl(QStringLiteral("ruzevavu://user@registration-complete"))));
    QVERIFY(!root->handleDeepLink(QUrl(QStringLiteral("ruzevavu://registration-complete:80"))));
    QVERIFY(!root->handleDeepLink(QUrl(QStringLiteral("https://registration-complete"))));
}

// Runs both ways: the router shows the screen for the controller's phase, and retry() and
// changeServer() on the router act on the controller.
void TestAppStartup::routerFollowsTheControllerAndItsActionsReachIt()
{
    Doubles doubles;
    auto root = makeRoot(doubles);
    root->start();
    PosController *controller = root->posController();
    PosRootRouter *router = root->router();
    // Waiting for login first makes sure that the loading phase seen after the retry is a new one
    // and not the rest of the start.
    QTRY_COMPARE(controller->phase(), PosAppPhase::login);
    QCOMPARE(router->screenName(), QStringLiteral("LoginScreen"));

    // Retry starts over: the start-up screen until the phase is decided again.
    router->retry();
    // Compared at once and not polled: retry() must set the loading phase before it returns, and
    // that phase may be over soon.
    QCOMPARE(controller->phase(), PosAppPhase::loading);
    QCOMPARE(router->screenName(), QStringLiteral("PosBootstrapScreen"));
    QTRY_COMPARE(router->screenName(), QStringLiteral("LoginScreen"));

    // Change server forgets the stored address.
    router->changeServer();
    QTRY_VERIFY(!PosStorage::openPreferences()->contains(PosStorage::serverUrlKey));
    // With no address saved the controller still settles on login, so the user is not left on the
    // start-up screen.
    QTRY_COMPARE(controller->phase(), PosAppPhase::login);
}

QTEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
