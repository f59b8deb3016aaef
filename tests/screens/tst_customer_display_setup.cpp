/*
 * Runs the pairing page's state object, alone and behind its QML, through starting, waiting,
 * paired and failed states, with clients that connect to a running server. Each server test calls
 * makeState() first, changes the rig's address list if it needs to, and then calls start(),
 * because the page and the state both depend on what makeState() built. Server events arrive later
 * through the event loop, so the first check after an action usually polls, and the checks after
 * it compare directly. The layout tests use static functions and need neither rig nor server.
 * cleanup() takes everything down between tests, so no pairing carries over.
 */
#include <QtTest>

#include <QQmlContext>

#include "screens/cart/ticket_qml_types.h"
#include "screens/customer_display/customer_display_setup_page_state.h"
#include "support/display_lan_rig.h"
#include "support/qml_screen_harness.h"
#include "utils/pos_errors.h"

// The pairing page's state and its QML, against the real server on loopback.
class TestCustomerDisplaySetup : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    std::unique_ptr<DisplayLanRig> rig;
    // Holds a plain pointer to the rig's service, so it is declared after the rig and destroyed
    // before it.
    std::unique_ptr<CustomerDisplaySetupPageState> state;

    // Builds a fresh rig and state and publishes the state to QML as pairingState. Nothing is
    // started here, so a test can still change the rig's addresses or look at the state before
    // start().
    void makeState(bool seedMaterial = true)
    {
        rig = std::make_unique<DisplayLanRig>(seedMaterial);
        state = std::make_unique<CustomerDisplaySetupPageState>(rig->service.get());
        engine->rootContext()->setContextProperty(QStringLiteral("pairingState"), state.get());
    }

    // The QML text names pairingState, so makeState() must have run before this is called.
    QQuickItem *showPage(QSize size)
    {
        return load("import \"qrc:/screens/customer_display\"\nCustomerDisplaySetupPage { state: pairingState }", size);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(startQml(this));
        registerTicketQmlTypes(); // the QR code item
        // A failure in initTestCase() skips all the tests, so a missing certificate shows up here
        // once and not as a row of pairing timeouts.
        QVERIFY(!sharedMaterial().certificateFingerprint.isEmpty());
    }
    void cleanupTestCase() { stopQml(); }
    void init() { resetScreens(); }
    void cleanup()
    {
        // The order matters: the QML page is bound to the state, and the state points into the
        // rig's service, so each goes before what it uses.
        resetScreens();
        state.reset();
        rig.reset();
    }

    void followsTheServer();
    void unavailableWithoutPrivateAddress();
    void networkChoice();
    void layouts_data();
    void layouts();
    void pageLoadsCleanAndIsClickedThrough();
    void noBindingLoopInAnyState_data();
    void noBindingLoopInAnyState();
};

void TestCustomerDisplaySetup::followsTheServer()
{
    makeState();
    // Before start() the state already reads as starting, so a page shown early has text in every
    // place.
    QCOMPARE(state->scanArea(), QStringLiteral("progress"));
    QCOMPARE(state->ipAddressText(), QStringLiteral("Starting..."));
    QCOMPARE(state->statusPillText(), QStringLiteral("Starting..."));
    state->start();
    QTRY_COMPARE(state->scanArea(), QStringLiteral("qr"));
    QCOMPARE(state->statusPillText(), QStringLiteral("Waiting for device"));
    QCOMPARE(state->connectionTitle(), QStringLiteral("Ready to Pair"));
    QCOMPARE(state->connectionLine(), QStringLiteral("Waiting for Android device to connect..."));
    QCOMPARE(state->ipAddressText(), QStringLiteral("127.0.0.1"));
    // With the rig's own address list there is nothing to choose between, so no chips are offered;
    // networkChoice() lists two addresses and gets two chips.
    QVERIFY(state->networkChips().isEmpty());

    QString secret;
    // The secret given out at pairing is kept, because the same device uses it below to
    // authenticate without pairing again.
    auto display = rig->paired(1, &secret);
    QVERIFY(display);
    QTRY_COMPARE(state->scanArea(), QStringLiteral("paired"));
    QCOMPARE(state->statusPillText(), QStringLiteral("Connected"));
    QCOMPARE(state->connectionTitle(), QStringLiteral("QR Display Connected"));
    QCOMPARE(state->devicesHeader(), QStringLiteral("Connected Devices (1)"));
    const QVariantMap row = state->devices().first().toMap();
    QCOMPARE(row.value(QStringLiteral("name")).toString(), QStringLiteral("Counter phone"));
    // The connection time comes from the clock, so only its two-digit hour and minute form is
    // checked.
    QVERIFY(QRegularExpression(QStringLiteral("^127\\.0\\.0\\.1 - connected \\d\\d:\\d\\d$"))
                .match(row.value(QStringLiteral("detail")).toString())
                .hasMatch());

    // "Pair another display": a QR again while the first stays connected; a
    // display that only authenticates does not hide it.
    state->refreshPairingCode();
    QTRY_COMPARE(state->scanArea(), QStringLiteral("qr"));
    auto again = rig->connect();
    QVERIFY(again->authenticate(displayDeviceId(1), secret));
    QCOMPARE(state->scanArea(), QStringLiteral("qr"));
    // The second connection uses the same device id, so the list still has one row: devices are
    // listed by identity and not by socket.
    QCOMPARE(state->devices().size(), 1);

    // The last display gone: the QR comes back by itself.
    posWait(rig->service->restart());
    QVERIFY2(!state->failed(), qPrintable(state->errorText()));
    QCOMPARE(state->scanArea(), QStringLiteral("qr"));
    // A different device number, so that the disconnect below is shown to act on the id it is
    // given.
    auto third = rig->paired(2);
    QVERIFY(third);
    QTRY_COMPARE(state->scanArea(), QStringLiteral("paired"));
    state->disconnectDevice(displayDeviceId(2));
    QTRY_COMPARE(state->scanArea(), QStringLiteral("qr"));
    QCOMPARE(state->devicesHeader(), QStringLiteral("Connected Devices (0)"));
}

void TestCustomerDisplaySetup::unavailableWithoutPrivateAddress()
{
    makeState();
    // Emptied after the rig is built but before start(), so the server's first search for an
    // address finds none.
    rig->network->options.clear();
    state->start();
    QTRY_COMPARE(state->scanArea(), QStringLiteral("error"));
    QCOMPARE(state->connectionTitle(), QStringLiteral("Pairing unavailable"));
    QCOMPARE(state->errorText(), QStringLiteral("Could not start secure customer display server: No private LAN, Wi-Fi, "
                                                "or USB tethering address found."));
    QCOMPARE(state->connectionLine(), state->errorText());
    // One state everywhere: nothing says it is starting or waiting.
    QCOMPARE(state->statusPillText(), QStringLiteral("Pairing unavailable"));
    QCOMPARE(state->ipAddressText(), QStringLiteral("—"));
    // The page is created after the failure, so it has to show the error from its first bindings
    // and not from a later change.
    QVERIFY(showPage(QSize(1366, 708)));
    QTRY_VERIFY(find(QStringLiteral("pairingError")));
    QVERIFY(!find(QStringLiteral("waitingForConnection")));
    QCOMPARE(find(QStringLiteral("statusPillText"))->property("text").toString(), QStringLiteral("Pairing unavailable"));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    // A later successful start clears it.
    rig->network->options = {{QStringLiteral("127.0.0.1"), QStringLiteral("lo-test"), QStringLiteral("lan")}};
    // Recovery goes through restart() on the same state object, which must drop the old error as
    // well as show the QR.
    state->restart();
    QTRY_COMPARE(state->scanArea(), QStringLiteral("qr"));
    QVERIFY(!state->failed());
}

void TestCustomerDisplaySetup::networkChoice()
{
    makeState();
    // Both are loopback addresses, so the server can move from one to the other without a real
    // network. The names and kinds are made up to give the chips different labels.
    rig->network->options = {{QStringLiteral("127.0.0.1"), QStringLiteral("wlan0"), QStringLiteral("wifi")},
                             {QStringLiteral("127.0.0.2"), QStringLiteral("eth0"), QStringLiteral("lan")}};
    state->start();
    QTRY_COMPARE(state->scanArea(), QStringLiteral("qr"));
    QVariantList chips = state->networkChips();
    QCOMPARE(chips.size(), 2);
    QCOMPARE(chips[0].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("WIFI 127.0.0.1"));
    QVERIFY(chips[0].toMap().value(QStringLiteral("selected")).toBool());
    QVERIFY(!chips[1].toMap().value(QStringLiteral("selected")).toBool());

    auto display = rig->paired(1);
    QVERIFY(display);
    // Created after pairing, so the signals that pairing itself raises are not counted.
    QSignalSpy changes(rig->service.get(), &CustomerDisplayLanService::changed);
    posWait(rig->service->selectConnection(QStringLiteral("127.0.0.1"))); // the same: nothing happens
    QCOMPARE(changes.count(), 0);
    QVERIFY(!display->closed);

    state->selectConnection(QStringLiteral("127.0.0.2"));
    QVERIFY(display->waitClosed());
    // Waits for either outcome, so a failed move to the new address is reported with its error
    // text on the next line and not as a bare timeout.
    QTRY_VERIFY(rig->service->isRunning() || state->failed());
    QVERIFY2(!state->failed(), qPrintable(state->errorText()));
    QCOMPARE(display->closeCode, 1001);
    QCOMPARE(display->closeReason, QStringLiteral("Server restart"));
    QTRY_COMPARE(state->ipAddressText(), QStringLiteral("127.0.0.2"));
    QTRY_COMPARE(state->scanArea(), QStringLiteral("qr"));
    // The QR's data must follow the move too, or a display scanning it would be sent to the old
    // address.
    QVERIFY(state->pairingData().contains(QLatin1String("\"host\":\"127.0.0.2\"")));
    QVERIFY(state->pairingData().contains(QLatin1String("\"transport\":\"lan\"")));
    QVERIFY_THROWS_EXCEPTION(PosArgumentError, posWait(rig->service->selectConnection(QStringLiteral("10.9.9.9"))));
}

void TestCustomerDisplaySetup::layouts_data()
{
    QTest::addColumn<QSizeF>("body");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<qreal>("qr");
    // The rows sit on both sides of the limits: 979 is narrow and 980 is wide, and at 980 a height
    // of 779 scrolls while 780 does not.
    QTest::newRow("979 wide") << QSizeF(979, 900) << "narrow" << qreal(280);
    QTest::newRow("980 x 779") << QSizeF(980, 779) << "wideScroll" << qreal(140); // (916 - 18) / 2 - 92 = 357 → 270
    QTest::newRow("980 x 780") << QSizeF(980, 780) << "wide" << qreal(270);
    QTest::newRow("phone") << QSizeF(360, 700) << "narrow" << qreal(236);
    // The phone row's code is 124 less than its body, 360 to 236. The same step would leave 76
    // here, but the code stays at 140.
    QTest::newRow("tiny") << QSizeF(200, 700) << "narrow" << qreal(140);
}

void TestCustomerDisplaySetup::layouts()
{
    QFETCH(QSizeF, body);
    QFETCH(QString, layout);
    QFETCH(qreal, qr);
    QCOMPARE(CustomerDisplaySetupPageState::layoutFor(body.width(), body.height()), layout);
    // qrSize() takes only the width, so both rows that are 980 wide expect 270 whatever their
    // height.
    if (layout == QLatin1String("wideScroll"))
        qr = 270;
    QCOMPARE(CustomerDisplaySetupPageState::qrSize(body.width()), qr);
    QCOMPARE(CustomerDisplaySetupPageState::contentWidth(3000), qreal(1320));
}

void TestCustomerDisplaySetup::pageLoadsCleanAndIsClickedThrough()
{
    makeState();
    // The state has not been started yet, so these six loads, three sizes in two themes, cover the
    // page while it still says it is starting.
    for (const QSize size : {QSize(1280, 900), QSize(1000, 700), QSize(600, 900)}) {
        for (bool dark : {false, true}) {
            expectCleanLoad("import \"qrc:/screens/customer_display\"\nCustomerDisplaySetupPage { state: pairingState }",
                            size, dark);
            resetScreens();
        }
    }
    state->start();
    QTRY_COMPARE(state->scanArea(), QStringLiteral("qr"));
    QVERIFY(showPage(QSize(1280, 900)));
    QTRY_VERIFY(find(QStringLiteral("pairingQr")));
    QVERIFY(find(QStringLiteral("statusPill")));
    QCOMPARE(find(QStringLiteral("ipAddressValue"))->property("text").toString(), QStringLiteral("127.0.0.1"));

    auto display = rig->paired(1);
    QVERIFY(display);
    QTRY_VERIFY(find(QStringLiteral("pairAnother")));
    QCOMPARE(find(QStringLiteral("deviceName_0"))->property("text").toString(), QStringLiteral("Counter phone"));
    tap(find(QStringLiteral("pairAnother")));
    QTRY_VERIFY(find(QStringLiteral("pairingQr")));
    tap(find(QStringLiteral("deviceDisconnect_0")));
    // Waiting on the client's side shows that the tap closed the real connection and did not just
    // remove the row.
    QVERIFY(display->waitClosed());
    QTRY_VERIFY(!find(QStringLiteral("deviceName_0")));
    QVERIFY(capturedWarnings.isEmpty());

    resetScreens();
    QVERIFY(showPage(QSize(600, 900))); // no pill under 620; the card still tells the state
    QTRY_VERIFY(find(QStringLiteral("connectionTitle")));
    QVERIFY(!find(QStringLiteral("statusPill")));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// The page grows from its first size to the window's (as it does when shown)
// and switches between its narrow and side-by-side layouts in every state
// (waiting with its QR, a paired display, unavailable) without a binding loop.
void TestCustomerDisplaySetup::noBindingLoopInAnyState_data()
{
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(1024, 700), QSize(1366, 768), QSize(1024, 840), QSize(1920, 1080), QSize(600, 900)})
        QTest::addRow("%dx%d", size.width(), size.height()) << size;
}

void TestCustomerDisplaySetup::noBindingLoopInAnyState()
{
    QFETCH(QSize, size);
    makeState();
    // One page item lives through all the states below, since a loop can appear when a state
    // changes at a size reached earlier.
    QQuickItem *page = showPage(QSize(0, 0));
    QVERIFY(page);
    const auto resizeThrough = [&] {
        // Each round ends at the size it began with, so the next state change happens at the row's
        // own size. For 1024x700 the steps are 1024x700, 420x800, 1400x900 and 1024x700 again.
        for (const QSize step : {size, QSize(420, 800), QSize(1400, 900), size}) {
            page->setSize(step);
            QVERIFY(atRest());
        }
    };
    resizeThrough();
    state->start();
    QTRY_VERIFY(find(QStringLiteral("pairingQr")));
    resizeThrough();
    auto display = rig->paired(1);
    QVERIFY(display);
    QTRY_VERIFY(find(QStringLiteral("pairAnother")));
    resizeThrough();
    rig->network->options.clear();
    state->restart();
    QTRY_VERIFY(find(QStringLiteral("pairingError")));
    resizeThrough();
    // Qt reports a binding loop as a warning and carries on, so the captured warnings are what
    // decides this test.
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// The class with Q_OBJECT is declared in a .cpp file, so the .moc include below is needed for its
// meta-object code to be built.
QTEST_MAIN(TestCustomerDisplaySetup)
#include "tst_customer_display_setup.moc"
