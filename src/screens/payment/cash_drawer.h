#pragma once

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>

#include "services/offline/pending_order.h"

class PosReceiptPrinter;
class PrintJobCoordinator;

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
// An offline cash sale whose receipt is out, or not to print (receiptsOff):
// the drawer opens now; with receipts off, one that does not is kept by the
// print queue and opens once the printer answers. Never throws.
QCoro::Task<void> openForOfflineSale(QPointer<PrintJobCoordinator> printJobs, PosReceiptPrinter *printer,
                                     PendingOrder sale, bool receiptsOff);
// A cash part of an order paid in parts: the drawer opens now, and the
// order's receipt learns whether it did.
void kickForPart(qint64 orderId);
// Waits for the order's cash-part kicks and forgets them: true when one did
// not open the drawer, which the receipt then owes the cashier.
QCoro::Task<bool> partDrawerShut(qint64 orderId);

// What a payment taken at this register prints, whatever road took it.
struct TakenPaymentPrints
{
    qint64 orderId = 0;
    QString orderNumber;
    // Cash of this payment is in the cashier's hand.
    bool cashTaken = false;
    bool kitchenTicket = true;
    bool receipt = true;
    // The order is settled: its paid receipt; else the amount-due bill.
    bool paid = true;
    // Without one, the saved receipt printer.
    PosReceiptPrinter *printer = nullptr;
    // A print the queue refused; logged when none is given.
    std::function<void(std::exception_ptr)> onError;
};

// The kitchen ticket first, then the receipt with the drawer when cash came
// in (or a cash part of the order found it shut). Both are kept by the print
// queue before the drawer is kicked; a drawer that does not open now (no
// printer chosen, printer down) is owed by the receipt, which opens it when it
// prints, or when the printer answers with receipts off: one kick, never
// lost, never twice. Never throws.
QCoro::Task<void> printTakenPayment(QPointer<PrintJobCoordinator> printJobs, TakenPaymentPrints prints);
} // namespace PosCashDrawer
