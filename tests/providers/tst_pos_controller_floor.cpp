/*
 * Exercises the waiter side of a PosController: loading the tables and orders of the floor, alerts
 * for ready food and requested bills, table status changes, and sending tickets to the kitchen.
 * Most tests pair a Rig with a FakeFloor, whose handlers answer from lists the test edits, so a
 * change made there reaches the controller with its next refresh. startWaiter must run after
 * stored tickets and scripted first replies are in place, because it signs in and performs the
 * first refresh, the baseline against which later alerts are raised. Results are checked in up to
 * three places: the controller's getters, the stored bill requests and alerts of branch 9, and the
 * requests the server recorded.
 */
#include "pos_controller_fixture.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include "services/offline/local_held_order_store.h"
#include "services/pos_bill_request_storage.h"
#include "services/pos_waiter_alerts_storage.h"
#include "services/pos_work_mode_storage.h"

using namespace ctl_fixture;

namespace {

// The other paths are built from this one. Constants in one source file are initialised in the
// order they are written, so posBase has to stay first.
const QByteArray posBase = "/api/v1/pos";
const QByteArray tablesPath = posBase + "/tables";
const QByteArray floorPath = posBase + "/floor-orders";
const QByteArray recentPath = posBase + "/recent-orders";
const QByteArray sendPath = posBase + "/orders/send-to-kitchen";

// Each offline refusal names the action it refuses.
const QString billOfflineText = QStringLiteral("Connect to the server to request the bill.");
const QString kotOfflineText = QStringLiteral("Connect to the server to send to the kitchen.");
const QString statusOfflineText = QStringLiteral("Connect to the server to change the table's status.");
// The same refusal serves a table with no order and a table whose only ticket is held on this
// device.
const QString noTicketText = QStringLiteral("No open ticket on this table yet");

// The text in rest is appended as it stands, so it brings its own leading slash; an empty one
// gives the path of the order itself.
QByteArray orderPath(qint64 id, const char *rest)
{
    return posBase + "/orders/" + QByteArray::number(id) + rest;
}

// Only the polls a test starts itself run.
PosControllerTimings quietTimings()
{
    // A test that wants the waiter timer sets waiterPoll again on the result, as with 20 ms; the
    // other three stay out of reach.
    PosControllerTimings timings = fastTimings();
    timings.revisionPoll = 1h;
    timings.newOrderPoll = 1h;
    timings.registerAlertPoll = 1h;
    timings.waiterPoll = 1h;
    return timings;
}

// Leaving out areaId gives a null table_area_id, which the controller lists among the tables
// without an area.
QJsonObject table(qint64 id, const QString &name, const QString &status, const QJsonValue &areaId = QJsonValue())
{
    return QJsonObject{{"id", id}, {"name", name}, {"status", status}, {"table_area_id", areaId}};
}

// tableId and billRequested are JSON values and not typed numbers or booleans, so that tests can
// send "2", "x" or the string "true". createdAt has one fixed default, so orders made without it
// tie on time.
QJsonObject order(qint64 id, const QJsonValue &tableId, const QString &status, const QJsonValue &billRequested = false,
                  const QString &createdAt = QStringLiteral("2024-05-01 10:00:00"))
{
    return QJsonObject{{"id", id},
                       {"table_id", tableId},
                       {"status", status},
                       {"bill_requested", billRequested},
                       {"created_at", createdAt}};
}

QJsonArray toArray(const QList<QJsonObject> &rows)
{
    QJsonArray array;
    for (const QJsonObject &row : rows)
        array.append(row);
    return array;
}

CartLine line(qint64 itemId, qint64 quantity)
{
    CartLine cartLine;
    cartLine.item.id = itemId;
    cartLine.item.name = QStringLiteral("Item %1").arg(itemId);
    cartLine.item.price = 5.0;
    cartLine.quantity = quantity;
    return cartLine;
}

// The form a cart line takes in a send request: line(100, 3) must arrive as itemJson(100, 3).
// Bodies are compared whole, so a name or price in the request would fail the test.
QJsonObject itemJson(qint64 itemId, qint64 quantity)
{
    return QJsonObject{{"menu_item_id", itemId}, {"quantity", quantity}};
}

// The floor as the server keeps it, changed by the waiter's requests.
class FakeFloor
{
public:
    // The handlers keep a pointer to this object and read these lists when a request arrives. A
    // test can therefore change a row between two refreshes without calling serve again.
    QList<QJsonObject> tables;
    QList<QJsonObject> orders;
    QJsonArray resumeCart; // the lines the server already has for any order
    // The first new order gets id 500 and number A-500, which several tests name outright. A
    // refused send does not use up an id.
    qint64 nextOrderId = 500;
    // Delays the replies to accepted sends only; a refusal comes back at once.
    int sendDelayMs = 0;
    bool refuseSends = false;

    void serve(FakePosServer &server)
    {
        server.setHandler("GET", tablesPath, [this](const RecordedRequest &) {
            return FakeReply::json(200, wrapped(QJsonObject{{"tables", toArray(tables)}, {"table_areas", QJsonArray()}}));
        });
        // The orders go out without the wrapped call that the tables above use, so the two floor
        // loads meet two different reply shapes.
        server.setHandler("GET", floorPath, [this](const RecordedRequest &) {
            return FakeReply::json(200, QJsonObject{{"orders", toArray(orders)}});
        });
        server.setHandler("POST", sendPath, [this](const RecordedRequest &request) {
            if (refuseSends)
                return FakeReply::json(422, QJsonObject{{"message", "Kitchen is closed"}});
            // The order joins the floor before the reply is made, so a refresh after the send
            // finds it as a confirmed order on the table named in the request.
            const qint64 id = nextOrderId++;
            QJsonObject created = order(id, request.jsonBody().value("table_id"), "confirmed");
            created.insert("order_number", QStringLiteral("A-%1").arg(id));
            orders.append(created);
            return placed(id);
        });
        server.setHandler("PATCH", tablesPath + "/", [this](const RecordedRequest &request) {
            // Split at the slashes, /api/v1/pos/tables/2/status starts with an empty part, so the
            // table id is part 5 and the action part 6. The order paths below have the same
            // layout.
            const qint64 id = request.path.split('/').value(5).toLongLong();
            for (QJsonObject &row : tables) {
                if (row.value("id").toInteger() == id)
                    row.insert("status", request.jsonBody().value("status"));
            }
            // An id that matches no table changes nothing and is still answered with ok.
            return FakeReply::json(200, QJsonObject{{"ok", true}});
        }, FakePosServer::Match::Prefix);
        // Serves the reopening of an order. The form gives table_id as the string "2" and pads the
        // notes with blanks, so the controller has to convert the one and trim the other.
        server.setHandler("GET", posBase + "/orders/", [this](const RecordedRequest &request) {
            const qint64 id = request.path.split('/').value(5).toLongLong();
            return FakeReply::json(200, QJsonObject{
                {"order", QJsonObject{{"id", id}, {"order_number", QStringLiteral("A-%1").arg(id)}, {"token", 12}}},
                {"form", QJsonObject{{"type", "dine_in"}, {"table_id", "2"}, {"notes", "  window seat "}}},
                {"cart", resumeCart},
            });
        }, FakePosServer::Match::Prefix);
        // This prefix also fits sendPath, where part 5 is "send-to-kitchen" and reads as id 0,
        // which would end in a 404. The exact handler above has to answer that path, and exact
        // replies set by single tests have to win over the prefix in the same way.
        server.setHandler("POST", posBase + "/orders/", [this](const RecordedRequest &request) {
            const QList<QByteArray> parts = request.path.split('/');
            const qint64 id = parts.value(5).toLongLong();
            const QByteArray action = parts.value(6);
            // Points into the orders list. That holds because nothing is appended to the list
            // while the pointer is in use.
            QJsonObject *target = nullptr;
            for (QJsonObject &row : orders) {
                if (row.value("id").toInteger() == id)
                    target = &row;
            }
            if (!target)
                return FakeReply::json(404, QJsonObject{{"message", "No such order"}});
            // A further round for an existing order leaves its row on the floor as it was; just
            // the reply tells the sender that it was taken.
            if (action == "send-to-kitchen")
                return refuseSends ? FakeReply::json(422, QJsonObject{{"message", "Kitchen is closed"}}) : placed(id);
            // Answers with the changed row, so the caller can show the new status without a
            // refresh. The 3 is fixed and does not depend on the order's lines.
            if (action == "mark-served") {
                target->insert("status", "served");
                return FakeReply::json(200, QJsonObject{{"marked", 3}, {"order", *target}});
            }
            // Both bill actions fall through to the plain ok answer at the end, which also answers
            // an action not listed here.
            if (action == "request-bill")
                target->insert("bill_requested", true);
            if (action == "clear-bill-request")
                target->insert("bill_requested", false);
            return FakeReply::json(200, QJsonObject{{"ok", true}});
        }, FakePosServer::Match::Prefix);
    }

private:
    // Gives the id and the number but no kitchen round, so the round printed for added lines has
    // to come from the controller itself.
    FakeReply placed(qint64 id) const
    {
        FakeReply reply = FakeReply::json(
            201, QJsonObject{{"order", QJsonObject{{"id", id}, {"order_number", QStringLiteral("A-%1").arg(id)}}}});
        return reply.delayed(sendDelayMs);
    }
};

// A waiter signed in with the first floor refresh (the baseline) done.
void startWaiter(Rig &rig, const PosControllerTimings &timings = quietTimings(), bool online = true)
{
    // Stored before the controller is made, so that the sign-in finds waiter mode; the comparison
    // further down confirms that it did.
    PosWorkModeStorage::write(9, PosWorkMode::waiter);
    if (online) {
        rig.connectivity->updateServerUrl(rig.server.url());
        rig.goOnline();
    } else {
        // Dropping the health check keeps the device from coming online, so the first refresh runs
        // without reaching the floor routes.
        rig.server.setReply("GET", healthPath, FakeReply::droppedConnection());
    }
    // Some tests call startWaiter a second time on the same rig to get a new controller over the
    // same stored data. A reference taken from the earlier controller must not be used after that;
    // read rig.controller again.
    rig.make(timings);
    rig.startSignedIn({"access_pos_captain"});
    // A failed QCOMPARE returns from this helper only, and the calling test runs on with the
    // failure recorded.
    QCOMPARE(rig.controller->workMode(), PosWorkMode::waiter);
    // Uses up the first refresh, which raises no alerts. What a test changes after startWaiter is
    // therefore compared with this state.
    posWait(rig.controller->refreshWaiterFloor());
    QVERIFY(rig.controller->floorUpdatedAt().has_value());
}

// Reads what is stored for the branch, not what the controller holds in memory, so a test can tell
// whether a change was written through.
QList<qint64> storedBillRequests()
{
    return PosBillRequestStorage::read(9);
}

// Keeps the first two parts of each alert id, so an id that starts "bill-4-" gives "bill-4". The
// rest differs from run to run and cannot be compared.
QStringList alertIds(const PosController &controller)
{
    QStringList ids;
    for (const WaiterAlert &alert : controller.waiterAlerts())
        ids.append(alert.id.section(u'-', 0, 1));
    return ids;
}

} // namespace

class TestPosControllerFloor : public QObject
{
    Q_OBJECT

private slots:
    void refreshIsSharedBetweenCallers()
    {
        Rig rig;
        FakeFloor floor;
        floor.orders = {order(1, 2, "confirmed")};
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;

        rig.server.clear();
        // Replaces the floor handler with one that answers after 150 ms, which keeps the first
        // refresh in flight while the second caller joins it.
        rig.server.setHandler("GET", floorPath, [&floor](const RecordedRequest &) {
            return FakeReply::json(200, QJsonObject{{"orders", toArray(floor.orders)}}).delayed(150);
        });
        QCoro::Task<void> first = controller.refreshWaiterFloor(false);
        QVERIFY(controller.isLoadingFloor());
        // This caller passes the other flag on purpose. Joining must neither start a second round
        // nor change how the running one was started.
        QCoro::Task<void> second = controller.refreshWaiterFloor(true);
        posWait(std::move(second));
        // The joined caller resumed only once the refresh had ended, with the starter's flag.
        QVERIFY(!controller.isLoadingFloor());
        posWait(std::move(first));
        QCOMPARE(rig.requestsTo("GET", floorPath), 1);
        QCOMPARE(rig.requestsTo("GET", tablesPath), 1);

        // With no round left to join, the same call now does make a request of its own.
        posWait(controller.refreshWaiterFloor(true));
        QCOMPARE(rig.requestsTo("GET", floorPath), 2);
    }

    void failedRefreshReachesEveryCallerButNeverTheTimer()
    {
        Rig rig;
        FakeFloor floor;
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;

        // Storing the reconciled bill requests now fails.
        const QString settingsFile = PosStorage::openPreferences()->fileName();
        // Putting a directory where the settings file was makes later writes fail. It is done
        // after startWaiter, which needs that file to store the work mode and the baseline.
        QVERIFY(QFile::remove(settingsFile));
        QVERIFY(QDir().mkpath(settingsFile));

        // errorOf turns a thrown error into its text and gives an empty string if nothing was
        // thrown. Both tasks are started before either is awaited, so the second joins the first
        // and must receive the same error.
        QCoro::Task<QString> first = errorOf(controller.refreshWaiterFloor());
        QCoro::Task<QString> second = errorOf(controller.refreshWaiterFloor(true));
        const QString firstError = posWait(std::move(first));
        QVERIFY(!firstError.isEmpty());
        QCOMPARE(posWait(std::move(second)), firstError);
        QVERIFY(!controller.isLoadingFloor());

        // Failing timer rounds are logged, never thrown and never shown.
        PosControllerTimings timings = quietTimings();
        timings.waiterPoll = 20ms;
        controller.setTimings(timings);
        const int before = rig.requestsTo("GET", floorPath);
        // Three more rounds show that a failing round does not stop the timer. The error message
        // must stay empty, because no user asked for these rounds.
        QTRY_VERIFY(rig.requestsTo("GET", floorPath) >= before + 3);
        QVERIFY(!controller.hasErrorMessage());
    }

    void firstRefreshIsBaselineThenOnlyChangesAlert()
    {
        Rig rig;
        FakeFloor floor;
        // Order 1 is already ready and order 2 has already asked for its bill. As part of the
        // baseline neither may alert, now or at a later refresh.
        floor.orders = {order(1, 4, "ready"), order(2, 5, "confirmed", true), order(3, 6, "preparing")};
        floor.orders[2].insert("table_name", "Patio 6");
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;
        QVERIFY(controller.waiterAlerts().isEmpty());
        QCOMPARE(controller.floorOrders().size(), 3);

        floor.orders[2].insert("status", "ready");
        QJsonObject billed = order(4, 7, "confirmed", true);
        billed.insert("order_number", "A-17");
        floor.orders.append(billed);
        floor.orders.append(order(5, 8, "confirmed", "true")); // not the boolean true
        posWait(controller.refreshWaiterFloor());

        // Orders 3 and 4 alert and order 5 does not, because its flag is the string "true". The
        // bill alert comes before the ready alert in the inbox.
        QCOMPARE(alertIds(controller), (QStringList{"bill-4", "ready-3"}));
        const WaiterAlert bill = controller.waiterAlerts().at(0);
        QCOMPARE(bill.type, WaiterAlertType::billRequested);
        QCOMPARE(bill.title, QStringLiteral("Bill requested"));
        // The text uses the order number if there is one; order 3 below has none and is named by
        // its id as #3.
        QCOMPARE(bill.body, QStringLiteral("A-17 is waiting for checkout"));
        QCOMPARE(bill.tableId, 7);
        QCOMPARE(bill.orderId, 4);
        const WaiterAlert ready = controller.waiterAlerts().at(1);
        QCOMPARE(ready.type, WaiterAlertType::kitchenReady);
        QCOMPARE(ready.title, QStringLiteral("Order ready"));
        // The table name is added after the dot only if the order row carries one, as order 3 does
        // here and order 4 does not.
        QCOMPARE(ready.body, QStringLiteral("#3 is ready for pickup · Patio 6"));
        QCOMPARE(ready.tableName, QStringLiteral("Patio 6"));
        QCOMPARE(PosWaiterAlertsStorage::read(9).size(), 2);

        // The same floor read again must add nothing, since alerts are raised by changes and not
        // by states.
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(controller.waiterAlerts().size(), 2);
    }

    // A server may keep the order "confirmed" while a round waits at the
    // pass: a kitchen ticket that comes ready is food to run all the same,
    // one alert per round, never again for the same one, and never held back
    // by the order's earlier round still unread at the top of the inbox.
    void eachRoundThatComesReadyAlertsOnce()
    {
        Rig rig;
        FakeFloor floor;
        const auto ticket = [](qint64 id, const char *status) { return QJsonObject{{"id", id}, {"status", status}}; };
        // Writes into the first order's row, so floor.orders must already hold that order when
        // this is called.
        const auto tickets = [&](QList<QJsonObject> list) {
            QJsonArray array;
            for (const QJsonObject &t : list)
                array.append(t);
            floor.orders[0].insert("kitchen_tickets", array);
        };
        floor.orders = {order(1, 4, "confirmed")};
        tickets({ticket(31, "preparing")});
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;

        // Only the ticket changes here. The order's own status stays "confirmed", so the alert has
        // to come from the ticket.
        tickets({ticket(31, "ready")});
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(alertIds(controller), QStringList{"ready-1"});
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(controller.waiterAlerts().size(), 1);

        // The second round comes ready while the first's alert is unread and
        // a minute old; the order's own status catching up is the same news.
        tickets({ticket(31, "ready"), ticket(32, "preparing")});
        posWait(controller.refreshWaiterFloor());
        tickets({ticket(31, "ready"), ticket(32, "ready")});
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(controller.waiterAlerts().size(), 2);
        // The first round's alert now stands second and is still unread, so the newer round was
        // put on top without replacing or marking it.
        QVERIFY(!controller.waiterAlerts().at(1).isRead);
        floor.orders[0].insert("status", "ready");
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(controller.waiterAlerts().size(), 2);

        // An answer without the rounds, then with them again, is no news.
        floor.orders[0].remove("kitchen_tickets");
        posWait(controller.refreshWaiterFloor());
        tickets({ticket(31, "ready"), ticket(32, "ready")});
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(controller.waiterAlerts().size(), 2);

        // Two rounds ready in one answer are two alerts.
        floor.orders[0].insert("status", "confirmed");
        // Tickets 33 and 34 are ready the first time they are seen, with no "preparing" before.
        // Each still alerts: 2 + 2 = 4, while 31 and 32 stay silent.
        tickets({ticket(31, "ready"), ticket(32, "ready"), ticket(33, "ready"), ticket(34, "ready")});
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(controller.waiterAlerts().size(), 4);
        QCOMPARE(controller.waiterUnreadAlertCount(), 4);
    }

    // The register opens its shift: the waiter's gate opens with the next
    // floor round that finds the server's bootstrap changed, and at once on
    // Refresh even where the server's revision says nothing. While the gate
    // is open a floor round asks nothing more.
    void theShiftGateOpensWithTheFloor()
    {
        Rig rig;
        FakeFloor floor;
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;
        // Sets the bootstrap and the sync reply together with one revision, so the two answers
        // agree. The shift is required each time, and the gate is closed unless current_shift is
        // present.
        const auto serverSays = [&rig](const char *revision, bool open) {
            QJsonObject bootstrap = bootstrapJson({"access_pos_captain"});
            bootstrap.insert("require_shift_for_pos", true);
            const QJsonObject sync{{"menu_revision", "m1"}, {"bootstrap_revision", revision}};
            bootstrap.insert("sync", sync);
            if (open)
                bootstrap.insert("current_shift", QJsonObject{{"id", 5}, {"opened_at", "2024-05-01T09:00:00"}});
            rig.answerBootstrap(bootstrap);
            rig.server.setReply("GET", syncPath, FakeReply::json(200, wrapped(QJsonObject{{"sync", sync}})));
        };
        const auto closed = [&controller] { return controller.bootstrap()->shiftGateClosed(); };
        serverSays("b1", false);
        posWait(controller.refreshBootstrap());
        QVERIFY(closed());

        int asked = rig.requestsTo("GET", bootstrapPath);
        // With the revision still b1 this round may look at the revision but must not load the
        // bootstrap again, even though the gate is closed.
        posWait(controller.refreshWaiterFloor(true));
        QVERIFY(closed());
        QCOMPARE(rig.requestsTo("GET", bootstrapPath), asked);

        // The revision moves to b2, so a round with the flag set notices it, loads the bootstrap
        // and finds the shift.
        serverSays("b2", true);
        posWait(controller.refreshWaiterFloor(true));
        QVERIFY(!closed());
        asked = rig.requestsTo("GET", bootstrapPath);
        const int synced = rig.requestsTo("GET", syncPath);
        // Once the gate is open neither route is asked again, not even with the flag false, which
        // is the call that forces a bootstrap load further down.
        posWait(controller.refreshWaiterFloor(false));
        QCOMPARE(rig.requestsTo("GET", bootstrapPath), asked);
        QCOMPARE(rig.requestsTo("GET", syncPath), synced);

        serverSays("b3", false);
        posWait(controller.refreshBootstrap());
        QVERIFY(closed());
        serverSays("b3", true); // a server that does not move its revision
        posWait(controller.refreshWaiterFloor(true));
        QVERIFY(closed());
        // The revision has not moved since the gate closed, so only the call with the flag false,
        // the waiter's own Refresh, loads the bootstrap and opens the gate.
        posWait(controller.refreshWaiterFloor(false));
        QVERIFY(!closed());
    }

    // A cancelled request takes its "waiting for checkout" alert away, here
    // and on a device that only sees it in the poll.
    void cancelledBillRequestTakesItsAlert()
    {
        Rig rig;
        FakeFloor floor;
        floor.orders = {order(4, 7, "confirmed"), order(5, 8, "confirmed")};
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;
        // Set after the baseline, so both requests count as news and raise the alerts that the
        // rest of the test takes away again.
        floor.orders[0].insert("bill_requested", true);
        floor.orders[1].insert("bill_requested", true);
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(alertIds(controller), (QStringList{"bill-5", "bill-4"}));

        floor.orders[0].insert("bill_requested", false); // cancelled on another device
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(alertIds(controller), QStringList{"bill-5"});
        QCOMPARE(PosWaiterAlertsStorage::read(9).size(), 1);

        // The argument is a table: order 5 is on table 8. Its alert has to leave both the inbox
        // and the stored list.
        posWait(controller.clearBillRequest(8)); // cancelled here
        QVERIFY(controller.waiterAlerts().isEmpty());
        QVERIFY(PosWaiterAlertsStorage::read(9).isEmpty());
    }

    // The table is withdrawn here only once the server took it (when it can
    // be asked), and the floor shows it at once, before the next refresh.
    void clearBillRequestWithdrawsAtOnce_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("serverStatus");
        QTest::addColumn<bool>("withdrawn");

        // A status of 0 sets no special reply, since the offline row must not reach the server. A
        // refusal keeps the request in place on this device too.
        QTest::newRow("server takes it") << true << 200 << true;
        QTest::newRow("offline: this device only") << false << 0 << true;
        QTest::newRow("server refuses") << true << 422 << false;
    }

    void clearBillRequestWithdrawsAtOnce()
    {
        QFETCH(bool, online);
        QFETCH(int, serverStatus);
        QFETCH(bool, withdrawn);

        Rig rig;
        FakeFloor floor;
        floor.tables = {table(2, "Patio 2", "billing")};
        floor.orders = {order(11, 2, "served", true)};
        floor.orders[0].insert("bill_requested_at", "2024-05-01 12:00:00");
        floor.orders[0].insert("bill_request", QJsonObject{{"mode", "full"}});
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;
        // The controller took the request over from the server's flag on the order; nothing had
        // been asked for or stored on this device before.
        QCOMPARE(controller.billRequestedTableIds(), QList<qint64>{2});
        if (serverStatus)
            rig.server.setReply("POST", orderPath(11, "/clear-bill-request"),
                                FakeReply::json(serverStatus, QJsonObject{{"message", "Bill already printed"}}));
        // The refresh that follows must not hide what the withdrawal did.
        rig.server.setReply("GET", floorPath, FakeReply::unanswered());
        if (!online)
            rig.goOffline();

        const QString error = posWait(errorOf(controller.clearBillRequest(2)));
        QCOMPARE(error.isEmpty(), withdrawn);
        QCOMPARE(rig.requestsTo("POST", orderPath(11, "/clear-bill-request")), online ? 1 : 0);
        QCOMPARE(controller.billRequestedTableIds().isEmpty(), withdrawn);
        QCOMPARE(storedBillRequests().isEmpty(), withdrawn);
        const QJsonObject row = controller.floorOrders().first();
        QCOMPARE(row.value("bill_requested").toBool(), !withdrawn);
        // In QJsonObject a missing key reads as undefined and not as null, so these two checks
        // need the fields set to null and not removed.
        QCOMPARE(row.value("bill_requested_at").isNull(), withdrawn);
        QCOMPARE(row.value("bill_request").isNull(), withdrawn);
    }

    void refreshWhileNotOnlineStillCountsAsTheBaseline()
    {
        Rig rig;
        FakeFloor floor;
        floor.orders = {order(1, 4, "ready"), order(2, 5, "confirmed", true)};
        floor.serve(rig.server);
        startWaiter(rig, quietTimings(), false);
        PosController &controller = *rig.controller;
        // No floor request was made, and yet startWaiter saw a value in floorUpdatedAt. The round
        // counts as the baseline, with an empty floor.
        QCOMPARE(rig.requestsTo("GET", floorPath), 0);
        QVERIFY(controller.floorOrders().isEmpty());

        // Everything the first online answer holds is news against an empty floor.
        rig.connectivity->updateServerUrl(rig.server.url());
        rig.goOnline();
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(alertIds(controller), (QStringList{"bill-2", "ready-1"}));
    }

    void tablesFallbacksAndBillReconciliation()
    {
        Rig rig;
        // Stored before sign-in to stand for requests kept from an earlier run. The first refresh
        // has to reconcile them with the floor.
        PosBillRequestStorage::write(9, {4, 1});
        // tables_without_area is sent empty, so that list has to be worked out from the rows.
        // Table 1 has area 7; tables 2, 3 and 4 have an empty or null area, and the row with id
        // "x" has no area at all and reads as 0 below.
        rig.server.setReply("GET", tablesPath, FakeReply::json(200, QJsonObject{
            {"tables", QJsonArray{table(1, "T1", "Available", 7), table(2, "T2", "occupied", ""),
                                  table(3, "T3", "cleaning"), table(4, "T4", "occupied", QJsonValue::Null),
                                  QJsonObject{{"id", "x"}, {"status", "available"}}, 5}},
            {"table_areas", QJsonArray{QJsonObject{{"id", 7}, {"name", "Patio"}}}},
            {"tables_without_area", QJsonArray()},
        }));
        // With this route failing, the orders have to come from the recent-orders route instead.
        rig.server.setReply("GET", floorPath, FakeReply::json(500, QJsonObject{{"message", "Server Error"}}));
        rig.server.setReply("GET", recentPath, FakeReply::json(200, wrapped(QJsonObject{{"orders", QJsonArray{
            order(10, 1, "confirmed", true), order(11, "2", "confirmed", true), order(12, "x", "confirmed", true),
            order(13, 4, "confirmed", false), order(14, 3, "served", true)}}})));
        startWaiter(rig);
        PosController &controller = *rig.controller;

        // Six entries were sent. The bare number 5 is not an object and is dropped, while the row
        // with the unreadable id stays.
        QCOMPARE(controller.waiterTables().size(), 5);
        QCOMPARE(controller.tableAreas().size(), 1);
        QList<qint64> withoutArea;
        for (const QJsonObject &row : controller.tablesWithoutArea())
            withoutArea.append(row.value("id").toInteger());
        QCOMPARE(withoutArea, (QList<qint64>{2, 3, 4, 0}));
        QCOMPARE(controller.floorOrders().size(), 5);
        std::optional<RecordedRequest> recent;
        // The order counters may use the same route with other filters, so the request with the
        // floor filter has to be picked out.
        for (const RecordedRequest &request : rig.server.requestsTo("GET", recentPath)) {
            if (request.queryValue("filter") == u"floor")
                recent = request;
        }
        QVERIFY(recent);
        QCOMPARE(recent->queryValue("per_page"), QStringLiteral("50"));
        QCOMPARE(recent->queryValue("page"), QStringLiteral("1"));

        // Table 1 is available and table 3 needs cleaning: their flags are stale.
        QCOMPARE(controller.billRequestedTableIds(), QList<qint64>{2});
        QCOMPARE(storedBillRequests(), QList<qint64>{2});
        QVERIFY(controller.isBillRequested(2));
    }

    // A failed load keeps what its fields held; the others still land.
    void eachLoadFailsOnItsOwn()
    {
        Rig rig;
        FakeFloor floor;
        floor.tables = {table(2, "Patio 2", "occupied")};
        floor.orders = {order(11, 2, "confirmed")};
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;
        // Copied out of the controller, because the next refresh replaces the value that is
        // compared with it.
        const QDateTime baseline = *controller.floorUpdatedAt();
        const FakeReply broken = FakeReply::json(500, QJsonObject{{"message", "Server Error"}});
        const auto ids = [](const QList<QJsonObject> &rows) {
            QList<qint64> out;
            for (const QJsonObject &row : rows)
                out.append(row.value("id").toInteger());
            return out;
        };

        rig.server.setReply("GET", tablesPath, broken);
        floor.orders.append(order(12, 3, "confirmed"));
        QTest::qWait(5); // a later clock reading for the next refresh
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(ids(controller.waiterTables()), QList<qint64>{2});
        QCOMPARE(ids(controller.tablesWithoutArea()), QList<qint64>{2});
        QVERIFY(controller.tablesPayload().has_value());
        QCOMPARE(ids(controller.floorOrders()), (QList<qint64>{11, 12}));
        // The time moves on although the tables failed, because the orders of the same round
        // arrived.
        QVERIFY(*controller.floorUpdatedAt() > baseline);

        floor.tables.append(table(3, "Patio 3", "occupied"));
        // Calling serve again puts back the table handler that the broken reply had replaced; the
        // next two lines then break the order routes.
        floor.serve(rig.server);
        rig.server.setReply("GET", floorPath, broken);
        // The recent orders stand in for the floor route, so both have to fail before the orders
        // count as not loaded and the old ones are kept.
        rig.server.setReply("GET", recentPath, broken);
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(ids(controller.waiterTables()), (QList<qint64>{2, 3}));
        QCOMPARE(ids(controller.floorOrders()), (QList<qint64>{11, 12}));
        QVERIFY(!controller.isLoadingFloor());
    }

    void activeOrderForTable_data()
    {
        QTest::addColumn<QJsonArray>("orders");
        QTest::addColumn<bool>("heldTicket");
        QTest::addColumn<QString>("expected");

        const QString early = QStringLiteral("2024-05-01 10:00:00");
        const QString late = QStringLiteral("2024-05-01 11:00:00");
        // Cancelled, abandoned and delivered orders do not hold the table, even though order 1 has
        // the latest time, so the ticket held on this device is chosen.
        QTest::newRow("closed orders give way to the held ticket")
            << QJsonArray{order(1, 3, "cancelled", false, late), order(2, 3, "abandoned"), order(3, 3, "delivered")}
            << true << "held";
        // Order 5 at 11:00 wins over order 4 at 10:00. Order 6 has a later time but is on table 9,
        // and an open server order also goes before the held ticket.
        QTest::newRow("the later of two open orders")
            << QJsonArray{order(4, 3, "confirmed", false, early), order(5, 3, "ready", false, late),
                          order(6, 9, "confirmed", false, "2025")}
            << true << "order 5";
        // Order 8 names its table with the string "3" and so belongs to the same table; with equal
        // times the order listed first is kept.
        QTest::newRow("equal times: the first") << QJsonArray{order(7, 3, "confirmed"), order(8, "3", "confirmed")}
                                                << false << "order 7";
        QTest::newRow("nothing on the table") << QJsonArray{order(9, 4, "confirmed")} << false << "none";
    }

    void activeOrderForTable()
    {
        QFETCH(QJsonArray, orders);
        QFETCH(bool, heldTicket);
        QFETCH(QString, expected);

        Rig rig;
        FakeFloor floor;
        for (const QJsonValue &row : orders)
            floor.orders.append(row.toObject());
        floor.serve(rig.server);
        if (heldTicket) {
            LocalHeldOrderExtras extras;
            extras.tableId = 3;
            // Created before startWaiter, so that the first refresh already reads it.
            posWait(LocalHeldOrderStore::create(9, {line(1, 1)}, "dine_in", extras));
        }
        startWaiter(rig);

        const std::optional<QJsonObject> found = rig.controller->activeOrderForTable(3);
        QString actual = QStringLiteral("none");
        // A row from the local store is told apart by its local_uuid; the server orders made here
        // do not have one.
        if (found && found->contains("local_uuid"))
            actual = QStringLiteral("held");
        else if (found)
            actual = QStringLiteral("order %1").arg(found->value("id").toInteger());
        QCOMPARE(actual, expected);
        // The held ticket can be found for the table even when an open server order was chosen
        // over it.
        QCOMPARE(rig.controller->heldOrderForTable(3).has_value(), heldTicket);
    }

    void splitBillRequestReachesTheServerThenMarksTheTable()
    {
        Rig rig;
        FakeFloor floor;
        // The empty name makes the alert fall back to "Table 2" instead of a blank.
        floor.tables = {table(2, "", "occupied")};
        floor.orders = {order(11, 2, "served")};
        floor.orders[0].insert("order_number", "A-11");
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;

        posWait(controller.requestBillForTable(2, "items", QStringLiteral(" Guest A "), QList<qint64>{5, 6}));
        const QList<RecordedRequest> sent = rig.server.requestsTo("POST", orderPath(11, "/request-bill"));
        QCOMPARE(sent.size(), 1);
        // The note goes out trimmed and the chosen items go as order_item_ids, with nothing else
        // in the body.
        QCOMPARE(sent.first().jsonBody(),
                 (QJsonObject{{"mode", "items"}, {"order_item_ids", QJsonArray{5, 6}}, {"note", "Guest A"}}));
        QCOMPARE(controller.billRequestedTableIds(), QList<qint64>{2});
        QCOMPARE(storedBillRequests(), QList<qint64>{2});

        QCOMPARE(controller.waiterAlerts().size(), 1);
        const WaiterAlert alert = controller.waiterAlerts().first();
        // The id carries table 2 and not order 11, unlike alerts raised by a refresh, which carry
        // the order's id.
        QVERIFY(alert.id.startsWith("bill-2-"));
        QCOMPARE(alert.title, QStringLiteral("Split bill requested"));
        QCOMPARE(alert.body, QStringLiteral("Table 2 is waiting for checkout"));
        QCOMPARE(alert.orderId, 11);
        QCOMPARE(alert.orderNumber, QStringLiteral("A-11"));
        QCOMPARE(PosWaiterAlertsStorage::read(9).size(), 1);
    }

    void billRequestThatCannotBeSentMarksNothing_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("serverOrder");
        QTest::addColumn<bool>("heldTicket");
        QTest::addColumn<QString>("error");

        // The table has a server order in this row, so the missing connection alone is the reason
        // for the refusal.
        QTest::newRow("offline") << false << true << false << billOfflineText;
        QTest::newRow("no order on the table") << true << false << false << noTicketText;
        // The server knows nothing of a ticket held here, so there is no order it could bill.
        QTest::newRow("only a ticket held on this device") << true << false << true << noTicketText;
    }

    void billRequestThatCannotBeSentMarksNothing()
    {
        QFETCH(bool, online);
        QFETCH(bool, serverOrder);
        QFETCH(bool, heldTicket);
        QFETCH(QString, error);

        Rig rig;
        FakeFloor floor;
        floor.tables = {table(2, "Patio 2", "occupied")};
        if (serverOrder)
            floor.orders = {order(11, 2, "confirmed")};
        floor.serve(rig.server);
        if (heldTicket) {
            LocalHeldOrderExtras extras;
            extras.tableId = 2;
            posWait(LocalHeldOrderStore::create(9, {line(1, 1)}, "dine_in", extras));
        }
        startWaiter(rig);
        PosController &controller = *rig.controller;
        if (!online)
            rig.goOffline();

        QCOMPARE(posWait(errorOf(controller.requestBillForTable(2, "full"))), error);
        QCOMPARE(rig.requestsTo("POST", orderPath(11, "/request-bill")), 0);
        // The mark, the stored copy and the alert all come after the server has accepted the
        // request; a refusal must leave no trace of them.
        QVERIFY(controller.billRequestedTableIds().isEmpty());
        QVERIFY(storedBillRequests().isEmpty());
        QVERIFY(controller.waiterAlerts().isEmpty());
    }

    void tableStatusOfflineIsRefusedByName()
    {
        Rig rig;
        FakeFloor floor;
        floor.tables = {table(2, "Patio 2", "available")};
        floor.serve(rig.server);
        startWaiter(rig);
        rig.goOffline();
        // "reserved" is refused outright offline. "occupied" after opening a table is treated
        // differently: it is accepted and sent later, as the next test shows.
        QCOMPARE(posWait(errorOf(rig.controller->updateWaiterTableStatus("reserved", 2))), statusOfflineText);
        QVERIFY(rig.server.requestsTo("PATCH", tablesPath + "/2/status").isEmpty());
    }

    // Seated while the server cannot hear of it, the party is told to it
    // once it answers and before their ticket reaches it, so the table goes
    // to billing and cleaning after them as one seated online does.
    void aPartySeatedOfflineReachesTheServerBeforeItsTicket_data()
    {
        QTest::addColumn<bool>("serverDown"); // else the device knows it is offline
        QTest::addColumn<bool>("refreshFirst"); // else the ticket is sent first

        QTest::newRow("offline, then the ticket") << false << false;
        QTest::newRow("offline, then a refresh") << false << true;
        QTest::newRow("server down, then the ticket") << true << false;
    }

    void aPartySeatedOfflineReachesTheServerBeforeItsTicket()
    {
        QFETCH(bool, serverDown);
        QFETCH(bool, refreshFirst);

        Rig rig;
        FakeFloor floor;
        floor.tables = {table(2, "Patio 2", "available"), table(3, "Patio 3", "available")};
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;
        const QByteArray statusPath = tablesPath + "/2/status";
        // Down: the table's status never answers (the device still thinks it is online).
        bool down = serverDown;
        // Holds down by reference, so changing the variable later brings this route back without
        // setting a new handler. An exact path is used so that this handler answers table 2 in
        // place of the floor's prefix handler.
        rig.server.setHandler("PATCH", statusPath, [&floor, &down](const RecordedRequest &request) {
            if (down)
                return FakeReply::droppedConnection();
            floor.tables[0].insert("status", request.jsonBody().value("status"));
            return FakeReply::json(200, QJsonObject{{"ok", true}});
        });
        if (!serverDown)
            rig.goOffline();

        controller.startWaiterTableSession(2, 3);
        posWait(controller.updateWaiterTableStatus("occupied", 2));
        // A device that knows it is offline does not try at all; one that believes it is online
        // tries at least once and loses the request. In both cases the call has to end without an
        // error.
        QCOMPARE(rig.requestsTo("PATCH", statusPath) > 0, serverDown);
        controller.addToCart(line(100, 1));
        down = false;
        if (!serverDown)
            rig.goOnline();

        if (refreshFirst) {
            // The seat goes out once, and the same refresh already shows the table as occupied,
            // not as the "available" the server had until then.
            posWait(controller.refreshWaiterFloor(true));
            QCOMPARE(rig.requestsTo("PATCH", statusPath), 1);
            QCOMPARE(controller.waiterTables().first().value("status").toString(), QStringLiteral("occupied"));
        }
        posWait(controller.sendWaiterKot());
        // Collects only the seating of table 2 and the new ticket, in the order the server
        // received them, so unrelated requests cannot disturb the comparison.
        QList<QByteArray> told;
        for (const RecordedRequest &request : rig.server.requests())
            if (request.path == statusPath || request.path == sendPath)
                told << request.method + ' ' + request.path;
        const QByteArray seat = "PATCH " + statusPath;
        // Whatever was lost before, the seat the server took came right before the ticket.
        const QList<QByteArray> expected{seat, "POST " + sendPath};
        // Attempts lost while the server was down may come first in the list, so only its last two
        // entries are compared.
        QCOMPARE(told.mid(told.size() - 2), expected);
        QCOMPARE(rig.server.requestsTo("PATCH", statusPath).last().jsonBody(), (QJsonObject{{"status", "occupied"}}));

        // Told once; other tables and later refreshes send nothing more.
        const int sent = rig.requestsTo("PATCH", statusPath);
        posWait(controller.refreshWaiterFloor(true));
        QCOMPARE(rig.requestsTo("PATCH", statusPath), sent);
        QCOMPARE(rig.requestsTo("PATCH", tablesPath + "/3/status"), 0);
    }

    void tableStatusWithdrawsTheBillOnlyWhenFreed_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("withdrawn");

        // Only a status that ends the party's stay withdraws the request; the other two leave the
        // bill waiting.
        QTest::newRow("available") << "available" << true;
        QTest::newRow("cleaning") << "cleaning" << true;
        QTest::newRow("occupied") << "occupied" << false;
        QTest::newRow("reserved") << "reserved" << false;
    }

    void tableStatusWithdrawsTheBillOnlyWhenFreed()
    {
        QFETCH(QString, status);
        QFETCH(bool, withdrawn);

        Rig rig;
        FakeFloor floor;
        floor.tables = {table(2, "Patio 2", "billing")};
        floor.orders = {order(11, 2, "served", true)};
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;
        QCOMPARE(controller.billRequestedTableIds(), QList<qint64>{2});

        posWait(controller.updateWaiterTableStatus(status, 2));
        const QList<RecordedRequest> patched = rig.server.requestsTo("PATCH", tablesPath + "/2/status");
        QCOMPARE(patched.size(), 1);
        QCOMPARE(patched.first().jsonBody(), (QJsonObject{{"status", status}}));
        // Freeing the table also tells the server to drop the request. Without that, the flag on
        // order 11 would bring it back with the next refresh.
        QCOMPARE(rig.requestsTo("POST", orderPath(11, "/clear-bill-request")), withdrawn ? 1 : 0);
        QCOMPARE(controller.billRequestedTableIds().isEmpty(), withdrawn);
        QCOMPARE(storedBillRequests().isEmpty(), withdrawn);
    }

    void waiterWalkThrough()
    {
        Rig rig;
        FakeFloor floor;
        floor.tables = {table(2, "Patio 2", "available")};
        // Three of one item and one of another, the same lines the first ticket sends. They count
        // as 4 items when the order is reopened.
        floor.resumeCart = {QJsonObject{{"menu_item_id", 100}, {"menu_item_name", "Item 100"}, {"quantity", 3},
                                        {"unit_price", 5}},
                            QJsonObject{{"menu_item_id", 101}, {"menu_item_name", "Item 101"}, {"quantity", 1},
                                        {"unit_price", 5}}};
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;

        // A fresh ticket for the table clears its stale bill request.
        PosBillRequestStorage::write(9, {2});
        controller.startWaiterTableSession(2, 3);
        QCOMPARE(controller.tableId(), 2);
        QCOMPARE(controller.orderType(), QStringLiteral("dine_in"));
        QCOMPARE(controller.guestCount(), 3);
        QVERIFY(storedBillRequests().isEmpty());

        controller.addToCart(line(100, 3));
        controller.addToCart(line(101, 1));
        const PlacedPosOrder first = posWait(controller.sendWaiterKot());
        QCOMPARE(first.id, 500);
        // Notes are left out because none were entered, and the guest count of 3 is not part of
        // the request.
        QCOMPARE(rig.server.requestsTo("POST", sendPath).constLast().jsonBody(),
                 (QJsonObject{{"items", QJsonArray{itemJson(100, 3), itemJson(101, 1)}},
                              {"type", "dine_in"},
                              {"table_id", 2}}));
        QCOMPARE(rig.printJobs.kots.size(), 1);
        QCOMPARE(rig.printJobs.kots.first().orderId, 500);
        QCOMPARE(rig.printJobs.kots.first().orderNumber, QStringLiteral("A-500"));
        QCOMPARE(rig.printJobs.kots.first().source, QStringLiteral("captain"));
        QVERIFY(controller.wasSentFromHere(500)); // no "New order" banner for its own sender
        QVERIFY(!controller.isSelfPlacedOrder(500)); // another waiter's later round still prints here
        // A successful send empties the ticket, guests included, and leaves the controller ready
        // for the next table.
        QVERIFY(controller.cart().isEmpty());
        QCOMPARE(controller.guestCount(), std::nullopt);
        QVERIFY(!controller.busy());
        posWait(controller.refreshWaiterFloor(true));
        QCOMPARE(controller.activeOrderForTable(2).value_or(QJsonObject()).value("id").toInteger(), 500);

        // Adding to the table's order: what the kitchen has is not sent again.
        posWait(controller.beginWaiterAppendSession(2, std::nullopt, 500, 4));
        QCOMPARE(rig.server.requestsTo("GET", orderPath(500, "")).constLast().queryValue("purpose"),
                 QStringLiteral("append"));
        QVERIFY(controller.hasWaiterSentItems());
        // Counts quantities and not lines: 3 + 1 = 4.
        QCOMPARE(controller.waiterSentItemCount(), 4);
        QCOMPARE(controller.openOrderId(), 500);
        QCOMPARE(controller.ticketLabel(), QStringLiteral("Token 12"));
        QCOMPARE(controller.orderNotes(), QStringLiteral("window seat"));
        QCOMPARE(controller.guestCount(), 4);
        controller.addToCart(line(102, 2));
        posWait(controller.sendWaiterKot());
        // The total for sendPath stays at 1 because a further round goes to the order's own path.
        // That request holds just the 2 new items, together with the trimmed notes read from the
        // order.
        QCOMPARE(rig.requestsTo("POST", sendPath), 1);
        QCOMPARE(rig.server.requestsTo("POST", orderPath(500, "/send-to-kitchen")).constLast().jsonBody(),
                 (QJsonObject{{"items", QJsonArray{itemJson(102, 2)}},
                              {"type", "dine_in"},
                              {"table_id", 2},
                              {"notes", "window seat"}}));
        QVERIFY(!controller.hasWaiterSentItems());
        // The reply names no round: the added lines are still a round of
        // their own, never the first one's ticket again.
        QCOMPARE(rig.printJobs.kots.size(), 2);
        QCOMPARE(rig.printJobs.kots.first().kotRound, 1);
        QCOMPARE(rig.printJobs.kots.last().kotRound, 2);
        posWait(controller.refreshWaiterFloor(true));

        // Without a kitchen ticket id the body is empty, which covers the whole order; the result
        // is the server's own count.
        QCOMPARE(posWait(controller.markWaiterServed(std::nullopt, 500)), 3);
        QCOMPARE(rig.server.requestsTo("POST", orderPath(500, "/mark-served")).constLast().jsonBody(), QJsonObject());
        QCOMPARE(controller.activeOrderForTable(2).value_or(QJsonObject()).value("status").toString(),
                 QStringLiteral("served"));

        posWait(controller.requestBillForTable(2, "full"));
        QCOMPARE(rig.server.requestsTo("POST", orderPath(500, "/request-bill")).constLast().jsonBody(),
                 (QJsonObject{{"mode", "full"}}));
        QCOMPARE(controller.billRequestedTableIds(), QList<qint64>{2});
        QCOMPARE(controller.waiterAlerts().first().title, QStringLiteral("Bill requested"));
        QCOMPARE(controller.waiterAlerts().first().body, QStringLiteral("Patio 2 is waiting for checkout"));
        // The server's own flag, seen by the next refresh, does not alert twice.
        posWait(controller.refreshWaiterFloor(true));
        QCOMPARE(controller.waiterAlerts().size(), 1);

        // Freeing the table ends the walk: the server is told once, and the request leaves both
        // the memory and the store.
        posWait(controller.updateWaiterTableStatus("available", 2));
        QCOMPARE(rig.requestsTo("POST", orderPath(500, "/clear-bill-request")), 1);
        QVERIFY(controller.billRequestedTableIds().isEmpty());
        QVERIFY(storedBillRequests().isEmpty());
    }

    void kotSendRefusals_data()
    {
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("error");

        QTest::newRow("empty cart") << false << true << "Cart is empty.";
        QTest::newRow("offline") << true << false << kotOfflineText;
        QTest::newRow("server refuses") << true << true << "Kitchen is closed";
    }

    void kotSendRefusals()
    {
        QFETCH(bool, withLines);
        QFETCH(bool, online);
        QFETCH(QString, error);

        Rig rig;
        FakeFloor floor;
        // Set for all rows, yet only the last one shows the server's message. An empty cart and a
        // missing connection are caught before a request is sent.
        floor.refuseSends = true;
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;
        controller.startWaiterTableSession(2);
        if (withLines)
            controller.addToCart(line(100, 2));
        if (!online)
            rig.goOffline();

        QCOMPARE(posWait(errorOf(controller.sendWaiterKot())), error);
        // A refused send keeps the lines and the table, so the waiter can try again without
        // entering the ticket anew.
        QCOMPARE(controller.cart().size(), withLines ? 1 : 0);
        QCOMPARE(controller.tableId(), 2);
        QVERIFY(!controller.busy());
        QVERIFY(rig.printJobs.kots.isEmpty());
    }

    void secondKotSendWhileTheFirstRunsIsRefused()
    {
        Rig rig;
        FakeFloor floor;
        floor.sendDelayMs = 150;
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;
        controller.startWaiterTableSession(2);
        controller.addToCart(line(100, 1));

        // The task runs up to its first wait as soon as it is created, so busy is already set when
        // the second send is tried.
        QCoro::Task<PlacedPosOrder> first = controller.sendWaiterKot();
        QVERIFY(controller.busy());
        // Any error text will do here. What matters is that the second call is refused at once and
        // the first still ends with order 500, one request and one kitchen ticket.
        QVERIFY(!posWait(errorOf(controller.sendWaiterKot())).isEmpty());
        QCOMPARE(posWait(std::move(first)).id, 500);
        QCOMPARE(rig.requestsTo("POST", sendPath), 1);
        QCOMPARE(rig.printJobs.kots.size(), 1);
        QVERIFY(!controller.busy());
    }

    void reopeningALocalTicketKeepsUnsentLinesUnsent_data()
    {
        QTest::addColumn<int>("kitchenSentCount"); // -1: the ticket does not say
        QTest::addColumn<bool>("serverTakesIt");
        QTest::addColumn<QJsonArray>("sentItems");

        // The count says how many lines from the top of the ticket the kitchen already has.
        // Unknown leaves all three to send, 2 leaves the third, and 9 is more than there are, so
        // nothing is left.
        QTest::newRow("count unknown: nothing was sent")
            << -1 << true << QJsonArray{itemJson(1, 1), itemJson(2, 2), itemJson(3, 3)};
        QTest::newRow("two lines sent") << 2 << true << QJsonArray{itemJson(3, 3)};
        QTest::newRow("server refuses: the ticket stays") << 2 << false << QJsonArray{itemJson(3, 3)};
        QTest::newRow("count beyond the lines") << 9 << true << QJsonArray();
    }

    void reopeningALocalTicketKeepsUnsentLinesUnsent()
    {
        QFETCH(int, kitchenSentCount);
        QFETCH(bool, serverTakesIt);
        QFETCH(QJsonArray, sentItems);

        Rig rig;
        FakeFloor floor;
        floor.refuseSends = !serverTakesIt;
        floor.serve(rig.server);
        LocalHeldOrderExtras extras;
        extras.tableId = 2;
        if (kitchenSentCount >= 0)
            extras.kitchenSentCount = kitchenSentCount;
        const LocalHeldOrder held =
            posWait(LocalHeldOrderStore::create(9, {line(1, 1), line(2, 2), line(3, 3)}, "dine_in", extras));
        startWaiter(rig);
        PosController &controller = *rig.controller;

        // Only the uuid is given; table 2 comes from the ticket itself and the 5 guests from the
        // call.
        posWait(controller.beginWaiterAppendSession(std::nullopt, held.localUuid, std::nullopt, 5));
        // Clamping gives 0 for -1, 2 for 2 and 3 for 9, so the cart is left with 3, 1 or 0 lines.
        const int sentLines = int(std::clamp(kitchenSentCount, 0, 3));
        QCOMPARE(controller.waiterSentLines().size(), sentLines);
        QCOMPARE(controller.cart().size(), 3 - sentLines);
        QCOMPARE(controller.localHeldUuid(), held.localUuid);
        QCOMPARE(controller.ticketLabel(), held.localOrderNumber);
        QCOMPARE(controller.tableId(), 2);
        QCOMPARE(controller.guestCount(), 5);
        // With the cart empty there is nothing to send, so this row ends here.
        if (sentItems.isEmpty())
            return;

        const QString error = posWait(errorOf(controller.sendWaiterKot()));
        QCOMPARE(error.isEmpty(), serverTakesIt);
        // A local ticket has no server order yet, so it goes to the route for new orders, carrying
        // the unsent lines only.
        QCOMPARE(rig.server.requestsTo("POST", sendPath).constLast().jsonBody().value("items").toArray(), sentItems);
        const std::optional<LocalHeldOrder> left = posWait(LocalHeldOrderStore::get(held.localUuid));
        // The local copy is deleted only once the server has the ticket; after a refusal it is the
        // one record left and has to stay.
        QCOMPARE(left.has_value(), !serverTakesIt);
    }

    // Reopening a table keeps the lines never sent for it, its own order
    // included; the guests given at "Open table" outlive the app.
    void unsentLinesAndGuestsStayWithTheTable()
    {
        Rig rig;
        FakeFloor floor;
        floor.tables = {table(2, "Patio 2", "occupied"), table(3, "Patio 3", "occupied")};
        floor.orders = {order(11, 2, "confirmed")};
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;

        controller.startWaiterTableSession(2, 5);
        controller.addToCart(line(100, 2));
        // Opening the same table again must not empty the cart as a change of table does.
        controller.startWaiterTableSession(2, controller.waiterGuestsFor(2));
        QCOMPARE(controller.cart().size(), 1);
        QCOMPARE(controller.guestCount(), 5);

        // The table's server order takes them as its next round, and keeps them on a second visit.
        posWait(controller.beginWaiterAppendSession(2, std::nullopt, 11, controller.waiterGuestsFor(2)));
        QCOMPARE(controller.cart().size(), 1);
        QCOMPARE(controller.openOrderId(), 11);
        QCOMPARE(controller.guestCount(), 5);
        controller.addToCart(line(101, 1));
        // The cart goes from one line to two, through the line just added. Reopening must neither
        // drop the carried lines nor add them twice.
        posWait(controller.beginWaiterAppendSession(2, std::nullopt, 11, controller.waiterGuestsFor(2)));
        QCOMPARE(controller.cart().size(), 2);
        QVERIFY(controller.hasUnsentLinesFor(2, 11));
        QVERIFY(!controller.hasUnsentLinesFor(3, std::nullopt));
        // Opening a different table does empty the cart, so callers need to ask hasUnsentLinesFor
        // before they do this.
        controller.startWaiterTableSession(3, 4); // another table: the screens ask before this
        QVERIFY(controller.cart().isEmpty());

        startWaiter(rig); // a new controller, as after a restart
        // Read through rig.controller because the earlier reference belongs to the controller that
        // was replaced. Both counts were stored when the tables were opened.
        QCOMPARE(rig.controller->waiterGuestsFor(2), 5);
        QCOMPARE(rig.controller->waiterGuestsFor(3), 4);
        // Without a stored count the answer is 2 guests, which is also what table 3 falls back to
        // once it is freed.
        QCOMPARE(rig.controller->waiterGuestsFor(99), 2); // never seated
        posWait(rig.controller->updateWaiterTableStatus("available", 3));
        QCOMPARE(rig.controller->waiterGuestsFor(3), 2);
    }

    void aGuestCountStaysWithItsPartyOnly_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("tableStatus");
        QTest::addColumn<QString>("elsewhere"); // what another device did to the party's order
        QTest::addColumn<int>("guests");
        // A result of 5 means the party's count was kept; 2 is the default and means it was
        // forgotten.
        QTest::newRow("order open, table taken") << true << "occupied" << "" << 5;
        QTest::newRow("nothing sent yet, table taken") << false << "occupied" << "" << 5;
        QTest::newRow("table freed by another device") << true << "available" << "" << 2;
        QTest::newRow("table being cleaned") << false << "cleaning" << "" << 2;
        // The table still reads as occupied, so the payment on the order has to be what ends the
        // party's stay.
        QTest::newRow("order paid, table left taken") << true << "occupied" << "paid" << 2;
        QTest::newRow("order closed, next party ordering") << true << "occupied" << "next party" << 2;
    }

    // The count given at "Open table" outlives a restart while its party holds
    // the table, and never reaches the next party: it goes when anyone frees
    // the table or the party's order closes, whoever closes it.
    void aGuestCountStaysWithItsPartyOnly()
    {
        QFETCH(bool, sent);
        QFETCH(QString, tableStatus);
        QFETCH(QString, elsewhere);
        QFETCH(int, guests);

        Rig rig;
        FakeFloor floor;
        floor.tables = {table(2, "Patio 2", "occupied")};
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;
        controller.startWaiterTableSession(2, 5);
        // The floor starts without orders, so the ticket sent here becomes its first row, with id
        // 500, and the changes below can find it there.
        if (sent) {
            controller.addToCart(line(100, 1));
            const PlacedPosOrder placed = posWait(controller.sendWaiterKot());
            QCOMPARE(placed.id, 500);
        }
        // Lets the first controller see the party's order on the floor while the count still
        // holds, before anything changes elsewhere.
        posWait(controller.refreshWaiterFloor());
        QCOMPARE(controller.waiterGuestsFor(2), 5);

        // These changes are made on the server alone, as another device would make them. The first
        // controller never refreshes again, so the new one has to notice them in its first
        // refresh.
        floor.tables = {table(2, "Patio 2", tableStatus)};
        if (elsewhere == u"paid") {
            floor.orders[0].insert("payment_status", "paid");
        } else if (elsewhere == u"next party") {
            floor.orders[0].insert("status", "delivered");
            // The next party's order 600 is open on the same table. Looking only for an open order
            // there would wrongly hand it the 5 guests of the party before.
            floor.orders.append(order(600, 2, "confirmed", false, "2024-05-01 12:00:00"));
        }
        startWaiter(rig); // a new controller, as after a restart
        QCOMPARE(rig.controller->waiterGuestsFor(2), guests);
    }

    void appendSessionWithoutAnOrder()
    {
        Rig rig;
        FakeFloor floor;
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;

        // With no table, ticket or order there is nothing to open, and a uuid not in the store is
        // refused with a message of its own.
        QCOMPARE(posWait(errorOf(controller.beginWaiterAppendSession(std::nullopt, std::nullopt, std::nullopt))),
                 QStringLiteral("Order number is missing."));
        QCOMPARE(posWait(errorOf(controller.beginWaiterAppendSession(std::nullopt, QStringLiteral("gone"),
                                                                     std::nullopt))),
                 QStringLiteral("That held ticket is no longer on this device."));

        // A table alone is enough: the call then opens a fresh ticket for it, without an order id.
        posWait(controller.beginWaiterAppendSession(6, std::nullopt, std::nullopt, 4));
        QCOMPARE(controller.tableId(), 6);
        QCOMPARE(controller.guestCount(), 4);
        QCOMPARE(controller.openOrderId(), std::nullopt);
    }

    void appendSessionReadsTheServerOrder_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<QString>("customerName"); // empty: none
        QTest::addColumn<qint64>("customerId"); // 0: none
        QTest::addColumn<qint64>("tableId");
        QTest::addColumn<QString>("ticketLabel");

        // Table 5 in the form wins over table 3 in the call, the name is trimmed, and the customer
        // id "12" reads as 12.
        QTest::newRow("the form fills the ticket; the token names it")
            << QJsonObject{{"order", QJsonObject{{"id", 40}, {"order_number", "A-40"}, {"token", 7}}},
                           {"form", QJsonObject{{"type", "takeaway"}, {"customer_name", "  Ana "},
                                                {"customer_id", "12"}, {"table_id", 5}}}}
            << "takeaway" << "Ana" << qint64(12) << qint64(5) << "Token 7";
        // Blank fields count as missing: the type becomes dine_in, the table is the 3 from the
        // call, and no customer is set.
        QTest::newRow("empty form fields fall back; the number names it")
            << QJsonObject{{"order", QJsonObject{{"id", 40}, {"order_number", "A-40"}}},
                           {"form", QJsonObject{{"type", ""}, {"customer_name", "  "}, {"customer_id", ""},
                                                {"table_id", ""}, {"notes", " "}}}}
            << "dine_in" << "" << qint64(0) << qint64(3) << "Token A-40";
        // The order is a string and not an object, so the label is built from the id that was
        // asked for, as #40.
        QTest::newRow("no order, no form, a table id that does not read")
            << QJsonObject{{"order", "gone"}, {"form", QJsonObject{{"table_id", "x"}}}}
            << "dine_in" << "" << qint64(0) << qint64(3) << "Token #40";
    }

    void appendSessionReadsTheServerOrder()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, orderType);
        QFETCH(QString, customerName);
        QFETCH(qint64, customerId);
        QFETCH(qint64, tableId);
        QFETCH(QString, ticketLabel);

        Rig rig;
        FakeFloor floor;
        floor.serve(rig.server);
        // An exact path, so this reply is used in place of the floor's general answer for orders.
        rig.server.setReply("GET", orderPath(40, ""), FakeReply::json(200, reply));
        startWaiter(rig);
        PosController &controller = *rig.controller;
        // Leaves another table and another customer on the ticket first. The rows that expect no
        // customer then show that reopening an order clears them and does not just leave them
        // alone.
        controller.startWaiterTableSession(9);
        controller.setCustomer(77, QStringLiteral("Walk-in"));

        posWait(controller.beginWaiterAppendSession(3, std::nullopt, 40, 6));
        QCOMPARE(controller.orderType(), orderType);
        QCOMPARE(controller.customerName().value_or(QString()), customerName);
        QCOMPARE(controller.customerId().value_or(0), customerId);
        QCOMPARE(controller.tableId(), tableId);
        // Holds for all three rows: the notes are either missing or only a blank, and neither may
        // end up as an empty note.
        QCOMPARE(controller.orderNotes(), std::nullopt);
        QCOMPARE(controller.ticketLabel(), ticketLabel);
        QCOMPARE(controller.openOrderId(), 40);
        QCOMPARE(controller.localHeldUuid(), std::nullopt);
        QCOMPARE(controller.guestCount(), 6);
        QVERIFY(!controller.hasWaiterSentItems());
    }

    void markServed_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("marked");

        // The count arrives as the string "2" and has to be read as a number. The next row has no
        // count, which gives 0 and not an error.
        QTest::newRow("counted, order replaced")
            << QJsonObject{{"marked", "2"}, {"order", order(11, 2, "served")}} << true << "" << qint64(2);
        QTest::newRow("no count") << QJsonObject{} << true << "" << qint64(0);
        QTest::newRow("offline") << QJsonObject{} << false << "Connect to the server to mark food served."
                                 << qint64(0);
    }

    void markServed()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, online);
        QFETCH(QString, error);
        QFETCH(qint64, marked);

        Rig rig;
        FakeFloor floor;
        floor.orders = {order(11, 2, "ready")};
        floor.serve(rig.server);
        startWaiter(rig);
        PosController &controller = *rig.controller;
        rig.server.setReply("POST", orderPath(11, "/mark-served"), FakeReply::json(200, reply));
        // The refresh that follows must not hide what the reply did.
        rig.server.setReply("GET", floorPath, FakeReply::unanswered());
        if (!online)
            rig.goOffline();

        if (!error.isEmpty()) {
            QCOMPARE(posWait(errorOf(controller.markWaiterServed(7, 11))), error);
            QCOMPARE(rig.requestsTo("POST", orderPath(11, "/mark-served")), 0);
            return;
        }
        QCOMPARE(posWait(controller.markWaiterServed(7, 11)), marked);
        // A kitchen ticket id limits the request to that round, so it has to appear in the body.
        QCOMPARE(rig.server.requestsTo("POST", orderPath(11, "/mark-served")).constLast().jsonBody(),
                 (QJsonObject{{"kitchen_ticket_id", 7}}));
        // An order in the reply replaces the row at once. Without one the row stays "ready", and
        // no status is guessed.
        QCOMPARE(controller.floorOrders().first().value("status").toString(),
                 reply.contains("order") ? QStringLiteral("served") : QStringLiteral("ready"));
    }

    void pollingStopsAndTheFloorIsEmptiedOnSignOut()
    {
        Rig rig;
        FakeFloor floor;
        floor.tables = {table(2, "Patio 2", "occupied")};
        floor.orders = {order(11, 2, "ready", true)};
        floor.serve(rig.server);
        LocalHeldOrderExtras extras;
        extras.tableId = 2;
        posWait(LocalHeldOrderStore::create(9, {line(1, 1)}, "dine_in", extras));
        PosControllerTimings timings = quietTimings();
        timings.waiterPoll = 20ms;
        startWaiter(rig, timings);
        PosController &controller = *rig.controller;
        const int before = rig.requestsTo("GET", floorPath);
        // Two more rounds prove that the timer is running, without which the silence after
        // sign-out would show nothing. Timer rounds are also not shown as loading.
        QTRY_VERIFY(rig.requestsTo("GET", floorPath) >= before + 2);
        QVERIFY(!controller.isLoadingFloor());

        QVERIFY(!controller.heldOrders().isEmpty());
        // Signing out has to stop the timer and empty what the floor getters give, so the next
        // user does not see the last one's tables.
        posWait(controller.logout());
        QVERIFY(controller.waiterTables().isEmpty());
        QVERIFY(controller.tableAreas().isEmpty());
        QVERIFY(controller.tablesWithoutArea().isEmpty());
        QVERIFY(controller.heldOrders().isEmpty());
        QVERIFY(controller.floorOrders().isEmpty());
        QVERIFY(controller.billRequestedTableIds().isEmpty());
        QCOMPARE(controller.tablesPayload(), std::nullopt);
        QCOMPARE(controller.floorUpdatedAt(), std::nullopt);
        QCOMPARE(storedBillRequests(), QList<qint64>{2}); // the stored set stays
        const int afterSignOut = rig.requestsTo("GET", floorPath);
        // Six times the 20 ms poll, so a timer still running would be seen in the count.
        QTest::qWait(120); // nothing more may be polled: only time passes
        QCOMPARE(rig.requestsTo("GET", floorPath), afterSignOut);
    }
};

// Runs on a QCoreApplication, without a display. The include below it compiles the moc output that
// the class in this .cpp file needs.
QTEST_GUILESS_MAIN(TestPosControllerFloor)
#include "tst_pos_controller_floor.moc"
