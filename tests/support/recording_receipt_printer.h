#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "services/printing/pos_receipt_printer.h"

// A receipt printer that writes every call to its journal ("kot <uuid>",
// "receipt <uuid>", "drawer") and fails the calls named in failing.
class RecordingReceiptPrinter : public PosReceiptPrinter
{
public:
    QCoro::Task<void> printOfflineKot(PosBootstrap bootstrap, PendingOrder sale) override;
    QCoro::Task<void> printOfflineReceipt(PosBootstrap bootstrap, PendingOrder sale) override;
    QCoro::Task<void> openCashDrawer() override;

    QStringList journal;
    // "kot", "receipt", "drawer": those calls throw PosStateError(failMessage).
    QStringList failing;
    QString failMessage = QStringLiteral("Printer offline");
};
