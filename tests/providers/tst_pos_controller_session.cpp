/*
 * Drives a PosController against a loopback fake server through start-up, sign-in, pairing,
 * changing the server, and setting or using a PIN. A test first seeds stored records and canned
 * replies, then creates the controller with the rig's make or startSignedIn, because start-up
 * already reads the stored address and session. posWait finishes one asynchronous call before the
 * next step, while QTRY checks wait for work done by timers. Results are checked in three places:
 * the controller's own state, what was stored, and the requests the server recorded. Binding,
 * terminal code and PIN records are reached through static calls rather than through the rig.
 */
#include "pos_controller_fixture.h"

#include <QElapsedTimer>

#include "config/platform_config.h"
#include "services/pos_terminal_storage.h"
#include "services/pos_device_binding_storage.h"
#include "services/pos_local_pin_storage.h"

using namespace ctl_fixture;

namespace {

// The token is inserted next to the profile fields before wrapping, so one reply carries both the
// account and its credential. Tests compare the session's token with this value to tell a new
// sign-in from a session that was already stored.
QJsonObject loginReply(const QStringList &permissions, bool hasPin = false)
{
    QJsonObject data = profileJson(permissions, hasPin);
    data.insert("token", "fresh-token");
    return wrapped(data);
}

// Stands for a device that was paired earlier. The restaurant, branch and terminal names stay
// unset, so tests that use it check whether a binding exists and not what it displays.
PosDeviceBinding storedBinding()
{
    PosDeviceBinding binding;
    binding.restaurantId = 3;
    binding.branchId = 9;
    binding.terminalCode = QStringLiteral("T1");
    return binding;
}

} // namespace


class TestPosControllerSession : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The lower iteration count makes PIN saves and checks
    // cheaper, including the one that is timed further down.
    void initTestCase() { PosLocalPinStorage::setIterationsForTesting(1000); }

    // The requests column counts sign-in posts. A value of 2 means the one naming the binding was
    // refused and a second was sent without it. That is expected for 422 and 403, where the
    // account may still be good without this device's pairing. A 401 refuses the sign-in itself,
    // so nothing is repeated and the binding survives.
    void loginWithAndWithoutBinding_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<int>("boundStatus"); // the answer to a sign-in that names the binding
        QTest::addColumn<PosAppPhase>("phase");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("bindingKept");

        QTest::newRow("not paired") << false << 200 << PosAppPhase::modePicker << 1 << false;
        QTest::newRow("paired") << true << 200 << PosAppPhase::modePicker << 1 << true;
        // Traced: the first post contains restaurant_id and gets 422, the second leaves it out and
        // gets 200 with a token. The result is the mode picker, two requests and no binding left.
        QTest::newRow("paired, 422") << true << 422 << PosAppPhase::modePicker << 2 << false;
        QTest::newRow("paired, 403") << true << 403 << PosAppPhase::modePicker << 2 << false;
        QTest::newRow("paired, 401") << true << 401 << PosAppPhase::login << 1 << true;
    }

    void loginWithAndWithoutBinding()
    {
        QFETCH(bool, bound);
        QFETCH(int, boundStatus);
        QFETCH(PosAppPhase, phase);
        QFETCH(int, requests);
        QFETCH(bool, bindingKept);

        Rig rig;
        rig.storeServer(rig.server.url());
        if (bound)
            PosDeviceBindingStorage::save(storedBinding());
        // The reply depends on the body and not on a request count, so the same handler refuses
        // the bound attempt and accepts the repeat without a binding. The status is captured by
        // value because the handler runs later, when requests arrive.
        rig.server.setHandler("POST", loginPath, [boundStatus](const RecordedRequest &request) {
            if (request.jsonBody().contains("restaurant_id") && boundStatus != 200)
                return FakeReply::json(boundStatus, QJsonObject{{"message", "Not allowed here"}});
            return FakeReply::json(200, loginReply({"access_pos"}));
        });
        PosController &controller = rig.make();
        posWait(controller.initialize());
        posWait(controller.login(QStringLiteral("  asha@example.test "), QStringLiteral(" secret ")));

        QCOMPARE(controller.phase(), phase);
        const QList<RecordedRequest> sent = rig.server.requestsTo("POST", loginPath);
        QCOMPARE(sent.size(), requests);
        // The email was typed with spaces around it and must be sent trimmed. The password must
        // arrive exactly as typed, since spaces can be part of it.
        QCOMPARE(sent.first().jsonBody().value("email").toString(), QStringLiteral("asha@example.test"));
        QCOMPARE(sent.first().jsonBody().value("password").toString(), QStringLiteral(" secret "));
        QCOMPARE(sent.first().jsonBody().contains("branch_id"), bound);
        if (requests == 2)
            QVERIFY(!sent.last().jsonBody().contains("branch_id"));
        // Memory and storage must agree. If only one of them dropped a refused binding, the
        // running register and the next start would disagree about whether the device is paired.
        QCOMPARE(controller.deviceBinding().has_value(), bound && bindingKept);
        QCOMPARE(PosDeviceBindingStorage::read().has_value(), bound && bindingKept);

        if (phase == PosAppPhase::modePicker) {
            // A fresh sign-in always passes the mode picker, even with one mode.
            QCOMPARE(controller.session()->token, QStringLiteral("fresh-token"));
            QCOMPARE(rig.storedSession(), controller.session());
            // No register data is loaded while the picker is open; it belongs to the step after a
            // work mode has been chosen.
            QCOMPARE(controller.bootstrap(), std::nullopt);
            QCOMPARE(controller.errorMessage(), std::nullopt);
        } else {
            QCOMPARE(controller.loginErrorStatus(), boundStatus);
            QCOMPARE(controller.errorMessageText(), QStringLiteral("Not allowed here"));
            QCOMPARE(controller.session(), std::nullopt);
        }
    }

    // A retrySeconds of -1 is the expected value when the reply gives no waiting time. The second
    // row answers 200 but sends the user as plain text instead of an object, so a successful
    // status alone must not create a session. Its message is the register's own, while the 429 row
    // shows the server's text.
    void loginFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("retryAfter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("retrySeconds");

        QTest::newRow("too many") << 429 << QJsonObject{{"message", "Too many attempts."}} << QStringLiteral("42")
                                  << QStringLiteral("Too many attempts.") << 42;
        QTest::newRow("account data of wrong shape")
            << 200 << QJsonObject{{"data", QJsonObject{{"token", "t"}, {"user", "Asha"}}}} << QString()
            << QStringLiteral("Could not load account data from server. Try again.") << -1;
    }

    void loginFailures()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, body);
        QFETCH(QString, retryAfter);
        QFETCH(QString, message);
        QFETCH(int, retrySeconds);

        Rig rig;
        rig.storeServer(rig.server.url());
        FakeReply reply = FakeReply::json(status, body);
        if (!retryAfter.isEmpty())
            reply.withHeader("Retry-After", retryAfter.toLatin1());
        rig.server.setReply("POST", loginPath, reply);
        PosController &controller = rig.make();
        posWait(controller.initialize());
        posWait(controller.login(QStringLiteral("asha@example.test"), QStringLiteral("pw")));
        QCOMPARE(controller.phase(), PosAppPhase::login);
        QCOMPARE(controller.errorMessageText(), message);
        QCOMPARE(controller.loginRetryAfterSeconds(), retrySeconds);
        QCOMPARE(controller.session(), std::nullopt);
    }

    // No address is stored and initialize is not called, so login itself has to notice that it has
    // nowhere to send the credentials. It must open setup without making a request.
    void loginWithoutServerAddressGoesToSetup()
    {
        Rig rig;
        PosController &controller = rig.make();
        posWait(controller.login(QStringLiteral("a@b.test"), QStringLiteral("pw")));
        QCOMPARE(controller.phase(), PosAppPhase::setup);
        QCOMPARE(rig.server.requestCount(), 0);
    }

    // The profile says no PIN is set, which is why the prompt is expected. It is checked only
    // after selectWorkMode has led from the picker to ready, the point where printing has also
    // been warmed up once and the displays have the restaurant name.
    void freshSignInOffersPinOnceReady()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.server.setReply("POST", loginPath, FakeReply::json(200, loginReply({"access_pos"})));
        rig.answerMe(profileJson({"access_pos"}));
        rig.answerBootstrap(bootstrapJson({"access_pos"}));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        posWait(controller.login(QStringLiteral("asha@example.test"), QStringLiteral("pw")));
        QCOMPARE(controller.phase(), PosAppPhase::modePicker);

        posWait(controller.selectWorkMode(PosWorkMode::register_));
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QVERIFY(controller.promptSetPosPin());
        QCOMPARE(rig.printJobs.warmCount, 1);
        QCOMPARE(rig.displays.restaurantName(), QStringLiteral("Spice Route"));

        // The spy is created after the prompt is already showing. Of the two calls only the first
        // alters anything, so one signal is expected: clearing an absent prompt must not wake
        // observers.
        QSignalSpy changes(&controller, &PosController::changed);
        controller.clearSetPosPinPrompt();
        controller.clearSetPosPinPrompt();
        QCOMPARE(changes.count(), 1);
        // The claim is used up by asking: the first call returns true and the second false.
        // Logging out makes it available again, so whoever signs in next gets the offer.
        QVERIFY(controller.claimPrinterSetupForSession());
        QVERIFY(!controller.claimPrinterSetupForSession());
        posWait(controller.logout());
        QVERIFY(controller.claimPrinterSetupForSession());
    }

    // A start on the session kept from the last run is no sign-in: printer
    // setup is not offered again, and the next sign-in offers it.
    void aRestartOffersNoPrinterSetup()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(profileJson({"access_pos"}));
        rig.answerBootstrap(bootstrapJson({"access_pos"}));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QVERIFY(controller.session());
        QVERIFY(!controller.claimPrinterSetupForSession());
        posWait(controller.logout());
        QVERIFY(controller.claimPrinterSetupForSession());
    }

    // Follows one pairing through a pending, an expired and a failed answer to success. Neither
    // the expired code nor the 500 may stop the polling, because the reply that pairs the device
    // comes after both.
    void pairingPollsUntilPaired()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.server.setReply("POST", pairingStartPath,
                            FakeReply::json(200, QJsonObject{{"pairing_code", "ABC-123"}, {"device_uuid", "dev-1"}}));
        // The test relies on queued replies being used up in order before the standing reply set
        // below. The polls therefore see pending, expired, 500, and from then on paired.
        rig.server.enqueueReply("GET", pairingStatusPath, FakeReply::json(200, QJsonObject{{"status", "pending"}}));
        rig.server.enqueueReply("GET", pairingStatusPath, FakeReply::json(200, QJsonObject{{"status", "expired"}}));
        rig.server.enqueueReply("GET", pairingStatusPath, FakeReply::json(500, QJsonObject{{"message", "oops"}}));
        // The field types are mixed on purpose of the check: restaurant_id is the text "3" and
        // branch_id the number 9, and both must end up as integers. The terminal code "front-1"
        // must be stored as "FRONT-1".
        rig.server.setReply("GET", pairingStatusPath,
                            FakeReply::json(200, QJsonObject{{"status", "paired"},
                                                             {"restaurant_id", "3"},
                                                             {"branch_id", 9},
                                                             {"restaurant_name", "Spice Route"},
                                                             {"branch_name", "Harbour"},
                                                             {"pos_terminal", QJsonObject{{"code", "front-1"},
                                                                                          {"name", "Front"}}}}));
        // Another register was picked at this branch before: the paired one opens from now on.
        PosTerminalStorage::writeTerminalCode(9, QStringLiteral("BAR"));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        rig.goOnline();

        posWait(controller.startPairing());
        QCOMPARE(controller.phase(), PosAppPhase::pairDevice);
        QCOMPARE(controller.pairingCode(), QStringLiteral("ABC-123"));
        QTRY_COMPARE(controller.errorMessageText(),
                     QStringLiteral("Pairing code expired. Tap New code to try again."));
        QCOMPARE(controller.phase(), PosAppPhase::pairDevice);

        QTRY_COMPARE(controller.phase(), PosAppPhase::login);
        QCOMPARE(controller.errorMessage(), std::nullopt);
        QCOMPARE(controller.pairingCode(), std::nullopt);
        PosDeviceBinding expected;
        expected.restaurantId = 3;
        expected.branchId = 9;
        expected.terminalCode = QStringLiteral("FRONT-1");
        expected.restaurantName = QStringLiteral("Spice Route");
        expected.branchName = QStringLiteral("Harbour");
        expected.terminalName = QStringLiteral("Front");
        QCOMPARE(controller.deviceBinding(), expected);
        QCOMPARE(PosDeviceBindingStorage::read(), expected);
        QCOMPARE(PosTerminalStorage::readTerminalCode(9), QStringLiteral("FRONT-1"));
        QCOMPARE(rig.server.requestsTo("GET", pairingStatusPath).first().queryValue("device_uuid"),
                 QStringLiteral("dev-1"));

        // The count is taken once login is reached, so any growth during the wait would mean that
        // the poll timer outlived the pairing.
        const int polled = rig.requestsTo("GET", pairingStatusPath);
        QTest::qWait(150); // nothing more may be polled: only time passes
        QCOMPARE(rig.requestsTo("GET", pairingStatusPath), polled);
    }

    // A failed start must leave the register on the pairing screen with an error and no code, from
    // where refreshPairingCode can try again. Skipping then has to end the polling as well as
    // change the phase, although the server would keep answering pending.
    void pairingStartFailureAndSkip()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.server.setReply("POST", pairingStartPath, FakeReply::json(503, QJsonObject{{"message", "Maintenance"}}));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        posWait(controller.startPairing());
        QCOMPARE(controller.phase(), PosAppPhase::pairDevice);
        QVERIFY(controller.hasErrorMessage());
        QCOMPARE(controller.pairingCode(), std::nullopt);

        rig.server.setReply("POST", pairingStartPath,
                            FakeReply::json(200, QJsonObject{{"pairing_code", "X"}, {"device_uuid", "dev-2"}}));
        rig.server.setReply("GET", pairingStatusPath, FakeReply::json(200, QJsonObject{{"status", "pending"}}));
        posWait(controller.refreshPairingCode());
        QCOMPARE(controller.pairingCode(), QStringLiteral("X"));
        QVERIFY(!controller.hasErrorMessage());
        controller.skipPairingToLogin();
        QCOMPARE(controller.phase(), PosAppPhase::login);
        const int polled = rig.requestsTo("GET", pairingStatusPath);
        QTest::qWait(150); // nothing more may be polled: only time passes
        QCOMPARE(rig.requestsTo("GET", pairingStatusPath), polled);
    }

    void pairingPollKeepsItsRealInterval()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.server.setReply("POST", pairingStartPath,
                            FakeReply::json(200, QJsonObject{{"pairing_code", "R"}, {"device_uuid", "dev-r"}}));
        rig.server.setReply("GET", pairingStatusPath, FakeReply::json(200, QJsonObject{{"status", "pending"}}));
        PosControllerTimings timings = fastTimings();
        // Only this one interval goes back to its default, taken from a default-constructed
        // timings object. The others stay short, so the test follows the real default if that is
        // ever changed.
        timings.pairingPoll = PosControllerTimings().pairingPoll;
        PosController &controller = rig.make(timings);
        posWait(controller.initialize());
        rig.goOnline();
        QElapsedTimer clock;
        clock.start();
        posWait(controller.startPairing());
        QTRY_VERIFY_WITH_TIMEOUT(rig.requestsTo("GET", pairingStatusPath) == 1, 4000);
        // The clock starts before startPairing, and the first poll must fall between 1900 and 4000
        // ms. A first poll at 1500 ms fails here, one at 2500 ms passes, and one that never comes
        // fails in the wait above.
        QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
    }

    void savingTheServerAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("kept");
        // SAME is a marker and not an address: the rig's server does not exist yet when the rows
        // are built, so the test body puts in the real URL.
        QTest::newRow("same server, other spelling") << QStringLiteral("SAME/") << true;
        QTest::newRow("other server") << QStringLiteral("https://other.example.test") << false;
    }

    void savingTheServerAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, kept);

        Rig rig;
        rig.startSignedIn();
        // A failed check inside a helper returns only from that helper. Without this test the body
        // would carry on and dereference a controller that may not have been set up.
        if (QTest::currentTestFailed())
            return;
        // Upper case and a trailing slash change the spelling but not the server, so this address
        // must not count as a move to another one.
        if (address.startsWith(QStringLiteral("SAME")))
            address = rig.server.url().toUpper() + QStringLiteral("/");
        PosDeviceBindingStorage::save(storedBinding());
        PosController &controller = *rig.controller;

        // A blank address is ignored. The register stays ready and does not drop to login with an
        // unusable address.
        posWait(controller.saveServerUrl(QStringLiteral("   ")));
        QCOMPARE(controller.phase(), PosAppPhase::ready);

        posWait(controller.saveServerUrl(address));
        QCOMPARE(controller.phase(), PosAppPhase::login);
        QCOMPARE(controller.serverUrl(), PlatformConfig::normalizeServerUrl(address));
        // Both rows end at login, but only a real change of server may discard what belongs to the
        // old one. The session in memory, the stored session and the device binding are kept or
        // dropped together.
        QCOMPARE(controller.session().has_value(), kept);
        QCOMPARE(rig.storedSession().has_value(), kept);
        QCOMPARE(PosDeviceBindingStorage::read().has_value(), kept);
    }

    // The 500 on the profile request brings the register to the error phase while it still holds a
    // stored session and a binding, which is the state the reset has to clear.
    void changeServerForgetsEverything()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        PosDeviceBindingStorage::save(storedBinding());
        rig.server.setReply("GET", mePath, FakeReply::json(500, QJsonObject{{"message", "down"}}));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::error);
        // Forgets the requests made during start-up, so the final count of 0 speaks for the reset
        // alone: the old server must not be contacted while it is being left.
        rig.server.clear();

        posWait(controller.resetServer());
        QCOMPARE(controller.phase(), PosAppPhase::login);
        // The register falls back to the platform address but does not store it, as the empty
        // getServerUrl result below shows.
        QCOMPARE(controller.serverUrl(), PlatformConfig::normalizeServerUrl(PlatformConfig::platformUrl()));
        QCOMPARE(controller.session(), std::nullopt);
        QCOMPARE(controller.deviceBinding(), std::nullopt);
        QCOMPARE(rig.storedSession(), std::nullopt);
        QCOMPARE(PosDeviceBindingStorage::read(), std::nullopt);
        QCOMPARE(PosStorage(rig.secrets).getServerUrl(), std::nullopt);
        QCOMPARE(rig.server.requestCount(), 0);
    }

    void savingThePin()
    {
        Rig rig;
        rig.startSignedIn({"access_pos"}, false);
        if (QTest::currentTestFailed())
            return;
        PosController &controller = *rig.controller;
        rig.server.setReply("POST", setPinPath, FakeReply::json(200, QJsonObject{{"message", "ok"}}));
        rig.answerMe(profileJson({"access_pos"}, true));

        QVERIFY(posWait(controller.savePosPin(QStringLiteral("pw"), QStringLiteral("4321"))));
        // The profile is fetched again after the PIN was set (background polls may interleave).
        const QList<RecordedRequest> all = rig.server.requests();
        // Finds a profile request that came later than the PIN request. With the order me,
        // set-pin, me, setAt becomes 1 and the entry at index 2 sets meAfter; the entry at index 0
        // is ignored because setAt is still -1 then.
        qsizetype setAt = -1;
        bool meAfter = false;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].path == setPinPath)
                setAt = i;
            else if (setAt >= 0 && all[i].path == mePath)
                meAfter = true;
        }
        QVERIFY(meAfter);
        const QJsonObject sent = rig.server.requestsTo("POST", setPinPath).first().jsonBody();
        QCOMPARE(sent.value("pin").toString(), QStringLiteral("4321"));
        QCOMPARE(sent.value("current_password").toString(), QStringLiteral("pw"));
        QVERIFY(controller.hasPosPin());
        QVERIFY(rig.storedSession()->hasPosPin);
        // A successful save must also leave a record on the device, so that the new PIN can unlock
        // offline without an online unlock first.
        QVERIFY(posWait(PosLocalPinStorage::verifyPin(QStringLiteral("4321"), 42, rig.server.url())));

        rig.server.setReply("POST", setPinPath,
                            FakeReply::json(422, QJsonObject{{"message", "The current password is incorrect."}}));
        // A refused save must not touch the device record. The old PIN 4321 is verified again
        // afterwards, since replacing it early would leave the device accepting a PIN the server
        // never took.
        QVERIFY(!posWait(controller.savePosPin(QStringLiteral("bad"), QStringLiteral("1111"))));
        QCOMPARE(controller.errorMessageText(), QStringLiteral("The current password is incorrect."));
        QVERIFY(posWait(PosLocalPinStorage::verifyPin(QStringLiteral("4321"), 42, rig.server.url())));
    }

    // Without a PIN there would be nothing to unlock with, so lockSession must have no effect. The
    // second rig does have a PIN but is still choosing a mode, and must not lock either.
    void lockNeedsAPinAndTheWorkingShell()
    {
        Rig rig;
        rig.startSignedIn({"access_pos"}, false);
        if (QTest::currentTestFailed())
            return;
        rig.controller->lockSession();
        QCOMPARE(rig.controller->phase(), PosAppPhase::ready);

        // Unlocking always enters ready, so a picker is never locked.
        Rig picking;
        // Two permissions give two modes to choose from, so start-up stops at the picker even
        // though the session was kept.
        const QStringList twoModes{"access_pos", "access_pos_captain"};
        picking.storeServer(picking.server.url());
        picking.storeSession(picking.session(42, true));
        picking.answerMe(profileJson(twoModes, true));
        picking.answerBootstrap(bootstrapJson(twoModes));
        PosController &controller = picking.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::modePicker);
        controller.lockSession();
        QCOMPARE(controller.phase(), PosAppPhase::modePicker);
    }

    // Being offline must suppress the requests without ending the pairing. Once the network is
    // back, polling has to go on by itself, with no second startPairing.
    void pairingPollSkipsWhileOffline()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.server.setReply("POST", pairingStartPath,
                            FakeReply::json(200, QJsonObject{{"pairing_code", "P"}, {"device_uuid", "dev-p"}}));
        rig.server.setReply("GET", pairingStatusPath, FakeReply::json(200, QJsonObject{{"status", "pending"}}));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        rig.goOffline();
        posWait(controller.startPairing());
        QTest::qWait(200); // nothing may be polled offline: only time passes
        QCOMPARE(rig.requestsTo("GET", pairingStatusPath), 0);
        rig.goOnline();
        QTRY_VERIFY(rig.requestsTo("GET", pairingStatusPath) > 0);
    }

    // The steps build on each other, so their order matters. The profile's PIN flag puts nothing
    // on the device; the accepted online unlock with 2468 does. The same PIN is therefore refused
    // offline at the start and accepted offline at the end.
    void unlockOnlineThenOffline()
    {
        Rig rig;
        rig.startSignedIn({"access_pos"}, true);
        if (QTest::currentTestFailed())
            return;
        PosController &controller = *rig.controller;
        controller.lockSession();
        QCOMPARE(controller.phase(), PosAppPhase::locked);

        // Offline before any online unlock: nothing kept on this device.
        rig.goOffline();
        QVERIFY(!posWait(controller.unlockWithPin(QStringLiteral("2468"))));
        QCOMPARE(controller.errorMessageText(),
                 QStringLiteral("Unlock once while online to enable offline PIN unlock on this device."));
        QCOMPARE(controller.phase(), PosAppPhase::locked);

        rig.goOnline();
        rig.server.setReply("POST", verifyPinPath, FakeReply::json(422, QJsonObject{{"message", "Invalid PIN."}}));
        // A 422 is a verdict from the server, so the register stays locked and shows the server's
        // message.
        QVERIFY(!posWait(controller.unlockWithPin(QStringLiteral("1111"))));
        QCOMPARE(controller.errorMessageText(), QStringLiteral("Invalid PIN."));
        QCOMPARE(controller.phase(), PosAppPhase::locked);

        rig.server.setReply("POST", verifyPinPath, FakeReply::json(200, QJsonObject{{"valid", true}}));
        QVERIFY(posWait(controller.unlockWithPin(QStringLiteral("2468"))));
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.errorMessage(), std::nullopt);
        QCOMPARE(rig.server.requestsTo("POST", verifyPinPath).last().jsonBody().value("pin").toString(),
                 QStringLiteral("2468"));

        controller.lockSession();
        rig.goOffline();
        // A device record exists by now, so a wrong PIN gives a different message than the missing
        // record did earlier.
        QVERIFY(!posWait(controller.unlockWithPin(QStringLiteral("2469"))));
        QCOMPARE(controller.errorMessageText(), QStringLiteral("Incorrect PIN"));
        QVERIFY(posWait(controller.unlockWithPin(QStringLiteral("2468"))));
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.errorMessage(), std::nullopt);

        // A keychain that answers too late still lets the register open offline.
        controller.lockSession();
        rig.secrets->delay = 300ms;
        PosLocalPinStorage::setSecretReadLimitForTesting(40ms);
        // The secret store needs 300 ms and the read limit is 40 ms, so the read cannot finish in
        // time. The result is kept in a variable and the limit reset before it is checked: a
        // failing QVERIFY returns at once and would leave the static limit at 40 ms for later
        // tests.
        const bool unlocked = posWait(controller.unlockWithPin(QStringLiteral("2468")));
        PosLocalPinStorage::setSecretReadLimitForTesting(std::nullopt);
        QVERIFY(unlocked);
        QCOMPARE(controller.phase(), PosAppPhase::ready);
    }

    // The lock pauses the floor and bill-request polls; an unlock on the
    // device record must not leave them paused once the network is back.
    void offlineUnlockResumesThePollsWithTheNetwork_data()
    {
        // The two roles poll for different reasons but request the same path, so one body can
        // count the requests for both.
        QTest::addColumn<QStringList>("permissions");
        QTest::newRow("register: bill requests") << QStringList{"access_pos"};
        QTest::newRow("waiter: floor") << QStringList{"access_pos_captain"};
    }

    void offlineUnlockResumesThePollsWithTheNetwork()
    {
        QFETCH(QStringList, permissions);
        const QByteArray floorOrdersPath = "/api/v1/pos/floor-orders";
        Rig rig;
        rig.server.setReply("GET", floorOrdersPath, FakeReply::json(200, QJsonObject{{"data", QJsonArray()}}));
        rig.startSignedIn(permissions, true);
        if (QTest::currentTestFailed())
            return;
        PosController &controller = *rig.controller;
        QTRY_VERIFY(rig.requestsTo("GET", floorOrdersPath) > 0);
        // Writes the device record directly, so that the offline unlock below works without an
        // online unlock, which could itself resume the polls and hide the case under test.
        posWait(PosLocalPinStorage::savePin(QStringLiteral("2468"), 42, rig.server.url()));

        controller.lockSession();
        rig.goOffline();
        QVERIFY(posWait(controller.unlockWithPin(QStringLiteral("2468"))));
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QTest::qWait(150); // several poll periods
        const int whileOffline = rig.requestsTo("GET", floorOrdersPath);

        rig.goOnline();
        // One extra request could be a single refresh triggered by the reconnect. Two show that
        // the periodic poll is running again: with 5 requests counted before, at least 7 are
        // needed.
        QTRY_VERIFY(rig.requestsTo("GET", floorOrdersPath) >= whileOffline + 2);
    }

    // In both rows the server gives no verdict on the PIN, unlike a 422. Only then may the device
    // record decide, even though the register counts as online.
    void unlockFallsBackToTheDeviceRecord_data()
    {
        QTest::addColumn<FakeReply>("verifyReply");
        QTest::newRow("slower than the limit") << FakeReply::unanswered();
        QTest::newRow("connection dropped") << FakeReply::droppedConnection();
    }

    void unlockFallsBackToTheDeviceRecord()
    {
        QFETCH(FakeReply, verifyReply);
        Rig rig;
        rig.startSignedIn({"access_pos"}, true);
        if (QTest::currentTestFailed())
            return;
        PosController &controller = *rig.controller;
        rig.goOnline();
        rig.server.setReply("POST", verifyPinPath, verifyReply);
        controller.lockSession();

        // With no verdict and no device record the PIN cannot be confirmed, so the register must
        // stay locked. The same PIN opens it once a record has been saved.
        QVERIFY(!posWait(controller.unlockWithPin(QStringLiteral("8080"))));
        QCOMPARE(controller.errorMessageText(),
                 QStringLiteral("Unlock once while online to enable offline PIN unlock on this device."));

        posWait(PosLocalPinStorage::savePin(QStringLiteral("8080"), 42, rig.server.url()));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(posWait(controller.unlockWithPin(QStringLiteral("8080"))));
        // The clock covers only the second unlock. In the unanswered row this means the register
        // has to give up on the server and finish the local check within 2 seconds, so a cashier
        // is not held up by a silent server.
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(controller.phase(), PosAppPhase::ready);
    }
};

QTEST_GUILESS_MAIN(TestPosControllerSession)
#include "tst_pos_controller_session.moc"
