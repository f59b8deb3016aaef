#include "screens/pos_idle_lock_scope.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>

#include "providers/pos_controller.h"
#include "providers/pos_idle_lock_controller.h"

namespace {
qint64 steadyNow()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
}

PosIdleLockScope::PosIdleLockScope(std::chrono::milliseconds idleTime, QObject *parent)
    : QObject(parent)
    , m_idleTime(idleTime)
    , m_clock(steadyNow)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PosIdleLockScope::onIdle);
}

void PosIdleLockScope::attach(PosController *pos, PosIdleLockController *idleLock)
{
    disconnect(m_posConnection);
    disconnect(m_idleLockConnection);
    m_pos = pos;
    m_idleLock = idleLock;
    if (pos)
        m_posConnection = connect(pos, &PosController::changed, this, &PosIdleLockScope::syncTimer);
    if (idleLock)
        m_idleLockConnection = connect(idleLock, &PosIdleLockController::changed, this, &PosIdleLockScope::syncTimer);
    syncTimer();
}

bool PosIdleLockScope::canAutoLock() const
{
    // A guest page counts as locked already; locking under it would hide the board.
    return m_pos && m_idleLock && m_idleLock->enabled() && m_pos->phase() == PosAppPhase::ready
        && m_pos->session() && m_pos->session()->hasPosPin && !m_pos->guestPageOpen();
}

// The register controller also notifies for background polls and sync;
// restarting on each of those would put the lock off for ever, so a running
// timer is only stopped here, and started when locking becomes possible.
void PosIdleLockScope::syncTimer()
{
    if (!canAutoLock()) {
        m_timer.stop();
        return;
    }
    if (!m_timer.isActive())
        restartTimer();
}

void PosIdleLockScope::restartTimer()
{
    m_timer.start(m_idleTime);
}

void PosIdleLockScope::bumpActivity()
{
    if (!canAutoLock())
        return;
    const qint64 now = m_clock();
    if (m_hadActivity && now - m_lastActivity < activitySpacing.count())
        return;
    m_hadActivity = true;
    m_lastActivity = now;
    restartTimer();
}

void PosIdleLockScope::onIdle()
{
    if (canAutoLock())
        m_pos->lockSession();
}

bool PosIdleLockScope::isCountedActivity(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress: // repeats arrive as presses too
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent *>(event)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

bool PosIdleLockScope::eventFilter(QObject *watched, QEvent *event)
{
    if (isCountedActivity(event))
        bumpActivity();
    return QObject::eventFilter(watched, event);
}
