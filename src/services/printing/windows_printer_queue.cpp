#include "services/printing/windows_printer_queue.h"

#include <QVariantMap>

#include "services/printing/cups_print_queue_channel.h"
#include "services/printing/print_serial_chain.h"
#include "services/speech/host_method_channel.h"
#include "utils/pos_errors.h"

namespace {

std::shared_ptr<HostMethodChannel> &channelSlot()
{
    static std::shared_ptr<HostMethodChannel> slot;
    return slot;
}

PrintSerialChain &printChain()
{
    static PrintSerialChain chain;
    return chain;
}

QString codeOrMessage(const HostChannelCallError &error)
{
    return error.message().isEmpty() ? error.code() : error.message();
}

PrintQueueRefusal refusalOf(const HostChannelCallError &error)
{
    if (error.code() == u"PRINTER_CONNECT")
        return PrintQueueRefusal::unreachable;
    const QString why = error.details().toString();
    if (why == u"missing")
        return PrintQueueRefusal::missing;
    if (why == u"paused")
        return PrintQueueRefusal::paused;
    if (why == u"rejecting")
        return PrintQueueRefusal::rejecting;
    return PrintQueueRefusal::refused;
}

QCoro::Task<void> printRaw(std::shared_ptr<HostMethodChannel> channel, QString queueName, QByteArray bytes)
{
    QVariant answer;
    try {
        const QVariantMap arguments{{QStringLiteral("name"), queueName}, {QStringLiteral("bytes"), bytes}};
        const QString method = QStringLiteral("printRaw");
        answer = co_await channel->invokeMethod(method, arguments);
    } catch (const HostChannelCallError &error) {
        // Nothing reached the printer: not a write failure, so the job is
        // sent again once the queue takes jobs.
        if (error.code() == u"PRINTER_CONNECT" || error.code() == u"PRINTER_REFUSED")
            throw PrintQueueRefusedError(codeOrMessage(error), refusalOf(error));
        throw PosStateError(QStringLiteral("printer write failed: ") + codeOrMessage(error));
    }
    bool isNumber = false;
    const qlonglong jobId = answer.toLongLong(&isNumber);
    if (!answer.isValid() || answer.isNull() || !isNumber || jobId < 1)
        throw PosStateError(QStringLiteral("printer write failed: Windows returned no print job."));
}

} // namespace

std::shared_ptr<HostMethodChannel> WindowsPrinterQueue::channel()
{
    std::shared_ptr<HostMethodChannel> &slot = channelSlot();
    if (!slot)
        slot = std::make_shared<CupsPrintQueueChannel>();
    return slot;
}

void WindowsPrinterQueue::setChannel(std::shared_ptr<HostMethodChannel> channel)
{
    channelSlot() = std::move(channel);
}

QCoro::Task<void> WindowsPrinterQueue::send(QString queueName, QByteArray bytes)
{
    const std::shared_ptr<HostMethodChannel> host = channel();
    std::function<QCoro::Task<void>()> job = [host, queueName, bytes]() { return printRaw(host, queueName, bytes); };
    co_await printChain().run<void>(std::move(job));
}

QCoro::Task<WindowsPrinterQueue::Status> WindowsPrinterQueue::lookup(QString queueName)
{
    const std::shared_ptr<HostMethodChannel> host = channel();
    const QVariantMap arguments{{QStringLiteral("name"), queueName}};
    const QString method = QStringLiteral("getStatus");
    const QVariant answer = co_await host->invokeMethod(method, arguments);
    const QVariantMap map = answer.toMap();
    const auto isBool = [&map](const char *key) {
        return map.value(QLatin1String(key)).metaType().id() == QMetaType::Bool;
    };
    if (answer.isNull() || !isBool("present") || !isBool("offline") || !isBool("paperOut"))
        throw PosStateError(QStringLiteral("Windows did not return a valid printer status."));
    Status status;
    status.present = map.value(QStringLiteral("present")).toBool();
    status.offline = map.value(QStringLiteral("offline")).toBool();
    status.paperOut = map.value(QStringLiteral("paperOut")).toBool();
    status.paused = isBool("paused") && map.value(QStringLiteral("paused")).toBool();
    status.rejecting = isBool("rejecting") && map.value(QStringLiteral("rejecting")).toBool();
    const QVariant checked = map.value(QStringLiteral("physicalUsbChecked"));
    if (status.present && !(checked.metaType().id() == QMetaType::Bool && checked.toBool())) {
        throw PosStateError(QStringLiteral("Printer connection is not verified. Fully close and restart the POS to "
                                           "load the USB connection check."));
    }
    co_return status;
}
