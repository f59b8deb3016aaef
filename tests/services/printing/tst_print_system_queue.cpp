#include <QtTest>

#include "services/printing/cups_print_queue_channel.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/thermal_printer_platform.h"
#include "services/printing/windows_printer_queue.h"
#include "golden_bytes.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/private_cupsd.h"

// The print-queue path end to end through a scheduler of the test's own:
// raw jobs, queue status as printer health, and the queues offered as printers.
class TestPrintSystemQueue : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    PrivateCupsd cupsd;
    const QString queue = QStringLiteral("kovra_test");

    static UsbPrinterConfig queueConfig(const QString &name)
    {
        UsbPrinterConfig usb;
        usb.name = name;
        return usb;
    }

private slots:
    void initTestCase()
    {
        const QString why = cupsd.start();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(cupsd.addRawQueue(queue));
    }

    void init()
    {
        QVERIFY(preferences.renew());
        WindowsPrinterQueue::setChannel(nullptr);
        thermal_printer_platform::install(nullptr, nullptr);
    }

    void rawJobKeepsEveryByte()
    {
        QFile fixture(golden::path(QStringLiteral("offline_sale_receipt_and_tokens")));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray bytes = golden::parseHex(fixture.readAll());
        QVERIFY(bytes.size() > 100);

        CupsPrintQueueChannel channel;
        const QVariantMap arguments{{QStringLiteral("name"), queue}, {QStringLiteral("bytes"), bytes}};
        const QVariant jobId = posWait(channel.invokeMethod(QStringLiteral("printRaw"), arguments));
        QVERIFY2(jobId.toInt() >= 1, qPrintable(jobId.toString()));
        COMPARE_GOLDEN(cupsd.waitForOutput(queue, bytes.size()), "offline_sale_receipt_and_tokens");

        // The register's own path: the saved printer names the queue.
        posWait(PosReceiptPrinterIo::dispatchPrintBytes("\x1b@kitchen\n", queueConfig(queue)));
        QVERIFY(cupsd.waitForOutput(queue, bytes.size() + 10).endsWith("\x1b@kitchen\n"));
    }

    void queueStatusBecomesHealth()
    {
        UsbPrinterStorage::save(queueConfig(queue));
        PrinterHealth health = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(health.state, PrinterHealthState::ready);
        QVERIFY(health.issues.isEmpty());

        UsbPrinterStorage::save(queueConfig(QStringLiteral("no_such_queue")));
        health = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(health.state, PrinterHealthState::missing);
        QCOMPARE(health.issues, QStringList{QStringLiteral("missing")});

        const QString paused = QStringLiteral("kovra_paused");
        QVERIFY(cupsd.addRawQueue(paused));
        QVERIFY(cupsd.disableQueue(paused));
        UsbPrinterStorage::save(queueConfig(paused));
        health = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(health.state, PrinterHealthState::missing);
        QVERIFY2(health.issues.contains(QStringLiteral("offline")), qPrintable(health.issues.join(',')));
    }

    void queuesAreOfferedAsPrinters()
    {
        const QList<UsbPrinterDevice> printers = posWait(PosReceiptPrinterIo::listUsbPrinters());
        const auto found = std::find_if(printers.cbegin(), printers.cend(),
                                        [this](const UsbPrinterDevice &printer) { return printer.name == queue; });
        QVERIFY(found != printers.cend());
        QCOMPARE(found->connection, PosPrinterConnection::usb);
        QCOMPARE(found->address, QStringLiteral("kovra:") + cupsd.outputFile(queue));
        // Chosen, it prints to that queue.
        QCOMPARE(found->toConfig().name, queue);
    }

    void cleanupTestCase() { cupsd.stop(); }
};

QTEST_GUILESS_MAIN(TestPrintSystemQueue)
#include "tst_print_system_queue.moc"
