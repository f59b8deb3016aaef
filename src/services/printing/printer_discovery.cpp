#include "services/printing/printer_discovery.h"

QCoro::Task<QList<UsbPrinterDevice>> PosReceiptPrinterIo::listBluetoothPrinters(std::chrono::milliseconds limit)
{
    const QList<ThermalPrinterDescriptor> printers = co_await fetchPrinters(ThermalPrinterDescriptor::Type::ble, limit);
    QList<UsbPrinterDevice> devices;
    for (const ThermalPrinterDescriptor &printer : printers)
        devices.append(deviceFromDescriptor(printer));
    co_return devices;
}

QCoro::Task<QVariantMap> PosReceiptPrinterIo::builtInDeviceInfo()
{
    // Only SmartPOS terminals have a printer of their own; a desktop has none.
    co_return QVariantMap();
}
