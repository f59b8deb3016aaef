/*
 * Brings a printer setup screen into the situation its scene name describes and hands it to QML as
 * "printingScene". The name decides which printer is saved, what health the status probe reports
 * and how the USB and Bluetooth scans answer. These are put in place before the screen starts,
 * then events are pumped for a fixed time so that the answers arrive before QML sees it. The
 * status service is made once and given a new probe per printer scene, while the screen is
 * replaced.
 */
#include "printing_gallery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>

#include <QCoroTimer>

#include "screens/printer_setup/printer_setup_screen_state.h"
#include "services/printing/printer_status_service.h"
#include "utils/pos_errors.h"

namespace {

QPointer<PrinterSetupScreenState> current;
PrinterStatusService *status = nullptr;

// The text form of the connection is derived from the enum, so the two cannot disagree; anything
// but bluetooth is written as "usb".
UsbPrinterDevice device(const QString &name, const QString &address, PosPrinterConnection connection)
{
    return UsbPrinterDevice{name, address, connection,
                            connection == PosPrinterConnection::bluetooth ? QStringLiteral("bluetooth")
                                                                          : QStringLiteral("usb")};
}

// Takes the list by value, so the coroutine keeps its own copy and does not depend on the caller's
// variable.
QCoro::Task<QList<UsbPrinterDevice>> listed(QList<UsbPrinterDevice> devices)
{
    co_return devices;
}

QCoro::Task<QList<UsbPrinterDevice>> unavailable()
{
    // Being a coroutine, this throws where the result is awaited, not where the scan is called.
    // The co_return after it is not reached, but it is what makes the function a coroutine.
    throw PosStateError(QStringLiteral("Bluetooth is not available on this device (no Bluetooth adapter)."));
    co_return QList<UsbPrinterDevice>();
}

// A scan that is still running when the picture is taken.
QCoro::Task<QList<UsbPrinterDevice>> stillScanning()
{
    co_await QCoro::sleepFor(std::chrono::minutes(10));
    co_return QList<UsbPrinterDevice>();
}

QCoro::Task<PrinterHealth> answer(PrinterHealth health)
{
    co_return health;
}

// No saved printer gives the state none, whatever the scene says. Otherwise the first matching
// word wins, and names such as "Usb" or "Selected" fall through to ready.
PrinterHealth healthFor(const std::optional<UsbPrinterConfig> &config, const QString &scene)
{
    PrinterHealth health;
    health.config = config;
    if (!config) {
        health.state = PrinterHealthState::none;
        return health;
    }
    if (scene.contains(u"Lan")) {
        health.state = PrinterHealthState::attention;
        health.issues = {QStringLiteral("paper_low")};
        health.message = PrinterHealth::messageForIssues(health.issues);
    } else if (scene.contains(u"QueueHeld")) {
        health.state = PrinterHealthState::attention;
        health.issues = {QStringLiteral("held")};
        health.message = PrinterHealth::messageForIssues(health.issues);
    } else if (scene.contains(u"BuiltIn")) {
        health.state = PrinterHealthState::missing;
        health.message = QStringLiteral("Built-in printer is available on Android SmartPOS / iMin terminals");
    } else {
        health.state = PrinterHealthState::ready;
        health.message = QStringLiteral("Ready");
    }
    return health;
}

// Waits a fixed time and not for a result, because the "Scanning" scene has a scan that does not
// end within the picture.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

void prepareGalleryPrinting(QQmlEngine &engine, const QString &scene)
{
    // The old screen is closed at once but deleted later, as the context may still refer to it
    // here.
    if (current) {
        current->close();
        current->deleteLater();
    }
    QQmlContext *context = engine.rootContext();
    if (!scene.startsWith(QLatin1String("PrinterSetup"))) {
        context->setContextProperty(QStringLiteral("printingScene"), nullptr);
        return;
    }
    // Three kinds of address: an id pair, none at all, and a network queue. The first and last are
    // picked by position below, so new devices belong in the middle.
    const QList<UsbPrinterDevice> usb{device(QStringLiteral("EPSON TM-T20III"), QStringLiteral("04b8:0e28"),
                                            PosPrinterConnection::usb),
                                     device(QStringLiteral("Kitchen XP-80C"), QString(), PosPrinterConnection::usb),
                                     device(QStringLiteral("Bar queue"), QStringLiteral("socket://192.168.1.60:9100"),
                                            PosPrinterConnection::usb)};
    const QList<UsbPrinterDevice> bluetooth{device(QStringLiteral("MTP-II"), QStringLiteral("66:22:B1:04:9A:10"),
                                                  PosPrinterConnection::bluetooth)};
    std::optional<UsbPrinterConfig> saved;
    if (scene.contains(u"Lan"))
        saved = UsbPrinterConfig::network(QStringLiteral("192.168.1.50"), QStringLiteral("Front counter"), 9100);
    else if (scene.contains(u"BuiltIn"))
        saved = UsbPrinterConfig::smartpos();
    else if (scene.contains(u"Selected"))
        saved = bluetooth.first().toConfig();
    else if (scene.contains(u"Usb"))
        saved = usb.first().toConfig();
    else if (scene.contains(u"QueueHeld"))
        saved = usb.last().toConfig();
    // Saved even when empty, so a printer from an earlier scene does not carry over. It has to
    // come before start(), since the settings loader reads this storage.
    UsbPrinterStorage::save(saved);

    if (!status)
        status = new PrinterStatusService();
    const PrinterHealth health = healthFor(saved, scene);
    // The health is captured by value, because the service may probe again long after this
    // function has returned.
    status->setProbe([health](bool) { return answer(health); });
    status->setSettingsLoader([]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return UsbPrinterStorage::load(); });

    PrinterSetupServices services;
    services.listUsbPrinters = [usb, scene]() { return listed(scene.contains(u"Empty") ? QList<UsbPrinterDevice>() : usb); };
    services.listBluetoothPrinters = [bluetooth, scene]() {
        if (scene.contains(u"Scanning"))
            return stillScanning();
        if (scene.contains(u"Error"))
            return unavailable();
        return listed(bluetooth);
    };
    const bool page = scene.contains(u"Page") || scene.contains(u"Phone");
    auto *state = new PrinterSetupScreenState(!page, status, nullptr, services);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    state->start();
    settle(100);
    // "Selected" goes to this tab as well, because the printer it saved is the Bluetooth one.
    if (scene.contains(u"Bluetooth") || scene.contains(u"Selected"))
        state->switchTab(2);
    // A second wait, so the tab just opened can receive its scan result.
    settle(100);
    if (scene.contains(u"PortRefused")) {
        // The digits alone would be a valid port; the trailing letter is what gets the save
        // refused, and that refusal is the picture.
        state->setPort(QStringLiteral("51589x"));
        QCoro::Task<void> saving = state->saveNetworkPrinter();
        Q_UNUSED(saving)
        settle(50);
    }
    current = state;
    context->setContextProperty(QStringLiteral("printingScene"), state);
}
