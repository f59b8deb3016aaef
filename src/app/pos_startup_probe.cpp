/*
 * Measures start-up from inside the process and prints the figures to stderr. A swapped frame has
 * its time taken at once, and the rest of its handling is queued to the probe's own thread, where
 * the flags and counters change. The controller's change signal marks ready, the first frame
 * swapped from then on opens the idle window, and a second window of the same length follows it.
 * CPU time, process start and memory are read from /proc, so the figures depend on Linux.
 */
#include "app/pos_startup_probe.h"

#include <QDateTime>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "providers/pos_controller.h"

namespace {

constexpr int kIdleMs = 3000;

// Fields of /proc/self/stat after the command name (field 3 is the first).
QList<QByteArray> statFields()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself hold blanks or a ')', so splitting
    // starts after the last one, past the blank that follows it.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : line.mid(close + 2).split(' ');
}

qint64 statField(int number)
{
    const QList<QByteArray> fields = statFields();
    // The list begins at field 3, so field 14 is at index 11. An unreadable file or a short list
    // gives 0.
    return fields.size() > number - 3 ? fields.at(number - 3).toLongLong() : 0;
}

// kB from /proc/self/status.
qint64 statusKb(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon keeps a name from matching a longer one that starts the same. From "VmRSS:
        // 51234 kB" the text after the colon is trimmed and cut at the first blank, leaving 51234.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

qint64 cpuTicks()
{
    return statField(14) + statField(15); // utime + stime
}

// What keeps drawing: every shown object whose "running" or "playing" is set
// (animations, animators, spinners, timers, animated images), with the names
// of its ancestors.
QStringList runningObjects(QQuickWindow *window)
{
    QStringList found;
    const QList<QObject *> objects = window->findChildren<QObject *>();
    for (QObject *object : objects) {
        const QVariant running = object->property("running");
        const QVariant playing = object->property("playing");
        // The properties are read by name on every kind of object. A missing one gives an invalid
        // variant, and the type check also passes over a property of the same name that is not a
        // bool.
        const bool on = (running.typeId() == QMetaType::Bool && running.toBool())
                        || (playing.typeId() == QMetaType::Bool && playing.toBool());
        if (!on)
            continue;
        QStringList where;
        bool shown = true;
        // Climbs the QObject parents rather than the visual ones. One hidden item on the way is
        // enough to leave the object out.
        for (QObject *up = object->parent(); up && up != window; up = up->parent()) {
            if (auto *item = qobject_cast<QQuickItem *>(up); item && !item->isVisible())
                shown = false;
            const QString name = up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className())
                                                            : up->objectName();
            // Equal neighbours are written once, so nested items of one class do not use up the
            // eight names kept below.
            if (where.isEmpty() || where.last() != name)
                where << name;
        }
        if (!shown)
            continue;
        found << QStringLiteral("%1 %2 in %3")
                     .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName(),
                          where.mid(0, 8).join(QStringLiteral(" < ")));
    }
    return found;
}

} // namespace

void PosStartupProbe::installIfAsked(QQuickWindow *window, PosController *controller)
{
    const QByteArray asked = qgetenv("KOVRA_STARTUP_PROBE");
    if (asked.isEmpty() || !window)
        return;
    bool number = false;
    const qint64 execMs = asked.toLongLong(&number);
    // The window becomes the parent and deletes the probe, so no pointer is kept here. Only a
    // number above 10^12, a time after September 2001, counts as an exec time; a value such as 1
    // merely turns the probe on.
    new PosStartupProbe(window, controller, number && execMs > 1000000000000LL ? execMs : 0);
}

PosStartupProbe::PosStartupProbe(QQuickWindow *window, PosController *controller, qint64 execEpochMs)
    : QObject(window), m_window(window), m_controller(controller), m_execEpochMs(execEpochMs)
{
    connect(window, &QQuickWindow::frameSwapped, this, &PosStartupProbe::onFrame, Qt::DirectConnection);
    if (controller)
        connect(controller, &PosController::changed, this, &PosStartupProbe::onControllerChanged);
    // The controller may have reached ready before the connection was made, and then no further
    // change need come to report it.
    onControllerChanged();
}

qint64 PosStartupProbe::msSinceExec() const
{
    if (m_execEpochMs > 0)
        return QDateTime::currentMSecsSinceEpoch() - m_execEpochMs;
    timespec now{};
    // Field 22 counts clock ticks since boot, so the clock must count from boot too, time in
    // suspend included. At 100 ticks per second, 123456 ticks become 1234560 ms.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return nowMs - statField(22) * 1000 / sysconf(_SC_CLK_TCK);
}

void PosStartupProbe::log(const char *event, qint64 ms) const
{
    // The memory figures are read while printing, whereas ms was taken earlier by the caller, so
    // the two can lie apart when the thread is busy.
    std::fprintf(stderr, "startup-probe: %s ms=%lld rss_kb=%lld hwm_kb=%lld\n", event,
                 static_cast<long long>(ms), static_cast<long long>(statusKb("VmRSS")),
                 static_cast<long long>(statusKb("VmHWM")));
    std::fflush(stderr);
}

// Frames are swapped on the render thread: hand the event to this object's
// thread, with the time of the swap (a busy main thread handles it late, and
// frames swapped before ready are not idle ones).
void PosStartupProbe::onFrame()
{
    const qint64 swappedAt = msSinceExec();
    QMetaObject::invokeMethod(this, [this, swappedAt] {
        if (!m_firstFrame) {
            m_firstFrame = true;
            log("first_frame", swappedAt);
        }
        // With ready at 1500, a frame swapped at 1490 but handled later is passed over, and one
        // swapped at 1510 is taken.
        if (m_ready && !m_readyFrame && swappedAt >= m_readyAt) {
            m_readyFrame = true;
            m_readyFrameAt = swappedAt;
            log("ready_frame", swappedAt);
            m_idleCpuTicks = cpuTicks();
            // Sampled through the idle seconds: an animation may stop before they end.
            auto *sampler = new QTimer(this);
            connect(sampler, &QTimer::timeout, this, [this] {
                for (const QString &object : runningObjects(m_window)) {
                    if (!m_runningSeen.contains(object))
                        m_runningSeen << object;
                }
            });
            // One sample every 250 ms; an object that runs only between two samples is not listed.
            sampler->start(kIdleMs / 12);
            QTimer::singleShot(kIdleMs, this, [this, sampler] {
                m_idleDone = true;
                delete sampler;
                // At 100 ticks per second, 45 ticks are 450 ms, printed as 15.0 percent of the
                // 3000 ms. The ticks cover all threads of the process, so the figure can pass 100.
                const double cpuMs = double(cpuTicks() - m_idleCpuTicks) * 1000.0 / double(sysconf(_SC_CLK_TCK));
                if (m_idleFrames > 0) {
                    for (const QString &object : std::as_const(m_runningSeen))
                        std::fprintf(stderr, "startup-probe: running %s\n", qPrintable(object));
                }
                // When the last of them came: what settles after ready (a logo fading in) ends early.
                const qint64 lastMs = m_idleFrames > 0 ? m_lastIdleFrameAt - m_readyFrameAt : 0;
                std::fprintf(stderr, "startup-probe: idle frames=%d seconds=%d cpu_percent=%.1f last_frame_ms=%lld\n",
                             m_idleFrames, kIdleMs / 1000, cpuMs * 100.0 / kIdleMs, static_cast<long long>(lastMs));
                std::fflush(stderr);
                // The same length again, once what came with ready has settled.
                m_idleCpuTicks = cpuTicks();
                QTimer::singleShot(kIdleMs, this, [this] {
                    const double settledCpuMs =
                        double(cpuTicks() - m_idleCpuTicks) * 1000.0 / double(sysconf(_SC_CLK_TCK));
                    std::fprintf(stderr, "startup-probe: settled frames=%d seconds=%d cpu_percent=%.1f\n",
                                 m_settledFrames, kIdleMs / 1000, settledCpuMs * 100.0 / kIdleMs);
                    std::fflush(stderr);
                });
            });
        } else if (m_readyFrame && swappedAt > m_readyFrameAt && swappedAt <= m_readyFrameAt + kIdleMs) {
            // Frames are sorted by swap time, not by when they are handled. With the ready frame
            // at 2000, swaps from 2001 to 5000 count here and those from 5001 to 8000 as settled;
            // the ready frame is in neither count.
            ++m_idleFrames;
            m_lastIdleFrameAt = swappedAt;
        } else if (m_readyFrame && swappedAt > m_readyFrameAt + kIdleMs && swappedAt <= m_readyFrameAt + 2 * kIdleMs) {
            ++m_settledFrames;
        }
    }, Qt::QueuedConnection);
}

void PosStartupProbe::onControllerChanged()
{
    // Only the first arrival at ready is timed; leaving that phase and coming back logs nothing
    // more.
    if (m_ready || !m_controller || m_controller->phase() != PosAppPhase::ready)
        return;
    m_ready = true;
    m_readyAt = msSinceExec();
    log("ready", m_readyAt);
    m_window->update(); // the frame after ready is timed even when nothing else asks for one
}
