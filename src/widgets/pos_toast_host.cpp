/*
 * Keeps one toast as a serial, a text, an error flag and a duration, and announces each change
 * through changed(). show() and the error variants fill the slot; the timer, dismiss() and
 * detaching the last layer empty it through clear(). The lane and the keep-clear rect are lent
 * separately, each held by one owner until that owner releases it, is destroyed or is replaced by
 * another.
 */
#include "widgets/pos_toast_host.h"

#include <algorithm>

#include "services/pos_user_facing_error.h"

#include <stdexcept>

PosToastHost::PosToastHost(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { clear(); });
}

PosToastHost *PosToastHost::instance()
{
    static PosToastHost *host = new PosToastHost();
    return host;
}

void PosToastHost::clear()
{
    m_timer.stop();
    // Serial 0 means no toast, so clearing an empty slot emits nothing.
    if (m_serial == 0)
        return;
    m_serial = 0;
    m_message.clear();
    m_error = false;
    emit changed();
}

void PosToastHost::show(const QString &message, int durationMs, bool error)
{
    // The earlier toast goes at once, even when this one cannot be shown.
    m_timer.stop();
    if (m_layers.isEmpty()) {
        clear();
        return;
    }
    // A fresh serial for each toast makes a late dismiss harmless: dismiss(4) does nothing once
    // toast 5 holds the slot.
    m_serial = m_nextSerial++;
    m_message = message;
    m_error = error;
    m_duration = durationMs > 0 ? durationMs : defaultDurationMs;
    m_timer.start(m_duration);
    emit changed();
}

int PosToastHost::readingDurationFor(const QString &text)
{
    // About 15 characters a second, after a moment to look up.
    constexpr int perCharacterMs = 65;
    constexpr int longestMs = 20000;
    // 100 characters give 1500 + 6500 = 8000 ms; 10 give 2150, raised to 4000; 300 give 21000, cut
    // to 20000. Capping the size at 1000 first keeps the int product from overflowing.
    return std::clamp(1500 + int(std::min<qsizetype>(text.size(), 1000)) * perCharacterMs, readingDurationMs,
                      longestMs);
}

void PosToastHost::showError(const std::exception_ptr &error)
{
    show(posUserFacingError(error), defaultDurationMs, true);
}

void PosToastHost::showError(const QJSValue &error)
{
    try {
        // A JS Error reads "Error: message"; the text rules strip that prefix.
        const QString text = error.isError() || error.isObject() ? error.toString() : error.toVariant().toString();
        // Wrapped as an exception so that text from QML passes through the same
        // posUserFacingError() as C++ failures.
        showError(std::make_exception_ptr(std::runtime_error(text.toStdString())));
    } catch (...) {
        show(posUserFacingError(std::current_exception()), defaultDurationMs, true);
    }
}

void PosToastHost::dismiss(int serial)
{
    if (serial != 0 && serial == m_serial)
        clear();
}

void PosToastHost::setLane(QObject *owner, const QRectF &lane)
{
    if (!owner || (m_laneOwner == owner && m_lane == lane))
        return;
    if (m_laneOwner != owner) {
        // The handle is about to be overwritten; the old owner's watch could not be disconnected
        // after that.
        disconnect(m_laneWatch);
        m_laneOwner = owner;
        // A screen that goes away takes its band with it.
        m_laneWatch = connect(owner, &QObject::destroyed, this, [this, owner] { releaseLane(owner); });
    }
    m_lane = lane;
    emit laneChanged();
}

void PosToastHost::releaseLane(QObject *owner)
{
    // When B has taken the lane from A, a late release by A ends here and B keeps its band.
    if (!owner || m_laneOwner != owner)
        return;
    disconnect(m_laneWatch);
    m_laneOwner = nullptr;
    m_lane = QRectF();
    emit laneChanged();
}

void PosToastHost::setKeepClear(QObject *owner, const QRectF &rect)
{
    if (!owner || (m_clearOwner == owner && m_keepClear == rect))
        return;
    if (m_clearOwner != owner) {
        disconnect(m_clearWatch);
        m_clearOwner = owner;
        m_clearWatch = connect(owner, &QObject::destroyed, this, [this, owner] { releaseKeepClear(owner); });
    }
    m_keepClear = rect;
    emit laneChanged();
}

void PosToastHost::releaseKeepClear(QObject *owner)
{
    if (!owner || m_clearOwner != owner)
        return;
    disconnect(m_clearWatch);
    m_clearOwner = nullptr;
    m_keepClear = QRectF();
    emit laneChanged();
}

void PosToastHost::attachLayer(QObject *layer)
{
    // A second attach would connect the destroyed watch twice.
    if (!layer || m_layers.contains(layer))
        return;
    m_layers.insert(layer);
    connect(layer, &QObject::destroyed, this, [this, layer] { m_layers.remove(layer); });
}

void PosToastHost::detachLayer(QObject *layer)
{
    m_layers.remove(layer);
    if (m_layers.isEmpty())
        clear();
}

void showPosSnackBar(const QString &message, int durationMs, bool error)
{
    PosToastHost::instance()->show(message, durationMs, error);
}

void showPosErrorSnackBar(const std::exception_ptr &error)
{
    PosToastHost::instance()->showError(error);
}

void showPosErrorSnackBar(const QString &message)
{
    showPosSnackBar(message, PosToastHost::defaultDurationMs, true);
}

void runPosTaskShowingErrors(QCoro::Task<void> task)
{
    // The task is a parameter, not a capture: parameters move into the coroutine frame, while
    // captures would die with this temporary lambda at the first suspension.
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            showPosErrorSnackBar(std::current_exception());
        }
    }(std::move(task));
}
