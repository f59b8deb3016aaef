// Restaurant and branch choice: pre-selection, the restore of the stored
// location (granted pairs only, never over the user's own tap) and Continue.
#include <QtTest>

#include <QCoroTimer>

#include <chrono>

#include "support/pos_wait.h"
#include "screens/context_picker_state.h"
#include "services/pos_api.h"
#include "utils/pos_errors.h"

// Drives ContextPickerState against a scripted backend, with no server or window. Each test gives
// a FakeController's backend() to start(), then taps, continues or goes back, and compares the
// selection with the calls and toasts the fake recorded. The backend's lambdas point back at the
// fake, so a test scripts the next answer by changing a field between steps, and the fake has to
// outlive every call still running. The stored location is read asynchronously, so tests that
// depend on it call settle() after start().
Q_DECLARE_METATYPE(StaffProfile)

using namespace std::chrono_literals;

namespace {

StaffBranchOption branch(qint64 id, bool isDefault = false)
{
    StaffBranchOption option;
    option.id = id;
    option.name = QStringLiteral("Branch %1").arg(id);
    option.isDefault = isDefault;
    return option;
}

StaffRestaurantOption restaurant(qint64 id, QList<StaffBranchOption> branches)
{
    StaffRestaurantOption option;
    option.id = id;
    option.name = QStringLiteral("Restaurant %1").arg(id);
    option.branches = std::move(branches);
    return option;
}

// Restaurant 1 with branches 10, 11 (default) and 12; restaurant 2 with 20, 21 (default).
StaffProfile twoRestaurants(std::optional<qint64> currentRestaurant = 1, std::optional<qint64> currentBranch = 12)
{
    StaffProfile profile;
    profile.user.id = 8;
    profile.user.name = QStringLiteral("Asha");
    profile.restaurants = {restaurant(1, {branch(10), branch(11, true), branch(12)}),
                           restaurant(2, {branch(20), branch(21, true)})};
    // Neither id is checked against the lists, so a test can pass a branch of the other restaurant
    // (1, 21) or one that exists nowhere (1, 99).
    profile.currentRestaurantId = currentRestaurant;
    profile.currentBranchId = currentBranch;
    return profile;
}

// A scripted controller: records the calls and can move the phase on.
struct FakeController
{
    // The default pair is 1/12, and 12 is neither the first nor the default branch, so a selection
    // of 12 can only come from the profile's current branch.
    std::optional<StaffProfile> profile = twoRestaurants();
    bool stillPicking = true;
    // Stays set between calls: a branch step or a return overwrites it, even with none, while a
    // restaurant switch leaves it as it was.
    std::optional<QString> errorMessage;
    std::optional<PosLocationPreference> stored;
    // At zero the read skips its sleep and ends inside the call; above zero it stays in flight
    // while the test acts.
    std::chrono::milliseconds readDelay{0};
    bool readFails = false;
    bool restaurantSwitchFails = false;
    bool restaurantSwitchCompletesLocation = false;
    int readsAnswered = 0;
    // Goes up when a read starts; settle() compares it with readsEnded, which counts failures too,
    // so a failed read does not hang the wait.
    int readsAsked = 0;
    int readsEnded = 0; // answered or failed
    // What a branch step leaves as the controller's error (none: it succeeded).
    std::optional<QString> branchError;
    bool afterWorkspaceChoice = false;
    bool openedInsideTheApp = false;
    std::optional<QString> returnError;
    int workspaceReturns = 0;
    int pickerReturns = 0;
    QList<qint64> restaurantCalls;
    QList<qint64> branchCalls;
    QStringList toasts;

    ContextPickerState::Backend backend()
    {
        ContextPickerState::Backend b;
        b.profile = [this] { return profile; };
        b.session = [] {
            PosSession session;
            session.serverUrl = QStringLiteral("https://pos.example.test");
            session.userName = QStringLiteral("Asha");
            return std::optional<PosSession>(session);
        };
        b.workMode = [] { return std::optional<PosWorkMode>(); };
        b.stillPicking = [this] { return stillPicking; };
        b.errorMessage = [this] { return errorMessage; };
        // The id is recorded before the sleep, so a switch that fails or is abandoned still
        // counts. The sleep forces a real suspension, which gives tests a moment when the state is
        // busy.
        b.selectRestaurant = [this](qint64 id) -> QCoro::Task<void> {
            restaurantCalls << id;
            co_await QCoro::sleepFor(5ms);
            if (restaurantSwitchFails)
                throw PosApiException(QStringLiteral("Restaurant switch refused."));
            if (restaurantSwitchCompletesLocation)
                stillPicking = false;
        };
        // A branch failure is reported through errorMessage, not thrown as in the restaurant
        // switch, so the two steps cover both ways an error can reach the state.
        b.selectBranch = [this](qint64 id) -> QCoro::Task<void> {
            branchCalls << id;
            co_await QCoro::sleepFor(5ms);
            errorMessage = branchError;
        };
        b.canReturnToWorkspace = [this] { return afterWorkspaceChoice; };
        b.returnToWorkspace = [this] { ++workspaceReturns; };
        b.canReturnFromPicker = [this] { return openedInsideTheApp; };
        // A failed return leaves the fake still picking; a successful one clears the error and
        // ends the picking phase.
        b.returnFromPicker = [this]() -> QCoro::Task<void> {
            ++pickerReturns;
            co_await QCoro::sleepFor(5ms);
            errorMessage = returnError;
            stillPicking = returnError.has_value();
        };
        // Both arguments are ignored: whatever server and user are asked for, the answer is the
        // one in stored.
        b.readLocation = [this](QString, qint64) -> QCoro::Task<std::optional<PosLocationPreference>> {
            ++readsAsked;
            if (readDelay.count() > 0)
                co_await QCoro::sleepFor(readDelay);
            // Counted before the throw or the result, with no suspension in between, so the
            // waiting test cannot look in the gap.
            ++readsEnded;
            if (readFails)
                throw PosStateError(QStringLiteral("preferences unreadable"));
            ++readsAnswered;
            co_return stored;
        };
        b.showError = [this](const QString &message) { toasts << message; };
        return b;
    }
};

// Every stored location asked for was read (or failed to be) and the screen took it in.
bool settle(const FakeController &fake)
{
    // True at once when no read was asked (0 == 0), so it means something only after start(). A
    // timeout gives false, hence the QVERIFY around each call.
    return QTest::qWaitFor([&] { return fake.readsEnded == fake.readsAsked; });
}

} // namespace

class TestContextPicker : public QObject
{
    Q_OBJECT

private slots:
    void preselects_data()
    {
        // Column names and types must match the QFETCH lines below. The rows wrap their numbers in
        // qint64() because a plain int would not match the column's type.
        QTest::addColumn<StaffProfile>("profile");
        QTest::addColumn<qint64>("restaurantId");
        QTest::addColumn<qint64>("branchId");

        QTest::newRow("current pair") << twoRestaurants(1, 12) << qint64(1) << qint64(12);
        // Branch 21 belongs to restaurant 2, so restaurant 1 falls back to its default 11, not to
        // its first branch 10.
        QTest::newRow("current branch elsewhere: default") << twoRestaurants(1, 21) << qint64(1) << qint64(11);
        QTest::newRow("no current restaurant: first") << twoRestaurants(std::nullopt, std::nullopt) << qint64(1)
                                                      << qint64(11);
        // 99 is in no restaurant and index 1 is branch 11, the only default there; with its flag
        // cleared, the first branch, 10, is left.
        StaffProfile noDefault = twoRestaurants(1, 99);
        noDefault.restaurants[0].branches[1].isDefault = false;
        QTest::newRow("no default: first branch") << noDefault << qint64(1) << qint64(10);
        StaffProfile noBranch = twoRestaurants(1, std::nullopt);
        noBranch.restaurants = {restaurant(1, {})};
        // -1 is the state's value for no selection.
        QTest::newRow("no branch: none") << noBranch << qint64(1) << qint64(-1);
        QTest::newRow("no profile") << StaffProfile() << qint64(-1) << qint64(-1);
    }

    void preselects()
    {
        QFETCH(StaffProfile, profile);
        QFETCH(qint64, restaurantId);
        QFETCH(qint64, branchId);
        FakeController fake;
        fake.profile = profile;
        ContextPickerState state;
        state.start(fake.backend());
        QVERIFY(settle(fake));
        QCOMPARE(state.selectedRestaurantIdValue(), restaurantId);
        QCOMPARE(state.selectedBranchIdValue(), branchId);
        // Continue needs a branch: with restaurant 1 chosen but no branches, it stays off.
        QCOMPARE(state.canContinue(), branchId >= 0);
    }

    void tappingARestaurantReselectsItsBranch()
    {
        FakeController fake;
        fake.profile = twoRestaurants(1, 21);
        ContextPickerState state;
        state.start(fake.backend());
        state.chooseRestaurant(2);
        QCOMPARE(state.selectedBranchIdValue(), qint64(21)); // the profile's current branch belongs here
        QCOMPARE(state.branchRows().size(), 2);
        state.chooseRestaurant(1);
        // 21 is not in restaurant 1, so its default is chosen again.
        QCOMPARE(state.selectedBranchIdValue(), qint64(11));
    }

    void restoresOnlyAGrantedStoredPair_data()
    {
        QTest::addColumn<qint64>("storedRestaurant");
        QTest::addColumn<qint64>("storedBranch");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<qint64>("restaurantId");
        QTest::addColumn<qint64>("branchId");

        // Every row starts from the pre-selected 1/12. Branch 20 is not restaurant 2's default, so
        // ending on 2/20 shows the exact stored pair was taken.
        QTest::newRow("granted") << qint64(2) << qint64(20) << false << qint64(2) << qint64(20);
        // One missing branch rejects the whole pair: the result is 1/12, not restaurant 2 with its
        // default 21.
        QTest::newRow("branch removed") << qint64(2) << qint64(22) << false << qint64(1) << qint64(12);
        // Both ids exist, but 20 sits under restaurant 2, so the ids must be checked as a pair.
        QTest::newRow("branch of another restaurant") << qint64(1) << qint64(20) << false << qint64(1) << qint64(12);
        QTest::newRow("store fails") << qint64(2) << qint64(20) << true << qint64(1) << qint64(12);
    }

    void restoresOnlyAGrantedStoredPair()
    {
        QFETCH(qint64, storedRestaurant);
        QFETCH(qint64, storedBranch);
        QFETCH(bool, readFails);
        QFETCH(qint64, restaurantId);
        QFETCH(qint64, branchId);
        FakeController fake;
        fake.stored = PosLocationPreference{storedRestaurant, storedBranch};
        fake.readFails = readFails;
        ContextPickerState state;
        state.start(fake.backend());
        QVERIFY(settle(fake));
        QCOMPARE(state.selectedRestaurantIdValue(), restaurantId);
        QCOMPARE(state.selectedBranchIdValue(), branchId);
        // An unusable or unreadable stored location is dropped silently, without a toast.
        QVERIFY(fake.toasts.isEmpty());
    }

    void lateRestoreKeepsTheUsersTap()
    {
        FakeController fake;
        fake.stored = PosLocationPreference{2, 20};
        fake.readDelay = 40ms;
        ContextPickerState state;
        state.start(fake.backend());
        // 10 is not the current (12), default (11) or stored (20) branch, so only the tap can
        // explain it.
        state.chooseBranch(10);
        // Without this wait the checks would pass before the late answer had a chance to override
        // the tap.
        QVERIFY(settle(fake));
        QCOMPARE(state.selectedRestaurantIdValue(), qint64(1));
        QCOMPARE(state.selectedBranchIdValue(), qint64(10));
    }

    void restoreAfterTheScreenClosedDoesNothing()
    {
        FakeController fake;
        fake.stored = PosLocationPreference{2, 20};
        fake.readDelay = 20ms;
        auto *state = new ContextPickerState;
        state->start(fake.backend());
        delete state;
        // The answer lands after the screen is gone and must not touch it.
        QTRY_COMPARE(fake.readsAnswered, 1);
    }

    void continueCallsWhatTheSelectionNeeds()
    {
        FakeController fake;
        ContextPickerState state;
        state.start(fake.backend());
        posWait(state.continueSelection());
        QVERIFY(fake.restaurantCalls.isEmpty()); // the profile's current restaurant
        QCOMPARE(fake.branchCalls, QList<qint64>{12});
        QVERIFY(!state.busy());

        state.chooseRestaurant(2);
        // The switch now ends the picking phase, so Continue has to stop there and not send
        // restaurant 2's branch 21.
        fake.restaurantSwitchCompletesLocation = true;
        posWait(state.continueSelection());
        QCOMPARE(fake.restaurantCalls, QList<qint64>{2});
        QCOMPARE(fake.branchCalls, QList<qint64>{12}); // the controller finished the location itself
        QVERIFY(fake.toasts.isEmpty());
    }

    void continueReportsFailures()
    {
        FakeController fake;
        fake.restaurantSwitchFails = true;
        ContextPickerState state;
        state.start(fake.backend());
        state.chooseRestaurant(2);
        posWait(state.continueSelection());
        QCOMPARE(fake.toasts, QStringList{QStringLiteral("Restaurant switch refused.")});
        QVERIFY(fake.branchCalls.isEmpty());
        QVERIFY(!state.busy());

        // The second way to fail: the switch returns normally but an error message is present. The
        // fake never updates the profile, so restaurant 2 still differs from the current one and
        // the switch runs again.
        fake.restaurantSwitchFails = false;
        fake.errorMessage = QStringLiteral("This account is not assigned to that restaurant or branch.");
        posWait(state.continueSelection());
        QCOMPARE(fake.toasts.last(), *fake.errorMessage);
        QVERIFY(fake.branchCalls.isEmpty());
        QVERIFY(!state.busy());
    }

    // Each Continue tries again: the error a failed one left is not the next one's.
    void continueTriesAgainAfterAFailure()
    {
        FakeController fake;
        fake.branchError = QStringLiteral("Server unreachable.");
        ContextPickerState state;
        state.start(fake.backend());
        posWait(state.continueSelection());
        QCOMPARE(fake.toasts, QStringList{*fake.branchError});

        fake.branchError = QStringLiteral("Still unreachable.");
        posWait(state.continueSelection());
        // The second call shows that the error left by the first did not stop the retry. The extra
        // parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(fake.branchCalls, (QList<qint64>{12, 12}));
        QCOMPARE(fake.toasts.last(), QStringLiteral("Still unreachable."));

        fake.branchError.reset(); // the server is back
        posWait(state.continueSelection());
        QCOMPARE(fake.branchCalls, (QList<qint64>{12, 12, 12}));
        // One toast for each of the two failures; the success cleared the error and added none.
        QCOMPARE(fake.toasts.size(), 2);
    }

    // Back goes to the workspace chooser right after it; opened inside the app
    // it goes to the location in use, busy meanwhile, showing the latest failure.
    void backGoesWhereThePickerCameFrom()
    {
        FakeController fake;
        ContextPickerState state;
        state.start(fake.backend());
        QVERIFY(!state.canGoBack());
        state.goBack();
        // With no way back open, goBack() must call neither route.
        QCOMPARE(fake.workspaceReturns + fake.pickerReturns, 0);

        fake.afterWorkspaceChoice = true;
        QVERIFY(state.canGoBack() && state.backLeadsToWorkspaces());
        state.goBack();
        QCOMPARE(fake.workspaceReturns, 1);
        QCOMPARE(fake.pickerReturns, 0);

        fake.afterWorkspaceChoice = false;
        fake.openedInsideTheApp = true;
        QVERIFY(state.canGoBack() && !state.backLeadsToWorkspaces());
        // The return overwrites this older text after its sleep, so the single toast below must
        // carry the new failure.
        fake.errorMessage = QStringLiteral("An older failure.");
        fake.returnError = QStringLiteral("Server unreachable.");
        state.goBack();
        QVERIFY(state.busy());
        state.goBack(); // ignored while the first runs
        QTRY_VERIFY(!state.busy());
        QCOMPARE(fake.pickerReturns, 1);
        QCOMPARE(fake.toasts, QStringList{*fake.returnError});

        fake.returnError.reset();
        // Awaited directly, so the checks below run after the return has ended.
        posWait(state.returnFromPicker());
        QCOMPARE(fake.pickerReturns, 2);
        QCOMPARE(fake.toasts.size(), 1);
        QCOMPARE(fake.workspaceReturns, 1);
    }

    void busyBlocksTapsAndSignOut()
    {
        FakeController fake;
        bool signedOut = false;
        ContextPickerState::Backend backend = fake.backend();
        // backend() sets no logout, so the test adds its own before start().
        backend.logout = [&signedOut] { signedOut = true; };
        ContextPickerState state;
        state.start(backend);
        // Starts Continue without waiting. The event loop does not turn until QTRY_VERIFY, so the
        // taps below all land while the branch call sleeps.
        state.continueToNext();
        QVERIFY(state.busy());
        QVERIFY(!state.canContinue());
        state.chooseRestaurant(2);
        state.chooseBranch(10);
        state.signOut();
        QCOMPARE(state.selectedRestaurantIdValue(), qint64(1));
        QCOMPARE(state.selectedBranchIdValue(), qint64(12));
        QVERIFY(!signedOut);
        QTRY_VERIFY(!state.busy());
        QCOMPARE(fake.branchCalls, QList<qint64>{12});
        // The same call now goes through, so it was being busy that blocked it before.
        state.signOut();
        QVERIFY(signedOut);
    }

    void closingTheScreenMidContinueIsQuiet()
    {
        FakeController fake;
        auto *state = new ContextPickerState;
        state->start(fake.backend());
        state->chooseRestaurant(2);
        state->continueToNext();
        // Deleted before the event loop turns, so the restaurant switch is still asleep and the
        // branch step has not been reached.
        delete state;
        QTest::qWait(40); // the switches end meanwhile and must ask nothing more: only time passes
        QCOMPARE(fake.restaurantCalls, QList<qint64>{2});
        QVERIFY(fake.branchCalls.isEmpty());
    }
};

// Provides an application without a GUI, whose event loop the timers and waits need. The moc
// include after it is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestContextPicker)
#include "tst_context_picker.moc"
