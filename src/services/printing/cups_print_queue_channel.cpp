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
    QString errorDetails;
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

// How a queue stands for new jobs: held (stopped) or refused.
struct QueueIntake
{
    bool paused = false;
    bool rejecting = false;
};

QueueIntake intakeOf(const cups_dest_t &dest)
{
    const char *state = cupsGetOption("printer-state", dest.num_options, dest.options);
    const char *accepting = cupsGetOption("printer-is-accepting-jobs", dest.num_options, dest.options);
    return {state && QByteArray(state) == QByteArray::number(IPP_PSTATE_STOPPED),
            accepting && QByteArray(accepting) == "false"};
}

// Nothing reached the paper: the queue keeps the job out, so it can be sent
// again once the queue takes jobs.
void refuse(CupsOutcome &outcome, const char *why, const QString &message)
{
    outcome.errorCode = QStringLiteral("PRINTER_REFUSED");
    outcome.errorMessage = message;
    outcome.errorDetails = QString::fromLatin1(why);
}

CupsOutcome printRaw(const QString &queue, const QByteArray &bytes)
{
    CupsOutcome outcome;
    const HttpConnection http = connectScheduler(outcome, queue);
    if (!http)
        return outcome;
    const QByteArray name = queue.toUtf8();
    // A stopped queue would take the job and hold it unseen (and lose it
    // with the queue): the job stays with the register instead.
    cups_dest_t *dest = cupsGetNamedDest(http.get(), name.constData(), nullptr);
    if (!dest) {
        refuse(outcome, "missing",
               QStringLiteral("Printer queue \"%1\" was not found in the print system.").arg(queue));
        return outcome;
    }
    const QueueIntake intake = intakeOf(*dest);
    cupsFreeDests(1, dest);
    if (intake.rejecting) {
        refuse(outcome, "rejecting",
               QString::fromUtf8("Printer queue \"%1\" is not accepting jobs \u2014 let it accept jobs in "
                                 "system printer settings.")
                   .arg(queue));
        return outcome;
    }
    if (intake.paused) {
        refuse(outcome, "paused",
               QString::fromUtf8("Printer queue \"%1\" is paused \u2014 resume it in system printer settings.").arg(queue));
        return outcome;
    }
    const int jobId = cupsCreateJob(http.get(), name.constData(), "KOVRA POS", 0, nullptr);
    if (jobId < 1) {
        refuse(outcome, "refused",
               QStringLiteral("Printer queue \"%1\" refused the job: %2").arg(queue, lastCupsError()));
        return outcome;
    }
    const bool written =
        cupsStartDocument(http.get(), name.constData(), jobId, "receipt", CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE
        && cupsWriteRequestData(http.get(), bytes.constData(), static_cast<size_t>(bytes.size()))
            == HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cupsFinishDocument(http.get(), name.constData());
    if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const QString why = lastCupsError();
        // Cancelled, the job never printed; a job the scheduler no longer
        // lets go of may have.
        const bool cancelled = cupsCancelJob2(http.get(), name.constData(), jobId, 0) == IPP_STATUS_OK;
        if (cancelled) {
            refuse(outcome, "refused", QStringLiteral("Printer queue \"%1\" refused the job: %2").arg(queue, why));
        } else {
            outcome.errorCode = QStringLiteral("PRINT_FAILED");
            outcome.errorMessage = QStringLiteral("job %1 of queue \"%2\" could not be finished or cancelled: %3")
                                       .arg(QString::number(jobId), queue, why);
        }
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
        throw HostChannelCallError(outcome.errorCode, outcome.errorMessage, outcome.errorDetails);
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
        const QString reasons =
            QString::fromUtf8(cupsGetOption("printer-state-reasons", dest->num_options, dest->options));
        status.insert(QStringLiteral("offline"), reasons.contains(u"offline-report"));
        status.insert(QStringLiteral("paperOut"),
                      reasons.contains(u"media-empty") || reasons.contains(u"media-needed"));
        const QueueIntake intake = intakeOf(*dest);
        status.insert(QStringLiteral("paused"), intake.paused);
        status.insert(QStringLiteral("rejecting"), intake.rejecting);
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
