/*
 * Drives Bluetooth receipt printing with the radio replaced by two in-process doubles. One plays
 * the connection service and logs connects and disconnects; the other plays the GATT client, keeps
 * the print bytes and answers the paper query. init() installs fresh doubles before each test and
 * clears what the transport remembers; a print test then scripts a failure or an answer, starts a
 * print and waits for its coroutine. Where a failure matters, errorOf() turns the outcome into a
 * string that is empty on success. The last test removes the doubles and runs the desktop's own
 * end.
 */
#include <QtTest>

#include "services/printing/bluetooth_print_transport.h"
#include "services/printing/desktop_thermal_printer_service.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/thermal_printer_platform.h"
#include "support/pos_wait.h"

using namespace std::chrono_literals;

namespace {

// DLE EOT 4, the ESC/POS real-time request for the paper sensor state. ScriptedGatt compares whole
// writes with it, so the query has to arrive as a write of its own, not joined to print data.
const QByteArray statusQuery("\x10\x04\x04", 3);

// Connection double whose state is a single flag. A test may set connected directly to start with
// an open link; that leaves calls empty, so an entry there shows that the transport itself
// connected or disconnected.
class ScriptedPrinterService : public ThermalPrinterService
{
public:
    bool connected = false;
    bool connectSucceeds = true;
    QStringList calls;

    QCoro::Task<bool> connectPrinter(ThermalPrinterDescriptor printer, std::chrono::milliseconds) override
    {
        calls.append(QStringLiteral("connect ") + printer.address);
        connected = connectSucceeds;
        co_return connected;
    }
    QCoro::Task<bool> isConnected(ThermalPrinterDescriptor) override { co_return connected; }
    QCoro::Task<void> disconnectPrinter(ThermalPrinterDescriptor) override
    {
        calls.append(QStringLiteral("disconnect"));
        connected = false;
        co_return;
    }
    QCoro::Task<void> stopScan() override { co_return; }
    QCoro::Task<void> turnOnBluetooth() override { co_return; }
    QCoro::Task<void> startScan(ThermalPrinterDescriptor::Type, std::chrono::milliseconds) override { co_return; }
};

// A GATT server in the test: one service with a notify and a write
// characteristic, answering the paper query as scripted.
class ScriptedGatt : public BleClient
{
public:
    QList<BleService> services{BleService{
        QStringLiteral("svc"),
        {BleCharacteristic{QStringLiteral("status"), {QStringLiteral("notify")}},
         BleCharacteristic{QStringLiteral("data"), {QStringLiteral("read"), QStringLiteral("write")}}}}};
    // Number of coming discoveries that throw. Each failure uses one up, so 1 fails the first
    // attempt and lets the retry pass.
    int failingDiscoveries = 0;
    int discoveries = 0;
    QByteArray paperAnswer = QByteArray(1, '\x12');
    QList<QByteArray> printed; // writes other than the status query
    QList<qint64> writeTimes;
    QElapsedTimer clock;

    ScriptedGatt() { clock.start(); }

    QCoro::Task<QList<BleService>> discoverServices(ThermalPrinterDescriptor) override
    {
        // Counted before the scripted failure, so attempts that threw are included.
        ++discoveries;
        if (failingDiscoveries > 0) {
            --failingDiscoveries;
            throw PosStateError(QStringLiteral("GATT error 133"));
        }
        co_return services;
    }
    QCoro::Task<void> write(ThermalPrinterDescriptor, QString, QString characteristic, QByteArray bytes,
                            std::chrono::milliseconds) override
    {
        if (characteristic != u"data")
            throw PosStateError(QStringLiteral("wrong characteristic"));
        if (bytes == statusQuery) {
            const QByteArray answer = paperAnswer;
            // The answer leaves from the event loop, after this write has finished, so the
            // transport must still be listening once its write returns. It is captured by value:
            // changing paperAnswer later does not alter an answer already on its way.
            QTimer::singleShot(0, this, [this, answer]() { emit valueReceived(QStringLiteral("status"), answer); });
            co_return;
        }
        printed.append(bytes);
        writeTimes.append(clock.elapsed());
        co_return;
    }
    bool supportsSubscription(const BleCharacteristic &, bool indication) const override { return !indication; }
    QCoro::Task<void> subscribe(ThermalPrinterDescriptor, QString, QString, bool) override { co_return; }
};

UsbPrinterConfig bluetoothPrinter()
{
    UsbPrinterConfig config;
    config.name = QStringLiteral("Pocket");
    config.address = QStringLiteral("AA:BB:CC:DD:EE:FF");
    config.connection = PosPrinterConnection::bluetooth;
    config.source = QStringLiteral("bluetooth");
    return config;
}

} // namespace

class TestBluetoothPrinting : public QObject
{
    Q_OBJECT

    std::shared_ptr<ScriptedPrinterService> service;
    std::shared_ptr<ScriptedGatt> gatt;

private slots:
    // Qt Test runs this before each test function and each data row. The doubles, the limits and
    // the remembered printer are set through static calls and would otherwise carry over from one
    // row to the next.
    void init()
    {
        service = std::make_shared<ScriptedPrinterService>();
        gatt = std::make_shared<ScriptedGatt>();
        thermal_printer_platform::install(service, gatt);
        BluetoothLimits limits;
        limits.sensorStep = 100ms;
        BluetoothPrintTransport::setLimits(limits);
        BluetoothPrintTransport::remember(std::nullopt);
    }

    void cleanupTestCase() { thermal_printer_platform::install(nullptr, nullptr); }

    void printConnectsAndWritesInChunks()
    {
        const QByteArray bytes(45, 'r');
        posWait(BluetoothPrintTransport::print(bluetoothPrinter(), bytes));
        // The connect is the only entry: the link stays open after a print that went well.
        QCOMPARE(service->calls, QStringList{QStringLiteral("connect AA:BB:CC:DD:EE:FF")});
        QCOMPARE(gatt->printed, (QList<QByteArray>{QByteArray(20, 'r'), QByteArray(20, 'r'), QByteArray(5, 'r')}));
        // Three writes have two pauses between them, which together must take at least 20 ms.
        QVERIFY(gatt->writeTimes.at(2) - gatt->writeTimes.at(0) >= 20);
        QCOMPARE(BluetoothPrintTransport::rememberedPrinter()->address, QStringLiteral("AA:BB:CC:DD:EE:FF"));
    }

    void paperAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("present") << QByteArray(1, '\x12') << "";
        // One such byte alone reports an empty roll, as the last row shows, but an answer of two
        // bytes is not used at all.
        QTest::newRow("two bytes ignored, prints") << QByteArray("\x72\x72", 2) << "";
        // 0x32 adds bit 5 to 0x12, while 0x72 adds bits 5 and 6. Only the pair stops the print.
        QTest::newRow("undecodable, prints") << QByteArray(1, '\x32') << "";
        QTest::newRow("empty roll") << QByteArray(1, '\x72') << BluetoothPrintTransport::emptyRollMessage;
    }
    void paperAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        service->connected = true;
        gatt->paperAnswer = answer;
        // The comparison is exact: the empty roll message comes without the "printer write failed:
        // " prefix that other write errors carry.
        QCOMPARE(posWait(errorOf(BluetoothPrintTransport::print(bluetoothPrinter(), "abc"))), error);
        QCOMPARE(gatt->printed.isEmpty(), !error.isEmpty());
        // An empty roll keeps the printer connected for the next try.
        QVERIFY(service->calls.isEmpty());
        QVERIFY(service->connected);
    }

    void failedDiscoveryReconnectsOnce()
    {
        service->connected = true;
        // One discovery throws, the transport drops the link and connects again, and the second
        // discovery passes: 2 discoveries, one written chunk.
        gatt->failingDiscoveries = 1;
        posWait(BluetoothPrintTransport::print(bluetoothPrinter(), "abc"));
        QCOMPARE(service->calls, (QStringList{"disconnect", "connect AA:BB:CC:DD:EE:FF"}));
        QCOMPARE(gatt->discoveries, 2);
        QCOMPARE(gatt->printed.size(), 1);

        // Now the retry throws as well, so the print gives up. Only calls is cleared; discoveries
        // keeps counting from the first round.
        gatt->failingDiscoveries = 2;
        service->calls.clear();
        const QString error = posWait(errorOf(BluetoothPrintTransport::print(bluetoothPrinter(), "abc")));
        QVERIFY2(error.startsWith(QStringLiteral("printer write failed: ")), qPrintable(error));
        // Not an empty roll: the printer is let go.
        QCOMPARE(service->calls.last(), QStringLiteral("disconnect"));
    }

    void noWritableCharacteristic()
    {
        service->connected = true;
        // Removes "data", the last in the list, and leaves "status", which can notify but not be
        // written.
        gatt->services.first().characteristics.removeLast();
        const QString error = posWait(errorOf(BluetoothPrintTransport::print(bluetoothPrinter(), "abc")));
        QCOMPARE(error, QStringLiteral("printer write failed: ") + BluetoothPrintTransport::noWritableMessage);
    }

    void failedPrintNeverBlocksTheChain()
    {
        service->connectSucceeds = false;
        QCoro::Task<QString> first = errorOf(BluetoothPrintTransport::print(bluetoothPrinter(), "one"));
        // connectSucceeds is read when connectPrinter() runs, and no event loop turns between
        // these statements. The first print must therefore reach its connect inside the call
        // above, or it would see true and succeed.
        service->connectSucceeds = true;
        QCoro::Task<QString> second = errorOf(BluetoothPrintTransport::print(bluetoothPrinter(), "two"));
        // The later print is waited for first, so it has to finish before anyone has collected the
        // first one's error.
        const QString secondError = posWait(std::move(second));
        const QString firstError = posWait(std::move(first));
        QCOMPARE(secondError, QString());
        QCOMPARE(gatt->printed, QList<QByteArray>{QByteArray("two")});
        QCOMPARE(firstError, QString::fromUtf8("Could not connect to Bluetooth printer \"Pocket\". Keep the printer "
                                               "powered on and nearby, then try again."));
    }

    void descriptorForConfig()
    {
        UsbPrinterConfig config = bluetoothPrinter();
        config.address = QStringLiteral("N/A");
        QCOMPARE(BluetoothPrintTransport::printerFromConfig(config), std::nullopt);
        BluetoothPrintTransport::remember(ThermalPrinterDescriptor::ble(QStringLiteral("11:22"), QStringLiteral("Pocket")));
        config.address.clear();
        // With an empty address the remembered printer is used because its name equals the
        // configured one. The name "Other" below does not match, so no printer is chosen.
        QCOMPARE(BluetoothPrintTransport::printerFromConfig(config)->address, QStringLiteral("11:22"));
        config.name = QStringLiteral("Other");
        QCOMPARE(BluetoothPrintTransport::printerFromConfig(config), std::nullopt);
    }

    void addressesAndDevices_data()
    {
        QTest::addColumn<bool>("ble");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ble address") << true << " AA:BB " << "1" << "2" << "AA:BB";
        QTest::newRow("ble N/A falls to ids") << true << "N/A" << "04b8" << "0202" << "04b8:0202";
        // USB reverses the BLE order: the id pair goes before the device path, but only when both
        // ids are usable. With one missing the path is used, and without a path the lone product
        // id.
        QTest::newRow("usb ids first") << false << "/dev/usb/lp0" << "04b8" << "0202" << "04b8:0202";
        QTest::newRow("usb address") << false << "/dev/usb/lp0" << "04b8" << "N/A" << "/dev/usb/lp0";
        QTest::newRow("product") << false << "" << "" << "0202" << "0202";
        QTest::newRow("vendor whatever") << false << "N/A" << "N/A" << "" << "N/A";
    }
    void addressesAndDevices()
    {
        QFETCH(bool, ble);
        QFETCH(QString, address);
        QFETCH(QString, vendor);
        QFETCH(QString, product);
        QFETCH(QString, expected);
        ThermalPrinterDescriptor printer;
        printer.type = ble ? ThermalPrinterDescriptor::Type::ble : ThermalPrinterDescriptor::Type::usb;
        printer.address = address;
        printer.vendorId = vendor;
        printer.productId = product;
        printer.connected = false;
        const UsbPrinterDevice device = deviceFromDescriptor(printer);
        QCOMPARE(device.address, expected);
        QCOMPARE(device.name, QStringLiteral("Receipt printer"));
        // The descriptor says false in every row, so a USB device is reported as connected
        // regardless.
        QCOMPARE(device.connected, !ble);
        QCOMPARE(device.source, ble ? QStringLiteral("bluetooth") : QStringLiteral("usb"));
    }

    // This desktop's own end without an adapter (as on CI): the scan fails
    // with a readable message for the error pane, connecting answers false
    // and nothing pretends to have printed.
    void desktopEndWithoutAdapter()
    {
        // Null for both puts the desktop's own service and client back in place of the doubles
        // from init().
        thermal_printer_platform::install(nullptr, nullptr);
        if (desktop_bluetooth::hasAdapter())
            QSKIP("this machine has a Bluetooth adapter");
        const QString scan = posWait(errorOf(PosReceiptPrinterIo::fetchPrinters(ThermalPrinterDescriptor::Type::ble,
                                                                                std::chrono::milliseconds(500))));
        QCOMPARE(scan, desktop_bluetooth::noAdapterMessage());
        const ThermalPrinterDescriptor nearby = ThermalPrinterDescriptor::ble(QStringLiteral("AA:BB:CC:DD:EE:FF"),
                                                                              QStringLiteral("P"));
        QVERIFY(!posWait(thermal_printer_platform::service()->connectPrinter(nearby, std::chrono::milliseconds(200))));
        const QString error = posWait(errorOf(BluetoothPrintTransport::print(bluetoothPrinter(), "abc")));
        QVERIFY2(error.startsWith(QStringLiteral("Could not connect to Bluetooth printer \"Pocket\"")), qPrintable(error));
        // Discovery does not connect by itself: after the refused connects there is no link, so it
        // throws.
        const QString discovery = posWait(errorOf(thermal_printer_platform::bleClient()->discoverServices(nearby)));
        QCOMPARE(discovery, QStringLiteral("Bluetooth printer AA:BB:CC:DD:EE:FF is not connected."));
    }
};

QTEST_GUILESS_MAIN(TestBluetoothPrinting)
#include "tst_bluetooth_printing.moc"
