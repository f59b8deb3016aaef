/*
 * Keeps three things current for the signed-in session: the reaction to payment sessions that
 * change in the background, the list of held tickets, and the order counters. A session change
 * arrives as a signal and turns into a display message, a one-time notice or print jobs. The held
 * list joins this device's tickets with the server's open orders and payment drafts, and the list
 * fetch and the recount share one cache tied to its session. Recounts run one at a time, with
 * later callers joining the running one. After an await, a Guard or QPointer is checked before
 * members are touched again.
 */
#include "providers/pos_controller.h"

#include <QDebug>
#include <QJsonArray>

#include <coroutine>
#include <utility>
#include <vector>

#include "payments/payment_session_manager.h"
#include "services/customer_display/customer_display_broker.h"
#include "services/offline/local_held_order_store.h"
#include "services/offline/connectivity_service.h"
#include "services/pos_api.h"
#include "utils/json_utils.h"

// One recount, shared by every caller that arrives while it runs. A task can
// be awaited only once, so the callers wait on this instead.
namespace {

// Print jobs report their own failures; here they are only logged.
QCoro::Task<void> runQuietly(QCoro::Task<void> task, QString what)
{
    // Both parameters are taken by value because the callers drop the returned task: the coroutine
    // has to own the job and its label until the job ends.
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        // An unreachable server is left out of the log, so an outage does not add a warning for
        // each job.
        if (!posIsUnreachableFailure(error))
            qWarning().noquote() << "PosController" << what << "failed:" << error.what();
    }
}

// Yields nothing when the row has no readable id; the callers here then leave that row out of
// their sets and counts.
std::optional<qint64> rowId(const QJsonObject &row)
{
    return parseJsonIntOrNull(row.value(QStringLiteral("id")));
}

// Rows without an id are missing from the set, so it can be smaller than the list. The recount
// therefore takes the number of open orders from the list's size and uses this set only to
// recognise drafts.
QSet<qint64> openOrderIds(const QList<QJsonObject> &openRows)
{
    QSet<qint64> ids;
    for (const QJsonObject &row : openRows) {
        if (const auto id = rowId(row))
            ids.insert(*id);
    }
    return ids;
}

// Drafts that are not open orders already; a repeated draft id is kept once.
QList<QJsonObject> distinctDrafts(const QList<QJsonObject> &openRows, const QList<QJsonObject> &drafts)
{
    // Starting from the open orders' ids lets one lookup reject both kinds of repeat. With open
    // orders 4 and 7 and drafts 7, 9, 9 and one without an id, only the first 9 is kept.
    QSet<qint64> ids = openOrderIds(openRows);
    QList<QJsonObject> kept;
    for (const QJsonObject &draft : drafts) {
        const auto id = rowId(draft);
        if (!id || ids.contains(*id))
            continue;
        ids.insert(*id);
        kept.append(draft);
    }
    return kept;
}

// The server's open-order count of one marketplace; none on failure.
QCoro::Task<std::optional<int>> marketplaceOpenCount(QPointer<PosApi> api, PosSession session, QString key)
{
    if (!api)
        co_return std::nullopt;
    try {
        const QJsonObject reply = co_await api->fetchRecentOrders(session, key, 5, 1);
        // The summary's "open" is preferred, then the "total" of "meta", and a reply with neither
        // counts as 0. That 0 is an answer and replaces the old count, while an empty result makes
        // the recount keep the count it had.
        const QJsonValue summary = reply.value(QStringLiteral("summary"));
        if (summary.isObject() && !json::isAbsent(summary.toObject().value(QStringLiteral("open"))))
            co_return int(parseJsonInt(summary.toObject().value(QStringLiteral("open"))));
        const QJsonValue meta = reply.value(QStringLiteral("meta"));
        if (meta.isObject())
            co_return int(parseJsonInt(meta.toObject().value(QStringLiteral("total"))));
        co_return 0;
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qInfo().noquote() << "PosController marketplace count failed for" << key << "-" << error.what();
    }
    co_return std::nullopt;
}

} // namespace

// --- Payment-session reaction ---

void PosController::startPaymentSessionMonitoring()
{
    if (!m_session || m_disposed)
        return;
    PaymentSessionManager &manager = PaymentSessionManager::instance();
    // Connected once however often monitoring starts, since a second connection would run the
    // reaction twice per change. The disconnect in stopPaymentSessionMonitoring clears the handle,
    // so the next start connects again.
    if (!m_paymentSessionsConnection) {
        m_paymentSessionsConnection = connect(&manager, &PaymentSessionManager::changed, this,
                                              [this] { onPaymentSessionsChanged(); });
    }
    // The fetcher goes to a manager that is not owned by this controller, so it holds a QPointer
    // and reports no session once the controller is gone. It reads m_session at each call and so
    // follows a changed session.
    const QPointer<PosController> self(this);
    PaymentSessionManager::StatusFetcher fetcher = PaymentSessionManager::serverStatusFetcher(
        m_api, [self]() -> std::optional<PosSession> { return self ? self->m_session : std::nullopt; });
    manager.start(std::move(fetcher), PaymentSessionScope::of(m_session->serverUrl, m_session->restaurantId));
}

void PosController::stopPaymentSessionMonitoring()
{
    disconnect(m_paymentSessionsConnection);
    PaymentSessionManager::instance().stop();
}

// Walks all sessions on each signal, not just the one that changed; the set of seen states is what
// limits each reaction to one.
void PosController::onPaymentSessionsChanged()
{
    if (m_disposed)
        return;
    PaymentSessionManager &manager = PaymentSessionManager::instance();
    const PaymentSessionScope scope = manager.currentScope();
    bool noticeChanged = false;
    for (const PaymentSession &session : manager.sessions()) {
        // Another server's or restaurant's order numbers mean nothing here;
        // its sessions are reacted to when their scope is current again.
        if (!session.belongsTo(scope))
            continue;
        // The status is part of the key, so a session seen as failed and later as paid is handled
        // both times, while a repeated signal for the same status does nothing.
        const QString key = session.paymentSessionId + u':' + paymentSessionStatusName(session.status);
        if (m_seenPaymentSessionStates.contains(key))
            continue;
        m_seenPaymentSessionStates.insert(key);

        switch (session.status) {
        case PaymentSessionStatus::expired: {
            CustomerDisplayBroker &displays = CustomerDisplayBroker::instance();
            // Asked before paymentExpired, which may change what the displays show. The cashier
            // gets a notice only when the session was held for a new order and no display was
            // showing it.
            const bool onDisplays = displays.displaysOrder(session.orderNumber);
            displays.paymentExpired(session.orderNumber);
            if (session.heldForNewOrder && !onDisplays) {
                m_paymentSessionNotice = QStringLiteral("QR expired: ") + session.orderNumber;
                noticeChanged = true;
            }
            break;
        }
        case PaymentSessionStatus::failed:
            CustomerDisplayBroker::instance().paymentFailed(session.orderNumber);
            break;
        case PaymentSessionStatus::paid:
            if (!session.receiptPrinted) {
                m_paymentSessionNotice = QStringLiteral("Payment received: ") + session.orderNumber;
                noticeChanged = true;
                // Runs on by itself; it never throws.
                settleBackgroundPayment(session.orderId);
            }
            break;
        default:
            break;
        }
    }
    if (noticeChanged)
        notify();
}

// Queues the kitchen ticket and the receipt of an order that was paid in the background. The
// session is copied into a local, so its fields stay usable across the await at the end.
QCoro::Task<void> PosController::settleBackgroundPayment(qint64 orderId)
{
    PaymentSessionManager &manager = PaymentSessionManager::instance();
    // The session may have moved on since the notification.
    const std::optional<PaymentSession> current = manager.sessionForOrder(orderId);
    if (!current || current->status != PaymentSessionStatus::paid || !m_printJobs)
        co_return;

    const QString source = QStringLiteral("pos");
    KotEnqueueOptions kot;
    kot.cashierCheckout = true;
    // The order is put together from the session's own fields, so the ticket can be queued without
    // fetching the order from the server first.
    kot.order = QJsonObject{
        {QStringLiteral("id"), current->orderId},
        {QStringLiteral("order_number"), current->orderNumber},
        {QStringLiteral("source"), source},
        {QStringLiteral("payment_status"), QStringLiteral("paid")},
    };
    runQuietly(m_printJobs->enqueueKot(current->orderId, current->orderNumber, source, kot),
               QStringLiteral("background kitchen ticket"));
    if (current->receiptPrinted)
        co_return;
    runQuietly(m_printJobs->enqueuePaidReceipt(current->orderId, current->orderNumber),
               QStringLiteral("background receipt"));
    try {
        co_await manager.markReceiptPrinted(current->paymentSessionId);
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qWarning().noquote() << "PosController marking the receipt printed failed:" << error.what();
    }
}

// Takes the notice out and clears it in one step, so a caller shows it once. It notifies only when
// there was one, which keeps repeated calls quiet.
std::optional<QString> PosController::takePaymentSessionNotice()
{
    std::optional<QString> notice = std::exchange(m_paymentSessionNotice, std::nullopt);
    if (notice)
        notify();
    return notice;
}

// --- Held list ---

std::optional<QList<QJsonObject>> PosController::heldRowsCache() const
{
    // The stored session must equal the current one, so rows of an earlier session stop being
    // handed out without anyone clearing them. An empty optional means nothing is known, unlike an
    // empty list, which means no held tickets.
    if (!m_heldRowsCache || !m_session || m_heldRowsSession != m_session)
        return std::nullopt;
    return m_heldRowsCache;
}

// The session passed in is the one the rows were fetched for. If the controller has moved to
// another since, the rows are dropped.
void PosController::cacheHeldRows(const PosSession &session, const QList<QJsonObject> &rows)
{
    if (m_session != session)
        return;
    m_heldRowsSession = session;
    m_heldRowsCache = rows;
}

// A failed read is logged at most and does not throw, so callers can go on to the server's rows
// with what was read.
QCoro::Task<QList<QJsonObject>> PosController::localHeldRows(qint64 branchId)
{
    QList<QJsonObject> rows;
    try {
        const QList<LocalHeldOrder> held = co_await LocalHeldOrderStore::listForBranch(branchId);
        for (const LocalHeldOrder &ticket : held)
            rows.append(ticket.toListRow());
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qWarning().noquote() << "PosController reading held tickets failed:" << error.what();
    }
    co_return rows;
}

// Reads this device only and leaves the cache as it is.
QCoro::Task<QList<QJsonObject>> PosController::fetchLocalHeldOrders()
{
    if (!m_session)
        co_return QList<QJsonObject>{};
    const Guard g = guard();
    QList<QJsonObject> rows = co_await localHeldRows(m_session->branchId);
    if (!g.valid())
        co_return QList<QJsonObject>{};
    co_return rows;
}

QCoro::Task<QList<QJsonObject>> PosController::fetchHeldOrders()
{
    if (!m_session)
        co_return QList<QJsonObject>{};
    // Copied because m_session may change during the awaits, and all rows of one list must come
    // from the same session.
    const PosSession session = *m_session;
    const Guard g = guard();
    // A ticket held here whose server copy exists is listed once.
    if (isOnline()) {
        // Awaited before the local rows are read, so that the read sees the result of the
        // adoption.
        co_await adoptHeldServerCopies(true);
        if (!g.valid())
            co_return QList<QJsonObject>{};
    }
    QList<QJsonObject> rows = co_await localHeldRows(session.branchId);
    if (!g.valid())
        co_return QList<QJsonObject>{};
    // Asked again, as the connection may have dropped during the awaits above. Offline, this
    // device's tickets are the whole list and are cached as such.
    if (!isOnline()) {
        cacheHeldRows(session, rows);
        co_return rows;
    }

    // Both requests run at once.
    QCoro::Task<QList<QJsonObject>> draftsRequest = paymentDraftRows(session);
    QList<QJsonObject> openRows;
    try {
        openRows = co_await api().fetchOpenOrders(session);
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qInfo().noquote() << "PosController open orders failed:" << error.what();
    }
    QList<QJsonObject> drafts;
    try {
        // The request has been running since the task was created; this only collects its result.
        // A failure costs the draft rows alone, just as a failed open-order request costs only the
        // open rows.
        drafts = co_await std::move(draftsRequest);
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qInfo().noquote() << "PosController payment drafts failed:" << error.what();
    }
    if (!g.valid())
        co_return QList<QJsonObject>{};

    rows.append(openRows);
    rows.append(distinctDrafts(openRows, drafts));
    cacheHeldRows(session, rows);
    co_return rows;
}

// --- Counters ---

void PosController::requestRefreshHeldOrderCount()
{
    runDetached(refreshHeldOrderCount());
}

// Runs at most one recount at a time. A caller that arrives meanwhile asks for a rerun, because
// the running recount may already have read what just changed, and then waits for the running one
// only. Three such callers lead to a single rerun.
QCoro::Task<void> PosController::refreshHeldOrderCount()
{
    if (m_heldCountRefresh) {
        m_heldCountRerun = true;
        const HeldCountRecount::Awaiter running{m_heldCountRefresh};
        co_await running;
        co_return;
    }

    // Shared ownership keeps the recount alive for its waiters even if the controller is destroyed
    // during the await.
    const auto recount = std::make_shared<HeldCountRecount>();
    m_heldCountRefresh = recount;
    const QPointer<PosController> self(this);
    try {
        co_await refreshHeldOrderCountNow();
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qWarning().noquote() << "PosController held count failed:" << error.what();
    }

    if (self) {
        // The slot is emptied before the rerun starts; otherwise the rerun would join this
        // finished recount instead of counting.
        if (self->m_heldCountRefresh == recount)
            self->m_heldCountRefresh.reset();
        if (self->m_heldCountRerun && !self->m_disposed) {
            self->m_heldCountRerun = false;
            self->runDetached(self->refreshHeldOrderCount());
        }
    }
    // Last: a resumed caller may do anything, even end the controller.
    recount->finish();
}

// Collects all numbers in locals and writes the members together at the end, so an online recount
// cut short by a session change leaves the counters as they were.
QCoro::Task<void> PosController::refreshHeldOrderCountNow()
{
    if (!m_session) {
        m_heldOrderCount = 0;
        m_todayOrderCount = 0;
        m_marketplaceOpenCounts.clear();
        notify();
        co_return;
    }
    const PosSession session = *m_session;
    const Guard g = guard();

    const QList<QJsonObject> localRows = co_await localHeldRows(session.branchId);
    if (!g.valid())
        co_return;
    const int localCount = int(localRows.size());
    // The earlier values are kept as fallbacks for requests that fail.
    const int previousToday = m_todayOrderCount;
    const QHash<QString, int> previousMarketplace = m_marketplaceOpenCounts;

    // Offline, only the held count can be known; today's and the marketplace counts keep their
    // last values.
    if (!isOnline()) {
        m_heldOrderCount = localCount;
        notify();
        co_return;
    }
    runDetached(adoptHeldServerCopies());

    // Held part: a failure before the server count is known counts nothing.
    int serverCount = 0;
    {
        QCoro::Task<QList<QJsonObject>> draftsRequest = paymentDraftRows(session);
        std::optional<QList<QJsonObject>> openRows;
        std::optional<QList<QJsonObject>> drafts;
        try {
            QList<QJsonObject> open = co_await api().fetchOpenOrders(session);
            openRows = std::move(open);
        } catch (const std::exception &error) {
            if (!posIsUnreachableFailure(error))
                qInfo().noquote() << "PosController open orders failed:" << error.what();
        }
        if (!g.valid())
            co_return;
        if (openRows) {
            for (const QJsonObject &row : std::as_const(*openRows)) {
                co_await rememberOnlineToken(session, row.value(QStringLiteral("token")));
                if (!g.valid())
                    co_return;
            }
        }
        try {
            QList<QJsonObject> rows = co_await std::move(draftsRequest);
            drafts = std::move(rows);
        } catch (const std::exception &error) {
            if (!posIsUnreachableFailure(error))
                qInfo().noquote() << "PosController payment drafts failed:" << error.what();
        }
        if (!g.valid())
            co_return;
        // Both answers are needed, for the count and for the cached list alike. With 3 local
        // tickets, open orders 4 and 7, and drafts 7 and 9, the server part is 2 + 1 and the held
        // count becomes 6.
        if (openRows && drafts) {
            const QSet<qint64> openIds = openOrderIds(*openRows);
            serverCount = int(openRows->size());
            // A repeated draft id counts each time; the list shows it once.
            for (const QJsonObject &draft : std::as_const(*drafts)) {
                const auto id = rowId(draft);
                if (id && !openIds.contains(*id))
                    ++serverCount;
            }
            QList<QJsonObject> merged = localRows;
            merged.append(*openRows);
            merged.append(distinctDrafts(*openRows, *drafts));
            cacheHeldRows(session, merged);
        }
    }

    // Today's orders.
    int today = previousToday;
    try {
        const QJsonObject recent = co_await api().fetchRecentOrders(session, QStringLiteral("today"), 5, 1);
        if (!g.valid())
            co_return;
        const QJsonValue orders = recent.value(QStringLiteral("orders"));
        if (orders.isArray()) {
            const QJsonArray list = orders.toArray();
            for (const QJsonValue &order : list) {
                if (!order.isObject())
                    continue;
                co_await rememberOnlineToken(session, order.toObject().value(QStringLiteral("token")));
                if (!g.valid())
                    co_return;
            }
        }
        // The count is the total the server reports, not the length of the list, which holds one
        // page.
        const QJsonValue meta = recent.value(QStringLiteral("meta"));
        if (meta.isObject())
            today = int(parseJsonInt(meta.toObject().value(QStringLiteral("total"))));
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qInfo().noquote() << "PosController today's count failed:" << error.what();
    }
    if (!g.valid())
        co_return;

    // Marketplace counts, all requests at once.
    QStringList keys;
    if (m_bootstrap) {
        for (const MarketplacePlatformInfo &platform : m_bootstrap->marketplacePlatforms) {
            // Trimming and lowering the case makes " Abc" and "abc" one key, requested and counted
            // once.
            const QString key = platform.provider.trimmed().toLower();
            if (!key.isEmpty() && !keys.contains(key))
                keys.append(key);
        }
    }
    // The tasks start when they are created, so filling the vector first lets the requests
    // overlap; awaiting each one as it was made would run them in turn.
    std::vector<QCoro::Task<std::optional<int>>> requests;
    requests.reserve(keys.size());
    for (const QString &key : std::as_const(keys))
        requests.push_back(marketplaceOpenCount(m_api, session, key));
    QHash<QString, int> marketplace;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const std::optional<int> count = co_await std::move(requests[std::size_t(i)]);
        // A failed request keeps that marketplace's previous count, or 0 if it had none.
        marketplace.insert(keys.at(i), count.value_or(previousMarketplace.value(keys.at(i), 0)));
    }
    if (!g.valid())
        co_return;

    m_heldOrderCount = localCount + serverCount;
    m_todayOrderCount = today;
    m_marketplaceOpenCounts = marketplace;
    notify();
}

// Clears only the marketplace counts; the other two are set to 0 when a recount runs without a
// session.
void PosController::resetCountersOnSignOut()
{
    m_marketplaceOpenCounts.clear();
}
