#include "services/printing/pos_receipt_printer.h"

#include <QDebug>

#include "models/bootstrap.h"
#include "services/offline/pending_order.h"
#include "services/printing/print_job_coordinator.h"
#include "services/printing/unavailable_printing.h"

PosReceiptPrinter::~PosReceiptPrinter() = default;

QCoro::Task<void> UnavailableReceiptPrinter::printOfflineKot(PosBootstrap, PendingOrder sale)
{
    qWarning().noquote() << "[PRINT] offline kitchen ticket not printed (printing not available):"
                         << sale.localUuid;
    throw PrintingUnavailableError(UnavailablePrinterStatusService::unavailableMessage());
    co_return;
}

QCoro::Task<void> UnavailableReceiptPrinter::printOfflineReceipt(PosBootstrap, PendingOrder sale)
{
    qWarning().noquote() << "[PRINT] offline receipt not printed (printing not available):" << sale.localUuid;
    throw PrintingUnavailableError(UnavailablePrinterStatusService::unavailableMessage());
    co_return;
}

QCoro::Task<void> UnavailableReceiptPrinter::openCashDrawer()
{
    qInfo().noquote() << "[PRINT] cash drawer not opened (printing not available)";
    throw PrintingUnavailableError(UnavailablePrinterStatusService::unavailableMessage());
    co_return;
}

QCoro::Task<void> UnavailableReceiptPrinter::printPaymentQrSlip(qint64 orderId, QString, PosSession)
{
    qWarning().noquote() << "[PRINT] payment QR slip not printed (printing not available): order" << orderId;
    throw PrintingUnavailableError(UnavailablePrinterStatusService::unavailableMessage());
    co_return;
}

QCoro::Task<void> UnavailableReceiptPrinter::printOrderByNumber(QString orderNumber, PosSession, bool)
{
    qWarning().noquote() << "[PRINT] receipt of" << orderNumber << "not printed (printing not available)";
    throw PrintingUnavailableError(UnavailablePrinterStatusService::unavailableMessage());
    co_return;
}

QCoro::Task<void> UnavailableReceiptPrinter::printThermalReport(QString dateFrom, QString dateTo, QString,
                                                                PosSession, QString reportType)
{
    qWarning().noquote() << "[PRINT] report" << reportType << dateFrom << dateTo << "not printed (printing not available)";
    throw PrintingUnavailableError(UnavailablePrinterStatusService::unavailableMessage());
    co_return;
}

PosReceiptPrinter &UnavailableReceiptPrinter::shared()
{
    static UnavailableReceiptPrinter printer;
    return printer;
}
