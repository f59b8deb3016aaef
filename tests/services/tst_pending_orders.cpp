/*
 * Exercises the queue of offline sales end to end against a real SQLite file in a temporary
 * folder, plus the payload builder and the record type that feed it. Each test gets a fresh folder
 * and database from init(), drives the static PendingOrderStore calls through QCoro::waitFor, and
 * then reads the rows back through the store or with plain SQL. The store reaches its database
 * through the instance registered by restart(), so that has to happen before a store call. Time
 * comes from clockMs through an injected clock, which makes local order numbers and timestamps
 * predictable. Calling restart() in the middle of a test stands for a new run of the app on the
 * same file.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include "support/pos_wait.h"

#include <QCoroTask>

#include <memory>

#include "models/cart.h"
#include "models/session.h"
#include "services/offline/offline_order_payload.h"
#include "services/offline/offline_token_store.h"
#include "services/offline/pending_order.h"
#include "services/offline/pending_order_store.h"
#include "services/offline/pos_database.h"

namespace {

// Branch used by default throughout; tests that need a second branch use kBranch + 1, so that
// value has to stay free for them.
constexpr qint64 kBranch = 7;
// Kept as qint64 so that spans built from it are computed in 64 bits: 400 * kDayMs is
// 34,560,000,000, too large for a 32-bit int.
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

PosSession session(const QString &server = QStringLiteral("https://shop.example/"),
                   qint64 restaurant = 3, qint64 branch = kBranch)
{
    PosSession s;
    s.serverUrl = server;
    s.token = QStringLiteral("t");
    s.restaurantId = restaurant;
    s.branchId = branch;
    return s;
}

// Carries neither an idempotency key nor an offline token, so when a test finds one of them in a
// stored order it was put there by create().
QJsonObject cashPayload()
{
    return {{QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("menu_item_id"), 1},
                                                             {QStringLiteral("quantity"), 1}}}},
            {QStringLiteral("type"), QStringLiteral("takeaway")},
            {QStringLiteral("pos_register_payment"), QJsonObject{{QStringLiteral("method"), QStringLiteral("cash")}}}};
}

CartLine line(qint64 itemId, double price, qint64 quantity)
{
    CartLine l;
    l.item.id = itemId;
    l.item.name = QStringLiteral("Tea");
    l.item.price = price;
    l.quantity = quantity;
    return l;
}

// Runs a job with direct access to the current database and blocks until it finishes, passing on
// whatever the job returns. Used where a test has to see or write columns without going through
// the store.
template <typename F>
auto onDatabase(F job)
{
    return QCoro::waitFor(PosDatabase::instance().run(job));
}

} // namespace

// Lets recordReading_data() use an optional as a column type, which QTest stores and fetches by
// its meta-type.
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestPendingOrders : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Owns the database, while PosDatabase::setInstance() gets a raw pointer to it. Declared after
    // dir, so it is destroyed first and the folder outlives the database inside it.
    std::unique_ptr<PosDatabase> database;
    // Last six digits 482913 become the middle of local order numbers such as L482913-1. init()
    // does not reset the value, so an advance carries over into later tests. QtTest runs slots in
    // declaration order, and the tests that expect L482913 stand before the first one that moves
    // the clock; keep new clock-moving tests below them.
    qint64 clockMs = 1'700'000'482'913;

    void restart()
    {
        // The old database goes before the new one is built, so two objects never have the same
        // file open at once. Whatever survives this call has therefore been read back from disk
        // and not from memory.
        database.reset();
        database = std::make_unique<PosDatabase>(dir->filePath(QStringLiteral("pos.db")));
        PosDatabase::setInstance(database.get());
    }

    // Queues a sale and waits for the stored record. The branch and both scopes are taken from the
    // same session, so a test varies server, restaurant or branch by passing another session. A
    // key of nullopt leaves the choice of uuid to the store.
    PendingOrder create(std::optional<QString> key, const PosSession &s = session(),
                        QJsonObject payload = cashPayload())
    {
        return QCoro::waitFor(PendingOrderStore::create(s.branchId, std::move(key), std::move(payload),
                                                        OfflineTokenStore::scopeFor(s),
                                                        PendingOrderScope::forSession(s)));
    }

    // A row as an older version, another device or a damaged disk left it.
    void insertRaw(const QString &uuid, qint64 branch, const QString &orderData, const QString &status,
                   qint64 createdAt, std::optional<qint64> syncedAt = std::nullopt,
                   std::optional<QString> error = std::nullopt)
    {
        // Bypasses create(), so the row has no token, idempotency key or scope beyond what
        // orderData itself contains. The local number is the fixed L1-1, which several rows may
        // share. Values are captured by copy, so the job does not depend on the caller's
        // references.
        onDatabase([=](SqliteDatabase &db) {
            db.execute(QStringLiteral("INSERT INTO pending_orders (local_uuid, branch_id, order_data, "
                                      "local_order_number, status, created_at, synced_at, error_message) "
                                      "VALUES (?, ?, ?, 'L1-1', ?, ?, ?, ?)"),
                       uuid, branch, orderData, status, createdAt, syncedAt, error);
        });
    }

    // Counts rows of every branch and status, which is how tests show that nothing was added or
    // deleted. COUNT(*) yields one row even for an empty table, so the result of step() needs no
    // check.
    qint64 rowCount()
    {
        return onDatabase([](SqliteDatabase &db) {
            auto row = db.query(QStringLiteral("SELECT COUNT(*) FROM pending_orders"));
            row.step();
            return row.columnInt64(0);
        });
    }

    // Keeps the order of the list, so comparing the result checks sorting as well as membership.
    static QStringList uuids(const QList<PendingOrder> &orders)
    {
        QStringList out;
        for (const PendingOrder &order : orders)
            out.append(order.localUuid);
        return out;
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // The lambda reads clockMs at each call, so a test moves time by changing the member and
        // need not install the clock again.
        PendingOrderStore::setClockForTesting([this] { return clockMs; });
        restart();
    }

    void cleanup()
    {
        // Closing the database here means that the next init() replaces the folder when no
        // database in it is open. The clock is then removed because its lambda holds a pointer to
        // this object.
        database.reset();
        PendingOrderStore::setClockForTesting(nullptr);
    }

    void payloadKeepsOnlyGivenKeys()
    {
        // The exact total is 3 * 33.335 = 100.005, half a cent off any two-decimal amount, so
        // rounding in the builder would show up in line_total.
        CartLine plain = line(11, 33.335, 3);
        CartLine rich = line(12, 2.0, 2);
        rich.variant = MenuVariant{5, QStringLiteral("Large"), 4.0, std::nullopt};
        rich.modifiers = {ModifierOption{9, QStringLiteral("Oat milk"), 0.5}};
        rich.notes = QStringLiteral("hot");
        // A tendered amount of 0 is a real value and must survive; the payment object is compared
        // as a whole below.
        const QJsonObject payment{{QStringLiteral("method"), QStringLiteral("cash")},
                                  {QStringLiteral("cash_tendered"), 0}};

        // Empty strings count as not given, just like the ids left unset: none of them may appear
        // as a key, not even with a blank or null value.
        const QJsonObject bare = buildOfflineOrderPayload({plain}, QStringLiteral("dine_in"), payment,
                                                          {.customerName = QString(), .notes = QString()});
        // QJsonObject::keys() returns keys sorted, so the expected list is alphabetical and an
        // extra key fails the test as surely as a missing one.
        QCOMPARE(bare.keys(), (QStringList{"cart_snapshot", "items", "pos_register_payment", "type"}));
        const QJsonObject item = bare[u"items"][0].toObject();
        const QJsonObject snap = bare[u"cart_snapshot"][0].toObject();
        QCOMPARE(item.keys(), (QStringList{"menu_item_id", "quantity"}));
        QCOMPARE(snap.keys(), (QStringList{"line_total", "menu_item_id", "name", "quantity", "unit_price"}));
        QCOMPARE(snap[u"line_total"].toDouble(), 3 * 33.335); // not rounded
        QCOMPARE(bare[u"pos_register_payment"].toObject(), payment);

        const QJsonObject full = buildOfflineOrderPayload(
            {rich}, QStringLiteral("delivery"), payment,
            {.terminalId = 4, .tableId = 8, .customerId = 21, .customerName = QStringLiteral("Ana"),
             .notes = QStringLiteral("ring"),
             .discount = QJsonObject{{QStringLiteral("type"), QStringLiteral("amount")}}});
        for (const char *key : {"pos_terminal_id", "table_id", "customer_id", "customer_name", "notes", "discount"})
            QVERIFY2(full.contains(QLatin1String(key)), key);
        // The items entry is what the cart line itself produces for an order; the snapshot checked
        // next is a separate, readable copy with names and prices.
        QCOMPARE(full[u"items"][0].toObject(), rich.toOrderJson());
        const QJsonObject richSnap = full[u"cart_snapshot"][0].toObject();
        QCOMPARE(richSnap[u"name"].toString(), QStringLiteral("Tea (Large)"));
        // The variant's price replaces the base price of 2.0 and the modifier is added: 4.0 + 0.5
        // = 4.5. With a quantity of 2 the line total is 9.0.
        QCOMPARE(richSnap[u"unit_price"].toDouble(), 4.5);
        QCOMPARE(richSnap[u"line_total"].toDouble(), 9.0);
        QCOMPARE(richSnap[u"notes"].toString(), QStringLiteral("hot"));
        QCOMPARE(richSnap[u"modifiers"].toArray(),
                 (QJsonArray{QJsonObject{{"modifier_option_id", 9}, {"name", "Oat milk"}, {"price_adjustment", 0.5}}}));
    }

    // A token is accepted as a whole number or as text that is entirely a number. "12a" must not
    // be read as 12, and 12.5 must not be cut to 12; both give no token.
    void recordReading_data()
    {
        QTest::addColumn<QJsonValue>("token");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("number") << QJsonValue(12) << std::optional<qint64>(12);
        QTest::newRow("text") << QJsonValue(QStringLiteral("12")) << std::optional<qint64>(12);
        QTest::newRow("text with letters") << QJsonValue(QStringLiteral("12a")) << std::optional<qint64>();
        QTest::newRow("fraction") << QJsonValue(12.5) << std::optional<qint64>();
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << std::optional<qint64>();
    }

    void recordReading()
    {
        QFETCH(QJsonValue, token);
        QFETCH(std::optional<qint64>, expected);
        PendingOrder order;
        // Undefined stands for an absent key, so nothing is inserted and the getter has to cope
        // with an object that lacks the field.
        if (!token.isUndefined())
            order.orderData.insert(QStringLiteral("offline_token"), token);
        QCOMPARE(order.offlineToken(), expected);
        // An unknown status name reads as pending, so a row with a strange status still counts as
        // waiting to be sent.
        QCOMPARE(pendingOrderStatusFromName(QStringLiteral("bogus")), PendingOrderStatus::pending);
        QCOMPARE(pendingOrderStatusFromName(QStringLiteral("synced")), PendingOrderStatus::synced);
    }

    void createStoresTheSaleWithKeyTokenAndScope()
    {
        // Spaces and the newline around the key are trimmed before use, and the trimmed form is
        // both the row's uuid and the idempotency key in the payload. Without that, the same key
        // with stray whitespace would count as another sale.
        const PendingOrder order = create(QStringLiteral("  key-1 \n"));
        QCOMPARE(order.localUuid, QStringLiteral("key-1"));
        QCOMPARE(order.orderData[u"idempotency_key"].toString(), QStringLiteral("key-1"));
        QCOMPARE(order.offlineToken(), 1);
        // Built from the last six digits of the clock and a counter that starts at 1 in a new
        // database.
        QCOMPARE(order.localOrderNumber, QStringLiteral("L482913-1"));
        QCOMPARE(order.scope(), (PendingOrderScope{QStringLiteral("https://shop.example"), 3}));
        QCOMPARE(order.createdAt.toMSecsSinceEpoch(), clockMs);

        // Reopening the file proves that the returned record matches what was written, including
        // the fields create() added to the payload.
        restart();
        const auto stored = QCoro::waitFor(PendingOrderStore::getByUuid(QStringLiteral("key-1")));
        QVERIFY(stored);
        QCOMPARE(stored->orderData, order.orderData);
        QCOMPARE(stored->localOrderNumber, order.localOrderNumber);
        QCOMPARE(stored->status, PendingOrderStatus::pending);
        QCOMPARE(stored->id, order.id);
        QCOMPARE(stored->createdAt, order.createdAt);

        // No key and a key of blanks are treated alike: the store generates a UUID. fromString()
        // gives a null UUID for malformed text, so the check below confirms the format.
        for (const std::optional<QString> &blank : {std::optional<QString>(), std::optional<QString>(QStringLiteral("  "))}) {
            const PendingOrder fresh = create(blank);
            QVERIFY(!QUuid::fromString(fresh.localUuid).isNull());
            QCOMPARE(fresh.orderData[u"idempotency_key"].toString(), fresh.localUuid);
        }
    }

    void sameKeyTwiceGivesOneRowAndOneToken()
    {
        const PendingOrder first = create(QStringLiteral("k"));
        // A repeat queued while the first is still being written finds it too.
        auto again = PendingOrderStore::create(kBranch, QStringLiteral("k"), cashPayload(),
                                               OfflineTokenStore::scopeFor(session()),
                                               PendingOrderScope::forSession(session()));
        // Sent with an empty payload under the same key. The answer must still hold the first
        // sale's data, so a repeat neither overwrites the stored order nor echoes its own input.
        auto third = PendingOrderStore::create(kBranch, QStringLiteral("k"), QJsonObject(),
                                               OfflineTokenStore::scopeFor(session()),
                                               PendingOrderScope::forSession(session()));
        const PendingOrder second = QCoro::waitFor(std::move(again));
        QCOMPARE(QCoro::waitFor(std::move(third)).orderData, first.orderData);
        QCOMPARE(second.id, first.id);
        QCOMPARE(second.localOrderNumber, first.localOrderNumber);
        QCOMPARE(second.offlineToken(), 1);
        QCOMPARE(rowCount(), 1);

        // The first sale took token 1 and the two repeats took none, so the next new key gets 2,
        // and the counter in its local number is 2 as well.
        const PendingOrder next = create(QStringLiteral("other"));
        QCOMPARE(next.offlineToken(), 2);
        QCOMPARE(next.localOrderNumber, QStringLiteral("L482913-2"));
    }

    void keyQueuedForAnotherBranchFailsAndUsesNothing()
    {
        create(QStringLiteral("k"));
        // Uuids are unique over the whole table, not per branch. A key already held by branch 7 is
        // not returned as a repeat for branch 8; the insert hits the constraint and the error
        // reaches the caller.
        const QString error = QCoro::waitFor(errorOf(PendingOrderStore::create(
            kBranch + 1, QStringLiteral("k"), cashPayload(), OfflineTokenStore::scopeFor(session()),
            PendingOrderScope::forSession(session()))));
        QVERIFY2(error.contains(u"UNIQUE"), qPrintable(error));
        QCOMPARE(rowCount(), 1);
        // Key "k" used token 1. Getting 2 here and not 3 shows that the failed attempt left the
        // token counter as it was.
        QCOMPARE(create(QStringLiteral("k2")).offlineToken(), 2);
    }

    // An in-memory counter would restart at 1 on every run, so two runs
    // within the same 1000 s could hand out the same number.
    void localNumbersNeverRepeatAcrossRestarts()
    {
        // A set drops duplicates, so three runs with two sales each give size 6 if no number came
        // twice. The clock stands still, which leaves the counter as the one part that can tell
        // the numbers apart.
        QSet<QString> numbers;
        for (int run = 0; run < 3; ++run) {
            numbers.insert(create(std::nullopt).localOrderNumber);
            numbers.insert(create(std::nullopt).localOrderNumber);
            restart();
        }
        QCOMPARE(numbers.size(), 6);
        for (const QString &number : numbers)
            QVERIFY2(QRegularExpression(QStringLiteral("^L482913-[1-6]$")).match(number).hasMatch(),
                     qPrintable(number));
        // The prefix is the time modulo 1,000,000 ms: 1,700,000,123,456 leaves 123456. It repeats
        // every 1000 seconds, which is why the counter has to be persistent.
        QCOMPARE(PendingOrderStore::formatLocalOrderNumber(1'700'000'123'456, 42), QStringLiteral("L123456-42"));
    }

    void queueListsAndCounts()
    {
        const PosSession here = session();
        const PosSession otherServer = session(QStringLiteral("https://elsewhere.example"));
        const PendingOrder a = create(QStringLiteral("a"), here);
        // Steps of the clock give the rows different creation times, and the lists below expect
        // the oldest first. "s" and "f" share one time and are still expected in the order they
        // were created.
        clockMs += 10;
        const PendingOrder foreign = create(QStringLiteral("foreign"), otherServer);
        clockMs += 10;
        // This payload names no server or restaurant, so the row belongs to no scope. The filtered
        // lists below return it for each scope they ask for.
        insertRaw(QStringLiteral("legacy"), kBranch, QStringLiteral("{\"items\":[]}"), QStringLiteral("pending"), clockMs);
        clockMs += 10;
        create(QStringLiteral("s"), here);
        create(QStringLiteral("f"), here);
        create(QStringLiteral("done"), here);
        create(QStringLiteral("branch2"), session(QStringLiteral("https://shop.example"), 3, kBranch + 1));
        QCoro::waitFor(PendingOrderStore::markSyncing(QStringLiteral("s")));
        QCoro::waitFor(PendingOrderStore::markFailed(QStringLiteral("f"), QStringLiteral("Refused")));
        QCoro::waitFor(PendingOrderStore::markSynced(QStringLiteral("done"), 90, QStringLiteral("A-90")));

        // Counts everything not yet synced in the branch: a, foreign, legacy, the syncing s and
        // the failed f. "done" is synced and "branch2" belongs to another branch.
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getPendingCount(kBranch)), 5);
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getFailedCount(kBranch)), 1);
        // By default the list leaves out failed rows but includes one that is syncing; passing
        // true as the second argument adds the failed ones. So the count above can exceed the
        // length of this list.
        QCOMPARE(uuids(QCoro::waitFor(PendingOrderStore::getPendingOrders(kBranch))),
                 (QStringList{"a", "foreign", "legacy", "s"}));
        QCOMPARE(uuids(QCoro::waitFor(PendingOrderStore::getPendingOrders(kBranch, true))),
                 (QStringList{"a", "foreign", "legacy", "s", "f"}));
        // The same server written differently is the same scope; rows of
        // another server stay queued and counted, and are left alone.
        const PosSession sameServer = session(QStringLiteral(" HTTPS://Shop.Example// "));
        QCOMPARE(uuids(QCoro::waitFor(PendingOrderStore::getPendingOrders(
                     kBranch, true, PendingOrderScope::forSession(sameServer)))),
                 (QStringList{"a", "legacy", "s", "f"}));
        QCOMPARE(uuids(QCoro::waitFor(PendingOrderStore::getPendingOrders(
                     kBranch, false, PendingOrderScope::forSession(otherServer)))),
                 (QStringList{"foreign", "legacy"}));
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getByUuid(foreign.localUuid))->status,
                 PendingOrderStatus::pending);
        // Same server but restaurant 4: the restaurant is part of the scope, so the one match is
        // the legacy row without a scope.
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getPendingOrders(
                     kBranch, false, PendingOrderScope{QStringLiteral("https://shop.example"), 4})).size(), 1);
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getByUuid(a.localUuid))->orderData, a.orderData);
    }

    void statusMoves()
    {
        create(QStringLiteral("x"));
        create(QStringLiteral("y"));
        create(QStringLiteral("other"), session(QStringLiteral("https://shop.example"), 3, kBranch + 1));
        QCoro::waitFor(PendingOrderStore::markSyncing(QStringLiteral("x")));
        QCoro::waitFor(PendingOrderStore::markSyncing(QStringLiteral("y")));
        QCoro::waitFor(PendingOrderStore::markSyncing(QStringLiteral("other")));
        // Puts back rows left in syncing, for the given branch alone: x and y make 2, while
        // "other" in branch 8 keeps its status.
        QCOMPARE(QCoro::waitFor(PendingOrderStore::resetOrphanedSyncing(kBranch)), 2);
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getByUuid(QStringLiteral("other")))->status,
                 PendingOrderStatus::syncing);

        QCoro::waitFor(PendingOrderStore::markFailed(QStringLiteral("x"), QStringLiteral("first")));
        // Failing a row again is allowed: it raises the retry count and replaces the message, so
        // the later text is the one reported.
        QCoro::waitFor(PendingOrderStore::markFailed(QStringLiteral("x"), QStringLiteral("second")));
        // An unknown uuid is ignored without an error and must not create a row; the count of 3
        // below confirms it.
        QCoro::waitFor(PendingOrderStore::markFailed(QStringLiteral("nobody"), QStringLiteral("e")));
        PendingOrder x = *QCoro::waitFor(PendingOrderStore::getByUuid(QStringLiteral("x")));
        QCOMPARE(x.status, PendingOrderStatus::failed);
        QCOMPARE(x.retryCount, 2);
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getLatestError(kBranch)), QStringLiteral("second"));
        QCOMPARE(rowCount(), 3);

        // Going back to pending takes a message too, but with no failed row left in the branch
        // there is no latest error to report.
        QCoro::waitFor(PendingOrderStore::markPending(QStringLiteral("x"), QStringLiteral("Server busy")));
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getByUuid(QStringLiteral("x")))->status,
                 PendingOrderStatus::pending);
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getLatestError(kBranch)), std::nullopt);

        // Moves time past the creation of the row, so the sync and print times checked below
        // cannot be mistaken for it.
        clockMs += 5000;
        QCoro::waitFor(PendingOrderStore::markSynced(QStringLiteral("x"), 77, QStringLiteral("B-77")));
        QCoro::waitFor(PendingOrderStore::markPrinted(QStringLiteral("x")));
        x = *QCoro::waitFor(PendingOrderStore::getByUuid(QStringLiteral("x")));
        QVERIFY(x.isSynced());
        QCOMPARE(x.serverOrderId, 77);
        QCOMPARE(x.serverOrderNumber, QStringLiteral("B-77"));
        QCOMPARE(x.syncedAt->toMSecsSinceEpoch(), clockMs);
        QCOMPARE(x.printedAt->toMSecsSinceEpoch(), clockMs);
        // Neither the return to pending nor the successful sync changes the count; it still
        // records the two failures.
        QCOMPARE(x.retryCount, 2);
        // The column is read directly because getLatestError() was already empty while the row was
        // pending and so could not show whether the sync cleared the text.
        const bool errorCleared = onDatabase([](SqliteDatabase &db) {
            auto row = db.query(QStringLiteral("SELECT error_message FROM pending_orders WHERE local_uuid = 'x'"));
            return row.step() && row.isNull(0);
        });
        QVERIFY(errorCleared);
    }

    // The newest failed row decides the answer. When its message is blank the result is no error
    // at all; the search does not fall back to the older "Real reason".
    void latestErrorIgnoresABlankNewestMessage()
    {
        insertRaw(QStringLiteral("old"), kBranch, QStringLiteral("{}"), QStringLiteral("failed"), 1, {},
                  QStringLiteral("Real reason"));
        insertRaw(QStringLiteral("new"), kBranch, QStringLiteral("{}"), QStringLiteral("failed"), 2, {},
                  QStringLiteral("  "));
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getLatestError(kBranch)), std::nullopt);
    }

    void unreadableRowIsSkippedLoggedAndMarkedFailed()
    {
        create(QStringLiteral("good-1"));
        clockMs += 10;
        // Two kinds of damage: this text is cut off and does not parse, while the next row is
        // valid JSON but an array where an object is needed. Both must be handled alike, whether
        // pending or syncing.
        insertRaw(QStringLiteral("broken"), kBranch, QStringLiteral("{\"items\": [1,"), QStringLiteral("pending"), clockMs);
        clockMs += 10;
        insertRaw(QStringLiteral("not-object"), kBranch, QStringLiteral("[1]"), QStringLiteral("syncing"), clockMs);
        clockMs += 10;
        create(QStringLiteral("good-2"));

        // Expected warnings have to be registered before the call that logs them. A registered
        // message that never comes fails the test, so these lines also prove that each bad row is
        // logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("PendingOrderStore getPendingOrders skipped .*broken")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("PendingOrderStore getPendingOrders skipped .*not-object")));
        QCOMPARE(uuids(QCoro::waitFor(PendingOrderStore::getPendingOrders(kBranch))),
                 (QStringList{"good-1", "good-2"}));
        // The listing itself changed the two bad rows to failed, so an unreadable sale turns up in
        // the failed count and the latest error instead of vanishing. They still count as unsent,
        // giving 4 with the two good rows, and none is deleted.
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getFailedCount(kBranch)), 2);
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getPendingCount(kBranch)), 4);
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getLatestError(kBranch)), PendingOrderStore::unreadableRowError());
        QCOMPARE(rowCount(), 4);
        // The next read of the failed ones still returns the good rows.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("skipped .*broken")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("skipped .*not-object")));
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getPendingOrders(kBranch, true)).size(), 2);
    }

    void syncedRowsAreKeptWithTheServersNumber()
    {
        // Synced long ago by an older version, and synced now.
        insertRaw(QStringLiteral("old-synced"), kBranch, QStringLiteral("{}"), QStringLiteral("synced"),
                  clockMs - 400 * kDayMs, clockMs - 399 * kDayMs);
        const PendingOrder sale = create(QStringLiteral("now"));
        QCoro::waitFor(PendingOrderStore::markSynced(QStringLiteral("now"), 4711, QStringLiteral("1042")));

        // Syncs months later, in a new run of the app on the same file.
        for (int month = 1; month <= 13; ++month) {
            // Thirteen steps of 31 days add up to 403 days, so the sale synced at the start ends
            // up more than a year old. Reopening the file each time would also expose a purge done
            // at startup.
            clockMs += 31 * kDayMs;
            restart();
            const QString uuid = QStringLiteral("later-%1").arg(month);
            create(uuid);
            QCoro::waitFor(PendingOrderStore::markSynced(uuid, month, QString::number(month)));
        }
        // The old row, "now" and 13 later sales make 15: synced orders are not removed by age, by
        // reopening or by newer syncs.
        QCOMPARE(rowCount(), 15);
        QVERIFY(QCoro::waitFor(PendingOrderStore::getByUuid(QStringLiteral("old-synced"))));
        const std::optional<PendingOrder> kept = QCoro::waitFor(PendingOrderStore::getByUuid(QStringLiteral("now")));
        QVERIFY(kept);
        QCOMPARE(kept->status, PendingOrderStatus::synced);
        QCOMPARE(kept->localOrderNumber, sale.localOrderNumber);
        QCOMPARE(kept->serverOrderId, std::optional<qint64>(4711));
        QCOMPARE(kept->serverOrderNumber, std::optional<QString>(QStringLiteral("1042")));
    }

    void brokenDatabaseAnswersEmpty()
    {
        // A file where the folder should be: the database cannot be opened.
        QFile blocker(dir->filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Building the object does not fail; the failure appears when a store call first needs the
        // database. The assignment destroys the previous database, so the new one has to be
        // registered right after it.
        database = std::make_unique<PosDatabase>(dir->filePath(QStringLiteral("blocked/pos.db")));
        PosDatabase::setInstance(database.get());

        const QRegularExpression logged(QStringLiteral("^PendingOrderStore (getPendingOrders|getPendingCount|getLatestError|markSynced) failed: .+"));
        // One warning for each of the four calls that follow. The pattern accepts any of the four
        // names, so it checks how many warnings come and their form, not which call logged which.
        for (int i = 0; i < 4; ++i)
            QTest::ignoreMessage(QtWarningMsg, logged);
        QVERIFY(QCoro::waitFor(PendingOrderStore::getPendingOrders(kBranch, true)).isEmpty());
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getPendingCount(kBranch)), 0);
        QCOMPARE(QCoro::waitFor(PendingOrderStore::getLatestError(kBranch)), std::nullopt);
        QCoro::waitFor(PendingOrderStore::markSynced(QStringLiteral("x"), 1, QStringLiteral("1")));
        // Unlike the reads and markSynced(), which log and carry on, create() passes the failure
        // to its caller: a sale that could not be stored must not look as if it had been queued.
        QVERIFY(!QCoro::waitFor(errorOf(PendingOrderStore::create(
            kBranch, std::nullopt, cashPayload(), OfflineTokenStore::scopeFor(session()),
            PendingOrderScope::forSession(session())))).isEmpty());
    }
};

// Provides a main() with a core application and no GUI, which gives waitFor() an event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestPendingOrders)
#include "tst_pending_orders.moc"
