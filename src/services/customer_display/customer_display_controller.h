#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "services/customer_display/customer_display_records.h"
#include "services/customer_display/customer_display_repository.h"

class CustomerVoiceService;

// Behind the order board and the cart mirror: polls the server every 3 s and
// keeps the state both pages show. On the board it keeps its own list of
// ready tokens, announces each newly ready one once and drops it 20 minutes
// after it became ready; what it announced and dropped is kept per day, so
// a reopened board neither repeats nor brings back a token.
class CustomerDisplayController : public QObject
{
    Q_OBJECT

public:
    enum class Mode { board, cart };

    struct Inputs
    {
        std::optional<PosBootstrap> bootstrap;
        QString serverUrl;
        std::optional<PosSession> session;
        std::optional<PosTerminalInfo> terminal;
    };

    static constexpr std::chrono::milliseconds pollInterval{3000};
    static constexpr qint64 readyLifetimeMs = 20 * 60 * 1000;
    static inline const QString setupMissingText = QStringLiteral("Customer display setup is missing.");
    static inline const QString invalidSetupText =
        QStringLiteral("Restaurant, branch, and terminal must come from a valid setup.");

    CustomerDisplayController(Inputs inputs, CustomerVoiceService *voice, QObject *parent = nullptr);
    ~CustomerDisplayController() override;

    const CustomerDisplayState &state() const { return m_state; }
    Mode mode() const { return m_mode; }

    // Each completes when loaded (the first poll included).
    QCoro::Task<void> showOrderBoard();
    QCoro::Task<void> showCartDisplay(std::optional<qint64> branchId, std::optional<QString> terminalCode);
    // One poll at once, whether or not another one runs.
    QCoro::Task<void> pollNow();
    // Completes when stored and polled; a refused or failed save shows its error.
    QCoro::Task<void> saveSetup(qint64 branchId, QString restaurantSlug, QString syncToken, QString terminalCode);
    // Stops the timer; a poll under way still ends but notifies nobody.
    void dispose();

    // "cust_board_" + year + "_" + month + "_" + day, without leading zeros.
    static QString dayPrefix(const QDate &date);
    // The token trimmed, else the order number trimmed.
    static QString orderKey(const CustomerDisplayOrder &order);

    // Test hooks.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setPollInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    CustomerDisplayRepository &repository() { return m_repository; }
    bool pollTimerActive() const { return m_timer.isActive(); }
    int pollsInFlight() const { return m_inFlight; }
    // Benchmarks: one board reply through the bookkeeping, without the request.
    void applyBoardForTesting(const CustomerBoardSnapshot &snapshot) { applyBoard(snapshot); }
    // Pictures and screen tests: a state as a poll would have left it.
    void showStateForTesting(const CustomerDisplayState &state)
    {
        m_state = state;
        emit changed();
    }

signals:
    void changed();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> poll();
    void applyBoard(const CustomerBoardSnapshot &snapshot);
    void loadPersistedState();
    void persistState();
    void setState(const CustomerDisplayState &state);
    QDateTime now() const;

    Inputs m_inputs;
    QPointer<CustomerVoiceService> m_voice;
    CustomerDisplayRepository m_repository;
    CustomerDisplayState m_state;
    QTimer m_timer;
    std::chrono::milliseconds m_interval = pollInterval;
    std::function<QDateTime()> m_clock;
    Mode m_mode = Mode::board;
    std::optional<qint64> m_branchOverride;
    std::optional<QString> m_terminalOverride;
    QHash<QString, QDateTime> m_readyEntry;
    QSet<QString> m_announced;
    QSet<QString> m_expired;
    QList<QString> m_announcedOrder; // saved in the order first announced
    QList<QString> m_expiredOrder;
    QList<CustomerDisplayOrder> m_ready;
    QString m_savedDay;
    bool m_persistLoaded = false;
    bool m_disposed = false;
    int m_inFlight = 0;
    quint64 m_pollSerial = 0;
    quint64 m_appliedSerial = 0;
};
