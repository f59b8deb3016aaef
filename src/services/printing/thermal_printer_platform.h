#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

#include "services/printing/usb_printer_config.h"

// A printer as the thermal-printer service reports it.
struct ThermalPrinterDescriptor
{
    enum class Type { usb, ble };

    QString name;
    QString address;
    QString vendorId;
    QString productId;
    Type type = Type::usb;
    std::optional<bool> connected;

    static ThermalPrinterDescriptor ble(const QString &address, const QString &name);
    bool operator==(const ThermalPrinterDescriptor &other) const = default;
};

// Lists printers and connects Bluetooth LE printers. A failing call throws.
class ThermalPrinterService : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QCoro::Task<bool> connectPrinter(ThermalPrinterDescriptor printer, std::chrono::milliseconds timeout) = 0;
    virtual QCoro::Task<bool> isConnected(ThermalPrinterDescriptor printer) = 0;
    virtual QCoro::Task<void> disconnectPrinter(ThermalPrinterDescriptor printer) = 0;
    virtual QCoro::Task<void> stopScan() = 0;
    virtual QCoro::Task<void> turnOnBluetooth() = 0;
    // Results arrive through printersFound.
    virtual QCoro::Task<void> startScan(ThermalPrinterDescriptor::Type type, std::chrono::milliseconds refresh) = 0;

signals:
    // Every printer found so far.
    void printersFound(const QList<ThermalPrinterDescriptor> &printers);
};

struct BleCharacteristic
{
    QString id;
    QStringList properties; // "write", "notify", "indicate", …
    bool has(const char *property) const { return properties.contains(QLatin1String(property)); }
};

struct BleService
{
    QString id;
    QList<BleCharacteristic> characteristics;
};

// A Bluetooth LE client on the printer's descriptor. A failing call throws.
class BleClient : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QCoro::Task<QList<BleService>> discoverServices(ThermalPrinterDescriptor printer) = 0;
    virtual QCoro::Task<void> write(ThermalPrinterDescriptor printer, QString service, QString characteristic,
                                    QByteArray bytes, std::chrono::milliseconds timeout) = 0;
    // Whether the characteristic can notify (or indicate) and be subscribed.
    virtual bool supportsSubscription(const BleCharacteristic &characteristic, bool indication) const = 0;
    virtual QCoro::Task<void> subscribe(ThermalPrinterDescriptor printer, QString service, QString characteristic,
                                        bool indication) = 0;

signals:
    void valueReceived(const QString &characteristic, const QByteArray &value);
    void valueFailed(const QString &characteristic, const QString &error);
};

// The platform ends in use, process-wide; tests put doubles in place.
namespace thermal_printer_platform {
std::shared_ptr<ThermalPrinterService> service();
std::shared_ptr<BleClient> bleClient();
void install(std::shared_ptr<ThermalPrinterService> service, std::shared_ptr<BleClient> client);
} // namespace thermal_printer_platform

// The address a descriptor is saved under.
QString printerAddressOf(const ThermalPrinterDescriptor &printer);
// A printer offered for choice.
UsbPrinterDevice deviceFromDescriptor(const ThermalPrinterDescriptor &printer);
