#include "services/printing/cups_print_queue_channel.h"

#include <QThread>
#include <QVariantMap>

#include <QCoroSignal>

#include <cups/cups.h>

#include <functional>
#include <memory>

#include "services/pos_time_limit.h"
#include "services/printing/windows_printer_queue.h"
#include "utils/pos_errors.h"

namespace {

// What a worker thread hands back: a value or a host failure.
struct CupsOutcome
{
    QVariant value;
    QString errorCode;
    QString errorMessage;
};

QString lastCupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

struct HttpCloser
{
    void operator()(http_t *http) const { httpClose(http); }
};
using HttpConnection = std::unique_ptr<http_t, HttpCloser>;

// Null outcome code when connected.
HttpConnection connectScheduler(CupsOutcome &outcome, const QString &queue)
{
    HttpConnection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000,
                                     nullptr));
    if (!http) {
        outcome.errorCode = QStringLiteral("PRINTER_CONNECT");
        outcome.errorMessage = QStringLiteral("Could not connect to printer \"%1\": the print system (CUPS at %2) "
                                              "is not running or not reachable.")
                                   .arg(queue, QString::fromUtf8(cupsServer()));
    }
    return http;
}

CupsOutcome printRaw(const QString &queue, const QByteArray &bytes)
{
    CupsOutcome outcome;
    const HttpConnection http = connectScheduler(outcome, queue);
    if (!http)
        return outcome;
    const QByteArray name = queue.toUtf8();
    const int jobId = cupsCreateJob(http.get(), name.constData(), "KOVRA POS", 0, nullptr);
    if (jobId < 1) {
        outcome.errorCode = QStringLiteral("PRINT_FAILED");
        outcome.errorMessage = QStringLiteral("queue \"%1\": %2").arg(queue, lastCupsError());
        return outcome;
    }
    const bool written =
        cupsStartDocument(http.get(), name.constData(), jobId, "receipt", CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE
        && cupsWriteRequestData(http.get(), bytes.constData(), static_cast<size_t>(bytes.size()))
            == HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cupsFinishDocument(http.get(), name.constData());
    if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        cupsCancelJob2(http.get(), name.constData(), jobId, 0);
        outcome.errorCode = QStringLiteral("PRINT_FAILED");
        outcome.errorMessage = QStringLiteral("queue \"%1\": %2").arg(queue, lastCupsError());
        return outcome;
    }
    outcome.value = jobId;
    return outcome;
}

CupsOutcome listQueues()
{
    CupsOutcome outcome;
    const HttpConnection http = connectScheduler(outcome, QStringLiteral("(list)"));
    if (!http) {
        outcome.errorMessage = QStringLiteral("The print system (CUPS at %1) is not running or not reachable.")
                                   .arg(QString::fromUtf8(cupsServer()));
        return outcome;
    }
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http.get(), &dests);
    QVariantList queues;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t &dest = dests[i];
        if (dest.instance)
            continue; // an instance shares its queue with the plain destination
        queues.append(QVariantMap{
            {QStringLiteral("name"), QString::fromUtf8(dest.name)},
            {QStringLiteral("uri"),
             QString::fromUtf8(cupsGetOption("device-uri", dest.num_options, dest.options))}});
    }
    cupsFreeDests(count, dests);
    outcome.value = queues;
    return outcome;
}

// Blocking libcups work on a thread of its own, resuming on the caller's.
QCoro::Task<QVariant> onWorkerThread(std::function<CupsOutcome()> work)
{
    const CupsOutcome outcome = co_await posOnWorkerThread<CupsOutcome>(std::move(work));
    if (!outcome.errorCode.isEmpty())
        throw HostChannelCallError(outcome.errorCode, outcome.errorMessage);
    co_return outcome.value;
}

CupsOutcome readStatus(const QString &queue)
{
    CupsOutcome outcome;
    const HttpConnection http = connectScheduler(outcome, queue);
    if (!http)
        return outcome;
    const QByteArray name = queue.toUtf8();
    cups_dest_t *dest = cupsGetNamedDest(http.get(), name.constData(), nullptr);
    QVariantMap status{{QStringLiteral("present"), dest != nullptr},
                       {QStringLiteral("offline"), false},
                       {QStringLiteral("paperOut"), false},
                       {QStringLiteral("physicalUsbChecked"), true}};
    if (dest) {
        const char *state = cupsGetOption("printer-state", dest->num_options, dest->options);
        const QString reasons =
            QString::fromUtf8(cupsGetOption("printer-state-reasons", dest->num_options, dest->options));
        const bool stopped = state && QByteArray(state) == QByteArray::number(IPP_PSTATE_STOPPED);
        status.insert(QStringLiteral("offline"), stopped || reasons.contains(u"offline-report"));
        status.insert(QStringLiteral("paperOut"),
                      reasons.contains(u"media-empty") || reasons.contains(u"media-needed"));
        cupsFreeDests(1, dest);
    }
    outcome.value = status;
    return outcome;
}

} // namespace

QString CupsPrintQueueChannel::name() const
{
    return WindowsPrinterQueue::channelName;
}

void CupsPrintQueueChannel::setCallHandler(CallHandler)
{
    // The print system never calls in.
}

QCoro::Task<QVariant> CupsPrintQueueChannel::invokeMethod(QString method, QVariant argument)
{
    const QVariantMap arguments = argument.toMap();
    const QString queue = arguments.value(QStringLiteral("name")).toString();
    const QByteArray bytes = arguments.value(QStringLiteral("bytes")).toByteArray();
    if (method != u"printRaw" && method != u"getStatus")
        throw HostChannelMissingError(QStringLiteral("No host handler for method %1 on channel %2").arg(method, name()));
    const bool print = method == u"printRaw";
    std::function<CupsOutcome()> work = [print, queue, bytes]() {
        return print ? printRaw(queue, bytes) : readStatus(queue);
    };
    const QVariant answer = co_await onWorkerThread(std::move(work));
    co_return answer;
}

QCoro::Task<QList<ThermalPrinterDescriptor>> CupsPrintQueueChannel::listQueues()
{
    std::function<CupsOutcome()> work = []() { return ::listQueues(); };
    QVariant answer;
    try {
        answer = co_await onWorkerThread(std::move(work));
    } catch (const HostChannelCallError &error) {
        throw PosStateError(error.message());
    }
    QList<ThermalPrinterDescriptor> printers;
    for (const QVariant &entry : answer.toList()) {
        const QVariantMap queue = entry.toMap();
        ThermalPrinterDescriptor printer;
        // The queue name is what jobs and status queries use.
        printer.name = queue.value(QStringLiteral("name")).toString();
        printer.address = queue.value(QStringLiteral("uri")).toString();
        printer.type = ThermalPrinterDescriptor::Type::usb;
        printers.append(printer);
    }
    co_return printers;
}
