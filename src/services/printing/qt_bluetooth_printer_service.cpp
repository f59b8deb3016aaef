/*
 * Scans for Bluetooth Low Energy printers with Qt's discovery agent and passes other scan types
 * and the connection calls to the wrapped service. A device found goes through remember, which
 * files it by address, and then publish, which emits the whole list so far. startScan clears that
 * list and replaces the agent, so results of two scans do not mix. The wrapped service is
 * optional: without it, connection calls answer false or do nothing, and a scan of another type
 * reports an empty list.
 */
#include "services/printing/qt_bluetooth_printer_service.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QDebug>

#include <QCoroTimer>

#include "utils/pos_errors.h"

QtBluetoothThermalPrinterService::QtBluetoothThermalPrinterService(std::shared_ptr<ThermalPrinterService> others,
                                                                   QObject *parent)
    : ThermalPrinterService(parent)
    , m_others(std::move(others))
{
    // Passes the wrapped service's results on as this object's own signal, so a listener connects
    // in one place for both kinds of scan.
    if (m_others)
        connect(m_others.get(), &ThermalPrinterService::printersFound, this, &ThermalPrinterService::printersFound);
}

QtBluetoothThermalPrinterService::~QtBluetoothThermalPrinterService() = default;

// The reason "no Bluetooth adapter" gives "Bluetooth is not available on this device (no Bluetooth
// adapter)."; a blank one leaves the brackets out.
QString QtBluetoothThermalPrinterService::unavailableMessage(const QString &reason)
{
    QString text = QStringLiteral("Bluetooth is not available on this device");
    if (!reason.trimmed().isEmpty())
        text += QStringLiteral(" (") + reason.trimmed() + u')';
    return text + u'.';
}

QCoro::Task<bool> QtBluetoothThermalPrinterService::connectPrinter(ThermalPrinterDescriptor printer,
                                                                   std::chrono::milliseconds timeout)
{
    if (!m_others)
        co_return false;
    const bool connected = co_await m_others->connectPrinter(printer, timeout);
    co_return connected;
}

QCoro::Task<bool> QtBluetoothThermalPrinterService::isConnected(ThermalPrinterDescriptor printer)
{
    if (!m_others)
        co_return false;
    const bool connected = co_await m_others->isConnected(printer);
    co_return connected;
}

QCoro::Task<void> QtBluetoothThermalPrinterService::disconnectPrinter(ThermalPrinterDescriptor printer)
{
    if (m_others)
        co_await m_others->disconnectPrinter(printer);
}

QCoro::Task<void> QtBluetoothThermalPrinterService::turnOnBluetooth()
{
    QBluetoothLocalDevice local;
    if (!local.isValid())
        throw PosStateError(unavailableMessage(QStringLiteral("no Bluetooth adapter")));
    // An adapter already on keeps its mode. The call returns without waiting for the adapter to
    // come up.
    if (local.hostMode() == QBluetoothLocalDevice::HostPoweredOff)
        local.powerOn();
    co_return;
}

void QtBluetoothThermalPrinterService::remember(const QBluetoothDeviceInfo &info)
{
    // Devices that speak classic Bluetooth only are left out.
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    // Some platforms, Apple's among them, hide the hardware address and give a device UUID
    // instead.
    const QString address = info.address().isNull() ? info.deviceUuid().toString(QUuid::WithoutBraces)
                                                    : info.address().toString();
    if (address.isEmpty())
        return;
    // A device seen again gets its new name but keeps its place, so the list does not jump about;
    // the hash alone has no order.
    if (!m_seen.contains(address))
        m_order.append(address);
    m_seen.insert(address, ThermalPrinterDescriptor::ble(address, info.name().trimmed()));
}

void QtBluetoothThermalPrinterService::publish()
{
    QList<ThermalPrinterDescriptor> printers;
    for (const QString &address : std::as_const(m_order))
        printers.append(m_seen.value(address));
    emit printersFound(printers);
}

QCoro::Task<void> QtBluetoothThermalPrinterService::startScan(ThermalPrinterDescriptor::Type type,
                                                              std::chrono::milliseconds refresh)
{
    if (type != ThermalPrinterDescriptor::Type::ble) {
        if (m_others)
            co_await m_others->startScan(type, refresh);
        else
            emit printersFound({});
        co_return;
    }
    if (m_agent && m_agent->isActive())
        m_agent->stop();
    // The new agent destroys the old one and its connections with it.
    m_agent = std::make_unique<QBluetoothDeviceDiscoveryAgent>();
    m_seen.clear();
    m_order.clear();
    m_scanError.reset();
    QBluetoothDeviceDiscoveryAgent *agent = m_agent.get();
    agent->setLowEnergyDiscoveryTimeout(static_cast<int>(refresh.count()));
    connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
            [this](const QBluetoothDeviceInfo &info) {
                remember(info);
                publish();
            });
    // A name may arrive after the device itself, so updates are filed and published as well.
    connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
            [this](const QBluetoothDeviceInfo &info, QBluetoothDeviceInfo::Fields) {
                remember(info);
                publish();
            });
    connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
            [this, agent](QBluetoothDeviceDiscoveryAgent::Error) { m_scanError = agent->errorString(); });
    agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // A missing or powered-off adapter reports itself at once or on the next turn.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The agent is asked too, not just the signal's text, so an error that either of them knows of
    // fails the scan.
    if (m_scanError || (m_agent && m_agent->error() != QBluetoothDeviceDiscoveryAgent::NoError)) {
        const QString reason = m_scanError.value_or(m_agent ? m_agent->errorString() : QString());
        qInfo().noquote() << "[PRINT] Bluetooth scan could not start:" << reason;
        throw PosStateError(unavailableMessage(reason));
    }
    // Sent even when nothing is found yet: listeners replace the last scan's list at once.
    publish();
}

QCoro::Task<void> QtBluetoothThermalPrinterService::stopScan()
{
    // Both scans are stopped, since the caller does not say which type is running.
    if (m_agent && m_agent->isActive())
        m_agent->stop();
    if (m_others)
        co_await m_others->stopScan();
}
