/*
 * Stands in for the printer status service and the print queue: calls are stored as counts, lists
 * and journal words, and nothing is printed. Both classes hold the journal as a shared pointer, so
 * giving the same one to each yields a single order of events across them. The enqueue calls store
 * first and then throw if failWith is set, which lets a test see an attempt that failed. The stop
 * and dispose calls store first too, then run the test's onDispose hook.
 */
#include "support/recording_printing.h"

RecordingPrinterStatusService::RecordingPrinterStatusService(RecordingJournal journal, QObject *parent)
    : PrinterStatusService(parent), journal(std::move(journal))
{
}

RecordingPrinterStatusService::~RecordingPrinterStatusService() = default;

void RecordingPrinterStatusService::note(const QString &word)
{
    if (journal)
        journal->append(word);
}

QCoro::Task<void> RecordingPrinterStatusService::recordStart()
{
    // Counted before the base class start() is awaited, so the call counts even if start() does
    // nothing. A start() called directly bypasses this counter.
    ++startCount;
    co_await start();
}

QCoro::Task<void> RecordingPrinterStatusService::startChecking()
{
    ++checkCount;
    note(QStringLiteral("printerStatus.start"));
    co_return;
}

void RecordingPrinterStatusService::stopChecking()
{
    // The count and the word are in place before the hook runs, so the hook already finds this
    // stop recorded.
    ++disposeCount;
    note(QStringLiteral("printerStatus.dispose"));
    if (onDispose)
        onDispose();
}

RecordingPrintJobCoordinator::RecordingPrintJobCoordinator(RecordingJournal journal, QObject *parent)
    : PrintJobCoordinator(parent), journal(std::move(journal))
{
}

RecordingPrintJobCoordinator::~RecordingPrintJobCoordinator() = default;

void RecordingPrintJobCoordinator::note(const QString &word)
{
    if (journal)
        journal->append(word);
}

void RecordingPrintJobCoordinator::attach(PrinterStatusService *status, ServerUrlSource serverUrl,
                                          SessionSource session)
{
    ++attachCount;
    // A borrowed pointer that is not deleted here. The two sources are kept without being called,
    // so a test can call them itself.
    attachedStatus = status;
    serverUrlSource = std::move(serverUrl);
    sessionSource = std::move(session);
    note(QStringLiteral("printJobs.attach"));
}

void RecordingPrintJobCoordinator::onHealthChanged(const PrinterHealth &health)
{
    healths.append(health);
    note(QStringLiteral("printJobs.onHealthChanged"));
}

QCoro::Task<void> RecordingPrintJobCoordinator::enqueueKot(qint64 orderId, QString orderNumber, QString source,
                                                           KotEnqueueOptions options)
{
    note(QStringLiteral("printJobs.enqueueKot"));
    RecordedKot kot;
    kot.orderId = orderId;
    kot.orderNumber = orderNumber;
    kot.source = source;
    kot.cashierCheckout = options.cashierCheckout;
    kot.order = options.order;
    kot.kotRound = options.kotRound;
    kots.append(kot);
    // Thrown inside the coroutine, so the caller meets it when awaiting the task. The ticket is
    // already in kots by then.
    if (failWith)
        throw PosStateError(*failWith);
    co_return;
}

QCoro::Task<void> RecordingPrintJobCoordinator::enqueueReceipt(qint64 orderId, QString orderNumber)
{
    note(QStringLiteral("printJobs.enqueueReceipt"));
    receipts.append(RecordedReceipt{orderId, orderNumber});
    if (failWith)
        throw PosStateError(*failWith);
    co_return;
}

QCoro::Task<void> RecordingPrintJobCoordinator::enqueueReceiptOpeningDrawer(qint64 orderId, QString orderNumber)
{
    note(QStringLiteral("printJobs.enqueueReceiptOpeningDrawer"));
    receipts.append(RecordedReceipt{orderId, orderNumber, true});
    if (failWith)
        throw PosStateError(*failWith);
    co_return;
}

QCoro::Task<void> RecordingPrintJobCoordinator::enqueuePaidReceipt(qint64 orderId, QString orderNumber, bool openDrawer)
{
    // Uses the same two words as the plain receipt calls, so the journal cannot tell a paid
    // receipt from a bill. The paid flag in receipts does.
    note(openDrawer ? QStringLiteral("printJobs.enqueueReceiptOpeningDrawer") : QStringLiteral("printJobs.enqueueReceipt"));
    receipts.append(RecordedReceipt{orderId, orderNumber, openDrawer, true});
    if (failWith)
        throw PosStateError(*failWith);
    co_return;
}

QCoro::Task<void> RecordingPrintJobCoordinator::warmPrinter()
{
    ++warmCount;
    note(QStringLiteral("printJobs.warmPrinter"));
    co_return;
}

void RecordingPrintJobCoordinator::dispose()
{
    ++disposeCount;
    note(QStringLiteral("printJobs.dispose"));
    if (onDispose)
        onDispose();
}

QCoro::Task<void> RecordingPrinterStatusService::refresh(bool allowBluetoothScan)
{
    // Stores the flag and does no check: no health is published and the journal gets no word.
    refreshes.append(allowBluetoothScan);
    co_return;
}

void RecordingPrintJobCoordinator::completeHandPrinted(PrintJobKind kind, QString orderNumber)
{
    // Passes 0 as the id so that handPrinted and handPrintedIds grow together and the same index
    // means the same job in both.
    completeHandPrinted(kind, std::move(orderNumber), 0);
}

void RecordingPrintJobCoordinator::completeHandPrinted(PrintJobKind kind, QString orderNumber, qint64 orderId)
{
    // Any kind other than kot is written as a receipt.
    handPrinted.append((kind == PrintJobKind::kot ? QStringLiteral("kot ") : QStringLiteral("receipt ")) + orderNumber);
    handPrintedIds.append(orderId);
}

void RecordingPrintJobCoordinator::markKitchenTicketSent(qint64 orderId, QString orderNumber)
{
    // Order 12 with number K7 becomes "12 K7".
    ticketsSent.append(QString::number(orderId) + u' ' + orderNumber);
}

QCoro::Task<void> RecordingPrintJobCoordinator::keepFailedOfflineKot(QString localUuid, QString,
                                                                     std::exception_ptr error)
{
    // The exception is flattened to its text by printingFailureText, and the local number is
    // dropped, so tests match on the uuid and that text.
    keptOfflineKots.append(localUuid + u' ' + printingFailureText(error));
    co_return;
}

QCoro::Task<void> RecordingPrintJobCoordinator::keepFailedOfflineReceipt(QString localUuid, QString,
                                                                         std::exception_ptr error)
{
    keptOfflineReceipts.append(localUuid + u' ' + printingFailureText(error));
    co_return;
}
