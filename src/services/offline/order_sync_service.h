#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <optional>

#include "models/cart.h"
#include "models/session.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/offline_order_payload.h"
#include "services/offline/pending_order.h"

class PosApi;

// Sends the sales queued offline to the server, oldest first, and publishes
// the counts behind the offline banner. Pending sales go every 10 s; failed
// ones again on reconnecting, on a new session and on a manual run.
class OrderSyncService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY changed)
    Q_PROPERTY(qint64 pendingCount READ pendingCount NOTIFY changed)
    Q_PROPERTY(qint64 failedCount READ failedCount NOTIFY changed)
    Q_PROPERTY(QString latestError READ latestErrorText NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds defaultSyncInterval{10000};

    // The fixed texts stored with a sale that cannot be sent as it is.
    static QString missingPaymentError();
    static QString noItemsError();
    static QString missingOrderError();
    // What to do with a paid sale refused for items switched off since.
    static QString switchedOffAdvice(const QStringList &items);

    OrderSyncService(PosApi *api, ConnectivityService *connectivity, QObject *parent = nullptr);
    ~OrderSyncService() override;

    bool isSyncing() const { return m_syncing; }
    qint64 pendingCount() const { return m_pendingCount; }
    qint64 failedCount() const { return m_failedCount; }
    std::optional<QString> latestError() const { return m_latestError; }
    QString latestErrorText() const { return m_latestError.value_or(QString()); }
    std::optional<PosSession> session() const { return m_session; }

    // Tests shorten the period; it applies from the next (re)start of the timer.
    void setSyncInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds syncInterval() const { return m_syncInterval; }
    bool isTimerActive() const { return m_timer.isActive(); }

    // None: stop and clear the counts. A session: recover rows an interrupted
    // run left behind, refresh the counts, run with the failed ones when
    // online, and (re)start the timer.
    void configure(std::optional<PosSession> session);
    // One run; does nothing without a session, while one runs, while not
    // online or while the server's rate limit holds. Only rows of the
    // session's server, restaurant and branch are sent.
    QCoro::Task<void> syncPendingOrders(bool includeFailed = false);
    // Queues one sale of the configured session; store errors reach the caller.
    QCoro::Task<PendingOrder> createOfflineOrder(QList<CartLine> lines, QString orderType,
                                                 QJsonObject registerPayment,
                                                 OfflineOrderExtras extras = {},
                                                 std::optional<QString> idempotencyKey = std::nullopt);
    void dispose();

    // The items to send: the stored "items", or rebuilt from "cart_snapshot"
    // when no stored item names a menu item.
    static QJsonArray itemsForSync(const QJsonObject &orderData);
    static QJsonArray itemsFromSnapshot(const QJsonValue &snapshot);

signals:
    void changed();
    // The server answered a queued sale with its order, before the row is
    // marked synced: whoever needs the server's id hears of it before any
    // later poll of new orders can.
    void orderSynced(const QString &localUuid, qint64 serverOrderId, const QString &serverOrderNumber);
    // The server booked a paid queued sale at another total than the register
    // charged (tip aside); the row keeps the booked total (see PendingOrderStore).
    void bookedAtOtherTotal(const QString &localUuid, const QString &saleLabel, double soldTotal, double bookedTotal,
                            const QString &method);

private:
    enum class SyncStep { synced, failed, retryLater };

    void onConnectivityChanged(ConnectionStatus status);
    void syncInBackground(bool includeFailed); // for timers and signals: never throws
    QCoro::Task<void> prepareAndMaybeSync();
    QCoro::Task<void> refreshCounts();
    bool isOnline() const;
    bool isCurrent(const PosSession &session) const;
    void notify();

    // Touches no member: the sale's outcome is recorded even when this
    // service is gone by the time the server answers (then unannounced).
    static QCoro::Task<SyncStep> syncOrder(QPointer<PosApi> api, PosSession session, PendingOrder order,
                                           QPointer<OrderSyncService> announcer);

    QPointer<PosApi> m_api;
    QPointer<ConnectivityService> m_connectivity;
    QMetaObject::Connection m_connectivityConnection;
    std::optional<PosSession> m_session;
    std::optional<ConnectionStatus> m_lastStatus;
    QTimer m_timer;
    std::chrono::milliseconds m_syncInterval = defaultSyncInterval;
    bool m_syncing = false;
    bool m_disposed = false;
    qint64 m_pendingCount = 0;
    qint64 m_failedCount = 0;
    std::optional<QString> m_latestError;
};
