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
#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "models/admin_capabilities.h"
#include "models/bootstrap.h"
#include "models/cart.h"
#include "models/menu.h"
#include "models/menu_item_view.h"
#include "models/placed_order.h"
#include "models/pos_app_update.h"
#include "models/pos_location_preference.h"
#include "models/session.h"
#include "models/venue.h"
#include "models/waiter_alert.h"
#include "services/offline/pending_order.h"
#include "services/pos_storage.h"
#include "services/pos_waiter_alerts_storage.h"
#include "services/printing/print_job_coordinator.h"

class ConnectivityService;
class OrderSyncService;
class PosApi;
struct PosPaymentTill;
class PosDisplaySync;
class PosTimeLimitSignal;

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
    // The last check reached the server (false while the first check runs).
    bool isOnline() const;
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
    // Whether `pin` is the signed-in user's POS PIN, checked as the unlock
    // checks it; nothing is unlocked and no message is left. Empty when it
    // is, else why not.
    QCoro::Task<QString> checkPosPin(QString pin);
    // A page for guests (the order board, the cart display) over the register
    // counts as locked: with a PIN set, a start after it opens the lock
    // screen, no idle lock runs under it, and leaving it locks the register.
    void openGuestPage();
    void closeGuestPage();
    bool guestPageOpen() const { return m_guestPages > 0; }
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
    // Sent, synchronously, just before the cart is sent, held or placed:
    // edits still waiting to land in it (a note being typed) land now.
    void pendingCartEditsWanted();
    // A resumed held ticket is priced other than when it was held:
    // takeCartPriceChanges() names the lines.
    void resumedTicketRepriced();
    // A tap that would have changed the ticket while it is being sent (paid,
    // held or sent to the kitchen) was refused: the message says so.
    void ticketChangeRefused(const QString &message);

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
    Q_PROPERTY(bool canReturnToWorkspaceChoice READ canReturnToWorkspaceChoice NOTIFY changed)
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
    // The location is asked for right after a workspace was chosen on the picker.
    bool canReturnToWorkspaceChoice() const
    {
        return m_locationAfterWorkspaceChoice && m_phase == PosAppPhase::contextPicker;
    }
    // The location or register picker was opened from inside the app (Change
    // location, Change register, a switch to the register) and can lead back.
    bool canReturnFromPicker() const;
    const std::optional<QString> &terminalCode() const { return m_terminalCode; }
    QString terminalCodeText() const { return m_terminalCode.value_or(QString()); }

    // Work mode.
    QCoro::Task<void> selectWorkMode(PosWorkMode mode);
    QCoro::Task<void> switchWorkMode(PosWorkMode mode);
    QCoro::Task<void> clearWorkModeAndPick();
    QCoro::Task<void> refreshWorkspacePermissions();
    // From the location asked for after the workspace choice back to that choice.
    void returnToWorkspaceChoice();
    // Back to the mode, location and register the picker was opened from. A
    // location step whose Continue failed half-way confirms that location again.
    QCoro::Task<void> returnFromPicker();
    // The register was entered by a switch from another mode: the mode it can
    // go back to while the branch keeps it blocked (no shift open).
    std::optional<PosWorkMode> registerEnteredFrom() const;
    QCoro::Task<void> returnFromRegister();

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
    // The server refused this kitchen token: the next ensureKitchenApiToken issues a new one.
    void forgetKitchenApiToken(const QString &token);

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
    PosAppPhase resolveTerminalPhase();
    // Restores the branch's stored terminal when listed; always ready.
    PosAppPhase enterWaiterReadyPhase();
    // The session's location for its server and user id; no notify.
    void rememberCurrentLocation();
    std::optional<PosLocationPreference> preferredLocation(const StaffProfile &profile) const;
    // Confirms the location (fromResume true): bootstrap and phase after it.
    QCoro::Task<void> applyLocationAndContinue(qint64 branchId, qint64 restaurantId);
    QCoro::Task<void> confirmAssignedLocation(qint64 branchId, qint64 restaurantId, bool fromResume);
    // Makes the location current on the server. Returns with the replaced
    // session still current; a sign-out meanwhile ends the caller quietly.
    QCoro::Task<void> persistAssignedLocation(qint64 branchId, qint64 restaurantId);
    // One switch of persistAssignedLocation: the wanted session goes first, a
    // refusal (403) keeps it, an answer's profile and location replace it.
    QCoro::Task<void> switchServerLocation(PosSession wanted, bool branch);
    void setTerminal(const PosTerminalInfo &terminal);
    void refreshSelectedTerminalFromBootstrap();
    // Replaces the session only when the copy differs, so that an unchanged
    // identity does not cancel work in flight.
    void adoptSession(const PosSession &session);

    // Fields (initial values as the start of a run needs them).
    std::optional<PosWorkMode> m_workMode;
    bool m_awaitingWorkspaceChoice = false;
    bool m_locationAfterWorkspaceChoice = false;
    // Where a picker opened from inside the app leads back to.
    struct PickerReturn
    {
        PosAppPhase picker = PosAppPhase::ready;
        std::optional<PosWorkMode> mode;
        qint64 restaurantId = 0;
        qint64 branchId = 0;
    };
    std::optional<PickerReturn> m_pickerReturn;
    std::optional<PosWorkMode> m_registerEnteredFrom;
    // The mode a person left through the mode picker ("Change work mode"):
    // the register picked there leads back to it, as a switch does.
    std::optional<PosWorkMode> m_modeChangedFrom;
    void bindDeviceTo(const PosTerminalInfo &terminal);
    void offerReturnFrom(PosAppPhase picker, std::optional<PosWorkMode> mode, const PosSession &at);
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
    bool isCheckingRevision() const { return m_revisionCheck.has_value(); }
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
    // countedOfflineSales: the queued sales whose cash the count included.
    QCoro::Task<void> closeShift(QString notes, double closingCash, QStringList countedOfflineSales = {});
    QCoro::Task<PosShiftCloseSummary> fetchShiftCloseSummary();
    QCoro::Task<PosUnsyncedCash> unsyncedShiftCash();
    // A server that refused a sale or a shift call may have closed the branch's
    // shift elsewhere: while this register still shows one open, the shift
    // state is reloaded before the refusal reaches the caller. Never throws.
    QCoro::Task<void> recheckShiftAfterRefusal(std::exception_ptr refusal);
    // Awaits a sale or shift call; its refusal rechecks the shift, then reaches the caller.
    template <typename T>
    QCoro::Task<T> recheckingShift(QCoro::Task<T> call);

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
    // Asks the server's revisions and reads the bootstrap again when they moved.
    QCoro::Task<void> reloadIfRevisionsChanged();
    // The same, one at a time: whoever asks while a check of this session
    // runs waits for that one (the poll, the price check before Pay).
    QCoro::Task<void> checkRevisionsOnce();
    // While this device showed another mode, another register may have opened
    // or closed the branch's shift: the register reads it afresh. Never throws.
    QCoro::Task<void> reloadOnEnteringRegister();
    void applyAppUpdate(const PosAppUpdate &update, bool manual);
    QString updateNoticeKey() const;
    void ensureOrderTypeAllowed();

    // Fields.
    std::optional<PosBootstrap> m_bootstrap;
    QTimer m_revisionTimer;
    struct RevisionCheck
    {
        std::shared_ptr<PosTimeLimitSignal> done;
        quint64 generation = 0;
    };
    std::optional<RevisionCheck> m_revisionCheck;
    std::optional<QString> m_knownBootstrapRevision;
    std::optional<QString> m_knownMenuRevision;
    PosAppUpdate m_appUpdate;
    std::optional<QString> m_dismissedUpdateNoticeKey;
    bool m_isCheckingForUpdates = false;
    // Raised on every replacement of m_bootstrap; identifies the menu caches' source.
    qint64 m_bootstrapGeneration = 0;
    // Set while m_bootstrap is just what the cache row held when read: a refresh
    // that fails then keeps it instead of parsing the same row a second time.
    struct CacheRead
    {
        QString serverUrl;
        std::optional<qint64> userId;
        qint64 branchId = 0;
        quint64 cacheWrites = 0; // BootstrapCache::writes() before the read
    };
    std::optional<CacheRead> m_bootstrapReadFromCache;
    bool holdsCachedBootstrapFor(const PosSession &session) const;
    static void releaseFreedMemory();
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
    // Replaces the session value and invalidates every guard taken before.
    void replaceSession(std::optional<PosSession> session);
    // Invalidates every guard without changing the session (abandoned work).
    void abandonSessionWork() { ++m_sessionGeneration; }
    // Stores the session (secret store); never throws.
    QCoro::Task<void> storeSession(PosSession session);

    void setPhase(PosAppPhase phase)
    {
        if (phase != PosAppPhase::contextPicker)
            m_locationAfterWorkspaceChoice = false;
        if (m_pickerReturn && m_pickerReturn->picker != phase)
            m_pickerReturn.reset();
        m_phase = phase;
    }
    void notify();
    void clearError() { m_errorMessage.reset(); }
    void setError(const QString &message) { m_errorMessage = message; }
    // posUserFacingError of the failure.
    void setErrorFrom(const std::exception_ptr &failure);

    // Pollers skip their turn while signed out, offline or rate-limited.
    bool pollerMayRun(bool needsSession = true) const;
    // The server client; PosStateError when it is gone.
    PosApi &api() const;

    // Starts a task in the background; a failure becomes errorMessage (notified).
    void runDetached(QCoro::Task<void> task);
    void runDetached(QCoro::Task<bool> task);

    // --- Start and phases ---
    QString resolveServerUrl() const;
    QCoro::Task<void> onEnteredReady(bool fromResume = false);
    PosAppPhase resolvePostBootstrapPhase();
    PosAppPhase resolveWorkModePhase();
    PosAppPhase enterKitchenReadyPhase() { return PosAppPhase::ready; }
    QCoro::Task<bool> tryOfflineRecovery();
    // The failed start's ending: login, the offline start or the error card.
    QCoro::Task<void> handleStartFailure(std::exception_ptr failure, bool resuming);
    QCoro::Task<void> notifyBootstrapChanged();
    // Sets the phase and, for ready, enters it; shared by every road to a phase.
    QCoro::Task<void> applyResolvedPhase(PosAppPhase phase, bool fromResume);
    void stopSessionPollers();
    // An unlock while offline left the ready machinery for the network's return.
    void completeDeferredReadyEntry();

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
    // Why the device's copy does not open for `pin`; none when it does.
    QCoro::Task<std::optional<QString>> localPinRefusal(QString pin, std::optional<qint64> userId);
    std::optional<qint64> pinUserId() const;

    template <typename T>
    static QCoro::Task<void> runGuarded(QPointer<PosController> self, QCoro::Task<T> task);
    // The session with the profile's user id (when known), name (when given)
    // and PIN flag over the changes.
    static PosSession withProfileUser(const PosSession &session, const StaffProfile &profile,
                                      PosSession::Changes changes = {});

    // --- services ---
    PosStorage m_storage;
    QPointer<PosApi> m_api;
    // The cart mirror's client, with an HTTP client of its own.
    std::unique_ptr<PosDisplaySync> m_displaySync;
    QPointer<ConnectivityService> m_connectivity;
    QPointer<OrderSyncService> m_syncService;
    // The queue's counts observers last heard of.
    std::pair<qint64, qint64> m_relayedSyncCounts{0, 0};
    QPointer<PrintJobCoordinator> m_printJobs;
    BootstrapCallback m_onBootstrap;
    PosControllerTimings m_timings;

    // --- phase and error ---
    PosAppPhase m_phase = PosAppPhase::loading;
    std::optional<QString> m_errorMessage;
    bool m_disposed = false;
    quint64 m_sessionGeneration = 0;
    quint64 m_startAttempt = 0; // a newer start supersedes an older one
    bool m_readyEntryDeferred = false;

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
    int m_guestPages = 0;

    // --- catalog, cart, totals and customer-display sync (cart) ---
public:
    Q_PROPERTY(int cartLineCount READ cartLineCount NOTIFY changed)
    Q_PROPERTY(int cartRevision READ cartRevision NOTIFY changed)
    Q_PROPERTY(int cartRevealIndex READ cartRevealIndexValue NOTIFY changed) // -1: none
    Q_PROPERTY(int cartRevealRevision READ cartRevealRevision NOTIFY changed)
    Q_PROPERTY(qint64 cartItemCount READ cartItemCount NOTIFY changed)
    Q_PROPERTY(double cartSubtotal READ cartSubtotal NOTIFY changed)
    Q_PROPERTY(double discountAmount READ discountAmount NOTIFY changed)
    Q_PROPERTY(double cartTotal READ cartTotalShown NOTIFY changed)
    Q_PROPERTY(double cartAmountDue READ cartAmountDueShown NOTIFY changed)
    Q_PROPERTY(QString orderType READ orderType WRITE setOrderType NOTIFY changed)
    Q_PROPERTY(QString selectedPaymentMethod READ selectedPaymentMethod WRITE setSelectedPaymentMethod NOTIFY changed)
    Q_PROPERTY(qint64 selectedCategoryId READ selectedCategoryIdValue NOTIFY changed) // -1: all items
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY changed)
    Q_PROPERTY(QString activeCategoryTitle READ activeCategoryTitle NOTIFY changed)
    Q_PROPERTY(QString activeCategorySubtitle READ activeCategorySubtitle NOTIFY changed)
    Q_PROPERTY(bool showPopularStrip READ showPopularStrip NOTIFY changed)
    Q_PROPERTY(bool menuItemsEmpty READ menuItemsEmpty NOTIFY changed)

    // Catalog. The three lists are cached per bootstrap; the view also per
    // search text and category.
    void selectCategory(std::optional<qint64> categoryId);
    void setSearchQuery(const QString &query);
    const std::optional<qint64> &selectedCategoryId() const { return m_selectedCategoryId; }
    qint64 selectedCategoryIdValue() const { return m_selectedCategoryId.value_or(-1); }
    const QString &searchQuery() const { return m_searchQuery; }
    // Every item of every category in menu order, read in place; one store per bootstrap.
    MenuItemView flatItems() const;
    std::optional<MenuCategory> activeCategory() const;
    QString activeCategoryTitle() const;
    QString activeCategorySubtitle() const;
    MenuItemView popularItems() const;
    bool showPopularStrip() const;
    MenuItemView itemsToDisplay() const;
    bool menuItemsEmpty() const;
    std::optional<MenuBarcodeMatch> matchBarcode(const QString &scanned) const;
    Q_INVOKABLE void selectCategoryById(qint64 categoryId); // negative: all items

    // Cart lines. A line is found by identity (CartLine::cartIdentity): pass
    // the line as last read from cart(); a replaced line is not found any more.
    const QList<CartLine> &cart() const { return m_cart; }
    int cartLineCount() const { return int(m_cart.size()); }
    void addToCart(const CartLine &line);
    void incrementSimpleCartLine(const CartLine &line);
    void decrementSimpleCartLine(const CartLine &line);
    void updateCartQty(const CartLine &line, qint64 quantity);
    void removeFromCart(const CartLine &line);
    void updateCartLineNotes(const CartLine &line, const QString &notes);
    // The same for the cart view, by position; a position out of range does nothing.
    Q_INVOKABLE void incrementCartLineAt(int index);
    Q_INVOKABLE void decrementCartLineAt(int index);
    Q_INVOKABLE void updateCartQtyAt(int index, qint64 quantity);
    Q_INVOKABLE void removeCartLineAt(int index);
    Q_INVOKABLE void updateCartLineNotesAt(int index, const QString &notes);

    // Ticket context.
    void setDiscount(std::optional<CartDiscount> discount);
    void setCustomer(std::optional<qint64> customerId, const QString &name);
    void setOrderType(const QString &type);
    void setTableId(std::optional<qint64> tableId, std::optional<QString> name = std::nullopt);
    void setSelectedPaymentMethod(const QString &method);
    // While the ticket is being sent it stays what was sent: a change is
    // refused aloud (ticketChangeRefused) rather than charged inside the sale
    // or carried to the next guest. True when refused.
    bool refuseTicketChange(const QString &itemName = QString());
    // PosApiException "Not signed in" without a session; server failures pass unchanged.
    QCoro::Task<QJsonObject> createCustomer(QString name);
    QCoro::Task<QList<QJsonObject>> searchCustomers(QString query);
    QCoro::Task<QJsonObject> fetchTables();

    const QString &orderType() const { return m_orderType; }
    std::optional<qint64> tableId() const { return m_tableId; }
    const std::optional<QString> &tableName() const { return m_tableName; }
    std::optional<qint64> customerId() const { return m_customerId; }
    const std::optional<QString> &customerName() const { return m_customerName; }
    const std::optional<QString> &orderNotes() const { return m_orderNotes; }
    const std::optional<CartDiscount> &discount() const { return m_discount; }
    std::optional<qint64> openOrderId() const { return m_openOrderId; }
    // The open server order is a held ticket the kitchen has not seen: its
    // lines are in the cart and a send fires them.
    bool openOrderHeld() const { return m_openOrderId.has_value() && m_openOrderHeld; }
    const std::optional<QString> &localHeldUuid() const { return m_localHeldUuid; }
    const std::optional<QString> &ticketLabel() const { return m_ticketLabel; }
    double amountPaid() const { return m_amountPaid; }
    const std::optional<QString> &parkedPaymentStatus() const { return m_parkedPaymentStatus; }
    // The open server order's own number (its label may be a token): what
    // its kitchen ticket and receipt are fetched by.
    const std::optional<QString> &openOrderNumber() const { return m_openOrderNumber; }
    const QList<CartLine> &waiterSentLines() const { return m_waiterSentLines; }
    std::optional<int> guestCount() const { return m_guestCount; }
    const QString &selectedPaymentMethod() const { return m_selectedPaymentMethod; }
    const std::optional<QJsonObject> &tablesPayload() const { return m_tablesPayload; }
    int cartRevision() const { return m_cartRevision; }
    std::optional<int> cartRevealIndex() const { return m_cartRevealIndex; }
    int cartRevealIndexValue() const { return m_cartRevealIndex.value_or(-1); }
    int cartRevealRevision() const { return m_cartRevealRevision; }

    // Lookups for the item cards, rebuilt once per cart change on first read.
    const QHash<qint64, qint64> &cartQtyByMenuItemId() const;
    const QHash<qint64, CartLine> &simpleCartLineByMenuItemId() const;
    std::optional<CartLine> simpleCartLineFor(const MenuItem &item) const;
    Q_INVOKABLE qint64 cartQtyForMenuItem(qint64 menuItemId) const { return cartQtyByMenuItemId().value(menuItemId); }

    // Totals, computed on every read. The preview and the two getters after it
    // throw JsonFormatError when the restaurant's charge settings are badly typed.
    double cartSubtotal() const;
    double discountAmount() const;
    OrderTotalsPreview cartTotalsPreview() const;
    double cartTotal() const;
    // The bill of the whole ticket: on a waiter's ticket the rounds the
    // kitchen already has count with this one, as the register bills them.
    double ticketTotal() const;
    // Left to pay. Once part is paid it is the whole ticket's bill less the
    // payment, never this round's alone.
    double cartAmountDue() const;
    // What is left to pay, in cents; 0 below a tenth of a cent.
    static double amountDueFor(double total, double amountPaid);
    qint64 cartItemCount() const;
    // The cart as the customer displays and the server's display mirror get it.
    QJsonObject customerDisplayCart() const;

    // Prices between the menu read and the payment. The ticket follows the
    // menu: every fresh menu reprices its lines, and the lines whose price
    // moved wait here until the cashier is told.
    struct CartPriceReview
    {
        QList<CartPriceChange> changes; // not yet told
        QStringList refusals;           // lines that cannot be sold, each named
    };
    // Reads the menu afresh when the server answers (its revisions), reprices
    // the ticket and tells what moved. Never throws; charges nothing.
    QCoro::Task<CartPriceReview> reviewCartPrices();
    // The lines repriced and not yet told, as they stand now; taking them forgets them.
    QList<CartPriceChange> takeCartPriceChanges();
    // Lines the menu no longer sells as they are (item, size or option gone,
    // an option switched off), one text each naming the line.
    QStringList cartLineRefusals() const;

private:
    // Brings every line the menu still sells to the menu's prices.
    void repriceCartFromMenu();
    // The line as the menu sells it now, or the text refusing it when its
    // item, size or an option is gone or the option is switched off.
    std::variant<CartLine, QString> lineAsMenuSellsIt(const CartLine &line,
                                                      const QHash<qint64, const MenuItem *> &menu) const;
    QHash<qint64, const MenuItem *> menuItemsOfCart(const MenuItemView &items) const;
    void notePriceChange(quint64 from, const CartLine &line, double before, double after);
    void markCartChanged();
    void scheduleDisplaySync();
    // Shows the cart on the displays and, with syncServer, mirrors it to the
    // server after the requests before it. Never throws.
    QCoro::Task<void> pushDisplaySync(bool syncServer = true);
    std::optional<qint64> tableIdForPayload() const;
    std::optional<QJsonObject> discountPayload() const;

    // Position of the line with that identity, or -1.
    int cartLineIndex(const CartLine &line) const;
    // Stores the line under a fresh identity (append when index is -1); returns its position.
    int storeCartLine(int index, CartLine line);
    void revealCartLine(std::optional<int> index);
    void ensureCartLookupMaps() const;
    static bool isSimpleCartLine(const CartLine &line);
    // The QML readers of the totals: 0 instead of a failure.
    double cartTotalShown() const;
    double cartAmountDueShown() const;
    void dropItemsViewCache() const;
    // The totals of these lines sold with this order type and discount: the
    // cart, the ticket and an offline sale's sold total all come from here,
    // so a total kept with a queued sale matches what the screen showed.
    OrderTotalsPreview linesTotalsPreview(const QList<CartLine> &lines, const QString &orderType,
                                          const std::optional<CartDiscount> &discount) const;
    static double subtotalOf(const QList<CartLine> &lines);
    OrderTotalsPreview totalsPreviewFor(const QList<CartLine> &lines, const QString &orderType, double subtotal,
                                        double discount) const;

    // A line's display entry and totals line map, kept per line identity so a
    // change rebuilds only the lines it touched.
    struct CartLineJson
    {
        qint64 itemId = 0;
        qint64 quantity = 0;
        QJsonObject displayItem;
        QJsonObject totalsLine;
    };
    CartLineJson cartLineJson(const CartLine &line) const;

    // One request of the server's display mirror, with its data taken when it was asked for.
    struct DisplayMirrorRequest
    {
        bool clear = false;
        qint64 branchId = 0;
        QJsonObject cart;
        QString serverUrl;
        QString token;
        QString terminalCode;
    };
    // Mirror requests go out one after another, in the order asked for.
    QCoro::Task<void> sendDisplayMirror(DisplayMirrorRequest request);
    struct DisplayMirrorQueue;
    std::shared_ptr<DisplayMirrorQueue> m_displayMirror;

    // The item store of flatItems(), with its pre-lowered search texts and
    // barcode keys, built on first use.
    struct CatalogIndex;
    CatalogIndex &catalog() const;
    const CatalogIndex &catalogSearchIndex() const;
    const CatalogIndex &catalogBarcodeIndex() const;

    // Fields.
    std::optional<qint64> m_selectedCategoryId;
    QString m_searchQuery;
    mutable MenuItemView m_popularItemsCache;
    mutable qint64 m_popularItemsGeneration = -1;
    struct ItemsViewKey
    {
        QString query;
        std::optional<qint64> category;
        qint64 generation = -1;
    };
    mutable MenuItemView m_itemsToDisplayCache;
    mutable std::optional<ItemsViewKey> m_itemsToDisplayKey;
    mutable std::shared_ptr<CatalogIndex> m_catalogIndex;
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
    bool m_openOrderHeld = false;
    std::optional<QString> m_localHeldUuid;
    std::optional<QString> m_ticketLabel;
    std::optional<QString> m_parkedPaymentStatus;
    std::optional<QString> m_openOrderNumber;
    std::optional<int> m_guestCount;
    std::optional<QJsonObject> m_tablesPayload;
    double m_amountPaid = 0.0;
    // A ticket stays with the location it was built at: a switch sets it aside
    // and a switch back brings it again, never priced by another branch. A
    // default one is an empty ticket.
    struct TicketAside
    {
        QList<CartLine> cart;
        QList<CartLine> waiterSentLines;
        QString selectedPaymentMethod = QStringLiteral("cash");
        std::optional<qint64> tableId;
        std::optional<QString> tableName;
        std::optional<qint64> customerId;
        std::optional<QString> customerName;
        std::optional<QString> orderNotes;
        std::optional<CartDiscount> discount;
        std::optional<qint64> openOrderId;
        bool openOrderHeld = false;
        std::optional<QString> localHeldUuid;
        std::optional<QString> ticketLabel;
        std::optional<QString> parkedPaymentStatus;
        std::optional<QString> openOrderNumber;
        std::optional<int> guestCount;
        double amountPaid = 0.0;
    };
    std::map<std::pair<qint64, qint64>, TicketAside> m_ticketsAside; // by restaurant and branch
    void keepTicketWithItsLocation(const PosSession &from, const PosSession &to);
    // Trades the ticket on the register for that one, field by field.
    void swapTicket(TicketAside &other);
    QList<CartPriceChange> m_untoldPriceChanges;
    int m_cartRevision = 0;
    int m_cartRevealRevision = 0;
    std::optional<int> m_cartRevealIndex;
    mutable bool m_cartLookupStale = true;
    mutable QHash<qint64, qint64> m_cartQtyByMenuItemId;
    mutable QHash<qint64, CartLine> m_simpleCartLineByMenuItemId;
    mutable QHash<quint64, CartLineJson> m_cartLineJson;
    quint64 m_lastCartIdentity = 0;
    QTimer m_displaySyncTimer;
    bool m_displaySyncTimerWired = false;
    // --- end of catalog, cart, totals and customer-display sync (cart) ---

    // --- placing and paying orders, offline sale, held tickets (orders) ---
public:
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString placedNotice READ placedNoticeText NOTIFY changed)
    Q_PROPERTY(QString ticketLabel READ ticketLabelText NOTIFY changed)
    Q_PROPERTY(bool parkedIsPartial READ parkedIsPartial NOTIFY changed)

    bool busy() const { return m_busy; }
    const std::optional<QString> &placedNotice() const { return m_placedNotice; }
    QString placedNoticeText() const { return m_placedNotice.value_or(QString()); }
    QString ticketLabelText() const { return m_ticketLabel.value_or(QString()); }
    // Ids of orders placed on this register, oldest first.
    const QList<qint64> &selfPlacedOrderIds() const { return m_selfPlacedOrderIds; }
    bool isSelfPlacedOrder(qint64 orderId) const { return m_selfPlacedOrderIds.contains(orderId); }
    void registerSelfPlacedOrder(qint64 orderId);
    // A new order this device sent to the kitchen in waiter mode: the poll
    // that finds it raises no "New order" banner here. Unlike a self-placed
    // order, its later rounds (another waiter's) are still printed here.
    void noteSentFromHere(qint64 orderId);
    bool wasSentFromHere(qint64 orderId) const { return m_sentHereOrderIds.contains(orderId); }
    // This register's terminal and open shift, sent with a payment on an existing order.
    PosPaymentTill paymentTill() const;
    // unpaid: the order stays open to be paid later, and the notice says so.
    void showCashierPlacedNotice(std::optional<qint64> orderId, const QString &label, bool unpaid = false);

    // "method", "cash_tendered" when given, "tip" when above 0.
    static QJsonObject registerPaymentMap(const QString &method, std::optional<double> cashTendered = std::nullopt,
                                          std::optional<double> tip = std::nullopt);
    // The methods a sale may be queued offline with (never a QR method).
    static bool isOfflineCapableMethod(const QString &method);

    // Places the cart as a paid order: a new server order, a payment of the
    // server order open in the cart, the settling of the locally held ticket
    // open in the cart, or a sale queued offline. Refused while busy.
    // Failures reach the caller with the cart untouched.
    QCoro::Task<PlacedPosOrder> submitOrder(bool allowOffline, QString method,
                                            std::optional<double> cashTendered = std::nullopt,
                                            std::optional<double> tip = std::nullopt);
    qint64 pendingOrderCount() const;
    // Why the server refused the latest queued sale it refused, for people; empty when none.
    QString offlineSyncError() const;
    // One run of the offline synchroniser, failed sales included.
    QCoro::Task<void> syncPendingOrders();

    // Held tickets. Failures reach the caller; the cart is then unchanged.
    QCoro::Task<PlacedPosOrder> parkCurrentTicket();
    QCoro::Task<void> resumeHeldOrder(std::optional<QString> localUuid, std::optional<qint64> orderId);
    QCoro::Task<void> discardHeldOrder(std::optional<QString> localUuid, std::optional<qint64> orderId);
    QCoro::Task<PlacedPosOrder> settleLocalHeldOrder(QString localUuid, QJsonObject registerPayment);
    QJsonObject parkedPaymentSnapshot() const;
    bool parkedIsPartial() const;
    QCoro::Task<void> syncParkedOpenOrder();
    // A ticket held on this device after its hold got no reply becomes the
    // server's copy once the server answers (one ticket, not two); the ticket
    // open in the cart is left to its own hold or payment.
    // fresh: a look under way is waited for and then made once more.
    QCoro::Task<void> adoptHeldServerCopies(bool fresh = false);

private:
    // The body of submitOrder, under its busy hold.
    QCoro::Task<PlacedPosOrder> placeCart(bool offlineCapable, QString method, std::optional<double> cashTendered,
                                          std::optional<double> tip);
    // Holds busy for the life of one piece of work; clearing it notifies.
    class BusyHold
    {
    public:
        explicit BusyHold(PosController *controller);
        ~BusyHold();
        BusyHold(const BusyHold &) = delete;
        BusyHold &operator=(const BusyHold &) = delete;

    private:
        QPointer<PosController> m_controller;
    };

    // Whether a failed attempt may become a sale queued offline.
    bool canQueueOffline(const std::exception_ptr &error) const;
    // The server was not reached: decided by the transport, never by a message.
    static bool isNetworkError(const class PosApiException &error);
    static bool isRawNetworkFailure(const std::exception_ptr &error);
    // isNetworkError for the client's own failures, isRawNetworkFailure for the rest.
    static bool isNetworkFailure(const std::exception_ptr &error);

    // The cart as an order body.
    struct PosOrderInput cartOrderInput(const QJsonObject &registerPayment, const QString &idempotencyKey) const;
    // The cart's terminal, table, customer, notes and discount.
    struct OfflineOrderExtras cartOrderExtras() const;
    static struct PosOrderInput orderInputFor(const QList<CartLine> &lines, const QString &orderType,
                                              const struct OfflineOrderExtras &extras,
                                              const QJsonObject &registerPayment, const QString &idempotencyKey);
    struct LocalHeldOrderExtras heldTicketExtras() const;
    // The ticket as its payment started: what is sent, queued and printed,
    // whatever happens to the cart while the reply is awaited.
    struct ChargedTicket;
    ChargedTicket chargedTicket() const;
    QCoro::Task<PendingOrder> queueChargedTicket(PosSession session, const ChargedTicket &ticket,
                                                 QJsonObject registerPayment, std::optional<QString> idempotencyKey);
    // Configures the synchroniser with the session, then queues the sale.
    QCoro::Task<PendingOrder> queueOfflineSale(PosSession session, QList<CartLine> lines, QString orderType,
                                               QJsonObject registerPayment, struct OfflineOrderExtras extras,
                                               std::optional<QString> idempotencyKey);
    PlacedPosOrder finishOfflineSale(const PendingOrder &order, bool clearOpenCart = true);
    static PlacedPosOrder placedFromPending(const PendingOrder &order);
    // Teaches the offline token counter a token seen online; never throws.
    QCoro::Task<void> rememberOnlineToken(PosSession session, QJsonValue token);
    QCoro::Task<PlacedPosOrder> settleLocalHeldTicket(bool offlineCapable, QString localUuid,
                                                      QJsonObject registerPayment, PosSession session,
                                                      ChargedTicket ticket);
    // Places a locally held ticket online under its uuid and retires it; none
    // when the server was not reached and the sale may still be queued.
    QCoro::Task<std::optional<PlacedPosOrder>> placeHeldTicketOnline(PosSession session, struct PosOrderInput input,
                                                                     QString localUuid, bool offlineCapable);
    void clearPlacedNotice();

    // sentUnder: the key of a hold whose reply was lost; the ticket keeps it as its uuid.
    QCoro::Task<struct LocalHeldOrder> parkLocalTicket(qint64 branchId, std::optional<QString> sentUnder = std::nullopt);
    // Parks under the input's key; sentBefore: the server may hold a copy
    // already, which then takes the input's lines.
    QCoro::Task<PlacedPosOrder> holdOnServer(PosSession session, struct PosOrderInput input, bool sentBefore);
    // A ticket held on this device as an order body, from its stored lines and fields.
    struct PosOrderInput heldTicketInput(const QJsonObject &payload, const QString &key) const;
    static QString heldPayloadType(const QJsonObject &payload);
    struct OfflineOrderExtras heldPayloadExtras(const QJsonObject &payload) const;
    QList<CartLine> waiterParkPayloadCart() const;
    void applyResumeCartAndForm(const QList<QJsonObject> &rows, const QJsonValue &discount,
                                const QJsonObject &form);
    CartLine cartLineFromResumePayload(const QJsonObject &row) const;
    // Resume rows completed with the name and unit price of their order line where they lack them.
    static QList<QJsonObject> withOrderLineNames(QList<QJsonObject> rows, const QJsonValue &orderItems);
    // A ticket held on this device, read as the waiter's floor reads an order.
    QJsonObject deviceHeldFloorRow(QJsonObject row) const;
    QCoro::Task<void> resumeLocalHeldOrder(QString localUuid);
    void rememberParkedPayment(const QJsonObject &order);
    void forgetParkedPayment();

    // Fields.
    bool m_busy = false;
    std::optional<PendingOrder> m_lastOfflineSale;
    std::optional<QString> m_placedNotice;
    QTimer m_placedNoticeTimer;
    QList<qint64> m_selfPlacedOrderIds;
    QList<qint64> m_sentHereOrderIds;
    // --- end of placing and paying orders, offline sale, held tickets (orders) ---

    // --- payment-session reaction, held list and counters (counters) ---
public:
    Q_PROPERTY(int heldOrderCount READ heldOrderCount NOTIFY changed)
    Q_PROPERTY(int todayOrderCount READ todayOrderCount NOTIFY changed)
    Q_PROPERTY(bool hasPaymentSessionNotice READ hasPaymentSessionNotice NOTIFY changed)

    int heldOrderCount() const { return m_heldOrderCount; }
    int todayOrderCount() const { return m_todayOrderCount; }
    // Open orders per marketplace provider key.
    const QHash<QString, int> &marketplaceOpenCounts() const { return m_marketplaceOpenCounts; }
    // The last merged held list, only while it was made for the current session.
    std::optional<QList<QJsonObject>> heldRowsCache() const;
    const std::optional<PosSession> &heldRowsSession() const { return m_heldRowsSession; }
    bool isRecountingHeldOrders() const { return m_heldCountRefresh != nullptr; }

    // The toast the register screen shows next, if any.
    const std::optional<QString> &paymentSessionNotice() const { return m_paymentSessionNotice; }
    // What the register must tell the cashier of the queued sales the server
    // booked at another total: one notice naming them all, held until the
    // sync run ends so that a run booking several does not show only the last.
    std::optional<QString> syncNotice() const;
    std::optional<QString> takeSyncNotice();
    bool hasPaymentSessionNotice() const { return m_paymentSessionNotice.has_value(); }

    // Local rows, then (online) open server orders and payment drafts.
    QCoro::Task<QList<QJsonObject>> fetchHeldOrders();
    QCoro::Task<QList<QJsonObject>> fetchLocalHeldOrders();
    // Coalesced: calls during a recount give exactly one more. Never throws.
    QCoro::Task<void> refreshHeldOrderCount();
    std::optional<QString> takePaymentSessionNotice();

    Q_INVOKABLE void requestRefreshHeldOrderCount();

private:
    // A run that later callers join instead of starting another.
    struct HeldCountRecount
    {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;

        struct Awaiter
        {
            std::shared_ptr<HeldCountRecount> recount;
            bool await_ready() const noexcept { return recount->done; }
            void await_suspend(std::coroutine_handle<> waiter) const { recount->waiters.push_back(waiter); }
            void await_resume() const noexcept {}
        };

        void finish()
        {
            done = true;
            const std::vector<std::coroutine_handle<>> resuming = std::exchange(waiters, {});
            for (const std::coroutine_handle<> waiter : resuming)
                waiter.resume();
        }
    };

    void startPaymentSessionMonitoring();
    void stopPaymentSessionMonitoring();
    void onPaymentSessionsChanged();
    // Prints the kitchen ticket and receipt of an order paid while its QR
    // sheet was closed; re-reads the order's session first. Never throws.
    QCoro::Task<void> settleBackgroundPayment(qint64 orderId);
    void cacheHeldRows(const PosSession &session, const QList<QJsonObject> &rows);
    // Never throws.
    QCoro::Task<QList<QJsonObject>> localHeldRows(qint64 branchId);
    QCoro::Task<void> refreshHeldOrderCountNow();
    void resetCountersOnSignOut();

    // Fields.
    int m_heldOrderCount = 0;
    int m_todayOrderCount = 0;
    QHash<QString, int> m_marketplaceOpenCounts;
    std::optional<QString> m_paymentSessionNotice;
    struct BookedOtherSale
    {
        QString sale;
        double taken = 0;
        double booked = 0;
        bool cash = false;
    };
    QList<BookedOtherSale> m_bookedOtherSales; // not yet told
    bool m_relayedSyncing = false;
    QMetaObject::Connection m_paymentSessionsConnection; // false while not listening
    // "<session id>:<status name>" of every state reacted to in this run.
    QSet<QString> m_seenPaymentSessionStates;
    std::optional<QList<QJsonObject>> m_heldRowsCache;
    std::optional<PosSession> m_heldRowsSession;
    std::shared_ptr<HeldCountRecount> m_heldCountRefresh;
    // The look for server copies of tickets held here (held tickets), while it runs.
    std::shared_ptr<HeldCountRecount> m_heldAdoption;
    bool m_heldCountRerun = false;
    // --- end of payment-session reaction, held list and counters (counters) ---

    // --- new-order poll, alert inbox and banners (alerts) ---
public:
    Q_PROPERTY(bool hasRegisterBanner READ hasRegisterBanner NOTIFY changed)
    Q_PROPERTY(QString registerBannerTitle READ registerBannerTitle NOTIFY changed)
    Q_PROPERTY(QString registerBannerBody READ registerBannerBody NOTIFY changed)
    // The banner alert's JSON form; empty without a banner.
    Q_PROPERTY(QVariantMap registerBanner READ registerBannerMap NOTIFY changed)
    Q_PROPERTY(int pendingNewOrderBannerExtraCount READ pendingNewOrderBannerExtraCount NOTIFY changed)
    Q_PROPERTY(int waiterUnreadAlertCount READ waiterUnreadAlertCount NOTIFY changed)
    Q_PROPERTY(int registerBillUnreadCount READ registerBillUnreadCount NOTIFY changed)
    // The inbox alerts' JSON forms, in inbox order.
    Q_PROPERTY(QVariantList waiterAlertList READ waiterAlertList NOTIFY changed)

    // The inbox per branch, and the queue behind the banner, hold at most this many.
    static constexpr int maxWaiterAlerts = PosWaiterAlertsStorage::maxAlerts;
    static constexpr int maxPendingNewOrderBanners = 40;

    // One cycle of each poll; never fail.
    QCoro::Task<void> refreshNewOrderAlerts();
    // In kitchen mode: the new-order cursor starts now, so later orders reach the inbox.
    QCoro::Task<void> takeNewOrderBaselineInKitchen();
    QCoro::Task<void> refreshRegisterBillAlerts(bool silent = false);
    // Back in the foreground: a new-order cycle, and in register mode a silent bill cycle.
    Q_INVOKABLE void refreshAlertsOnResume();

    const QList<WaiterAlert> &waiterAlerts() const { return m_waiterAlerts; }
    bool waiterAlertsLoaded() const { return m_waiterAlertsLoaded; }
    const std::optional<WaiterAlert> &registerBannerAlert() const { return m_registerBannerAlert; }
    const QList<WaiterAlert> &pendingNewOrderBanners() const { return m_pendingNewOrderBanners; }
    bool newOrderBaselineLoaded() const { return m_newOrderBaselineLoaded; }
    std::optional<qint64> lastNewOrderId() const { return m_lastNewOrderId; }
    const QList<QJsonObject> &registerFloorOrders() const { return m_registerFloorOrders; }
    bool registerFloorLoaded() const { return m_registerFloorLoaded; }
    bool isNewOrderPolling() const { return m_newOrderTimer.isActive(); }
    bool isRegisterAlertPolling() const { return m_registerAlertTimer.isActive(); }

    // Hands the banner over and empties the slot, without notifying.
    std::optional<WaiterAlert> takeRegisterBannerAlert();
    // An order-kind banner goes to the inbox and the next queued one shows.
    Q_INVOKABLE void dismissRegisterBannerAlert();
    int pendingNewOrderBannerExtraCount() const;
    int waiterUnreadAlertCount() const;
    // Unread bill-request and order alerts.
    int registerBillUnreadCount() const;
    Q_INVOKABLE void dismissWaiterAlert(const QString &alertId);
    Q_INVOKABLE void markAllWaiterAlertsRead();
    Q_INVOKABLE void clearWaiterAlerts();

    bool hasRegisterBanner() const { return m_registerBannerAlert.has_value(); }
    QString registerBannerTitle() const;
    QString registerBannerBody() const;
    QVariantMap registerBannerMap() const;
    QVariantList waiterAlertList() const;

    // The sound of a new-order batch (or of new payment drafts).
    enum class AlertCue { newOrder, marketplaceOrder };
    // Seams for tests: "now" of the alert ages and ids, and the cue player
    // (by default the process's sound player). Empty restores the default.
    void setAlertClock(std::function<QDateTime()> now) { m_alertClock = std::move(now); }
    void setAlertCuePlayer(std::function<void(AlertCue)> play) { m_alertCuePlayer = std::move(play); }

private:
    // What the new-order poll reads off one order for its alert.
    struct NewOrderAlertFacts
    {
        qint64 orderId = 0;
        QString orderNumber;
        std::optional<QString> source;
        std::optional<QDateTime> createdAt;
        std::optional<QString> externalId;
        std::optional<QString> orderType;
        std::optional<QString> token;
        std::optional<double> total;
    };

    // Inserts into the inbox (no notify); false when an equal recent alert is unread.
    bool pushWaiterAlert(const WaiterAlert &alert, bool persist = true);
    // Takes back the "waiting for checkout" alerts of an order or a table
    // whose bill request is gone; true when one went.
    bool dropBillAlerts(std::optional<qint64> orderId, std::optional<qint64> tableId);
    // Stores the inbox for the session's branch; not awaited by callers.
    void persistWaiterAlerts();
    // Today's payment drafts of other channels; empty on any failure.
    QCoro::Task<QList<QJsonObject>> paymentDraftRows(PosSession session);
    // The newest order id as the server gives it: orders after it are new.
    QCoro::Task<void> loadNewOrderBaseline(PosSession session);
    QCoro::Task<bool> takeNewOrders(PosSession session);
    QCoro::Task<void> lookAtSalesAwaitingPayment(PosSession session);
    QCoro::Task<void> lookAtSomeSalesAwaitingPayment(PosSession session);
    void startNewOrderPolling();
    void stopNewOrderPolling();
    void startRegisterAlertPolling();
    void stopRegisterAlertPolling();
    void resetAlertsOnSignOut();

    // Reads the stored inbox of the session's branch unless it is in memory
    // already, so that no write replaces the stored inbox with a partial one.
    // True when it read the store now.
    bool ensureWaiterAlertsLoaded();
    void commitNewOrderCueToInbox(const WaiterAlert &alert);
    void sortWaiterAlertsPriorityFirst();
    bool shouldSuppressNewOrderCue(const QJsonObject &order, qint64 orderId) const;
    // Placed on this register, or a "pos" order of this device's terminal.
    bool isPlacedHere(const QJsonObject &order, qint64 orderId) const;
    // How this device asks for a kitchen ticket it prints for the kitchen:
    // a register keeps it while no printer is saved, a waiter phone does not.
    KotEnqueueOptions kitchenTicketOptions() const;
    void onOfflineSaleSynced(qint64 serverOrderId, const QString &serverOrderNumber);
    void onOfflineSaleBookedOther(const QString &sale, double taken, double booked, const QString &method);
    bool isDuplicateNewOrderCue(const WaiterAlert &alert) const;
    WaiterAlert buildNewOrderAlert(const NewOrderAlertFacts &facts) const;
    static QString marketplacePartnerLabel(const std::optional<QString> &source);
    void bumpMarketplaceOpenCount(const QString &source);
    QCoro::Task<void> syncPaymentDraftAlerts(PosSession session);
    void detectRegisterBillAlerts(const QList<QJsonObject> &floorOrders);
    // Appends behind the banner, keeping the queue within its bound.
    void queueNewOrderBanner(const WaiterAlert &alert);
    // Unread alerts younger than 10 whole minutes block repeats.
    bool isRecentAlert(const WaiterAlert &alert) const;
    QDateTime alertNow() const;
    void playAlertCue(AlertCue cue);
    void onNewOrderTick();
    void onRegisterAlertTick();

    // Fields.
    QList<WaiterAlert> m_waiterAlerts;
    bool m_waiterAlertsLoaded = false;
    // The branch whose stored inbox m_waiterAlerts is (none: the session's).
    std::optional<qint64> m_waiterAlertsBranchId;
    std::optional<WaiterAlert> m_registerBannerAlert;
    QList<WaiterAlert> m_pendingNewOrderBanners;
    bool m_newOrderBaselineLoaded = false;
    std::optional<qint64> m_lastNewOrderId;
    // Orders after the cursor came while the kitchen was shown: inbox only.
    bool m_newOrdersSeenByKitchen = false;
    bool m_lookingAtSalesAwaitingPayment = false;
    QList<QJsonObject> m_registerFloorOrders;
    bool m_registerFloorLoaded = false;
    QTimer m_newOrderTimer;
    QTimer m_registerAlertTimer;
    std::function<QDateTime()> m_alertClock;
    std::function<void(AlertCue)> m_alertCuePlayer;
    // --- end of new-order poll, alert inbox and banners (alerts) ---

    // --- waiter floor, table sessions and bill requests (floor) ---
public:
    Q_PROPERTY(bool isLoadingFloor READ isLoadingFloor NOTIFY changed)
    Q_PROPERTY(bool hasWaiterSentItems READ hasWaiterSentItems NOTIFY changed)
    Q_PROPERTY(int waiterSentItemCount READ waiterSentItemCount NOTIFY changed)
    Q_PROPERTY(QVariantList waiterTables READ waiterTablesList NOTIFY changed)
    Q_PROPERTY(QVariantList tableAreas READ tableAreasList NOTIFY changed)
    Q_PROPERTY(QVariantList tablesWithoutArea READ tablesWithoutAreaList NOTIFY changed)
    Q_PROPERTY(QVariantList heldOrders READ heldOrdersList NOTIFY changed)
    Q_PROPERTY(QVariantList floorOrders READ floorOrdersList NOTIFY changed)
    Q_PROPERTY(QVariantList billRequestedTableIds READ billRequestedTableIdsList NOTIFY changed)
    Q_PROPERTY(QDateTime floorUpdatedAt READ floorUpdatedAtValue NOTIFY changed) // invalid: never

    // Starts a floor refresh or joins the one in flight (whose silent flag applies).
    QCoro::Task<void> refreshWaiterFloor(bool silent = false);

    const QList<QJsonObject> &waiterTables() const { return m_waiterTables; }
    const QList<QJsonObject> &tableAreas() const { return m_tableAreas; }
    const QList<QJsonObject> &tablesWithoutArea() const { return m_tablesWithoutArea; }
    const QList<QJsonObject> &heldOrders() const { return m_heldOrders; }
    const QList<QJsonObject> &floorOrders() const { return m_floorOrders; }
    // Insertion-ordered, without duplicates.
    const QList<qint64> &billRequestedTableIds() const { return m_billRequestedTableIds; }
    bool isLoadingFloor() const { return m_isLoadingFloor; }
    const std::optional<QDateTime> &floorUpdatedAt() const { return m_floorUpdatedAt; }
    QVariantList waiterTablesList() const;
    QVariantList tableAreasList() const;
    QVariantList tablesWithoutAreaList() const;
    QVariantList heldOrdersList() const;
    QVariantList floorOrdersList() const;
    QVariantList billRequestedTableIdsList() const;
    QDateTime floorUpdatedAtValue() const { return m_floorUpdatedAt.value_or(QDateTime()); }
    Q_INVOKABLE bool isBillRequested(qint64 tableId) const { return m_billRequestedTableIds.contains(tableId); }

    // The table's newest open floor order, else its newest held ticket.
    std::optional<QJsonObject> activeOrderForTable(qint64 tableId) const;
    std::optional<QJsonObject> heldOrderForTable(qint64 tableId) const;

    // Refused (nothing marked) while offline or without a server order on the table.
    QCoro::Task<void> requestBillForTable(qint64 tableId, QString mode, std::optional<QString> note = std::nullopt,
                                          std::optional<QList<qint64>> orderItemIds = std::nullopt,
                                          std::optional<int> parts = std::nullopt);
    QCoro::Task<void> clearBillRequest(qint64 tableId);

    // A fresh dine-in ticket for the table.
    // Lines never sent for this table (and this server ticket, when it has
    // one) stay on the cart; the guests are kept for the table across restarts.
    Q_INVOKABLE void startWaiterTableSession(qint64 tableId, int guests = 2);
    // The guests given at "Open table" for the table, else 2.
    int waiterGuestsFor(qint64 tableId) const;
    // The cart holds lines for this table that the kitchen has not got.
    bool hasUnsentLinesFor(qint64 tableId, std::optional<qint64> orderId) const;
    // Opens a held ticket (local uuid) or a server order so that items can be added.
    QCoro::Task<void> beginWaiterAppendSession(std::optional<qint64> tableId, std::optional<QString> localUuid,
                                               std::optional<qint64> orderId, int guests = 2);
    // Sends the unsent lines (the cart) and queues their KOT; one send at a time.
    QCoro::Task<PlacedPosOrder> sendWaiterKot();
    // The number of items the server marked served.
    QCoro::Task<qint64> markWaiterServed(std::optional<qint64> kitchenTicketId, qint64 orderId);
    QCoro::Task<void> updateWaiterTableStatus(QString status, qint64 tableId);

    bool hasWaiterSentItems() const { return !m_waiterSentLines.isEmpty(); }
    int waiterSentItemCount() const;

    // Never throws; a failure is logged, not shown.
    Q_INVOKABLE void requestRefreshWaiterFloor(bool silent = false);

private:
    // The refresh in flight and everyone waiting for it.
    struct WaiterFloorRefresh;

    QCoro::Task<void> refreshWaiterFloorNow(bool silent);
    // Each fails on its own and leaves its fields as they were.
    QCoro::Task<void> loadTables();
    QCoro::Task<void> loadHeld();
    // True when the floor's orders were read afresh.
    QCoro::Task<bool> loadFloorOrders();
    QCoro::Task<void> recheckClosedShift(bool now);
    // Tells the server of parties seated while it could not be reached.
    QCoro::Task<void> sendUnsentSeats();
    bool hasUnsentSeat(qint64 tableId) const;
    void detectFloorAlerts(const QList<QJsonObject> &orders);
    void reconcileBillRequestsFromServer(qint64 branchId);
    // Tables the server lists as available or cleaning.
    QList<qint64> freedTableIds() const;
    // A stored guest count holds only while its party holds the table.
    void reconcileSeatedGuests(qint64 branchId);
    QCoro::Task<void> beginWaiterAppendLocal(QString localUuid, int guests);
    void startWaiterPolling();
    void stopWaiterPolling();
    void onWaiterTimer();
    // Started without waiting; failures are logged.
    void refreshFloorInBackground(bool silent);
    void resetFloorOnSignOut();

    // Fields.
    QList<QJsonObject> m_waiterTables;
    QList<QJsonObject> m_tableAreas;
    QList<QJsonObject> m_tablesWithoutArea;
    QList<QJsonObject> m_heldOrders;
    QList<QJsonObject> m_floorOrders;
    QList<qint64> m_billRequestedTableIds;
    bool m_isLoadingFloor = false;
    std::optional<QDateTime> m_floorUpdatedAt;
    std::shared_ptr<WaiterFloorRefresh> m_waiterFloorRefresh;
    QTimer m_waiterTimer;
    // --- end of waiter floor, table sessions and bill requests (floor) ---
};

template <typename T>
QCoro::Task<T> PosController::recheckingShift(QCoro::Task<T> call)
{
    const Guard g = guard();
    std::exception_ptr refusal;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
            co_return;
        } else {
            T value = co_await std::move(call);
            co_return value;
        }
    } catch (...) {
        refusal = std::current_exception();
    }
    if (g.valid())
        co_await recheckShiftAfterRefusal(refusal);
    std::rethrow_exception(refusal);
}
