/*
 * Passes each print request on to the static operations in PosReceiptPrinterIo, moving the
 * by-value strings, session and sale along so that the callee's coroutine owns them across its
 * suspensions. The object holds no state of its own, and a failure below passes through the
 * co_await to the caller unchanged.
 */
#include "services/printing/pos_receipt_printer.h"

#include <QDebug>

#include "models/bootstrap.h"
#include "services/offline/pending_order.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "utils/pos_errors.h"

PosReceiptPrinter::~PosReceiptPrinter() = default;

QCoro::Task<void> SavedReceiptPrinter::printOfflineKot(PosBootstrap bootstrap, PendingOrder sale)
{
    // No copy argument is given here, so the operation's default, PrintQueueCopy::cancel, applies.
    co_await PosReceiptPrinterIo::printOfflineKot(std::move(bootstrap), std::move(sale));
}

QCoro::Task<void> SavedReceiptPrinter::printOfflineReceipt(PosBootstrap bootstrap, PendingOrder sale)
{
    co_await PosReceiptPrinterIo::printOfflineReceipt(std::move(bootstrap), std::move(sale));
}

QCoro::Task<void> SavedReceiptPrinter::openCashDrawer()
{
    co_await PosReceiptPrinterIo::openCashDrawer();
}

QCoro::Task<void> SavedReceiptPrinter::printPaymentQrSlip(qint64 orderId, QString serverUrl, PosSession session)
{
    co_await PosReceiptPrinterIo::printPaymentQrSlip(orderId, std::move(serverUrl), std::move(session));
}

QCoro::Task<void> SavedReceiptPrinter::printOrderByNumber(QString orderNumber, PosSession session, bool handoff)
{
    co_await PosReceiptPrinterIo::printOrderByNumber(std::move(orderNumber), std::move(session), handoff);
}

QCoro::Task<void> SavedReceiptPrinter::printThermalReport(QString dateFrom, QString dateTo, QString serverUrl,
                                                          PosSession session, QString reportType)
{
    co_await PosReceiptPrinterIo::printThermalReport(std::move(dateFrom), std::move(dateTo), std::move(serverUrl),
                                                     std::move(session), std::move(reportType));
}

PosReceiptPrinter &SavedReceiptPrinter::shared()
{
    // Built on the first call and kept until the program ends; the language makes that first
    // construction thread-safe.
    static SavedReceiptPrinter printer;
    return printer;
}
