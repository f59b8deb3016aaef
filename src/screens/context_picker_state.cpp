/*
 * Drives the screen where staff choose a restaurant and branch. It reaches the controller through
 * Backend, a set of functions that forController fills in. start() selects from the profile at
 * once, then a stored location may replace that selection unless the user has already chosen.
 * Continuing switches the restaurant if needed and then the branch; m_busy locks choices, sign-out
 * and going back meanwhile. The coroutines watch this object through a QPointer, since the screen
 * can be gone when an await returns.
 */
#include "screens/context_picker_state.h"

#include <QVariantMap>

#include "providers/pos_controller.h"
#include "services/pos_location_storage.h"
#include "services/pos_user_facing_error.h"
#include "widgets/pos_toast_host.h"

namespace {

// The arguments are taken by value so that the coroutine owns them. The read itself is
// synchronous; the Task form merely fits the awaitable readLocation of Backend.
QCoro::Task<std::optional<PosLocationPreference>> readStoredLocation(QString serverUrl, qint64 userId)
{
    co_return PosLocationStorage::read(serverUrl, userId);
}

} // namespace

ContextPickerState::ContextPickerState(QObject *parent)
    : QObject(parent)
{
}

ContextPickerState::Backend ContextPickerState::forController(PosController *controller)
{
    // Each function holds this guarded pointer and checks it on every call, so once the controller
    // is gone they yield nothing, false or no action.
    QPointer<PosController> c(controller);
    Backend b;
    b.profile = [c] { return c ? c->staffProfile() : std::nullopt; };
    b.session = [c] { return c ? c->session() : std::nullopt; };
    b.workMode = [c] { return c ? c->workMode() : std::nullopt; };
    b.stillPicking = [c] { return c && c->phase() == PosAppPhase::contextPicker; };
    b.errorMessage = [c] { return c ? c->errorMessage() : std::nullopt; };
    b.frame = [c] { return PickerFrame::of(c.data()); };
    // Captures live in the function object and not in the coroutine frame, so whoever awaits this
    // keeps a copy of Backend alive until it finishes.
    b.selectRestaurant = [c](qint64 id) -> QCoro::Task<void> {
        if (c)
            co_await c->selectRestaurant(id);
    };
    b.selectBranch = [c](qint64 id) -> QCoro::Task<void> {
        if (c)
            co_await c->selectBranch(id);
    };
    b.readLocation = readStoredLocation;
    b.logout = [c] {
        if (c)
            c->requestLogout();
    };
    b.showError = [](const QString &message) { showPosErrorSnackBar(message); };
    b.canReturnToWorkspace = [c] { return c && c->canReturnToWorkspaceChoice(); };
    b.returnToWorkspace = [c] {
        if (c)
            c->returnToWorkspaceChoice();
    };
    b.canReturnFromPicker = [c] { return c && c->canReturnFromPicker(); };
    b.returnFromPicker = [c]() -> QCoro::Task<void> {
        if (c)
            co_await c->returnFromPicker();
    };
    return b;
}

QObject *ContextPickerState::controllerObject() const
{
    return m_controller.data();
}

// The first valid controller stays: null, an object of another type or a second controller is
// ignored, so start() runs once by this route.
void ContextPickerState::setControllerObject(QObject *object)
{
    auto *controller = qobject_cast<PosController *>(object);
    if (!controller || m_controller)
        return;
    m_controller = controller;
    connect(controller, &PosController::changed, this, &ContextPickerState::changed);
    start(forController(controller));
}

void ContextPickerState::start(Backend backend)
{
    m_backend = std::move(backend);
    // The profile's current restaurant goes first, then the first in its list. Without either,
    // m_restaurantId is left as it was.
    const auto staff = profile();
    if (staff && staff->currentRestaurantId)
        m_restaurantId = staff->currentRestaurantId;
    else if (staff && !staff->restaurants.isEmpty())
        m_restaurantId = staff->restaurants.first().id;
    // The branch must follow the restaurant before changed() goes out, or views would read a
    // branch that does not belong to it.
    syncBranchForRestaurant();
    emit changed();
    restoreSavedSelection(); // runs on by itself; never throws
}

std::optional<StaffProfile> ContextPickerState::profile() const
{
    // The function may be unset, which reads the same as having no profile.
    return m_backend.profile ? m_backend.profile() : std::nullopt;
}

PickerFrame ContextPickerState::frame() const
{
    return m_backend.frame ? m_backend.frame() : PickerFrame::of(nullptr);
}

std::optional<StaffRestaurantOption> ContextPickerState::shownRestaurant() const
{
    const auto staff = profile();
    if (!staff || staff->restaurants.isEmpty())
        return std::nullopt;
    for (const StaffRestaurantOption &option : staff->restaurants) {
        if (m_restaurantId && option.id == *m_restaurantId)
            return option;
    }
    // Reached when nothing is chosen or the chosen id is not in the profile's list.
    return staff->restaurants.first();
}

// Picks the branch for the shown restaurant: the profile's current branch if it is one of its
// branches, else the default one, else the first. With branches 4 and 7 (default) and a current
// branch 9, the result is 7. A restaurant without branches clears m_branchId, and
// continueSelection then does nothing.
void ContextPickerState::syncBranchForRestaurant()
{
    const auto restaurant = shownRestaurant();
    if (!restaurant)
        return;
    const auto staff = profile();
    const QList<StaffBranchOption> &branches = restaurant->branches;
    std::optional<qint64> chosen;
    for (const StaffBranchOption &branch : branches) {
        if (staff->currentBranchId && branch.id == *staff->currentBranchId) {
            chosen = branch.id;
            break;
        }
    }
    if (!chosen) {
        for (const StaffBranchOption &branch : branches) {
            if (branch.isDefault) {
                chosen = branch.id;
                break;
            }
        }
    }
    if (!chosen && !branches.isEmpty())
        chosen = branches.first().id;
    m_branchId = chosen;
}

// Replaces the pre-selection with the location stored for this server and user. Whatever is
// missing on the way, be it profile, session, reader or stored value, leaves the selection as it
// is.
QCoro::Task<void> ContextPickerState::restoreSavedSelection()
{
    QPointer<ContextPickerState> self(this);
    const auto staff = profile();
    const auto session = m_backend.session ? m_backend.session() : std::nullopt;
    if (!staff || !session || !m_backend.readLocation)
        co_return;
    auto readLocation = m_backend.readLocation; // outlives this screen while awaited
    std::optional<PosLocationPreference> stored;
    try {
        stored = co_await readLocation(session->serverUrl, staff->user.id);
    } catch (...) {
        co_return; // an unreadable store keeps the pre-selection
    }
    // The user may have tapped during the read, and a late stored value must not undo that choice.
    if (!self || !stored || self->m_userChose)
        co_return;
    // The profile is read again because it can have changed during the await, and the stored pair
    // may name a place this user can no longer enter.
    const auto current = self->profile();
    if (!current || !current->canAccessLocation(stored->restaurantId, stored->branchId))
        co_return;
    // Both ids come from the same stored pair, so syncBranchForRestaurant is not called: it could
    // choose another branch.
    self->m_restaurantId = stored->restaurantId;
    self->m_branchId = stored->branchId;
    emit self->changed();
}

void ContextPickerState::chooseRestaurant(qint64 restaurantId)
{
    if (m_busy)
        return;
    // Set before anything else changes, so a stored location still being read is dropped when it
    // arrives.
    m_userChose = true;
    m_restaurantId = restaurantId;
    syncBranchForRestaurant();
    emit changed();
}

void ContextPickerState::chooseBranch(qint64 branchId)
{
    if (m_busy)
        return;
    m_userChose = true;
    m_branchId = branchId;
    emit changed();
}

void ContextPickerState::signOut()
{
    if (!m_busy && m_backend.logout)
        m_backend.logout();
}

// Returning to the workspace choice is a plain call, while the other way back is awaited and holds
// the busy state until it ends.
void ContextPickerState::goBack()
{
    if (m_busy || !canGoBack())
        return;
    if (backLeadsToWorkspaces()) {
        if (m_backend.returnToWorkspace)
            m_backend.returnToWorkspace();
        return;
    }
    returnFromPicker(); // catches its own failures
}

QCoro::Task<void> ContextPickerState::returnFromPicker()
{
    if (m_busy || !m_backend.returnFromPicker)
        co_return;
    QPointer<ContextPickerState> self(this);
    // The copy sits in the coroutine frame, so the awaited function outlives this object if the
    // screen closes meanwhile.
    Backend backend = m_backend;
    setBusy(true);
    std::optional<QString> problem;
    try {
        co_await backend.returnFromPicker();
        // A return can fail without throwing: the picker is then still the current phase, and the
        // controller's message, if it has one, tells why.
        if (backend.stillPicking())
            problem = backend.errorMessage();
    } catch (...) {
        problem = posUserFacingError(std::current_exception());
    }
    if (self) {
        if (problem)
            self->showError(*problem);
        self->setBusy(false);
    }
}

void ContextPickerState::continueToNext()
{
    continueSelection(); // catches its own failures
}

// Emits only on a real change, so repeated calls do not make the views read everything again.
void ContextPickerState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

void ContextPickerState::showError(const QString &message)
{
    if (m_backend.showError)
        m_backend.showError(message);
}

// Runs one try at moving on: restaurant first, then branch. A step can fail by throwing or by
// leaving a message in errorMessage(), and both ways end with the error shown and the busy state
// lifted.
QCoro::Task<void> ContextPickerState::continueSelection()
{
    if (!m_restaurantId || !m_branchId || m_busy)
        co_return;
    QPointer<ContextPickerState> self(this);
    // Fixed for this try: restoreSavedSelection may still finish during an await and change the
    // members, as m_busy does not hold it back.
    const qint64 restaurantId = *m_restaurantId;
    const qint64 branchId = *m_branchId;
    Backend backend = m_backend;
    setBusy(true);

    // An error left by an earlier try is not this try's: it neither stops
    // the branch step nor shows again.
    bool switchedRestaurant = false;
    const auto staff = profile();
    // An unset current restaurant also differs from the chosen id and leads to a switch. With 3
    // current and 3 chosen the switch is skipped and just the branch is selected.
    if (!staff || staff->currentRestaurantId != restaurantId) {
        switchedRestaurant = true;
        std::exception_ptr failure;
        try {
            co_await backend.selectRestaurant(restaurantId);
        } catch (...) {
            failure = std::current_exception();
        }
        // A thrown switch ends the try, because the branch belongs to a restaurant that was not
        // entered.
        if (failure) {
            if (self) {
                self->showError(posUserFacingError(failure));
                self->setBusy(false);
            }
            co_return;
        }
    }
    if (!self)
        co_return;

    const std::optional<QString> switchError = switchedRestaurant ? backend.errorMessage() : std::nullopt;
    std::exception_ptr failure;
    try {
        if (switchError) {
            self->showError(*switchError);
        } else if (backend.stillPicking()) {
            co_await backend.selectBranch(branchId);
            // Checked again, since this await too can outlast the screen.
            if (self) {
                if (const auto after = backend.errorMessage())
                    self->showError(*after);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        self->showError(posUserFacingError(failure));
    // Lifted last, after any error is shown, so the buttons do not open up in the middle of a try.
    self->setBusy(false);
}

bool ContextPickerState::listsRestaurants() const
{
    const auto staff = profile();
    // With a single restaurant there is nothing to choose, so its list is not offered.
    return staff && staff->restaurants.size() >= 2;
}

QVariantList ContextPickerState::restaurantRows() const
{
    QVariantList rows;
    if (const auto staff = profile()) {
        for (const StaffRestaurantOption &option : staff->restaurants)
            rows << QVariantMap{{QStringLiteral("id"), option.id}, {QStringLiteral("name"), option.name}};
    }
    return rows;
}

QVariantList ContextPickerState::branchRows() const
{
    QVariantList rows;
    if (const auto restaurant = shownRestaurant()) {
        for (const StaffBranchOption &branch : restaurant->branches) {
            rows << QVariantMap{{QStringLiteral("id"), branch.id},
                                {QStringLiteral("name"), branch.name},
                                {QStringLiteral("isDefault"), branch.isDefault}};
        }
    }
    return rows;
}

QString ContextPickerState::shownRestaurantName() const
{
    const auto restaurant = shownRestaurant();
    return restaurant ? restaurant->name.trimmed() : QString();
}

// Empty when no work mode is set; the subtitle, footer and title prefix then use wording without a
// mode.
std::optional<QString> ContextPickerState::modeLabel() const
{
    const auto mode = m_backend.workMode ? m_backend.workMode() : std::nullopt;
    return mode ? std::optional<QString>(pickerModeLabel(*mode)) : std::nullopt;
}

QString ContextPickerState::subtitle() const
{
    const auto label = modeLabel();
    return label ? QStringLiteral("Select the restaurant and branch for ") + *label + u'.'
                 : QStringLiteral("Select the restaurant and branch for this device.");
}

QString ContextPickerState::footer() const
{
    const auto label = modeLabel();
    return label ? QStringLiteral("Choose where you will use ") + *label + QStringLiteral(" today.")
                 : QStringLiteral("Choose where this device will work today.");
}

QString ContextPickerState::titlePrefix() const
{
    const auto label = modeLabel();
    return label ? *label + QStringLiteral(" · ") : QString();
}

// Takes the first name that is not empty: the shown restaurant, the platform, then the fixed text.
// A restaurant name of blanks counts as empty because it was trimmed.
QString ContextPickerState::brandName() const
{
    const QString restaurant = shownRestaurantName();
    if (!restaurant.isEmpty())
        return restaurant;
    const QString platform = frame().platformName;
    return platform.isEmpty() ? QStringLiteral("KOVRA POS") : platform;
}

// The branch is looked up in the shown restaurant, so an id that is not among its branches gives
// an empty text.
QString ContextPickerState::heroSubtitle() const
{
    const auto restaurant = shownRestaurant();
    if (!restaurant || !m_branchId)
        return {};
    for (const StaffBranchOption &branch : restaurant->branches) {
        if (branch.id == *m_branchId)
            return branch.name;
    }
    return {};
}
