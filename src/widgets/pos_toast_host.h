#pragma once

#include <QJSValue>
#include <QVariant>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <exception>

// The one toast slot of the process. A new toast replaces the shown one at
// once (its timer is cancelled); a toast ends by its timer, its close button,
// a swipe, or a newer toast. PosToastLayer.qml draws the current toast.
class PosToastHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(int serial READ serial NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool error READ isError NOTIFY changed)
    Q_PROPERTY(int duration READ duration NOTIFY changed)
    Q_PROPERTY(QRectF lane READ lane NOTIFY laneChanged)
    Q_PROPERTY(QRectF keepClear READ keepClear NOTIFY laneChanged)

public:
    static constexpr int defaultDurationMs = 2800;
    // A notice of a sentence or two that the staff member must read, not glance at.
    static constexpr int readingDurationMs = 4000;
    // Long enough to read this text through, whatever its length (within reason).
    static int readingDurationFor(const QString &text);

    explicit PosToastHost(QObject *parent = nullptr);

    static PosToastHost *instance();

    bool showing() const { return m_serial != 0; }
    int serial() const { return m_serial; }
    QString message() const { return m_message; }
    bool isError() const { return m_error; }
    int duration() const { return m_duration; }

    Q_INVOKABLE void show(const QString &message, int durationMs = defaultDurationMs, bool error = false);
    // Shows the user-facing text of a caught failure as an error toast.
    void showError(const std::exception_ptr &error);
    // From QML: a JS error or any value; shown through the same text rules.
    Q_INVOKABLE void showError(const QJSValue &error);
    // Removes the toast with this serial when it is still the current one.
    Q_INVOKABLE void dismiss(int serial);

    // The part of the window, in window coordinates, whose top the toast
    // takes: a screen with headings under the window's top (the sign-in
    // frames) hands its free band here. Empty: the whole window.
    QRectF lane() const { return m_lane; }
    Q_INVOKABLE void setLane(QObject *owner, const QRectF &lane);
    // Only the screen that set the lane gives it back.
    Q_INVOKABLE void releaseLane(QObject *owner);

    // A control a toast may name (window coordinates): the toast goes under
    // it rather than over it. Empty: none. One at a time, as the lane.
    QRectF keepClear() const { return m_keepClear; }
    Q_INVOKABLE void setKeepClear(QObject *owner, const QRectF &rect);
    Q_INVOKABLE void releaseKeepClear(QObject *owner);

    // Toast layers (the window's overlay) register themselves; without one a
    // toast is not shown at all.
    Q_INVOKABLE void attachLayer(QObject *layer);
    Q_INVOKABLE void detachLayer(QObject *layer);

signals:
    void changed();
    void laneChanged();

private:
    void clear();

    QTimer m_timer;
    QSet<QObject *> m_layers;
    int m_serial = 0;
    int m_nextSerial = 1;
    QString m_message;
    bool m_error = false;
    int m_duration = defaultDurationMs;
    QObject *m_laneOwner = nullptr; // compared, never dereferenced
    QMetaObject::Connection m_laneWatch;
    QRectF m_lane;
    QObject *m_clearOwner = nullptr; // compared, never dereferenced
    QMetaObject::Connection m_clearWatch;
    QRectF m_keepClear;
};

// The process-wide toast slot, for C++ callers.
void showPosSnackBar(const QString &message, int durationMs = PosToastHost::defaultDurationMs, bool error = false);
// Shows posUserFacingError of a caught failure as an error toast.
void showPosErrorSnackBar(const std::exception_ptr &error);
// An error toast for a text that is already user-facing.
void showPosErrorSnackBar(const QString &message);
// Starts a task nobody awaits; a failure becomes an error toast instead of
// ending the process.
void runPosTaskShowingErrors(QCoro::Task<void> task);
