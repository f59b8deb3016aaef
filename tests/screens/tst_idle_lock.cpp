#include <QtTest>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "providers/pos_controller_fixture.h"
#include "providers/pos_idle_lock_controller.h"
#include "screens/auto_lock_picker_state.h"
#include "screens/pos_idle_lock_scope.h"

using namespace ctl_fixture;
using namespace std::chrono_literals;

namespace {

// A signed-in register with auto-lock on and a scope on a hand-moved clock.
struct Register
{
    Rig rig;
    std::unique_ptr<PosIdleLockController> idleLock;
    std::unique_ptr<PosIdleLockScope> scope;
    std::shared_ptr<qint64> now = std::make_shared<qint64>(1000000);
    QObject target;

    void start(bool hasPin, std::chrono::milliseconds idle, bool enabled = true)
    {
        rig.startSignedIn({"access_pos"}, hasPin);
        idleLock = std::make_unique<PosIdleLockController>();
        idleLock->setEnabled(enabled);
        scope = std::make_unique<PosIdleLockScope>(idle);
        auto clock = now;
        scope->setClock([clock] { return *clock; });
        scope->attach(rig.controller.get(), idleLock.get());
    }

    void tapAt(qint64 ms)
    {
        *now = ms;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QVERIFY(!scope->eventFilter(&target, &press));
    }
};

}

class TestIdleLock : public QObject
{
    Q_OBJECT

private slots:
    void countedInput_data()
    {
        QTest::addColumn<std::shared_ptr<QEvent>>("event");
        QTest::addColumn<bool>("counted");
        const QPointF p(10, 10);
        QTest::newRow("press") << std::shared_ptr<QEvent>(new QMouseEvent(
            QEvent::MouseButtonPress, p, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier)) << true;
        QTest::newRow("drag") << std::shared_ptr<QEvent>(new QMouseEvent(
            QEvent::MouseMove, p, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier)) << true;
        QTest::newRow("hover") << std::shared_ptr<QEvent>(new QMouseEvent(
            QEvent::MouseMove, p, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier)) << false;
        QTest::newRow("release") << std::shared_ptr<QEvent>(new QMouseEvent(
            QEvent::MouseButtonRelease, p, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier)) << false;
        QTest::newRow("wheel") << std::shared_ptr<QEvent>(new QWheelEvent(
            p, p, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false)) << true;
        QTest::newRow("key down") << std::shared_ptr<QEvent>(new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier))
                                  << true;
        QTest::newRow("key repeat") << std::shared_ptr<QEvent>(new QKeyEvent(
            QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(), true)) << true;
        QTest::newRow("key up") << std::shared_ptr<QEvent>(new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier))
                                << false;
        QTest::newRow("focus out") << std::shared_ptr<QEvent>(new QFocusEvent(QEvent::FocusOut)) << false;
    }

    // Counted input restarts the idle time; the rest leaves it running down.
    void countedInput()
    {
        QFETCH(std::shared_ptr<QEvent>, event);
        QFETCH(bool, counted);
        QCOMPARE(PosIdleLockScope::isCountedActivity(event.get()), counted);

        Register reg;
        reg.start(true, 100s);
        QTest::qWait(60); // time on the idle clock
        QObject target;
        QVERIFY(!reg.scope->eventFilter(&target, event.get())); // never consumed
        QCOMPARE(reg.scope->remainingTime() > 100000 - 40, counted);
    }

    void locksAfterIdleAndStopsWhenLocked()
    {
        Register reg;
        reg.start(true, 60ms);
        QVERIFY(reg.scope->timerActive());
        QTRY_COMPARE(reg.rig.controller->phase(), PosAppPhase::locked);
        QVERIFY(!reg.scope->timerActive());
        // Input on the lock screen starts nothing.
        reg.tapAt(5000000);
        QVERIFY(!reg.scope->timerActive());
    }

    void withoutPinNeverLocks()
    {
        Register reg;
        reg.start(false, 30ms);
        QVERIFY(!reg.scope->canAutoLock());
        QVERIFY(!reg.scope->timerActive());
        reg.tapAt(2000000);
        QVERIFY(!reg.scope->timerActive());
        QTest::qWait(100); // nothing may lock: only time passes
        QCOMPARE(reg.rig.controller->phase(), PosAppPhase::ready);
    }

    // A guest page (the order board) counts as locked already: no idle lock
    // runs under it, and leaving it locks at once.
    void aGuestPageHoldsTheIdleLock()
    {
        Register reg;
        reg.start(true, 60ms);
        QVERIFY(reg.scope->timerActive());
        reg.rig.controller->openGuestPage();
        QVERIFY(!reg.scope->timerActive());
        reg.tapAt(2000000);
        QTest::qWait(120); // nothing may lock: only time passes
        QCOMPARE(reg.rig.controller->phase(), PosAppPhase::ready);
        reg.rig.controller->closeGuestPage();
        QCOMPARE(reg.rig.controller->phase(), PosAppPhase::locked);
    }

    void switchingFollowsTheSetting()
    {
        Register reg;
        reg.start(true, 60ms, false);
        QVERIFY(!reg.scope->timerActive());
        reg.idleLock->setEnabled(true); // starts at once, without waiting for input
        QVERIFY(reg.scope->timerActive());
        reg.idleLock->setEnabled(false);
        QVERIFY(!reg.scope->timerActive());
        QTest::qWait(120); // nothing may lock: only time passes
        QCOMPARE(reg.rig.controller->phase(), PosAppPhase::ready);
    }

    // A tap at 0 ms counts, one at 300 ms does not, one at 450 ms does.
    void activityIsSpaced()
    {
        Register reg;
        reg.start(true, 100s);
        QTest::qWait(60); // time on the idle clock
        reg.tapAt(10000);
        QVERIFY(reg.scope->remainingTime() > 100000 - 40);
        QTest::qWait(60); // time on the idle clock
        reg.tapAt(10300);
        QVERIFY(reg.scope->remainingTime() < 100000 - 40);
        reg.tapAt(10450);
        QVERIFY(reg.scope->remainingTime() > 100000 - 40);
    }

    // Background polls notify all the time; they must not hold the lock off.
    void controllerNotificationsDoNotPostpone()
    {
        Register reg;
        reg.start(true, 200ms);
        QTimer chatter;
        QObject::connect(&chatter, &QTimer::timeout, reg.rig.controller.get(), &PosController::changed);
        chatter.start(20);
        QTRY_COMPARE_WITH_TIMEOUT(reg.rig.controller->phase(), PosAppPhase::locked, 1500);
    }

    // The current value is the selected choice; choosing it again neither
    // stores nor notifies, a different one does both.
    void pickerChoices()
    {
        Rig rig; // isolated preferences
        PosIdleLockController lock;
        AutoLockPickerState picker;
        picker.setController(&lock);
        QSignalSpy closed(&picker, &AutoLockPickerState::closed);
        QSignalSpy changed(&lock, &PosIdleLockController::changed);
        auto selected = [&picker] {
            QList<bool> out;
            for (const QVariant &c : picker.choices())
                out << c.toMap().value("selected").toBool();
            return out;
        };
        QCOMPARE(selected(), (QList<bool>{false, true}));
        picker.choose(false);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(closed.count(), 1);
        picker.choose(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(selected(), (QList<bool>{true, false}));
        PosIdleLockController reloaded;
        reloaded.load();
        QVERIFY(reloaded.enabled());
    }
};

QTEST_MAIN(TestIdleLock)
#include "tst_idle_lock.moc"
