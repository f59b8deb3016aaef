/*
 * Finds printers and talks to Bluetooth LE ones through Qt, and leaves the listing of USB printers
 * to the CUPS queues. The service and the client share one table of links by printer address:
 * connectPrinter puts a controller there, discoverServices adds its service objects, and write and
 * subscribe work only on those, so the calls must come in that order. Qt reports results by
 * signals; each wait ties the relevant ones to a one-shot signal object and resumes when it
 * settles or its limit passes. Objects can vanish during a wait, so they are held by guarded
 * pointers and tested again afterwards.
 */
#include "services/printing/desktop_thermal_printer_service.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QDebug>
#include <QHash>
#include <QLowEnergyController>
#include <QLowEnergyService>

#include <QCoroSignal>

#include <memory>

#include "services/pos_time_limit.h"
#include "services/printing/cups_print_queue_channel.h"
#include "utils/pos_errors.h"

using std::chrono::milliseconds;

namespace {

// Applies to the service list and then again to the details of each service, so a printer with
// three services can take up to 10 + 3 × 10 = 40 seconds.
constexpr milliseconds discoveryLimit{10000};
constexpr milliseconds descriptorLimit{5000};

// The pointers do not own anything, but turn null when their object is deleted. Service objects
// are children of the controller, so deleting the controller is enough to clear the whole link.
struct BleLink
{
    QPointer<QLowEnergyController> controller;
    QHash<QString, QPointer<QLowEnergyService>> services;
};

// One link per printer address, shared by the service and the client.
QHash<QString, BleLink> &bleLinks()
{
    static QHash<QString, BleLink> links;
    return links;
}

// Trimming and upper case make " ab:cd" and "AB:CD" the same link. Every access to bleLinks must
// go through this key.
QString linkKey(const ThermalPrinterDescriptor &printer)
{
    return printer.address.trimmed().toUpper();
}

// A controller that is still connecting or already closing does not count as up, nor does a null
// one.
bool isUp(const QLowEnergyController *controller)
{
    if (!controller)
        return false;
    const QLowEnergyController::ControllerState state = controller->state();
    return state == QLowEnergyController::ConnectedState || state == QLowEnergyController::DiscoveringState
        || state == QLowEnergyController::DiscoveredState;
}

QPointer<QLowEnergyController> connectedController(const ThermalPrinterDescriptor &printer)
{
    const auto link = bleLinks().constFind(linkKey(printer));
    if (link == bleLinks().cend() || !isUp(link->controller))
        throw PosStateError(QStringLiteral("Bluetooth printer %1 is not connected.").arg(printer.address));
    return link->controller;
}

// Lower case without braces is the form used for service keys and for the ids handed to callers;
// uuidOf reads it back.
QString uuidText(const QBluetoothUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toLower();
}

// Text that is no UUID gives a null one, which characteristicOf then reports as not found.
QBluetoothUuid uuidOf(const QString &text)
{
    return QBluetoothUuid(QUuid::fromString(text));
}

// These exact words are what the print transport looks for when it picks the characteristics to
// write to and listen on.
QStringList propertyNames(QLowEnergyCharacteristic::PropertyTypes properties)
{
    QStringList names;
    if (properties & QLowEnergyCharacteristic::Read)
        names.append(QStringLiteral("read"));
    if (properties & QLowEnergyCharacteristic::Write)
        names.append(QStringLiteral("write"));
    if (properties & QLowEnergyCharacteristic::WriteNoResponse)
        names.append(QStringLiteral("writeWithoutResponse"));
    if (properties & QLowEnergyCharacteristic::Notify)
        names.append(QStringLiteral("notify"));
    if (properties & QLowEnergyCharacteristic::Indicate)
        names.append(QStringLiteral("indicate"));
    return names;
}

// True when settled within the limit.
QCoro::Task<bool> settledWithin(std::shared_ptr<PosTimeLimitSignal> done, milliseconds limit)
{
    // The signal may have fired before anyone waits for it. Without this test such a wait would
    // last the full limit.
    if (!done->settled)
        co_await qCoro(done.get(), &PosTimeLimitSignal::finished, limit);
    co_return done->settled;
}

// Succeeds only after discoverServices has read the details of this service on the current link.
// Ids are matched without regard to case.
QLowEnergyService *discoveredService(const ThermalPrinterDescriptor &printer, const QString &serviceId)
{
    const auto link = bleLinks().constFind(linkKey(printer));
    QLowEnergyService *service = link == bleLinks().cend() ? nullptr : link->services.value(serviceId.toLower());
    if (!service || service->state() != QLowEnergyService::RemoteServiceDiscovered)
        throw PosStateError(QStringLiteral("Bluetooth service %1 of printer %2 is not discovered.")
                                .arg(serviceId, printer.address));
    return service;
}

QLowEnergyCharacteristic characteristicOf(QLowEnergyService *service, const QString &characteristicId)
{
    const QLowEnergyCharacteristic characteristic = service->characteristic(uuidOf(characteristicId));
    if (!characteristic.isValid())
        throw PosStateError(QStringLiteral("Bluetooth characteristic %1 was not found.").arg(characteristicId));
    return characteristic;
}

} // namespace

// Tells only whether an adapter exists; whether it is powered is left to turnOnBluetooth.
bool desktop_bluetooth::hasAdapter()
{
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}

QString desktop_bluetooth::noAdapterMessage()
{
    return QStringLiteral("Bluetooth is not available: this computer reports no Bluetooth adapter.");
}

DesktopThermalPrinterService::~DesktopThermalPrinterService() = default;

// Answers false for a printer of another type, a missing adapter or a failed attempt, and true at
// once when the link is already up.
QCoro::Task<bool> DesktopThermalPrinterService::connectPrinter(ThermalPrinterDescriptor printer, milliseconds timeout)
{
    if (printer.type != ThermalPrinterDescriptor::Type::ble || !desktop_bluetooth::hasAdapter())
        co_return false;
    const QString key = linkKey(printer);
    if (isUp(bleLinks().value(key).controller))
        co_return true;
    // A controller that is present but not up is replaced, and its service objects go with it.
    // Deferred deletion lets signal handlers that are still running on it finish.
    if (QLowEnergyController *stale = bleLinks().value(key).controller)
        stale->deleteLater();
    // The device is described from the saved address, with no scan needed, so the low energy mark
    // has to be set by hand.
    QBluetoothDeviceInfo info(QBluetoothAddress(printer.address.trimmed()), printer.name, 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    QPointer<QLowEnergyController> controller = QLowEnergyController::createCentral(info);
    // Stored before the wait so that disconnectPrinter can find and end an attempt in progress.
    // The empty service table also discards entries of the previous controller.
    bleLinks().insert(key, BleLink{controller, {}});
    auto done = std::make_shared<PosTimeLimitSignal>();
    // An error or a disconnect ends the wait as well, so a refused connection does not use up the
    // whole timeout.
    connect(controller, &QLowEnergyController::connected, done.get(), &PosTimeLimitSignal::settle);
    connect(controller, &QLowEnergyController::disconnected, done.get(), &PosTimeLimitSignal::settle);
    connect(controller, &QLowEnergyController::errorOccurred, done.get(), &PosTimeLimitSignal::settle);
    controller->connectToDevice();
    co_await settledWithin(done, timeout);
    // Settling does not tell which signal came, so the state decides. The controller may also have
    // been deleted during the wait.
    if (controller && controller->state() == QLowEnergyController::ConnectedState)
        co_return true;
    // The table entry may stay behind: once the controller is deleted its pointer is null, and
    // isUp answers false for it.
    if (controller) {
        qInfo().noquote() << "[PRINT] Bluetooth connect failed:" << controller->errorString();
        controller->disconnectFromDevice();
        controller->deleteLater();
    }
    co_return false;
}

QCoro::Task<bool> DesktopThermalPrinterService::isConnected(ThermalPrinterDescriptor printer)
{
    co_return isUp(bleLinks().value(linkKey(printer)).controller);
}

QCoro::Task<void> DesktopThermalPrinterService::disconnectPrinter(ThermalPrinterDescriptor printer)
{
    // Taking the entry out first means a connect that follows at once builds a new controller,
    // even though the old one is deleted later. An unknown printer gives an empty link and nothing
    // happens.
    const BleLink link = bleLinks().take(linkKey(printer));
    if (link.controller) {
        link.controller->disconnectFromDevice();
        link.controller->deleteLater();
    }
    co_return;
}

QCoro::Task<void> DesktopThermalPrinterService::stopScan()
{
    if (agent && agent->isActive())
        agent->stop();
    co_return;
}

QCoro::Task<void> DesktopThermalPrinterService::turnOnBluetooth()
{
    if (!desktop_bluetooth::hasAdapter())
        throw PosStateError(desktop_bluetooth::noAdapterMessage());
    QBluetoothLocalDevice adapter;
    if (adapter.hostMode() == QBluetoothLocalDevice::HostPoweredOff)
        adapter.powerOn();
    co_return;
}

// A USB scan emits the complete queue list once and ends. A Bluetooth scan returns right after
// starting, and its results arrive through onDevice.
QCoro::Task<void> DesktopThermalPrinterService::startScan(ThermalPrinterDescriptor::Type type, milliseconds)
{
    if (type == ThermalPrinterDescriptor::Type::usb) {
        const QList<ThermalPrinterDescriptor> queues = co_await CupsPrintQueueChannel::listQueues();
        emit printersFound(queues);
        co_return;
    }
    if (!desktop_bluetooth::hasAdapter())
        throw PosStateError(desktop_bluetooth::noAdapterMessage());
    // The agent is created and connected once; connecting on every scan would report each device
    // several times.
    if (!agent) {
        agent = new QBluetoothDeviceDiscoveryAgent(this);
        connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, &DesktopThermalPrinterService::onDevice);
        // An update can bring a name that was absent at first sight, so it is handled like a
        // discovery.
        connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                [this](const QBluetoothDeviceInfo &info, QBluetoothDeviceInfo::Fields) { onDevice(info); });
        connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, [this]() {
            qInfo().noquote() << "[PRINT] Bluetooth scan failed:" << agent->errorString();
        });
    }
    // Every scan starts from nothing, and the empty list emitted below makes listeners let go of
    // earlier results.
    found.clear();
    if (agent->isActive())
        agent->stop();
    agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    emit printersFound(found);
}

void DesktopThermalPrinterService::onDevice(const QBluetoothDeviceInfo &info)
{
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    const ThermalPrinterDescriptor printer = ThermalPrinterDescriptor::ble(info.address().toString(), info.name());
    // The address identifies a device. One seen first without a name and then with it stays a
    // single entry, replaced in place, and listeners receive the whole list each time.
    const auto same = std::find_if(found.begin(), found.end(), [&printer](const ThermalPrinterDescriptor &known) {
        return known.address == printer.address;
    });
    if (same != found.end())
        *same = printer;
    else
        found.append(printer);
    emit printersFound(found);
}

QCoro::Task<QList<BleService>> QtBleClient::discoverServices(ThermalPrinterDescriptor printer)
{
    QPointer<QLowEnergyController> controller = connectedController(printer);
    // A controller that has already finished discovery is not asked again, so a later print on the
    // same link goes straight to the services.
    if (controller->state() != QLowEnergyController::DiscoveredState) {
        auto done = std::make_shared<PosTimeLimitSignal>();
        connect(controller, &QLowEnergyController::discoveryFinished, done.get(), &PosTimeLimitSignal::settle);
        connect(controller, &QLowEnergyController::disconnected, done.get(), &PosTimeLimitSignal::settle);
        connect(controller, &QLowEnergyController::errorOccurred, done.get(), &PosTimeLimitSignal::settle);
        controller->discoverServices();
        co_await settledWithin(done, discoveryLimit);
        if (!controller || controller->state() != QLowEnergyController::DiscoveredState)
            throw PosStateError(QStringLiteral("Bluetooth service discovery failed: ")
                                + (controller ? controller->errorString() : QStringLiteral("disconnected")));
    }
    QList<BleService> services;
    const QList<QBluetoothUuid> ids = controller->services();
    for (const QBluetoothUuid &id : ids) {
        // The previous round may have waited, and the link can have been dropped meanwhile.
        if (!controller)
            throw PosStateError(QStringLiteral("Bluetooth printer %1 disconnected.").arg(printer.address));
        const QString key = uuidText(id);
        // Looked up afresh in every round, since a reference into the table would not survive
        // changes made during a wait.
        QPointer<QLowEnergyService> service = bleLinks()[linkKey(printer)].services.value(key);
        if (!service) {
            // The controller becomes the parent, which ties the lifetime of the service object to
            // the link.
            service = controller->createServiceObject(id, controller);
            if (!service)
                continue;
            bleLinks()[linkKey(printer)].services.insert(key, service);
        }
        // In this state the service is known but its characteristics are not. Services read in an
        // earlier call skip the wait.
        if (service->state() == QLowEnergyService::RemoteService) {
            auto done = std::make_shared<PosTimeLimitSignal>();
            // The state first passes through discovering, which must not end the wait; only the
            // discovered state or an error does.
            connect(service, &QLowEnergyService::stateChanged, done.get(),
                    [done](QLowEnergyService::ServiceState state) {
                        if (state == QLowEnergyService::RemoteServiceDiscovered)
                            done->settle();
                    });
            connect(service, &QLowEnergyService::errorOccurred, done.get(), &PosTimeLimitSignal::settle);
            service->discoverDetails();
            co_await settledWithin(done, discoveryLimit);
        }
        // A service whose details cannot be read is left out and the others remain usable. The
        // result can therefore be an empty list.
        if (!service || service->state() != QLowEnergyService::RemoteServiceDiscovered)
            continue;
        BleService entry;
        entry.id = key;
        const QList<QLowEnergyCharacteristic> characteristics = service->characteristics();
        for (const QLowEnergyCharacteristic &characteristic : characteristics)
            entry.characteristics.append({uuidText(characteristic.uuid()), propertyNames(characteristic.properties())});
        services.append(entry);
    }
    co_return services;
}

QCoro::Task<void> QtBleClient::write(ThermalPrinterDescriptor printer, QString serviceId, QString characteristicId,
                                     QByteArray bytes, milliseconds timeout)
{
    QPointer<QLowEnergyService> service = discoveredService(printer, serviceId);
    const QLowEnergyCharacteristic characteristic = characteristicOf(service, characteristicId);
    // Without the Write property there is no confirmation to wait for, so returning here means
    // handed over, not received.
    if (!(characteristic.properties() & QLowEnergyCharacteristic::Write)) {
        service->writeCharacteristic(characteristic, bytes, QLowEnergyService::WriteWithoutResponse);
        co_return;
    }
    auto done = std::make_shared<PosTimeLimitSignal>();
    // Shared, because the handler can still run after this coroutine has ended. It separates an
    // error from a confirmed write, as both settle the wait.
    auto failed = std::make_shared<bool>(false);
    // This signal covers the whole service, so writes to one service must not overlap. The print
    // transport awaits each chunk before it sends the next.
    connect(service, &QLowEnergyService::characteristicWritten, done.get(), &PosTimeLimitSignal::settle);
    connect(service, &QLowEnergyService::errorOccurred, done.get(), [done, failed]() {
        *failed = true;
        done->settle();
    });
    service->writeCharacteristic(characteristic, bytes, QLowEnergyService::WriteWithResponse);
    const bool settled = co_await settledWithin(done, timeout);
    if (!settled)
        throw PosTimeoutError(QStringLiteral("Bluetooth write timed out."));
    if (*failed || !service)
        throw PosStateError(QStringLiteral("Bluetooth write failed."));
}

bool QtBleClient::supportsSubscription(const BleCharacteristic &characteristic, bool indication) const
{
    return characteristic.has(indication ? "indicate" : "notify");
}

QCoro::Task<void> QtBleClient::subscribe(ThermalPrinterDescriptor printer, QString serviceId, QString characteristicId,
                                         bool indication)
{
    QPointer<QLowEnergyService> service = discoveredService(printer, serviceId);
    const QLowEnergyCharacteristic characteristic = characteristicOf(service, characteristicId);
    const QLowEnergyDescriptor configuration =
        characteristic.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    if (!configuration.isValid())
        throw PosStateError(QStringLiteral("Bluetooth characteristic %1 cannot notify.").arg(characteristicId));
    // The value handler is connected once per service object. Otherwise a third subscribe on the
    // same link would deliver every value three times.
    if (!listening.contains(service)) {
        listening.insert(service);
        connect(service, &QLowEnergyService::characteristicChanged, this,
                [this](const QLowEnergyCharacteristic &changed, const QByteArray &value) {
                    emit valueReceived(uuidText(changed.uuid()), value);
                });
        // The raw pointer serves only as a key. It has to leave the set, or a new service at the
        // same memory address would pass for one already connected.
        connect(service, &QObject::destroyed, this, [this, key = service.data()]() { listening.remove(key); });
    }
    auto done = std::make_shared<PosTimeLimitSignal>();
    auto failed = std::make_shared<bool>(false);
    connect(service, &QLowEnergyService::descriptorWritten, done.get(), &PosTimeLimitSignal::settle);
    connect(service, &QLowEnergyService::errorOccurred, done.get(), [done, failed]() {
        *failed = true;
        done->settle();
    });
    // Written after the value handler is connected, so that not even the first value the printer
    // sends is missed.
    service->writeDescriptor(configuration, indication ? QLowEnergyCharacteristic::CCCDEnableIndication
                                                       : QLowEnergyCharacteristic::CCCDEnableNotification);
    const bool settled = co_await settledWithin(done, descriptorLimit);
    // A passed limit, a reported error and a vanished service all mean that no values can be
    // expected.
    if (!settled || *failed || !service) {
        const QString what = indication ? QStringLiteral("indications") : QStringLiteral("notifications");
        throw PosStateError(QStringLiteral("Bluetooth printer did not accept %1.").arg(what));
    }
}
