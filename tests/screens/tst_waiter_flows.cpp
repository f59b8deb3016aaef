// The waiter screens' states over the real register controller against the
// loopback server: seating into order entry, the send flow through the
// preview to the kitchen, hold, mark served, bill requests and their
// refusals, the shell's tabs and return to the foreground, and screens that
// close while their call runs.
#include <QtTest>

#include <QJsonArray>

#include "providers/pos_controller_sale_helpers.h"
#include "screens/cart/cart_footer_pane_state.h"
#include "screens/cart/cart_lines_pane_state.h"
#include "screens/cart/pos_table_grid_rules.h"
#include "screens/waiter/waiter_sheets_state.h"
#include "screens/waiter/waiter_bill_state.h"
#include "screens/waiter/waiter_order_entry_state.h"
#include "screens/waiter/waiter_orders_state.h"
#include "screens/waiter/waiter_shell_state.h"
#include "screens/waiter/waiter_tables_state.h"
#include "services/pos_work_mode_storage.h"
#include "support/pos_wait.h"
#include "support/toast_recorder.h"

using namespace sale_fixture;
using namespace std::chrono_literals;

namespace {

// Has no trailing slash, so the paths below add their own. Split at the slashes,
// "/api/v1/pos/tables/1/status" gives an empty part 0, "tables" at 4, the id at 5 and the action
// at 6.
const QByteArray posBase = "/api/v1/pos";

// Builds the array afresh from the rows at the moment of the request, so a reply shows the floor
// as it stands then.
QJsonArray toArray(const QList<QJsonObject> &rows)
{
    QJsonArray a;
    for (const QJsonObject &r : rows)
        a.append(r);
    return a;
}

// The floor as the server keeps it; the waiter's requests change it.
struct Floor
{
    // T1 is free with four seats and T2 is occupied with no capacity given. Many tests take them
    // by position, T1 at 0 and T2 at 1, so a new table belongs at the end.
    QList<QJsonObject> tables{QJsonObject{{"id", 1}, {"name", "T1"}, {"status", "available"}, {"capacity", 4}},
                              QJsonObject{{"id", 2}, {"name", "T2"}, {"status", "occupied"}}};
    // Empty at the start. A test assigns its tickets here and then refreshes the controller's
    // floor, because the assignment alone reaches nobody.
    QList<QJsonObject> orders;
    // The first round sent in a test gets id 500 and so the number A-500.
    qint64 nextId = 500;
    // Holds back the replies to actions on a known order, not the change itself: the row is
    // already updated when the delay starts.
    int delayMs = 0;
    bool refuseStatus = false;

    // Installs handlers that read the fields when a request arrives, so tests may change the floor
    // after this call. They capture this object by address, so it must stay in place for as long
    // as the server can be asked.
    void serve(FakePosServer &server)
    {
        // The tables are wrapped in "data", while the floor orders below stand at the top level of
        // their reply.
        server.setHandler("GET", posBase + "/tables", [this](const RecordedRequest &) {
            return FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"tables", toArray(tables)}}}});
        });
        server.setHandler("GET", posBase + "/floor-orders", [this](const RecordedRequest &) {
            return FakeReply::json(200, QJsonObject{{"orders", toArray(orders)}});
        });
        // Matched by prefix because the table id is part of the path.
        server.setHandler("PATCH", posBase + "/tables/", [this](const RecordedRequest &request) {
            if (refuseStatus)
                return FakeReply::json(422, QJsonObject{{"message", "Table is locked"}});
            // For "/api/v1/pos/tables/2/status" part 5 is "2". A part that is absent or not a
            // number becomes 0, which matches no table here.
            const qint64 id = request.path.split('/').value(5).toLongLong();
            // The loop takes references, so the new status is kept and the next GET returns it. An
            // unknown id changes nothing and is still answered with ok.
            for (QJsonObject &t : tables)
                if (t.value("id").toInteger() == id)
                    t.insert("status", request.jsonBody().value("status"));
            return FakeReply::json(200, QJsonObject{{"ok", true}});
        }, FakePosServer::Match::Prefix);
        // This full path also begins with the order prefix registered below, so it needs its own
        // handler: there, part 5 would be "send-to-kitchen", which reads as id 0 and ends in a
        // 404.
        server.setHandler("POST", posBase + "/orders/send-to-kitchen", [this](const RecordedRequest &request) {
            const qint64 id = nextId++;
            // The table comes from the request, while the token is a fixed 17, so a test can tell
            // it from the order number and the table name.
            QJsonObject o{{"id", id}, {"order_number", QStringLiteral("A-%1").arg(id)}, {"token", "17"},
                          {"table_id", request.jsonBody().value("table_id")}, {"status", "confirmed"}};
            // Kept on the floor as well, so that the next floor refresh returns the round just
            // sent.
            orders << o;
            return FakeReply::json(201, QJsonObject{{"order", o}});
        });
        // Serves the actions on one order, with the id at part 5 and the action at part 6. Tests
        // also read the recorded requests to see which action was posted.
        server.setHandler("POST", posBase + "/orders/", [this](const RecordedRequest &request) {
            const QList<QByteArray> parts = request.path.split('/');
            const qint64 id = parts.value(5).toLongLong();
            const QByteArray action = parts.value(6);
            for (QJsonObject &row : orders) {
                if (row.value("id").toInteger() != id)
                    continue;
                if (action == "mark-served") {
                    row.insert("status", "served");
                    // Replaces all the order's items with one served item of quantity 2 and no
                    // kitchen ticket, whatever was there before. The reported count is a fixed 2
                    // too, so a test that checks it needs an order with two portions.
                    row.insert("items", QJsonArray{QJsonObject{{"id", 1}, {"kitchen_status", "served"}, {"quantity", 2}}});
                    return FakeReply::json(200, QJsonObject{{"marked", 2}, {"order", row}}).delayed(delayMs);
                }
                // Neither bill action returns here; both go on to the shared reply below, which
                // also answers any other action with ok.
                if (action == "request-bill")
                    row.insert("bill_requested", true);
                if (action == "clear-bill-request")
                    row.insert("bill_requested", false);
                return FakeReply::json(200, QJsonObject{{"ok", true}}).delayed(delayMs);
            }
            // Reached when no order has this id. This refusal is not delayed.
            return FakeReply::json(404, QJsonObject{{"message", "No such order"}});
        }, FakePosServer::Match::Prefix);
    }
};

// A waiter signed in over the menu, the floor loaded once.
void startWaiter(Rig &rig, Floor &floor)
{
    // Written before the sign-in, so no step of the tests has to choose the waiter mode.
    PosWorkModeStorage::write(9, PosWorkMode::waiter);
    // The handlers are in place before the rig goes online, so the first requests already find the
    // floor's answers.
    floor.serve(rig.server);
    rig.connectivity->updateServerUrl(rig.server.url());
    rig.goOnline();
    PosControllerTimings t = saleTimings();
    // An hour is far longer than a test, so these polls stay silent. Changes to the floor then
    // arrive when a test refreshes, and request counts are not disturbed by a timer.
    t.revisionPoll = 1h;
    t.newOrderPoll = 1h;
    t.registerAlertPoll = 1h;
    t.waiterPoll = 1h;
    rig.make(t);
    signInWithMenu(rig, {"access_pos", "access_pos_captain"});
    // Waiting here means that a test starts with both tables loaded and can take
    // waiterTables().first() straight away.
    posWait(rig.controller->refreshWaiterFloor());
}

// The menu with 10 % tax on top, loaded now.
void addTax(Rig &rig)
{
    // Carries the same permissions as startWaiter, because this reply takes the place of the one
    // given at sign-in and must not drop the waiter's rights.
    QJsonObject boot = menuBootstrap({"access_pos", "access_pos_captain"});
    // toObject() returns a copy, so the changed restaurant has to be put back into the bootstrap
    // below.
    QJsonObject restaurant = boot.value("restaurant").toObject();
    // Prices exclude the tax, so it is added on top: three Naan at 2.00 come to 6.00 and are
    // billed at 6.60.
    restaurant.insert("tax_settings", QJsonObject{{"prices_include_tax", false}, {"tax_rate", 10},
                                                  {"taxes", QJsonArray{QJsonObject{{"name", "VAT"}, {"rate", 10},
                                                                                   {"included", false}}}}});
    boot.insert("restaurant", restaurant);
    rig.answerBootstrap(boot);
    // The new answer has no effect until the controller reads it, so the refresh is awaited before
    // any line is added.
    posWait(rig.controller->refreshBootstrap());
}

// Tapping an item in order entry takes the menu item itself, whereas addToCart takes a whole line;
// this gives the item out of the fixture's line.
MenuItem menuItem(const PosController &c, qint64 id)
{
    return menuLine(c, id).item;
}

} // namespace

// Runs each test on a new rig, with the floor back at its two tables. The tests share a pattern:
// set the floor, refresh it, put a screen state over the controller, and answer its dialogs
// through opener and confirm callbacks. Those callbacks capture locals by reference, so a test
// awaits the calls that use them or lets the states go before the locals.
class TestWaiterFlows : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole test class, unlike the rig, so a text from one test would still be the
    // last one in the next if init() did not show an empty toast.
    ToastRecorder toasts;
    // Held by pointer so that it can be destroyed and rebuilt between tests, and within one.
    std::unique_ptr<Rig> rig;
    // The rig's server handlers point into this object. It is destroyed before the rig member
    // would be, so cleanup() has to drop the rig first.
    Floor floor;

    QString toast() const { return toasts.last(); }

private slots:
    void init()
    {
        // The old rig goes first: its controller and server must be gone before the process-wide
        // state and the floor they use are reset.
        rig.reset();
        PosApi::resetProcessStateForTesting();
        // Assigned in place, which returns the ids, tables and delay to their defaults while the
        // object keeps its address for the handlers.
        floor = Floor();
        // Clears the last text, so that a test expecting no toast can compare with an empty
        // string.
        PosToastHost::instance()->show(QString());
        rig = std::make_unique<Rig>();
        startWaiter(*rig, floor);
    }
    // Ends the controller and its server with the test, so no late request can reach the floor of
    // the next one.
    void cleanup() { rig.reset(); }

    // Seat 4 at T1, order, review, send: the round's POST, the KOT-sent
    // confirmation with the token and the table, then back to the tables.
    void seatOrderAndSend()
    {
        PosController &c = *rig->controller;
        WaiterTablesState tables;
        tables.setController(&c);
        QVariantMap sheetArgs;
        // The callback plays the waiter: it keeps what the action sheet would show and returns the
        // action that was chosen.
        tables.setActionsOpener([&](QVariantMap args) -> QCoro::Task<std::optional<QString>> {
            sheetArgs = args;
            co_return QStringLiteral("seatGuests");
        });
        // Gives a count for T1 alone, so the four guests checked below also prove that the table's
        // name reached this dialog.
        tables.setOpenTableOpener([](QString name) -> QCoro::Task<std::optional<int>> {
            co_return name == u"T1" ? std::optional(4) : std::nullopt;
        });
        QSignalSpy entry(&tables, &WaiterTablesState::openOrderEntry);
        posWait(tables.tapTableAsync(c.waiterTables().first()));
        // The arguments were taken before the seating, so they still show the table as available
        // although it is occupied a moment later.
        QCOMPARE(sheetArgs.value("status").toString(), QStringLiteral("available"));
        QCOMPARE(sheetArgs.value("capacity").toInt(), 4);
        QCOMPARE(entry.size(), 1);
        QCOMPARE(c.tableId(), std::optional<qint64>(1));
        QCOMPARE(c.guestCount(), std::optional<int>(4));
        // Seating must reach the server too, not just the cart, or the other devices would go on
        // showing T1 as free.
        QCOMPARE(rig->server.requestsTo("PATCH", posBase + "/tables/1/status").last().jsonBody().value("status"),
                 QJsonValue("occupied"));

        WaiterOrderEntryState order;
        order.setController(&c);
        order.setConfirm([](PosConfirmRequest) -> QCoro::Task<bool> { co_return true; });
        QCOMPARE(order.title(), QStringLiteral("T1"));
        QCOMPARE(order.subtitle(), QStringLiteral("4 guests · Order"));
        posWait(order.tapItemAsync(menuItem(c, 13)));
        posWait(order.tapItemAsync(menuItem(c, 13)));
        // The second tap joins the first line instead of adding another: one line, quantity 2, and
        // an item count of 2.
        QCOMPARE(c.cart().size(), 1);
        QCOMPARE(c.cart().first().quantity, 2);
        QCOMPARE(order.itemCount(), 2);

        // Send tapped right after the last key of a line note: the note is
        // still in its pause, and the review page takes its field away.
        CartLinesPaneState lines;
        lines.setController(&c);
        // A minute is longer than the test, so the note cannot be saved by its timer; if it
        // reaches the kitchen, something else saved it.
        lines.setNoteDebounceMs(60000);
        lines.noteEdited(0, QStringLiteral("no onions"));
        QVERIFY(lines.notePending());

        QVariantMap preview;
        order.setPreviewOpener([&](QVariantMap data) -> QCoro::Task<std::optional<QString>> {
            // Copied before the note field closes on the next line, so a note found in this copy
            // was already saved when the preview was built. Sending therefore has to save a
            // pending note first; saving it on close would be too late for the review.
            preview = data;
            lines.noteClosed();
            co_return QStringLiteral("sentToKitchen");
        });
        QStringList confirmation;
        QStringList headerUnderConfirmation;
        order.setKotSentOpener([&](QString number, QString table, QString token) -> QCoro::Task<void> {
            confirmation = {number, table, token};
            // Read while the confirmation is open, as the header is visible behind it at that
            // moment.
            headerUnderConfirmation = {order.title(), order.subtitle()};
            co_return;
        });
        QSignalSpy closed(&order, &WaiterOrderEntryState::closeRequested);
        // Runs the whole chain in one wait: pending note, preview, POST, confirmation, then the
        // request to close. The callbacks above have filled their variables by the time it
        // returns.
        posWait(order.sendKotAsync());
        // The cleared cart has no table, yet the header still names the one served.
        QCOMPARE(headerUnderConfirmation, (QStringList{"T1", "4 guests · Order"}));
        QCOMPARE(preview.value("heading").toString(), QStringLiteral("T1 · dine in"));
        QCOMPARE(preview.value("items").toList().first().toMap().value("quantity").toString(), QStringLiteral("2×"));
        // The server's copy is compared with the preview below, so that what the waiter reviewed
        // is what the kitchen received.
        const QJsonObject body = rig->server.requestsTo("POST", posBase + "/orders/send-to-kitchen").last().jsonBody();
        QCOMPARE(body.value("table_id").toInteger(), 1);
        QCOMPARE(body.value("items").toArray().first().toObject().value("quantity").toInt(), 2);
        QCOMPARE(preview.value("items").toList().first().toMap().value("notes").toString(), QStringLiteral("no onions"));
        QCOMPARE(body.value("items").toArray().first().toObject().value("notes").toString(), QStringLiteral("no onions"));
        // A-500 comes from the floor's first id and 17 from its fixed token; T1 is the
        // controller's table, not part of the reply.
        QCOMPARE(confirmation, (QStringList{"A-500", "T1", "17"}));
        QCOMPARE(closed.size(), 1);
        QVERIFY(c.cart().isEmpty());
    }

    // Lines never sent stay with their table; another table's ticket takes
    // the cart only when the waiter agrees to drop them.
    void unsentLinesAskBeforeAnotherTable()
    {
        PosController &c = *rig->controller;
        WaiterTablesState tables;
        tables.setController(&c);
        // Captured by reference below, so one opener can give a different choice at each tap.
        QString action = QStringLiteral("seatGuests");
        // A copy: GCC 12 moves from a captured reference on co_return, which would empty it.
        tables.setActionsOpener([&](QVariantMap) -> QCoro::Task<std::optional<QString>> { co_return QString(action); });
        tables.setOpenTableOpener([](QString) -> QCoro::Task<std::optional<int>> { co_return 4; });
        QStringList asked;
        // Starts as a refusal, so the first attempt to leave T1 must change nothing; the same tap
        // is repeated later with consent.
        bool agree = false;
        tables.setConfirm([&](PosConfirmRequest ask) -> QCoro::Task<bool> {
            asked << ask.message;
            co_return agree;
        });
        posWait(tables.tapTableAsync(c.waiterTables().at(0)));
        c.addToCart(menuLine(c, 13));

        action = QStringLiteral("addMore");
        posWait(tables.tapTableAsync(c.waiterTables().at(0))); // the same table: kept, nothing asked
        QCOMPARE(c.cart().size(), 1);
        // Adding to the same table keeps the party's count as well as the lines.
        QCOMPARE(c.guestCount(), 4);
        QVERIFY(asked.isEmpty());

        posWait(tables.tapTableAsync(c.waiterTables().at(1)));
        // The question names T1, whose lines would be lost, and not the table that was tapped.
        QCOMPARE(asked, QStringList{"1 item for T1 never reached the kitchen. Discard them and open this table?"});
        QCOMPARE(c.tableId(), 1);
        QCOMPARE(c.cart().size(), 1);

        // A ticket on the floor without a table asks the same before it takes the cart.
        WaiterOrdersState orders;
        orders.setController(&c);
        orders.setConfirm([&](PosConfirmRequest ask) -> QCoro::Task<bool> {
            asked << ask.message;
            co_return false;
        });
        // An order without a table_id cannot belong to T1, so the unsent line is at stake here as
        // well.
        posWait(orders.addMoreAsync(QJsonObject{{"id", 77}, {"status", "confirmed"}}));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(c.tableId(), 1);
        QCOMPARE(c.cart().size(), 1);

        agree = true;
        // The same tap as before, now with consent: T2 takes the cart and T1's line is dropped.
        posWait(tables.tapTableAsync(c.waiterTables().at(1)));
        QCOMPARE(c.tableId(), 2);
        QVERIFY(c.cart().isEmpty());
    }

    // A closed register shift is told for as long as it lasts; only a waiter
    // allowed to manage shifts gets the register's open-shift form.
    void closedShiftIsToldAndOpenedWithTheRight()
    {
        PosController &c = *rig->controller;
        WaiterShiftState shift;
        shift.setController(&c);
        // Counts how often the register's form was opened, to tell a refused request from one that
        // was carried out.
        int forms = 0;
        shift.setShiftOpener([&](PosController *) -> QCoro::Task<bool> {
            ++forms;
            co_return true;
        });
        // The menu loaded at sign-in does not ask for a shift, so having none is not reported.
        QVERIFY(!shift.shiftClosed());

        const QStringList waiter{"access_pos", "access_pos_captain"};
        QJsonObject boot = menuBootstrap(waiter);
        // A shift is required and the bootstrap names no current one: together these make the
        // register count as closed.
        boot.insert("require_shift_for_pos", true);
        rig->answerBootstrap(boot);
        posWait(c.refreshBootstrap());
        QVERIFY(shift.shiftClosed());
        QVERIFY(!shift.canOpenShift());
        QVERIFY(shift.message().contains(QStringLiteral("Ask a manager")));
        // Called in spite of canOpenShift() being false: the state itself has to refuse, not just
        // the button that would be hidden.
        shift.openShift();
        QCOMPARE(forms, 0);

        const QStringList manager = waiter + QStringList{"manage_shifts"};
        boot = menuBootstrap(manager);
        boot.insert("require_shift_for_pos", true);
        // The right is granted in both the profile and the bootstrap before the refresh, so the
        // two answers agree about what this waiter may do.
        rig->answerMe(profileJson(manager, true));
        rig->answerBootstrap(boot);
        posWait(c.refreshBootstrap());
        QVERIFY(shift.canOpenShift());
        shift.openShift();
        // openShift() returns before the form's task has run its course, so the count is waited
        // for.
        QTRY_COMPARE(forms, 1);

        // The form's success alone is not what this test relies on: the message ends when the
        // server's bootstrap names a current shift, although one is still required.
        boot.insert("current_shift", QJsonObject{{"id", 5}, {"opened_at", "2024-05-01T09:00:00Z"}});
        rig->answerBootstrap(boot);
        posWait(c.refreshBootstrap());
        QVERIFY(!shift.shiftClosed());
    }

    // "Live" only once the server answered.
    void floorSummaryFollowsTheConnection()
    {
        // init() has already signed a waiter in, and this test needs a controller that has not yet
        // heard from its server, so the rig is replaced.
        rig.reset();
        rig = std::make_unique<Rig>();
        rig->make(saleTimings()); // the first check has not answered yet
        {
            // The inner scope ends this state before startWaiter() calls make() again on the same
            // rig, so it never outlives the controller it watches.
            WaiterTablesState checking;
            checking.setController(rig->controller.get());
            QCOMPARE(checking.summary(), QStringLiteral("0 tables · Connecting…"));
        }
        startWaiter(*rig, floor);
        WaiterTablesState tables;
        tables.setController(rig->controller.get());
        QCOMPARE(tables.summary(), QStringLiteral("2 tables · Live · floor updating"));
        rig->goOffline();
        // Going offline changes the wording but not the count: the two tables of the last floor
        // stay on screen.
        QCOMPARE(tables.summary(), QStringLiteral("2 tables · Offline · showing last floor"));
    }

    // A held ticket is held, not in the kitchen; an old order shows its date
    // and time; the token is not a table; lines keep their size, options and note.
    void heldCardAndMeta()
    {
        // Read once and used for the order's age, the clock and the expected text, so the test
        // cannot fail because a minute passes in between.
        const QDateTime now = QDateTime::currentDateTime();
        // The table is called T5 while the token is 8, so a T8 in the card's meta line cannot be
        // the table's name.
        floor.orders = {QJsonObject{
            {"id", 8}, {"table_id", 2}, {"table_name", "T5"}, {"order_number", "1008"}, {"token", 8},
            {"status", "held"}, {"item_count", 1}, {"created_at", now.addDays(-8).toString(Qt::ISODate)},
            {"items", QJsonArray{QJsonObject{{"id", 1}, {"name", "Wrap"}, {"quantity", 1}, {"kitchen_status", "pending"},
                                             {"variant_name", "Large"},
                                             {"modifiers", QJsonArray{QJsonObject{{"modifier_id", 506}, {"name", "Extra cheese"}}}},
                                             {"notes", "no onion"}}}}}};
        PosController &c = *rig->controller;
        posWait(c.refreshWaiterFloor());
        WaiterOrdersState orders;
        orders.setController(&c);
        // Fixes the time against which the order's age is measured, which makes it exactly eight
        // days.
        orders.setClock([now] { return now; });
        const QVariantMap card = orders.cardFor(c.floorOrders().first());
        // Uses the same fixed locale as the expected text, so the language of the machine that
        // runs the test makes no difference.
        const QString when = QLocale(QLocale::English, QLocale::UnitedStates)
                                 .toString(now.addDays(-8), QStringLiteral("MMM d · h:mm AP"));
        QCOMPARE(card.value("meta").toString(), "1008 · T8 · 1 item · Open " + when);
        QCOMPARE(card.value("statusLabel").toString(), QStringLiteral("Held"));
        QCOMPARE(card.value("banner").toMap().value("title").toString(), QStringLiteral("Held — not sent to the kitchen"));
        const QVariantMap row = card.value("rows").toList().first().toMap();
        // The item itself says "pending", which would otherwise read as kitchen work; the held
        // order decides the stage of its rows.
        QCOMPARE(row.value("stage").toString(), QStringLiteral("Held"));
        QCOMPARE(row.value("detail").toString(), QStringLiteral("Large · Extra cheese · “no onion”"));
        QCOMPARE(orders.chips().at(1).toMap().value("count").toInt(), 0); // not "preparing"
    }

    // A round held on the server is not in the kitchen: the tile says so in
    // place of "Tap to order", the sheet explains it and has no bill to ask
    // for; once a round has gone, the bill is offered again.
    void roundHeldOnTheServerReadsNotSent()
    {
        // Has neither a kitchen ticket nor a kitchen status, which is what an item looks like
        // before it has been sent.
        const QJsonObject line{{"id", 1}, {"name", "Wrap"}, {"quantity", 2}};
        QJsonObject held{{"id", 8}, {"table_id", 2}, {"table_name", "T2"}, {"status", "held"}, {"item_count", 2},
                         {"total", 18.37}, {"items", QJsonArray{line}}};
        floor.orders = {held};
        PosController &c = *rig->controller;
        posWait(c.refreshWaiterFloor());
        WaiterTablesState tables;
        tables.setController(&c);
        QJsonObject t2;
        const QList<waiter::TableSection> sections = tables.sections(); // a copy: the loop must not read a temporary
        for (const QJsonObject &t : sections.first().tables)
            if (t.value("id").toInt() == 2)
                t2 = t;
        const QVariantMap info = tables.floorInfoFor(t2.toVariantMap()).toMap();
        // Counts portions, not lines: the order has one line with quantity 2.
        QCOMPARE(info.value("unsentLabel").toString(), QStringLiteral("2 items not sent"));
        // Builds the tile from the state's own info and hint, so the check covers the text that
        // the grid would show and not just the data behind it.
        const QVariantMap tile = PosTableGridRules().tile(t2.toVariantMap(), QVariant(), {}, tables.openTicketIds(),
                                                          true, info, tables.statusHintFor("occupied"), false);
        QCOMPARE(tile.value("footer").toString(), QStringLiteral("2 items not sent"));

        QVariantMap sheet;
        tables.setActionsOpener([&](QVariantMap args) -> QCoro::Task<std::optional<QString>> {
            sheet = args;
            // No action is returned, as when the sheet is dismissed, so the tap leaves the table
            // and the cart alone.
            co_return std::nullopt;
        });
        posWait(tables.tapTableAsync(t2));
        WaiterTableActionsState state;
        // The sheet's state is fed through properties, copied from what the tap handed over. A key
        // left out would keep its default and could hide a difference.
        for (const char *key : {"status", "order", "unsentLabel", "nothingSent"})
            state.setProperty(key, sheet.value(key));
        QCOMPARE(state.statusHint(), QStringLiteral("Held — not sent to the kitchen"));
        // Adding more stays the main action, since opening the held round is the way to send it.
        QCOMPARE(state.primary().value("action").toString(), QStringLiteral("addMore"));
        QVERIFY(state.more().isEmpty()); // no Request bill

        // A first round in the kitchen, a second one held: both are said.
        QJsonObject sent = line;
        // The kitchen ticket marks this line as sent. The order then holds one sent line and one
        // unsent line of two portions each, while its own status is still "held".
        sent.insert("kitchen_ticket_id", 40);
        sent.insert("kitchen_status", "preparing");
        held.insert("items", QJsonArray{sent, line});
        floor.orders = {held};
        posWait(c.refreshWaiterFloor());
        // t2 is the copy taken before the refresh, yet the sheet gets the new items: the ticket is
        // looked up on the current floor at the tap.
        posWait(tables.tapTableAsync(t2));
        for (const char *key : {"status", "order", "unsentLabel", "nothingSent"})
            state.setProperty(key, sheet.value(key));
        // Still 2 and not 4, because the two portions with a kitchen ticket no longer count.
        QCOMPARE(sheet.value("unsentLabel").toString(), QStringLiteral("2 items not sent"));
        QCOMPARE(state.more().size(), 1);
        QCOMPARE(state.more().first().toMap().value("label").toString(), QStringLiteral("Request bill"));
        // Not "Held" once a round has gone: the status speaks, the unsent lines are a fact.
        QCOMPARE(state.statusHint(), QStringLiteral("Guests are dining — add items or request the bill."));
        QCOMPARE(state.metaChips().last().toMap().value("text").toString(), QStringLiteral("2 items not sent"));
        // Changes the table's status alone; the hint has to follow it, with the unsent lines still
        // there.
        state.setProperty("status", QStringLiteral("billing"));
        QCOMPARE(state.statusHint(),
                 QStringLiteral("Bill requested — show totals or clear the request if they keep ordering."));
    }

    // Offline the round is refused with the offline text and the cart stays;
    // a hold shows its label; dine-in without a table asks for one.
    void sendRefusedHoldAndNoTable()
    {
        PosController &c = *rig->controller;
        // Starts T2 with two guests directly on the controller, as the table screen is not what
        // this test is about.
        c.startWaiterTableSession(2, 2);
        c.addToCart(menuLine(c, 13));
        WaiterOrderEntryState order;
        order.setController(&c);
        int previews = 0;
        // The preview's answer is changed between sends: first to send, then to hold, then to go
        // back and edit.
        QString answer = QStringLiteral("sentToKitchen");
        order.setPreviewOpener([&](QVariantMap) -> QCoro::Task<std::optional<QString>> {
            ++previews;
            co_return answer;
        });
        order.setKotSentOpener([](QString, QString, QString) -> QCoro::Task<void> { co_return; });
        rig->goOffline();
        // The call that does not wait, as a button would use it; the refusal is therefore waited
        // for through its toast.
        order.sendKot();
        QTRY_COMPARE(toast(), QStringLiteral("Connect to the server to send to the kitchen."));
        QCOMPARE(c.cart().size(), 1);

        rig->goOnline();
        // The server's reply to the hold is set before the send, since choosing saveOrder parks
        // the ticket and its label is taken from this order number.
        rig->server.setReply("POST", parkPath,
                             FakeReply::json(201, QJsonObject{{"order", QJsonObject{{"id", 77}, {"order_number", "H-77"}}}}));
        answer = QStringLiteral("saveOrder");
        QSignalSpy closed(&order, &WaiterOrderEntryState::closeRequested);
        posWait(order.sendKotAsync());
        QCOMPARE(toast(), QStringLiteral("Ticket H-77 held — open it from its table or Orders with Add more to send it"));
        // The spy was created after the offline refusal, so the single close belongs to the hold.
        QCOMPARE(closed.size(), 1);

        answer = QStringLiteral("editOrder");
        c.startWaiterTableSession(2, 2);
        c.addToCart(menuLine(c, 13));
        // Removes the table while the line stays, which leaves a dine-in cart with nowhere to be
        // served.
        c.setTableId(std::nullopt);
        const int before = previews;
        posWait(order.sendKotAsync());
        // No new preview was opened, so the missing table is noticed before the review and not
        // after it.
        QCOMPARE(previews, before);
        QCOMPARE(toast(), QStringLiteral("Select table"));
        // With no table to name, the header falls back to a general title.
        QCOMPARE(order.title(), QStringLiteral("Order"));
    }

    // The back office raised Naan since the waiter's menu was read. Send
    // names the moved line before the kitchen has the round: going back sends
    // nothing and leaves the round at the new price; going on sends it.
    void sendSaysWhichPricesMoved()
    {
        PosController &c = *rig->controller;
        c.startWaiterTableSession(2, 2);
        // Two Naan at the old price of 2.00, taken from the menu the waiter still has.
        c.addToCart(menuLine(c, 13, std::nullopt, {}, 2));
        // Only the server's next answer changes here. No refresh is asked for, so the controller
        // still holds the old price when the send begins.
        rig->answerBootstrap(menuBootstrapWithNaanAt(3, {"access_pos", "access_pos_captain"}));
        // The new menu revision in the sync reply is the sign that the menu has moved and has to
        // be read again before sending.
        rig->server.setReply("GET", syncPath,
                             FakeReply::json(200, wrapped(QJsonObject{{"sync", QJsonObject{{"menu_revision", "m2"}}}})));

        WaiterOrderEntryState order;
        order.setController(&c);
        // Keeps the whole request and not just its message, because the title and the label of the
        // button are checked too.
        QList<PosConfirmRequest> asked;
        bool goOn = false;
        order.setConfirm([&](PosConfirmRequest ask) -> QCoro::Task<bool> {
            asked << ask;
            co_return goOn;
        });
        order.setPreviewOpener([](QVariantMap) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("sentToKitchen");
        });
        order.setKotSentOpener([](QString, QString, QString) -> QCoro::Task<void> { co_return; });
        const QByteArray sendPath = posBase + "/orders/send-to-kitchen";

        posWait(order.sendKotAsync());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Prices changed"));
        const QString told = asked.first().message;
        QVERIFY2(told.startsWith(QStringLiteral("The menu changed since these lines were added. Nothing has been sent to the kitchen.")),
                 qPrintable(told));
        QVERIFY2(told.contains(QString::fromUtf8("2× Naan: $2.00 → $3.00 each")), qPrintable(told));
        QCOMPARE(asked.first().confirmLabel, std::optional<QString>(QStringLiteral("Send at new prices")));
        // The round was stopped before its POST. Asking afterwards would be too late, as the
        // kitchen would already be cooking it.
        QVERIFY(rig->server.requestsTo("POST", sendPath).isEmpty());
        // Declining sends nothing but does not restore the old price: the line now costs 3.00, so
        // the second send finds no difference to report.
        QCOMPARE(c.cart().first().unitPrice(), 3.0);

        // Told once: the round now stands at the prices sent.
        goOn = true;
        posWait(order.sendKotAsync());
        // Still one question after two sends, which shows that the waiter is not asked again about
        // a price already told.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(rig->server.requestsTo("POST", sendPath).size(), 1);
        QVERIFY(c.cart().isEmpty());
    }

    // A round held on this device while offline stays with its table: the
    // tile is occupied, counts the held items and shows the total with tax;
    // its sheet opens the held round, never an empty one; Orders lists it.
    void roundHeldOfflineStaysWithItsTable()
    {
        PosController &c = *rig->controller;
        addTax(*rig);

        // Seated and ordered, then the send refused offline and the round held.
        c.startWaiterTableSession(1, 2);
        c.addToCart(menuLine(c, 13));
        c.addToCart(menuLine(c, 13));
        // The third portion is another item with one option, 4.50 together, so the round has two
        // lines but three portions.
        c.addToCart(menuLine(c, 12, std::nullopt, {31}));
        rig->goOffline();
        WaiterOrderEntryState entry;
        entry.setController(&c);
        entry.setPreviewOpener([](QVariantMap) -> QCoro::Task<std::optional<QString>> {
            // Offline the review still opens, and the waiter chooses to hold the round instead of
            // sending it.
            co_return QStringLiteral("saveOrder");
        });
        posWait(entry.sendKotAsync());
        // An empty cart shows that the round has been put away; from here on it can be seen only
        // through its table and the orders list.
        QVERIFY(c.cart().isEmpty());
        // Refreshed while offline on purpose: reading the floor again must not lose a round that
        // the server has never seen.
        posWait(c.refreshWaiterFloor());

        WaiterTablesState tables;
        tables.setController(&c);
        const QJsonObject t1 = tables.sections().first().tables.first();
        QCOMPARE(t1.value("name").toString(), QStringLiteral("T1"));
        QCOMPARE(t1.value("status").toString(), QStringLiteral("occupied"));
        // The ids are those of tables. T1 is in the set although the server has no order for it,
        // because the held round counts as its open ticket.
        QVERIFY(tables.openTicketIds().contains(1));
        QCOMPARE(tables.statusChips().at(3).toMap().value("count").toInt(), 2); // T1 and T2 occupied
        const QVariantMap info = tables.floorInfoFor(t1.toVariantMap()).toMap();
        QCOMPARE(info.value("amountLabel").toString(), QStringLiteral("$9.35")); // (2 + 2 + 4.50) + 10 %
        // Two Naan and one of the other item make three portions, though they are two lines.
        QCOMPARE(info.value("unsentLabel").toString(), QStringLiteral("3 items not sent"));

        WaiterOrdersState orders;
        orders.setController(&c);
        // The floor's order list is empty in this test, so this one card can only be the round
        // held on the device.
        QCOMPARE(orders.cards().size(), 1);
        const QVariantMap card = orders.cards().first().toMap();
        QCOMPARE(card.value("title").toString(), QStringLiteral("T1"));
        QCOMPARE(card.value("statusLabel").toString(), QStringLiteral("Held"));
        QCOMPARE(card.value("amount").toString(), QStringLiteral("$9.35"));
        // The server does not know this round, so there is no bill it could be asked for.
        QVERIFY(!card.value("canBill").toBool());
        WaiterShellState shell;
        shell.setController(&c);
        QCOMPARE(shell.tabs().at(1).toMap().value("badge").toString(), QStringLiteral("1"));

        QVariantMap sheet;
        tables.setActionsOpener([&](QVariantMap args) -> QCoro::Task<std::optional<QString>> {
            sheet = args;
            co_return QStringLiteral("addMore");
        });
        QSignalSpy opened(&tables, &WaiterTablesState::openOrderEntry);
        posWait(tables.tapTableAsync(t1));
        QCOMPARE(sheet.value("status").toString(), QStringLiteral("occupied"));
        // A local_uuid shows that the sheet was given the ticket kept on this device.
        QVERIFY(!sheet.value("order").toMap().value("local_uuid").toString().isEmpty());
        QCOMPARE(opened.size(), 1);
        // All three portions are back in the cart; an empty cart here would mean that a second
        // round had been started beside the held one.
        QCOMPARE(c.cartItemCount(), 3);
        QCOMPARE(c.tableId(), 1);
    }

    // Mark served posts the ticket, replaces the card and toasts the count.
    void markServedReplacesTheCard()
    {
        // Two portions that are ready on kitchen ticket 40; the count matches the fixed 2 in the
        // server's reply.
        floor.orders = {QJsonObject{{"id", 9}, {"table_id", 2}, {"table_name", "T2"}, {"status", "ready"},
                                    {"items", QJsonArray{QJsonObject{{"id", 1}, {"kitchen_status", "ready"},
                                                                     {"kitchen_ticket_id", 40}, {"quantity", 2}}}}}};
        PosController &c = *rig->controller;
        posWait(c.refreshWaiterFloor());
        WaiterOrdersState orders;
        orders.setController(&c);
        QVariantMap card = orders.cards().first().toMap();
        QCOMPARE(card.value("statusLabel").toString(), QStringLiteral("Needs you"));
        QVERIFY(card.value("expanded").toBool()); // ready food opens by itself
        QVERIFY(card.value("rows").toList().first().toMap().value("serve").toBool());
        // Uses the order as the card carries it, turned back into JSON, so the test also covers
        // the data that the button hands over. The second argument limits the call to one kitchen
        // ticket.
        posWait(orders.markServedAsync(QJsonObject::fromVariantMap(card.value("order").toMap()), 40));
        QCOMPARE(rig->server.requestsTo("POST", posBase + "/orders/9/mark-served").last().jsonBody(),
                 (QJsonObject{{"kitchen_ticket_id", 40}}));
        QCOMPARE(toast(), QStringLiteral("Marked 2 ready as served"));
        // Read again without a floor refresh by the test: the order in the reply has to replace
        // the old row by itself.
        card = orders.cards().first().toMap();
        QCOMPARE(card.value("statusLabel").toString(), QStringLiteral("Delivered"));

        orders.setFilter(QStringLiteral("ready"));
        QVERIFY(orders.cards().isEmpty());
        // Choosing the active filter a second time switches it off, which brings back "all".
        orders.setFilter(QStringLiteral("ready"));
        QCOMPARE(orders.filterName(), QStringLiteral("all"));
    }

    // A refresh while a finger rests on the list, while it moves and for a
    // moment after keeps every card in its place (a new one that sorts among
    // them waits, counted; one that left stays marked as leaving); the
    // urgency order and the new one come at rest.
    void cardsKeepTheirPlacesWhileTheListIsHeld()
    {
        // One id serves as the order, its table, its item and its kitchen ticket, which is enough
        // to tell the cards apart.
        const auto order = [](qint64 id, const char *created, const char *kitchen) {
            return QJsonObject{{"id", id}, {"table_id", id}, {"status", "confirmed"}, {"created_at", created},
                               {"items", QJsonArray{QJsonObject{{"id", id}, {"kitchen_status", kitchen},
                                                                {"kitchen_ticket_id", id}, {"quantity", 1}}}}};
        };
        // With equal urgency the newest ticket comes first: 10:02, 10:01 and 10:00 give the order
        // 1, 2, 4.
        floor.orders = {order(1, "2026-01-01T10:02:00", "pending"), order(2, "2026-01-01T10:01:00", "pending"),
                        order(4, "2026-01-01T10:00:00", "pending")};
        PosController &c = *rig->controller;
        posWait(c.refreshWaiterFloor());
        WaiterOrdersState orders;
        orders.setController(&c);
        auto *model = qobject_cast<PosRowModel *>(orders.cardModel());
        // Shortened so that the pause after the last touch passes quickly, yet long enough for the
        // check made straight after the release.
        model->setQuietTime(50ms);
        // Writes each row as its card's id, with "~" added while it is leaving, so places and
        // marks are compared together.
        const auto shown = [model] {
            QStringList ids;
            for (const QVariantMap &row : model->rows())
                ids << row.value("card").toMap().value("id").toString() + (row.value("leaving").toBool() ? "~" : "");
            return ids;
        };
        QCOMPARE(shown(), (QStringList{"1", "2", "4"}));

        model->setTouched(true);
        // One refresh brings three kinds of change: order 2 becomes ready, order 4 is gone and
        // order 3 is new.
        floor.orders = {order(1, "2026-01-01T10:02:00", "pending"), order(2, "2026-01-01T10:01:00", "ready"),
                        order(3, "2026-01-01T10:03:00", "pending")};
        posWait(c.refreshWaiterFloor());
        QCOMPARE(shown(), (QStringList{"1", "2", "4~"}));
        // Order 3 is the newest and would sort between the cards on screen, so it is counted and
        // not inserted.
        QCOMPARE(model->waiting(), 1);
        // Holding the list fixes the places, not the contents: the second card already says that
        // it needs the waiter.
        QCOMPARE(model->rows().at(1).value("card").toMap().value("statusLabel").toString(), QStringLiteral("Needs you"));
        model->setTouched(false);
        // Lifting the finger is not enough; the rows move after the quiet time.
        QCOMPARE(shown(), (QStringList{"1", "2", "4~"}));
        // Order 2 leads because its food is ready; 3 from 10:03 and 1 from 10:02 follow by age,
        // and the card marked as leaving is gone.
        QTRY_COMPARE(shown(), (QStringList{"2", "3", "1"}));
        QCOMPARE(model->waiting(), 0);
    }

    // The bill: items, parts and a trimmed note as asked; offline, or with no
    // ticket, the refusal stays in the dialog; cancelling works offline.
    void billRequests()
    {
        // The amounts include 18 % tax. Without it the subtotal is 118 / 1.18 = 100.00, and the
        // discount is (118 − 108) / 1.18 = 8.47. The third item has no id, so a request could not
        // name it and it cannot be selected.
        floor.orders = {QJsonObject{{"id", 9}, {"table_id", 2}, {"status", "confirmed"}, {"subtotal", 118},
                                    {"total", 108}, {"tax_breakdown", QJsonArray{QJsonObject{{"included", true}, {"rate", 18}}}},
                                    {"items", QJsonArray{QJsonObject{{"id", 71}, {"name", "Naan"}, {"line_total", 60}},
                                                         QJsonObject{{"id", 72}, {"name", "Dal"}, {"line_total", 48}},
                                                         QJsonObject{{"name", "Water"}, {"line_total", 0}}}}}};
        PosController &c = *rig->controller;
        posWait(c.refreshWaiterFloor());
        WaiterBillState bill;
        bill.setController(&c);
        bill.setOrder(c.activeOrderForTable(2));
        bill.setProperty("tableId", 2);
        bill.setProperty("tableName", "T2");
        QCOMPARE(bill.subtotalText(), QStringLiteral("$100.00"));
        QCOMPARE(bill.discountText(), QStringLiteral("- $8.47"));
        QVERIFY(!bill.items().at(2).toMap().value("selectable").toBool());

        bill.setMode(QStringLiteral("items"));
        // Sent with nothing selected: the refusal comes from the dialog, and the next check shows
        // that no request left the device.
        posWait(bill.requestAsync());
        QCOMPARE(toast(), QStringLiteral("Select at least one item to split"));
        QVERIFY(rig->server.requestsTo("POST", posBase + "/orders/9/request-bill").isEmpty());
        // Tapped in the reverse of the list's order, which the request below must keep. Together
        // they come to 48 + 60 = 108.00.
        bill.toggleItem(72);
        bill.toggleItem(71);
        QCOMPARE(bill.selectedText(), QStringLiteral("2 items selected · $108.00"));
        bill.setMode(QStringLiteral("equal"));
        // One step up from the starting two parts gives three, and 108.00 / 3 = 36.00.
        bill.stepParts(1);
        QCOMPARE(bill.equalPreview(), QStringLiteral("3 ways · ~$36.00 each"));
        // Back to items after a look at the equal split: the selection has to survive the change
        // of mode.
        bill.setMode(QStringLiteral("items"));
        bill.setNote(QStringLiteral("  Guest A pays drinks "));

        rig->goOffline();
        QSignalSpy closed(&bill, &WaiterBillState::closeRequested);
        posWait(bill.requestAsync());
        QCOMPARE(toast(), QStringLiteral("Connect to the server to request the bill."));
        // The dialog stays open with its selection and note, so that the waiter can simply try
        // again once online.
        QCOMPARE(closed.size(), 0);
        QVERIFY(!bill.busy());

        rig->goOnline();
        posWait(bill.requestAsync());
        // The ids keep the order of the taps and the note has lost its outer spaces. The three
        // parts chosen earlier are not sent, because the mode is "items".
        QCOMPARE(rig->server.requestsTo("POST", posBase + "/orders/9/request-bill").last().jsonBody(),
                 (QJsonObject{{"mode", "items"}, {"order_item_ids", QJsonArray{72, 71}}, {"note", "Guest A pays drinks"}}));
        QCOMPARE(toast(), QStringLiteral("Checkout requested for this table"));
        QCOMPARE(closed.size(), 1);
        QVERIFY(bill.requested());

        WaiterBillState none;
        none.setController(&c);
        // T1 has no ticket here, so the request has nothing to act on.
        none.setProperty("tableId", 1);
        posWait(none.requestAsync());
        QCOMPARE(toast(), QStringLiteral("No open ticket on this table yet"));
        // A refused request must not leave the table marked as waiting for its bill.
        QVERIFY(!c.isBillRequested(1));

        rig->goOffline();
        posWait(bill.clearAsync());
        QCOMPARE(toast(), QStringLiteral("Bill request cleared"));
        // The mark is gone at once, although the server cannot have heard of it while offline.
        QVERIFY(!c.isBillRequested(2));
    }

    // A ticket paid at the register while its food is still coming: the
    // floor keeps it for serving, but the table has no bill left to ask for.
    void aPaidTicketHasNoBillToAsk()
    {
        // The table still waits for its bill on the server, while the order below is already paid;
        // the sheet has to reconcile the two.
        floor.tables[1].insert("status", "billing");
        floor.orders = {QJsonObject{{"id", 9}, {"table_id", 2}, {"table_name", "T2"}, {"status", "confirmed"},
                                    {"payment_status", "paid"}, {"amount_due", 0}, {"total", 24},
                                    {"items", QJsonArray{QJsonObject{{"id", 1}, {"kitchen_status", "pending"},
                                                                     {"kitchen_ticket_id", 40}, {"quantity", 2}}}}}};
        PosController &c = *rig->controller;
        posWait(c.refreshWaiterFloor());
        // The paid order stays among the floor orders but no longer counts as the table's active
        // ticket, and the bill checks below build on that.
        QVERIFY(!c.activeOrderForTable(2));

        WaiterTablesState tables;
        tables.setController(&c);
        QVariantMap sheetArgs;
        tables.setActionsOpener([&](QVariantMap args) -> QCoro::Task<std::optional<QString>> {
            sheetArgs = args;
            co_return std::nullopt;
        });
        posWait(tables.tapTableAsync(c.waiterTables().at(1)));
        QVERIFY(sheetArgs.value("order").isNull());
        // The tile says what the sheet says: nothing left to bill.
        QCOMPARE(tables.statusHintFor("billing", c.waiterTables().at(1).toVariantMap()), QStringLiteral("Ticket closed"));
        WaiterTableActionsState sheet;
        for (const char *key : {"status", "order", "capacity", "currency", "unsentLabel", "nothingSent"})
            sheet.setProperty(key, sheetArgs.value(QString::fromLatin1(key)));
        QCOMPARE(sheet.statusHint(), QStringLiteral("Ticket closed — mark cleaning or free the table."));
        // With no order and the status "billing" the next step is to clear the table, not to add
        // items or ask for a bill.
        QCOMPARE(sheet.primary().value("action").toString(), QStringLiteral("markCleaning"));

        WaiterOrdersState orders;
        orders.setController(&c);
        // The card is still listed because its food has yet to be served; only its bill action is
        // withheld.
        QVERIFY(!orders.cards().first().toMap().value("canBill").toBool());
        WaiterBillState bill;
        bill.setController(&c);
        bill.setProperty("tableId", 2);
        posWait(bill.requestAsync());
        QCOMPARE(toast(), QStringLiteral("No open ticket on this table yet"));
        // The order's id is known on this floor, so a request sent by mistake would have been
        // recorded here.
        QVERIFY(rig->server.requestsTo("POST", posBase + "/orders/9/request-bill").isEmpty());

        // Add more on the paid ticket starts the table's next round, sent as a new ticket.
        QSignalSpy entry(&orders, &WaiterOrdersState::openOrderEntry);
        // Passes the paid order itself, as its card would when "Add more" is tapped.
        posWait(orders.addMoreAsync(floor.orders.first()));
        QCOMPARE(entry.size(), 1);
        // The paid ticket is not even fetched, so its lines cannot come into the new cart.
        QVERIFY(rig->server.requestsTo("GET", posBase + "/orders/9").isEmpty());
        // No open order is attached, so the next send creates a ticket instead of adding to the
        // paid one. The table is kept.
        QCOMPARE(c.openOrderId(), std::nullopt);
        QCOMPARE(c.tableId(), std::optional<qint64>(2));
        WaiterOrderEntryState round;
        round.setController(&c);
        round.setConfirm([](PosConfirmRequest) -> QCoro::Task<bool> { co_return true; });
        round.setPreviewOpener([](QVariantMap) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("sentToKitchen"); });
        round.setKotSentOpener([](QString, QString, QString) -> QCoro::Task<void> { co_return; });
        posWait(round.tapItemAsync(menuItem(c, 13)));
        posWait(round.sendKotAsync());
        const QList<RecordedRequest> sent = rig->server.requestsTo("POST", posBase + "/orders/send-to-kitchen");
        QCOMPARE(sent.size(), 1);
        // The new round still belongs to T2, although it was started from a ticket that is closed.
        QCOMPARE(sent.first().jsonBody().value("table_id").toInteger(), 2);
        QVERIFY(c.cart().isEmpty());
    }

    // The register took part of the bill: the waiter's next round still goes,
    // and what remains is the whole ticket's bill less the payment, never
    // this round's bill less all of it.
    void partPaymentNeverBlocksTheNextRound_data()
    {
        // The columns must match the rows below in order and type, and their names must match
        // those fetched by the test.
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QStringList>("billRows");
        // Naan ×3 sent, one more now, 10 % tax: 6.60 before, 8.80 in all.
        QTest::newRow("part paid") << 5.0 << "$3.80"
                                   << QStringList{"Earlier rounds $6.60", "Bill total $8.80",
                                                  QString::fromUtf8("Already paid \u2212 $5.00")};
        // 8.80 less 20.00 would be below zero; what remains stops at 0.00, while the row for the
        // payment still shows the full 20.00.
        QTest::newRow("paid beyond the bill") << 20.0 << "$0.00"
                                              << QStringList{"Earlier rounds $6.60", "Bill total $8.80",
                                                             QString::fromUtf8("Already paid \u2212 $20.00")};
    }

    void partPaymentNeverBlocksTheNextRound()
    {
        QFETCH(double, paid);
        QFETCH(QString, remaining);
        QFETCH(QStringList, billRows);
        PosController &c = *rig->controller;
        // Loaded before the order is opened, so the sent lines and the new one are taxed alike.
        addTax(*rig);
        // Three Naan at 2.00 with 10 % tax give the total of 6.60. Just the amount paid differs
        // between the two rows of data.
        const QJsonObject order{{"id", 9}, {"table_id", 2}, {"table_name", "T2"}, {"token", "12"},
                                {"status", "confirmed"}, {"payment_status", "partial"}, {"amount_paid", paid},
                                {"total", 6.6}};
        floor.orders = {order};
        // Opening an unpaid ticket fetches it, and this reply supplies the three portions that the
        // kitchen already has.
        rig->server.setReply("GET", orderPath(9), FakeReply::json(200, QJsonObject{
            {"order", order},
            {"form", QJsonObject{{"type", "dine_in"}, {"table_id", 2}}},
            {"cart", QJsonArray{QJsonObject{{"menu_item_id", 13}, {"menu_item_name", "Naan"}, {"quantity", 3},
                                            {"unit_price", 2}}}}}));
        posWait(c.refreshWaiterFloor());

        WaiterOrdersState orders;
        orders.setController(&c);
        posWait(orders.addMoreAsync(order));
        // Shows that the fetched lines were taken in as sent; as new lines they would go to the
        // kitchen a second time.
        QVERIFY(c.hasWaiterSentItems());
        WaiterOrderEntryState entry;
        entry.setController(&c);
        // One more Naan adds 2.00 and 0.20 tax, so the whole bill is 6.60 + 2.20 = 8.80, and after
        // a payment of 5.00 there remain 3.80.
        posWait(entry.tapItemAsync(menuItem(c, 13)));

        CartFooterPaneState footer;
        footer.setController(&c);
        // This label turns the footer from paying to sending, which is why it may be pressed even
        // when nothing remains to be paid.
        footer.setPrimaryActionLabel(QStringLiteral("Send to Kitchen"));
        QCOMPARE(footer.dueLabel(), QStringLiteral("Remaining"));
        QCOMPARE(footer.dueText(), remaining);
        QStringList rows;
        for (const QVariant &row : footer.totalsRows())
            rows << row.toMap().value("label").toString() + u' ' + row.toMap().value("value").toString();
        // Compares just the last three rows, which hold the earlier rounds, the whole bill and the
        // payment; the rows above them concern the current round.
        QCOMPARE(rows.mid(rows.size() - 3), billRows);
        // The waiter's review reads as the panel: what remains, never this round alone.
        const QVariantMap preview = WaiterOrderEntryState::previewData(c);
        QCOMPARE(preview.value("totals").toList(), footer.totalsRows());
        QCOMPARE(preview.value("totalLabel").toString(), QStringLiteral("Remaining"));
        QCOMPARE(preview.value("total").toString(), remaining);
        QSignalSpy send(&footer, &CartFooterPaneState::payRequested);
        // Pressed in both cases, so the overpaid one shows that a remainder of 0.00 does not keep
        // the round from the kitchen.
        footer.pressPay();
        QCOMPARE(send.size(), 1);
        // The register's own Pay still wants something to take.
        CartFooterPaneState pay;
        pay.setController(&c);
        // Without the sending label the same cart is judged as a payment: possible with 3.80
        // remaining, not with 0.00.
        QCOMPARE(pay.payEnabled(), remaining != u"$0.00");
    }

    // Seated while the server could not hear of it: once it answers again
    // the table still reads occupied on its tile and its sheet, and its next
    // round keeps the party's count. Freeing it drops its unsent lines only
    // when the waiter agrees.
    void aTableSeatedOfflineStaysSeated()
    {
        PosController &c = *rig->controller;
        WaiterTablesState tables;
        tables.setController(&c);
        // Read by reference at each tap, so the test moves from seating to adding and then to
        // freeing the table with one opener.
        QString action = QStringLiteral("seatGuests");
        QVariantMap sheetArgs;
        tables.setActionsOpener([&](QVariantMap args) -> QCoro::Task<std::optional<QString>> {
            sheetArgs = args;
            co_return QString(action);
        });
        tables.setOpenTableOpener([](QString) -> QCoro::Task<std::optional<int>> { co_return 6; });
        bool agree = false;
        QStringList asked;
        tables.setConfirm([&](PosConfirmRequest ask) -> QCoro::Task<bool> {
            asked << ask.message;
            co_return agree;
        });
        // Offline before the tap, so the seating is kept on the device and cannot reach the server
        // yet.
        rig->goOffline();
        posWait(tables.tapTableAsync(c.waiterTables().first()));
        c.addToCart(menuLine(c, 13));
        rig->goOnline();
        posWait(c.refreshWaiterFloor());
        // The server hears of the party once it answers.
        QCOMPARE(c.waiterTables().first().value("status").toString(), QStringLiteral("occupied"));
        // Exactly one request: none could arrive while offline, and the seating was then passed on
        // once, not repeated by the refresh.
        QCOMPARE(rig->server.requestsTo("PATCH", posBase + "/tables/1/status").size(), qsizetype(1));

        const QJsonObject t1 = tables.sections().first().tables.first();
        QCOMPARE(t1.value("status").toString(), QStringLiteral("occupied"));
        QCOMPARE(tables.statusChips().at(3).toMap().value("count").toInt(), 2); // T1 and T2
        const QVariantMap tile = PosTableGridRules().tile(t1.toVariantMap(), QVariant(), {}, tables.openTicketIds(), true,
                                                          tables.floorInfoFor(t1.toVariantMap()),
                                                          tables.statusHintFor("occupied", t1.toVariantMap()), false);
        QCOMPARE(tile.value("footer").toString(), QStringLiteral("1 item not sent"));

        action = QStringLiteral("addMore");
        posWait(tables.tapTableAsync(t1));
        QCOMPARE(sheetArgs.value("status").toString(), QStringLiteral("occupied"));
        WaiterTableActionsState sheet;
        for (const char *key : {"status", "order", "capacity", "currency", "unsentLabel", "nothingSent"})
            sheet.setProperty(key, sheetArgs.value(QString::fromLatin1(key)));
        QCOMPARE(sheet.statusLabel(), QStringLiteral("Occupied"));
        QCOMPARE(sheet.metaChips().last().toMap().value("text").toString(), QStringLiteral("1 item not sent"));
        // The party of six was entered offline; opening the table again must not lose or replace
        // that count.
        QCOMPARE(c.guestCount(), std::optional<int>(6));
        QCOMPARE(c.cartItemCount(), 1);

        action = QStringLiteral("markAvailable");
        posWait(tables.tapTableAsync(t1));
        QCOMPARE(asked, QStringList{"1 item for T1 never reached the kitchen. Discard them and free the table?"});
        // The waiter declined, so nothing was sent: the only request is still the one for the
        // seating, and the line stays in the cart.
        QCOMPARE(rig->server.requestsTo("PATCH", posBase + "/tables/1/status").size(), qsizetype(1)); // the seat only
        QCOMPARE(c.cartItemCount(), 1);
        agree = true;
        posWait(tables.tapTableAsync(t1));
        // With consent the table is freed on the server and the cart is emptied together, so that
        // no lines stay behind on a free table.
        QCOMPARE(rig->server.requestsTo("PATCH", posBase + "/tables/1/status").last().jsonBody().value("status"),
                 QJsonValue("available"));
        QVERIFY(c.cart().isEmpty());
        QCOMPARE(tables.sections().first().tables.first().value("status").toString(), QStringLiteral("available"));
    }

    // A screen gone while its call runs shows nothing.
    void closedScreenShowsNothing()
    {
        floor.orders = {QJsonObject{{"id", 9}, {"table_id", 2}, {"status", "ready"}}};
        // Long enough for both screens to close before the replies arrive.
        floor.delayMs = 150;
        PosController &c = *rig->controller;
        posWait(c.refreshWaiterFloor());
        auto orders = std::make_unique<WaiterOrdersState>();
        orders->setController(&c);
        // Neither this call nor the bill request below is awaited, so both are still running when
        // their screens go.
        orders->markServed(c.floorOrders().first().toVariantMap(), QVariant());
        auto bill = std::make_unique<WaiterBillState>();
        bill->setController(&c);
        bill->setProperty("tableId", 2);
        bill->setOrder(c.floorOrders().first());
        bill->request();
        // The two ways for a screen to end are covered: this state is destroyed, while the bill's
        // state is disposed of but still exists.
        orders.reset();
        bill->dispose();
        // Makes sure that the request did reach the server, since otherwise the silence checked
        // below would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(rig->server.requestsTo("POST", posBase + "/orders/9/request-bill").size(), qsizetype(1), 5000);
        // Twice the delay of 150 ms, so the replies have had time to come in.
        QTest::qWait(300); // no toast may follow: only time passes
        QCOMPARE(toast(), QString());
        QVERIFY(c.isBillRequested(2)); // the controller's work stands
    }

    // Tabs and badges; order entry returns to Tables; back from the background.
    void shellTabsAndResume()
    {
        floor.orders = {QJsonObject{{"id", 9}, {"table_id", 2}, {"status", "confirmed"}},
                        QJsonObject{{"id", 10}, {"table_id", 1}, {"status", "confirmed"}}};
        PosController &c = *rig->controller;
        posWait(c.refreshWaiterFloor());
        WaiterShellState shell;
        shell.setController(&c);
        // At 400 the bar is too narrow for all labels and the unselected tab loses its own; at 420
        // it is shown again.
        shell.setProperty("windowWidth", 400);
        QVariantList tabs = shell.tabs();
        // Tables has no badge, while Orders counts the two tickets on the floor.
        QCOMPARE(tabs.at(0).toMap().value("badge").toString(), QString());
        QCOMPARE(tabs.at(1).toMap().value("badge").toString(), QStringLiteral("2"));
        QVERIFY(tabs.at(0).toMap().value("showLabel").toBool());
        QVERIFY(!tabs.at(1).toMap().value("showLabel").toBool());
        shell.setProperty("windowWidth", 420);
        QVERIFY(shell.tabs().at(1).toMap().value("showLabel").toBool());

        // Leaves the first tab, so that the return to Tables after order entry can be seen.
        shell.setTab(1);
        shell.openOrderEntry();
        QVERIFY(shell.orderEntry());
        const int generation = shell.generation();
        shell.closeOrderEntry();
        QCOMPARE(shell.tab(), 0);
        // Closing order entry raises the generation by one, so a change can be noticed even where
        // the tab stays the same.
        QCOMPARE(shell.generation(), generation + 1);

        // A focused dialog of another program (inactive) is no return.
        const auto polls = [this] { return rig->server.requestsTo("GET", posBase + "/new-orders").size(); };
        const qsizetype before = polls();
        shell.handleApplicationState(Qt::ApplicationInactive);
        shell.handleApplicationState(Qt::ApplicationActive);
        QTest::qWait(50); // nothing may be polled: only time passes
        QCOMPARE(polls(), before);
        // Hidden means that the app really was in the background, so becoming active again has to
        // fetch what was missed meanwhile.
        shell.handleApplicationState(Qt::ApplicationHidden);
        shell.handleApplicationState(Qt::ApplicationActive);
        QTRY_VERIFY_WITH_TIMEOUT(polls() > before, 5000);
    }
};

QTEST_MAIN(TestWaiterFlows)
#include "tst_waiter_flows.moc"
