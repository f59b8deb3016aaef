#pragma once

#include <QNetworkAccessManager>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

#include "models/bootstrap.h"
#include "models/session.h"
#include "models/venue.h"
#include "services/customer_display/customer_display_records.h"

// The order board's and the cart mirror's access to the outside: the display
// setup kept on this device, the board poll over its candidate endpoints and
// the cart poll on the display-sync endpoint the register fills. Failures of
// its own are CustomerDisplayException with a text meant for the screen.
class CustomerDisplayRepository
{
public:
    static inline const QString slugKey = QStringLiteral("customer_display_slug");
    static inline const QString branchIdKey = QStringLiteral("customer_display_branch_id");
    static inline const QString terminalCodeKey = QStringLiteral("customer_display_terminal_code");
    static inline const QString syncTokenKey = QStringLiteral("customer_display_sync_token");
    static inline const QString waitingText = QStringLiteral("Customer display is waiting for the server.");
    static inline const QString missingTokenText = QStringLiteral("Customer display terminal token is missing.");
    // A hung server must not keep a poll open: the next one replaces it.
    static constexpr std::chrono::milliseconds requestTimeout{10000};

    CustomerDisplayRepository();

    QCoro::Task<CustomerDisplaySetup> readSetup(std::optional<PosBootstrap> bootstrap, std::optional<PosSession> session,
                                                std::optional<PosTerminalInfo> terminal);
    // Throws when a preference or the secret store does not take its value.
    QCoro::Task<void> saveSetup(qint64 branchId, QString restaurantSlug, QString syncToken, QString terminalCode);
    QCoro::Task<CustomerBoardSnapshot> pollBoard(qint64 branchId, QString restaurantSlug, QString serverUrl,
                                                 std::optional<PosSession> session, QString terminalCode);
    // Request failures (no answer at all) are passed on as PosStateError.
    QCoro::Task<CustomerCart> pollCart(qint64 branchId, QString serverUrl, QString syncToken, QString terminalCode);

    // Lower-case letters and digits, every other run one "-", none at the ends.
    static QString slugFrom(const QString &text);
    static std::optional<QString> normalizedTerminal(const std::optional<QString> &code);

    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
    // Each request keeps the client alive, so a page may close mid-poll.
    std::shared_ptr<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_timeout = requestTimeout;
};
