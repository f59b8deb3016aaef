#pragma once

#include <QByteArray>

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
};
