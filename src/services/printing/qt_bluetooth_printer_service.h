#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

#include "services/printing/thermal_printer_platform.h"

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothDeviceInfo;

// The thermal-printer service of this build: Bluetooth LE scanning through
// QtBluetooth, everything else (the USB / system listing, connections) by the
// service it wraps. A machine without a usable adapter fails the scan with a
// readable message instead of answering an empty list.
class QtBluetoothThermalPrinterService : public ThermalPrinterService
{
    Q_OBJECT

public:
    explicit QtBluetoothThermalPrinterService(std::shared_ptr<ThermalPrinterService> others,
                                              QObject *parent = nullptr);
    ~QtBluetoothThermalPrinterService() override;

    QCoro::Task<bool> connectPrinter(ThermalPrinterDescriptor printer, std::chrono::milliseconds timeout) override;
    QCoro::Task<bool> isConnected(ThermalPrinterDescriptor printer) override;
    QCoro::Task<void> disconnectPrinter(ThermalPrinterDescriptor printer) override;
    QCoro::Task<void> stopScan() override;
    QCoro::Task<void> turnOnBluetooth() override;
    QCoro::Task<void> startScan(ThermalPrinterDescriptor::Type type, std::chrono::milliseconds refresh) override;

    static QString unavailableMessage(const QString &reason);

private:
    void remember(const QBluetoothDeviceInfo &info);
    void publish();

    std::shared_ptr<ThermalPrinterService> m_others;
    std::unique_ptr<QBluetoothDeviceDiscoveryAgent> m_agent;
    QHash<QString, ThermalPrinterDescriptor> m_seen;
    QList<QString> m_order;
    std::optional<QString> m_scanError;
};
