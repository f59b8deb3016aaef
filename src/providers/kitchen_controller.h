#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTime>
#include <QTimer>
#include <QVariant>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "models/kitchen_models.h"
#include "models/session.h"
#include "services/pos_api.h"
#include "services/printing/print_job_coordinator.h"

class PosController;

// Hands out the kitchen-scoped server token; may throw.
using KitchenTokenProvider = std::function<QCoro::Task<QString>()>;
// Told a token the server no longer accepts, so the next one is issued anew.
using KitchenTokenForget = std::function<void(const QString &token)>;

// The intervals and the clock of the kitchen board; tests shorten them.
struct KitchenControllerTimings
{
    std::chrono::milliseconds poll{8000};
    std::chrono::milliseconds autoDeliverCheck{10000};
    // How long a ticket stands ready before it is delivered by itself.
    std::chrono::milliseconds autoDeliverAfter{900000};
    std::chrono::milliseconds defaultCoolDown{20000};
    std::chrono::milliseconds coolDownMargin{250};
    // Local wall clock; default: the system clock.
    std::function<QDateTime()> now;
    // The new-ticket chime; default: the kitchen sound of the shared player.
    std::function<void()> chime;
};

// The kitchen board: signs the kitchen in with its own token, polls the
// active tickets, gathers them into lanes, applies ticket and line actions at
// once and then on the server, delivers tickets that stood ready 15 minutes,
// chimes and queues kitchen tickets for tickets not seen before. One for the
// whole run, shared by the kitchen screen and the register's docked panel.
class KitchenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool running READ isRunning NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(bool live READ isLive NOTIFY changed)
    Q_PROPERTY(int totalActive READ totalActiveCount NOTIFY changed)
    Q_PROPERTY(bool queueRequired READ queueRequired NOTIFY changed)
    Q_PROPERTY(QDateTime lastRefreshedAt READ lastRefreshedAtValue NOTIFY changed)
    Q_PROPERTY(QVariant kitchenFilter READ kitchenFilterValue NOTIFY changed)
    Q_PROPERTY(QString channelFilter READ channelFilterText NOTIFY changed)
    Q_PROPERTY(QString ticketSort READ ticketSortName NOTIFY changed)
    Q_PROPERTY(QString kotResetTimeLabel READ kotResetTimeLabel NOTIFY changed)

public:
    static inline const QString filterKeyPrefix = QStringLiteral("quend_pos_kitchen_filter_");
    static inline const QString readyTimesKey = QStringLiteral("kot_ready_entry_times");
    static inline const QString cooldownMessage =
        QStringLiteral("Kitchen Display will retry after the server cooldown.");
    static inline const QString waitingMessage =
        QStringLiteral("Kitchen Display is waiting for the server. Retrying shortly.");

    KitchenController(PosApi *api, PrintJobCoordinator *printJobs, QObject *parent = nullptr,
                      KitchenControllerTimings timings = {});
    ~KitchenController() override;

    PosApi *api() const { return m_api; }
    PrintJobCoordinator *printJobs() const { return m_printJobs; }

    // The register controller's kitchen token (ensureKitchenApiToken).
    static KitchenTokenProvider tokenProviderOf(PosController *controller);

    // --- Reading ---
    const std::optional<KitchenBootstrap> &bootstrap() const { return m_bootstrap; }
    const KitchenBoard &board() const { return m_board; }
    const KitchenLaneMap &lanes() const { return m_lanes; }
    // The lane table for the current bootstrap.
    const QList<KitchenLane> &laneTable() const;
    bool queueRequired() const { return m_bootstrap && m_bootstrap->queueRequired; }
    std::optional<qint64> kitchenFilter() const { return m_kitchenFilter; }
    std::optional<QString> channelFilter() const { return m_channelFilter; }
    KitchenTicketSort ticketSort() const { return m_ticketSort; }
    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    std::optional<QString> error() const { return m_error; }
    std::optional<QDateTime> lastRefreshedAt() const { return m_lastRefreshedAt; }
    QTime kotResetTime() const { return m_kotResetTime; }
    // Pending, confirmed, preparing and ready tickets, in that order.
    QList<KitchenBoardOrder> allActiveOrders() const;
    qsizetype totalActive() const { return m_board.totalActive(); }
    // A start has completed for the held session and no stop came since.
    bool isRunning() const { return m_running; }
    // Running, and the last board request, silent or not, was answered.
    bool isLive() const { return m_running && !m_boardUnanswered && !m_error; }
    const std::optional<PosSession> &session() const { return m_session; }
    quint64 generation() const { return m_generation; }
    bool isDisposed() const { return m_disposed; }

    // --- Starting ---
    // Makes sure the kitchen runs for that session; never fails.
    QCoro::Task<void> ensureRunning(KitchenTokenProvider tokenProvider, PosSession session,
                                    KitchenTokenForget forgetToken = {});
    // ensureRunning with the register controller's token and session; nothing without a session.
    QCoro::Task<void> ensureRunningFor(PosController *controller);
    // Starts, or joins the start under way; never fails.
    QCoro::Task<void> start(KitchenTokenProvider tokenProvider, PosSession session);

    // --- Actions; none fails to its caller ---
    // A visible refresh.
    QCoro::Task<void> refresh();
    // The error's "Refresh": a visible refresh while running, else a new start
    // with the last token provider and session.
    QCoro::Task<void> refreshOrRestart();
    QCoro::Task<void> setKitchenFilter(std::optional<qint64> stationId);
    void setTicketSort(KitchenTicketSort sort);
    void setChannelFilter(std::optional<QString> key);
    QCoro::Task<void> setKotResetTime(QTime time);
    // `lane` is the lane whose action this is.
    QCoro::Task<void> advanceOrder(KitchenBoardOrder order, QString newStatus, KitchenLane lane);
    QCoro::Task<void> toggleItemReady(KitchenBoardOrder order, KitchenBoardItem item,
                                      std::optional<QString> status = std::nullopt);
    QCoro::Task<void> bumpPriority(KitchenBoardOrder order);
    // Delivers the READY tickets whose order number, token or order id matches
    // the scanned text; true when the server took the delivery of one.
    virtual QCoro::Task<bool> clearHandoffForOrderNumber(QString orderNumber);

    // One poll's work on a fetched board: the flush, the ready clocks, the new
    // tickets, the lanes. Does not notify.
    void applyFetchedBoard(KitchenBoard board);

    // Detached forms for QML; each catches its failures.
    Q_INVOKABLE void requestRefresh();
    Q_INVOKABLE void requestTicketSort(const QString &sortName);
    Q_INVOKABLE void requestChannelFilter(const QString &key);
    // An id, or null / undefined for all stations.
    Q_INVOKABLE void requestKitchenFilter(const QVariant &stationId);

    // Drops the starts and board fetches under way, cancels the timers and
    // forgets the kitchen token and session.
    virtual void stop();
    // stop(), then nothing runs again.
    virtual void dispose();

    static QString ticketSortNameOf(KitchenTicketSort sort);
    static std::optional<KitchenTicketSort> ticketSortFromName(const QString &name);

signals:
    void changed();
    // A start ended (or was dropped by a stop); the callers that joined it go on.
    void startEnded();
    // A ticket, line or priority change never reached the server; a moved
    // ticket is shown as the server has it. The text is for people.
    void actionRefused(const QString &message);

protected:
    std::optional<QString> kitchenToken;

private:
    QCoro::Task<void> runStart(KitchenTokenProvider tokenProvider, PosSession session);
    QCoro::Task<void> refreshBoard(bool silent);
    QCoro::Task<void> checkAutoDeliverReadyOrders();
    using KitchenRequest = std::function<QCoro::Task<void>(PosApi *api, PosSession session, QString token)>;
    // Sends one change with the held session and token; refreshes silently after a
    // failure, or after a success when asked.
    // True when the server took the change.
    QCoro::Task<bool> sendToServer(KitchenRequest request, bool refreshAfterSuccess,
                                   std::optional<KitchenBoardOrder> before = std::nullopt);
    // advanceOrder's work; true when the server took the new status.
    QCoro::Task<bool> moveTicket(KitchenBoardOrder order, QString newStatus);
    // The server refused the kitchen token: a new one, then a fresh start.
    QCoro::Task<void> renewToken(QString staleToken);
    void restoreTicket(const KitchenBoardOrder &before);
    void applyKotReset(KitchenBoard &board) const;
    void trackReadyOrderTimes(const KitchenBoard &board);
    void checkNewTickets(const KitchenBoard &board);
    void rebuildLanes();
    void persistReadyOrderTimes() const;
    void loadPersistedReadyTimes();
    std::optional<qint64> readStoredKitchenFilter(qint64 branchId) const;
    void persistKitchenFilter(qint64 branchId, std::optional<qint64> stationId) const;
    void startTimers();
    void scheduleRetry(std::chrono::milliseconds delay);
    void resetForOtherVenue(const PosSession &session);
    void runDetached(QCoro::Task<void> task);
    QDateTime now() const;
    bool hasCredentials() const { return m_session && kitchenToken; }

    QString errorText() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    int totalActiveCount() const { return int(totalActive()); }
    QDateTime lastRefreshedAtValue() const { return m_lastRefreshedAt.value_or(QDateTime()); }
    QVariant kitchenFilterValue() const;
    QString channelFilterText() const { return m_channelFilter.value_or(QString()); }
    QString ticketSortName() const { return ticketSortNameOf(m_ticketSort); }
    QString kotResetTimeLabel() const;

    QPointer<PosApi> m_api;
    QPointer<PrintJobCoordinator> m_printJobs;
    KitchenControllerTimings m_timings;

    std::optional<KitchenBootstrap> m_bootstrap;
    KitchenBoard m_board;
    KitchenLaneMap m_lanes;
    std::optional<qint64> m_kitchenFilter;
    std::optional<QString> m_channelFilter;
    KitchenTicketSort m_ticketSort = KitchenTicketSort::priority;
    bool m_loading = true;
    bool m_refreshing = false;
    bool m_running = false;
    std::optional<QString> m_error;
    // The last board request failed; silent polls set it too.
    bool m_boardUnanswered = false;
    std::optional<QDateTime> m_lastRefreshedAt;
    QTimer m_pollTimer;
    QTimer m_autoDeliverTimer;
    QTimer m_retryTimer;
    // Set while a start runs; the callers that come meanwhile wait for its end.
    bool m_starting = false;
    quint64 m_startSerial = 0;
    quint64 m_generation = 0;
    std::optional<PosSession> m_session;
    KitchenTokenProvider m_tokenProvider;
    KitchenTokenForget m_forgetToken;
    // The last token renewed after a refusal: renewed once, not at every poll.
    std::optional<QString> m_renewedToken;
    // The venue of the last start, kept across stops to know when a start begins clean.
    std::optional<PosSession> m_lastVenue;
    QTime m_kotResetTime{4, 0};
    QHash<qint64, QDateTime> m_readyEntryTimes;
    QSet<qint64> m_seenTicketKeys;
    bool m_newTicketBaselineTaken = false;
    bool m_autoDelivering = false;
    bool m_disposed = false;
};
