// The admin menu: the process-wide cache and shared request, loads and every menu change.
#include "providers/pos_admin_controller.h"

#include <QCryptographicHash>
#include <QPointer>

#include <coroutine>
#include <memory>

#include "providers/pos_controller.h"
#include "services/pos_user_facing_error.h"
#include "utils/media_url.h"

namespace {

// One admin-menu request that every controller of the same key joins.
struct SharedMenuFetch
{
    // Built by menuKeyOf. sharedMenu joins this request only when the key equals that of its own
    // session.
    QString key;
    // Set before any waiter is resumed. When it is true, either result or error is filled, which
    // await_resume relies on.
    bool done = false;
    std::optional<AdminMenuPayload> result;
    std::exception_ptr error;
    // Coroutines suspended on this request, resumed by finish() in the order they joined.
    QList<std::coroutine_handle<>> waiters;

    void finish()
    {
        done = true;
        // The list is moved out before resuming, because a resumed coroutine runs straight away
        // inside this loop and must not meet or alter the list being walked. Anyone who awaits the
        // fetch from there sees done and does not suspend.
        const QList<std::coroutine_handle<>> ready = std::exchange(waiters, {});
        for (const std::coroutine_handle<> &waiter : ready)
            waiter.resume();
    }
};

// Lets a coroutine wait for a SharedMenuFetch that others may be waiting for too. Holding the
// shared_ptr keeps the fetch alive after the cache has let go of it.
struct SharedMenuAwaiter
{
    std::shared_ptr<SharedMenuFetch> fetch;

    // A request that finished during the call that started it is read at once. Suspending then
    // would wait for a finish() that has already run.
    bool await_ready() const noexcept { return fetch->done; }
    void await_suspend(std::coroutine_handle<> waiter) { fetch->waiters.append(waiter); }
    AdminMenuPayload await_resume() const
    {
        // A failed request throws the same exception in each waiting coroutine, so every joiner
        // handles the failure in its own way.
        if (fetch->error)
            std::rethrow_exception(fetch->error);
        // Returns a copy and leaves the result in place for the other joiners.
        return *fetch->result;
    }
};

// The last menu applied, the key it belongs to, and the request under way. The request carries its
// own key, which can differ from menuKey after another sign-in.
struct MenuCache
{
    std::optional<AdminMenuPayload> menu;
    std::optional<QString> menuKey;
    std::shared_ptr<SharedMenuFetch> fetch; // the request in flight
};

// One cache for the process, created on first use, so a new controller can show a menu that
// another one loaded.
MenuCache &menuCache()
{
    static MenuCache cache;
    return cache;
}

// Every controller alive, for a menu that changed on the server behind them.
QList<QPointer<PosAdminController>> &liveControllers()
{
    // The QPointers turn null by themselves when a controller is destroyed. The null entries stay
    // until joinMenuReloads or menuChangedOnServer removes them.
    static QList<QPointer<PosAdminController>> list;
    return list;
}

// Makes the request and hands the outcome to all waiters. The arguments are taken by value and
// live in the coroutine's frame, so the request can outlast the controller that started it.
QCoro::Task<void> runSharedFetch(QPointer<PosApi> api, PosSession session, std::shared_ptr<SharedMenuFetch> fetch)
{
    try {
        if (!api)
            throw PosApiException(QStringLiteral("Not signed in."));
        AdminMenuPayload payload = co_await api->fetchAdminMenu(session);
        fetch->result = std::move(payload);
    } catch (...) {
        // Stored instead of thrown, because sharedMenu drops this task and nobody awaits it. The
        // joiners get the exception through the awaiter.
        fetch->error = std::current_exception();
    }
    MenuCache &cache = menuCache();
    // Taken out of the cache before the waiters run, so one that loads again starts a new request
    // instead of joining this finished one. The comparison matters when the cache was reset or
    // another key took over meanwhile: a newer request must stay in place.
    if (cache.fetch == fetch)
        cache.fetch.reset();
    fetch->finish();
}

} // namespace

// Joins the four parts with bars: server S, restaurant 3, branch 7 and user 12 give "S|3|7|12".
// Signed out gives "null|null", which has too few bars to equal a session's key.
QString PosAdminController::menuKeyOf(const std::optional<PosSession> &session)
{
    if (!session)
        return QStringLiteral("null|null");
    // Without a user id, the first 16 hex digits of the token's SHA-256 tell sign-ins apart, and
    // the token itself is not kept in the key.
    const QString user = session->userId
                             ? QString::number(*session->userId)
                             : QString::fromLatin1(QCryptographicHash::hash(session->token.toUtf8(),
                                                                            QCryptographicHash::Sha256)
                                                       .toHex()
                                                       .left(16));
    return session->serverUrl.trimmed() + QLatin1Char('|') + QString::number(session->restaurantId)
           + QLatin1Char('|') + QString::number(session->branchId) + QLatin1Char('|') + user;
}

// Enters this controller in the list that menuChangedOnServer walks, dropping entries of destroyed
// controllers on the way so that the list does not grow without end.
void PosAdminController::joinMenuReloads()
{
    QList<QPointer<PosAdminController>> &list = liveControllers();
    list.removeAll(nullptr);
    list.append(this);
}

void PosAdminController::menuChangedOnServer()
{
    // This also lets go of a request in flight. It may have been answered before the change, so
    // the reloads below must not join it; its earlier waiters still get their answer.
    menuCache() = MenuCache();
    QList<QPointer<PosAdminController>> &list = liveControllers();
    list.removeAll(nullptr);
    // Walks a copy, because loadMenu runs at once up to its first suspension and may notify
    // listeners, who could create controllers and so change the list.
    for (const QPointer<PosAdminController> &controller : QList<QPointer<PosAdminController>>(list)) {
        if (controller && !controller->m_disposed) {
            // The task is not awaited. A QCoro task starts when called and runs on after its Task
            // object is gone, so the controllers reload side by side and the first request is
            // shared by those with the same key.
            QCoro::Task<void> reloading = controller->loadMenu();
            Q_UNUSED(reloading)
        }
    }
}

void PosAdminController::resetMenuCacheForTesting()
{
    menuCache() = MenuCache();
}

QString PosAdminController::menuKey() const
{
    return menuKeyOf(m_pos ? m_pos->session() : std::nullopt);
}

// Fills the lists from the cache when it belongs to the current session, and otherwise leaves them
// as they are. It does not notify; that is left to the caller.
void PosAdminController::applyMenuCache()
{
    const MenuCache &cache = menuCache();
    // The key alone is not enough: signed out, menuKey() is "null|null", and a menu filed under
    // that key would match it.
    if (cache.menu && cache.menuKey == menuKey() && hasSession()) {
        m_categories = cache.menu->categories;
        m_modifiers = cache.menu->modifiers;
        m_timeSlots = cache.menu->timeSlots;
    }
}

// Takes over a loaded menu and files it in the cache, where applyMenuCache finds it for other
// controllers. It does not notify; loadMenu does so once the error and the loading flag are
// settled too.
void PosAdminController::applyMenu(const AdminMenuPayload &payload)
{
    forgetRefusedMedia(); // a picture the server lacked may exist now
    m_categories = payload.categories;
    m_modifiers = payload.modifiers;
    m_timeSlots = payload.timeSlots;
    MenuCache &cache = menuCache();
    cache.menu = payload;
    cache.menuKey = menuKey();
}

// Answers the menu for a session with as few requests as possible. If two controllers with the
// same key load together, the first starts the request and the second finds it in the cache; both
// wait, and each gets its own copy.
QCoro::Task<AdminMenuPayload> PosAdminController::sharedMenu(PosSession session)
{
    MenuCache &cache = menuCache();
    const QString key = menuKeyOf(session);
    std::shared_ptr<SharedMenuFetch> fetch = cache.fetch;
    // A request for another key is replaced in the cache but not cancelled: its own waiters still
    // hold it and are answered.
    if (!fetch || fetch->key != key) {
        fetch = std::make_shared<SharedMenuFetch>();
        fetch->key = key;
        // Must come before runSharedFetch, which can finish before it returns. Set afterwards, the
        // finished request would stay in the cache and later loads would be given its old answer.
        cache.fetch = fetch;
        QCoro::Task<void> running = runSharedFetch(m_api, session, fetch);
        Q_UNUSED(running)
    }
    SharedMenuAwaiter awaiter{fetch};
    AdminMenuPayload payload = co_await awaiter;
    co_return payload;
}

// Checks permission, fetches through the shared request, then updates the lists, error and loading
// flag before a single notification. A failure leaves the menu already held in place.
QCoro::Task<void> PosAdminController::loadMenu(bool reportFailure)
{
    QPointer<PosAdminController> self(this);
    QPointer<PosController> pos = m_pos;
    // Captures the register controller, not this, so the check can still be evaluated after this
    // object is gone.
    const Check check = [pos]() { return pos && pos->canViewStaffMenu(); };
    const bool permitted = co_await allowFresh(check);
    // self is tested first, since m_disposed may only be read while the object exists. The wait
    // above may have outlived it.
    if (!self || !permitted || m_disposed)
        co_return;
    // The loading state is only for a screen with nothing to show. A reload over an existing menu
    // keeps the list and any error text until the answer is in.
    if (m_categories.isEmpty()) {
        m_error.reset();
        m_loadingMenu = true;
        notifyListeners();
    }
    std::optional<AdminMenuPayload> payload;
    std::exception_ptr failure;
    try {
        std::function<QCoro::Task<AdminMenuPayload>()> action = [this]() { return sharedMenu(requireSession()); };
        payload = co_await retryDenied<AdminMenuPayload>(std::move(action), check);
    } catch (...) {
        // Held back so that the flag is lowered and listeners are told before anything is
        // rethrown.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (payload) {
        applyMenu(*payload);
        // The server answered: a banner saying it could not be reached no longer holds.
        if (m_error == posUnreachableServerText())
            m_error.reset();
    } else if (m_categories.isEmpty())
        m_error = posUserFacingError(failure);
    m_loadingMenu = false;
    notifyListeners();
    // With an empty list the failure is already in the error text. With a list on show nothing has
    // reported it, so a caller that asked for a report gets the exception.
    if (failure && reportFailure && !m_categories.isEmpty())
        std::rethrow_exception(failure);
}

// Runs an ordinary loadMenu on a short-lived controller, whose applyMenu leaves the menu in the
// cache for controllers created later.
QCoro::Task<void> PosAdminController::warm(PosApi *api, PosController *posController)
{
    if (!api || !posController || !posController->session())
        co_return;
    auto *temporary = new PosAdminController(api, posController);
    QPointer<PosAdminController> guard(temporary);
    std::exception_ptr failure;
    try {
        co_await temporary->loadMenu();
    } catch (...) {
        failure = std::current_exception();
    }
    // The temporary controller has no parent, so it is deleted here on success and failure alike.
    // deleteLater waits for the event loop, so code of the controller still on the call stack can
    // return first.
    if (guard) {
        guard->dispose();
        guard->deleteLater();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- saves

namespace {

// Builds a body with the flag in front and the given fields after it in their order. With the flag
// true, a body of name and price becomes flag, name, price; without a flag the fields are passed
// on alone.
PosJsonBody withLeadingFlag(const QString &key, std::optional<bool> flag, const PosJsonBody &body)
{
    PosJsonBody out;
    if (flag)
        out.add(key, *flag);
    const QJsonObject fields = body.toObject();
    // Walks keys() for the order, because a QJsonObject iterates sorted by key and would lose it.
    for (const QString &name : body.keys())
        out.add(name, fields.value(name));
    return out;
}

} // namespace

// A new item is sent as available. Either the general menu right or the narrower item right is
// enough, as in the other item changes.
QCoro::Task<bool> PosAdminController::createMenuItem(PosJsonBody body, std::optional<PosMemoryFile> image)
{
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canManageMenu || caps.canManageMenuItems))
        co_return false;
    const PosJsonBody fields = withLeadingFlag(QStringLiteral("is_available"), true, body);
    // A coroutine lambda reads its captures from the function object, which must therefore outlive
    // the running task. Passing it by value into runMenuSave keeps it in that coroutine's frame.
    std::function<QCoro::Task<void>()> action = [this, fields, image]() -> QCoro::Task<void> {
        const PosSession session = requireSession();
        co_await m_api->createAdminMenuItem(session, fields, image);
    };
    const bool ok = co_await runMenuSave(QStringLiteral("new-item"), std::move(action));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::updateMenuItem(qint64 itemId, PosJsonBody body,
                                                     std::optional<PosMemoryFile> image)
{
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canManageMenu || caps.canManageMenuItems))
        co_return false;
    // The availability shown here goes along with the edit: an item held as unavailable sends
    // false. An item not in the held menu sends no flag of ours, since its state is unknown.
    std::optional<bool> held;
    if (const auto at = findItem(itemId))
        held = m_categories.at(at->first).items.at(at->second).isAvailable;
    const PosJsonBody fields = withLeadingFlag(QStringLiteral("is_available"), held, body);
    std::function<QCoro::Task<void>()> action = [this, fields, image, itemId]() -> QCoro::Task<void> {
        const PosSession session = requireSession();
        co_await m_api->updateAdminMenuItem(session, itemId, fields, image);
    };
    // The key must be spelled as in deleteMenuItem and toggleMenuItem, which look for the same
    // text in m_savingKeys.
    const bool ok = co_await runMenuSave(QStringLiteral("item:") + QString::number(itemId), std::move(action));
    co_return ok;
}

// The category counterpart of createMenuItem: the new category is sent as active, under the
// category right or the general menu right.
QCoro::Task<bool> PosAdminController::createMenuCategory(PosJsonBody body, std::optional<PosMemoryFile> image)
{
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canManageMenu || caps.canManageMenuCategories))
        co_return false;
    const PosJsonBody fields = withLeadingFlag(QStringLiteral("is_active"), true, body);
    std::function<QCoro::Task<void>()> action = [this, fields, image]() -> QCoro::Task<void> {
        const PosSession session = requireSession();
        co_await m_api->createAdminMenuCategory(session, fields, image);
    };
    const bool ok = co_await runMenuSave(QStringLiteral("new-category"), std::move(action));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::updateMenuCategory(qint64 categoryId, PosJsonBody body,
                                                         std::optional<PosMemoryFile> image)
{
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canManageMenu || caps.canManageMenuCategories))
        co_return false;
    // As for items, the held active state is sent with the edit, and no flag is added for a
    // category that is not held.
    std::optional<bool> held;
    if (const auto at = findCategory(categoryId))
        held = m_categories.at(*at).isActive;
    const PosJsonBody fields = withLeadingFlag(QStringLiteral("is_active"), held, body);
    std::function<QCoro::Task<void>()> action = [this, fields, image, categoryId]() -> QCoro::Task<void> {
        const PosSession session = requireSession();
        co_await m_api->updateAdminMenuCategory(session, categoryId, fields, image);
    };
    const bool ok =
        co_await runMenuSave(QStringLiteral("category:") + QString::number(categoryId), std::move(action));
    co_return ok;
}

// ---------------------------------------------------------------- changes under the mutating flag

QCoro::Task<bool> PosAdminController::menuChange(std::function<QCoro::Task<void>(PosApi &, PosSession)> call,
                                                 bool awaitBootstrap)
{
    QPointer<PosAdminController> self(this);
    // The steps shared by deletes, reorders and modifier changes: server call, menu reload, then
    // the bootstrap if asked for. The closure holds its own copy of call, so what call has
    // captured stays alive while its task runs.
    std::function<QCoro::Task<void>()> action = [this, self, call, awaitBootstrap]() -> QCoro::Task<void> {
        // Asked for inside the action, so that a missing session is recorded by runMutation as the
        // error instead of being thrown at the caller.
        const PosSession session = requireSession();
        co_await call(*m_api, session);
        if (!self)
            co_return;
        // The reload is awaited, so the change ends with the new menu loaded. It is called without
        // reportFailure, so a failed reload over a shown menu does not turn a change the server
        // accepted into a failure.
        co_await loadMenu();
        // Item and category changes pass true and stay under the mutating flag until the bootstrap
        // is refreshed. Modifier changes pass false and skip it.
        if (self && awaitBootstrap)
            co_await refreshBootstrapQuietly();
    };
    const bool ok = co_await runMutation(std::move(action));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::deleteMenuItem(qint64 itemId)
{
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canManageMenu || caps.canManageMenuItems))
        co_return false;
    // An item whose save is still running is not deleted. The answer is false and no error text is
    // set for it here.
    if (m_savingKeys.contains(QStringLiteral("item:") + QString::number(itemId)))
        co_return false;
    std::function<QCoro::Task<void>(PosApi &, PosSession)> call = [itemId](PosApi &api, PosSession session) {
        return api.deleteAdminMenuItem(std::move(session), itemId);
    };
    const bool ok = co_await menuChange(std::move(call), true);
    co_return ok;
}

QCoro::Task<bool> PosAdminController::deleteMenuCategory(qint64 categoryId)
{
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canManageMenu || caps.canManageMenuCategories))
        co_return false;
    // The same rule for categories, using the key that updateMenuCategory and toggleMenuCategory
    // build.
    if (m_savingKeys.contains(QStringLiteral("category:") + QString::number(categoryId)))
        co_return false;
    std::function<QCoro::Task<void>(PosApi &, PosSession)> call = [categoryId](PosApi &api, PosSession session) {
        return api.deleteAdminMenuCategory(std::move(session), categoryId);
    };
    const bool ok = co_await menuChange(std::move(call), true);
    co_return ok;
}

// Sends the ids in their new order. Nothing is moved locally; the order shown changes with the
// reload in menuChange.
QCoro::Task<bool> PosAdminController::reorderMenuItems(qint64 categoryId, QList<qint64> itemIds)
{
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canManageMenu || caps.canManageMenuItems))
        co_return false;
    std::function<QCoro::Task<void>(PosApi &, PosSession)> call = [categoryId, itemIds](PosApi &api,
                                                                                        PosSession session) {
        return api.reorderAdminMenuItems(std::move(session), categoryId, itemIds);
    };
    const bool ok = co_await menuChange(std::move(call), true);
    co_return ok;
}

// Also relies on the reload for the final order. stageCategoryOrder can show the order before this
// call is made.
QCoro::Task<bool> PosAdminController::reorderMenuCategories(QList<qint64> categoryIds)
{
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canManageMenu || caps.canManageMenuCategories))
        co_return false;
    std::function<QCoro::Task<void>(PosApi &, PosSession)> call = [categoryIds](PosApi &api, PosSession session) {
        return api.reorderAdminMenuCategories(std::move(session), categoryIds);
    };
    const bool ok = co_await menuChange(std::move(call), true);
    co_return ok;
}

QCoro::Task<bool> PosAdminController::createModifier(PosJsonBody body)
{
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canManageMenu || caps.canManageMenuModifiers))
        co_return false;
    // Awaits the call inside a coroutine so that whatever it answers is dropped and the lambda
    // fits the Task<void> that menuChange expects.
    std::function<QCoro::Task<void>(PosApi &, PosSession)> call = [body](PosApi &api,
                                                                         PosSession session) -> QCoro::Task<void> {
        co_await api.createAdminModifier(std::move(session), body);
    };
    const bool ok = co_await menuChange(std::move(call), false);
    co_return ok;
}

QCoro::Task<bool> PosAdminController::updateModifier(qint64 modifierId, PosJsonBody body)
{
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canManageMenu || caps.canManageMenuModifiers))
        co_return false;
    std::function<QCoro::Task<void>(PosApi &, PosSession)> call =
        [body, modifierId](PosApi &api, PosSession session) -> QCoro::Task<void> {
        co_await api.updateAdminModifier(std::move(session), modifierId, body);
    };
    const bool ok = co_await menuChange(std::move(call), false);
    co_return ok;
}

QCoro::Task<bool> PosAdminController::deleteModifier(qint64 modifierId)
{
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canManageMenu || caps.canManageMenuModifiers))
        co_return false;
    std::function<QCoro::Task<void>(PosApi &, PosSession)> call = [modifierId](PosApi &api, PosSession session) {
        return api.deleteAdminModifier(std::move(session), modifierId);
    };
    const bool ok = co_await menuChange(std::move(call), false);
    co_return ok;
}

// ---------------------------------------------------------------- optimistic toggles

std::optional<std::pair<qsizetype, qsizetype>> PosAdminController::findItem(qint64 itemId) const
{
    // Answers the positions of the first match: the second item of the third category gives (2,
    // 1). The pair holds only until m_categories is replaced, so look it up again after every
    // co_await.
    for (qsizetype c = 0; c < m_categories.size(); ++c) {
        const QList<AdminMenuItem> &items = m_categories.at(c).items;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i).id == itemId)
                return std::make_pair(c, i);
        }
    }
    return std::nullopt;
}

std::optional<qsizetype> PosAdminController::findCategory(qint64 categoryId) const
{
    for (qsizetype c = 0; c < m_categories.size(); ++c) {
        if (m_categories.at(c).id == categoryId)
            return c;
    }
    return std::nullopt;
}

// Changes a copy and then puts it in place. The index is not checked and must come from a lookup
// in the current list.
void PosAdminController::replaceCategory(qsizetype index, const AdminMenuCategory &category)
{
    QList<AdminMenuCategory> next = m_categories;
    next[index] = category;
    m_categories = std::move(next);
}

QCoro::Task<bool> PosAdminController::toggleMenuItem(qint64 itemId)
{
    const bool ok = co_await toggleOptimistic(QStringLiteral("item:") + QString::number(itemId), itemId, false);
    co_return ok;
}

QCoro::Task<bool> PosAdminController::toggleMenuCategory(qint64 categoryId)
{
    const bool ok =
        co_await toggleOptimistic(QStringLiteral("category:") + QString::number(categoryId), categoryId, true);
    co_return ok;
}

// Shows the flipped state first, then asks the server. A failure puts the earlier value back;
// success takes the state the server answers, whatever was guessed.
QCoro::Task<bool> PosAdminController::toggleOptimistic(QString savingKey, qint64 id, bool category)
{
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canToggleMenuAvailability || caps.canManageMenu))
        co_return false;
    if (m_savingKeys.contains(savingKey))
        co_return false;
    // Comes after the checks, so a refusal's error text is not wiped.
    clearError();

    // Puts a value back at its place in the categories as they are now (a load may have replaced them).
    auto setItem = [this, id](const AdminMenuItem &item) {
        if (const auto at = findItem(id)) {
            QList<AdminMenuItem> items = m_categories.at(at->first).items;
            items[at->second] = item;
            // copyWith gets the new item list and no active flag, so the category's own state is
            // not touched by an item toggle.
            replaceCategory(at->first, m_categories.at(at->first).copyWith(std::nullopt, items));
            return true;
        }
        return false;
    };
    auto setCategory = [this, id](const AdminMenuCategory &value) {
        if (const auto at = findCategory(id)) {
            replaceCategory(*at, value);
            return true;
        }
        return false;
    };

    // Copies, not references or positions, because the lists may be replaced while the server is
    // being asked.
    std::optional<AdminMenuItem> itemBefore;
    std::optional<AdminMenuCategory> categoryBefore;
    if (category) {
        const auto at = findCategory(id);
        if (!at)
            co_return false;
        categoryBefore = m_categories.at(*at);
        setCategory(categoryBefore->copyWith(!categoryBefore->isActive));
    } else {
        const auto at = findItem(id);
        if (!at)
            co_return false;
        itemBefore = m_categories.at(at->first).items.at(at->second);
        setItem(itemBefore->withAvailability(!itemBefore->isAvailable));
    }
    notifyListeners();

    QPointer<PosAdminController> self(this);
    std::optional<bool> answer;
    std::exception_ptr failure;
    try {
        const PosSession session = requireSession();
        if (category)
            answer = co_await m_api->toggleAdminMenuCategoryActive(session, id);
        else
            answer = co_await m_api->toggleAdminMenuItemAvailable(session, id);
    } catch (...) {
        failure = std::current_exception();
    }
    // The object is gone, so nothing can be put back or shown, but the caller still learns whether
    // the server made the change.
    if (!self)
        co_return !failure;
    // The restore looks the id up again and does nothing if a reload has removed it.
    if (failure) {
        if (category)
            setCategory(*categoryBefore);
        else
            setItem(*itemBefore);
        setError(failure);
        co_return false;
    }
    if (category) {
        // If active was flipped to inactive but the server answers active, active is shown again.
        // When guess and answer agree, listeners are not told twice.
        if (const auto at = findCategory(id); at && m_categories.at(*at).isActive != *answer) {
            setCategory(m_categories.at(*at).copyWith(*answer));
            notifyListeners();
        }
    } else if (const auto at = findItem(id)) {
        const AdminMenuItem &now = m_categories.at(at->first).items.at(at->second);
        if (now.isAvailable != *answer) {
            setItem(now.withAvailability(*answer));
            notifyListeners();
        }
    }
    // Started but not awaited, so the toggle answers without waiting for the bootstrap.
    startMenuBootstrapRefresh();
    co_return true;
}

// Changes only the order held here and sends nothing to the server; reorderMenuCategories does
// that.
void PosAdminController::stageCategoryOrder(const QList<qint64> &categoryIds)
{
    QHash<qint64, AdminMenuCategory> byId;
    for (const AdminMenuCategory &category : std::as_const(m_categories))
        byId.insert(category.id, category);
    QList<AdminMenuCategory> ordered;
    for (const qint64 id : categoryIds) {
        const auto found = byId.constFind(id);
        // Unknown ids are skipped. With 1, 2 and 3 held, the order 3, 1, 2 is taken, while 3, 1 or
        // 3, 1, 9 yields two categories, fails the size check below and changes nothing.
        if (found != byId.cend())
            ordered.append(*found);
    }
    if (ordered.size() != m_categories.size())
        return;
    m_categories = std::move(ordered);
    notifyListeners();
}
