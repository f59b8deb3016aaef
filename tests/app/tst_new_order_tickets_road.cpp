// A waiter app with the kitchen printer and automatic tickets on, against the
// demo restaurant: its new-order poll prints the kitchen ticket of each new
// order that may go to the kitchen, an online order and a register's paid
// sales (a card sale, an offline sale once synced, a sale paid after the poll
// saw it) alike; where the register prints its own, its switch is the one
// kept on, not this one.
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "services/pos_api.h"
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

int ticketsOf(const LoopbackPrinter &printer, const QString &orderNumber)
{
    const QByteArray mark = "Order " + orderNumber.toLatin1();
    return int(std::count_if(printer.jobs().begin(), printer.jobs().end(), [&](const QByteArray &job) {
        return job.contains("KOT") && job.contains(mark);
    }));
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
        QNetworkAccessManager net;
        QNetworkRequest online(QUrl(app.demo.url() + QStringLiteral("/demo/new-order?source=online")));
        online.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(net.post(online, QByteArray("{}")));
        QTRY_VERIFY(reply->isFinished());
        const QJsonObject placed = QJsonDocument::fromJson(reply->readAll()).object();
        const QString onlineNumber = placed.value("data").toObject().value("order").toObject().value("order_number").toString();
        QVERIFY2(!onlineNumber.isEmpty(), reply->errorString().toUtf8());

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
};

QTEST_MAIN(TestNewOrderTicketsRoad)
#include "tst_new_order_tickets_road.moc"
