#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <optional>

#include "models/pos_location_preference.h"
#include "models/session.h"
#include "screens/picker_frame.h"

class PosController;

// Restaurant and branch choice of phase contextPicker. Pre-selects from the
// profile, restores the device's last granted choice, and hands Continue to
// the controller; the controller alone moves the phase on.
class ContextPickerState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(qint64 selectedRestaurantId READ selectedRestaurantIdValue NOTIFY changed) // -1: none
    Q_PROPERTY(qint64 selectedBranchId READ selectedBranchIdValue NOTIFY changed)         // -1: none
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool backLeadsToWorkspaces READ backLeadsToWorkspaces NOTIFY changed)
    Q_PROPERTY(bool listsRestaurants READ listsRestaurants NOTIFY changed)
    Q_PROPERTY(QVariantList restaurantRows READ restaurantRows NOTIFY changed)
    Q_PROPERTY(QVariantList branchRows READ branchRows NOTIFY changed)
    Q_PROPERTY(QString shownRestaurantName READ shownRestaurantName NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
    Q_PROPERTY(QString titlePrefix READ titlePrefix NOTIFY changed)
    Q_PROPERTY(QString brandName READ brandName NOTIFY changed)
    Q_PROPERTY(QString serverUrl READ serverUrl NOTIFY changed)
    Q_PROPERTY(QString restaurantLogoUrl READ restaurantLogoUrl NOTIFY changed)
    Q_PROPERTY(QString heroSubtitle READ heroSubtitle NOTIFY changed)
    Q_PROPERTY(QString signedInName READ signedInName NOTIFY changed)
    Q_PROPERTY(QString statusLetter READ statusLetter NOTIFY changed)

public:
    // What the picker reads and calls; forController() wires the real one.
    struct Backend
    {
        std::function<std::optional<StaffProfile>()> profile;
        std::function<std::optional<PosSession>()> session;
        std::function<std::optional<PosWorkMode>()> workMode;
        // The controller is still in phase contextPicker.
        std::function<bool()> stillPicking;
        std::function<std::optional<QString>()> errorMessage;
        std::function<PickerFrame()> frame;
        std::function<QCoro::Task<void>(qint64)> selectRestaurant;
        std::function<QCoro::Task<void>(qint64)> selectBranch;
        std::function<QCoro::Task<std::optional<PosLocationPreference>>(QString, qint64)> readLocation;
        std::function<void()> logout;
        std::function<void(QString)> showError;
        // The workspace chooser came just before; it can be shown again.
        std::function<bool()> canReturnToWorkspace;
        std::function<void()> returnToWorkspace;
        // Opened from inside the app: back to the location in use.
        std::function<bool()> canReturnFromPicker;
        std::function<QCoro::Task<void>()> returnFromPicker;
    };

    explicit ContextPickerState(QObject *parent = nullptr);

    static Backend forController(PosController *controller);
    // Pre-selects and starts the restore; call once.
    void start(Backend backend);

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);

    std::optional<qint64> selectedRestaurantId() const { return m_restaurantId; }
    std::optional<qint64> selectedBranchId() const { return m_branchId; }
    qint64 selectedRestaurantIdValue() const { return m_restaurantId.value_or(-1); }
    qint64 selectedBranchIdValue() const { return m_branchId.value_or(-1); }
    bool busy() const { return m_busy; }
    bool canContinue() const { return m_branchId.has_value() && !m_busy; }
    bool canGoBack() const
    {
        return backLeadsToWorkspaces() || (m_backend.canReturnFromPicker && m_backend.canReturnFromPicker());
    }
    bool backLeadsToWorkspaces() const { return m_backend.canReturnToWorkspace && m_backend.canReturnToWorkspace(); }
    bool listsRestaurants() const;
    QVariantList restaurantRows() const;
    QVariantList branchRows() const;
    QString shownRestaurantName() const;
    QString subtitle() const;
    QString footer() const;
    // The mode label and " · " before the frame title, when a mode is chosen.
    QString titlePrefix() const;
    QString brandName() const;
    QString serverUrl() const { return frame().serverUrl; }
    QString restaurantLogoUrl() const { return frame().restaurantLogoUrl; }
    QString heroSubtitle() const;
    QString signedInName() const { return frame().signedInName; }
    QString statusLetter() const { return frame().statusLetter; }

    // Taps; ignored while busy.
    Q_INVOKABLE void chooseRestaurant(qint64 restaurantId);
    Q_INVOKABLE void chooseBranch(qint64 branchId);
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void continueToNext();

    QCoro::Task<void> restoreSavedSelection();
    QCoro::Task<void> continueSelection();
    QCoro::Task<void> returnFromPicker();

signals:
    void changed();

private:
    std::optional<StaffProfile> profile() const;
    std::optional<StaffRestaurantOption> shownRestaurant() const;
    std::optional<QString> modeLabel() const;
    PickerFrame frame() const;
    void syncBranchForRestaurant();
    void setBusy(bool busy);
    void showError(const QString &message);

    Backend m_backend;
    QPointer<PosController> m_controller;
    std::optional<qint64> m_restaurantId;
    std::optional<qint64> m_branchId;
    bool m_busy = false;
    // Set by the first tap: a restore that lands later keeps the user's choice.
    bool m_userChose = false;
};
