#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/session.h"
#include "services/customer_display/customer_display_status.h"
#include "widgets/pos_standard_dialogs.h"

#include "providers/pos_controller.h"

// The settings objects the register's neighbours edit (any may be null) and
// the screen asking, whose going away drops a late choice.
struct PosRegisterSettingsObjects
{
    QPointer<QObject> catalogLayout;
    QPointer<QObject> quickPaySettings;
    QPointer<QObject> themeController;
    QPointer<QObject> localeController;
    QPointer<QObject> categoryBar;
    QPointer<QObject> caller;
};

// What the register's actions open around them. Each entry is a function so
// a test can put a recording double in its place; standard() wires the real
// neighbours.
struct PosRegisterOpeners
{
    // A neighbouring screen by name ("printer_setup", "sound_settings",
    // "token_display_page", ...; see the dispatcher); completes when closed.
    std::function<QCoro::Task<void>(QString name, QVariantMap args)> open;
    // The shared confirmation dialog: true only for the confirm button.
    std::function<QCoro::Task<bool>(PosConfirmRequest)> confirm;
    // Flips the window's full-screen wish and answers the new one.
    std::function<bool()> toggleFullscreen;
    // Today's report of one type on the saved receipt printer; fails with a readable message.
    std::function<QCoro::Task<void>(QString dateFrom, QString dateTo, QString serverUrl, PosSession session,
                                    QString reportType)>
        printThermalReport;
    std::function<QCoro::Task<CustomerDisplayStatus>()> customerDisplayStatus;
    std::function<QDate()> today;

    static PosRegisterOpeners standard(PosRegisterSettingsObjects objects);
};

// The register's actions outside selling: the More menu's dispatcher, menu
// refresh, the guest-store switch, today's report on the receipt printer and
// the customer display status. One object per screen that offers them; after
// dispose() (the screen is gone) a waiting action ends without touching it.
// Entries called from QML never let a failure escape: it becomes an error toast.
class PosRegisterActions : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QObject *catalogLayout READ catalogLayout WRITE setCatalogLayout NOTIFY changed)
    Q_PROPERTY(QObject *quickPaySettings READ quickPaySettings WRITE setQuickPaySettings NOTIFY changed)
    Q_PROPERTY(QObject *themeController READ themeController WRITE setThemeController NOTIFY changed)
    Q_PROPERTY(QObject *localeController READ localeController WRITE setLocaleController NOTIFY changed)
    Q_PROPERTY(QObject *categoryBar READ categoryBar WRITE setCategoryBar NOTIFY changed)
    // The header's panel refreshes with a toast; the handheld Settings tab quietly.
    Q_PROPERTY(bool refreshToast READ refreshToast WRITE setRefreshToast NOTIFY changed)

public:
    explicit PosRegisterActions(QObject *parent = nullptr);
    ~PosRegisterActions() override;

    void setOpeners(PosRegisterOpeners openers);
    const PosRegisterOpeners &openers() const { return m_openers; }

    PosController *controller() const { return m_controller; }
    void setController(PosController *controller);
    QObject *catalogLayout() const { return m_catalogLayout; }
    void setCatalogLayout(QObject *settings);
    QObject *quickPaySettings() const { return m_quickPaySettings; }
    void setQuickPaySettings(QObject *settings);
    QObject *themeController() const { return m_themeController; }
    void setThemeController(QObject *controller);
    QObject *localeController() const { return m_localeController; }
    void setLocaleController(QObject *controller);
    QObject *categoryBar() const { return m_categoryBar; }
    void setCategoryBar(QObject *settings);
    bool refreshToast() const { return m_refreshToast; }
    void setRefreshToast(bool on);
    bool isShown() const { return !m_disposed; }

    // --- QML entries; failures become error toasts ---
    Q_INVOKABLE void dispatch(const QString &key);
    Q_INVOKABLE void refreshMenu();
    Q_INVOKABLE void toggleGuestStore();
    Q_INVOKABLE void printReport(const QString &reportType);
    Q_INVOKABLE void showCustomerDisplay();
    // A tap in the header's settings panel, after the panel closed:
    // "_notifications" opens the notifications, any other key is dispatched.
    Q_INVOKABLE void settingsPanelAction(const QString &key);
    // The header's table control: the table picker over the cart.
    Q_INVOKABLE void openTablePicker();
    // The printer warning's shortcut: printer setup, with no staff-right
    // check (the warning already says a printer is chosen and failing).
    Q_INVOKABLE void openPrinterSetup();
    Q_INVOKABLE void dispose();

    // --- Operations, awaitable ---
    // The dispatcher: a key the controller refuses or does not know does nothing.
    QCoro::Task<void> handleMoreAction(QString key);
    // handleMoreAction with every failure shown as an error toast.
    QCoro::Task<void> handle(QString key);
    // Bootstrap refresh, with "Menu refreshed" or the error as a toast when refreshToast.
    QCoro::Task<void> refreshMenuAsync();
    QCoro::Task<void> togglePosGuestStore();
    // Fails (after its error toast) when nothing was printed.
    QCoro::Task<void> printThermalReport(QString reportType);
    QCoro::Task<void> showCustomerDisplayStatusDialog();
    QCoro::Task<void> syncOfflineOrders();
    // Full-screen switch with its toast.
    void toggleFullscreen();

    // The status dialog's properties for a status answer or a failure text.
    static QVariantMap customerDisplayDialogProperties(const std::optional<CustomerDisplayStatus> &status,
                                                       const std::optional<QString> &error);
    static QString text(const char *key, const char *english, const QMap<QString, QString> &params = {});

signals:
    void changed();
    // The host's own panels: reports, delivery orders, notifications, one marketplace's orders, set PIN.
    void reportsRequested();
    void deliveryOrdersRequested();
    void notificationsRequested();
    void partnerOrdersRequested(const QString &platform);
    void setPinRequested();

private:
    QCoro::Task<void> open(QString name, QVariantMap args = {});
    void runDetached(QCoro::Task<void> task);
    PosRegisterOpeners standardOpeners();

    PosRegisterOpeners m_openers;
    bool m_openersSet = false;
    QPointer<PosController> m_controller;
    QPointer<QObject> m_catalogLayout;
    QPointer<QObject> m_quickPaySettings;
    QPointer<QObject> m_themeController;
    QPointer<QObject> m_localeController;
    QPointer<QObject> m_categoryBar;
    bool m_refreshToast = true;
    bool m_disposed = false;
};
