#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

#include "models/cart.h"

// A ticket held on this device because the server could not take it.
struct LocalHeldOrder
{
    QString localUuid;
    QJsonObject payload;
    QString localOrderNumber; // "H…"
    QDateTime createdAt;      // local time, millisecond precision

    // The shape in which a local ticket joins the server's held orders.
    QJsonObject toListRow() const;
    // Held here after a hold whose reply was lost: the server may hold a copy
    // under this ticket's uuid as its key.
    bool sentToServer() const;

private:
    // Quantity times unit price over the "resume_cart" rows; no discount, charges or tax.
    double amountDue() const;
};

// The optional parts of a held ticket.
struct LocalHeldOrderExtras
{
    std::optional<qint64> customerId = std::nullopt;
    std::optional<QString> customerName = std::nullopt;
    std::optional<QJsonObject> discount = std::nullopt;
    std::optional<QString> notes = std::nullopt;
    std::optional<qint64> tableId = std::nullopt;
    // How many leading lines the kitchen already has (a waiter's ticket); none: unknown.
    std::optional<int> kitchenSentCount = std::nullopt;
    // A hold of it was sent and got no reply (LocalHeldOrder::sentToServer);
    // once set on a ticket it stays.
    bool sentToServer = false;
};

// The payload key of LocalHeldOrderExtras::sentToServer.
inline const QString heldSentToServerKey = QStringLiteral("sent_to_server");

// The payload key of LocalHeldOrderExtras::kitchenSentCount.
inline const QString heldKitchenSentCountKey = QStringLiteral("kitchen_sent_count");

// The rows from which the register rebuilds the cart of a held ticket.
QJsonArray cartRowsForHeldResume(const QList<CartLine> &lines);

// Operations over local_held_orders. Reads and delete log
// "LocalHeldOrderStore <operation> failed: <error>" and answer empty; create
// and updateCart log and then pass the error on, because the cashier's
// ticket would otherwise be lost while looking held.
class LocalHeldOrderStore
{
public:
    // A new uuid unless one is given (the key its hold was sent under).
    static QCoro::Task<LocalHeldOrder> create(qint64 branchId, QList<CartLine> lines, QString orderType,
                                              LocalHeldOrderExtras extras = {},
                                              std::optional<QString> localUuid = std::nullopt);
    // Newest first; a row that cannot be read is logged and left out.
    static QCoro::Task<QList<LocalHeldOrder>> listForBranch(qint64 branchId);
    static QCoro::Task<std::optional<LocalHeldOrder>> get(QString localUuid);
    // False when the ticket does not exist (nothing changes).
    static QCoro::Task<bool> updateCart(QString localUuid, QList<CartLine> lines, QString orderType,
                                        LocalHeldOrderExtras extras = {});
    static QCoro::Task<void> remove(QString localUuid);

    // "H" + the epoch milliseconds from their eighth digit on + "-" + a counter of this run.
    static QString generateLocalOrderNumber();
};
