/*
 * Leads the app from start to a usable workspace and back to sign-in. initialize() finds the
 * server address and the stored session and resumes it; if that fails, handleStartFailure() tries
 * the cached menu before giving up. resolvePostBootstrapPhase() then picks the work mode,
 * applyResolvedPhase() sets the phase, and onEnteredReady() starts the polling that the mode
 * needs. Since most of this is asynchronous, the session generation, the start attempt and
 * m_disposed tell resumed work whether it still applies. Listeners learn of new state through
 * changed().
 */
#include "providers/pos_controller.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QDebug>

#include <utility>

#include "config/platform_config.h"
#include "l10n/pos_translation_store.h"
#include "services/customer_display/customer_display_broker.h"
#include "services/customer_display/pos_display_sync.h"
#include "services/offline/bootstrap_cache.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/order_sync_service.h"
#include "services/pos_api.h"
#include "services/pos_device_binding_storage.h"
#include "services/pos_time_limit.h"
#include "services/pos_user_facing_error.h"
#include "services/pos_work_mode_storage.h"
#include "utils/formatting.h"
#include "utils/media_url.h"
#include "utils/pos_errors.h"

QString posAppPhaseName(PosAppPhase phase)
{
    switch (phase) {
    case PosAppPhase::loading: return QStringLiteral("loading");
    case PosAppPhase::setup: return QStringLiteral("setup");
    case PosAppPhase::pairDevice: return QStringLiteral("pairDevice");
    case PosAppPhase::login: return QStringLiteral("login");
    case PosAppPhase::contextPicker: return QStringLiteral("contextPicker");
    case PosAppPhase::modePicker: return QStringLiteral("modePicker");
    case PosAppPhase::terminalPicker: return QStringLiteral("terminalPicker");
    case PosAppPhase::ready: return QStringLiteral("ready");
    case PosAppPhase::locked: return QStringLiteral("locked");
    case PosAppPhase::error: return QStringLiteral("error");
    }
    // Reached only by a value outside the enum, which a cast can produce. Leaving out a default
    // branch lets the compiler warn when a new phase has no name.
    return {};
}

namespace {

// Signed in without a profile: the start was an offline one, on the cached
// rights and menu. The server's first answer after being away brings the
// live ones (the Orders entry among them), as "Refresh menu" would.
bool startedOfflineAndReady(const PosController &controller)
{
    return !controller.isDisposed() && controller.session() && !controller.staffProfile()
        && (controller.phase() == PosAppPhase::ready || controller.phase() == PosAppPhase::locked);
}

} // namespace

PosController::PosController(PosApi *api, ConnectivityService *connectivity, BootstrapCallback onBootstrap,
                             PrintJobCoordinator *printJobs, OrderSyncService *syncService, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_displaySync(std::make_unique<PosDisplaySync>())
    , m_connectivity(connectivity)
    , m_syncService(syncService)
    , m_printJobs(printJobs)
    , m_onBootstrap(std::move(onBootstrap))
{
    // Gives the timers their default intervals before anything can start them.
    setTimings(m_timings);
    m_pairingTimer.setSingleShot(false);
    m_revisionTimer.setSingleShot(false);
    m_newOrderTimer.setSingleShot(false);
    m_registerAlertTimer.setSingleShot(false);
    m_waiterTimer.setSingleShot(false);
    // The timers above repeat until they are stopped. These two fire once per start, and starting
    // one again before it fires begins its delay anew.
    m_displaySyncTimer.setSingleShot(true);
    m_placedNoticeTimer.setSingleShot(true);

    // A timer cannot wait for a coroutine, so the poll runs detached and a failure ends up as the
    // error message.
    connect(&m_pairingTimer, &QTimer::timeout, this, [this] { runDetached(pollPairingOnce()); });
    if (m_connectivity)
        connect(m_connectivity, &ConnectivityService::statusChanged, this,
                [this, wasOffline = false](ConnectionStatus status) mutable {
                    // isOffline() and isOnline() read the service directly, so listeners must be
                    // told of every status change.
                    emit changed();
                    if (status == ConnectionStatus::online)
                        completeDeferredReadyEntry();
                    // wasOffline is the lambda's own memory. Going offline sets it and the next
                    // online takes it back, so offline, online, online leads to at most one
                    // refresh. Other statuses in between leave it set. It is used up even when the
                    // start was not an offline one.
                    if (status == ConnectionStatus::offline)
                        wasOffline = true;
                    else if (status == ConnectionStatus::online && std::exchange(wasOffline, false)
                             && startedOfflineAndReady(*this))
                        runDetached(refreshBootstrap());
                });
    if (m_syncService) {
        // Every run ends with fresh counts, whoever started it (the timer
        // included): the header's badge follows them.
        connect(m_syncService, &OrderSyncService::changed, this, [this] {
            const std::pair<qint64, qint64> counts{m_syncService->pendingCount(), m_syncService->failedCount()};
            // exchange() stores the new counts and hands back the old ones, so this is true only
            // when a number moved. Without it each signal of a running sync would redraw the
            // listeners.
            const bool countsMoved = std::exchange(m_relayedSyncCounts, counts) != counts;
            // The end of a run releases the notice of the sales it booked otherwise.
            const bool runEnded = std::exchange(m_relayedSyncing, m_syncService->isSyncing())
                                  && !m_relayedSyncing && !m_bookedOtherSales.isEmpty();
            if (countsMoved || runEnded)
                emit changed();
        });
        connect(m_syncService, &OrderSyncService::orderSynced, this,
                [this](const QString &, qint64 serverOrderId, const QString &serverOrderNumber) {
                    onOfflineSaleSynced(serverOrderId, serverOrderNumber);
                });
        connect(m_syncService, &OrderSyncService::bookedAtOtherTotal, this,
                [this](const QString &, const QString &sale, double taken, double booked, const QString &method) {
                    onOfflineSaleBookedOther(sale, taken, booked, method);
                });
    }
}

void PosController::onOfflineSaleBookedOther(const QString &sale, double taken, double booked, const QString &method)
{
    // Whether the sale was paid in cash is settled here by an exact comparison. It decides later
    // whether the text mentions the drawer.
    m_bookedOtherSales.append({sale, taken, booked, method == u"cash"});
    notify();
}

// Builds the text from the collected sales without removing them, so it can be read repeatedly;
// takeSyncNotice() does the removing.
std::optional<QString> PosController::syncNotice() const
{
    // Held back while a sync runs, so several sales of one run are told in one message instead of
    // one after another.
    if (m_bookedOtherSales.isEmpty() || (m_syncService && m_syncService->isSyncing()))
        return std::nullopt;
    // Without a bootstrap the restaurant's currency is unknown, and the amounts are shown in USD.
    const QString currency = m_bootstrap ? m_bootstrap->restaurant.defaultCurrency : QStringLiteral("USD");
    const auto valuesOf = [&currency](const BookedOtherSale &entry) {
        return QMap<QString, QString>{{QStringLiteral("sale"), entry.sale},
                                      {QStringLiteral("booked"), formatMoney(currency, entry.booked)},
                                      {QStringLiteral("taken"), formatMoney(currency, entry.taken)}};
    };
    if (m_bookedOtherSales.size() == 1) {
        const BookedOtherSale &only = m_bookedOtherSales.constFirst();
        if (only.cash)
            return PosTranslationStore::text(QStringLiteral("offlineSyncBookedOtherCash"),
                                             QStringLiteral("The server booked offline sale {sale} at {booked}, not "
                                                            "the {taken} taken in cash. The close card counts the "
                                                            "{taken} in the drawer."),
                                             valuesOf(only));
        return PosTranslationStore::text(QStringLiteral("offlineSyncBookedOther"),
                                         QStringLiteral("The server booked offline sale {sale} at {booked}, not the "
                                                        "{taken} taken. Check the order in Orders."),
                                         valuesOf(only));
    }
    QStringList sales;
    // One cash sale among several is enough for the closing words about the drawer. With one card
    // and one cash sale the count is 2, the two items are joined by a semicolon, and the cash
    // variant is chosen although one item is not cash.
    bool anyCash = false;
    for (const BookedOtherSale &entry : m_bookedOtherSales) {
        anyCash = anyCash || entry.cash;
        sales.append(entry.cash ? PosTranslationStore::text(QStringLiteral("offlineSyncBookedOtherItemCash"),
                                                            QStringLiteral("{sale} at {booked}, not {taken} in cash"),
                                                            valuesOf(entry))
                                : PosTranslationStore::text(QStringLiteral("offlineSyncBookedOtherItem"),
                                                            QStringLiteral("{sale} at {booked}, not {taken}"),
                                                            valuesOf(entry)));
    }
    const QMap<QString, QString> values{{QStringLiteral("count"), QString::number(m_bookedOtherSales.size())},
                                        {QStringLiteral("sales"), sales.join(QStringLiteral("; "))}};
    return anyCash ? PosTranslationStore::text(QStringLiteral("offlineSyncBookedOtherSeveralCash"),
                                               QStringLiteral("The server booked {count} offline sales at other "
                                                              "totals than were taken: {sales}. Check them in Orders; "
                                                              "the close card counts the cash taken in the drawer."),
                                               values)
                   : PosTranslationStore::text(QStringLiteral("offlineSyncBookedOtherSeveral"),
                                               QStringLiteral("The server booked {count} offline sales at other "
                                                              "totals than were taken: {sales}. Check them in Orders."),
                                               values);
}

std::optional<QString> PosController::takeSyncNotice()
{
    std::optional<QString> notice = syncNotice();
    // Cleared only when a text was really given. A call during a sync gets nothing and must not
    // lose the sales collected so far.
    if (notice)
        m_bookedOtherSales.clear();
    return notice;
}

void PosController::onOfflineSaleSynced(qint64 serverOrderId, const QString &serverOrderNumber)
{
    // The kitchen had this sale's ticket from local data (or has it kept as
    // a failed job that prints when the printer answers): the server's
    // number must not bring a second one.
    registerSelfPlacedOrder(serverOrderId);
    if (m_printJobs)
        m_printJobs->markKitchenTicketSent(serverOrderId, serverOrderNumber);
}

PosController::~PosController()
{
    // A QPointer to this object turns null only in the QObject destructor, after the members here
    // are gone. A coroutine resumed in between sees the flag and the raised generation instead.
    m_disposed = true;
    ++m_sessionGeneration;
}

void PosController::setTimings(const PosControllerTimings &timings)
{
    // The constructor passes m_timings itself, so this may be a self-assignment and has to stay
    // harmless.
    m_timings = timings;
    // Setting the interval of a running QTimer restarts it, so new timings take effect without
    // stopping the polls.
    m_pairingTimer.setInterval(timings.pairingPoll);
    m_revisionTimer.setInterval(timings.revisionPoll);
    m_newOrderTimer.setInterval(timings.newOrderPoll);
    m_registerAlertTimer.setInterval(timings.registerAlertPoll);
    m_waiterTimer.setInterval(timings.waiterPoll);
    m_displaySyncTimer.setInterval(timings.displaySyncDebounce);
    m_placedNoticeTimer.setInterval(timings.placedNotice);
}

// --- Derived texts ---

QString PosController::userName() const
{
    // The session's own name comes first because it is there after an offline start too, when no
    // profile has been loaded.
    if (m_session && m_session->userName)
        return *m_session->userName;
    return m_staffProfile ? m_staffProfile->user.name : QString();
}

QString PosController::userEmail() const
{
    if (m_session && m_session->userEmail)
        return *m_session->userEmail;
    return m_staffProfile ? m_staffProfile->user.email : QString();
}

QString PosController::restaurantName() const
{
    if (m_bootstrap)
        return m_bootstrap->restaurant.name;
    // Before the bootstrap arrives, the name can still be found in the profile's list by the
    // session's restaurant id.
    if (m_session && m_staffProfile) {
        if (const auto option = m_staffProfile->restaurantOption(m_session->restaurantId))
            return option->name;
    }
    return {};
}

QString PosController::branchName() const
{
    if (m_bootstrap)
        return m_bootstrap->branch.name;
    if (m_session && m_staffProfile) {
        if (const auto option = m_staffProfile->restaurantOption(m_session->restaurantId)) {
            // Branches are searched within the session's restaurant only. No match falls through
            // to an empty name.
            for (const StaffBranchOption &branch : option->branches) {
                if (branch.id == m_session->branchId)
                    return branch.name;
            }
        }
    }
    return {};
}

QString PosController::boundRestaurantName() const
{
    return m_deviceBinding ? m_deviceBinding->restaurantName.value_or(QString()) : QString();
}

QString PosController::boundBranchName() const
{
    return m_deviceBinding ? m_deviceBinding->branchName.value_or(QString()) : QString();
}

QString PosController::boundTerminalName() const
{
    return m_deviceBinding ? m_deviceBinding->terminalName.value_or(QString()) : QString();
}

int PosController::loginRetryAfterSeconds() const
{
    // Here -1 means that no wait is set, which keeps 0 free as a real value.
    return m_loginRetryAfter ? int(m_loginRetryAfter->count()) : -1;
}

bool PosController::isOffline() const
{
    // Not the opposite of isOnline(): without a connectivity service, or with a status that is
    // neither of the two, both are false.
    return m_connectivity && m_connectivity->status() == ConnectionStatus::offline;
}

bool PosController::isOnline() const
{
    return m_connectivity && m_connectivity->status() == ConnectionStatus::online;
}

QString PosController::workModeName() const
{
    return m_workMode ? posWorkModeName(*m_workMode) : QString();
}

// --- Helpers ---

void PosController::replaceSession(std::optional<PosSession> session)
{
    // The old session is taken out in the same step because keepTicketWithItsLocation() needs both
    // the old and the new one.
    const std::optional<PosSession> before = std::exchange(m_session, std::move(session));
    // Raised for every replacement, even by an equal session, so work begun under the previous one
    // can see that it is out of date.
    ++m_sessionGeneration;
    // Tickets set aside belong to the signed-in session and go with it.
    if (!m_session)
        m_ticketsAside.clear();
    else if (before)
        keepTicketWithItsLocation(*before, *m_session);
}

QCoro::Task<void> PosController::storeSession(PosSession session)
{
    // A failed write is only logged. The session in memory is not affected, so work goes on, but
    // the next start may not find it.
    try {
        co_await m_storage.saveSession(std::move(session));
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController storeSession failed:" << error.what();
    }
}

// Throws instead of handing out a null client, so a caller in a guarded task ends with an error
// text rather than a crash.
PosApi &PosController::api() const
{
    if (!m_api)
        throw PosStateError(QStringLiteral("The server client is gone."));
    return *m_api;
}

void PosController::notify()
{
    // Work that finishes after dispose() may still call this, and then nobody is told.
    if (!m_disposed)
        emit changed();
}

void PosController::setErrorFrom(const std::exception_ptr &failure)
{
    m_errorMessage = posUserFacingError(failure);
}

// The common gate for polls. An unknown connection state does not hold them back, since
// isOffline() is true only for a reported outage.
bool PosController::pollerMayRun(bool needsSession) const
{
    if (m_disposed)
        return false;
    if (needsSession && !m_session)
        return false;
    if (isOffline())
        return false;
    return !PosApi::isRateLimited();
}

// Nobody waits for a detached task, so an exception in it would vanish; here it becomes the error
// message. Pointer and task are parameters taken by value, which keeps both in the coroutine frame
// until the task ends, even if the controller goes first.
template <typename T>
QCoro::Task<void> PosController::runGuarded(QPointer<PosController> self, QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        if (self && !self->m_disposed) {
            self->setErrorFrom(std::current_exception());
            self->notify();
        }
    }
}

void PosController::runDetached(QCoro::Task<void> task)
{
    // Dropping the task leaves it running; it frees itself when done.
    runGuarded(QPointer<PosController>(this), std::move(task));
}

void PosController::runDetached(QCoro::Task<bool> task)
{
    // The bool answer is dropped; only an exception is reported.
    runGuarded(QPointer<PosController>(this), std::move(task));
}

// --- Server address ---

QString PosController::resolveServerUrl() const
{
    const std::optional<QString> stored = m_storage.getServerUrl();
    // A stored address made of spaces counts as none and gives way to the platform's own.
    const QString address = stored && !stored->trimmed().isEmpty() ? *stored : PlatformConfig::platformUrl();
    return PlatformConfig::normalizeServerUrl(address.trimmed());
}

bool PosController::sameServerUrl(const QString &a, const QString &b)
{
    // Case, outer spaces and any number of trailing slashes do not count, so "HOST//" equals
    // "host". The port and the path still do.
    const auto normalised = [](const QString &address) {
        QString text = address.trimmed().toLower();
        while (text.endsWith(u'/'))
            text.chop(1);
        return text;
    };
    return normalised(a) == normalised(b);
}

void PosController::stampCacheOwner(QJsonObject &data, const PosSession &session)
{
    data.insert(cacheServerKey, session.serverUrl);
    // An unknown staff member is stored as JSON null. cacheBelongsTo() expects a number there, so
    // such a cache matches nobody.
    data.insert(cacheUserKey, session.userId ? QJsonValue(*session.userId) : QJsonValue());
}

bool PosController::cacheBelongsTo(const QJsonObject &data, const PosSession &session)
{
    const QJsonValue server = data.value(cacheServerKey);
    const QJsonValue user = data.value(cacheUserKey);
    // The server is compared as well as the staff id, because two servers may use the same id for
    // different people.
    if (!server.isString() || !sameServerUrl(server.toString(), session.serverUrl))
        return false;
    // Without a known staff member on either side nobody can be matched.
    if (!session.userId || !user.isDouble())
        return false;
    // JSON numbers are read as double, which holds whole ids exactly up to 2^53.
    return qint64(user.toDouble()) == *session.userId;
}

// --- Start ---

QCoro::Task<void> PosController::initialize()
{
    if (m_disposed)
        co_return;
    QPointer<PosController> self(this);
    // A second call, such as a retry, raises the counter and so takes over from the first.
    // superseded() is asked after each wait below, and the older run leaves without touching phase
    // or session.
    const quint64 attempt = ++m_startAttempt;
    const auto superseded = [&self, attempt] {
        return !self || self->m_disposed || self->m_startAttempt != attempt;
    };
    // Work of an earlier start (a resume that outlived its limit) gives way.
    abandonSessionWork();

    setPhase(PosAppPhase::loading);
    clearError();
    notify();

    std::exception_ptr failure;
    bool resuming = false;
    try {
        const QString address = resolveServerUrl();
        // An empty address becomes no value at all, which leads to the setup phase below.
        m_serverUrl = address.isEmpty() ? std::nullopt : std::optional<QString>(address);
        if (m_connectivity && m_serverUrl)
            m_connectivity->updateServerUrl(*m_serverUrl);
        m_deviceBinding = PosDeviceBindingStorage::read();

        if (!m_serverUrl) {
            setPhase(PosAppPhase::setup);
            notify();
            co_return;
        }

        std::optional<PosSession> stored = co_await m_storage.getSession();
        if (superseded())
            co_return;
        // A session of another server is useless here. It is removed from storage together with
        // the translations held in memory, which came with the old server.
        if (stored && !sameServerUrl(stored->serverUrl, *m_serverUrl)) {
            co_await m_storage.clearSession();
            if (superseded())
                co_return;
            stored.reset();
            PosTranslationStore::instance().clear();
        }
        replaceSession(stored);
        if (!m_session) {
            setPhase(PosAppPhase::login);
            notify();
            co_return;
        }
        // Kept from the last run: printer setup was offered after its sign-in.
        m_printerSetupClaimed = true;

        // The sync service gets the session before the resume, so it has it even when the resume
        // fails and the app starts from the cache.
        if (m_syncService)
            m_syncService->configure(m_session);

        // Set just before the server is asked. handleStartFailure() can thus tell a failed resume
        // from a failure while reading local data.
        resuming = true;
        QCoro::Task<void> resume = posWithTimeLimit(resumeSession(), m_timings.resumeLimit,
                                                    QStringLiteral("The server did not answer in time."));
        co_await std::move(resume);
    } catch (...) {
        // Handling the failure needs co_await, which C++ forbids in a catch block, so it is kept
        // and dealt with below.
        failure = std::current_exception();
    }
    if (superseded())
        co_return;
    if (failure) {
        // A resume still running in the background must not act any more.
        abandonSessionWork();
        co_await handleStartFailure(failure, resuming);
        if (superseded())
            co_return;
    }
    notify();
}

// Sorts a failed start into four ends: sign-in for a rejected session, an offline start from the
// cache, the error phase with the session kept, or sign-in with the session given up.
QCoro::Task<void> PosController::handleStartFailure(std::exception_ptr failure, bool resuming)
{
    QPointer<PosController> self(this);
    std::optional<int> status;
    bool serverFailure = false;
    // Rethrown to find its type. Only a PosApiException can carry a status; every other failure
    // leaves serverFailure false.
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        serverFailure = true;
        status = error.statusCode();
    } catch (...) {
    }

    // Tested before the cache is tried, because a session the server has rejected must not open
    // the register on cached rights.
    if (serverFailure && status == 401) {
        co_await m_storage.clearSession();
        if (!self)
            co_return;
        replaceSession(std::nullopt);
        setPhase(PosAppPhase::login);
        setError(PosTranslationStore::text(QStringLiteral("authSessionExpired"),
                                           QStringLiteral("Session expired. Please sign in again.")));
        co_return;
    }

    const bool started = co_await tryOfflineRecovery();
    if (!self || started)
        co_return;

    // A server that answered keeps the session for Retry; a resume that got no
    // usable answer in time (or an unreadable one) gives it up.
    if (serverFailure || !resuming || !m_session) {
        setPhase(PosAppPhase::error);
        setErrorFrom(failure);
        co_return;
    }
    // Storage is cleared before the session in memory, so the next start does not repeat the same
    // failing resume.
    co_await m_storage.clearSession();
    if (!self)
        co_return;
    replaceSession(std::nullopt);
    setPhase(PosAppPhase::login);
}

void PosController::releaseFreedMemory()
{
#ifdef __GLIBC__
    // Reading or caching a large menu leaves tens of MB of freed buffers with
    // the allocator; a register kept running for days gives them back.
    malloc_trim(0);
#endif
}

QCoro::Task<bool> PosController::tryOfflineRecovery()
{
    // Taken before the wait. If the session is replaced while the cache is read, the guard is no
    // longer valid and no phase is set from the old data.
    const Guard g = guard();
    try {
        const bool loaded = co_await loadCachedBootstrap();
        if (!loaded || !g.valid())
            co_return false;
        releaseFreedMemory();
        // The flag marks this as a resume, so entering ready does not ask for a PIN to be set.
        co_await applyResolvedPhase(resolvePostBootstrapPhase(), true);
        // True says that the cached data settled the phase, not that the register is ready: it may
        // also be a picker or the error phase. The caller then leaves phase and message alone.
        co_return true;
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController offline start failed:" << error.what();
    }
    co_return false;
}

QCoro::Task<void> PosController::notifyBootstrapChanged()
{
    // The listener is optional, and whatever it throws is logged and goes no further, so its
    // trouble cannot undo a sign-in or a start.
    if (!m_onBootstrap)
        co_return;
    try {
        QCoro::Task<void> task = m_onBootstrap(m_bootstrap);
        co_await std::move(task);
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController bootstrap listener failed:" << error.what();
    } catch (...) {
        qWarning() << "PosController bootstrap listener failed";
    }
}

// --- Phase after a bootstrap ---

namespace {

QString workModeLabel(PosWorkMode mode)
{
    switch (mode) {
    case PosWorkMode::register_: return QStringLiteral("Register POS");
    case PosWorkMode::waiter: return QStringLiteral("Waiter / Captain");
    case PosWorkMode::kitchen: return QStringLiteral("Kitchen Display");
    }
    return {};
}

} // namespace

// Does more than answer: it may set m_workMode, write or clear the stored choice of the branch and
// set the error message. It must run after the rights are known, as each choice is measured
// against them.
PosAppPhase PosController::resolvePostBootstrapPhase()
{
    if (!m_session)
        return PosAppPhase::login;
    const qint64 branchId = m_session->branchId;

    if (!m_workMode) {
        // Someone with none of the three workspaces but with admin access or the right to view
        // reports is sent to the mode picker rather than turned away with an error.
        if (!canUseRegister() && !canUseCaptain() && !canUseKitchen()) {
            if (staffAdminCapabilities().canAccessAdmin || hasStaffPermission(QStringLiteral("view_reports"))) {
                m_workMode.reset();
                return PosAppPhase::modePicker;
            }
            setError(QStringLiteral("Your account does not have Register, Captain, or Kitchen access."));
            return PosAppPhase::error;
        }
        // The choice is stored per branch. Rights may have been taken away since, so a choice no
        // longer allowed is deleted and treated as if none had been made.
        std::optional<PosWorkMode> stored = PosWorkModeStorage::read(branchId);
        if (stored && !isWorkModeAllowed(*stored)) {
            PosWorkModeStorage::clear(branchId);
            stored.reset();
        }
        if (!stored) {
            QList<PosWorkMode> allowed;
            for (PosWorkMode mode : {PosWorkMode::register_, PosWorkMode::waiter, PosWorkMode::kitchen}) {
                if (isWorkModeAllowed(mode))
                    allowed.append(mode);
            }
            // A single permitted mode is taken without asking: with kitchen alone, kitchen is set
            // and stored. With register and waiter there are two, and the picker opens. An empty
            // list leads there as well.
            if (allowed.size() != 1) {
                m_workMode.reset();
                return PosAppPhase::modePicker;
            }
            m_workMode = allowed.first();
            PosWorkModeStorage::write(branchId, *m_workMode);
        } else {
            m_workMode = stored;
        }
    } else if (!isWorkModeAllowed(*m_workMode)) {
        // The text names the current mode, so it has to be built before m_workMode is reset below.
        setError(workModeLabel(*m_workMode)
                 + QStringLiteral(" access is not available for this location. Choose another permitted "
                                  "workspace or ask an owner to check your permissions."));
        m_workMode.reset();
        PosWorkModeStorage::clear(branchId);
        return PosAppPhase::modePicker;
    } else {
        // Written even though the mode is unchanged, because the branch may not be. A mode carried
        // over to another branch is stored for that one too.
        PosWorkModeStorage::write(branchId, *m_workMode);
    }
    return resolveWorkModePhase();
}

// Kitchen and waiter have entries of their own; only the register goes on to the choice of a
// terminal.
PosAppPhase PosController::resolveWorkModePhase()
{
    if (!m_workMode)
        return PosAppPhase::modePicker;
    switch (*m_workMode) {
    case PosWorkMode::kitchen:
        return enterKitchenReadyPhase();
    case PosWorkMode::waiter:
        return enterWaiterReadyPhase();
    case PosWorkMode::register_:
        break;
    }
    return resolveTerminalPhase();
}

QCoro::Task<void> PosController::applyResolvedPhase(PosAppPhase phase, bool fromResume)
{
    // A register locked when the app stopped opens locked; the unlock enters
    // ready. A guest page open now has stored the lock for the next start.
    if (phase == PosAppPhase::ready && m_guestPages == 0 && m_storage.getRegisterLocked()) {
        // Leaves without onEnteredReady(), so a locked start begins none of the polling here.
        setPhase(PosAppPhase::locked);
        co_return;
    }
    setPhase(phase);
    if (phase == PosAppPhase::ready)
        co_await onEnteredReady(fromResume);
}

// --- Entering ready ---

QCoro::Task<void> PosController::onEnteredReady(bool fromResume)
{
    // Also reached by later entries, after a change of mode for instance, so each branch stops the
    // polls of the other modes before it starts its own. Otherwise both sets would keep running.
    if (m_disposed)
        co_return;
    // The entry happens now, so a later return of the connection must not bring a second one.
    m_readyEntryDeferred = false;
    if (m_workMode == PosWorkMode::kitchen) {
        stopWaiterPolling();
        stopRegisterAlertPolling();
        stopNewOrderPolling();
        stopPaymentSessionMonitoring();
        // Staff with kitchen access alone do without revision polling; anyone else in kitchen mode
        // keeps it.
        if (hasKitchenOnlyAccess())
            stopRevisionPolling();
        else
            startRevisionPolling();
        runDetached(takeNewOrderBaselineInKitchen());
        notify();
        co_return;
    }

    startRevisionPolling();
    // A customer display that fails must not keep the register from opening. The try covers the
    // direct calls, while initialize() runs detached and reports for itself.
    try {
        CustomerDisplayBroker &displays = CustomerDisplayBroker::instance();
        const std::optional<QString> logo =
            m_bootstrap ? resolveMediaUrl(m_bootstrap->restaurant.logoUrl, m_serverUrl) : std::nullopt;
        const std::optional<QString> name =
            m_bootstrap ? std::optional<QString>(m_bootstrap->restaurant.name) : std::nullopt;
        displays.updateBranding(logo, name);
        runDetached(displays.initialize());
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController customer display start failed:" << error.what();
    }

    startPaymentSessionMonitoring();
    scheduleDisplaySync();
    runDetached(refreshHeldOrderCount());
    if (m_workMode == PosWorkMode::waiter) {
        stopRegisterAlertPolling();
        // A repeating timer fires first after one full interval, so the data is fetched once
        // directly before polling starts. The other refreshes below pair with their timers in the
        // same way.
        runDetached(refreshWaiterFloor());
        startWaiterPolling();
        runDetached(refreshNewOrderAlerts());
        startNewOrderPolling();
    } else {
        stopWaiterPolling();
        runDetached(refreshRegisterBillAlerts());
        startRegisterAlertPolling();
        runDetached(refreshNewOrderAlerts());
        startNewOrderPolling();
        if (m_printJobs)
            runDetached(m_printJobs->warmPrinter());
    }

    // Asked after a fresh sign-in only. On a resume the same staff member would otherwise be asked
    // at every start.
    if (!fromResume && m_session && !m_session->hasPosPin)
        m_promptSetPosPin = true;
    notify();
}

void PosController::stopSessionPollers()
{
    stopWaiterPolling();
    stopRegisterAlertPolling();
}

void PosController::completeDeferredReadyEntry()
{
    // Still locked: the next unlock enters ready itself.
    if (!m_readyEntryDeferred || m_disposed || !m_session || m_phase != PosAppPhase::ready)
        return;
    // Cleared before the detached run, so another online signal cannot start the entry twice. The
    // argument marks it as a resume, which leaves out the PIN question.
    m_readyEntryDeferred = false;
    runDetached(onEnteredReady(true));
}

// --- Sign-out and disposal ---

QCoro::Task<void> PosController::logout()
{
    if (m_disposed)
        co_return;
    // Sign-out runs in a fixed order: stop the polls, clear the customer display, tell the server,
    // then forget everything locally. The server call needs the session, so the session is dropped
    // after it.
    QPointer<PosController> self(this);
    // Answers to work started before this no longer apply.
    abandonSessionWork();

    m_printerSetupClaimed = false;
    m_readyEntryDeferred = false;
    stopPairingPoll();
    stopWaiterPolling();
    stopRegisterAlertPolling();
    stopNewOrderPolling();
    cancelDisplaySync();
    stopPaymentSessionMonitoring();

    co_await clearDisplaySyncNow();
    // The mirror's requests are aborted while the controller is destroyed, which resumes us here.
    if (!self || m_disposed)
        co_return;

    // A failed server sign-out is logged and the local one goes on. Otherwise nobody could sign
    // out of a register without a connection.
    if (m_session && m_api) {
        try {
            QCoro::Task<void> leaving = m_api->logout(*m_session);
            co_await std::move(leaving);
        } catch (const std::exception &error) {
            qInfo().noquote() << "PosController server sign-out failed:" << error.what();
        }
        if (!self)
            co_return;
    }

    // A lock left in storage would make the next staff member's ready phase open locked.
    m_storage.saveRegisterLocked(false);
    try {
        co_await m_storage.clearSession();
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController clearing the stored session failed:" << error.what();
    }
    if (!self)
        co_return;
    // Raises the session generation once more and drops the tickets set aside, so work begun
    // during the waits above is out of date as well.
    replaceSession(std::nullopt);
    if (m_syncService)
        m_syncService->configure(std::nullopt);

    m_staffProfile.reset();
    m_bootstrap.reset();
    // Raised together with the reset, so a bootstrap request numbered before the sign-out no
    // longer carries the current number.
    ++m_bootstrapGeneration;
    // Only the mode in memory goes. The choice stored for the branch is not cleared here, so
    // resolvePostBootstrapPhase() can find it at the next sign-in.
    m_workMode.reset();
    m_registerEnteredFrom.reset();
    m_modeChangedFrom.reset();
    m_awaitingWorkspaceChoice = false;
    m_kitchenApiToken.reset();
    clearError();

    resetFloorOnSignOut();
    resetAlertsOnSignOut();
    m_selfPlacedOrderIds.clear();
    m_sentHereOrderIds.clear();
    resetCountersOnSignOut();
    stopRegisterAlertPolling();

    m_appUpdate = PosAppUpdate{};
    m_dismissedUpdateNoticeKey.reset();
    m_selectedTerminal.reset();
    m_terminalCode.reset();
    m_promptSetPosPin = false;

    stopRevisionPolling();
    clearCart();

    // The phase changes after the session, bootstrap and cart are gone, so the sign-in screen does
    // not appear over data of the last user.
    setPhase(PosAppPhase::login);
    notify();
}

// Ends all activity while the object itself stays alive. A second call does nothing.
void PosController::dispose()
{
    if (m_disposed)
        return;
    stopPairingPoll();
    stopRevisionPolling();
    stopWaiterPolling();
    stopRegisterAlertPolling();
    stopNewOrderPolling();
    cancelDisplaySync();
    stopPaymentSessionMonitoring();
    m_placedNoticeTimer.stop();
    // Set after the timers are stopped. From here on notify() is silent and initialize(), logout()
    // and the polls return at once.
    m_disposed = true;
    ++m_sessionGeneration;
    // Cuts off every receiver of changed(), including those that connected on their own. The
    // connection signals are cut as well, because their handler emits changed() directly and does
    // not go through notify().
    disconnect(this, &PosController::changed, nullptr, nullptr);
    if (m_connectivity)
        disconnect(m_connectivity, nullptr, this, nullptr);
}

// --- Entry points ---

void PosController::requestInitialize()
{
    // For callers that cannot wait for a coroutine; the start goes on by itself and its progress
    // shows in the phase.
    runDetached(initialize());
}

void PosController::requestLogout()
{
    runDetached(logout());
}
