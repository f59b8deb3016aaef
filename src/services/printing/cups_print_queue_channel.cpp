#include "services/printing/cups_print_queue_channel.h"

#include <QThread>
#include <QVariantMap>

#include <QCoroSignal>

#include <cups/cups.h>

#include <algorithm>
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

const char *jobStateName(int state)
{
    switch (state) {
    case IPP_JSTATE_PENDING:
        return "pending";
    case IPP_JSTATE_HELD:
        return "held";
    case IPP_JSTATE_PROCESSING:
        return "processing";
    case IPP_JSTATE_STOPPED:
        return "stopped";
    case IPP_JSTATE_CANCELED:
        return "canceled";
    case IPP_JSTATE_ABORTED:
        return "aborted";
    case IPP_JSTATE_COMPLETED:
        return "completed";
    }
    return "unknown";
}

// "missing" when the scheduler no longer knows the job (its queue was
// deleted): it never printed.
QVariantMap readJobState(http_t *http, int jobId)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char *const wanted[] = {"job-state", "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t *response = cupsDoRequest(http, request, "/");
    QVariantMap answer{{QStringLiteral("state"), QStringLiteral("missing")}};
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        if (ipp_attribute_t *state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            answer.insert(QStringLiteral("state"), QString::fromLatin1(jobStateName(ippGetInteger(state, 0))));
        if (ipp_attribute_t *message = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT))
            answer.insert(QStringLiteral("message"), QString::fromUtf8(ippGetString(message, 0, nullptr)));
    } else if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        answer.insert(QStringLiteral("state"), QStringLiteral("unknown"));
        answer.insert(QStringLiteral("message"), lastCupsError());
    }
    ippDelete(response);
    return answer;
}

CupsOutcome jobState(const QString &queue, int jobId)
{
    CupsOutcome outcome;
    const HttpConnection http = connectScheduler(outcome, queue);
    if (http)
        outcome.value = readJobState(http.get(), jobId);
    return outcome;
}

// Takes a job back from the scheduler: "completed" when it printed first,
// else "canceled" (also a job already dropped or gone).
CupsOutcome withdrawJob(const QString &queue, int jobId)
{
    CupsOutcome outcome;
    const HttpConnection http = connectScheduler(outcome, queue);
    if (!http)
        return outcome;
    const QString before = readJobState(http.get(), jobId).value(QStringLiteral("state")).toString();
    if (before == u"completed" || before == u"canceled" || before == u"aborted" || before == u"missing") {
        outcome.value = before == u"completed" ? before : QStringLiteral("canceled");
        return outcome;
    }
    const QByteArray name = queue.toUtf8();
    const bool cancelled = cupsCancelJob2(http.get(), name.constData(), jobId, 0) == IPP_STATUS_OK;
    // It may have finished meanwhile; what the scheduler says now decides.
    const QString after = readJobState(http.get(), jobId).value(QStringLiteral("state")).toString();
    if (after == u"completed") {
        outcome.value = after;
    } else if (cancelled || after == u"canceled" || after == u"aborted" || after == u"missing") {
        outcome.value = QStringLiteral("canceled");
    } else {
        outcome.errorCode = QStringLiteral("PRINT_FAILED");
        outcome.errorMessage = QStringLiteral("job %1 of queue \"%2\" could not be cancelled: %3")
                                   .arg(QString::number(jobId), queue, lastCupsError());
    }
    return outcome;
}

// A job its queue is still trying to hand to the printer this long after it
// came: the printer does not answer (a ticket is taken in a moment).
constexpr qint64 unansweredAfterS = 3;

// Jobs the queue keeps from the paper: held or stopped, waiting or printing
// for longer than a ticket takes, or waiting a while for a printer the queue
// cannot reach (`connecting`).
int heldJobs(http_t *http, const QByteArray &queue, qint64 stuckAfterMs, bool connecting)
{
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, queue.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    const time_t now = time(nullptr);
    // The scheduler counts whole seconds: a job that waited the full limit
    // may read up to a second younger.
    qint64 stuckAfterS = std::max<qint64>(1, (stuckAfterMs - 1000 + 999) / 1000);
    if (connecting)
        stuckAfterS = std::min(stuckAfterS, unansweredAfterS);
    int held = 0;
    for (int i = 0; i < count; ++i) {
        const cups_job_t &job = jobs[i];
        const bool stuck = job.state == IPP_JSTATE_HELD || job.state == IPP_JSTATE_STOPPED
            || qint64(now - job.creation_time) >= stuckAfterS;
        held += stuck ? 1 : 0;
    }
    cupsFreeJobs(count, jobs);
    return held;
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

CupsOutcome readStatus(const QString &queue, qint64 stuckAfterMs)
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
        const bool connecting = reasons.contains(u"connecting-to-device");
        status.insert(QStringLiteral("heldJobs"), heldJobs(http.get(), name, stuckAfterMs, connecting));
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
    const int jobId = arguments.value(QStringLiteral("job")).toInt();
    // A job waiting or printing this long counts as held; a minute by default.
    const qint64 stuckAfterMs = arguments.value(QStringLiteral("stuckAfterMs"), 60000).toLongLong();
    std::function<CupsOutcome()> work;
    if (method == u"printRaw")
        work = [queue, bytes]() { return printRaw(queue, bytes); };
    else if (method == u"getStatus")
        work = [queue, stuckAfterMs]() { return readStatus(queue, stuckAfterMs); };
    else if (method == u"jobState")
        work = [queue, jobId]() { return jobState(queue, jobId); };
    else if (method == u"withdrawJob")
        work = [queue, jobId]() { return withdrawJob(queue, jobId); };
    else
        throw HostChannelMissingError(QStringLiteral("No host handler for method %1 on channel %2").arg(method, name()));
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
