#include "services/printing/kitchen_round_watch.h"

#include <QJsonArray>

#include <algorithm>

#include "utils/json_utils.h"

KitchenRoundWatch &KitchenRoundWatch::of(QObject *owner)
{
    auto *watch = owner->findChild<KitchenRoundWatch *>(QString(), Qt::FindDirectChildrenOnly);
    return watch ? *watch : *new KitchenRoundWatch(owner);
}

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
    m_baselineTaken = true;
    return fresh;
}

void KitchenRoundWatch::reset()
{
    m_baselineTaken = false;
    m_newOrdersAfter.reset();
    m_seen.clear();
}
