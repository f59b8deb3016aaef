// The lock screen's rules without rendering: keyboard and keypad entry, the
// auto-unlock after the sixth digit, single-flight unlocking, failure
// feedback and sign-out; then against the register controller, including
// its fallback to the device's PIN record.
#include <QtTest>

#include <QCoroTimer>

#include "providers/pos_controller_fixture.h"
#include "screens/customer_display/customer_display_pages.h"
#include "screens/lock_screen_state.h"
#include "services/pos_local_pin_storage.h"
#include "services/pos_preference_values.h"
#include "support/toast_recorder.h"

using namespace std::chrono_literals;
using namespace ctl_fixture;

namespace {

// An unlock call that answers after a short wait, counting the attempts.
struct FakeUnlock
{
    // One entry for each attempt, in order, so its size is the number of unlock calls.
    QStringList pins;
    // Read after the wait, so the default run ends as a wrong PIN.
    bool answer = false;
    std::chrono::milliseconds wait = 30ms;
    // Makes the attempt throw instead of answering, which stands for a failure that says nothing
    // about the PIN.
    bool fail = false;

    // The function refers back to this object, so the fake has to outlive the state that uses it;
    // the tests declare it first.
    LockScreenState::Unlock fn()
    {
        return [this](QString pin) -> QCoro::Task<bool> {
            // Recorded before the wait, so an attempt counts even while it is still running or
            // after its screen has gone.
            pins << pin;
            const std::chrono::milliseconds delay = wait;
            co_await QCoro::sleepFor(delay);
            if (fail)
                throw PosStateError(QStringLiteral("The register is busy."));
            co_return answer;
        };
    }
};

// Takes ASCII digits only. The key codes Key_0 to Key_9 follow one another, so '7' becomes Key_0 +
// 7, which is Key_7. A failed check returns from this helper alone: the test is marked failed but
// runs on.
void type(LockScreenState &state, const QString &digits)
{
    for (const QChar c : digits)
        QVERIFY(state.handleKey(Qt::Key_0 + (c.unicode() - u'0'), QString(c)));
}

} // namespace

// The first tests give the state a FakeUnlock or no unlock at all, so that timing and feedback can
// be checked alone; the later ones use a Rig with a real PosController and prepared server
// replies. One toast recorder serves them all and is emptied before each.
class TestLockScreen : public QObject
{
    Q_OBJECT

    ToastRecorder toasts;

private slots:
    void init()
    {
        // The toast host is shared by the whole process, so a toast left by the previous test is
        // dismissed first; clearing the recorder afterwards also drops anything that dismissal
        // recorded.
        PosToastHost::instance()->dismiss(PosToastHost::instance()->serial());
        toasts.toasts.clear();
    }

    // Stops at five digits because a sixth would start the auto-unlock and blur which of the two
    // sent the PIN.
    void enterNeedsFourDigits_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("attempts");
        QTest::newRow("three") << "123" << 0;
        QTest::newRow("four") << "1234" << 1;
        QTest::newRow("five") << "12345" << 1;
    }

    void enterNeedsFourDigits()
    {
        QFETCH(QString, digits);
        QFETCH(int, attempts);
        FakeUnlock fake;
        fake.answer = true;
        LockScreenState state;
        state.setUnlock(fake.fn());
        type(state, digits);
        // Enter is taken by the screen even when the entry is too short to send.
        QVERIFY(state.handleKey(Qt::Key_Return, QStringLiteral("\r")));
        QTRY_VERIFY(!state.busy());
        QCOMPARE(fake.pins.size(), attempts);
        // With three digits there was no attempt, and first() needs a list that is not empty.
        if (attempts)
            QCOMPARE(fake.pins.first(), digits);
    }

    // A false result leaves the key to others, so Tab and Escape keep their usual work while the
    // lock screen has the focus.
    void keysOutsideTheEntryTravelOn()
    {
        LockScreenState state;
        for (int key : {int(Qt::Key_A), int(Qt::Key_Tab), int(Qt::Key_Escape), int(Qt::Key_Left)})
            QVERIFY(!state.handleKey(key, QString()));
        // A character that is a digit counts even without a digit key code.
        QVERIFY(state.handleKey(Qt::Key_unknown, QStringLiteral("7")));
        // An Arabic-Indic three is a digit in Unicode, but only 0 to 9 may enter a PIN.
        QVERIFY(!state.handleKey(Qt::Key_unknown, QStringLiteral("٣")));
        QCOMPARE(state.digits(), QStringLiteral("7"));
        QVERIFY(state.handleKey(Qt::Key_Delete, QString()));
        QCOMPARE(state.digits(), QString());
    }

    void sixthDigitUnlocksOnceAfterTheDelay()
    {
        FakeUnlock fake;
        LockScreenState state;
        // Long enough to look at the state before the pause ends, short enough to keep the test
        // quick.
        state.setAutoUnlockDelay(60ms);
        state.setUnlock(fake.fn());
        QSignalSpy clicks(&state, &LockScreenState::selectionClick);
        type(state, QStringLiteral("12345"));
        QVERIFY(!state.autoUnlockPending());
        type(state, QStringLiteral("6"));
        QVERIFY(state.autoUnlockPending());
        // A seventh digit is swallowed without a click.
        state.append(QStringLiteral("7"));
        // Six accepted digits gave six clicks; the refused seventh added none and did not change
        // the entry.
        QCOMPARE(clicks.size(), 6);
        QCOMPARE(state.digits(), QStringLiteral("123456"));
        // 20 ms is well within the 60 ms pause.
        QTest::qWait(20); // nothing may be sent before the pause: only time passes
        QCOMPARE(fake.pins.size(), 0);
        QTRY_COMPARE(fake.pins, QStringList{QStringLiteral("123456")});
        // The attempt answers after 30 ms and a repeated pause would take another 60, so a second
        // attempt would show within 150 ms.
        QTest::qWait(150); // no second attempt may follow: only time passes
        QCOMPARE(fake.pins.size(), 1);
    }

    // Taking a digit back leaves five, which no longer qualify for the auto-unlock, so the pending
    // one must be dropped and not sent with the shorter entry.
    void backspaceWithinTheDelayCancels()
    {
        FakeUnlock fake;
        LockScreenState state;
        state.setAutoUnlockDelay(60ms);
        state.setUnlock(fake.fn());
        type(state, QStringLiteral("123456"));
        QVERIFY(state.handleKey(Qt::Key_Backspace, QString()));
        QTest::qWait(150); // past the auto-unlock delay nothing may be sent: only time passes
        QCOMPARE(fake.pins.size(), 0);
        QCOMPARE(state.digits(), QStringLiteral("12345"));
    }

    // Enter sends the PIN at once and has to cancel the pause begun by the sixth digit, or the
    // same entry could be tried twice.
    void enterWithinTheDelayUnlocksOnce()
    {
        FakeUnlock fake;
        LockScreenState state;
        state.setAutoUnlockDelay(60ms);
        state.setUnlock(fake.fn());
        type(state, QStringLiteral("123456"));
        QVERIFY(state.handleKey(Qt::Key_Enter, QString()));
        // busy() is already true when the key call returns, which is what shuts out the inputs
        // that follow.
        QVERIFY(state.busy());
        // Every key is swallowed while the attempt runs.
        QVERIFY(state.handleKey(Qt::Key_A, QString()));
        QVERIFY(state.handleKey(Qt::Key_Backspace, QString()));
        // A direct call is ignored during an attempt as well, not only keys.
        state.unlock();
        QTRY_VERIFY(!state.busy());
        // The attempt ends after about 30 ms, before the 60 ms pause would. A timer left running
        // would therefore fire when busy() no longer holds it back, and the wait is long enough to
        // catch that.
        QTest::qWait(200); // past the auto-unlock delay, no second attempt may start: only time passes
        QCOMPARE(fake.pins.size(), 1);
        QVERIFY(!state.busy());
    }

    // A false answer is a verdict on the PIN: the entry is emptied for a new try, the dots shake,
    // and an error toast names the reason.
    void failureClearsShakesAndTellsWhy()
    {
        FakeUnlock fake;
        LockScreenState state;
        state.setUnlock(fake.fn());
        QSignalSpy impacts(&state, &LockScreenState::heavyImpact);
        type(state, QStringLiteral("1111"));
        // runUnlock() is the form that can be awaited, so the checks below see the finished
        // attempt without polling.
        posWait(state.runUnlock());
        QCOMPARE(state.digits(), QString());
        QCOMPARE(state.shakeCount(), 1);
        QVERIFY(state.errorLook());
        QCOMPARE(impacts.size(), 1);
        QVERIFY(toasts.lastIsError());
        QCOMPARE(toasts.last(), QStringLiteral("Incorrect PIN"));

        state.append(QStringLiteral("2"));
        // The first digit of the next try removes the error look; it does not wait for a new
        // result.
        QVERIFY(!state.errorLook());
        type(state, QStringLiteral("222"));
        posWait(state.runUnlock());
        // The entry was "2" and "222", a full four digits. The count goes from 1 to 2, so every
        // failure is a change that a view can react to, which a plain flag would not give.
        QCOMPARE(state.shakeCount(), 2);
    }

    // An exception is no verdict on the PIN, so the digits stay for another try, nothing shakes,
    // and the exception's own text is shown.
    void thrownFailureKeepsTheEntry()
    {
        FakeUnlock fake;
        fake.fail = true;
        LockScreenState state;
        state.setUnlock(fake.fn());
        type(state, QStringLiteral("1234"));
        posWait(state.runUnlock());
        QVERIFY(!state.busy());
        QCOMPARE(state.digits(), QStringLiteral("1234"));
        QCOMPARE(state.shakeCount(), 0);
        QCOMPARE(toasts.last(), QStringLiteral("The register is busy."));
    }

    void screenGoneDuringUnlock()
    {
        FakeUnlock fake;
        // On the heap, so that it can be deleted while the attempt is still waiting.
        auto *state = new LockScreenState;
        state->setUnlock(fake.fn());
        type(*state, QStringLiteral("1234"));
        state->unlock();
        delete state;
        // The answer comes after 30 ms, so 80 ms covers the end of the attempt.
        QTest::qWait(80); // the attempt ends meanwhile and must tell no one: only time passes
        QCOMPARE(fake.pins.size(), 1);
        QVERIFY(toasts.toasts.isEmpty());
    }

    // Covers cancelling, a sign-out that succeeds and one that fails; both outcomes close the
    // confirmation.
    void signOutConfirmation()
    {
        int calls = 0;
        bool fail = false;
        LockScreenState state;
        state.setSignOut([&]() -> QCoro::Task<void> {
            ++calls;
            // The wait keeps the sign-out running long enough for the second call and the close to
            // fall within it.
            co_await QCoro::sleepFor(30ms);
            if (fail)
                throw PosStateError(QStringLiteral("Sign-out failed."));
        });
        state.openSignOutConfirm();
        QVERIFY(state.confirmOpen());
        state.closeSignOutConfirm();
        QVERIFY(!state.confirmOpen());

        state.openSignOutConfirm();
        state.performSignOut();
        QVERIFY(state.signingOut());
        // While signing out the confirmation cannot be dismissed or repeated.
        state.closeSignOutConfirm();
        state.performSignOut();
        QVERIFY(state.confirmOpen());
        QTRY_VERIFY(!state.signingOut());
        // The second performSignOut() came during the first and started nothing.
        QCOMPARE(calls, 1);
        QVERIFY(!state.confirmOpen());

        // Read after the wait, by reference, so the same handler now throws.
        fail = true;
        state.openSignOutConfirm();
        posWait(state.runSignOut());
        QVERIFY(!state.confirmOpen());
        QCOMPARE(toasts.last(), QStringLiteral("Sign-out failed."));
    }

    // While an unlock is running the confirmation does not open, so the two cannot overlap.
    void signOutWaitsForUnlock()
    {
        FakeUnlock fake;
        LockScreenState state;
        state.setUnlock(fake.fn());
        type(state, QStringLiteral("1234"));
        state.unlock();
        state.openSignOutConfirm();
        QVERIFY(!state.confirmOpen());
        // Lets the attempt finish before the fake and the state leave the function.
        QTRY_VERIFY(!state.busy());
    }

    // Any run of spaces or tabs parts the words, and only the first and last count: "spice  of
    // the\troute" gives S and R, skipping "of" and "the". A name of blanks alone gives "?".
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("empty") << "   " << "?";
        QTest::newRow("one word") << " spice " << "S";
        QTest::newRow("first and last") << "spice  of the\troute" << "SR";
    }

    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(LockScreenState::initialsOf(name), initials);
    }

    // Before a controller is set the greeting and brand have general texts and the user's lines
    // are empty. The initials stay "?" instead of being taken from the general brand text.
    void textsWithoutAController()
    {
        LockScreenState state;
        QCOMPARE(state.welcomeText(), QStringLiteral("Welcome back"));
        QCOMPARE(state.brandText(), QStringLiteral("KOVRA POS"));
        QCOMPARE(state.signedInLine(), QString());
        QCOMPARE(state.avatarLetter(), QString());
        QCOMPARE(state.subtitle(), QString());
        QCOMPARE(state.initials(), QStringLiteral("?"));
    }

    void clockRefreshes()
    {
        int ticks = 0;
        LockScreenState state;
        state.setClockInterval(20ms);
        // Each call gives a time one minute later, 9:01, then 9:02, so a refresh shows after
        // milliseconds instead of a real minute.
        state.setClock([&] { return QDateTime(QDate(2026, 1, 1), QTime(9, 0)).addSecs(60 * ++ticks); });
        const QDateTime first = state.now();
        QTRY_VERIFY(state.now() > first);
    }

    // --- against the register controller ---

    void textsFromTheController()
    {
        Rig rig;
        rig.startSignedIn({"access_pos"}, true);
        // A failed check inside startSignedIn() returns only from that helper, so the test has to
        // stop here itself before it uses the controller.
        if (QTest::currentTestFailed())
            return;
        LockScreenState state;
        state.setController(rig.controller.get());
        QCOMPARE(state.brandText(), QStringLiteral("Spice Route"));
        QCOMPARE(state.initials(), QStringLiteral("SR"));
        QCOMPARE(state.subtitle(), QStringLiteral("Branch 9"));
        QCOMPARE(state.welcomeText(), QStringLiteral("Welcome back, Asha"));
        QCOMPARE(state.signedInLine(), QStringLiteral("Signed in as Asha"));
        QCOMPARE(state.avatarLetter(), QStringLiteral("A"));
    }

    // When the server answers, its answer decides: a refusal is shown in the server's own words
    // and shakes like any wrong PIN, leaving the session locked.
    void unlockThroughTheController()
    {
        Rig rig;
        rig.startSignedIn({"access_pos"}, true);
        if (QTest::currentTestFailed())
            return;
        PosController &controller = *rig.controller;
        controller.lockSession();
        LockScreenState state;
        state.setController(&controller);

        rig.server.setReply("POST", verifyPinPath, FakeReply::json(422, QJsonObject{{"message", "Invalid PIN."}}));
        type(state, QStringLiteral("1111"));
        posWait(state.runUnlock());
        QCOMPARE(toasts.last(), QStringLiteral("Invalid PIN."));
        QCOMPARE(state.shakeCount(), 1);
        QCOMPARE(controller.phase(), PosAppPhase::locked);

        rig.server.setReply("POST", verifyPinPath, FakeReply::json(200, QJsonObject{{"valid", true}}));
        // The refusal emptied the entry, so these are exactly six digits. The auto-unlock sends
        // them with no further call, which is why the phase is waited for.
        type(state, QStringLiteral("246800"));
        QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
    }

    // "Kitchen display" on the Token display leads to the kitchen display:
    // with a PIN set the board counts as locked, so the PIN opens the kitchen
    // display, never the register; Exit still comes back to the register.
    // (The button's wiring to this is the board page's test.)
    void theTokenBoardsKitchenButtonLeadsToTheKitchen_data()
    {
        // True leaves the board by its kitchen button, false by Exit.
        QTest::addColumn<bool>("kitchen");
        QTest::newRow("Kitchen display") << true;
        QTest::newRow("Exit") << false;
    }
    void theTokenBoardsKitchenButtonLeadsToTheKitchen()
    {
        QFETCH(bool, kitchen);
        Rig rig;
        // Two rights make the start stop at the mode picker, so the register is chosen by hand and
        // is known to be the mode before the board opens.
        const QStringList rights{"access_pos", "access_kitchen"};
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session(42, true));
        rig.answerMe(profileJson(rights, true));
        rig.answerBootstrap(bootstrapJson(rights));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::modePicker);
        posWait(controller.selectWorkMode(PosWorkMode::register_));
        QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.workModeName(), QStringLiteral("register"));

        // The board goes, left by its Kitchen display button or its Exit.
        controller.openGuestPage();
        posWait(leaveGuestPage(&controller, kitchen));
        // Both ways out end at the lock; where they lead shows only after the PIN.
        QTRY_COMPARE(controller.phase(), PosAppPhase::locked);

        rig.server.setReply("POST", verifyPinPath, FakeReply::json(200, QJsonObject{{"valid", true}}));
        // Goes straight to the controller, since no lock screen state is needed to see which mode
        // opens.
        QVERIFY(posWait(controller.unlockWithPin(QStringLiteral("246800"))));
        QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.workModeName(), kitchen ? QStringLiteral("kitchen") : QStringLiteral("register"));
    }

    // One server never answers and the other breaks the connection, so both the time limit and an
    // immediate network error must lead to the device's record.
    void slowOrUnreachableServerFallsBackToTheDevice_data()
    {
        QTest::addColumn<FakeReply>("verifyReply");
        QTest::newRow("slower than the limit") << FakeReply::unanswered();
        QTest::newRow("connection dropped") << FakeReply::droppedConnection();
    }

    void slowOrUnreachableServerFallsBackToTheDevice()
    {
        QFETCH(FakeReply, verifyReply);
        Rig rig;
        rig.startSignedIn({"access_pos"}, true);
        if (QTest::currentTestFailed())
            return;
        PosController &controller = *rig.controller;
        rig.server.setReply("POST", verifyPinPath, verifyReply);
        controller.lockSession();
        // The record belongs to a user and a server, so it is saved for user 42 at this rig's
        // address, the same ones the unlock will look for.
        posWait(PosLocalPinStorage::savePin(QStringLiteral("135790"), 42, rig.server.url()));
        LockScreenState state;
        state.setController(&controller);

        // Differs from the saved PIN in the last digit only. The device's record can refuse as
        // well as accept, so a silent server does not let just any PIN through.
        type(state, QStringLiteral("135791"));
        // Started at once, without waiting for the auto-unlock that six digits also set off.
        posWait(state.runUnlock());
        QCOMPARE(toasts.last(), QStringLiteral("Incorrect PIN"));
        QCOMPARE(controller.phase(), PosAppPhase::locked);

        type(state, QStringLiteral("135790"));
        posWait(state.runUnlock());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
    }

    // A damaged record on the device is no record: the user is told to
    // unlock online once rather than that the PIN is wrong.
    void damagedDeviceRecordCountsAsNone_data()
    {
        // The part before the colon is the same in each row and only what follows is damaged:
        // nothing, a second colon, six characters instead of 64, or 64 characters in the wrong
        // case.
        QTest::addColumn<QString>("record");
        QTest::newRow("no digest") << "AAAAAAAAAAAAAAAAAAAAAA==:";
        QTest::newRow("two separators") << "AAAAAAAAAAAAAAAAAAAAAA==:ab:cd";
        QTest::newRow("short digest") << "AAAAAAAAAAAAAAAAAAAAAA==:abcdef";
        QTest::newRow("upper-case digest") << "AAAAAAAAAAAAAAAAAAAAAA==:" + QString(64, u'A');
    }

    void damagedDeviceRecordCountsAsNone()
    {
        QFETCH(QString, record);
        Rig rig;
        rig.startSignedIn({"access_pos"}, true);
        if (QTest::currentTestFailed())
            return;
        PosController &controller = *rig.controller;
        // Offline, the PIN can only be checked against the device, so the damaged record is what
        // decides.
        rig.goOffline();
        controller.lockSession();
        // Written directly under the older key, because savePin() would store a well-formed
        // record.
        pos_preferences::write(PosLocalPinStorage::legacyKey(42), record);
        QVERIFY(!posWait(PosLocalPinStorage::hasPin(42, rig.server.url())));

        LockScreenState state;
        state.setController(&controller);
        type(state, QStringLiteral("1234"));
        posWait(state.runUnlock());
        // The entry is not called incorrect, since there was nothing to compare it with.
        QCOMPARE(toasts.last(),
                 QStringLiteral("Unlock once while online to enable offline PIN unlock on this device."));
    }
};

// These tests render nothing, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestLockScreen)
#include "tst_lock_screen.moc"
