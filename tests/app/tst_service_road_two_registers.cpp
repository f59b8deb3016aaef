// Two registers as the README advises: the counter register prints kitchen
// tickets (its switch on), the bar register prints receipts only (off). Its
// sales reach the counter's kitchen printer once paid, a QR sale too. While
// the server is away a sale at the bar cannot reach the counter: the cashier
// is asked, and a ticket printed at the bar is not printed again at the
// counter once the sale syncs; one not printed there reaches the counter then.
#include "service_road.h"

namespace {

// The branch's two registers on one demo server, with a printer each (the
// second's saved only where a test says so) and homes of their own.
struct TwoRegisters
{
    // kitchenTakesAfterMs: when the demo's kitchen takes a round (never by default).
    explicit TwoRegisters(std::optional<qint64> kitchenTakesAfterMs = std::nullopt) : demo(optionsFor(kitchenTakesAfterMs)) {}

    static DemoBranch::Options optionsFor(std::optional<qint64> kitchenTakesAfterMs)
    {
        DemoBranch::Options options;
        options.requireShiftForPos = true;
        if (kitchenTakesAfterMs) {
            options.kitchenPreparingAfterMs = *kitchenTakesAfterMs;
            options.kitchenReadyAfterMs = 3600000;
        }
        return options;
    }
    bool ready() { return homes.isValid() && demo.listen(0) && counter.isListening() && bar.isListening(); }
    std::unique_ptr<RoadDevice> device(const QString &role, quint16 printerPort, bool autoKot)
    {
        QDir(homes.path()).mkpath(role);
        return std::make_unique<RoadDevice>(role, homes.filePath(role), demo.url(), printerPort, autoKot);
    }

    QTemporaryDir homes;
    DemoBranch demo;
    LoopbackPrinter counter;
    LoopbackPrinter bar;
};

} // namespace

class TestServiceRoadTwoRegisters : public QObject
{
    Q_OBJECT

private slots:
    void aSecondRegistersOutageSaleMissesNoKitchenInSilence()
    {
        TwoRegisters shop;
        QVERIFY(shop.ready());
        DemoBranch &demo = shop.demo;
        const quint16 serverPort = demo.port();
        LoopbackPrinter &counter = shop.counter;
        LoopbackPrinter &bar = shop.bar;
        const auto device = [&](const QString &role, quint16 printerPort, bool autoKot) {
            return shop.device(role, printerPort, autoKot);
        };
        // An order's slips per printer, by the numbers it goes by on paper.
        const auto paperOf = [&](const QStringList &numbers) {
            QStringList paper;
            for (const auto &[name, printer] : {std::pair{QStringLiteral("counter"), &counter}, std::pair{QStringLiteral("bar"), &bar}}) {
                QStringList slips;
                for (const QByteArray &job : printer->jobs()) {
                    const QStringList lines = paperLines(job);
                    if (!carriesNumber(lines, numbers))
                        continue;
                    if (isKitchenTicketJob(job))
                        slips << QStringLiteral("kitchen");
                    else if (onPaper(lines, QStringLiteral("TOTAL")))
                        slips << QStringLiteral("receipt");
                }
                slips.sort();
                paper << name + QStringLiteral(": ") + slips.join(QStringLiteral(", "));
            }
            return paper.join(QStringLiteral("; "));
        };
        const auto front = device(QStringLiteral("register"), counter.port(), true);
        const auto second = device(QStringLiteral("register2"), bar.port(), false);
        for (RoadDevice *each : {front.get(), second.get()}) {
            CALL(*each, "signin");
            CALL(*each, "settle");
        }

        // Online, the bar's sale reaches the counter's kitchen printer through
        // the counter's poll, and nobody is asked anything.
        const QJsonObject online = second->call(QStringLiteral("sell cash 1 0"));
        QVERIFY2(online.value("ok").toBool(), qPrintable(online.value("error").toString()));
        QCOMPARE(online.value("asked").toArray(), QJsonArray());
        // Its paper is out before the server goes away: the receipt prints
        // after the sale returns, fetched from the server.
        QCOMPARE(demo.orderCount(), 1);
        const QString onlineNumber = demo.orders().at(0).value("order_number").toString();
        for (RoadDevice *each : {second.get(), front.get()})
            CALL(*each, "settle");
        QTRY_COMPARE_WITH_TIMEOUT(paperOf({onlineNumber}), QStringLiteral("counter: kitchen; bar: receipt"), longWait);

        // A QR sale at the bar is still unpaid when the counter's poll first
        // sees it; once the customer pays, the counter prints its ticket.
        CALL(*second, "sellqr 1 3");
        QCOMPARE(demo.orderCount(), 2);
        const QString qrNumber = demo.orders().at(1).value("order_number").toString();
        QCOMPARE(demo.orders().at(1).value("payment_status").toString(), QStringLiteral("pending"));
        CALL(*front, "settle");
        CALL(*second, "qrpay");
        for (RoadDevice *each : {second.get(), front.get()})
            CALL(*each, "settle");
        QTRY_COMPARE_WITH_TIMEOUT(paperOf({qrNumber}), QStringLiteral("counter: kitchen; bar: receipt"), longWait);

        demo.close();
        held_port::hold(serverPort);
        CALL(*front, "offline");
        CALL(*second, "offline");
        // Each outage sale tells the cashier its ticket has not gone; the
        // first is printed at the bar at once, the second is left for later.
        QStringList localNumbers;
        QStringList tokenLabels; // what its receipt names it by until the server numbers it
        for (const bool printNow : {true, false}) {
            CALL(*second, printNow ? "kotprompt yes" : "kotprompt no");
            const QJsonObject sale = second->call(QStringLiteral("sell cash 1 %1").arg(printNow ? 1 : 2));
            QVERIFY2(sale.value("ok").toBool(), qPrintable(sale.value("error").toString()));
            localNumbers << sale.value("localNumber").toString();
            tokenLabels << sale.value("tokenLabel").toString();
            QVERIFY(!localNumbers.last().isEmpty());
            const QJsonArray asked = sale.value("asked").toArray();
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked.first().toString().startsWith(QStringLiteral("Kitchen ticket not sent: ")),
                     qPrintable(asked.first().toString()));
            QVERIFY2(asked.first().toString().contains(localNumbers.last()), qPrintable(asked.first().toString()));
        }
        held_port::release(serverPort);
        QVERIFY(demo.listen(serverPort));
        CALL(*second, "online");
        CALL(*front, "online");
        for (int i = 0; i < 2; ++i) {
            for (RoadDevice *each : {front.get(), second.get()}) {
                const QJsonObject settled = each->call(QStringLiteral("settle"));
                QVERIFY2(settled.value("ok").toBool(), qPrintable(settled.value("error").toString()));
                QCOMPARE(settled.value("failedJobs").toArray(), QJsonArray());
            }
        }
        for (LoopbackPrinter *printer : {&counter, &bar})
            QTRY_VERIFY_WITH_TIMEOUT(printer->connections() == printer->jobs().size(), longWait);

        // Each sale's paper: where its kitchen ticket printed, and its receipt at the bar.
        QCOMPARE(demo.orderCount(), 4);
        const QList<QJsonObject> orders = demo.orders();
        const QList<std::pair<QString, QString>> expected{
            {QStringLiteral("online"), QStringLiteral("counter: kitchen; bar: receipt")},
            {QStringLiteral("paid by QR"), QStringLiteral("counter: kitchen; bar: receipt")},
            {QStringLiteral("printed at the bar"), QStringLiteral("counter: ; bar: kitchen, receipt")},
            {QStringLiteral("left for later"), QStringLiteral("counter: kitchen; bar: receipt")},
        };
        for (int i = 0; i < orders.size(); ++i) {
            QStringList numbers{orders.at(i).value("order_number").toString()};
            if (i > 1)
                numbers = QStringList{tokenLabels.at(i - 2), localNumbers.at(i - 2)} + numbers;
            QCOMPARE(expected.at(i).first + u' ' + paperOf(numbers), expected.at(i).first + u' ' + expected.at(i).second);
        }
        QVERIFY2(demo.unscriptedRequests().isEmpty(), qPrintable(demo.unscriptedRequests().join(u'\n')));
    }

    // The README's first setup with the second register left as it came: its
    // switch on and no printer. The counter prints every kitchen ticket of
    // the lunch, an outage sale of the second register's too (it was never
    // on paper, so the server is not told it was). Then, at the second
    // register, the switch goes off (its kept tickets dropped and counted)
    // and the printer is saved: only its own receipts print there.
    void aSecondRegisterGivenAPrinterLateReprintsNoKitchenTicket()
    {
        TwoRegisters shop;
        QVERIFY(shop.ready());
        DemoBranch &demo = shop.demo;
        const quint16 serverPort = demo.port();
        LoopbackPrinter &counter = shop.counter;
        LoopbackPrinter &bar = shop.bar;
        const auto device = [&](const QString &role, quint16 printerPort, bool autoKot) {
            return shop.device(role, printerPort, autoKot);
        };
        const auto front = device(QStringLiteral("register"), counter.port(), true);
        const auto second = device(QStringLiteral("register2"), 0, true);
        for (RoadDevice *each : {front.get(), second.get()}) {
            CALL(*each, "signin");
            CALL(*each, "settle");
        }

        CALL(*second, "sell cash 1 0");
        CALL(*front, "sell card 1 1");
        QVERIFY(postWebOrder(demo));
        demo.close();
        held_port::hold(serverPort);
        CALL(*second, "offline");
        const QJsonObject outage = second->call(QStringLiteral("sell cash 1 2"));
        QVERIFY2(outage.value("ok").toBool(), qPrintable(outage.value("error").toString()));
        held_port::release(serverPort);
        QVERIFY(demo.listen(serverPort));
        CALL(*second, "online");
        CALL(*front, "online");
        for (int i = 0; i < 2; ++i)
            for (RoadDevice *each : {front.get(), second.get()})
                CALL(*each, "settle");
        QTRY_VERIFY_WITH_TIMEOUT(counter.connections() == counter.jobs().size(), longWait);

        // Every order's kitchen ticket once at the counter; the outage sale
        // reached the server not marked kitchen-printed.
        QCOMPARE(demo.orderCount(), 4);
        const QList<QJsonObject> orders = demo.orders();
        QVERIFY(!orders.at(3).value("kot_printed").toBool());
        for (const QJsonObject &order : orders)
            QCOMPARE(order.value("order_number").toString() + u' '
                         + QString::number(kitchenTickets(counter, order.value("order_number").toString())),
                     order.value("order_number").toString() + QStringLiteral(" 1"));

        // The second register kept the four tickets; off drops and counts them.
        const QJsonObject off = second->call(QStringLiteral("autokot off"));
        QVERIFY2(off.value("ok").toBool(), qPrintable(off.value("error").toString()));
        QCOMPARE(off.value("dropped").toInt(), 4);
        const QJsonObject saved = second->call(QStringLiteral("printer %1").arg(bar.port()));
        QVERIFY2(saved.value("ok").toBool(), qPrintable(saved.value("error").toString()));
        QCOMPARE(saved.value("failedJobs").toArray(), QJsonArray());
        QTRY_VERIFY_WITH_TIMEOUT(bar.connections() == bar.jobs().size(), longWait);
        const auto slips = [&](bool kitchen) {
            return std::count_if(bar.jobs().cbegin(), bar.jobs().cend(), [&](const QByteArray &job) {
                return kitchen ? isKitchenTicketJob(job) : onPaper(paperLines(job), QStringLiteral("TOTAL"));
            });
        };
        QCOMPARE(slips(true), 0);
        QCOMPARE(slips(false), 2); // its two cash sales' receipts
        QVERIFY2(demo.unscriptedRequests().isEmpty(), qPrintable(demo.unscriptedRequests().join(u'\n')));
    }

    // The same second register with its switch left on: when its printer is
    // saved, each kept ticket is first checked with the server, and the
    // waiters' rounds the kitchen has already taken are not printed again.
    void keptTicketsTheKitchenHasAreNotPrintedAgain()
    {
        // The demo's kitchen takes each round as it comes.
        TwoRegisters shop(0);
        QVERIFY(shop.ready());
        DemoBranch &demo = shop.demo;
        LoopbackPrinter &counter = shop.counter;
        LoopbackPrinter &bar = shop.bar;
        const auto device = [&](const QString &role, quint16 printerPort, bool autoKot) {
            return shop.device(role, printerPort, autoKot);
        };
        const auto front = device(QStringLiteral("register"), counter.port(), true);
        const auto second = device(QStringLiteral("register2"), 0, true);
        const auto waiter = device(QStringLiteral("waiter"), 0, true);
        for (RoadDevice *each : {front.get(), second.get(), waiter.get()}) {
            CALL(*each, "signin");
            CALL(*each, "settle");
        }
        // Two tables' first rounds, from a waiter phone without a printer.
        for (const char *table : {"0", "1"}) {
            CALL(*waiter, QStringLiteral("seat %1 2").arg(table));
            CALL(*waiter, "add 1 0");
            CALL(*waiter, "send");
        }
        for (RoadDevice *each : {front.get(), second.get()}) {
            const QJsonObject settled = each->call(QStringLiteral("settle"));
            QVERIFY2(settled.value("ok").toBool(), qPrintable(settled.value("error").toString()));
            // Kept at the second register, with no printer there.
            QCOMPARE(settled.value("failedJobs").toArray().size(), each == second.get() ? 2 : 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(std::count_if(counter.jobs().cbegin(), counter.jobs().cend(), isKitchenTicketJob),
                                  qsizetype(2), longWait);

        const QJsonObject saved = second->call(QStringLiteral("printer %1").arg(bar.port()));
        QVERIFY2(saved.value("ok").toBool(), qPrintable(saved.value("error").toString()));
        QCOMPARE(saved.value("failedJobs").toArray(), QJsonArray());
        QTest::qWait(200); // nothing may print: only time passes
        QCOMPARE(std::count_if(bar.jobs().cbegin(), bar.jobs().cend(), isKitchenTicketJob), qsizetype(0));
        QVERIFY2(demo.unscriptedRequests().isEmpty(), qPrintable(demo.unscriptedRequests().join(u'\n')));
    }

private:
    static qsizetype kitchenTickets(const LoopbackPrinter &printer, const QString &number)
    {
        return std::count_if(printer.jobs().cbegin(), printer.jobs().cend(), [&](const QByteArray &job) {
            return isKitchenTicketJob(job) && carriesNumber(paperLines(job), {number});
        });
    }
};

QTEST_MAIN(TestServiceRoadTwoRegisters)
#include "tst_service_road_two_registers.moc"
