#pragma once

#include <QByteArray>
#include <QList>
#include <QVariantMap>

#include <QCoroTask>

#include <chrono>
#include <functional>

#include "models/session.h"
#include "services/printing/printer_health.h"
#include "services/printing/thermal_printer_platform.h"
#include "services/printing/usb_printer_config.h"
#include "services/printing/windows_printer_queue.h"

#include "models/bootstrap.h"
#include "services/offline/pending_order.h"

// How far a kitchen ticket of several slips got, so that sending it again
// resumes there: no slip prints twice and none is left out.
struct KotSlipsResume
{
    // The slips already out, in the ticket's order: not sent again.
    int from = 0;
    // The ticket's printable slips when those were sent: a ticket that now
    // has another number of them is another list, not resumed by position.
    int total = 0;
    // Told the slips out so far and the ticket's printable slips, before the
    // first slip is sent and after each one that printed.
    std::function<void(int out, int total)> progress;
};

// The operations on the saved receipt printer. Each loads the saved printer
// afresh, so a change in printer setup applies to the next job, and every
// byte stream leaves through dispatchPrintBytes. `copy` says what becomes of
// a print queue's copy of a job it held (see PrintQueueCopy): only a keeper
// that takes it back before sending again leaves it there.
class PosReceiptPrinterIo
{
public:
    static inline const QString smartposMessage =
        QStringLiteral("Built-in printer is only available on Android SmartPOS / iMin terminals.");

    // The customer receipt as the server lays it out.
    static QCoro::Task<void> printReceipt(qint64 orderId, PosSession session,
                                         PrintQueueCopy copy = PrintQueueCopy::cancel);
    // The queue's receipt of an order known only by number: printReceipt's
    // rules, the receipt fetched by number without the kitchen hand-off.
    static QCoro::Task<void> printReceiptByNumber(QString orderNumber, PosSession session,
                                                 PrintQueueCopy copy = PrintQueueCopy::cancel);
    // The same receipt fetched by order number (reprints, scan-to-print).
    static QCoro::Task<void> printOrderByNumber(QString orderNumber, PosSession session, bool handoff = false);
    // Answers the number of kitchen slips sent. With a round above 0, only
    // that round's ticket is asked for.
    // A later round (kotRound 2 and up) whose ticket the server does not say
    // it cut to that round prints from the order's own lines of the round
    // (the order is read by orderId), never with the lines of earlier rounds.
    // So does round 1 when the server names another round, or says none while
    // the order (read by orderId) has later rounds; else the server's slips
    // print as they are, also when there is no orderId.
    static QCoro::Task<int> printKotByOrderNumber(QString orderNumber, PosSession session, qint64 kotRound = 0,
                                                  qint64 orderId = 0, PrintQueueCopy copy = PrintQueueCopy::cancel,
                                                  KotSlipsResume resume = {});
    // A ticket's slips, each its own job, from resume.from on; answers the
    // number sent.
    static QCoro::Task<int> sendKotSlips(QList<QByteArray> slips, UsbPrinterConfig config, PrintQueueCopy copy,
                                         KotSlipsResume resume);
    static QCoro::Task<void> openCashDrawer();
    // The receipt of an offline sale, rendered from local templates.
    static QCoro::Task<void> printOfflineReceipt(PosBootstrap bootstrap, PendingOrder order,
                                                PrintQueueCopy copy = PrintQueueCopy::cancel);
    // The kitchen ticket of an offline sale, from its cart snapshot.
    static QCoro::Task<void> printOfflineKot(PosBootstrap bootstrap, PendingOrder order,
                                            PrintQueueCopy copy = PrintQueueCopy::cancel);
    // The server's day-end report slip of that type for dateFrom..dateTo
    // ("yyyy-MM-dd", each left out when empty). The request carries only the
    // bearer and the restaurant and branch headers and stays outside the
    // server client's rate limiting.
    static QCoro::Task<void> printThermalReport(QString dateFrom, QString dateTo, QString serverUrl,
                                                PosSession session, QString reportType);
    // Never fail.
    static QCoro::Task<PrinterHealth> probe(bool allowBluetoothScan = false);
    static QCoro::Task<void> warmUp();
    static QCoro::Task<PrinterPaperSensor> readPaperSensor(UsbPrinterConfig config);
    static QCoro::Task<void> stopBluetoothScan();

    static QCoro::Task<QList<UsbPrinterDevice>> listUsbPrinters();
    static QCoro::Task<QList<ThermalPrinterDescriptor>> fetchPrinters(ThermalPrinterDescriptor::Type type,
                                                                      std::chrono::milliseconds timeout = std::chrono::seconds(4));

    static QCoro::Task<void> dispatchPrintBytes(QByteArray bytes, UsbPrinterConfig config,
                                                PrintQueueCopy copy = PrintQueueCopy::cancel);
    // Up to three tries, 350 ms and 700 ms apart, none after a paper or cover
    // failure nor after a print queue's answer (it took or refused the job).
    static QCoro::Task<void> dispatchOfflineBytes(QByteArray bytes, UsbPrinterConfig config,
                                                  PrintQueueCopy copy = PrintQueueCopy::cancel);

    // Printer setup (printer_discovery.cpp): nearby Bluetooth LE printers, the
    // scan ending 3 s after the first one is seen, else at the limit; and
    // "hasBuiltInPrinter" / "name" of a terminal with a printer of its own.
    static QCoro::Task<QList<UsbPrinterDevice>> listBluetoothPrinters(
        std::chrono::milliseconds limit = std::chrono::seconds(12));
    static QCoro::Task<QVariantMap> builtInDeviceInfo();
    // The test page (printer_test_page.cpp); printer trouble comes back as the
    // answered health, never as a failure.
    static QCoro::Task<PrinterHealth> printTestPage(std::optional<QString> branchName,
                                                    std::optional<QString> restaurantName,
                                                    std::optional<QString> terminalName);
    // The payment QR's slip as the server lays it out; fails with a readable message.
    static QCoro::Task<void> printPaymentQrSlip(qint64 orderId, QString serverUrl, PosSession session);
    static QCoro::Task<QByteArray> buildPaymentQrBytesFromServer(qint64 orderId, QString serverUrl, PosSession session);

    static PrinterHealth bluetoothPaperHealth(PrinterPaperSensor paper, const UsbPrinterConfig &config);
    static PrinterHealth bluetoothDisconnectedHealth(const UsbPrinterConfig &config);
};
