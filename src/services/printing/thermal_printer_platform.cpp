#include "services/printing/thermal_printer_platform.h"

#include "services/printing/desktop_thermal_printer_service.h"
#include "utils/pos_errors.h"

ThermalPrinterDescriptor ThermalPrinterDescriptor::ble(const QString &address, const QString &name)
{
    ThermalPrinterDescriptor printer;
    printer.address = address;
    printer.name = name;
    printer.type = Type::ble;
    return printer;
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
        platform().service = std::make_shared<DesktopThermalPrinterService>();
    return platform().service;
}

std::shared_ptr<BleClient> thermal_printer_platform::bleClient()
{
    if (!platform().client)
        platform().client = std::make_shared<QtBleClient>();
    return platform().client;
}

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
    device.connected = ble ? printer.connected.value_or(true) : true;
    return device;
}
