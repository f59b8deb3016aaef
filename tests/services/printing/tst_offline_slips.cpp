/*
 * Checks the paper that comes out of a sale made without a server: the customer receipt and the
 * kitchen ticket. A rich cart is turned into a payload, stored in SQLite, read back and rendered,
 * and the result is compared field by field and then with stored golden bytes. Smaller hand-made
 * orders skip the database and probe the kitchen ticket's layout one rule at a time. The last
 * group sends tickets to a loopback socket or a fake host queue to check delivery and retries.
 * Every test relies on init() for fresh preferences, a fixed sale clock and its own database, and
 * on cleanup() to unhook them.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <memory>

#include "golden_bytes.h"
#include "models/bootstrap.h"
#include "models/session.h"
#include "services/offline/offline_order_payload.h"
#include "services/offline/offline_token_store.h"
#include "services/offline/pending_order_store.h"
#include "services/offline/pos_database.h"
#include "services/printing/offline_kot_builder.h"
#include "services/printing/offline_print_adapter.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/receipt_template_renderer.h"
#include "services/printing/windows_printer_queue.h"
#include "services/speech/host_method_channel.h"
#include "support/held_port.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "utils/pos_errors.h"

namespace {

// 2026-03-05 14:07 UTC.
constexpr qint64 soldAtMs = 1'772'719'620'000;

QJsonObject object(const char *json)
{
    // Malformed JSON gives an empty object here, not an error, so a typo in a literal shows up
    // later as missing fields.
    return QJsonDocument::fromJson(json).object();
}

// A branch with a variant and priced options, one tax inside the prices and
// one added, and a service charge.
PosBootstrap richBootstrap(const QString &paper)
{
    // The two taxes carry their own included flags, which differ from each other, while
    // prices_include_tax is false and tax_rate is 0. A test that passes therefore has to read the
    // flag of each tax line. The zero and negative option prices check that neither is dropped nor
    // clamped.
    QJsonObject boot = object(R"({
     "restaurant": {"id": 3, "name": "Spice Route", "default_currency": "USD", "tax_id": "TX-41",
       "tax_settings": {"prices_include_tax": false, "tax_rate": 0, "taxes": [
          {"name": "VAT", "rate": 5, "included": true}, {"name": "City tax", "rate": 2.5, "included": false}]},
       "service_charge": {"enabled": true, "rate": 10, "label": "Service", "taxable": false}},
     "branch": {"id": 9, "name": "MG Road", "address": "12 MG Road"},
     "categories": [{"id": 1, "name": "Tiffin", "menu_items": [
       {"id": 11, "name": "Masala Dosa", "price": 8,
        "variants": [{"id": 111, "name": "Family", "price": 12}],
        "modifiers": [{"id": 5, "name": "Extras", "options": [
          {"id": 31, "name": "Extra chutney", "price_adjustment": 0},
          {"id": 32, "name": "No ghee", "price_adjustment": -0.5}]}]},
       {"id": 12, "name": "Filter Coffee", "price": 2.5}]}]})");
    // Added outside the raw literal because the paper width varies by caller; it decides the line
    // width of both slips.
    boot.insert("receipt_settings", QJsonObject{{"receipt_width", paper}, {"footer_line", "See you soon"}});
    return PosBootstrap::fromJson(boot);
}

QList<CartLine> richCart(const PosBootstrap &bootstrap)
{
    const MenuItem dosa = bootstrap.categories[0].items[0];
    CartLine family;
    family.item = dosa;
    family.variant = dosa.variants[0];
    family.modifiers = dosa.modifiers[0].options;
    family.quantity = 2;
    family.notes = QStringLiteral("extra crispy");
    CartLine coffee;
    coffee.item = bootstrap.categories[0].items[1];
    coffee.quantity = 3;
    return {family, coffee};
}

// Builds an order directly, without the database. Entries of extra are inserted last, so they land
// beside cart_snapshot and would replace it under the same key. localOrderNumber stays unset; a
// caller that needs it sets the field itself.
PendingOrder snapshotOrder(const QJsonArray &snapshot, const QJsonObject &extra = {})
{
    PendingOrder order;
    order.localUuid = QStringLiteral("u-1");
    order.createdAt = QDateTime::fromMSecsSinceEpoch(soldAtMs, Qt::UTC);
    order.orderData = QJsonObject{{"cart_snapshot", snapshot}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        order.orderData.insert(it.key(), it.value());
    return order;
}

QJsonArray oneLine()
{
    return QJsonArray{QJsonObject{{"name", "Tea"}, {"quantity", 1}}};
}

// The bootstrap carries the paper width, so a test comparing against another ticket must pass the
// same paper to both.
QByteArray kotOf(const PendingOrder &order, const QString &paper = QStringLiteral("80mm"))
{
    return OfflineKotBuilder::buildBytes(richBootstrap(paper), order);
}

// A full-width rule on 80 mm paper: 48 dashes and the line feed. Checks using it hold only for
// tickets built with "80mm".
const QByteArray divider80 = QByteArray(48, '-') + '\n';

// A host print queue that fails every job with one message.
class FailingQueue : public HostMethodChannel
{
public:
    explicit FailingQueue(QString message) : message(std::move(message)) {}
    int calls = 0;
    QString name() const override { return WindowsPrinterQueue::channelName; }
    void setCallHandler(CallHandler) override {}
    QCoro::Task<QVariant> invokeMethod(QString, QVariant) override
    {
        ++calls;
        // The co_return after the throw is never reached, but it makes this function a coroutine.
        // The exception is thus kept in the task and rethrown where the caller awaits it, as with
        // a real asynchronous failure.
        throw HostChannelCallError(QStringLiteral("PRINT_FAILED"), message);
        co_return QVariant();
    }

private:
    QString message;
};

} // namespace

class TestOfflineSlips : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    // Declared before the database so that it is destroyed after it, which keeps the folder in
    // place until the file in it is closed.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<PosDatabase> database;

    // The rich sale queued in SQLite and read back.
    PendingOrder queuedRichSale(const PosBootstrap &bootstrap)
    {
        // The restaurant and branch ids match richBootstrap(), and the same session yields both
        // the token scope and the order scope. The branch id is also passed to create() as 9, so
        // change these together.
        PosSession session;
        session.serverUrl = QStringLiteral("https://shop.example");
        session.token = QStringLiteral("t");
        session.restaurantId = 3;
        session.branchId = 9;
        OfflineOrderExtras extras;
        extras.tableId = 12;
        extras.terminalId = 4;
        extras.customerName = QStringLiteral("Asha");
        extras.notes = QStringLiteral("Birthday: bring the cake last");
        const QJsonObject payload =
            buildOfflineOrderPayload(richCart(bootstrap), QStringLiteral("dine_in"),
                                     QJsonObject{{"method", "cash"}, {"cash_tendered", 50}}, extras);
        const PendingOrder created = posWait(PendingOrderStore::create(
            9, QStringLiteral("sale-1"), payload, OfflineTokenStore::scopeFor(session), PendingOrderScope::forSession(session)));
        // The row is fetched again instead of using the object create() returned, so the tests see
        // what survived serialisation and storage.
        std::optional<PendingOrder> read = posWait(PendingOrderStore::getByUuid(created.localUuid));
        // QVERIFY returns without a value and cannot be used in a function that returns an order,
        // hence the hard stop.
        if (!read)
            qFatal("queued sale not read back");
        return *read;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void richSaleFromTheQueue();
    void richSaleGolden_data();
    void richSaleGolden();
    void kitchenTicketLayout_data();
    void kitchenTicketLayout();
    void kitchenTicketNeedsItems();
    void kitchenTicketReachesThePrinter();
    void kitchenTicketRetriesUntilThePrinterListens();
    void kitchenTicketStopsOnPaperAndCover_data();
    void kitchenTicketStopsOnPaperAndCover();
    void outsideTextCannotDriveThePrinter();
};

void TestOfflineSlips::initTestCase()
{
    // Pins the process to UTC before any date is formatted, so local time equals the stored 14:07
    // and the expected "02:07 PM" holds on any machine. tzset() makes the C library pick up the
    // changed variable.
    qputenv("TZ", "UTC");
    tzset();
}

// Runs before each test. The clock is fixed before any order is created, because the sale time is
// printed and would otherwise change the golden bytes on each run. Replacing dir deletes the
// previous test's folder, whose database cleanup() has already closed.
void TestOfflineSlips::init()
{
    QVERIFY(preferences.renew());
    WindowsPrinterQueue::setChannel(nullptr);
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    PendingOrderStore::setClockForTesting([] { return soldAtMs; });
    database = std::make_unique<PosDatabase>(dir->filePath(QStringLiteral("pos.db")));
    PosDatabase::setInstance(database.get());
}

void TestOfflineSlips::cleanup()
{
    // The global pointer is cleared before the object it refers to is destroyed, so nothing can
    // reach a dead database in between.
    PosDatabase::setInstance(nullptr);
    database.reset();
    PendingOrderStore::setClockForTesting(nullptr);
    WindowsPrinterQueue::setChannel(nullptr);
}

void TestOfflineSlips::richSaleFromTheQueue()
{
    const PosBootstrap bootstrap = richBootstrap(QStringLiteral("80mm"));
    const PendingOrder sale = queuedRichSale(bootstrap);
    const OfflinePrintOrder order = OfflinePrintAdapter::orderFromPending(bootstrap, sale);
    QCOMPARE(order.items.size(), 2);
    const OfflinePrintItem &dosa = order.items[0];
    QCOMPARE(dosa.name, QString("Masala Dosa (Family)"));
    QCOMPARE(dosa.quantity, qint64(2));
    // The unit price already contains the variant and the options: 12 + 0 - 0.5. The line total is
    // that times the quantity of 2.
    QCOMPARE(dosa.unitPrice, 11.5);
    QCOMPARE(dosa.lineTotal, 23.0);
    QCOMPARE(dosa.modifiers.size(), 2);
    QCOMPARE(dosa.modifiers[0].price, 0.0);
    QCOMPARE(dosa.modifiers[1].price, -0.5);
    QCOMPARE(order.subtotal, 30.5);
    QCOMPARE(order.taxLines.size(), 2);
    QVERIFY(order.taxLines[0].included && !order.taxLines[1].included);
    QVERIFY(order.serviceCharge > 0);
    QCOMPARE(order.serviceChargeLabel, QString("Service"));
    // The sale stores only table id 12 and no table name, so the label is made from the id.
    QCOMPARE(order.tableName, std::optional<QString>("Table 12"));
    QCOMPARE(order.notes, std::optional<QString>("Birthday: bring the cake last"));
    QCOMPARE(order.token, std::optional<QString>("L4-1"));
    QVERIFY(order.token.has_value());
    QCOMPARE(order.paymentStatus, QString("paid"));
    QVERIFY(order.isOffline);
    // The locally assigned number stays on the pending sale; the print order's own orderNumber is
    // left empty.
    QVERIFY(sale.localOrderNumber.startsWith(u'L'));
    QVERIFY(order.orderNumber.isEmpty());
}

void TestOfflineSlips::richSaleGolden_data()
{
    QTest::addColumn<QString>("paper");
    QTest::newRow("58") << "58mm";
    QTest::newRow("80") << "80mm";
}

void TestOfflineSlips::richSaleGolden()
{
    QFETCH(QString, paper);
    const PosBootstrap bootstrap = richBootstrap(paper);
    const PendingOrder sale = queuedRichSale(bootstrap);
    ReceiptTemplate defaults;
    defaults.blocks = ReceiptTemplate::defaultBlocks();
    // The default blocks are used so that the golden receipt does not depend on a saved template.
    // Receipt and ticket come from the same stored sale, and the paper name completes the golden
    // name, as in offline_rich_kot_58mm.
    const ReceiptTemplateRenderer renderer(OfflinePrintAdapter::orderFromPending(bootstrap, sale),
                                           bootstrap.receiptSettings, defaults,
                                           OfflinePrintAdapter::venueFromBootstrap(bootstrap));
    const QByteArray receipt = posWait(renderer.buildBytes());
    const QByteArray kot = OfflineKotBuilder::buildBytes(bootstrap, sale);
    QVERIFY(golden::matches(receipt, QStringLiteral("offline_rich_receipt_") + paper));
    QVERIFY(golden::matches(kot, QStringLiteral("offline_rich_kot_") + paper));
}

// Each row gives a cart snapshot, extra order data, whether to add token 7, byte runs that must
// appear and byte runs that must not. Most expected runs include the line feed, and some the
// printer command before them, so they pin position and style as well as the words.
void TestOfflineSlips::kitchenTicketLayout_data()
{
    QTest::addColumn<QJsonArray>("snapshot");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<bool>("token");
    QTest::addColumn<QByteArrayList>("prints");
    QTest::addColumn<QByteArrayList>("never");

    // Bold on (ESC E 1), then double width and height (GS ! 0x11), then the title. The first row
    // appends an ESC byte to show that a printer command follows the title directly, with no token
    // line between.
    const QByteArray title = QByteArray::fromHex("1b4501 1d2111") + "KITCHEN ORDER\n";
    QTest::newRow("no token: the title alone")
        << oneLine() << QJsonObject() << false << QByteArrayList{title + "\x1b"} << QByteArrayList{"TOKEN #"};
    QTest::newRow("token under the title")
        << oneLine() << QJsonObject() << true << QByteArrayList{title + "TOKEN #L7\n"} << QByteArrayList{"TOKEN #7"};
    QTest::newRow("local number under the title")
        << oneLine() << object(R"({"localOrderNumber": " L0007 "})") << false
        << QByteArrayList{QByteArray::fromHex("1b4501") + "Order L0007\n"} << QByteArrayList{"Order  "};
    // A blank name, a missing name and an entry that is not an object are all skipped, and the
    // skipped line takes its note "hot" with it. The ticket is still built because the snapshot
    // itself is not empty.
    QTest::newRow("blank names: headings only")
        << QJsonArray{QJsonObject{{"name", "  "}, {"quantity", 2}, {"notes", "hot"}}, QJsonObject{{"quantity", 1}}, 5}
        << QJsonObject() << false << QByteArrayList{"Item\n"} << QByteArrayList{"x \n", "hot", "1x"};
    QTest::newRow("table id when the name is blank")
        << oneLine() << object(R"({"table_name": "  ", "table_id": 12})") << false << QByteArrayList{"Table 12\n"}
        << QByteArrayList{};
    QTest::newRow("a number is no table name")
        << oneLine() << object(R"({"table_name": 4})") << false << QByteArrayList{} << QByteArrayList{"Table", "4\n"};
    QTest::newRow("type, customer and date")
        << oneLine() << object(R"({"type": "takeaway", "customer_name": "  Asha  "})") << false
        << QByteArrayList{"Takeaway\n", "Asha\n", "Date: 05 Mar 2026 02:07 PM\n"} << QByteArrayList{"  Asha"};
    // Quantity 2.9 is cut to 2, not rounded to 3. A modifier's label comes from name or, failing
    // that, option_name, is trimmed, and the entry with neither prints no bare plus sign.
    QTest::newRow("modifiers, line notes and quantity")
        << QJsonArray{QJsonObject{{"name", " Dosa "}, {"quantity", 2.9}, {"notes", " crisp "},
                                  {"modifiers", QJsonArray{QJsonObject{{"name", "Ghee"}}, QJsonObject{{"option_name", " Onion "}},
                                                           QJsonObject{{"price_adjustment", 1}}}}}}
        << QJsonObject() << false
        << QByteArrayList{QByteArray::fromHex("1b4501") + "2x Dosa\n", "   + Ghee\n", "   + Onion\n", "   crisp\n"}
        << QByteArrayList{"   + \n"};
    // The middle dot becomes a hyphen with a space on both sides, so with its own spaces "sugar ·
    // hot" turns into "sugar  -  hot". The text grows, yet the three-space indent must remain and
    // the double spaces must not collapse.
    QTest::newRow("a widened modifier keeps its indent")
        << QJsonArray{QJsonObject{{"name", "Tea"}, {"quantity", 1}, {"notes", "Glas · heiß"},
                                  {"modifiers", QJsonArray{QJsonObject{{"name", "Less sugar · hot"}}}}}}
        << QJsonObject() << false << QByteArrayList{"   + Less sugar  -  hot\n   Glas  -  heiss\n"}
        << QByteArrayList{};
    QTest::newRow("kitchen signs in words")
        << QJsonArray{QJsonObject{{"name", "Nachos ½"}, {"quantity", 1}, {"notes", "Share ½ + ½"}}}
        << object(R"({"notes": "Water 90°C, 2× lime"})") << false
        << QByteArrayList{"1x Nachos 1/2\n", "   Share 1/2 + 1/2\n", "Water 90 deg C, 2x lime\n"}
        << QByteArrayList{"Share ?", "90?", "? lime"};
    // Between the two dividers the font, character size, bold and alignment are all reset, so the
    // notes print as plain left-aligned text whatever style came before.
    QTest::newRow("order notes after two dividers")
        << oneLine() << object(R"({"notes": " Allergy: nuts "})") << false
        << QByteArrayList{divider80 + QByteArray::fromHex("1b4d00 1d2100 1b4500 1b6100") + divider80 + "Allergy: nuts\n"}
        << QByteArrayList{};
}

void TestOfflineSlips::kitchenTicketLayout()
{
    // A localOrderNumber in the row's data is only a carrier: it is taken out of the copy and set
    // on the order itself, so the builder cannot find it among the order data.
    QFETCH(QJsonArray, snapshot);
    QFETCH(QJsonObject, data);
    QFETCH(bool, token);
    QFETCH(QByteArrayList, prints);
    QFETCH(QByteArrayList, never);
    QJsonObject extra = data;
    if (token)
        extra.insert("offline_token", 7);
    // The sale's own field, not its order data.
    const QString number = extra.take("localOrderNumber").toString();
    PendingOrder order = snapshotOrder(snapshot, extra);
    order.localOrderNumber = number;
    const QByteArray ticket = kotOf(order);
    for (const QByteArray &part : prints)
        QVERIFY2(ticket.contains(part), (part.toHex(' ') + "\nin\n" + ticket.toHex(' ')).constData());
    for (const QByteArray &part : never)
        QVERIFY2(!ticket.contains(part), part.constData());
    // Whatever the content: two dividers around the heading, one after the
    // lines, then eight feeds and a full cut.
    QVERIFY(ticket.count(divider80) >= 3);
    // The length of 3 is explicit because the cut command ends in a zero byte, which a plain C
    // string would lose.
    QVERIFY(ticket.endsWith(QByteArray(8, '\n') + QByteArray("\x1dV\x00", 3)));
}

void TestOfflineSlips::kitchenTicketNeedsItems()
{
    for (const QJsonValue &snapshot : {QJsonValue(QJsonArray()), QJsonValue("x"), QJsonValue(QJsonValue::Undefined)}) {
        PendingOrder order = snapshotOrder(QJsonArray());
        // The key is removed first, so the undefined case tests an absent snapshot, while the
        // other two test an empty array and a value of the wrong type.
        order.orderData.remove("cart_snapshot");
        if (!snapshot.isUndefined())
            order.orderData.insert("cart_snapshot", snapshot);
        QVERIFY_THROWS_EXCEPTION(PosStateError, OfflineKotBuilder::buildBytes(richBootstrap("80mm"), order));
    }
    // With no saved printer the ticket is not even built.
    const PendingOrder empty = snapshotOrder(QJsonArray());
    QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printOfflineKot(richBootstrap("80mm"), empty))),
             QString("No receipt printer selected."));
    // A printer is now saved, but on a closed port. The error is still about missing items and not
    // the connection, which shows that the ticket is built before the printer is contacted.
    UsbPrinterStorage::save(loopbackPrinterConfig(LoopbackPrinter::closedPort()));
    QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printOfflineKot(richBootstrap("80mm"), empty))),
             QString("Offline kitchen ticket has no items to print."));
}

void TestOfflineSlips::kitchenTicketReachesThePrinter()
{
    LoopbackPrinter printer;
    UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
    const PendingOrder order = snapshotOrder(oneLine(), object(R"({"offline_token": 4})"));
    QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printOfflineKot(richBootstrap("58mm"), order))), QString());
    // The job is polled for, as the loopback side may finish reading after the print call has
    // returned. One job over one connection also shows that a successful print is not repeated.
    QTRY_COMPARE(printer.jobs().size(), 1);
    QCOMPARE(printer.jobs().first(), kotOf(order, QStringLiteral("58mm")));
    QCOMPARE(printer.connections(), 1);
}

// Refused until the printer listens, the ticket goes out on a later try.
void TestOfflineSlips::kitchenTicketRetriesUntilThePrinterListens()
{
    const quint16 port = LoopbackPrinter::closedPort();
    UsbPrinterStorage::save(loopbackPrinterConfig(port));
    QTcpServer late;
    QByteArray received;
    QObject::connect(&late, &QTcpServer::newConnection, &late, [&] {
        QTcpSocket *socket = late.nextPendingConnection();
        // The socket is captured by value because the outer lambda's local variable is gone by the
        // time data arrives.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] { received += socket->readAll(); });
    });
    // Tries fall at about 0, 350 and 1050 ms, so listening from 700 ms makes the first two fail
    // and the third succeed. The port is released before listen() so that it is free to bind. The
    // timer fires inside posWait's event loop.
    QTimer::singleShot(700, Qt::PreciseTimer, &late, [&] {
        held_port::release(port);
        late.listen(QHostAddress::LocalHost, port);
    });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printOfflineKot(richBootstrap("80mm"), snapshotOrder(oneLine())))),
             QString());
    QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(late.isListening());
    // The cut is the ticket's last command, so its arrival means the whole ticket got through.
    QTRY_VERIFY(received.endsWith(QByteArray("\x1dV\x00", 3)));

    // Never listening: three tries with both waits (350 and 700 ms, coarse
    // timers may end 5 % early) between, then the connection failure.
    late.close();
    clock.restart();
    const QString failure =
        posWait(errorOf(PosReceiptPrinterIo::printOfflineKot(richBootstrap("80mm"), snapshotOrder(oneLine()))));
    QVERIFY(!failure.isEmpty());
    // The waits add up to 1050 ms; 5 % less is 997.5, and 990 sits just below that.
    QVERIFY2(clock.elapsed() >= 990, qPrintable(QString::number(clock.elapsed())));
}

void TestOfflineSlips::kitchenTicketStopsOnPaperAndCover_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("tries");
    // Paper and cover errors need a person, so one try is expected. The capitals in "PAPER" check
    // that matching ignores case.
    QTest::newRow("paper") << "Out of PAPER" << 1;
    QTest::newRow("cover") << "Cover open" << 1;
    QTest::newRow("anything else") << "Printer busy" << 3;
}

void TestOfflineSlips::kitchenTicketStopsOnPaperAndCover()
{
    QFETCH(QString, message);
    QFETCH(int, tries);
    // The test keeps its own share of the queue so that it can read the call count after printing.
    auto queue = std::make_shared<FailingQueue>(message);
    WindowsPrinterQueue::setChannel(queue);
    UsbPrinterConfig usb;
    usb.name = QStringLiteral("Kitchen");
    UsbPrinterStorage::save(usb);
    const QString failure =
        posWait(errorOf(PosReceiptPrinterIo::printOfflineKot(richBootstrap("80mm"), snapshotOrder(oneLine()))));
    // Only the end is compared, which leaves room for a prefix before the queue's message.
    QVERIFY2(failure.endsWith(message), qPrintable(failure));
    QCOMPARE(queue->calls, tries);
}

// Cart names and notes are text on paper: their control bytes can neither
// cut the ticket nor open the drawer.
void TestOfflineSlips::outsideTextCannotDriveThePrinter()
{
    // Holds a cut, a drawer pulse, a real-time command and a printer reset inside ordinary text.
    // QStringLiteral keeps the characters after the embedded zero, so the whole sequence reaches
    // the builder.
    const QString hostile = QStringLiteral("Tea\x1dV\x01\x1bp\x00\x19\x10\x04\x1b@X");
    const QJsonArray snapshot{QJsonObject{{"name", hostile}, {"notes", hostile},
                                          {"modifiers", QJsonArray{QJsonObject{{"name", hostile}}}}}};
    QJsonObject data{{"customer_name", hostile}, {"table_name", hostile}, {"notes", hostile}, {"type", hostile}};
    const QByteArray ticket = kotOf(snapshotOrder(snapshot, data));
    QCOMPARE(ticket.count(QByteArray("\x1dV", 2)), 1);
    QCOMPARE(ticket.count(QByteArray("\x1b@", 2)), 1);
    QVERIFY(!ticket.contains(QByteArray("\x1bp", 2)));
    QVERIFY(!ticket.contains('\x10'));
    QVERIFY(ticket.contains("Tea?V??p???"));
}

QTEST_GUILESS_MAIN(TestOfflineSlips)
#include "tst_offline_slips.moc"
