// The waiter screens' rules over the floor maps: table status and kitchen
// stage, the tables tab's filters and sections, the table actions, the
// orders tab's counts, sort and filters, the order card's rows and the bill.
#include <QtTest>

#include <QJsonArray>

#include "screens/cart/pos_table_grid_rules.h"
#include "l10n/pos_translation_store.h"
#include "screens/waiter/waiter_floor_rules.h"

using namespace waiter;

namespace {

// Inserts the pairs in order, so a repeated key would keep its last value. A null QJsonValue is
// stored as a null entry, not left out, which is how the fixtures tell a null field from a missing
// one.
QJsonObject obj(std::initializer_list<std::pair<QString, QJsonValue>> pairs)
{
    QJsonObject o;
    for (const auto &[k, v] : pairs)
        o.insert(k, v);
    return o;
}

// The id, name and area are taken as QJsonValue so that a case can pass a number, a text or null.
// With the default area the map carries a null table_area_id, which the floor checks treat as
// belonging to no area.
QJsonObject tableMap(const QJsonValue &id, const QJsonValue &name, const QString &status,
                     const QJsonValue &area = QJsonValue())
{
    return obj({{"id", id}, {"name", name}, {"status", status}, {"table_area_id", area}});
}

// Builds an order line named L<id>, so that cardRows can read the order of rows back from their
// names. An empty status or a null ticket leaves its key out altogether, which stands for a line
// the kitchen has not reported on or has no ticket for.
QJsonObject line(qint64 id, const QString &status, const QJsonValue &ticket = QJsonValue(), qint64 round = 1,
                 const QJsonValue &quantity = 1)
{
    QJsonObject l = obj({{"id", id}, {"name", QStringLiteral("L%1").arg(id)}, {"quantity", quantity},
                         {"kot_round", round}});
    if (!status.isEmpty())
        l.insert("kitchen_status", status);
    if (!ticket.isNull())
        l.insert("kitchen_ticket_id", ticket);
    return l;
}

QJsonArray arr(const QList<QJsonObject> &rows)
{
    QJsonArray a;
    for (const QJsonObject &r : rows)
        a.append(r);
    return a;
}

// The fixed clock that the age checks measure from. It is local time because its ISO text then
// carries no offset, the bare form that seatedLabel has to read as local.
const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::LocalTime);

} // namespace

// Qt Test runs each private slot as a test, and a slot named X_data fills the table whose rows X
// then runs over, one call per row. QFETCH finds a column by its name and type, so both must match
// the addColumn call. A failing QCOMPARE or QVERIFY returns from the slot at once, so the checks
// after it are skipped for that row.
class TestWaiterRules : public QObject
{
    Q_OBJECT

private slots:
    // Each text goes through both parsers, so every row names a table status and a kitchen stage
    // even when the word belongs to one vocabulary. "ready" is no table status and reads as
    // available; "occupied" is no kitchen stage and reads as sent.
    void statusAndPipeline_data()
    {
        QTest::addColumn<QJsonValue>("text");
        QTest::addColumn<bool>("bill");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("stage");
        QTest::newRow("padded mixed case") << QJsonValue(" Occupied ") << false << "occupied" << "sent";
        QTest::newRow("missing") << QJsonValue() << false << "available" << "sent";
        QTest::newRow("unknown word") << QJsonValue("closed") << false << "available" << "sent";
        // The text alone would give occupied; the bill flag overrides it.
        QTest::newRow("bill request wins") << QJsonValue("occupied") << true << "billing" << "sent";
        QTest::newRow("READY padded") << QJsonValue(" READY ") << false << "available" << "ready";
        QTest::newRow("completed") << QJsonValue("completed") << false << "available" << "served";
        QTest::newRow("preparing") << QJsonValue("preparing") << false << "available" << "preparing";
        QTest::newRow("cancelled is sent") << QJsonValue("cancelled") << false << "available" << "sent";
    }
    void statusAndPipeline()
    {
        QFETCH(QJsonValue, text);
        QFETCH(bool, bill);
        QFETCH(QString, status);
        QFETCH(QString, stage);
        QCOMPARE(waiterTableStatusKey(parseWaiterTableStatus(text, bill)), status);
        // Indexed by the integer value of the stage, so the words must stay in the order of the
        // enum's values, and a stage added there needs an entry here.
        const char *stages[] = {"sent", "preparing", "ready", "served"};
        QCOMPARE(QString::fromLatin1(stages[int(mapOrderStatusToPipeline(text))]), stage);
    }

    // Billing and reserved share a palette; the table picker's colours are these.
    void styles()
    {
        // Colours are 32-bit AARRGGBB values, the form tableActions hands to QColor::fromRgba, so
        // the leading FF is full opacity.
        QCOMPARE(waiterTableStatusStyle(WaiterTableStatus::reserved, false).accent, 0xFFF59E0Bu);
        QCOMPARE(waiterTableStatusStyle(WaiterTableStatus::billing, true).background, 0xFF271A08u);
        QCOMPARE(waiterTableStatusStyle(WaiterTableStatus::cleaning, true).border, 0xFF475569u);
        const QVariantList legend = PosTableGridRules().legend(false);
        QCOMPARE(legend.size(), 4);
        QCOMPARE(legend.at(3).toMap().value("label").toString(), QStringLiteral("Needs cleaning"));
    }

    // Ages on an injected clock; a zoned time is converted, a bare one is local.
    void seatedLabels_data()
    {
        QTest::addColumn<QJsonValue>("createdAt");
        QTest::addColumn<QString>("label");
        // Gives the local ISO text, without an offset, of the moment s seconds before the clock. A
        // negative s lies after it: ago(-600) is ten minutes in the future, and that must read as
        // just now, not as a negative age.
        auto ago = [](qint64 s) { return QJsonValue(now.addSecs(-s).toString(Qt::ISODate)); };
        QTest::newRow("44 s") << ago(44) << "Just now";
        // The wording changes at 45 seconds but minutes are still cut down to whole ones, so from
        // 45 to 59 seconds the label counts zero.
        QTest::newRow("45 s counts 0 minutes") << ago(45) << "0m ago";
        QTest::newRow("59 s") << ago(59) << "0m ago";
        QTest::newRow("9 days") << ago(9 * 86400) << "9d ago";
        QTest::newRow("60 s") << ago(60) << "1m ago";
        // Units are truncated, not rounded: 3599 / 60 is 59.98 and gives 59 minutes, and 3 h 59
        // min stays at 3 hours.
        QTest::newRow("59 min 59 s") << ago(3599) << "59m ago";
        QTest::newRow("3 h 59 min") << ago(3 * 3600 + 59 * 60) << "3h ago";
        QTest::newRow("24 h") << ago(86400) << "1d ago";
        QTest::newRow("future") << ago(-600) << "Just now";
        // The text ends in Z. Read as local time it would be off by the machine's zone offset, so
        // this row tells the two readings apart on any machine not running at UTC.
        QTest::newRow("zoned 2 h ago") << QJsonValue(now.addSecs(-7200).toUTC().toString(Qt::ISODate)) << "2h ago";
        // Text that holds no date gives an empty label, with no error and no made-up age.
        QTest::newRow("blank") << QJsonValue("  ") << "";
        QTest::newRow("no date") << QJsonValue("yesterday") << "";
    }
    void seatedLabels()
    {
        QFETCH(QJsonValue, createdAt);
        QFETCH(QString, label);
        QCOMPARE(seatedLabel(createdAt, now), label);
    }

    // Runs the floor functions over one fixture of tables, areas, orders and held tickets. The
    // expected lists depend on each other's ids, so a change to one fixture row can move several
    // results below.
    void tablesFloor()
    {
        // Ids and area ids mix numbers and text, since both forms must match. Table 4 has a null
        // name, and tables 4, 5 and 6 have no area.
        const QList<QJsonObject> tables{
            tableMap(1, "T1", "occupied", 10), tableMap(2, "T12", "occupied", 10), tableMap("3", "Patio", "available", "11"),
            tableMap(4, QJsonValue(), "occupied"), tableMap(5, "t1 bar", "cleaning"), tableMap(6, "Free", "available")};
        // Area 11 has no name and area 12 has no tables; the section checks below rely on both.
        const QList<QJsonObject> areas{obj({{"id", 10}, {"name", "Main"}}), obj({{"id", 11}}), obj({{"id", 12}, {"name", "Empty"}})};
        // Table 1 has a plain unpaid order. Table 2's order is paid, with the user id as text, and
        // table 5's is delivered and belongs to another user.
        const QList<QJsonObject> floor{
            obj({{"table_id", 1}, {"user_id", 42}, {"status", "confirmed"}}),
            obj({{"table_id", 2}, {"user_id", "42"}, {"status", "preparing"}, {"payment_status", "PAID"}}),
            obj({{"table_id", 6}, {"user_id", 42}, {"status", "ready"}}), // a free table's stale order
            obj({{"table_id", 5}, {"user_id", 7}, {"status", "delivered"}})};
        const QList<QJsonObject> held{obj({{"table_id", 4}, {"status", "draft"}}), obj({{"table_id", 2}, {"status", "parked"}})};
        // Table ids whose bill was requested. Table 2 is stored as occupied, and this list is what
        // turns it into billing in the counts and filters.
        const QList<qint64> bills{2};

        // Table 2 drops out because its order is paid, although the user matches. Table 6 stays:
        // this function is given no tables, so it cannot see that the table is free.
        QCOMPARE(myTables(floor, 42), (QList<qint64>{1, 6}));
        // Without a known user no table is anyone's, so the list is empty.
        QCOMPARE(myTables(floor, std::nullopt), QList<qint64>());
        // Table 1 comes from the floor and table 4 from its held draft. Table 6 is left out as it
        // reads available, and table 2 has a paid order and a held entry whose "parked" status
        // does not count.
        QCOMPARE(openTicketTables(floor, held, tables), (QList<qint64>{1, 4}));
        // Tickets held on this device keep their tables, which read occupied
        // whatever the server, which never saw them, calls them.
        QList<QJsonObject> device = held;
        device << obj({{"table_id", 6}, {"status", "draft"}, {"is_local", true}})
               << obj({{"table_id", "5"}, {"status", "draft"}, {"is_local", true}});
        // Floor tables come first, then held ones, without repeats. Table 6 now reads occupied, so
        // its floor order counts and puts it before 4; table 5 follows from its held draft, its id
        // matching as text.
        QCOMPARE(openTicketTables(floor, device, tables), (QList<qint64>{1, 6, 4, 5}));
        QStringList seen;
        for (const QJsonObject &t : tablesWithDeviceHeld(tables, device))
            seen << t.value("status").toString();
        // Tables keep their order. Only 5 (cleaning) and 6 (available) change to occupied; table
        // 3, with nothing held, stays available.
        QCOMPARE(seen.join(','), QStringLiteral("occupied,occupied,available,occupied,occupied,occupied"));
        seen.clear();
        // Keeps the is_local entries alone and adds the table_name, which the held orders do not
        // carry, by looking up the table id. The text id "5" still finds table 5.
        for (const QJsonObject &o : deviceHeldOrders(device, tables))
            seen << o.value("table_name").toString();
        QCOMPARE(seen, (QStringList{"Free", "t1 bar"}));
        const std::array<int, 5> counts = statusCounts(tables, bills);
        // Two available (3 and 6), two occupied (1 and 4), one billing (2), none reserved and one
        // cleaning (5). The sum is 6, the number of tables: table 2 counts as billing and not as
        // occupied too.
        QCOMPARE(counts, (std::array<int, 5>{2, 2, 1, 0, 1}));

        // Lists the names of the tables that pass a filter, in table order. A null name shows as
        // "-" so that table 4 remains visible in the expected strings.
        auto passing = [&](const TablesFilter &f) {
            QStringList names;
            for (const QJsonObject &t : tables)
                if (tablePasses(t, f, bills, myTables(floor, 42)))
                    names << t.value("name").toString(QStringLiteral("-"));
            return names.join(',');
        };
        TablesFilter f;
        QVERIFY(!f.active());
        QCOMPARE(passing(f), QStringLiteral("T1,T12,Patio,-,t1 bar,Free"));
        // The search text is trimmed and compared without regard to case, anywhere it matches the
        // name: "T1" finds T12 and "t1 bar" as well.
        f.search = QStringLiteral("  T1 ");
        QVERIFY(f.active());
        QCOMPARE(passing(f), QStringLiteral("T1,T12,t1 bar")); // a table without a name never matches
        // Assigning {} clears the previous criterion, so each check below tries one criterion by
        // itself.
        f = {};
        f.status = WaiterTableStatus::billing;
        QCOMPARE(passing(f), QStringLiteral("T12"));
        f = {};
        f.mine = true;
        QCOMPARE(passing(f), QStringLiteral("T1,Free"));
        f = {};
        // The word "none" selects tables without an area; any other zone is an area id as text,
        // which has to match ids stored as numbers and as text.
        f.zone = QStringLiteral("none");
        QCOMPARE(passing(f), QStringLiteral("-,t1 bar,Free"));
        f.zone = QStringLiteral("11");
        QCOMPARE(passing(f), QStringLiteral("Patio"));

        // Sections: per area in order (empty areas left out), then Other.
        QList<TableSection> s = tableSections(tables, areas, {});
        // Main holds tables 1 and 2, the nameless area holds Patio, and Other holds 4, 5 and 6.
        // Area 12 would make a fourth section if empty areas were kept.
        QCOMPARE(s.size(), 3);
        QCOMPARE(s.at(0).title, QStringLiteral("Main"));
        QCOMPARE(s.at(0).tables.size(), 2);
        QCOMPARE(s.at(1).title, QStringLiteral("All tables")); // an area without a name
        QCOMPARE(s.at(2).title, QStringLiteral("Other"));
        QCOMPARE(s.at(2).tables.size(), 3);
        f = {};
        f.zone = QStringLiteral("10");
        // The first two tables are just those of area 10. With that zone chosen, the result is the
        // one section under the area's own name, with no Other beside it.
        s = tableSections(tables.mid(0, 2), areas, f);
        QCOMPARE(s.size(), 1);
        QCOMPARE(s.first().title, QStringLiteral("Main"));
        // With no areas at all, the tables go into a single "All tables" section; calling them
        // Other would make no sense with nothing to differ from.
        s = tableSections(tables, {}, {});
        QCOMPARE(s.size(), 1);
        QCOMPARE(s.first().title, QStringLiteral("All tables"));
        // Areas alone make no section, so an empty floor gives an empty list.
        QVERIFY(tableSections({}, areas, {}).isEmpty());
    }

    void floorInfoAndHints()
    {
        // The capacity is text here and must come out as the number 4.
        const QJsonObject t4 = obj({{"id", 4}, {"name", "T4"}, {"capacity", "4"}, {"status", "occupied"}});
        // Without an order the map holds the capacity alone, and the next check, with no capacity
        // either, expects an empty map. Entries without a value are left out, not set to blank.
        QCOMPARE(floorInfo(t4, std::nullopt, "USD", now), (QVariantMap{{"capacity", 4}}));
        QVERIFY(floorInfo(obj({{"id", 5}}), std::nullopt, "USD", now).isEmpty());
        // A null amount_due falls back to the total, given as text: "12.5" becomes $12.50. The age
        // of 125 seconds is cut down to 2 minutes.
        const QJsonObject order = obj({{"amount_due", QJsonValue()}, {"total", "12.5"},
                                       {"created_at", now.addSecs(-125).toString(Qt::ISODate)}});
        const QVariantMap info = floorInfo(t4, order, "USD", now);
        QCOMPARE(info.value("amountLabel").toString(), QStringLiteral("$12.50"));
        QCOMPARE(info.value("seatedLabel").toString(), QStringLiteral("2m ago"));
        // With nothing due and no total the amount entry is absent, while the seated label is
        // still given: the two do not depend on each other.
        const QVariantMap zero = floorInfo(t4, obj({{"amount_due", 0}, {"created_at", now.toString(Qt::ISODate)}}),
                                           "USD", now);
        QVERIFY(!zero.contains("amountLabel"));
        QCOMPARE(zero.value("seatedLabel").toString(), QStringLiteral("Just now"));

        QCOMPARE(statusHint(WaiterTableStatus::reserved), QStringLiteral("Tap to seat"));
        QCOMPARE(statusHint(WaiterTableStatus::billing), QStringLiteral("Tap for bill"));
        // Paid, the ticket is closed: no bill to tap for, as the actions sheet says.
        QCOMPARE(statusHint(WaiterTableStatus::billing, false), QStringLiteral("Ticket closed"));
        QCOMPARE(statusHint(WaiterTableStatus::cleaning), QStringLiteral("Needs clean"));
        // A table without a name is called by its id, which may be text.
        QCOMPARE(tableDisplayName(obj({{"id", "7"}})), QStringLiteral("Table 7"));

        // An occupied table on the floor without a ticket warns; in the picker it does not.
        const QVariantMap warned = PosTableGridRules::tile(t4.toVariantMap(), QVariant(), {}, {}, true, QVariant(),
                                                           QVariant("Tap to order"), false);
        // The warning replaces the hint "Tap to order" that was passed in.
        QCOMPARE(warned.value("footer").toString(), QStringLiteral("Start order"));
        // Here the fifth argument is false and no hint is given, so the footer falls back to the
        // status label.
        const QVariantMap picker = PosTableGridRules::tile(t4.toVariantMap(), QVariant(), {}, {}, false, QVariant(),
                                                           QVariant(), false);
        QCOMPARE(picker.value("footer").toString(), QStringLiteral("Occupied"));
    }

    // The footer hint and the colours read a table's id by one rule.
    void tileHintAndColoursAgree_data()
    {
        QTest::addColumn<QJsonValue>("id");
        // The ids whose bill is requested. The rows vary the type on each side in turn, so a plain
        // QVariant comparison of unlike types is not enough to pass them all.
        QTest::addColumn<QVariantList>("requested");
        QTest::addColumn<QString>("status");
        QTest::newRow("id as text") << QJsonValue("4") << QVariantList{4} << "billing";
        QTest::newRow("request as text") << QJsonValue(4) << QVariantList{"4"} << "billing";
        QTest::newRow("whole real") << QJsonValue(4.0) << QVariantList{qint64(4)} << "billing";
        QTest::newRow("another table") << QJsonValue("5") << QVariantList{4} << "occupied";
    }
    void tileHintAndColoursAgree()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QVariantList, requested);
        QFETCH(QString, status);
        const QVariantMap table = tableMap(id, "T4", "occupied").toVariantMap();
        PosTableGridRules rules;
        // The same table and requests go to both calls, and both must give the same status;
        // otherwise a tile could show one status's colours with another's wording.
        QCOMPARE(rules.statusOf(table, requested), status);
        QCOMPARE(rules.tileFor(table, QVariant(), requested, {}, false, QVariant(), QVariant(), false)
                     .value("status").toString(), status);
    }

    // Ids the server might send; beyond 64 bits or fractional is no id at all.
    void tableIds_data()
    {
        QTest::addColumn<QJsonValue>("id");
        // An invalid QVariant stands for "no id"; it is what tableIds compares with an empty
        // optional.
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("integer") << QJsonValue(12) << QVariant(qint64(12));
        QTest::newRow("text") << QJsonValue("12") << QVariant(qint64(12));
        QTest::newRow("fraction") << QJsonValue(12.5) << QVariant();
        // This double is exactly 2^63, one above the largest qint64. That largest value has no
        // exact double and rounds up to this one, so a bound check in doubles must exclude 2^63
        // itself; converting it to qint64 would be undefined behaviour.
        QTest::newRow("2^63") << QJsonValue(9223372036854775808.0) << QVariant();
        QTest::newRow("1e19") << QJsonValue(1e19) << QVariant();
        QTest::newRow("-1e19") << QJsonValue(-1e19) << QVariant();
        QTest::newRow("1e300") << QJsonValue(1e300) << QVariant();
        QTest::newRow("text beyond 64 bits") << QJsonValue("99999999999999999999") << QVariant();
    }
    void tableIds()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QVariant, expected);
        const std::optional<qint64> read = PosTableGridRules::tableId(id);
        QCOMPARE(read.has_value(), expected.isValid());
        // The optional may be dereferenced only when it holds an id; for the other rows the check
        // above has already settled the result.
        if (read)
            QCOMPARE(*read, expected.toLongLong());
        // A tile of such a table is selected by no other id.
        const QVariantMap tile = PosTableGridRules::tile(QVariantMap{{"id", id.toVariant()}, {"status", "available"}},
                                                         QVariant(qint64(std::numeric_limits<qint64>::min())), {}, {},
                                                         false, QVariant(), QVariant(), false);
        // The selected id passed in is the smallest qint64, the value an out-of-range conversion
        // commonly yields. If a row such as 1e300 were cast unchecked, its tile could match that
        // id and show as selected.
        QVERIFY(!tile.value("selected").toBool());
    }

    void tableActions_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("ticket");
        // Order counts: the first action is the primary one. One action can carry different
        // labels, so both are compared: markAvailable reads "Free table", "Cancel reservation" or
        // "Ready to seat" depending on the status.
        QTest::addColumn<QString>("actions"); // action:label, primary first
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("primaryAccent");
        QTest::newRow("available") << "available" << false
                                   << "seatGuests:Start order,markReserved:Reserve table,markCleaning:Needs cleaning"
                                   << "Open — start an order, reserve, or mark cleaning." << "#10b981";
        QTest::newRow("occupied, ticket") << "occupied" << true << "addMore:Add more,viewBill:Request bill"
                                          << "Guests are dining — add items or request the bill." << "#ef4444";
        // Without a ticket addMore stays the primary action but is worded "Start order", and
        // freeing the table takes the place of asking for a bill.
        QTest::newRow("occupied, none") << "occupied" << false << "addMore:Start order,markAvailable:Free table"
                                        << "Seated with no ticket yet — start an order or free the table." << "#ef4444";
        QTest::newRow("billing, ticket")
            << "billing" << true
            << "viewBill:View bill,clearBillRequest:Cancel bill request,addMore:Add more,markCleaning:Needs cleaning"
            << "Bill requested — show totals or clear the request if they keep ordering." << "#d97706";
        // With the ticket closed the bill actions and addMore disappear, and marking the table for
        // cleaning becomes primary with its own grey accent.
        QTest::newRow("billing, none") << "billing" << false << "markCleaning:Needs cleaning,markAvailable:Free table"
                                       << "Ticket closed — mark cleaning or free the table." << "#64748b";
        // The accent follows the action, not just the table: reserved has the accent F59E0B in
        // styles(), yet seatGuests is expected in the same green as on an available table.
        QTest::newRow("reserved") << "reserved" << true << "seatGuests:Start order,markAvailable:Cancel reservation"
                                  << "Held for a reservation — start an order or cancel the hold." << "#10b981";
        QTest::newRow("cleaning") << "cleaning" << false << "markAvailable:Ready to seat"
                                  << "Being reset — mark available when the table is ready." << "#10b981";
    }
    void tableActions()
    {
        QFETCH(QString, status);
        QFETCH(bool, ticket);
        QFETCH(QString, actions);
        QFETCH(QString, hint);
        QFETCH(QString, primaryAccent);
        const WaiterTableStatus s = waiterTableStatusFromKey(status);
        const QList<TableActionChoice> choices = actionsForStatus(s, ticket);
        QStringList got;
        for (const TableActionChoice &choice : choices)
            got << tableActionName(choice.action) + ':' + choice.label;
        QCOMPARE(got.join(','), actions);
        // The bill's own icons: a quote to ask for it, undo to take the request back.
        for (const TableActionChoice &choice : choices) {
            // Checked only where the action occurs, so rows without a bill action pass this loop
            // untouched.
            if (choice.action == TableAction::clearBillRequest)
                QCOMPARE(choice.icon, QStringLiteral("undo"));
            if (choice.label == u"Request bill")
                QCOMPARE(choice.icon, QStringLiteral("request_quote"));
        }
        QVERIFY(choices.first().primary);
        // Exactly one choice is primary; together with the check above, that is the first one.
        QCOMPARE(std::count_if(choices.begin(), choices.end(), [](const TableActionChoice &a) { return a.primary; }), 1);
        QCOMPARE(tableStatusHint(s, ticket), hint);
        const QColor accent = QColor::fromRgba(waiterTableStatusStyle(s, false).accent);
        // QColor::name() gives lower-case #rrggbb without the alpha, which is the form of the
        // expected column.
        QCOMPARE(primaryActionAccent(choices.first().action, accent).name(), primaryAccent);
    }

    void tableMetaChips_data()
    {
        QTest::addColumn<QJsonObject>("order");
        // Tells an absent order from an empty one: when false, the function gets std::nullopt and
        // the order column is ignored.
        QTest::addColumn<bool>("hasOrder");
        QTest::addColumn<QJsonValue>("capacity");
        QTest::addColumn<QString>("chips");
        const QString created = now.addSecs(-50).toString(Qt::ISODate);
        // The chips come in a fixed order. With no order number the token stands in as T12, the
        // captain's name is trimmed, and 50 seconds read as 0 minutes.
        QTest::newRow("token, total, captain")
            << obj({{"token", 12}, {"item_count", 3}, {"total", 8}, {"created_at", created}, {"captain_name", " Ravi "}})
            << true << QJsonValue(4) << "T12|4 seats|3 items|$8.00|0m ago|Ravi"; // as the bill preview names it
        // The order number wins over the token, one item is singular, and the missing capacity and
        // creation time give no chip. The amount does appear as $0.00, unlike in floorInfo, which
        // leaves a zero out.
        QTest::newRow("one item") << obj({{"order_number", "1008"}, {"token", 8}, {"item_count", 1}}) << true
                                  << QJsonValue() << "1008|1 item|$0.00";
        QTest::newRow("neither amount") << obj({{"order_number", "A-1"}}) << true << QJsonValue() << "A-1|0 items|$0.00";
        QTest::newRow("no ticket") << QJsonObject() << false << QJsonValue(2) << "2 seats";
    }
    void tableMetaChips()
    {
        QFETCH(QJsonObject, order);
        QFETCH(bool, hasOrder);
        QFETCH(QJsonValue, capacity);
        QFETCH(QString, chips);
        QStringList got;
        // The waiter:: prefix is needed because this slot has the same name and would hide the
        // free function inside the class. The same holds for pipelineCounts and billValues.
        const QVariantList list = waiter::tableMetaChips(hasOrder ? std::optional(order) : std::nullopt,
                                                         capacity.isNull() ? std::nullopt
                                                                           : std::optional<qint64>(capacity.toInt()),
                                                         "USD", now);
        for (const QVariant &c : list)
            got << c.toMap().value("text").toString();
        QCOMPARE(got.join('|'), chips);
    }

    void pipelineCounts_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QList<int>>("counts"); // sent, preparing, ready, served, held
        // An order without lines still counts once, at the stage of its own status.
        QTest::newRow("no lines, status ready") << obj({{"status", "ready"}}) << QList<int>{0, 0, 1, 0, 0};
        // A held ticket's lines were priced "pending" but never reached the kitchen.
        QTest::newRow("held ticket") << obj({{"status", "held"}, {"items", arr({line(1, "pending", {}, 1, 2), line(2, "")})}})
                                     << QList<int>{0, 0, 0, 0, 3};
        // The status is read without regard to case, and a held order with no lines counts as one
        // held item.
        QTest::newRow("held, no lines") << obj({{"status", "Held"}}) << QList<int>{0, 0, 0, 0, 1};
        // The line with ticket 7 has reached the kitchen and counts at its own stage; the line
        // without a ticket is held, whatever its status says.
        QTest::newRow("held with a ticketed line")
            << obj({{"status", "held"}, {"items", arr({line(1, "preparing", 7), line(2, "pending")})}})
            << QList<int>{0, 1, 0, 0, 1};
        // Two ready tickets give 2 ready although no line says so, while the line itself still
        // counts as 1 preparing.
        QTest::newRow("lines lag a ready ticket")
            << obj({{"items", arr({line(1, "preparing", 7)})},
                    {"kitchen_tickets", QJsonArray{obj({{"status", "ready"}}), obj({{"status", "ready"}})}}})
            << QList<int>{0, 1, 2, 0, 0};
        QTest::newRow("ticket id falls back to the order's status")
            << obj({{"status", "ready"}, {"items", arr({line(1, "", 7), line(2, "")})}}) << QList<int>{1, 0, 1, 0, 0};
        // Text "3" counts 3, 2.9 is cut to 2 and the unreadable "x" counts as 1, which makes 6.
        QTest::newRow("lenient quantities")
            << obj({{"items", arr({line(1, "preparing", {}, 1, "3"), line(2, "preparing", {}, 1, 2.9),
                                   line(3, "preparing", {}, 1, "x")})}})
            << QList<int>{0, 6, 0, 0, 0};
        // The bare 5 in the ticket list is no object and is skipped, so a single served ticket is
        // counted.
        QTest::newRow("tickets only") << obj({{"kitchen_tickets", QJsonArray{obj({{"status", "served"}}), 5}}})
                                      << QList<int>{0, 0, 0, 1, 0};
    }
    void pipelineCounts()
    {
        QFETCH(QJsonObject, order);
        QFETCH(QList<int>, counts);
        const PipelineCounts c = waiter::pipelineCounts(order);
        QCOMPARE((QList<int>{c.sent, c.preparing, c.ready, c.served, c.held}), counts);
    }

    void ordersSortFilterSearch()
    {
        const QList<QJsonObject> orders{
            obj({{"id", 1}, {"table_name", "T3"}, {"status", "preparing"}, {"created_at", "2024-05-01T10:00:00"},
                 {"user_id", 42}}),
            obj({{"id", 2}, {"table_name", "T12"}, {"status", "ready"}, {"created_at", "2024-05-01T09:00:00"}}),
            obj({{"id", 3}, {"table_name", "Patio"}, {"status", "confirmed"}, {"bill_requested", "true"},
                 {"token", 12}, {"created_at", "2024-05-01T11:00:00"}}),
            obj({{"id", 4}, {"table_name", "Bar"}, {"status", "confirmed"}, {"bill_requested", true},
                 {"created_at", "2024-05-01T08:00:00"}, {"user_id", "42"}}),
            obj({{"id", 5}, {"table_name", "Deck"}, {"status", "preparing"}, {"created_at", "2024-05-01T10:30:00"}})};
        const QList<QJsonObject> sorted = sortedOrders(orders);
        QStringList ids;
        for (const QJsonObject &o : sorted)
            ids << QString::number(o.value("id").toInt());
        // Bill requests come first, then ready, preparing and sent orders, the newest first within
        // a group. Order 4 leads although it is the oldest; 5 (10:30) precedes 1 (10:00); 3 is the
        // newest but merely confirmed, so it comes last.
        QCOMPARE(ids.join(','), QStringLiteral("4,2,5,1,3"));

        // Of five orders two are preparing (1 and 5), one is ready (2), one asks for the bill (4)
        // and two belong to user 42 (1 and 4), whose id matches as number and as text. The last
        // slot is the user's own count, and it is 0 when no user is known.
        QCOMPARE(ordersFilterCounts(sorted, 42), (std::array<int, 5>{5, 2, 1, 1, 2}));
        QCOMPARE(ordersFilterCounts(sorted, std::nullopt)[4], 0);
        QVERIFY(ordersFilterPasses(orders.at(3), OrdersFilter::billing, std::nullopt));
        QVERIFY(!ordersFilterPasses(orders.at(2), OrdersFilter::billing, std::nullopt)); // text "true" is no request
        QVERIFY(ordersQueryMatches(orders.at(1), QStringLiteral(" 12 ")));
        QVERIFY(ordersQueryMatches(orders.at(2), QStringLiteral("12"))); // the token as stored
        // Order 3 matches by its token 12 alone, and that is searched without the "T" it is shown
        // with. The same query finds order 2, whose table is named T12.
        QVERIFY(!ordersQueryMatches(orders.at(2), QStringLiteral("t12")));
        QVERIFY(ordersQueryMatches(orders.at(1), QStringLiteral("t12")));
        // An empty query filters nothing out.
        QVERIFY(ordersQueryMatches(orders.at(0), QString()));
    }

    void cardLabelsAndAccent_data()
    {
        // In the order sent, preparing, ready, served, held; the held count may be left off.
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<bool>("bill");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("accent");
        // A requested bill outranks ready food in both the label and the accent.
        QTest::newRow("bill and ready") << QList<int>{0, 0, 2, 0} << true << "Bill out" << "#d97706";
        QTest::newRow("ready") << QList<int>{1, 0, 1, 0} << false << "Needs you" << "#059669";
        QTest::newRow("preparing") << QList<int>{0, 2, 0, 1} << false << "In kitchen" << "#d97706";
        // One line is served, but as long as another is still sent the card does not read as
        // delivered.
        QTest::newRow("sent") << QList<int>{1, 0, 0, 1} << false << "In kitchen" << "#64748b";
        QTest::newRow("all served") << QList<int>{0, 0, 0, 3} << false << "Delivered" << "#ff6200";
        QTest::newRow("held") << QList<int>{0, 0, 0, 0, 2} << false << "Held" << "#b45309";
        // Held lines name the card only when nothing is with the kitchen; here the one sent line
        // decides.
        QTest::newRow("held beside sent") << QList<int>{1, 0, 0, 0, 2} << false << "In kitchen" << "#64748b";
    }
    void cardLabelsAndAccent()
    {
        QFETCH(QList<int>, counts);
        QFETCH(bool, bill);
        QFETCH(QString, label);
        QFETCH(QString, accent);
        // value(4) gives 0 for the rows that list four counts, where counts[4] would be out of
        // range.
        const PipelineCounts c{counts[0], counts[1], counts[2], counts[3], counts.value(4)};
        QCOMPARE(cardStatusLabel(c, bill), label);
        QCOMPARE(cardAccent(c, bill).name(), accent);
    }

    void cardRows()
    {
        // Writes the rows as one string: a header as KOT and its round, a line by its name, with a
        // star where the serve button sits.
        auto describe = [](const QList<CardRow> &rows) {
            QStringList out;
            for (const CardRow &r : rows)
                out << (r.header ? QStringLiteral("KOT%1").arg(r.round)
                                 : r.line.value("name").toString() + (r.serveButton ? "*" : ""));
            return out.join(',');
        };
        // Ready first, then newer rounds and ids; one serve button per ticket.
        const QList<QJsonObject> mixed{line(1, "served", 7, 1), line(2, "ready", 7, 1), line(3, "ready", 7, 1),
                                       line(4, "ready", {}, 2), line(5, "preparing", 8, 2), line(6, "", 9, 2)};
        // L4 is ready in the newer round but has no ticket, so no button. L3 and L2 share ticket
        // 7, and the star goes to the first. Then come preparing L5, L6 without a status, and
        // served L1. A header is written whenever the round changes from the row before, which is
        // why KOT2 and KOT1 each appear twice.
        QCOMPARE(describe(fullTicketRows(mixed)), QStringLiteral("KOT2,L4,KOT1,L3*,L2,KOT2,L5,L6,KOT1,L1"));
        // The preview has no headers and stops at three rows, keeping the order and the serve
        // button of the full ticket.
        QCOMPARE(describe(previewRows(mixed)), QStringLiteral("L4,L3*,L2"));

        QCOMPARE(describe(fullTicketRows({line(1, "preparing", 1, 1), line(2, "preparing", 1, 2)})),
                 QStringLiteral("KOT2,L2,KOT1,L1"));
        // A single first round needs no header, as there is nothing to tell it from. A single
        // later round, as in the next check, does get one.
        QCOMPARE(describe(fullTicketRows({line(1, "preparing", 1, 1)})), QStringLiteral("L1"));
        QCOMPARE(describe(fullTicketRows({line(1, "preparing", 1, 3)})), QStringLiteral("KOT3,L1"));

        // Only a held order's unticketed lines are held.
        const QList<QJsonObject> parked{line(1, "pending"), line(2, "ready", 4)};
        // The same lines are tried under both kinds of order: the line with ticket 4 is not held
        // in either, and the one without a ticket follows the order's flag.
        for (bool heldOrder : {false, true}) {
            const QList<CardRow> rows = fullTicketRows(parked, heldOrder);
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows.at(0).held, false); // the ready line sorts first
            QCOMPARE(rows.at(1).held, heldOrder);
        }

        QList<QJsonObject> ready, prep;
        // Five lines against the preview's three leave two over, the "+2" expected below.
        for (int i = 1; i <= 5; ++i) {
            ready << line(i, "ready");
            prep << line(i, "preparing");
        }
        bool readyMore = false;
        QCOMPARE(previewMoreText(ready, &readyMore), QStringLiteral("+2 more ready"));
        QVERIFY(readyMore);
        // The flag is still true from the call before, so this also checks that the function
        // resets it and does not merely set it.
        QCOMPARE(previewMoreText(prep, &readyMore), QStringLiteral("+2 more"));
        QVERIFY(!readyMore);
        // Three lines fit the preview, so the text is empty. The flag pointer is optional and left
        // out here.
        QCOMPARE(previewMoreText(prep.mid(0, 3)), QString());

        QCOMPARE(markServedToast(2), QStringLiteral("Marked 2 ready as served"));
        QCOMPARE(markServedToast(1), QStringLiteral("Marked served"));
        // The number is worded only from two up; zero reads the same as one.
        QCOMPARE(markServedToast(0), QStringLiteral("Marked served"));
    }

    void lineDetails_data()
    {
        QTest::addColumn<QJsonObject>("line");
        QTest::addColumn<QString>("detail");
        // A modifier may carry a name, an option_name or be plain text. A quantity of 1 is not
        // written and 2 becomes "2×". The note is trimmed and quoted, and the parts are joined by
        // dots.
        QTest::newRow("size, options, note")
            << obj({{"variant_name", "Large"},
                    {"modifiers", QJsonArray{obj({{"modifier_id", 506}, {"name", "Extra cheese"}, {"quantity", 1}}),
                                             obj({{"option_name", "Mint"}, {"quantity", 2}}), "Honey"}},
                    {"notes", " no onion "}})
            << "Large · Extra cheese, 2× Mint, Honey · “no onion”";
        // A modifier whose name is blank adds nothing, not even a separator.
        QTest::newRow("nothing") << obj({{"name", "Tea"}, {"modifiers", QJsonArray{obj({{"name", " "}})}}}) << "";
    }
    void lineDetails()
    {
        QFETCH(QJsonObject, line);
        QFETCH(QString, detail);
        QCOMPARE(lineDetail(line), detail);
    }

    void billValues_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QList<double>>("values"); // subtotal, discount, total
        QTest::addColumn<QString>("subtitle");
        // Only the included 18 % should affect the result: the 5 % is added on top of prices, and
        // an included rate of 0 changes nothing.
        const QJsonArray taxes{obj({{"included", true}, {"rate", 18}}), obj({{"included", false}, {"rate", 5}}),
                               obj({{"included", true}, {"rate", 0}})};
        // Tax is taken out of the prices: 118 / 1.18 = 100.00. The discount is not given, so it is
        // the gap between subtotal and total, 118 - 108 = 10, and 10 / 1.18 = 8.47. The total
        // stays as charged.
        QTest::newRow("inclusive 18 %") << obj({{"subtotal", 118}, {"total", 108}, {"tax_breakdown", taxes},
                                                 {"order_number", "A-9"}})
                                        << QList<double>{100.00, 8.47, 108} << "A-9";
        // The total is above the subtotal, so the gap of -10 is no discount and the value stays at
        // 0.
        QTest::newRow("nothing due falls back to total")
            << obj({{"subtotal", 50}, {"total", 60}, {"amount_due", 0}, {"token", 7}}) << QList<double>{50, 0, 60}
            << "T7";
        // The bill shows the 20 still due, yet the discount is 0 and not 30: a part payment must
        // not be taken for a discount. With no number or token the subtitle falls back to the
        // no-ticket wording.
        QTest::newRow("amount due") << obj({{"subtotal", 50}, {"total", 60}, {"amount_due", 20}})
                                    << QList<double>{50, 0, 20} << "No open ticket on this table yet";
    }
    void billValues()
    {
        QFETCH(QJsonObject, order);
        QFETCH(QList<double>, values);
        QFETCH(QString, subtitle);
        const BillValues v = waiter::billValues(order);
        QCOMPARE(v.subtotal, values[0]);
        // QCOMPARE allows doubles just a tiny relative difference, so 8.4746 would fail here; the
        // value has to be rounded to cents.
        QCOMPARE(v.discount, values[1]);
        QCOMPARE(v.total, values[2]);
        QCOMPARE(v.subtitle, subtitle);
        const BillValues none = waiter::billValues(std::nullopt);
        QCOMPARE(none.total, 0.0);
        QCOMPARE(none.subtitle, QStringLiteral("No open ticket on this table yet"));
    }

    // The restaurant's own wording of the token wins over the English one.
    void billTokenSpeaksTheCatalogue()
    {
        PosTranslationStore &store = PosTranslationStore::instance();
        // Both token wordings are in the catalogue, so the expected "Ficha 7" also shows that
        // waiterOrdersToken is preferred to ordersTokenLabel.
        store.replaceCatalogs({{"es", {{"waiterOrdersToken", "Ficha {token}"}, {"ordersTokenLabel", "Turno {token}"}}}});
        store.setActiveLocale("es");
        const QString subtitle = waiter::billValues(obj({{"total", 9}, {"token", 7}})).subtitle;
        // The store is one instance shared by all tests in the process. It is reset before the
        // comparison because a failing QCOMPARE returns at once and would leave Spanish active for
        // the tests that follow.
        store.resetForTest();
        QCOMPARE(subtitle, QStringLiteral("Ficha 7"));
    }

    // Every amount between the subtotal and the total is on the bill, and the rows add up.
    void billLinesAddUp_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QString>("lines"); // charges, then tax, other, paid
        // 22 + 2.20 + 1.87 = 26.07, so nothing is left for "other". The service charge comes with
        // an empty label, hence the bare "=2.20".
        QTest::newRow("service charge and tax")
            << obj({{"subtotal", 22}, {"discount", 0}, {"service_charge", 2.2}, {"tax", 1.87}, {"total", 26.07}})
            << "=2.20|tax 1.87|other 0.00|paid 0.00";
        // 20 - 2 + 0.90 + 1 = 19.90 matches the total. What was paid is the total less the amount
        // due, 19.90 - 9.90 = 10.00.
        QTest::newRow("discount and extra charge, part paid")
            << obj({{"subtotal", 20}, {"discount", 2}, {"tax", 0.9},
                    {"extra_charges", QJsonArray{obj({{"label", "Packing"}, {"amount", 1}})}},
                    {"total", 19.9}, {"amount_due", 9.9}})
            << "Packing=1.00|tax 0.90|other 0.00|paid 10.00";
        // The gap 7.70 - 6.50 = 1.20 has no field to explain it and goes into "other", so the rows
        // still reach the total.
        QTest::newRow("a charge the bill cannot name")
            << obj({{"subtotal", 6.5}, {"total", 7.7}}) << "tax 0.00|other 1.20|paid 0.00";
    }
    void billLinesAddUp()
    {
        QFETCH(QJsonObject, order);
        QFETCH(QString, lines);
        const BillValues v = waiter::billValues(order);
        QStringList got;
        // Adds the rows up independently of the function's own total; the named charges join in
        // the loop below.
        double sum = v.subtotal - v.discount + v.tax + v.other;
        for (const BillCharge &c : v.charges) {
            got << c.label + "=" + QString::number(c.amount, 'f', 2);
            sum += c.amount;
        }
        got << "tax " + QString::number(v.tax, 'f', 2) << "other " + QString::number(v.other, 'f', 2)
            << "paid " + QString::number(v.paid, 'f', 2);
        QCOMPARE(got.join('|'), lines);
        // The bill's total is the amount still due, so what was paid comes off first: 19.90 -
        // 10.00 = 9.90 in the part-paid row. Comparing text with two decimals keeps binary
        // rounding noise out of it.
        QCOMPARE(QString::number(sum - v.paid, 'f', 2), QString::number(v.total, 'f', 2));
    }

    void billSplitHints()
    {
        // Wraps the request as the order's bill_request, where billSplitHint looks for it.
        auto hint = [](const QJsonObject &request) { return billSplitHint(obj({{"bill_request", request}})); };
        QCOMPARE(hint(obj({{"mode", "equal"}, {"parts", 3}, {"note", "Guest A pays drinks"}})),
                 QStringLiteral("Split equally · 3 ways · Guest A pays drinks"));
        // An equal split without a number of parts counts as two; a split by items, in the next
        // check, names no number of ways.
        QCOMPARE(hint(obj({{"mode", "equal"}})), QStringLiteral("Split equally · 2 ways"));
        QCOMPARE(hint(obj({{"mode", "items"}})), QStringLiteral("Split selected items"));
    }
};

// Makes a main() with a core application and no GUI one, so the tests run without a display; the
// QColor values used here need none. The .moc include below is needed because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWaiterRules)
#include "tst_waiter_rules.moc"
