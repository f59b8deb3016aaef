#pragma once

#include <QElapsedTimer>

// Milliseconds of a monotonic clock shared by the register's input timing.
inline qint64 posInputClockMs()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}
