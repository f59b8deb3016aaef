#pragma once

#include <QString>

class PrintJobCoordinator;

// The prints of an order just settled on the server: its paid receipt and,
// for a ticket whose kitchen ticket is still owed (a held ticket, a register
// checkout), the checkout's kitchen ticket. Queued on the print queue, which
// outlives every screen, so a screen closed meanwhile loses nothing. A cash
// part of the order whose drawer did not open is owed by that receipt.
namespace PosPaidOrderPrints {
void queue(PrintJobCoordinator *printJobs, qint64 orderId, QString orderNumber, bool kitchenTicket);
} // namespace PosPaidOrderPrints
