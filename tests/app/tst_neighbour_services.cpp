// What this build wires for the printing, customer-display and kitchen
// neighbours: the print queue's refusal rules, the channel print policy, the display-sync HTTP client against a loopback server, and the
// small settings the root loads at start.
#include <QtTest>

#include <QJsonDocument>
#include <QSettings>

#include "models/bootstrap.h"
#include "providers/kitchen_kot_filter_order.h"
#include "services/customer_display/customer_display_broker.h"
#include "services/customer_display/pos_display_sync.h"
#include "services/pos_storage.h"
#include "services/printing/auto_print_kot_settings.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/print_job_coordinator.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/recording_customer_display_broker.h"

namespace {

// Malformed JSON raises no error here: fromJson returns a null document and object() turns that
// into an empty map. A typo in a row's text would therefore quietly become the "no settings" case.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The same map goes in twice, parsed and raw, so that both views of the receipt settings agree. A
// printMode of nullopt leaves the bootstrap without a mode of its own.
PosBootstrap bootstrapWith(const QJsonObject &receiptSettings, std::optional<QString> printMode)
{
    PosBootstrap bootstrap;
    bootstrap.receiptSettings = PosReceiptSettings::fromJson(receiptSettings);
    bootstrap.receiptSettingsJson = receiptSettings;
    bootstrap.posReceiptPrintMode = printMode;
    return bootstrap;
}

} // namespace

// Qt Test runs the private slots in declaration order and pairs a slot with its _data twin by
// name. The print policy resolver and the display broker instance are static and outlive a slot,
// so they have to be put back between tests.
class TestNeighbourServices : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before each data row, so a row never
    // sees preferences written by the row before it.
    void init();
    void channelPolicyFromBootstrap_data();
    void channelPolicyFromBootstrap();
    void channelPolicyResolver();
    void kitchenTicketWanted_data();
    void kitchenTicketWanted();
    void receiptWanted();
    void displaySyncPushesAndClears();
    void displaySyncIgnoresFailures();
    void displayBrokerBrandingAndScreen();
    void kotFilterOrderRepairsTheStoredList();

private:
    PreferenceSandbox preferences;
};

void TestNeighbourServices::init()
{
    QVERIFY(preferences.renew());
    // An empty resolver removes the one channelPolicyResolver() installs, which would otherwise
    // stay in force for the slots that follow.
    PosChannelPrintPolicy::setResolver({});
}

void TestNeighbourServices::channelPolicyFromBootstrap_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("mode"); // "-": none
    QTest::addColumn<bool>("customer");
    QTest::addColumn<bool>("counter");
    QTest::newRow("defaults") << QJsonObject() << "-" << true << false;
    // Customer receipts are on by default, so the false here shows that the mode was recognised
    // despite its padding and mixed case.
    QTest::newRow("kot only, padded") << QJsonObject() << " KOT_Only " << false << false;
    // The bootstrap's own mode is absent in this row, so "off" can only have come from the receipt
    // settings.
    QTest::newRow("mode from the settings map") << object(R"({"pos_receipt_print_mode":"off"})") << "-" << false << false;
    QTest::newRow("pos not among the channels")
        << object(R"({"channels":["kiosk","web"],"customer_receipt":true})") << "-" << false << false;
    // An empty list is not the same as a missing one: with no "channels" key customer receipts
    // stay on, as in the defaults row, while [] leaves no channel to print for.
    QTest::newRow("empty channel list") << object(R"({"channels":[]})") << "-" << false << false;
    // Only a real JSON boolean moves the switch. The text "false" is ignored and the default of
    // true stands, whereas the next row's boolean false turns receipts off.
    QTest::newRow("switch as text does not count") << object(R"({"customer_receipt":"false"})") << "-" << true << false;
    QTest::newRow("switch off") << object(R"({"customer_receipt":false})") << "-" << false << false;
    QTest::newRow("channel entries trimmed")
        << object(R"({"customer_receipt_channels":["POS "]})") << "-" << true << false;
    QTest::newRow("tokens on for pos")
        << object(R"({"token":{"enabled":true,"channels":["pos"]}})") << "-" << true << true;
    // Both values are the opposite of the defaults, so the row passes only if each per-channel
    // switch is read.
    QTest::newRow("counter switch in where_to_print")
        << object(R"({"where_to_print":{"pos":{"counter_receipt":true,"customer_receipt":false}}})") << "-"
        << false << true;
}

void TestNeighbourServices::channelPolicyFromBootstrap()
{
    QFETCH(QJsonObject, settings);
    QFETCH(QString, mode);
    QFETCH(bool, customer);
    QFETCH(bool, counter);
    const PosBootstrap bootstrap =
        bootstrapWith(settings, mode == u"-" ? std::nullopt : std::optional<QString>(mode));
    const PosChannelPrintPolicy policy = PosChannelPrintPolicy::fromBootstrap(&bootstrap);
    QCOMPARE(policy.customerReceipts, customer);
    QCOMPARE(policy.counterReceipts, counter);
    // A null bootstrap prints nothing, unlike an empty one, which still prints customer receipts
    // as the defaults row shows.
    QVERIFY(PosChannelPrintPolicy::fromBootstrap(nullptr).printsNothing());
}

void TestNeighbourServices::channelPolicyResolver()
{
    // init() has just cleared the resolver, so this covers the case where none is installed.
    QVERIFY(PosChannelPrintPolicy::resolve().printsNothing());
    PosChannelPrintPolicy::setResolver([] { return std::optional<PosChannelPrintPolicy>(); });
    QVERIFY(PosChannelPrintPolicy::resolve().printsNothing());
    // The return type is spelled out because a lambda that only throws would be deduced as void.
    // resolve() has to absorb the exception and fall back to printing nothing.
    PosChannelPrintPolicy::setResolver([]() -> std::optional<PosChannelPrintPolicy> {
        throw std::runtime_error("bootstrap gone");
    });
    QVERIFY(PosChannelPrintPolicy::resolve().printsNothing());
    // A working resolver comes last to show that the refusals above stem from the resolver's
    // outcome. The parentheses around the expected value keep its brace commas from splitting the
    // macro's arguments.
    PosChannelPrintPolicy::setResolver([] { return std::optional(PosChannelPrintPolicy{true, false}); });
    QCOMPARE(PosChannelPrintPolicy::resolve(), (PosChannelPrintPolicy{true, false}));
}

// Mind the column order when adding rows: the expected result, wanted, is second to last, and the
// final value, sentHere, is another input.
void TestNeighbourServices::kitchenTicketWanted_data()
{
    QTest::addColumn<qint64>("orderId");
    QTest::addColumn<QString>("orderNumber");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("cashierCheckout");
    QTest::addColumn<QJsonObject>("order"); // empty: none
    QTest::addColumn<bool>("autoPrint");
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<bool>("sentHere");
    const QJsonObject unpaidPos = object(R"({"source":"pos","payment_status":"pending"})");
    const QJsonObject paidPos = object(R"({"source":"pos","payment_status":"paid","pos_terminal_id":2})");
    // This sample nests its fields under "order" and names the source "order_source", and the next
    // one uses "channel". Their rows pass a blank source, so the origin has to be found in the
    // order data in each of these shapes.
    const QJsonObject syncedSale = object(R"({"order":{"order_source":"POS","payment_status":"paid","local_uuid":"u-1"}})");
    const QJsonObject waiterRound = object(R"({"channel":"captain","payment_status":"unpaid"})");
    const QJsonObject online = object(R"({"source":"online","payment_status":"unpaid"})");
    const QJsonObject kiosk = object(R"({"source":"kiosk","payment_status":"paid"})");
    const QJsonObject failedOnline = object(R"({"source":"online","payment_status":"failed"})");
    QTest::newRow("nothing to print") << qint64(0) << "  " << "online" << false << QJsonObject() << true << false << false;
    QTest::newRow("automatic tickets off") << qint64(5) << "A-5" << "online" << false << online << false << false
                                           << false;
    // A register order passed without its data shows no payment, so it is refused. The cashier
    // checkout row has the same id, number, source and missing data, and prints because of its
    // flag alone.
    QTest::newRow("register order without its data") << qint64(5) << "A-5" << " POS " << false << QJsonObject() << true
                                                     << false << false;
    QTest::newRow("unpaid register order") << qint64(5) << "A-5" << "pos" << false << unpaidPos << true << false << false;
    // Found by a poll: printed here unless unpaid at a register; the device
    // that made it keeps its switch off where both would print on one paper.
    QTest::newRow("another register's paid sale") << qint64(5) << "A-5" << "" << false << paidPos << true << true
                                                  << false;
    QTest::newRow("a synced offline sale") << qint64(5) << "A-5" << "" << false << syncedSale << true << true << false;
    QTest::newRow("a waiter's round") << qint64(5) << "A-5" << "" << false << waiterRound << true << true << false;
    QTest::newRow("a waiter's held ticket") << qint64(5) << "A-5" << "" << false
                                            << object(R"({"source":"captain","status":"held"})") << true << false << false;
    QTest::newRow("a waiter's round, switch off") << qint64(5) << "A-5" << "" << false << waiterRound << false << false
                                                  << false;
    // Being unpaid does not hold back an online order as it does a register's, but a failed
    // payment does, as the "failed online payment" row shows.
    QTest::newRow("online order") << qint64(5) << "A-5" << "online" << false << online << true << true << false;
    QTest::newRow("kiosk order") << qint64(5) << "A-5" << "" << false << kiosk << true << true << false;
    QTest::newRow("failed online payment") << qint64(5) << "A-5" << "" << false << failedOnline << true << false << false;
    // An id of 0 is enough as long as the order number is not blank.
    QTest::newRow("online order by number") << qint64(0) << "W-9" << "online" << false << QJsonObject() << true << true
                                            << false;
    // Made here: printed while the switch is on, and only then.
    QTest::newRow("cashier checkout") << qint64(5) << "A-5" << "pos" << true << QJsonObject() << true << true << false;
    QTest::newRow("cashier checkout, switch off") << qint64(5) << "A-5" << "pos" << true << QJsonObject() << false
                                                  << false << false;
    QTest::newRow("waiter's send") << qint64(5) << "A-5" << "captain" << false << QJsonObject() << true << true << true;
    QTest::newRow("waiter's send, switch off") << qint64(5) << "A-5" << "captain" << false << QJsonObject() << false
                                               << false << true;
}

void TestNeighbourServices::kitchenTicketWanted()
{
    QFETCH(qint64, orderId);
    QFETCH(QString, orderNumber);
    QFETCH(QString, source);
    QFETCH(bool, cashierCheckout);
    QFETCH(QJsonObject, order);
    QFETCH(bool, autoPrint);
    QFETCH(bool, wanted);
    QFETCH(bool, sentHere);
    // kotWanted() is not handed the switch, so the row's value must be stored before the call.
    AutoPrintKotSettings::setEnabled(autoPrint);
    KotEnqueueOptions options;
    options.cashierCheckout = cashierCheckout;
    options.sentHere = sentHere;
    // An empty map stands for "no order data", so the option is left unset instead of being given
    // an empty order.
    if (!order.isEmpty())
        options.order = order;
    QCOMPARE(PrintJobCoordinator::kotWanted(orderId, orderNumber, source, options), wanted);
}

void TestNeighbourServices::receiptWanted()
{
    // Either a non-zero id or a non-blank number identifies the order; a number of spaces counts
    // as missing.
    QVERIFY(!PrintJobCoordinator::receiptWanted(0, QStringLiteral(" ")));
    QVERIFY(PrintJobCoordinator::receiptWanted(12, QString()));
    QVERIFY(PrintJobCoordinator::receiptWanted(0, QStringLiteral("W-9")));
}

void TestNeighbourServices::displaySyncPushesAndClears()
{
    FakePosServer server;
    QVERIFY(server.listen());
    // The replies are keyed by the encoded path, in which the space of "T 1" appears as %20.
    server.setReply("POST", "/api/v1/displays/sync/7/T%201", FakeReply::json(200, QJsonObject()));
    server.setReply("DELETE", "/api/v1/displays/sync/7/T%201", FakeReply::json(200, QJsonObject()));
    PosDisplaySync sync;
    const QJsonObject cart = object(R"({"items":[{"name":"Tea","qty":2}],"total":40,"currency":"INR"})");

    // Both arguments need tidying: the extra slashes are dropped from the server address, and " t
    // 1" is trimmed and upper-cased to "T 1", giving the path ending in /7/T%201.
    posWait(sync.pushCart(7, cart, server.url() + QStringLiteral("//"), QStringLiteral("tok-1"), QStringLiteral(" t 1")));
    QCOMPARE(server.requestCount(), 1);
    RecordedRequest push = server.lastRequest();
    QCOMPARE(push.method, QByteArray("POST"));
    QCOMPARE(push.path, QByteArray("/api/v1/displays/sync/7/T%201"));
    QCOMPARE(push.header("Accept"), QByteArray("application/json"));
    QCOMPARE(push.header("X-Terminal-Token"), QByteArray("tok-1"));
    QCOMPARE(push.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(push.jsonBody(), cart);

    // With a plain address and an already tidy code, the clear must reach the same path as the
    // push, or the display would keep the old cart.
    posWait(sync.clearCart(7, server.url(), QStringLiteral("tok-1"), QStringLiteral("T 1")));
    RecordedRequest clear = server.lastRequest();
    QCOMPARE(clear.method, QByteArray("DELETE"));
    QCOMPARE(clear.path, QByteArray("/api/v1/displays/sync/7/T%201"));
    QCOMPARE(clear.header("X-Terminal-Token"), QByteArray("tok-1"));
    QVERIFY(clear.body.isEmpty());

    // A code with a path separator stays one segment.
    QCOMPARE(PosDisplaySync::syncUrl(3, QStringLiteral("https://pos.example"), QStringLiteral("a/../b")).toString(
                 QUrl::FullyEncoded),
             QStringLiteral("https://pos.example/api/v1/displays/sync/3/A%2F..%2FB"));
    // A blank server address yields an empty URL, not a relative one.
    QVERIFY(PosDisplaySync::syncUrl(3, QStringLiteral(" "), QStringLiteral("T1")).isEmpty());
}

// The failing calls have no comparison after them: the check is that each awaited call completes
// and the test carries on.
void TestNeighbourServices::displaySyncIgnoresFailures()
{
    FakePosServer server;
    QVERIFY(server.listen());
    server.setDefaultReply(FakeReply::json(500, QJsonObject{{QStringLiteral("message"), QStringLiteral("down")}}));
    PosDisplaySync sync;
    posWait(sync.pushCart(1, QJsonObject(), server.url(), QStringLiteral("t"), QStringLiteral("T1")));
    server.setDefaultReply(FakeReply::droppedConnection());
    posWait(sync.clearCart(1, server.url(), QStringLiteral("t"), QStringLiteral("T1")));
    // Blank code: nothing is sent at all.
    const int sent = server.requestCount();
    posWait(sync.pushCart(1, QJsonObject(), server.url(), QStringLiteral("t"), QStringLiteral("  ")));
    QCOMPARE(server.requestCount(), sent);
    // With the server closed nothing listens on the port, which is a different failure from the
    // error reply and the dropped connection above.
    server.close();
    posWait(sync.pushCart(1, QJsonObject(), server.url(), QStringLiteral("t"), QStringLiteral("T1")));

    // A request still waiting when the client goes away ends quietly.
    FakePosServer silent;
    QVERIFY(silent.listen());
    silent.setDefaultReply(FakeReply::unanswered());
    auto doomed = std::make_unique<PosDisplaySync>();
    bool finished = false;
    // Everything is passed as a parameter because a coroutine copies its parameters into its own
    // frame, while lambda captures would live only as long as the lambda object.
    auto waiting = [](PosDisplaySync *client, QString url, bool *done) -> QCoro::Task<void> {
        co_await client->pushCart(1, QJsonObject(), url, QStringLiteral("t"), QStringLiteral("T1"));
        *done = true;
    };
    auto task = waiting(doomed.get(), silent.url(), &finished);
    // The request must have reached the server before the client is destroyed; otherwise the reset
    // would not interrupt a waiting call.
    QVERIFY(silent.waitForRequests(1));
    doomed.reset();
    // The flag is set only after the co_await returns, so this proves that the coroutine was
    // resumed and not left hanging.
    QTRY_VERIFY(finished);
}

void TestNeighbourServices::displayBrokerBrandingAndScreen()
{
    RecordingCustomerDisplayBroker broker;
    CustomerDisplayBroker::setInstance(&broker);
    QCOMPARE(&CustomerDisplayBroker::instance(), &broker);

    // A blank logo is stored as no value, not as an empty string, and the name loses its padding.
    broker.updateBranding(QStringLiteral("  "), QStringLiteral(" Spice Route "));
    QCOMPARE(broker.logoUrl(), std::nullopt);
    QCOMPARE(broker.restaurantName(), std::optional<QString>(QStringLiteral("Spice Route")));
    // The cart carries no restaurant name; the broker adds it from the branding, which therefore
    // has to be set first.
    broker.showCart(object(R"({"items":[],"total":0})"));
    QCOMPARE(broker.carts.last().value(QStringLiteral("restaurant_name")).toString(), QStringLiteral("Spice Route"));

    QVERIFY(!broker.displaysOrder(QStringLiteral("A-1")));
    broker.showPaymentQr(QStringLiteral("A-1"), QStringLiteral("Spice"), QStringLiteral("upi://pay"), 300,
                         QStringLiteral("spice@upi"), 40);
    QVERIFY(broker.displaysOrder(QStringLiteral(" A-1 ")));
    // An expiry for an order that is not on screen is ignored, so a late one cannot take down
    // another customer's QR code.
    broker.paymentExpired(QStringLiteral("A-2"));
    QVERIFY(broker.expired.isEmpty());
    broker.paymentExpired(QStringLiteral("A-1"));
    QCOMPARE(broker.expired, QStringList{QStringLiteral("A-1")});
    QVERIFY(!broker.displaysOrder(QStringLiteral("A-1")));

    // The broker is a local object, so the static pointer must be released before it goes out of
    // scope. instance() returns a reference and still has something to give afterwards.
    CustomerDisplayBroker::setInstance(nullptr);
    QVERIFY(&CustomerDisplayBroker::instance() != &broker);
}

void TestNeighbourServices::kotFilterOrderRepairsTheStoredList()
{
    // The stored list holds an unknown entry and a duplicate, and lacks several filters. It is
    // written before the object exists, yet only load() picks it up, as the default order below
    // shows.
    PosStorage::openPreferences()->setValue(
        KitchenKotFilterOrder::preferenceKey,
        QStringList{QStringLiteral("pickup"), QStringLiteral("bogus"), QStringLiteral("all"), QStringLiteral("pickup")});
    KitchenKotFilterOrder order;
    QCOMPARE(order.order(), KitchenKotFilterOrder::defaultOrder());
    QSignalSpy changes(&order, &KitchenKotFilterOrder::changed);
    order.load();
    // The second load finds the same repaired list and must not signal again, hence a count of 1.
    order.load();
    QCOMPARE(changes.count(), 1);
    // "pickup" and "all" keep their stored order, "bogus" and the second "pickup" are dropped, and
    // the five missing filters are appended.
    QCOMPARE(order.order(), (QStringList{QStringLiteral("pickup"), QStringLiteral("all"), QStringLiteral("online"),
                                         QStringLiteral("pos"), QStringLiteral("kiosk"), QStringLiteral("dine_in"),
                                         QStringLiteral("delivery")}));
}

// The guiless main supplies the event loop that the network calls need without requiring a
// display. The moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestNeighbourServices)
#include "tst_neighbour_services.moc"
