/*
 * Exercises the store of held tickets against a real SQLite file in a temporary folder. Before
 * each test a new folder and database are made and the database is installed as the shared
 * instance, which is how the store's static calls reach it; afterwards it is closed. The tests
 * create tickets from two sample carts, read them back, rewrite and remove them, and compare the
 * payloads and list rows key by key. Some go round the store with raw SQL to damage or mark rows,
 * and the last one replaces the database with one that cannot be opened. Store calls are
 * coroutines, and each is waited for before the test goes on.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <memory>
#include <thread>

#include "services/offline/local_held_order_store.h"
#include "services/offline/offline_order_payload.h"
#include "services/offline/pos_database.h"
#include "support/json_fixture.h"
#include "support/pos_wait.h"

namespace {

// A line without variant, options or notes, worth 2 x 4.5 = 9. Its rows must therefore leave those
// optional keys out.
CartLine teaLine()
{
    CartLine line;
    line.item.id = 10;
    line.item.name = QStringLiteral("Tea");
    line.item.price = 4.5;
    line.quantity = 2;
    return line;
}

// Variant price 2.5 plus an option of 0.5: unit price 3.
CartLine cakeLine()
{
    CartLine line;
    line.item.id = 11;
    line.item.name = QStringLiteral("Cake");
    // The item's own price must not show up in any result: the variant's 2.5 replaces it before
    // the option's 0.5 is added.
    line.item.price = 9.0;
    MenuVariant variant;
    variant.id = 5;
    variant.name = QStringLiteral("Slice");
    variant.price = 2.5;
    line.variant = variant;
    ModifierOption cream;
    cream.id = 7;
    cream.name = QStringLiteral("Cream");
    cream.priceAdjustment = 0.5;
    line.modifiers = {cream};
    line.notes = QStringLiteral("no nuts");
    // Quantity is not set, so the line relies on the default of CartLine; the expected payload
    // below shows it as 1.
    return line;
}

} // namespace

// Every test slot starts from an empty database, so branch numbers and row counts in one test do
// not affect another.
class TestLocalHeldOrders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createStoresTheTicketAndListsItPerBranchNewestFirst();
    void payloadAndListRowDescribeTheCart();
    void amountDueReadsRowsLeniently_data();
    void amountDueReadsRowsLeniently();
    void updateCartRewritesTheCartAndKeepsOtherKeys();
    void damagedRowIsSkippedNotTheWholeList();
    void brokenDatabaseFailsCreateAndUpdateLoudlyAndReadsQuietly();

private:
    // Declared before db, so that on destruction the database goes first and the folder holding
    // its file is removed after it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<PosDatabase> db;

    // Runs SQL past the store, for states the store itself would not write. The job holds its own
    // copy of the text, and waitFor blocks until it has run, so the next store call sees the
    // change.
    void rawSql(const QString &sql)
    {
        auto job = [sql](SqliteDatabase &c) { c.executeScript(sql); };
        QCoro::waitFor(db->run(job));
    }
};

void TestLocalHeldOrders::init()
{
    // Assigning a new folder destroys the previous one and deletes its files, which is why
    // cleanup() has to close the database first.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    db = std::make_unique<PosDatabase>(dir->filePath(QStringLiteral("pos.db")));
    // The store's functions take no database argument; they work on whichever instance was set
    // last. Each time db is replaced, this call must be repeated, or the store would be left with
    // the old pointer.
    PosDatabase::setInstance(db.get());
}

void TestLocalHeldOrders::cleanup()
{
    db.reset();
}

void TestLocalHeldOrders::createStoresTheTicketAndListsItPerBranchNewestFirst()
{
    const LocalHeldOrder first = QCoro::waitFor(LocalHeldOrderStore::create(1, {teaLine()}, QStringLiteral("dine_in")));
    // Newest first needs two different creation times. The times carry milliseconds, so two
    // tickets made within the same one could not be told apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const LocalHeldOrder second = QCoro::waitFor(LocalHeldOrderStore::create(1, {cakeLine()}, QStringLiteral("takeaway")));
    QCoro::waitFor(LocalHeldOrderStore::create(2, {teaLine()}, QStringLiteral("dine_in")));

    // Group 1 is the running number after the dash. It is compared as an integer, so the check
    // does not depend on how many digits it has.
    const QRegularExpression shape(QStringLiteral("^H\\d{6}-(\\d+)$"));
    const auto firstMatch = shape.match(first.localOrderNumber);
    const auto secondMatch = shape.match(second.localOrderNumber);
    QVERIFY2(firstMatch.hasMatch(), qPrintable(first.localOrderNumber));
    QVERIFY2(secondMatch.hasMatch(), qPrintable(second.localOrderNumber));
    QCOMPARE(secondMatch.captured(1).toInt(), firstMatch.captured(1).toInt() + 1);
    // fromString gives a null id for text it cannot parse, so this proves that the ticket id is a
    // well-formed UUID.
    QVERIFY(!QUuid::fromString(first.localUuid).isNull());
    QVERIFY(first.localUuid != second.localUuid);

    const QList<LocalHeldOrder> listed = QCoro::waitFor(LocalHeldOrderStore::listForBranch(1));
    // Three tickets exist by now. The one of branch 2 must stay out of this list.
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed[0].localUuid, second.localUuid);
    QCOMPARE(listed[1].localUuid, first.localUuid);

    const auto read = QCoro::waitFor(LocalHeldOrderStore::get(first.localUuid));
    QVERIFY(read);
    QCOMPARE(read->payload, first.payload);
    QCOMPARE(read->localOrderNumber, first.localOrderNumber);
    // The creation time must come back from the database unchanged, with no precision lost in
    // storage.
    QCOMPARE(read->createdAt, first.createdAt);

    QCoro::waitFor(LocalHeldOrderStore::remove(first.localUuid));
    QVERIFY(!QCoro::waitFor(LocalHeldOrderStore::get(first.localUuid)));
    QCOMPARE(QCoro::waitFor(LocalHeldOrderStore::listForBranch(1)).size(), 1);
    // Removing by id touches one ticket: branch 1 drops from two to one, and branch 2 keeps its
    // own.
    QCOMPARE(QCoro::waitFor(LocalHeldOrderStore::listForBranch(2)).size(), 1);
    QVERIFY(!QCoro::waitFor(LocalHeldOrderStore::get(QStringLiteral("no-such-ticket"))));

    // Still there after the process comes back.
    db.reset();
    // The first database object is gone before the same file is opened again, so what is read next
    // can only come from disk.
    db = std::make_unique<PosDatabase>(dir->filePath(QStringLiteral("pos.db")));
    PosDatabase::setInstance(db.get());
    const auto again = QCoro::waitFor(LocalHeldOrderStore::get(second.localUuid));
    QVERIFY(again);
    QCOMPARE(again->payload, second.payload);
}

void TestLocalHeldOrders::payloadAndListRowDescribeTheCart()
{
    // Fields left unset here, such as the customer id, must be absent from the payload but appear
    // as null in the list row.
    LocalHeldOrderExtras extras;
    extras.tableId = 4;
    extras.customerName = QStringLiteral("Ann");
    extras.notes = QString(); // empty: left out
    extras.discount = jsonObject(R"({"type": "percent", "value": 10})");
    const QList<CartLine> lines{teaLine(), cakeLine()};
    const LocalHeldOrder ticket = QCoro::waitFor(LocalHeldOrderStore::create(3, lines, QStringLiteral("dine_in"), extras));

    QJsonArray items;
    for (const CartLine &line : lines)
        items.append(line.toOrderJson());
    // The snapshot in a ticket has to equal the one an offline order with the same cart would
    // carry. Building it with the same function keeps this test valid when the snapshot's own
    // format changes.
    const QJsonArray snapshot = buildOfflineOrderPayload(lines, QStringLiteral("dine_in"),
                                                         jsonObject(R"({"method": "pay_later"})"))
                                    .value(QStringLiteral("cart_snapshot"))
                                    .toArray();
    // The cart rows are written out by hand because resuming a ticket depends on these exact keys.
    // The cake's unit price is 2.5 + 0.5 = 3, and the tea row has no variant, notes or modifiers
    // key.
    QJsonObject expected = jsonObject(R"({
        "resume_cart": [
            {"menu_item_id": 10, "menu_item_name": "Tea", "unit_price": 4.5, "quantity": 2},
            {"menu_item_id": 11, "menu_item_name": "Cake", "variant_id": 5, "variant_name": "Slice", "unit_price": 3, "quantity": 1,
             "notes": "no nuts",
             "modifiers": [{"modifier_option_id": 7, "option_name": "Cream", "price_adjustment": 0.5}]}
        ],
        "type": "dine_in", "table_id": 4, "customer_name": "Ann",
        "discount": {"type": "percent", "value": 10}
    })");
    expected.insert(QStringLiteral("items"), items);
    expected.insert(QStringLiteral("cart_snapshot"), snapshot);
    // Object comparison covers all keys, so an extra key in the payload fails as surely as a
    // missing one.
    QCOMPARE(ticket.payload, expected);

    QJsonObject row = ticket.toListRow();
    // take() also removes the key, so that the remaining row can be compared as a whole further
    // down. The text is local time, not UTC.
    QCOMPARE(row.take(QStringLiteral("created_at")).toString(),
             ticket.createdAt.toLocalTime().toString(Qt::ISODateWithMs));
    // The total is 2 x 4.5 + 1 x 3 = 12. The item count is 2 because it counts cart lines; the
    // quantities would add up to 3.
    QJsonObject expectedRow = jsonObject(R"({
        "is_local": true, "token": null, "type": "dine_in", "status": "draft",
        "payment_status": "pending", "total": 12, "amount_due": 12, "item_count": 2,
        "can_collect_payment": true, "table_id": 4, "customer_id": null,
        "customer_name": "Ann", "notes": null
    })");
    expectedRow.insert(QStringLiteral("local_uuid"), ticket.localUuid);
    expectedRow.insert(QStringLiteral("order_number"), ticket.localOrderNumber);
    // Each line priced as the server's rows price theirs: two teas at 4.5, one cake at 3.
    QJsonArray pricedLines = expected.value(QStringLiteral("resume_cart")).toArray();
    // at() returns a copy, so the changed object has to be written back into the array.
    for (const auto &[index, lineTotal] : {std::pair{0, 9.0}, std::pair{1, 3.0}}) {
        QJsonObject line = pricedLines.at(index).toObject();
        line.insert(QStringLiteral("line_total"), lineTotal);
        pricedLines[index] = line;
    }
    expectedRow.insert(QStringLiteral("items"), pricedLines);
    QCOMPARE(row, expectedRow);

    // A plain ticket carries none of the optional keys.
    const LocalHeldOrder plain = QCoro::waitFor(LocalHeldOrderStore::create(3, {teaLine()}, QStringLiteral("takeaway")));
    // keys() comes back sorted, hence the alphabetical list. Optional keys must be absent here,
    // not null.
    QCOMPARE(plain.payload.keys(), (QStringList{"cart_snapshot", "items", "resume_cart", "type"}));
}

void TestLocalHeldOrders::amountDueReadsRowsLeniently_data()
{
    QTest::addColumn<QString>("resumeCart");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("itemCount");
    // A number sent as text still counts: 2 x 5 = 10.
    QTest::newRow("text quantity") << R"([{"quantity": "2", "unit_price": 5}])" << 10.0 << 1;
    QTest::newRow("no unit price") << R"([{"quantity": 2}])" << 0.0 << 1;
    // A missing quantity means one, while a missing price in the row above means 0.
    QTest::newRow("no quantity counts one") << R"([{"unit_price": "3.5"}])" << 3.5 << 1;
    // One factor of 0 is enough for this total, so the row does not show what "two" alone is read
    // as.
    QTest::newRow("unreadable values") << R"([{"quantity": "two", "unit_price": true}])" << 0.0 << 1;
    // Only the object is priced, 3 x 1.25 = 3.75, but all three entries count as items.
    QTest::newRow("non-object rows skipped but counted") << R"([7, "x", {"quantity": 3, "unit_price": 1.25}])"
                                                         << 3.75 << 3;
    QTest::newRow("missing list") << QString() << 0.0 << 0;
}

void TestLocalHeldOrders::amountDueReadsRowsLeniently()
{
    QFETCH(QString, resumeCart);
    QFETCH(double, total);
    QFETCH(int, itemCount);
    LocalHeldOrder ticket;
    // The "missing list" row leaves the key out altogether, which is a different case from an
    // empty array.
    if (!resumeCart.isEmpty())
        ticket.payload.insert(QStringLiteral("resume_cart"), QJsonDocument::fromJson(resumeCart.toUtf8()).array());
    const QJsonObject row = ticket.toListRow();
    QCOMPARE(row.value(QStringLiteral("total")).toDouble(), total);
    QCOMPARE(row.value(QStringLiteral("amount_due")).toDouble(), total);
    QCOMPARE(row.value(QStringLiteral("item_count")).toInt(), itemCount);
    // The payload holds no type, so this is the row's fallback value.
    QCOMPARE(row.value(QStringLiteral("type")).toString(), QStringLiteral("dine_in"));
    // Entries that are not objects still take a place in the listed items. They must add nothing
    // to the sum below, or it would differ from the total.
    QCOMPARE(row.value(QStringLiteral("items")).toArray().size(), itemCount);
    // The lines the card lists add up to the total it shows.
    double listed = 0.0;
    for (const QJsonValue &item : row.value(QStringLiteral("items")).toArray())
        listed += item.toObject().value(QStringLiteral("line_total")).toDouble();
    QCOMPARE(listed, total);
}

void TestLocalHeldOrders::updateCartRewritesTheCartAndKeepsOtherKeys()
{
    LocalHeldOrderExtras extras;
    extras.customerName = QStringLiteral("Ann");
    extras.tableId = 4;
    extras.notes = QStringLiteral("window");
    const LocalHeldOrder ticket = QCoro::waitFor(LocalHeldOrderStore::create(1, {teaLine()}, QStringLiteral("dine_in"), extras));
    // guest_count stands for a key that updateCart does not know and must leave alone. Setting
    // updated_at to 0 lets the later check prove that the update wrote a new time.
    rawSql(QStringLiteral("UPDATE local_held_orders SET payload = json_set(payload, '$.guest_count', 3), "
                          "updated_at = 0"));

    // Customer name and table are not set in the new extras. updateCart must therefore remove the
    // old "Ann" and 4 instead of leaving them behind.
    LocalHeldOrderExtras changed;
    changed.customerId = 8;
    changed.notes = QString(); // empty text is kept as empty text here
    QVERIFY(QCoro::waitFor(LocalHeldOrderStore::updateCart(ticket.localUuid, {cakeLine()},
                                                           QStringLiteral("takeaway"), changed)));

    const auto read = QCoro::waitFor(LocalHeldOrderStore::get(ticket.localUuid));
    QVERIFY(read);
    const QJsonObject payload = read->payload;
    // Of the old optional keys, only guest_count and the rewritten notes remain; customer_name and
    // table_id are gone.
    QCOMPARE(payload.keys(), (QStringList{"cart_snapshot", "customer_id", "guest_count", "items", "notes",
                                          "resume_cart", "type"}));
    QCOMPARE(payload.value(QStringLiteral("type")).toString(), QStringLiteral("takeaway"));
    QCOMPARE(payload.value(QStringLiteral("customer_id")).toInteger(), 8);
    QCOMPARE(payload.value(QStringLiteral("notes")), QJsonValue(QString()));
    QCOMPARE(payload.value(QStringLiteral("resume_cart")), QJsonValue(cartRowsForHeldResume({cakeLine()})));
    QCOMPARE(read->localOrderNumber, ticket.localOrderNumber);
    // A rewritten ticket keeps its number and creation time, and so its place in the newest-first
    // list.
    QCOMPARE(read->createdAt, ticket.createdAt);
    auto readUpdatedAt = [](SqliteDatabase &c) {
        return c.pragmaValue(QStringLiteral("SELECT updated_at FROM local_held_orders")).toLongLong();
    };
    const qint64 updatedAt = QCoro::waitFor(db->run(readUpdatedAt));
    QVERIFY(updatedAt > 0);

    // Updating an unknown id reports false and must not insert a ticket, which the count below
    // confirms.
    QVERIFY(!QCoro::waitFor(LocalHeldOrderStore::updateCart(QStringLiteral("missing"), {teaLine()},
                                                            QStringLiteral("dine_in"))));
    QCOMPARE(QCoro::waitFor(LocalHeldOrderStore::listForBranch(1)).size(), 1);
}

void TestLocalHeldOrders::damagedRowIsSkippedNotTheWholeList()
{
    const LocalHeldOrder good = QCoro::waitFor(LocalHeldOrderStore::create(1, {teaLine()}, QStringLiteral("dine_in")));
    // Three kinds of damage: text that is not JSON, JSON that is not an object, and a creation
    // time that is not a number. SQLite stores the text "soon" even where a number is expected.
    rawSql(QStringLiteral(
        "INSERT INTO local_held_orders (local_uuid, branch_id, payload, local_order_number, created_at) VALUES "
        "('bad-json', 1, '{broken', 'H1-1', 5), "
        "('not-object', 1, '[1]', 'H1-2', 6), "
        "('text-time', 1, '{}', 'H1-3', 'soon')"));

    for (int i = 0; i < 3; ++i) {
        // Each call allows for one message, so three skipped rows need three calls. An announced
        // warning that does not arrive fails the test, which makes this a check that every damaged
        // row is logged.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^LocalHeldOrderStore listForBranch skipped a row: ")));
    }
    const QList<LocalHeldOrder> listed = QCoro::waitFor(LocalHeldOrderStore::listForBranch(1));
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].localUuid, good.localUuid);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^LocalHeldOrderStore get failed: ")));
    // Asking for one damaged ticket logs a failure and returns nothing, the same answer as for an
    // unknown id.
    QVERIFY(!QCoro::waitFor(LocalHeldOrderStore::get(QStringLiteral("bad-json"))));
}

void TestLocalHeldOrders::brokenDatabaseFailsCreateAndUpdateLoudlyAndReadsQuietly()
{
    // A plain file where the database folder should be: every open fails.
    const QString blocker = dir->filePath(QStringLiteral("blocked"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Constructing the object reports nothing; the failure appears with the calls below. The path
    // would need "blocked" to be a folder, and it is an ordinary file.
    db = std::make_unique<PosDatabase>(blocker + QStringLiteral("/pos.db"));
    PosDatabase::setInstance(db.get());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^LocalHeldOrderStore create failed: ")));
    // Writing calls must both log and fail towards the caller, since a ticket silently lost would
    // be an order lost. errorOf turns the failure into its text, and an empty text would mean that
    // the call had succeeded.
    QVERIFY(!QCoro::waitFor(errorOf(LocalHeldOrderStore::create(1, {teaLine()}, QStringLiteral("dine_in"))))
                 .isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^LocalHeldOrderStore updateCart failed: ")));
    QVERIFY(!QCoro::waitFor(errorOf(LocalHeldOrderStore::updateCart(QStringLiteral("u"), {teaLine()},
                                                                    QStringLiteral("dine_in"))))
                 .isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^LocalHeldOrderStore listForBranch failed: ")));
    // Reads log the problem and answer as if there were no tickets. An exception escaping from
    // here would fail the test.
    QVERIFY(QCoro::waitFor(LocalHeldOrderStore::listForBranch(1)).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^LocalHeldOrderStore get failed: ")));
    QVERIFY(!QCoro::waitFor(LocalHeldOrderStore::get(QStringLiteral("u"))));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^LocalHeldOrderStore delete failed: ")));
    // Removal has no result to check: it must log and return without throwing.
    QCoro::waitFor(LocalHeldOrderStore::remove(QStringLiteral("u")));
}

// Runs without a GUI, but still with an application object, which the coroutine waits need for
// their event loop.
QTEST_GUILESS_MAIN(TestLocalHeldOrders)
#include "tst_local_held_orders.moc"
