/*
 * Decides what a signed-in staff member may do and moves the controller between work modes,
 * locations and terminals. Rights come from the staff profile and the bootstrap, and the role
 * checks, admin flags and menu actions build on them. The mode, location and terminal flows are
 * coroutines that change shared state such as m_session, m_staffProfile, m_bootstrap and m_phase,
 * then call notify(). Another flow can take over during a wait, so a flow takes a guard() and
 * checks it after waiting before it touches that state. The request methods at the end start these
 * flows without waiting for them.
 */
#include "providers/pos_controller.h"

#include <QSet>

#include "l10n/pos_translation_store.h"
#include "services/offline/order_sync_service.h"
#include "services/pos_api.h"
#include "services/pos_device_binding_storage.h"
#include "services/pos_location_storage.h"
#include "services/pos_terminal_storage.h"
#include "services/pos_work_mode_storage.h"
#include "utils/pos_errors.h"

namespace {

const QString kAccessPos = QStringLiteral("access_pos");
const QString kAccessCaptain = QStringLiteral("access_pos_captain");
const QString kAccessKitchen = QStringLiteral("access_kitchen");

// A sign-out or a newer sign-in took over while the location was being
// switched; the flow stops without touching the state.
struct LocationAbandoned
{
};

bool contains(const QStringList &keys, const QString &key)
{
    return keys.contains(key);
}

bool isStatus(const PosApiException &error, int status)
{
    return error.statusCode() == status;
}

} // namespace

// ---------------------------------------------------------------- rights

bool PosController::hasStaffPermission(const QString &key) const
{
    if (m_staffProfile && !contains(m_staffProfile->permissions, key))
        return false;
    if (m_bootstrap)
        return contains(m_bootstrap->permissions, key);
    return m_staffProfile && contains(m_staffProfile->permissions, key);
}

bool PosController::canUseRegister() const
{
    return hasStaffPermission(kAccessPos);
}

bool PosController::canUseCaptain() const
{
    return hasStaffPermission(kAccessCaptain);
}

bool PosController::canUseKitchen() const
{
    return hasStaffPermission(kAccessKitchen);
}

// Reads the profile alone, unlike the checks above, so the answer does not depend on a bootstrap
// being loaded. Without a profile it is false, even if cached rights would allow the kitchen.
bool PosController::hasKitchenOnlyAccess() const
{
    if (!m_staffProfile)
        return false;
    const QStringList &keys = m_staffProfile->permissions;
    return keys.contains(kAccessKitchen) && !keys.contains(kAccessPos) && !keys.contains(kAccessCaptain);
}

bool PosController::isWorkModeAllowed(PosWorkMode mode) const
{
    switch (mode) {
    // The trailing underscore is there because register is a C++ keyword.
    case PosWorkMode::register_: return canUseRegister();
    case PosWorkMode::waiter: return canUseCaptain();
    case PosWorkMode::kitchen: return canUseKitchen();
    }
    // Reached only by a value outside the three enumerators, which is then refused.
    return false;
}

// Each bool converts to 0 or 1, so the sum runs from 0 to 3. clearWorkModeAndPick uses it to
// refuse a picker that would have nothing to choose between.
int PosController::allowedWorkModeCount() const
{
    return int(canUseRegister()) + int(canUseCaptain()) + int(canUseKitchen());
}

// Without a profile, a capability set in the bootstrap that is not empty is returned as it stands.
// Otherwise the flags are worked out one by one from the rights, so a new flag has to be filled in
// here as well.
PosAdminCapabilities PosController::staffAdminCapabilities() const
{
    if (!m_session)
        return PosAdminCapabilities::none();
    if (!m_staffProfile) {
        if (!m_bootstrap)
            return PosAdminCapabilities::none();
        if (m_bootstrap->adminCapabilities != PosAdminCapabilities::none())
            return m_bootstrap->adminCapabilities;
        // Started offline, the cache keeps no set: the cached rights give it, as the
        // profile's would, so the held tickets under Orders stay within reach.
    }

    const auto has = [this](const char *key) { return hasStaffPermission(QLatin1String(key)); };
    PosAdminCapabilities caps;
    // Past the checks above at least one of the two is loaded, which is what makes this
    // dereference valid. The list is copied whole, while the flags below go through
    // hasStaffPermission, so with both sources loaded a key can stand in the list and its flag
    // still be false.
    caps.permissions = m_staffProfile ? m_staffProfile->permissions : m_bootstrap->permissions;
    caps.canViewOrders = has("view_orders");
    caps.canManageOrders = has("manage_orders");
    caps.canViewMenu = has("view_menu");
    caps.canManageMenu = has("manage_menu");
    caps.canManageMenuCategories = has("manage_menu_categories");
    caps.canManageMenuItems = has("manage_menu_items");
    caps.canManageMenuModifiers = has("manage_menu_modifiers");
    caps.canManageMenuTimeSlots = has("manage_menu_time_slots");
    caps.canToggleMenuAvailability = has("toggle_menu_availability");
    caps.canViewTables = has("view_tables");
    caps.canManageTables = has("manage_tables");
    caps.canManageSettings = has("manage_settings") || has("manage_receipt_settings");

    // These keys have no flag of their own in the code above, yet holding one of them is enough to
    // open the admin area. A person whose only right is view_printers gets canAccessAdmin true
    // with the other flags false.
    static const char *const adminOnlyKeys[] = {
        "manage_menu_import",   "manage_staff",          "manage_theme",        "manage_branches",
        "view_customers",       "manage_customers",      "manage_qr",           "manage_integrations",
        "manage_payment_gateways", "view_reservations",  "manage_reservations", "view_kiosks",
        "manage_kiosks",        "view_menu_display",     "manage_menu_display", "view_pos_terminals",
        "manage_pos_terminals", "view_printers",         "manage_printers",     "manage_menu_upselling",
        "use_ai_assistant",
    };
    bool admin = caps.canViewOrders || caps.canManageOrders || caps.canViewMenu || caps.canManageMenu
        || caps.canManageMenuCategories || caps.canManageMenuItems || caps.canManageMenuModifiers
        || caps.canManageMenuTimeSlots || caps.canToggleMenuAvailability || caps.canViewTables
        || caps.canManageTables || caps.canManageSettings;
    // The list is searched only when no flag has settled the matter, and the search stops at the
    // first key held.
    for (const char *key : adminOnlyKeys) {
        if (admin)
            break;
        admin = has(key);
    }
    caps.canAccessAdmin = admin;
    return caps;
}

bool PosController::canViewStaffMenu() const
{
    const PosAdminCapabilities caps = staffAdminCapabilities();
    return caps.canAccessAdmin
        && (caps.canViewMenu || caps.canManageMenu || caps.canManageMenuItems || caps.canManageMenuCategories
            || caps.canManageMenuModifiers || caps.canManageMenuTimeSlots || caps.canToggleMenuAvailability);
}

bool PosController::canViewStaffOrders() const
{
    const PosAdminCapabilities caps = staffAdminCapabilities();
    return caps.canViewOrders || caps.canManageOrders;
}

bool PosController::canImportStaffMenu() const
{
    const PosAdminCapabilities caps = staffAdminCapabilities();
    // The import right has no flag in the capability set, so its key is asked for directly. On its
    // own it is enough, because it is also among the keys that grant canAccessAdmin.
    return caps.canAccessAdmin
        && (caps.canManageMenu || caps.canManageMenuItems
            || hasStaffPermission(QStringLiteral("manage_menu_import")));
}

bool PosController::canViewStaffReports() const
{
    return hasStaffPermission(QStringLiteral("view_reports"));
}

bool PosController::canChangeLocation() const
{
    return m_staffProfile && m_staffProfile->needsContextPicker();
}

// Maps an action id to the right it needs. The tests run from exact ids through the sets to the
// suffix rule, and an id that matches nothing is refused, so a new action stays closed until it is
// added here. Even the open actions need a session.
bool PosController::canOpenStaffAction(const QString &actionId) const
{
    if (!m_session)
        return false;
    static const QSet<QString> settingsActions = {
        QStringLiteral("store_toggle"), QStringLiteral("customer_display"), QStringLiteral("dqr_images"),
        QStringLiteral("cart_display"), QStringLiteral("qr_pairing"),       QStringLiteral("unpair"),
    };
    static const QSet<QString> registerActions = {
        QStringLiteral("terminal"),         QStringLiteral("_notifications"), QStringLiteral("refresh"),
        QStringLiteral("quick_pay_layout"), QStringLiteral("sync"),
    };
    static const QSet<QString> openActions = {
        QStringLiteral("status"),     QStringLiteral("shortcuts"),  QStringLiteral("lock"),
        QStringLiteral("pin"),        QStringLiteral("sounds"),     QStringLiteral("updates"),
        QStringLiteral("language"),   QStringLiteral("appearance"), QStringLiteral("item_images"),
        QStringLiteral("help"),       QStringLiteral("about"),      QStringLiteral("auto_lock"),
        QStringLiteral("fullscreen"), QStringLiteral("logout"),
    };

    const QString &id = actionId;
    if (id == u"kitchen_display" || id == u"token_display")
        return canUseKitchen();
    if (id == u"reports")
        return hasStaffPermission(QStringLiteral("view_reports"));
    if (id == u"menu")
        return canViewStaffMenu();
    if (id == u"ai_menu")
        return canImportStaffMenu();
    if (id == u"orders" || id == u"_delivery")
        return canViewStaffOrders();
    if (id == u"manage")
        return staffAdminCapabilities().canAccessAdmin;
    // The printer page opens for either printer key as well as for the settings right, so someone
    // who may just view printers still reaches it.
    if (id == u"printer") {
        return staffAdminCapabilities().canManageSettings || hasStaffPermission(QStringLiteral("manage_printers"))
            || hasStaffPermission(QStringLiteral("view_printers"));
    }
    if (settingsActions.contains(id))
        return staffAdminCapabilities().canManageSettings;
    if (id == u"open_shift" || id == u"close_shift")
        return hasStaffPermission(QStringLiteral("manage_shifts"));
    if (id == u"waiter_mode")
        return canUseCaptain();
    if (id == u"change_mode")
        return canChooseWorkMode();
    if (id == u"location")
        return canChangeLocation();
    if (registerActions.contains(id))
        return canUseRegister();
    if (openActions.contains(id))
        return true;
    // Covers a family of ids by their ending, such as "held_orders". It comes last so that an id
    // named above keeps its own rule.
    if (id.endsWith(u"_orders"))
        return canViewStaffOrders();
    return false;
}

// ---------------------------------------------------------------- work mode

QCoro::Task<void> PosController::selectWorkMode(PosWorkMode mode)
{
    if (!m_session || !isWorkModeAllowed(mode))
        co_return;
    clearError();
    // Picked again after "Change work mode": the register leads back to the
    // mode left, and nothing of a fresh sign-in (the printer offer) repeats.
    const std::optional<PosWorkMode> changedFrom = std::exchange(m_modeChangedFrom, std::nullopt);
    m_workMode = mode;
    // Taking the value with exchange makes the remembered mode good for one pick. Leaving waiter
    // and picking the register stores waiter as the way back, while leaving the register and
    // picking it again stores nothing, since there is no other mode to return to.
    m_registerEnteredFrom = changedFrom != mode ? changedFrom : std::nullopt;
    if (changedFrom)
        m_printerSetupClaimed = true;

    if (m_awaitingWorkspaceChoice) {
        // Cleared before the wait, because the continued flow should no longer count as waiting
        // for a choice. It is set again below if the server call fails, so that the next pick
        // repeats the continuation instead of taking the direct path.
        m_awaitingWorkspaceChoice = false;
        const StaffProfile profile = m_staffProfile.value_or(StaffProfile());
        const Guard g = guard();
        bool failed = false;
        try {
            co_await continueAfterWorkspace(profile, false);
        } catch (const PosApiException &) {
            if (!g.valid())
                co_return;
            setErrorFrom(std::current_exception());
            failed = true;
        }
        if (!g.valid())
            co_return;
        if (failed) {
            m_awaitingWorkspaceChoice = true;
            setPhase(PosAppPhase::modePicker);
        } else if (m_phase == PosAppPhase::contextPicker) {
            // Records that the location picker was reached through the workspace choice rather
            // than opened from a running mode.
            m_locationAfterWorkspaceChoice = true;
        }
        notify();
        co_return;
    }

    PosWorkModeStorage::write(m_session->branchId, mode);
    const Guard g = guard();
    if (mode == PosWorkMode::register_) {
        // For the register a terminal has to be settled first. The result is ready or the terminal
        // picker, or login if the bootstrap is gone. The other modes skip this step and go
        // straight to ready.
        const PosAppPhase next = resolveTerminalPhase();
        if (!g.valid())
            co_return;
        if (next == PosAppPhase::terminalPicker && m_registerEnteredFrom)
            offerReturnFrom(next, m_registerEnteredFrom, *m_session);
        co_await applyResolvedPhase(next, false);
        if (!g.valid())
            co_return;
        co_await reloadOnEnteringRegister();
    } else {
        co_await applyResolvedPhase(PosAppPhase::ready, false);
    }
    if (!g.valid())
        co_return;
    notify();
}

// Changes the mode directly, without the mode picker. The new mode is set and stored before the
// first wait, so a restart or a failure further on finds the new mode and not the old one.
QCoro::Task<void> PosController::switchWorkMode(PosWorkMode mode)
{
    if (!m_session || m_workMode == mode || !isWorkModeAllowed(mode))
        co_return;
    const PosAppPhase from = m_phase;
    const std::optional<PosWorkMode> previous = m_workMode;
    // A way back is kept only when the register is entered from a mode that was actually running.
    // From a picker or any other phase there is no screen to return to, and entering another mode
    // clears an older value.
    m_registerEnteredFrom = mode == PosWorkMode::register_ && from == PosAppPhase::ready ? previous : std::nullopt;
    m_printerSetupClaimed = true;
    m_workMode = mode;
    PosWorkModeStorage::write(m_session->branchId, mode);

    const Guard g = guard();
    switch (mode) {
    case PosWorkMode::waiter:
        co_await applyResolvedPhase(PosAppPhase::ready, true);
        break;
    case PosWorkMode::kitchen:
        stopSessionPollers();
        co_await applyResolvedPhase(PosAppPhase::ready, true);
        break;
    case PosWorkMode::register_:
        stopSessionPollers();
        // A terminal is resolved only if none is selected and the bootstrap offers some. With one
        // already selected, or none on offer, a ready controller just runs its entry work again
        // and stays in its phase.
        if (!m_selectedTerminal && m_bootstrap && !m_bootstrap->posTerminals.isEmpty()) {
            const PosAppPhase next = resolveTerminalPhase();
            if (!g.valid())
                co_return;
            if (from == PosAppPhase::ready && next == PosAppPhase::terminalPicker)
                offerReturnFrom(next, previous, *m_session);
            co_await applyResolvedPhase(next, true);
        } else if (m_phase == PosAppPhase::ready) {
            co_await onEnteredReady(true);
        }
        if (!g.valid())
            co_return;
        co_await reloadOnEnteringRegister();
        break;
    }
    if (!g.valid())
        co_return;
    notify();
}

QCoro::Task<void> PosController::clearWorkModeAndPick()
{
    if (!m_session || allowedWorkModeCount() <= 1)
        co_return;
    PosWorkModeStorage::clear(m_session->branchId);
    // Must be read before m_workMode is reset below. The value serves twice: the next
    // selectWorkMode uses it as the way back from the register, and returnFromPicker uses it to
    // cancel the change.
    m_modeChangedFrom = m_phase == PosAppPhase::ready ? m_workMode : std::nullopt;
    if (m_modeChangedFrom)
        offerReturnFrom(PosAppPhase::modePicker, m_modeChangedFrom, *m_session);
    m_workMode.reset();
    m_registerEnteredFrom.reset();
    stopSessionPollers();
    setPhase(PosAppPhase::modePicker);
    notify();
}

// Steps back into the sign-in choice. Setting m_awaitingWorkspaceChoice makes the next
// selectWorkMode run continueAfterWorkspace again, where clearWorkModeAndPick leads to a direct
// change of mode.
void PosController::returnToWorkspaceChoice()
{
    if (!m_session || !canReturnToWorkspaceChoice())
        return;
    m_workMode.reset();
    m_awaitingWorkspaceChoice = true;
    clearError();
    setPhase(PosAppPhase::modePicker);
    notify();
}

// Keeps one offer at a time, and a later one replaces it. The session is a parameter because
// openLocationPicker has already adopted the server's location by then and must pass the one from
// before.
void PosController::offerReturnFrom(PosAppPhase picker, std::optional<PosWorkMode> mode, const PosSession &at)
{
    m_pickerReturn = PickerReturn{picker, mode, at.restaurantId, at.branchId};
}

// The offer counts only while the picker it was made for is showing. The mode is checked again
// because rights may have been withdrawn since, while an offer without a mode needs no such check.
bool PosController::canReturnFromPicker() const
{
    return m_session && m_pickerReturn && m_phase == m_pickerReturn->picker
        && (!m_pickerReturn->mode || isWorkModeAllowed(*m_pickerReturn->mode));
}

QCoro::Task<void> PosController::returnFromPicker()
{
    if (!canReturnFromPicker())
        co_return;
    // A copy, since the flows started below can call offerReturnFrom and overwrite the member
    // while this coroutine still needs the old values.
    const PickerReturn back = *m_pickerReturn;
    clearError();
    // A Continue that failed half-way has moved the session or dropped the
    // bootstrap: the location it came from is confirmed again.
    const bool locationKept = m_session->restaurantId == back.restaurantId && m_session->branchId == back.branchId
        && m_bootstrap && m_bootstrap->branch.id == back.branchId;
    // Opening the location picker adopts the server's current location, which may differ from the
    // one the device worked in. If the offer holds branch 7 and the session now says 9, branch 7
    // is confirmed again with the server. If both still say 7 and its bootstrap is loaded, the
    // screen simply returns.
    if (back.picker == PosAppPhase::contextPicker && !locationKept) {
        notify();
        co_await confirmAssignedLocation(back.branchId, back.restaurantId, true);
        co_return;
    }
    const Guard g = guard();
    if (back.picker == PosAppPhase::modePicker)
        co_await selectWorkMode(*back.mode); // the mode left, as if picked again
    else if (back.mode && m_workMode != back.mode)
        co_await switchWorkMode(*back.mode);
    else
        co_await applyResolvedPhase(PosAppPhase::ready, true);
    if (!g.valid())
        co_return;
    notify();
}

// The stored mode alone is not enough: the register must be the running mode, the phase must be
// ready and the earlier mode still permitted. Callers therefore get a value only when
// returnFromRegister can act on it.
std::optional<PosWorkMode> PosController::registerEnteredFrom() const
{
    if (!m_session || m_phase != PosAppPhase::ready || m_workMode != PosWorkMode::register_ || !m_registerEnteredFrom
        || !isWorkModeAllowed(*m_registerEnteredFrom))
        return std::nullopt;
    return m_registerEnteredFrom;
}

QCoro::Task<void> PosController::returnFromRegister()
{
    const std::optional<PosWorkMode> back = registerEnteredFrom();
    if (!back)
        co_return;
    co_await switchWorkMode(*back);
}

// Fetches the profile again while the mode picker is showing, so that changed rights appear
// without a new sign-in. The flag set below turns away a second call while one is running.
QCoro::Task<void> PosController::refreshWorkspacePermissions()
{
    if (!m_session || m_isRefreshingWorkspace || m_phase != PosAppPhase::modePicker)
        co_return;
    m_isRefreshingWorkspace = true;
    notify();

    const Guard g = guard();
    const PosSession session = *m_session;
    std::optional<StaffProfile> profile;
    std::exception_ptr failure;
    try {
        profile = co_await api().fetchMe(session);
    } catch (...) {
        failure = std::current_exception();
    }
    // Weaker than g.valid() on purpose. If another flow has taken over but the controller still
    // exists, the busy flag below must be cleared, or later refreshes would be turned away. g.self
    // is tested first because m_disposed may not be read once the object is gone.
    if (!g.self || m_disposed)
        co_return;

    if (g.valid() && m_phase == PosAppPhase::modePicker) {
        if (profile) {
            m_staffProfile = std::move(profile);
            if (m_awaitingWorkspaceChoice) {
                // During the sign-in choice the old bootstrap would still narrow the rights in
                // hasStaffPermission, hiding a right that was just granted. Without it the new
                // profile decides alone. The generation moves on together with the reset, as in
                // the location flows.
                m_bootstrap.reset();
                ++m_bootstrapGeneration;
            }
            if (m_workMode && !isWorkModeAllowed(*m_workMode))
                m_workMode.reset();
            clearError();
        } else if (failure) {
            setErrorFrom(failure);
        }
    }
    m_isRefreshingWorkspace = false;
    notify();
}

// ---------------------------------------------------------------- location

PosSession PosController::withProfileUser(const PosSession &session, const StaffProfile &profile,
                                          PosSession::Changes changes)
{
    if (profile.user.id > 0)
        changes.userId = profile.user.id;
    if (!profile.user.name.isEmpty())
        changes.userName = profile.user.name;
    changes.hasPosPin = profile.user.hasPosPin;
    return session.copyWith(changes);
}

void PosController::adoptSession(const PosSession &session)
{
    if (m_session && *m_session == session)
        return;
    replaceSession(session);
}

// Brings the server to the wanted place in two steps, restaurant first and then branch. A step is
// skipped when profile and session both already agree. With 3/7 in both and 3/9 wanted, only the
// branch call is made. An unknown profile value compares unequal, so it leads to the call.
QCoro::Task<void> PosController::persistAssignedLocation(qint64 branchId, qint64 restaurantId)
{
    if (!m_session)
        throw LocationAbandoned{};

    const std::optional<qint64> profileRestaurant =
        m_staffProfile ? m_staffProfile->currentRestaurantId : std::nullopt;
    if (profileRestaurant != restaurantId || m_session->restaurantId != restaurantId) {
        PosSession::Changes wanted;
        wanted.restaurantId = restaurantId;
        co_await switchServerLocation(m_session->copyWith(wanted), false);
    }

    // Read after the first step, because the restaurant switch may have replaced both the profile
    // and the session with the server's answer.
    const std::optional<qint64> profileBranch = m_staffProfile ? m_staffProfile->currentBranchId : std::nullopt;
    if (profileBranch != branchId || m_session->branchId != branchId) {
        PosSession::Changes wanted;
        wanted.restaurantId = restaurantId;
        wanted.branchId = branchId;
        co_await switchServerLocation(m_session->copyWith(wanted), true);
    }
}

// The session takes the wanted place before the request is sent. A refusal with status 403 leaves
// it there and is not an error, other API errors are passed on, and a lost guard becomes
// LocationAbandoned so that the caller stops quietly.
QCoro::Task<void> PosController::switchServerLocation(PosSession wanted, bool branch)
{
    replaceSession(wanted);
    Guard g = guard();
    std::optional<StaffProfile> answer;
    try {
        QCoro::Task<StaffProfile> asking = branch ? api().switchBranch(wanted, wanted.branchId)
                                                  : api().switchRestaurant(wanted, wanted.restaurantId);
        answer = co_await std::move(asking);
    } catch (const PosApiException &error) {
        if (!g.valid())
            throw LocationAbandoned{};
        // The device keeps the wanted location when the server refuses the switch.
        if (!isStatus(error, 403))
            throw;
    }
    if (!g.valid())
        throw LocationAbandoned{};
    if (answer) {
        m_staffProfile = *answer;
        PosSession::Changes changes;
        // When the server answers, the place it reports wins over the wanted one, which fills in
        // only for an id the answer leaves out.
        changes.restaurantId = answer->currentRestaurantId.value_or(wanted.restaurantId);
        changes.branchId = answer->currentBranchId.value_or(wanted.branchId);
        replaceSession(withProfileUser(*m_session, *answer, changes));
        // Taken again because the session was just replaced, so the check after storing refers to
        // the session set here.
        g = guard();
    }
    co_await storeSession(*m_session);
    if (!g.valid())
        throw LocationAbandoned{};
}

// Moves the device to a restaurant and branch from start to finish: switch the server, drop what
// belonged to the old place, reload profile and bootstrap, then choose the next phase. A place the
// account may not use is refused before any request, and a failure later on leads back to the
// location picker.
QCoro::Task<void> PosController::confirmAssignedLocation(qint64 branchId, qint64 restaurantId, bool fromResume)
{
    if (!m_session || !m_staffProfile)
        co_return;
    if (!m_staffProfile->canAccessLocation(restaurantId, branchId)) {
        setError(QStringLiteral("This account is not assigned to that restaurant or branch."));
        setPhase(PosAppPhase::contextPicker);
        notify();
        co_return;
    }
    clearError();
    notify();

    Guard g = guard();
    bool persisting = true;
    std::exception_ptr failure;
    try {
        co_await persistAssignedLocation(branchId, restaurantId);
        persisting = false;
        g = guard();
        m_bootstrap.reset();
        ++m_bootstrapGeneration;
        // The kitchen token is issued for one server, place and sign-in, so it is dropped with the
        // bootstrap when the place changes.
        m_kitchenApiToken.reset();
        m_kitchenApiTokenKey.reset();

        const PosSession session = *m_session;
        const StaffProfile profile = co_await api().fetchMe(session);
        if (!g.valid())
            co_return;
        m_staffProfile = profile;
        PosSession::Changes changes;
        // The place asked for is written over whatever the switch answered, so the session ends up
        // at the confirmed restaurant and branch.
        changes.restaurantId = restaurantId;
        changes.branchId = branchId;
        replaceSession(withProfileUser(*m_session, profile, changes));
        g = guard();
        co_await storeSession(*m_session);
        if (!g.valid())
            co_return;
        rememberCurrentLocation();
        if (m_syncService)
            m_syncService->configure(m_session);

        // The bootstrap was reset above, so these rights rest on the profile just fetched. An
        // account with none of the three work modes goes on without loading a bootstrap.
        if (canUseRegister() || canUseCaptain() || hasKitchenOnlyAccess()) {
            co_await loadBootstrap();
            if (!g.valid())
                co_return;
        }
        co_await applyResolvedPhase(resolvePostBootstrapPhase(), fromResume);
        if (!g.valid())
            co_return;
    } catch (const LocationAbandoned &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure inside the switch comes back only while the flow is still
    // current; a later one is checked here.
    if (failure && !persisting && !g.valid())
        co_return;
    if (failure) {
        setErrorFrom(failure);
        setPhase(PosAppPhase::contextPicker);
    }
    notify();
}

QCoro::Task<void> PosController::applyLocationAndContinue(qint64 branchId, qint64 restaurantId)
{
    co_await confirmAssignedLocation(branchId, restaurantId, true);
}

std::optional<PosLocationPreference> PosController::preferredLocation(const StaffProfile &profile) const
{
    if (!m_session)
        return std::nullopt;
    // Candidates are listed by priority: the device's binding, the place last remembered for this
    // user on this server, then the session's own. The first one the account may use wins. If the
    // binding is out of reach but the remembered place is not, the session's place is not
    // considered.
    QList<PosLocationPreference> candidates;
    if (m_deviceBinding)
        candidates.append(PosLocationPreference{m_deviceBinding->restaurantId, m_deviceBinding->branchId});
    if (profile.user.id > 0) {
        if (const auto stored = PosLocationStorage::read(m_session->serverUrl, profile.user.id))
            candidates.append(*stored);
    }
    candidates.append(PosLocationPreference{m_session->restaurantId, m_session->branchId});
    for (const PosLocationPreference &candidate : candidates) {
        if (profile.canAccessLocation(candidate.restaurantId, candidate.branchId))
            return candidate;
    }
    return std::nullopt;
}

void PosController::rememberCurrentLocation()
{
    if (!m_session)
        return;
    std::optional<qint64> userId = m_session->userId;
    if (!userId && m_staffProfile)
        userId = m_staffProfile->user.id;
    if (!userId || *userId <= 0)
        return;
    // Stored per server and user, the same pair preferredLocation reads with, so people sharing a
    // device keep separate places. The branch id comes before the restaurant id here, while
    // PosLocationPreference and canAccessLocation take the restaurant first, and swapped integers
    // would still compile.
    PosLocationStorage::write(m_session->branchId, m_session->restaurantId, m_session->serverUrl, *userId);
}

QCoro::Task<void> PosController::selectRestaurant(qint64 restaurantId)
{
    if (!m_session || !m_staffProfile)
        co_return;
    const std::optional<StaffRestaurantOption> option = m_staffProfile->restaurantOption(restaurantId);
    if (!option)
        co_return;
    // With a single branch there is nothing left to pick, so the whole location is confirmed at
    // once. With several, or none, the flow ends at the location picker and selectBranch completes
    // it.
    if (option->branches.size() == 1) {
        co_await confirmAssignedLocation(option->branches.first().id, restaurantId, false);
        co_return;
    }
    clearError();
    notify();
    // The profile already describes this restaurant, so the picker can be shown without a request.
    if (m_staffProfile->currentRestaurantId == restaurantId) {
        setPhase(PosAppPhase::contextPicker);
        notify();
        co_return;
    }

    PosSession::Changes wantedChanges;
    wantedChanges.restaurantId = restaurantId;
    const PosSession wanted = m_session->copyWith(wantedChanges);
    replaceSession(wanted);
    Guard g = guard();
    std::exception_ptr failure;
    try {
        std::optional<StaffProfile> answer;
        try {
            answer = co_await api().switchRestaurant(wanted, restaurantId);
        } catch (const PosApiException &error) {
            // As in switchServerLocation, a refusal with 403 is not a failure: the flow goes on
            // with the restaurant already written to the session.
            if (!isStatus(error, 403))
                throw;
        }
        if (!g.valid())
            co_return;
        if (answer) {
            PosSession::Changes changes;
            changes.restaurantId = answer->currentRestaurantId.value_or(restaurantId);
            changes.branchId = answer->currentBranchId.value_or(m_session->branchId);
            replaceSession(m_session->copyWith(changes));
            g = guard();
        }
        co_await storeSession(*m_session);
        if (!g.valid())
            co_return;
        m_bootstrap.reset();
        ++m_bootstrapGeneration;

        const PosSession session = *m_session;
        const StaffProfile profile = co_await api().fetchMe(session);
        if (!g.valid())
            co_return;
        m_staffProfile = profile;
        PosSession::Changes changes;
        changes.restaurantId = restaurantId;
        replaceSession(withProfileUser(*m_session, profile, changes));
        g = guard();
        co_await storeSession(*m_session);
        if (!g.valid())
            co_return;
        setPhase(PosAppPhase::contextPicker);
    } catch (...) {
        failure = std::current_exception();
    }
    // Covers the path through the catch above, where a request may have failed after another flow
    // took over. Its error must not appear in the newer flow.
    if (!g.valid())
        co_return;
    if (failure)
        setErrorFrom(failure);
    notify();
}

QCoro::Task<void> PosController::selectBranch(qint64 branchId)
{
    if (!m_session)
        co_return;
    std::optional<qint64> restaurantId;
    // The session comes first because selectRestaurant has written the picked restaurant there.
    // The profile's current one fills in when the session holds no positive id.
    if (m_session->restaurantId > 0)
        restaurantId = m_session->restaurantId;
    else if (m_staffProfile)
        restaurantId = m_staffProfile->currentRestaurantId;
    if (!restaurantId)
        co_return;
    co_await confirmAssignedLocation(branchId, *restaurantId, false);
}

// Fetches the profile before showing the picker, so the choice rests on current assignments. If
// the request fails, or no other place is available, an error is set and the phase stays as it
// was.
QCoro::Task<void> PosController::openLocationPicker()
{
    if (!m_session)
        co_return;
    const PosAppPhase from = m_phase;
    clearError();
    notify();

    Guard g = guard();
    // This copy serves the request and also keeps the place the device worked in, which
    // offerReturnFrom needs after adoptSession has changed m_session.
    const PosSession session = *m_session;
    std::optional<StaffProfile> profile;
    try {
        profile = co_await api().fetchMe(session);
    } catch (const PosApiException &) {
        if (!g.valid())
            co_return;
        setErrorFrom(std::current_exception());
        notify();
        co_return;
    }
    if (!g.valid())
        co_return;
    m_staffProfile = profile;
    PosSession::Changes changes;
    changes.restaurantId = profile->currentRestaurantId;
    changes.branchId = profile->currentBranchId;
    adoptSession(withProfileUser(*m_session, *profile, changes));
    g = guard();
    co_await storeSession(*m_session);
    if (!g.valid())
        co_return;

    if (canChangeLocation()) {
        // The location the device works in, before the server's current one was adopted.
        if (from == PosAppPhase::ready)
            offerReturnFrom(PosAppPhase::contextPicker, m_workMode, session);
        setPhase(PosAppPhase::contextPicker);
    } else {
        setError(PosTranslationStore::text(QStringLiteral("contextNoOtherLocation"),
                                           QStringLiteral("No other restaurant or branch is available for this account.")));
    }
    notify();
}

// ---------------------------------------------------------------- terminal

void PosController::setTerminal(const PosTerminalInfo &terminal)
{
    if (!m_session)
        return;
    m_selectedTerminal = terminal;
    m_terminalCode = terminal.code;
    PosTerminalStorage::writeTerminalCode(m_session->branchId, terminal.code);
}

void PosController::bindDeviceTo(const PosTerminalInfo &terminal)
{
    // The device stays bound to the register picked for it (the picker's footer says so): the
    // sign-in card names the binding and the next sign-in opens its place and register.
    if (!m_session || terminal.code.trimmed().isEmpty())
        return;
    PosDeviceBinding bound;
    bound.restaurantId = m_session->restaurantId;
    bound.branchId = m_session->branchId;
    bound.terminalCode = terminal.code.trimmed().toUpper();
    if (!terminal.name.trimmed().isEmpty())
        bound.terminalName = terminal.name.trimmed();
    if (m_deviceBinding && m_deviceBinding->restaurantId == bound.restaurantId
        && m_deviceBinding->branchId == bound.branchId) {
        // Names already known for the same place are kept. Otherwise they come from the bootstrap
        // if it describes this branch, with blank names left unset, and failing that the binding
        // is saved without them.
        bound.restaurantName = m_deviceBinding->restaurantName;
        bound.branchName = m_deviceBinding->branchName;
    } else if (m_bootstrap && m_bootstrap->branch.id == bound.branchId) {
        const auto named = [](const QString &text) {
            return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text.trimmed());
        };
        bound.restaurantName = named(m_bootstrap->restaurant.name);
        bound.branchName = named(m_bootstrap->branch.name);
    }
    if (m_deviceBinding == bound)
        return;
    try {
        // Saved before the member is changed, so a failed write leaves the old binding in memory.
        // The failure is just logged, and the terminal chosen by setTerminal stays in use.
        PosDeviceBindingStorage::save(bound);
        m_deviceBinding = bound;
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController keeping the picked register failed:" << error.what();
    }
}

// Does more than answer: it selects and stores a terminal when it can settle on one. The stored
// code is tried first, the device binding if nothing is stored, then a lone terminal, and only
// then is the picker needed. A stored code that matches nothing does not fall back to the binding.
PosAppPhase PosController::resolveTerminalPhase()
{
    if (!m_session || !m_bootstrap)
        return PosAppPhase::login;
    const QList<PosTerminalInfo> terminals = m_bootstrap->posTerminals;
    if (terminals.isEmpty()) {
        // A branch without terminals still opens, and the earlier selection is cleared so that a
        // terminal from another place does not stay in use.
        m_selectedTerminal.reset();
        m_terminalCode.reset();
        return PosAppPhase::ready;
    }

    QString wanted = PosTerminalStorage::readTerminalCode(m_session->branchId).value_or(QString());
    // A binding counts only in its own branch, since its code says nothing about the terminals of
    // another one.
    if (wanted.isEmpty() && m_deviceBinding && m_deviceBinding->branchId == m_session->branchId)
        wanted = m_deviceBinding->terminalCode;
    wanted = wanted.toUpper();

    // A device that was never bound (no pairing, no pick) becomes bound to the register it opens.
    const bool unbound = !m_deviceBinding;
    if (!wanted.isEmpty()) {
        for (const PosTerminalInfo &terminal : terminals) {
            if (terminal.code == wanted) {
                setTerminal(terminal);
                if (unbound)
                    bindDeviceTo(terminal);
                return PosAppPhase::ready;
            }
        }
    }
    if (terminals.size() == 1) {
        setTerminal(terminals.first());
        if (unbound)
            bindDeviceTo(terminals.first());
        return PosAppPhase::ready;
    }
    return PosAppPhase::terminalPicker;
}

// Waiter mode is ready with or without a terminal. A stored code that matches is selected, but
// unlike resolveTerminalPhase this neither binds the device nor asks for a pick.
PosAppPhase PosController::enterWaiterReadyPhase()
{
    if (m_session && m_bootstrap) {
        if (const auto stored = PosTerminalStorage::readTerminalCode(m_session->branchId)) {
            const QString code = stored->toUpper();
            for (const PosTerminalInfo &terminal : m_bootstrap->posTerminals) {
                if (terminal.code == code) {
                    setTerminal(terminal);
                    break;
                }
            }
        }
    }
    return PosAppPhase::ready;
}

// Replaces the selected terminal's details with those of the current bootstrap under the same
// code. If the code is no longer listed, the earlier selection is left as it is.
void PosController::refreshSelectedTerminalFromBootstrap()
{
    if (!m_terminalCode || m_terminalCode->isEmpty() || !m_bootstrap)
        return;
    for (const PosTerminalInfo &terminal : m_bootstrap->posTerminals) {
        if (terminal.code == *m_terminalCode) {
            m_selectedTerminal = terminal;
            return;
        }
    }
}

// The terminal is taken by value because the caller passes an element of the bootstrap's list,
// which may be dropped while this coroutine is waiting. An explicit pick also rebinds a device
// that was bound elsewhere, which resolveTerminalPhase does not do.
QCoro::Task<void> PosController::selectTerminal(PosTerminalInfo terminal)
{
    if (!m_session)
        co_return;
    setTerminal(terminal);
    bindDeviceTo(terminal);
    const Guard g = guard();
    co_await applyResolvedPhase(PosAppPhase::ready, false);
    if (!g.valid())
        co_return;
    notify();
}

QCoro::Task<void> PosController::skipTerminalSelection()
{
    if (!m_session)
        co_return;
    const Guard g = guard();
    co_await applyResolvedPhase(PosAppPhase::ready, false);
    if (!g.valid())
        co_return;
    notify();
}

QCoro::Task<void> PosController::changeTerminal()
{
    if (!m_session)
        co_return;
    // Read before the wait, since the phase can change in the meantime. The selected terminal is
    // not cleared here, so returning from the picker goes on with it.
    const PosAppPhase from = m_phase;
    m_printerSetupClaimed = true;
    const Guard g = guard();
    co_await clearDisplaySyncNow();
    if (!g.valid())
        co_return;
    stopRevisionPolling();
    if (from == PosAppPhase::ready)
        offerReturnFrom(PosAppPhase::terminalPicker, m_workMode, *m_session);
    setPhase(PosAppPhase::terminalPicker);
    notify();
}

// ---------------------------------------------------------------- kitchen token

QCoro::Task<QString> PosController::ensureKitchenApiToken()
{
    if (!canUseKitchen())
        throw PosStateError(QStringLiteral("Kitchen access is not permitted."));
    if (!m_session)
        throw PosStateError(QStringLiteral("Not signed in."));

    const PosSession session = *m_session;
    // Joins everything the token depends on, so another server, restaurant, branch or sign-in
    // gives a different key and the cached token is passed over.
    const QString key = QStringList{session.serverUrl, QString::number(session.restaurantId),
                                    QString::number(session.branchId), session.token}
                            .join(u'|');
    if (m_kitchenApiTokenKey == key && m_kitchenApiToken && !m_kitchenApiToken->isEmpty())
        co_return QString(*m_kitchenApiToken); // a copy: QCoro moves from an lvalue

    const Guard g = guard();
    const QString ability = QStringLiteral("kitchen");
    const QString token = co_await api().issueScopedToken(session, ability);
    // The token is cached only if the flow is still current, so a late answer cannot replace the
    // token of a newer session. The caller gets its token either way.
    if (g.valid()) {
        m_kitchenApiToken = token;
        m_kitchenApiTokenKey = key;
    }
    co_return token;
}

void PosController::forgetKitchenApiToken(const QString &token)
{
    // Only the token that is cached now can be dropped. A late call naming an older token leaves
    // its replacement alone.
    if (m_kitchenApiToken != token)
        return;
    m_kitchenApiToken.reset();
    m_kitchenApiTokenKey.reset();
}

// ---------------------------------------------------------------- QML entry points

void PosController::requestSelectWorkMode(const QString &mode)
{
    // A name that does not parse to a mode is ignored without an error. The started flow then
    // checks the session and the rights itself.
    if (const auto parsed = posWorkModeFromName(mode))
        runDetached(selectWorkMode(*parsed));
}

void PosController::requestSwitchWorkMode(const QString &mode)
{
    if (const auto parsed = posWorkModeFromName(mode))
        runDetached(switchWorkMode(*parsed));
}

void PosController::requestClearWorkModeAndPick()
{
    runDetached(clearWorkModeAndPick());
}

void PosController::requestRefreshWorkspacePermissions()
{
    runDetached(refreshWorkspacePermissions());
}

void PosController::requestSelectRestaurant(qint64 restaurantId)
{
    runDetached(selectRestaurant(restaurantId));
}

void PosController::requestSelectBranch(qint64 branchId)
{
    runDetached(selectBranch(branchId));
}

void PosController::requestOpenLocationPicker()
{
    runDetached(openLocationPicker());
}

void PosController::requestSelectTerminal(const QString &code)
{
    if (!m_bootstrap)
        return;
    // Trimmed and put in upper case before the comparison, so " t2 " finds the terminal with code
    // T2. A code that is not in the bootstrap starts nothing.
    const QString wanted = code.trimmed().toUpper();
    for (const PosTerminalInfo &terminal : m_bootstrap->posTerminals) {
        if (terminal.code == wanted) {
            runDetached(selectTerminal(terminal));
            return;
        }
    }
}

void PosController::requestSkipTerminalSelection()
{
    runDetached(skipTerminalSelection());
}

void PosController::requestChangeTerminal()
{
    runDetached(changeTerminal());
}
