#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QCoroTask>

#include <functional>

#include "models/admin_capabilities.h"
#include "models/session.h"

class PosAdminController;
class PosApi;
class PosController;
class PrintJobCoordinator;
class AdminTablesState;
class AdminOrdersState;

enum class AdminShellSection { hub, menu, tables, orders };

QString adminShellSectionName(AdminShellSection section);
AdminShellSection adminShellSectionFromName(const QString &name);

// Which back-office areas the staff member may reach.
struct AdminHubFlags
{
    bool menu = false;
    bool tables = false;
    bool orders = false;
    bool hours = false;
    bool reports = false;
    bool aiMenuUpload = false;
    bool modifiers = false;
    bool timeSlots = false;

    static AdminHubFlags of(const PosAdminCapabilities &caps, bool viewReports);
};

struct AdminHubTile
{
    QString key; // ai_menu, hours, menu, modifiers, time_slots, tables, orders, reports
    QString title;
    QString subtitle;
    QString icon;
};

// The tiles of the hub in their order, each only when its flag allows it.
QList<AdminHubTile> adminHubTiles(const AdminHubFlags &flags);

// The back-office shell: the hub of permitted areas and the sections it switches between.
class AdminShellState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString section READ sectionName NOTIFY changed)
    Q_PROPERTY(bool accessDenied READ accessDenied NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString venueLine READ venueLine NOTIFY changed)
    Q_PROPERTY(bool showBack READ showBack NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tileList NOTIFY changed)
    Q_PROPERTY(QObject *controller READ controllerObject CONSTANT)
    Q_PROPERTY(QObject *tablesState READ tablesStateObject CONSTANT)
    Q_PROPERTY(QObject *ordersState READ ordersStateObject NOTIFY changed)

public:
    using PrintReport = std::function<QCoro::Task<void>(QString from, QString to, QString serverUrl,
                                                        PosSession session, QString kind)>;
    struct Neighbours
    {
        // Pages over the hub; each answers true when it was closed rather
        // than left by its back arrow.
        std::function<QCoro::Task<void>(PosAdminController *)> openTimeSlots;
        std::function<QCoro::Task<void>(PosAdminController *)> openModifiers;
        std::function<QCoro::Task<void>(PosController *, PosApi *)> openHours;
        // The day-end reports list, printing through the given callback.
        std::function<QCoro::Task<void>(std::function<QCoro::Task<void>(QString kind)>)> openReports;
        PrintReport printReport;
        std::function<void(QString message, bool error)> toast;
        std::function<QDate()> today;

        static Neighbours standard();
    };

    AdminShellState(PosAdminController *controller, PosController *posController,
                    AdminShellSection initial = AdminShellSection::hub, Neighbours neighbours = Neighbours::standard(),
                    QObject *parent = nullptr);
    ~AdminShellState() override;

    void dispose();

    AdminShellSection section();
    QString sectionName() { return adminShellSectionName(section()); }
    bool accessDenied() const;
    QString title();
    QString venueLine();
    bool showBack();
    AdminHubFlags flags() const;
    QList<AdminHubTile> tiles() const { return adminHubTiles(flags()); }
    QVariantList tileList() const;
    QObject *controllerObject() const;
    QObject *tablesStateObject() const;
    // A fresh one each time the orders section opens: its filters start again.
    QObject *ordersStateObject() const;

    Q_INVOKABLE void openTile(const QString &key);
    Q_INVOKABLE void back();

    // Prints today's report of that kind; raises the failure after showing it.
    QCoro::Task<void> printThermalReport(QString kind);

signals:
    void changed();

private:
    void openSection(AdminShellSection section);
    void renewOrdersState(bool open);
    QCoro::Task<void> runTile(QString key);
    void runDetached(QCoro::Task<void> task);

    QPointer<PosAdminController> m_controller;
    QPointer<PosController> m_pos;
    AdminShellSection m_initial;
    AdminShellSection m_section;
    Neighbours m_neighbours;
    AdminTablesState *m_tables = nullptr;
    AdminOrdersState *m_orders = nullptr;
    bool m_disposed = false;
};

// Opens the back office as a full page over the register; completes when it
// has closed and the bootstrap was refreshed again. shown: whether the
// calling view is still on screen.
QCoro::Task<void> openPosAdminShell(PosController *posController, PosApi *api,
                                    AdminShellSection initial = AdminShellSection::hub,
                                    std::function<bool()> shown = {});
// The menu editor alone, in a large sheet.
QCoro::Task<void> openPosAdminMenuSheet(PosController *posController, PosApi *api, std::function<bool()> shown = {});

// The same over the register controller and server client published to the
// window's QML engine (as "PosController" and "PosApi").
QCoro::Task<void> openPosAdminShellPublished(AdminShellSection initial = AdminShellSection::hub);
QCoro::Task<void> openPosAdminMenuSheetPublished();

// The back office's entries for QML ("AdminOpeners").
class AdminOpeners : public QObject
{
    Q_OBJECT

public:
    static AdminOpeners *instance();
    Q_INVOKABLE void openShell(const QString &section = QStringLiteral("hub"));
    Q_INVOKABLE void openMenuSheet();

private:
    using QObject::QObject;
};

// The server client published to the window's QML engine, or null.
PosApi *publishedPosApi();
// The register controller and print queue published there, or null.
PosController *publishedPosController();
PrintJobCoordinator *publishedPrintJobs();
