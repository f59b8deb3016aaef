#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// One round of an order on the floor that the kitchen got since the last look.
struct KitchenRoundToPrint
{
    QJsonObject order;
    qint64 orderId = 0;
    QString orderNumber;
    QString source;
    qint64 round = 1;
};

// The kitchen rounds a register has seen of the orders on the floor. A round
// a waiter adds to an open order is no new order, so the new-order poll never
// sees it; the floor list does, and the register with the kitchen printer
// prints it from there.
class KitchenRoundWatch : public QObject
{
    Q_OBJECT

public:
    explicit KitchenRoundWatch(QObject *parent = nullptr) : QObject(parent) {}
    // The watch of that controller, made the first time it is asked for and
    // gone with it.
    static KitchenRoundWatch &of(QObject *owner);

    // The rounds not seen before, oldest first. The first list after a
    // reset is the baseline: its rounds were sent before this device looked.
    QList<KitchenRoundToPrint> newRounds(const QList<QJsonObject> &floorOrders);
    // Orders above this id came after this device looked (the new-order
    // poll's baseline): the baseline does not swallow their rounds.
    void setNewOrdersAfter(qint64 orderId) { m_newOrdersAfter = orderId; }
    void reset();

    // What a register had seen outlives a restart, so that what the waiters
    // sent while it was closed still reaches its kitchen printer. Kept for
    // the day's service only: a register started after longer begins anew.
    static constexpr qint64 keptForMs = qint64(12) * 60 * 60 * 1000;
    // Takes up what the branch's register had seen on that server (once per
    // branch and server: ids start again on another); false when nothing
    // recent is stored.
    bool restore(qint64 branchId, const QDateTime &now, const QString &server = QString());
    // Stores what has been seen with the cursor when either changed since.
    void store(qint64 branchId, std::optional<qint64> lastOrderId, const QDateTime &now,
               const QString &server = QString());
    // The server's orders end at that id (a server started afresh): what
    // was seen of orders above it was seen of others, and is forgotten.
    void forgetOrdersAbove(qint64 lastOrderId);
    // The new-order cursor the restored state carried.
    std::optional<qint64> storedCursor() const { return m_storedCursor; }

    // The rounds the kitchen was sent, from the order's tickets and lines
    // ("kot_round"), ascending; none for an order not (yet) sent.
    static QList<qint64> roundsOf(const QJsonObject &order);

    // Another register's sale reaches the kitchen only once paid (a QR
    // payment still open, a held ticket): the new-order poll sees it once,
    // unpaid, and its cursor moves on, so it is looked at again until paid.
    void awaitPayment(qint64 orderId, const QDateTime &now);
    // The sales still awaited, oldest first; those awaited longer than the
    // day's service are given up.
    QList<qint64> awaitingPayment(const QDateTime &now);
    // The next few of them to look at, taking up after the last one given
    // and starting over at the oldest, so each is looked at in turn.
    static constexpr qsizetype looksPerCycle = 6;
    QList<qint64> nextAwaitedTurn(const QDateTime &now, qsizetype most);
    bool isAwaitingPayment(qint64 orderId) const { return m_awaiting.contains(orderId); }
    void stopAwaitingPayment(qint64 orderId);

private:
    struct Stored
    {
        std::optional<qint64> lastOrderId; // the new-order poll's cursor
        QHash<qint64, QSet<qint64>> seen;
        QHash<qint64, qint64> awaiting; // order id -> since (ms since the epoch)
    };
    static std::optional<Stored> stored(const QString &key, const QDateTime &now);
    // (since, id) of the sales still awaited, oldest first.
    QList<std::pair<qint64, qint64>> awaitedOldestFirst(const QDateTime &now);

    bool m_baselineTaken = false;
    std::optional<qint64> m_newOrdersAfter;
    QHash<qint64, QSet<qint64>> m_seen;
    QHash<qint64, qint64> m_awaiting;
    std::optional<std::pair<qint64, qint64>> m_lastAwaitedTurn;
    std::optional<std::pair<qint64, QString>> m_restoredBranch;
    bool m_changed = false;
    std::optional<qint64> m_storedCursor;
};
