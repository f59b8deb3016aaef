// Every way the register takes the last payment of an order prints that
// order's paid receipt once, with its tip, tendered and change, whatever slip
// of the order printed before it: an amount-due bill at Pay later or from the
// order card, the parts of a split, a QR the guest did not pay. Against the
// demo restaurant, through the register's own print queue, on a socket printer.
#include <QtTest>

#include <QJsonArray>

#include <memory>

#include "screens/orders_sheet_fixture.h"
#include "screens/payment/split_bill_sheet_state.h"
#include "screens/register/pos_shell_fixture.h"
#include "services/printing/print_job.h"
#include "services/printing/printer_status_service.h"
#include "services/printing/queued_print_job_coordinator.h"
#include "support/demo_app_rig.h"
#include "support/esc_pos_paper.h"
#include "support/loopback_printer.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"
#include "utils/json_utils.h"
#include "utils/totals.h"

namespace {

// A table's round as a waiter sends it: two bruschetta.
PosOrderInput waiterRound(qint64 tableId)
{
    PosOrderInput input;
    input.items = QJsonArray{QJsonObject{{"menu_item_id", 101}, {"quantity", 2}}};
    input.orderType = QStringLiteral("dine_in");
    input.tableId = tableId;
    input.idempotencyKey = QStringLiteral("round-%1").arg(tableId);
    return input;
}

std::optional<double> rowAmount(const QStringList &paper, const QString &label)
{
    for (const QString &line : paper) {
        if (!line.startsWith(label + u' '))
            continue;
        const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("(-?[0-9]+\\.[0-9]{2})$")).match(line);
        if (number.hasMatch())
            return number.captured(1).toDouble();
    }
    return std::nullopt;
}

// Records parts through the split sheet as the cashier does, each part's
// amount and method in turn (an amount of 0: what remains); true once the
// sheet closes with the order paid.
bool recordParts(SplitBillSheetState &split, const QList<std::pair<double, QString>> &parts)
{
    bool paid = false;
    QObject::connect(&split, &SplitBillSheetState::closeWithPaid, &split, [&paid] { paid = true; });
    if (!QTest::qWaitFor([&] { return !split.loading(); }, 10000))
        return false;
    for (const auto &[amount, method] : parts) {
        split.selectMethod(method);
        if (amount > 0)
            split.setAmountText(QString::number(amount, 'f', 2));
        else
            split.fillRemaining();
        if (method == u"cash")
            split.setExact();
        if (!split.primaryEnabled())
            return false;
        split.recordPayment();
        if (!QTest::qWaitFor([&] { return !split.submitting(); }, 10000))
            return false;
    }
    return paid;
}

} // namespace

class TestPaidReceiptDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    std::unique_ptr<DemoAppRig> app;
    std::unique_ptr<LoopbackPrinter> printer;
    quint16 printerPort = 0;
    std::shared_ptr<sheet_fixture::Script> script;
    std::unique_ptr<PosOrdersSheetState> sheet;
    std::unique_ptr<PosShellState> shell;
    PosApi api;

    PosController &c() { return app->controller(); }
    PosSession session() { return *c().session(); }
    QueuedPrintJobCoordinator &queue() { return *qobject_cast<QueuedPrintJobCoordinator *>(app->root->printJobs()); }

    // The receipts of that order on paper, as lines, in the order printed.
    QList<QStringList> receiptsOf(const QString &number) const
    {
        QList<QStringList> out;
        for (const QByteArray &job : printer->jobs()) {
            const QStringList paper = paperLines(job);
            if (paper.contains(QStringLiteral("Order ") + number) && job.contains("TOTAL"))
                out << paper;
        }
        return out;
    }

    int drawerKicks() const
    {
        return int(std::count_if(printer->jobs().begin(), printer->jobs().end(), isDrawerKickJob));
    }

    // Waits for that many receipts of the order and for the queue to be idle,
    // so a second paid receipt would be on paper too.
    QList<QStringList> settledReceipts(const QString &number, int expected)
    {
        [&] { QTRY_COMPARE_WITH_TIMEOUT(int(receiptsOf(number).size()), expected, 30000); }();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!queue().isDraining() && queue().queuedKeys().isEmpty(), 30000); }();
        return receiptsOf(number);
    }

    // The order as the Orders list shows it.
    QJsonObject listed(qint64 id)
    {
        const QJsonObject page = posWait(api.fetchRecentOrders(session(), QStringLiteral("today"), 50));
        for (const QJsonValue &order : page.value("orders").toArray()) {
            if (parseJsonInt(order.toObject().value("id")) == id)
                return order.toObject();
        }
        return {};
    }

    // The Orders list, its payment sheets answered as the script says unless
    // other neighbours are given.
    PosOrdersSheetState &openOrders(std::optional<PosOrdersSheetNeighbours> neighbours = std::nullopt)
    {
        PosOrdersSheetOptions options;
        options.initialTab = QStringLiteral("orders");
        sheet = std::make_unique<PosOrdersSheetState>(&c(), app->root->printJobs(), options,
                                                      neighbours.value_or(sheet_fixture::scripted(script)));
        sheet->start();
        [this] { QTRY_VERIFY(!sheet->loading() && sheet->loadsInFlight() == 0); }();
        return *sheet;
    }

    // Collect with the cash register view's answer.
    void collect(const QJsonObject &order, const PaymentSubmission &submission)
    {
        script->collectAnswer = submission;
        posWait(sheet->collectPaymentTask(order));
    }

    // Collect through the split view, part by part.
    void collectInParts(const QJsonObject &order, QList<std::pair<double, QString>> parts)
    {
        PosOrdersSheetNeighbours neighbours = sheet_fixture::scripted(script);
        neighbours.collectPayment = [parts](PosController *controller,
                                            CollectPaymentOrderRequest request) -> QCoro::Task<CollectPaymentResult> {
            SplitBillSheetState split(request.order, request.currency, request.gateways, controller);
            const bool paid = recordParts(split, parts);
            co_return CollectPaymentResult(paid);
        };
        openOrders(neighbours);
        posWait(sheet->collectPaymentTask(order));
    }

    // A bruschetta on the ticket and Pay → More at the register, whose
    // payment sheet the test answers; the order the server then holds.
    std::pair<qint64, QString> payAtTheRegister(
        std::function<QCoro::Task<CollectPaymentResult>(CollectPaymentCartRequest)> paymentSheet)
    {
        auto n = std::make_shared<shell_fixture::Neighbours>();
        n->collect = std::move(paymentSheet);
        // It lives on as the register's does: its prints run on after the sheet.
        shell = std::make_unique<PosShellState>();
        PosShellNeighbours neighbours = shell_fixture::recordingNeighbours(n, app->root->printJobs());
        // The drawer on the saved socket printer, as the queue's.
        neighbours.receiptPrinter = nullptr;
        shell->setNeighbours(neighbours);
        shell->setController(&c());
        shell->setWindowWidth(1366);
        shell->setWindowHeight(768);
        shell->start();
        CartLine line;
        for (const MenuItem &item : c().flatItems()) {
            if (item.id == 101)
                line.item = item;
        }
        c().addToCart(line);
        shell->pay(QStringLiteral("more"));
        if (!QTest::qWaitFor([&] { return c().cart().isEmpty() && app->demo.orderCount() == 1; }, 10000))
            return {0, QString()};
        const QJsonObject order = app->demo.orders().first();
        return {parseJsonInt(order.value("id")), order.value("order_number").toString()};
    }

    // A paid receipt: every part paid, no amount left to pay.
    static void checkPaid(const QStringList &paper, const QStringList &payments)
    {
        const QString text = paper.join(u'\n');
        QVERIFY2(!text.contains(QStringLiteral("Amount due")), qPrintable(text));
        QCOMPARE(paper.filter(QRegularExpression(QStringLiteral("^Paid by "))).size(), payments.size());
        for (const QString &payment : payments)
            QVERIFY2(text.contains(QStringLiteral("Paid by ") + payment), qPrintable(text));
    }

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void init()
    {
        QVERIFY(preferences.renew());
        script = std::make_shared<sheet_fixture::Script>();
        // Saved before the app starts, as on a register set up earlier.
        // Its port stays closed, not free, while the printer is off.
        printerPort = LoopbackPrinter::closedPort();
        printer = std::make_unique<LoopbackPrinter>(printerPort, nullptr);
        QVERIFY(printer->isListening());
        UsbPrinterStorage::save(loopbackPrinterConfig(printerPort));
        app = std::make_unique<DemoAppRig>();
        QVERIFY(app->start());
        app->enterRegister();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(qobject_cast<QueuedPrintJobCoordinator *>(app->root->printJobs()));
        QTRY_VERIFY_WITH_TIMEOUT(posWait(app->root->connectivity()->checkConnectivity()), 30000);
    }

    void cleanup()
    {
        if (sheet)
            sheet->dispose();
        sheet.reset();
        shell.reset();
        if (app) {
            const QStringList unscripted = app->stopAndListUnscripted();
            QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
        }
        app.reset();
        printer.reset();
    }

    // Pay later at the register prints the bill; Collect in cash with a tip
    // and $20 tendered then prints the paid receipt and opens the drawer.
    void payLaterThenCollectInCash()
    {
        const auto [id, number] = payAtTheRegister([](CollectPaymentCartRequest) {
            return shell_fixture::answer(PaymentSubmission::make(QStringLiteral("pay_later")));
        });
        QVERIFY(id > 0);
        const QList<QStringList> bill = settledReceipts(number, 1);
        QVERIFY2(bill.first().join(u' ').contains(QStringLiteral("Amount due")), qPrintable(bill.first().join(u'\n')));

        openOrders();
        const QJsonObject order = listed(id);
        QCOMPARE(order.value("payment_status").toString(), QStringLiteral("unpaid"));
        const int kicks = drawerKicks();
        collect(order, PaymentSubmission::make(QStringLiteral("cash"), 20.0, 1.5));

        const QList<QStringList> receipts = settledReceipts(number, 2);
        const QStringList paid = receipts.last();
        checkPaid(paid, {QStringLiteral("Cash")});
        QCOMPARE(rowAmount(paid, QStringLiteral("Tip")), std::optional<double>(1.5));
        QCOMPARE(rowAmount(paid, QStringLiteral("Tendered")), std::optional<double>(20.0));
        const double cash = rowAmount(paid, QStringLiteral("Paid by Cash")).value_or(-1);
        QVERIFY(cash > 1.5);
        QCOMPARE(rowAmount(paid, QStringLiteral("Change")), std::optional<double>(roundMoney(20 - cash)));
        QTRY_COMPARE(drawerKicks(), kicks + 1);
    }

    // Cash taken while the printer is off, or before one is chosen: the
    // drawer opens with the paid receipt once the printer answers, one kick
    // after one receipt, whichever road took the cash.
    void cashTakenWithoutAPrinter_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("checkout, printer off") << "checkout" << true;
        QTest::newRow("collect, printer off") << "collect" << true;
        QTest::newRow("collect, no printer chosen") << "collect" << false;
        QTest::newRow("collect the last part in cash, printer off") << "last part" << true;
    }

    void cashTakenWithoutAPrinter()
    {
        QFETCH(QString, road);
        QFETCH(bool, chosen);
        std::optional<PlacedPosOrder> round;
        if (road != u"checkout") {
            round = posWait(api.sendToKitchen(session(), waiterRound(104)));
            openOrders();
        }
        printer.reset();
        if (!chosen)
            UsbPrinterStorage::save(std::nullopt);

        QString number;
        qint64 orderId = 0;
        if (road == u"checkout") {
            std::tie(orderId, number) = payAtTheRegister([](CollectPaymentCartRequest request) {
                return shell_fixture::answer(PaymentSubmission::make(QStringLiteral("cash"), request.amountDue));
            });
        } else if (road == u"collect") {
            number = round->orderNumber;
            orderId = round->id;
            collect(listed(round->id), PaymentSubmission::make(QStringLiteral("cash"), 50.0));
        } else {
            number = round->orderNumber;
            orderId = round->id;
            collectInParts(listed(round->id), {{5.0, QStringLiteral("card")}, {0.0, QStringLiteral("cash")}});
        }
        QVERIFY(!number.isEmpty());
        // The receipt found no printer: it waits for one.
        const QString receiptKey = QStringLiteral("receipt:order:%1@").arg(orderId);
        QTRY_VERIFY_WITH_TIMEOUT(!queue().failedKeys().filter(receiptKey).isEmpty(), 30000);

        printer = std::make_unique<LoopbackPrinter>(printerPort, nullptr);
        QVERIFY(printer->isListening());
        if (!chosen)
            UsbPrinterStorage::save(loopbackPrinterConfig(printerPort));
        posWait(app->root->printerStatus()->refresh(true));
        settledReceipts(number, 1);
        QTRY_COMPARE_WITH_TIMEOUT(drawerKicks(), 1, 30000);
        // What reached the paper, receipts and kicks, in order.
        QStringList paper;
        for (const QByteArray &job : printer->jobs()) {
            if (paperLines(job).contains(QStringLiteral("Order ") + number) && job.contains("TOTAL"))
                paper << QStringLiteral("receipt");
            if (isDrawerKickJob(job))
                paper << QStringLiteral("kick");
        }
        QCOMPARE(paper, (QStringList{"receipt", "kick"}));
        checkPaid(receiptsOf(number).first(), road == u"last part" ? QStringList{"Card", "Cash"} : QStringList{"Cash"});
    }

    // A waiter's order whose bill was printed from its Orders card, then
    // collected in cash: the paid receipt follows the bill.
    void billFromTheCardThenCollectInCash()
    {
        const PlacedPosOrder round = posWait(api.sendToKitchen(session(), waiterRound(101)));
        openOrders();
        posWait(sheet->printOrderTask(listed(round.id)));
        const QList<QStringList> bill = settledReceipts(round.orderNumber, 1);
        QVERIFY2(bill.first().join(u' ').contains(QStringLiteral("Amount due")), qPrintable(bill.first().join(u'\n')));

        collect(listed(round.id), PaymentSubmission::make(QStringLiteral("cash"), 50.0));
        const QStringList paid = settledReceipts(round.orderNumber, 2).last();
        checkPaid(paid, {QStringLiteral("Cash")});
        QCOMPARE(rowAmount(paid, QStringLiteral("Tendered")), std::optional<double>(50.0));
        QVERIFY(rowAmount(paid, QStringLiteral("Change")).value_or(0) > 0);
    }

    // A waiter's table order paid at the register in parts through the split
    // view: the last part prints the receipt with every part on it.
    void waiterOrderPaidInParts_data()
    {
        QTest::addColumn<QStringList>("methods");
        QTest::newRow("three-way card split") << QStringList{"card", "card", "card"};
        QTest::newRow("cash, then card") << QStringList{"cash", "card"};
    }

    void waiterOrderPaidInParts()
    {
        QFETCH(QStringList, methods);
        const PlacedPosOrder round = posWait(api.sendToKitchen(session(), waiterRound(102)));
        const double total = parseJsonDouble(listed(round.id).value("total"));
        QList<std::pair<double, QString>> parts;
        QStringList payments;
        for (int i = 0; i < methods.size(); ++i) {
            const bool last = i == methods.size() - 1;
            parts.append({last ? 0.0 : roundMoney(total / methods.size()), methods.at(i)});
            payments << (methods.at(i) == u"cash" ? QStringLiteral("Cash") : QStringLiteral("Card"));
        }
        collectInParts(listed(round.id), parts);
        QCOMPARE(listed(round.id).value("payment_status").toString(), QStringLiteral("paid"));
        checkPaid(settledReceipts(round.orderNumber, 1).first(), payments);
    }

    // A register sale half paid in cash by split at checkout, the sheet
    // closed with the balance open; Orders → Collect takes the rest, in the
    // split view or as one payment.
    void registerSaleHalfPaidThenCollected_data()
    {
        QTest::addColumn<bool>("restInParts");
        QTest::newRow("rest in the split view") << true;
        QTest::newRow("rest in one cash payment") << false;
    }

    void registerSaleHalfPaidThenCollected()
    {
        QFETCH(bool, restInParts);
        QPointer<PosController> controller = &c();
        const auto [id, number] = payAtTheRegister([controller](CollectPaymentCartRequest request)
                                                       -> QCoro::Task<CollectPaymentResult> {
            QCoro::Task<QJsonObject> creating = request.createOrder();
            const QJsonObject ticket = co_await std::move(creating);
            SplitBillSheetState split(ticket, request.currency, request.gateways, controller);
            const double half = roundMoney(parseJsonDouble(ticket.value("total")) / 2);
            recordParts(split, {{half, QStringLiteral("cash")}});
            co_return CollectPaymentResult(false); // closed with the balance open
        });
        QVERIFY(id > 0);
        QTRY_COMPARE_WITH_TIMEOUT(listed(id).value("payment_status").toString(), QStringLiteral("partial"), 10000);

        const QJsonObject order = listed(id);
        if (restInParts) {
            collectInParts(order, {{0.0, QStringLiteral("cash")}});
        } else {
            openOrders();
            collect(order, PaymentSubmission::make(QStringLiteral("cash"), parseJsonDouble(order.value("amount_due"))));
        }
        QCOMPARE(listed(id).value("payment_status").toString(), QStringLiteral("paid"));
        checkPaid(settledReceipts(number, 1).first(), {QStringLiteral("Cash"), QStringLiteral("Cash")});
    }

    // "Card by QR" chosen in Collect asks the guest to scan; the receipt is
    // printed once the order is paid, by the QR or by a card afterwards.
    void cardByQrFromCollect_data()
    {
        QTest::addColumn<bool>("guestPays");
        QTest::newRow("not paid by QR, then a card") << false;
        QTest::newRow("paid by QR in its sheet") << true;
    }

    void cardByQrFromCollect()
    {
        QFETCH(bool, guestPays);
        const PlacedPosOrder round = posWait(api.sendToKitchen(session(), waiterRound(103)));
        QString gateway;
        for (const PaymentGatewayOption &option : c().bootstrap()->paymentGateways) {
            if (option.label == u"Card by QR")
                gateway = option.slug;
        }
        QVERIFY(!gateway.isEmpty());
        PosApi guest;
        const PosSession s = session();
        PosOrdersSheetNeighbours neighbours = sheet_fixture::scripted(script);
        neighbours.paymentQr = [this, guestPays, &guest, s](PosPaymentQrRequest request)
            -> QCoro::Task<std::optional<PosPaymentQrClose>> {
            script->qrAsks.append(request);
            if (!guestPays)
                co_return std::nullopt;
            // The demo's guest pays by the third look at the payment.
            QJsonObject status;
            for (int look = 0; look < 3 && !status.value("paid").toBool(); ++look) {
                QCoro::Task<QJsonObject> looking = guest.fetchPaymentStatus(s, request.order.id);
                const QJsonObject next = co_await std::move(looking);
                status = next;
            }
            const PosPaymentQrClose paid{false, PlacedPosOrder::fromJson(status.value("order").toObject())};
            // As the real sheet: the paid close has queued the receipt.
            PosPaymentQrSheetState::queuePaidPrints(request, paid.order);
            co_return paid;
        };
        openOrders(neighbours);

        collect(listed(round.id), PaymentSubmission::make(gateway));
        QCOMPARE(script->qrAsks.size(), 1);
        if (!guestPays) {
            QVERIFY(listed(round.id).value("payment_status").toString() != u"paid");
            collect(listed(round.id), PaymentSubmission::make(QStringLiteral("card")));
        }
        QCOMPARE(listed(round.id).value("payment_status").toString(), QStringLiteral("paid"));
        checkPaid(settledReceipts(round.orderNumber, 1).first(),
                  {guestPays ? QStringLiteral("Card by QR") : QStringLiteral("Card")});
    }
};

QTEST_MAIN(TestPaidReceiptDemoRoad)
#include "tst_paid_receipt_demo_road.moc"
