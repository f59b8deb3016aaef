/*
 * Runs the waiter's floor: it loads tables, held tickets and floor orders, raises alerts from the
 * difference between two refreshes, and opens, sends and settles a table's ticket. An online
 * refresh first reports seats the server has not heard of, then loads side by side, then corrects
 * bill requests and guest counts against the result. Callers that arrive during a refresh of the
 * same session join it. Guest counts and unsent seats are kept in preferences per branch, so they
 * outlast a restart. A ticket's lines are split between those the kitchen has and the cart still
 * to be sent.
 */
#include "providers/pos_controller.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include <algorithm>
#include <coroutine>
#include <vector>

#include "l10n/pos_translation_store.h"
#include "services/offline/local_held_order_store.h"
#include "services/offline/connectivity_service.h"
#include "services/pos_api.h"
#include "services/pos_bill_request_storage.h"
#include "services/pos_preference_values.h"
#include "services/printing/kitchen_round_watch.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"

// A QCoro task can be awaited once, so callers that join a running refresh
// wait on this instead; they hold it, not the controller.
struct PosController::WaiterFloorRefresh
{
    // The session generation the refresh was begun under; a caller joins only while this equals
    // the controller's own.
    quint64 generation = 0;
    bool done = false;
    std::exception_ptr failure;
    std::vector<std::coroutine_handle<>> waiters;

    void finish(std::exception_ptr error)
    {
        // The outcome is set before any waiter resumes, so one that awaits the same refresh again
        // passes straight through instead of queueing with nobody left to wake it.
        done = true;
        failure = std::move(error);
        // Moved to a local list first, because each waiter resumes right inside the loop and must
        // not be able to change the vector being walked.
        const std::vector<std::coroutine_handle<>> ready = std::exchange(waiters, {});
        for (const std::coroutine_handle<> &waiter : ready)
            waiter.resume();
    }

    struct Awaiter
    {
        // Shared ownership lets await_resume read the failure after the controller has dropped its
        // own pointer.
        std::shared_ptr<WaiterFloorRefresh> refresh;
        bool await_ready() const noexcept { return refresh->done; }
        void await_suspend(std::coroutine_handle<> waiter) { refresh->waiters.push_back(waiter); }
        void await_resume() const
        {
            // A failed refresh throws in each caller that joined it, as it does in the one that
            // started it.
            if (refresh->failure)
                std::rethrow_exception(refresh->failure);
        }
    };
};

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

QString text(const char *textKey, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(key(textKey), QString::fromUtf8(english), params);
}

// The guests seated at each table, so that a restart or a second visit keeps
// the count given at "Open table": a JSON map per branch of table id to
// {"guests", "order"}, the order being the party's ticket once it has one
// (empty before). The count goes when the table is freed or that ticket
// closes, so it never reaches the next party.
QString guestsKey(qint64 branchId)
{
    return key("waiter_table_guests_") + QString::number(branchId);
}

QJsonObject storedGuests(qint64 branchId)
{
    const std::optional<QString> stored = pos_preferences::text(guestsKey(branchId));
    // A missing or unreadable text gives an empty map, since the document then holds no object.
    return stored ? QJsonDocument::fromJson(stored->toUtf8()).object() : QJsonObject();
}

// An entry written as a bare number has no ticket yet.
int guestCountOf(const QJsonValue &entry)
{
    // An entry that is neither an object nor a number gives 0, which waiterGuestsFor treats as no
    // count.
    return entry.isObject() ? entry.toObject().value(key("guests")).toInt() : entry.toInt();
}

QString partyTicketOf(const QJsonValue &entry)
{
    return entry.isObject() ? entry.toObject().value(key("order")).toString() : QString();
}

void writeGuests(qint64 branchId, const QJsonObject &map)
{
    pos_preferences::write(guestsKey(branchId), QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact)));
}

// Without a count the table's entry is removed. With one the whole entry is replaced, so leaving
// out the ticket also clears a ticket stored earlier. Seating 4 at table 12 stores guests 4 and an
// empty order under "12"; sending their round as order 310 then sets the order to "310". An
// unchanged map is not written again.
void storeGuests(qint64 branchId, qint64 tableId, std::optional<int> guests, const QString &ticket = {})
{
    QJsonObject map = storedGuests(branchId);
    const QString table = QString::number(tableId);
    if (!guests) {
        if (!map.contains(table))
            return;
        map.remove(table);
    } else {
        const QJsonObject entry{{key("guests"), *guests}, {key("order"), ticket}};
        if (map.value(table) == entry)
            return;
        map.insert(table, entry);
    }
    writeGuests(branchId, map);
}

// Tables seated while the server could not be told, per branch. The server
// keys a table's way to billing and cleaning on the party seated there: it
// hears of them once it answers, before their ticket reaches it.
QString unsentSeatsKey(qint64 branchId)
{
    return key("waiter_unsent_seats_") + QString::number(branchId);
}

// Cleans the list while reading it: entries that are no integer and repeats are dropped, so a
// stored 5, 5, 8 gives 5 and 8.
QList<qint64> unsentSeats(qint64 branchId)
{
    QList<qint64> tables;
    const std::optional<QString> stored = pos_preferences::text(unsentSeatsKey(branchId));
    for (const QJsonValue &id : QJsonDocument::fromJson(stored.value_or(QString()).toUtf8()).array())
        if (const std::optional<qint64> table = parseJsonIntOrNull(id); table && !tables.contains(*table))
            tables << *table;
    return tables;
}

void writeUnsentSeats(qint64 branchId, const QList<qint64> &tables)
{
    // An empty list removes the preference altogether; reading a missing one gives an empty list
    // again.
    if (tables.isEmpty()) {
        pos_preferences::remove(unsentSeatsKey(branchId));
        return;
    }
    QJsonArray array;
    for (qint64 table : tables)
        array.append(table);
    pos_preferences::write(unsentSeatsKey(branchId), QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

void markSeatUnsent(qint64 branchId, qint64 tableId, bool unsent)
{
    QList<qint64> tables = unsentSeats(branchId);
    // Nothing is written when the table is already in the wanted state, so marking twice leaves
    // one entry and clearing an unlisted table has no effect.
    if (tables.contains(tableId) == unsent)
        return;
    if (unsent)
        tables << tableId;
    else
        tables.removeAll(tableId);
    writeUnsentSeats(branchId, tables);
}

// A ticket of the floor: a held ticket of this device by its uuid, any other by its id.
QString ticketKeyOf(const QJsonObject &row)
{
    // The prefix keeps a uuid from being taken for a server id, since both kinds are compared in
    // one list when guest counts are reconciled. A local uuid ab1 gives "local:ab1", a server
    // order 310 gives "310".
    const QString local = json::textFormOr(row.value(key("local_uuid")));
    return local.isEmpty() ? json::textFormOr(row.value(key("id"))) : key("local:") + local;
}

PosApiException refusal(const char *textKey, const char *english)
{
    return PosApiException(text(textKey, english));
}

QString describe(const std::exception_ptr &failure)
{
    // Rethrowing is how the content of an exception_ptr is reached; the pointer itself offers no
    // access to the message.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return key("unknown failure");
    }
}

// The server could not be reached: the reachability monitor says so once.
bool unreachable(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return posIsUnreachableFailure(error);
    } catch (...) {
    }
    // An exception of another type does not count as an unreachable server, so the callers log it.
    return false;
}

// Work nobody waits for; its failure is only logged.
QCoro::Task<void> logFailure(QCoro::Task<void> task, const char *what)
{
    // The callers drop the returned task, so an exception that left it would reach nobody;
    // everything is caught here.
    try {
        co_await std::move(task);
    } catch (...) {
        if (!unreachable(std::current_exception()))
            qInfo().noquote() << "PosController" << what << "failed:" << describe(std::current_exception());
    }
}

// A JSON string that is not empty.
std::optional<QString> nonEmptyString(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

bool hasStatus(const QJsonObject &order, const char *status)
{
    const QJsonValue value = order.value(key("status"));
    return value.isString() && value.toString() == QLatin1String(status);
}

// What of an order the kitchen has ready: the order as a whole, and each of
// its rounds (kitchen tickets), since a server may keep the order's status
// while a round waits at the pass.
QStringList readyMarks(const QJsonObject &order)
{
    // An order that is ready and whose kitchen ticket 8 is ready gives "order" and "ticket-8".
    // detectFloorAlerts compares these marks between two refreshes.
    QStringList marks;
    if (hasStatus(order, "ready"))
        marks << key("order");
    for (const QJsonObject &ticket : json::objectElements(order.value(key("kitchen_tickets"))))
        if (hasStatus(ticket, "ready"))
            marks << key("ticket-") + json::textFormOr(ticket.value(key("id")));
    return marks;
}

// "order_number" as text, else "#" and the id.
QString orderNumberOf(const QJsonObject &order)
{
    const QString number = json::textFormOr(order.value(key("order_number")));
    return number.isEmpty() ? u'#' + json::textFormOr(order.value(key("id"))) : number;
}

bool isOpenFloorOrder(const QJsonObject &row)
{
    // A row that carries neither a status nor a payment status counts as open.
    const QString status = json::textFormOr(row.value(key("status")));
    if (status == u"cancelled" || status == u"abandoned" || status == u"delivered")
        return false;
    // Paid at the register, it stays on the floor only for its food:
    // it is no longer a ticket to bill or order onto.
    return json::textFormOr(row.value(key("payment_status"))).trimmed().toLower() != u"paid";
}

// The row of the table with the greatest "created_at" text; the first wins ties.
std::optional<QJsonObject> newestForTable(const QList<QJsonObject> &rows, qint64 tableId, bool openOnly)
{
    std::optional<QJsonObject> best;
    QString bestTime;
    for (const QJsonObject &row : rows) {
        // A row without a table gives an empty optional, which is unequal to any table id, so it
        // is skipped here.
        if (parseJsonIntOrNull(row.value(key("table_id"))) != tableId)
            continue;
        if (openOnly && !isOpenFloorOrder(row))
            continue;
        // The times are compared as text, which matches the order in time as long as they share
        // one fixed-width format and time zone. A row without a time loses to any row that has
        // one.
        const QString createdAt = json::textFormOr(row.value(key("created_at")));
        if (!best || createdAt > bestTime) {
            best = row;
            bestTime = createdAt;
        }
    }
    return best;
}

QVariantList variantRows(const QList<QJsonObject> &rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const QJsonObject &row : rows)
        list.append(row.toVariantMap());
    return list;
}

} // namespace

// --- State for the screens ---

QVariantList PosController::waiterTablesList() const { return variantRows(m_waiterTables); }
QVariantList PosController::tableAreasList() const { return variantRows(m_tableAreas); }
QVariantList PosController::tablesWithoutAreaList() const { return variantRows(m_tablesWithoutArea); }
QVariantList PosController::heldOrdersList() const { return variantRows(m_heldOrders); }
QVariantList PosController::floorOrdersList() const { return variantRows(m_floorOrders); }

QVariantList PosController::billRequestedTableIdsList() const
{
    QVariantList list;
    for (qint64 id : m_billRequestedTableIds)
        list.append(id);
    return list;
}

int PosController::waiterSentItemCount() const
{
    // Adds up units rather than lines: two lines with quantities 2 and 3 give 5.
    qint64 count = 0;
    for (const CartLine &line : m_waiterSentLines)
        count += line.quantity;
    return int(count);
}

// --- Floor refresh ---

QCoro::Task<void> PosController::refreshWaiterFloor(bool silent)
{
    // A refresh begun for an earlier session does not answer for this one.
    if (m_waiterFloorRefresh && m_waiterFloorRefresh->generation == m_sessionGeneration) {
        WaiterFloorRefresh::Awaiter joined{m_waiterFloorRefresh};
        co_await joined;
        co_return;
    }

    // The refresh is stored in the controller before any work starts, so callers that arrive
    // during the first await find it and join.
    const auto refresh = std::make_shared<WaiterFloorRefresh>();
    refresh->generation = m_sessionGeneration;
    m_waiterFloorRefresh = refresh;
    // The controller may be destroyed while the refresh runs, so its members are reached through
    // this pointer afterwards.
    const QPointer<PosController> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> running = refreshWaiterFloorNow(silent);
        co_await std::move(running);
    } catch (...) {
        // Kept rather than thrown at once, so that the slot is emptied and the waiters are resumed
        // before the caller that started the refresh gets the exception.
        failure = std::current_exception();
    }
    // Compared first because a sign-out or a refresh for a newer session may have changed the
    // slot; that newer refresh must not be dropped from here.
    if (self && self->m_waiterFloorRefresh == refresh) {
        self->m_waiterFloorRefresh.reset();
        // A refresh that stopped early (session replaced) must not leave the spinner on.
        if (self->m_isLoadingFloor) {
            self->m_isLoadingFloor = false;
            self->notify();
        }
    }
    // Waiters resume even when the controller is gone: they hold the refresh.
    refresh->finish(failure);
    if (failure)
        std::rethrow_exception(failure);
}

// Does the work of one refresh, and nothing at all without a session, outside waiter mode or while
// the server limits requests. A silent refresh leaves the loading flag alone; one that is not
// silent shows it from here until the end.
QCoro::Task<void> PosController::refreshWaiterFloorNow(bool silent)
{
    if (!m_session || m_workMode != PosWorkMode::waiter || PosApi::isRateLimited())
        co_return;
    const Guard g = guard();
    const qint64 branchId = m_session->branchId;
    if (!silent) {
        m_isLoadingFloor = true;
        notify();
    }

    try {
        ensureWaiterAlertsLoaded();
        // The stored requests are shown at once and are all there is offline. Online,
        // reconcileBillRequestsFromServer replaces them further down.
        m_billRequestedTableIds = PosBillRequestStorage::read(branchId);

        if (isOnline()) {
            // First, so that the tables read below hold these parties.
            QCoro::Task<void> seats = sendUnsentSeats();
            co_await std::move(seats);
            if (!g.valid())
                co_return;
            // Side by side; each writes only its own fields and never throws.
            QCoro::Task<void> tables = loadTables();
            QCoro::Task<void> held = loadHeld();
            QCoro::Task<bool> orders = loadFloorOrders();
            QCoro::Task<void> shift = recheckClosedShift(!silent);
            co_await std::move(tables);
            co_await std::move(held);
            const bool ordersRead = co_await std::move(orders);
            co_await std::move(shift);
            if (!g.valid())
                co_return;
            reconcileBillRequestsFromServer(branchId);
            // Guest counts are checked only against orders read in this refresh. Against an older
            // list, the ticket of a party could look closed and its count would be dropped too
            // early.
            if (ordersRead)
                reconcileSeatedGuests(branchId);
        } else {
            // Offline only the held tickets are renewed; tables and floor orders keep their last
            // loaded state.
            QCoro::Task<void> held = loadHeld();
            co_await std::move(held);
            if (!g.valid())
                co_return;
        }

        // Set after loadFloorOrders has looked for alerts, because detectFloorAlerts takes an
        // empty time as the sign of a first refresh.
        m_floorUpdatedAt = QDateTime::currentDateTime();
        runDetached(refreshHeldOrderCount());
    } catch (...) {
        // With the guard no longer valid the fields belong to another session, so they are not
        // touched.
        if (g.valid()) {
            if (!silent)
                m_isLoadingFloor = false;
            notify();
        }
        throw;
    }
    if (!silent)
        m_isLoadingFloor = false;
    notify();
}

// The shift gate comes from the bootstrap, which the revision poll renews
// only every two minutes: while the gate reads closed, each floor round asks
// whether the bootstrap changed, and a Refresh reloads it outright.
QCoro::Task<void> PosController::recheckClosedShift(bool now)
{
    // The gate is read from the bootstrap, so without one there is nothing to check and the floor
    // round costs no extra request.
    if (!m_bootstrap || !m_bootstrap->shiftGateClosed())
        co_return;
    try {
        QCoro::Task<void> checking = now ? refreshBootstrap() : checkForRemoteUpdates();
        co_await std::move(checking);
    } catch (...) {
        if (!unreachable(std::current_exception()))
            qInfo().noquote() << "PosController shift not checked:" << describe(std::current_exception());
    }
}

QCoro::Task<void> PosController::loadTables()
{
    const Guard g = guard();
    try {
        QCoro::Task<QJsonObject> fetching = api().fetchTables(*m_session);
        const QJsonObject reply = co_await std::move(fetching);
        // The fields are replaced only once a full reply is here, so a failed request leaves the
        // last known tables in place.
        if (!g.valid())
            co_return;
        m_tablesPayload = reply;
        m_waiterTables = json::objectElements(reply.value(key("tables")));
        m_tableAreas = json::objectElements(reply.value(key("table_areas")));
        QList<QJsonObject> withoutArea = json::objectElements(reply.value(key("tables_without_area")));
        // When the server gives no such list, it is derived from the tables whose area id is
        // missing or empty.
        if (withoutArea.isEmpty()) {
            for (const QJsonObject &table : std::as_const(m_waiterTables)) {
                if (json::textFormOr(table.value(key("table_area_id"))).isEmpty())
                    withoutArea.append(table);
            }
        }
        m_tablesWithoutArea = withoutArea;
        notify();
    } catch (...) {
        if (!unreachable(std::current_exception()))
            qInfo().noquote() << "PosController tables not loaded:" << describe(std::current_exception());
    }
}

QCoro::Task<void> PosController::loadHeld()
{
    const Guard g = guard();
    try {
        // Goes through fetchHeldOrders, so a floor refresh also renews the cached held rows.
        QCoro::Task<QList<QJsonObject>> fetching = fetchHeldOrders();
        const QList<QJsonObject> rows = co_await std::move(fetching);
        if (!g.valid())
            co_return;
        QList<QJsonObject> held;
        held.reserve(rows.size());
        // Only a row whose "is_local" is exactly true is converted by deviceHeldFloorRow; server
        // rows are kept as they came.
        for (const QJsonObject &row : rows)
            held << (json::exactlyTrue(row.value(key("is_local"))) ? deviceHeldFloorRow(row) : row);
        m_heldOrders = held;
    } catch (...) {
        if (!unreachable(std::current_exception()))
            qInfo().noquote() << "PosController held tickets not loaded:" << describe(std::current_exception());
    }
}

// Returns true only when a list was read and taken over in the same session. The optional
// separates a failed request from an empty floor: an empty list is an answer and clears the floor,
// a failure leads to the fallback request.
QCoro::Task<bool> PosController::loadFloorOrders()
{
    const Guard g = guard();
    const PosSession session = *m_session;
    std::optional<QList<QJsonObject>> orders;
    try {
        QCoro::Task<QList<QJsonObject>> fetching = api().fetchFloorOrders(session);
        orders = co_await std::move(fetching);
    } catch (...) {
        if (!unreachable(std::current_exception()))
            qInfo().noquote() << "PosController floor orders not loaded:" << describe(std::current_exception());
    }
    if (!g.valid())
        co_return false;
    // The fallback asks for recent orders with the "floor" filter. If that fails too, the old
    // orders stay and false keeps the caller from reconciling guests.
    if (!orders) {
        try {
            QCoro::Task<QJsonObject> fetching = api().fetchRecentOrders(session, key("floor"), 50, 1);
            const QJsonObject reply = co_await std::move(fetching);
            orders = json::objectElements(reply.value(key("orders")));
        } catch (...) {
            if (!unreachable(std::current_exception()))
                qInfo().noquote() << "PosController recent floor orders not loaded:"
                                  << describe(std::current_exception());
        }
        if (!g.valid() || !orders)
            co_return false;
    }
    // Has to run before the assignment below, since it compares the new orders with the ones still
    // in m_floorOrders.
    detectFloorAlerts(*orders);
    m_floorOrders = *orders;
    co_return true;
}

void PosController::detectFloorAlerts(const QList<QJsonObject> &orders)
{
    // The first refresh after sign-in only records what exists.
    if (!m_floorUpdatedAt)
        return;

    // The earlier state by order id: ready marks here, requested bills in the list below. An order
    // that was not on the floor before has no entry, so whatever it arrives with counts as new.
    QHash<QString, QStringList> readyBefore;
    QList<QJsonValue> billIds;
    for (const QJsonObject &order : std::as_const(m_floorOrders)) {
        readyBefore.insert(json::textFormOr(order.value(key("id"))), readyMarks(order));
        if (json::exactlyTrue(order.value(key("bill_requested"))))
            billIds.append(order.value(key("id")));
    }

    // The time makes each announcement's id distinct, so a bill requested, cancelled and requested
    // again raises a second alert.
    const QString millis = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QDateTime now = QDateTime::currentDateTime();
    bool inserted = false;
    for (const QJsonObject &order : orders) {
        const QJsonValue id = order.value(key("id"));
        const QString idText = json::textFormOr(id);
        const std::optional<QString> tableName = nonEmptyString(order.value(key("table_name")));
        const QString number = orderNumberOf(order);

        WaiterAlert alert;
        alert.at = now;
        alert.tableId = parseJsonIntOrNull(order.value(key("table_id")));
        alert.orderId = parseJsonIntOrNull(id);
        alert.tableName = tableName;
        alert.orderNumber = number;

        const QStringList before = readyBefore.value(idText);
        // Marks in this list but not in the earlier one are the news. If ticket 8 was ready before
        // and tickets 8 and 9 are ready now, only 9 is announced.
        const QStringList readyNow = readyMarks(order);
        const auto isRound = [](const QString &mark) { return mark.startsWith(u"ticket-"); };
        // One alert per round that came ready, named by its kitchen ticket so
        // that the same round is never announced twice (a floor answer that
        // left the rounds out for a while brings them back as they were).
        QStringList news;
        for (const QString &mark : readyNow)
            if (isRound(mark) && !before.contains(mark))
                news << idText + u'-' + mark;
        // Where the rounds tell, the order's status catching up is no news.
        if (readyNow.contains(key("order")) && !before.contains(key("order"))
            && std::none_of(readyNow.begin(), readyNow.end(), isRound))
            news << idText + u'-' + millis;
        // Round 8 of order 310 gets the id "ready-310-ticket-8". When only the order's own status
        // tells that it is ready, the time takes the place of the round.
        for (const QString &readyId : std::as_const(news)) {
            WaiterAlert ready = alert;
            ready.id = key("ready-") + readyId;
            ready.type = WaiterAlertType::kitchenReady;
            ready.title = text("waiterNotificationReadyTitle", "Order ready");
            ready.body = text("waiterNotificationReadyBody", "{number} is ready for pickup{table}",
                              {{key("number"), number},
                               {key("table"), tableName ? QString::fromUtf8(" · ") + *tableName : QString()}});
            // The push stands before the || because it would be skipped once inserted is true.
            // Saving waits until the end, so several alerts cause one write.
            inserted = pushWaiterAlert(ready, false) || inserted;
        }
        if (json::exactlyTrue(order.value(key("bill_requested"))) && !billIds.contains(id)) {
            WaiterAlert bill = alert;
            bill.id = key("bill-") + idText + u'-' + millis;
            bill.type = WaiterAlertType::billRequested;
            bill.title = text("waiterNotificationBillTitle", "Bill requested");
            bill.body = text("waiterNotificationBillBody", "{table} is waiting for checkout",
                             {{key("table"), tableName.value_or(number)}});
            inserted = pushWaiterAlert(bill, false) || inserted;
        }
    }
    // A request cancelled (here or on another device) or settled takes its alert with it.
    for (const QJsonObject &before : std::as_const(m_floorOrders)) {
        if (!json::exactlyTrue(before.value(key("bill_requested"))))
            continue;
        const std::optional<qint64> id = parseJsonIntOrNull(before.value(key("id")));
        // Looks the order up in the new list; one that is no longer there is treated like one
        // whose request was withdrawn.
        const auto now = std::find_if(orders.begin(), orders.end(), [&](const QJsonObject &o) {
            return parseJsonIntOrNull(o.value(key("id"))) == id;
        });
        if (now == orders.end() || !json::exactlyTrue(now->value(key("bill_requested"))))
            inserted = dropBillAlerts(id, std::nullopt) || inserted;
    }
    if (inserted)
        persistWaiterAlerts();
}

// Removes the bill alerts that match either id and tells whether any went, so the caller saves
// only when the list changed. An alert made for a table and one made for its order are both found
// this way.
bool PosController::dropBillAlerts(std::optional<qint64> orderId, std::optional<qint64> tableId)
{
    if (!orderId && !tableId)
        return false;
    ensureWaiterAlertsLoaded();
    return m_waiterAlerts.removeIf([&](const WaiterAlert &a) {
        return a.type == WaiterAlertType::billRequested
               && ((orderId && a.orderId == orderId) || (tableId && a.tableId == tableId));
    }) > 0;
}

// Tables whose status, in any letter case, is available or cleaning. Bill requests and guest
// counts of such tables are treated as left over from a party that has gone.
QList<qint64> PosController::freedTableIds() const
{
    QList<qint64> freed;
    for (const QJsonObject &table : std::as_const(m_waiterTables)) {
        const QString status = json::textFormOr(table.value(key("status"))).toLower();
        if (status != u"available" && status != u"cleaning")
            continue;
        if (const std::optional<qint64> id = parseJsonIntOrNull(table.value(key("id"))))
            freed.append(*id);
    }
    return freed;
}

// Rebuilds the list from the orders instead of adjusting it, so a request that no loaded order
// carries disappears here and in storage. A freed table is left out even if an order still has the
// flag, and two flagged orders at one table give one entry.
void PosController::reconcileBillRequestsFromServer(qint64 branchId)
{
    const QList<qint64> freed = freedTableIds();
    QList<qint64> requested;
    for (const QJsonObject &order : std::as_const(m_floorOrders)) {
        if (!json::exactlyTrue(order.value(key("bill_requested"))))
            continue;
        const std::optional<qint64> tableId = parseJsonIntOrNull(order.value(key("table_id")));
        if (tableId && !freed.contains(*tableId) && !requested.contains(*tableId))
            requested.append(*tableId);
    }
    m_billRequestedTableIds = requested;
    PosBillRequestStorage::write(branchId, requested);
}

// Goes through the stored counts and drops an entry, ties it to the party's ticket, or leaves it.
// Storage is written only if something changed, and a failure to read or write is logged without
// stopping the refresh.
void PosController::reconcileSeatedGuests(qint64 branchId)
{
    QJsonObject map;
    try {
        map = storedGuests(branchId);
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController stored guests not read:" << error.what();
        return;
    }
    const QList<qint64> freed = freedTableIds();
    bool changed = false;
    // keys() returns a copy, so entries can be removed from the map during the loop.
    for (const QString &table : map.keys()) {
        bool valid = false;
        const qint64 tableId = table.toLongLong(&valid);
        // Seated here a moment ago: the server may not list the table as taken yet.
        const bool seatedHere = valid && m_guestCount && m_tableId == tableId;
        // The keys of all tickets still open at this table, from the floor and from the held list,
        // for comparison with the party's stored ticket.
        QStringList open;
        for (const QJsonObject &row : std::as_const(m_floorOrders)) {
            if (parseJsonIntOrNull(row.value(key("table_id"))) == tableId && isOpenFloorOrder(row))
                open << ticketKeyOf(row);
        }
        for (const QJsonObject &row : std::as_const(m_heldOrders)) {
            if (parseJsonIntOrNull(row.value(key("table_id"))) == tableId)
                open << ticketKeyOf(row);
        }
        const QString ticket = partyTicketOf(map.value(table));
        // An entry goes when its key is no table id, when its table was freed and is not the one
        // seated here, or when its ticket is closed. A count tied to "310" is dropped once the
        // table's only open ticket is "315", as that belongs to a later party.
        if (!valid || (freed.contains(tableId) && !seatedHere) || (!ticket.isEmpty() && !open.contains(ticket))) {
            map.remove(table);
            changed = true;
        } else if (ticket.isEmpty() && !open.isEmpty()) {
            // Ties the count to the party's first known ticket. activeOrderForTable has a result
            // here: it searches the same two lists with the same conditions that filled open, and
            // open is not empty.
            const QJsonObject entry{{key("guests"), guestCountOf(map.value(table))},
                                    {key("order"), ticketKeyOf(*activeOrderForTable(tableId))}};
            map.insert(table, entry);
            changed = true;
        }
    }
    if (!changed)
        return;
    try {
        writeGuests(branchId, map);
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController stored guests not updated:" << error.what();
    }
}

// Tells the server of the tables seated while it was out of reach, one after another. It is a
// separate step before the tables are loaded and reports no failure to its caller.
QCoro::Task<void> PosController::sendUnsentSeats()
{
    const Guard g = guard();
    const PosSession session = *m_session;
    QList<qint64> tables;
    QJsonObject seated;
    try {
        tables = unsentSeats(session.branchId);
        seated = storedGuests(session.branchId);
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController unsent seats not read:" << error.what();
        co_return;
    }
    for (qint64 tableId : std::as_const(tables)) {
        // Freed since, or seated again online: nothing left to tell.
        bool told = !seated.contains(QString::number(tableId));
        if (!told) {
            try {
                QCoro::Task<QJsonObject> telling = api().updateTableStatus(session, tableId, key("occupied"));
                co_await std::move(telling);
                told = true;
            } catch (...) {
                // An unreachable server ends the pass, since the remaining tables would fail the
                // same way and they stay stored. Any other failure strikes the seat off as well,
                // so that it is not sent again with each refresh.
                if (unreachable(std::current_exception()))
                    co_return; // kept for the next time the server answers
                qInfo().noquote() << "PosController seat of table" << tableId
                                  << "not sent:" << describe(std::current_exception());
                told = true;
            }
            if (!g.valid())
                co_return;
        }
        try {
            // Struck off one at a time, so a pass that is cut short later repeats only the tables
            // not yet dealt with.
            markSeatUnsent(session.branchId, tableId, false);
        } catch (const std::exception &error) {
            qWarning().noquote() << "PosController unsent seat not cleared:" << error.what();
        }
    }
}

bool PosController::hasUnsentSeat(qint64 tableId) const
{
    // If the stored list cannot be read, the answer is no, and sendWaiterKot goes on without the
    // extra refresh.
    try {
        return m_session && unsentSeats(m_session->branchId).contains(tableId);
    } catch (const std::exception &) {
        return false;
    }
}

void PosController::requestRefreshWaiterFloor(bool silent)
{
    refreshFloorInBackground(silent);
}

// Failures end in the log here, while a caller that awaits refreshWaiterFloor gets the exception.
void PosController::refreshFloorInBackground(bool silent)
{
    logFailure(refreshWaiterFloor(silent), "waiter floor refresh");
}

// --- Finding a table's order ---

std::optional<QJsonObject> PosController::activeOrderForTable(qint64 tableId) const
{
    // An open floor order goes before a held ticket, even if the held one is newer; the held list
    // is searched only when the floor has no open order for the table.
    if (std::optional<QJsonObject> order = newestForTable(m_floorOrders, tableId, true))
        return order;
    return heldOrderForTable(tableId);
}

std::optional<QJsonObject> PosController::heldOrderForTable(qint64 tableId) const
{
    return newestForTable(m_heldOrders, tableId, false);
}

// --- Bill requests ---

QCoro::Task<void> PosController::requestBillForTable(qint64 tableId, QString mode, std::optional<QString> note,
                                                     std::optional<QList<qint64>> orderItemIds,
                                                     std::optional<int> parts)
{
    // Without a session the call returns quietly. Being offline or having no order id throws a
    // refusal, so the waiter learns that nothing was requested.
    if (!m_session)
        co_return;
    const std::optional<QJsonObject> order = activeOrderForTable(tableId);
    const std::optional<qint64> orderId = order ? parseJsonIntOrNull(order->value(key("id"))) : std::nullopt;
    // Marking a table the register never hears about would tell the waiter
    // the bill is on its way when it is not.
    if (!isOnline())
        throw refusal("waiterBillNeedsOnline", "Connect to the server to request the bill.");
    if (!orderId)
        throw refusal("waiterBillNoTicket", "No open ticket on this table yet");

    const Guard g = guard();
    const PosSession session = *m_session;
    QCoro::Task<QJsonObject> asking = api().requestBill(session, *orderId, mode, note.value_or(QString()),
                                                        orderItemIds.value_or(QList<qint64>()), parts);
    co_await std::move(asking);
    if (!g.valid())
        co_return;

    // Reached only after the server accepted the request. The table is marked right away instead
    // of waiting for the next refresh, which rebuilds the list from the orders' own flags.
    PosBillRequestStorage::add(session.branchId, tableId);
    if (!m_billRequestedTableIds.contains(tableId))
        m_billRequestedTableIds.append(tableId);

    std::optional<QString> tableName;
    for (const QJsonObject &table : std::as_const(m_waiterTables)) {
        if (parseJsonIntOrNull(table.value(key("id"))) == tableId) {
            tableName = nonEmptyString(table.value(key("name")));
            break;
        }
    }
    const QString tableText = QString::number(tableId);

    WaiterAlert alert;
    alert.id = key("bill-") + tableText + u'-' + QString::number(QDateTime::currentMSecsSinceEpoch());
    alert.type = WaiterAlertType::billRequested;
    // Any mode other than "full" is announced as a split bill.
    alert.title = mode != u"full" ? text("waiterNotificationSplitBillTitle", "Split bill requested")
                                  : text("waiterNotificationBillTitle", "Bill requested");
    // A table without a name is shown by its id, such as "Table 12".
    const QString label = tableName ? *tableName : text("cartTableNamed", "Table {name}", {{key("name"), tableText}});
    alert.body = text("waiterNotificationBillBody", "{table} is waiting for checkout", {{key("table"), label}});
    alert.at = QDateTime::currentDateTime();
    alert.tableId = tableId;
    alert.orderId = orderId;
    alert.tableName = tableName;
    alert.orderNumber = json::textForm(order->value(key("order_number")));
    pushWaiterAlert(alert);

    refreshFloorInBackground(true);
    notify();
}

// Withdraws a table's bill request, on the server first when there is an order and a connection.
// If that call throws, the local marks stay as they were, because they are changed only
// afterwards.
QCoro::Task<void> PosController::clearBillRequest(qint64 tableId)
{
    if (!m_session)
        co_return;
    const Guard g = guard();
    const PosSession session = *m_session;
    const std::optional<QJsonObject> order = activeOrderForTable(tableId);
    const std::optional<qint64> orderId = order ? parseJsonIntOrNull(order->value(key("id"))) : std::nullopt;
    if (orderId && isOnline()) {
        QCoro::Task<QJsonObject> clearing = api().clearBillRequest(session, *orderId);
        co_await std::move(clearing);
        if (!g.valid())
            co_return;
    }

    PosBillRequestStorage::remove(session.branchId, tableId);
    m_billRequestedTableIds.removeAll(tableId);
    if (dropBillAlerts(orderId, tableId))
        persistWaiterAlerts();

    if (orderId) {
        // The loaded rows are changed in place because the next comparison in detectFloorAlerts
        // and the rebuild of the request list both read the flag from them.
        for (QJsonObject &row : m_floorOrders) {
            if (parseJsonIntOrNull(row.value(key("id"))) != orderId)
                continue;
            row.insert(key("bill_requested"), false);
            row.insert(key("bill_requested_at"), QJsonValue::Null);
            row.insert(key("bill_request"), QJsonValue::Null);
        }
    }

    notify();
    refreshFloorInBackground(true);
}

// --- The waiter's ticket ---

int PosController::waiterGuestsFor(qint64 tableId) const
{
    // The count of the ticket open right now comes first, then the one stored for the table, then
    // 2. A stored value below 1 also falls back to 2.
    if (m_guestCount && m_tableId == tableId)
        return *m_guestCount;
    const int stored = m_session ? guestCountOf(storedGuests(m_session->branchId).value(QString::number(tableId))) : 0;
    return stored >= 1 ? stored : 2;
}

// Tells whether the cart holds lines that opening this order may keep. Lines of a ticket held on
// this device are excluded, because they belong to that ticket. Lines taken before the table had
// an order fit any order there; lines taken for order 310 fit only 310.
bool PosController::hasUnsentLinesFor(qint64 tableId, std::optional<qint64> orderId) const
{
    if (m_cart.isEmpty() || m_tableId != tableId || m_localHeldUuid)
        return false;
    return !m_openOrderId || m_openOrderId == orderId;
}

void PosController::startWaiterTableSession(qint64 tableId, int guests)
{
    // Lines taken for this table and never sent stay on its ticket.
    const bool keepUnsent = !m_cart.isEmpty() && m_tableId == tableId && !m_localHeldUuid;
    // The decision is made above, before the resets, because they overwrite the table and the held
    // uuid it depends on.
    if (!keepUnsent)
        m_cart = QList<CartLine>();
    m_waiterSentLines = QList<CartLine>();
    m_openOrderId.reset();
    m_openOrderNumber.reset();
    m_openOrderHeld = false;
    m_localHeldUuid.reset();
    m_ticketLabel.reset();
    forgetParkedPayment();
    m_discount.reset();
    m_orderNotes.reset();
    setOrderType(key("dine_in"));
    setTableId(tableId);
    m_guestCount = guests;

    if (m_session) {
        try {
            // Stored without a ticket, which replaces the ticket of an earlier party at this
            // table. The count is tied to the new ticket once one is sent or found.
            storeGuests(m_session->branchId, tableId, guests);
            PosBillRequestStorage::remove(m_session->branchId, tableId);
        } catch (const std::exception &error) {
            qWarning().noquote() << "PosController stored bill request not removed:" << error.what();
        }
    }
    // Cleared in memory as well as in storage, so the new party does not start with a bill already
    // requested.
    m_billRequestedTableIds.removeAll(tableId);

    markCartChanged();
    scheduleDisplaySync();
    notify();
}

// Chooses by what is given: a device uuid opens the held ticket from local storage, an order id
// loads the order from the server, and a table alone starts an empty ticket. With none of them it
// throws. The uuid wins when several are given.
QCoro::Task<void> PosController::beginWaiterAppendSession(std::optional<qint64> tableId,
                                                          std::optional<QString> localUuid,
                                                          std::optional<qint64> orderId, int guests)
{
    if (localUuid && !localUuid->isEmpty()) {
        QCoro::Task<void> opening = beginWaiterAppendLocal(*localUuid, guests);
        co_await std::move(opening);
        co_return;
    }
    if (!orderId) {
        if (!tableId)
            throw refusal("ordersNumberMissing", "Order number is missing.");
        startWaiterTableSession(*tableId, guests);
        co_return;
    }
    if (!m_session)
        throw refusal("authNotSignedIn", "Not signed in");

    const Guard g = guard();
    QCoro::Task<QJsonObject> fetching = api().fetchOrderForResume(*m_session, *orderId, true);
    const QJsonObject reply = co_await std::move(fetching);
    if (!g.valid())
        co_return;

    const QJsonObject order = reply.value(key("order")).toObject(); // a map, else empty
    const QJsonObject form = reply.value(key("form")).toObject();
    QList<CartLine> lines;
    for (const QJsonObject &row : json::objectElements(reply.value(key("cart"))))
        lines.append(cartLineFromResumePayload(row));

    // A held ticket never reached the kitchen: its lines are this round, to
    // be sent as they are. Any other order's lines are in the kitchen.
    const bool held = hasStatus(order, "held") || hasStatus(order, "parked");
    // Lines taken for this table or ticket and never sent become its next round.
    const bool keepUnsent = tableId && hasUnsentLinesFor(*tableId, orderId);
    // Both flags are taken after the reply has arrived, so they judge the cart as it is now, and
    // before the assignments below overwrite the fields they read.
    const bool sameTicket = keepUnsent && m_openOrderId == orderId;
    // Say held order 310 has lines A and B. If the cart holds C, taken for the table before any
    // order was opened, it becomes A, B, C. If 310 is already open here with unsent lines, the
    // cart stays as it is, since adding A and B again would double them.
    if (held) {
        m_waiterSentLines = QList<CartLine>();
        // Opened again while still open here: the cart already holds its lines.
        if (!sameTicket)
            m_cart = keepUnsent ? lines + m_cart : lines;
    } else {
        // These lines are kept apart from the cart, so the next send carries only the new round.
        m_waiterSentLines = lines;
        if (!keepUnsent)
            m_cart = QList<CartLine>();
    }
    markCartChanged();

    const std::optional<QString> type = nonEmptyString(form.value(key("type")));
    m_orderType = type.value_or(key("dine_in"));
    m_customerName = json::trimmedTextForm(form.value(key("customer_name")));
    const QJsonValue customer = form.value(key("customer_id"));
    m_customerId = json::textFormOr(customer).isEmpty() ? std::nullopt : parseJsonIntOrNull(customer);
    const QJsonValue table = form.value(key("table_id"));
    const std::optional<qint64> formTable =
        json::textFormOr(table).isEmpty() ? std::nullopt : parseJsonIntOrNull(table);
    // The table named by the order wins; the caller's table fills in when the order has none.
    m_tableId = formTable ? formTable : tableId;
    m_orderNotes = json::trimmedTextForm(form.value(key("notes")));
    m_discount.reset();

    m_openOrderId = *orderId;
    m_openOrderNumber = json::textForm(order.value(key("order_number")));
    m_openOrderHeld = held;
    m_localHeldUuid.reset();
    // The label uses the token, then the order number, then the id, so that it is never blank:
    // order 310 with neither is shown as "#310".
    QString token = json::textFormOr(order.value(key("token")));
    if (token.isEmpty())
        token = json::textFormOr(order.value(key("order_number")));
    if (token.isEmpty())
        token = u'#' + QString::number(*orderId);
    m_ticketLabel = text("ordersTokenLabel", "Token {token}", {{key("token"), token}});

    rememberParkedPayment(order);
    m_guestCount = guests;
    scheduleDisplaySync();
    notify();
}

// Opens a ticket held on this device from its stored payload, without asking the server. All
// fields are set only after the ticket was found, so a missing one throws and leaves the open
// ticket as it was.
QCoro::Task<void> PosController::beginWaiterAppendLocal(QString localUuid, int guests)
{
    const Guard g = guard();
    QCoro::Task<std::optional<LocalHeldOrder>> reading = LocalHeldOrderStore::get(localUuid);
    const std::optional<LocalHeldOrder> held = co_await std::move(reading);
    if (!g.valid())
        co_return;
    if (!held)
        throw refusal("offlineHeldNotFound", "That held ticket is no longer on this device.");

    const QJsonObject &payload = held->payload;
    const QList<QJsonObject> rows = json::objectElements(payload.value(key("resume_cart")));
    // Only the leading lines the kitchen is known to have count as sent; a
    // ticket that does not say how many has sent none.
    const qint64 sentCount =
        std::clamp<qint64>(parseJsonIntOrNull(payload.value(heldKitchenSentCountKey)).value_or(0), 0, rows.size());
    QList<CartLine> sent;
    QList<CartLine> unsent;
    // With 5 rows and a sent count of 3, rows 0 to 2 count as sent and rows 3 and 4 go to the
    // cart. The clamp above turns a count of 9 into 5 and one of -1 into 0.
    for (qsizetype i = 0; i < rows.size(); ++i)
        (i < sentCount ? sent : unsent).append(cartLineFromResumePayload(rows.at(i)));

    m_waiterSentLines = sent;
    m_cart = unsent;
    markCartChanged();

    const std::optional<QString> type = nonEmptyString(payload.value(key("type")));
    m_orderType = type.value_or(key("dine_in"));
    m_customerName = json::trimmedTextForm(payload.value(key("customer_name")));
    m_orderNotes = json::trimmedTextForm(payload.value(key("notes")));
    m_customerId = parseJsonIntOrNull(payload.value(key("customer_id")));
    m_tableId = parseJsonIntOrNull(payload.value(key("table_id")));
    m_discount.reset();
    // There is no server order behind this ticket, so the order fields are emptied; the uuid set
    // below makes sendWaiterKot create one.
    m_openOrderId.reset();
    m_openOrderNumber.reset();
    m_openOrderHeld = false;
    m_localHeldUuid = localUuid;
    m_ticketLabel = held->localOrderNumber;
    forgetParkedPayment();
    m_guestCount = guests;
    scheduleDisplaySync();
    notify();
}

// Sends the cart as one kitchen round, as a new order or added to the open one, then prints it and
// clears the ticket. It always works with the session it began with, and refuses before anything
// is sent if the cart is empty, the server is offline or another send is running.
QCoro::Task<PlacedPosOrder> PosController::sendWaiterKot()
{
    // Emitted before the cart is checked, so that directly connected handlers can still put their
    // edits into it.
    emit pendingCartEditsWanted();
    if (!m_session || m_cart.isEmpty())
        throw refusal("cartIsEmptyError", "Cart is empty.");
    if (!isOnline())
        throw refusal("waiterKotNeedsOnline", "Connect to the server to send to the kitchen.");
    // A second tap while the first send runs would send the same lines twice.
    if (m_busy)
        throw PosStateError(key("A kitchen ticket is already being sent."));

    // No await lies between the check above and this line, so two taps cannot both get past the
    // check.
    m_busy = true;
    notify();
    const QPointer<PosController> self(this);
    const Guard g = guard();
    const PosSession session = *m_session;
    // Copied because the member may change during the awaits, and the steps after the send must
    // concern the ticket that was sent.
    const std::optional<QString> heldUuid = m_localHeldUuid;
    // The round this send adds to an order already in the kitchen, as far as
    // this device knows; a reply without a round number must not give the
    // first round's ticket, which is printed already.
    qint64 roundAtLeast = 1;
    if (m_openOrderId && !heldUuid && !m_openOrderHeld) {
        roundAtLeast = 2;
        for (const QJsonObject &order : std::as_const(m_floorOrders)) {
            if (parseJsonIntOrNull(order.value(key("id"))) != m_openOrderId)
                continue;
            // The floor's orders can raise the lower limit: if round 3 is the last one known for
            // this order, this send is at least round 4.
            const QList<qint64> rounds = KitchenRoundWatch::roundsOf(order);
            if (!rounds.isEmpty())
                roundAtLeast = std::max(roundAtLeast, rounds.last() + 1);
        }
    }

    PlacedPosOrder placed;
    try {
        // A party seated while the server could not hear of it is told
        // before its ticket lands (a refresh tells it; one already past that
        // step is followed by a second).
        for (int round = 0; round < 2 && m_tableId && hasUnsentSeat(*m_tableId); ++round) {
            // A failed refresh does not stop the send; the ticket matters more than the seat,
            // which stays stored for later.
            try {
                QCoro::Task<void> telling = refreshWaiterFloor(true);
                co_await std::move(telling);
            } catch (...) {
            }
            if (!self || self->m_disposed)
                co_return placed;
        }
        // Filled after the seat step, because the cart may have changed while that was awaited.
        PosOrderInput input;
        for (const CartLine &line : std::as_const(m_cart))
            input.items.append(line.toOrderJson());
        input.orderType = m_orderType;
        input.tableId = tableIdForPayload();
        input.customerId = m_customerId;
        input.customerName = m_customerName.value_or(QString());
        input.notes = m_orderNotes.value_or(QString());
        // A ticket held on this device becomes a new order on the server; only an order already
        // open there is added to.
        if (!m_openOrderId || heldUuid) {
            QCoro::Task<PlacedPosOrder> sending = api().sendToKitchen(session, input);
            placed = co_await std::move(sending);
        } else {
            QCoro::Task<PlacedPosOrder> sending = api().appendToKitchen(session, *m_openOrderId, input);
            placed = co_await std::move(sending);
        }
    } catch (...) {
        // The busy flag has to be cleared on failure too, or each later send would be refused.
        if (self && !self->m_disposed) {
            self->m_busy = false;
            self->notify();
        }
        throw;
    }
    // The server has taken the order, so the result is returned even if the controller is gone;
    // the steps below need the controller and are left out.
    if (!self || self->m_disposed)
        co_return placed;

    // The waiter who just sent it is not told it is a new order.
    if (!m_openOrderId || heldUuid)
        noteSentFromHere(placed.id);
    if (m_printJobs) {
        // This round's own ticket: a later round must not be taken for the first.
        KotEnqueueOptions kot = kitchenTicketOptions();
        kot.sentHere = true;
        // The reply's round is used when it reaches the lower limit. A reply without one counts as
        // 0, so with a limit of 4 the ticket is printed as round 4.
        kot.kotRound = std::max(placed.kotRound.value_or(0), roundAtLeast);
        logFailure(m_printJobs->enqueueKot(placed.id, placed.orderNumber, key("captain"), kot), "waiter KOT");
    }
    // The local ticket goes only once the server holds its lines.
    if (heldUuid) {
        QCoro::Task<void> removing = LocalHeldOrderStore::remove(*heldUuid);
        co_await std::move(removing);
        if (!self || self->m_disposed)
            co_return placed;
    }
    // Only while the session is unchanged, so that the cart and floor of a newer session are left
    // alone.
    if (g.valid()) {
        // The party's count now goes with the ticket its lines went to.
        if (m_tableId && m_guestCount) {
            try {
                // Only a table that still has a stored count is updated, so one freed in the
                // meantime does not get its old count back.
                if (storedGuests(session.branchId).contains(QString::number(*m_tableId)))
                    storeGuests(session.branchId, *m_tableId, m_guestCount, QString::number(placed.id));
            } catch (const std::exception &error) {
                qWarning().noquote() << "PosController stored guests not updated:" << error.what();
            }
        }
        clearCart();
        refreshFloorInBackground(false);
    }
    // Outside the guarded block, because the flag must be cleared even if the session changed
    // during the send.
    m_busy = false;
    notify();
    co_return placed;
}

// Returns how many the server says it marked, even if the session changed meanwhile; only the
// local rows are then left untouched.
QCoro::Task<qint64> PosController::markWaiterServed(std::optional<qint64> kitchenTicketId, qint64 orderId)
{
    if (!m_session)
        throw refusal("authNotSignedIn", "Not signed in");
    if (!isOnline())
        throw refusal("waiterMarkServedNeedsOnline", "Connect to the server to mark food served.");

    const Guard g = guard();
    QCoro::Task<QJsonObject> marking = api().markServed(*m_session, orderId, kitchenTicketId);
    const QJsonObject reply = co_await std::move(marking);
    const qint64 marked = parseJsonInt(reply.value(key("marked")), 0);
    if (!g.valid())
        co_return marked;

    const QJsonValue served = reply.value(key("order"));
    if (served.isObject()) {
        // The order from the reply replaces the loaded row, so the screen shows the change before
        // the refresh below has finished.
        for (QJsonObject &row : m_floorOrders) {
            if (parseJsonIntOrNull(row.value(key("id"))) == orderId)
                row = served.toObject();
        }
        notify();
    }
    refreshFloorInBackground(true);
    co_return marked;
}

// Changes a table's status on the server and then waits for a refresh. Seating is the one change
// that may also be kept for later, in which case the method returns normally.
QCoro::Task<void> PosController::updateWaiterTableStatus(QString status, qint64 tableId)
{
    if (!m_session)
        throw refusal("authNotSignedIn", "Not signed in");
    // A party seated while the server cannot hear of it is told once it can;
    // any other change needs the server now.
    const bool seating = status == u"occupied";
    const qint64 branchId = m_session->branchId;
    // Catches its own errors, so a preference that cannot be written does not turn into a failed
    // seating.
    const auto keepSeat = [branchId, tableId] {
        try {
            markSeatUnsent(branchId, tableId, true);
        } catch (const std::exception &error) {
            qWarning().noquote() << "PosController unsent seat not kept:" << error.what();
        }
    };
    if (!isOnline()) {
        if (!seating)
            throw refusal("waiterTableStatusNeedsOnline", "Connect to the server to change the table's status.");
        keepSeat();
        co_return;
    }

    const Guard g = guard();
    try {
        QCoro::Task<QJsonObject> updating = api().updateTableStatus(*m_session, tableId, status);
        co_await std::move(updating);
    } catch (...) {
        // Only a seating that failed because the server was unreachable is kept and swallowed. A
        // refusal by the server, or a failure of any other status change, reaches the caller.
        if (!seating || !unreachable(std::current_exception()))
            throw;
        keepSeat();
        co_return;
    }
    if (!g.valid())
        co_return;
    // The server now has a newer status, so a seat kept earlier is out of date; left in the list,
    // it could set the table to occupied again at a later refresh.
    try {
        markSeatUnsent(branchId, tableId, false);
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController unsent seat not cleared:" << error.what();
    }
    // The guest count and the bill request belong to the party that left, so both go before the
    // refresh reads the table again.
    if (status == u"available" || status == u"cleaning") {
        try {
            storeGuests(m_session->branchId, tableId, std::nullopt);
        } catch (const std::exception &error) {
            qWarning().noquote() << "PosController stored guests not removed:" << error.what();
        }
        QCoro::Task<void> clearing = clearBillRequest(tableId);
        co_await std::move(clearing);
        if (!g.valid())
            co_return;
    }
    QCoro::Task<void> refreshing = refreshWaiterFloor(true);
    co_await std::move(refreshing);
}

// --- Poll and sign-out ---

void PosController::startWaiterPolling()
{
    // Stopped before the checks, so a call made outside waiter mode ends the polling instead of
    // leaving it running.
    m_waiterTimer.stop();
    if (m_disposed || m_workMode != PosWorkMode::waiter)
        return;
    // UniqueConnection refuses a second identical connection, so starting again does not lead to
    // two refreshes per tick.
    connect(&m_waiterTimer, &QTimer::timeout, this, &PosController::onWaiterTimer, Qt::UniqueConnection);
    m_waiterTimer.start();
}

void PosController::stopWaiterPolling()
{
    m_waiterTimer.stop();
}

void PosController::onWaiterTimer()
{
    // A tick during rate limiting is dropped without starting a refresh.
    if (m_disposed || !m_session || PosApi::isRateLimited())
        return;
    refreshFloorInBackground(true);
}

// Empties what this session loaded into memory. Guest counts, unsent seats and bill requests in
// the preferences are not touched, so they are there when the branch is opened again.
void PosController::resetFloorOnSignOut()
{
    m_waiterTables = {};
    m_tableAreas = {};
    m_tablesWithoutArea = {};
    m_heldOrders = {};
    m_floorOrders = {};
    m_billRequestedTableIds = {};
    m_tablesPayload.reset();
    // Being empty again, it makes the next session's first refresh record the floor without
    // raising alerts.
    m_floorUpdatedAt.reset();
    m_isLoadingFloor = false;
    // The next sign-in starts its own refresh rather than joining this session's.
    m_waiterFloorRefresh.reset();
}
