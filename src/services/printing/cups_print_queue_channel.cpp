#include "services/printing/cups_print_queue_channel.h"

#include <QThread>
#include <QVariantMap>

#include <QCoroSignal>

#include <cups/cups.h>

#include <memory>

#include "services/pos_time_limit.h"
#include "services/printing/windows_printer_queue.h"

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
    auto outcome = std::make_shared<CupsOutcome>();
    const bool print = method == u"printRaw";
    std::unique_ptr<QThread> worker(QThread::create([outcome, print, queue, bytes]() {
        *outcome = print ? printRaw(queue, bytes) : readStatus(queue);
    }));
    // Resumes on this thread: the end of the worker reaches us queued.
    const auto done = std::make_shared<PosTimeLimitSignal>();
    QObject::connect(worker.get(), &QThread::finished, done.get(), &PosTimeLimitSignal::settle, Qt::QueuedConnection);
    worker->start();
    if (!done->settled)
        co_await qCoro(done.get(), &PosTimeLimitSignal::finished);
    worker->wait();
    if (!outcome->errorCode.isEmpty())
        throw HostChannelCallError(outcome->errorCode, outcome->errorMessage);
    co_return outcome->value;
}
