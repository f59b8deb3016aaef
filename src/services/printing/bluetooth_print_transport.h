#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "services/printing/print_serial_chain.h"
#include "services/printing/thermal_printer_platform.h"
#include "services/printing/usb_printer_config.h"

// Every wait on a Bluetooth printer has its limit; tests shorten them.
struct BluetoothLimits
{
    std::chrono::milliseconds connectedCheck{2000};
    std::chrono::milliseconds stopScan{2000};
    std::chrono::milliseconds connectTimeout{12000};
    std::chrono::milliseconds connectOverall{20000};
    std::chrono::milliseconds discover{8000};
    std::chrono::milliseconds rediscover{15000};
    std::chrono::milliseconds disconnect{3000};
    std::chrono::milliseconds sensorStep{800};
    std::chrono::milliseconds chunkWrite{5000};
    std::chrono::milliseconds chunkPause{10};
};

// The Bluetooth print sequence: connect when needed (connectFailure when that
// fails), then the write step. A paper-out failure of the write passes on as
// it is; any other becomes "printer write failed: …".
QCoro::Task<void> sendBluetoothPrint(std::function<QCoro::Task<bool>()> isConnected,
                                     std::function<QCoro::Task<bool>()> connect, QString connectFailure,
                                     std::function<QCoro::Task<void>()> write);

// Bluetooth LE receipt printers. All operations of the process run one at a
// time in call order (withBluetooth); a failed one never blocks the next.
class BluetoothPrintTransport
{
public:
    static inline const QString emptyRollMessage = QStringLiteral("Printer paper roll is finished. Load paper and retry.");
    static inline const QString noWritableMessage = QStringLiteral("Bluetooth printer has no writable characteristic.");
    static constexpr int chunkSize = 20;

    static BluetoothLimits limits();
    static void setLimits(const BluetoothLimits &limits);

    // The descriptor for the saved printer, or none.
    static std::optional<ThermalPrinterDescriptor> printerFromConfig(const UsbPrinterConfig &config);
    static std::optional<ThermalPrinterDescriptor> rememberedPrinter();
    static void remember(const std::optional<ThermalPrinterDescriptor> &printer);

    template <typename T>
    static QCoro::Task<T> withBluetooth(std::function<QCoro::Task<T>()> operation)
    {
        return chain().run<T>(std::move(operation));
    }

    // Never fail.
    static QCoro::Task<bool> isConnected(ThermalPrinterDescriptor printer);
    static QCoro::Task<bool> connect(ThermalPrinterDescriptor printer);
    static QCoro::Task<void> drop(ThermalPrinterDescriptor printer);

    // Discovers the services and checks for a writable characteristic,
    // reconnecting once when discovery fails.
    static QCoro::Task<QList<BleService>> prepareServices(ThermalPrinterDescriptor printer);
    static QCoro::Task<PrinterPaperSensor> paperSensor(ThermalPrinterDescriptor printer, QList<BleService> services);
    static QCoro::Task<void> write(ThermalPrinterDescriptor printer, QList<BleService> services, QByteArray bytes);

    // The whole print of one byte stream to the saved Bluetooth printer.
    static QCoro::Task<void> print(UsbPrinterConfig config, QByteArray bytes);

private:
    static PrintSerialChain &chain();
};
