/*
 * Keeps one printer service and one Bluetooth LE client for the whole process, and turns printer
 * descriptors into saved addresses and devices offered for choice. Each getter builds its default
 * on first use unless something was installed before. The default service wraps a fallback that
 * finds and connects nothing, while the default client throws on discovery, writing and
 * subscribing.
 */
#include "services/printing/thermal_printer_platform.h"

#include "services/printing/qt_bluetooth_printer_service.h"
#include "utils/pos_errors.h"

ThermalPrinterDescriptor ThermalPrinterDescriptor::ble(const QString &address, const QString &name)
{
    ThermalPrinterDescriptor printer;
    printer.address = address;
    printer.name = name;
    printer.type = Type::ble;
    return printer;
}

QCoro::Task<bool> UnavailableThermalPrinterService::connectPrinter(ThermalPrinterDescriptor,
                                                                   std::chrono::milliseconds)
{
    co_return false;
}

QCoro::Task<bool> UnavailableThermalPrinterService::isConnected(ThermalPrinterDescriptor)
{
    co_return false;
}

QCoro::Task<void> UnavailableThermalPrinterService::disconnectPrinter(ThermalPrinterDescriptor)
{
    co_return;
}

QCoro::Task<void> UnavailableThermalPrinterService::stopScan()
{
    co_return;
}

QCoro::Task<void> UnavailableThermalPrinterService::turnOnBluetooth()
{
    throw PosStateError(UnavailableBleClient::unavailableMessage());
    // Never reached, but it makes this function a coroutine: the exception is then stored in the
    // task and surfaces when the caller awaits it, not at the call itself.
    co_return;
}

QCoro::Task<void> UnavailableThermalPrinterService::startScan(ThermalPrinterDescriptor::Type,
                                                              std::chrono::milliseconds)
{
    // An empty result still tells listeners that the scan found nothing. It is emitted before the
    // call returns, so they must be connected beforehand.
    emit printersFound({});
    co_return;
}

QString UnavailableBleClient::unavailableMessage()
{
    return QStringLiteral("Bluetooth printers are not available on this device.");
}

QCoro::Task<QList<BleService>> UnavailableBleClient::discoverServices(ThermalPrinterDescriptor)
{
    throw PosStateError(unavailableMessage());
    co_return QList<BleService>();
}

QCoro::Task<void> UnavailableBleClient::write(ThermalPrinterDescriptor, QString, QString, QByteArray,
                                              std::chrono::milliseconds)
{
    throw PosStateError(unavailableMessage());
    co_return;
}

// Answering false lets a caller that asks first skip subscribe, which throws here.
bool UnavailableBleClient::supportsSubscription(const BleCharacteristic &, bool) const
{
    return false;
}

QCoro::Task<void> UnavailableBleClient::subscribe(ThermalPrinterDescriptor, QString, QString, bool)
{
    throw PosStateError(unavailableMessage());
    co_return;
}

namespace {

struct Platform
{
    std::shared_ptr<ThermalPrinterService> service;
    std::shared_ptr<BleClient> client;
};

Platform &platform()
{
    static Platform installed;
    return installed;
}

} // namespace

std::shared_ptr<ThermalPrinterService> thermal_printer_platform::service()
{
    if (!platform().service)
        platform().service =
            std::make_shared<QtBluetoothThermalPrinterService>(std::make_shared<UnavailableThermalPrinterService>());
    return platform().service;
}

std::shared_ptr<BleClient> thermal_printer_platform::bleClient()
{
    if (!platform().client)
        platform().client = std::make_shared<UnavailableBleClient>();
    return platform().client;
}

// Passing null brings the default back, since the next getter call finds an empty slot and builds
// one. Pointers handed out earlier keep the previous object alive.
void thermal_printer_platform::install(std::shared_ptr<ThermalPrinterService> service, std::shared_ptr<BleClient> client)
{
    platform().service = std::move(service);
    platform().client = std::move(client);
}

namespace {

bool usableId(const QString &value)
{
    return !value.isEmpty() && value != u"N/A";
}

} // namespace

// A Bluetooth printer goes by its address. Otherwise the vendor and product pair wins over the
// address, so vendor 1208 and product 514 give "1208:514" even if an address is present; a lone
// product comes last.
QString printerAddressOf(const ThermalPrinterDescriptor &printer)
{
    const QString address = printer.address.trimmed();
    const QString vendor = printer.vendorId.trimmed();
    const QString product = printer.productId.trimmed();
    if (printer.type == ThermalPrinterDescriptor::Type::ble && usableId(address))
        return address;
    if (usableId(vendor) && usableId(product))
        return vendor + QLatin1Char(':') + product;
    if (usableId(address))
        return address;
    if (usableId(product))
        return product;
    // Nothing else was usable, so this may be empty or "N/A".
    return vendor;
}

UsbPrinterDevice deviceFromDescriptor(const ThermalPrinterDescriptor &printer)
{
    const bool ble = printer.type == ThermalPrinterDescriptor::Type::ble;
    UsbPrinterDevice device;
    device.name = printer.name.isEmpty() ? QStringLiteral("Receipt printer") : printer.name;
    device.address = printerAddressOf(printer);
    device.connection = ble ? PosPrinterConnection::bluetooth : PosPrinterConnection::usb;
    device.source = ble ? QStringLiteral("bluetooth") : QStringLiteral("usb");
    // A Bluetooth printer whose state was not reported counts as connected; a USB one does so
    // whatever its descriptor says.
    device.connected = ble ? printer.connected.value_or(true) : true;
    return device;
}
