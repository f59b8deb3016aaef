/*
 * Runs the actions a cashier can take on one order and follows each to its effects: the request
 * the server gets, the row, the toast and the paper. A test opens a sheet, starts a task and waits
 * for it with posWait. Dialogs are played by s.script, which returns answers set beforehand and
 * records what it was asked, so answers and server replies must be in place before the task that
 * needs them. Print work shows in two places: the loopback printer sees bytes, while s.printJobs
 * records receipts, kitchen tickets and hand prints. Local held tickets are written to the store
 * before the Held tab opens.
 */
#include <QtTest>

#include <QCoroSignal>

#include "orders_sheet_fixture.h"
#include "payments/payment_session_manager.h"
#include "screens/payment/pos_payment_qr_sheet_state.h"
#include "screens/admin/admin_order_detail_sheet.h"
#include "services/offline/local_held_order_store.h"
#include "services/offline/pending_order_store.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/usb_printer_config.h"
#include "support/loopback_printer.h"
#include "utils/formatting.h"

using namespace sheet_fixture;

namespace {

// Used both to set the reply and to look up the recorded requests, so the two cannot drift apart.
QByteArray statusPath(qint64 id)
{
    return orderPath(id, "/status");
}

// ESC p 0 with the pulse times: the drawer kick as it reaches the printer.
const QByteArray drawerKick("\x1b\x70\x00\x3c\x78", 5);

int drawerKicks(const LoopbackPrinter &printer)
{
    // Counts the kick inside jobs as well, so it does not matter whether the kick travels alone or
    // together with a printout.
    int kicks = 0;
    for (const QByteArray &job : printer.jobs())
        kicks += job.count(drawerKick);
    return kicks;
}

// The sheet takes the changed order from data.order. Some tests send "data" without it on purpose,
// to see that nothing is then taken as done.
QJsonObject updatedReply(const QJsonObject &order)
{
    return QJsonObject{{"data", QJsonObject{{"order", order}}}};
}

} // namespace

// The actions on one order, end to end: server requests on a loopback
// server, prints on a loopback printer, held tickets in SQLite.
class TestOrdersSheetActions : public QObject
{
    Q_OBJECT

private slots:
    void init() { PosApi::resetProcessStateForTesting(); }
    // The resolver is static and would stay set for the following tests. Qt Test runs this even
    // after a failed check, which a reset at the end of the test itself would miss.
    void cleanup() { PosChannelPrintPolicy::setResolver({}); }

    void advanceStepAndLabels_data();
    void advanceStepAndLabels();
    void acceptSendsStatusAndReplacesTheRow();
    void doneOnAnUnpaidOrderSaysSoFirst_data();
    void doneOnAnUnpaidOrderSaysSoFirst();
    void cancelSendsReasonAndRefund_data();
    void cancelSendsReasonAndRefund();
    void printReachesThePrinterAndSettlesTheQueue_data();
    void printReachesThePrinterAndSettlesTheQueue();
    void printAfterTheSheetClosedStillSettlesTheQueue();
    void printFailures();
    void secondStartIsRefusedWhileOneRuns_data();
    void secondStartIsRefusedWhileOneRuns();
    void serverOrderPaidInCash();
    void serverOrderPaidByUpiOpensTheQrSheet();
    void billThatMovedUnderTheSheetIsToldFirst_data();
    void billThatMovedUnderTheSheetIsToldFirst();
    void qrPaymentPrintsAfterTheListClosed_data();
    void qrPaymentPrintsAfterTheListClosed();
    void localTicketCollectedOffline();
    void localTicketPaidByUpiOnlineOpensTheQrSheet();
    void heldTicketCollectedReachesTheKitchenAndPrintsItsReceipt();
    void resumeOverAFullCartAsksFirst();
    void clearingTheOnlyHeldTicket();
    void detailsFallBackToAPlaceholderSummary();
    void labelAndDetailLine_data();
    void labelAndDetailLine();
};

void TestOrdersSheetActions::advanceStepAndLabels_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("next");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("label");
    // Cancelled is allowed too but is not a step forward, so the button offers confirmed.
    QTest::newRow("pending") << "pending" << QStringList{"confirmed", "cancelled"} << "confirmed" << "Accept";
    // Both ready and delivered are allowed; the step that follows preparing wins, and nothing is
    // skipped.
    QTest::newRow("preparing") << "preparing" << QStringList{"ready", "delivered"} << "ready" << "Ready";
    QTest::newRow("ready") << "ready" << QStringList{"delivered"} << "delivered" << "Done";
    // The step after preparing is ready. The server does not allow it here, so no button is
    // offered, not even for the delivered it does allow.
    QTest::newRow("step not allowed") << "preparing" << QStringList{"delivered"} << "" << "";
    // Here the status is compared exactly, unlike the cancelled filter of the list, which ignores
    // case.
    QTest::newRow("capitals are not looked up") << "Preparing" << QStringList{"ready"} << "" << "";
}

void TestOrdersSheetActions::advanceStepAndLabels()
{
    QFETCH(QString, status);
    QFETCH(QStringList, next);
    QFETCH(QString, step);
    QFETCH(QString, label);
    const QJsonObject o = order(1, status, {{"next_statuses", QJsonArray::fromStringList(next)}});
    // "No step" becomes an empty string, which is how the table writes it.
    QCOMPARE(PosOrdersSheetState::nextAdvanceOf(o).value_or(QString()), step);
    if (!step.isEmpty())
        QCOMPARE(PosOrdersSheetState::advanceLabelOf(step), label);
}

void TestOrdersSheetActions::acceptSendsStatusAndReplacesTheRow()
{
    SheetRig s;
    const QJsonObject pending = order(7, "pending", {{"next_statuses", QJsonArray{"confirmed"}}});
    s.answer(FakeReply::json(200, page({pending, order(8)})));
    PosOrdersSheetState &state = s.open("orders");
    QCOMPARE(state.nextAdvance(pending.toVariantMap()), QStringLiteral("confirmed"));
    // The row is later replaced by the order in this reply, so its status has to be the new one.
    s.rig.server.setReply("PATCH", statusPath(7), FakeReply::json(200, updatedReply(order(7, "confirmed"))));

    const int loads = s.recentRequests().size();
    posWait(state.setStatusTask(pending, "confirmed"));
    // The whole body is compared: a plain status change sends nothing besides the status.
    QCOMPARE(s.rig.server.requestsTo("PATCH", statusPath(7)).first().jsonBody(), (QJsonObject{{"status", "confirmed"}}));
    QCOMPARE(state.rows().first().value("status").toString(), QStringLiteral("confirmed"));
    QCOMPARE(s.recentRequests().size(), loads); // replaced in place, not reloaded
    QCOMPARE(s.toasts.message(), QStringLiteral("Order updated"));

    // A reply without the order changes nothing and says nothing.
    s.rig.server.setReply("PATCH", statusPath(8), FakeReply::json(200, QJsonObject{{"data", QJsonObject{}}}));
    // Puts a known text on the toast, so that an action that says nothing can be told from one
    // that repeats a message.
    PosToastHost::instance()->show("before");
    posWait(state.setStatusTask(order(8), "confirmed"));
    // The row keeps its old status, since there was no order in the reply to replace it with.
    QCOMPARE(state.rows().last().value("status").toString(), QStringLiteral("pending"));
    QCOMPARE(s.toasts.message(), QStringLiteral("before"));
}

void TestOrdersSheetActions::doneOnAnUnpaidOrderSaysSoFirst_data()
{
    QTest::addColumn<QJsonObject>("money");
    QTest::addColumn<double>("owed"); // negative: not asked
    // The amount due is given, so it is named as it stands.
    QTest::newRow("unpaid") << QJsonObject{{"payment_status", "unpaid"}, {"total", 23.7}, {"amount_due", 23.7}}
                            << 23.7;
    // Without an amount due it is worked out from the other two: 30 - 12.5 = 17.5.
    QTest::newRow("part paid, no amount due given")
        << QJsonObject{{"payment_status", "partial"}, {"total", 30}, {"amount_paid", 12.5}} << 17.5;
    // The negative amount tells the test that no question may come.
    QTest::newRow("paid") << QJsonObject{{"payment_status", "paid"}, {"total", 9}, {"amount_due", 0}} << -1.0;
}

// Done on an order still owing asks first, naming what is due; No keeps it
// where it is. A paid order goes at once.
void TestOrdersSheetActions::doneOnAnUnpaidOrderSaysSoFirst()
{
    QFETCH(QJsonObject, money);
    QFETCH(double, owed);
    SheetRig s;
    QJsonObject extra = money;
    extra.insert("next_statuses", QJsonArray{"delivered"});
    // The token gives the order the name "Token 12" that the question begins with.
    extra.insert("token", 12);
    const QJsonObject ready = order(7, "ready", extra);
    s.answer(FakeReply::json(200, page({ready})));
    PosOrdersSheetState &state = s.open("orders");
    QCOMPARE(state.nextAdvance(ready.toVariantMap()), QStringLiteral("delivered"));
    s.rig.server.setReply("PATCH", statusPath(7), FakeReply::json(200, updatedReply(order(7, "delivered", money))));

    // The answer is set to No for the paid row too. If that order asked at all, it would not be
    // sent and the check below would fail.
    s.script->confirmAnswer = false;
    posWait(state.setStatusTask(ready, "delivered"));
    if (owed < 0) {
        QVERIFY(s.script->confirms.isEmpty());
        QCOMPARE(s.rig.server.requestsTo("PATCH", statusPath(7)).size(), 1);
        return;
    }
    QCOMPARE(s.script->confirms.size(), 1);
    QCOMPARE(s.script->confirms.first().title, QStringLiteral("Hand over unpaid?"));
    // Formatted with the sheet's own currency, so the check does not depend on how the amount is
    // written.
    const QString due = formatMoney(state.currency(), owed);
    QVERIFY2(s.script->confirms.first().message.startsWith("Token 12 is unpaid: " + due + " is still due."),
             qPrintable(s.script->confirms.first().message));
    // After No, neither the server nor the row has changed.
    QVERIFY(s.rig.server.requestsTo("PATCH", statusPath(7)).isEmpty());
    QCOMPARE(state.rows().first().value("status").toString(), QStringLiteral("ready"));

    // The same order is tried again with Yes, which shows that the refusal left nothing locked.
    s.script->confirmAnswer = true;
    posWait(state.setStatusTask(ready, "delivered"));
    QCOMPARE(s.rig.server.requestsTo("PATCH", statusPath(7)).first().jsonBody(), (QJsonObject{{"status", "delivered"}}));
    QCOMPARE(state.rows().first().value("status").toString(), QStringLiteral("delivered"));
}

void TestOrdersSheetActions::cancelSendsReasonAndRefund_data()
{
    QTest::addColumn<QString>("paymentStatus");
    QTest::addColumn<bool>("refund");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("amountAsked");
    QTest::addColumn<QString>("toast");

    // The refund flag, the reason and the note go in one request with the status, so the server
    // can handle them together.
    QTest::newRow("paid, refund, wrong order")
        << "paid" << true << "wrong_order" << "Guest changed mind"
        << QJsonObject{{"status", "cancelled"}, {"refund", true}, {"cancel_reason", "wrong_order"}, {"cancel_note", "Guest changed mind"}}
        << QStringLiteral("₹90.50") << "Order cancelled and marked refunded";
    // An unpaid order has nothing to give back: the dialog gets no amount, shown as "-", and the
    // body carries no refund key.
    QTest::newRow("unpaid plain cancel") << "unpaid" << false << "" << ""
                                         << QJsonObject{{"status", "cancelled"}} << "-" << "Order cancelled";
}

void TestOrdersSheetActions::cancelSendsReasonAndRefund()
{
    QFETCH(QString, paymentStatus);
    QFETCH(bool, refund);
    QFETCH(QString, reason);
    QFETCH(QString, note);
    QFETCH(QJsonObject, body);
    QFETCH(QString, amountAsked);
    QFETCH(QString, toast);

    SheetRig s;
    const QJsonObject o = order(9, "confirmed", {{"payment_status", paymentStatus}, {"total", 90.5}});
    s.answer(FakeReply::json(200, page({o})));
    PosOrdersSheetState &state = s.open("orders");
    // The register counts the open ticket as held until it is cancelled.
    s.rig.server.setReply("GET", "/api/v1/pos/open-orders", FakeReply::json(200, page({o})));
    posWait(s.controller().refreshHeldOrderCount());
    // The count has to be 1 first, or the 0 at the end would prove nothing.
    QTRY_COMPARE(s.controller().heldOrderCount(), 1);
    // Changed before the cancel, so a count that is asked for afterwards finds the ticket gone.
    s.rig.server.setReply("GET", "/api/v1/pos/open-orders", FakeReply::json(200, page({})));
    s.rig.server.setReply("PATCH", statusPath(9), FakeReply::json(200, updatedReply(order(9, "cancelled"))));
    PosCancelOrderResult answer;
    answer.choice = refund ? PosCancelOrderChoice::cancelAndRefund : PosCancelOrderChoice::cancel;
    // Reason and note stay unset when the table leaves them empty. The body is compared as a
    // whole, so they must then be missing from it, not sent as empty strings.
    if (!reason.isEmpty())
        answer.reasonCode = reason;
    if (!note.isEmpty())
        answer.note = note;
    s.script->cancelAnswer = answer;

    posWait(state.confirmCancelTask(o));
    QCOMPARE(s.script->cancelAsks.size(), 1);
    // The dialog is told whether the order is paid and, if so, how much was paid.
    QCOMPARE(s.script->cancelAsks.first().first, paymentStatus == u"paid");
    QCOMPARE(s.script->cancelAsks.first().second.value_or("-"), amountAsked);
    QCOMPARE(s.rig.server.requestsTo("PATCH", statusPath(9)).first().jsonBody(), body);
    // It stays on the Orders tab with its new status until the next load.
    QCOMPARE(s.shownIds(), QList<qint64>{9});
    // The status comes from the reply of the server. The filter that hides cancelled orders runs
    // on a load, not on this replacement.
    QCOMPARE(state.rows().first().value("status").toString(), QStringLiteral("cancelled"));
    QCOMPARE(s.toasts.message(), toast);
    // The register counts again on its own after the cancel, so the new number may come a little
    // after the task has ended.
    QTRY_COMPARE(s.controller().heldOrderCount(), 0);
}

void TestOrdersSheetActions::printReachesThePrinterAndSettlesTheQueue_data()
{
    QTest::addColumn<bool>("kot");
    QTest::newRow("kot") << true;
    QTest::newRow("receipt") << false;
}

void TestOrdersSheetActions::printReachesThePrinterAndSettlesTheQueue()
{
    QFETCH(bool, kot);
    SheetRig s;
    // Sets both flags of the policy; cleanup() takes the resolver away again.
    PosChannelPrintPolicy::setResolver([]() { return std::optional(PosChannelPrintPolicy{true, true}); });
    LoopbackPrinter printer;
    // The port is picked at run time, so the configuration is saved here, before anything prints.
    UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
    // The path carries the order number, 1004 for id 4, and not the id. Matching by prefix accepts
    // whatever follows it in the request.
    s.rig.server.setReply("GET", "/api/v1/pos/orders/1004/kot",
                          FakeReply::json(200, QJsonObject{{"slips", QJsonArray{textPrintObject("kot", "KITCHEN 1x Naan")}}}),
                          FakePosServer::Match::Prefix);
    s.rig.server.setReply("GET", "/api/v1/pos/orders/1004/receipt",
                          FakeReply::json(200, textPrintObject("receipt", "Thank you 1004")), FakePosServer::Match::Prefix);
    PosOrdersSheetState &state = s.open("orders");
    const QJsonObject o = order(4, "ready");

    // A double tap: the second start is refused while the first runs.
    QCoro::Task<void> first = kot ? state.printKotTask(o) : state.printOrderTask(o);
    // A QCoro task runs at once up to its first wait, so the first print is already under way when
    // this one starts.
    QCoro::Task<void> second = kot ? state.printKotTask(o) : state.printOrderTask(o);
    // The refused start is awaited first; it has to end by itself without waiting for the other.
    posWait(std::move(second));
    posWait(std::move(first));
    // The bytes come in over a socket, so the job may be seen a little after the task has ended.
    QTRY_COMPARE(printer.jobs().size(), 1);
    QVERIFY(printer.jobs().first().contains(kot ? "KITCHEN 1x Naan" : "Thank you 1004"));
    // One entry in spite of two taps. It tells the print queue that this paper is already out.
    QCOMPARE(s.printJobs.handPrinted, QStringList{kot ? QStringLiteral("kot 1004") : QStringLiteral("receipt 1004")});
    QCOMPARE(s.toasts.message(), kot ? QStringLiteral("KOT printed for 1004") : QStringLiteral("Printed 1004"));
    // The running mark has to go when the print ends, or the button would stay blocked.
    QVERIFY(state.runningActions().isEmpty());
}

void TestOrdersSheetActions::printAfterTheSheetClosedStillSettlesTheQueue()
{
    SheetRig s;
    LoopbackPrinter printer;
    UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
    // The delay keeps the fetch open while the sheet is closed below.
    s.rig.server.setReply("GET", "/api/v1/pos/orders/1004/kot",
                          FakeReply::json(200, QJsonObject{{"slips", QJsonArray{textPrintObject("kot", "KITCHEN")}}}).delayed(200),
                          FakePosServer::Match::Prefix);
    PosOrdersSheetState &state = s.open("orders");
    PosToastHost::instance()->show("before");
    QCoro::Task<void> printing = state.printKotTask(order(4, "ready"));
    // Closing the sheet does not cancel the print: the task goes on without it.
    state.dispose();
    posWait(std::move(printing));
    QTRY_COMPARE(printer.jobs().size(), 1);
    // The queue is still told about the print, although the sheet that started it is gone.
    QCOMPARE(s.printJobs.handPrinted, QStringList{"kot 1004"});
    // A closed sheet shows no toast, so the earlier text is still there.
    QCOMPARE(s.toasts.message(), QStringLiteral("before"));
}

void TestOrdersSheetActions::printFailures()
{
    SheetRig s;
    LoopbackPrinter printer;
    UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
    s.rig.server.setReply("GET", "/api/v1/pos/orders/1005/kot",
                          FakeReply::json(404, QJsonObject{{"message", "Not found"}}), FakePosServer::Match::Prefix);
    PosOrdersSheetState &state = s.open("orders");

    posWait(state.printKotTask(order(5, "ready")));
    // The cashier reads which order is meant, not the plain "Not found" of the server.
    QCOMPARE(s.toasts.message(), QStringLiteral("Order 1005 not found"));
    QVERIFY(s.toasts.isError());

    QJsonObject unnumbered = order(6, "ready");
    // The print paths are built from the order number, so without one there is nothing to ask for,
    // even though the order has an id.
    unnumbered.remove("order_number");
    posWait(state.printKotTask(unnumbered));
    QCOMPARE(s.toasts.message(), QStringLiteral("Order number missing"));

    PosToastHost::instance()->show("before");
    const int requests = s.rig.server.requestCount();
    // A cancelled order is refused silently, again whatever the case of its status.
    posWait(state.printOrderTask(order(7, "Cancelled")));
    QCOMPARE(s.toasts.message(), QStringLiteral("before"));
    // This covers the three attempts of the test together: no connection was opened to the
    // printer.
    QCOMPARE(printer.connections(), 0);
    QVERIFY(s.printJobs.handPrinted.isEmpty());
    Q_UNUSED(requests);
}

void TestOrdersSheetActions::secondStartIsRefusedWhileOneRuns_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("status change") << "status";
    QTest::newRow("collect") << "collect";
}

void TestOrdersSheetActions::secondStartIsRefusedWhileOneRuns()
{
    QFETCH(QString, action);
    SheetRig s;
    s.rig.goOnline();
    const QJsonObject o = order(15, "pending", {{"next_statuses", QJsonArray{"confirmed"}}, {"total", 10}});
    PosOrdersSheetState &state = s.open("orders");
    // Both replies are held back for 300 ms, so the first action is still running when the second
    // one starts.
    s.rig.server.setReply("PATCH", statusPath(15), FakeReply::json(200, updatedReply(order(15, "confirmed"))).delayed(300));
    s.rig.server.setReply("POST", orderPath(15, "/pay"),
                          FakeReply::json(200, updatedReply(order(15, "pending", {{"payment_status", "paid"}}))).delayed(300));
    s.script->collectAnswer = PaymentSubmission::make("card");
    // Starts the action named by the data row, so both kinds go through the same checks.
    const auto start = [&]() {
        return action == u"status" ? state.setStatusTask(o, "confirmed") : state.collectPaymentTask(o);
    };
    QCoro::Task<void> first = start();
    QCoro::Task<void> second = start();
    // The second start ends at once as refused; a request of its own would show in the count
    // below.
    posWait(std::move(second));
    posWait(std::move(first));
    const QByteArray method = action == u"status" ? "PATCH" : "POST";
    const QByteArray path = action == u"status" ? statusPath(15) : orderPath(15, "/pay");
    // A second payment request here would mean charging the guest twice.
    QCOMPARE(s.rig.server.requestsTo(method, path).size(), 1);
    QVERIFY(state.runningActions().isEmpty());
    // Once it has ended, the same action may run again.
    posWait(start());
    // The lock ends with the action and does not hold the order for good.
    QCOMPARE(s.rig.server.requestsTo(method, path).size(), 2);
}

// Cash taken from Orders counts in this register's shift (its terminal and
// shift go with the payment), opens the drawer at once and prints the receipt;
// an order the kitchen already has gets no second kitchen ticket.
void TestOrdersSheetActions::serverOrderPaidInCash()
{
    SheetRig s;
    s.rig.goOnline();
    LoopbackPrinter printer;
    UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
    PosTerminalInfo till;
    till.id = 5;
    till.code = QStringLiteral("FRONT");
    // The terminal has to be chosen before paying, since its id goes along with the payment.
    posWait(s.controller().selectTerminal(till));
    // The amount due is given as text here, a form the sheet has to accept as well.
    const QJsonObject o = order(12, "ready", {{"token", 7}, {"amount_due", "45.50"}, {"can_collect_payment", true}});
    s.answer(FakeReply::json(200, page({o})));
    PosOrdersSheetState &state = s.open("orders");
    s.rig.server.setReply("POST", orderPath(12, "/pay"),
                          FakeReply::json(200, updatedReply(order(12, "ready", {{"payment_status", "paid"}}))));
    // Cash handed over is 50 for a bill of 45.50.
    s.script->collectAnswer = PaymentSubmission::make("cash", 50.0, 0.0);

    posWait(state.collectPaymentTask(o));
    QCOMPARE(s.script->collectAsks.size(), 1);
    QCOMPARE(s.script->collectAsks.first().orderLabel.value_or(""), QStringLiteral("Token 7"));
    QCOMPARE(s.script->collectAsks.first().currency, QStringLiteral("INR"));
    const QJsonObject sent = s.rig.server.requestsTo("POST", orderPath(12, "/pay")).first().jsonBody();
    // The body is compared as a whole. The third argument of the submission, 0, does not show up
    // in it, and the terminal and shift stand beside the payment, not inside it.
    QCOMPARE(sent, (QJsonObject{{"pos_register_payment", QJsonObject{{"method", "cash"}, {"cash_tendered", 50}}},
                                {"pos_terminal_id", 5},
                                {"shift_id", 77}}));
    // The order is noted as one this register handled itself.
    QVERIFY(s.controller().isSelfPlacedOrder(12));
    QCOMPARE(s.toasts.message(), QStringLiteral("Payment recorded for Token 7"));
    QVERIFY(s.script->qrAsks.isEmpty());
    // One kick and no more: the receipt that follows must not open the drawer a second time.
    QTRY_COMPARE(drawerKicks(printer), 1);
    QTRY_COMPARE(s.printJobs.receipts.size(), 1);
    QCOMPARE(s.printJobs.receipts.first().orderId, qint64(12));
    // The order is ready, so the kitchen has had its ticket.
    QVERIFY(s.printJobs.kots.isEmpty());

    // Offline, a server order is refused before any sheet opens.
    s.rig.goOffline();
    posWait(state.collectPaymentTask(o));
    // Still the one request from before, so the refusal came ahead of the payment sheet.
    QCOMPARE(s.script->collectAsks.size(), 1);
    QVERIFY(s.toasts.message().startsWith("Server held tickets need a network connection to settle."));
}

// Orders → Collect left open while the bill moved (a waiter's round, a part
// taken on another device): nothing is charged at the old figure; the
// cashier is told which round and the new amount, and the sheet opens again
// at it, as the cashier left it. Cash the server refuses as short of a bill
// that grew after the check is told the same way.
void TestOrdersSheetActions::billThatMovedUnderTheSheetIsToldFirst_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("roundAdded"); // else a part was taken elsewhere
    QTest::addColumn<bool>("grewAfterTheCheck");
    QTest::addColumn<bool>("goOn");
    // The bill moves before the check, so the check itself finds it and no payment is sent at the
    // old amount.
    QTest::newRow("card, round added") << "card" << true << false << true;
    QTest::newRow("other, part taken elsewhere") << "other" << false << false << true;
    // The check still sees the old bill and the first payment goes out. It is the server that
    // refuses it.
    QTest::newRow("cash refused as short") << "cash" << true << true << true;
    // The cashier turns back at the notice, and no payment has been sent.
    QTest::newRow("back: nothing charged") << "card" << true << false << false;
}

void TestOrdersSheetActions::billThatMovedUnderTheSheetIsToldFirst()
{
    QFETCH(QString, method);
    QFETCH(bool, roundAdded);
    QFETCH(bool, grewAfterTheCheck);
    QFETCH(bool, goOn);
    SheetRig s;
    s.rig.goOnline();
    // The round number of the items is how the notice knows that round 2 is new.
    const QJsonArray first{QJsonObject{{"name", "Soup"}, {"kot_round", 1}}};
    const QJsonArray both{QJsonObject{{"name", "Soup"}, {"kot_round", 1}}, QJsonObject{{"name", "Tea"}, {"kot_round", 2}}};
    const QJsonObject o = order(16, "ready", {{"total", 8.3}, {"amount_due", 8.3}, {"items", first}});
    // With a round added the bill grows from 8.30 to 16.00. With a part taken elsewhere the total
    // stays and the amount due falls: 8.30 - 4.00 = 4.30.
    const QJsonObject moved =
        roundAdded ? order(16, "ready", {{"total", 16.0}, {"amount_due", 16.0}, {"items", both}})
                   : order(16, "ready", {{"total", 8.3}, {"amount_due", 4.3}, {"amount_paid", 4.0},
                                         {"payment_status", "partial"}, {"items", first}});
    PosOrdersSheetState &state = s.open("orders");
    // The first read still finds the old bill when it grows after the check.
    int reads = 0;
    s.rig.server.setHandler("GET", orderPath(16), [&](const RecordedRequest &) {
        ++reads;
        // In the cash case the first read returns the old bill and later reads the new one, so the
        // bill grows between the check and the payment.
        return FakeReply::json(200, updatedReply(grewAfterTheCheck && reads == 1 ? o : moved));
    });
    int pays = 0;
    s.rig.server.setHandler("POST", orderPath(16, "/pay"), [&](const RecordedRequest &) {
        // Just the first payment is refused; the one after the notice goes through.
        if (++pays == 1 && grewAfterTheCheck)
            return FakeReply::json(422, QJsonObject{{"message", "The cash handed over is less than the amount due."}});
        return FakeReply::json(200, updatedReply(order(16, "ready", {{"payment_status", "paid"}})));
    });
    PaymentSheetChoice choice;
    choice.method = method;
    // Stands for what the cashier had picked in the sheet. It has to come back when the sheet
    // opens again.
    s.script->collectChoice = choice;
    // 10.00 covers the 8.30 the sheet showed but not the 16.00 now due, which is what makes the
    // cash short.
    s.script->collectAnswer = PaymentSubmission::make(method, method == u"cash" ? std::optional<double>(10.0) : std::nullopt);
    s.script->confirmAnswer = goOn;

    posWait(state.collectPaymentTask(o));
    // One notice per change: once the sheet has opened again at the new amount, the same change is
    // not reported again.
    QCOMPARE(s.script->confirms.size(), 1);
    const PosConfirmRequest &notice = s.script->confirms.first();
    QCOMPARE(notice.title, QStringLiteral("The bill changed"));
    QVERIFY2(notice.message.startsWith(roundAdded ? "Round 2 was added to order 1016" : "The amount due on order 1016 changed"),
             qPrintable(notice.message));
    QVERIFY(notice.message.contains(roundAdded ? "Amount due now: ₹16.00 (the sheet showed ₹8.30)."
                                               : "Amount due now: ₹4.30 (the sheet showed ₹8.30)."));
    // Going on opens the sheet a second time; going back leaves it at the first.
    QCOMPARE(s.script->collectAsks.size(), goOn ? 2 : 1);
    // Charged once, and never before the cashier saw the new amount.
    QCOMPARE(pays, goOn ? (grewAfterTheCheck ? 2 : 1) : (grewAfterTheCheck ? 1 : 0));
    if (!goOn)
        return;
    const CollectPaymentOrderRequest &again = s.script->collectAsks.at(1);
    // The second sheet gets the freshly read order, not the row the list was opened with.
    QCOMPARE(again.order.value("amount_due").toDouble(), roundAdded ? 16.0 : 4.3);
    QVERIFY(again.choice);
    // The method chosen before is carried over, so the cashier need not pick it again.
    QCOMPARE(again.choice->method, method);
    QVERIFY(!s.toasts.isError());
    QCOMPARE(s.toasts.message(), QStringLiteral("Payment recorded for 1016"));
}

void TestOrdersSheetActions::serverOrderPaidByUpiOpensTheQrSheet()
{
    SheetRig s;
    s.rig.goOnline();
    LoopbackPrinter printer;
    UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
    const QJsonObject o = order(13, "ready", {{"token", 8}, {"total", 20}});
    PosOrdersSheetState &state = s.open("orders");
    // A reply that carries a payment beside the order asks for the guest's scan; the order is not
    // yet paid.
    const QJsonObject payment{{"gateway", "phonepe"}, {"qr_payload", "upi://pay?am=20"}};
    s.rig.server.setReply("POST", orderPath(13, "/pay"),
                          FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"order", order(13, "ready")}, {"payment", payment}}}}));
    s.script->collectAnswer = PaymentSubmission::make("phonepe");

    posWait(state.collectPaymentTask(o));
    // No answer is set for the QR sheet, so it closes without a payment.
    QCOMPARE(s.script->qrAsks.size(), 1);
    QCOMPARE(s.script->qrAsks.first().order.id, qint64(13));
    QCOMPARE(s.script->qrAsks.first().serverUrl, s.rig.server.url());
    // Sending the payment request is not enough: without a paid result it is reported as not
    // completed, and as an error.
    QCOMPARE(s.toasts.message(), QStringLiteral("Payment not completed for Token 8"));
    QVERIFY(s.toasts.isError());
    QTest::qWait(100); // nothing may print: only time passes
    QCOMPARE(printer.connections(), 0); // no cash, no drawer

    // A reply without the order is a failure, not a payment.
    s.rig.server.setReply("POST", orderPath(13, "/pay"), FakeReply::json(200, QJsonObject{{"data", QJsonObject{}}}));
    posWait(state.collectPaymentTask(o));
    // The count stays at 1, so no QR sheet opened for an order that was not confirmed.
    QCOMPARE(s.script->qrAsks.size(), 1);
    QCOMPARE(s.toasts.message(), QStringLiteral("Pay response missing order payload."));
}

void TestOrdersSheetActions::qrPaymentPrintsAfterTheListClosed_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("kitchenTickets");
    // The kitchen has had a ready order already, so the payment brings just the receipt.
    QTest::newRow("ready order: receipt only") << QStringLiteral("ready") << 0;
    // A held ticket has not been to the kitchen yet, so paying sends it there too.
    QTest::newRow("held ticket: its kitchen ticket too") << QStringLiteral("held") << 1;
}

// The QR sheet marks the payment's receipt printed, so the background settle
// leaves it alone: the receipt must not hang on the list still being shown.
void TestOrdersSheetActions::qrPaymentPrintsAfterTheListClosed()
{
    QFETCH(QString, status);
    QFETCH(int, kitchenTickets);
    SheetRig s;
    s.rig.goOnline();
    const QJsonObject o = order(13, status, {{"token", 8}, {"total", 20}});
    s.rig.server.setReply("POST", orderPath(13, "/pay"),
                          FakeReply::json(200, updatedReply(order(13, status))));
    const QJsonObject qr{{"gateway", "phonepe"}, {"timeout_seconds", 300}, {"amount", 20},
                         {"qr", QJsonObject{{"upi_url", "upi://pay?pa=spice@upi&am=20.00"}}}};
    s.rig.server.setReply("GET", "/api/v1/pos/orders/13/payment/qr", FakeReply::json(200, QJsonObject{{"data", qr}}));
    // Reports unpaid at first, so the QR sheet keeps asking until the reply is changed below.
    s.rig.server.setReply("GET", "/api/v1/pos/orders/13/payment/status",
                          FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"paid", false}}}}));
    s.script->collectAnswer = PaymentSubmission::make("phonepe");

    // Declared before the QR sheet, which keeps a pointer to it, so it is destroyed after the
    // sheet.
    PaymentSessionManager sessions;
    std::unique_ptr<PosPaymentQrSheetState> qrSheet;
    // The other dialogs stay scripted; the QR sheet is replaced by its real state, since its
    // handling of the receipt is what is tested.
    PosOrdersSheetNeighbours neighbours = scripted(s.script);
    // The request is taken by value: a coroutine keeps its parameters across co_await, while a
    // reference could outlive what it points to.
    neighbours.paymentQr = [&](PosPaymentQrRequest request) -> QCoro::Task<std::optional<PosPaymentQrClose>> {
        PosPaymentQrSheetState::Services services;
        services.sessions = &sessions;
        services.displays = &s.rig.displays;
        // A short interval, so the changed payment status is noticed soon.
        services.pollInterval = std::chrono::milliseconds(20);
        qrSheet = std::make_unique<PosPaymentQrSheetState>(std::move(request), services);
        qrSheet->start();
        // Holds the collecting task here until the sheet has finished, as an open sheet would.
        co_await qCoro(qrSheet.get(), &PosPaymentQrSheetState::finished);
        co_return qrSheet->result();
    };
    PosOrdersSheetState &state = s.open("orders", QStringLiteral("today"), false, {}, neighbours);
    QCoro::Task<void> collecting = state.collectPaymentTask(o);
    // The list may not close before the QR payment has a session. Closing it earlier would test
    // another case.
    QTRY_VERIFY(qrSheet && qrSheet->paymentSessionId());

    state.dispose(); // the cashier locks the register while the guest scans
    // The payment arrives after the list has closed, and the next status request finds it.
    s.rig.server.setReply("GET", "/api/v1/pos/orders/13/payment/status",
                          FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"paid", true},
                                                                               {"order", order(13, "ready")}}}}));
    posWait(std::move(collecting));
    // The mark says the receipt is dealt with, so it has to go together with the actual receipt
    // checked next.
    QVERIFY(sessions.sessionForOrder(13)->receiptPrinted);
    QTRY_COMPARE(s.printJobs.receipts.size(), 1);
    QCOMPARE(s.printJobs.receipts.first().orderId, qint64(13));
    QVERIFY(s.printJobs.receipts.first().paid);
    // Whether a kitchen ticket is due goes by the status the order had when it was collected; the
    // paid reply says ready in both cases.
    QTRY_COMPARE(s.printJobs.kots.size(), kitchenTickets);
    if (kitchenTickets)
        QVERIFY(s.printJobs.kots.first().cashierCheckout);
}

void TestOrdersSheetActions::localTicketCollectedOffline()
{
    SheetRig s;
    s.rig.goOffline();
    s.rig.sync->configure(std::nullopt);
    LoopbackPrinter printer;
    UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
    const LocalHeldOrder ticket =
        posWait(LocalHeldOrderStore::create(9, {menuLine(s.controller(), 13)}, QStringLiteral("takeaway"), {}));
    PosOrdersSheetState &state = s.open("held");
    QCOMPARE(state.rows().size(), 1);
    // A local ticket goes to the cash sheet, with its own answer and record, not to the sheet that
    // server orders use.
    s.script->cashAnswer = PaymentSubmission::make("cash", 10.0);

    posWait(state.collectPaymentTask(state.rows().first()));
    QCOMPARE(s.script->cashAsks.size(), 1);
    QVERIFY(s.script->cashAsks.first().offline);
    // The payment is kept on the device as a pending order of branch 9, to be sent later.
    QCOMPARE(posWait(PendingOrderStore::getPendingCount(9)), qint64(1));
    // The number in the middle is not fixed, so just the "L" before it and the ending are checked.
    QVERIFY2(s.toasts.message().startsWith("Order L") && s.toasts.message().endsWith(" saved (offline)"),
             qPrintable(s.toasts.message()));
    // The drawer opens without a network too, since the cash is taken either way.
    QTRY_COMPARE(drawerKicks(printer), 1);
    Q_UNUSED(ticket);
}

// A held ticket paid from Orders goes to the kitchen now and gets its receipt,
// as when it is resumed and paid from the ticket.
void TestOrdersSheetActions::heldTicketCollectedReachesTheKitchenAndPrintsItsReceipt()
{
    SheetRig s;
    s.rig.goOnline();
    // The local ticket first has to become an order on the server, so the server must accept new
    // orders here.
    s.rig.server.serveIdempotentOrders(ordersPath);
    posWait(LocalHeldOrderStore::create(9, {menuLine(s.controller(), 13)}, QStringLiteral("takeaway"), {}));
    PosOrdersSheetState &state = s.open("held");
    s.script->cashAnswer = PaymentSubmission::make("cash", 10.0);

    posWait(state.collectPaymentTask(state.rows().first()));
    // The first 20 characters are exactly "Payment recorded for"; the order name after them is
    // left open.
    QCOMPARE(s.toasts.message().left(20), QStringLiteral("Payment recorded for"));
    QTRY_COMPARE(s.printJobs.kots.size(), 1);
    QVERIFY(s.printJobs.kots.first().cashierCheckout);
    QTRY_COMPARE(s.printJobs.receipts.size(), 1);
    // Both papers carry the same order id, so the ticket was placed once and not separately for
    // each print.
    QCOMPARE(s.printJobs.receipts.first().orderId, s.printJobs.kots.first().orderId);
}

void TestOrdersSheetActions::localTicketPaidByUpiOnlineOpensTheQrSheet()
{
    SheetRig s;
    s.rig.goOnline();
    s.rig.server.serveIdempotentOrders(ordersPath);
    posWait(LocalHeldOrderStore::create(9, {menuLine(s.controller(), 13)}, QStringLiteral("takeaway"), {}));
    PosOrdersSheetState &state = s.open("held");
    const QJsonObject local = state.rows().first();
    s.script->cashAnswer = PaymentSubmission::make("paytm");
    PosPaymentQrClose paid;
    // This is the order the QR sheet hands back when it closes as paid, and the toast takes its
    // name from it.
    paid.order = PlacedPosOrder::fromJson(QJsonObject{{"id", 1}, {"order_number", "A-1"}});
    s.script->qrAnswer = paid;

    posWait(state.collectPaymentTask(local));
    QCOMPARE(s.script->qrAsks.size(), 1);
    // The QR sheet gets the id the server gave, not that of the local ticket.
    QCOMPARE(s.script->qrAsks.first().order.id, qint64(1));
    QCOMPARE(s.toasts.message(), QStringLiteral("Payment received for A-1"));
}

void TestOrdersSheetActions::resumeOverAFullCartAsksFirst()
{
    SheetRig s;
    s.rig.goOffline();
    // The held ticket has item 11 and the cart gets item 13, so the first line of the cart shows
    // which of the two is loaded.
    posWait(LocalHeldOrderStore::create(9, {menuLine(s.controller(), 11, 7)}, QStringLiteral("takeaway"), {}));
    PosOrdersSheetState &state = s.open("held");
    const QJsonObject held = state.rows().first();

    s.controller().addToCart(menuLine(s.controller(), 13));
    s.script->confirmAnswer = false;
    QSignalSpy closes(&state, &PosOrdersSheetState::closeRequested);
    posWait(state.resumeTask(held));
    QCOMPARE(s.script->confirms.size(), 1);
    QCOMPARE(s.script->confirms.first().title, QStringLiteral("Replace current ticket?"));
    QVERIFY(s.script->confirms.first().destructive);
    // After No the cart is untouched and the sheet stays open.
    QCOMPARE(s.controller().cart().first().item.id, qint64(13));
    QCOMPARE(closes.count(), 0);

    s.script->confirmAnswer = true;
    posWait(state.resumeTask(held));
    QCOMPARE(s.controller().cart().first().item.id, qint64(11));
    // The sheet asks to be closed once, and only when the ticket has been loaded.
    QCOMPARE(closes.count(), 1);
    QVERIFY(s.toasts.message().startsWith("Loaded "));
    // The mark of the ticket being resumed is taken away at the end, so its row is no longer shown
    // as busy.
    QVERIFY(state.resumingKey().isEmpty());
    // The sheet recognises the loaded ticket by the row it had before.
    QVERIFY(state.isOnCart(held.toVariantMap()));
}

void TestOrdersSheetActions::clearingTheOnlyHeldTicket()
{
    SheetRig s;
    s.rig.goOffline();
    posWait(LocalHeldOrderStore::create(9, {menuLine(s.controller(), 13)}, QStringLiteral("takeaway"), {}));
    PosOrdersSheetState &state = s.open("held");
    QCOMPARE(state.heldCount(), 1);

    posWait(state.confirmClearHeldTask(state.rows().first()));
    QCOMPARE(s.script->confirms.first().title, QStringLiteral("Clear this held ticket?"));
    QCOMPARE(s.script->confirms.first().icon.value_or(""), QStringLiteral("delete"));
    // The last row goes and the badge with it, and the subtitle falls back to the text for no
    // tickets.
    QVERIFY(state.rows().isEmpty());
    QCOMPARE(state.heldCount(), 0);
    QCOMPARE(state.subtitle(), QStringLiteral("Parked drafts waiting to be resumed"));
    QCOMPARE(s.toasts.message(), QStringLiteral("Held ticket cleared"));
    // Checked in the store as well: a ticket gone just from the list would come back with the next
    // load.
    QVERIFY(posWait(LocalHeldOrderStore::listForBranch(9)).isEmpty());
}

void TestOrdersSheetActions::detailsFallBackToAPlaceholderSummary()
{
    SheetRig s;
    // The total is unreadable, the token is text with leading zeros and the table is an object.
    // The details have to open all the same.
    const QJsonObject strange = order(21, "ready", {{"total", "not a number"}, {"token", "0042"}, {"table", QJsonObject{{"name", "T4"}}}});
    s.answer(FakeReply::json(200, page({strange})));
    PosOrdersSheetState &state = s.open("orders");
    s.script->detailAnswer = order(21, "delivered");

    const std::optional<QJsonObject> latest = posWait(state.openOrderDetailsTask(strange));
    QCOMPARE(latest->value("status").toString(), QStringLiteral("delivered"));
    // What the detail sheet returns also replaces the row, so the list shows the status the
    // cashier has just seen.
    QCOMPARE(state.rows().first().value("status").toString(), QStringLiteral("delivered"));
    const AdminOrderSummary summary = s.script->detailSummaries.first();
    QCOMPARE(summary.id, qint64(21));
    QCOMPARE(summary.orderNumber, QStringLiteral("1021"));
    // No payment status is given for this order, and pending is what the summary falls back to.
    QCOMPARE(summary.paymentStatus, QStringLiteral("pending"));
    // The text "0042" is read as the number 42.
    QCOMPARE(summary.token, std::optional<qint64>(42));
    QCOMPARE(summary.tableName.value_or(""), QStringLiteral("T4"));
    // An amount that cannot be read becomes 0 and does not stop the summary.
    QCOMPARE(summary.total, 0.0);

    QJsonObject noId = strange;
    noId.remove("id");
    // Without an id there is nothing to look up: the result is empty and no detail sheet opens, so
    // the count below stays at 1.
    QVERIFY(!posWait(state.openOrderDetailsTask(noId)));
    QCOMPARE(s.script->detailSummaries.size(), 1);

}

void TestOrdersSheetActions::labelAndDetailLine_data()
{
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("detail");
    // The token comes before the number and the id as a name. The details are trimmed and joined
    // with dots.
    QTest::newRow("token, table, customer, 3 items")
        << QJsonObject{{"id", 1}, {"token", 12}, {"table_name", " T1 "}, {"customer_name", "Ravi"}, {"item_count", 3}}
        << "Token 12" << "T1 · Ravi · 3 items";
    // Without a token the trimmed order number is used. A count given as text is read as a number,
    // and 1 takes the singular.
    QTest::newRow("number, one item as text") << QJsonObject{{"id", 2}, {"order_number", " A-2 "}, {"item_count", "1"}}
                                              << "A-2" << "1 item";
    // With neither token nor number the id is the name. A count that is present but unreadable
    // shows as 0 items.
    QTest::newRow("id only, unreadable count") << QJsonObject{{"id", 3}, {"item_count", "many"}} << "#3" << "0 items";
    // A blank table name counts as none and there is no count at all, so there is no detail line,
    // unlike the "0 items" above.
    QTest::newRow("nothing to detail") << QJsonObject{{"id", 4}, {"table_name", "  "}} << "#4" << "-";
}

void TestOrdersSheetActions::labelAndDetailLine()
{
    QFETCH(QJsonObject, order);
    QFETCH(QString, label);
    QFETCH(QString, detail);
    QCOMPARE(PosOrdersSheetState::orderLabelOf(order), label);
    QCOMPARE(PosOrdersSheetState::orderDetailOf(order).value_or("-"), detail);
}

QTEST_MAIN(TestOrdersSheetActions)
#include "tst_orders_sheet_actions.moc"
