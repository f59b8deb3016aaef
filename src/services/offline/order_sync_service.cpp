/*
 * Sends the sales queued in PendingOrderStore to the server one at a time and publishes the counts
 * and results. The timer, a return to online and configure all start runs through
 * syncPendingOrders, where m_syncing keeps a second run from starting beside the first. syncOrder
 * takes a sale from syncing to synced, failed or back to pending. The service or its session may
 * be gone after any co_await, so code that goes on to use members first checks a QPointer to the
 * service and, where the result belongs to a session, isCurrent.
 */
#include "services/offline/order_sync_service.h"

#include "l10n/pos_translation_store.h"
#include "services/offline/bootstrap_cache.h"
#include "services/offline/offline_token_store.h"
#include "services/offline/pending_order_store.h"
#include "services/pos_api.h"
#include "services/pos_user_facing_error.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"

#include <QDebug>

#include <cmath>
#include <exception>
#include <utility>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Nothing awaits a detached run, so no caller could catch its errors; they end in the log here.
// The task is taken by value, so this coroutine keeps it alive until it has finished.
QCoro::Task<void> runDetached(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qWarning().noquote() << "OrderSyncService run failed: " + QString::fromUtf8(error.what());
    } catch (...) {
        qWarning().noquote() << "OrderSyncService run failed";
    }
}

// No reply, a time-out of the server, the rate limit or a server fault: the
// sale waits for a later run.
bool isWorthRetrying(const PosApiException &failure)
{
    const std::optional<int> status = failure.statusCode();
    // So a 503 leaves the sale waiting, while a 422 fails it at once.
    return !status || *status == 408 || *status == 429 || *status >= 500;
}

// The names of the sale's items that the branch's kept menu has switched off.
QCoro::Task<QStringList> switchedOffItems(qint64 branchId, QJsonArray items)
{
    QCoro::Task<std::optional<CachedBootstrapRecords>> loading = BootstrapCache::loadBootstrap(branchId);
    const std::optional<CachedBootstrapRecords> cached = co_await std::move(loading);
    QStringList names;
    // Without a kept menu no item can be named, and the caller leaves the refusal text as it is.
    if (!cached)
        co_return names;
    // The pointers lead into cached, which lives in this coroutine until the end, so the items
    // need no copying.
    QHash<qint64, const MenuItem *> menu;
    for (const MenuCategory &category : cached->bootstrap.categories) {
        for (const MenuItem &item : category.items)
            menu.insert(item.id, &item);
    }
    // An item may be listed here as well as in a category; the later insert replaces the earlier
    // one, so for such an id the popular entry decides.
    for (const MenuItem &item : cached->bootstrap.popularItems)
        menu.insert(item.id, &item);
    for (const QJsonValue &line : items) {
        // An id the menu does not know gives null and is passed over: unknown is not the same as
        // switched off.
        const MenuItem *item = menu.value(parseJsonInt(line.toObject().value(key("menu_item_id"))), nullptr);
        if (item && (!item->isAvailable || !item->isOrderable) && !names.contains(item->name))
            names.append(item->name);
    }
    co_return names;
}

} // namespace

QString OrderSyncService::switchedOffAdvice(const QStringList &items)
{
    return PosTranslationStore::text(
        key("offlineSyncSwitchedOff"),
        key("The sale is paid and served: switch {items} on in the back office (Menu, Available), tap here to send "
            "it again, then switch {items} off."),
        {{key("items"), items.join(key(", "))}});
}

QString OrderSyncService::missingPaymentError()
{
    return QStringLiteral("Saved order is missing a payment method.");
}

QString OrderSyncService::noItemsError()
{
    return QStringLiteral("This offline order has no items to send.");
}

QString OrderSyncService::missingOrderError()
{
    return QStringLiteral("Order response missing order payload.");
}

OrderSyncService::OrderSyncService(PosApi *api, ConnectivityService *connectivity, QObject *parent)
    : QObject(parent), m_api(api), m_connectivity(connectivity)
{
    m_timer.setInterval(m_syncInterval);
    // Timer runs leave failed sales alone. Those are tried again after a return to online and
    // after configure, which pass true.
    connect(&m_timer, &QTimer::timeout, this, [this] { syncInBackground(false); });
    if (connectivity) {
        m_connectivityConnection = connect(connectivity, &ConnectivityService::statusChanged, this,
                                           &OrderSyncService::onConnectivityChanged);
    }
}

OrderSyncService::~OrderSyncService()
{
    dispose();
}

void OrderSyncService::setSyncInterval(std::chrono::milliseconds interval)
{
    m_syncInterval = interval;
    // On a running timer this starts the wait afresh with the new interval; a stopped timer stays
    // stopped.
    m_timer.setInterval(interval);
}

void OrderSyncService::configure(std::optional<PosSession> session)
{
    if (m_disposed)
        return;
    if (!session) {
        // With the session gone, a run in progress fails isCurrent and stops before its next sale.
        // A sale already being sent still runs to its end.
        m_session.reset();
        m_timer.stop();
        m_pendingCount = 0;
        m_failedCount = 0;
        m_latestError.reset();
        notify();
        return;
    }
    m_session = std::move(session);
    // The task runs up to its first suspension within this call, so m_session has to be set before
    // it.
    runDetached(prepareAndMaybeSync());
    m_timer.start(m_syncInterval);
}

void OrderSyncService::dispose()
{
    // Never cleared again: from here on configure and syncInBackground return at once and notify
    // stays silent.
    m_disposed = true;
    disconnect(m_connectivityConnection);
    m_timer.stop();
}

bool OrderSyncService::isOnline() const
{
    // Without a connectivity service the answer is false, so no run gets going.
    return m_connectivity && m_connectivity->status() == ConnectionStatus::online;
}

bool OrderSyncService::isCurrent(const PosSession &session) const
{
    // Compares by value, so configuring an equal session again does not stop a run in progress.
    return !m_disposed && m_session && *m_session == session;
}

void OrderSyncService::notify()
{
    if (!m_disposed)
        emit changed();
}

void OrderSyncService::onConnectivityChanged(ConnectionStatus status)
{
    // The first status to arrive has no predecessor and starts nothing; the run after sign-in
    // comes from configure. Offline to online starts one, a repeated online does not.
    const std::optional<ConnectionStatus> previous = std::exchange(m_lastStatus, status);
    if (status == ConnectionStatus::online && previous && *previous != ConnectionStatus::online && m_session)
        syncInBackground(true);
}

void OrderSyncService::syncInBackground(bool includeFailed)
{
    if (m_disposed)
        return;
    runDetached(syncPendingOrders(includeFailed));
}

QCoro::Task<void> OrderSyncService::prepareAndMaybeSync()
{
    if (!m_session || m_disposed)
        co_return;
    // A copy, because m_session may be reset or replaced while this coroutine is suspended.
    const PosSession session = *m_session;
    const QPointer<OrderSyncService> self(this);
    // Rows in syncing belong to the run in progress, if there is one; they
    // are orphans only when none runs.
    if (!m_syncing)
        co_await PendingOrderStore::resetOrphanedSyncing(session.branchId);
    if (!self || !self->isCurrent(session))
        co_return;
    co_await refreshCounts();
    if (!self || !self->isCurrent(session))
        co_return;
    if (isOnline())
        co_await syncPendingOrders(true);
}

QCoro::Task<void> OrderSyncService::refreshCounts()
{
    if (!m_session || m_disposed)
        co_return;
    const PosSession session = *m_session;
    const QPointer<OrderSyncService> self(this);
    const qint64 pending = co_await PendingOrderStore::getPendingCount(session.branchId);
    const qint64 failed = co_await PendingOrderStore::getFailedCount(session.branchId);
    const std::optional<QString> latest = co_await PendingOrderStore::getLatestError(session.branchId);
    // Counts of a session that is no longer configured are dropped.
    if (!self || !self->isCurrent(session))
        co_return;
    // Assigned only once all three reads are in, so a listener never sees new counts beside an old
    // error.
    m_pendingCount = pending;
    m_failedCount = failed;
    m_latestError = latest;
    notify();
}

QCoro::Task<void> OrderSyncService::syncPendingOrders(bool includeFailed)
{
    // There is no co_await between this test and setting m_syncing below, so two calls on the same
    // event loop cannot both get through.
    if (m_disposed || !m_session || m_syncing || !isOnline() || PosApi::isRateLimited())
        co_return;
    const PosSession session = *m_session;
    const QPointer<PosApi> api = m_api;
    const QPointer<OrderSyncService> self(this);
    m_syncing = true;
    notify();

    // C++ does not allow co_await in a catch block, so the error is kept here and thrown again
    // after the closing steps, which do await.
    std::exception_ptr escaped;
    try {
        // This run holds m_syncing, so a row still marked syncing was left behind by one that did
        // not finish.
        co_await PendingOrderStore::resetOrphanedSyncing(session.branchId);
        // Sales made against another server or restaurant stay queued for it.
        const PendingOrderScope scope = PendingOrderScope::forSession(session);
        // The list is read once; a sale queued while the run is under way waits for the next run.
        const QList<PendingOrder> orders =
            co_await PendingOrderStore::getPendingOrders(session.branchId, includeFailed, scope);
        for (const PendingOrder &order : orders) {
            // Stop before the next sale once offline, signed out or switched.
            if (!self || !self->isOnline() || !self->isCurrent(session))
                break;
            const SyncStep step = co_await syncOrder(api, session, order, self);
            // What held this sale up, such as a lost connection or a 429, would most likely meet
            // the next one too. A failed sale is a matter of that sale alone, so the loop goes on.
            if (step == SyncStep::retryLater)
                break;
        }
    } catch (...) {
        escaped = std::current_exception();
    }

    if (self) {
        // Counts first, so a run that reads as ended also shows its result.
        co_await self->refreshCounts();
        // Checked again because the service may have been destroyed during refreshCounts.
        if (self) {
            // Done without asking isCurrent: a run cut short by a change of session must also
            // release the flag, or the new session could not sync.
            self->m_syncing = false;
            self->notify();
        }
    }
    if (escaped)
        std::rethrow_exception(escaped);
}

// Arguments come by value and the service's state is reached only through announcer, so a sale
// under way can still be marked in the store after the service is gone.
QCoro::Task<OrderSyncService::SyncStep> OrderSyncService::syncOrder(QPointer<PosApi> api, PosSession session,
                                                                    PendingOrder order,
                                                                    QPointer<OrderSyncService> announcer)
{
    const QString uuid = order.localUuid;
    const QJsonObject data = order.orderData;
    // Marked before the request goes out. If the program ends before the reply, the row is found
    // as syncing and resetOrphanedSyncing takes it up again.
    co_await PendingOrderStore::markSyncing(uuid);

    const QJsonValue payment = data.value(key("pos_register_payment"));
    // Waiting would not add a payment to the stored payload, so the sale fails instead of holding
    // up those behind it, as retryLater would.
    if (!payment.isObject()) {
        const QString error = missingPaymentError();
        co_await PendingOrderStore::markFailed(uuid, error);
        co_return SyncStep::failed;
    }
    const QJsonArray items = itemsForSync(data);
    if (items.isEmpty()) {
        const QString error = noItemsError();
        co_await PendingOrderStore::markFailed(uuid, error);
        co_return SyncStep::failed;
    }

    PosOrderInput input;
    input.items = items;
    const QString type = json::textFormOr(data.value(key("type")));
    input.orderType = type.trimmed().isEmpty() ? key("dine_in") : type;
    input.terminalId = parseJsonIntOrNull(data.value(key("pos_terminal_id")));
    input.tableId = parseJsonIntOrNull(data.value(key("table_id")));
    input.customerId = parseJsonIntOrNull(data.value(key("customer_id")));
    input.customerName = json::textFormOr(data.value(key("customer_name")));
    input.notes = json::textFormOr(data.value(key("notes")));
    const QJsonValue discount = data.value(key("discount"));
    if (discount.isObject())
        input.discount = discount.toObject();
    input.registerPayment = payment.toObject();
    const QJsonValue storedKey = data.value(key("idempotency_key"));
    // Taken from the stored row, so each attempt sends the same key and a server that honours it
    // can recognise a sale whose reply was lost. A key kept in the payload goes before the row's
    // uuid.
    input.idempotencyKey = storedKey.isString() ? storedKey.toString() : uuid;
    input.offlineToken = order.offlineTokenLabel();
    input.soldLines = data.value(key("cart_snapshot")).toArray();
    // Rows queued before the shift was kept with them sync as they did.
    input.shiftId = parseJsonIntOrNull(data.value(key("shift_id")));
    input.drawerCountedShiftId = parseJsonIntOrNull(data.value(PendingOrderStore::drawerCountedKey()));
    input.kitchenTicketPrinted = data.value(PendingOrderStore::kitchenTicketPrintedKey()).toBool();

    std::optional<PlacedPosOrder> placed;
    // The handlers below just record the outcome in these variables; marking the row needs
    // co_await and so comes after them.
    SyncStep step = SyncStep::synced;
    QString error;
    std::optional<int> refusal;
    try {
        // A destroyed PosApi takes the same path as a request that got no reply.
        if (!api)
            throw PosApiException::noReply(key("Request cancelled."), PosTransportError::Cancelled);
        placed = co_await api->createOrder(session, std::move(input));
    } catch (const PosApiException &failure) {
        const std::optional<int> status = failure.statusCode();
        if (isWorthRetrying(failure)) {
            step = SyncStep::retryLater;
            error = posUserFacingError(failure);
        } else {
            step = SyncStep::failed;
            // A success status without an order in it.
            error = status && *status >= 200 && *status <= 299 ? missingOrderError() : posUserFacingError(failure);
            // 408, 429 and the 5xx statuses were dealt with above, so what is left is a real
            // refusal. A success status without an order leaves this empty and so gets no advice
            // about items.
            if (status && *status >= 400)
                refusal = status;
        }
    } catch (const std::exception &failure) {
        // An error of another kind is no verdict of the server on the sale, so it stays queued.
        step = SyncStep::retryLater;
        error = posUserFacingError(failure);
    } catch (...) {
        step = SyncStep::retryLater;
        error = posUserFacingError(std::current_exception());
    }

    if (step == SyncStep::retryLater) {
        co_await PendingOrderStore::markPending(uuid, error);
        co_return step;
    }
    if (step == SyncStep::failed) {
        // A server that checks availability on a sale already paid refuses it
        // for as long as the item stays off: say how to get it booked.
        if (refusal) {
            QCoro::Task<QStringList> looking = switchedOffItems(session.branchId, items);
            const QStringList off = co_await std::move(looking);
            // When no item of the sale is switched off in the kept menu, the message stays as it
            // was.
            if (!off.isEmpty())
                error = error.trimmed() + u' ' + switchedOffAdvice(off);
        }
        co_await PendingOrderStore::markFailed(uuid, error);
        co_return step;
    }
    // Either a positive id or an order number is enough. With neither there is nothing to record
    // against the sale, so it does not count as synced.
    if (!placed || (placed->id <= 0 && placed->orderNumber.trimmed().isEmpty())) {
        error = missingOrderError();
        co_await PendingOrderStore::markFailed(uuid, error);
        co_return SyncStep::failed;
    }
    // A paid sale is booked as sold; a server that booked another total
    // leaves the drawer holding other money than it expects. Kept before the
    // row reads synced, so a crash in between sends it again and keeps it then.
    const std::optional<double> sold = offlineSoldTotal(data);
    // Half a cent divides a real difference from floating-point noise: 12.30 against 12.3000001
    // counts as equal, 12.30 against 12.31 does not. If either total is unknown, nothing is
    // compared.
    const bool bookedOther = sold && placed->total && std::abs(*placed->total - *sold) >= 0.005;
    if (bookedOther)
        co_await PendingOrderStore::markBookedTotal(uuid, *placed->total, placed->shiftId);
    // Only the signals need the service; the store calls before and after go ahead without it.
    // Listeners are told before the row is marked synced.
    if (announcer && !announcer->m_disposed) {
        emit announcer->orderSynced(uuid, placed->id, placed->orderNumber);
        if (bookedOther) {
            // The sale is named by its offline token when it has one, otherwise by its local order
            // number.
            const QString label = order.offlineTokenLabel().value_or(order.localOrderNumber);
            const QString method = json::textFormOr(payment.toObject().value(key("method"))).trimmed().toLower();
            emit announcer->bookedAtOtherTotal(uuid, label, *sold, *placed->total, method);
        }
    }
    co_await PendingOrderStore::markSynced(uuid, placed->id, placed->orderNumber);
    co_return SyncStep::synced;
}

QJsonArray OrderSyncService::itemsForSync(const QJsonObject &orderData)
{
    QJsonArray items;
    // One item with a menu_item_id is enough for the stored items to be sent whole. Only when none
    // has one, or there are no items, are they rebuilt from the snapshot.
    bool namesMenuItem = false;
    for (const QJsonObject &item : PosApi::objectEntries(orderData, key("items"))) {
        namesMenuItem = namesMenuItem || !json::isAbsent(item.value(key("menu_item_id")));
        items.append(item);
    }
    if (namesMenuItem)
        return items;
    return itemsFromSnapshot(orderData.value(key("cart_snapshot")));
}

QJsonArray OrderSyncService::itemsFromSnapshot(const QJsonValue &snapshot)
{
    QJsonArray items;
    const QJsonArray rows = snapshot.toArray();
    for (const QJsonValue &rowValue : rows) {
        if (!rowValue.isObject())
            continue;
        const QJsonObject row = rowValue.toObject();
        const QJsonValue menuItemId = row.value(key("menu_item_id"));
        // A row without an id cannot be ordered. If that holds for all rows the result is empty,
        // and syncOrder fails the sale with noItemsError.
        if (json::isAbsent(menuItemId))
            continue;
        // Built key by key, because snapshot rows also hold printing values such as "name" and
        // "line_total" that are not passed on.
        QJsonObject item{{key("menu_item_id"), menuItemId}};
        const QJsonValue variantId = row.value(key("variant_id"));
        if (!json::isAbsent(variantId))
            item.insert(key("variant_id"), variantId);
        const QJsonValue quantity = row.value(key("quantity"));
        item.insert(key("quantity"), json::isAbsent(quantity) ? QJsonValue(1) : quantity);
        const QString notes = json::textFormOr(row.value(key("notes")));
        if (!notes.trimmed().isEmpty())
            item.insert(key("notes"), notes);
        QJsonArray modifiers;
        for (const QJsonValue &modifierValue : row.value(key("modifiers")).toArray()) {
            // toObject gives an empty object for an entry of another kind, so reading before the
            // isObject test below does no harm.
            const QJsonValue optionId = modifierValue.toObject().value(key("modifier_option_id"));
            if (!modifierValue.isObject() || json::isAbsent(optionId))
                continue;
            // The snapshot keeps no count for an option, so each entry stands for one.
            modifiers.append(QJsonObject{{key("modifier_option_id"), optionId}, {key("quantity"), 1}});
        }
        if (!modifiers.isEmpty())
            item.insert(key("modifiers"), modifiers);
        items.append(item);
    }
    return items;
}

QCoro::Task<PendingOrder> OrderSyncService::createOfflineOrder(QList<CartLine> lines, QString orderType,
                                                               QJsonObject registerPayment,
                                                               OfflineOrderExtras extras,
                                                               std::optional<QString> idempotencyKey)
{
    // The branch, the token scope and the queue scope all come from the session, so without one
    // there is nowhere to file the sale.
    if (!m_session)
        throw PosStateError(key("Not signed in"));
    const PosSession session = *m_session;
    const QPointer<OrderSyncService> self(this);
    // Payload and scopes are worked out from the copied session before the first co_await, so a
    // sign-out during the write cannot mix two sessions in one sale.
    const QJsonObject payload = buildOfflineOrderPayload(lines, orderType, registerPayment, extras);
    const QString tokenScope = OfflineTokenStore::scopeFor(session);
    const PendingOrderScope scope = PendingOrderScope::forSession(session);
    PendingOrder order =
        co_await PendingOrderStore::create(session.branchId, std::move(idempotencyKey), payload, tokenScope, scope);
    // The sale is stored by now. Only the shown counts depend on the service, so the order is
    // returned even if it has gone.
    if (self)
        co_await self->refreshCounts();
    co_return order;
}
