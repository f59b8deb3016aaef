#pragma once

#include <QString>

class PrintJobCoordinator;

// The prints of an order just settled: its paid receipt and, for a ticket
// whose kitchen ticket is still owed (a held ticket, a register checkout), the
// checkout's kitchen ticket; with cash taken, the drawer first. Queued on the
// print queue, which outlives every screen, so a screen closed meanwhile loses
// nothing. A drawer that does not open now (this payment's or a cash part's)
// is owed by that receipt (PosCashDrawer::printTakenPayment).
namespace PosPaidOrderPrints {
void queue(PrintJobCoordinator *printJobs, qint64 orderId, QString orderNumber, bool kitchenTicket,
           bool cashTaken = false);
} // namespace PosPaidOrderPrints
