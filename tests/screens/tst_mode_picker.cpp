// Work-mode choice: the sole allowed mode is taken once and never while the
// workspace is pending or an error is shown; the rights refresh on a timer
// only while pending and stop with the screen.
#include <QtTest>

#include "screens/mode_picker_state.h"

namespace {

// Drives ModePickerState through a backend of callbacks that read plain flags and record what they
// are asked to do. Each test sets the flags, starts the state with the backend, lets the event
// loop run where timing matters, then checks the recorded selections and refresh count. The
// callbacks read the flags on each call, so a test can change them after the start and the state
// sees the new values.
struct FakeController
{
    bool pending = false;
    bool refreshing = false;
    std::optional<QString> errorMessage;
    bool canRegister = false;
    bool canCaptain = false;
    bool canKitchen = false;
    int refreshCalls = 0;
    QList<PosWorkMode> selections;

    // The callbacks capture this, so the fake must stay in place and outlive the state that holds
    // them; the tests declare it before the state for that reason.
    ModePickerState::Backend backend()
    {
        ModePickerState::Backend b;
        b.workspacePending = [this] { return pending; };
        b.refreshing = [this] { return refreshing; };
        b.errorMessage = [this] { return errorMessage; };
        b.canUseRegister = [this] { return canRegister; };
        b.canUseCaptain = [this] { return canCaptain; };
        b.canUseKitchen = [this] { return canKitchen; };
        // The body never suspends, so the count is already raised when the call returns.
        b.refreshPermissions = [this]() -> QCoro::Task<void> {
            ++refreshCalls;
            co_return;
        };
        b.selectWorkMode = [this](PosWorkMode mode) -> QCoro::Task<void> {
            selections << mode;
            co_return;
        };
        return b;
    }
};

} // namespace

class TestModePicker : public QObject
{
    Q_OBJECT

private slots:
    void autoSelectsOnlyASoleModeWhenSettled_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("withError");
        QTest::addColumn<bool>("captain");
        QTest::addColumn<bool>("kitchen");
        QTest::addColumn<int>("expectedSelections");

        // Register is allowed in each row, so the captain and kitchen columns only add a second or
        // third mode.
        QTest::newRow("sole mode") << false << false << false << false << 1;
        QTest::newRow("sole mode while pending") << true << false << false << false << 0;
        QTest::newRow("sole mode with error") << false << true << false << false << 0;
        QTest::newRow("two modes") << false << false << true << false << 0;
        QTest::newRow("three modes") << false << false << true << true << 0;
    }

    void autoSelectsOnlyASoleModeWhenSettled()
    {
        QFETCH(bool, pending);
        QFETCH(bool, withError);
        QFETCH(bool, captain);
        QFETCH(bool, kitchen);
        QFETCH(int, expectedSelections);
        FakeController fake;
        fake.pending = pending;
        fake.canRegister = true;
        fake.canCaptain = captain;
        fake.canKitchen = kitchen;
        if (withError)
            fake.errorMessage = QStringLiteral("Register POS access is not available for this location.");
        ModePickerState state;
        state.start(fake.backend());
        QVERIFY(fake.selections.isEmpty()); // nothing before the first frame
        // Without this wait a comparison with 0 would pass at once, before a late selection could
        // show.
        if (expectedSelections == 0)
            QTest::qWait(20); // nothing may be chosen: only time passes
        QTRY_COMPARE(fake.selections.size(), expectedSelections);
        if (expectedSelections == 1)
            QCOMPARE(fake.selections.first(), PosWorkMode::register_);
        // The pending row expects exactly one refresh, so the default interval must be longer than
        // the 20 ms waited above.
        QCOMPARE(fake.refreshCalls, pending ? 1 : 0);
    }

    void autoSelectsOnce()
    {
        FakeController fake;
        fake.canKitchen = true;
        ModePickerState state;
        state.start(fake.backend());
        QTRY_COMPARE(fake.selections, QList<PosWorkMode>{PosWorkMode::kitchen});
        QVERIFY(state.autoSelected());
        // Kitchen is still the sole mode and nothing is pending, so only the memory of the first
        // choice can hold back a second one.
        QCoro::waitFor(state.maybeAutoSelect());
        QCOMPARE(fake.selections.size(), 1);
    }

    void refreshesOnlyWhilePendingAndStopsWithTheScreen()
    {
        FakeController fake;
        fake.pending = true;
        fake.canRegister = true;
        auto *state = new ModePickerState;
        state->start(fake.backend(), 10);
        // Three calls show that the 10 ms timer repeats, beyond a single refresh at the start.
        QTRY_VERIFY(fake.refreshCalls >= 3);
        QVERIFY(fake.selections.isEmpty()); // pending: the sole tile waits for a tap

        fake.pending = false;
        const int before = fake.refreshCalls;
        QTest::qWait(50); // nothing more may be asked: only time passes
        QCOMPARE(fake.refreshCalls, before);

        // Pending again, so that the silence below comes from the deletion and not from the flag.
        fake.pending = true;
        delete state;
        QTest::qWait(50); // nothing more may be asked: only time passes
        QCOMPARE(fake.refreshCalls, before);
    }

    void tapsSelectByName()
    {
        FakeController fake;
        // Two modes are allowed, so no automatic choice can mix with the taps.
        fake.canRegister = fake.canCaptain = true;
        ModePickerState state;
        state.start(fake.backend());
        state.selectMode(QStringLiteral("waiter"));
        // A name that matches no mode must add nothing to the selections.
        state.selectMode(QStringLiteral("bar"));
        QCOMPARE(fake.selections, QList<PosWorkMode>{PosWorkMode::waiter});
    }

    void reportDayIsZeroFilled()
    {
        // Year 987 is padded to four digits, month 3 and day 4 to two.
        QCOMPARE(ModePickerState::reportDay(QDate(987, 3, 4)), QStringLiteral("0987-03-04"));
        QCOMPARE(ModePickerState::reportDay(QDate(2026, 12, 14)), QStringLiteral("2026-12-14"));
    }
};

QTEST_GUILESS_MAIN(TestModePicker)
#include "tst_mode_picker.moc"
