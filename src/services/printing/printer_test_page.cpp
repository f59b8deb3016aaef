/*
 * Prints a short test slip and reports the printer's health around it, and fetches a payment QR
 * slip from the server to print it. printTestPage checks the printer, builds the slip, sends it,
 * waits a moment and checks again, so the health it returns tells what the attempt did to the
 * printer. Its checks go through replaceable hooks shared by the whole process. The QR slip takes
 * its bytes from print commands in the server's JSON instead of the local builder; both slips
 * leave through dispatchPrintBytes with the saved or checked printer configuration.
 */
#include "services/printing/printer_test_page.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoroNetworkReply>
#include <QCoroTimer>

#include "services/pos_api.h"
#include "services/printing/esc_pos_builder.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/print_object_executor.h"
#include "utils/pos_errors.h"
#include "utils/thermal_printer_messages.h"

namespace {

// Built on first use, so the start-up order of other static objects does not matter; setHooks and
// the checks work on this one instance.
TestPageHooks &installedHooks()
{
    static TestPageHooks hooks;
    return hooks;
}

QCoro::Task<PrinterHealth> check(bool allowBluetoothScan)
{
    // A copy, so that a setHooks call while the probe is suspended cannot destroy the function
    // object whose coroutine is still running.
    const TestPageHooks hooks = installedHooks();
    if (hooks.probe) {
        PrinterHealth health = co_await hooks.probe(allowBluetoothScan);
        co_return health;
    }
    PrinterHealth health = co_await PosReceiptPrinterIo::probe(allowBluetoothScan);
    co_return health;
}

// A missing value and one of spaces are treated alike: the prefix goes out together with a value
// or not at all, so no bare "Terminal: " is printed.
void addLine(EscPosBuilder &builder, const QString &prefix, const std::optional<QString> &value)
{
    const QString trimmed = value ? value->trimmed() : QString();
    if (!trimmed.isEmpty())
        builder.text(prefix + trimmed);
}

// Replaces the message, time and test-print flag only; state, issues, configuration and device
// stay as the given check found them.
PrinterHealth stamped(PrinterHealth health, QString message, bool testPrint)
{
    health.message = std::move(message);
    health.checkedAt = QDateTime::currentDateTimeUtc();
    health.testPrint = testPrint;
    return health;
}

} // namespace

void printer_test_page::setHooks(TestPageHooks hooks)
{
    installedHooks() = std::move(hooks);
}

TestPageHooks printer_test_page::hooks()
{
    return installedHooks();
}

QByteArray printer_test_page::buildBytes(const std::optional<QString> &branchName, const QString &printerName,
                                         const std::optional<QString> &restaurantName,
                                         const std::optional<QString> &terminalName, const QDateTime &localTime)
{
    EscPosBuilder builder(ReceiptTypography(QStringLiteral("80mm"), QStringLiteral("normal")), false);
    builder.initialize();
    builder.alignCenter();
    builder.applyBlockStyle(QStringLiteral("title"));
    builder.text(QStringLiteral("TEST PRINT"));
    // Ends the title style before the body, which would otherwise print in it too.
    builder.clearBlockStyle(QStringLiteral("title"));
    builder.feed(1);
    builder.alignLeft();
    addLine(builder, QString(), restaurantName);
    addLine(builder, QString(), branchName);
    addLine(builder, QStringLiteral("Terminal: "), terminalName);
    builder.text(QStringLiteral("Printer: ") + printerName);
    builder.text(localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    builder.feed(1);
    builder.alignCenter();
    builder.text(QStringLiteral("If you can read this,"));
    builder.text(QStringLiteral("the POS printer is working."));
    // Moves the last text past the cutter, which sits beyond the print head, before the cut.
    builder.feed(3);
    builder.cut();
    return builder.build();
}

QString printer_test_page::printerNameOf(const PrinterHealth &health)
{
    if (health.device && !health.device->name.trimmed().isEmpty())
        return health.device->name.trimmed();
    if (health.config && !health.config->name.trimmed().isEmpty())
        return health.config->name.trimmed();
    return QStringLiteral("Receipt printer");
}

// Returns the first check unchanged when there is no printer to try. After an attempt, the
// testPrint flag tells whether the dispatch went through, and the message tells how the printer
// stood afterwards.
QCoro::Task<PrinterHealth> PosReceiptPrinterIo::printTestPage(std::optional<QString> branchName,
                                                             std::optional<QString> restaurantName,
                                                             std::optional<QString> terminalName)
{
    const PrinterHealth first = co_await check(true);
    std::optional<UsbPrinterConfig> config = first.config;
    if (!config)
        config = UsbPrinterStorage::load();
    if (!config)
        co_return first;
    // A printer that wants attention still counts as reachable; any other state ends here unless
    // it is a network printer with a host.
    const bool reachable = first.state == PrinterHealthState::ready || first.state == PrinterHealthState::attention;
    // A network printer is worth a try even when the check could not reach it.
    const bool networkHost = config->connection == PosPrinterConnection::network && !config->trimmedHost().isEmpty();
    if (!reachable && !networkHost)
        co_return first;

    const QByteArray bytes = printer_test_page::buildBytes(branchName, printer_test_page::printerNameOf(first),
                                                           restaurantName, terminalName,
                                                           QDateTime::currentDateTime());
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and the failure path has to wait and check again.
    std::exception_ptr failure;
    try {
        co_await dispatchPrintBytes(bytes, *config);
    } catch (...) {
        failure = std::current_exception();
    }

    const TestPageHooks hooks = installedHooks();
    if (!failure) {
        co_await QCoro::sleepFor(hooks.settleAfterPrint);
        const PrinterHealth after = co_await check(false);
        if (!after.hasIssue())
            co_return stamped(after, QStringLiteral("Test print sent"), true);
        const QString message = after.message.value_or(QString()).trimmed();
        // "Ready" would contradict the issue just found, so it gets the general sentence. A
        // message "Paper out" gives "Test print was queued, but Paper out".
        const QString why = (message.isEmpty() || message == u"Ready")
            ? QStringLiteral("Test print was queued, but the printer is not ready.")
            : QStringLiteral("Test print was queued, but ") + message;
        co_return stamped(after, why, true);
    }

    const QString errorText = printingFailureText(failure);
    // The issues are read from the error's text, to fall back on when the second check has nothing
    // better to offer.
    const QStringList derived = PrinterHealth::issuesFromErrorMessage(errorText);
    const QString derivedMessage = PrinterHealth::messageForIssues(derived, errorText);
    co_await QCoro::sleepFor(hooks.settleAfterFailure);
    std::optional<PrinterHealth> after;
    // A check that throws leaves no second health, so the answer is built from the print error
    // instead of losing it.
    try {
        after = co_await check(false);
    } catch (...) {
        after.reset();
    }
    // An issue the printer itself reports goes before the one read from the error text, which only
    // fills a missing issue list or message.
    if (after && after->hasIssue()) {
        PrinterHealth answer = *after;
        if (answer.issues.isEmpty())
            answer.issues = derived;
        co_return stamped(answer, after->message.value_or(derivedMessage), false);
    }
    // The check failed or found nothing wrong, yet the slip did not go out: the answer is still an
    // error.
    PrinterHealth failed;
    failed.state = PrinterHealthState::error;
    failed.config = config;
    failed.device = first.device;
    failed.issues = derived;
    co_return stamped(failed, derivedMessage, false);
}

namespace {

// Slashes at the end of the address go first, so one slash joins the parts; order 42 ends in
// /orders/42/payment/qr/print.
QString paymentSlipUrl(const QString &serverUrl, qint64 orderId)
{
    QString base = serverUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/api/v1/pos/orders/") + QString::number(orderId) + QStringLiteral("/payment/qr/print");
}

} // namespace

QCoro::Task<QByteArray> PosReceiptPrinterIo::buildPaymentQrBytesFromServer(qint64 orderId, QString serverUrl,
                                                                          PosSession session)
{
    QNetworkRequest request{QUrl(paymentSlipUrl(serverUrl, orderId))};
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Authorization", "Bearer " + session.token.toUtf8());
    request.setRawHeader("X-Restaurant-Id", QByteArray::number(session.restaurantId));
    request.setRawHeader("X-Branch-Id", QByteArray::number(session.branchId));
    // Declared before the reply so that it is destroyed after it: the reply belongs to its
    // manager, which would otherwise delete it first.
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    co_await reply.get();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        // Status 0 means that no HTTP answer came, so the network error's own text is reported.
        if (status == 0)
            throw PosApiException(reply->errorString());
        throw PosStateError(QStringLiteral("Failed to fetch payment QR slip (%1)").arg(status));
    }
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    if (!document.isObject())
        throw PosStateError(QStringLiteral("Payment QR slip answer is not a JSON object."));
    const QJsonObject body = document.object();
    // The commands may lie under "data" or at the top level; an absent or non-object "data" means
    // the top level.
    const QJsonObject payload = body.value(QStringLiteral("data")).isObject()
        ? body.value(QStringLiteral("data")).toObject()
        : body;
    const PrintObjectExecutor executor = PrintObjectExecutor::fromPayload(payload);
    const QJsonArray commands = PrintObjectExecutor::commandsFromPayload(payload);
    QByteArray bytes = co_await executor.buildBytes(commands);
    co_return bytes;
}

QCoro::Task<void> PosReceiptPrinterIo::printPaymentQrSlip(qint64 orderId, QString serverUrl, PosSession session)
{
    // Looked up before the request, so a register without a printer fails without asking the
    // server.
    const std::optional<UsbPrinterConfig> config = UsbPrinterStorage::load();
    if (!config)
        throw PosStateError(thermalPrinterMissingMessage());
    const QByteArray bytes = co_await buildPaymentQrBytesFromServer(orderId, serverUrl, session);
    if (bytes.isEmpty())
        throw PosStateError(QStringLiteral("Payment QR slip has no printable content."));
    co_await dispatchPrintBytes(bytes, *config);
}
