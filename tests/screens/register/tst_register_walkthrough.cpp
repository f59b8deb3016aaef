// The cashier's first sales against the demo restaurant server, through the
// register shell's state, the real controller and the real print queue with
// the demo's LAN printer: cash, hold, and a cash sale while the server is gone.
#include <QtTest>

#include "demo_server/demo_branch.h"
#include "pos_shell_fixture.h"
#include "screens/mode_picker_state.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/queued_print_job_coordinator.h"
#include "support/loopback_printer.h"

using namespace shell_fixture;

class TestRegisterWalkthrough : public QObject
{
    Q_OBJECT

private slots:
    void cashierSellsHoldsAndSellsOffline()
    {
        DemoBranch demo;
        QVERIFY(demo.listen(0));
        ShellRig s;
        s.rig.storeServer(demo.url());
        PosController &c = s.rig.make(saleTimings());
        LoopbackPrinter printer; // saved only after the first sale
        QueuedPrintJobCoordinator printJobs(PrintJobQueueSetup::standard());
        printJobs.attach(
            nullptr, [&c] { return c.serverUrl(); }, [&c] { return c.session(); });
        PosChannelPrintPolicy::setResolver([&c]() -> std::optional<PosChannelPrintPolicy> {
            return c.bootstrap() ? std::optional(PosChannelPrintPolicy::fromBootstrap(&*c.bootstrap())) : std::nullopt;
        });
        posWait(c.initialize());
        posWait(s.rig.connectivity->checkConnectivity());
        posWait(c.login(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
        if (c.phase() == PosAppPhase::modePicker) {
            ModePickerState mode;
            mode.start(ModePickerState::forController(&c));
            posWait(mode.select(PosWorkMode::register_));
        }
        if (c.phase() == PosAppPhase::terminalPicker)
            posWait(c.skipTerminalSelection());
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);
        PosShellState &shell = s.makeShell(QSizeF(1280, 800), &printJobs);
        QTRY_COMPARE(s.n->printerSetups, 1);

        // Cash: the notice, the cart emptied, one paid order on the server.
        const std::optional<MenuBarcodeMatch> espresso = c.matchBarcode(QStringLiteral("5000000050020"));
        QVERIFY(espresso && espresso->variant);
        CartLine line;
        line.item = espresso->item;
        line.variant = espresso->variant;
        line.quantity = 2;
        c.addToCart(line);
        s.toasts.toasts.clear();
        posWait(shell.onPay("cash"));
        QVERIFY(c.cart().isEmpty());
        QCOMPARE(demo.orderCount(), 1);
        const QJsonObject placed = demo.orders().first();
        QCOMPARE(placed.value("payment_status").toString(), QStringLiteral("paid"));
        QCOMPARE(s.lastNotice(), QStringLiteral("Order %1 placed").arg(placed.value("order_number").toString()));
        // No printer saved yet: both slips wait as failed jobs, the ticket's
        // failure is reported, the sale stands and no toast interrupts.
        QTRY_COMPARE(printJobs.failedKeys().size(), 2);
        QCOMPARE(printJobs.pendingKotFailures().size(), 1);
        QCOMPARE(printJobs.pendingKotFailures().first().errorText(), QStringLiteral("No receipt printer selected."));
        QVERIFY(s.toasts.errors().isEmpty());

        // The LAN printer saved and usable: the ticket, then the receipt.
        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        PrinterHealth ready;
        ready.state = PrinterHealthState::ready;
        printJobs.onHealthChanged(ready);
        const QByteArray number = placed.value("order_number").toString().toUtf8();
        QTRY_COMPARE(printer.jobs().size(), 2);
        QVERIFY(printer.jobs().at(0).contains("KOT") && printer.jobs().at(0).contains("Order " + number));
        QVERIFY(printer.jobs().at(0).contains("2 x Espresso"));
        QVERIFY(printer.jobs().at(1).contains("TOTAL") && printer.jobs().at(1).contains("Order " + number));
        QTRY_VERIFY(!printJobs.isDraining());
        QVERIFY(printJobs.failedKeys().isEmpty());
        QVERIFY(printJobs.pendingKotFailures().isEmpty());

        // Hold: the ticket stays open on the server.
        c.addToCart(line);
        s.toasts.toasts.clear();
        posWait(shell.onPark());
        QCOMPARE(demo.orderCount(), 2);
        const QJsonObject held = demo.orders().last();
        QCOMPARE(s.toasts.messages(), QStringList{QStringLiteral("Ticket %1 held — open Orders → Held to resume")
                                                      .arg(held.value("order_number").toString())});
        QVERIFY(c.cart().isEmpty());

        // The server stopped: a cash sale is queued under a local number.
        demo.close();
        s.rig.goOffline();
        c.addToCart(line);
        posWait(shell.onPay("cash"));
        QVERIFY(c.cart().isEmpty());
        QVERIFY(c.lastOfflineSale());
        QVERIFY2(s.lastNotice().startsWith(QStringLiteral("Order L")), qPrintable(s.lastNotice()));
        QCOMPARE(c.pendingOrderCount(), qint64(1));
        QCOMPARE(demo.unscriptedRequests(), QStringList());
        printJobs.dispose();
        PosChannelPrintPolicy::setResolver({});
    }
};

QTEST_MAIN(TestRegisterWalkthrough)
#include "tst_register_walkthrough.moc"
