#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "demo_server/demo_branch.h"
#include "services/pos_api.h"
#include "support/pos_wait.h"
#include "utils/totals.h"

// The demo restaurant's money as a restaurant's server keeps it: every
// payment in the drawer of the shift that took it, orders paid in full read
// paid everywhere, bills retotalled as rounds are added, each payment on the
// receipt, and each status change in the order's log.

namespace {

const QString password = QStringLiteral("demo1234");

QJsonObject line(qint64 itemId, int quantity, std::optional<qint64> variantId = std::nullopt,
                 const QList<qint64> &options = {})
{
    QJsonObject json{{"menu_item_id", itemId}};
    if (variantId)
        json.insert("variant_id", *variantId);
    json.insert("quantity", quantity);
    QJsonArray modifiers;
    for (const qint64 option : options)
        modifiers.append(QJsonObject{{"modifier_option_id", option}, {"quantity", 1}});
    if (!modifiers.isEmpty())
        json.insert("modifiers", modifiers);
    return json;
}

const QJsonObject burgers = line(201, 2, std::nullopt, {5012, 5021});
const QJsonObject espresso = line(501, 1, 5002);

PosOrderInput input(QJsonArray items, QJsonObject payment = {}, std::optional<qint64> tableId = std::nullopt)
{
    static int serial = 0;
    PosOrderInput order;
    order.items = std::move(items);
    order.orderType = QStringLiteral("dine_in");
    order.terminalId = 11;
    order.tableId = tableId;
    order.registerPayment = std::move(payment);
    order.idempotencyKey = QStringLiteral("money-%1").arg(++serial);
    return order;
}

double amount(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toDouble();
}

// The print rows of a slip: "left" -> "right" (the last of a label wins).
QHash<QString, QString> rowsOf(const QJsonObject &printObject)
{
    QHash<QString, QString> rows;
    for (const QJsonValue &command : printObject.value("commands").toArray()) {
        if (command.toObject().value("type").toString() == u"row")
            rows.insert(command.toObject().value("left").toString(), command.toObject().value("right").toString());
    }
    return rows;
}

// The slip's "Cashier: " line, or none.
QString cashierLineOf(const QJsonObject &printObject)
{
    for (const QJsonValue &command : printObject.value("commands").toArray()) {
        const QString text = command.toObject().value("text").toString();
        if (text.startsWith(u"Cashier: "))
            return text;
    }
    return {};
}

QStringList leftsOf(const QJsonObject &printObject)
{
    QStringList lefts;
    for (const QJsonValue &command : printObject.value("commands").toArray())
        lefts << command.toObject().value("left").toString();
    return lefts;
}

} // namespace

class TestDemoMoney : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBranch> branch;
    PosApi api;
    PosSession manager;

    // An online guest's order, unpaid, as /demo/new-order places it.
    QJsonObject onlineOrder()
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            network.post(QNetworkRequest(QUrl(branch->url() + "/demo/new-order?source=online")), QByteArray()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(5000);
        return QJsonDocument::fromJson(reply->readAll()).object().value("data").toObject().value("order").toObject();
    }

    QJsonObject orderIn(const QJsonObject &recent, qint64 id)
    {
        for (const QJsonValue &order : recent.value("orders").toArray()) {
            if (order.toObject().value("id").toInteger() == id)
                return order.toObject();
        }
        return {};
    }

private slots:
    void init()
    {
        PosApi::resetProcessStateForTesting();
        branch = std::make_unique<DemoBranch>();
        QVERIFY(branch->listen());
        manager = posWait(api.login(QStringLiteral("manager@kovra-demo.test"), password, branch->url())).session;
    }

    void cleanup() { branch.reset(); }

    // Cash collected on an order that came in online, the cash part of a bill
    // split with a card, and the rest of a part-paid ticket settled in cash:
    // all of it in the drawer, with its change, under the method it was paid by.
    void everyPaymentCountsInTheDrawerThatTookIt()
    {
        posWait(api.openShift(manager, QString(), 100));

        const QJsonObject online = onlineOrder();
        const qint64 onlineId = online.value("id").toInteger();
        QVERIFY(onlineId > 0);
        const double onlineTotal = amount(online, "total");
        const QJsonObject collected = posWait(api.payOrder(manager, onlineId, QJsonObject{{"method", "cash"},
                                                                                         {"cash_tendered", 100}}))
                                          .value("order").toObject();
        QCOMPARE(collected.value("payment_status").toString(), QStringLiteral("paid"));

        // Card 10, the rest in cash through the split sheet, 50 handed over.
        const PlacedPosOrder split = posWait(api.createOrder(manager, input({burgers}, {{"method", "pay_later"}})));
        posWait(api.addOrderPayment(manager, split.id, 10, QStringLiteral("card")));
        const double splitRest = roundMoney(*split.total - 10);
        posWait(api.addOrderPayment(manager, split.id, splitRest, QStringLiteral("cash"), {}, 50.0));

        // Card 5, then the register settles the rest in cash, 35 handed over.
        const PlacedPosOrder ticket = posWait(api.createOrder(manager, input({burgers, espresso}, {{"method", "pay_later"}})));
        posWait(api.addOrderPayment(manager, ticket.id, 5, QStringLiteral("card")));
        const double ticketRest = roundMoney(*ticket.total - 5);
        QVERIFY(ticketRest < 35 && *ticket.total > 35); // enough for the rest, not for the whole bill
        const QJsonObject settled = posWait(api.payOrder(manager, ticket.id, QJsonObject{{"method", "cash"},
                                                                                         {"cash_tendered", 35}}))
                                        .value("order").toObject();
        QCOMPARE(settled.value("payment_status").toString(), QStringLiteral("paid"));
        QCOMPARE(amount(settled, "amount_paid"), *ticket.total);

        const PosShiftCloseSummary summary = posWait(api.fetchShiftCloseSummary(manager));
        const double cash = roundMoney(onlineTotal + splitRest + ticketRest);
        QCOMPARE(summary.ordersCount, qint64(3));
        QCOMPARE(summary.unpaidOrdersCount, qint64(0));
        const double change = roundMoney((100 - onlineTotal) + (50 - splitRest) + (35 - ticketRest));
        QCOMPARE(summary.expectedCash, roundMoney(100 + cash));
        QCOMPARE(summary.changeGivenTotal, change);
        // The card lists float, cash sales and change: they add up on its face.
        QCOMPARE(summary.cashFromSales, roundMoney(cash + change));
        QCOMPARE(roundMoney(summary.openingFloat + summary.cashFromSales - summary.changeGivenTotal), summary.expectedCash);
        QCOMPARE(summary.paymentMethods.keys(), (QList<QString>{"card", "cash"}));
        QCOMPARE(summary.paymentMethods.value("cash").count, qint64(3));
        QCOMPARE(summary.paymentMethods.value("card").total, 15.0);
        QCOMPARE(summary.paymentMethods.value("card").count, qint64(2));
    }

    // A sale queued offline is booked to a drawer still to be counted: the
    // open shift, else the next one opened, whatever closed shift it names;
    // only the closed shift whose count at its register took in its cash
    // keeps it. An online sale with no shift open is still refused.
    void aQueuedSaleIsBookedToADrawerStillToBeCounted()
    {
        DemoBranch::Options options;
        options.requireShiftForPos = true;
        branch = std::make_unique<DemoBranch>(options);
        QVERIFY(branch->listen());
        manager = posWait(api.login(QStringLiteral("manager@kovra-demo.test"), password, branch->url())).session;
        const qint64 first = posWait(api.openShift(manager, QString(), 50)).id;
        posWait(api.closeShift(manager, QString(), 50));

        const auto queued = [](std::optional<qint64> shiftId, const QString &token) {
            PosOrderInput sale = input({espresso}, {{"method", "cash"}});
            sale.offlineToken = token;
            sale.shiftId = shiftId;
            return sale;
        };
        const auto bookedTo = [this] { return branch->orders().last().value("shift_id"); };
        // Taken while the register still showed the closed shift, with a
        // shift the branch never had, and with none at all: all wait.
        const double cup = *posWait(api.createOrder(manager, queued(first, "L11-1"))).total;
        QVERIFY(bookedTo().isNull());
        posWait(api.createOrder(manager, queued(first + 40, "L11-2")));
        posWait(api.createOrder(manager, queued(std::nullopt, "L11-3")));
        QVERIFY(bookedTo().isNull());
        PosOrderInput online = queued(first, {});
        online.offlineToken.reset();
        QCOMPARE(posWait(errorOf(api.createOrder(manager, online))), QStringLiteral("Open a shift before taking orders."));
        // Counted on the close card of the register that held it.
        PosOrderInput countedThere = queued(first, "L11-4");
        countedThere.drawerCountedShiftId = first;
        posWait(api.createOrder(manager, countedThere));
        QCOMPARE(bookedTo().toInteger(), first);

        const qint64 second = posWait(api.openShift(manager, QString(), 100)).id;
        QVERIFY(second != first);
        posWait(api.createOrder(manager, queued(first, "L11-5")));
        QCOMPARE(bookedTo().toInteger(), second);
        const PosShiftCloseSummary summary = posWait(api.fetchShiftCloseSummary(manager));
        QCOMPARE(summary.ordersCount, qint64(4));
        QCOMPARE(summary.paymentMethods.value("cash").count, qint64(4));
        QCOMPARE(summary.expectedCash, roundMoney(100 + 4 * cup));
    }

    // A sale paid at the register while it was offline is booked though its
    // item was switched off before it arrived: the food is served and the cash
    // taken. A new order for the item is still refused.
    void aPaidQueuedSaleIsBookedThoughItsItemIsOffSince()
    {
        posWait(api.openShift(manager, QString(), 100));
        QVERIFY(!posWait(api.toggleAdminMenuItemAvailable(manager, 501)));
        QCOMPARE(posWait(errorOf(api.createOrder(manager, input({espresso}, {{"method", "cash"}})))),
                 QStringLiteral("Espresso is not available."));
        PosOrderInput parked = input({espresso}, {{"method", "pay_later"}});
        parked.offlineToken = QStringLiteral("L11-8");
        QCOMPARE(posWait(errorOf(api.createOrder(manager, parked))), QStringLiteral("Espresso is not available."));

        PosOrderInput sale = input({espresso}, {{"method", "cash"}, {"cash_tendered", 10}});
        sale.offlineToken = QStringLiteral("L11-9");
        const PlacedPosOrder booked = posWait(api.createOrder(manager, sale));
        QVERIFY(booked.id > 0);
        const QJsonObject order = branch->orders().last();
        QCOMPARE(order.value("payment_status").toString(), QStringLiteral("paid"));
        QCOMPARE(order.value("token").toString(), QStringLiteral("L11-9"));
        const PosShiftCloseSummary summary = posWait(api.fetchShiftCloseSummary(manager));
        QCOMPARE(summary.ordersCount, qint64(1));
        QCOMPARE(summary.expectedCash, roundMoney(100 + amount(order, "total")));
    }

    void aPaidQueuedSaleIsBookedAsSold_data()
    {
        QTest::addColumn<QString>("change");
        // What a new, unpaid order for the same line meets: the menu of now.
        QTest::addColumn<QString>("newOrderRefusal");
        QTest::newRow("price raised") << "raise" << QString();
        QTest::newRow("price lowered") << "lower" << QString();
        QTest::newRow("option switched off") << "option off" << "Fried egg for Veggie Burger is not available.";
        QTest::newRow("item switched off") << "item off" << "Veggie Burger is not available.";
    }

    // A sale paid at the register while it was offline is booked with the
    // lines and prices it was sold at, whatever the menu says by the time it
    // arrives: the receipt, the change and the drawer's count agree with the
    // money taken. A new order is priced and checked against the menu of now.
    void aPaidQueuedSaleIsBookedAsSold()
    {
        QFETCH(QString, change);
        QFETCH(QString, newOrderRefusal);
        posWait(api.openShift(manager, QString(), 100));
        const QJsonObject burger = line(207, 1, std::nullopt, {5023});
        // Sold before the change, as the register knew it: 11.50 and 1.25.
        const double sold = *posWait(api.createOrder(manager, input({burger}, {{"method", "cash"}}))).total;

        if (change == u"raise" || change == u"lower")
            posWait(api.updateAdminMenuItem(manager, 207, PosJsonBody().add("price", change == u"raise" ? 13.0 : 9.0)));
        if (change == u"option off") {
            const QJsonArray options{QJsonObject{{"id", 5021}, {"name", "Cheese"}, {"price_adjustment", 1.0}},
                                     QJsonObject{{"id", 5022}, {"name", "Bacon"}, {"price_adjustment", 1.5}},
                                     QJsonObject{{"id", 5023}, {"name", "Fried egg"}, {"price_adjustment", 1.25},
                                                 {"is_available", false}}};
            posWait(api.updateAdminModifier(manager, 502, PosJsonBody()
                                                              .add("name", "Extras")
                                                              .add("is_required", false)
                                                              .add("min_selections", 0)
                                                              .add("max_selections", 3)
                                                              .add("options", options)));
        }
        if (change == u"item off")
            QVERIFY(!posWait(api.toggleAdminMenuItemAvailable(manager, 207)));

        PosOrderInput sale = input({burger}, {{"method", "cash"}, {"cash_tendered", 20}});
        sale.offlineToken = QStringLiteral("L11-7");
        sale.soldLines = QJsonArray{QJsonObject{
            {"menu_item_id", 207}, {"name", "Veggie Burger"}, {"quantity", 1}, {"unit_price", 12.75},
            {"line_total", 12.75},
            {"modifiers", QJsonArray{QJsonObject{{"modifier_option_id", 5023}, {"name", "Fried egg"},
                                                 {"price_adjustment", 1.25}}}}}};
        const PlacedPosOrder booked = posWait(api.createOrder(manager, sale));
        QCOMPARE(*booked.total, sold);
        const QJsonObject order = branch->orders().last();
        QCOMPARE(order.value("payment_status").toString(), QStringLiteral("paid"));
        const QJsonObject bookedLine = order.value("items").toArray().first().toObject();
        QCOMPARE(bookedLine.value("unit_price").toDouble(), 12.75);
        QCOMPARE(bookedLine.value("modifiers").toArray().first().toObject().value("name").toString(),
                 QStringLiteral("Fried egg"));
        QCOMPARE(amount(order, "change_given"), roundMoney(20 - sold));
        const PosShiftCloseSummary summary = posWait(api.fetchShiftCloseSummary(manager));
        QCOMPARE(summary.expectedCash, roundMoney(100 + 2 * sold));

        const QString refusal = posWait(errorOf(api.createOrder(manager, input({burger}, {{"method", "cash"}}))));
        QCOMPARE(refusal, newOrderRefusal);
        if (newOrderRefusal.isEmpty()) {
            const double now = branch->orders().last().value("total").toDouble();
            QVERIFY(change == u"raise" ? now > sold : now < sold);
        }
    }

    // What an order still owes stays owed on the close card when it is
    // handed over unpaid: a register's ticket, and an online guest's order no
    // drawer took, delivered without a payment. Collected, it turns a sale.
    void anUnpaidOrderIsOwedWhateverItsStatus()
    {
        posWait(api.openShift(manager, QString(), 100));
        const QJsonObject online = onlineOrder();
        const qint64 onlineId = online.value("id").toInteger();
        for (const char *status : {"confirmed", "ready", "delivered"})
            posWait(api.updateOrderStatus(manager, onlineId, QString::fromLatin1(status)));
        const PlacedPosOrder ticket = posWait(api.createOrder(manager, input({burgers}, {{"method", "pay_later"}})));
        for (const char *status : {"ready", "delivered"})
            posWait(api.updateOrderStatus(manager, ticket.id, QString::fromLatin1(status)));
        QCOMPARE(orderIn(posWait(api.fetchRecentOrders(manager, QStringLiteral("unpaid"), 50)), onlineId)
                     .value("status").toString(),
                 QStringLiteral("delivered"));

        PosShiftCloseSummary summary = posWait(api.fetchShiftCloseSummary(manager));
        QCOMPARE(summary.ordersCount, qint64(0));
        QCOMPARE(summary.unpaidOrdersCount, qint64(2));
        QCOMPARE(summary.unpaidOrdersTotal, roundMoney(amount(online, "total") + *ticket.total));

        posWait(api.payOrder(manager, onlineId, QJsonObject{{"method", "card"}}));
        summary = posWait(api.fetchShiftCloseSummary(manager));
        QCOMPARE(summary.ordersCount, qint64(1));
        QCOMPARE(summary.unpaidOrdersCount, qint64(1));
        QCOMPARE(summary.unpaidOrdersTotal, *ticket.total);
    }

    // A table's bill paid in parts that add up to it: every answer reads it
    // paid with nothing due, offers no collection and no longer asks for the bill.
    // Its food still in the kitchen keeps it on the floor until it is served.
    void aBillPaidInFullReadsPaidInEveryAnswer()
    {
        DemoBranch::Options quickKitchen;
        quickKitchen.kitchenPreparingAfterMs = 0;
        quickKitchen.kitchenReadyAfterMs = 50;
        branch = std::make_unique<DemoBranch>(quickKitchen);
        QVERIFY(branch->listen());
        manager = posWait(api.login(QStringLiteral("manager@kovra-demo.test"), password, branch->url())).session;

        const PlacedPosOrder table = posWait(api.sendToKitchen(manager, input({burgers}, {}, 101)));
        const PlacedPosOrder both = posWait(api.appendToKitchen(manager, table.id, input({espresso}, {}, 101)));
        posWait(api.requestBill(manager, table.id, QStringLiteral("split"), {}, {}, 2));
        posWait(api.addOrderPayment(manager, table.id, 10, QStringLiteral("card")));
        const QJsonObject payments = posWait(api.addOrderPayment(manager, table.id, roundMoney(*both.total - 10),
                                                                 QStringLiteral("cash"), {}, 50.0));
        QCOMPARE(payments.value("payment_status").toString(), QStringLiteral("paid"));
        QCOMPARE(amount(payments, "remaining"), 0.0);

        const auto floorLines = [&] {
            QStringList statuses;
            for (const QJsonObject &order : posWait(api.fetchFloorOrders(manager))) {
                for (const QJsonValue &line : order.value("items").toArray())
                    statuses << line.toObject().value("kitchen_status").toString();
            }
            return statuses;
        };
        QList<QJsonObject> answers{
            orderIn(posWait(api.fetchRecentOrders(manager, QStringLiteral("today"), 20)), table.id),
            posWait(api.fetchOrderForView(manager, table.id)),
            posWait(api.fetchAdminOrder(manager, QString::number(table.id))),
        };
        const QList<QJsonObject> floor = posWait(api.fetchFloorOrders(manager));
        QCOMPARE(floor.size(), 1);
        answers << floor.first();
        QTRY_COMPARE(floorLines(), (QStringList{"ready", "ready"}));
        answers << posWait(api.markServed(manager, table.id)).value("order").toObject();
        for (const QJsonObject &order : answers) {
            QCOMPARE(order.value("id").toInteger(), table.id);
            QCOMPARE(order.value("payment_status").toString(), QStringLiteral("paid"));
            QCOMPARE(amount(order, "amount_due"), 0.0);
            QCOMPARE(amount(order, "amount_paid"), *both.total);
            QVERIFY(!order.value("can_collect_payment").toBool());
            QVERIFY(!order.value("bill_requested").toBool());
        }
        QVERIFY(posWait(api.fetchOpenOrders(manager)).isEmpty());
        QVERIFY(posWait(api.fetchFloorOrders(manager)).isEmpty());
    }

    // A round added to a table's order: the bill's charges and each tax are
    // worked out on the whole bill, as if it had been ordered at once.
    void anAddedRoundRetotalsTheBill()
    {
        const PlacedPosOrder first = posWait(api.sendToKitchen(manager, input({burgers}, {}, 102)));
        posWait(api.appendToKitchen(manager, first.id, input({espresso, espresso}, {}, 102)));
        const QJsonObject rounds = posWait(api.fetchOrderForView(manager, first.id));
        const PlacedPosOrder atOnce = posWait(api.createOrder(manager, input({burgers, espresso, espresso},
                                                                             {{"method", "pay_later"}})));
        const QJsonObject whole = posWait(api.fetchOrderForView(manager, atOnce.id));
        for (const char *key : {"subtotal", "service_charge", "tax", "total", "item_count"})
            QCOMPARE(rounds.value(QLatin1String(key)), whole.value(QLatin1String(key)));
        QCOMPARE(rounds.value("tax_breakdown"), whole.value("tax_breakdown"));
        QCOMPARE(amount(rounds, "amount_due"), amount(whole, "total"));

        // On paper the tax lines are the whole bill's too.
        const QHash<QString, QString> receipt = rowsOf(posWait(api.fetchReceipt(manager, first.id)));
        const QHash<QString, QString> expected = rowsOf(posWait(api.fetchReceipt(manager, atOnce.id)));
        QCOMPARE(receipt.value("State tax (6%)"), expected.value("State tax (6%)"));
        QCOMPARE(receipt.value("City tax (2.5%)"), expected.value("City tax (2.5%)"));
        QCOMPARE(receipt.value("TOTAL"), expected.value("TOTAL"));
    }

    // Each payment keeps its method and amount, and for cash what was handed
    // over and what went back; the receipt and the back office show them so.
    void eachPaymentIsOnTheReceiptAndInTheLog()
    {
        const PlacedPosOrder order = posWait(api.createOrder(manager, input({burgers}, {{"method", "pay_later"}})));
        const double rest = roundMoney(*order.total - 10);
        posWait(api.addOrderPayment(manager, order.id, 10, QStringLiteral("card")));
        posWait(api.addOrderPayment(manager, order.id, rest, QStringLiteral("cash"), {}, 50.0));

        const QJsonObject receipt = posWait(api.fetchReceipt(manager, order.id));
        const QStringList lefts = leftsOf(receipt);
        const qsizetype card = lefts.indexOf("Paid by Card");
        const qsizetype cash = lefts.indexOf("Paid by Cash");
        QVERIFY2(card > 0 && cash > card, qPrintable(lefts.join(" | ")));
        QCOMPARE(lefts.mid(cash + 1, 2), (QStringList{"Tendered", "Change"}));
        QVERIFY(!lefts.join(u'|').contains(u"Split"));
        QCOMPARE(rowsOf(receipt).value("Change"), QStringLiteral("$%1").arg(50 - rest, 0, 'f', 2));

        const QJsonArray logged = posWait(api.fetchAdminOrder(manager, QString::number(order.id))).value("payments").toArray();
        QCOMPARE(logged.size(), 2);
        const QJsonObject cashPayment = logged.at(1).toObject();
        QCOMPARE(logged.at(0).toObject().value("method").toString(), QStringLiteral("card"));
        QCOMPARE(amount(logged.at(0).toObject(), "amount"), 10.0);
        QCOMPARE(cashPayment.value("method").toString(), QStringLiteral("cash"));
        QCOMPARE(amount(cashPayment, "amount"), rest);
        QCOMPARE(amount(cashPayment, "cash_tendered"), 50.0);
        QCOMPARE(amount(cashPayment, "change_given"), roundMoney(50 - rest));

        // A sale paid in one go records its one payment the same way.
        const PlacedPosOrder sale = posWait(api.createOrder(manager, input({espresso}, {{"method", "cash"},
                                                                                       {"cash_tendered", 20}})));
        const QJsonObject one = posWait(api.fetchAdminOrder(manager, QString::number(sale.id))).value("payments").toArray().first().toObject();
        QCOMPARE(amount(one, "amount"), *sale.total);
        QCOMPARE(amount(one, "change_given"), roundMoney(20 - *sale.total));
    }

    // The receipt names whoever took the last payment, not whoever created
    // the order: a table's order the manager took, collected or paid by QR at
    // the cashier's register; a bill part-paid by one and settled by the
    // other; the cashier's order marked paid in the back office by the
    // manager; a sale the cashier placed and was paid for at once.
    void theReceiptNamesWhoTookThePayment_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("named");
        QTest::newRow("table order collected") << "collect" << "Sam Rivera";
        QTest::newRow("table order paid by QR") << "qr" << "Sam Rivera";
        QTest::newRow("bill settled by another") << "split" << "Sam Rivera";
        QTest::newRow("marked paid by hand") << "by hand" << "Maya Patel";
        QTest::newRow("sale paid when placed") << "sale" << "Sam Rivera";
    }

    void theReceiptNamesWhoTookThePayment()
    {
        QFETCH(QString, road);
        QFETCH(QString, named);
        const PosSession cashier = posWait(api.login(QStringLiteral("cashier@kovra-demo.test"), password, branch->url())).session;
        qint64 id = 0;
        if (road == u"collect" || road == u"qr") {
            id = posWait(api.sendToKitchen(manager, input({burgers}, {}, 101))).id;
            if (road == u"collect") {
                posWait(api.payOrder(cashier, id, QJsonObject{{"method", "cash"}}));
            } else {
                posWait(api.payOrder(cashier, id, QJsonObject{{"method", "stripe"}}));
                for (int poll = 0; poll < 3; ++poll)
                    posWait(api.fetchPaymentStatus(cashier, id));
            }
        } else if (road == u"split") {
            const PlacedPosOrder bill = posWait(api.createOrder(manager, input({burgers}, {{"method", "pay_later"}})));
            id = bill.id;
            posWait(api.addOrderPayment(manager, id, 10, QStringLiteral("card")));
            posWait(api.addOrderPayment(cashier, id, roundMoney(*bill.total - 10), QStringLiteral("cash")));
        } else if (road == u"by hand") {
            id = posWait(api.createOrder(cashier, input({espresso}, {{"method", "pay_later"}}))).id;
            posWait(api.updateAdminOrderPaymentStatus(manager, QString::number(id), QStringLiteral("paid"),
                                                      QStringLiteral("cash")));
        } else {
            id = posWait(api.createOrder(cashier, input({espresso}, {{"method", "cash"}}))).id;
        }
        const QJsonObject receipt = posWait(api.fetchReceipt(manager, id));
        QVERIFY2(!leftsOf(receipt).contains(QStringLiteral("Amount due")), qPrintable(leftsOf(receipt).join(" | ")));
        QCOMPARE(cashierLineOf(receipt), QStringLiteral("Cashier: ") + named);
    }

    // A state file of an older demo (part payments beside the order, a sale's
    // payment only on the order, no status log) loads and counts as before.
    void anOlderStateFileStillCounts()
    {
        const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        const QJsonObject sale{{"id", 1}, {"order_number", "1001"}, {"branch_id", 1}, {"shift_id", 7},
                               {"status", "confirmed"}, {"source", "pos"}, {"captain_name", "Sam Rivera"},
                               {"total", 10.0}, {"payment_status", "paid"}, {"payment_method", "cash"},
                               {"amount_paid", 10.0}, {"amount_due", 0}, {"tip", 0}, {"cash_tendered", 12.0},
                               {"change_given", 2.0}, {"created_at", at}};
        QJsonObject split = sale;
        split.insert("id", 2);
        split.insert("order_number", "1002");
        split.insert("total", 20.0);
        split.insert("amount_paid", 20.0);
        split.insert("payment_method", "split");
        split.remove("cash_tendered");
        split.remove("change_given");
        const QJsonArray parts{QJsonObject{{"method", "card"}, {"amount", 5.0}, {"note", ""}, {"created_at", at}},
                               QJsonObject{{"method", "cash"}, {"amount", 15.0}, {"cash_tendered", 20.0}, {"created_at", at}}};
        const QJsonObject saved{
            {"orders", QJsonArray{QJsonObject{{"order", sale}, {"input", QJsonObject()}, {"created_at", at}, {"payments", QJsonArray()}},
                                  QJsonObject{{"order", split}, {"input", QJsonObject()}, {"created_at", at}, {"payments", parts}}}},
            {"open_shifts", QJsonArray{QJsonObject{{"branch_id", 1}, {"id", 7}, {"opening_float", 50.0},
                                                   {"opened_at", at}, {"opened_by", "Maya Patel"}, {"notes", ""}}}},
            {"last_shift_id", 7}};
        branch = std::make_unique<DemoBranch>();
        branch->restoreState(saved);
        QVERIFY(branch->listen());
        manager = posWait(api.login(QStringLiteral("manager@kovra-demo.test"), password, branch->url())).session;

        const PosShiftCloseSummary summary = posWait(api.fetchShiftCloseSummary(manager));
        QCOMPARE(summary.ordersCount, qint64(2));
        QCOMPARE(summary.cashFromSales, 27.0); // 25 kept, 2 of it handed back
        QCOMPARE(summary.expectedCash, 75.0);
        QCOMPARE(summary.changeGivenTotal, 2.0);
        QCOMPARE(summary.paymentMethods.value("card").total, 5.0);
        const QJsonObject detail = posWait(api.fetchAdminOrder(manager, QStringLiteral("2")));
        QCOMPARE(detail.value("payments").toArray().size(), 2);
        QCOMPARE(amount(detail, "remaining"), 0.0);
        const QJsonObject first = detail.value("status_logs").toArray().first().toObject();
        QCOMPARE(first.value("to_status").toString(), QStringLiteral("confirmed"));
        QCOMPARE(first.value("user").toObject().value("name").toString(), QStringLiteral("Sam Rivera"));
        QCOMPARE(first.value("created_at").toString(), at);
        // Its payments name no one: the receipt names who created the order.
        QCOMPARE(cashierLineOf(posWait(api.fetchReceipt(manager, 2))), QStringLiteral("Cashier: Sam Rivera"));
    }

    // A payment status set by hand in the back office moves the money it
    // names: Refunded gives a paid sale's cash back as Cancel & refund does,
    // Paid records what was owed by the method chosen; a status that would
    // leave money taken or name money never taken is refused.
    void aPaymentStatusSetByHandMovesTheMoney()
    {
        posWait(api.openShift(manager, QString(), 100));
        const PlacedPosOrder sale = posWait(api.createOrder(manager, input({burgers}, {{"method", "cash"}})));
        const QString saleKey = QString::number(sale.id);
        const auto refused = [&](const QString &key, const QString &status) {
            try {
                posWait(api.updateAdminOrderPaymentStatus(manager, key, status));
            } catch (const PosApiException &error) {
                return error.statusCode() == 422;
            }
            return false;
        };
        QVERIFY(refused(saleKey, QStringLiteral("pending")));

        const QJsonObject refunded = posWait(api.updateAdminOrderPaymentStatus(manager, saleKey, QStringLiteral("refunded")));
        QCOMPARE(refunded.value("payment_status").toString(), QStringLiteral("refunded"));
        QCOMPARE(refunded.value("status").toString(), QStringLiteral("cancelled"));
        const QJsonArray log = refunded.value("payments").toArray();
        QCOMPARE(log.last().toObject().value("method").toString(), QStringLiteral("refund"));
        QCOMPARE(amount(log.last().toObject(), "amount"), *sale.total);
        const QJsonObject change = refunded.value("payment_status_logs").toArray().last().toObject();
        QCOMPARE(change.value("to_status").toString(), QStringLiteral("refunded"));
        QCOMPARE(change.value("user").toObject().value("name").toString(), QStringLiteral("Maya Patel"));
        for (const QJsonObject &open : posWait(api.fetchOpenOrders(manager)))
            QVERIFY(open.value("id").toInteger() != sale.id);
        QVERIFY(refused(saleKey, QStringLiteral("paid")));

        // Card 10 taken, the rest marked paid in cash by hand.
        const PlacedPosOrder ticket = posWait(api.createOrder(manager, input({espresso, burgers}, {{"method", "pay_later"}})));
        posWait(api.addOrderPayment(manager, ticket.id, 10, QStringLiteral("card")));
        const double rest = roundMoney(*ticket.total - 10);
        QVERIFY(refused(QString::number(posWait(api.createOrder(manager, input({espresso}, {{"method", "pay_later"}}))).id),
                        QStringLiteral("refunded")));
        const QJsonObject paid = posWait(api.updateAdminOrderPaymentStatus(manager, QString::number(ticket.id),
                                                                           QStringLiteral("paid"), QStringLiteral("cash")));
        QCOMPARE(paid.value("payment_status").toString(), QStringLiteral("paid"));
        QCOMPARE(paid.value("payment_method").toString(), QStringLiteral("split"));
        QCOMPARE(amount(paid.value("payments").toArray().last().toObject(), "amount"), rest);

        // The back office's Unpaid list holds what is still owed, not the refunded sale.
        QList<qint64> owing;
        for (const AdminOrderSummary &order : posWait(api.fetchAdminOrders(manager, QStringLiteral("today"), {}, 1,
                                                                           QStringLiteral("unpaid"))).data)
            owing << order.id;
        QCOMPARE(owing.size(), 1);
        QVERIFY(!owing.contains(sale.id) && !owing.contains(ticket.id));

        const PosShiftCloseSummary summary = posWait(api.fetchShiftCloseSummary(manager));
        QCOMPARE(summary.expectedCash, roundMoney(100 + rest));
        QCOMPARE(summary.ordersCount, qint64(1));
        QCOMPARE(summary.unpaidOrdersCount, qint64(1)); // the espresso left open
        QCOMPARE(summary.paymentMethods.value("cash").count, qint64(1));
    }

    // Every kind of order logs its status changes as the back office reads
    // them: from, to, when and by whom, starting with the order's creation.
    void everyOrderLogsItsStatusChanges_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("takenBy");
        QTest::newRow("register sale") << "sale" << "confirmed" << "Maya Patel";
        QTest::newRow("online order") << "online" << "pending" << "";
        QTest::newRow("waiter round") << "round" << "confirmed" << "Maya Patel";
    }

    void everyOrderLogsItsStatusChanges()
    {
        QFETCH(QString, kind);
        QFETCH(QString, created);
        QFETCH(QString, takenBy);
        qint64 id = 0;
        if (kind == u"sale")
            id = posWait(api.createOrder(manager, input({espresso}, {{"method", "card"}}))).id;
        else if (kind == u"online")
            id = onlineOrder().value("id").toInteger();
        else
            id = posWait(api.sendToKitchen(manager, input({espresso}, {}, 103))).id;
        const QString next = created == u"pending" ? QStringLiteral("confirmed") : QStringLiteral("preparing");
        posWait(api.updateOrderStatus(manager, id, next));

        const QJsonArray log = posWait(api.fetchAdminOrder(manager, QString::number(id))).value("status_logs").toArray();
        QCOMPARE(log.size(), 2);
        const QJsonObject first = log.at(0).toObject();
        QVERIFY(first.value("from_status").isNull());
        QCOMPARE(first.value("to_status").toString(), created);
        QCOMPARE(first.value("user").toObject().value("name").toString(), takenBy);
        const QJsonObject change = log.at(1).toObject();
        QCOMPARE(change.value("from_status").toString(), created);
        QCOMPARE(change.value("to_status").toString(), next);
        QCOMPARE(change.value("user").toObject().value("name").toString(), QStringLiteral("Maya Patel"));
        for (const QJsonValue &entry : log)
            QVERIFY(QDateTime::fromString(entry.toObject().value("created_at").toString(), Qt::ISODate).isValid());
    }

    // The register sends a part payment or a hold again after its reply was
    // lost (the server applied it, then the connection dropped): the same key
    // is answered with what was booked the first time; a sale under the key
    // its ticket was held with pays that ticket. One payment, one ticket.
    void aRequestSentAgainUnderItsKeyIsBookedOnce()
    {
        posWait(api.openShift(manager, QString(), 100));
        FakePosServer &server = branch->server();
        const QByteArray orderActions = "/api/v1/pos/orders/";
        const PlacedPosOrder split = posWait(api.createOrder(manager, input({burgers}, {{"method", "pay_later"}})));
        const QString partKey = QStringLiteral("part-1");

        // Applied, and the connection dropped; the HTTP client's own resend meets the same.
        server.enqueueReply("POST", orderActions, FakeReply::routeAnswer().dropped(), FakePosServer::Match::Prefix);
        server.enqueueReply("POST", orderActions, FakeReply::routeAnswer().dropped(), FakePosServer::Match::Prefix);
        QVERIFY(!posWait(errorOf(api.addOrderPayment(manager, split.id, 8, QStringLiteral("cash"), {}, 10.0, {}, partKey)))
                     .isEmpty());
        const QJsonObject again =
            posWait(api.addOrderPayment(manager, split.id, 9, QStringLiteral("cash"), {}, 10.0, {}, partKey));
        QCOMPARE(again.value("payments").toArray().size(), 1);
        QCOMPARE(amount(again, "total_paid"), 8.0);
        QCOMPARE(amount(again.value("payment").toObject(), "amount"), 8.0);
        QCOMPARE(amount(again, "remaining"), roundMoney(*split.total - 8));
        const QJsonObject next = posWait(api.addOrderPayment(manager, split.id, 2, QStringLiteral("card"), {}, {}, {},
                                                             QStringLiteral("part-2")));
        QCOMPARE(next.value("payments").toArray().size(), 2);
        QCOMPARE(amount(next, "total_paid"), 10.0);

        // A hold applied whose reply was lost, held again under its key.
        PosOrderInput held = input({burgers, espresso});
        server.enqueueReply("POST", orderActions, FakeReply::routeAnswer().dropped(), FakePosServer::Match::Prefix);
        server.enqueueReply("POST", orderActions, FakeReply::routeAnswer().dropped(), FakePosServer::Match::Prefix);
        QVERIFY(!posWait(errorOf(api.parkOrder(manager, held))).isEmpty());
        const PlacedPosOrder kept = posWait(api.parkOrder(manager, held));
        QCOMPARE(posWait(api.fetchOpenOrders(manager)).size(), 1);
        // Paid under that key, from the device's copy: the held ticket is the sale.
        held.registerPayment = QJsonObject{{"method", "cash"}, {"cash_tendered", 100}};
        const qsizetype ordersBefore = branch->orders().size();
        const PlacedPosOrder sold = posWait(api.createOrder(manager, held));
        QCOMPARE(sold.id, kept.id);
        QCOMPARE(sold.amountDue.value_or(-1), 0.0);
        QCOMPARE(branch->orders().size(), ordersBefore);
        QVERIFY(posWait(api.fetchOpenOrders(manager)).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDemoMoney)
#include "tst_demo_money.moc"
