// Checkout from the register shell against the loopback server: one-tap and
// sheet payments online and offline, the QR road, split tickets and their
// settlement through a fresh client, held QR payments and parking.
#include <QtTest>

#include "payments/payment_session_manager.h"
#include "pos_shell_fixture.h"
#include "screens/payment/cash_drawer.h"
#include "services/offline/pending_order_store.h"
#include "services/printing/auto_print_kot_settings.h"
#include "services/printing/usb_printer_config.h"
#include "support/loopback_printer.h"

using namespace shell_fixture;

namespace {

const QString queueBroken = QStringLiteral("Print queue closed.");

QJsonObject serverOrder(qint64 id, const QString &number, const QJsonObject &extra = {})
{
    QJsonObject order{{"id", id}, {"order_number", number}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        order.insert(it.key(), it.value());
    return order;
}

void answerOrder(ShellRig &s, const QJsonObject &order, const QJsonObject &payment = {})
{
    QJsonObject data{{"order", order}};
    if (!payment.isEmpty())
        data.insert("payment", payment);
    s.rig.server.setReply("POST", ordersPath, FakeReply::json(201, wrapped(data)));
}

QJsonObject sentPayment(ShellRig &s, const QByteArray &path = ordersPath)
{
    return s.rig.server.requestsTo("POST", path).last().jsonBody().value("pos_register_payment").toObject();
}

QStringList kotNumbers(const ShellRig &s)
{
    QStringList numbers;
    for (const RecordedKot &kot : s.rig.printJobs.kots) {
        numbers << kot.orderNumber;
        if (kot.source != u"pos" || !kot.cashierCheckout)
            numbers << QStringLiteral("(not a cashier checkout)");
    }
    return numbers;
}

QStringList receiptNumbers(const ShellRig &s)
{
    QStringList numbers;
    for (const RecordedReceipt &receipt : s.rig.printJobs.receipts)
        numbers << receipt.orderNumber;
    return numbers;
}

// Three naan: 6.00 with the sale helpers' menu.
void threeNaan(ShellRig &s)
{
    s.c().addToCart(menuLine(s.c(), 13, std::nullopt, {}, 3));
    QCOMPARE(s.c().cartTotal(), 6.0);
}

// The back office has raised Naan to 3.00 since the register read the menu;
// the register finds out through the revisions.
void raiseNaanOnTheServer(ShellRig &s)
{
    s.rig.answerBootstrap(menuBootstrapWithNaanAt(3));
    s.rig.server.setReply("GET", syncPath,
                          FakeReply::json(200, wrapped(QJsonObject{{"sync", QJsonObject{{"menu_revision", "m2"}}}})));
}

// A register whose own poll stays quiet, so the payment is what finds the change.
void signInWithQuietPoll(ShellRig &s)
{
    PosControllerTimings timings = saleTimings();
    timings.revisionPoll = std::chrono::hours(1);
    s.rig.make(timings);
    signInWithMenu(s.rig);
    s.rig.goOnline();
}

PosPaymentQrClose paidClose(qint64 id, const QString &number)
{
    PosPaymentQrClose close;
    PlacedPosOrder paid;
    paid.id = id;
    paid.orderNumber = number;
    close.order = paid;
    return close;
}

} // namespace

class TestPosShellCheckout : public QObject
{
    Q_OBJECT

private slots:
    void init() { PosApi::resetProcessStateForTesting(); }

    // Cash: pre-sale total on the display, KOT, then the drawer and receipt; the
    // sale stands when printing fails, which is only an error toast. A drawer
    // the printer could not open waits for the queued receipt.
    void onlineCashSale_data()
    {
        QTest::addColumn<bool>("printingWorks");
        QTest::addColumn<bool>("drawerOpens");
        QTest::newRow("printer queue works") << true << true;
        QTest::newRow("print queue throws") << false << true;
        QTest::newRow("printer down: the receipt opens the drawer") << true << false;
    }

    void onlineCashSale()
    {
        QFETCH(bool, printingWorks);
        QFETCH(bool, drawerOpens);
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        if (!printingWorks)
            s.rig.printJobs.failWith = queueBroken;
        if (!drawerOpens)
            s.n->printer.failing = QStringList{QStringLiteral("drawer")};
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        answerOrder(s, serverOrder(8, "A-8", {{"total", 6}}));

        posWait(shell.onPay("cash"));
        QCOMPARE(sentPayment(s), (QJsonObject{{"method", "cash"}, {"cash_tendered", 6}}));
        QVERIFY(s.c().cart().isEmpty());
        QCOMPARE(s.lastNotice(), QStringLiteral("Order A-8 placed"));
        QCOMPARE(s.rig.displays.cashSuccesses.size(), 1);
        QCOMPARE(s.rig.displays.cashSuccesses.first().first, QStringLiteral("A-8"));
        QCOMPARE(s.rig.displays.cashSuccesses.first().second, 6.0);
        if (drawerOpens)
            QTRY_COMPARE(s.n->printer.journal, QStringList{"drawer"});
        if (printingWorks) {
            QTRY_COMPARE(receiptNumbers(s), QStringList{"A-8"});
            QCOMPARE(s.rig.printJobs.receipts.first().opensDrawer, !drawerOpens);
            QCOMPARE(kotNumbers(s), QStringList{"A-8"});
            QVERIFY(s.toasts.errors().isEmpty());
        } else {
            QTRY_VERIFY(s.toasts.errors().contains(queueBroken));
        }
        QVERIFY(s.c().isSelfPlacedOrder(8));
    }

    // A price changed between the menu read and the payment: the ticket is
    // repriced and the cashier told which line moved before anything is
    // charged; going on takes the new amount, going back takes nothing.
    void priceChangedBeforePaymentIsToldFirst_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("goOn");
        QTest::newRow("card, go on") << "card" << true;
        QTest::newRow("card, back to the ticket") << "card" << false;
        QTest::newRow("cash, go on") << "cash" << true;
        QTest::newRow("cash, back to the ticket") << "cash" << false;
    }

    void priceChangedBeforePaymentIsToldFirst()
    {
        QFETCH(QString, method);
        QFETCH(bool, goOn);
        ShellRig s;
        signInWithQuietPoll(s);
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        raiseNaanOnTheServer(s);
        answerOrder(s, serverOrder(8, "A-8", {{"total", 9}}));
        s.n->confirmAnswer = goOn;

        posWait(shell.onPay(method));
        QCOMPARE(s.n->confirms.size(), 1);
        const QString told = s.n->confirms.first().message;
        QVERIFY2(told.contains(QStringLiteral("3× Naan: $2.00 → $3.00 each")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("Total now: $9.00")), qPrintable(told));
        QVERIFY(told.contains(QStringLiteral("Nothing has been charged.")));
        if (!goOn) {
            QCOMPARE(s.rig.requestsTo("POST", ordersPath), 0);
            QCOMPARE(s.c().cartTotal(), 9.0);
            return;
        }
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), 1);
        if (method == u"cash")
            QCOMPARE(sentPayment(s), (QJsonObject{{"method", "cash"}, {"cash_tendered", 9}}));
        QVERIFY(s.c().cart().isEmpty());
        QCOMPARE(s.rig.displays.cashSuccesses.size(), method == u"cash" ? 1 : 0);
        if (method == u"cash")
            QCOMPARE(s.rig.displays.cashSuccesses.first().second, 9.0);
        QVERIFY(s.toasts.errors().isEmpty());
    }

    // A server that takes the check and never answers holds the sale up
    // only a few seconds (real time): it then goes at the prices shown.
    void unansweredPriceCheckHoldsNoSale()
    {
        ShellRig s;
        signInWithQuietPoll(s);
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        s.rig.server.setReply("GET", syncPath, FakeReply::unanswered());
        answerOrder(s, serverOrder(8, "A-8", {{"total", 6}}));

        QElapsedTimer took;
        took.start();
        posWait(shell.onPay("card"));
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), 1);
        QVERIFY(s.c().cart().isEmpty());
        QVERIFY(took.elapsed() < 15000);
        QVERIFY(s.n->confirms.isEmpty());
    }

    // A payment sheet that stood open through the change: its tender and
    // change were worked out from the old total, so nothing is charged and
    // the sheet opens again at the new one, set as the cashier left it.
    void sheetOpenThroughAPriceChangeOpensAgain()
    {
        ShellRig s;
        signInWithQuietPoll(s);
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        s.n->confirmAnswer = true;
        PaymentSheetChoice left;
        left.method = QStringLiteral("card");
        left.tipPercent = 10;
        s.n->collect = [&s, left](CollectPaymentCartRequest request) -> QCoro::Task<CollectPaymentResult> {
            if (s.n->collects.size() == 1) {
                raiseNaanOnTheServer(s);
                request.chosen(left);
                co_return CollectPaymentResult(PaymentSubmission::make("card", std::nullopt, 0.6));
            }
            co_return CollectPaymentResult(std::monostate{});
        };

        posWait(shell.onPay("more"));
        QCOMPARE(s.n->collects.size(), 2);
        QCOMPARE(s.n->collects.at(0).amountDue, 6.0);
        QVERIFY(!s.n->collects.at(0).choice);
        QCOMPARE(s.n->collects.at(1).amountDue, 9.0);
        QVERIFY(s.n->collects.at(1).choice == left);
        QCOMPARE(s.n->confirms.size(), 1);
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), 0);
        QCOMPARE(s.c().cartTotal(), 9.0);
    }

    // Cash typed on a sheet given up at the price notice comes back on the
    // same ticket; a ticket changed since starts afresh.
    void cashTypedBeforeAPriceNoticeComesBack()
    {
        ShellRig s;
        signInWithQuietPoll(s);
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        s.n->confirmAnswer = false; // back to the ticket
        PaymentSheetChoice left;
        left.method = QStringLiteral("cash");
        left.tendered = 50;
        s.n->collect = [&s, left](CollectPaymentCartRequest request) -> QCoro::Task<CollectPaymentResult> {
            if (s.n->collects.size() == 1) {
                raiseNaanOnTheServer(s);
                request.chosen(left);
                co_return CollectPaymentResult(PaymentSubmission::make("cash", 50.0));
            }
            co_return CollectPaymentResult(std::monostate{});
        };
        posWait(shell.onPay("more"));
        QCOMPARE(s.n->confirms.size(), 1);
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), 0);
        posWait(shell.onPay("more"));
        QCOMPARE(s.n->collects.size(), 2);
        QVERIFY(s.n->collects.at(1).choice == left);
        posWait(shell.onPay("more"));
        QCOMPARE(s.n->collects.size(), 3);
        QVERIFY(!s.n->collects.at(2).choice);
    }

    // The split ticket's bill moved before the rest was paid at the full
    // amount (a part taken on another device): nothing is taken at the
    // figure shown; the cashier is told, then the sheet opens again on the
    // same ticket at the new figures, or the ticket stays open with its
    // kitchen ticket printed once.
    void splitTicketWhoseBillMovedIsToldFirst_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("continue at the new amount") << true;
        QTest::newRow("back") << false;
    }

    void splitTicketWhoseBillMovedIsToldFirst()
    {
        QFETCH(bool, goOn);
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        answerOrder(s, serverOrder(20, "A-20", {{"total", 6}, {"amount_due", 6}}));
        s.rig.server.setReply("GET", orderPath(20),
                              FakeReply::json(200, wrapped({{"order", serverOrder(20, "A-20", {{"total", 6},
                                                                                                {"amount_due", 2},
                                                                                                {"amount_paid", 4},
                                                                                                {"payment_status", "partial"}})}})));
        s.rig.server.setReply("POST", orderPath(20, "/pay"),
                              FakeReply::json(200, wrapped({{"order", serverOrder(20, "A-20", {{"amount_due", 0}})},
                                                            {"payment", QJsonObject{{"type", "cash"}, {"amount", 2}}}})));
        s.n->confirmAnswer = goOn;
        s.n->collect = [&s](CollectPaymentCartRequest request) -> QCoro::Task<CollectPaymentResult> {
            PaymentSheetChoice choice;
            choice.method = QStringLiteral("cash");
            choice.tendered = 10;
            if (request.placedOrder) {
                choice.amountDue = request.placedOrder->value("amount_due").toDouble();
            } else {
                co_await request.createOrder();
                choice.amountDue = 6;
            }
            request.chosen(choice);
            co_return CollectPaymentResult(PaymentSubmission::make("cash", 10.0));
        };

        posWait(shell.onPay("more"));
        QCOMPARE(s.n->confirms.size(), 1);
        QCOMPARE(s.n->confirms.first().title, QStringLiteral("The bill changed"));
        QVERIFY(s.n->confirms.first().message.contains("Amount due now: $2.00 (the sheet showed $6.00)."));
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), 1);
        QCOMPARE(s.n->collects.size(), goOn ? 2 : 1);
        QCOMPARE(s.rig.requestsTo("POST", orderPath(20, "/pay")), goOn ? 1 : 0);
        QTRY_COMPARE(kotNumbers(s), QStringList{"A-20"});
        if (goOn) {
            const CollectPaymentCartRequest &again = s.n->collects.at(1);
            QVERIFY(again.placedOrder);
            QCOMPARE(again.placedOrder->value("amount_due").toDouble(), 2.0);
            QVERIFY(again.choice);
            QCOMPARE(again.choice->tendered, std::optional<double>(10));
            QTRY_COMPARE(receiptNumbers(s), QStringList{"A-20"});
        } else {
            QTest::qWait(20); // no receipt may print: only time passes
            QCOMPARE(receiptNumbers(s), QStringList{});
        }
        // Left open on Back, the ticket is in front of the cashier as unpaid.
        QCOMPARE(s.lastNotice(), goOn ? QStringLiteral("Order A-20 placed")
                                      : QString::fromUtf8("Order A-20 placed \u2014 unpaid"));
    }

    // Split payments put the ticket on the server: a price that moved while
    // the sheet stood open is told first, as on every road to the money.
    // Going on places the ticket at the new amount; going back places
    // nothing and closes the sheet.
    void splitAfterAPriceChangeIsToldFirst_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("go on") << true;
        QTest::newRow("back to the ticket") << false;
    }

    void splitAfterAPriceChangeIsToldFirst()
    {
        QFETCH(bool, goOn);
        ShellRig s;
        signInWithQuietPoll(s);
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        answerOrder(s, serverOrder(20, "A-20", {{"total", 9}, {"amount_due", 9}}));
        s.n->confirmAnswer = goOn;
        auto ticket = std::make_shared<std::optional<QJsonObject>>();
        auto withdrawn = std::make_shared<bool>(false);
        s.n->collect = [&s, ticket, withdrawn](CollectPaymentCartRequest request) -> QCoro::Task<CollectPaymentResult> {
            raiseNaanOnTheServer(s);
            try {
                QJsonObject made = co_await request.createOrder();
                *ticket = made;
            } catch (const CollectPaymentWithdrawn &) {
                *withdrawn = true;
            }
            co_return CollectPaymentResult(std::monostate{});
        };

        posWait(shell.onPay("more"));
        QCOMPARE(s.n->collects.size(), 1);
        QCOMPARE(s.n->collects.first().amountDue, 6.0);
        QCOMPARE(s.n->confirms.size(), 1);
        const QString told = s.n->confirms.first().message;
        QVERIFY2(told.contains(QStringLiteral("3× Naan: $2.00 → $3.00 each")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("Total now: $9.00")), qPrintable(told));
        QCOMPARE(*withdrawn, !goOn);
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), goOn ? 1 : 0);
        if (goOn) {
            QVERIFY(ticket->has_value());
            QCOMPARE(ticket->value().value("total").toDouble(), 9.0);
        } else {
            QCOMPARE(s.c().cartTotal(), 9.0);
        }
    }

    // The server charged another amount than the one shown (a price moved in
    // the last instant): the cashier is told, with the change worked out
    // from what was charged. Pay later charges nothing, so says nothing.
    void chargedAmountOtherThanShownGivesItsChange_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("cash") << QStringLiteral("cash")
                              << QStringList{"The server charged $7.50, not the $6.00 shown: a price changed "
                                             "meanwhile. Change due: $2.50."};
        QTest::newRow("pay later") << QStringLiteral("pay_later") << QStringList();
    }

    void chargedAmountOtherThanShownGivesItsChange()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, told);
        ShellRig s;
        signInWithQuietPoll(s);
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        answerOrder(s, serverOrder(8, "A-8", {{"total", 7.5}}));
        s.n->collect = [method](CollectPaymentCartRequest) -> QCoro::Task<CollectPaymentResult> {
            const std::optional<double> tendered = method == u"cash" ? std::optional<double>(10.0) : std::nullopt;
            co_return CollectPaymentResult(PaymentSubmission::make(method, tendered));
        };

        posWait(shell.onPay("more"));
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), 1);
        // The bill or receipt queued last: any toast of this sale is out by then.
        QTRY_COMPARE(s.rig.printJobs.receipts.size(), 1);
        QTRY_COMPARE(s.toasts.errors(), told);
        if (method == u"cash")
            QCOMPARE(s.rig.displays.cashSuccesses.first().second, 7.5);
    }

    // A held ticket resumed at other prices says which lines moved; one whose
    // item left the menu keeps its name and price, and Pay names it.
    void resumedTicketSaysWhatMovedAndPayNamesAGoneLine()
    {
        ShellRig s;
        signInWithQuietPoll(s);
        PosShellState &shell = s.makeShell();
        const QJsonObject order{
            {"id", 9},
            {"order_number", "A-9"},
            {"items", QJsonArray{QJsonObject{{"menu_item_id", 13}, {"name", "Naan"}, {"unit_price", 1.5}},
                                 QJsonObject{{"menu_item_id", 77}, {"name", "Hummus & Pita"}, {"unit_price", 7}}}}};
        const QJsonObject reply{{"order", order},
                                {"cart", QJsonArray{QJsonObject{{"menu_item_id", 13}, {"quantity", 2}},
                                                    QJsonObject{{"menu_item_id", 77}, {"quantity", 1}}}},
                                {"form", QJsonObject()}};
        s.rig.server.setReply("GET", orderPath(9), FakeReply::json(200, wrapped(reply)));

        posWait(s.c().resumeHeldOrder(std::nullopt, 9));
        QTRY_COMPARE(s.n->confirms.size(), 1);
        const QString told = s.n->confirms.first().message;
        QVERIFY2(told.startsWith(QStringLiteral("Prices changed since this ticket was held:")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("2× Naan: $1.50 → $2.00 each")), qPrintable(told));
        QVERIFY(!told.contains(QStringLiteral("Hummus")));
        QCOMPARE(s.n->confirms.first().cancelLabel, std::optional<QString>(QString()));

        posWait(shell.onPay("card"));
        QCOMPARE(s.rig.requestsTo("POST", orderPath(9, "/pay")), 0);
        QCOMPARE(s.toasts.errors(),
                 QStringList{"Hummus & Pita is no longer on the menu. Remove it from the ticket to take the payment."});
        // Long enough to read through, not the glance of a short toast.
        QVERIFY2(s.toasts.toasts.last().duration >= 7000, qPrintable(QString::number(s.toasts.toasts.last().duration)));
        QCOMPARE(s.c().cart().size(), 2);
    }

    void cardSaleNeverKicksTheDrawer()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        answerOrder(s, serverOrder(9, "A-9"));
        posWait(shell.onPay("card"));
        QCOMPARE(sentPayment(s), (QJsonObject{{"method", "card"}}));
        QTRY_COMPARE(receiptNumbers(s), QStringList{"A-9"});
        QTest::qWait(20); // nothing more may print: only time passes
        QVERIFY(s.n->printer.journal.isEmpty());
        QVERIFY(s.rig.displays.cashSuccesses.isEmpty());
    }

    // Offline: the local number, local KOT then receipt, marked printed only
    // after the receipt, then the drawer. A kitchen ticket that did not print
    // waits in the print queue (its failure dialog tells the staff), no toast;
    // a receipt that did not print waits there too, and the drawer with it.
    void offlineCashSale_data()
    {
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("errorToasts");
        QTest::addColumn<bool>("kotKept");
        QTest::newRow("all printed") << QStringList{} << true << 0 << false;
        QTest::newRow("kitchen ticket fails, receipt still printed") << QStringList{"kot"} << true << 0 << true;
        QTest::newRow("receipt fails: not marked") << QStringList{"receipt"} << false << 1 << false;
        QTest::newRow("drawer fails quietly") << QStringList{"drawer"} << true << 0 << false;
    }

    void offlineCashSale()
    {
        QFETCH(QStringList, failing);
        QFETCH(bool, marked);
        QFETCH(int, errorToasts);
        QFETCH(bool, kotKept);
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOffline();
        s.n->printer.failing = failing;
        PosShellState &shell = s.makeShell();
        threeNaan(s);

        posWait(shell.onPay("cash"));
        QVERIFY(s.c().cart().isEmpty());
        QVERIFY(s.c().lastOfflineSale());
        const PendingOrder sale = *s.c().lastOfflineSale();
        // Every notice shown is kept: the ticket's tries may outlast it.
        const QString notice = s.lastNotice();
        QVERIFY2(notice.startsWith(QStringLiteral("Order L")) && notice.endsWith(QStringLiteral(" placed")),
                 qPrintable(notice));
        const bool receiptKept = failing.contains(QStringLiteral("receipt"));
        QStringList printed{"kot " + sale.localUuid, "receipt " + sale.localUuid};
        if (!receiptKept)
            printed << QStringLiteral("drawer");
        QCOMPARE(s.n->printer.journal, printed);
        QCOMPARE(s.rig.printJobs.keptOfflineReceipts.size(), receiptKept ? 1 : 0);
        const std::optional<PendingOrder> stored = posWait(PendingOrderStore::getByUuid(sale.localUuid));
        QVERIFY(stored);
        QCOMPARE(stored->printedAt.has_value(), marked);
        QCOMPARE(s.toasts.errors().size(), errorToasts);
        QCOMPARE(s.rig.printJobs.keptOfflineKots.size(), kotKept ? 1 : 0);
        if (kotKept)
            QVERIFY(s.rig.printJobs.keptOfflineKots.first().startsWith(sale.localUuid + u' '));
        QCOMPARE(s.rig.displays.cashSuccesses.size(), 1);
        QCOMPARE(s.rig.displays.cashSuccesses.first().second, 6.0);
        QVERIFY(s.rig.printJobs.kots.isEmpty());
    }

    // Receipts off for the register ("kot_only"): an offline cash sale prints
    // its kitchen ticket and opens the drawer with no toast (nothing failed);
    // a drawer that does not open is kept by the print queue, which opens it
    // once the printer answers.
    void offlineCashSaleWithReceiptsOffOpensTheDrawer_data()
    {
        QTest::addColumn<bool>("drawerOpens");
        QTest::newRow("the drawer opens") << true;
        QTest::newRow("the printer is down: the drawer is kept") << false;
    }
    void offlineCashSaleWithReceiptsOffOpensTheDrawer()
    {
        QFETCH(bool, drawerOpens);
        ShellRig s;
        s.rig.storeServer(s.rig.server.url());
        s.rig.storeSession(s.rig.session(42, true));
        s.rig.answerMe(profileJson(registerKeys, true));
        QJsonObject boot = menuBootstrap();
        boot.insert("pos_receipt_print_mode", "kot_only");
        s.rig.answerBootstrap(boot);
        s.rig.make(saleTimings());
        posWait(s.c().initialize());
        QVERIFY(s.c().bootstrap());
        s.rig.goOffline();
        if (!drawerOpens)
            s.n->printer.failing = QStringList{QStringLiteral("drawer")};
        PosShellState &shell = s.makeShell();
        threeNaan(s);

        posWait(shell.onPay("cash"));
        QVERIFY(s.c().lastOfflineSale());
        const PendingOrder sale = *s.c().lastOfflineSale();
        // The kick is tried either way; no receipt is.
        QTRY_COMPARE(s.n->printer.journal, (QStringList{"kot " + sale.localUuid, "drawer"}));
        QVERIFY(s.toasts.errors().isEmpty());
        QCOMPARE(s.rig.printJobs.keptOfflineReceipts.size(), drawerOpens ? 0 : 1);
        if (!drawerOpens)
            QVERIFY(s.rig.printJobs.keptOfflineReceipts.first().startsWith(sale.localUuid + u' '));
    }

    // With the switch off the kitchen's tickets come from another device,
    // which the server cannot reach now: the cashier is told and may print
    // the ticket here; one on paper here is sent to the server as printed,
    // so the other device does not print it again. One kept in the queue is
    // not on paper: the other device prints it once the sale syncs.
    void offlineSaleWithTheSwitchOffAsks_data()
    {
        QTest::addColumn<bool>("printNow");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<bool>("printedHere");
        QTest::newRow("printed at once") << true << QStringList{} << true;
        QTest::newRow("printer refuses: the ticket waits here") << true << QStringList{"kot"} << false;
        QTest::newRow("not now: the other device prints it later") << false << QStringList{} << false;
    }

    void offlineSaleWithTheSwitchOffAsks()
    {
        QFETCH(bool, printNow);
        QFETCH(QStringList, failing);
        QFETCH(bool, printedHere);
        ShellRig s;
        signInWithMenu(s.rig);
        AutoPrintKotSettings::setEnabled(false);
        s.rig.goOffline();
        s.n->printer.failing = failing;
        s.n->confirmAnswer = printNow;
        PosShellState &shell = s.makeShell();
        threeNaan(s);

        posWait(shell.onPay("cash"));
        QVERIFY(s.c().lastOfflineSale());
        const PendingOrder sale = *s.c().lastOfflineSale();
        QCOMPARE(s.n->confirms.size(), 1);
        QCOMPARE(s.n->confirms.first().title, QStringLiteral("Kitchen ticket not sent"));
        QVERIFY(s.n->confirms.first().message.contains(sale.localOrderNumber));
        QCOMPARE(s.n->confirms.first().confirmLabel, std::optional<QString>("Print kitchen ticket"));
        // The customer's receipt and drawer come first, the ticket when asked.
        QStringList printed{"receipt " + sale.localUuid, "drawer"};
        if (printNow)
            printed << "kot " + sale.localUuid;
        QCOMPARE(s.n->printer.journal, printed);
        QCOMPARE(s.rig.printJobs.keptOfflineKots.size(), failing.isEmpty() ? 0 : 1);

        // The queued row keeps the mark its sync sends.
        const std::optional<PendingOrder> stored = posWait(PendingOrderStore::getByUuid(sale.localUuid));
        QVERIFY(stored);
        QCOMPARE(stored->orderData.value(PendingOrderStore::kitchenTicketPrintedKey()).toBool(), printedHere);
    }

    void qrOneTapOfflineIsRefused()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOffline();
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        posWait(shell.onPay("upi"));
        QCOMPARE(s.toasts.errors(), QStringList{"Payment not completed"});
        QCOMPARE(s.c().cart().size(), 1);
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), 0);
        QVERIFY(s.n->qrs.isEmpty());
    }

    // UPI picks the first dynamic-QR (or phonepe/paytm) gateway, else phonepe.
    void upiPicksItsGateway_data()
    {
        QTest::addColumn<QJsonArray>("gateways");
        QTest::addColumn<QString>("method");
        QTest::newRow("no gateway") << QJsonArray{} << "phonepe";
        QTest::newRow("first dynamic QR gateway")
            << QJsonArray{QJsonObject{{"slug", "cards"}, {"type", "card"}},
                          QJsonObject{{"slug", "razorqr"}, {"type", "dynamic_qr"}}}
            << "razorqr";
        QTest::newRow("paytm by name") << QJsonArray{QJsonObject{{"slug", "paytm"}, {"type", "static"}}} << "paytm";
    }

    void upiPicksItsGateway()
    {
        QFETCH(QJsonArray, gateways);
        QFETCH(QString, method);
        ShellRig s;
        QJsonObject boot = menuBootstrap();
        boot.insert("payment_gateways", gateways);
        s.rig.storeServer(s.rig.server.url());
        s.rig.storeSession(s.rig.session(42, true));
        s.rig.answerMe(profileJson(registerKeys, true));
        s.rig.answerBootstrap(boot);
        s.rig.make(saleTimings());
        posWait(s.c().initialize());
        s.rig.goOnline();
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        answerOrder(s, serverOrder(10, "A-10"), QJsonObject{{"type", "dynamic_qr"}, {"gateway", method}});
        s.n->qrAnswers.push_back(paidClose(10, "A-10"));
        posWait(shell.onPay("UPI"));
        QCOMPARE(sentPayment(s).value("method").toString(), method);
        QCOMPARE(s.n->qrs.size(), 1);
        QCOMPARE(s.n->qrs.first().order.id, qint64(10));
        QCOMPARE(s.n->qrs.first().fallbackTimeoutSeconds, 300);
        QTRY_COMPARE(receiptNumbers(s), QStringList{"A-10"});
        QCOMPARE(s.lastNotice(), QStringLiteral("Order A-10 placed"));
    }

    // A UPI sale that the server answers as a dynamic QR goes to the QR sheet.
    void saleAnsweredAsDynamicQr_data()
    {
        QTest::addColumn<int>("outcome"); // 0 no result, 1 held, 2 paid, 3 cancelled
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("printed");
        QTest::newRow("closed without result") << 0 << "Payment not completed" << true << false;
        QTest::newRow("held for a new order")
            << 1 << "Payment pending. Customer QR is cleared — reopen it beside Scan." << false << false;
        QTest::newRow("paid") << 2 << QString() << false << true;
        QTest::newRow("cancelled") << 3 << QString() << false << false;
    }

    void saleAnsweredAsDynamicQr()
    {
        QFETCH(int, outcome);
        QFETCH(QString, toast);
        QFETCH(bool, error);
        QFETCH(bool, printed);
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        answerOrder(s, serverOrder(11, "A-11"),
                    QJsonObject{{"type", "dynamic_qr"}, {"qr", QJsonObject{{"upi_url", "upi://pay?tr=11"}}}});
        PosPaymentQrClose held;
        held.held = true;
        const std::optional<PosPaymentQrClose> answers[] = {std::nullopt, held, paidClose(11, "A-11"),
                                                            PosPaymentQrClose()};
        s.n->qrAnswers.push_back(answers[outcome]);

        posWait(shell.onPay("upi"));
        QCOMPARE(s.n->qrs.size(), 1);
        QCOMPARE(s.n->qrs.first().initialPayment->qr->upiUrl, QStringLiteral("upi://pay?tr=11"));
        QCOMPARE(s.n->qrs.first().serverUrl, s.rig.server.url());
        if (toast.isEmpty())
            QVERIFY(s.toasts.messages().isEmpty());
        else
            QCOMPARE(error ? s.toasts.errors() : s.toasts.messages(), QStringList{toast});
        if (printed)
            QTRY_COMPARE(receiptNumbers(s), QStringList{"A-11"});
        else
            QTest::qWait(20); // no receipt may print: only time passes
        QCOMPARE(receiptNumbers(s), printed ? QStringList{"A-11"} : QStringList{});
        QCOMPARE(s.lastNotice(), printed ? QStringLiteral("Order A-11 placed") : QString());
        QVERIFY(s.n->printer.journal.isEmpty());
    }

    // The collect-payment sheet: the create-order callback makes one
    // pay-later ticket; how the sheet closes decides the rest.
    void splitRoad_data()
    {
        QTest::addColumn<int>("closing"); // 0 closed, 1 paid in full, 2 cash for the rest, 3 balance remains
        QTest::addColumn<QStringList>("kots");
        QTest::addColumn<QStringList>("receipts");
        QTest::addColumn<QString>("toast");
        QTest::newRow("closed after split: KOT only") << 0 << QStringList{"A-20"} << QStringList{} << QString();
        QTest::newRow("paid in full by split payments")
            << 1 << QStringList{"A-20"} << QStringList{"A-20"} << "Payment received for A-20";
        QTest::newRow("cash for the rest settles the ticket")
            << 2 << QStringList{"A-20"} << QStringList{"A-20"} << "Payment recorded for A-20";
        QTest::newRow("balance remains") << 3 << QStringList{"A-20"} << QStringList{} << QString();
    }

    void splitRoad()
    {
        QFETCH(int, closing);
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        QJsonObject boot = menuBootstrap();
        boot.insert("current_shift", QJsonObject{{"id", 77}});
        s.rig.answerBootstrap(boot);
        posWait(s.c().refreshBootstrap());
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        answerOrder(s, serverOrder(20, "A-20", {{"total", 6}, {"amount_due", 6}}));
        s.rig.server.setReply("POST", orderPath(20, "/pay"),
                              FakeReply::json(200, wrapped({{"order", serverOrder(20, "A-20", {{"amount_due", 0}})},
                                                            {"payment", QJsonObject{{"type", "cash"}, {"amount", 4}}}})));
        auto ticket = std::make_shared<QJsonObject>();
        s.n->collect = [ticket, closing](CollectPaymentCartRequest request) -> QCoro::Task<CollectPaymentResult> {
            QJsonObject made = co_await request.createOrder();
            QJsonObject again = co_await request.createOrder();
            *ticket = made;
            if (again != made)
                made.insert("made twice", true);
            *ticket = made;
            if (closing == 1)
                co_return CollectPaymentResult(true);
            if (closing == 2)
                co_return CollectPaymentResult(PaymentSubmission::make("cash", 4.0));
            if (closing == 3)
                co_return CollectPaymentResult(false);
            co_return CollectPaymentResult(std::monostate{});
        };

        posWait(shell.onPay("more"));
        QCOMPARE(s.n->collects.size(), 1);
        QCOMPARE(s.n->collects.first().summary, QStringLiteral("3 items"));
        QCOMPARE(s.n->collects.first().amountDue, 6.0);
        QCOMPARE(s.n->collects.first().currency, QStringLiteral("USD"));
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), 1);
        QCOMPARE(sentPayment(s).value("method").toString(), QStringLiteral("pay_later"));
        QCOMPARE(*ticket, (QJsonObject{{"id", 20}, {"order_number", "A-20"}, {"token", QJsonValue()},
                                       {"total", 6}, {"amount_due", 6}, {"amount_paid", 0},
                                       {"payment_status", "pending"}, {"can_collect_payment", true}}));
        QFETCH(QStringList, kots);
        QTRY_COMPARE(kotNumbers(s), kots);
        QFETCH(QStringList, receipts);
        if (!receipts.isEmpty())
            QTRY_COMPARE(receiptNumbers(s), receipts);
        else
            QTest::qWait(20); // no receipt may print: only time passes
        QCOMPARE(receiptNumbers(s), receipts);
        QFETCH(QString, toast);
        QCOMPARE(s.toasts.messages(), toast.isEmpty() ? QStringList{} : QStringList{toast});
        // Closed with a balance left, the order stays open: the notice says so.
        QCOMPARE(s.lastNotice(), closing == 0 || closing == 3 ? QStringLiteral("Order A-20 placed — unpaid")
                                                              : QStringLiteral("Order A-20 placed"));
        if (closing == 2) {
            // Settled through its own client: the payment map, drawer, and the server's paid amount.
            QCOMPARE(sentPayment(s, orderPath(20, "/pay")), (QJsonObject{{"method", "cash"}, {"cash_tendered", 4}}));
            // In this register's shift: the cash counts in its drawer.
            QCOMPARE(s.rig.server.requestsTo("POST", orderPath(20, "/pay")).last().jsonBody().value("shift_id").toInt(),
                     77);
            QTRY_COMPARE(s.n->printer.journal, QStringList{"drawer"});
            QCOMPARE(s.rig.displays.cashSuccesses.first().second, 4.0);
        } else {
            QCOMPARE(s.rig.requestsTo("POST", orderPath(20, "/pay")), 0);
        }
    }

    void leavingTheSplitSheetWhilePlacing_data()
    {
        QTest::addColumn<bool>("placed");
        QTest::newRow("placed after the sheet went: kept in front, one kitchen ticket") << true;
        QTest::newRow("refused after the sheet went: said, cart kept") << false;
    }

    // Escape, a tap outside or Cancel while the split sheet places the ticket:
    // the placement goes on; the placed order is told as unpaid and its
    // kitchen ticket printed once, as Pay later does; a refusal is told.
    void leavingTheSplitSheetWhilePlacing()
    {
        QFETCH(bool, placed);
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        if (placed) {
            s.rig.server.setReply("POST", ordersPath,
                                  FakeReply::json(201, wrapped({{"order", serverOrder(20, "A-20", {{"total", 6},
                                                                                                   {"amount_due", 6}})}}))
                                      .delayed(150));
        } else {
            s.rig.server.setReply("POST", ordersPath,
                                  FakeReply::json(422, QJsonObject{{"message", "Naan is sold out."}}).delayed(150));
        }
        s.n->collect = [](CollectPaymentCartRequest request) -> QCoro::Task<CollectPaymentResult> {
            // Split payments chosen: the sheet starts placing the ticket...
            [](CollectPaymentCreateOrder create) -> QCoro::Task<void> {
                try {
                    co_await create();
                } catch (...) {
                }
            }(request.createOrder);
            // ...and is left before the server answers.
            co_return CollectPaymentResult(std::monostate{});
        };

        posWait(shell.onPay("more"));
        QTRY_COMPARE(s.rig.requestsTo("POST", ordersPath), 1);
        if (placed) {
            QTRY_COMPARE(s.lastNotice(), QStringLiteral("Order A-20 placed — unpaid"));
            QTRY_COMPARE(kotNumbers(s), QStringList{"A-20"});
            QVERIFY(s.c().cart().isEmpty());
        } else {
            QTRY_COMPARE(s.toasts.messages(), QStringList{"Naan is sold out."});
            QCOMPARE(s.c().cart().size(), 1);
            QCOMPARE(s.lastNotice(), QString());
        }
        QTest::qWait(50); // nothing more may print: only time passes
        QCOMPARE(kotNumbers(s), placed ? QStringList{"A-20"} : QStringList{});
        QCOMPARE(receiptNumbers(s), QStringList{});
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), 1);
    }

    // A resumed server ticket is labelled by its token; its kitchen ticket and
    // receipt go by the order's number, or they could never be fetched.
    void splitOnAResumedTicketPrintsByTheOrderNumber_data()
    {
        QTest::addColumn<bool>("paidInFull");
        QTest::newRow("closed without paying") << false;
        QTest::newRow("paid in full") << true;
    }

    void splitOnAResumedTicketPrintsByTheOrderNumber()
    {
        QFETCH(bool, paidInFull);
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        PosShellState &shell = s.makeShell();
        const QJsonObject held{{"id", 21}, {"order_number", "A-21"}, {"token", 5}, {"status", "held"}};
        s.rig.server.setReply("GET", orderPath(21),
                              FakeReply::json(200, wrapped({{"order", held},
                                                            {"cart", QJsonArray{QJsonObject{{"menu_item_id", 13},
                                                                                            {"quantity", 1},
                                                                                            {"unit_price", 2}}}},
                                                            {"form", QJsonObject{}}})));
        posWait(s.c().resumeHeldOrder(std::nullopt, 21));
        QCOMPARE(s.c().ticketLabel(), std::optional<QString>("Token 5"));
        s.rig.server.setReply("PUT", orderPath(21),
                              FakeReply::json(200, wrapped({{"order", QJsonObject{{"id", 21}, {"order_number", "A-21"}}}})));
        s.n->collect = [paidInFull](CollectPaymentCartRequest request) -> QCoro::Task<CollectPaymentResult> {
            const QJsonObject made = co_await request.createOrder();
            if (made.value("order_number").toString() != u"Token 5")
                co_return CollectPaymentResult(std::monostate{});
            if (paidInFull)
                co_return CollectPaymentResult(true);
            co_return CollectPaymentResult(std::monostate{});
        };

        posWait(shell.onPay("more"));
        QTRY_COMPARE(kotNumbers(s), QStringList{"A-21"});
        if (paidInFull)
            QTRY_COMPARE(receiptNumbers(s), QStringList{"A-21"});
        else
            QTest::qWait(20); // no receipt may print: only time passes
        QCOMPARE(receiptNumbers(s), paidInFull ? QStringList{"A-21"} : QStringList{});
    }

    // A cash part of a split opens the drawer as a cash sale does: at once,
    // else when the ticket is paid, else when its queued receipt prints.
    void splitCashPartOpensTheDrawer_data()
    {
        QTest::addColumn<bool>("upAtThePart");
        QTest::addColumn<bool>("upAtTheEnd");
        QTest::newRow("opened with the part") << true << true;
        QTest::newRow("printer down at the part, back when paid") << false << true;
        QTest::newRow("printer down throughout: the receipt opens it") << false << false;
    }

    void splitCashPartOpensTheDrawer()
    {
        QFETCH(bool, upAtThePart);
        QFETCH(bool, upAtTheEnd);
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        // The sheet kicks through the saved printer; the shell through its own.
        LoopbackPrinter saved;
        UsbPrinterStorage::save(loopbackPrinterConfig(upAtThePart ? saved.port() : LoopbackPrinter::closedPort()));
        if (!upAtTheEnd)
            s.n->printer.failing = QStringList{QStringLiteral("drawer")};
        PosShellState &shell = s.makeShell();
        threeNaan(s);
        answerOrder(s, serverOrder(22, "A-22", {{"total", 6}, {"amount_due", 6}}));
        s.n->collect = [](CollectPaymentCartRequest request) -> QCoro::Task<CollectPaymentResult> {
            const QJsonObject made = co_await request.createOrder();
            PosCashDrawer::kickForPart(made.value("id").toInteger());
            co_return CollectPaymentResult(true);
        };

        posWait(shell.onPay("more"));
        QTRY_COMPARE(receiptNumbers(s), QStringList{"A-22"});
        QCOMPARE(s.rig.printJobs.receipts.first().opensDrawer, !upAtThePart && !upAtTheEnd);
        QTRY_COMPARE(saved.jobs().size(), upAtThePart ? 1 : 0);
        // Tried again when paid only when the part's kick failed.
        QCOMPARE(s.n->printer.journal, upAtThePart ? QStringList{} : QStringList{"drawer"});
    }

    // The cashier took cash or card: a QR offer in the server's answer (a
    // stale one) opens no QR sheet, and the sale ends as any other.
    void staleQrOfferIsIgnored_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("openTicket");
        QTest::newRow("new sale by card") << "card" << false;
        QTest::newRow("new sale in cash") << "cash" << false;
        QTest::newRow("open ticket settled by card") << "card" << true;
        QTest::newRow("open ticket settled in cash") << "cash" << true;
    }

    void staleQrOfferIsIgnored()
    {
        QFETCH(QString, method);
        QFETCH(bool, openTicket);
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        PosShellState &shell = s.makeShell();
        const QJsonObject offer{{"type", "dynamic_qr"},
                                {"gateway", "phonepe"},
                                {"qr", QJsonObject{{"upi_url", "upi://pay?tr=12"}}}};
        s.n->qrAnswers.push_back(std::nullopt);
        if (openTicket) {
            s.rig.server.setReply("POST", orderPath(12, "/pay"),
                                  FakeReply::json(200, wrapped({{"order", serverOrder(12, "A-12")}, {"payment", offer}})));
            posWait(shell.submitCartPayment(PaymentSubmission::make(method, method == u"cash" ? 6.0 : 0.0),
                                            QJsonObject{{"id", 12}, {"order_number", "A-12"}}));
        } else {
            threeNaan(s);
            answerOrder(s, serverOrder(12, "A-12"), offer);
            posWait(shell.onPay(method));
        }
        QVERIFY(s.n->qrs.isEmpty());
        QVERIFY2(s.toasts.errors().isEmpty(), qPrintable(s.toasts.errors().join(u'\n')));
        QTRY_COMPARE(receiptNumbers(s), QStringList{"A-12"});
        QCOMPARE(s.lastNotice(), QStringLiteral("Order A-12 placed"));
    }

    void settlementFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("no order payload")
            << FakeReply::json(200, wrapped({{"payment", QJsonObject{{"status", "paid"}}}}))
            << "Pay response missing order payload.";
        QTest::newRow("server refusal") << FakeReply::json(422, QJsonObject{{"message", "Amount exceeds balance."}})
                                        << "Amount exceeds balance.";
    }

    void settlementFailures()
    {
        QFETCH(FakeReply, reply);
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        PosShellState &shell = s.makeShell();
        s.rig.server.setReply("POST", orderPath(30, "/pay"), reply);
        posWait(shell.submitCartPayment(PaymentSubmission::make("card"),
                                        QJsonObject{{"id", "30"}, {"order_number", "A-30"}}));
        QTEST(s.toasts.errors().value(0), "error");
        QVERIFY(s.rig.printJobs.kots.isEmpty());
        QVERIFY(s.notices.isEmpty());
    }

    // A settlement answered as QR: paid names the paid order; no result names the ticket.
    void settlementByQr()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        PosShellState &shell = s.makeShell();
        s.rig.server.setReply(
            "POST", orderPath(31, "/pay"),
            FakeReply::json(200, wrapped({{"order", serverOrder(31, "A-31")},
                                          {"payment", QJsonObject{{"type", "dynamic_qr"}, {"gateway", "phonepe"}}}})));
        s.n->qrAnswers.push_back(paidClose(31, "A-31"));
        s.n->qrAnswers.push_back(std::nullopt);
        posWait(shell.submitCartPayment(PaymentSubmission::make("upi"), QJsonObject{{"id", 31}}));
        QCOMPARE(s.toasts.messages(), QStringList{"Payment received for A-31"});
        QTRY_COMPARE(receiptNumbers(s), QStringList{"A-31"});
        posWait(shell.submitCartPayment(PaymentSubmission::make("upi"), QJsonObject{{"id", 31}}));
        QCOMPARE(s.toasts.errors(), QStringList{"Payment not completed for #31"});
    }

    // A resumed server ticket paid in full leaves the cart, so it is never paid again.
    void resumedTicketPaidInFullLeavesTheCart()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        PosShellState &shell = s.makeShell();
        const QJsonObject resumed{
            {"order", QJsonObject{{"id", 5}, {"order_number", "A-5"}, {"amount_paid", 2}, {"payment_status", "partial"}}},
            {"form", QJsonObject{{"type", "dine_in"}}},
            {"cart", QJsonArray{QJsonObject{{"menu_item_id", 13}, {"menu_item_name", "Naan"}, {"unit_price", 2},
                                            {"quantity", 3}}}},
        };
        s.rig.server.setReply("GET", orderPath(5), FakeReply::json(200, wrapped(resumed)));
        posWait(s.c().resumeHeldOrder(std::nullopt, 5));
        QCOMPARE(s.c().openOrderId(), std::optional<qint64>(5));
        s.rig.server.setReply("PUT", orderPath(5), FakeReply::json(200, wrapped({{"order", serverOrder(5, "A-5")}})));
        s.n->collect = [](CollectPaymentCartRequest request) -> QCoro::Task<CollectPaymentResult> {
            co_await request.createOrder();
            co_return CollectPaymentResult(true);
        };

        posWait(shell.onPay("more"));
        QCOMPARE(s.n->collects.first().summary, QStringLiteral("$2.00 paid · $4.00 remaining"));
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), 0);
        QCOMPARE(s.rig.requestsTo("PUT", orderPath(5)), 1);
        QVERIFY(s.c().cart().isEmpty());
        QVERIFY(!s.c().openOrderId());
        QCOMPARE(s.toasts.messages(), QStringList{"Payment received for A-5"});
    }

    // Paying a resumed ticket by QR while its QR is still live reopens that
    // QR: no payment call and no second QR.
    void liveQrOfAResumedTicketIsReused()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        PosShellState &shell = s.makeShell();
        const QJsonObject resumed{
            {"order", QJsonObject{{"id", 6}, {"order_number", "A-6"}}},
            {"form", QJsonObject{{"type", "dine_in"}}},
            {"cart", QJsonArray{QJsonObject{{"menu_item_id", 13}, {"menu_item_name", "Naan"}, {"unit_price", 2},
                                            {"quantity", 3}}}},
        };
        s.rig.server.setReply("GET", orderPath(6), FakeReply::json(200, wrapped(resumed)));
        posWait(s.c().resumeHeldOrder(std::nullopt, 6));
        QCOMPARE(s.c().cartTotal(), 6.0);
        PaymentSessionManager &sessions = PaymentSessionManager::instance();
        QVERIFY(sessions.isStarted());
        sessions.createPersisted(6, QStringLiteral("A-6"), QJsonObject(), QStringLiteral("upi://pay?tr=6"), 600, 6.0);

        posWait(shell.onPay("upi"));
        QCOMPARE(s.n->qrs.size(), 1);
        QCOMPARE(s.n->qrs.first().order.id, qint64(6));
        QCOMPARE(s.n->qrs.first().initialPayment->qr->upiUrl, QStringLiteral("upi://pay?tr=6"));
        QVERIFY(s.n->qrs.first().fallbackTimeoutSeconds <= 600);
        QCOMPARE(s.rig.requestsTo("POST", orderPath(6, "/pay")), 0);
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), 0);
    }

    void heldQrSeconds_data()
    {
        QTest::addColumn<qint64>("msecsAhead");
        QTest::addColumn<int>("seconds");
        QTest::newRow("20 minutes away") << qint64(20 * 60 * 1000) << 900;
        QTest::newRow("under a second") << qint64(400) << 1;
        QTest::newRow("fractions dropped") << qint64(61900) << 61;
    }

    void heldQrSeconds()
    {
        QFETCH(qint64, msecsAhead);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QTEST(PosShellState::heldQrSeconds(now.addMSecs(msecsAhead), now), "seconds");
    }

    void heldQrReopens_data()
    {
        QTest::addColumn<int>("status"); // PaymentSessionStatus
        QTest::addColumn<qint64>("expiresIn");
        QTest::addColumn<QString>("qr");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("kept"); // the gateway the session kept, if any
        QTest::addColumn<QString>("gateway"); // the one the sheet is asked to name
        const int live = int(PaymentSessionStatus::waitingForDisplay);
        QTest::newRow("live") << live << qint64(1200) << "upi://x" << true << "" << "upi";
        QTest::newRow("live card page") << live << qint64(1200) << "https://pay.test/x" << true << "stripe" << "stripe";
        QTest::newRow("paid") << int(PaymentSessionStatus::paid) << qint64(1200) << "upi://x" << false << "" << "";
        QTest::newRow("expired") << live << qint64(-1) << "upi://x" << false << "" << "";
        QTest::newRow("blank QR") << live << qint64(1200) << " " << false << "" << "";
    }

    void heldQrReopens()
    {
        QFETCH(int, status);
        QFETCH(qint64, expiresIn);
        QFETCH(QString, qr);
        QFETCH(bool, shown);
        ShellRig s;
        signInWithMenu(s.rig);
        PosShellState &shell = s.makeShell();
        PaymentSession session;
        session.orderId = 40;
        session.orderNumber = QStringLiteral("A-40");
        session.amount = 12.5;
        session.qrData = qr;
        session.status = PaymentSessionStatus(status);
        session.expiresAt = QDateTime::currentDateTimeUtc().addSecs(expiresIn);
        QFETCH(QString, kept);
        if (!kept.isEmpty())
            session.orderSnapshot.insert(PaymentSession::gatewayKey, kept);
        s.n->qrAnswers.push_back(paidClose(40, "A-40"));
        posWait(shell.reopenHeldPaymentQr(session));
        if (!shown) {
            QCOMPARE(s.toasts.errors(), QStringList{"This payment QR is no longer active."});
            QVERIFY(s.n->qrs.isEmpty());
            return;
        }
        QCOMPARE(s.n->qrs.size(), 1);
        const PosPaymentQrRequest &request = s.n->qrs.first();
        QCOMPARE(request.fallbackTimeoutSeconds, 900);
        QCOMPARE(request.order.id, qint64(40));
        QCOMPARE(request.order.amountDue, std::optional<double>(12.5));
        QCOMPARE(request.initialPayment->qr->upiUrl, qr);
        // Named as it was started: a card page is no UPI payment.
        QTEST(request.initialPayment->gateway, "gateway");
        QCOMPARE(s.toasts.messages(), QStringList{"Payment received for A-40"});
        QTRY_COMPARE(receiptNumbers(s), QStringList{"A-40"});
    }

    // Parking shows every failure as an error toast and keeps the cart; the
    // toast names only a way back that the cashier has.
    void parking_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("error");
        const QStringList orders{"access_pos", "view_orders"};
        const QStringList registerOnly{"access_pos"};
        const QSizeF desk(1280, 800);
        const FakeReply parked = FakeReply::json(201, wrapped({{"order", serverOrder(12, "H-12")}}));
        QTest::newRow("online") << false << true << orders << desk << parked
                                << "Ticket H-12 held — open Orders → Held to resume" << false;
        QTest::newRow("no orders right: the key") << false << true << registerOnly << desk << parked
                                                  << "Ticket H-12 held — press F4 to resume" << false;
        QTest::newRow("no orders right, handheld") << false << true << registerOnly << QSizeF(390, 844) << parked
                                                   << "Ticket H-12 held" << false;
        QTest::newRow("offline: local number") << true << true << orders << desk << FakeReply::json(500, QJsonObject{})
                                               << "Ticket H" << false;
        QTest::newRow("empty cart") << false << false << orders << desk << FakeReply::json(500, QJsonObject{})
                                    << "Cart is empty." << true;
        QTest::newRow("server refusal") << false << true << orders << desk
                                        << FakeReply::json(422, QJsonObject{{"message", "Table is closed."}})
                                        << "Table is closed." << true;
    }

    void parking()
    {
        QFETCH(bool, offline);
        QFETCH(bool, withLines);
        QFETCH(QStringList, rights);
        QFETCH(QSizeF, window);
        QFETCH(FakeReply, reply);
        QFETCH(QString, toast);
        QFETCH(bool, error);
        ShellRig s;
        signInWithMenu(s.rig, rights);
        if (offline)
            s.rig.goOffline();
        else
            s.rig.goOnline();
        PosShellState &shell = s.makeShell(window);
        if (withLines)
            threeNaan(s);
        s.rig.server.setReply("POST", parkPath, reply);
        shell.park();
        QTRY_COMPARE(s.toasts.toasts.size(), 1);
        const Toast shownToast = s.toasts.toasts.first();
        QCOMPARE(shownToast.error, error);
        QVERIFY2(shownToast.message.startsWith(toast), qPrintable(shownToast.message));
        if (toast == u"Ticket H-12 held")
            QCOMPARE(shownToast.message, toast);
        QCOMPARE(s.c().cart().isEmpty(), !error || !withLines);
    }

    void emptyCartAndBusyDoNothing()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        PosShellState &shell = s.makeShell();
        posWait(shell.onPay("cash"));
        posWait(shell.onPay("more"));
        QVERIFY(s.n->collects.isEmpty());
        QVERIFY(s.toasts.toasts.isEmpty());
        // Reached with an empty cart anyway, the controller's refusal is a toast.
        posWait(shell.submitCartPayment(PaymentSubmission::make("cash", 0.0)));
        QCOMPARE(s.toasts.errors(), QStringList{"Cart is empty."});
        QCOMPARE(s.rig.requestsTo("POST", ordersPath), 0);
    }

    void qrMethodTest()
    {
        ShellRig s;
        QJsonObject boot = menuBootstrap();
        boot.insert("payment_gateways", QJsonArray{QJsonObject{{"slug", "RazorQR"}, {"type", "dynamic_qr"}},
                                                   QJsonObject{{"slug", "cards"}, {"type", "card"}}});
        s.rig.storeServer(s.rig.server.url());
        s.rig.storeSession(s.rig.session(42, true));
        s.rig.answerMe(profileJson(registerKeys, true));
        s.rig.answerBootstrap(boot);
        s.rig.make(saleTimings());
        posWait(s.c().initialize());
        PosShellState &shell = s.makeShell();
        for (const char *qr : {"upi", " PhonePe ", "paytm", "razorqr"})
            QVERIFY2(shell.isQrMethod(QString::fromLatin1(qr)), qr);
        for (const char *other : {"cash", "card", "cards", "more", ""})
            QVERIFY2(!shell.isQrMethod(QString::fromLatin1(other)), other);
        QCOMPARE(PosShellState::splitTicketId(QJsonObject{{"id", 7.9}}), std::optional<qint64>(7));
        QCOMPARE(PosShellState::splitTicketId(QJsonObject{{"id", "12"}}), std::optional<qint64>(12));
        QCOMPARE(PosShellState::splitTicketId(QJsonObject{{"id", "x"}}), std::nullopt);
        QCOMPARE(PosShellState::splitTicketId(QJsonObject{}), std::nullopt);
    }
};

QTEST_MAIN(TestPosShellCheckout)
#include "tst_pos_shell_checkout.moc"
