// Two registers as the README advises: the counter register prints kitchen
// tickets (its switch on), the bar register prints receipts only (off). Its
// sales reach the counter's kitchen printer once paid, a QR sale too. While
// the server is away a sale at the bar cannot reach the counter: the cashier
// is asked, and a ticket printed at the bar is not printed again at the
// counter once the sale syncs; one not printed there reaches the counter then.
#include "service_road.h"

class TestServiceRoadTwoRegisters : public QObject
{
    Q_OBJECT

private slots:
    void aSecondRegistersOutageSaleMissesNoKitchenInSilence()
    {
        QTemporaryDir homes;
        QVERIFY(homes.isValid());
        DemoBranch::Options options;
        options.requireShiftForPos = true;
        DemoBranch demo(options);
        QVERIFY(demo.listen(0));
        const quint16 serverPort = demo.port();
        LoopbackPrinter counter;
        QVERIFY(counter.isListening());
        LoopbackPrinter bar;
        QVERIFY(bar.isListening());
        const auto device = [&](const QString &role, quint16 printerPort, bool autoKot) {
            QDir(homes.path()).mkpath(role);
            return std::make_unique<RoadDevice>(role, homes.filePath(role), demo.url(), printerPort, autoKot);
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
};

QTEST_MAIN(TestServiceRoadTwoRegisters)
#include "tst_service_road_two_registers.moc"
