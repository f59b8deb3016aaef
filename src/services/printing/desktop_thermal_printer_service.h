#pragma once

#include <QList>
#include <QPointer>
#include <QSet>

#include "services/printing/thermal_printer_platform.h"

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothDeviceInfo;
class QLowEnergyService;

namespace desktop_bluetooth {
// Whether the system's Bluetooth stack reports an adapter.
bool hasAdapter();
QString noAdapterMessage();
} // namespace desktop_bluetooth

// The thermal-printer service of this desktop: the print system's queues
// stand for the installed printers, Bluetooth LE printers come from the
// system's Bluetooth stack. Without an adapter a Bluetooth scan fails with a
// readable message and connecting answers false.
class DesktopThermalPrinterService : public ThermalPrinterService
{
    Q_OBJECT

public:
    using ThermalPrinterService::ThermalPrinterService;
    ~DesktopThermalPrinterService() override;

    QCoro::Task<bool> connectPrinter(ThermalPrinterDescriptor printer, std::chrono::milliseconds timeout) override;
    QCoro::Task<bool> isConnected(ThermalPrinterDescriptor printer) override;
    QCoro::Task<void> disconnectPrinter(ThermalPrinterDescriptor printer) override;
    QCoro::Task<void> stopScan() override;
    QCoro::Task<void> turnOnBluetooth() override;
    QCoro::Task<void> startScan(ThermalPrinterDescriptor::Type type, std::chrono::milliseconds refresh) override;

private:
    void onDevice(const QBluetoothDeviceInfo &info);

    QPointer<QBluetoothDeviceDiscoveryAgent> agent;
    QList<ThermalPrinterDescriptor> found;
};

// A Bluetooth LE client over the links DesktopThermalPrinterService connected.
class QtBleClient : public BleClient
{
    Q_OBJECT

public:
    using BleClient::BleClient;

    QCoro::Task<QList<BleService>> discoverServices(ThermalPrinterDescriptor printer) override;
    QCoro::Task<void> write(ThermalPrinterDescriptor printer, QString service, QString characteristic, QByteArray bytes,
                            std::chrono::milliseconds timeout) override;
    bool supportsSubscription(const BleCharacteristic &characteristic, bool indication) const override;
    QCoro::Task<void> subscribe(ThermalPrinterDescriptor printer, QString service, QString characteristic,
                                bool indication) override;

private:
    QSet<QLowEnergyService *> listening;
};
