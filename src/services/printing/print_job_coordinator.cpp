#include "services/printing/print_job_coordinator.h"

#include "services/offline/fulfilment_policy.h"
#include "services/printing/auto_print_kot_settings.h"
#include "utils/json_utils.h"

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
    if (options.cashierCheckout || options.sentHere)
        return true;
    if (!AutoPrintKotSettings::enabled())
        return false;
    // Another register's sale, a waiter's round or a synced offline sale:
    // the device that made it printed it already.
    if (options.order)
        return !madeByOurDevice(*options.order, source) && canAutomaticallyFulfillOrder(*options.order, source);
    return !madeByOurDevice(QJsonObject(), source);
}

bool PrintJobCoordinator::madeByOurDevice(const QJsonObject &envelope, const QString &source)
{
    const QJsonValue inner = envelope.value(QStringLiteral("order"));
    const QJsonObject order = inner.isObject() ? inner.toObject() : envelope;
    QString channel = source;
    for (const char *key : {"source", "order_source", "channel"}) {
        const QString text = json::textFormOr(order.value(QLatin1String(key))).trimmed();
        if (!text.isEmpty()) {
            channel = text;
            break;
        }
    }
    channel = channel.trimmed().toLower();
    return channel == u"pos" || channel == u"captain" || channel == u"waiter";
}

bool PrintJobCoordinator::receiptWanted(qint64 orderId, const QString &orderNumber)
{
    return orderId > 0 || !orderNumber.trimmed().isEmpty();
}

void PrintJobCoordinator::completeHandPrinted(PrintJobKind, QString)
{
}
