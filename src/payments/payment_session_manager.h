#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/session.h"
#include "payments/payment_session.h"
#include "payments/payment_session_store.h"

class PosApi;
class QTimer;

// Serialises asynchronous operations per key: an operation waits until every
// operation queued before it on the same key has finished, whether it
// succeeded or failed. Different keys never wait for each other.
//
//     PaymentSessionLocks::Hold hold = locks.acquire(id); // queued in call order
//     co_await hold.turn();                               // the turn has come
//     ...                                                 // released when `hold` ends
class PaymentSessionLocks
{
    struct Gate;

public:
    // Waiters resume through the context's event loop; when the context is
    // gone they are never resumed (their owner is gone too).
    explicit PaymentSessionLocks(QObject *context);
    ~PaymentSessionLocks();

    class Hold
    {
    public:
        Hold(Hold &&other) noexcept;
        Hold &operator=(Hold &&) = delete;
        Hold(const Hold &) = delete;
        ~Hold();

        // Waits until every earlier holder of the key has let go.
        struct Turn
        {
            std::shared_ptr<Gate> previous;
            bool await_ready() const noexcept;
            void await_suspend(std::coroutine_handle<> waiter) const;
            void await_resume() const noexcept {}
        };
        Turn turn() const { return Turn{previous}; }

    private:
        friend class PaymentSessionLocks;
        Hold(std::weak_ptr<QHash<QString, std::shared_ptr<Gate>>> table, QString key,
             std::shared_ptr<Gate> previous, std::shared_ptr<Gate> own);

        std::weak_ptr<QHash<QString, std::shared_ptr<Gate>>> table;
        QString key;
        std::shared_ptr<Gate> previous;
        std::shared_ptr<Gate> own;
    };

    [[nodiscard]] Hold acquire(const QString &key);
    // Keys with an operation queued or running.
    int pendingKeys() const;

private:
    QPointer<QObject> context;
    std::shared_ptr<QHash<QString, std::shared_ptr<Gate>>> gates;
};

// Clock, timer intervals and storage; tests shrink them.
struct PaymentSessionManagerOptions
{
    std::function<QDateTime()> clock; // UTC; default: the system clock
    std::chrono::milliseconds expiryInterval{1000};
    std::chrono::milliseconds monitorInterval{3000};
    // Final sessions older than this (by their expiry), of any scope, are
    // dropped when the list is loaded and when a session is created.
    std::chrono::milliseconds finalSessionRetention{std::chrono::hours(24 * 7)};
    std::shared_ptr<PaymentSessionStore> store; // default: the device's preferences
};

// The process-wide owner of QR payment sessions: creates them, moves them along
// the allowed-move table under a per-session lock, expires them on time,
// follows each one's payment status on the server and keeps them in the
// device's preferences so that they survive a restart.
//
// An order id means something only on its own server and restaurant (the
// scope given to start): sessions are followed, reconciled and settled only
// within the current scope, and only its sessions count as active. Expiry
// and pruning go by the clock alone, so every session ends and goes in time.
// A session stored without a scope belongs to every scope.
class PaymentSessionManager : public QObject
{
    Q_OBJECT

public:
    // Asks the server for an order's payment status word (none when there is
    // no answer to give). May throw; a PosApiException with status 422 ends
    // the polling of that session.
    using StatusFetcher = std::function<QCoro::Task<std::optional<QString>>(qint64 orderId)>;

    using Options = PaymentSessionManagerOptions;

    explicit PaymentSessionManager(Options options = {}, QObject *parent = nullptr);
    ~PaymentSessionManager() override;

    static PaymentSessionManager &instance();

    // Every session, oldest first by creation.
    QList<PaymentSession> sessions() const;
    // The sessions of the current scope that are neither final nor past
    // their time, oldest first.
    QList<PaymentSession> activeSessions() const;
    // The newest active session held for a new order whose QR can be shown
    // again; none when there is none.
    std::optional<PaymentSession> newestHeldQr() const;
    // The newest session of the order in the current scope, whatever its status.
    std::optional<PaymentSession> sessionForOrder(qint64 orderId) const;

    PaymentSessionScope currentScope() const { return scope; }
    bool isStarted() const;

    // Keeps the fetcher and the scope, starts the expiry tick and a monitor
    // for every active session of the scope.
    void start(StatusFetcher fetcher, PaymentSessionScope scope);
    // Cancels the tick and every monitor and forgets the fetcher; the sessions
    // stay in memory and in the store.
    void stop();

    // Throws PosError when the session cannot be stored (and keeps nothing).
    PaymentSession createPersisted(qint64 orderId, QString orderNumber, QJsonObject orderSnapshot,
                                   QString qrData, int lifetimeSeconds, double amount);

    // Each runs under the session's lock. A store failure reaches the caller
    // after the change was made in memory.
    QCoro::Task<bool> transition(QString paymentSessionId, PaymentSessionStatus status);
    QCoro::Task<bool> reconcileAuthoritative(QString paymentSessionId, std::optional<QString> word);
    QCoro::Task<void> markReceiptPrinted(QString paymentSessionId);
    QCoro::Task<void> markHeldForNewOrder(QString paymentSessionId);

    // Follows the session's payment status on the server unless it is
    // followed already or belongs to another scope.
    void startMonitor(const QString &paymentSessionId);
    bool isMonitored(const QString &paymentSessionId) const;

    // The real fetcher: asks PosApi for the order's payment status with the
    // session current at the time of the call (none: no word).
    static StatusFetcher serverStatusFetcher(QPointer<PosApi> api,
                                             std::function<std::optional<PosSession>()> currentSession);
    // The status word of a payment-status reply.
    static std::optional<QString> paymentStatusWord(const QJsonObject &reply);

signals:
    void changed();

protected:
    PaymentSessionLocks &sessionLocks() { return locks; }

private:
    QDateTime now() const;
    void ensureLoaded();
    void persist();
    // Stores every session and notifies, also when storing fails (then rethrows).
    void commit();
    void pruneOldFinalSessions();
    std::optional<qsizetype> indexOf(const QString &paymentSessionId) const;
    bool inScope(const PaymentSession &session) const { return session.belongsTo(scope); }
    void cancelMonitor(const QString &paymentSessionId);
    void onMonitorTick(const QString &paymentSessionId);
    QCoro::Task<void> pollStatus(QString paymentSessionId);
    QCoro::Task<void> expireDueSessions();

    Options options;
    std::shared_ptr<PaymentSessionStore> store;
    QList<PaymentSession> list; // by id, in order of loading and creation
    bool loaded = false;
    std::optional<StatusFetcher> fetcher;
    PaymentSessionScope scope;
    QTimer *expiryTimer = nullptr;
    bool expiryRunning = false;
    QHash<QString, QTimer *> monitors;
    QSet<QString> inFlight;
    PaymentSessionLocks locks;
};
