#pragma once

#include <QString>

#include <QCoroTask>

class PosReceiptPrinter;

// Opens the cash drawer for cash the cashier has just taken, through the
// given printer or, without one, the saved receipt printer. A drawer that does
// not open (no printer, printer down) is only logged: the payment stands.
namespace PosCashDrawer {
// Only cash opens the drawer.
bool opensFor(const QString &method);
// True when the kick reached the printer.
QCoro::Task<bool> openQuietly(PosReceiptPrinter *printer = nullptr);
// The same, started and left to run.
void kick(PosReceiptPrinter *printer = nullptr);
// A cash part of an order paid in parts: the drawer opens now, and the
// order's receipt learns whether it did.
void kickForPart(qint64 orderId);
// Waits for the order's cash-part kicks and forgets them: true when one did
// not open the drawer, which the receipt then owes the cashier.
QCoro::Task<bool> partDrawerShut(qint64 orderId);
} // namespace PosCashDrawer
