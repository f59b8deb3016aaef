#include "services/printing/print_job_coordinator.h"

#include "services/offline/fulfilment_policy.h"
#include "services/printing/auto_print_kot_settings.h"

bool PrintJobFailure::kotNotReady() const
{
    return isKotNotReady(error);
}

bool PrintJobFailure::isMissingPrinter() const
{
    return isPrinterMissing(error);
}

QString PrintJobFailure::errorText() const
{
    return printingFailureText(error);
}

PrintJobCoordinator::PrintJobCoordinator(QObject *parent)
    : QObject(parent)
{
}

PrintJobCoordinator::~PrintJobCoordinator() = default;

bool PrintJobCoordinator::kotWanted(qint64 orderId, const QString &orderNumber, const QString &source,
                                    const KotEnqueueOptions &options)
{
    if (orderNumber.trimmed().isEmpty() && orderId <= 0)
        return false;
    // Off means no automatic kitchen ticket at all on this device: its own
    // checkouts and sends print at the device that keeps the switch on.
    if (!AutoPrintKotSettings::enabled())
        return false;
    if (options.cashierCheckout || options.sentHere)
        return true;
    if (options.order) {
        // A held ticket has not gone to the kitchen yet: its send is a round
        // the floor list shows then.
        const QJsonValue inner = options.order->value(QStringLiteral("order"));
        const QJsonObject order = inner.isObject() ? inner.toObject() : *options.order;
        const QString status = order.value(QStringLiteral("status")).toString().trimmed().toLower();
        if (status == u"held" || status == u"parked")
            return false;
        return canAutomaticallyFulfillOrder(*options.order, source);
    }
    return source.trimmed().toLower() != u"pos";
}

bool PrintJobCoordinator::receiptWanted(qint64 orderId, const QString &orderNumber)
{
    return orderId > 0 || !orderNumber.trimmed().isEmpty();
}

void PrintJobCoordinator::completeHandPrinted(PrintJobKind, QString)
{
}
