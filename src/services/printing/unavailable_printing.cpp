/*
 * Answers the printing interfaces on a device that cannot print. The status service publishes a
 * single unsupported health, and the coordinator first asks whether a requested slip is wanted at
 * all. Unwanted slips finish quietly, so callers see an error only for paper that was really
 * expected; after dispose, requests finish quietly as well.
 */
#include "services/printing/unavailable_printing.h"

#include <QDateTime>
#include <QDebug>

#include "l10n/pos_translation_store.h"
#include "services/printing/pos_channel_print_policy.h"

QString UnavailablePrinterStatusService::unavailableMessage()
{
    return PosTranslationStore::text(QStringLiteral("printingNotAvailable"),
                                     QStringLiteral("Printing is not available on this device."));
}

// The state is published once and nothing is scheduled to check again.
QCoro::Task<void> UnavailablePrinterStatusService::startChecking()
{
    qInfo().noquote() << "[PRINT] no printer support in this build; printer status stays unsupported";
    PrinterHealth health;
    health.state = PrinterHealthState::unsupported;
    health.message = unavailableMessage();
    health.checkedAt = QDateTime::currentDateTimeUtc();
    setHealth(health);
    co_return;
}

// All three arguments are ignored, so no health signal, server address or session is taken up
// here.
void UnavailablePrintJobCoordinator::attach(PrinterStatusService *, ServerUrlSource, SessionSource)
{
    // No stored job can be printed here; they stay in their table untouched.
    attached = true;
}

void UnavailablePrintJobCoordinator::onHealthChanged(const PrinterHealth &)
{
}

QCoro::Task<void> UnavailablePrintJobCoordinator::enqueueKot(qint64 orderId, QString orderNumber,
                                                             QString source, KotEnqueueOptions options)
{
    // The disposed test comes first, so kotWanted is not consulted after dispose.
    if (disposed || !kotWanted(orderId, orderNumber, source, options))
        co_return;
    qWarning().noquote() << "[PRINT] kitchen ticket not printed (printing not available):" << orderNumber;
    // Thrown inside a coroutine, the error reaches the caller when it awaits the task.
    throw PrintingUnavailableError(UnavailablePrinterStatusService::unavailableMessage());
}

QCoro::Task<void> UnavailablePrintJobCoordinator::enqueueReceipt(qint64 orderId, QString orderNumber)
{
    // The policy is asked before the disposed flag, so this skip is logged even after dispose.
    if (PosChannelPrintPolicy::resolve().printsNothing()) {
        qInfo().noquote() << "[PRINT] skip receipt — customer and counter receipts are off for POS";
        co_return;
    }
    if (disposed || !receiptWanted(orderId, orderNumber))
        co_return;
    qWarning().noquote() << "[PRINT] receipt not printed (printing not available):" << orderNumber;
    throw PrintingUnavailableError(UnavailablePrinterStatusService::unavailableMessage());
}

QCoro::Task<void> UnavailablePrintJobCoordinator::warmPrinter()
{
    qInfo().noquote() << "[PRINT] no printer to warm up (printing not available)";
    co_return;
}

void UnavailablePrintJobCoordinator::dispose()
{
    disposed = true;
}
