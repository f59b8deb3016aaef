// What a table owes and what a shift sold, against the demo restaurant: the
// bill and the register's Collect after several rounds with a part payment in
// between, and the close-shift card, the printed sales slips and the reports
// page with a held and a partly paid ticket open.
#include <QtTest>

#include <QJsonArray>

#include "screens/pos_orders_sheet/order_card_state.h"
#include "screens/reports/pos_view_reports_page_state.h"
#include "screens/shift/pos_shift_forms.h"
#include "screens/waiter/waiter_bill_state.h"
#include "services/pos_api.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "support/demo_app_rig.h"
#include "support/held_port.h"
#include "support/loopback_printer.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/totals.h"
#include "widgets/pos_toast_host.h"

namespace {

// One burger, cooked medium, with cheese: a priced line of the demo's menu.
QJsonArray burger()
{
    return QJsonArray{QJsonObject{{"menu_item_id", 201}, {"quantity", 1}, {"modifiers", QJsonArray{
        QJsonObject{{"modifier_option_id", 5012}, {"quantity", 1}}, QJsonObject{{"modifier_option_id", 5021}, {"quantity", 1}}}}}};
}

PosOrderInput dineIn(std::optional<qint64> tableId = std::nullopt)
{
    PosOrderInput input;
    input.items = burger();
    input.orderType = QStringLiteral("dine_in");
    input.tableId = tableId;
    input.terminalId = 11;
    return input;
}

QString usd(double amount)
{
    return formatMoney(QStringLiteral("USD"), amount);
}

} // namespace

class TestMoneyDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    QObject toastLayer;
    PosApi api;

    static QJsonObject floorOrder(PosApi &api, const PosSession &session, qint64 id)
    {
        for (const QJsonObject &order : posWait(api.fetchFloorOrders(session))) {
            if (parseJsonInt(order.value("id")) == id)
                return order;
        }
        return {};
    }

    static QJsonObject listedOrder(PosApi &api, const PosSession &session, qint64 id)
    {
        const QJsonObject page = posWait(api.fetchRecentOrders(session, QStringLiteral("today"), 50));
        for (const QJsonValue &order : page.value("orders").toArray()) {
            if (parseJsonInt(order.toObject().value("id")) == id)
                return order.toObject();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        posUseMaterialStyle();
        PosToastHost::instance()->attachLayer(&toastLayer);
    }

    // The host outlives this test: it must not keep the layer that goes with it.
    void cleanupTestCase() { PosToastHost::instance()->detachLayer(&toastLayer); }

    void init() { QVERIFY(preferences.renew()); }

    // Each round raises what is owed; only a payment lowers it, and the bill's
    // "Already paid" is that payment, not the rounds the server had not yet added.
    void roundsKeepTheBillTrue_data()
    {
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("paidAfterRound"); // 0: nothing paid
        QTest::addColumn<double>("part");
        QTest::newRow("two rounds, nothing paid") << 2 << 0 << 0.0;
        QTest::newRow("three rounds, part paid after the second") << 3 << 2 << 5.0;
        QTest::newRow("three rounds, part paid after the first") << 3 << 1 << 7.5;
    }

    void roundsKeepTheBillTrue()
    {
        QFETCH(int, rounds);
        QFETCH(int, paidAfterRound);
        QFETCH(double, part);
        DemoAppRig app;
        QVERIFY(app.start());
        app.enterRegister();
        PosController &c = app.controller();
        const PosSession session = *c.session();

        std::optional<qint64> id;
        for (int round = 1; round <= rounds; ++round) {
            const PlacedPosOrder placed = id ? posWait(api.appendToKitchen(session, *id, dineIn(101)))
                                             : posWait(api.sendToKitchen(session, dineIn(101)));
            id = placed.id;
            if (round == paidAfterRound)
                posWait(api.addOrderPayment(session, *id, part, QStringLiteral("cash")));
        }

        const QJsonObject order = floorOrder(api, session, *id);
        const double total = parseJsonDouble(order.value("total"));
        const double due = roundMoney(total - part);
        QVERIFY(total > 0);
        QCOMPARE(parseJsonDouble(order.value("amount_paid")), part);
        QCOMPARE(parseJsonDouble(order.value("amount_due")), due);
        QCOMPARE(order.value("payment_status").toString(), QString(part > 0 ? "partial" : "unpaid"));

        WaiterBillState bill;
        bill.setController(&c);
        bill.setOrder(order);
        QCOMPARE(bill.totalText(), usd(due));
        QString alreadyPaid;
        for (const QVariant &row : bill.totalsRows()) {
            if (row.toMap().value("label").toString() == u"Already paid")
                alreadyPaid = row.toMap().value("value").toString();
        }
        QCOMPARE(alreadyPaid, part > 0 ? QStringLiteral("- ") + usd(part) : QString());

        // The register's Orders offers to collect the true balance.
        PosOrderCardState card;
        card.setCurrency(QStringLiteral("USD"));
        card.setOrder(listedOrder(api, session, *id).toVariantMap());
        QCOMPARE(card.primaryLabel(), QStringLiteral("Collect ") + usd(due));

        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }

    // Two registers: the first counts and closes the branch's shift while the
    // second, which still shows it open, loses the server and takes a cash
    // sale. Back online, that cash is not booked to the counted shift: it goes
    // to the next shift opened, and the second register's close card expects
    // it there, once; the count of float and sale balances.
    void aSaleTakenAfterTheCountGoesToTheNextDrawerCount()
    {
        DemoBranch::Options options;
        options.requireShiftForPos = true;
        DemoAppRig app(options);
        QVERIFY(app.start());
        app.enterRegister();
        PosController &second = app.controller();
        const PosSession first =
            posWait(api.login(QStringLiteral("manager@kovra-demo.test"), QStringLiteral("demo1234"), app.demo.url())).session;
        posWait(api.openShift(first, QString(), 50));
        posWait(second.refreshBootstrap());
        QVERIFY(second.bootstrap()->currentShift);
        posWait(api.closeShift(first, QString(), 50));

        const quint16 port = app.demo.port();
        app.demo.close();
        held_port::hold(port);
        QVERIFY(!posWait(app.root->connectivity()->checkConnectivity()));
        QVERIFY(second.bootstrap()->currentShift); // it has not heard yet
        CartLine line;
        line.item = second.bootstrap()->categories.first().items.first();
        second.addToCart(line);
        posWait(second.submitOrder(true, QStringLiteral("cash"), std::nullopt));
        QVERIFY(second.lastOfflineSale());
        held_port::release(port);
        QVERIFY(app.demo.listen(port));
        QTRY_VERIFY_WITH_TIMEOUT(posWait(app.root->connectivity()->checkConnectivity()), 30000);
        posWait(second.syncPendingOrders());
        QTRY_COMPARE(second.pendingOrderCount(), qint64(0));
        const QJsonObject booked = app.demo.orders().last();
        QVERIFY2(booked.value("shift_id").isNull(), qPrintable(QString::number(booked.value("shift_id").toInteger())));
        const double cash = parseJsonDouble(booked.value("total"));

        posWait(second.refreshBootstrap());
        QVERIFY(second.bootstrap()->posBlocked);
        posWait(second.openShift(QString(), 100));
        PosCloseShiftDialogState card;
        card.setController(&second);
        posWait(card.loadAsync());
        QCOMPARE(card.unsyncedCash().count, qint64(0));
        QCOMPARE(card.expectedCash(), roundMoney(100 + cash));
        card.setCountedText(QString::number(100 + cash, 'f', 2));
        QCOMPARE(card.varianceState(), QStringLiteral("balanced"));

        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }

    // A paid sale, a held ticket and a partly paid one: the shift sold one
    // order; the other two are open with what they still owe, and the part
    // payment is cash in the drawer.
    void shiftAndReportsCountPaidOrdersOnly()
    {
        DemoAppRig app;
        QVERIFY(app.start());
        app.enterRegister();
        PosController &c = app.controller();
        posWait(c.openShift(QStringLiteral("Evening"), 100));
        const PosSession session = *c.session();

        PosOrderInput sale = dineIn();
        sale.registerPayment = QJsonObject{{"method", "cash"}, {"cash_tendered", 50}};
        sale.idempotencyKey = QStringLiteral("money-road-sale");
        const PlacedPosOrder paid = posWait(api.createOrder(session, sale));
        const PlacedPosOrder held = posWait(api.parkOrder(session, dineIn()));
        PosOrderInput tab = dineIn(102);
        tab.registerPayment = QJsonObject{{"method", "pay_later"}};
        tab.idempotencyKey = QStringLiteral("money-road-tab");
        const PlacedPosOrder partly = posWait(api.createOrder(session, tab));
        posWait(api.addOrderPayment(session, partly.id, 4, QStringLiteral("cash"), QString(), 4.0));
        const double sold = paid.total.value_or(0);
        const double owed = roundMoney(held.total.value_or(0) + partly.total.value_or(0) - 4);
        QVERIFY(sold > 0 && owed > sold);

        PosCloseShiftDialogState dialog;
        dialog.setController(&c);
        posWait(dialog.loadAsync());
        QCOMPARE(dialog.ordersTotalText(), usd(sold));
        QCOMPARE(dialog.paidOrdersLine(), QStringLiteral("1 paid order · 2 unpaid (%1)").arg(usd(owed)));
        QStringList methods;
        for (const QVariant &row : dialog.methodRows())
            methods << row.toMap().value("label").toString() + u'=' + row.toMap().value("total").toString();
        QCOMPARE(methods, QStringList{QStringLiteral("Cash · 2 payments=") + usd(sold + 4)});
        QString expected;
        for (const QVariant &row : dialog.moneyRows()) {
            if (row.toMap().value("key").toString() == u"expected")
                expected = row.toMap().value("amount").toString();
        }
        QCOMPARE(expected, usd(100 + sold + 4));

        // The day's slips, decoded as a socket printer gets them.
        LoopbackPrinter printer;
        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const auto prints = [](const QByteArray &job, const QString &left, const QString &right) {
            return QRegularExpression(QRegularExpression::escape(left) + QStringLiteral(" +")
                                      + QRegularExpression::escape(right) + u'\n')
                .match(QString::fromLatin1(job))
                .hasMatch();
        };
        const auto slip = [&](const QString &type) {
            const int before = int(printer.jobs().size());
            if (!posWait(errorOf(PosReceiptPrinterIo::printThermalReport(today, today, session.serverUrl, session, type)))
                     .isEmpty()
                || !QTest::qWaitFor([&] { return printer.jobs().size() > before; }, 5000))
                return QByteArray();
            return printer.jobs().last();
        };
        const QByteArray summary = slip(QStringLiteral("summary"));
        QVERIFY2(prints(summary, QStringLiteral("Paid orders"), QStringLiteral("1")), summary.constData());
        QVERIFY2(prints(summary, QStringLiteral("Net sales"), QString::number(sold, 'f', 2)), summary.constData());
        QVERIFY2(prints(summary, QStringLiteral("Open tickets, not in sales (2)"), QString::number(owed, 'f', 2) + " due"),
                 summary.constData());
        QVERIFY2(!summary.contains("Unpaid"), summary.constData());
        // The paid bill under the register that took it, by method.
        const QByteArray consolidated = slip(QStringLiteral("consolidated"));
        QVERIFY2(prints(consolidated, QStringLiteral("Cash"), QStringLiteral("1 / ") + QString::number(sold, 'f', 2)),
                 consolidated.constData());
        QVERIFY2(prints(consolidated, QStringLiteral("Bills paid"), QStringLiteral("1")), consolidated.constData());
        QVERIFY2(prints(consolidated, QStringLiteral("GRAND TOTAL"), QString::number(sold, 'f', 2)), consolidated.constData());

        // The reports page reads the same paid figures.
        PosViewReportsPageState page;
        page.setController(&c);
        posWait(page.load());
        QStringList tiles;
        for (const QVariant &section : page.sections()) {
            if (section.toMap().value("type").toString() != u"kpis")
                continue;
            for (const QVariant &tile : section.toMap().value("tiles").toList())
                tiles << tile.toMap().value("label").toString() + u'=' + tile.toMap().value("value").toString();
            break;
        }
        QVERIFY2(tiles.contains(QStringLiteral("Revenue=") + page.money(sold)), qPrintable(tiles.join(u',')));
        QVERIFY2(tiles.contains(QStringLiteral("Orders=1")), qPrintable(tiles.join(u',')));

        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }
};

QTEST_MAIN(TestMoneyDemoRoad)
#include "tst_money_demo_road.moc"
