/*
 * Takes the register from server address and device pairing through sign-in to the working shell,
 * and locks and unlocks that shell with a PIN. A fresh sign-in and a resumed session meet in
 * afterAuth, which leads to the mode picker, the location picker or the bootstrap load. Unlocking
 * asks the server first and turns to the PIN kept on this device when the network fails. The
 * coroutines share m_session, m_phase and the pairing fields, which can change during a co_await,
 * so a QPointer, a Guard or a generation number is checked before work goes on.
 */
#include "providers/pos_controller.h"

#include <QDebug>

#include "config/platform_config.h"
#include "l10n/pos_translation_store.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/order_sync_service.h"
#include "services/pos_api.h"
#include "services/pos_device_binding_storage.h"
#include "services/pos_local_pin_storage.h"
#include "services/pos_terminal_storage.h"
#include "services/pos_time_limit.h"
#include "services/pos_user_facing_error.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"

namespace {

// No reply, the time limit, or a failure whose text says the network failed.
bool looksLikeNetworkFailure(const std::exception_ptr &failure)
{
    // The typed check comes first, so a missing reply counts as a network failure whatever its
    // text says.
    if (PosApi::isNoReplyFailure(failure))
        return true;
    // Rethrowing is the way to get the type back out of an exception_ptr. The pointer must not be
    // null here, so callers test for success first. A type outside the three handlers counts as no
    // network failure.
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        return pos_user_facing_error::isNetworkFailureMessage(error.message());
    } catch (const PosError &error) {
        return pos_user_facing_error::isNetworkFailureMessage(error.message());
    } catch (const std::exception &error) {
        return pos_user_facing_error::isNetworkFailureMessage(QString::fromUtf8(error.what()));
    } catch (...) {
    }
    return false;
}

// The server's answer to a PIN: no failure when it took the PIN, else why not.
struct PinVerdict
{
    std::exception_ptr failure;
};

// Awaits the check under a time limit and turns a thrown failure into a value. Callers need that
// because C++ allows no co_await inside a catch handler, and after a network failure they still
// have to await the local PIN check.
QCoro::Task<PinVerdict> serverPinVerdict(QCoro::Task<void> verifying, std::chrono::milliseconds limit)
{
    PinVerdict verdict;
    try {
        QCoro::Task<void> limited =
            posWithTimeLimit(std::move(verifying), limit, QStringLiteral("The server did not answer in time."));
        co_await std::move(limited);
    } catch (...) {
        verdict.failure = std::current_exception();
    }
    co_return verdict;
}

// One of the three keys is enough. afterAuth uses this to decide whether a fresh sign-in stops at
// the mode picker.
bool hasAnyWorkModeKey(const QStringList &permissions)
{
    return permissions.contains(QStringLiteral("access_pos")) || permissions.contains(QStringLiteral("access_pos_captain"))
        || permissions.contains(QStringLiteral("access_kitchen"));
}

// The address in force, else the build's default one.
QString pairingAddress(const std::optional<QString> &serverUrl)
{
    // A blank address counts as none. The saved address is returned as it stands, while the
    // default is normalized here.
    return serverUrl && !serverUrl->trimmed().isEmpty()
        ? *serverUrl
        : PlatformConfig::normalizeServerUrl(PlatformConfig::platformUrl());
}

// Reads the "paired" reply. A reply without a register leaves terminalCode empty, which
// pollPairingOnce takes as nothing to store. The code is put in upper case, so "t1" becomes "T1".
PosDeviceBinding bindingFromPairing(const QJsonObject &reply)
{
    PosDeviceBinding binding;
    binding.restaurantId = parseJsonInt(reply.value(QStringLiteral("restaurant_id")));
    binding.branchId = parseJsonInt(reply.value(QStringLiteral("branch_id")));
    const QJsonObject terminal = json::optionalObjectOrEmpty(reply, QStringLiteral("pos_terminal"));
    binding.terminalCode = json::optionalText(terminal, QStringLiteral("code"), QString()).toUpper();
    binding.terminalName = json::optionalText(terminal, QStringLiteral("name"));
    binding.restaurantName = json::optionalText(reply, QStringLiteral("restaurant_name"));
    binding.branchName = json::optionalText(reply, QStringLiteral("branch_name"));
    return binding;
}

} // namespace

// --- Server address ---

QCoro::Task<void> PosController::saveServerUrl(QString url)
{
    const QString address = PlatformConfig::normalizeServerUrl(url);
    // An address that normalizes to nothing leaves the current server, session and phase as they
    // were.
    if (address.isEmpty() || m_disposed)
        co_return;
    QPointer<PosController> self(this);
    // Copied before m_serverUrl is overwritten, because the comparison below decides whether the
    // old server's data must go.
    const std::optional<QString> previous = m_serverUrl;
    m_storage.saveServerUrl(address);
    m_serverUrl = address;
    if (m_connectivity)
        m_connectivity->updateServerUrl(address);

    // The session, translations and device binding belong to one server, so they are dropped when
    // the address really changes. A first address, with no previous one, takes the same path.
    // Saving the same address again keeps them and just returns to login.
    if (!previous || !sameServerUrl(*previous, address)) {
        // Work for the old session is given up before the wait, so that it does not run on while
        // the stored session is being cleared.
        abandonSessionWork();
        co_await m_storage.clearSession();
        if (!self)
            co_return;
        replaceSession(std::nullopt);
        PosTranslationStore::instance().clear();
        PosDeviceBindingStorage::clear();
        m_deviceBinding.reset();
    }
    skipPairingToLogin();
}

QCoro::Task<void> PosController::resetServer()
{
    if (m_disposed)
        co_return;
    QPointer<PosController> self(this);
    // Besides stopping the timer this raises the pairing generation, so a pairing reply still on
    // its way is dropped when it arrives.
    stopPairingPoll();
    abandonSessionWork();
    co_await m_storage.clearAll();
    if (!self)
        co_return;
    PosDeviceBindingStorage::clear();

    const QString fallback = PlatformConfig::normalizeServerUrl(PlatformConfig::platformUrl());
    // Without a default address in the build this stays empty, and the next login() call then
    // leads to the setup phase.
    m_serverUrl = fallback.isEmpty() ? std::nullopt : std::optional<QString>(fallback);
    // The monitor follows the address in force, as after every other change.
    if (m_connectivity && m_serverUrl)
        m_connectivity->updateServerUrl(*m_serverUrl);
    replaceSession(std::nullopt);
    m_staffProfile.reset();
    m_bootstrap.reset();
    // Goes with the reset of m_bootstrap, as in afterAuth; the two steps belong together.
    ++m_bootstrapGeneration;
    m_deviceBinding.reset();
    m_selectedTerminal.reset();
    m_terminalCode.reset();
    m_pairingCode.reset();
    m_pairingDeviceUuid.reset();

    clearCart();
    setPhase(PosAppPhase::login);
    notify();
}

// --- Pairing ---

QCoro::Task<void> PosController::startPairing()
{
    if (m_disposed)
        co_return;
    QPointer<PosController> self(this);
    const QString address = pairingAddress(m_serverUrl);

    clearError();
    stopPairingPoll();
    // Read after stopPairingPoll has raised it, so this request owns the number. If it is 5 here
    // and a second start makes it 6, the first reply finds 5 against 6 and is dropped.
    const quint64 pairing = m_pairingGeneration;
    // The old code goes before the request is sent, so the pairing screen does not offer a code
    // that is being replaced.
    m_pairingCode.reset();
    m_pairingDeviceUuid.reset();
    setPhase(PosAppPhase::pairDevice);
    notify();

    std::exception_ptr failure;
    try {
        QCoro::Task<PosPairingStartResult> asking = api().startPairing(address);
        const PosPairingStartResult result = co_await std::move(asking);
        // A newer code, a skip or a confirmed pairing replaced this one.
        if (!self || self->m_disposed || m_pairingGeneration != pairing || m_phase != PosAppPhase::pairDevice)
            co_return;
        m_pairingCode = result.pairingCode;
        m_pairingDeviceUuid = result.deviceUuid;
        // Started once the device id is stored, since a polling round without one returns at once.
        startPairingPoll();
    } catch (const PosApiException &) {
        failure = std::current_exception();
    }
    if (!self || self->m_disposed)
        co_return;
    // PosApiException is the one type shown on the pairing screen; other exceptions leave this
    // coroutine and reach whoever runs it.
    if (failure)
        setErrorFrom(failure);
    notify();
}

// A new code is a complete new start: the old poll stops, and a reply to the earlier request no
// longer matches the generation.
QCoro::Task<void> PosController::refreshPairingCode()
{
    co_await startPairing();
}

// Also the last step of saveServerUrl. Stopping the poll makes a late "paired" reply stale, so it
// cannot store a binding after the user has moved on.
void PosController::skipPairingToLogin()
{
    stopPairingPoll();
    m_pairingCode.reset();
    m_pairingDeviceUuid.reset();
    setPhase(PosAppPhase::login);
    notify();
}

void PosController::clearDeviceBinding()
{
    try {
        // Storage is cleared first. If that throws, m_deviceBinding keeps its value and the
        // failure is shown, so memory does not claim a removal that did not happen.
        PosDeviceBindingStorage::clear();
        m_deviceBinding.reset();
    } catch (const std::exception &) {
        setErrorFrom(std::current_exception());
    }
    notify();
}

// Leaves the generation alone, unlike stopPairingPoll; raising it here would make the pairing just
// started look outdated.
void PosController::startPairingPoll()
{
    m_pairingTimer.stop();
    m_pairingTimer.setInterval(m_timings.pairingPoll);
    m_pairingTimer.start();
}

// Stopping the timer alone would not hold back a request already sent. The raised generation makes
// its reply fail the check in startPairing or pollPairingOnce.
void PosController::stopPairingPoll()
{
    m_pairingTimer.stop();
    ++m_pairingGeneration;
}

QCoro::Task<void> PosController::pollPairingOnce()
{
    if (!m_pairingDeviceUuid || m_pairingDeviceUuid->isEmpty())
        co_return;
    if (!pollerMayRun(false))
        co_return;
    QPointer<PosController> self(this);
    // Generation and device id are copied before the wait and compared after it, so a reply is
    // used just for the pairing that asked for it.
    const quint64 pairing = m_pairingGeneration;
    const QString deviceUuid = *m_pairingDeviceUuid;
    const QString address = pairingAddress(m_serverUrl);
    try {
        QCoro::Task<QJsonObject> asking = api().pollPairing(address, deviceUuid);
        const QJsonObject reply = co_await std::move(asking);
        if (!self || self->m_disposed || m_pairingGeneration != pairing || m_pairingDeviceUuid != deviceUuid)
            co_return;
        const QJsonValue status = reply.value(QStringLiteral("status"));
        // A status that is not a string becomes empty and matches neither branch, which leaves the
        // poll running as for a pairing still waiting.
        const QString state = status.isString() ? status.toString() : QString();
        if (state == u"paired") {
            const PosDeviceBinding binding = bindingFromPairing(reply);
            PosDeviceBindingStorage::save(binding);
            m_deviceBinding = binding;
            // The paired register is the one that opens, also where another was picked before.
            if (!binding.terminalCode.isEmpty()) {
                // Has its own handler because a failure here must not undo the pairing. In the
                // outer handler it would skip the lines below, and the screen would stay on
                // pairing although the binding is already saved.
                try {
                    PosTerminalStorage::writeTerminalCode(binding.branchId, binding.terminalCode);
                } catch (const std::exception &error) {
                    qWarning().noquote() << "PosController keeping the paired register failed:" << error.what();
                }
            }
            stopPairingPoll();
            m_pairingCode.reset();
            m_pairingDeviceUuid.reset();
            setPhase(PosAppPhase::login);
            clearError();
            notify();
        } else if (state == u"expired") {
            setError(PosTranslationStore::text(QStringLiteral("pairCodeExpired"),
                                               QStringLiteral("Pairing code expired. Tap New code to try again.")));
            notify();
        }
    } catch (const std::exception &error) {
        // A failed round is logged and the timer is left alone, so the next tick asks again. No
        // member is touched here, since the controller may be gone after the wait.
        qInfo().noquote() << "PosController pairing round failed:" << error.what();
    }
}

// --- Sign-in ---

QCoro::Task<void> PosController::login(QString email, QString password)
{
    if (m_disposed)
        co_return;
    // Without a server address there is nothing to sign in to, so the user is sent to enter one.
    if (!m_serverUrl || m_serverUrl->isEmpty()) {
        setPhase(PosAppPhase::setup);
        notify();
        co_return;
    }
    QPointer<PosController> self(this);
    clearError();
    // The status and waiting time of the last attempt are dropped, so they are not shown beside
    // the outcome of this one.
    m_loginErrorStatus.reset();
    m_loginRetryAfter.reset();
    notify();

    const QString serverUrl = *m_serverUrl;
    const QString trimmedEmail = email.trimmed();
    // A copy, because m_deviceBinding may change during the request while the handler below must
    // know whether this attempt used a binding.
    const std::optional<PosDeviceBinding> binding = m_deviceBinding;

    std::exception_ptr failure;
    try {
        std::optional<StaffLoginResult> result;
        bool bindingRefused = false;
        try {
            QCoro::Task<StaffLoginResult> signingIn =
                binding ? api().login(trimmedEmail, password, serverUrl, binding->restaurantId, binding->branchId)
                        : api().login(trimmedEmail, password, serverUrl);
            result = co_await std::move(signingIn);
        } catch (const PosApiException &error) {
            const std::optional<int> status = error.statusCode();
            // A 403 or 422 may be about the binding rather than the account, so it earns a second
            // attempt without it. A 401, or a refusal where no binding was sent, goes straight to
            // the error handling below.
            if (!binding || (status != 403 && status != 422))
                throw;
            // Noted in a flag because co_await is not allowed in a catch handler; the second
            // attempt runs after it.
            bindingRefused = true;
        }
        if (!self || self->m_disposed)
            co_return;
        if (bindingRefused) {
            // The server no longer accepts this device's pairing; sign in without it.
            QCoro::Task<StaffLoginResult> again = api().login(trimmedEmail, password, serverUrl);
            result = co_await std::move(again);
            if (!self || self->m_disposed)
                co_return;
            // The binding is dropped after the second login has succeeded. If that one throws as
            // well, the pairing is kept.
            PosDeviceBindingStorage::clear();
            m_deviceBinding.reset();
        }

        // Signing in opens a register that was locked when the app stopped.
        m_storage.saveRegisterLocked(false);
        // The session is in place before the guard is taken, so the guard stands for the new
        // session while it is being stored.
        replaceSession(result->session);
        m_staffProfile = result->profile;
        const Guard g = guard();
        co_await storeSession(result->session);
        if (!g.valid())
            co_return;
        co_await afterAuth(result->profile, false);
        if (!self || self->m_disposed)
            co_return;
    } catch (...) {
        // Catches failures from storing the session and from afterAuth too, not just from the
        // login request.
        failure = std::current_exception();
    }
    if (!self || self->m_disposed)
        co_return;
    // The failure is rethrown to sort it by type. A server answer also fills the status and retry
    // time, unreadable account data gets its own text, and the rest goes through the general error
    // wording.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const PosApiException &error) {
            m_loginErrorStatus = error.statusCode();
            m_loginRetryAfter = error.retryAfter();
            setErrorFrom(failure);
        } catch (const JsonFormatError &) {
            setError(PosTranslationStore::text(QStringLiteral("authAccountLoadFailed"),
                                               QStringLiteral("Could not load account data from server. Try again.")));
        } catch (...) {
            setErrorFrom(failure);
        }
    }
    notify();
}

QCoro::Task<void> PosController::afterAuth(StaffProfile profile, bool fromResume)
{
    // Reads m_session, so callers must have replaced the session before they get here; login and
    // resumeSession both do.
    if (m_syncService)
        m_syncService->configure(m_session);
    // A fresh sign-in with a work mode key stops at the mode picker, with the earlier bootstrap
    // and work mode cleared. A resumed session skips the picker and goes on.
    if (!fromResume && hasAnyWorkModeKey(profile.permissions)) {
        m_bootstrap.reset();
        ++m_bootstrapGeneration;
        m_workMode.reset();
        m_awaitingWorkspaceChoice = true;
        setPhase(PosAppPhase::modePicker);
        co_return;
    }
    co_await continueAfterWorkspace(std::move(profile), fromResume);
}

QCoro::Task<void> PosController::continueAfterWorkspace(StaffProfile profile, bool fromResume)
{
    const Guard g = guard();
    // A profile with a settled location loads its bootstrap at once. The next phase is worked out
    // after that load, because it is resolved from the state the load leaves behind.
    if (!profile.needsContextPicker()) {
        rememberCurrentLocation();
        if (!g.valid())
            co_return;
        co_await loadBootstrap();
        if (!g.valid())
            co_return;
        co_await applyResolvedPhase(resolvePostBootstrapPhase(), fromResume);
        co_return;
    }
    // A remembered location is used just on resume. After a fresh sign-in the user picks one, and
    // so does a resumed user without a usable preference.
    if (fromResume) {
        const std::optional<PosLocationPreference> preferred = preferredLocation(profile);
        if (!g.valid())
            co_return;
        if (preferred) {
            co_await applyLocationAndContinue(preferred->branchId, preferred->restaurantId);
            co_return;
        }
    }
    setPhase(PosAppPhase::contextPicker);
}

QCoro::Task<void> PosController::resumeSession()
{
    // With nothing to resume the login phase is the end of it. A failing fetchMe is not caught
    // here, so the caller has to deal with it.
    if (!m_session) {
        setPhase(PosAppPhase::login);
        co_return;
    }
    Guard g = guard();
    const PosSession session = *m_session;
    QCoro::Task<StaffProfile> fetching = api().fetchMe(session);
    const StaffProfile profile = co_await std::move(fetching);
    if (!g.valid())
        co_return;
    m_staffProfile = profile;

    qint64 restaurantId = session.restaurantId;
    qint64 branchId = session.branchId;
    // The profile may no longer allow the stored location. If restaurant 3, branch 7 is closed to
    // the user and the profile names 3 and 9, the session moves to branch 9. A value missing from
    // the profile keeps the stored one.
    if (!profile.canAccessLocation(restaurantId, branchId)) {
        restaurantId = profile.currentRestaurantId.value_or(restaurantId);
        branchId = profile.currentBranchId.value_or(branchId);
    }
    PosSession::Changes changes;
    changes.restaurantId = restaurantId;
    changes.branchId = branchId;
    changes.userId = profile.user.id;
    changes.userName = profile.user.name;
    changes.hasPosPin = profile.user.hasPosPin;
    const PosSession updated = session.copyWith(changes);
    replaceSession(updated);
    // Taken again after replaceSession, so the check after storing is made against the updated
    // session and not the one it replaced.
    g = guard();
    co_await storeSession(updated);
    if (!g.valid())
        co_return;
    co_await afterAuth(profile, true);
}

// --- PIN and lock ---

QCoro::Task<bool> PosController::savePosPin(QString currentPassword, QString pin)
{
    // False covers a missing session, a session that changed during a wait and a refusal by the
    // server. Just the refusal sets an error text.
    if (!m_session || m_disposed)
        co_return false;
    clearError();
    notify();

    Guard g = guard();
    const PosSession session = *m_session;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> setting = api().setPosPin(session, currentPassword, pin);
        co_await std::move(setting);
        if (!g.valid())
            co_return false;
        QCoro::Task<StaffProfile> fetching = api().fetchMe(session);
        const StaffProfile profile = co_await std::move(fetching);
        if (!g.valid())
            co_return false;
        m_staffProfile = profile;

        // An id of 0 or less in the profile counts as unknown, and the session's id is kept
        // instead.
        const std::optional<qint64> userId =
            profile.user.id > 0 ? std::optional<qint64>(profile.user.id) : m_session->userId;
        PosSession::Changes changes;
        // Set without asking the profile, because the server has just accepted the new PIN.
        // lockSession depends on this flag.
        changes.hasPosPin = true;
        changes.userId = userId;
        changes.userName = !profile.user.name.isEmpty() ? std::optional<QString>(profile.user.name)
                                                        : m_session->userName;
        const PosSession updated = m_session->copyWith(changes);
        replaceSession(updated);
        g = guard();
        co_await storeSession(updated);
        if (!g.valid())
            co_return false;

        // The local copy is filed under user and server, so without a positive id it is skipped
        // and the call still succeeds.
        if (userId && *userId > 0) {
            try {
                QCoro::Task<void> keeping = PosLocalPinStorage::savePin(pin, *userId, updated.serverUrl);
                co_await std::move(keeping);
            } catch (const std::exception &error) {
                // The server holds the PIN; only the offline unlock waits for the next online one.
                qWarning().noquote() << "PosController keeping the PIN on this device failed:" << error.what();
            }
            if (!g.valid())
                co_return false;
        }
        clearError();
        notify();
        co_return true;
    } catch (const PosApiException &) {
        failure = std::current_exception();
    }
    // A failure that belongs to an ended session is dropped, so it does not show up in the next
    // one.
    if (!g.valid())
        co_return false;
    setErrorFrom(failure);
    notify();
    co_return false;
}

// Locks the screen but keeps m_session, which unlocking needs for the server address and user id.
// Without a PIN it does nothing, since there would be no way back in.
void PosController::lockSession()
{
    // Only the working shell locks: unlocking always returns to ready.
    if (!m_session || !m_session->hasPosPin || m_phase != PosAppPhase::ready)
        return;
    // The polls rest while the register is locked; onEnteredReady takes them up again after
    // unlocking.
    stopSessionPollers();
    setPhase(PosAppPhase::locked);
    // Stored so that a restart does not open a register that was locked.
    m_storage.saveRegisterLocked(true);
    notify();
}

// Guest pages are counted because they can overlap; the register locks when the last one closes.
void PosController::openGuestPage()
{
    ++m_guestPages;
    // Stored at once: a run killed under the page starts on the lock screen.
    if (hasPosPin())
        m_storage.saveRegisterLocked(true);
    notify();
}

void PosController::closeGuestPage()
{
    // A close without a matching open is ignored. It would otherwise push the count past zero, and
    // later closes would miss the lock.
    if (m_guestPages == 0)
        return;
    // With two pages open, the first close goes from 2 to 1 and leaves the phase alone; the second
    // reaches 0 and locks.
    if (--m_guestPages == 0)
        lockSession();
    notify();
}

// The session's id wins and the loaded profile fills the gap. The result can still be 0 or less,
// so users of it test for a positive value.
std::optional<qint64> PosController::pinUserId() const
{
    std::optional<qint64> userId = m_session ? m_session->userId : std::nullopt;
    if (!userId && m_staffProfile)
        userId = m_staffProfile->user.id;
    return userId;
}

// Checks a PIN without unlocking: phase, error and lock flag stay as they are. An empty string
// means the PIN was accepted, other text is the reason to show.
QCoro::Task<QString> PosController::checkPosPin(QString pin)
{
    const QString incorrect = PosTranslationStore::text(QStringLiteral("pinIncorrect"), QStringLiteral("Incorrect PIN"));
    if (!m_session || m_disposed)
        co_return incorrect;
    const PosSession session = *m_session;
    const std::optional<qint64> userId = pinUserId();
    const Guard g = guard();
    if (isOnline()) {
        QCoro::Task<PinVerdict> asking = serverPinVerdict(api().verifyPosPin(session, pin), m_timings.pinVerifyLimit);
        const PinVerdict verdict = co_await std::move(asking);
        const std::exception_ptr failure = verdict.failure;
        // A session that changed during the wait gives a refusal, so an answer for the old session
        // cannot count as acceptance in the new one.
        if (!g.valid())
            co_return incorrect;
        if (!failure)
            co_return QString();
        // A real refusal from the server is final. Falling through would let an old PIN still kept
        // on this device pass after the server had turned it down.
        if (!looksLikeNetworkFailure(failure))
            co_return posUserFacingError(failure);
    }
    // Reached when offline or when the server could not be reached in time.
    QCoro::Task<std::optional<QString>> checking = localPinRefusal(pin, userId);
    const std::optional<QString> refusal = co_await std::move(checking);
    if (!g.valid())
        co_return incorrect;
    co_return refusal.value_or(QString());
}

QCoro::Task<bool> PosController::unlockWithPin(QString pin)
{
    if (!m_session || m_disposed)
        co_return false;
    clearError();
    notify();

    // Session and user id are copied before the wait, so the check and the steps after it speak of
    // the same user.
    const PosSession session = *m_session;
    const std::optional<qint64> userId = pinUserId();

    if (!isOnline())
        co_return co_await unlockWithLocalPin(pin, userId);

    const Guard g = guard();
    QCoro::Task<PinVerdict> asking = serverPinVerdict(api().verifyPosPin(session, pin), m_timings.pinVerifyLimit);
    const PinVerdict verdict = co_await std::move(asking);
    const std::exception_ptr failure = verdict.failure;
    if (!g.valid())
        co_return false;
    if (!failure) {
        co_await finishOnlinePinUnlock(session, pin, userId);
        co_return true;
    }
    // Just a network failure opens the way to the local PIN. An answer that refuses the PIN is
    // shown and the register stays locked.
    if (looksLikeNetworkFailure(failure))
        co_return co_await unlockWithLocalPin(pin, userId);
    setErrorFrom(failure);
    notify();
    co_return false;
}

QCoro::Task<void> PosController::finishOnlinePinUnlock(PosSession session, QString pin, std::optional<qint64> userId)
{
    Guard g = guard();
    // The local PIN is filed under a user id, so a missing one is fetched from the profile. If
    // that fails the unlock still goes on, because the server has already accepted the PIN.
    if (!userId || *userId < 1) {
        try {
            QCoro::Task<StaffProfile> fetching = api().fetchMe(session);
            const StaffProfile profile = co_await std::move(fetching);
            if (profile.user.id > 0)
                userId = profile.user.id;
        } catch (const std::exception &error) {
            qInfo().noquote() << "PosController profile after unlock not loaded:" << error.what();
        }
        if (!g.valid())
            co_return;
    }
    if (userId && *userId > 0) {
        try {
            // Refreshes the local copy with the PIN the server just accepted, so a PIN changed
            // elsewhere also works offline from now on. A failure here does not stop the unlock.
            QCoro::Task<void> keeping = PosLocalPinStorage::savePin(pin, *userId, session.serverUrl);
            co_await std::move(keeping);
        } catch (const std::exception &error) {
            qInfo().noquote() << "PosController keeping the PIN on this device failed:" << error.what();
        }
        if (!g.valid())
            co_return;
        // An id learned from the profile is written back to the session, so the next unlock finds
        // it without another request.
        if (m_session->userId != userId) {
            PosSession::Changes changes;
            changes.userId = userId;
            const PosSession updated = m_session->copyWith(changes);
            replaceSession(updated);
            g = guard();
            co_await storeSession(updated);
            if (!g.valid())
                co_return;
        }
    }
    // The stored flag is cleared before the shell opens; left set, a restart would bring back the
    // lock screen.
    m_storage.saveRegisterLocked(false);
    setPhase(PosAppPhase::ready);
    clearError();
    notify();
    // Comes after notify(), so the shell can show before the awaited entry work is done.
    co_await onEnteredReady(true);
}

// Returns no value when the local PIN matches, else the text to show. It changes no state, which
// lets checkPosPin and unlockWithLocalPin share it.
QCoro::Task<std::optional<QString>> PosController::localPinRefusal(QString pin, std::optional<qint64> userId)
{
    const QString serverUrl = m_session ? m_session->serverUrl : m_serverUrl.value_or(QString());
    bool kept = false;
    if (userId && *userId > 0) {
        QCoro::Task<bool> looking = PosLocalPinStorage::hasPin(*userId, serverUrl);
        kept = co_await std::move(looking);
    }
    // No local PIN gets its own text, since typing again would not help; the user has to unlock
    // online once.
    if (!kept) {
        co_return PosTranslationStore::text(
            QStringLiteral("offlinePinNeedsNetwork"),
            QStringLiteral("Unlock once while online to enable offline PIN unlock on this device."));
    }
    // Getting here means kept is true, and that happens just for a positive userId, so reading
    // *userId is valid.
    QCoro::Task<bool> checking = PosLocalPinStorage::verifyPin(pin, *userId, serverUrl);
    const bool matches = co_await std::move(checking);
    if (!matches)
        co_return PosTranslationStore::text(QStringLiteral("pinIncorrect"), QStringLiteral("Incorrect PIN"));
    co_return std::nullopt;
}

QCoro::Task<bool> PosController::unlockWithLocalPin(QString pin, std::optional<qint64> userId)
{
    const Guard g = guard();
    QCoro::Task<std::optional<QString>> checking = localPinRefusal(pin, userId);
    const std::optional<QString> refusal = co_await std::move(checking);
    if (!g.valid())
        co_return false;
    if (refusal) {
        // The refusal text tells a wrong PIN from one not kept here; the phase stays locked in
        // both cases.
        setError(*refusal);
        notify();
        co_return false;
    }
    m_storage.saveRegisterLocked(false);
    setPhase(PosAppPhase::ready);
    // The floor and bill-alert polls stopped at the lock; they resume with the network.
    if (isOnline())
        co_await onEnteredReady(true);
    else
        m_readyEntryDeferred = true;
    clearError();
    notify();
    co_return true;
}

void PosController::clearSetPosPinPrompt()
{
    // Listeners are told just when the prompt was really showing.
    if (!m_promptSetPosPin)
        return;
    m_promptSetPosPin = false;
    notify();
}

// The first caller gets true and does the setup; later callers get false while the claim stands,
// so it is not run twice.
bool PosController::claimPrinterSetupForSession()
{
    if (m_printerSetupClaimed)
        return false;
    m_printerSetupClaimed = true;
    return true;
}

// --- Entry points ---

void PosController::requestSaveServerUrl(const QString &url)
{
    // Starts the coroutine for a caller that cannot await it. saveServerUrl takes its text by
    // value, so it keeps its own copy after the reference given here is gone.
    runDetached(saveServerUrl(url));
}

void PosController::requestResetServer()
{
    runDetached(resetServer());
}

void PosController::requestStartPairing()
{
    runDetached(startPairing());
}

void PosController::requestRefreshPairingCode()
{
    runDetached(refreshPairingCode());
}

void PosController::requestLogin(const QString &email, const QString &password)
{
    runDetached(login(email, password));
}

void PosController::requestSavePosPin(const QString &currentPassword, const QString &pin)
{
    // The returned bool is dropped here; the caller learns the outcome from the error text and the
    // notification.
    runDetached(savePosPin(currentPassword, pin));
}

void PosController::requestUnlock(const QString &pin)
{
    // Success shows as the change to the ready phase, a refusal as an error text.
    runDetached(unlockWithPin(pin));
}
