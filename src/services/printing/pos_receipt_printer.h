#pragma once

#include <QString>

#include <QCoroTask>

#include "models/session.h"

struct PosBootstrap;
struct PendingOrder;

// Prints on the register's saved receipt printer what is built on this
// device: the kitchen ticket and the receipt of a sale queued offline, the
// payment QR's slip, and the cash drawer kick. Each fails with a message the
// cashier can read.
class PosReceiptPrinter
{
public:
    virtual ~PosReceiptPrinter();

    virtual QCoro::Task<void> printOfflineKot(PosBootstrap bootstrap, PendingOrder sale) = 0;
    virtual QCoro::Task<void> printOfflineReceipt(PosBootstrap bootstrap, PendingOrder sale) = 0;
    virtual QCoro::Task<void> openCashDrawer() = 0;
    // The payment QR's slip of a placed order, as the server renders it.
    virtual QCoro::Task<void> printPaymentQrSlip(qint64 orderId, QString serverUrl, PosSession session) = 0;
    // The server's receipt of an order by its number (a scanned reprint); with
    // handoff the server also clears the kitchen hand-off.
    virtual QCoro::Task<void> printOrderByNumber(QString orderNumber, PosSession session, bool handoff) = 0;
    // The server's printable report of that type for the days dateFrom..dateTo ("yyyy-MM-dd").
    virtual QCoro::Task<void> printThermalReport(QString dateFrom, QString dateTo, QString serverUrl,
                                                 PosSession session, QString reportType) = 0;
};

// The register's saved receipt printer: each call goes to the printer
// operations, which load the saved printer afresh.
class SavedReceiptPrinter : public PosReceiptPrinter
{
public:
    QCoro::Task<void> printOfflineKot(PosBootstrap bootstrap, PendingOrder sale) override;
    QCoro::Task<void> printOfflineReceipt(PosBootstrap bootstrap, PendingOrder sale) override;
    QCoro::Task<void> openCashDrawer() override;
    QCoro::Task<void> printPaymentQrSlip(qint64 orderId, QString serverUrl, PosSession session) override;
    QCoro::Task<void> printOrderByNumber(QString orderNumber, PosSession session, bool handoff) override;
    QCoro::Task<void> printThermalReport(QString dateFrom, QString dateTo, QString serverUrl, PosSession session,
                                         QString reportType) override;

    // The one printer of the running app.
    static PosReceiptPrinter &shared();
};
