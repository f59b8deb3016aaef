/*
 * Runs the real register client against an in-process demo branch and checks the thermal report
 * slips that reach a loopback printer. Before each test, and each data row, a fresh branch and
 * printer are made, the printer's port is saved as the configured printer, the cashier signs in
 * and one cash sale is placed, so a test starts from one paid bill. Tests add further bills
 * through the API, print a report and compare its lines with sums worked out by hand. Two helpers
 * turn a raw print job into text lines and read the amount beside a label.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>

#include "demo_server/demo_branch.h"
#include "services/pos_api.h"
#include "services/pos_daily_report.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "utils/totals.h"

// Day-end report slips printed from the demo server, as scripts/demo does.

class TestDemoReports : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    std::unique_ptr<DemoBranch> branch;
    std::unique_ptr<LoopbackPrinter> printer;
    PosSession session;

private slots:
    // The steps build on one another: the branch must listen before the login has an address, the
    // printer must exist before its port can be saved, and the sale needs the session. QTest calls
    // this before each data row too, so rows share no orders or print jobs.
    void init()
    {
        QVERIFY(preferences.renew());
        PosApi::resetProcessStateForTesting();
        branch = std::make_unique<DemoBranch>();
        QVERIFY(branch->listen());
        printer = std::make_unique<LoopbackPrinter>();
        UsbPrinterStorage::save(loopbackPrinterConfig(printer->port()));
        PosApi api;
        session = posWait(api.login(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234"), branch->url()))
                      .session;
        // The one bill that the tests count on: two of item 201 with two options at 13.50 each,
        // and one double espresso at 3.20, so 30.20 before service and tax, three items sold,
        // placed at terminal 11. A change here shifts the expected counts and sums in the tests
        // below.
        PosOrderInput sale;
        sale.items = QJsonArray{QJsonObject{{"menu_item_id", 201}, {"quantity", 2},
                                            {"modifiers", QJsonArray{QJsonObject{{"modifier_option_id", 5012}},
                                                                     QJsonObject{{"modifier_option_id", 5021}}}}},
                                QJsonObject{{"menu_item_id", 501}, {"variant_id", 5002}, {"quantity", 1}}};
        sale.orderType = QStringLiteral("dine_in");
        sale.terminalId = 11;
        sale.registerPayment = QJsonObject{{"method", "cash"}, {"cash_tendered", 100}};
        posWait(api.createOrder(session, sale));
    }

    void cleanup()
    {
        branch.reset();
        printer.reset();
    }

    void everyReportPrints_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("printed");
        QTest::newRow("sales summary") << "sales_summary" << QByteArray("SALES SUMMARY\n");
        QTest::newRow("item-wise") << "item_wise" << QByteArray("I002  Espresso (Double)              1      3.20\n");
        QTest::newRow("staff under its other name") << "staff" << QByteArray("STAFF SALES\n");
        QTest::newRow("voids as rows") << "voids" << QByteArray("No voids or cancellations");
        // The day-end sheet asks for these two by their short names.
        QTest::newRow("item wise") << "item" << QByteArray("I002  Espresso (Double)              1      3.20\n");
        QTest::newRow("tax summary") << "tax" << QByteArray("TAX SUMMARY\n");
        // Their own lines, not only the summary under another title.
        QTest::newRow("sales channel") << "channel" << QByteArray("By sales channel");
        QTest::newRow("category wise") << "category" << QByteArray("By category");
    }

    void everyReportPrints()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, printed);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printThermalReport(today, today, session.serverUrl, session, type))),
                 QString());
        // The job arrives over a socket, so its count is polled. Exactly one job is expected,
        // because the printer is new for this row.
        QTRY_COMPARE(printer->jobs().size(), 1);
        QVERIFY2(printer->jobs().first().contains(printed), printer->jobs().first().constData());
        // A request the demo branch has no answer for would be listed here, so the check catches a
        // report that asks for something it doesn't serve.
        QVERIFY(branch->unscriptedRequests().isEmpty());
    }

    // The tax slip's lines are the taxes the sales carried, and add up to their tax.
    void theTaxSlipListsEachTax()
    {
        const QStringList paper = printed(QStringLiteral("tax"));
        // The rate belongs to the label, so the search for the amount starts after "(6%)" and
        // can't take the 6 for the tax.
        const double state = amountAfter(paper, QStringLiteral("State tax (6%)"));
        const double city = amountAfter(paper, QStringLiteral("City tax (2.5%)"));
        QVERIFY2(state > 0 && city > 0, qPrintable(paper.join(u'\n')));
        QCOMPARE(amountAfter(paper, QStringLiteral("Total tax")), roundMoney(state + city));
    }

    // The sales summary adds up on paper: subtotal less discounts, plus
    // service and tax, is the net; a bill paid by card and cash shows under
    // both methods, and the methods add up to the net and the tips.
    void theSalesSummaryAddsUpOnPaper()
    {
        PosApi api;
        PosOrderInput discounted;
        discounted.items = QJsonArray{QJsonObject{{"menu_item_id", 501}, {"variant_id", 5002}, {"quantity", 3}}};
        discounted.orderType = QStringLiteral("dine_in");
        discounted.discount = QJsonObject{{"type", "amount"}, {"value", 1.5}};
        discounted.registerPayment = QJsonObject{{"method", "card"}, {"tip", 2}};
        discounted.idempotencyKey = QStringLiteral("discounted");
        posWait(api.createOrder(session, discounted));
        // The copy keeps the three espressos but drops the discount and starts unpaid, so that two
        // payments can settle it. It needs a key of its own: with the first one the branch would
        // answer with the discounted order instead of placing another.
        PosOrderInput split = discounted;
        split.discount.reset();
        split.registerPayment = QJsonObject{{"method", "pay_later"}};
        split.idempotencyKey = QStringLiteral("split");
        const PlacedPosOrder open = posWait(api.createOrder(session, split));
        posWait(api.addOrderPayment(session, open.id, 5, QStringLiteral("card")));
        // The second payment is the rest of the bill after the 5 on the card. Rounding removes the
        // binary remainder of the subtraction, so the two parts meet the total to the cent.
        posWait(api.addOrderPayment(session, open.id, roundMoney(*open.total - 5), QStringLiteral("cash"), {}, 20.0));

        const QStringList paper = printed(QStringLiteral("summary"));
        const QString text = paper.join(u'\n');
        const double net = amountAfter(paper, QStringLiteral("Net sales"));
        QCOMPARE(amountAfter(paper, QStringLiteral("Discounts")), -1.5);
        // Discounts are printed as a negative figure, so the four lines are simply added:
        // subtotal, plus -1.50, plus service, plus tax.
        QCOMPARE(roundMoney(amountAfter(paper, QStringLiteral("Subtotal")) + amountAfter(paper, QStringLiteral("Discounts"))
                            + amountAfter(paper, QStringLiteral("Service charge")) + amountAfter(paper, QStringLiteral("Tax"))),
                 net);
        // Three bills: the one from init, the discounted one and the split one. Each holds three
        // items, which makes the nine items sold.
        QCOMPARE(amountAfter(paper, QStringLiteral("Paid orders")), 3.0);
        QCOMPARE(amountAfter(paper, QStringLiteral("Items sold")), 9.0);
        // The average is the net over three bills, with service and tax inside it and the tip left
        // out.
        QCOMPARE(amountAfter(paper, QStringLiteral("Avg order")), roundMoney(net / 3));
        QCOMPARE(amountAfter(paper, QStringLiteral("Tips")), 2.0);
        QVERIFY2(!text.contains(QStringLiteral("Split")), qPrintable(text));
        const double cash = amountAfter(paper, QStringLiteral("Cash"));
        const double card = amountAfter(paper, QStringLiteral("Card"));
        // The tip of 2 was taken on the card but is no part of net sales, so the payments exceed
        // the net by exactly that much.
        QCOMPARE(roundMoney(cash + card), roundMoney(net + 2));
        QCOMPARE(card, roundMoney(amountAfter(paper, QStringLiteral("Net sales")) + 2 - cash));
        QVERIFY(branch->unscriptedRequests().isEmpty());
    }

    // Each breakdown slip adds up by hand over the day's bills: items under
    // their menu categories by quantity, bills by order type, and each
    // register's payments by method with the grand total of them all.
    void eachBreakdownAddsUpByHand()
    {
        PosApi api;
        // The total of the sale made in init isn't kept there, so it is read back. It is the only
        // order at this point, which makes the first entry the right one.
        const double first = posWait(api.fetchRecentOrders(session, QStringLiteral("today"), 5))
                                  .value("orders").toArray().first().toObject().value("total").toDouble();
        PosOrderInput bar;
        bar.items = QJsonArray{QJsonObject{{"menu_item_id", 401}, {"quantity", 3}},
                               QJsonObject{{"menu_item_id", 205}, {"quantity", 1}}};
        bar.orderType = QStringLiteral("takeaway");
        bar.terminalId = 12;
        bar.registerPayment = QJsonObject{{"method", "card"}};
        bar.idempotencyKey = QStringLiteral("bar");
        const double second = *posWait(api.createOrder(session, bar)).total;
        // A third bill with the same items is paid and then refunded. It must vanish from the
        // slips below: counted in, it would make eleven items sold instead of seven, and three
        // paid orders instead of two.
        PosOrderInput refunded = bar;
        refunded.idempotencyKey = QStringLiteral("refunded");
        const PlacedPosOrder gone = posWait(api.createOrder(session, refunded));
        const PosSession manager =
            posWait(api.login(QStringLiteral("manager@kovra-demo.test"), QStringLiteral("demo1234"), branch->url())).session;
        posWait(api.updateAdminOrderPaymentStatus(manager, QString::number(gone.id), QStringLiteral("refunded")));
        const auto m = [](double amount) { return QString::number(amount, 'f', 2); };

        // Each entry is a label, a bar and the figures expected beside it; nothing after the bar
        // means a heading that stands alone. Mains are two burgers and one of item 205, 3 x 13.50
        // = 40.50; desserts are 3 x 6.50 = 19.50; with the 3.20 espresso that makes seven items
        // and 63.20. Category figures leave out service and tax, while the other two slips use the
        // bills' full totals.
        const QList<std::pair<QString, QStringList>> slips{
            {QStringLiteral("category"),
             {"Mains|3 / 40.50", "Desserts|3 / 19.50", "Hot Drinks|1 / 3.20", "Items sold|7", "Item sales|63.20"}},
            {QStringLiteral("order_type"),
             {"Dine in|1 / " + m(first), "Takeaway|1 / " + m(second), "Paid orders|2", "TOTAL|" + m(first + second)}},
            {QStringLiteral("consolidated"),
             {"Front counter|", "Cash|1 / " + m(first), "Terminal total|" + m(first), "Bar|",
              "Card|1 / " + m(second), "Bills paid|2", "GRAND TOTAL|" + m(first + second)}},
        };
        for (const auto &[type, expected] : slips) {
            const QStringList paper = printed(type);
            for (const QString &line : expected) {
                const QString left = line.section(u'|', 0, 0);
                const QString right = line.section(u'|', 1);
                // The label, then only blanks up to the figures.
                const bool found = std::any_of(paper.cbegin(), paper.cend(), [&](const QString &printedLine) {
                    // With "Mains|3 / 40.50", the text after "Mains" must be "3 / 40.50" once the
                    // blanks are trimmed. A longer label or a further figure on the line makes the
                    // match fail.
                    const qsizetype at = printedLine.indexOf(left);
                    return at >= 0 && printedLine.mid(at + left.size()).trimmed() == right;
                });
                QVERIFY2(found, qPrintable(type + QStringLiteral(": ") + line + u'\n' + paper.join(u'\n')));
            }
            // A breakdown slip must not carry the summary's lines as well.
            QVERIFY2(paper.filter(QStringLiteral("Menu")).isEmpty() && paper.filter(QStringLiteral("Net sales")).isEmpty(),
                     qPrintable(paper.join(u'\n')));
        }

        // The reports page reads the same breakdowns back.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const PosViewReportData page =
            posWait(loadPosViewReport(PosReportSource{session.serverUrl, session}, today, today, QStringLiteral("today"),
                                      {"category", "order_type", "consolidated"}, false, false));
        // Writes a slice as "Mains=3/40.50", so that label, count, amount and order are compared
        // at once. A slice without a count reads -1 and can't match.
        const auto slices = [](const QList<PosReportSlice> &list) {
            QStringList out;
            for (const PosReportSlice &slice : list)
                out << slice.label + u'=' + QString::number(slice.count.value_or(-1)) + u'/'
                           + QString::number(slice.amount, 'f', 2);
            return out;
        };
        QCOMPARE(slices(page.categories), (QStringList{"Mains=3/40.50", "Desserts=3/19.50", "Hot Drinks=1/3.20"}));
        QCOMPARE(slices(page.orderTypes), (QStringList{"Dine in=1/" + m(first), "Takeaway=1/" + m(second)}));
        // On the page the consolidated report is one list by payment method, without the registers
        // that head the printed slip.
        QCOMPARE(slices(page.consolidated), (QStringList{"Cash=1/" + m(first), "Card=1/" + m(second)}));
    }

    // A table opened in one shift and still open in the next is owed on every
    // close card until it is paid, and its payment is filed under the register
    // that took it, not the one it was placed at: each till reconciles with
    // its own drawer.
    void aCarriedTableIsOwedUntilPaidAndFiledWhereItWasPaid()
    {
        PosApi api;
        const double first = posWait(api.fetchRecentOrders(session, QStringLiteral("today"), 5))
                                 .value("orders").toArray().first().toObject().value("total").toDouble();
        const PosSession manager =
            posWait(api.login(QStringLiteral("manager@kovra-demo.test"), QStringLiteral("demo1234"), branch->url())).session;
        posWait(api.openShift(manager, QString(), 100));
        PosOrderInput round;
        round.items = QJsonArray{QJsonObject{{"menu_item_id", 401}, {"quantity", 2}}};
        round.orderType = QStringLiteral("dine_in");
        round.terminalId = 12; // placed at the Bar
        // Table ids are the branch number times 100 plus the table's number, so branch 1 gives
        // 105.
        round.tableId = manager.branchId * 100 + 5; // T5
        round.registerPayment = QJsonObject{{"method", "pay_later"}};
        round.idempotencyKey = QStringLiteral("table-5");
        const PlacedPosOrder table = posWait(api.createOrder(manager, round));
        const double owed = *table.total;
        QVERIFY(owed > 0);
        // The first shift is already open when the loop starts, so only the second and third are
        // opened in it. The first two are closed with the 100 they began with, as nothing was
        // paid; the third stays open to take the payment below.
        for (int shift = 1; shift <= 3; ++shift) {
            if (shift > 1)
                posWait(api.openShift(manager, QString(), 100));
            const PosShiftCloseSummary card = posWait(api.fetchShiftCloseSummary(manager));
            QCOMPARE(card.unpaidOrdersCount, qint64(1));
            QCOMPARE(card.unpaidOrdersTotal, owed);
            if (shift < 3)
                posWait(api.closeShift(manager, QString(), 100));
        }

        PosPayOrderOptions options;
        options.till.terminalId = 11; // collected at the Front counter
        posWait(api.payOrder(manager, table.id, QJsonObject{{"method", "cash"}, {"cash_tendered", 100}}, options));
        const PosShiftCloseSummary paid = posWait(api.fetchShiftCloseSummary(manager));
        // The sale from init was paid before any shift was opened, so this shift counts one order,
        // and its drawer holds the float of 100 plus the table's bill.
        QCOMPARE(paid.unpaidOrdersCount, qint64(0));
        QCOMPARE(paid.ordersCount, qint64(1));
        QCOMPARE(paid.expectedCash, roundMoney(100 + owed));

        const auto m = [](double amount) { return QString::number(amount, 'f', 2); };
        const QStringList paper = printed(QStringLiteral("consolidated"));
        const QString text = paper.join(u'\n');
        const auto rowReads = [&paper](const QString &left, const QString &right) {
            return std::any_of(paper.cbegin(), paper.cend(), [&](const QString &line) {
                const qsizetype at = line.indexOf(left);
                return at >= 0 && line.mid(at + left.size()).trimmed() == right;
            });
        };
        // The slip covers the day, not the shift, so the cash row holds two payments: the sale
        // from init and the table, both taken at terminal 11.
        QVERIFY2(rowReads(QStringLiteral("Cash"), QStringLiteral("2 / ") + m(first + owed)), qPrintable(text));
        QVERIFY2(rowReads(QStringLiteral("Terminal total"), m(first + owed)), qPrintable(text));
        QVERIFY2(rowReads(QStringLiteral("Bills paid"), QStringLiteral("2")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Front counter")), qPrintable(text));
        // Nothing was paid at the Bar, so its heading must be missing although the table's order
        // was placed there.
        QVERIFY2(!text.contains(QStringLiteral("Bar")) && !text.contains(QStringLiteral("Online and other")),
                 qPrintable(text));
    }

private:
    // The slip's lines as printed on the loopback printer.
    QStringList printed(const QString &type)
    {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // Counted before printing, so that the wait below ends on the new job and not on one from
        // an earlier call in the same test.
        const qsizetype before = printer->jobs().size();
        const QString failure =
            posWait(errorOf(PosReceiptPrinterIo::printThermalReport(today, today, session.serverUrl, session, type)));
        // A failed print comes back as the single line of the slip, which puts the reason into the
        // caller's failure text. A job that doesn't arrive within five seconds gives an empty
        // list.
        if (!failure.isEmpty())
            return {failure};
        if (!QTest::qWaitFor([&] { return printer->jobs().size() > before; }, 5000))
            return {};
        QStringList lines;
        // Control bytes and bytes outside ASCII become null characters, which are then removed.
        // Printable bytes of a printer command stay, such as the "@" after an escape, so callers
        // look for a label inside a line and not at its start.
        for (QByteArray line : printer->jobs().last().split('\n')) {
            line.replace(QByteArray("\x1b"), QByteArray());
            QString text;
            for (const char c : std::as_const(line))
                text += c >= 32 && c < 127 ? QChar(c) : QChar();
            lines << text.remove(QChar()).trimmed();
        }
        return lines;
    }

    // The last number of the first line that holds the label.
    static double amountAfter(const QStringList &lines, const QString &label)
    {
        static const QRegularExpression number(QStringLiteral("-?[0-9][0-9,]*(\\.[0-9]+)?"));
        for (const QString &line : lines) {
            const qsizetype at = line.indexOf(label);
            if (at < 0)
                continue;
            // The last number wins because a row can hold a count before its amount: "1 / 3.20"
            // gives 3.20. Commas are dropped before the conversion, so "1,234.50" becomes 1234.5.
            // A line with the label but no number after it, such as a heading, is passed over for
            // the next one.
            QString last;
            for (const QRegularExpressionMatch &match : number.globalMatch(line.mid(at + label.size())))
                last = match.captured();
            if (!last.isEmpty())
                return last.remove(u',').toDouble();
        }
        // Stands for a missing label, and is far from the figures these tests expect, so a
        // comparison fails instead of passing on zero.
        return -999;
    }
};

// Starts the tests with a QCoreApplication, without a GUI. The include after it is needed because
// a Q_OBJECT class defined in a .cpp file has its generated code in the matching .moc.
QTEST_GUILESS_MAIN(TestDemoReports)
#include "tst_demo_reports.moc"
