// The controller's state, notifications, gates and the two runners of changes.
#include "providers/pos_admin_controller.h"

#include <QCryptographicHash>

#include "providers/pos_controller.h"
#include "services/pos_user_facing_error.h"

PosAdminController::PosAdminController(PosApi *api, PosController *posController, QObject *parent)
    : QObject(parent), m_api(api), m_pos(posController)
{
    // Screens rebuild when the register's capabilities change too.
    if (posController)
        connect(posController, &PosController::changed, this, &PosAdminController::notifyListeners);
    applyMenuCache();
    joinMenuReloads();
}

PosAdminController::~PosAdminController()
{
    m_disposed = true;
}

// Silences the controller while the object still exists: the register's signals are disconnected,
// and calls still suspended can finish without emitting changed().
void PosAdminController::dispose()
{
    m_disposed = true;
    if (m_pos)
        disconnect(m_pos, nullptr, this, nullptr);
}

void PosAdminController::notifyListeners()
{
    if (!m_disposed)
        emit changed();
}

void PosAdminController::setError(const std::exception_ptr &failure)
{
    m_error = posUserFacingError(failure);
    notifyListeners();
}

void PosAdminController::refuse()
{
    m_error = permissionDeniedText();
    notifyListeners();
}

void PosAdminController::clearError()
{
    if (!m_error)
        return;
    m_error.reset();
    notifyListeners();
}

QSet<qint64> PosAdminController::savingItemIds() const
{
    QSet<qint64> out;
    // The saving keys carry their kind as a prefix: "item:42" loses its first five characters and
    // yields 42.
    for (const QString &key : m_savingKeys) {
        if (key.startsWith(QLatin1String("item:")))
            out.insert(key.mid(5).toLongLong());
    }
    return out;
}

QSet<qint64> PosAdminController::savingCategoryIds() const
{
    QSet<qint64> out;
    // The same key set holds categories: "category:7" is cut after nine characters and yields 7.
    for (const QString &key : m_savingKeys) {
        if (key.startsWith(QLatin1String("category:")))
            out.insert(key.mid(9).toLongLong());
    }
    return out;
}

PosAdminCapabilities PosAdminController::capabilities() const
{
    return m_pos ? m_pos->staffAdminCapabilities() : PosAdminCapabilities::none();
}

bool PosAdminController::hasSession() const
{
    return m_pos && m_pos->session().has_value();
}

// Throws instead of returning an empty session, so a caller inside one of the runners has its
// failure turned into the shown error.
PosSession PosAdminController::requireSession() const
{
    if (!hasSession() || !m_api)
        throw PosApiException(QStringLiteral("Not signed in."));
    return *m_pos->session();
}

// Judges by the capabilities already held and asks the server nothing. A refusal also sets the
// permission error, so callers need only return.
bool PosAdminController::allowed(bool flag)
{
    if (hasSession() && flag)
        return true;
    refuse();
    return false;
}

// Unlike allowed(), a failed check gets one second chance after a bootstrap refresh, so a right
// granted since the last refresh takes effect. The check is a callable because it must be
// evaluated again on the new capabilities.
QCoro::Task<bool> PosAdminController::allowFresh(Check check)
{
    if (hasSession() && check())
        co_return true;
    // The controller may be destroyed while this coroutine is suspended, so the guard is tested
    // before members are touched again.
    QPointer<PosAdminController> self(this);
    co_await refreshBootstrapQuietly();
    if (!self)
        co_return false;
    if (hasSession() && check()) {
        m_error.reset();
        co_return true;
    }
    refuse();
    co_return false;
}

QCoro::Task<void> PosAdminController::refreshBootstrapQuietly()
{
    QPointer<PosController> pos = m_pos;
    if (!pos)
        co_return;
    try {
        co_await pos->refreshBootstrap();
    } catch (...) {
        // A failed refresh leaves the capabilities and the catalog as they were.
    }
}

void PosAdminController::startMenuBootstrapRefresh()
{
    QCoro::Task<void> running = refreshBootstrapQuietly();
    Q_UNUSED(running) // dropping the task leaves it running
}

// Runs the action a second time only after a 403, and only if the refreshed capabilities still
// permit it. Other failures pass straight through, as does a failure of the second run.
template <typename T>
QCoro::Task<T> PosAdminController::retryDenied(std::function<QCoro::Task<T>()> action, Check check)
{
    QPointer<PosAdminController> self(this);
    std::exception_ptr first;
    try {
        T result = co_await action();
        co_return result;
    } catch (const PosApiException &e) {
        if (e.statusCode() != 403)
            throw;
        // The exception is kept for later because co_await is not allowed inside a catch handler.
        first = std::current_exception();
    }
    co_await refreshBootstrapQuietly();
    // When a retry makes no sense, the caller receives the original 403.
    if (!self || !hasSession() || !check())
        std::rethrow_exception(first);
    T again = co_await action();
    co_return again;
}

// The template body lives in this source file, so each result type used from other sources needs
// an explicit instantiation here.
template QCoro::Task<AdminMenuPayload> PosAdminController::retryDenied(std::function<QCoro::Task<AdminMenuPayload>()>,
                                                                       Check);
template QCoro::Task<AdminOrdersPage> PosAdminController::retryDenied(std::function<QCoro::Task<AdminOrdersPage>()>,
                                                                      Check);
template QCoro::Task<AdminTablesPayload>
    PosAdminController::retryDenied(std::function<QCoro::Task<AdminTablesPayload>()>, Check);

// Failures end up in the error text and a false result instead of reaching the caller as
// exceptions.
QCoro::Task<bool> PosAdminController::runMutation(std::function<QCoro::Task<void>()> action)
{
    QPointer<PosAdminController> self(this);
    clearError();
    // A counter, not a flag: with two changes overlapping, the first to finish lowers it from 2 to
    // 1 and the other still counts as running.
    ++m_mutations;
    notifyListeners();
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // With the controller gone, the outcome of the action is still reported, but no member is
    // updated.
    if (!self)
        co_return !failure;
    --m_mutations;
    if (failure)
        setError(failure);
    else
        notifyListeners();
    co_return !failure;
}

// The key marks one entry as being saved, so different entries can be saved side by side while a
// second save of the same entry returns false without setting an error.
QCoro::Task<bool> PosAdminController::runMenuSave(QString key, std::function<QCoro::Task<void>()> action)
{
    if (m_savingKeys.contains(key))
        co_return false;
    QPointer<PosAdminController> self(this);
    m_savingKeys.insert(key);
    clearError();
    notifyListeners();
    std::exception_ptr failure;
    try {
        co_await action();
        // The menu is reloaded before the key is released, so the entry stays marked as saving
        // until the reload ends. An exception from the reload also makes the save count as failed.
        if (self)
            co_await loadMenu();
        // Not awaited: the save completes without waiting for the register's bootstrap, whose
        // failure is swallowed and cannot alter the result.
        if (self)
            startMenuBootstrapRefresh();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return !failure;
    // Released on success and failure alike, and before listeners are told, so they see the entry
    // as free and it can be saved again.
    m_savingKeys.remove(key);
    if (failure)
        setError(failure);
    else
        notifyListeners();
    co_return !failure;
}

PosController *PosAdminController::posController() const
{
    return m_pos;
}
