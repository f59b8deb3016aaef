/*
 * Checks the rules that arrange kitchen tickets on a board, using boards built in memory and a
 * fixed point in time. A board holds one list of tickets per status; these are gathered into
 * lanes, sorted, and then merged into a single dock list in which each ticket keeps its lane.
 * Changes go the other way: a new line status is written into a ticket, the ticket's status is
 * worked out again from its lines, and the ticket moves to another list if that status differs.
 * The functions return new values, so the tests compare the result and, where it matters, the
 * board that was passed in. Channel, type, filter and urgency rules are tested on single orders.
 */
#include <QTest>

#include "utils/kitchen_board.h"

// Needed for the sort mode to serve as a table column read back by QFETCH.
Q_DECLARE_METATYPE(KitchenTicketSort)

namespace {

// Every time in these tests is an offset from this instant, and the current time is passed in as
// an argument, so results do not depend on the clock.
const QDateTime base(QDate(2026, 5, 4), QTime(12, 0));

// The order id is ten times the ticket id (ticket 3 has order id 30), so code that mixes up the
// two shows a wrong number. Passing nullopt for the minutes leaves createdAt unset, while the
// default 0 means the base time itself.
KitchenBoardOrder ticket(qint64 ticketId, const QString &status = QStringLiteral("pending"), qint64 priority = 0,
                         std::optional<int> minutesAfterBase = 0, qint64 round = 1)
{
    KitchenBoardOrder order;
    order.id = ticketId * 10;
    order.kitchenTicketId = ticketId;
    order.status = status;
    order.kitchenPriority = priority;
    order.kotRound = round;
    if (minutesAfterBase)
        order.createdAt = base.addSecs(60 * *minutesAfterBase);
    return order;
}

// The status is optional because a line without a status and a line with an empty one are separate
// inputs, both of which the status rules must handle.
KitchenBoardItem line(qint64 id, std::optional<QString> status)
{
    KitchenBoardItem item;
    item.id = id;
    item.kitchenStatus = std::move(status);
    return item;
}

// Reduces a list to its ticket ids in order, so one comparison checks both membership and
// sequence.
QList<qint64> ids(const QList<KitchenBoardOrder> &orders)
{
    QList<qint64> out;
    for (const KitchenBoardOrder &order : orders)
        out << order.kitchenTicketId;
    return out;
}

// Sets only the two fields that channel, type and filter rules look at; nullopt stands for a field
// that was never supplied.
KitchenBoardOrder typed(std::optional<QString> source, std::optional<QString> type)
{
    KitchenBoardOrder order;
    order.source = std::move(source);
    order.orderType = std::move(type);
    return order;
}

} // namespace

// Each slot builds its own boards and orders and shares only the constant base time, so a fixture
// can be changed without touching the other slots.
class TestKitchenBoard : public QObject
{
    Q_OBJECT

private slots:
    // The flag selects four lanes, with confirmed as a lane of its own, or three, where new takes
    // both pending and confirmed tickets.
    void laneTables()
    {
        const QList<KitchenLane> queued = kitchenLanesFor(true);
        QCOMPARE(queued.size(), 4);
        QCOMPARE(queued.at(0).key, QStringLiteral("new"));
        QCOMPARE(queued.at(0).nextStatus, QStringLiteral("confirmed"));
        // A second action lets a new ticket skip the confirmed lane. The three-lane table has no
        // such lane to skip, so there the alternative is unset and the normal step already leads
        // to preparing.
        QCOMPARE(queued.at(0).altNextStatus, std::optional<QString>(QStringLiteral("preparing")));
        QCOMPARE(queued.at(0).altActionLabelKey, std::optional<QString>(QStringLiteral("kitchenActionSkipToPrep")));
        QCOMPARE(queued.at(3).nextStatus, QStringLiteral("delivered"));

        const QList<KitchenLane> direct = kitchenLanesFor(false);
        QCOMPARE(direct.size(), 3);
        QCOMPARE(direct.at(0).statuses, (QStringList{"pending", "confirmed"}));
        QCOMPARE(direct.at(0).nextStatus, QStringLiteral("preparing"));
        QVERIFY(!direct.at(0).altNextStatus);
        QCOMPARE(kitchenReadyLane(false).key, QStringLiteral("ready"));
        QCOMPARE(kitchenReadyLane(true).key, QStringLiteral("ready"));
    }

    // Priority falls back to oldest first: ticket 1 leads with priority 2, then 3 without a time,
    // 2 at minute 1, and at minute 5 round 1 (ticket 5) before round 2 (ticket 4). For these
    // tickets newest is the exact reverse of oldest, so a missing time comes last there.
    void sorts_data()
    {
        QTest::addColumn<KitchenTicketSort>("sort");
        QTest::addColumn<QList<qint64>>("expected");
        // 1: priority 2, newest; 2: oldest; 3: no creation time; 4 and 5: same time, rounds 2 and 1.
        QTest::newRow("priority") << KitchenTicketSort::priority << QList<qint64>{1, 3, 2, 5, 4};
        QTest::newRow("oldest") << KitchenTicketSort::oldest << QList<qint64>{3, 2, 5, 4, 1};
        QTest::newRow("newest") << KitchenTicketSort::newest << QList<qint64>{1, 4, 5, 2, 3};
    }

    void sorts()
    {
        QFETCH(KitchenTicketSort, sort);
        QFETCH(QList<qint64>, expected);
        // The input order 4, 1, 2, 3, 5 equals none of the expected ones, so returning the list
        // unsorted fails in every row.
        const QList<KitchenBoardOrder> orders{ticket(4, "pending", 0, 5, 2), ticket(1, "pending", 2, 9),
                                              ticket(2, "pending", 0, 1), ticket(3, "pending", 0, std::nullopt),
                                              ticket(5, "pending", 0, 5, 1)};
        QCOMPARE(ids(sortKitchenOrders(orders, sort)), expected);
    }

    void equalTicketsOrderByTicketId()
    {
        // With priority, time and round equal, the lower ticket id comes first. This last step is
        // not reversed for newest, and the input starts with 9 so that merely keeping the given
        // order would fail.
        QCOMPARE(ids(sortKitchenOrders({ticket(9), ticket(8)}, KitchenTicketSort::newest)), (QList<qint64>{8, 9}));
    }

    void lanesGatherStatusesAndSort()
    {
        KitchenBoard board;
        board.confirmed = {ticket(1, "confirmed", 0, 1)};
        board.pending = {ticket(2, "pending", 0, 5)};
        board.ready = {ticket(3, "ready")};
        const KitchenLaneMap direct = bucketBoardToLanes(board, false, KitchenTicketSort::oldest);
        // The preparing lane is present although no ticket is in it; callers can rely on a key for
        // each lane.
        QCOMPARE(direct.keys(), (QStringList{"new", "preparing", "ready"}));
        QCOMPARE(ids(direct.value("new")), (QList<qint64>{1, 2})); // by the sort, not by status
        const KitchenLaneMap queued = bucketBoardToLanes(board, true, KitchenTicketSort::newest);
        // Keys come in lane order, not alphabetically, which would put confirmed before new. A map
        // type that sorts its keys would break this.
        QCOMPARE(queued.keys(), (QStringList{"new", "confirmed", "preparing", "ready"}));
        QCOMPARE(ids(queued.value("new")), (QList<qint64>{2}));
        QCOMPARE(ids(queued.value("confirmed")), (QList<qint64>{1}));
    }

    void relocate()
    {
        KitchenBoard board;
        board.pending = {ticket(1, "pending", 0, 1), ticket(2, "pending", 0, 2)};
        board.ready = {ticket(3, "ready", 0, 3), ticket(4, "ready", 5, 4)}; // not in priority order

        // The ticket passed in has a different creation time from the one on the board, so it must
        // be found by its id and not by comparing whole orders. The given lines replace those of
        // the moved ticket.
        const KitchenBoard moved = relocateKitchenOrder(board, ticket(1), "ready", {line(1, "ready")});
        QCOMPARE(ids(moved.pending), (QList<qint64>{2}));
        QCOMPARE(ids(moved.ready), (QList<qint64>{4, 1, 3})); // appended, then every list by priority
        QCOMPARE(moved.ready.at(1).status, QStringLiteral("ready"));
        QCOMPARE(moved.ready.at(1).items.first().kitchenStatus, std::optional<QString>("ready"));

        // The board has no list for delivered, so the ticket leaves it and three of four stay
        // active. The argument says pending while the board holds ticket 3 under ready, so its own
        // status must not decide where to look.
        const KitchenBoard delivered = relocateKitchenOrder(board, ticket(3), "delivered", {});
        QCOMPARE(ids(delivered.ready), (QList<qint64>{4}));
        QCOMPARE(delivered.totalActive(), 3);

        const KitchenBoard missing = relocateKitchenOrder(board, ticket(99), "ready", {});
        QCOMPARE(ids(missing.ready), (QList<qint64>{3, 4})); // unchanged, not re-sorted
        QCOMPARE(ids(board.ready), (QList<qint64>{3, 4}));  // the given board is never changed
    }

    // A list is sorted again only when a ticket changes lists. Otherwise tickets would jump around
    // while someone is marking their lines.
    void patchKeepsThePlaceWhenTheStatusStays()
    {
        KitchenBoardOrder first = ticket(1, "preparing", 0, 1);
        first.items = {line(7, "pending"), line(8, "preparing")};
        KitchenBoard board;
        board.preparing = {first, ticket(2, "preparing", 9, 2)}; // not in priority order
        const KitchenBoard patched = applyKitchenItemStatus(board, first, line(7, "pending"), "ready");
        QCOMPARE(ids(patched.preparing), (QList<qint64>{1, 2}));
        QCOMPARE(patched.preparing.first().items.first().kitchenStatus, std::optional<QString>("ready"));

        KitchenBoardOrder withLines = ticket(5, "preparing", 0, 1);
        withLines.items = {line(7, "preparing"), line(8, "ready")};
        board.preparing = {withLines};
        // Now both lines are ready, so the ticket's status becomes ready and it moves to that list
        // with the patched line.
        const KitchenBoard done = applyKitchenItemStatus(board, withLines, line(7, "preparing"), "ready");
        QVERIFY(done.preparing.isEmpty());
        QCOMPARE(ids(done.ready), (QList<qint64>{5}));
        QCOMPARE(done.ready.first().items.first().kitchenStatus, std::optional<QString>("ready"));
    }

    // One preparing line makes the ticket preparing, even beside a ready one; confirmed beats
    // pending. Cancelled lines are ignored while others count, and delivered wins only when no
    // line is still open. So ready with delivered gives ready, and cancelled with delivered gives
    // delivered.
    void aggregate_data()
    {
        QTest::addColumn<QStringList>("lines"); // "-" stands for a line without status
        QTest::addColumn<QString>("status");
        QTest::newRow("no lines") << QStringList{} << "pending";
        QTest::newRow("ready and preparing") << QStringList{"ready", "preparing"} << "preparing";
        QTest::newRow("ready and cancelled") << QStringList{"ready", "cancelled"} << "ready";
        QTest::newRow("cancelled and delivered") << QStringList{"cancelled", "delivered"} << "delivered";
        QTest::newRow("all cancelled") << QStringList{"cancelled", " cancelled "} << "cancelled";
        QTest::newRow("all delivered") << QStringList{"delivered"} << "delivered";
        // Unknown words count as no live status at all, which ends like a ticket whose lines are
        // all cancelled. A missing or empty status is different: it counts as pending.
        QTest::newRow("only unknown words") << QStringList{"held", "void"} << "cancelled";
        QTest::newRow("confirmed and absent") << QStringList{"confirmed", "-"} << "confirmed";
        QTest::newRow("absent and empty") << QStringList{"-", ""} << "pending";
        QTest::newRow("all ready") << QStringList{"ready", "ready", "delivered"} << "ready";
    }

    void aggregate()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, status);
        QList<KitchenBoardItem> items;
        for (const QString &word : lines)
            items << line(items.size() + 1, word == u"-" ? std::nullopt : std::optional<QString>(word));
        QCOMPARE(aggregateKitchenTicketStatus(items), status);
    }

    // Repeated use swaps between two states: pending becomes preparing, then ready, then preparing
    // again. Delivered steps back to ready, cancelled never changes, and an unknown word starts at
    // preparing. Blanks around the word are ignored.
    void toggle_data()
    {
        QTest::addColumn<QString>("from"); // "-" is no status
        QTest::addColumn<QString>("to");
        QTest::newRow("absent") << "-" << "preparing";
        QTest::newRow("pending") << "pending" << "preparing";
        QTest::newRow("confirmed") << "confirmed" << "preparing";
        QTest::newRow("preparing") << " preparing " << "ready";
        QTest::newRow("ready") << "ready" << "preparing";
        QTest::newRow("delivered") << "delivered" << "ready";
        QTest::newRow("cancelled") << "cancelled" << "cancelled";
        QTest::newRow("unknown") << "held" << "preparing";
    }

    void toggle()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QCOMPARE(nextKitchenItemStatus(from == u"-" ? std::nullopt : std::optional<QString>(from)), to);
    }

    // Both fields are trimmed and lowered, then known spellings are mapped to one key: "Dine-In"
    // and "dinein" both give dine_in. Unknown words pass through in lower case. A missing source
    // counts as pos, a missing type gives an empty key.
    void channelAndType_data()
    {
        QTest::addColumn<QString>("source"); // "-" is absent
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("typeKey");
        QTest::addColumn<bool>("showTag");
        QTest::newRow("absent source") << "-" << "-" << "pos" << "" << true;
        QTest::newRow("web in capitals") << "  WEB " << "Dine-In" << "online" << "dine_in" << true;
        QTest::newRow("waiter app") << "waiter_app" << "dinein" << "captain" << "dine_in" << true;
        QTest::newRow("mobile") << "Mobile" << "pick_up" << "app" << "pickup" << true;
        QTest::newRow("zomato") << "ZOMATO" << "delivery" << "zomato" << "delivery" << true;
        QTest::newRow("delivery twice") << "delivery" << "delivery" << "delivery" << "delivery" << false;
        // The source tag is hidden when it would repeat the type. The keys here are takeaway and
        // pickup, so comparing them as plain text is not enough: they must count as the same
        // thing.
        QTest::newRow("takeaway as pickup") << "takeaway" << "take-away" << "takeaway" << "pickup" << false;
        QTest::newRow("pickup channel, dine in") << "pickup" << "dine_in" << "pickup" << "dine_in" << true;
        QTest::newRow("pos with a type") << "pos" << "delivery" << "pos" << "delivery" << true;
        QTest::newRow("unknown type kept lower") << "kiosk" << "Curbside" << "kiosk" << "curbside" << true;
    }

    void channelAndType()
    {
        QFETCH(QString, source);
        QFETCH(QString, type);
        QFETCH(QString, channel);
        QFETCH(QString, typeKey);
        QFETCH(bool, showTag);
        const auto given = [](const QString &text) {
            return text == u"-" ? std::nullopt : std::optional<QString>(text);
        };
        const KitchenBoardOrder order = typed(given(source), given(type));
        QCOMPARE(kitchenOrderChannelKey(order), channel);
        QCOMPARE(kitchenOrderTypeKey(order), typeKey);
        QCOMPARE(kitchenShouldShowSourceTag(order), showTag);
    }

    // Words such as online, pos and kiosk select by source; dine_in, pickup and delivery select by
    // type. One order can therefore match several filters: index 4 is found by kiosk through its
    // source and by pickup through its type, takeaway.
    void filterMatch_data()
    {
        QTest::addColumn<QString>("filter"); // "-" is none
        QTest::addColumn<QList<int>>("matches"); // indexes into the fixture below
        QTest::newRow("none") << "-" << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("empty") << "" << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("all") << "all" << QList<int>{0, 1, 2, 3, 4};
        // Orders from delivery platforms count as online here, even though a platform's own
        // channel key is its name.
        QTest::newRow("online takes web and platforms") << "online" << QList<int>{1, 2, 3};
        QTest::newRow("pos") << "pos" << QList<int>{0};
        QTest::newRow("kiosk") << "kiosk" << QList<int>{4};
        QTest::newRow("dine in by type") << "dine_in" << QList<int>{0};
        QTest::newRow("pickup by type") << "pickup" << QList<int>{4};
        QTest::newRow("delivery by type") << "delivery" << QList<int>{2, 3};
    }

    void filterMatch()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, matches);
        // The table refers to these orders by position, so new ones belong at the end; inserting
        // one earlier shifts the expected indexes.
        const QList<KitchenBoardOrder> orders{typed(std::nullopt, "dine_in"), typed("website", std::nullopt),
                                              typed(" Swiggy", "delivery"), typed("zomato", "DELIVERY"),
                                              typed("kiosk", "takeaway")};
        const std::optional<QString> key = filter == u"-" ? std::nullopt : std::optional<QString>(filter);
        QList<int> actual;
        for (int i = 0; i < orders.size(); ++i) {
            if (kitchenOrderMatchesChannel(orders.at(i), key))
                actual << i;
        }
        QCOMPARE(actual, matches);
        // The filtered list and the count shown for a filter must agree with the single-order
        // check, or a filter would announce a number other than it displays.
        QCOMPARE(kitchenOrdersMatchingChannel(orders, key).size(), matches.size());
        QCOMPARE(kitchenKotFilterCount(orders, key), matches.size());
    }

    // The limit is 600 seconds and is inclusive: 599 is not urgent, 600 is. With the flag set,
    // time runs from the start of preparing, so an hour-old order started 599 seconds ago is not
    // urgent; without a recorded start it falls back to the creation time.
    void urgency_data()
    {
        QTest::addColumn<int>("secondsSinceCreated");
        QTest::addColumn<int>("secondsSincePreparing"); // -1: no preparing start
        QTest::addColumn<bool>("usePreparingStart");
        QTest::addColumn<bool>("urgent");
        QTest::newRow("9:59") << 599 << -1 << false << false;
        QTest::newRow("10:00") << 600 << -1 << false << true;
        QTest::newRow("preparing lane counts from the start") << 3600 << 599 << true << false;
        QTest::newRow("preparing start at 10:00") << 60 << 600 << true << true;
        QTest::newRow("other lanes ignore the start") << 3600 << 10 << false << true;
        QTest::newRow("preparing lane without a start") << 600 << -1 << true << true;
    }

    void urgency()
    {
        QFETCH(int, secondsSinceCreated);
        QFETCH(int, secondsSincePreparing);
        QFETCH(bool, usePreparingStart);
        QFETCH(bool, urgent);
        const QDateTime now = base.addSecs(3600);
        KitchenBoardOrder order;
        order.createdAt = now.addSecs(-secondsSinceCreated);
        if (secondsSincePreparing >= 0)
            order.preparingStartedAt = now.addSecs(-secondsSincePreparing);
        QCOMPARE(isKitchenOrderUrgent(order, usePreparingStart, now), urgent);
        // An order with no times at all has no age and is never urgent.
        QVERIFY(!isKitchenOrderUrgent(KitchenBoardOrder(), false, now));
    }

    // The merged list is sorted across lanes instead of joined lane by lane: creation minutes 1, 2
    // and 3 give tickets 2, 3 and 1, where lane order would give 1, 2, 3.
    void dockEntriesMergeTheLanes()
    {
        KitchenBoard board;
        board.pending = {ticket(1, "pending", 0, 3)};
        board.preparing = {ticket(2, "preparing", 0, 1)};
        board.ready = {ticket(3, "ready", 0, 2)};
        const KitchenLaneMap lanes = bucketBoardToLanes(board, false, KitchenTicketSort::oldest);
        const QList<KitchenDockEntry> entries = kitchenDockEntries(lanes, false, KitchenTicketSort::oldest);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).order.kitchenTicketId, qint64(2));
        QCOMPARE(entries.at(0).lane.key, QStringLiteral("preparing"));
        QCOMPARE(entries.at(1).lane.key, QStringLiteral("ready"));
        QCOMPARE(entries.at(2).lane.key, QStringLiteral("new"));
        // Entries come from the tickets in the map, so an empty map gives an empty list even
        // though the flag stands for four lanes.
        QVERIFY(kitchenDockEntries(KitchenLaneMap(), true, KitchenTicketSort::priority).isEmpty());
    }
};

// No window or display is needed, so the tests can run on a machine without a screen.
QTEST_GUILESS_MAIN(TestKitchenBoard)
#include "tst_kitchen_board.moc"
