/*
 * Backs the work-mode chooser with a table of callbacks instead of direct controller calls.
 * Setting the controller builds that table and hands it to start, which arms the timer and posts
 * afterFirstFrame. That step may refresh the rights first, then lets maybeAutoSelect decide
 * whether the choice can be skipped. The getters ask the table on each read and cache nothing, so
 * the view learns of new values through the changed signal.
 */
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

#include "models/venue.h"
#include "screens/picker_frame.h"

class PosController;

// Work-mode choice of phase modePicker. Refreshes the rights every 15 s while
// the workspace is pending and picks a sole allowed mode once, after the
// first frame, only when nothing is pending and no error is shown.
class ModePickerState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(bool workspacePending READ workspacePending NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool showRegister READ showRegister NOTIFY changed)
    Q_PROPERTY(bool showWaiter READ showWaiter NOTIFY changed)
    Q_PROPERTY(bool showKitchen READ showKitchen NOTIFY changed)
    Q_PROPERTY(bool showManage READ showManage NOTIFY changed)
    Q_PROPERTY(bool showReports READ showReports NOTIFY changed)
    Q_PROPERTY(QString brandName READ brandName NOTIFY changed)
    Q_PROPERTY(QString serverUrl READ serverUrl NOTIFY changed)
    Q_PROPERTY(QString restaurantLogoUrl READ restaurantLogoUrl NOTIFY changed)
    Q_PROPERTY(QString heroSubtitle READ heroSubtitle NOTIFY changed)
    Q_PROPERTY(QString signedInName READ signedInName NOTIFY changed)
    Q_PROPERTY(QString statusLetter READ statusLetter NOTIFY changed)
    // Reached through "Change work mode": back to the mode left.
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)

public:
    static constexpr int refreshIntervalMs = 15000;

    // Any member may be left empty: a missing check reads as false, a missing frame falls back to
    // the one for no controller, and a missing action is skipped.
    struct Backend
    {
        std::function<bool()> workspacePending;
        std::function<bool()> refreshing;
        std::function<std::optional<QString>()> errorMessage;
        std::function<bool()> canUseRegister;
        std::function<bool()> canUseCaptain;
        std::function<bool()> canUseKitchen;
        std::function<bool()> canAccessAdmin;
        std::function<bool()> canViewReports;
        std::function<PickerFrame()> frame;
        // The timer calls this while the workspace is pending; refreshAccess calls it at other
        // times too, unless a refresh is already running.
        std::function<QCoro::Task<void>()> refreshPermissions;
        std::function<QCoro::Task<void>(PosWorkMode)> selectWorkMode;
        std::function<void()> logout;
        std::function<bool()> canReturnFromPicker;
        std::function<QCoro::Task<void>()> returnFromPicker;
    };

    explicit ModePickerState(QObject *parent = nullptr);

    // The callbacks hold the controller through a QPointer, so once it is destroyed the checks
    // turn false and the actions do nothing.
    static Backend forController(PosController *controller);
    // Starts the refresh timer and posts the after-first-frame step.
    void start(Backend backend, int intervalMs = refreshIntervalMs);

    QObject *controllerObject() const;
    // Null, an object of another type, or a second controller while one is held is ignored, so the
    // timer and the first-frame step are not started twice by this path.
    void setControllerObject(QObject *controller);

    bool workspacePending() const { return call(m_backend.workspacePending); }
    bool refreshing() const { return call(m_backend.refreshing); }
    QString errorMessage() const;
    bool showRegister() const { return call(m_backend.canUseRegister); }
    // The waiter tile hangs on the captain right; there is no separate waiter check.
    bool showWaiter() const { return call(m_backend.canUseCaptain); }
    bool showKitchen() const { return call(m_backend.canUseKitchen); }
    bool showManage() const { return call(m_backend.canAccessAdmin); }
    bool showReports() const { return call(m_backend.canViewReports); }
    QString brandName() const { return frame().brandName; }
    QString serverUrl() const { return frame().serverUrl; }
    QString restaurantLogoUrl() const { return frame().restaurantLogoUrl; }
    QString heroSubtitle() const { return frame().heroSubtitle; }
    QString signedInName() const { return frame().signedInName; }
    QString statusLetter() const { return frame().statusLetter; }
    bool autoSelected() const { return m_autoSelected; }

    // The day a day-end report covers: today, as yyyy-MM-dd.
    static QString reportDay(const QDate &day);

    // "register", "waiter" or "kitchen"; other names do nothing.
    Q_INVOKABLE void selectMode(const QString &mode);
    Q_INVOKABLE void refreshAccess();
    Q_INVOKABLE void signOut();
    bool canGoBack() const { return call(m_backend.canReturnFromPicker); }
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void openManage() { emit manageRequested(); }
    // The date is read at the press, so a screen left open past midnight asks for the new day.
    Q_INVOKABLE void openReports() { emit reportsRequested(reportDay(QDate::currentDate())); }

    // The refresh can outlast the screen, so a QPointer to this object is checked after the wait
    // and before any member is used again.
    QCoro::Task<void> afterFirstFrame();
    // Counts register, waiter and kitchen only. Kitchen plus reports still goes straight to
    // kitchen, while register plus waiter leaves the choice to the user.
    QCoro::Task<void> maybeAutoSelect();
    // Awaits a local copy of the callback, so the running coroutine does not depend on the one
    // stored in m_backend.
    QCoro::Task<void> select(PosWorkMode mode);

signals:
    void changed();
    void manageRequested();
    void reportsRequested(const QString &day);

private:
    static bool call(const std::function<bool()> &f) { return f && f(); }
    // Built anew for each getter that reads it, so a costly frame callback is paid for once per
    // property.
    PickerFrame frame() const { return m_backend.frame ? m_backend.frame() : PickerFrame::of(nullptr); }
    void onTick();

    Backend m_backend;
    QPointer<PosController> m_controller;
    QTimer m_timer;
    // Set before the selection is awaited and not cleared afterwards, so a selection that fails is
    // not tried again automatically.
    bool m_autoSelected = false;
};
