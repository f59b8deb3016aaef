/*
 * Runs printKitchenKot against a signed-in rig: the fake server answers the order's kot route, a
 * loopback printer keeps the bytes it is sent, and an Outcome gathers the toasts. A print test
 * saves the printer's config and scripts the reply before it starts the print, because the
 * coroutine looks for both on its way. Afterwards it compares the printer's jobs, the settled
 * lists in rig.printJobs and the two toast lists, so a print that went out but was not settled, or
 * settled but not told, fails.
 */
#include <QJsonArray>
#include <QtTest>

#include "providers/pos_controller_fixture.h"
#include "screens/kitchen/kitchen_print.h"
#include "services/printing/usb_printer_config.h"
#include "support/loopback_printer.h"

using ctl_fixture::Rig;

// Reprinting a kitchen ticket from its card: the real printer path (server
// slips to a loopback printer), the queue settled, the toast told.
class TestKitchenPrint : public QObject
{
    Q_OBJECT

    struct Outcome
    {
        QStringList toasts;
        QStringList errors;
    };

    // The order id 77 and the ticket id 7 differ on purpose, so the settled id proves which of the
    // two was used.
    static KitchenBoardOrder ticket(const QString &number)
    {
        KitchenBoardOrder order;
        order.id = 77;
        order.kitchenTicketId = 7;
        order.orderNumber = number;
        return order;
    }

    // The toast callbacks hold outcome by reference, so it must outlive the print. An empty alive
    // counts as a view still open: the tests that pass none expect their toasts.
    static KitchenKotPrintContext context(Rig &rig, Outcome &outcome, std::function<bool()> alive = {})
    {
        KitchenKotPrintContext c;
        c.controller = rig.controller.get();
        c.printJobs = &rig.printJobs;
        c.viewAlive = std::move(alive);
        c.toast = [&outcome](QString message) { outcome.toasts << message; };
        c.errorToast = [&outcome](QString message) { outcome.errors << message; };
        return c;
    }

private slots:
    void onlyANumberOffersThePrint()
    {
        QVERIFY(kitchenOrderCanPrintKot(ticket(" A-1 ")));
        QVERIFY(!kitchenOrderCanPrintKot(ticket("   ")));
    }

    void reprintsByTheTrimmedNumberAndSettlesTheQueue()
    {
        Rig rig;
        rig.startSignedIn();
        LoopbackPrinter printer;
        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        rig.server.setReply("GET", "/api/v1/pos/orders/A-1/kot",
                            FakeReply::json(200, QJsonObject{{"slips", QJsonArray{textPrintObject("kot", "KITCHEN 1x Dosa")}}}));
        Outcome outcome;
        posWait(printKitchenKot(context(rig, outcome), ticket(" A-1 ")));
        // The job reaches the printer over a socket and may land after the coroutine ends, hence
        // the retry.
        QTRY_COMPARE(printer.jobs().size(), 1);
        QVERIFY(printer.jobs().first().contains("KITCHEN 1x Dosa"));
        QCOMPARE(rig.printJobs.handPrinted, QStringList{"kot A-1"});
        // Jobs kept under the order's id (no number) are settled too.
        QCOMPARE(rig.printJobs.handPrintedIds, QList<qint64>{77});
        QCOMPARE(outcome.toasts, QStringList{"KOT printed for A-1"});
        QVERIFY(outcome.errors.isEmpty());
    }

    void failuresEndInAToastAndSettleNothing_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("status"); // 0: no saved printer
        QTest::addColumn<QString>("error");
        QTest::newRow("blank number") << "  " << 200 << "Order number missing";
        QTest::newRow("unknown order") << "Z-9" << 404 << "Order Z-9 not found";
        // This row needs a rig that does not see the printer saved by the rows before it.
        QTest::newRow("no printer") << "A-1" << 0 << "No receipt printer selected.";
        QTest::newRow("server failure") << "A-1" << 500 << "The server had a problem. Please try again in a moment.";
    }

    void failuresEndInAToastAndSettleNothing()
    {
        QFETCH(QString, number);
        QFETCH(int, status);
        QFETCH(QString, error);
        Rig rig;
        rig.startSignedIn();
        LoopbackPrinter printer;
        if (status != 0)
            UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        // Status 0 still answers 200, so the error cannot come from the HTTP status. The body's
        // message appears in none of the expected errors.
        rig.server.setReply("GET", "/api/v1/pos/orders/" + number.toUtf8() + "/kot",
                            FakeReply::json(status == 0 ? 200 : status, QJsonObject{{"message", "Kitchen offline"}}));
        Outcome outcome;
        posWait(printKitchenKot(context(rig, outcome), ticket(number)));
        QCOMPARE(outcome.errors, QStringList{error});
        QVERIFY(outcome.toasts.isEmpty());
        QVERIFY(rig.printJobs.handPrinted.isEmpty());
    }

    // The slips are out when the card closes: the queue must still not print them again.
    void aClosedCardStillSettlesAPrintedTicketButShowsNothing()
    {
        Rig rig;
        rig.startSignedIn();
        LoopbackPrinter printer;
        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        rig.server.setReply("GET", "/api/v1/pos/orders/A-1/kot",
                            FakeReply::json(200, QJsonObject{{"slips", QJsonArray{textPrintObject("kot", "KITCHEN")}}}));
        Outcome outcome;
        bool shown = true;
        // A QCoro task runs at once up to its first suspension and the reply needs the event loop,
        // so the card closes while the request is under way.
        QCoro::Task<void> printing = printKitchenKot(context(rig, outcome, [&shown] { return shown; }), ticket("A-1"));
        shown = false;
        posWait(std::move(printing));
        QCOMPARE(rig.printJobs.handPrinted, QStringList{"kot A-1"});
        QVERIFY(outcome.toasts.isEmpty());
        QVERIFY(outcome.errors.isEmpty());
    }
};

QTEST_MAIN(TestKitchenPrint)
#include "tst_kitchen_print.moc"
