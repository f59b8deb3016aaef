#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "services/printing/pos_receipt_printer.h"

// A receipt printer that writes every call to its journal ("kot <uuid>",
// "receipt <uuid>", "drawer", "slip <order id>", "order <number> handoff <0|1>",
// "report <from> <to> <type>") and fails the calls named in failing ("kot",
// "receipt", "drawer", "slip", "order", "report").
class RecordingReceiptPrinter : public PosReceiptPrinter
{
public:
    QCoro::Task<void> printOfflineKot(PosBootstrap bootstrap, PendingOrder sale) override;
    QCoro::Task<void> printOfflineReceipt(PosBootstrap bootstrap, PendingOrder sale) override;
    QCoro::Task<void> openCashDrawer() override;
    QCoro::Task<void> printPaymentQrSlip(qint64 orderId, QString serverUrl, PosSession session) override;
    QCoro::Task<void> printOrderByNumber(QString orderNumber, PosSession session, bool handoff) override;
    QCoro::Task<void> printThermalReport(QString dateFrom, QString dateTo, QString serverUrl, PosSession session,
                                         QString reportType) override;

    QStringList journal;
    // Those calls throw PosStateError(failMessage).
    QStringList failing;
    QString failMessage = QStringLiteral("Printer offline");
};
