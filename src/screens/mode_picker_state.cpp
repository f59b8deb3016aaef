#include "screens/mode_picker_state.h"

#include "providers/pos_controller.h"
#include "services/pos_user_facing_error.h"
#include "widgets/pos_toast_host.h"

namespace {

// Refresh and selection report through the controller's error message; a
// failure escaping them must not end the process.
// Takes the function by value: a lambda's captures must outlive its coroutine.
QCoro::Task<void> runQuietly(std::function<QCoro::Task<void>()> work)
{
    try {
        co_await work();
    } catch (...) {
    }
}

} // namespace

ModePickerState::ModePickerState(QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ModePickerState::onTick);
}

ModePickerState::Backend ModePickerState::forController(PosController *controller)
{
    QPointer<PosController> c(controller);
    Backend b;
    b.workspacePending = [c] { return c && c->awaitingWorkspaceChoice(); };
    b.refreshing = [c] { return c && c->isRefreshingWorkspace(); };
    b.errorMessage = [c] { return c ? c->errorMessage() : std::nullopt; };
    b.canUseRegister = [c] { return c && c->canUseRegister(); };
    b.canUseCaptain = [c] { return c && c->canUseCaptain(); };
    b.canUseKitchen = [c] { return c && c->canUseKitchen(); };
    b.canAccessAdmin = [c] { return c && c->staffAdminCapabilities().canAccessAdmin; };
    b.canViewReports = [c] { return c && c->hasStaffPermission(QStringLiteral("view_reports")); };
    // While the workspace is still to be chosen the location's bootstrap comes and
    // goes (Manage loads it, the next rights refresh drops it); drawn from it, the
    // chooser would swap logos and move every tile under the finger.
    b.frame = [c] {
        if (c && c->awaitingWorkspaceChoice())
            return PickerFrame::of(std::nullopt, c->session(), c->serverUrl(), QString());
        return PickerFrame::of(c.data());
    };
    b.refreshPermissions = [c]() -> QCoro::Task<void> {
        if (c)
            co_await c->refreshWorkspacePermissions();
    };
    b.selectWorkMode = [c](PosWorkMode mode) -> QCoro::Task<void> {
        if (c)
            co_await c->selectWorkMode(mode);
    };
    b.logout = [c] {
        if (c)
            c->requestLogout();
    };
    b.canReturnFromPicker = [c] { return c && c->canReturnFromPicker(); };
    b.returnFromPicker = [c]() -> QCoro::Task<void> {
        if (c)
            co_await c->returnFromPicker();
    };
    return b;
}

QObject *ModePickerState::controllerObject() const
{
    return m_controller.data();
}

void ModePickerState::setControllerObject(QObject *object)
{
    auto *controller = qobject_cast<PosController *>(object);
    if (!controller || m_controller)
        return;
    m_controller = controller;
    connect(controller, &PosController::changed, this, &ModePickerState::changed);
    start(forController(controller));
}

void ModePickerState::start(Backend backend, int intervalMs)
{
    m_backend = std::move(backend);
    m_timer.start(intervalMs);
    // After the first frame: the screen is shown before anything is picked.
    QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
    emit changed();
}

QString ModePickerState::errorMessage() const
{
    return m_backend.errorMessage ? m_backend.errorMessage().value_or(QString()) : QString();
}

QString ModePickerState::reportDay(const QDate &day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

void ModePickerState::onTick()
{
    if (workspacePending() && m_backend.refreshPermissions)
        runQuietly(m_backend.refreshPermissions);
}

QCoro::Task<void> ModePickerState::afterFirstFrame()
{
    QPointer<ModePickerState> self(this);
    if (workspacePending() && m_backend.refreshPermissions) {
        co_await runQuietly(m_backend.refreshPermissions);
        if (!self)
            co_return;
    }
    co_await self->maybeAutoSelect();
}

QCoro::Task<void> ModePickerState::maybeAutoSelect()
{
    if (m_autoSelected || workspacePending() || (m_backend.errorMessage && m_backend.errorMessage()))
        co_return;
    QList<PosWorkMode> allowed;
    if (showRegister())
        allowed << PosWorkMode::register_;
    if (showWaiter())
        allowed << PosWorkMode::waiter;
    if (showKitchen())
        allowed << PosWorkMode::kitchen;
    if (allowed.size() != 1)
        co_return;
    m_autoSelected = true;
    co_await select(allowed.first());
}

QCoro::Task<void> ModePickerState::select(PosWorkMode mode)
{
    if (!m_backend.selectWorkMode)
        co_return;
    auto selectWorkMode = m_backend.selectWorkMode;
    std::exception_ptr failure;
    try {
        co_await selectWorkMode(mode);
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller reports refusals in its error message; anything it
    // raises instead still reaches the user.
    if (failure)
        showPosErrorSnackBar(failure);
}

void ModePickerState::selectMode(const QString &mode)
{
    if (const auto parsed = posWorkModeFromName(mode))
        select(*parsed);
}

void ModePickerState::refreshAccess()
{
    if (!refreshing() && m_backend.refreshPermissions)
        runQuietly(m_backend.refreshPermissions);
}

void ModePickerState::signOut()
{
    if (m_backend.logout)
        m_backend.logout();
}

void ModePickerState::goBack()
{
    if (canGoBack() && m_backend.returnFromPicker)
        runQuietly(m_backend.returnFromPicker);
}
