/*
 * Tests the two screens that prepare a new register: the one that takes the server address and the
 * one that pairs the device. The address screen runs with a recording save and then with a real
 * controller, which a good address moves on to login. The pairing tests script the server's start
 * and status replies, then follow the code on screen, its expiry and the binding that ends up
 * stored. The last test plants damaged text in the preferences and expects it to be dropped, both
 * on a direct read and at start-up. Stored values have to be in place before initialize() runs.
 */
#include <QtTest>

#include <QCoroTimer>

#include "config/platform_config.h"
#include "providers/pos_controller_fixture.h"
#include "screens/pair_device_screen_state.h"
#include "screens/setup_screen_state.h"
#include "services/pos_device_binding_storage.h"
#include "utils/pos_errors.h"

using namespace ctl_fixture;

namespace {

// Stands in for the save of the address screen: it notes the address, stays pending for a moment,
// then succeeds or throws.
struct RecordingSave
{
    std::shared_ptr<QStringList> saved = std::make_shared<QStringList>();
    // Empty means success. It is read after the wait on each call, so a test can turn a failing
    // save into a good one between two submits.
    std::shared_ptr<std::optional<QString>> failWith = std::make_shared<std::optional<QString>>();

    SetupScreenState::SaveAddress function() const
    {
        // Copies of the shared pointers go into the lambda, so the function does not depend on
        // this struct staying alive.
        auto saved = this->saved;
        auto failWith = this->failWith;
        return [saved, failWith](QString address) -> QCoro::Task<void> {
            // Runs before the first suspension, so a test that has merely started the save already
            // finds the address here.
            saved->append(address);
            // Suspends the coroutine, which lets submit() return while the save is pending and
            // busy() can still be seen as true.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            if (*failWith)
                throw PosStateError(**failWith);
            co_return;
        };
    }
};

} // namespace

class TestSetupPairing : public QObject
{
    Q_OBJECT

private slots:
    void setupRefusesBlankAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("   ");
    }

    void setupRefusesBlankAddress()
    {
        QFETCH(QString, typed);
        SetupScreenState state;
        RecordingSave save;
        state.setSaveAddress(save.function());
        state.setAddress(typed);
        posWait(state.submitAddress());
        QCOMPARE(state.errorText(), SetupScreenState::blankAddressText);
        QVERIFY(!state.busy());
        QVERIFY(save.saved->isEmpty());
    }

    void setupSavesNormalisedAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("blanks, no scheme, slash") << QStringLiteral(" example.com/ ") << QStringLiteral("https://example.com");
        QTest::newRow("plain web kept") << QStringLiteral("http://10.0.0.5:8000//") << QStringLiteral("http://10.0.0.5:8000");
    }

    void setupSavesNormalisedAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        SetupScreenState state;
        RecordingSave save;
        state.setSaveAddress(save.function());
        state.setAddress(typed);
        // Started without waiting, unlike submitAddress() in the other tests, to look at the state
        // while the save is pending.
        state.submit();
        QVERIFY(state.busy());
        QVERIFY(state.errorText().isEmpty());
        QCOMPARE(*save.saved, QStringList{saved});
        QTRY_VERIFY(!state.busy());
        QVERIFY(state.errorText().isEmpty());
    }

    void setupShowsSaveFailureAndKeepsAddress()
    {
        SetupScreenState state;
        RecordingSave save;
        *save.failWith = QStringLiteral("Preferences are read-only");
        state.setSaveAddress(save.function());
        state.setAddress(QStringLiteral("pos.example.test"));
        posWait(state.submitAddress());
        QCOMPARE(state.errorText(), QStringLiteral("Preferences are read-only"));
        QVERIFY(!state.busy());
        // The field keeps what was typed, with no scheme added: the normalised form goes to the
        // save and is not written back.
        QCOMPARE(state.address(), QStringLiteral("pos.example.test"));

        // A good save afterwards clears the old message.
        *save.failWith = std::nullopt;
        posWait(state.submitAddress());
        QVERIFY(state.errorText().isEmpty());
    }

    void setupPrefillsOnceFromController()
    {
        Rig rig;
        rig.storeServer(QStringLiteral("https://stored.example.test"));
        PosController &controller = rig.make();
        posWait(controller.initialize());

        SetupScreenState state;
        state.setController(&controller);
        QCOMPARE(state.address(), QStringLiteral("https://stored.example.test"));

        SetupScreenState fresh;
        // With no controller there is no stored address to offer, so the field starts from the
        // configured platform URL.
        fresh.setController(nullptr);
        QCOMPARE(fresh.address(), PlatformConfig::platformUrl());
    }

    void setupSaveMovesControllerToLogin()
    {
        Rig rig;
        PosController &controller = rig.make();
        posWait(controller.initialize());
        SetupScreenState state;
        state.setController(&controller);
        // The blanks and the slash are added on purpose, so the comparison with the plain URL
        // below also covers the normalising on the way to the real controller.
        state.setAddress(QStringLiteral("  ") + rig.server.url() + QStringLiteral("/ "));
        posWait(state.submitAddress());
        QCOMPARE(controller.serverUrl(), rig.server.url());
        QCOMPARE(controller.phase(), PosAppPhase::login);
    }

    void pairingShowsControllerCode()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.server.setReply("POST", pairingStartPath,
                            FakeReply::json(200, QJsonObject{{"pairing_code", "ABC-123"}, {"device_uuid", "dev-1"}}));
        // The queued reply is for one status read and the set reply for those after it: the first
        // code expires, while the second stays pending and on screen.
        rig.server.enqueueReply("GET", pairingStatusPath, FakeReply::json(200, QJsonObject{{"status", "expired"}}));
        rig.server.setReply("GET", pairingStatusPath, FakeReply::json(200, QJsonObject{{"status", "pending"}}));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        rig.goOnline();

        PairDeviceScreenState state;
        // Two different blanks: without a controller the state shows noCodeText, and with a
        // controller that has no code yet it shows dashes.
        QCOMPARE(state.codeText(), PairDeviceScreenState::noCodeText);
        state.setController(&controller);
        QCOMPARE(state.codeText(), QStringLiteral("------"));

        posWait(controller.startPairing());
        QCOMPARE(state.codeText(), QStringLiteral("ABC-123"));
        QTRY_COMPARE(state.errorText(), QStringLiteral("Pairing code expired. Tap New code to try again."));
        // An expired code stays on screen beside its message until a new one is asked for.
        QCOMPARE(state.codeText(), QStringLiteral("ABC-123"));

        // Created only now, so it counts just the changes that the request for a new code causes.
        QSignalSpy changed(&state, &PairDeviceScreenState::changed);
        // Not waited for: the old code and the error must be gone at once, before the server has
        // answered.
        state.generateNewCode();
        QCOMPARE(state.codeText(), QStringLiteral("------"));
        QVERIFY(!state.hasError());
        QVERIFY(!changed.isEmpty());
        // The start reply was never changed, so the new pairing brings the same text again.
        QTRY_COMPARE(state.codeText(), QStringLiteral("ABC-123"));

        state.skipToLogin();
        QCOMPARE(controller.phase(), PosAppPhase::login);
        QCOMPARE(state.codeText(), QStringLiteral("------"));
    }

    void pairedReplyStoresBinding()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.server.setReply("POST", pairingStartPath,
                            FakeReply::json(200, QJsonObject{{"pairing_code", "XYZ-9"}, {"device_uuid", "dev-2"}}));
        rig.server.setReply("GET", pairingStatusPath,
                            FakeReply::json(200, QJsonObject{{"status", "paired"},
                                                             {"restaurant_id", 3},
                                                             {"branch_id", 9},
                                                             {"pos_terminal", QJsonObject{{"code", "t1"}}}}));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        rig.goOnline();
        PairDeviceScreenState state;
        state.setController(&controller);
        posWait(controller.startPairing());
        // The paired status arrives through the controller's own polling, which startPairing()
        // does not wait for, hence the repeated check.
        QTRY_COMPARE(controller.phase(), PosAppPhase::login);
        const auto stored = PosDeviceBindingStorage::read();
        QVERIFY(stored);
        // The reply said "t1", so the terminal code is stored in capitals. The reply gave no name,
        // and that is kept as no value instead of an empty string.
        QCOMPARE(stored->terminalCode, QStringLiteral("T1"));
        QCOMPARE(stored->terminalName, std::nullopt);
    }

    void damagedBindingReadsAsNoneAndIsRemoved_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not json") << QStringLiteral("{restaurant");
        QTest::newRow("json list") << QStringLiteral("[1,2]");
        // One field of the wrong kind makes the whole binding unreadable, even though its
        // restaurant_id is good.
        QTest::newRow("name of wrong kind") << QStringLiteral(R"({"restaurant_id":1,"branch_name":5})");
    }

    void damagedBindingReadsAsNoneAndIsRemoved()
    {
        QFETCH(QString, stored);
        Rig rig;
        PosStorage::openPreferences()->setValue(PosDeviceBindingStorage::key, stored);
        // Has to be announced before the read that logs it. Qt Test also fails the test if the
        // message never comes, so the warning itself is checked.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Dropping the unreadable device pairing")));
        QCOMPARE(PosDeviceBindingStorage::read(), std::nullopt);
        QVERIFY(!PosStorage::openPreferences()->contains(PosDeviceBindingStorage::key));

        // Start-up goes on to sign-in instead of stopping on the damage.
        rig.storeServer(rig.server.url());
        PosDeviceBindingStorage::clear();
        // The read above removed the damaged text, so it is planted again for start-up to find,
        // and its warning is announced again too.
        PosStorage::openPreferences()->setValue(PosDeviceBindingStorage::key, stored);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Dropping the unreadable device pairing")));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::login);
        QCOMPARE(controller.deviceBinding(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSetupPairing)
#include "tst_setup_pairing.moc"
