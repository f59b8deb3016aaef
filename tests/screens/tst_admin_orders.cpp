// The back office's orders list and order detail panel, offscreen, over the
// real controllers and the loopback server.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include "providers/pos_admin_controller.h"
#include "providers/pos_controller_fixture.h"
#include "screens/admin/admin_order_detail_sheet.h"
#include "screens/admin/admin_order_detail_state.h"
#include "screens/admin/admin_order_rules.h"
#include "screens/admin/admin_orders_state.h"
#include "screens/admin/admin_payment_history.h"
#include "screens/payment/sheet_await.h"
#include "support/scripted_print_queue.h"
#include "utils/formatting.h"
#include "widgets/status_change_timeline.h"

using namespace ctl_fixture;

namespace {

// Common prefix of the admin routes the tests script. The one route outside it, used for the
// failed load of order 9, is spelled out in full where it is needed.
const QByteArray admin = "/api/v1/pos/admin";

// Joins by plain concatenation, so the argument must bring its own leading slash: p("/orders/5")
// gives "/api/v1/pos/admin/orders/5".
QByteArray p(const char *path)
{
    return admin + path;
}

// The full set of rights. Dropping manage_orders from it, as the end of paymentChangeAndCheck
// does, takes away the workflow buttons and the payment check.
const QStringList manager{"access_pos", "view_orders", "manage_orders"};

// A minimal order as the server would send it. row(5, "ready") has the number "N5" and the total
// 10.5, and many expectations below are written against those defaults.
QJsonObject row(int id, const QString &status = QStringLiteral("pending"), QJsonObject extra = {})
{
    QJsonObject r{{"id", id}, {"order_number", QStringLiteral("N%1").arg(id)}, {"status", status}, {"total", 10.5}};
    // The extra keys go in last, and insert() replaces a key that is already there, so a caller
    // can override a default as well as add a field.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// One page of the list in the server's shape. The total is taken as given and not counted from the
// rows, so a reply can claim 25 orders over 3 pages while carrying a single row.
QJsonObject page(const QJsonArray &rows, int current, int last, int total)
{
    return QJsonObject{{"data", rows},
                       {"meta", QJsonObject{{"current_page", current}, {"last_page", last}, {"total", total}}}};
}

// The list answers draft searches with no drafts, so no search falls back to
// a plain list request of its own.
FakePosServer::Handler listing(std::function<QJsonObject(const RecordedRequest &)> pageFor)
{
    // Both conditions must hold for the empty draft answer. A list request that is merely filtered
    // on drafts carries no branch and still reaches pageFor, so a test can script it.
    return [pageFor](const RecordedRequest &request) {
        if (request.queryValue("status") == u"draft" && !request.queryValue("branch").isEmpty())
            return FakeReply::json(200, wrapped(page({}, 1, 1, 0)));
        return FakeReply::json(200, wrapped(pageFor(request)));
    };
}

// Bootstrap data with the given partners and one fixed gateway. That gateway matters to
// paymentChangeAndCheck, which expects its slug "phonepe" as the method offered when an order is
// marked paid.
QJsonObject bootstrapWithPartners(const QStringList &permissions, const QJsonArray &platforms)
{
    QJsonObject boot = bootstrapJson(permissions);
    boot.insert("marketplace_platforms", platforms);
    boot.insert("payment_gateways", QJsonArray{QJsonObject{{"slug", "phonepe"}, {"label", "PhonePe"}}});
    return boot;
}

// The plain list requests seen so far, in the order the server recorded them. The tests count
// these to prove how often the list was asked for, and take first() or last() to read the query
// that was sent.
QList<RecordedRequest> listRequests(const Rig &rig)
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &request : rig.server.requests()) {
        // The held-draft search carries the branch; the list itself does not.
        if (request.method == "GET" && request.path == p("/orders") && request.queryValue("branch").isEmpty())
            out << request;
    }
    return out;
}

// Text that does not parse gives an empty object and no error, so a slip in one of the JSON
// literals shows up later, as missing fields in the comparisons.
QJsonObject fromJsonText(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Records what the panel hands its neighbours.
struct DetailScript
{
    // What the panel said. Failures are stored with "error: " in front, so one string checks both
    // the wording and the styling.
    QStringList toasts;
    // Every print that was started, also one that then failed: the entry is written before the
    // fake printer throws.
    QStringList printed;
    // Prints reported back as completed by hand, written as kind, order number and order id, for
    // example "kot N5 5".
    QStringList handPrinted;
    // The answer the cancel dialog will give. Left empty, it stands for a dialog that was
    // dismissed.
    std::optional<PosCancelOrderResult> cancel;
    bool confirm = true;
    // The method picked when an order is marked paid. Empty means the question was dismissed, and
    // then no change may be sent.
    std::optional<QString> method;
    // One entry for each time the method question was asked, holding the choices offered. An empty
    // list therefore proves that the question never came up.
    QList<QStringList> methodOffers;
    // Runs inside the kitchen ticket print, after it is recorded and before it finishes. It lets a
    // test change the world in the middle of a print. The receipt print does not call it.
    std::function<void()> duringPrint;
    bool printFails = false;
};

// Neighbours that answer from the script instead of opening dialogs or printing. Each callback
// shares ownership of the script, so the test can change an answer between two calls on the same
// panel, and the script lives as long as the panel that uses it.
AdminOrderDetailState::Neighbours detailNeighbours(std::shared_ptr<DetailScript> s)
{
    AdminOrderDetailState::Neighbours n;
    // The order of steps counts: record, run the hook, then fail. That is why
    // printingMarksOnlyWhileShown sees four entries in printed after one good ticket, one receipt,
    // one failed ticket and one ticket whose panel closed midway.
    n.printKot = [s](QString number, PosSession) -> QCoro::Task<void> {
        s->printed << "kot " + number;
        if (s->duringPrint)
            s->duringPrint();
        if (s->printFails)
            throw PosStateError(QStringLiteral("No receipt printer selected."));
        co_return;
    };
    n.printReceipt = [s](QString number, PosSession) -> QCoro::Task<void> {
        s->printed << "receipt " + number;
        co_return;
    };
    n.completeHandPrinted = [s](PrintJobKind kind, QString number, qint64 id) {
        s->handPrinted << QStringLiteral("%1 %2 %3").arg(kind == PrintJobKind::kot ? "kot" : "receipt", number).arg(id);
    };
    n.toast = [s](QString message, bool error) { s->toasts << (error ? "error: " : "") + message; };
    n.cancelDialog = [s]() -> QCoro::Task<std::optional<PosCancelOrderResult>> { co_return s->cancel; };
    n.confirm = [s](PosConfirmRequest) -> QCoro::Task<bool> { co_return s->confirm; };
    n.markPaidMethod = [s](QStringList offers) -> QCoro::Task<std::optional<QString>> {
        s->methodOffers << offers;
        co_return s->method;
    };
    return n;
}

} // namespace

// The first group of tests calls the rule functions directly and needs no server. The later ones
// each build their own Rig, a signed-in register with a loopback server, so requests counted in
// one test cannot come from another. Each slot ending in _data fills the table for the test of the
// same name, which then runs once for each row.
class TestAdminOrders : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again before each data row. The reset is
    // made on the class and not on one controller, so what it clears would otherwise outlive the
    // controllers a test creates.
    void init() { PosAdminController::resetMenuCacheForTesting(); }

    void channels_data();
    void channels();
    void cardFactsHintAndNumber();
    void partnerLogosOnlyForSafeKeys_data();
    void partnerLogosOnlyForSafeKeys();
    void workflowByStatusAndRole_data();
    void workflowByStatusAndRole();
    void cancelledBannerWording();
    void paymentCheckAndMethodRules_data();
    void paymentCheckAndMethodRules();
    void attemptsFoldToTheLatest();
    void paymentLogRowsTilesAndClosing();
    void timelineRows();

    void searchDebounceEnterAndClear();
    void chipsSummaryPartnersAndPager();
    void autoRefreshSkipsAndDetailCloseReloadsOnce();

    void detailEndToEnd();
    void detailFieldsFallBackToTheSummary();
    void printingMarksOnlyWhileShown();
    void handPrintedKotSettlesTheQueuedFailure();
    void paymentChangeAndCheck();
    void heldTicketMoneyIsTakenAtTheRegister_data();
    void heldTicketMoneyIsTakenAtTheRegister();
    void laterOrderStaysOnShow();
    void temporaryControllerIsDisposedAlsoOnFailure();
};

// ---------------------------------------------------------------- card rules

void TestAdminOrders::channels_data()
{
    // The first two columns are the input and the other three the expected result. Several inputs
    // are padded or in odd case on purpose, as the rules have to trim and ignore case before they
    // match.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("logo");
    QTest::newRow("POS captain, padded") << " POS " << " Captain " << "POS - Captain" << "point_of_sale" << false;
    // Without a source, a channel that does not name the captain or waiter still counts as a
    // register sale. Only when both are empty does the order become a plain "Order".
    QTest::newRow("no source, other channel") << "" << "counter" << "POS" << "point_of_sale" << false;
    QTest::newRow("waiter app by source alone") << "captain" << "" << "POS - Captain" << "point_of_sale" << false;
    QTest::newRow("waiter source, padded") << " Waiter " << "" << "POS - Captain" << "point_of_sale" << false;
    QTest::newRow("nothing at all") << "" << "" << "Order" << "receipt" << false;
    QTest::newRow("kiosk") << "Kiosk" << "" << "Kiosk" << "tablet" << false;
    QTest::newRow("mobile app") << "mobile_app" << "" << "Mobile app" << "phone_iphone" << false;
    QTest::newRow("api") << "api" << "" << "API" << "hub" << false;
    QTest::newRow("web reads online") << "web" << "" << "Online" << "storefront" << false;
    // A known source decides alone; the meaningless channel "x" must not change the label.
    QTest::newRow("storefront") << "storefront" << "x" << "Online" << "storefront" << false;
    QTest::newRow("zomato") << "zomato" << "" << "Zomato" << "delivery_dining" << true;
    QTest::newRow("swiggy") << "SWIGGY" << "" << "Swiggy" << "delivery_dining" << true;
    // An unknown source is shown and not hidden: the underscore turns into a space and the first
    // letter into a capital. It gets the neutral receipt icon and no logo.
    QTest::newRow("unknown in title case") << "uber_eats" << "" << "Uber eats" << "receipt" << false;
}

void TestAdminOrders::channels()
{
    QFETCH(QString, source);
    QFETCH(QString, channel);
    QFETCH(QString, label);
    QFETCH(QString, icon);
    QFETCH(bool, logo);
    const admin_orders::ChannelInfo info = admin_orders::channelInfo(source, channel);
    QCOMPARE(info.label, label);
    QCOMPARE(info.icon, icon);
    // A name the kit has no drawing for leaves the avatar and the chip blank.
    QVERIFY2(QFile::exists(QStringLiteral(":/widgets/icons/%1.svg").arg(info.icon)), qPrintable(info.icon));
    // Only the presence of a logo is compared here. Its path is checked in cardFactsHintAndNumber.
    QCOMPARE(!info.logo.isEmpty(), logo);
}

void TestAdminOrders::cardFactsHintAndNumber()
{
    // The fields carry stray spaces, the number already has its "#", and the token is a JSON
    // number, so one card covers trimming, the doubled "#" and the conversion of the token to
    // text.
    AdminOrderSummary s = AdminOrderSummary::fromJson(fromJsonText(R"({
        "id":7,"order_number":"#A7","status":"pending","payment_status":"pending","payment_method":"stripe",
        "type":"pickup","source":"zomato","token":12,"customer_name":"  Ravi ","table_name":" T4 ",
        "payment_hint":" Ask for the UPI reference ","total":12.5,"created_at":"2026-03-05T14:07:00Z"})"));
    QVariantMap card = admin_orders::cardOf(s, "USD");
    QCOMPARE(card.value("title").toString(), QStringLiteral("#A7")); // no second "#"
    QCOMPARE(card.value("total").toString(), QStringLiteral("$12.50"));
    QCOMPARE(card.value("typeLabel").toString(), QStringLiteral("Pickup"));
    QCOMPARE(card.value("typeIcon").toString(), QStringLiteral("restaurant")); // only takeaway gets the bag
    QCOMPARE(card.value("token").toString(), QStringLiteral("12"));
    QVERIFY(card.value("channelLogo").toString().startsWith("qrc:/assets/images/integrations/zomato"));
    // The expected time goes through the same formatter, starting from UTC, so the comparison
    // holds in whatever time zone the test runs.
    const QString local = admin_orders::shortDateTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7), Qt::UTC));
    // The facts line keeps a fixed order: table, customer, payment method, time. The method
    // "stripe" is shown by its counter name, not by its slug.
    QCOMPARE(card.value("facts").toString(), QStringLiteral("Table T4 · Ravi · Card by QR · ") + local); // as the register and its slips name it
    QCOMPARE(card.value("hint").toString(), QStringLiteral("Ask for the UPI reference"));
    QCOMPARE(admin_orders::typeIcon("TAKEAWAY"), QStringLiteral("shopping_bag"));
    QCOMPARE(admin_orders::typeIcon("delivery"), QStringLiteral("delivery_dining"));

    // The hint text is still in the summary at this point. It disappears because the order now
    // counts as paid, and the capitals show that the status is matched without regard to case.
    s.paymentStatus = QStringLiteral("PAID");
    s.tableName.reset();
    // A name made of spaces counts as no name. With the table, method and time gone too, the facts
    // line must be empty, with no leftover separators.
    s.customerName = QStringLiteral("  ");
    s.paymentMethod.reset();
    s.createdAt.reset();
    card = admin_orders::cardOf(s, "USD");
    QVERIFY(card.value("hint").toString().isEmpty());
    QVERIFY(card.value("facts").toString().isEmpty());

    // An offline sale's token is no number, and the card still shows it.
    s = AdminOrderSummary::fromJson(fromJsonText(R"({"id":8,"token":"L7","source":"pos"})"));
    QCOMPARE(admin_orders::cardOf(s, "USD").value("token").toString(), QStringLiteral("L7"));
    // The eighth argument is the token. A summary built by hand must give the same trimmed token
    // on the card as one read from JSON.
    s = AdminOrderSummary::placeholder(std::nullopt, "8", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt, QStringLiteral(" L9 "), std::nullopt, std::nullopt);
    QCOMPARE(admin_orders::cardOf(s, "USD").value("token").toString(), QStringLiteral("L9"));
    QCOMPARE(admin_orders::numberTitle("1021"), QStringLiteral("#1021"));
}

void TestAdminOrders::partnerLogosOnlyForSafeKeys_data()
{
    // An empty path stands for no logo. The key has to have an accepted form and an asset must
    // exist for it as well: "magic-pin_2" passes the first condition and fails the second.
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("logo");
    QTest::newRow("built-in") << "zomato" << true;
    QTest::newRow("safe but no asset") << "magic-pin_2" << false;
    QTest::newRow("climbs out") << "../../secret" << false;
    // The key is matched exactly here. This differs from channelInfo(), which accepts "SWIGGY" and
    // still finds its logo.
    QTest::newRow("upper case") << "Zomato" << false;
    QTest::newRow("slash") << "zomato/x" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAdminOrders::partnerLogosOnlyForSafeKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, logo);
    QCOMPARE(!admin_orders::partnerLogoPath(key).isEmpty(), logo);
}

// ---------------------------------------------------------------- workflow

void TestAdminOrders::workflowByStatusAndRole_data()
{
    // The order is given as raw JSON because the rules read it in that form, including orders with
    // missing fields or fields of the wrong type.
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<bool>("manage");
    QTest::addColumn<bool>("busy");
    // kind index forward backward cancel reopen
    QTest::addColumn<QString>("expected");
    QTest::newRow("pending, manager") << QJsonObject{{"status", "pending"}} << true << false << "progress 0 confirmed - cancel -";
    // Without the manage right the progress stays visible, with the same kind and index. Only the
    // actions are gone.
    QTest::newRow("pending, staff") << QJsonObject{{"status", "pending"}} << false << false << "progress 0 - - - -";
    QTest::newRow("confirmed") << QJsonObject{{"status", "confirmed"}} << true << false << "progress 1 preparing pending cancel -";
    QTest::newRow("preparing") << QJsonObject{{"status", "preparing"}} << true << false << "progress 2 ready confirmed cancel -";
    QTest::newRow("ready") << QJsonObject{{"status", "ready"}} << true << false << "progress 3 delivered preparing cancel -";
    // The end of the path. Going back and cancelling are no longer offered, even to a manager.
    QTest::newRow("delivered") << QJsonObject{{"status", "delivered"}} << true << false << "delivered 4 - - - -";
    QTest::newRow("served at the table") << QJsonObject{{"status", "served"}} << true << false << "delivered 4 - - - -";
    // Without a status on the path the stepper stands at 0 but offers no step in either direction,
    // since there is no known neighbour to go to. Cancelling stays possible. The next two rows
    // hold the same rule for a draft and for a status outside the path.
    QTest::newRow("no status") << QJsonObject{} << true << false << "progress 0 - - cancel -";
    QTest::newRow("draft") << QJsonObject{{"status", "draft"}} << true << false << "progress 0 - - cancel -";
    QTest::newRow("off the path") << QJsonObject{{"status", "completed"}} << true << false << "progress 0 - - cancel -";
    // An index of -1 means that no step of the path is lit. Abandoned and cancelled orders share
    // it.
    QTest::newRow("abandoned") << QJsonObject{{"status", "abandoned"}} << true << false << "abandoned -1 - - - -";
    QTest::newRow("cancelled, reopenable") << QJsonObject{{"status", "cancelled"}, {"can_reopen", true}} << true << false
                                           << "cancelled -1 - - - reopen";
    // While an action is running the reopen button goes away, although the server allows reopening
    // and the user may manage orders.
    QTest::newRow("cancelled, busy") << QJsonObject{{"status", "cancelled"}, {"can_reopen", true}} << true << true
                                     << "cancelled -1 - - - -";
    // Only a real JSON true allows reopening. The text "true" does not count.
    QTest::newRow("cancelled, can_reopen as text") << QJsonObject{{"status", "cancelled"}, {"can_reopen", "true"}}
                                                   << true << false << "cancelled -1 - - - -";
    QTest::newRow("cancelled, staff") << QJsonObject{{"status", "cancelled"}, {"can_reopen", true}} << false << false
                                      << "cancelled -1 - - - -";
}

void TestAdminOrders::workflowByStatusAndRole()
{
    QFETCH(QJsonObject, order);
    QFETCH(bool, manage);
    QFETCH(bool, busy);
    QFETCH(QString, expected);
    const admin_orders::Workflow w = admin_orders::workflowOf(order, manage, busy);
    // The workflow is flattened to one line so that a failure shows all of it at once. A missing
    // step or button is written as "-": a pending order for a manager gives "progress 0 confirmed
    // - cancel -".
    const QString got = QStringList{w.kind, QString::number(w.index), w.forward ? w.forward->target : "-",
                                    w.backward ? w.backward->target : "-", w.showCancel ? "cancel" : "-",
                                    w.showReopen ? "reopen" : "-"}
                            .join(' ');
    QCOMPARE(got, expected);
    // The stepper turns compact below a width of 420, so 419 is the last compact width and 420 the
    // first full one.
    QVERIFY(admin_orders::compactStepper(419));
    QVERIFY(!admin_orders::compactStepper(420));
}

void TestAdminOrders::cancelledBannerWording()
{
    // The reason label is blank on purpose. The rules must treat it as missing and find their own
    // wording for the known code item_unavailable.
    admin_orders::Workflow w = admin_orders::workflowOf(
        QJsonObject{{"status", "cancelled"}, {"payment_status", "Refunded"}, {"can_reopen", true},
                    {"cancel_reason", "item_unavailable"}, {"cancel_reason_label", "  "}, {"cancel_note", " Out of paneer "}},
        true, false);
    QCOMPARE(w.message, QStringLiteral("This order was cancelled and marked refunded."));
    QCOMPARE(w.detail, QStringLiteral("Reason: Item unavailable"));
    QCOMPARE(w.note, QStringLiteral("Out of paneer"));
    QVERIFY(w.showReopen);
    // Refunded and not to be reopened: the banner says why there is no Reopen.
    w = admin_orders::workflowOf(QJsonObject{{"status", "cancelled"}, {"payment_status", "refunded"}}, true, false);
    QCOMPARE(w.message, QStringLiteral("This order was cancelled and refunded. A refunded order cannot be reopened."));
    QVERIFY(!w.showReopen);
    // A reason code that the rules do not know, sent without a label, is shown as it stands, so
    // the cashier still sees something. The message is the plain "closed" one because the order is
    // neither refunded nor reopenable.
    w = admin_orders::workflowOf(QJsonObject{{"status", "cancelled"}, {"cancel_reason", "spilled_tea"}}, true, false);
    QCOMPARE(w.message, QStringLiteral("This order is closed. No further updates can be made."));
    QCOMPARE(w.detail, QStringLiteral("Reason: spilled_tea"));
    w = admin_orders::workflowOf(QJsonObject{{"status", "cancelled"}, {"can_reopen", true}}, true, false);
    QCOMPARE(w.message, QStringLiteral("This order was cancelled. You can reopen it if that was a mistake."));
    QVERIFY(w.detail.isEmpty());
    // From ready the step back is preparing, and the map given to the view has to carry the
    // finished button text, not just the target.
    QCOMPARE(admin_orders::workflowMap(admin_orders::workflowOf(QJsonObject{{"status", "ready"}}, true, false))
                 .value("backwardLabel")
                 .toString(),
             QStringLiteral("Go back to Preparing"));
}

void TestAdminOrders::paymentCheckAndMethodRules_data()
{
    // The check is offered for a PhonePe or Paytm payment that is still open: pending, partial or
    // timed out. The rows below show what rules it out, such as a paid or failed payment, or cash.
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<bool>("check");
    QTest::newRow("timed out PhonePe") << QJsonObject{{"payment_status", "timed_out"}, {"payment_method", "PhonePe"}} << true;
    QTest::newRow("partial Paytm") << QJsonObject{{"payment_status", "partial"}, {"payment_method", "paytm"}} << true;
    // The order's own status comes first. The payment is still pending, but a cancelled order is
    // not checked any more.
    QTest::newRow("cancelled") << QJsonObject{{"payment_status", "pending"}, {"payment_method", "phonepe"}, {"status", "cancelled"}} << false;
    QTest::newRow("failed") << QJsonObject{{"payment_status", "failed"}, {"payment_method", "phonepe"}} << false;
    QTest::newRow("paid") << QJsonObject{{"payment_status", "paid"}, {"payment_method", "phonepe"}} << false;
    QTest::newRow("cash") << QJsonObject{{"payment_status", "pending"}, {"payment_method", "cash"}} << false;
    // There is no payment_method on this order, so the gateway has to be found among the attempts.
    // The stray number 1 in the list must be skipped, and "PAYTM" must match in capitals.
    QTest::newRow("an attempt through paytm")
        << QJsonObject{{"payment_status", "pending"}, {"payment_attempts", QJsonArray{1, QJsonObject{{"method", "PAYTM"}}}}} << true;
}

void TestAdminOrders::paymentCheckAndMethodRules()
{
    QFETCH(QJsonObject, order);
    QFETCH(bool, check);
    QCOMPARE(admin_orders::canCheckPayment(order), check);
    // The method is asked for only when an unpaid order is being marked paid and its recorded
    // method leaves open how the money came in. The next three lines each break one of these
    // conditions.
    QVERIFY(admin_orders::asksForMethod(QJsonObject{{"payment_method", "upi"}}, "paid"));
    QVERIFY(!admin_orders::asksForMethod(QJsonObject{{"payment_method", "Card"}}, "paid"));
    QVERIFY(!admin_orders::asksForMethod(QJsonObject{{"payment_method", "upi"}, {"payment_status", "paid"}}, "paid"));
    QVERIFY(!admin_orders::asksForMethod(QJsonObject{{"payment_method", "upi"}}, "refunded"));
    // A status the drop-down has no entry for is shown as pending, so that there is always a valid
    // selection.
    QCOMPARE(admin_orders::paymentDropDownValue(QJsonObject{{"payment_status", "weird"}}), QStringLiteral("pending"));
    QCOMPARE(admin_orders::paymentStatusLabel("timed_out"), QStringLiteral("Payment timed out"));
}

// ---------------------------------------------------------------- payment log

void TestAdminOrders::attemptsFoldToTheLatest()
{
    // All five attempts share the method and the amount, so only status and reason tell them
    // apart. The first, third and fourth are the same failure once case and spaces are ignored,
    // made at 10:00, 12:00 and 11:00. The held one and the timeout stand alone, which leaves
    // three.
    const QList<QJsonObject> attempts{
        fromJsonText(R"({"status":"failed","method":"upi","amount":5,"failure_reason":"Declined","created_at":"2026-03-05T10:00:00Z"})"),
        fromJsonText(R"({"status":"held","method":"upi","amount":5})"),
        fromJsonText(R"({"status":"FAILED","method":"UPI","amount":5,"failure_reason":"  declined ","created_at":"2026-03-05T12:00:00Z"})"),
        fromJsonText(R"({"status":"failed","method":"upi","amount":5,"failure_reason":"DECLINED","created_at":"2026-03-05T11:00:00Z"})"),
        fromJsonText(R"({"status":"failed","method":"upi","amount":5,"failure_reason":"Timeout"})"),
    };
    const QList<QJsonObject> kept = admin_payment_history::latestPaymentAttempts(attempts);
    QCOMPARE(kept.size(), 3);
    // The latest time wins, not the last position: 11:00 comes after 12:00 in the list and must
    // still lose. The winner takes the place where its group first appeared, so the order of the
    // groups does not shift.
    QCOMPARE(kept.at(0).value("created_at").toString(), QStringLiteral("2026-03-05T12:00:00Z")); // latest, first place
    QCOMPARE(kept.at(1).value("status").toString(), QStringLiteral("held"));
    QCOMPARE(kept.at(2).value("failure_reason").toString(), QStringLiteral("Timeout"));
}

void TestAdminOrders::paymentLogRowsTilesAndClosing()
{
    // A total of 100 with 30 paid in cash. The text "not a map" among the payments must be passed
    // over, so three payments and one failed attempt make four rows.
    QVariantMap log = admin_payment_history::sectionOf(fromJsonText(R"({
        "total":100,"payment_status":"partial",
        "payments":[{"method":"cash","amount":30,"cash_tendered":50,"change_given":20,"created_at":"2026-03-05T10:00:00Z"},
                    {"method":"refund","amount":5,"created_at":"2026-03-05T11:00:00Z"},
                    {"method":"refund","amount":-4,"note":"  sorry  "},
                    "not a map"],
        "payment_attempts":[{"status":"failed","method":"phonepe","amount":70,"failure_reason":" Declined ","source":"pos_terminal"}]})"),
                                                       "USD");
    QVERIFY(log.value("showTiles").toBool());
    QCOMPARE(log.value("totalPaid").toString(), QStringLiteral("$30.00")); // refunds not subtracted
    // 100 less the 30 received. The two refunds leave this figure alone, just as they leave the
    // paid total alone.
    QCOMPARE(log.value("remaining").toString(), QStringLiteral("$70.00"));
    // Payments and attempts are merged into one list. The comparison below joins each row's look
    // and amount, which checks the order and the kind of each row together.
    const QVariantList rows = log.value("rows").toList();
    QStringList seen;
    for (const QVariant &r : rows)
        seen << r.toMap().value("look").toString() + " " + r.toMap().value("amount").toString();
    // Undated first (server order among them), then by time.
    QCOMPARE(seen, (QStringList{"refund $4.00", "failed $70.00", "received $30.00", QString("refund \u2212$5.00")}));
    QCOMPARE(rows.at(0).toMap().value("line").toString(), QStringLiteral("sorry"));
    // The source is a slug, and its underscore is shown as a space.
    QCOMPARE(rows.at(1).toMap().value("extra").toString(), QStringLiteral("Via pos terminal"));
    QCOMPARE(rows.at(1).toMap().value("line").toString(), QStringLiteral("Declined"));
    // The payment of 30 was handed over as 50 with 20 back. Both figures must be present for this
    // line, as the last case of this test shows.
    QCOMPARE(rows.at(2).toMap().value("extra").toString(), QStringLiteral("Tendered $50.00 · Change $20.00"));
    // Written as on a receipt ("05 Mar 2026 10:00 AM" in the local zone); undated rows show no time.
    QCOMPARE(rows.at(2).toMap().value("time").toString(),
             formatReceiptDatetime(QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC)));
    // Guards the comparison above: if the formatter returned an empty text, both sides would be
    // equal and prove nothing.
    QVERIFY(rows.at(2).toMap().value("time").toString().contains(QStringLiteral("2026")));
    QVERIFY(rows.at(0).toMap().value("time").toString().isEmpty());
    // The closing sentence is meant for orders without activity to list, so it stays empty as soon
    // as there are rows.
    QVERIFY(log.value("closing").toString().isEmpty());

    // Partial with nothing remaining: the Remaining tile reads Paid.
    log = admin_payment_history::sectionOf(QJsonObject{{"payment_status", "partial"}, {"remaining", 0}}, "USD");
    QVERIFY(log.value("showTiles").toBool());
    QCOMPARE(log.value("remaining").toString(), QStringLiteral("Paid"));

    // Paid without records, nothing at all, and status changes only.
    log = admin_payment_history::sectionOf(QJsonObject{{"payment_status", "paid"}, {"payment_method", "upi_qr"}, {"total", 5}}, "USD");
    // A total and a paid status alone do not bring up the tiles. Instead a sentence names the
    // method, with the slug "upi_qr" written as "Upi Qr".
    QVERIFY(!log.value("showTiles").toBool());
    QCOMPARE(log.value("closing").toString(), QStringLiteral("Paid via Upi Qr (no payment records)."));
    QCOMPARE(admin_payment_history::sectionOf({}, "USD").value("closing").toString(),
             QStringLiteral("No payment activity recorded yet."));
    log = admin_payment_history::sectionOf(
        QJsonObject{{"payment_status_logs", QJsonArray{QJsonObject{{"to_status", "timed_out"}}}}}, "USD");
    // A status change on its own already counts as activity, so the "no payment activity" sentence
    // must not appear next to it.
    QVERIFY(log.value("closing").toString().isEmpty());
    const QVariantMap change = log.value("statusChanges").toList().first().toMap();
    // The log entry has no from_status. A dash takes its place, while the target status loses its
    // underscore.
    QCOMPARE(change.value("from").toString(), QStringLiteral("—"));
    QCOMPARE(change.value("to").toString(), QStringLiteral("timed out"));

    // A cash payment without change_given shows no tendered line.
    log = admin_payment_history::sectionOf(fromJsonText(R"({"payments":[{"method":"cash","amount":3,"cash_tendered":5}]})"), "USD");
    QVERIFY(log.value("rows").toList().first().toMap().value("extra").toString().isEmpty());
}

void TestAdminOrders::timelineRows()
{
    // Three entries, from complete to poor: the first has every field, the second has a blank name
    // and a time that cannot be parsed, and the third gives the user as text instead of an object
    // and has neither channel nor time.
    const QList<QJsonObject> entries{
        fromJsonText(R"({"from_status":"pending","to_status":"confirmed","user":{"name":" Asha "},"channel":"storefront","created_at":"2026-03-05T14:07:00Z","note":"  ok "})"),
        fromJsonText(R"({"to_status":"ready","user":{"name":"  "},"channel":"Front_Desk","created_at":"yesterday"})"),
        fromJsonText(R"({"to_status":"x","user":"Asha"})"),
    };
    // The words for the statuses come from the function passed in, so the same rows could be built
    // with other wording.
    const QVariantList rows = status_change_timeline::rows(entries, admin_orders::statusLabel);
    QCOMPARE(rows.size(), 3);
    const QVariantMap first = rows.at(0).toMap();
    QCOMPARE(first.value("from").toString(), QStringLiteral("Pending"));
    QCOMPARE(first.value("to").toString(), QStringLiteral("Confirmed"));
    QCOMPARE(first.value("actor").toString(), QStringLiteral("By  Asha ")); // the name untrimmed
    QCOMPARE(first.value("channel").toString(), QStringLiteral("Online"));
    QCOMPARE(first.value("note").toString(), QStringLiteral("ok"));
    QCOMPARE(first.value("date").toString(),
             admin_orders::shortDateTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7), Qt::UTC)));
    // Marks the end of the line. It must be set on the third row and not on the first.
    QVERIFY(!first.value("last").toBool());
    const QVariantMap second = rows.at(1).toMap();
    QCOMPARE(second.value("from").toString(), QStringLiteral("—"));
    QCOMPARE(second.value("actor").toString(), QStringLiteral("System"));
    QCOMPARE(second.value("channel").toString(), QStringLiteral("Front Desk"));
    // A time that cannot be parsed is shown as the server sent it. Only a missing one becomes a
    // dash, as on the third row.
    QCOMPARE(second.value("date").toString(), QStringLiteral("yesterday"));
    const QVariantMap third = rows.at(2).toMap();
    // A user that is not an object is treated like a nameless one, so the change is credited to
    // "System".
    QCOMPARE(third.value("actor").toString(), QStringLiteral("System"));
    QVERIFY(third.value("channel").toString().isEmpty());
    QCOMPARE(third.value("date").toString(), QStringLiteral("—"));
    QVERIFY(third.value("last").toBool());
    // Unlisted channels are put in title case, but "POS" has to keep its capitals.
    QCOMPARE(statusChangeChannelLabel("KITCHEN"), QStringLiteral("Kitchen"));
    QCOMPARE(statusChangeChannelLabel("POS"), QStringLiteral("POS"));
    QVERIFY(status_change_timeline::rows({}, admin_orders::statusLabel).isEmpty());
}

// ---------------------------------------------------------------- the list

void TestAdminOrders::searchDebounceEnterAndClear()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setHandler("GET", p("/orders"), listing([](const RecordedRequest &) { return page({row(1)}, 1, 1, 1); }));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    AdminOrdersState::Neighbours n = AdminOrdersState::Neighbours::standard();
    // The debounce is cut to 40 ms to keep the test quick, and the refresh interval raised to an
    // hour so that no automatic reload can add to the requests counted below.
    AdminOrdersState state(&controller, rig.controller.get(), n, {std::chrono::milliseconds(40), std::chrono::hours(1)});
    // These two temporaries are built without timings, which checks the defaults in real use: 400
    // ms for the debounce and 10 s for the refresh.
    QCOMPARE(AdminOrdersState(&controller, rig.controller.get()).debounceTimer().interval(), 400);
    QCOMPARE(AdminOrdersState(&controller, rig.controller.get()).autoRefreshTimer().interval(), 10000);

    // Keystrokes wait for the debounce: one request, with the text as typed.
    state.setSearchText("a");
    // The second keystroke comes before the 40 ms are over and restarts the wait, so "a" alone
    // must never reach the server.
    state.setSearchText("ab ");
    QVERIFY(state.searchPending());
    QTRY_COMPARE(listRequests(rig).size(), 1);
    // The server records a request before its reply has been handled here. Waiting for this text
    // makes sure that the page has arrived before the summary is read.
    QTRY_VERIFY(!state.autoRefreshText().isEmpty());
    QCOMPARE(listRequests(rig).first().queryValue("q"), QStringLiteral("ab")); // the server gets it trimmed
    QVERIFY(state.summary().endsWith("Filtered"));

    // Enter sends at once and cancels the pending one.
    rig.server.clear();
    // clear() has just dropped the recorded requests; the scripted handlers stay in force.
    // Counting therefore starts again at zero.
    state.setSearchText("abc");
    state.submitSearch();
    QVERIFY(!state.searchPending());
    QTRY_COMPARE(listRequests(rig).size(), 1);
    QTRY_VERIFY(!state.loading());
    // "abcd" must never be sent. Clearing cancels its wait and asks at once without a search, so
    // the two requests are the one for "abc" and the unfiltered one.
    state.setSearchText("abcd");
    state.clearSearch();
    QVERIFY(!state.searchPending());
    QTRY_COMPARE(listRequests(rig).size(), 2);
    QCOMPARE(listRequests(rig).last().queryValue("q"), QString());
    QVERIFY(!state.summary().contains("Filtered"));
    // Three times the 40 ms debounce. A timer that had survived the clearing would have fired by
    // now and made a third request.
    QTest::qWait(120); // well past the debounce
    QCOMPARE(listRequests(rig).size(), 2);
}

void TestAdminOrders::chipsSummaryPartnersAndPager()
{
    Rig rig;
    rig.startSignedIn(manager);
    // The second partner has a key that cannot name an asset, with a space, capitals and a "!". It
    // must still appear as a chip.
    rig.answerBootstrap(bootstrapWithPartners(
        manager, QJsonArray{QJsonObject{{"provider", "zomato"}, {"label", "Zomato"}},
                            QJsonObject{{"provider", "Bad Key!"}, {"label", "odd partner"}}}));
    posWait(rig.controller->refreshBootstrap());
    // Unlike listing(), this handler gives a held ticket back for draft searches, so the merging
    // of drafts into the first page can be seen. Other requests get one row from a list of 3 pages
    // and 25 orders.
    rig.server.setHandler("GET", p("/orders"), [](const RecordedRequest &request) {
        if (request.queryValue("status") == u"draft")
            return FakeReply::json(200, wrapped(page({row(99, "draft")}, 1, 1, 1)));
        const int at = request.queryValue("page").toInt();
        return FakeReply::json(200, wrapped(page({row(at * 10)}, at, 3, 25)));
    });
    PosAdminController controller(rig.api.get(), rig.controller.get());
    AdminOrdersState state(&controller, rig.controller.get());
    posWait(state.reload());

    // Page 1 carries the held draft in front.
    QCOMPARE(state.cards().size(), 2);
    QCOMPARE(state.cards().first().toMap().value("status").toString(), QStringLiteral("draft"));
    // The server counts 25 orders and the held draft comes on top, so both the summary and the
    // pager say 26.
    QCOMPARE(state.summary(), QStringLiteral("26 orders  ·  Today"));
    QVERIFY(state.autoRefreshText().startsWith("Auto-refresh · "));
    QVERIFY(state.showPager());
    QCOMPARE(state.pageLabel(), QStringLiteral("Page 1 of 3 · 26 orders"));
    QVERIFY(!state.canPrevious());
    QVERIFY(state.canNext());

    // The partner row: a safe key gets its logo, an odd one the letter badge.
    const QVariantList partners = state.partnerChips();
    QCOMPARE(partners.size(), 2);
    QVERIFY(!partners.at(0).toMap().value("logo").toString().isEmpty());
    QVERIFY(partners.at(1).toMap().value("logo").toString().isEmpty());
    // The letter comes from the label "odd partner", in upper case, and not from the key, which
    // would have given a "B".
    QCOMPARE(partners.at(1).toMap().value("letter").toString(), QStringLiteral("O"));

    // Re-tapping the selected period or payment sends nothing; a status chip always reloads.
    rig.server.clear();
    // "today" and "all" are what a fresh state starts with, so these two calls choose what is
    // already chosen.
    state.choosePeriod("today");
    state.choosePayment("all");
    QTest::qWait(50); // nothing may be asked: only time passes
    QCOMPARE(listRequests(rig).size(), 0);
    state.chooseStatus("pending");
    QTRY_COMPARE(listRequests(rig).size(), 1);
    QTRY_VERIFY(!state.loading());
    state.chooseStatus("pending");
    QTRY_COMPARE(listRequests(rig).size(), 2);
    QTRY_VERIFY(!state.loading());
    QCOMPARE(state.statusChips().at(1).toMap().value("label").toString(), QStringLiteral("Draft (held)"));
    // Next page, and the pager's previous.
    state.nextPage();
    QTRY_COMPARE(listRequests(rig).last().queryValue("page"), QStringLiteral("2"));
    // The first wait only proves that the request went out. canPrevious() turns true once page 2
    // has been taken in, so it needs a wait of its own.
    QTRY_VERIFY(state.canPrevious());
    QTRY_VERIFY(!state.loading());

    // One change at a time: the controller drops a load asked for while another runs.
    const auto all = [&rig]() { return rig.server.requestsTo("GET", p("/orders")); };
    // Runs the three changes one after another, with none undone before the next, so that the last
    // request has to carry all the filters together. The counter takes in every GET on the route,
    // also those with a branch that listRequests() leaves out, because the first change switches
    // to drafts.
    for (const std::function<void()> &change : QList<std::function<void()>>{
             [&] { state.chooseStatus("draft"); }, [&] { state.choosePayment("unpaid"); },
             [&] { state.togglePartner("zomato"); }}) {
        QTRY_VERIFY(!state.loading());
        // Taken before the change, so that the wait below is for a new request and is not
        // satisfied by an older one.
        const qsizetype before = all().size();
        change();
        QTRY_VERIFY(all().size() > before);
    }
    QTRY_VERIFY(!state.loading());
    QCOMPARE(all().last().queryValue("source"), QStringLiteral("zomato"));
    QCOMPARE(all().last().queryValue("status"), QStringLiteral("draft"));
    // The count is 1 because the handler answers the draft filter with a total of 1. The active
    // filters follow in a fixed order: period, payment, status, partner.
    QTRY_COMPARE(state.summary(), QStringLiteral("1 order  ·  Today  ·  Unpaid  ·  Draft  ·  Zomato"));

    // A partner that left the bootstrap is dropped at the next reload.
    rig.answerBootstrap(bootstrapJson(manager));
    posWait(rig.controller->refreshBootstrap());
    // The chips follow the new bootstrap at once, but the filter itself is still set here. It is
    // the reload below that lets go of it.
    QVERIFY(state.partnerChips().isEmpty());
    posWait(state.reload());
    QVERIFY(!state.partnerFilter());
    QVERIFY(listRequests(rig).last().queryValue("source").isEmpty());
    // Tapping the same partner twice must end with no filter.
    state.togglePartner("zomato");
    state.togglePartner("zomato");
    QVERIFY(!state.partnerFilter());
}

void TestAdminOrders::autoRefreshSkipsAndDetailCloseReloadsOnce()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setHandler("GET", p("/orders"), listing([](const RecordedRequest &request) {
        // A missing page parameter reads as 0, so it is raised to 1. With 10 orders to a page, 5
        // pages make the 50 reported.
        const int at = std::max(1, request.queryValue("page").toInt());
        return page({row(at * 10)}, at, 5, 50);
    }));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    // Filled in when the fake panel opens. Calling the function inside is how the test closes that
    // panel.
    auto closePanel = std::make_shared<std::function<void()>>();
    auto opened = std::make_shared<QList<qint64>>();
    AdminOrdersState::Neighbours n = AdminOrdersState::Neighbours::standard();
    // Stands in for the real panel: it notes which order was opened and then stays suspended until
    // an answer is delivered, so the list sees a panel that is open for as long as the test wants.
    n.openDetail = [closePanel, opened](PosAdminController *, qint64 id, AdminOrderSummary) -> QCoro::Task<void> {
        opened->append(id);
        std::function<void(std::function<void(bool)>)> start = [closePanel](std::function<void(bool)> deliver) {
            *closePanel = [deliver]() { deliver(true); };
        };
        const bool closed = co_await awaitSheetAnswer<bool>(std::move(start));
        Q_UNUSED(closed);
    };
    // With an interval of an hour the timer never fires during the test. The ticks are made by
    // hand, so each request can be traced to one call.
    AdminOrdersState state(&controller, rig.controller.get(), n, {std::chrono::milliseconds(400), std::chrono::hours(1)});
    // Starts on page 3 so that a later reload which fell back to page 1 would be noticed.
    posWait(state.reload(3));
    QCOMPARE(controller.ordersPage()->currentPage, qint64(3));

    // A tick reloads the held page, silently: no spinner while a page is held.
    rig.server.clear();
    state.autoRefreshTick();
    QVERIFY(!state.loading());
    QTRY_COMPARE(listRequests(rig).size(), 1);
    QCOMPARE(listRequests(rig).first().queryValue("page"), QStringLiteral("3"));

    // While the panel is open no tick reloads; closing it gives one silent reload.
    state.openOrder(30);
    QTRY_VERIFY(state.detailOpen());
    QCOMPARE(*opened, QList<qint64>{30});
    // Still the single request from the tick: opening the panel does not ask for the list.
    QTRY_COMPARE(listRequests(rig).size(), 1);
    state.autoRefreshTick();
    state.autoRefreshTick();
    QTest::qWait(50); // nothing may be asked: only time passes
    QCOMPARE(listRequests(rig).size(), 1);
    (*closePanel)();
    QTRY_COMPARE(listRequests(rig).size(), 2);
    QVERIFY(!state.detailOpen());
    // The silent reload must keep the page the cashier was on.
    QCOMPARE(listRequests(rig).last().queryValue("page"), QStringLiteral("3"));
    QTest::qWait(50); // nothing more may be asked: only time passes
    QCOMPARE(listRequests(rig).size(), 2);

    // A visible load running: the tick skips.
    rig.server.setHandler("GET", p("/orders"), [](const RecordedRequest &request) {
        // The draft search is answered at once and only the list itself is held back for 200 ms,
        // which leaves the load visibly running while the tick comes.
        if (!request.queryValue("branch").isEmpty())
            return FakeReply::json(200, wrapped(page({}, 1, 1, 0)));
        return FakeReply::json(200, wrapped(page({row(1)}, 1, 1, 1))).delayed(200);
    });
    state.choosePeriod("all");
    QTRY_COMPARE(listRequests(rig).size(), 3); // its reply is still on the way
    QVERIFY(state.loading());
    state.autoRefreshTick();
    QTRY_VERIFY(!state.loading());
    // Still three: one from the tick, one from closing the panel and one from the new period. The
    // skipped tick is not made up for once the load has finished.
    QCOMPARE(listRequests(rig).size(), 3);

    // Start runs the refresh timer; dispose stops it.
    state.start();
    QVERIFY(state.autoRefreshTimer().isActive());
    state.dispose();
    QVERIFY(!state.autoRefreshTimer().isActive());
}

// ---------------------------------------------------------------- the panel

void TestAdminOrders::detailEndToEnd()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setHandler("GET", p("/orders"), [](const RecordedRequest &request) {
        if (request.queryValue("status") == u"draft")
            return FakeReply::json(200, wrapped(page({row(99, "draft")}, 1, 1, 1)));
        return FakeReply::json(200, wrapped(page({row(5), row(6)}, 1, 1, 2)));
    });
    const QJsonObject detail = fromJsonText(R"({"id":5,"order_number":"N5","status":"pending","total":21,
        "items":[{"name":"Dosa","quantity":2,"line_total":14,"notes":"  no onion "},{"name":"Tea","notes":"   ","total":7},"x"],
        "status_logs":[{"to_status":"pending","channel":"pos"}]})");
    rig.server.setReply("GET", p("/orders/5"), FakeReply::json(200, wrapped(detail)));
    // The reply to the status change is the whole order, not just the new status. This is what
    // lets the panel show the result without fetching the order again.
    QJsonObject confirmed = detail;
    confirmed.insert("status", "confirmed");
    rig.server.setReply("PATCH", p("/orders/5/status"), FakeReply::json(200, wrapped(confirmed)));
    PosAdminController controller(rig.api.get(), rig.controller.get());

    auto script = std::make_shared<DetailScript>();
    auto panel = std::make_shared<QPointer<AdminOrderDetailState>>();
    AdminOrdersState::Neighbours n = AdminOrdersState::Neighbours::standard();
    // Goes through the real openOver() and replaces only the window. The list, the sheet's life
    // cycle and the controller are thus tested together.
    n.openDetail = [script, panel, &rig](PosAdminController *c, qint64 id, AdminOrderSummary summary) -> QCoro::Task<void> {
        AdminOrderDetailSheet::Present present = [script, panel](AdminOrderDetailState *state) -> QCoro::Task<void> {
            *panel = state;
            // Plays the part of the user: load the order, then press the forward button. The
            // target is read from the workflow and not written out, so a wrong step there would
            // show up in the request checked below.
            co_await state->fetch();
            const QString forward = state->workflow().value("forwardTarget").toString();
            const bool accepted = co_await state->setStatusAsync(forward);
            Q_UNUSED(accepted);
        };
        PosController *pos = c->posController();
        const QString key = QString::number(id);
        std::optional<QJsonObject> answer =
            co_await AdminOrderDetailSheet::openOver(pos, nullptr, c, key, summary, std::move(present));
        Q_UNUSED(answer);
        Q_UNUSED(rig);
    };
    AdminOrdersState list(&controller, rig.controller.get(), n);
    posWait(list.reload());
    QCOMPARE(list.cards().first().toMap().value("id").toLongLong(), qint64(99)); // the held draft in front

    rig.server.clear();
    // The second answer differs from the first in two ways, no draft and order 5 confirmed, so the
    // list can only show it if it really did reload after the panel closed.
    rig.server.setHandler("GET", p("/orders"), [](const RecordedRequest &request) {
        if (request.queryValue("status") == u"draft")
            return FakeReply::json(200, wrapped(page({}, 1, 1, 0)));
        return FakeReply::json(200, wrapped(page({row(5, "confirmed"), row(6)}, 1, 1, 2)));
    });
    posWait(list.openDetailAsync(5));
    // The server's requestsTo() returns the requests themselves, while the rig's function of the
    // same name, used at the end of this test, returns only their number.
    const QList<RecordedRequest> sent = rig.server.requestsTo("PATCH", p("/orders/5/status"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().jsonBody().value("status").toString(), QStringLiteral("confirmed"));
    QCOMPARE(controller.orderDetail()->value("status").toString(), QStringLiteral("confirmed"));
    QCOMPARE(listRequests(rig).size(), 1); // one silent reload on close
    QCOMPARE(list.cards().first().toMap().value("status").toString(), QStringLiteral("confirmed"));
    QCOMPARE(rig.requestsTo("GET", p("/orders/5")), 1); // no reload of the order after the action
}

void TestAdminOrders::detailFieldsFallBackToTheSummary()
{
    Rig rig;
    rig.startSignedIn(manager);
    // The detail lacks the number, total, token, customer and payment method, which the summary
    // below has. It does have a type and a time, though the time cannot be read.
    rig.server.setReply("GET", p("/orders/8"), FakeReply::json(200, wrapped(fromJsonText(R"({"id":8,
        "status":"Cancelled","created_at":"not a time","type":"dine_in","items":[{"name":"Tea"}]})"))));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    AdminOrderSummary summary = AdminOrderSummary::fromJson(fromJsonText(R"({"id":8,"order_number":"1008","total":9.5,
        "token":4,"customer_name":"Ravi","payment_method":"upi_qr","created_at":"2026-03-05T14:07:00Z"})"));
    auto script = std::make_shared<DetailScript>();
    AdminOrderDetailState state(&controller, rig.controller.get(), "8", summary, detailNeighbours(script));
    // A new panel counts as loading before fetch() is called, so neither an empty order nor an
    // error can flash up first.
    QVERIFY(state.loading());
    QVERIFY(!state.showOrder());
    posWait(state.fetch());
    QVERIFY(state.showOrder());
    QCOMPARE(state.numberTitle(), QStringLiteral("#1008"));
    QCOMPARE(state.tokenLine(), QStringLiteral("Token 4"));
    QCOMPARE(state.headerTotal(), QStringLiteral("$9.50"));
    // Only the header borrows the total from the summary. The total in the body comes from the
    // loaded order alone and reads zero when that has none.
    QCOMPARE(state.totalText(), QStringLiteral("$0.00"));
    QStringList meta;
    for (const QVariant &r : state.metaRows())
        meta << r.toMap().value("label").toString() + "=" + r.toMap().value("value").toString();
    // The order's unreadable time does not fall back to the good one in the summary, so the row is
    // left out. Customer and payment come from the summary, the type from the order.
    QCOMPARE(meta, (QStringList{"Customer=Ravi", "Type=Dine in", "Payment=Upi Qr"})); // no Placed row
    // An item without a quantity counts as one, and without a line total its amount is zero.
    QCOMPARE(state.items().first().toMap().value("title").toString(), QStringLiteral("1 × Tea"));
    QCOMPARE(state.items().first().toMap().value("amount").toString(), QStringLiteral("$0.00"));
    QVERIFY(!state.showPrintRow()); // cancelled in any case
    QVERIFY(state.statusHistory().isEmpty());
    // print() has to refuse by itself. A hidden button is not enough, since the method can also be
    // called directly as here.
    posWait(state.print(PrintJobKind::kot));
    QVERIFY(script->printed.isEmpty());

    // An offline sale's register-marked token, from the row alone.
    AdminOrderSummary offline = AdminOrderSummary::fromJson(fromJsonText(R"({"id":8,"token":"L11-7"})"));
    // The same order, which has no token of its own, but a summary whose token is text. The token
    // must come through unchanged, letter and dash included.
    AdminOrderDetailState offlineState(&controller, rig.controller.get(), "8", offline, detailNeighbours(script));
    posWait(offlineState.fetch());
    QCOMPARE(offlineState.tokenLine(), QStringLiteral("Token L11-7"));

    // A failed load: the controller's text, else the fallback, with Retry.
    rig.server.setReply("GET", p("/orders/9"), FakeReply::json(500, QJsonObject{{"message", "Kitchen on fire"}}));
    // The register's own order route is made to fail as well, so that no other answer can stand in
    // for the failed admin load.
    rig.server.setReply("GET", "/api/v1/pos/orders/9", FakeReply::json(404, QJsonObject{{"message", "No"}}));
    AdminOrderDetailState failed(&controller, rig.controller.get(), "9", summary, detailNeighbours(script));
    posWait(failed.fetch());
    QVERIFY(failed.showError());
    QVERIFY(!failed.errorText().isEmpty());
    // The panel reads the controller's message live. Once that is cleared, its own fallback
    // sentence takes over while the error stays on show.
    controller.clearError();
    QCOMPARE(failed.errorText(), QStringLiteral("Could not load this order."));
}

void TestAdminOrders::printingMarksOnlyWhileShown()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setReply("GET", p("/orders/5"), FakeReply::json(200, wrapped(row(5, "ready"))));
    // The order number is present but blank, which must count as missing in the print case further
    // down.
    rig.server.setReply("GET", p("/orders/6"), FakeReply::json(200, wrapped(QJsonObject{{"id", 6}, {"order_number", "  "}})));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    auto script = std::make_shared<DetailScript>();
    AdminOrderSummary summary;
    summary.id = 5;
    summary.orderNumber = QStringLiteral("N5");
    AdminOrderDetailState state(&controller, rig.controller.get(), "5", summary, detailNeighbours(script));
    posWait(state.fetch());

    posWait(state.print(PrintJobKind::kot));
    posWait(state.print(PrintJobKind::receipt));
    QCOMPARE(script->printed, (QStringList{"kot N5", "receipt N5"}));
    QCOMPARE(script->handPrinted, (QStringList{"kot N5 5", "receipt N5 5"}));
    // The wording differs by kind: a kitchen ticket is announced as a KOT, a receipt just by its
    // number.
    QCOMPARE(script->toasts, (QStringList{"KOT printed for N5", "Printed N5"}));

    // A failed print is an error toast and nothing is marked.
    script->printFails = true;
    posWait(state.print(PrintJobKind::kot));
    // Still two: the failed print was started and recorded, but must not be reported as completed,
    // or the slip would be taken for printed.
    QCOMPARE(script->handPrinted.size(), 2);
    QCOMPARE(script->toasts.last(), QStringLiteral("error: No receipt printer selected."));

    // Closed while printing: still printed, neither marked nor toasted.
    script->printFails = false;
    // Closes the panel from inside the print, so print() comes back to a state that has already
    // been disposed of.
    script->duringPrint = [&state]() { state.dispose(); };
    const int toasts = int(script->toasts.size());
    posWait(state.print(PrintJobKind::kot));
    // The fourth start: ticket, receipt, failed ticket and this one. Paper that is already coming
    // out is not taken back, only the follow-up is dropped.
    QCOMPARE(script->printed.size(), 4);
    QCOMPARE(script->handPrinted.size(), 2);
    QCOMPARE(int(script->toasts.size()), toasts);

    // No number: "Order number missing" and no print; signed out: nothing at all.
    script->duringPrint = {};
    // Neither this summary nor the blank number in the loaded order can name the order, so there
    // is nothing to fall back on.
    AdminOrderSummary blank;
    blank.id = 6;
    AdminOrderDetailState noNumber(&controller, rig.controller.get(), "6", blank, detailNeighbours(script));
    posWait(noNumber.fetch());
    posWait(noNumber.print(PrintJobKind::receipt));
    QCOMPARE(script->toasts.last(), QStringLiteral("error: Order number missing"));
    QCOMPARE(script->printed.size(), 4);
    posWait(rig.controller->logout());
    // Counts the toasts after the logout, so that the comparison covers only what the refused
    // print itself might add.
    const int before = int(script->toasts.size());
    posWait(noNumber.print(PrintJobKind::kot));
    QCOMPARE(int(script->toasts.size()), before);
}

void TestAdminOrders::handPrintedKotSettlesTheQueuedFailure()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setReply("GET", p("/orders/5"), FakeReply::json(200, wrapped(row(5, "ready"))));
    // The queue's own try at the ticket failed; it waits for a hand-printed slip.
    QueuedPrintJobCoordinator jobs(scriptedPrintQueue([](const QString &) {
        // Each attempt of the queue fails, so the job is sure to end up among the failed ones and
        // cannot clear itself.
        throw PosStateError(QStringLiteral("printer write failed"));
    }));
    attachSignedIn(jobs, nullptr);
    posWait(jobs.enqueueKot(5, QStringLiteral("N5"), QStringLiteral("online")));
    // The queue works on its own time. Without this wait the hand print could come before there is
    // a failure to settle.
    QTRY_COMPARE(jobs.failedKeys().size(), 1);

    PosAdminController controller(rig.api.get(), rig.controller.get());
    // Starts from the real neighbours tied to this queue and replaces just the printing and the
    // toast. The report of a completed hand print therefore takes its real way into the queue,
    // which is what this test is about.
    AdminOrderDetailState::Neighbours n = AdminOrderDetailState::Neighbours::standard(&jobs);
    auto printed = std::make_shared<QStringList>();
    n.printKot = [printed](QString number, PosSession) -> QCoro::Task<void> {
        printed->append(number);
        co_return;
    };
    n.toast = [](QString, bool) {};
    AdminOrderDetailState state(&controller, rig.controller.get(), "5", {}, n);
    posWait(state.fetch());
    posWait(state.print(PrintJobKind::kot));
    QCOMPARE(*printed, QStringList{"N5"});
    // The panel printed order 5 as "N5", the same id and number that were queued, so the waiting
    // failure is settled and no second slip is called for.
    QVERIFY(jobs.failedKeys().isEmpty());
    QVERIFY(jobs.pendingKotFailures().isEmpty());
    jobs.dispose();
}

void TestAdminOrders::paymentChangeAndCheck()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.answerBootstrap(bootstrapWithPartners(manager, {}));
    posWait(rig.controller->refreshBootstrap());
    // A timed-out PhonePe payment on an open order, one of the cases in which the check is
    // offered.
    const QJsonObject order{{"id", 5}, {"status", "pending"}, {"payment_status", "timed_out"}, {"payment_method", "phonepe"}};
    rig.server.setReply("GET", p("/orders/5"), FakeReply::json(200, wrapped(order)));
    QJsonObject paid = order;
    paid.insert("payment_status", "paid");
    rig.server.setReply("PATCH", p("/orders/5/payment-status"), FakeReply::json(200, wrapped(paid)));
    rig.server.setReply("POST", p("/orders/5/check-payment"),
                        FakeReply::json(200, wrapped(QJsonObject{{"timed_out", true}, {"message", "Still waiting on PhonePe"}})));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    auto script = std::make_shared<DetailScript>();
    AdminOrderDetailState state(&controller, rig.controller.get(), "5", {}, detailNeighbours(script));
    posWait(state.fetch());
    QVERIFY(state.canCheckPayment());
    QCOMPARE(state.paymentValue(), QStringLiteral("timed_out"));
    QCOMPARE(state.paymentIndex(), 4);

    // The timed-out PhonePe order is asked again: the server's words, error-styled.
    posWait(state.checkPaymentAsync());
    // The reply itself succeeded, but its timed_out flag makes this an error toast, with the
    // server's message instead of a fixed one.
    QCOMPARE(script->toasts.last(), QStringLiteral("error: Still waiting on PhonePe"));

    // The same status sends nothing; paid by a gateway method asks no method.
    posWait(state.changePaymentStatusAsync("timed_out"));
    // Choosing the status that is already set is caught in the panel, before a request is made.
    QCOMPARE(rig.requestsTo("PATCH", p("/orders/5/payment-status")), 0);
    posWait(state.changePaymentStatusAsync("paid"));
    QVERIFY(script->methodOffers.isEmpty());
    // The whole body is compared, so a payment_method slipped in without a question would fail
    // here.
    QCOMPARE(rig.server.requestsTo("PATCH", p("/orders/5/payment-status")).first().jsonBody(),
             (QJsonObject{{"payment_status", "paid"}}));
    QCOMPARE(script->toasts.last(), QStringLiteral("Payment status updated."));
    QCOMPARE(state.paymentValue(), QStringLiteral("paid"));
    QVERIFY(!state.canCheckPayment());

    // A upi order marked paid asks for the method first; a cancelled dialog sends nothing.
    QJsonObject upi = order;
    // The panel now holds a paid order, so the question could not come up. The server's order is
    // changed to an unpaid upi one and fetched again.
    upi.insert("payment_method", "upi");
    upi.insert("payment_status", "pending");
    rig.server.setReply("GET", p("/orders/5"), FakeReply::json(200, wrapped(upi)));
    posWait(state.fetch());
    posWait(state.changePaymentStatusAsync("paid"));
    QCOMPARE(script->methodOffers.size(), 1);
    // The choice offered is the gateway from the bootstrap, by its slug.
    QCOMPARE(script->methodOffers.first(), QStringList{"phonepe"});
    // Still the one request from the earlier change: the script has no method yet, which counts as
    // a dismissed question.
    QCOMPARE(rig.requestsTo("PATCH", p("/orders/5/payment-status")), 1);
    script->method = QStringLiteral("card");
    posWait(state.changePaymentStatusAsync("paid"));
    QCOMPARE(rig.server.requestsTo("PATCH", p("/orders/5/payment-status")).last().jsonBody().value("payment_method").toString(),
             QStringLiteral("card"));

    // Staff without the manage right: no drop-down, no check, refused changes.
    rig.answerMe(profileJson({"access_pos", "view_orders"}));
    rig.answerBootstrap(bootstrapJson({"access_pos", "view_orders"}));
    posWait(rig.controller->refreshBootstrap());
    // The order is not fetched again before this. The panel looks up the rights each time, so
    // losing them takes effect on a panel that is already open.
    QVERIFY(!state.canManage());
    QVERIFY(!state.canCheckPayment());
    QCOMPARE(state.workflow().value("forwardTarget").toString(), QString());
}

// Paid here, a held ticket would skip its kitchen ticket, receipt, drawer and
// held count: the money goes through Resume at the register.
void TestAdminOrders::heldTicketMoneyIsTakenAtTheRegister_data()
{
    // Refused only when money would be booked on a held ticket, in full or in part. Marking the
    // payment as failed books nothing and goes through, and so does any of this on an order that
    // is no longer held.
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("refused");
    QTest::newRow("held, paid") << "held" << "paid" << true;
    QTest::newRow("held, partly paid") << "held" << "partial" << true;
    QTest::newRow("held, payment failed") << "held" << "failed" << false;
    QTest::newRow("confirmed, paid") << "confirmed" << "paid" << false;
}

void TestAdminOrders::heldTicketMoneyIsTakenAtTheRegister()
{
    QFETCH(QString, status);
    QFETCH(QString, chosen);
    QFETCH(bool, refused);
    Rig rig;
    rig.startSignedIn(manager);
    const QJsonObject order{{"id", 5}, {"status", status}, {"payment_status", "pending"}, {"payment_method", "card"}};
    rig.server.setReply("GET", p("/orders/5"), FakeReply::json(200, wrapped(order)));
    QJsonObject changed = order;
    // The server would accept the change in each row, so a refusal can only come from the panel.
    changed.insert("payment_status", chosen);
    rig.server.setReply("PATCH", p("/orders/5/payment-status"), FakeReply::json(200, wrapped(changed)));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    auto script = std::make_shared<DetailScript>();
    script->method = QStringLiteral("cash");
    AdminOrderDetailState state(&controller, rig.controller.get(), "5", {}, detailNeighbours(script));
    posWait(state.fetch());
    // Attached after the load, so it counts only the signals sent by the payment change.
    QSignalSpy snapBack(&state, &AdminOrderDetailState::changed);
    posWait(state.changePaymentStatusAsync(chosen));
    QCOMPARE(rig.requestsTo("PATCH", p("/orders/5/payment-status")), refused ? 0 : 1);
    QCOMPARE(state.paymentValue(), refused ? QStringLiteral("pending") : chosen);
    if (refused) {
        QVERIFY(script->methodOffers.isEmpty());
        QCOMPARE(script->toasts, QStringList{"error: A held ticket is paid at the register: open Orders → Held, "
                                             "Resume it and take the payment there."});
        // Nothing was stored, yet changed() must still be sent. A drop-down that already shows the
        // refused choice needs it to read the value again and return to pending.
        QVERIFY(snapBack.count() > 0);
    }
}

void TestAdminOrders::laterOrderStaysOnShow()
{
    Rig rig;
    rig.startSignedIn(manager);
    // Order 1 answers 300 ms late and order 2 at once, so the reply for the closed panel arrives
    // after the new panel has its order.
    rig.server.setReply("GET", p("/orders/1"), FakeReply::json(200, wrapped(row(1))).delayed(300));
    rig.server.setReply("GET", p("/orders/2"), FakeReply::json(200, wrapped(row(2))));
    rig.server.setReply("PATCH", p("/orders/2/status"), FakeReply::json(200, wrapped(row(2, "cancelled"))));
    rig.server.setReply("POST", p("/orders/2/reopen"), FakeReply::json(200, wrapped(row(2, "pending"))));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    auto script = std::make_shared<DetailScript>();
    AdminOrderDetailState a(&controller, rig.controller.get(), "1", {}, detailNeighbours(script));
    AdminOrderDetailState b(&controller, rig.controller.get(), "2", {}, detailNeighbours(script));
    // A QCoro task starts running when it is called, so the request for order 1 is on its way
    // here, although nobody waits for it yet.
    QCoro::Task<void> first = a.fetch();
    a.dispose(); // A's panel closed; B opened over the same controller
    posWait(b.fetch());
    // Only now is the late reply waited for. Checked any earlier, the number of the second panel
    // would prove nothing, as order 1 could still overwrite it.
    posWait(std::move(first));
    QCOMPARE(b.numberTitle(), QStringLiteral("#N2"));

    // Cancel with a reason and note; reopen only on confirmation.
    script->cancel = PosCancelOrderResult{PosCancelOrderChoice::cancel, QStringLiteral("customer_request"), QStringLiteral("Left")};
    posWait(b.cancelOrderAsync());
    // Status, reason and note travel in the same request. The full comparison also rules out extra
    // fields.
    QCOMPARE(rig.server.requestsTo("PATCH", p("/orders/2/status")).first().jsonBody(),
             (QJsonObject{{"status", "cancelled"}, {"cancel_reason", "customer_request"}, {"cancel_note", "Left"}}));
    QCOMPARE(b.workflow().value("kind").toString(), QStringLiteral("cancelled"));
    // The same call is made twice, first with the confirmation declined. No request at all may go
    // out for that one.
    script->confirm = false;
    posWait(b.reopenOrderAsync());
    QCOMPARE(rig.requestsTo("POST", p("/orders/2/reopen")), 0);
    script->confirm = true;
    posWait(b.reopenOrderAsync());
    QCOMPARE(rig.requestsTo("POST", p("/orders/2/reopen")), 1);
    QCOMPARE(script->toasts.last(), QStringLiteral("Order reopened successfully."));
    QCOMPARE(b.workflow().value("kind").toString(), QStringLiteral("progress"));
}

void TestAdminOrders::temporaryControllerIsDisposedAlsoOnFailure()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setReply("GET", p("/orders/4"), FakeReply::json(200, wrapped(row(4))));
    PosAdminController scoped(rig.api.get(), rig.controller.get());
    // QPointer turns null when its object is deleted, so the list shows for each call which
    // controller was used and whether it still exists, without keeping any alive.
    auto seen = std::make_shared<QList<QPointer<PosAdminController>>>();
    const auto present = [seen](bool fail) {
        return [seen, fail](AdminOrderDetailState *state) -> QCoro::Task<void> {
            seen->append(state->controller());
            if (fail)
                throw PosStateError(QStringLiteral("No window"));
            co_await state->fetch();
        };
    };

    // The controller in scope is used and kept.
    std::optional<QJsonObject> answer = posWait(AdminOrderDetailSheet::openOver(
        rig.controller.get(), nullptr, &scoped, "4", AdminOrderDetailSheet::summaryOf({}, 4), present(false)));
    // The sheet's answer is the order as last loaded, which here comes from the fetch made while
    // it was shown.
    QCOMPARE(answer->value("id").toInt(), 4);
    QCOMPARE(seen->at(0).data(), &scoped);
    QVERIFY(!scoped.isDisposed());

    // None in scope: a temporary one, gone after the panel closed.
    answer = posWait(AdminOrderDetailSheet::openOver(rig.controller.get(), nullptr, nullptr, "4",
                                                     AdminOrderDetailSheet::summaryOf({}, 4), present(false)));
    QCOMPARE(answer->value("id").toInt(), 4);
    // The pointer is still valid right after the sheet has answered, since the deletion comes a
    // little later through the event loop. Hence the next line waits instead of checking at once.
    QVERIFY(seen->at(1).data() && seen->at(1).data() != &scoped);
    QTRY_VERIFY(seen->at(1).isNull());

    // Failing to show: the failure goes on to the caller, the temporary controller goes too.
    const QString failure = posWait(errorOf(AdminOrderDetailSheet::openOver(
        rig.controller.get(), nullptr, nullptr, "4", AdminOrderDetailSheet::summaryOf({}, 4), present(true))));
    // errorOf() turns the exception into text, which lets the test go on and look at the
    // controller afterwards.
    QVERIFY(failure.contains("No window"));
    QCOMPARE(seen->size(), 3);
    QTRY_VERIFY(seen->at(2).isNull());
    // Without a number the summary takes one from the id, 21 giving "#21". A total of the wrong
    // type must not get in the way.
    QCOMPARE(AdminOrderDetailSheet::summaryOf(QJsonObject{{"total", "many"}}, 21).orderNumber, QStringLiteral("#21"));
}

// Supplies main(). The .moc include below is needed because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_MAIN(TestAdminOrders)
#include "tst_admin_orders.moc"
