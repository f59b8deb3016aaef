/*
 * Keeps QR payment sessions in one in-memory list and moves them towards a final status. One timer
 * ends sessions past their time; another per followed session asks the server for a status word,
 * which reconcileAuthoritative turns into a status. Asynchronous changes wait for the session's
 * lock and then look the session up afresh, because the list may have changed while they were
 * suspended. Changes are stored by writing the whole list and announced with changed(). Polling
 * needs start() first, which supplies the fetcher and the scope.
 */
#include "payments/payment_session_manager.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QTimer>
#include <QUuid>

#include <algorithm>

#include "services/pos_api.h"
#include "utils/json_utils.h"

Q_LOGGING_CATEGORY(lcPaymentSessions, "kovra.payments")

// --- PaymentSessionLocks ------------------------------------------------------

struct PaymentSessionLocks::Gate
{
    // A gate is one link in a key's queue. A single waiter is enough, because acquire puts each
    // new hold behind the newest gate, so a gate has at most one follower.
    bool completed = false;
    std::coroutine_handle<> waiter;
    QPointer<QObject> context;
};

// Holds keep only a weak reference to this table, so a hold that outlives the locks finds no table
// and skips the cleanup.
PaymentSessionLocks::PaymentSessionLocks(QObject *context)
    : context(context), gates(std::make_shared<QHash<QString, std::shared_ptr<Gate>>>())
{
}

PaymentSessionLocks::~PaymentSessionLocks() = default;

PaymentSessionLocks::Hold PaymentSessionLocks::acquire(const QString &key)
{
    // The table knows only the newest gate of a key. With A, B and C queued, B waits on A's gate,
    // C on B's, and the table holds C's. A fresh key gives null, which means no wait.
    std::shared_ptr<Gate> previous = gates->value(key);
    auto own = std::make_shared<Gate>();
    own->context = context;
    gates->insert(key, own);
    return Hold(gates, key, std::move(previous), std::move(own));
}

int PaymentSessionLocks::pendingKeys() const
{
    // Counts keys, not operations: three holds on one id count as one.
    return int(gates->size());
}

PaymentSessionLocks::Hold::Hold(std::weak_ptr<QHash<QString, std::shared_ptr<Gate>>> table, QString key,
                                std::shared_ptr<Gate> previous, std::shared_ptr<Gate> own)
    : table(std::move(table)), key(std::move(key)), previous(std::move(previous)), own(std::move(own))
{
}

// Moving empties the other hold's gate pointer, and its destructor then does nothing, so a gate is
// released once.
PaymentSessionLocks::Hold::Hold(Hold &&other) noexcept
    : table(std::move(other.table)), key(std::move(other.key)), previous(std::move(other.previous)),
      own(std::move(other.own))
{
}

PaymentSessionLocks::Hold::~Hold()
{
    if (!own)
        return;
    // A follower that has not asked for its turn yet will see this flag in await_ready. A hold
    // must therefore get its own turn before it ends, or its follower could overtake the operation
    // still running ahead.
    own->completed = true;
    if (const auto gates = table.lock()) {
        const auto it = gates->constFind(key);
        // Only the newest gate may be erased. If a later operation has replaced it, erasing the
        // entry would let the next acquire jump the queue.
        if (it != gates->constEnd() && it.value() == own)
            gates->erase(it);
    }
    // The next operation resumes from the event loop, not inside this one's
    // unwinding; a long queue therefore never nests.
    if (const std::coroutine_handle<> next = std::exchange(own->waiter, {}); next && own->context)
        QMetaObject::invokeMethod(own->context, [next] { next.resume(); }, Qt::QueuedConnection);
}

bool PaymentSessionLocks::Hold::Turn::await_ready() const noexcept
{
    return !previous || previous->completed;
}

void PaymentSessionLocks::Hold::Turn::await_suspend(std::coroutine_handle<> waiter) const
{
    // The waiting hold shares ownership of this gate, so it stays valid until the earlier holder's
    // destructor takes the handle.
    previous->waiter = waiter;
}

// --- PaymentSessionManager ----------------------------------------------------

namespace {

QCoro::Task<std::optional<QString>> fetchStatusWord(QPointer<PosApi> api, std::optional<PosSession> session,
                                                    qint64 orderId)
{
    // No login means no word, which reconciliation treats as nothing settled.
    if (!session || !api)
        co_return std::nullopt;
    const QJsonObject reply = co_await api->fetchPaymentStatus(*session, orderId);
    co_return PaymentSessionManager::paymentStatusWord(reply);
}

} // namespace

// Members are initialised in declaration order, so options is filled before store reads it. The
// locks take this manager as context, so waiters are not resumed once it is gone.
PaymentSessionManager::PaymentSessionManager(Options opts, QObject *parent)
    : QObject(parent), options(std::move(opts)),
      store(options.store ? options.store : std::make_shared<PaymentSessionStore>()), locks(this)
{
}

PaymentSessionManager::~PaymentSessionManager()
{
    stop();
}

PaymentSessionManager &PaymentSessionManager::instance()
{
    // Lives for the whole process; never destroyed after the application object.
    static auto *manager = new PaymentSessionManager();
    return *manager;
}

QDateTime PaymentSessionManager::now() const
{
    return options.clock ? options.clock().toUTC() : QDateTime::currentDateTimeUtc();
}

QList<PaymentSession> PaymentSessionManager::sessions() const
{
    // Sorts a copy, so the stored order stays as it is and callers can loop over the result while
    // the list changes. Sessions created at the same instant keep their list order.
    QList<PaymentSession> ordered = list;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const PaymentSession &a, const PaymentSession &b) { return a.createdAt < b.createdAt; });
    return ordered;
}

QList<PaymentSession> PaymentSessionManager::activeSessions() const
{
    // A session past its time is over even before the expiry tick has marked
    // it (the tick runs only while started): its QR is not to be shown again
    // nor to hold the window open.
    const QDateTime at = now();
    QList<PaymentSession> active;
    for (const PaymentSession &session : sessions()) {
        // The exact expiry instant already counts as over, matching the <= in expireDueSessions.
        if (!session.isFinal() && inScope(session) && at < session.expiresAt)
            active.append(session);
    }
    return active;
}

std::optional<PaymentSession> PaymentSessionManager::newestHeldQr() const
{
    std::optional<PaymentSession> candidate;
    for (const PaymentSession &session : activeSessions()) {
        // activeSessions runs oldest first, so overwriting the candidate leaves the newest match.
        if (session.heldForNewOrder && !session.qrData.trimmed().isEmpty())
            candidate = session;
    }
    return candidate;
}

std::optional<PaymentSession> PaymentSessionManager::sessionForOrder(qint64 orderId) const
{
    std::optional<PaymentSession> newest;
    for (const PaymentSession &session : list) {
        if (session.orderId != orderId || !inScope(session))
            continue;
        // On a tie the later-created one wins.
        if (!newest || session.createdAt >= newest->createdAt)
            newest = session;
    }
    return newest;
}

bool PaymentSessionManager::isStarted() const
{
    return expiryTimer != nullptr;
}

// The position holds only until the list next changes: pruning shifts later entries, so look it up
// again after a co_await.
std::optional<qsizetype> PaymentSessionManager::indexOf(const QString &paymentSessionId) const
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).paymentSessionId == paymentSessionId)
            return i;
    }
    return std::nullopt;
}

void PaymentSessionManager::ensureLoaded()
{
    // Every write replaces the whole stored list, so nothing may be written
    // before the stored sessions are in memory.
    if (loaded)
        return;
    loaded = true;
    const QList<PaymentSession> stored = store->load();
    for (const PaymentSession &session : stored) {
        // A repeated id keeps its first place and its last value.
        if (const auto index = indexOf(session.paymentSessionId))
            list[*index] = session;
        else
            list.append(session);
    }
}

void PaymentSessionManager::pruneOldFinalSessions()
{
    // Age is measured from expiresAt, not from the moment of payment. With the default of seven
    // days, a final session that expired eight days ago goes and one from six days ago stays; one
    // not yet final stays however old it is.
    const QDateTime cutoff = now().addMSecs(-options.finalSessionRetention.count());
    list.removeIf([&](const PaymentSession &session) { return session.isFinal() && session.expiresAt < cutoff; });
}

void PaymentSessionManager::persist()
{
    store->saveAll(list);
}

void PaymentSessionManager::commit()
{
    // Observers learn of the change in memory even when it could not be stored.
    try {
        persist();
    } catch (...) {
        emit changed();
        throw;
    }
    emit changed();
}

void PaymentSessionManager::start(StatusFetcher statusFetcher, PaymentSessionScope newScope)
{
    // Monitors that keep running use the new fetcher from their next poll, since pollStatus reads
    // this member each time.
    fetcher = std::move(statusFetcher);
    if (!(newScope == scope)) {
        scope = std::move(newScope);
        // Monitors ask the current server; those of the old scope end here.
        for (const QString &id : monitors.keys())
            cancelMonitor(id);
    }
    // The const getters do not load, so they would show an empty list if nothing had loaded it
    // before.
    ensureLoaded();
    const qsizetype before = list.size();
    pruneOldFinalSessions();
    if (list.size() != before) {
        try {
            // A failure here is only logged: old sessions left in the store can be pruned again at
            // a later start.
            persist();
        } catch (const std::exception &failure) {
            qCWarning(lcPaymentSessions) << "PaymentSessionManager prune failed:" << failure.what();
        }
    }

    if (!expiryTimer) {
        expiryTimer = new QTimer(this);
        expiryTimer->setInterval(options.expiryInterval);
        connect(expiryTimer, &QTimer::timeout, this, [this] {
            // A round can wait on a session's lock for longer than one interval; the flag keeps a
            // second round from starting meanwhile.
            if (expiryRunning)
                return;
            // The returned task is dropped. A QCoro task starts at once and runs on without its
            // owner, so its errors have to be caught inside the coroutine.
            expireDueSessions();
        });
        expiryTimer->start();
    }
    for (const PaymentSession &session : activeSessions())
        startMonitor(session.paymentSessionId);
    // Sent even when the list is unchanged, because a new scope alone changes which sessions are
    // active.
    emit changed();
}

void PaymentSessionManager::stop()
{
    delete expiryTimer;
    expiryTimer = nullptr;
    // keys() returns a copy, so cancelMonitor can remove entries from the hash during the loop.
    for (const QString &id : monitors.keys())
        cancelMonitor(id);
    // A request under way has its own copy of the fetcher, so its answer may still change a
    // session after this.
    fetcher.reset();
}

PaymentSession PaymentSessionManager::createPersisted(qint64 orderId, QString orderNumber, QJsonObject orderSnapshot,
                                                      QString qrData, int lifetimeSeconds, double amount)
{
    ensureLoaded();
    const QDateTime createdAt = now();
    pruneOldFinalSessions();

    bool cancelledAny = false;
    for (PaymentSession &session : list) {
        // Leaves an order with at most one open session in the scope. This runs without the lock,
        // but without suspending either; an operation waiting for the lock finds the session
        // cancelled when it looks it up. The move table is not asked, as it has no step from
        // creating to cancelled.
        if (session.orderId == orderId && inScope(session) && !session.isFinal()) {
            cancelMonitor(session.paymentSessionId);
            session = session.withStatus(PaymentSessionStatus::cancelled);
            cancelledAny = true;
        }
    }

    PaymentSession created;
    created.paymentSessionId = QStringLiteral("PS-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    created.orderId = orderId;
    created.orderNumber = std::move(orderNumber);
    created.amount = amount;
    created.qrData = std::move(qrData);
    created.createdAt = createdAt;
    // The lifetime is held between 1 second and 15 minutes: 0 becomes 1 and 3600 becomes 900.
    created.expiresAt = createdAt.addSecs(std::clamp(lifetimeSeconds, 1, 900));
    created.status = PaymentSessionStatus::waitingForDisplay;
    created.orderSnapshot = std::move(orderSnapshot);
    created.scope = scope;

    list.append(created);
    try {
        persist();
    } catch (...) {
        list.removeIf([&](const PaymentSession &s) { return s.paymentSessionId == created.paymentSessionId; });
        // Only the new session is taken back. Earlier ones cancelled above stay cancelled in
        // memory, so observers must still be told.
        if (cancelledAny)
            emit changed();
        throw;
    }
    emit changed();
    // No monitor runs yet; polling begins with startMonitor or a later start().
    return created;
}

QCoro::Task<bool> PaymentSessionManager::transition(QString paymentSessionId, PaymentSessionStatus status)
{
    const QPointer<PaymentSessionManager> self(this);
    ensureLoaded();
    // The place in the queue is taken before the first suspension, so operations run in call
    // order. The hold lives until the coroutine ends and so covers commit() too.
    PaymentSessionLocks::Hold hold = locks.acquire(paymentSessionId);
    co_await hold.turn();
    if (!self)
        co_return false;

    const auto index = indexOf(paymentSessionId);
    if (!index)
        co_return false;
    const PaymentSession current = list.at(*index);
    // The move table accepts paid to paid, hence the separate final check. Repeating a status that
    // is not final passes, and is stored and announced again.
    if (current.isFinal() || !isPaymentSessionMoveAllowed(current.status, status))
        co_return false;

    list[*index] = current.withStatus(status);
    // Done before commit(), which may throw, so polling ends even when storing fails.
    if (isFinalPaymentSessionStatus(status))
        cancelMonitor(paymentSessionId);
    commit();
    co_return true;
}

QCoro::Task<bool> PaymentSessionManager::reconcileAuthoritative(QString paymentSessionId,
                                                                std::optional<QString> word)
{
    const QPointer<PaymentSessionManager> self(this);
    ensureLoaded();
    PaymentSessionLocks::Hold hold = locks.acquire(paymentSessionId);
    co_await hold.turn();
    if (!self)
        co_return false;

    const auto index = indexOf(paymentSessionId);
    if (!index)
        co_return false;
    const PaymentSession current = list.at(*index);
    // The result tells whether the session is paid, not whether this call changed it: "failed" for
    // a paid session returns true and changes nothing.
    const bool paid = current.status == PaymentSessionStatus::paid;
    // Another server's word about an order id says nothing about this session.
    if (!inScope(current))
        co_return paid;
    const std::optional<PaymentSessionStatus> mapped = paymentSessionStatusFromServerWord(word);
    if (!mapped || paid)
        co_return paid;
    // A late payment still counts: an expired session with the word "success" becomes paid, which
    // the move table would refuse. A cancelled one with "failed" stays cancelled.
    if (current.isFinal() && *mapped != PaymentSessionStatus::paid)
        co_return false;

    list[*index] = current.withStatus(*mapped);
    cancelMonitor(paymentSessionId);
    commit();
    co_return *mapped == PaymentSessionStatus::paid;
}

QCoro::Task<void> PaymentSessionManager::markReceiptPrinted(QString paymentSessionId)
{
    const QPointer<PaymentSessionManager> self(this);
    ensureLoaded();
    PaymentSessionLocks::Hold hold = locks.acquire(paymentSessionId);
    co_await hold.turn();
    if (!self)
        co_return;
    const auto index = indexOf(paymentSessionId);
    // A repeated call ends here, without another write or signal.
    if (!index || list.at(*index).receiptPrinted)
        co_return;
    list[*index].receiptPrinted = true;
    commit();
}

QCoro::Task<void> PaymentSessionManager::markHeldForNewOrder(QString paymentSessionId)
{
    const QPointer<PaymentSessionManager> self(this);
    ensureLoaded();
    PaymentSessionLocks::Hold hold = locks.acquire(paymentSessionId);
    co_await hold.turn();
    if (!self)
        co_return;
    const auto index = indexOf(paymentSessionId);
    // A final session has no QR to show again, so it is never newly marked as held.
    if (!index || list.at(*index).isFinal() || list.at(*index).heldForNewOrder)
        co_return;
    list[*index].heldForNewOrder = true;
    commit();
}

void PaymentSessionManager::startMonitor(const QString &paymentSessionId)
{
    if (monitors.contains(paymentSessionId))
        return;
    const auto index = indexOf(paymentSessionId);
    // An unknown id passes this check and gets a timer, which its first tick cancels.
    if (index && !inScope(list.at(*index)))
        return;
    auto *timer = new QTimer(this);
    timer->setInterval(options.monitorInterval);
    connect(timer, &QTimer::timeout, this, [this, paymentSessionId] { onMonitorTick(paymentSessionId); });
    monitors.insert(paymentSessionId, timer);
    // The first request goes out after one full interval, not at once.
    timer->start();
}

bool PaymentSessionManager::isMonitored(const QString &paymentSessionId) const
{
    return monitors.contains(paymentSessionId);
}

void PaymentSessionManager::cancelMonitor(const QString &paymentSessionId)
{
    if (QTimer *timer = monitors.take(paymentSessionId)) {
        timer->stop();
        // Cancelling may happen inside this timer's own timeout, through onMonitorTick, so it must
        // not be deleted on the spot.
        timer->deleteLater();
    }
}

void PaymentSessionManager::onMonitorTick(const QString &paymentSessionId)
{
    try {
        const auto index = indexOf(paymentSessionId);
        if (!index || list.at(*index).isFinal() || !fetcher || !inScope(list.at(*index))) {
            cancelMonitor(paymentSessionId);
            return;
        }
        // One request at a time per session: with ticks every 3 seconds, a request sent at 3 and
        // answered at 13 skips the ticks at 6, 9 and 12, and the next goes out at 15.
        if (inFlight.contains(paymentSessionId))
            return;
        pollStatus(paymentSessionId);
    } catch (const std::exception &failure) {
        qCWarning(lcPaymentSessions) << "PaymentSessionManager monitor failed:" << failure.what();
    }
}

QCoro::Task<void> PaymentSessionManager::pollStatus(QString paymentSessionId)
{
    const QPointer<PaymentSessionManager> self(this);
    const auto index = indexOf(paymentSessionId);
    if (!index || !fetcher)
        co_return;
    const qint64 orderId = list.at(*index).orderId;
    // A copy: the fetcher's captures must outlive the request even if stop()
    // or start() replaces it meanwhile.
    const StatusFetcher ask = *fetcher;
    inFlight.insert(paymentSessionId);

    std::optional<QString> word;
    bool answered = false;
    bool refused = false;
    try {
        word = co_await ask(orderId);
        // Kept apart from the word, because an empty word is also an answer.
        answered = true;
    } catch (const PosApiException &failure) {
        // Status 422 stops the polling but leaves the session's status alone; expiry can still end
        // it. After other failures the timer simply tries again.
        refused = failure.statusCode() == 422;
        qCInfo(lcPaymentSessions) << "PaymentSessionManager status request failed:" << failure.what();
    } catch (const std::exception &failure) {
        qCInfo(lcPaymentSessions) << "PaymentSessionManager status request failed:" << failure.what();
    } catch (...) {
        qCInfo(lcPaymentSessions) << "PaymentSessionManager status request failed";
    }
    if (!self)
        co_return;

    if (refused)
        cancelMonitor(paymentSessionId);
    // An answer that arrives after a change of server or restaurant finds the
    // session out of scope, and reconciliation leaves it alone.
    if (answered) {
        try {
            // The lock is taken only now, so a slow server does not hold up other operations on
            // the session.
            co_await reconcileAuthoritative(paymentSessionId, word);
        } catch (const std::exception &failure) {
            qCWarning(lcPaymentSessions) << "PaymentSessionManager reconcile failed:" << failure.what();
        }
        if (!self)
            co_return;
    }
    // Removed last, so no tick sends a second request while the answer is still being applied.
    inFlight.remove(paymentSessionId);
}

QCoro::Task<void> PaymentSessionManager::expireDueSessions()
{
    const QPointer<PaymentSessionManager> self(this);
    expiryRunning = true;
    const QDateTime at = now();
    QStringList due;
    for (const PaymentSession &session : sessions()) {
        // Scope is ignored on purpose of time: sessions of other servers expire here too.
        if (!session.isFinal() && session.expiresAt <= at)
            due.append(session.paymentSessionId);
    }
    for (const QString &id : std::as_const(due)) {
        try {
            // transition checks again under the lock, so a session paid since the list was drawn
            // up stays paid. A storing failure is logged and the loop goes on to the next id.
            co_await transition(id, PaymentSessionStatus::expired);
        } catch (const std::exception &failure) {
            qCWarning(lcPaymentSessions) << "PaymentSessionManager expiry failed:" << failure.what();
        }
        if (!self)
            co_return;
    }
    expiryRunning = false;
}

PaymentSessionManager::StatusFetcher
PaymentSessionManager::serverStatusFetcher(QPointer<PosApi> api,
                                           std::function<std::optional<PosSession>()> currentSession)
{
    // Not a coroutine lambda: the request runs in fetchStatusWord's own frame.
    return [api, currentSession](qint64 orderId) {
        // The login is read anew for each request, so a later change is picked up without another
        // start().
        return fetchStatusWord(api, currentSession ? currentSession() : std::nullopt, orderId);
    };
}

std::optional<QString> PaymentSessionManager::paymentStatusWord(const QJsonObject &reply)
{
    // A true flag outranks the texts below: paid true with status "pending" gives "paid".
    if (json::exactlyTrue(reply.value(QStringLiteral("paid"))))
        return QStringLiteral("paid");
    if (json::exactlyTrue(reply.value(QStringLiteral("failed"))))
        return QStringLiteral("failed");
    if (json::exactlyTrue(reply.value(QStringLiteral("timed_out"))))
        return QStringLiteral("expired");
    // The second key counts only when the first is absent: payment_status "pending" with status
    // "success" gives "pending", which settles nothing.
    for (const char *key : {"payment_status", "status"}) {
        const QJsonValue value = reply.value(QLatin1String(key));
        if (!json::isAbsent(value))
            return json::textForm(value);
    }
    return std::nullopt;
}
