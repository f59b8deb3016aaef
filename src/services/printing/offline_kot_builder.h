#pragma once

#include <QByteArray>
#include <QJsonObject>

struct PosBootstrap;
struct PendingOrder;

// The kitchen ticket of a sale queued offline, laid out from its cart
// snapshot alone: no prices, every line on one ticket.
class OfflineKotBuilder
{
public:
    static inline const char *const noItemsMessage = "Offline kitchen ticket has no items to print.";

    // The ticket with its cut. Throws PosStateError when the order data has no
    // cart snapshot or an empty one.
    static QByteArray buildBytes(const PosBootstrap &bootstrap, const PendingOrder &order);
    // One round of a server order from its own lines (those whose
    // "kot_round" is that round), for a server that does not cut its ticket
    // to the round. Throws PosStateError when no line is of that round.
    static QByteArray buildRoundBytes(const PosBootstrap &bootstrap, const QJsonObject &order, qint64 round);
};
