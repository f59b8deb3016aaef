// Terminal choice: rows in the bootstrap's order, errors after a tap shown
// as a toast, and the way on without a terminal.
#include <QtTest>

#include <QCoroTimer>

#include <chrono>

#include "support/pos_wait.h"
#include "screens/terminal_picker_state.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;

namespace {

// Only the fields used here are filled; the others keep their defaults.
PosTerminalInfo terminal(qint64 id, const QString &code, const QString &name)
{
    PosTerminalInfo info;
    info.id = id;
    info.code = code;
    info.name = name;
    return info;
}

// Stands in for the controller behind the picker's backend. Tests set the inputs, such as the
// error to report or whether going back is allowed, and read back what was called. The callbacks
// refer to this object, so it must outlive the state and any call still under way; each test
// declares it first.
struct FakeController
{
    QList<PosTerminalInfo> terminals{terminal(1, QStringLiteral("T1"), QStringLiteral("Front")),
                                     terminal(2, QStringLiteral("T2"), QString())};
    std::optional<QString> branchName = QStringLiteral("Main street");
    std::optional<QString> errorAfterSelect;
    std::optional<QString> errorMessage;
    QList<qint64> selected;
    int skips = 0;
    bool openedInsideTheApp = false;
    bool returnFails = false;
    int returns = 0;
    int returnsEnded = 0;
    QStringList toasts;

    TerminalPickerState::Backend backend()
    {
        TerminalPickerState::Backend b;
        b.terminals = [this] { return terminals; };
        b.branchName = [this] { return branchName; };
        b.errorMessage = [this] { return errorMessage; };
        // The id is recorded before the pause and the error is set after it. A picker that read
        // the error without awaiting the task would miss it, which is what the pause brings out.
        b.selectTerminal = [this](PosTerminalInfo info) -> QCoro::Task<void> {
            selected << info.id;
            co_await QCoro::sleepFor(5ms);
            // Assigned even when no error is planned, so a successful selection also clears an
            // earlier message.
            errorMessage = errorAfterSelect;
        };
        b.skipTerminalSelection = [this]() -> QCoro::Task<void> {
            ++skips;
            co_return;
        };
        b.showError = [this](const QString &message) { toasts << message; };
        b.canReturnFromPicker = [this] { return openedInsideTheApp; };
        // Two counters bracket the pause, so a test can tell a return that has begun from one that
        // has ended. The end is counted before the failure is thrown, so a failed return raises
        // both.
        b.returnFromPicker = [this]() -> QCoro::Task<void> {
            ++returns;
            co_await QCoro::sleepFor(5ms);
            ++returnsEnded;
            if (returnFails)
                throw PosStateError(QStringLiteral("Not signed in."));
        };
        return b;
    }
};

} // namespace

class TestTerminalPicker : public QObject
{
    Q_OBJECT

private slots:
    void rowsFollowTheBootstrap()
    {
        FakeController fake;
        TerminalPickerState state;
        state.start(fake.backend());
        const QVariantList rows = state.terminalRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toMap().value(QStringLiteral("code")).toString(), QStringLiteral("T1"));
        // The second terminal has no name, and its row keeps the empty text; the code isn't copied
        // into it.
        QCOMPARE(rows.at(1).toMap().value(QStringLiteral("name")).toString(), QString());
        QCOMPARE(rows.at(1).toMap().value(QStringLiteral("code")).toString(), QStringLiteral("T2"));
        QVERIFY(state.hasTerminals());
        QCOMPARE(state.branchName(), QStringLiteral("Main street"));
    }

    void tapSelectsAndShowsTheControllersError()
    {
        FakeController fake;
        TerminalPickerState state;
        state.start(fake.backend());
        // Awaiting the task covers the whole selection, so the missing toast can be checked
        // straight away. List position 1 holds id 2.
        posWait(state.select(fake.terminals.at(1)));
        QCOMPARE(fake.selected, QList<qint64>{2});
        QVERIFY(fake.toasts.isEmpty());

        fake.errorAfterSelect = QStringLiteral("Terminal not available.");
        // This call can't be awaited, so the toast is polled for. Row 0 adds id 1 to the list, row
        // 7 adds nothing, and the final list is 2, 1.
        state.chooseTerminal(0);
        state.chooseTerminal(7); // out of range: nothing
        QTRY_COMPARE(fake.toasts, QStringList{QStringLiteral("Terminal not available.")});
        QCOMPARE(fake.selected, (QList<qint64>{2, 1}));
    }

    void closedScreenShowsNoToast()
    {
        FakeController fake;
        fake.errorAfterSelect = QStringLiteral("late");
        // Created on the heap so that it can be deleted while its selection is still paused.
        auto *state = new TerminalPickerState;
        state->start(fake.backend());
        state->chooseTerminal(0);
        delete state;
        // 30 ms is well beyond the 5 ms pause, so the fake's selection has time to finish after
        // the state is gone.
        QTest::qWait(30); // the choice ends meanwhile and must tell no one: only time passes
        QCOMPARE(fake.selected, QList<qint64>{1});
        QVERIFY(fake.toasts.isEmpty());
    }

    void emptyBranchCanContinueWithoutTerminal()
    {
        FakeController fake;
        fake.terminals.clear();
        fake.branchName.reset();
        TerminalPickerState state;
        state.start(fake.backend());
        QVERIFY(!state.hasTerminals());
        // A branch without a name reads as an empty string.
        QCOMPARE(state.branchName(), QString());
        state.continueWithoutTerminal();
        // The fake's skip has no pause, so the count can be compared without waiting.
        QCOMPARE(fake.skips, 1);
    }

    // Only a picker opened from inside the app goes back; a failure is a toast.
    void backOnlyWhenOpenedInsideTheApp()
    {
        FakeController fake;
        TerminalPickerState state;
        state.start(fake.backend());
        // Whether going back is possible is asked of the backend each time, which lets the same
        // state change its answer further down once the flag is set.
        QVERIFY(!state.canGoBack());
        state.goBack();
        QTest::qWait(20); // nothing may go back: only time passes
        QCOMPARE(fake.returns, 0);

        fake.openedInsideTheApp = true;
        QVERIFY(state.canGoBack());
        state.goBack();
        // Waits for the end counter. The start counter rises before the pause, so it would let the
        // next part begin while this return was still running.
        QTRY_COMPARE(fake.returnsEnded, 1);
        QCOMPARE(fake.returns, 1);
        QVERIFY(fake.toasts.isEmpty());
        fake.returnFails = true;
        // The failure is thrown inside the backend's task and must be caught by the state: the
        // await returns normally and the message arrives as a single toast.
        posWait(state.back());
        QCOMPARE(fake.returns, 2);
        QCOMPARE(fake.toasts.size(), 1);
        QVERIFY(fake.toasts.first().contains(QStringLiteral("Not signed in.")));
    }
};

// No QML is loaded here, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestTerminalPicker)
#include "tst_terminal_picker.moc"
