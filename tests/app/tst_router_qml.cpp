// The application shell and its router, loaded offscreen: each phase shows
// its screen, the error card's actions reach the controller, the kitchen
// board stops on the way out of the signed-in phases, and while locked no
// pointer, key, shortcut or scanner input reaches the shell. Any QML warning
// fails.
#include <QtTest>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "support/preference_sandbox.h"
#include "support/qml_warning_capture.h"
#include "support/quick_items.h"
#include "app/brevano_pos_app.h"
#include "app/pos_root_router.h"
#include "app/pos_shell_look.h"
#include "providers/kitchen_controller.h"
#include "services/printing/print_job_coordinator.h"
#include "services/pos_reduced_motion.h"
#include "theme/pos_qml_setup.h"
#include "theme/pos_theme.h"
#include "utils/pos_errors.h"

// Feeds PosRouterInput values to a single PosRootRouter and reads the result from the items found
// by objectName under the loaded shell, from signals, or from grabbed pixels. The engine, router,
// shell and window are built once and shared, so a test starts from what the one before it left,
// except for what init resets: the kitchen controller, the phase and the list of warnings. Tests
// that swap a context property, hide a screen or override the motion setting therefore put it back
// at their end. The two tables for screen names and logo sizes call plain functions and do not
// touch the shell.
Q_DECLARE_METATYPE(PosRouterInput)

namespace {


// The defaults describe a register user who holds the three rights, so a caller names just what
// differs. Fields not set here keep the defaults of PosRouterInput; the error card test relies on
// that to get an input without an error message.
PosRouterInput inputFor(PosAppPhase phase, std::optional<PosWorkMode> mode = PosWorkMode::register_,
                        bool reg = true, bool captain = true, bool kitchen = true)
{
    PosRouterInput input;
    input.phase = phase;
    input.workMode = mode;
    input.canUseRegister = reg;
    input.canUseCaptain = captain;
    input.canUseKitchen = kitchen;
    return input;
}

// Counts what reaches the shell: taps, key presses (a scanner types keys)
// and a window shortcut.
const char *const probeQml = R"(
import QtQuick
Item {
    id: probe
    anchors.fill: parent
    focus: true
    property int taps: 0
    property int keys: 0
    property int shortcuts: 0
    property int wheels: 0
    Keys.onPressed: (event) => { probe.keys++; event.accepted = true }
    MouseArea {
        anchors.fill: parent
        onClicked: probe.taps++
        onWheel: (wheel) => { probe.wheels++ }
    }
    Shortcut {
        sequences: ["Ctrl+K", "F9"]
        context: Qt.WindowShortcut
        onActivated: probe.shortcuts++
    }
}
)";

// A queue holding failed kitchen tickets and nothing else.
class FailedTickets : public PrintJobCoordinator
{
public:
    using PrintJobCoordinator::PrintJobCoordinator;
    // Stands for the queue: fail adds to it, ackFailure takes from it, and a test reads it
    // directly to see whether a failure was acknowledged.
    QList<PrintJobFailure> failures;

    void attach(PrinterStatusService *, ServerUrlSource, SessionSource) override {}
    void onHealthChanged(const PrinterHealth &) override {}
    // The bare co_return makes this a coroutine that finishes without waiting for anything, so a
    // caller that awaits it goes straight on and nothing is queued.
    QCoro::Task<void> enqueueKot(qint64, QString, QString, KotEnqueueOptions) override { co_return; }
    QCoro::Task<void> enqueueReceipt(qint64, QString) override { co_return; }
    QCoro::Task<void> warmPrinter() override { co_return; }
    void dispose() override {}

    // The failure is stored before the signal goes out, so a listener that answers by reading
    // pendingKotFailures already finds it. The key is built from the lower-cased number: "A-1"
    // gives "kot:number:a-1". The error is wrapped as an exception pointer without being thrown.
    void fail(const QString &number)
    {
        PrintJobFailure failure;
        failure.orderNumber = number;
        failure.error = std::make_exception_ptr(PosStateError(QStringLiteral("Printer not responding")));
        failure.jobKey = QStringLiteral("kot:number:") + number.toLower();
        failures.append(failure);
        emit failed(failure);
    }
    QList<PrintJobFailure> pendingKotFailures() const override { return failures; }
    // Removes whatever carries this key, so two failures of the same order number go together; an
    // unknown key changes nothing.
    void ackFailure(const QString &jobKey) override
    {
        failures.removeIf([&](const PrintJobFailure &f) { return f.jobKey == jobKey; });
    }
};

} // namespace

class TestRouterQml : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void screenForState_data();
    void screenForState();
    void eachPhaseShowsItsScreen_data();
    void eachPhaseShowsItsScreen();
    void errorCardShowsMessageAndActs();
    void kitchenStopsOnlyWhenLeavingSignedIn();
    void lockedBlocksPointerKeysShortcutsAndScanner();
    void kitchenTicketFailureShowsOverTheLock();
    void newOrderBannerLiesOverOpenPanels();
    void startupLogoSide_data();
    void startupLogoSide();
    void themeChangeFadesOverTheWindow();

private:
    QQuickItem *find(const QString &objectName) const;
    QPoint centerOf(QQuickItem *item) const;
    void verifyNoWarnings();

    // The engine and the router are children of the test object and are destroyed with it. The
    // shell and the window have no parent and are deleted in cleanupTestCase, while the engine
    // still exists.
    QQmlEngine *engine = nullptr;
    QQuickWindow *window = nullptr;
    QQuickItem *shell = nullptr;
    PosRootRouter *router = nullptr;
    PreferenceSandbox preferences;
};

// The order counts: the style is chosen before the engine exists, and the router and the context
// properties are in place before the shell is created, because its bindings are evaluated during
// creation.
void TestRouterQml::initTestCase()
{
    QVERIFY(preferences.renew());
    posUseMaterialStyle();
    // The handler replaced here is kept so that cleanupTestCase can put it back.
    previousHandler = qInstallMessageHandler(captureHandler);
    engine = new QQmlEngine(this);
    installPosQml(*engine);
    // Errors reported by the engine go into the same list that verifyNoWarnings checks.
    connect(engine, &QQmlEngine::warnings, this, [](const QList<QQmlError> &errors) {
        for (const QQmlError &e : errors)
            capturedWarnings << e.toString();
    });
    router = new PosRootRouter(this);
    BrevanoPosApp::publishShell(*engine, router);
    // The register shell's screens read the services; none run here.
    for (const char *name : {"PosController", "PrintJobCoordinator", "CartQuickPaySettings",
                             "PosCategoryBarSettings", "PosCatalogLayoutSettings"})
        engine->rootContext()->setContextProperty(QString::fromLatin1(name), nullptr);

    window = new QQuickWindow();
    window->resize(1280, 800);
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/app/PosAppShell.qml")));
    // A failed load gives a null pointer here, and the check below then prints the component's own
    // error text.
    shell = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(shell, qPrintable(component.errorString()));
    // This sets the visual parent only. It makes the shell appear in the window but does not hand
    // over ownership.
    shell->setParentItem(window->contentItem());
    shell->setSize(QSizeF(1280, 800));
    window->show();
    // Active focus, key events and window shortcuts need an active window, so the later tests
    // could not trust their key counts without this wait.
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// The shell goes before the window that shows it, and the message handler is restored last, so
// messages from the teardown still reach the capturing one.
void TestRouterQml::cleanupTestCase()
{
    delete shell;
    delete window;
    qInstallMessageHandler(previousHandler);
}

// Runs before each test function and each data row. The kitchen controller is detached first: a
// test may have had it on its stack and left early on a failed check, and the phase change below
// must not reach it. Warnings are cleared last, so those raised by this change are not charged to
// the next test.
void TestRouterQml::init()
{
    router->setKitchenController(nullptr);
    router->setInput(inputFor(PosAppPhase::loading));
    capturedWarnings.clear();
}

// Searches the whole object tree below the shell and gives null when nothing matches. Hidden items
// are found too, so a hit says nothing about visibility.
QQuickItem *TestRouterQml::find(const QString &objectName) const
{
    return shell->findChild<QQuickItem *>(objectName);
}

// Gives window coordinates, which is what QTest::mouseClick expects. An unscaled 100 by 40 item at
// (50, 60) in the scene gives (100, 80). The item must have come to rest, or the click lands where
// it used to be.
QPoint TestRouterQml::centerOf(QQuickItem *item) const
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A failed check in here marks the running test as failed but returns only from this helper, which
// is why the tests call it as their last step.
void TestRouterQml::verifyNoWarnings()
{
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestRouterQml::screenForState_data()
{
    QTest::addColumn<PosRouterInput>("input");
    QTest::addColumn<QString>("screen");
    using M = PosWorkMode;
    QTest::newRow("loading") << inputFor(PosAppPhase::loading) << "PosBootstrapScreen";
    QTest::newRow("error") << inputFor(PosAppPhase::error) << "ConnectionErrorCard";
    QTest::newRow("register") << inputFor(PosAppPhase::ready, M::register_) << "PosShell";
    // Without a stored mode, a user who holds the three rights is expected on the register.
    QTest::newRow("no mode chosen") << inputFor(PosAppPhase::ready, std::nullopt) << "PosShell";
    QTest::newRow("waiter") << inputFor(PosAppPhase::ready, M::waiter) << "WaiterShell";
    QTest::newRow("kitchen") << inputFor(PosAppPhase::ready, M::kitchen) << "KitchenShell";
    // Locking must not change the choice of screen: the mode's shell stays loaded below the lock.
    QTest::newRow("locked keeps the shell") << inputFor(PosAppPhase::locked, M::waiter) << "WaiterShell";
    QTest::newRow("no right at all") << inputFor(PosAppPhase::ready, M::register_, false, false, false)
                                     << "ModePickerScreen";
    // The three flags are register, captain and kitchen, in that order. With a single right left
    // there is nothing to choose, so it wins over the stored mode.
    QTest::newRow("kitchen only beats a stored register mode")
        << inputFor(PosAppPhase::ready, M::register_, false, false, true) << "KitchenShell";
    QTest::newRow("register and kitchen, mode kitchen")
        << inputFor(PosAppPhase::ready, M::kitchen, true, false, true) << "KitchenShell";
    // Waiter mode needs the captain right, which is off here. Register and kitchen both remain, so
    // the user is asked instead of being sent to one of them.
    QTest::newRow("register and kitchen, mode waiter")
        << inputFor(PosAppPhase::ready, M::waiter, true, false, true) << "ModePickerScreen";
    QTest::newRow("register mode without the right")
        << inputFor(PosAppPhase::ready, M::register_, false, true, true) << "ModePickerScreen";
    QTest::newRow("kitchen mode without the right")
        << inputFor(PosAppPhase::ready, M::kitchen, true, true, false) << "ModePickerScreen";
}

// Both functions are static, so the decision is tested without the shared router. Comparing names
// instead of enum values makes a failure readable.
void TestRouterQml::screenForState()
{
    QFETCH(PosRouterInput, input);
    QFETCH(QString, screen);
    QCOMPARE(PosRootRouter::nameOf(PosRootRouter::screenFor(input)), screen);
}

void TestRouterQml::eachPhaseShowsItsScreen_data()
{
    QTest::addColumn<PosAppPhase>("phase");
    QTest::addColumn<QString>("shown");   // objectName of the screen's root
    QTest::newRow("loading") << PosAppPhase::loading << "bootstrapScreen";
    QTest::newRow("setup") << PosAppPhase::setup << "setupScreen";
    QTest::newRow("pairDevice") << PosAppPhase::pairDevice << "pairDeviceScreen";
    QTest::newRow("login") << PosAppPhase::login << "loginScreen";
    QTest::newRow("contextPicker") << PosAppPhase::contextPicker << "contextPickerScreen";
    QTest::newRow("modePicker") << PosAppPhase::modePicker << "modePickerScreen";
    QTest::newRow("terminalPicker") << PosAppPhase::terminalPicker << "terminalPickerScreen";
    QTest::newRow("ready") << PosAppPhase::ready << "posShell";
    // Same root as for ready, since inputFor defaults to register mode and the lock keeps that
    // shell loaded.
    QTest::newRow("locked") << PosAppPhase::locked << "posShell";
    QTest::newRow("error") << PosAppPhase::error << "connectionErrorCard";
}

void TestRouterQml::eachPhaseShowsItsScreen()
{
    QFETCH(PosAppPhase, phase);
    QFETCH(QString, shown);
    // Each row passes through another phase first, so the screen is replaced.
    router->setInput(inputFor(phase == PosAppPhase::login ? PosAppPhase::setup : PosAppPhase::login));
    // The login row arrives here from setup, the other rows from login.
    router->setInput(inputFor(phase));

    // The item is read right after setInput with no wait, so the loader has to swap the screen
    // synchronously.
    auto *loader = find(QStringLiteral("screenLoader"));
    QVERIFY(loader);
    auto *screen = loader->property("item").value<QQuickItem *>();
    QVERIFY(screen);
    QCOMPARE(screen->objectName(), shown);
    const bool locked = phase == PosAppPhase::locked;
    // Under the lock the screen is kept but not drawn, so its animations stop.
    QCOMPARE(screen->isVisible(), !locked);
    // isVisible also counts the ancestors, so a hidden shellLayer is enough to make the screen
    // above report false. Disabling the layer as well is what keeps input away from its items.
    QCOMPARE(find(QStringLiteral("shellLayer"))->isVisible(), !locked);
    QCOMPARE(find(QStringLiteral("lockLayer"))->isVisible(), locked);
    QCOMPARE(find(QStringLiteral("shellLayer"))->isEnabled(), !locked);
    if (locked) {
        auto *lockScreen = find(QStringLiteral("lockScreen"));
        QVERIFY(lockScreen);
        QVERIFY(lockScreen->findChild<QQuickItem *>(QStringLiteral("pinFocus")));
    }
    // Black behind the start-up screen only.
    QCOMPARE(shell->property("color").value<QColor>() == QColor(Qt::black), phase == PosAppPhase::loading);
    QVERIFY(nextFrame(window)); // a warning of the first frame
    verifyNoWarnings();
}

void TestRouterQml::errorCardShowsMessageAndActs()
{
    PosRouterInput input = inputFor(PosAppPhase::error);
    router->setInput(input);
    auto *card = find(QStringLiteral("screenLoader"))->property("item").value<QQuickItem *>();
    QCOMPARE(card->objectName(), QStringLiteral("connectionErrorCard"));
    // Looks inside the card only, so an item of the same name elsewhere in the shell cannot match.
    const auto inCard = [card](const char *name) { return card->findChild<QQuickItem *>(QLatin1String(name)); };
    auto *message = inCard("errorMessage");
    QVERIFY(message);
    // The input carries no error message yet, so this is the card's fallback text.
    QCOMPARE(message->property("text").toString(), QStringLiteral("Unable to reach the server."));
    QCOMPARE(inCard("errorTitle")->property("text").toString(), QStringLiteral("Something went wrong"));
    QCOMPARE(inCard("retryButton")->property("icon").toString(), QStringLiteral("refresh"));
    // The platform logo at 220 px, only the middle half of it showing.
    auto *logo = inCard("platformLogo");
    QVERIFY(logo);
    QCOMPARE(logo->property("logoHeight").toReal(), 220.0);
    QVERIFY(logo->property("crop").toBool());
    // Half of the 220 set as logoHeight: the cropped logo takes up just the part that shows.
    QCOMPARE(logo->implicitHeight(), 110.0);

    // Server text is shown as it is, never as markup.
    input.errorMessage = QStringLiteral("<b>Gateway</b> down");
    // The phase is the same and only the message differs. The pointers taken above still lead into
    // the first card, so the router must update it in place and not load a new one.
    router->setInput(input);
    QCOMPARE(message->property("text").toString(), QStringLiteral("<b>Gateway</b> down"));
    QCOMPARE(message->property("textFormat").toInt(), int(Qt::PlainText));

    QSignalSpy retries(router, &PosRootRouter::retryRequested);
    QSignalSpy changes(router, &PosRootRouter::changeServerRequested);
    QVERIFY(atRest(window->contentItem())); // the card's entrance
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(inCard("retryButton")));
    QTRY_COMPARE(retries.count(), 1);
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(inCard("changeServerButton")));
    QTRY_COMPARE(changes.count(), 1);
    // The second click must not have counted as another retry.
    QCOMPARE(retries.count(), 1);
    verifyNoWarnings();
}

// The generation counter stands in for "stopped": it goes up by one when the board is stopped.
// Ready, locked and ready again stay within the signed-in phases, so it remains 0. Ready to login
// makes it 1, and login to login to setup adds nothing because the user is already out. Entering
// locked and leaving for error makes it 2.
void TestRouterQml::kitchenStopsOnlyWhenLeavingSignedIn()
{
    KitchenController kitchen(nullptr, nullptr);
    router->setKitchenController(&kitchen);
    router->setInput(inputFor(PosAppPhase::ready));
    router->setInput(inputFor(PosAppPhase::locked));
    router->setInput(inputFor(PosAppPhase::ready));
    QCOMPARE(kitchen.generation(), quint64(0));
    router->setInput(inputFor(PosAppPhase::login));
    QCOMPARE(kitchen.generation(), quint64(1));
    router->setInput(inputFor(PosAppPhase::login));
    router->setInput(inputFor(PosAppPhase::setup));
    QCOMPARE(kitchen.generation(), quint64(1));
    router->setInput(inputFor(PosAppPhase::locked));
    router->setInput(inputFor(PosAppPhase::error));
    QCOMPARE(kitchen.generation(), quint64(2));
    // The controller is a local of this test, so the router has to let go of it before it is
    // destroyed.
    router->setKitchenController(nullptr);
}

void TestRouterQml::lockedBlocksPointerKeysShortcutsAndScanner()
{
    // The screen is set aside, so the probe in its place hears everything
    // until the lock.
    router->setInput(inputFor(PosAppPhase::ready, PosWorkMode::waiter));
    // This is the loader, not the screen in it; hiding it takes the loaded screen out of the way
    // without unloading it.
    QQuickItem *screen = find(QStringLiteral("screenLoader"));
    QVERIFY(screen);
    screen->setVisible(false);
    auto *shellLayer = find(QStringLiteral("shellLayer"));
    QQmlComponent component(engine);
    component.setData(probeQml, QUrl(QStringLiteral("qrc:/tests/Probe.qml")));
    auto *probe = qobject_cast<QQuickItem *>(component.create(qmlContext(shellLayer)));
    QVERIFY2(probe, qPrintable(component.errorString()));
    // The probe must sit in the layer that the lock hides and disables, or it would prove nothing
    // about the shell. Its anchors fill this parent, so it covers the middle of the window where
    // the clicks go.
    probe->setParentItem(shellLayer);
    probe->setZ(-1); // under the overlay host, like a screen
    probe->forceActiveFocus();
    QVERIFY(probe->hasActiveFocus());
    const QPoint middle(640, 400);

    // One full round of input: a click, 13 digits and Return as a scanner types them, two
    // shortcuts and a wheel turn of 120 units, which is one notch. The events are delivered
    // synchronously, so the counters can be read soon after.
    const auto sendEverything = [&] {
        QTest::mouseClick(window, Qt::LeftButton, {}, middle);
        for (char digit : QByteArrayLiteral("4006381333931")) // a scanned code
            QTest::keyClick(window, digit);
        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_F9);
        const QPointF at(middle);
        QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &wheel);
    };

    // 13 digits, Return, and the Ctrl key itself before Ctrl+K.
    const int keysPerRound = 15;
    // The probe hears everything while the register is open.
    sendEverything();
    QTRY_COMPARE(probe->property("taps").toInt(), 1);
    QCOMPARE(probe->property("keys").toInt(), keysPerRound);
    // Ctrl+K and F9 are taken by the Shortcut before they become key presses for the probe. They
    // count as 2 here and are left out of the 15 keys.
    QCOMPARE(probe->property("shortcuts").toInt(), 2);
    QCOMPARE(probe->property("wheels").toInt(), 1);

    router->setInput(inputFor(PosAppPhase::locked, PosWorkMode::waiter));
    // The lock layer has to hold the focus as soon as the phase changes, with no gap in which a
    // typed key could still reach the shell.
    QVERIFY(find(QStringLiteral("lockLayer"))->hasActiveFocus());
    QVERIFY(!probe->hasActiveFocus());
    sendEverything();
    QTest::keyClick(window, Qt::Key_Tab); // focus may not wander back into the shell
    sendEverything();
    QVERIFY(nextFrame(window)); // the events are delivered as they are sent; what they queued has run
    // The counters must stand exactly where the first round left them, after two more rounds and a
    // Tab. A retrying check would be no stricter, since it passes at once on an unchanged value;
    // the frame waited for above gives late events their chance.
    QCOMPARE(probe->property("taps").toInt(), 1);
    QCOMPARE(probe->property("keys").toInt(), keysPerRound);
    QCOMPARE(probe->property("shortcuts").toInt(), 2);
    QCOMPARE(probe->property("wheels").toInt(), 1);

    // Unlocked, the shell takes input again.
    router->setInput(inputFor(PosAppPhase::ready, PosWorkMode::waiter));
    probe->forceActiveFocus();
    QTest::mouseClick(window, Qt::LeftButton, {}, middle);
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    // One more click and one more Ctrl+K: 1 + 1 = 2 taps and 2 + 1 = 3 shortcuts.
    QTRY_COMPARE(probe->property("taps").toInt(), 2);
    QCOMPARE(probe->property("shortcuts").toInt(), 3);

    // Nothing else owns the probe, and if it stayed it would keep taking input in the shared shell
    // during later tests.
    delete probe;
    screen->setVisible(true);
    verifyNoWarnings();
}

void TestRouterQml::kitchenTicketFailureShowsOverTheLock()
{
    FailedTickets tickets;
    // Takes the place of the null set in initTestCase, so that the failure dialog has a queue to
    // listen to.
    engine->rootContext()->setContextProperty(QStringLiteral("PrintJobCoordinator"), &tickets);
    router->setInput(inputFor(PosAppPhase::locked, PosWorkMode::waiter));
    auto *host = find(QStringLiteral("kotPrintFailureHost"));
    QVERIFY(host);
    QVERIFY(!host->isVisible());

    tickets.fail(QStringLiteral("A-1"));
    QTRY_VERIFY(host->isVisible());
    QVERIFY(host->z() > find(QStringLiteral("lockLayer"))->z());
    // The lock takes every tap, but not the dialog's.
    auto *dismiss = find(QStringLiteral("kotFailureDismiss"));
    QVERIFY(dismiss);
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(dismiss));
    QTRY_VERIFY(!host->isVisible());
    // Dismissing must acknowledge the job with its key, not merely hide the dialog.
    QVERIFY(tickets.failures.isEmpty());

    // The queue is a local, so the shared context must stop pointing at it before this function
    // returns.
    engine->rootContext()->setContextProperty(QStringLiteral("PrintJobCoordinator"), nullptr);
    verifyNoWarnings();
}

// The register's new-order banner shows over an open Orders panel (or any
// other sheet), under the lock.
void TestRouterQml::newOrderBannerLiesOverOpenPanels()
{
    auto *banner = shell->findChild<QQuickItem *>(QStringLiteral("newOrderAlertBannerHost"));
    auto *overlays = shell->findChild<QQuickItem *>(QStringLiteral("overlayHost"));
    QVERIFY(banner);
    QVERIFY(overlays);
    // z orders siblings only, so the comparison below means something just because both items have
    // the same parent.
    QCOMPARE(banner->parentItem(), overlays->parentItem());
    QVERIFY(banner->z() > overlays->z());
    // That parent is the layer hidden in the locked phase, which is what keeps the banner under
    // the lock.
    QCOMPARE(banner->parentItem()->objectName(), QStringLiteral("shellLayer"));
    verifyNoWarnings();
}

void TestRouterQml::themeChangeFadesOverTheWindow()
{
    router->setInput(inputFor(PosAppPhase::login));
    auto *fade = find(QStringLiteral("themeFade"));
    QVERIFY(fade);
    QVERIFY(!fade->isVisible());
    // Starts from a known theme whatever was set before. If this change itself starts a fade, the
    // next line waits it out, and the frame after it makes sure the light window is drawn before
    // the pixel is read.
    PosTheme::setBrightness(PosBrightness::light);
    QTRY_VERIFY(!fade->isVisible());
    QVERIFY(nextFrame(window));
    // A point 5 pixels from the right edge and 10 from the bottom of the 1280 by 800 window.
    const QColor lightCanvas = window->grabWindow().pixelColor(1275, 790);

    // The light window, laid over the dark one, fades out over 200 ms.
    QElapsedTimer clock;
    clock.start();
    PosTheme::setBrightness(PosBrightness::dark);
    // Checked without waiting: the old picture must cover the window in the same call that changes
    // the theme, or a dark frame would flash first. At opacity 1 the grabbed pixel is still the
    // light one.
    QVERIFY(fade->isVisible());
    QVERIFY(fade->property("fading").toBool());
    QCOMPARE(fade->opacity(), 1.0);
    QCOMPARE(window->grabWindow().pixelColor(1275, 790), lightCanvas);
    // Catches a value between the two ends, which tells a real fade from a layer that is simply
    // switched off.
    QTRY_VERIFY(fade->opacity() < 1.0 && fade->opacity() > 0.0);
    QTRY_VERIFY(!fade->isVisible());
    // Only a lower bound, with 20 ms of slack for timer rounding, so a slow machine cannot fail
    // it.
    QVERIFY2(clock.elapsed() >= 180, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!fade->property("fading").toBool());
    QCOMPARE(shell->property("color").value<QColor>(), PosTheme::canvas());

    // Asked for no motion, the desktop gets the new theme at once.
    PosReducedMotion::instance()->setDesktopAnswer(false);
    PosTheme::setBrightness(PosBrightness::light);
    // A plain check, not a retrying one: a fade that started and soon ended would slip past a
    // retry.
    QVERIFY(!fade->isVisible());
    // The setting belongs to a shared instance, so the override is withdrawn for whatever runs
    // next.
    PosReducedMotion::instance()->setDesktopAnswer(std::nullopt);
    verifyNoWarnings();
}

void TestRouterQml::startupLogoSide_data()
{
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<qreal>("side");
    // The expected sides fit 0.65 of the shorter window side, held between 120 and 280. Here 0.65
    // × 150 = 97.5 is raised to 120; the next row gives 0.65 × 300 = 195 unchanged; in the last
    // one 0.65 × 1080 = 702 is cut to 280.
    QTest::newRow("small") << QSizeF(400, 150) << 120.0;
    QTest::newRow("between") << QSizeF(300, 900) << 195.0;
    QTest::newRow("large") << QSizeF(1920, 1080) << 280.0;
}

void TestRouterQml::startupLogoSide()
{
    // QFETCH declares a local, so window is the size from the table here and hides the member of
    // the same name.
    QFETCH(QSizeF, window);
    QFETCH(qreal, side);
    QCOMPARE(PosShellLook::instance()->logoSide(window.width(), window.height()), side);
}

QTEST_MAIN(TestRouterQml)
#include "tst_router_qml.moc"
