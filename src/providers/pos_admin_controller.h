#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

#include "models/admin_capabilities.h"
#include "models/admin_models.h"
#include "services/pos_api.h"

class PosController;
struct PosSession;

// The back office's state and every back-office call, each gated by the
// staff member's capabilities. Changes answer true or false and loads answer
// nothing: a refusal or failure leaves one user-facing text in error().
// One instance per back-office page or sheet; dispose() before deleting it.
class PosAdminController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loadingMenu READ loadingMenu NOTIFY changed)
    Q_PROPERTY(bool loadingTables READ loadingTables NOTIFY changed)
    Q_PROPERTY(bool loadingOrders READ loadingOrders NOTIFY changed)
    Q_PROPERTY(bool mutating READ mutating NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(bool canManageMenu READ canManageMenu NOTIFY changed)
    Q_PROPERTY(bool canManageMenuTimeSlots READ canManageMenuTimeSlots NOTIFY changed)
    Q_PROPERTY(bool canViewTables READ canViewTables NOTIFY changed)
    Q_PROPERTY(bool canManageTables READ canManageTables NOTIFY changed)
    Q_PROPERTY(bool canViewOrders READ canViewOrders NOTIFY changed)
    Q_PROPERTY(bool canManageOrders READ canManageOrders NOTIFY changed)

public:
    static QString permissionDeniedText() { return QStringLiteral("You do not have permission for this action."); }

    PosAdminController(PosApi *api, PosController *posController, QObject *parent = nullptr);
    ~PosAdminController() override;

    // After this nobody is notified; work still running finishes quietly.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    PosApi *api() const { return m_api; }
    PosController *posController() const;

    // --- State ---
    const QList<AdminMenuCategory> &categories() const { return m_categories; }
    const QList<AdminMenuModifier> &modifiers() const { return m_modifiers; }
    const QList<AdminMenuTimeSlot> &timeSlots() const { return m_timeSlots; }
    const std::optional<AdminTablesPayload> &tablesPayload() const { return m_tablesPayload; }
    const std::optional<AdminOrdersPage> &ordersPage() const { return m_ordersPage; }
    const std::optional<QJsonObject> &orderDetail() const { return m_orderDetail; }
    bool loadingMenu() const { return m_loadingMenu; }
    bool loadingTables() const { return m_loadingTables; }
    bool loadingOrders() const { return m_loadingOrders; }
    bool mutating() const { return m_mutations > 0; }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    QSet<qint64> savingItemIds() const;
    QSet<qint64> savingCategoryIds() const;
    Q_INVOKABLE void clearError();

    // --- Capabilities, read afresh on every call ---
    PosAdminCapabilities capabilities() const;
    bool canManageMenu() const { return capabilities().canManageMenu; }
    bool canManageMenuItems() const { return capabilities().canManageMenuItems; }
    bool canManageMenuCategories() const { return capabilities().canManageMenuCategories; }
    bool canManageMenuModifiers() const { return capabilities().canManageMenuModifiers; }
    bool canManageMenuTimeSlots() const { return capabilities().canManageMenuTimeSlots; }
    bool canToggleMenuAvailability() const { return capabilities().canToggleMenuAvailability; }
    bool canViewOrders() const { return capabilities().canViewOrders; }
    bool canManageOrders() const { return capabilities().canManageOrders; }
    bool canViewTables() const { return capabilities().canViewTables; }
    bool canManageTables() const { return capabilities().canManageTables; }

    // --- Menu ---
    // Reports its failures in the error text; never throws. A reload a person
    // asked for (reportFailure) throws a failure that keeps the list shown,
    // so that the screen can say its Refresh did not work.
    QCoro::Task<void> loadMenu(bool reportFailure = false);
    QCoro::Task<bool> createMenuItem(PosJsonBody body, std::optional<PosMemoryFile> image = std::nullopt);
    QCoro::Task<bool> updateMenuItem(qint64 itemId, PosJsonBody body, std::optional<PosMemoryFile> image = std::nullopt);
    QCoro::Task<bool> deleteMenuItem(qint64 itemId);
    QCoro::Task<bool> toggleMenuItem(qint64 itemId);
    QCoro::Task<bool> reorderMenuItems(qint64 categoryId, QList<qint64> itemIds);
    QCoro::Task<bool> createMenuCategory(PosJsonBody body, std::optional<PosMemoryFile> image = std::nullopt);
    QCoro::Task<bool> updateMenuCategory(qint64 categoryId, PosJsonBody body,
                                         std::optional<PosMemoryFile> image = std::nullopt);
    QCoro::Task<bool> deleteMenuCategory(qint64 categoryId);
    QCoro::Task<bool> toggleMenuCategory(qint64 categoryId);
    QCoro::Task<bool> reorderMenuCategories(QList<qint64> categoryIds);
    // Shows a new category order at once; ignored unless it names every held category.
    void stageCategoryOrder(const QList<qint64> &categoryIds);
    QCoro::Task<bool> createModifier(PosJsonBody body);
    QCoro::Task<bool> updateModifier(qint64 modifierId, PosJsonBody body);
    QCoro::Task<bool> deleteModifier(qint64 modifierId);

    // Fills the process-wide menu cache for the signed-in register; nothing when signed out.
    static QCoro::Task<void> warm(PosApi *api, PosController *posController);
    // The menu changed on the server by other means than these controllers' own writes (an import):
    // the cache is dropped and every live controller loads the menu again.
    static void menuChangedOnServer();

    // --- Orders ---
    struct OrdersQuery
    {
        int page = 1;
        QString payment = QStringLiteral("all");
        QString period = QStringLiteral("today");
        QString q;
        bool silent = false;
        std::optional<QString> source;
        std::optional<QString> status;
    };
    QCoro::Task<void> loadOrders(OrdersQuery query);
    // What was asked for the page held (its filters and page number).
    const std::optional<OrdersQuery> &ordersPageQuery() const { return m_ordersPageQuery; }
    QCoro::Task<std::optional<QJsonObject>> loadOrder(QString orderKey);
    QCoro::Task<std::optional<AdminPaymentCheckResult>> checkOrderPayment(QString orderKey);
    QCoro::Task<bool> updateOrderPaymentStatus(QString orderKey, QString paymentStatus,
                                               std::optional<QString> paymentMethod = std::nullopt);
    QCoro::Task<bool> reopenOrder(QString orderKey);
    QCoro::Task<bool> updateOrderStatus(QString orderKey, QString status,
                                        std::optional<QString> cancelNote = std::nullopt,
                                        std::optional<QString> cancelReason = std::nullopt);

    // --- Tables and areas ---
    QCoro::Task<void> loadTables();
    QCoro::Task<bool> createTable(PosJsonBody body);
    QCoro::Task<bool> updateTable(qint64 tableId, PosJsonBody body);
    QCoro::Task<bool> deleteTable(qint64 tableId);
    QCoro::Task<bool> createTableArea(PosJsonBody body);
    QCoro::Task<bool> updateTableArea(qint64 areaId, PosJsonBody body);
    QCoro::Task<bool> deleteTableArea(qint64 areaId);
    QCoro::Task<bool> updateTableStatus(qint64 tableId, QString status);

    // --- Menu time slots ---
    QCoro::Task<bool> createTimeSlot(PosJsonBody body);
    QCoro::Task<bool> updateTimeSlot(qint64 slotId, PosJsonBody body);
    QCoro::Task<bool> deleteTimeSlot(qint64 slotId);

    // The process-wide menu cache key of a session: server, restaurant, branch
    // and user, so one sign-in's menu never reaches another.
    static QString menuKeyOf(const std::optional<PosSession> &session);
    // Forgets the process-wide menu cache (tests).
    static void resetMenuCacheForTesting();

signals:
    void changed();

private:
    using Check = std::function<bool()>;

    void notifyListeners();
    void joinMenuReloads();
    void setError(const std::exception_ptr &failure);
    void refuse();
    bool hasSession() const;
    PosSession requireSession() const;
    QString menuKey() const;
    void applyMenuCache();
    void applyMenu(const AdminMenuPayload &payload);
    bool allowed(bool flag);
    QCoro::Task<bool> allowFresh(Check check);
    QCoro::Task<void> refreshBootstrapQuietly();
    void startMenuBootstrapRefresh();

    // One change under the mutating flag: clears the error first, records a
    // failure as the error. The answer is none on failure.
    QCoro::Task<bool> runMutation(std::function<QCoro::Task<void>()> action);
    QCoro::Task<bool> runMenuSave(QString key, std::function<QCoro::Task<void>()> action);
    // Runs a load; a 403 gives one bootstrap refresh and, when check still
    // passes, one more try.
    template <typename T>
    QCoro::Task<T> retryDenied(std::function<QCoro::Task<T>()> action, Check check);
    QCoro::Task<AdminMenuPayload> sharedMenu(PosSession session);
    QCoro::Task<AdminOrdersPage> withTodayDrafts(PosSession session, AdminOrdersPage page, OrdersQuery query);
    QCoro::Task<bool> toggleOptimistic(QString savingKey, qint64 id, bool category);
    QCoro::Task<bool> tablesChange(std::function<QCoro::Task<void>(PosApi &, PosSession)> call);
    QCoro::Task<bool> timeSlotChange(std::function<QCoro::Task<void>(PosApi &, PosSession)> call);
    QCoro::Task<bool> menuChange(std::function<QCoro::Task<void>(PosApi &, PosSession)> call, bool awaitBootstrap);
    QCoro::Task<bool> orderChange(std::function<QCoro::Task<QJsonObject>(PosApi &, PosSession)> call);
    // Replaces the category at index / the item at (category, item), by value.
    void replaceCategory(qsizetype index, const AdminMenuCategory &category);
    std::optional<std::pair<qsizetype, qsizetype>> findItem(qint64 itemId) const;
    std::optional<qsizetype> findCategory(qint64 categoryId) const;

    QPointer<PosApi> m_api;
    QPointer<PosController> m_pos;
    bool m_disposed = false;
    QList<AdminMenuCategory> m_categories;
    QList<AdminMenuModifier> m_modifiers;
    QList<AdminMenuTimeSlot> m_timeSlots;
    std::optional<AdminTablesPayload> m_tablesPayload;
    std::optional<AdminOrdersPage> m_ordersPage;
    std::optional<OrdersQuery> m_ordersPageQuery;
    std::optional<QJsonObject> m_orderDetail;
    bool m_loadingMenu = false;
    bool m_loadingTables = false;
    bool m_loadingOrders = false;
    int m_mutations = 0; // overlapping changes each hold the flag until the last ends
    QSet<QString> m_savingKeys;
    std::optional<QString> m_error;
    // The newest request's answer wins.
    quint64 m_ordersGeneration = 0;
    quint64 m_tablesGeneration = 0;
    quint64 m_orderDetailGeneration = 0;
};
