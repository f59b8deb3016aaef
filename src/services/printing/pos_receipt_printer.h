#pragma once

#include <QCoroTask>

struct PosBootstrap;
struct PendingOrder;

// Prints on the register's saved receipt printer what is built on this
// device: the kitchen ticket and the receipt of a sale queued offline, and
// the cash drawer kick. Each fails with a message the cashier can read.
class PosReceiptPrinter
{
public:
    virtual ~PosReceiptPrinter();

    virtual QCoro::Task<void> printOfflineKot(PosBootstrap bootstrap, PendingOrder sale) = 0;
    virtual QCoro::Task<void> printOfflineReceipt(PosBootstrap bootstrap, PendingOrder sale) = 0;
    virtual QCoro::Task<void> openCashDrawer() = 0;
};

// The printer of a build without printer transports: every call fails with
// PrintingUnavailableError, never pretending to have printed.
class UnavailableReceiptPrinter : public PosReceiptPrinter
{
public:
    QCoro::Task<void> printOfflineKot(PosBootstrap bootstrap, PendingOrder sale) override;
    QCoro::Task<void> printOfflineReceipt(PosBootstrap bootstrap, PendingOrder sale) override;
    QCoro::Task<void> openCashDrawer() override;

    // The process-wide printer of this build.
    static PosReceiptPrinter &shared();
};
