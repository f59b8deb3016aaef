#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

class PosController;
class PosIdleLockController;

// Locks the register after a stretch without user input. Installed as an
// event filter on the application, it sees every pointer and key event
// without consuming any.
class PosIdleLockScope : public QObject
{
    Q_OBJECT

public:
    // Monotonic milliseconds; the default is a steady clock.
    using Clock = std::function<qint64()>;

    static constexpr std::chrono::milliseconds defaultIdleTime{120000};
    static constexpr std::chrono::milliseconds activitySpacing{400};

    explicit PosIdleLockScope(std::chrono::milliseconds idleTime = defaultIdleTime, QObject *parent = nullptr);

    // Follows both controllers' notifications; either may be null.
    void attach(PosController *pos, PosIdleLockController *idleLock);
    void setClock(Clock clock) { m_clock = std::move(clock); }

    bool canAutoLock() const;
    bool timerActive() const { return m_timer.isActive(); }
    // Milliseconds until the lock; -1 without a running timer.
    int remainingTime() const { return m_timer.remainingTime(); }
    std::chrono::milliseconds idleTime() const { return m_idleTime; }

    // True for the input that postpones the lock.
    static bool isCountedActivity(const QEvent *event);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncTimer();
    void restartTimer();
    void bumpActivity();
    void onIdle();

    std::chrono::milliseconds m_idleTime;
    QTimer m_timer;
    Clock m_clock;
    // Zero instant, so the very first counted event always passes the spacing.
    qint64 m_lastActivity = 0;
    bool m_hadActivity = false;
    QPointer<PosController> m_pos;
    QPointer<PosIdleLockController> m_idleLock;
    QMetaObject::Connection m_posConnection;
    QMetaObject::Connection m_idleLockConnection;
};
