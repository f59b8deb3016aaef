#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "models/admin_capabilities.h"
#include "models/bootstrap.h"
#include "models/cart.h"
#include "models/menu.h"
#include "models/placed_order.h"
#include "models/pos_app_update.h"
#include "models/pos_location_preference.h"
#include "models/session.h"
#include "models/venue.h"
#include "models/waiter_alert.h"
#include "services/offline/pending_order.h"
#include "services/pos_storage.h"
#include "services/printing/print_job_coordinator.h"

class ConnectivityService;
class OrderSyncService;
class PosApi;
class PosDisplaySync;

namespace PosPhase {
Q_NAMESPACE
// The router keeps ready and locked together; their order is the pair's.
enum class PosAppPhase {
    loading,
    setup,
    pairDevice,
    login,
    contextPicker,
    modePicker,
    terminalPicker,
    ready,
    locked,
    error,
};
Q_ENUM_NS(PosAppPhase)
} // namespace PosPhase
using PosPhase::PosAppPhase;

// "loading", "setup", ... as written in the enumeration.
QString posAppPhaseName(PosAppPhase phase);

// Every interval and time limit of the controller; tests shorten them.
struct PosControllerTimings
{
    std::chrono::milliseconds pairingPoll{2000};
    std::chrono::milliseconds resumeLimit{8000};
    std::chrono::milliseconds pinVerifyLimit{5000};
    std::chrono::milliseconds revisionPoll{120000};
    std::chrono::milliseconds newOrderPoll{8000};
    std::chrono::milliseconds registerAlertPoll{9000};
    std::chrono::milliseconds waiterPoll{9000};
    std::chrono::milliseconds displaySyncDebounce{300};
    std::chrono::milliseconds placedNotice{2200};
};

// The register controller: the whole signed-in state and the phase that
// decides the top-level screen. One class over several files by concern.
//
// Coroutines here follow one rule: take `const Guard g = guard();` before a
// co_await and return quietly when `!g.valid()` afterwards. The guard fails
// when the controller is gone or disposed, or when the session was replaced
// (sign-out, another sign-in, a location change, an abandoned start-up).
class PosController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosPhase::PosAppPhase phase READ phase NOTIFY changed)
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY changed)
    Q_PROPERTY(QString serverUrl READ serverUrlText NOTIFY changed)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY changed)
    Q_PROPERTY(bool isLocked READ isLocked NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY changed)
    Q_PROPERTY(bool hasPosPin READ hasPosPin NOTIFY changed)
    Q_PROPERTY(QString restaurantName READ restaurantName NOTIFY changed)
    Q_PROPERTY(QString branchName READ branchName NOTIFY changed)
    Q_PROPERTY(QString pairingCode READ pairingCodeText NOTIFY changed)
    Q_PROPERTY(bool hasDeviceBinding READ hasDeviceBinding NOTIFY changed)
    Q_PROPERTY(QString boundRestaurantName READ boundRestaurantName NOTIFY changed)
    Q_PROPERTY(QString boundBranchName READ boundBranchName NOTIFY changed)
    Q_PROPERTY(QString boundTerminalName READ boundTerminalName NOTIFY changed)
    Q_PROPERTY(int loginErrorStatus READ loginErrorStatusValue NOTIFY changed)       // -1: none
    Q_PROPERTY(int loginRetryAfterSeconds READ loginRetryAfterSeconds NOTIFY changed) // -1: none
    Q_PROPERTY(bool promptSetPosPin READ promptSetPosPin NOTIFY changed)
    Q_PROPERTY(bool isOffline READ isOffline NOTIFY changed)
    Q_PROPERTY(QString workMode READ workModeName NOTIFY changed) // "" when none

public:
    using BootstrapCallback = std::function<QCoro::Task<void>(std::optional<PosBootstrap>)>;

    // Does no input or output; initialize() does the first work.
    PosController(PosApi *api, ConnectivityService *connectivity, BootstrapCallback onBootstrap,
                  PrintJobCoordinator *printJobs, OrderSyncService *syncService,
                  QObject *parent = nullptr);
    ~PosController() override;

    // Applies at once to the timers that exist; tests call it before initialize().
    void setTimings(const PosControllerTimings &timings);
    const PosControllerTimings &timings() const { return m_timings; }

    // --- Public state ---
    PosAppPhase phase() const { return m_phase; }
    QString phaseName() const { return posAppPhaseName(m_phase); }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool hasErrorMessage() const { return m_errorMessage.has_value(); }
    const std::optional<QString> &serverUrl() const { return m_serverUrl; }
    QString serverUrlText() const { return m_serverUrl.value_or(QString()); }
    const std::optional<PosSession> &session() const { return m_session; }
    const std::optional<StaffProfile> &staffProfile() const { return m_staffProfile; }
    const std::optional<PosBootstrap> &bootstrap() const { return m_bootstrap; }
    const std::optional<PosDeviceBinding> &deviceBinding() const { return m_deviceBinding; }
    std::optional<PosWorkMode> workMode() const { return m_workMode; }
    const std::optional<PosTerminalInfo> &selectedTerminal() const { return m_selectedTerminal; }
    const PosAppUpdate &appUpdate() const { return m_appUpdate; }
    std::optional<int> loginErrorStatus() const { return m_loginErrorStatus; }
    std::optional<std::chrono::seconds> loginRetryAfter() const { return m_loginRetryAfter; }
    const std::optional<QString> &pairingCode() const { return m_pairingCode; }
    const std::optional<QString> &pairingDeviceUuid() const { return m_pairingDeviceUuid; }
    bool promptSetPosPin() const { return m_promptSetPosPin; }
    bool printerSetupClaimed() const { return m_printerSetupClaimed; }
    const std::optional<PendingOrder> &lastOfflineSale() const { return m_lastOfflineSale; }
    bool isDisposed() const { return m_disposed; }

    // Derived texts for the screens.
    bool isSignedIn() const { return m_session.has_value(); }
    bool isLocked() const { return m_phase == PosAppPhase::locked; }
    QString userName() const;
    QString userEmail() const;
    bool hasPosPin() const { return m_session && m_session->hasPosPin; }
    QString restaurantName() const;
    QString branchName() const;
    QString pairingCodeText() const { return m_pairingCode.value_or(QString()); }
    bool hasDeviceBinding() const { return m_deviceBinding.has_value(); }
    QString boundRestaurantName() const;
    QString boundBranchName() const;
    QString boundTerminalName() const;
    int loginErrorStatusValue() const { return m_loginErrorStatus.value_or(-1); }
    int loginRetryAfterSeconds() const;
    bool isOffline() const;
    QString workModeName() const;

    // --- Start, sign-out, disposal ---
    // Never fails to its caller.
    QCoro::Task<void> initialize();
    QCoro::Task<void> logout();
    // Stops every timer and poller; nothing is stored and the server is not called.
    void dispose();

    // --- Server address and pairing ---
    QCoro::Task<void> saveServerUrl(QString url);
    QCoro::Task<void> resetServer();
    QCoro::Task<void> startPairing();
    QCoro::Task<void> refreshPairingCode();
    Q_INVOKABLE void skipPairingToLogin();
    Q_INVOKABLE void clearDeviceBinding();

    // --- Sign-in, PIN and lock ---
    QCoro::Task<void> login(QString email, QString password);
    QCoro::Task<bool> savePosPin(QString currentPassword, QString pin);
    Q_INVOKABLE void lockSession();
    QCoro::Task<bool> unlockWithPin(QString pin);
    Q_INVOKABLE void clearSetPosPinPrompt();
    Q_INVOKABLE bool claimPrinterSetupForSession();

    // --- Entry points for QML and the root: started in the background, never throw ---
    Q_INVOKABLE void requestInitialize();
    Q_INVOKABLE void requestLogout();
    Q_INVOKABLE void requestSaveServerUrl(const QString &url);
    Q_INVOKABLE void requestResetServer();
    Q_INVOKABLE void requestStartPairing();
    Q_INVOKABLE void requestRefreshPairingCode();
    Q_INVOKABLE void requestLogin(const QString &email, const QString &password);
    Q_INVOKABLE void requestSavePosPin(const QString &currentPassword, const QString &pin);
    Q_INVOKABLE void requestUnlock(const QString &pin);

    // --- Cart ---
    // Empties the cart and the ticket; the order type is kept.
    void clearCart();

    // Trimmed, lower-cased, trailing "/" removed, then compared.
    static bool sameServerUrl(const QString &a, const QString &b);

    // The bootstrap cache row names the server and staff member that wrote it;
    // the register starts offline from a row only for the same two.
    static void stampCacheOwner(QJsonObject &data, const PosSession &session);
    static bool cacheBelongsTo(const QJsonObject &data, const PosSession &session);
    static inline const QString cacheServerKey = QStringLiteral("pos_cache_server_url");
    static inline const QString cacheUserKey = QStringLiteral("pos_cache_user_id");

signals:
    void changed();

    // --- permissions, work mode, location and terminal (access) ---
public:
    Q_PROPERTY(bool canUseRegister READ canUseRegister NOTIFY changed)
    Q_PROPERTY(bool canUseCaptain READ canUseCaptain NOTIFY changed)
    Q_PROPERTY(bool canUseKitchen READ canUseKitchen NOTIFY changed)
    Q_PROPERTY(bool canChooseWorkMode READ canChooseWorkMode NOTIFY changed)
    Q_PROPERTY(bool canChangeLocation READ canChangeLocation NOTIFY changed)
    Q_PROPERTY(bool canViewStaffMenu READ canViewStaffMenu NOTIFY changed)
    Q_PROPERTY(bool canViewStaffOrders READ canViewStaffOrders NOTIFY changed)
    Q_PROPERTY(bool canImportStaffMenu READ canImportStaffMenu NOTIFY changed)
    Q_PROPERTY(bool canViewStaffReports READ canViewStaffReports NOTIFY changed)
    Q_PROPERTY(bool awaitingWorkspaceChoice READ awaitingWorkspaceChoice NOTIFY changed)
    Q_PROPERTY(bool isRefreshingWorkspace READ isRefreshingWorkspace NOTIFY changed)
    Q_PROPERTY(QString terminalCode READ terminalCodeText NOTIFY changed)

    // The rule of a right: the profile refuses a key it lacks, else the
    // bootstrap's keys decide, else the profile's.
    Q_INVOKABLE bool hasStaffPermission(const QString &key) const;
    bool canUseRegister() const;
    bool canUseCaptain() const;
    bool canUseKitchen() const;
    // Computed afresh on every read.
    PosAdminCapabilities staffAdminCapabilities() const;
    bool canViewStaffMenu() const;
    bool canViewStaffOrders() const;
    bool canImportStaffMenu() const;
    bool canViewStaffReports() const;
    bool canChangeLocation() const;
    bool canChooseWorkMode() const { return allowedWorkModeCount() > 1; }
    int allowedWorkModeCount() const;
    // The gate of every staff action of the menus and tabs; false when signed out.
    Q_INVOKABLE bool canOpenStaffAction(const QString &actionId) const;

    bool awaitingWorkspaceChoice() const { return m_awaitingWorkspaceChoice; }
    bool isRefreshingWorkspace() const { return m_isRefreshingWorkspace; }
    const std::optional<QString> &terminalCode() const { return m_terminalCode; }
    QString terminalCodeText() const { return m_terminalCode.value_or(QString()); }

    // Work mode.
    QCoro::Task<void> selectWorkMode(PosWorkMode mode);
    QCoro::Task<void> switchWorkMode(PosWorkMode mode);
    QCoro::Task<void> clearWorkModeAndPick();
    QCoro::Task<void> refreshWorkspacePermissions();

    // Restaurant and branch.
    QCoro::Task<void> selectRestaurant(qint64 restaurantId);
    QCoro::Task<void> selectBranch(qint64 branchId);
    QCoro::Task<void> openLocationPicker();

    // Register terminal.
    QCoro::Task<void> selectTerminal(PosTerminalInfo terminal);
    QCoro::Task<void> skipTerminalSelection();
    QCoro::Task<void> changeTerminal();

    // The kitchen-scoped token, cached per server, location and bearer token.
    // PosStateError without kitchen rights or when signed out.
    QCoro::Task<QString> ensureKitchenApiToken();

    // QML entry points; modes by name ("register", "waiter", "kitchen").
    Q_INVOKABLE void requestSelectWorkMode(const QString &mode);
    Q_INVOKABLE void requestSwitchWorkMode(const QString &mode);
    Q_INVOKABLE void requestClearWorkModeAndPick();
    Q_INVOKABLE void requestRefreshWorkspacePermissions();
    Q_INVOKABLE void requestSelectRestaurant(qint64 restaurantId);
    Q_INVOKABLE void requestSelectBranch(qint64 branchId);
    Q_INVOKABLE void requestOpenLocationPicker();
    // A code the bootstrap does not list does nothing.
    Q_INVOKABLE void requestSelectTerminal(const QString &code);
    Q_INVOKABLE void requestSkipTerminalSelection();
    Q_INVOKABLE void requestChangeTerminal();

private:
    bool hasKitchenOnlyAccess() const;
    bool isWorkModeAllowed(PosWorkMode mode) const;

    // Register mode: ready or terminalPicker (login without session or bootstrap).
    QCoro::Task<PosAppPhase> resolveTerminalPhase();
    // Restores the branch's stored terminal when listed; always ready.
    QCoro::Task<PosAppPhase> enterWaiterReadyPhase();
    // The session's location for its server and user id; no notify.
    QCoro::Task<void> rememberCurrentLocation();
    QCoro::Task<std::optional<PosLocationPreference>> preferredLocation(StaffProfile profile);
    // Confirms the location (fromResume true): bootstrap and phase after it.
    QCoro::Task<void> applyLocationAndContinue(qint64 branchId, qint64 restaurantId);
    QCoro::Task<void> confirmAssignedLocation(qint64 branchId, qint64 restaurantId, bool fromResume);
    // Makes the location current on the server. Returns with the replaced
    // session still current; a sign-out meanwhile ends the caller quietly.
    QCoro::Task<void> persistAssignedLocation(qint64 branchId, qint64 restaurantId);
    void setTerminal(const PosTerminalInfo &terminal);
    void refreshSelectedTerminalFromBootstrap();
    // Replaces the session only when the copy differs, so that an unchanged
    // identity does not cancel work in flight.
    void adoptSession(const PosSession &session);

    // Fields (initial values as the start of a run needs them).
    std::optional<PosWorkMode> m_workMode;
    bool m_awaitingWorkspaceChoice = false;
    bool m_isRefreshingWorkspace = false;
    std::optional<QString> m_terminalCode;
    std::optional<PosTerminalInfo> m_selectedTerminal;
    std::optional<QString> m_kitchenApiToken;
    std::optional<QString> m_kitchenApiTokenKey;
    // --- end of permissions, work mode, location and terminal (access) ---

    // --- bootstrap, cache, revision poll, updates, guest ordering and shifts ---
public:
    Q_PROPERTY(bool showOptionalUpdateBanner READ showOptionalUpdateBanner NOTIFY changed)
    Q_PROPERTY(bool isCheckingForUpdates READ isCheckingForUpdates NOTIFY changed)

    // Refetches the staff profile and reloads the bootstrap.
    QCoro::Task<void> refreshBootstrap();
    QCoro::Task<PosUpdateCheckResult> checkForUpdates();
    bool isCheckingForUpdates() const { return m_isCheckingForUpdates; }
    bool isCheckingRevision() const { return m_isCheckingRevision; }
    bool isRevisionPolling() const { return m_revisionTimer.isActive(); }
    std::chrono::milliseconds revisionPollInterval() const { return m_revisionTimer.intervalAsDuration(); }
    const std::optional<QString> &knownBootstrapRevision() const { return m_knownBootstrapRevision; }
    const std::optional<QString> &knownMenuRevision() const { return m_knownMenuRevision; }

    // The notice installs a newer build and was not dismissed (in memory only).
    bool showOptionalUpdateBanner() const;
    Q_INVOKABLE void dismissOptionalUpdate();

    QCoro::Task<bool> setGuestOrderingOpen(bool open);
    void applyOpeningHoursPayload(const PosOpeningHoursPayload &payload);

    // Failures reach the caller (the shift dialogs show them).
    QCoro::Task<void> openShift(QString notes, double openingFloat);
    QCoro::Task<void> closeShift(QString notes, double closingCash);
    QCoro::Task<PosShiftCloseSummary> fetchShiftCloseSummary();

    Q_INVOKABLE void requestRefreshBootstrap();
    Q_INVOKABLE void requestCheckForUpdates();
    Q_INVOKABLE void requestSetGuestOrderingOpen(bool open);

private:
    // Fetches the bootstrap (cache fallback except on 401/403); does not notify.
    QCoro::Task<void> loadBootstrap();
    // The cached copy of the session's branch, when it was written for this
    // server and staff member. Never throws.
    QCoro::Task<bool> loadCachedBootstrap();
    // Never throws; failures are logged.
    QCoro::Task<void> cacheBootstrap();
    static QJsonObject bootstrapToCacheJson(const PosBootstrap &bootstrap);
    static QJsonObject restaurantToJson(const PosRestaurantInfo &restaurant);
    static QJsonObject categoryToJson(const MenuCategory &category);
    static QJsonObject menuItemToJson(const MenuItem &item);
    static QJsonObject terminalToJson(const PosTerminalInfo &terminal);
    static QJsonObject shiftToJson(const PosShift &shift);
    void rememberSyncRevisions();
    void startRevisionPolling();
    void stopRevisionPolling();
    void onRevisionTimer();
    // One round of the revision poll; never throws.
    QCoro::Task<void> checkForRemoteUpdates();
    void applyAppUpdate(const PosAppUpdate &update, bool manual);
    QString updateNoticeKey() const;
    void ensureOrderTypeAllowed();

    // Fields.
    std::optional<PosBootstrap> m_bootstrap;
    QTimer m_revisionTimer;
    bool m_isCheckingRevision = false;
    std::optional<QString> m_knownBootstrapRevision;
    std::optional<QString> m_knownMenuRevision;
    PosAppUpdate m_appUpdate;
    std::optional<QString> m_dismissedUpdateNoticeKey;
    bool m_isCheckingForUpdates = false;
    // Raised on every replacement of m_bootstrap; identifies the menu caches' source.
    qint64 m_bootstrapGeneration = 0;
    // --- end of bootstrap, cache, revision poll, updates, guest ordering and shifts ---

public:
    // A coroutine's hold on the state it started from.
    struct Guard
    {
        QPointer<const PosController> self;
        quint64 generation = 0;
        bool valid() const
        {
            return self && !self->m_disposed && self->m_sessionGeneration == generation;
        }
    };

private:
    // --- Helpers for every part of the class ---
    Guard guard() const { return Guard{QPointer<const PosController>(this), m_sessionGeneration}; }
    quint64 sessionGeneration() const { return m_sessionGeneration; }
    // Replaces the session value and invalidates every guard taken before.
    void replaceSession(std::optional<PosSession> session);
    // Invalidates every guard without changing the session (abandoned work).
    void abandonSessionWork() { ++m_sessionGeneration; }
    // Stores the session (secret store); never throws.
    QCoro::Task<void> storeSession(PosSession session);

    void setPhase(PosAppPhase phase) { m_phase = phase; }
    void notify();
    void clearError() { m_errorMessage.reset(); }
    void setError(const QString &message) { m_errorMessage = message; }
    // posUserFacingError of the failure.
    void setErrorFrom(const std::exception_ptr &failure);

    // Pollers skip their turn while signed out, offline or rate-limited.
    bool pollerMayRun(bool needsSession = true) const;
    bool isOnline() const;
    // The server client; PosStateError when it is gone.
    PosApi &api() const;

    // Starts a task in the background; a failure becomes errorMessage (notified).
    void runDetached(QCoro::Task<void> task);
    void runDetached(QCoro::Task<bool> task);

    // --- Start and phases ---
    QString resolveServerUrl() const;
    QCoro::Task<void> onEnteredReady(bool fromResume = false);
    QCoro::Task<PosAppPhase> resolvePostBootstrapPhase();
    QCoro::Task<PosAppPhase> resolveWorkModePhase();
    PosAppPhase enterKitchenReadyPhase() { return PosAppPhase::ready; }
    QCoro::Task<bool> tryOfflineRecovery();
    // The failed start's ending: login, the offline start or the error card.
    QCoro::Task<void> handleStartFailure(std::exception_ptr failure, bool resuming);
    QCoro::Task<void> notifyBootstrapChanged();
    // Sets the phase and, for ready, enters it; shared by every road to a phase.
    QCoro::Task<void> applyResolvedPhase(PosAppPhase phase, bool fromResume);
    void stopSessionPollers();

    // --- Cart mirror on the server ---
    std::optional<PosTerminalInfo> activeSyncTerminal() const;
    // Clears the server's copy of the cart and waits; failures are ignored.
    QCoro::Task<void> clearDisplaySyncNow();
    void cancelDisplaySync() { m_displaySyncTimer.stop(); }

    // --- Sign-in and pairing ---
    QCoro::Task<void> resumeSession();
    QCoro::Task<void> afterAuth(StaffProfile profile, bool fromResume);
    // Also the mode picker's way on after a fresh sign-in.
    QCoro::Task<void> continueAfterWorkspace(StaffProfile profile, bool fromResume);
    void startPairingPoll();
    void stopPairingPoll();
    QCoro::Task<void> pollPairingOnce();
    QCoro::Task<void> finishOnlinePinUnlock(PosSession session, QString pin, std::optional<qint64> userId);
    QCoro::Task<bool> unlockWithLocalPin(QString pin, std::optional<qint64> userId);

    static QCoro::Task<void> runGuarded(QPointer<PosController> self, QCoro::Task<void> task);
    static QCoro::Task<void> runGuardedBool(QPointer<PosController> self, QCoro::Task<bool> task);

    // --- services ---
    PosStorage m_storage;
    QPointer<PosApi> m_api;
    // The cart mirror's client, with an HTTP client of its own.
    std::unique_ptr<PosDisplaySync> m_displaySync;
    QPointer<ConnectivityService> m_connectivity;
    QPointer<OrderSyncService> m_syncService;
    QPointer<PrintJobCoordinator> m_printJobs;
    BootstrapCallback m_onBootstrap;
    PosControllerTimings m_timings;

    // --- phase and error ---
    PosAppPhase m_phase = PosAppPhase::loading;
    std::optional<QString> m_errorMessage;
    bool m_disposed = false;
    quint64 m_sessionGeneration = 0;
    quint64 m_startAttempt = 0; // a newer start supersedes an older one

    // --- server and session ---
    std::optional<QString> m_serverUrl;
    std::optional<PosSession> m_session;
    std::optional<StaffProfile> m_staffProfile;
    std::optional<PosDeviceBinding> m_deviceBinding;
    std::optional<int> m_loginErrorStatus;
    std::optional<std::chrono::seconds> m_loginRetryAfter;

    // --- pairing ---
    std::optional<QString> m_pairingCode;
    std::optional<QString> m_pairingDeviceUuid;
    QTimer m_pairingTimer;
    quint64 m_pairingGeneration = 0; // rounds of an earlier pairing are dropped

    // --- PIN and printer offers ---
    bool m_promptSetPosPin = false;
    bool m_printerSetupClaimed = false;

    // --- catalog, cart, totals and customer-display sync (cart) ---
public:
    Q_PROPERTY(int cartLineCount READ cartLineCount NOTIFY changed)

    const QList<CartLine> &cart() const { return m_cart; }
    int cartLineCount() const { return int(m_cart.size()); }
    // Every item of every category in menu order; cached per bootstrap.
    QList<MenuItem> flatItems() const;
    void setOrderType(const QString &type);
    void setTableId(std::optional<qint64> tableId, std::optional<QString> name = std::nullopt);
    double cartTotal() const;
    double cartAmountDue() const;

private:
    void markCartChanged();
    void scheduleDisplaySync();
    std::optional<qint64> tableIdForPayload() const;
    std::optional<QJsonObject> discountPayload() const;

    // Fields.
    std::optional<qint64> m_selectedCategoryId;
    QString m_searchQuery;
    QList<CartLine> m_cart;
    QList<CartLine> m_waiterSentLines;
    QString m_orderType = QStringLiteral("dine_in");
    QString m_selectedPaymentMethod = QStringLiteral("cash");
    std::optional<qint64> m_tableId;
    std::optional<QString> m_tableName;
    std::optional<qint64> m_customerId;
    std::optional<QString> m_customerName;
    std::optional<QString> m_orderNotes;
    std::optional<CartDiscount> m_discount;
    std::optional<qint64> m_openOrderId;
    std::optional<QString> m_localHeldUuid;
    std::optional<QString> m_ticketLabel;
    std::optional<QString> m_parkedPaymentStatus;
    std::optional<int> m_guestCount;
    std::optional<QJsonObject> m_tablesPayload;
    double m_amountPaid = 0.0;
    int m_cartRevision = 0;
    int m_cartRevealRevision = 0;
    std::optional<int> m_cartRevealIndex;
    bool m_cartLookupStale = true;
    QTimer m_displaySyncTimer;
    // --- end of catalog, cart, totals and customer-display sync (cart) ---

    // --- placing and paying orders, offline sale, held tickets (orders) ---
public:
    bool busy() const { return m_busy; }
    // Ids of orders placed on this register, oldest first.
    const QList<qint64> &selfPlacedOrderIds() const { return m_selfPlacedOrderIds; }
    bool isSelfPlacedOrder(qint64 orderId) const { return m_selfPlacedOrderIds.contains(orderId); }
    void registerSelfPlacedOrder(qint64 orderId);
    void showCashierPlacedNotice(std::optional<qint64> orderId, const QString &label);

private:
    // Teaches the offline token counter a token seen online; never throws.
    QCoro::Task<void> rememberOnlineToken(PosSession session, QJsonValue token);
    CartLine cartLineFromResumePayload(const QJsonObject &row) const;
    void rememberParkedPayment(const QJsonObject &order);
    void forgetParkedPayment();

    // Fields.
    bool m_busy = false;
    std::optional<PendingOrder> m_lastOfflineSale;
    std::optional<QString> m_placedNotice;
    QTimer m_placedNoticeTimer;
    QList<qint64> m_selfPlacedOrderIds;
    // --- end of placing and paying orders, offline sale, held tickets (orders) ---

    // --- payment-session reaction, held list and counters (counters) ---
public:
    // Local rows, then (online) open server orders and payment drafts.
    QCoro::Task<QList<QJsonObject>> fetchHeldOrders();
    QCoro::Task<QList<QJsonObject>> fetchLocalHeldOrders();
    // Coalesced: calls during a recount give exactly one more. Never throws.
    QCoro::Task<void> refreshHeldOrderCount();
    std::optional<QString> takePaymentSessionNotice();

private:
    void startPaymentSessionMonitoring();
    void stopPaymentSessionMonitoring();
    void resetCountersOnSignOut();

    // Fields.
    int m_heldOrderCount = 0;
    int m_todayOrderCount = 0;
    QHash<QString, int> m_marketplaceOpenCounts;
    std::optional<QString> m_paymentSessionNotice;
    // --- end of payment-session reaction, held list and counters (counters) ---

    // --- new-order poll, alert inbox and banners (alerts) ---
public:
    // One cycle of each poll; never fail.
    QCoro::Task<void> refreshNewOrderAlerts();
    QCoro::Task<void> refreshRegisterBillAlerts(bool silent = false);

private:
    // Inserts into the inbox (no notify); false when an equal recent alert is unread.
    bool pushWaiterAlert(const WaiterAlert &alert, bool persist = true);
    // Stores the inbox for the session's branch; not awaited by callers.
    void persistWaiterAlerts();
    // Today's payment drafts of other channels; empty on any failure.
    QCoro::Task<QList<QJsonObject>> paymentDraftRows(PosSession session);
    void startNewOrderPolling();
    void stopNewOrderPolling();
    void startRegisterAlertPolling();
    void stopRegisterAlertPolling();
    void resetAlertsOnSignOut();

    // Fields.
    QList<WaiterAlert> m_waiterAlerts;
    bool m_waiterAlertsLoaded = false;
    QTimer m_newOrderTimer;
    QTimer m_registerAlertTimer;
    // --- end of new-order poll, alert inbox and banners (alerts) ---

    // --- waiter floor, table sessions and bill requests (floor) ---
public:
    // Starts a floor refresh or joins the one in flight.
    QCoro::Task<void> refreshWaiterFloor(bool silent = false);

private:
    void startWaiterPolling();
    void stopWaiterPolling();
    void resetFloorOnSignOut();

    // Fields.
    QTimer m_waiterTimer;
    // --- end of waiter floor, table sessions and bill requests (floor) ---
};
