/*
 * Works out which kitchen rounds of the polled floor orders have not been handed out for printing
 * yet, and keeps a list of orders awaiting payment. newRounds() compares each order with the
 * rounds remembered per order id, and its first call normally only records a baseline. restore()
 * and store() carry both lists across restarts through the preferences, under a key for branch and
 * server. restore() should run before the first newRounds(), or the rounds that came in between
 * count as baseline. m_changed marks differences from the stored state and lets store() skip
 * needless writes.
 */
#include "services/printing/kitchen_round_watch.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#include "services/pos_preference_values.h"
#include "utils/json_utils.h"

namespace {

// The server is trimmed and lower-cased before hashing, so spellings that differ only in case or
// outer blanks share one entry. A blank server leaves just the branch in the key.
QString storedKey(qint64 branchId, const QString &server)
{
    QString key = QStringLiteral("pos_kitchen_rounds_seen_") + QString::number(branchId);
    // What was stored before the server was part of the key is not read.
    if (!server.trimmed().isEmpty())
        key += u'_' + QString::fromLatin1(QCryptographicHash::hash(server.trimmed().toLower().toUtf8(),
                                                                   QCryptographicHash::Sha1).toHex().left(12));
    return key;
}

} // namespace

// Keeps one watch per owner: the first call creates it as a direct child, later calls find it, and
// it is deleted with the owner. The owner must not be null.
KitchenRoundWatch &KitchenRoundWatch::of(QObject *owner)
{
    auto *watch = owner->findChild<KitchenRoundWatch *>(QString(), Qt::FindDirectChildrenOnly);
    return watch ? *watch : *new KitchenRoundWatch(owner);
}

// Merges the rounds named by tickets and by items, since either list may be absent. Tickets 2 and
// 1 with items 2 and 0 give 1, 2; zero, negative and unreadable rounds are dropped.
QList<qint64> KitchenRoundWatch::roundsOf(const QJsonObject &order)
{
    QSet<qint64> rounds;
    for (const char *list : {"kitchen_tickets", "items"}) {
        for (const QJsonValue &entry : order.value(QLatin1String(list)).toArray()) {
            const std::optional<qint64> round = parseJsonIntOrNull(entry.toObject().value(QStringLiteral("kot_round")));
            if (round && *round > 0)
                rounds.insert(*round);
        }
    }
    QList<qint64> sorted(rounds.cbegin(), rounds.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// After a first call that saw order 7 with round 1, a call that sees rounds 1 and 2 returns only
// round 2. A round counts as seen once returned, so the caller has to hold on to it if printing
// fails.
QList<KitchenRoundToPrint> KitchenRoundWatch::newRounds(const QList<QJsonObject> &floorOrders)
{
    QList<KitchenRoundToPrint> fresh;
    for (const QJsonObject &order : floorOrders) {
        const std::optional<qint64> id = parseJsonIntOrNull(order.value(QStringLiteral("id")));
        if (!id)
            continue;
        QSet<qint64> &seen = m_seen[*id];
        for (const qint64 round : roundsOf(order)) {
            if (seen.contains(round))
                continue;
            seen.insert(round);
            m_changed = true;
            // The round is already marked as seen here, so a baseline round stays quiet in later
            // calls too. Orders with an id above m_newOrdersAfter are the exception and are
            // returned even on the first call.
            if (!m_baselineTaken && !(m_newOrdersAfter && *id > *m_newOrdersAfter))
                continue;
            KitchenRoundToPrint next;
            next.order = order;
            next.orderId = *id;
            next.orderNumber = json::textFormOr(order.value(QStringLiteral("order_number"))).trimmed();
            if (next.orderNumber.isEmpty())
                next.orderNumber = u'#' + QString::number(*id);
            next.source = json::textFormOr(order.value(QStringLiteral("source")));
            next.round = round;
            fresh.append(next);
        }
    }
    // Set even when the list was empty, so that orders arriving after an empty floor are returned.
    m_baselineTaken = true;
    return fresh;
}

// A repeated call keeps the first time, so it neither prolongs the wait nor moves the order back
// in the queue.
void KitchenRoundWatch::awaitPayment(qint64 orderId, const QDateTime &now)
{
    if (m_awaiting.contains(orderId))
        return;
    m_awaiting.insert(orderId, now.toMSecsSinceEpoch());
    m_changed = true;
}

// Also drops entries older than keptForMs, so merely asking can change the state to be stored.
// Equal times are ordered by id, which gives the turns in nextAwaitedTurn() a fixed order.
QList<std::pair<qint64, qint64>> KitchenRoundWatch::awaitedOldestFirst(const QDateTime &now)
{
    const qint64 oldest = now.toMSecsSinceEpoch() - keptForMs;
    QList<std::pair<qint64, qint64>> kept;
    for (auto it = m_awaiting.begin(); it != m_awaiting.end();) {
        if (it.value() < oldest) {
            it = m_awaiting.erase(it);
            m_changed = true;
        } else {
            kept.append({it.value(), it.key()});
            ++it;
        }
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

QList<qint64> KitchenRoundWatch::awaitingPayment(const QDateTime &now)
{
    QList<qint64> ids;
    for (const auto &[since, id] : awaitedOldestFirst(now))
        ids.append(id);
    return ids;
}

// Hands out the waiting orders in rotation. With five orders A to E and a most of 2, the calls
// give A B, then C D, then E A.
QList<qint64> KitchenRoundWatch::nextAwaitedTurn(const QDateTime &now, qsizetype most)
{
    const QList<std::pair<qint64, qint64>> kept = awaitedOldestFirst(now);
    // The last turn is remembered as a time and id, not a position, so the search finds the next
    // entry even if that order has since been removed.
    auto next = m_lastAwaitedTurn ? std::upper_bound(kept.cbegin(), kept.cend(), *m_lastAwaitedTurn)
                                  : kept.cbegin();
    QList<qint64> turn;
    // Limiting the count to the list size keeps an order from appearing twice in one turn and
    // keeps an empty list from being read.
    for (qsizetype i = 0; i < std::min(most, kept.size()); ++i, ++next) {
        if (next == kept.cend())
            next = kept.cbegin();
        turn.append(next->second);
        m_lastAwaitedTurn = *next;
    }
    return turn;
}

void KitchenRoundWatch::stopAwaitingPayment(qint64 orderId)
{
    if (m_awaiting.remove(orderId) > 0)
        m_changed = true;
}

// Clears only the memory; what was written to the preferences stays there.
void KitchenRoundWatch::reset()
{
    m_baselineTaken = false;
    m_newOrdersAfter.reset();
    m_seen.clear();
    m_awaiting.clear();
    m_lastAwaitedTurn.reset();
    m_restoredBranch.reset();
    m_changed = false;
    m_storedCursor.reset();
}

std::optional<KitchenRoundWatch::Stored> KitchenRoundWatch::stored(const QString &key, const QDateTime &now)
{
    const std::optional<QString> text = pos_preferences::text(key);
    if (!text)
        return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(text->toUtf8()).object();
    const std::optional<qint64> savedAt = parseJsonIntOrNull(root.value(QStringLiteral("saved_at")));
    // A missing time becomes -1 and is refused together with times in the future. Unreadable JSON
    // ends here too, because it yields an empty object without saved_at.
    const qint64 age = savedAt ? now.toMSecsSinceEpoch() - *savedAt : -1;
    if (age < 0 || age > keptForMs)
        return std::nullopt;
    Stored result;
    result.lastOrderId = parseJsonIntOrNull(root.value(QStringLiteral("last_order_id")));
    const QJsonObject seen = root.value(QStringLiteral("seen")).toObject();
    for (auto it = seen.constBegin(); it != seen.constEnd(); ++it) {
        bool ok = false;
        const qint64 id = it.key().toLongLong(&ok);
        if (!ok)
            continue;
        QSet<qint64> &rounds = result.seen[id];
        for (const QJsonValue &round : it.value().toArray()) {
            if (const std::optional<qint64> value = parseJsonIntOrNull(round))
                rounds.insert(*value);
        }
    }
    const QJsonObject awaiting = root.value(QStringLiteral("awaiting_payment")).toObject();
    for (auto it = awaiting.constBegin(); it != awaiting.constEnd(); ++it) {
        bool ok = false;
        const qint64 id = it.key().toLongLong(&ok);
        const std::optional<qint64> since = parseJsonIntOrNull(it.value());
        if (ok && since)
            result.awaiting.insert(id, *since);
    }
    return result;
}

// Returns true only when stored state was taken over; false also covers a repeated call for the
// same branch and server. Moving to another pair first clears everything held for the previous
// one.
bool KitchenRoundWatch::restore(qint64 branchId, const QDateTime &now, const QString &server)
{
    const std::pair<qint64, QString> where{branchId, server};
    if (m_restoredBranch == where)
        return false;
    if (m_restoredBranch)
        reset();
    // Set before reading, so a failed read is not tried again on each call.
    m_restoredBranch = where;
    std::optional<Stored> kept = stored(storedKey(branchId, server), now);
    if (!kept)
        return false;
    // On the first restore nothing was reset, so rounds seen before it are joined with the stored
    // ones.
    for (auto it = kept->seen.cbegin(); it != kept->seen.cend(); ++it)
        m_seen[it.key()].unite(it.value());
    for (auto it = kept->awaiting.cbegin(); it != kept->awaiting.cend(); ++it)
        m_awaiting.insert(it.key(), it.value());
    m_storedCursor = kept->lastOrderId;
    // What it saw then is the baseline: whatever came since is new.
    m_baselineTaken = true;
    return true;
}

// Lets ids above the given one count as new again. With 50, orders 51 and up are forgotten and a
// stored cursor of 60 drops to 50.
void KitchenRoundWatch::forgetOrdersAbove(qint64 lastOrderId)
{
    const auto above = [lastOrderId](qint64 id) { return id > lastOrderId; };
    const qsizetype seen = m_seen.size();
    const qsizetype awaiting = m_awaiting.size();
    m_seen.removeIf([&](const auto &entry) { return above(entry.key()); });
    m_awaiting.removeIf([&](const auto &entry) { return above(entry.key()); });
    if (m_storedCursor && above(*m_storedCursor))
        m_storedCursor = lastOrderId;
    if (m_seen.size() != seen || m_awaiting.size() != awaiting)
        m_changed = true;
}

void KitchenRoundWatch::store(qint64 branchId, std::optional<qint64> lastOrderId, const QDateTime &now,
                              const QString &server)
{
    // The floor poll may store before the new-order poll has its cursor.
    if (!lastOrderId)
        lastOrderId = m_storedCursor;
    // A skipped write leaves saved_at untouched as well, so the age checked in stored() runs from
    // the last real write.
    if (!m_changed && lastOrderId == m_storedCursor)
        return;
    QJsonObject seen;
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it) {
        QList<qint64> rounds(it.value().cbegin(), it.value().cend());
        // A QSet has no fixed order; sorting makes equal contents give the same text.
        std::sort(rounds.begin(), rounds.end());
        QJsonArray list;
        for (const qint64 round : rounds)
            list.append(round);
        seen.insert(QString::number(it.key()), list);
    }
    QJsonObject awaiting;
    for (auto it = m_awaiting.cbegin(); it != m_awaiting.cend(); ++it)
        awaiting.insert(QString::number(it.key()), it.value());
    QJsonObject root{{QStringLiteral("saved_at"), now.toMSecsSinceEpoch()},
                     {QStringLiteral("seen"), seen},
                     {QStringLiteral("awaiting_payment"), awaiting}};
    if (lastOrderId)
        root.insert(QStringLiteral("last_order_id"), *lastOrderId);
    pos_preferences::write(storedKey(branchId, server), QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact)));
    m_changed = false;
    m_storedCursor = lastOrderId;
}
