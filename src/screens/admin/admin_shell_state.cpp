/*
 * Runs the back-office shell, from the checks before it opens to the cleanup after it closes.
 * Staff capabilities become flags, the flags become hub tiles, and a tapped tile either switches
 * the section inside the shell or opens a separate page over it. The openers build a controller
 * and a state, show them in an overlay, wait for it to close, then dispose and delete both. Since
 * the shell or the register can vanish during any such wait, pointers are held weakly and checked
 * again afterwards. QML enters through AdminOpeners, which finds the register's objects in the
 * engine's root context.
 */
#include "screens/admin/admin_shell_state.h"
#include "screens/reports/day_end_reports.h"

#include <QDate>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_admin_controller.h"
#include "providers/pos_controller.h"
#include "services/pos_user_facing_error.h"
#include "screens/admin/admin_modifiers_state.h"
#include "screens/admin/admin_opening_hours_state.h"
#include "screens/admin/admin_orders_state.h"
#include "screens/admin/admin_tables_state.h"
#include "screens/admin/admin_time_slots_state.h"
#include "screens/admin/menu_import/admin_menu_import_state.h"
#include "screens/payment/sheet_await.h"
#include "services/printing/pos_receipt_printer.h"
#include "services/printing/print_job_coordinator.h"
#include "utils/pos_errors.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"

namespace {

// The English fallback is read as UTF-8 because some texts hold characters outside Latin-1, such
// as the curly apostrophe in the reports subtitle; keys are plain ASCII.
QString t(const char *key, const char *english)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english));
}

// A full page over the window: an overlay in the dialog form whose content
// fills it. Closing it returns to the shell beneath.
QCoro::Task<void> openPage(QUrl url, QVariantMap properties)
{
    // Captures url and properties by value, so the callback does not depend on the caller's
    // variables. The overlay's own result is dropped: any way of closing delivers true, which only
    // serves to resume the waiting coroutine.
    std::function<void(std::function<void(bool)>)> start = [url, properties](std::function<void(bool)> deliver) {
        PosOverlayPresenter::instance()->open(PosOverlayForm::dialog, url, properties, 0, true,
                                              [deliver](const std::optional<QVariant> &) { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

// The state has no parent and the page holds just a pointer to it, so this coroutine owns it: it
// stays alive until the page has closed, then is disposed and deleted. C++ ownership stops the QML
// engine from collecting it in the meantime. The modifiers and hours pages follow the same
// pattern.
QCoro::Task<void> openTimeSlotsPage(PosAdminController *controller)
{
    auto *state = new AdminTimeSlotsState(controller);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    const QUrl url(QStringLiteral("qrc:/screens/admin/AdminTimeSlotsScreen.qml"));
    const QVariantMap properties{{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}};
    co_await openPage(url, properties);
    state->dispose();
    state->deleteLater();
}

QCoro::Task<void> openModifiersPage(PosAdminController *controller)
{
    auto *state = new AdminModifiersState(controller);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    const QUrl url(QStringLiteral("qrc:/screens/admin/AdminModifiersScreen.qml"));
    const QVariantMap properties{{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}};
    co_await openPage(url, properties);
    state->dispose();
    state->deleteLater();
}

// Works on the register controller and the server client directly, where the other two pages take
// the admin controller.
QCoro::Task<void> openHoursPage(PosController *posController, PosApi *api)
{
    auto *state = new AdminOpeningHoursState(posController, api);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    const QUrl url(QStringLiteral("qrc:/screens/admin/AdminOpeningHoursScreen.qml"));
    const QVariantMap properties{{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}};
    co_await openPage(url, properties);
    state->dispose();
    state->deleteLater();
}

} // namespace

// The names are what QML compares against and what adminShellSectionFromName reads back, so both
// functions must change together. With no default case, a compiler can warn about a newly added
// section; a value outside the enum ends as "hub".
QString adminShellSectionName(AdminShellSection section)
{
    switch (section) {
    case AdminShellSection::menu:
        return QStringLiteral("menu");
    case AdminShellSection::tables:
        return QStringLiteral("tables");
    case AdminShellSection::orders:
        return QStringLiteral("orders");
    case AdminShellSection::hub:
        break;
    }
    return QStringLiteral("hub");
}

// An unknown or empty name gives the hub rather than an error, so a mistyped section from QML
// still opens the shell.
AdminShellSection adminShellSectionFromName(const QString &name)
{
    if (name == u"menu")
        return AdminShellSection::menu;
    if (name == u"tables")
        return AdminShellSection::tables;
    if (name == u"orders")
        return AdminShellSection::orders;
    return AdminShellSection::hub;
}

// Managing an area implies seeing it, so each flag is an OR over several capabilities. Someone
// holding only canManageMenuItems gets menu and aiMenuUpload, but neither modifiers nor timeSlots;
// someone holding only canManageMenu gets all four.
AdminHubFlags AdminHubFlags::of(const PosAdminCapabilities &c, bool viewReports)
{
    AdminHubFlags f;
    f.menu = c.canViewMenu || c.canManageMenu || c.canManageMenuCategories || c.canManageMenuItems
             || c.canToggleMenuAvailability || c.canManageMenuModifiers || c.canManageMenuTimeSlots;
    f.tables = c.canViewTables || c.canManageTables;
    f.orders = c.canViewOrders || c.canManageOrders;
    f.hours = c.canManageSettings;
    f.reports = viewReports;
    f.aiMenuUpload = c.canManageMenu || c.canManageMenuItems;
    f.modifiers = c.canManageMenuModifiers || c.canManageMenu;
    f.timeSlots = c.canManageMenuTimeSlots || c.canManageMenu;
    return f;
}

// Texts are looked up on each call, so a language change shows once the list is built again. The
// keys must match those handled in openTile and runTile, since a tile with another key would do
// nothing when tapped.
QList<AdminHubTile> adminHubTiles(const AdminHubFlags &f)
{
    QList<AdminHubTile> tiles;
    if (f.aiMenuUpload)
        tiles.append({QStringLiteral("ai_menu"), t("adminAiMenuUpload", "AI Menu Upload"),
                      t("adminAiMenuUploadSubtitle", "Upload, review, and import your menu"),
                      QStringLiteral("auto_awesome")});
    if (f.hours)
        tiles.append({QStringLiteral("hours"), t("adminHours", "Hours & availability"),
                      t("adminHoursSubtitle", "Store open/close and weekly schedule"), QStringLiteral("storefront")});
    if (f.menu)
        tiles.append({QStringLiteral("menu"), t("adminMenu", "Menu"),
                      t("adminMenuSubtitle", "Categories, items, and availability"),
                      QStringLiteral("restaurant_menu")});
    if (f.modifiers)
        tiles.append({QStringLiteral("modifiers"), t("adminModifiers", "Modifiers"),
                      t("adminModifiersSubtitle", "Option groups for menu items"), QStringLiteral("tune")});
    if (f.timeSlots)
        tiles.append({QStringLiteral("time_slots"), t("adminTimeSlots", "Time slots"),
                      t("adminTimeSlotsSubtitle", "Breakfast, lunch, dinner windows"), QStringLiteral("schedule")});
    if (f.tables)
        tiles.append({QStringLiteral("tables"), t("adminTables", "Tables"),
                      t("adminTablesSubtitle", "Areas, tables, and status"), QStringLiteral("table_restaurant")});
    if (f.orders)
        tiles.append({QStringLiteral("orders"), t("adminOrders", "Orders"),
                      t("adminOrdersSubtitle", "Search, status, and payments"), QStringLiteral("receipt_long")});
    if (f.reports)
        tiles.append({QStringLiteral("reports"), t("shellReports", "Reports"),
                      t("reportsSubtitle", "Print today’s sales for this branch to the thermal printer."),
                      QStringLiteral("summarize")});
    return tiles;
}

// The real pages, printer, toast and clock. They sit behind replaceable functions so that the
// shell's logic can run with others in their place.
AdminShellState::Neighbours AdminShellState::Neighbours::standard()
{
    Neighbours n;
    n.openTimeSlots = openTimeSlotsPage;
    n.openModifiers = openModifiersPage;
    n.openHours = openHoursPage;
    n.openReports = [](std::function<QCoro::Task<void>(QString)> print) {
        return DayEndReportsSheet::open(std::move(print));
    };
    n.printReport = [](QString from, QString to, QString serverUrl, PosSession session, QString kind) {
        return SavedReceiptPrinter::shared().printThermalReport(std::move(from), std::move(to), std::move(serverUrl),
                                                                std::move(session), std::move(kind));
    };
    n.toast = [](QString message, bool error) { showPosSnackBar(message, PosToastHost::defaultDurationMs, error); };
    n.today = []() { return QDate::currentDate(); };
    return n;
}

// The tables state lives as long as the shell, which is its parent, whereas an orders state is
// made only when the shell starts in that section. Both signals are passed on as changed(), so QML
// reads permissions, titles and tiles again.
AdminShellState::AdminShellState(PosAdminController *controller, PosController *posController,
                                 AdminShellSection initial, Neighbours neighbours, QObject *parent)
    : QObject(parent), m_controller(controller), m_pos(posController), m_initial(initial), m_section(initial),
      m_neighbours(std::move(neighbours))
{
    m_tables = new AdminTablesState(controller, this);
    renewOrdersState(initial == AdminShellSection::orders);
    if (controller)
        connect(controller, &PosAdminController::changed, this, [this] {
            // Between dispose() and the deferred deletion the connection still exists; the flag
            // keeps QML from being told to read a shell that is closing.
            if (!m_disposed)
                emit changed();
        });
    connect(AppLocalizations::instance(), &AppLocalizations::revisionChanged, this, [this] {
        if (!m_disposed)
            emit changed();
    });
}

AdminShellState::~AdminShellState()
{
    m_disposed = true;
}

// Must run before the shell is deleted, as openPosAdminShell does. The flag goes first, so that
// nothing the child states trigger while shutting down is passed on as changed().
void AdminShellState::dispose()
{
    m_disposed = true;
    m_tables->dispose();
    renewOrdersState(false);
}

AdminHubFlags AdminShellState::flags() const
{
    // Once the register controller is gone, all flags are false, which also sends section() back
    // to the hub and empties the tile list.
    if (!m_pos)
        return {};
    return AdminHubFlags::of(m_pos->staffAdminCapabilities(), m_pos->hasStaffPermission(QStringLiteral("view_reports")));
}

bool AdminShellState::accessDenied() const
{
    return !m_pos || !m_pos->staffAdminCapabilities().canAccessAdmin;
}

// Reading can change the state, which is why this and the getters built on it are not const. No
// signal is emitted here: a permission change arrives through changed(), and the readers that
// follow get the corrected section.
AdminShellSection AdminShellState::section()
{
    // A section the capabilities no longer allow turns into the hub, for good.
    const AdminHubFlags f = flags();
    if ((m_section == AdminShellSection::menu && !f.menu) || (m_section == AdminShellSection::tables && !f.tables)
        || (m_section == AdminShellSection::orders && !f.orders))
        m_section = AdminShellSection::hub;
    return m_section;
}

QString AdminShellState::title()
{
    switch (section()) {
    case AdminShellSection::menu:
        return t("adminMenu", "Menu");
    case AdminShellSection::tables:
        return t("adminTables", "Tables");
    case AdminShellSection::orders:
        return t("adminOrders", "Orders");
    case AdminShellSection::hub:
        break;
    }
    return t("adminManage", "Manage");
}

// Filled in on the hub only, and only once a bootstrap is loaded, because the restaurant and
// branch names are shown from it.
QString AdminShellState::venueLine()
{
    if (section() != AdminShellSection::hub || !m_pos || !m_pos->bootstrap())
        return {};
    return m_pos->restaurantName() + QStringLiteral(" · ") + m_pos->branchName();
}

// The section the shell was opened on counts as its root. Opened on the hub, going to orders shows
// the arrow; opened directly on orders, it does not.
bool AdminShellState::showBack()
{
    const AdminShellSection now = section();
    return now != AdminShellSection::hub && now != m_initial;
}

// Turns the tiles into plain maps because AdminHubTile is not a type QML can read; the map keys
// are the names the QML delegate uses.
QVariantList AdminShellState::tileList() const
{
    QVariantList out;
    for (const AdminHubTile &tile : tiles())
        out.append(QVariantMap{{QStringLiteral("key"), tile.key},
                               {QStringLiteral("title"), tile.title},
                               {QStringLiteral("subtitle"), tile.subtitle},
                               {QStringLiteral("icon"), tile.icon}});
    return out;
}

QObject *AdminShellState::controllerObject() const
{
    return m_controller.data();
}

QObject *AdminShellState::tablesStateObject() const
{
    return m_tables;
}

QObject *AdminShellState::ordersStateObject() const
{
    return m_orders;
}

// The old state is disposed at once but deleted later, since QML may stay bound to it until
// changed() makes it read the property again. Passing true while orders is already open still
// replaces the state.
void AdminShellState::renewOrdersState(bool open)
{
    if (m_orders) {
        m_orders->dispose();
        m_orders->deleteLater();
        m_orders = nullptr;
    }
    if (open)
        m_orders = new AdminOrdersState(m_controller, m_pos, this);
}

// Both the orders state and the section are in place before changed() is emitted, so QML never
// sees the orders section without its state. Permission is not checked here; section() does that
// on the next read.
void AdminShellState::openSection(AdminShellSection section)
{
    renewOrdersState(section == AdminShellSection::orders);
    m_section = section;
    emit changed();
}

void AdminShellState::back()
{
    openSection(AdminShellSection::hub);
}

// Menu, tables and orders are sections inside the shell and switch at once. Other keys start a
// detached task, because their pages are awaited while this call returns to QML.
void AdminShellState::openTile(const QString &key)
{
    if (key == u"menu")
        openSection(AdminShellSection::menu);
    else if (key == u"tables")
        openSection(AdminShellSection::tables);
    else if (key == u"orders")
        openSection(AdminShellSection::orders);
    else
        runDetached(runTile(key));
}

// Completes when the opened page has closed. An unknown key, or one whose neighbour function is
// empty, matches no branch and completes without doing anything.
QCoro::Task<void> AdminShellState::runTile(QString key)
{
    QPointer<AdminShellState> self(this);
    if (key == u"hours" && m_neighbours.openHours) {
        co_await m_neighbours.openHours(m_pos, m_controller ? m_controller->api() : nullptr);
    } else if (key == u"time_slots" && m_neighbours.openTimeSlots) {
        co_await m_neighbours.openTimeSlots(m_controller);
    } else if (key == u"modifiers" && m_neighbours.openModifiers) {
        co_await m_neighbours.openModifiers(m_controller);
    } else if (key == u"ai_menu") {
        const MenuImportConfig hub;
        co_await openMenuImportPage(m_pos, m_controller ? m_controller->api() : nullptr, hub);
    } else if (key == u"reports" && m_neighbours.openReports) {
        // The reports sheet may call this long after the tile was tapped, so the shell is held
        // weakly and checked on each print; if it has gone, the sheet receives an error instead of
        // a call on a deleted object.
        std::function<QCoro::Task<void>(QString)> print = [self](QString kind) -> QCoro::Task<void> {
            if (!self)
                throw PosStateError(QStringLiteral("Not signed in"));
            co_await self->printThermalReport(std::move(kind));
        };
        co_await m_neighbours.openReports(std::move(print));
    }
}

void AdminShellState::runDetached(QCoro::Task<void> task)
{
    runPosTaskShowingErrors(std::move(task));
}

// Reports the outcome twice: as a toast for the user and, on failure, as an exception for the
// awaiting sheet. Session and server address are copied up front, so the print job does not depend
// on the register staying signed in or alive.
QCoro::Task<void> AdminShellState::printThermalReport(QString kind)
{
    QPointer<AdminShellState> self(this);
    const std::optional<PosSession> session = m_pos ? m_pos->session() : std::nullopt;
    const std::optional<QString> serverUrl = m_pos ? m_pos->serverUrl() : std::nullopt;
    if (!session || !serverUrl || serverUrl->isEmpty()) {
        const QString text = t("authNotSignedIn", "Not signed in");
        if (!m_disposed && m_neighbours.toast)
            m_neighbours.toast(text, true);
        throw PosStateError(text);
    }
    // The same day is passed as start and end, so the report covers today alone.
    const QString today = m_neighbours.today().toString(QStringLiteral("yyyy-MM-dd"));
    std::exception_ptr failure;
    try {
        co_await m_neighbours.printReport(today, today, *serverUrl, *session, kind);
    } catch (...) {
        failure = std::current_exception();
    }
    // The shell may have been closed or deleted while printing. self is tested before m_disposed
    // is read, and without a live shell the toast is skipped while a failure is still rethrown.
    const bool shown = self && !self->m_disposed;
    if (failure) {
        if (shown && m_neighbours.toast)
            m_neighbours.toast(posUserFacingError(failure), true);
        std::rethrow_exception(failure);
    }
    if (shown && m_neighbours.toast)
        m_neighbours.toast(t("reportsSentToPrinter", "Report sent to printer"), false);
}

// ---------------------------------------------------------------- entries

QCoro::Task<void> openPosAdminShell(PosController *posController, PosApi *api, AdminShellSection initial,
                                    std::function<bool()> shown)
{
    QPointer<PosController> pos(posController);
    QPointer<PosApi> server(api);
    const auto isShown = [shown]() { return !shown || shown(); };
    if (!pos || !server)
        co_return;
    try {
        co_await pos->refreshBootstrap();
    } catch (...) {
        // The shell then uses the capabilities already held.
    }
    // Everything is checked again because the refresh suspended this coroutine: the register, the
    // client or the calling view may have gone in the meantime.
    if (!pos || !server || !isShown())
        co_return;
    if (!pos->staffAdminCapabilities().canAccessAdmin)
        co_return;
    if (initial == AdminShellSection::menu && !pos->canViewStaffMenu())
        co_return;
    if (initial == AdminShellSection::orders && !pos->canViewStaffOrders())
        co_return;

    auto *controller = new PosAdminController(server, pos);
    auto *state = new AdminShellState(controller, pos, initial);
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    const QUrl url(QStringLiteral("qrc:/screens/admin/AdminShell.qml"));
    const QVariantMap properties{{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}};
    co_await openPage(url, properties);
    // The state is disposed before the controller it was built on, so it stops using the
    // controller while that still works. Deletion is left to the event loop, after calls still on
    // the stack have finished.
    state->dispose();
    controller->dispose();
    state->deleteLater();
    controller->deleteLater();
    // Brings changes made in the back office into the register. Unlike the refresh before opening,
    // a failure here is not caught and reaches the awaiting caller.
    if (pos && isShown())
        co_await pos->refreshBootstrap();
}

// Skips the refresh before opening and relies on the permissions already held. Nothing is awaited
// before the controller is built, so the raw api pointer needs no weak copy here; the register is
// checked again after the sheet closes.
QCoro::Task<void> openPosAdminMenuSheet(PosController *posController, PosApi *api, std::function<bool()> shown)
{
    QPointer<PosController> pos(posController);
    if (!pos || !api || !pos->canViewStaffMenu())
        co_return;
    auto *controller = new PosAdminController(api, pos);
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    const QVariantMap properties{{QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller)}};
    std::function<void(std::function<void(bool)>)> start = [properties](std::function<void(bool)> deliver) {
        PosOverlayPresenter::instance()->open(PosOverlayForm::dialog,
                                              QUrl(QStringLiteral("qrc:/screens/admin/AdminMenuSheet.qml")),
                                              properties, 0, true,
                                              [deliver](const std::optional<QVariant> &) { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
    controller->dispose();
    controller->deleteLater();
    if (pos && (!shown || shown()))
        co_await pos->refreshBootstrap();
}

namespace {

// Gives null when there is no QML engine yet, when no property of that name is set, or when the
// object is of another type. Callers therefore have to accept null.
template <typename T>
T *published(const char *name)
{
    auto *engine = qobject_cast<QQmlEngine *>(PosOverlayPresenter::instance()->scriptEngine());
    if (!engine)
        return nullptr;
    return qobject_cast<T *>(engine->rootContext()->contextProperty(QLatin1String(name)).value<QObject *>());
}

} // namespace

// Null lookups need no check here, because openPosAdminShell returns at once when either object is
// absent; the menu sheet's opener does the same.
QCoro::Task<void> openPosAdminShellPublished(AdminShellSection initial)
{
    co_await openPosAdminShell(published<PosController>("PosController"), published<PosApi>("PosApi"), initial);
}

QCoro::Task<void> openPosAdminMenuSheetPublished()
{
    co_await openPosAdminMenuSheet(published<PosController>("PosController"), published<PosApi>("PosApi"));
}

AdminOpeners *AdminOpeners::instance()
{
    // Created on first use and kept until the process ends, so the pointer registered with QML
    // stays valid.
    static AdminOpeners *openers = new AdminOpeners();
    return openers;
}

// Returns to QML immediately; the shell runs on as a detached task whose errors go to
// runPosTaskShowingErrors.
void AdminOpeners::openShell(const QString &section)
{
    runPosTaskShowingErrors(openPosAdminShellPublished(adminShellSectionFromName(section)));
}

void AdminOpeners::openMenuSheet()
{
    runPosTaskShowingErrors(openPosAdminMenuSheetPublished());
}

PosApi *publishedPosApi()
{
    return published<PosApi>("PosApi");
}

PosController *publishedPosController()
{
    return published<PosController>("PosController");
}

PrintJobCoordinator *publishedPrintJobs()
{
    return published<PrintJobCoordinator>("PrintJobCoordinator");
}
