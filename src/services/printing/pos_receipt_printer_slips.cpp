/*
 * Turns two kinds of print request, an offline kitchen ticket and a server report, into printer
 * bytes and hands them to the dispatch methods of the printer class. Both paths load the saved
 * printer first, then produce the bytes, refuse an empty result and only then dispatch. The ticket
 * is built on the device from the bootstrap and the pending order, while the report is fetched
 * over HTTP and laid out here. Failures raised here leave as PosStateError, so a caller must be
 * ready for a throw from the awaited task.
 */
#include "services/printing/pos_receipt_printer_io.h"

#include <QDebug>
#include <QUrlQuery>

#include "services/pos_api.h"
#include "services/printing/offline_kot_builder.h"
#include "services/printing/print_object_executor.h"
#include "services/printing/report_slip_layout.h"
#include "utils/pos_errors.h"
#include "utils/thermal_printer_messages.h"

namespace {

const QString nothingToPrint = QStringLiteral("Report has no printable content.");

// Reads the storage anew on each call and returns a copy, which the calling coroutine keeps in its
// own frame while it is suspended.
UsbPrinterConfig savedPrinterOrThrow()
{
    std::optional<UsbPrinterConfig> config = UsbPrinterStorage::load();
    if (!config)
        throw PosStateError(thermalPrinterMissingMessage());
    return *config;
}

PosHttpRequest reportRequest(const QString &serverUrl, const PosSession &session, const QString &type,
                             const QString &dateFrom, const QString &dateTo)
{
    QString base = serverUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl url(base + QStringLiteral("/api/v1/pos/reports/thermal-print"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("type"), type);
    // An empty date is left out of the query altogether, not sent as a blank value.
    if (!dateFrom.isEmpty())
        query.addQueryItem(QStringLiteral("date_from"), dateFrom);
    if (!dateTo.isEmpty())
        query.addQueryItem(QStringLiteral("date_to"), dateTo);
    url.setQuery(query);
    PosHttpRequest request;
    request.url = url;
    request.headers = {{"Accept", "application/json"},
                       {"Authorization", "Bearer " + session.token.toUtf8()},
                       {"X-Restaurant-Id", QByteArray::number(session.restaurantId)},
                       {"X-Branch-Id", QByteArray::number(session.branchId)}};
    return request;
}

// Statuses that mean "not under this name": the next name is tried.
bool triesNextName(int status)
{
    return status == 400 || status == 404 || status == 405 || status == 422;
}

// Asks for the report under each candidate name in turn; the first 200 reply ends the search, even
// when its content then proves unprintable. The parameters are taken by value because they must
// outlive each suspension.
QCoro::Task<QByteArray> reportBytesFromServer(QString dateFrom, QString dateTo, QString serverUrl,
                                              PosSession session, QString reportType)
{
    const PosApi api;
    const PosApiTransport net = api.transport();
    const QStringList attempts = report_slip::typeAttempts(reportType);
    QString lastFailure;
    for (const QString &type : attempts) {
        PosHttpRequest request = reportRequest(serverUrl, session, type, dateFrom, dateTo);
        const PosHttpReply reply = co_await net.send(std::move(request));
        if (reply.status != 200) {
            lastFailure = report_slip::errorMessage(reply.body, reply.header("content-type"), reply.status);
            // Any other status, such as 401 or 500, would not be cured by another name, so it ends
            // the loop at once.
            if (!triesNextName(reply.status))
                throw PosStateError(lastFailure);
            continue;
        }
        const std::optional<QJsonObject> map = report_slip::replyMap(reply.body, reply.header("content-type"));
        const QJsonObject document = report_slip::reportDocument(map);
        QJsonArray commands = PrintObjectExecutor::commandsFromPayload(document);
        // Tests the type the caller asked for, not the name that got the reply, as that may be an
        // alternative. Commands in the payload win; the slip is composed from the document only
        // when there are none.
        if (commands.isEmpty() && (reportType == u"staff" || reportType == u"voids"))
            commands = report_slip::slipCommandsForReport(document, reportType);
        if (commands.isEmpty())
            throw PosStateError(nothingToPrint);
        // Built before the layout, which needs the line width from this document's typography.
        const PrintObjectExecutor executor = PrintObjectExecutor::fromPayload(document);
        PrintLines laidOut =
            report_slip::layOutReportItemNames(document, commands, executor.typography().lineWidth());
        QByteArray bytes = co_await executor.buildBytes(std::move(laidOut));
        co_return bytes;
    }
    // Reached when no name was accepted: with replies 404 then 422, the staff see the message of
    // the 422.
    throw PosStateError(lastFailure);
}

} // namespace

QCoro::Task<void> PosReceiptPrinterIo::printOfflineKot(PosBootstrap bootstrap, PendingOrder order,
                                                       PrintQueueCopy copy)
{
    // Loaded before the request, so a device without a printer fails without asking the server.
    const UsbPrinterConfig config = savedPrinterOrThrow();
    const QByteArray bytes = OfflineKotBuilder::buildBytes(bootstrap, order);
    if (bytes.isEmpty())
        throw PosStateError(QString::fromLatin1(OfflineKotBuilder::noItemsMessage));
    co_await dispatchOfflineBytes(bytes, config, copy);
}

QCoro::Task<void> PosReceiptPrinterIo::printThermalReport(QString dateFrom, QString dateTo, QString serverUrl,
                                                          PosSession session, QString reportType)
{
    const UsbPrinterConfig config = savedPrinterOrThrow();
    const QByteArray bytes = co_await reportBytesFromServer(dateFrom, dateTo, serverUrl, session, reportType);
    if (bytes.isEmpty())
        throw PosStateError(nothingToPrint);
    co_await dispatchPrintBytes(bytes, config);
    qInfo().noquote() << QStringLiteral("[PRINT] report %1 %2..%3: %4 bytes").arg(reportType, dateFrom, dateTo)
                             .arg(bytes.size());
}
