/*
 * Turns each print call into one journal line and then, if its keyword is listed in failing,
 * throws failMessage as a PosStateError. The line is written before that test, so the journal
 * shows attempts, including those that failed. Keywords match whole entries of failing, so "kot"
 * fails kitchen tickets and leaves the rest working.
 */
#include "support/recording_receipt_printer.h"

#include "models/bootstrap.h"
#include "services/offline/pending_order.h"
#include "utils/pos_errors.h"

QCoro::Task<void> RecordingReceiptPrinter::printOfflineKot(PosBootstrap, PendingOrder sale)
{
    journal << QStringLiteral("kot ") + sale.localUuid;
    if (failing.contains(QStringLiteral("kot")))
        throw PosStateError(failMessage);
    co_return;
}

QCoro::Task<void> RecordingReceiptPrinter::printOfflineReceipt(PosBootstrap, PendingOrder sale)
{
    journal << QStringLiteral("receipt ") + sale.localUuid;
    if (failing.contains(QStringLiteral("receipt")))
        throw PosStateError(failMessage);
    co_return;
}

QCoro::Task<void> RecordingReceiptPrinter::openCashDrawer()
{
    journal << QStringLiteral("drawer");
    if (failing.contains(QStringLiteral("drawer")))
        throw PosStateError(failMessage);
    co_return;
}

QCoro::Task<void> RecordingReceiptPrinter::printPaymentQrSlip(qint64 orderId, QString, PosSession)
{
    journal << QStringLiteral("slip ") + QString::number(orderId);
    if (failing.contains(QStringLiteral("slip")))
        throw PosStateError(failMessage);
    co_return;
}

QCoro::Task<void> RecordingReceiptPrinter::printOrderByNumber(QString orderNumber, PosSession, bool handoff)
{
    // Both values go in through one arg call, so a percent sign in the order number cannot be
    // taken for a placeholder. Number 42 with handoff gives "order 42 handoff 1".
    journal << QStringLiteral("order %1 handoff %2").arg(orderNumber, handoff ? QStringLiteral("1") : QStringLiteral("0"));
    if (failing.contains(QStringLiteral("order")))
        throw PosStateError(failMessage);
    co_return;
}

QCoro::Task<void> RecordingReceiptPrinter::printThermalReport(QString dateFrom, QString dateTo, QString, PosSession,
                                                              QString reportType)
{
    // The server URL is left out of the line, so a test cannot check it here.
    journal << QStringLiteral("report %1 %2 %3").arg(dateFrom, dateTo, reportType);
    if (failing.contains(QStringLiteral("report")))
        throw PosStateError(failMessage);
    co_return;
}
