/*
 * Turns receipts, kitchen tickets and drawer kicks into bytes for the saved printer, and reports
 * that printer's state. A print job loads the saved config first, then fetches a server answer or
 * builds bytes locally; server slips pass the branch policy's filter before they are rendered. The
 * bytes end in dispatchPrintBytes, which picks the transport by connection kind. Print jobs signal
 * trouble by throwing, with PrintSkipped for a receipt that is not meant to print, while the
 * health checks turn failures into an answer. Bluetooth checks run inside withBluetooth.
 */
#include "services/printing/pos_receipt_printer_io.h"

#include <algorithm>

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>

#include <QCoroSignal>
#include <QCoroTimer>

#include "services/offline/bootstrap_cache.h"
#include "services/pos_api.h"
#include "services/printing/offline_kot_builder.h"
#include "services/pos_time_limit.h"
#include "services/printing/bluetooth_print_transport.h"
#include "services/printing/esc_pos_builder.h"
#include "services/printing/kitchen_round_watch.h"
#include "services/printing/network_printer.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/pos_local_print_builder.h"
#include "services/printing/pos_print_payload_filter.h"
#include "services/printing/print_object_executor.h"
#include "services/printing/print_skipped.h"
#include "services/printing/windows_printer_queue.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"
#include "utils/thermal_printer_messages.h"

namespace {

using std::chrono::milliseconds;

// Called first by the print jobs, so that a register without a printer fails before anything is
// fetched or rendered. The copy returned stays the same for the whole job, even if printer setup
// changes during an await.
UsbPrinterConfig requireSavedPrinter()
{
    const std::optional<UsbPrinterConfig> config = UsbPrinterStorage::load();
    if (!config)
        throw PosStateError(thermalPrinterMissingMessage());
    return *config;
}

QCoro::Task<QByteArray> bytesOfPrintObject(QJsonObject payload)
{
    // The executor's settings and the commands come from the same payload, so callers pass the
    // filtered one. The result can be empty, which each caller checks before sending.
    const PrintObjectExecutor executor = PrintObjectExecutor::fromPayload(payload);
    const QJsonArray commands = PrintObjectExecutor::commandsFromPayload(payload);
    QByteArray bytes = co_await executor.buildBytes(commands);
    co_return bytes;
}

// The receipt bytes of a fetched answer, or PrintSkipped.
QCoro::Task<QByteArray> receiptBytes(QJsonObject answer)
{
    const QJsonObject payload = PrintObjectExecutor::payloadFrom(answer);
    // The policy is resolved anew for each receipt. An empty optional means that nothing in the
    // payload may print, which is a skip and not a printer fault.
    const std::optional<QJsonObject> filtered = PosPrintPayloadFilter::forReceipt(payload, PosChannelPrintPolicy::resolve());
    if (!filtered)
        throw PrintSkipped(QStringLiteral("Customer and counter receipts are disabled for POS."));
    QByteArray bytes = co_await bytesOfPrintObject(*filtered);
    co_return bytes;
}

// The queue's receipt, by id when there is one, else by number.
QCoro::Task<void> printQueuedReceipt(qint64 orderId, QString orderNumber, PosSession session, PrintQueueCopy copy)
{
    const UsbPrinterConfig config = requireSavedPrinter();
    QElapsedTimer stopwatch;
    stopwatch.start();
    QByteArray bytes;
    try {
        PosApi api;
        QJsonObject answer;
        // An id of 0 or less selects the fetch by number. The false is the hand-off flag: a queued
        // print does not ask for the kitchen hand-off.
        if (orderId > 0)
            answer = co_await api.fetchReceipt(session, orderId);
        else
            answer = co_await api.fetchReceiptByOrderNumber(session, false, orderNumber);
        bytes = co_await receiptBytes(answer);
    } catch (const PosApiException &error) {
        // Only the server's "printing disabled" answer becomes a skip. Other API errors go on
        // unchanged, so a job that must not print stays distinct from one that failed.
        if (error.isPrintingDisabled())
            throw PrintSkipped(error.message());
        throw;
    }
    // Splits one stopwatch into two spans: with 320 ms here and 1100 ms at the log line, prepare
    // is 320 and delivery 780.
    const qint64 prepareMs = stopwatch.elapsed();
    if (bytes.isEmpty())
        throw PrintSkipped(QStringLiteral("Receipt has no printable content."));
    co_await PosReceiptPrinterIo::dispatchPrintBytes(bytes, config, copy);
    qInfo().noquote() << QStringLiteral("[PRINT] receipt %1: prepare=%2ms, delivery=%3ms, bytes=%4, connection=%5")
                             .arg(orderId > 0 ? QString::number(orderId) : orderNumber)
                             .arg(prepareMs)
                             .arg(stopwatch.elapsed() - prepareMs)
                             .arg(bytes.size())
                             .arg(pos_printer_connection::storageName(config.connection));
}

PrinterHealth healthFor(PrinterHealthState state, const std::optional<UsbPrinterConfig> &config, QString message,
                        QStringList issues, const QDateTime &checkedAt)
{
    PrinterHealth health;
    health.state = state;
    health.config = config;
    health.message = std::move(message);
    health.issues = std::move(issues);
    health.checkedAt = checkedAt;
    return health;
}

// The Bluetooth probe; the caller runs it inside the Bluetooth chain.
QCoro::Task<PrinterHealth> probeBluetooth(UsbPrinterConfig config, bool allowConnect)
{
    const std::optional<ThermalPrinterDescriptor> found = BluetoothPrintTransport::printerFromConfig(config);
    if (!found)
        co_return PosReceiptPrinterIo::bluetoothDisconnectedHealth(config);
    const ThermalPrinterDescriptor printer = *found;
    const bool connected = co_await BluetoothPrintTransport::isConnected(printer);
    if (connected) {
        // A link that is already up is checked as it stands. If that throws, the error is only
        // logged and control falls through to a new connect, provided allowConnect permits one.
        try {
            const QList<BleService> services = co_await BluetoothPrintTransport::prepareServices(printer);
            BluetoothPrintTransport::remember(printer);
            const PrinterPaperSensor paper = co_await BluetoothPrintTransport::paperSensor(printer, services);
            co_return PosReceiptPrinterIo::bluetoothPaperHealth(paper, config);
        } catch (const std::exception &error) {
            qInfo().noquote() << "[PRINT] Bluetooth check of a connected printer failed:" << error.what();
        }
    }
    if (!allowConnect)
        co_return PosReceiptPrinterIo::bluetoothDisconnectedHealth(config);
    const bool nowConnected = co_await BluetoothPrintTransport::connect(printer);
    if (!nowConnected)
        co_return PosReceiptPrinterIo::bluetoothDisconnectedHealth(config);
    QList<BleService> services;
    try {
        services = co_await BluetoothPrintTransport::prepareServices(printer);
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the failure becomes an empty list.
        // The test below then handles both cases and drops the link that was just made.
        services.clear();
    }
    if (services.isEmpty()) {
        co_await BluetoothPrintTransport::drop(printer);
        co_return PosReceiptPrinterIo::bluetoothDisconnectedHealth(config);
    }
    // Remembered only once its services could be read. A paper sensor error is not caught from
    // here on; it leaves the probe for the caller to handle.
    BluetoothPrintTransport::remember(printer);
    const PrinterPaperSensor paper = co_await BluetoothPrintTransport::paperSensor(printer, services);
    co_return PosReceiptPrinterIo::bluetoothPaperHealth(paper, config);
}

// Answers by connection kind, with usb leaving the switch for the queue check at the end. Failures
// not mapped here reach probe, which reports them as the error state. startedAt stamps the answers
// built here, while the Bluetooth ones carry the time at which they were built.
QCoro::Task<PrinterHealth> probeDevice(UsbPrinterConfig config, bool allowBluetoothScan, QDateTime startedAt)
{
    switch (config.connection) {
    case PosPrinterConnection::smartpos:
        co_return healthFor(PrinterHealthState::missing, config,
                            QStringLiteral("Built-in printer is available on Android SmartPOS / iMin terminals"),
                            {QStringLiteral("missing")}, startedAt);
    case PosPrinterConnection::bluetooth: {
        // This lambda is not a coroutine itself: probeBluetooth takes its own copy of the config,
        // so a running probe does not depend on the lambda's captures.
        std::function<QCoro::Task<PrinterHealth>()> operation = [config, allowBluetoothScan]() {
            return probeBluetooth(config, allowBluetoothScan);
        };
        QCoro::Task<PrinterHealth> chained = BluetoothPrintTransport::withBluetooth<PrinterHealth>(std::move(operation));
        // Connecting needs far more time than looking at an existing link, hence 25 s against 6 s.
        // Passing the limit is answered as disconnected, not as an error.
        const milliseconds limit = allowBluetoothScan ? milliseconds(25000) : milliseconds(6000);
        try {
            PrinterHealth health = co_await posWithTimeLimit(std::move(chained), limit, QStringLiteral("Bluetooth probe"));
            co_return health;
        } catch (const PosTimeoutError &) {
            co_return PosReceiptPrinterIo::bluetoothDisconnectedHealth(config);
        }
    }
    case PosPrinterConnection::network: {
        const QString host = config.trimmedHost();
        if (host.isEmpty())
            co_return healthFor(PrinterHealthState::none, config, thermalPrinterMissingMessage(), {}, startedAt);
        try {
            // Ready rests only on this call not throwing a connection error. Paper is not looked
            // at here; readPaperSensor is the separate call for that.
            co_await NetworkPrinter::probe(host, static_cast<quint16>(config.port));
        } catch (const PrinterConnectionError &) {
            co_return healthFor(PrinterHealthState::missing, config,
                                thermalPrinterConnectNetworkError(config.name, config.networkEndpoint(), config.port),
                                {QStringLiteral("offline"), QStringLiteral("missing")}, startedAt);
        }
        co_return healthFor(PrinterHealthState::ready, config,
                            QString::fromUtf8("Ready \u00b7 ") + config.networkEndpoint(), {}, startedAt);
    }
    case PosPrinterConnection::usb:
        break;
    }
    const WindowsPrinterQueue::Status status = co_await WindowsPrinterQueue::lookup(config.name);
    QStringList issues;
    if (!status.present)
        issues.append(QStringLiteral("missing"));
    if (status.offline)
        issues.append(QStringLiteral("offline"));
    if (status.paperOut)
        issues.append(QStringLiteral("paper_out"));
    // Rejecting, paused and held count only for a queue that is present; offline and paper-out are
    // taken as reported.
    if (status.present && status.rejecting)
        issues.append(QStringLiteral("rejecting"));
    if (status.present && status.paused)
        issues.append(QStringLiteral("paused"));
    // Taken by the queue but not printed: the printer is not taking jobs.
    if (status.present && status.heldJobs > 0)
        issues.append(QStringLiteral("held"));
    // Missing outranks the rest. An offline queue that is also out of paper gives missing with
    // both issues listed, a present queue with two held jobs gives attention, and only an empty
    // issue list gives ready.
    const PrinterHealthState state = (!status.present || status.offline) ? PrinterHealthState::missing
        : !issues.isEmpty()                                              ? PrinterHealthState::attention
                                                                         : PrinterHealthState::ready;
    const QString message = issues.isEmpty() ? QStringLiteral("Ready") : PrinterHealth::messageForIssues(issues);
    co_return healthFor(state, config, message, issues, startedAt);
}

} // namespace

// An unknown sensor still counts as ready, because the printer is connected; only a sensor that
// reads empty asks for attention. The switch has no default, so a new sensor value without its own
// case would end in the paper-finished answer.
PrinterHealth PosReceiptPrinterIo::bluetoothPaperHealth(PrinterPaperSensor paper, const UsbPrinterConfig &config)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    switch (paper) {
    case PrinterPaperSensor::present:
        return healthFor(PrinterHealthState::ready, config, QStringLiteral("Ready"), {}, now);
    case PrinterPaperSensor::unknown:
        return healthFor(PrinterHealthState::ready, config, QStringLiteral("Connected ? Paper status unavailable"), {},
                         now);
    case PrinterPaperSensor::empty:
        break;
    }
    return healthFor(PrinterHealthState::attention, config, QStringLiteral("Printer paper roll is finished."),
                     {QStringLiteral("paper_out")}, now);
}

// Uses the same two issue codes as an unreachable network printer, so code that reads the issues
// can treat both alike.
PrinterHealth PosReceiptPrinterIo::bluetoothDisconnectedHealth(const UsbPrinterConfig &config)
{
    return healthFor(PrinterHealthState::missing, config, thermalPrinterConnectError(config.name, true),
                     {QStringLiteral("offline"), QStringLiteral("missing")}, QDateTime::currentDateTimeUtc());
}

// Picks the transport for a finished byte stream. Only the usb branch passes copy on, as it is the
// one that goes through a print queue. The other branches that can print return on their own,
// which leaves the throw at the end for smartpos.
QCoro::Task<void> PosReceiptPrinterIo::dispatchPrintBytes(QByteArray bytes, UsbPrinterConfig config,
                                                          PrintQueueCopy copy)
{
    switch (config.connection) {
    case PosPrinterConnection::usb:
        co_await WindowsPrinterQueue::send(config.name, bytes, copy);
        co_return;
    case PosPrinterConnection::network: {
        const QString host = config.trimmedHost();
        if (host.isEmpty())
            throw PosStateError(thermalPrinterMissingMessage());
        co_await NetworkPrinter::sendBytes(host, static_cast<quint16>(config.port), bytes);
        co_return;
    }
    case PosPrinterConnection::bluetooth:
        co_await BluetoothPrintTransport::print(config, bytes);
        co_return;
    case PosPrinterConnection::smartpos:
        break;
    }
    throw PosStateError(smartposMessage);
}

QCoro::Task<void> PosReceiptPrinterIo::dispatchOfflineBytes(QByteArray bytes, UsbPrinterConfig config,
                                                            PrintQueueCopy copy)
{
    for (int attempt = 1;; ++attempt) {
        // The failure is kept in a variable because the pause before the next try is a co_await,
        // which a catch handler may not contain.
        std::exception_ptr failure;
        try {
            // Each try sends the whole stream again from its first byte.
            co_await dispatchPrintBytes(bytes, config, copy);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        // The stop on paper or cover trouble goes by the wording of the failure, lower-cased so
        // that "Cover open" matches too. Rewording such a message can therefore change whether the
        // job is tried again.
        const QString lower = printingFailureText(failure).toLower();
        // A queue that held the job may still print the copy it kept.
        const bool queueAnswered = printQueueRefusalOf(failure).has_value();
        if (attempt >= 3 || queueAnswered || lower.contains(u"paper") || lower.contains(u"cover"))
            std::rethrow_exception(failure);
        co_await QCoro::sleepFor(milliseconds(attempt == 1 ? 350 : 700));
    }
}

QCoro::Task<void> PosReceiptPrinterIo::printReceipt(qint64 orderId, PosSession session, PrintQueueCopy copy)
{
    // The empty number is never looked up as long as orderId is above 0.
    co_await printQueuedReceipt(orderId, QString(), std::move(session), copy);
}

QCoro::Task<void> PosReceiptPrinterIo::printReceiptByNumber(QString orderNumber, PosSession session,
                                                            PrintQueueCopy copy)
{
    // Id 0 makes the shared routine fetch by number and also log the number in place of the id.
    co_await printQueuedReceipt(0, std::move(orderNumber), std::move(session), copy);
}

// Unlike the queue's receipt, a "printing disabled" answer is not turned into a skip here: the API
// error reaches the caller as it is. A receipt the policy rejects, or one without content, still
// ends as PrintSkipped.
QCoro::Task<void> PosReceiptPrinterIo::printOrderByNumber(QString orderNumber, PosSession session, bool handoff)
{
    const UsbPrinterConfig config = requireSavedPrinter();
    PosApi api;
    const QJsonObject answer = co_await api.fetchReceiptByOrderNumber(session, handoff, orderNumber);
    const QByteArray bytes = co_await receiptBytes(answer);
    if (bytes.isEmpty())
        throw PrintSkipped(QStringLiteral("Receipt has no printable content."));
    co_await dispatchPrintBytes(bytes, config);
}

QCoro::Task<int> PosReceiptPrinterIo::sendKotSlips(QList<QByteArray> slips, UsbPrinterConfig config,
                                                     PrintQueueCopy copy, KotSlipsResume resume)
{
    const int total = int(slips.size());
    // Slips are matched by position alone, so resuming needs an equal count: 2 of 3 printed, with
    // 4 slips now, is refused before anything is sent.
    if (resume.from > 0 && resume.total != total)
        throw PosStateError(QStringLiteral("The kitchen ticket changed after %1 of its %2 slips printed; "
                                           "check with the kitchen before printing it again.")
                                .arg(resume.from)
                                .arg(resume.total));
    // Keeps the start within the list: a negative from begins at 0, and one beyond the end sends
    // nothing.
    int out = std::clamp(resume.from, 0, total);
    if (resume.progress)
        resume.progress(out, total);
    const int first = out;
    // Progress moves on only after a slip's dispatch has returned, so a throw leaves the last
    // report at the slips that got out. From 1 of 3: reports 1, sends the second and third slip,
    // reports 2 and 3, and answers 2.
    for (; out < total; ++out) {
        co_await dispatchPrintBytes(slips.at(out), config, copy);
        if (resume.progress)
            resume.progress(out + 1, total);
    }
    co_return total - first;
}

// Works in two stages. It first decides whether the server's ticket fits the round asked for; if
// not, it builds one slip from the order's own lines. Then either list goes through sendKotSlips
// with the caller's resume, which counts printable slips.
QCoro::Task<int> PosReceiptPrinterIo::printKotByOrderNumber(QString orderNumber, PosSession session, qint64 kotRound,
                                                             qint64 orderId, PrintQueueCopy copy,
                                                             KotSlipsResume resume)
{
    const UsbPrinterConfig config = requireSavedPrinter();
    QJsonObject answer;
    try {
        PosApi api;
        answer = co_await api.fetchKotByOrderNumber(session, orderNumber, kotRound);
    } catch (const PosApiException &error) {
        if (error.isPrintingDisabled())
            throw PrintSkipped(error.message());
        throw;
    }
    // An empty optional is unequal to every number, so an answer that names no round enters the
    // check below just like one that names a wrong round. kotRound 0 skips the check.
    const std::optional<qint64> cutTo = parseJsonIntOrNull(answer.value(QStringLiteral("kot_round")));
    if (kotRound > 0 && cutTo != kotRound) {
        // A server that ignores the round sends every round's lines. A first
        // round's ticket holds only its own while the order has no later
        // round, so the server's slips (counter tokens, station slips) print
        // as they are; without the order they are all there is.
        if (kotRound > 1 && orderId <= 0)
            throw PosStateError(QStringLiteral("The server's ticket for %1 is not cut to round %2.")
                                    .arg(orderNumber)
                                    .arg(kotRound));
        std::optional<QJsonObject> order;
        if (orderId > 0) {
            try {
                PosApi api;
                order = co_await api.fetchOrderForView(session, orderId);
            } catch (const PosApiException &error) {
                // An order the server no longer has leaves a first round its
                // slips; an order not read now may hold a later round.
                if (kotRound > 1 || error.statusCode() != 404)
                    throw;
            }
        }
        // Building the slip dereferences order, so rebuild must not become true without one. A
        // later round has thrown above if it had no order id or its fetch failed; round 1 tests
        // order first.
        bool rebuild = kotRound > 1;
        if (!rebuild && order) {
            const QList<qint64> rounds = KitchenRoundWatch::roundsOf(*order);
            // With round 1 asked for, a server that names round 3 leads to a rebuild, and so does
            // one that names none while the order has rounds 1 and 2. With round 1 alone the
            // server's slips stay. Only the last entry is tested, which relies on roundsOf listing
            // the rounds in ascending order.
            rebuild = cutTo.has_value() || (!rounds.isEmpty() && rounds.last() > 1);
        }
        if (rebuild) {
            std::optional<CachedBootstrapRecords> cached = co_await BootstrapCache::loadBootstrap(session.branchId);
            QList<QByteArray> roundSlip;
            // Without a cached bootstrap a default one is used, so the ticket can still be built.
            // The list has exactly one slip, so a resume recorded against a ticket of three is
            // refused by sendKotSlips.
            roundSlip << OfflineKotBuilder::buildRoundBytes(cached ? cached->bootstrap : PosBootstrap(), *order, kotRound);
            const int sent = co_await sendKotSlips(std::move(roundSlip), config, copy, std::move(resume));
            co_return sent;
        }
    }
    const QJsonValue slips = answer.value(QStringLiteral("slips"));
    if (!slips.isArray() || slips.toArray().isEmpty())
        throw PosStateError(QStringLiteral("No KOT slips to print."));
    // Resolved once, ahead of the loop, so that the slips of one ticket are judged by the same
    // policy even though rendering suspends in between.
    const PosChannelPrintPolicy policy = PosChannelPrintPolicy::resolve();
    QList<QByteArray> printable;
    const QJsonArray list = slips.toArray();
    // Entries that are not objects, that the policy rejects or that render to nothing are left out
    // before counting: three slips with one rejected make a total of 2. The whole ticket is
    // rendered before the first slip is sent, so a rendering failure puts nothing on paper.
    for (const QJsonValue &slip : list) {
        if (!slip.isObject())
            continue;
        const QJsonObject payload = PrintObjectExecutor::payloadFrom(slip.toObject());
        const std::optional<QJsonObject> filtered = PosPrintPayloadFilter::forKot(payload, policy);
        if (!filtered)
            continue;
        const QByteArray bytes = co_await bytesOfPrintObject(*filtered);
        if (!bytes.isEmpty())
            printable << bytes;
    }
    // Also reached when the policy rejects each slip; for a kitchen ticket that is an error, not a
    // skip.
    if (printable.isEmpty())
        throw PosStateError(QStringLiteral("KOT has no printable content."));
    const int sent = co_await sendKotSlips(std::move(printable), config, copy, std::move(resume));
    co_return sent;
}

QCoro::Task<void> PosReceiptPrinterIo::openCashDrawer()
{
    const UsbPrinterConfig config = requireSavedPrinter();
    // The drawer is opened through the printer, so the kick travels as an ordinary print job. The
    // builder needs a typography to be constructed, though no text is added.
    EscPosBuilder builder(ReceiptTypography(QStringLiteral("80mm"), QStringLiteral("normal")), false);
    builder.initialize();
    builder.openDrawer(0, 60, 120);
    co_await dispatchPrintBytes(builder.build(), config);
}

QCoro::Task<void> PosReceiptPrinterIo::printOfflineReceipt(PosBootstrap bootstrap, PendingOrder order,
                                                           PrintQueueCopy copy)
{
    const UsbPrinterConfig config = requireSavedPrinter();
    // Built once, ahead of the retries, so each try sends identical bytes. An empty result is an
    // error here, where a server receipt without content is a skip.
    const QByteArray bytes = co_await buildPosReceiptBytesLocally(bootstrap, order);
    if (bytes.isEmpty())
        throw PosStateError(QStringLiteral("Offline receipt has no printable content."));
    co_await dispatchOfflineBytes(bytes, config, copy);
}

QCoro::Task<PrinterHealth> PosReceiptPrinterIo::probe(bool allowBluetoothScan)
{
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    // Declared outside the try so that the error answer can still name the printer that was
    // loaded. It stays empty when the load itself threw.
    std::optional<UsbPrinterConfig> config;
    try {
        config = UsbPrinterStorage::load();
        // A saved config whose name is blank counts as no printer, whatever its connection kind,
        // and the answer then carries no config.
        if (!config || config->name.trimmed().isEmpty())
            co_return healthFor(PrinterHealthState::none, std::nullopt, thermalPrinterMissingMessage(), {}, startedAt);
        PrinterHealth health = co_await probeDevice(*config, allowBluetoothScan, startedAt);
        co_return health;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        co_return healthFor(PrinterHealthState::error, config,
                            QStringLiteral("Could not check printer status. ") + printingFailureText(failure), {},
                            startedAt);
    }
}

QCoro::Task<void> PosReceiptPrinterIo::warmUp()
{
    try {
        const std::optional<UsbPrinterConfig> config = UsbPrinterStorage::load();
        if (!config)
            co_return;
        // Bluetooth bypasses probe and its time limit: the link may be opened here, and the wait
        // lasts as long as that takes. For other kinds probe's answer is dropped, as only the
        // contact with the printer matters.
        if (config->connection == PosPrinterConnection::bluetooth) {
            const UsbPrinterConfig saved = *config;
            std::function<QCoro::Task<PrinterHealth>()> operation = [saved]() { return probeBluetooth(saved, true); };
            co_await BluetoothPrintTransport::withBluetooth<PrinterHealth>(std::move(operation));
        } else {
            co_await probe(false);
        }
    } catch (const std::exception &error) {
        qInfo().noquote() << "[PRINT] warmUp skipped:" << error.what();
    }
}

// Whatever cannot be read becomes unknown: a usb or built-in printer, an empty host, a Bluetooth
// printer that is not connected, or an exception. A Bluetooth printer is never connected just to
// ask for its paper.
QCoro::Task<PrinterPaperSensor> PosReceiptPrinterIo::readPaperSensor(UsbPrinterConfig config)
{
    try {
        if (config.connection == PosPrinterConnection::network) {
            const QString host = config.trimmedHost();
            if (host.isEmpty())
                co_return PrinterPaperSensor::unknown;
            const PrinterPaperSensor paper = co_await NetworkPrinter::readPaperSensor(host, static_cast<quint16>(config.port));
            co_return paper;
        }
        if (config.connection != PosPrinterConnection::bluetooth)
            co_return PrinterPaperSensor::unknown;
        // This lambda is a coroutine, so the captured config lives in the function object and not
        // in the coroutine's frame. The object has to outlive the task it returns.
        std::function<QCoro::Task<PrinterPaperSensor>()> operation = [config]() -> QCoro::Task<PrinterPaperSensor> {
            const std::optional<ThermalPrinterDescriptor> printer = BluetoothPrintTransport::printerFromConfig(config);
            if (!printer)
                co_return PrinterPaperSensor::unknown;
            const bool connected = co_await BluetoothPrintTransport::isConnected(*printer);
            if (!connected)
                co_return PrinterPaperSensor::unknown;
            const QList<BleService> services = co_await BluetoothPrintTransport::prepareServices(*printer);
            const PrinterPaperSensor paper = co_await BluetoothPrintTransport::paperSensor(*printer, services);
            co_return paper;
        };
        const PrinterPaperSensor paper =
            co_await BluetoothPrintTransport::withBluetooth<PrinterPaperSensor>(std::move(operation));
        co_return paper;
    } catch (...) {
        co_return PrinterPaperSensor::unknown;
    }
}

// Swallows failures because it serves as cleanup: in fetchPrinters a throw from here would replace
// the scan's own stored error.
QCoro::Task<void> PosReceiptPrinterIo::stopBluetoothScan()
{
    try {
        co_await thermal_printer_platform::service()->stopScan();
    } catch (...) {
    }
}

QCoro::Task<QList<ThermalPrinterDescriptor>> PosReceiptPrinterIo::fetchPrinters(ThermalPrinterDescriptor::Type type,
                                                                                milliseconds timeout)
{
    const std::shared_ptr<ThermalPrinterService> service = thermal_printer_platform::service();
    // The list and the signal are shared with the slot below. That slot also holds a reference to
    // its own context object, so without the disconnect both would live as long as the service
    // does.
    auto found = std::make_shared<QList<ThermalPrinterDescriptor>>();
    auto usbFound = std::make_shared<PosTimeLimitSignal>();
    const bool ble = type == ThermalPrinterDescriptor::Type::ble;
    const QMetaObject::Connection listening = QObject::connect(
        service.get(), &ThermalPrinterService::printersFound, usbFound.get(),
        [found, usbFound, type, ble](const QList<ThermalPrinterDescriptor> &printers) {
            // Each signal replaces the list and is not merged into it, so repeated reports cause
            // no duplicates, and a report without a printer of this type empties it.
            found->clear();
            for (const ThermalPrinterDescriptor &printer : printers) {
                if (printer.type == type)
                    found->append(printer);
            }
            if (!ble && !found->isEmpty())
                usbFound->settle();
        });
    std::exception_ptr failure;
    try {
        if (ble) {
            // Failing to switch Bluetooth on does not end the search; whether scanning is possible
            // is left to startScan.
            try {
                co_await service->turnOnBluetooth();
            } catch (...) {
            }
        }
        co_await service->startScan(type, ble ? milliseconds(8000) : milliseconds(1000));
        if (ble) {
            QElapsedTimer waited;
            waited.start();
            // Looks every 250 ms. A printer seen after 1 s ends the wait at about 3 s, which
            // leaves time for others to show up; one seen after 3.5 s ends it at the next look;
            // none waits out the timeout.
            while (waited.elapsed() < timeout.count()) {
                co_await QCoro::sleepFor(milliseconds(250));
                if (!found->isEmpty() && waited.elapsed() >= 3000)
                    break;
            }
        } else if (!usbFound->settled) {
            // The flag is tested first because a printer may have been reported during startScan;
            // that signal is over, and awaiting it now would last the full timeout. Running out of
            // time is not an error and leaves the list empty.
            co_await qCoro(usbFound.get(), &PosTimeLimitSignal::finished, timeout);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached on success and failure alike, which is why the exception was stored: the slot is
    // removed and the Bluetooth scan stopped before it is thrown again.
    QObject::disconnect(listening);
    if (ble)
        co_await stopBluetoothScan();
    if (failure)
        std::rethrow_exception(failure);
    co_return *found;
}

QCoro::Task<QList<UsbPrinterDevice>> PosReceiptPrinterIo::listUsbPrinters()
{
    // Uses the default wait of four seconds. An empty answer means that no printer was reported in
    // time, while a scan that could not start throws.
    const QList<ThermalPrinterDescriptor> printers = co_await fetchPrinters(ThermalPrinterDescriptor::Type::usb);
    QList<UsbPrinterDevice> devices;
    for (const ThermalPrinterDescriptor &printer : printers)
        devices.append(deviceFromDescriptor(printer));
    co_return devices;
}
