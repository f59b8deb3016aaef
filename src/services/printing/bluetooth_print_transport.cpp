/*
 * Carries a receipt's bytes to a Bluetooth LE printer, one print at a time. print turns the saved
 * configuration into a descriptor, takes its turn in the process-wide chain, and lets
 * sendBluetoothPrint connect if needed and run the write step. That step discovers services, asks
 * the paper sensor and then sends the data in small chunks, in that order, because the later two
 * need the discovered service list. The limits and the last printer that worked live in one shared
 * state. A failed print drops the link unless the paper is out, so the next one connects afresh.
 */
#include "services/printing/bluetooth_print_transport.h"

#include <QDebug>

#include <QCoroTimer>

#include "services/pos_time_limit.h"
#include "services/printing/bluetooth_paper_sensor.h"
#include "services/printing/printer_health.h"
#include "utils/pos_errors.h"
#include "utils/thermal_printer_messages.h"

namespace {

struct TransportState
{
    BluetoothLimits limits;
    std::optional<ThermalPrinterDescriptor> remembered;
};

TransportState &state()
{
    static TransportState shared;
    return shared;
}

// Blank text and the placeholder "N/A" both count as no value.
bool usable(const QString &value)
{
    const QString trimmed = value.trimmed();
    return !trimmed.isEmpty() && trimmed != u"N/A";
}

// Takes the first match in list order, so paperSensor and write settle on the same characteristic
// for the same list. Without a match serviceId is left untouched.
std::optional<BleCharacteristic> firstWritable(const QList<BleService> &services, QString *serviceId)
{
    for (const BleService &service : services) {
        for (const BleCharacteristic &characteristic : service.characteristics) {
            if (characteristic.has("write")) {
                if (serviceId)
                    *serviceId = service.id;
                return characteristic;
            }
        }
    }
    return std::nullopt;
}

QCoro::Task<QList<BleService>> discoverWritable(ThermalPrinterDescriptor printer, std::chrono::milliseconds limit)
{
    QCoro::Task<QList<BleService>> discovering = thermal_printer_platform::bleClient()->discoverServices(printer);
    QList<BleService> services =
        co_await posWithTimeLimit(std::move(discovering), limit, QStringLiteral("Bluetooth service discovery timed out."));
    // An empty service list fails here too, so a caller that gets a list back can rely on finding
    // a writable characteristic in it.
    if (!firstWritable(services, nullptr))
        throw PosStateError(BluetoothPrintTransport::noWritableMessage);
    co_return services;
}

} // namespace

// The callbacks are taken by value so that they live in this coroutine's frame: a lambda that is
// itself a coroutine reads its captures from the closure while it runs. What connect throws passes
// on unchanged, without the write prefix.
QCoro::Task<void> sendBluetoothPrint(std::function<QCoro::Task<bool>()> isConnected,
                                     std::function<QCoro::Task<bool>()> connect, QString connectFailure,
                                     std::function<QCoro::Task<void>()> write)
{
    bool connected = false;
    try {
        connected = co_await isConnected();
    } catch (...) {
        // A check that fails counts as not connected, which costs one connect attempt instead of
        // the whole print.
        connected = false;
    }
    if (!connected) {
        const bool nowConnected = co_await connect();
        if (!nowConnected)
            throw PosStateError(connectFailure);
    }
    std::exception_ptr failure;
    try {
        co_await write();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (isPrinterPaperOut(failure))
        std::rethrow_exception(failure);
    throw PosStateError(QStringLiteral("printer write failed: ") + printingFailureText(failure));
}

BluetoothLimits BluetoothPrintTransport::limits()
{
    return state().limits;
}

void BluetoothPrintTransport::setLimits(const BluetoothLimits &limits)
{
    state().limits = limits;
}

// One chain for the process is what makes the operations serial; a second instance would let two
// prints mix on one link.
PrintSerialChain &BluetoothPrintTransport::chain()
{
    static PrintSerialChain bluetooth;
    return bluetooth;
}

std::optional<ThermalPrinterDescriptor> BluetoothPrintTransport::rememberedPrinter()
{
    return state().remembered;
}

void BluetoothPrintTransport::remember(const std::optional<ThermalPrinterDescriptor> &printer)
{
    state().remembered = printer;
}

// A usable address wins. Otherwise the remembered printer may stand in: with an empty address it
// must have the configured name, while a non-empty placeholder is compared with its address
// instead, ignoring case.
std::optional<ThermalPrinterDescriptor> BluetoothPrintTransport::printerFromConfig(const UsbPrinterConfig &config)
{
    const QString address = config.address.trimmed();
    if (usable(address))
        return ThermalPrinterDescriptor::ble(address, config.name);
    const std::optional<ThermalPrinterDescriptor> remembered = state().remembered;
    if (!remembered || remembered->type != ThermalPrinterDescriptor::Type::ble)
        return std::nullopt;
    const bool matches = address.isEmpty() ? remembered->name == config.name
                                           : printerAddressOf(*remembered).compare(address, Qt::CaseInsensitive) == 0;
    return matches ? remembered : std::nullopt;
}

// An exception or a passed limit reads as false, so callers need no error handling of their own.
QCoro::Task<bool> BluetoothPrintTransport::isConnected(ThermalPrinterDescriptor printer)
{
    try {
        QCoro::Task<bool> asking = thermal_printer_platform::service()->isConnected(printer);
        const bool connected =
            co_await posWithTimeLimit(std::move(asking), limits().connectedCheck, QStringLiteral("isConnected"));
        co_return connected;
    } catch (...) {
        co_return false;
    }
}

// Every step swallows its failure and the last word belongs to isConnected. With the default
// limits the waits add up to at most 2 + 2 + 20 + 2 = 26 seconds.
QCoro::Task<bool> BluetoothPrintTransport::connect(ThermalPrinterDescriptor printer)
{
    const bool already = co_await isConnected(printer);
    if (already)
        co_return true;
    const BluetoothLimits limit = limits();
    const std::shared_ptr<ThermalPrinterService> service = thermal_printer_platform::service();
    // Stopping the scan is only a preparation, so a failure here does not prevent the connect.
    try {
        QCoro::Task<void> stopping = service->stopScan();
        co_await posWithTimeLimit(std::move(stopping), limit.stopScan, QStringLiteral("stopScan"));
    } catch (...) {
    }
    try {
        QCoro::Task<bool> connecting = service->connectPrinter(printer, limit.connectTimeout);
        const bool connected =
            co_await posWithTimeLimit(std::move(connecting), limit.connectOverall, QStringLiteral("connect"));
        if (connected)
            co_return true;
    } catch (...) {
    }
    // The link can be up although the attempt reported false, threw or ran out of time, so the
    // state is asked once more before giving up.
    const bool afterwards = co_await isConnected(printer);
    co_return afterwards;
}

QCoro::Task<void> BluetoothPrintTransport::drop(ThermalPrinterDescriptor printer)
{
    try {
        QCoro::Task<void> dropping = thermal_printer_platform::service()->disconnectPrinter(printer);
        co_await posWithTimeLimit(std::move(dropping), limits().disconnect, QStringLiteral("disconnect"));
    } catch (...) {
    }
}

// A missing writable characteristic counts as a failed discovery and also leads to the reconnect.
// The second attempt gets the longer rediscover limit, and its failure goes to the caller.
QCoro::Task<QList<BleService>> BluetoothPrintTransport::prepareServices(ThermalPrinterDescriptor printer)
{
    try {
        QList<BleService> services = co_await discoverWritable(printer, limits().discover);
        co_return services;
    } catch (const std::exception &error) {
        qInfo().noquote() << "[PRINT] Bluetooth discovery failed, reconnecting:" << error.what();
    }
    // Runs after the handler because C++ does not allow co_await inside a catch block.
    co_await drop(printer);
    const bool reconnected = co_await connect(printer);
    if (!reconnected)
        throw PosStateError(QStringLiteral("Could not reconnect to the Bluetooth printer."));
    QList<BleService> services = co_await discoverWritable(printer, limits().rediscover);
    co_return services;
}

// Only the first service with a writable characteristic is asked. If it offers nothing to listen
// on, the answer is unknown and later services are not tried, since print data goes to that first
// service as well.
QCoro::Task<PrinterPaperSensor> BluetoothPrintTransport::paperSensor(ThermalPrinterDescriptor printer,
                                                                     QList<BleService> services)
{
    const std::shared_ptr<BleClient> client = thermal_printer_platform::bleClient();
    for (const BleService &service : services) {
        QString ignored;
        const QList<BleService> one{service};
        const std::optional<BleCharacteristic> writable = firstWritable(one, &ignored);
        if (!writable)
            continue;
        std::optional<BleCharacteristic> listener;
        for (const BleCharacteristic &characteristic : service.characteristics) {
            if (characteristic.has("notify") || characteristic.has("indicate")) {
                listener = characteristic;
                break;
            }
        }
        if (!listener)
            co_return PrinterPaperSensor::unknown;
        // Notifications are preferred; indications are used only when the listener does not
        // support them.
        const bool indication = !client->supportsSubscription(*listener, false);
        const BluetoothLimits limit = limits();
        const QString serviceId = service.id;
        const QString listenerId = listener->id;
        const QString writableId = writable->id;
        // Both callbacks hold the shared client, so it stays alive as long as either of them does.
        std::function<QCoro::Task<void>()> subscribe = [client, printer, serviceId, listenerId, indication]() {
            return client->subscribe(printer, serviceId, listenerId, indication);
        };
        std::function<QCoro::Task<void>()> request = [client, printer, serviceId, writableId, limit]() {
            return client->write(printer, serviceId, writableId, QByteArray("\x10\x04\x04", 3), limit.sensorStep);
        };
        const PrinterPaperSensor sensor =
            co_await queryBluetoothPaperSensor(client.get(), listenerId, std::move(request), std::move(subscribe),
                                               limit.sensorStep);
        co_return sensor;
    }
    co_return PrinterPaperSensor::unknown;
}

QCoro::Task<void> BluetoothPrintTransport::write(ThermalPrinterDescriptor printer, QList<BleService> services,
                                                 QByteArray bytes)
{
    QString serviceId;
    const std::optional<BleCharacteristic> writable = firstWritable(services, &serviceId);
    if (!writable)
        throw PosStateError(noWritableMessage);
    const std::shared_ptr<BleClient> client = thermal_printer_platform::bleClient();
    const BluetoothLimits limit = limits();
    // Each chunk is awaited before the next starts, which keeps the bytes in order. With a chunk
    // size of 20, 45 bytes go out as 20, 20 and 5; an empty stream writes nothing.
    for (qsizetype offset = 0; offset < bytes.size(); offset += chunkSize) {
        const QByteArray chunk = bytes.mid(offset, chunkSize);
        QCoro::Task<void> writing = client->write(printer, serviceId, writable->id, chunk, limit.chunkWrite);
        co_await posWithTimeLimit(std::move(writing), limit.chunkWrite,
                                  QStringLiteral("Bluetooth write timed out."));
        co_await QCoro::sleepFor(limit.chunkPause);
    }
}

QCoro::Task<void> BluetoothPrintTransport::print(UsbPrinterConfig config, QByteArray bytes)
{
    // The printer is settled before the operation queues, so a print that finishes meanwhile and
    // remembers another one does not change the target.
    const std::optional<ThermalPrinterDescriptor> found = printerFromConfig(config);
    const QString connectFailure = thermalPrinterConnectError(config.name, true);
    if (!found)
        throw PosStateError(connectFailure);
    const ThermalPrinterDescriptor printer = *found;
    // The steps inside call isConnected, connect and drop directly. Going through withBluetooth
    // again would wait for a turn that this operation itself is holding.
    std::function<QCoro::Task<void>()> operation = [printer, connectFailure, bytes]() -> QCoro::Task<void> {
        std::function<QCoro::Task<bool>()> checking = [printer]() { return isConnected(printer); };
        std::function<QCoro::Task<bool>()> connecting = [printer]() { return connect(printer); };
        std::function<QCoro::Task<void>()> writing = [printer, bytes]() -> QCoro::Task<void> {
            const QList<BleService> services = co_await prepareServices(printer);
            const PrinterPaperSensor paper = co_await paperSensor(printer, services);
            // Checked before the first chunk, so an empty roll fails the print with nothing of the
            // receipt sent.
            if (paper == PrinterPaperSensor::empty)
                throw PosStateError(emptyRollMessage);
            co_await write(printer, services, bytes);
        };
        // The exception is kept and handled after the catch block, where drop can be awaited.
        std::exception_ptr failure;
        try {
            co_await sendBluetoothPrint(std::move(checking), std::move(connecting), connectFailure, std::move(writing));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            remember(printer);
            co_return;
        }
        // With the paper out the link itself still works and is kept for the retry.
        if (!isPrinterPaperOut(failure))
            co_await drop(printer);
        std::rethrow_exception(failure);
    };
    co_await withBluetooth<void>(std::move(operation));
}
