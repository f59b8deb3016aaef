#pragma once

#include <QObject>
#include <QStringList>

class PosController;
class QQuickWindow;

// Start-up figures for measuring, off unless KOVRA_STARTUP_PROBE is set: logs
// once, to stderr, the first frame, the register reaching ready, the first
// frame after that, and the frames drawn in the three idle seconds after it,
// each with the time since exec and VmRSS / VmHWM; when frames were drawn
// there, the shown objects seen running in them; then the frames and CPU of
// the next three seconds, once what came with ready has settled. A number in the variable
// is taken as the exec time in milliseconds since the epoch.
class PosStartupProbe : public QObject
{
    Q_OBJECT

public:
    // Does nothing when the variable is not set.
    static void installIfAsked(QQuickWindow *window, PosController *controller);

private:
    PosStartupProbe(QQuickWindow *window, PosController *controller, qint64 execEpochMs);

    void onFrame();
    void onControllerChanged();
    void log(const char *event, qint64 ms) const;
    qint64 msSinceExec() const;

    QQuickWindow *m_window;
    PosController *m_controller;
    qint64 m_execEpochMs = 0; // 0: from /proc/self/stat
    bool m_firstFrame = false;
    bool m_ready = false;
    bool m_readyFrame = false;
    qint64 m_readyAt = 0;
    qint64 m_readyFrameAt = 0;
    qint64 m_lastIdleFrameAt = 0;
    bool m_idleDone = false;
    int m_idleFrames = 0;
    int m_settledFrames = 0; // in the three seconds after those
    qint64 m_idleCpuTicks = 0;
    QStringList m_runningSeen; // during the idle seconds
};
