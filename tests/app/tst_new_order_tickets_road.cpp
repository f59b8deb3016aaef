// A waiter app with the kitchen printer and automatic tickets on, against the
// demo restaurant: its new-order poll prints the kitchen ticket of each new
// order that may go to the kitchen, an online order and a register's paid
// sales (a card sale, an offline sale once synced, a sale paid after the poll
// saw it) alike; where the register prints its own, its switch is the one
// kept on, not this one. A register keeps the tickets it prints for the
// kitchen while it has no printer saved.
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <utility>

#include "services/pos_api.h"
#include "services/printing/printer_status_service.h"
#include "services/printing/usb_printer_config.h"
#include "support/demo_app_rig.h"
#include "support/loopback_printer.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"

namespace {

// The first available item without choices, as a register line.
QJsonArray oneLine(PosController &c)
{
    for (const MenuItem &item : c.flatItems()) {
        if (!item.hasOptions() && item.isAvailable && item.isOrderable)
            return QJsonArray{QJsonObject{{"menu_item_id", item.id}, {"quantity", 1}}};
    }
    return {};
}

// The item without choices after the first one, as a line.
QJsonArray otherLine(PosController &c, QString *name)
{
    bool skipped = false;
    for (const MenuItem &item : c.flatItems()) {
        if (item.hasOptions() || !item.isAvailable || !item.isOrderable)
            continue;
        if (!std::exchange(skipped, true))
            continue;
        *name = item.name;
        return QJsonArray{QJsonObject{{"menu_item_id", item.id}, {"quantity", 1}}};
    }
    return {};
}

int ticketsOf(const LoopbackPrinter &printer, const QString &orderNumber)
{
    const QByteArray mark = "Order " + orderNumber.toLatin1();
    return int(std::count_if(printer.jobs().begin(), printer.jobs().end(), [&](const QByteArray &job) {
        return job.contains("KOT") && job.contains(mark);
    }));
}

// An order from the restaurant's website, as the demo places one: its
// number, or empty (with a warning) when it could not be placed.
QString placeOnlineOrder(DemoBranch &demo)
{
    QNetworkAccessManager net;
    QNetworkRequest online(QUrl(demo.url() + QStringLiteral("/demo/new-order?source=online")));
    online.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(net.post(online, QByteArray("{}")));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        return QString();
    const QJsonObject placed = QJsonDocument::fromJson(reply->readAll()).object();
    const QString number = placed.value("data").toObject().value("order").toObject().value("order_number").toString();
    if (number.isEmpty())
        qWarning().noquote() << "online order not placed:" << reply->errorString();
    return number;
}

// A takeaway of one line at the branch's first register.
PosOrderInput registerSale(PosController &c)
{
    PosOrderInput sale;
    sale.items = oneLine(c);
    sale.orderType = QStringLiteral("takeaway");
    if (!c.bootstrap()->posTerminals.isEmpty())
        sale.terminalId = c.bootstrap()->posTerminals.first().id;
    return sale;
}

// A waiter app with the kitchen printer saved, against the demo restaurant.
struct PrintingWaiter
{
    LoopbackPrinter printer;
    bool printerSaved = (UsbPrinterStorage::save(loopbackPrinterConfig(printer.port())), true);
    DemoAppRig app;

    // Started, then signed in and online, its new-order poll past its baseline.
    bool signInPastTheBaseline()
    {
        PosController &c = app.controller();
        app.saveDemoServer();
        posWait(app.login.signIn(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
        posWait(c.selectWorkMode(PosWorkMode::waiter));
        if (!QTest::qWaitFor([&] { return c.phase() == PosAppPhase::ready && c.isOnline(); }, 10000))
            return false;
        posWait(c.refreshNewOrderAlerts()); // the baseline
        return QTest::qWaitFor([&] { return c.lastNewOrderId().has_value(); }, 10000);
    }
};

} // namespace

class TestNewOrderTicketsRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void pollPrintsEveryNewOrderForTheKitchen()
    {
        QVERIFY(preferences.renew());
        PrintingWaiter waiter;
        LoopbackPrinter &printer = waiter.printer;
        DemoAppRig &app = waiter.app;
        QVERIFY(app.start());
        PosController &c = app.controller();
        QVERIFY(waiter.signInPastTheBaseline());

        // Another device's sales: a register's card sale, and a cash sale as
        // the register's offline queue syncs it.
        const PosSession session = *c.session();
        PosApi api;
        PosOrderInput sale = registerSale(c);
        QVERIFY(!sale.items.isEmpty());
        sale.registerPayment = QJsonObject{{"method", "card"}};
        const PlacedPosOrder card = posWait(api.createOrder(session, sale));
        sale.registerPayment = QJsonObject{{"method", "cash"}, {"cash_tendered", 50}};
        sale.idempotencyKey = QStringLiteral("offline-sale-1");
        const PlacedPosOrder synced = posWait(api.createOrder(session, sale));
        // And an order from the restaurant's website.
        const QString onlineNumber = placeOnlineOrder(app.demo);
        QVERIFY(!onlineNumber.isEmpty());

        posWait(c.refreshNewOrderAlerts());
        QTRY_COMPARE(ticketsOf(printer, onlineNumber), 1);
        QTRY_COMPARE(ticketsOf(printer, card.orderNumber), 1);
        QTRY_COMPARE(ticketsOf(printer, synced.orderNumber), 1);
        // Once each, whatever the next polls see. The status probes connect without sending.
        posWait(c.refreshNewOrderAlerts());
        QTest::qWait(300); // no second ticket may print: only time passes
        QCOMPARE(std::count_if(printer.jobs().begin(), printer.jobs().end(), [](const QByteArray &job) { return !job.isEmpty(); }),
                 3);

        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }

    // Another register's sales that are not paid when the poll first sees
    // them print once paid: a QR sale once the customer pays, a held ticket
    // once settled there. One cancelled unpaid never prints.
    void aSaleUnpaidWhenSeenPrintsOncePaid()
    {
        QVERIFY(preferences.renew());
        PrintingWaiter waiter;
        LoopbackPrinter &printer = waiter.printer;
        DemoAppRig &app = waiter.app;
        QVERIFY(app.start());
        PosController &c = app.controller();
        QVERIFY(waiter.signInPastTheBaseline());

        const PosSession session = *c.session();
        PosApi api;
        PosOrderInput sale = registerSale(c);
        sale.registerPayment = QJsonObject{{"method", c.bootstrap()->paymentGateways.first().slug}};
        const PlacedPosOrder qr = posWait(api.createOrder(session, sale));
        const PlacedPosOrder held = posWait(api.parkOrder(session, sale));
        sale.registerPayment = QJsonObject{{"method", "pay_later"}};
        const PlacedPosOrder dropped = posWait(api.createOrder(session, sale));
        posWait(c.refreshNewOrderAlerts());
        posWait(c.refreshNewOrderAlerts());
        QTest::qWait(300); // no ticket may print: only time passes
        for (const PlacedPosOrder &unpaid : {qr, held, dropped})
            QCOMPARE(ticketsOf(printer, unpaid.orderNumber), 0);

        for (int poll = 0; poll < 3; ++poll)
            posWait(api.fetchPaymentStatus(session, qr.id)); // the customer pays on the third
        posWait(api.payOrder(session, held.id, QJsonObject{{"method", "card"}}));
        posWait(api.updateOrderStatus(session, dropped.id, QStringLiteral("cancelled")));
        posWait(c.refreshNewOrderAlerts());
        QTRY_COMPARE(ticketsOf(printer, qr.orderNumber), 1);
        QTRY_COMPARE(ticketsOf(printer, held.orderNumber), 1);
        posWait(c.refreshNewOrderAlerts());
        QTest::qWait(300); // no second ticket may print: only time passes
        QCOMPARE(ticketsOf(printer, qr.orderNumber), 1);
        QCOMPARE(ticketsOf(printer, held.orderNumber), 1);
        QCOMPARE(ticketsOf(printer, dropped.orderNumber), 0);

        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }

    // A register that prints for the kitchen with no printer saved yet: a
    // waiter's order, a later round of it and an online order wait as kept
    // tickets, each reported as waiting for a printer, and print once each
    // when a printer is saved and answers.
    void aRegisterWithoutAPrinterKeepsTheKitchensTickets()
    {
        QVERIFY(preferences.renew());
        LoopbackPrinter printer; // saved only later
        // No kitchen takes the rounds meanwhile: each kept ticket is still
        // needed when the printer comes (one the kitchen has is not printed).
        DemoBranch::Options options;
        options.kitchenPreparingAfterMs = 3600000;
        options.kitchenReadyAfterMs = 3600000;
        DemoAppRig app(options);
        QVERIFY(app.start());
        PosController &c = app.controller();
        app.enterRegister();
        QTRY_VERIFY(c.isOnline());
        posWait(c.refreshNewOrderAlerts()); // the baseline
        QTRY_VERIFY(c.lastNewOrderId().has_value());
        posWait(c.refreshRegisterBillAlerts(true)); // the floor's rounds so far

        const PosSession session = *c.session();
        PosApi api;
        PosOrderInput round;
        round.items = oneLine(c);
        round.orderType = QStringLiteral("dine_in");
        round.tableId = 101;
        round.idempotencyKey = QStringLiteral("waiter-round-1");
        const PlacedPosOrder waiter = posWait(api.sendToKitchen(session, round));
        // The register takes a part of it by card: its checkout asks for the
        // order's ticket without a round.
        KotEnqueueOptions checkout;
        checkout.cashierCheckout = true;
        posWait(app.root->printJobs()->enqueueKot(waiter.id, waiter.orderNumber, QStringLiteral("pos"), checkout));
        const QString onlineNumber = placeOnlineOrder(app.demo);
        QVERIFY(!onlineNumber.isEmpty());
        posWait(c.refreshNewOrderAlerts());
        posWait(c.refreshRegisterBillAlerts(true));
        round.idempotencyKey = QStringLiteral("waiter-round-2");
        QString laterDish;
        round.items = otherLine(c, &laterDish);
        QVERIFY(!laterDish.isEmpty());
        posWait(api.appendToKitchen(session, waiter.id, round));
        posWait(c.refreshRegisterBillAlerts(true));

        PrintJobCoordinator *jobs = app.root->printJobs();
        QTRY_COMPARE(jobs->pendingKotFailures().size(), 3);
        for (const PrintJobFailure &failure : jobs->pendingKotFailures())
            QVERIFY2(failure.isMissingPrinter(), qPrintable(failure.errorText()));
        QCOMPARE(printer.jobs().size(), 0);

        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        posWait(app.root->printerStatus()->refresh(false));
        QTRY_COMPARE(ticketsOf(printer, onlineNumber), 1);
        QTRY_COMPARE(ticketsOf(printer, waiter.orderNumber), 2);
        // Each round on paper once: the first ticket holds the first round only.
        for (const QByteArray &job : printer.jobs()) {
            if (job.contains("KOT") && job.contains("Order " + waiter.orderNumber.toLatin1()))
                QCOMPARE(job.contains(laterDish.toUtf8()), job.contains("Round 2"));
        }
        QTRY_VERIFY(jobs->pendingKotFailures().isEmpty());
        posWait(c.refreshNewOrderAlerts());
        posWait(c.refreshRegisterBillAlerts(true));
        QTest::qWait(300); // no ticket may print again: only time passes
        QCOMPARE(ticketsOf(printer, onlineNumber), 1);
        QCOMPARE(ticketsOf(printer, waiter.orderNumber), 2);

        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }
};

QTEST_MAIN(TestNewOrderTicketsRoad)
#include "tst_new_order_tickets_road.moc"
