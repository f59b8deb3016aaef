/*
 * Drives a kitchen controller against an in-process fake server and checks the requests it sends,
 * the board it shows, and the chimes, print jobs and preferences it leaves behind. Each test fills
 * the server's board by status, starts a controller with a token provider and a session, then
 * changes the server, the injected clock or the connection and waits for the result. Time has two
 * sources: polls and retries run on real timers, while ticket ages and the daily flush follow a
 * clock the test moves by hand. The server, the preferences and the counters are renewed before
 * each test, so a test must set up its board before it starts a controller, because the first
 * board is taken as already seen.
 */
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "providers/kitchen_controller.h"
#include "services/pos_storage.h"
#include "support/held_port.h"
#include "support/fake_kitchen_routes.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/recording_printing.h"
#include "utils/kitchen_board.h"

using namespace std::chrono_literals;

namespace {

const QByteArray tokenPath = "/api/v1/auth/scoped-token";
const QByteArray bootstrapPath = "/api/v1/kitchen/bootstrap";
const QByteArray ordersPath = "/api/v1/kitchen/orders";

// Creation time of the tickets built below. Tests start their clock an hour later, and the flush
// test moves around this date, so a change here shifts the expected results there.
const QDateTime t0(QDate(2026, 7, 1), QTime(12, 0));

// Builds one order as the server lists it. The three ids differ on purpose of telling them apart:
// ticket 3 gives order id 30 and item id 300, so a request path or print job shows which id the
// controller used. There is a single line item, so marking it ready completes the whole ticket.
QJsonObject ticketJson(qint64 ticketId, const QString &status, const QString &number, qint64 priority = 0,
                       const QString &source = QStringLiteral("online"))
{
    return QJsonObject{{"id", ticketId * 10},
                       {"kitchen_ticket_id", ticketId},
                       {"status", status},
                       {"order_number", number},
                       {"kitchen_priority", priority},
                       {"source", source},
                       {"created_at", t0.toString(Qt::ISODate)},
                       {"order_items", QJsonArray{QJsonObject{{"id", ticketId * 100}, {"menu_item_name", "Dosa"}}}}};
}

// The kitchen side of the server, with a token counted per issue.
struct KitchenServer
{
    // Handlers installed here capture this object's address, so it is kept behind a pointer and
    // never moved once built.
    FakePosServer http;
    std::shared_ptr<FakeKitchenRoutes> routes;
    // Numbers the tokens as kitchen-1, kitchen-2 and so on, which lets a test read from an
    // Authorization header which sign-in a request belongs to.
    int tokensIssued = 0;

    KitchenServer()
    {
        http.listen();
        routes = FakeKitchenRoutes::install(http);
        http.setHandler("POST", tokenPath, [this](const RecordedRequest &) {
            ++tokensIssued;
            return FakeReply::json(200, QJsonObject{{"token", QStringLiteral("kitchen-%1").arg(tokensIssued)}});
        });
    }

    void put(const QString &status, const QList<QJsonObject> &tickets) { routes->put(status, tickets); }
    const QJsonObject &byStatus() const { return routes->byStatus; }

    // Picks the status changes out of the recorded requests. Priority bumps are POST requests and
    // are not counted here, which the lane test relies on when it compares counts.
    QList<RecordedRequest> patches() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : http.requests()) {
            if (request.method == "PATCH")
                out << request;
        }
        return out;
    }

    // The session carries the staff token, not the kitchen one. The server's address is copied
    // from its current URL, so a server that is closed and reopened must listen on the same port
    // to be reached again.
    PosSession session(qint64 branchId = 9) const
    {
        PosSession s;
        s.serverUrl = http.url();
        s.token = QStringLiteral("staff-token");
        s.restaurantId = 1;
        s.branchId = branchId;
        return s;
    }
};

// Reduces a lane to its ticket ids in board order, so one comparison checks both which tickets are
// there and how they are sorted.
QList<qint64> ticketIds(const QList<KitchenBoardOrder> &orders)
{
    QList<qint64> ids;
    for (const KitchenBoardOrder &order : orders)
        ids << order.kitchenTicketId;
    return ids;
}

} // namespace

// Each private slot except init is a test of its own. The API client and the print recorder live
// as long as this object and are shared by the tests, so whatever they keep between tests has to
// be reset in init.
class TestKitchenController : public QObject
{
    Q_OBJECT

private:
    PreferenceSandbox sandbox;
    std::unique_ptr<KitchenServer> server;
    PosApi api;
    RecordingPrintJobCoordinator printJobs;
    // What the controller sees as the current time. It stands still until a test moves it, so ages
    // can be checked to the second.
    QDateTime clock;
    int chimes = 0;

    // Hooks the controller to the test clock and the chime counter. With the default of one hour
    // neither the poll nor the delivery check fires during a test, so board requests come from
    // explicit calls; tests that need polling pass 50 ms.
    KitchenControllerTimings timings(std::chrono::milliseconds poll = 1h)
    {
        KitchenControllerTimings t;
        t.poll = poll;
        t.autoDeliverCheck = 1h;
        t.now = [this] { return clock; };
        t.chime = [this] { ++chimes; };
        return t;
    }

    // Returns a function that trades the staff session for a kitchen token. The session is copied
    // when the provider is made and is the branch 9 one, even where a test starts the controller
    // for another branch. The coroutine reads its captures from the closure, so the closure must
    // stay alive until the task has finished.
    KitchenTokenProvider provider()
    {
        PosApi *client = &api;
        const PosSession session = server->session();
        return [client, session]() -> QCoro::Task<QString> {
            QCoro::Task<QString> issued = client->issueScopedToken(session, QStringLiteral("kitchen"));
            const QString token = co_await std::move(issued);
            co_return token;
        };
    }

    // A controller started for the server's branch 9.
    std::unique_ptr<KitchenController> started(std::chrono::milliseconds poll = 1h)
    {
        // The start is waited for, so on return the first board has been handled and later tickets
        // count as new.
        auto kitchen = std::make_unique<KitchenController>(&api, &printJobs, nullptr, timings(poll));
        posWait(kitchen->ensureRunning(provider(), server->session()));
        return kitchen;
    }

private slots:
    // Runs before each test. The preferences must be fresh because the station filter, the flush
    // time and the ready clocks are stored there, and leftovers would change what the next
    // controller does.
    void init()
    {
        QVERIFY(sandbox.renew());
        PosApi::resetProcessStateForTesting();
        // A new server starts with no recorded requests and with its token count at zero, which
        // the exact counts in the tests depend on.
        server = std::make_unique<KitchenServer>();
        printJobs.kots.clear();
        // One hour after the tickets were created: 13:00 on the same day, past the morning flush,
        // so tickets from 12:00 stay on the board.
        clock = t0.addSecs(3600);
        chimes = 0;
    }

    void startSignsInLoadsTheBootstrapAndTakesTheFirstBoardAsSeen()
    {
        server->put("pending", {ticketJson(1, "pending", "A-1")});
        server->put("ready", {ticketJson(2, "ready", "A-2")});
        auto kitchen = started();

        QVERIFY(kitchen->isRunning());
        QVERIFY(!kitchen->loading());
        QVERIFY(!kitchen->error());
        // The sign-in for the kitchen token uses the staff token; the board request after it must
        // carry the token that sign-in returned.
        const RecordedRequest token = server->http.requestsTo("POST", tokenPath).value(0);
        QCOMPARE(token.jsonBody().value("token_ability").toString(), QStringLiteral("kitchen"));
        QCOMPARE(token.header("Authorization"), QByteArray("Bearer staff-token"));
        const RecordedRequest board = server->http.requestsTo("GET", ordersPath).value(0);
        QCOMPARE(board.header("Authorization"), QByteArray("Bearer kitchen-1"));
        QCOMPARE(board.header("X-Branch-Id"), QByteArray("9"));
        // With no station chosen the parameter is left out altogether rather than sent empty.
        QVERIFY(!board.query.hasQueryItem("kitchen"));

        // The key order is the order of the lanes on screen, not alphabetical. Tickets the server
        // calls pending appear under the lane key new.
        QCOMPARE(kitchen->lanes().keys(), (QStringList{"new", "confirmed", "preparing", "ready"}));
        QCOMPARE(ticketIds(kitchen->lanes().value("new")), (QList<qint64>{1}));
        QCOMPARE(kitchen->totalActive(), 2);
        // The refresh time comes from the injected clock, so it can be compared exactly.
        QCOMPARE(kitchen->lastRefreshedAt(), std::optional<QDateTime>(clock));
        QCOMPARE(chimes, 0);
        QVERIFY(printJobs.kots.isEmpty());

        // The same sign-in again only restarts the timers.
        posWait(kitchen->ensureRunning(provider(), server->session()));
        QCOMPARE(server->tokensIssued, 1);
        QCOMPARE(server->http.requestsTo("GET", bootstrapPath).size(), 1);
    }

    void callersDuringAStartJoinIt()
    {
        KitchenController kitchen(&api, &printJobs, nullptr, timings());
        // A QCoro task starts running when it is called, so the first start is already under way
        // when the second call is made. Both tasks are kept and waited for.
        QCoro::Task<void> first = kitchen.ensureRunning(provider(), server->session());
        QCoro::Task<void> second = kitchen.ensureRunning(provider(), server->session());
        posWait(std::move(second));
        QVERIFY(kitchen.isRunning()); // the second caller waited for the first start
        posWait(std::move(first));
        QCOMPARE(server->tokensIssued, 1);
        QCOMPARE(server->http.requestsTo("GET", bootstrapPath).size(), 1);
    }

    void aTicketOnALaterPollChimesAndQueuesItsKitchenTicketOnce()
    {
        server->put("pending", {ticketJson(1, "pending", "A-1")});
        auto kitchen = started(50ms);

        server->put("confirmed", {ticketJson(3, "confirmed", "A-3")});
        server->put("ready", {ticketJson(4, "ready", "A-4")}); // ready at once: never new
        // Ticket 3 arriving on the board shows that a poll has delivered the changed lists,
        // without assuming how many polls that took.
        QTRY_COMPARE(ticketIds(kitchen->lanes().value("confirmed")), (QList<qint64>{3}));
        const int polls = server->http.requestsTo("GET", ordersPath).size();
        // Two more board requests repeat the same tickets, which is what would expose a second
        // chime or a second print job for ticket 3.
        QTRY_VERIFY(server->http.requestsTo("GET", ordersPath).size() >= polls + 2);

        QCOMPARE(chimes, 1);
        QCOMPARE(printJobs.kots.size(), 1);
        const RecordedKot kot = printJobs.kots.first();
        // The print job is filed under the order id, 3 * 10 = 30, not under the kitchen ticket id
        // 3.
        QCOMPARE(kot.orderId, qint64(30));
        QCOMPARE(kot.orderNumber, QStringLiteral("A-3"));
        QCOMPARE(kot.source, QStringLiteral("online"));
        QCOMPARE(kot.order->value("status").toString(), QStringLiteral("confirmed"));
        QCOMPARE(kot.order->value("id").toInteger(), qint64(30));
    }

    void laneActionsGoToTheServerAndTheBoardChangesAtOnce()
    {
        server->put("pending", {ticketJson(1, "pending", "A-1")});
        server->put("preparing", {ticketJson(2, "preparing", "A-2")});
        auto kitchen = started();
        const KitchenBoardOrder pending = kitchen->board().pending.first();
        const KitchenLane newLane = kitchen->laneTable().first();

        // The task is not waited for yet. The new lane's alternative step skips confirmed and goes
        // straight to preparing, and the card has to move before control returns to the event
        // loop.
        QCoro::Task<void> advancing = kitchen->advanceOrder(pending, *newLane.altNextStatus, newLane);
        QCOMPARE(ticketIds(kitchen->board().preparing), (QList<qint64>{1, 2})); // before the server answers
        posWait(std::move(advancing));
        QList<RecordedRequest> patches = server->patches();
        QCOMPARE(patches.size(), 1);
        // Moving a card addresses the kitchen ticket id, here 1. The item call further down uses
        // the item id 100 and the priority call the order id 20, so mixing up the ids fails one of
        // these path checks.
        QCOMPARE(patches.first().path, QByteArray("/api/v1/kitchen/tickets/1/status"));
        QCOMPARE(patches.first().jsonBody(), (QJsonObject{{"status", "preparing"}}));
        QCOMPARE(patches.first().header("Authorization"), QByteArray("Bearer kitchen-1"));

        // Ticket 1 was placed ahead of ticket 2, so the first card in preparing is the one just
        // moved. It is read again from the board because the earlier copy still describes it as
        // pending.
        const KitchenBoardOrder cooking = kitchen->board().preparing.first();
        posWait(kitchen->toggleItemReady(cooking, cooking.items.first()));
        patches = server->patches();
        QCOMPARE(patches.size(), 2);
        QCOMPARE(patches.last().path, QByteArray("/api/v1/kitchen/items/100/status"));
        QCOMPARE(patches.last().jsonBody(), (QJsonObject{{"status", "ready"}}));
        QCOMPARE(ticketIds(kitchen->board().ready), (QList<qint64>{1})); // its only line is ready

        const KitchenBoardOrder second = kitchen->board().preparing.first();
        // Ticket 1 has left for the ready lane, so ticket 2 is now first in preparing.
        posWait(kitchen->bumpPriority(second));
        QCOMPARE(server->http.requestsTo("POST", "/api/v1/kitchen/orders/20/priority").size(), 1);
        QCOMPARE(kitchen->board().preparing.first().kitchenPriority, qint64(1)); // the refreshed card
    }

    void aFailedUpdateIsRepairedBySilentRefresh()
    {
        server->put("pending", {ticketJson(1, "pending", "A-1")});
        auto kitchen = started();
        // The server answers but refuses. This differs from being unreachable: the controller can
        // fetch the true board again instead of having to put the card back from its own memory.
        server->http.setReply("PATCH", "/api/v1/kitchen/tickets/1/status",
                              FakeReply::json(500, QJsonObject{{"message", "Nope"}}));
        const int before = server->http.requestsTo("GET", ordersPath).size();

        posWait(kitchen->advanceOrder(kitchen->board().pending.first(), "confirmed", kitchen->laneTable().first()));
        // Exactly one extra board request: the repair is a single refresh and not a series of
        // retries.
        QCOMPARE(server->http.requestsTo("GET", ordersPath).size(), before + 1);
        QCOMPARE(ticketIds(kitchen->board().pending), (QList<qint64>{1})); // the server's state is back
        QVERIFY(!kitchen->error());
    }

    void theBoardIsLiveOnlyWhileItsRequestsAreAnswered()
    {
        auto kitchen = started(50ms);
        QVERIFY(kitchen->isLive());

        // Silent polls that fail show no error, yet the board is no longer live.
        server->http.setReply("GET", ordersPath, FakeReply::json(503, QJsonObject{{"message", "Down"}}));
        // Waits on the live flag because the first failing poll comes at some point after the
        // reply was changed.
        QTRY_VERIFY(!kitchen->isLive());
        QVERIFY(!kitchen->error());
        QVERIFY(kitchen->isRunning());

        // Installing the routes again replaces the failing reply and brings a new, empty board, so
        // the recovery does not depend on which tickets are listed.
        server->routes = FakeKitchenRoutes::install(server->http);
        QTRY_VERIFY(kitchen->isLive());
        kitchen->stop();
        QVERIFY(!kitchen->isLive());
    }

    // A restarted server has forgotten the kitchen token it gave out: the
    // board is live again with what arrived meanwhile, without a restart of
    // the app, after the one poll that was refused.
    void theBoardComesBackAfterAnOutage()
    {
        // The tokens the server currently honours. It is shared by both handlers and the test
        // body, so emptying it makes the server reject the tokens it issued before.
        auto accepted = std::make_shared<QSet<QByteArray>>();
        server->http.setHandler("POST", tokenPath, [this, accepted](const RecordedRequest &) {
            const QString token = QStringLiteral("kitchen-%1").arg(++server->tokensIssued);
            accepted->insert("Bearer " + token.toUtf8());
            return FakeReply::json(200, QJsonObject{{"token", token}});
        });
        server->http.setHandler("GET", ordersPath, [this, accepted](const RecordedRequest &request) {
            // The refusal depends on the token in each request, so the controller gets a board
            // again only by signing in anew; repeating the old token keeps failing.
            if (!accepted->contains(request.header("Authorization")))
                return FakeReply::json(401, QJsonObject{{"message", "Unauthenticated."}});
            return FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"orders_by_status", server->byStatus()},
                                                                         {"selected_kitchen_id", QJsonValue()}}}});
        });
        server->put("pending", {ticketJson(1, "pending", "A-1")});
        auto kitchen = started(50ms);
        QVERIFY(kitchen->isLive());

        // Read before closing, because the controller keeps the address it was started with and
        // the server must return on this very port.
        const quint16 port = server->http.port();
        server->http.close();
        held_port::hold(port);
        QTRY_VERIFY(!kitchen->isLive());
        QVERIFY(kitchen->isRunning());

        // Done while the server is unreachable, so the first request to get through already meets
        // a server that no longer knows kitchen-1.
        accepted->clear();
        server->put("pending", {ticketJson(1, "pending", "A-1"), ticketJson(2, "pending", "A-2")});
        server->http.clear();
        held_port::release(port);
        QVERIFY(server->http.listen(port));
        QTRY_VERIFY(kitchen->isLive());
        QCOMPARE(ticketIds(kitchen->board().pending), (QList<qint64>{1, 2}));
        QVERIFY(!kitchen->error());
        // One new token for the refusal, not one per refused poll.
        const QList<RecordedRequest> boards = server->http.requestsTo("GET", ordersPath);
        QCOMPARE(boards.first().header("Authorization"), QByteArray("Bearer kitchen-1"));
        QCOMPARE(boards.last().header("Authorization"), QByteArray("Bearer kitchen-2"));
        // One token for the start and one for the refusal. Failed connections during the outage
        // must not ask for tokens, or this count would be higher.
        QCOMPARE(server->tokensIssued, 2);
    }

    // The register keeps the kitchen token it was given; a restarted server
    // refuses it when the kitchen starts again: the stale token is forgotten
    // and one new one is asked for, as for a refused poll.
    void aRefusedCachedTokenIsRenewedAtStart()
    {
        // Stands for a token kept from an earlier run. It is shared between the caching provider
        // and the forget callback, so clearing it in one is seen by the other.
        auto cached = std::make_shared<QString>(QStringLiteral("kitchen-stale"));
        QStringList forgotten;
        KitchenTokenProvider issue = provider();
        KitchenTokenProvider caching = [cached, issue]() -> QCoro::Task<QString> {
            // Asks the server only when nothing is cached. The first call returns kitchen-stale
            // without a request; after the token is forgotten the next call fetches kitchen-1 and
            // keeps it.
            if (cached->isEmpty()) {
                QCoro::Task<QString> issued = issue();
                *cached = co_await std::move(issued);
            }
            co_return QString(*cached);
        };
        // Clears the cache only if it still holds the refused token, so a late report about an old
        // token cannot throw away a newer one.
        KitchenTokenForget forget = [cached, &forgotten](const QString &token) {
            forgotten << token;
            if (*cached == token)
                cached->clear();
        };
        // Bootstrap is where the stale token is refused, so the renewal has to happen within the
        // start itself, before there is a running poll that could trigger it.
        server->http.setHandler("GET", bootstrapPath, [](const RecordedRequest &request) {
            if (request.header("Authorization") == "Bearer kitchen-stale")
                return FakeReply::json(401, QJsonObject{{"message", "Unauthenticated."}});
            return FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"queue_required", false}}}});
        });
        server->put("pending", {ticketJson(1, "pending", "A-1")});

        KitchenController kitchen(&api, &printJobs, nullptr, timings());
        posWait(kitchen.ensureRunning(caching, server->session(), forget));
        QVERIFY(kitchen.isRunning());
        QVERIFY(!kitchen.error());
        // The stale token is reported once, and the new one not at all.
        QCOMPARE(forgotten, QStringList{"kitchen-stale"});
        QCOMPARE(server->tokensIssued, 1);
        QCOMPARE(kitchen.totalActive(), 1);
        QCOMPARE(server->http.requestsTo("GET", ordersPath).last().header("Authorization"),
                 QByteArray("Bearer kitchen-1"));
    }

    // A ticket moved or a line ticked while the server is away never shows
    // as done: the card goes back and the kitchen is told; once the server
    // answers again the same change goes through.
    void aChangeMadeOfflineIsPutBackAndRefused()
    {
        server->put("pending", {ticketJson(1, "pending", "A-1")});
        auto kitchen = started();
        QSignalSpy refused(kitchen.get(), &KitchenController::actionRefused);
        const quint16 port = server->http.port();
        server->http.close();
        held_port::hold(port);

        // A copy taken before the change, which later serves as the expected state of the line
        // item.
        const KitchenBoardOrder ticket = kitchen->board().pending.first();
        posWait(kitchen->advanceOrder(ticket, "confirmed", kitchen->laneTable().first()));
        // When the call returns the card is already back in pending. The server cannot be asked
        // for its board here, so the controller has to restore the earlier state itself.
        QCOMPARE(ticketIds(kitchen->board().pending), (QList<qint64>{1}));
        QVERIFY(kitchen->board().confirmed.isEmpty());
        QCOMPARE(refused.count(), 1);
        // The signal carries a message for the kitchen, and it must not be empty.
        QVERIFY(!refused.first().first().toString().isEmpty());

        posWait(kitchen->toggleItemReady(ticket, ticket.items.first(), QStringLiteral("ready")));
        QCOMPARE(kitchen->board().pending.first().items.first().kitchenStatus, ticket.items.first().kitchenStatus);
        QCOMPARE(refused.count(), 2);

        held_port::release(port);
        QVERIFY(server->http.listen(port));
        posWait(kitchen->advanceOrder(kitchen->board().pending.first(), "confirmed", kitchen->laneTable().first()));
        // The two offline attempts were neither received by the server nor queued for later, so
        // the one recorded change is the attempt made after the reconnect.
        QCOMPARE(server->patches().size(), 1);
        QCOMPARE(server->patches().first().jsonBody().value("status").toString(), QStringLiteral("confirmed"));
        QCOMPARE(refused.count(), 2);
    }

    void anUnreadableBoardFailsAVisibleRefreshOnly()
    {
        server->put("pending", {ticketJson(1, "pending", "A-1")});
        auto kitchen = started(50ms);
        // The reply succeeds as HTTP and is valid JSON, but the statuses are a string where a map
        // is expected, so the failure arises while the board is read.
        server->http.setReply("GET", ordersPath,
                              FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"orders_by_status", "soon"}}}}));
        const int before = server->http.requestsTo("GET", ordersPath).size();
        // Two more requests make sure that at least one unreadable reply was followed by a further
        // poll before the error is checked.
        QTRY_VERIFY(server->http.requestsTo("GET", ordersPath).size() >= before + 2); // silent polls
        QVERIFY(!kitchen->error());
        QCOMPARE(kitchen->totalActive(), 1);

        posWait(kitchen->refresh());
        QVERIFY(kitchen->error());
        // The message names the field that could not be read, so the cause can be told from the
        // screen.
        QVERIFY(kitchen->error()->contains("orders_by_status"));
        QCOMPARE(kitchen->totalActive(), 1); // the last good board stays
        QVERIFY(!kitchen->refreshing());
    }

    void aTicketReadyFifteenMinutesIsDeliveredOnceAndItsClockSurvivesARestart()
    {
        server->put("ready", {ticketJson(1, "ready", "A-1"), ticketJson(2, "ready", "A-2")});
        auto kitchen = started();
        // The ready clocks are stored as one JSON object in a single preference, keyed by ticket
        // id. Both tickets get an entry on the first board, at 13:00.
        const QJsonObject stored = QJsonDocument::fromJson(
            PosStorage::openPreferences()->value(KitchenController::readyTimesKey).toString().toUtf8()).object();
        QCOMPARE(stored.keys(), (QStringList{"1", "2"}));

        // 13:14:59, one second short of the limit, so neither ticket is due.
        clock = clock.addSecs(14 * 60 + 59);
        posWait(kitchen->refresh());
        QVERIFY(server->patches().isEmpty());

        // Ticket 2 leaves the ready list and comes back: a new clock.
        server->put("ready", {ticketJson(1, "ready", "A-1")});
        // This refresh has to lie between the two lists. Without it the controller would never see
        // a board lacking ticket 2 and would keep its old clock.
        posWait(kitchen->refresh());
        server->put("ready", {ticketJson(1, "ready", "A-1"), ticketJson(2, "ready", "A-2")});
        // 13:15:00. Ticket 1 has been ready for exactly 900 seconds and is delivered, so the limit
        // itself counts as due. Ticket 2's clock has just started again.
        clock = clock.addSecs(1);
        posWait(kitchen->refresh());
        // The delivery may still be under way when the refresh returns, so the count is waited
        // for.
        QTRY_COMPARE(server->patches().size(), 1);
        QCOMPARE(server->patches().first().path, QByteArray("/api/v1/kitchen/tickets/1/status"));
        QCOMPARE(server->patches().first().jsonBody(), (QJsonObject{{"status", "delivered"}}));
        QCOMPARE(ticketIds(kitchen->board().ready), (QList<qint64>{2}));
        posWait(kitchen->refresh()); // the server still lists it: its clock starts again, no second delivery
        QTest::qWait(50); // no second delivery may be sent: only time passes
        QCOMPARE(server->patches().size(), 1);

        // A new run picks ticket 2's clock up from the preferences.
        kitchen.reset();
        server->put("ready", {ticketJson(2, "ready", "A-2")});
        // 13:30:00, exactly 900 seconds after ticket 2's clock restarted. A controller that lost
        // the stored time would begin counting now and deliver nothing, so the second delivery
        // proves that the clock was read back.
        clock = clock.addSecs(15 * 60);
        auto restarted = started();
        QTRY_COMPARE(server->patches().size(), 2);
        QCOMPARE(server->patches().last().path, QByteArray("/api/v1/kitchen/tickets/2/status"));
        QVERIFY(restarted->board().ready.isEmpty());
    }

    // A wall screen left alone for four hours of injected time, polled every
    // 8 s: a ticket every 5 minutes moves pending, preparing, ready on the
    // server; each chimes and queues its kitchen ticket once, is delivered once
    // 15 minutes after it turned ready, and nothing piles up.
    void runsUnattendedForHours()
    {
        // The server's own record of a ticket. Its status is not stored but worked out from its
        // age each time the board is published.
        struct Served
        {
            qint64 id;
            QDateTime arrived;
            bool delivered = false;
        };
        auto served = std::make_shared<QList<Served>>();
        auto deliveries = std::make_shared<QMap<qint64, int>>();
        server->http.setHandler("PATCH", "/api/v1/kitchen/tickets/", [served, deliveries](const RecordedRequest &request) {
            // The path splits at the slashes with an empty first part, so in
            // /api/v1/kitchen/tickets/7/status the part at index 5 is the ticket id 7.
            const qint64 id = request.decodedPath().section(u'/', 5, 5).toLongLong();
            if (request.jsonBody().value("status").toString() == u"delivered") {
                // Counts deliveries per ticket instead of just noting them, so a repeated one
                // shows up in the check at the end.
                ++(*deliveries)[id];
                for (Served &ticket : *served) {
                    if (ticket.id == id)
                        ticket.delivered = true;
                }
            }
            return FakeReply::json(200, QJsonObject{});
        }, FakePosServer::Match::Prefix);
        // Rebuilds the three lists from the ages: pending below 120 seconds, preparing below 600,
        // ready from then on. Delivered tickets are left out, as the server would stop listing
        // them.
        const auto publish = [this, served]() {
            QList<QJsonObject> pending, preparing, ready;
            for (const Served &ticket : std::as_const(*served)) {
                if (ticket.delivered)
                    continue;
                const qint64 age = ticket.arrived.secsTo(clock);
                const QString number = QStringLiteral("A-%1").arg(ticket.id);
                if (age < 120)
                    pending << ticketJson(ticket.id, "pending", number);
                else if (age < 600)
                    preparing << ticketJson(ticket.id, "preparing", number);
                else
                    ready << ticketJson(ticket.id, "ready", number);
            }
            server->put("pending", pending);
            server->put("preparing", preparing);
            server->put("ready", ready);
        };

        // Started on an empty board, so no ticket is swallowed by the first-board rule and each
        // later one must chime.
        auto kitchen = started();
        const QDateTime startedAt = clock;
        // 14400 / 8 = 1800 refreshes. They run back to back on the injected clock, since the real
        // poll timer is set to an hour.
        const int steps = 4 * 3600 / 8;
        for (int step = 1; step <= steps; ++step) {
            clock = clock.addSecs(8);
            // The integer division gives 37 steps, so tickets arrive 296 seconds apart. 1800 / 37
            // leaves 48 whole intervals, hence the 48 tickets expected below.
            if (step % (300 / 8) == 0)
                served->append(Served{served->size() + 1, clock});
            // The clock moves first, then the lists are published, then the controller refreshes.
            // In another order it would judge a list against a time it was not made for.
            publish();
            posWait(kitchen->refresh());
        }
        // Ready at 10 minutes, delivered 15 minutes later.
        qsizetype due = 0;
        qsizetype waitingReady = 0;
        for (const Served &ticket : std::as_const(*served)) {
            const qint64 age = ticket.arrived.secsTo(clock);
            // Due at 600 + 900 = 1500 seconds. Ages are multiples of 8, so a ticket is seen ready
            // at 600 and delivered at 1504, the first step past the limit. At the end tickets 1 to
            // 43 are due and 44 to 46 are still waiting as ready.
            due += age >= 1500 ? 1 : 0;
            waitingReady += age >= 600 && age < 1500 ? 1 : 0;
        }
        // Waits for the last deliveries to reach the server. The map holds one entry per ticket,
        // so this compares distinct tickets; repeats are checked separately.
        QTRY_COMPARE(qsizetype(deliveries->size()), due);

        QCOMPARE(startedAt.secsTo(clock), 4 * 3600);
        const qsizetype tickets = served->size();
        QCOMPARE(tickets, 48);
        QCOMPARE(chimes, tickets);
        QCOMPARE(printJobs.kots.size(), tickets);
        QSet<qint64> queued;
        for (const RecordedKot &kot : std::as_const(printJobs.kots))
            queued.insert(kot.orderId);
        // Equal sizes of the list and the set mean that no order was queued twice.
        QCOMPARE(queued.size(), tickets);
        for (auto it = deliveries->cbegin(); it != deliveries->cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("ticket %1 delivered %2 times").arg(it.key()).arg(it.value())));
        QVERIFY(!kitchen->error());
        QCOMPARE(kitchen->board().ready.size(), waitingReady);
        // Only tickets still ready on the board keep a clock.
        const QJsonObject stored = QJsonDocument::fromJson(
            PosStorage::openPreferences()->value(KitchenController::readyTimesKey).toString().toUtf8()).object();
        // The clocks of delivered tickets must be gone, otherwise the stored preference would grow
        // for as long as the screen runs.
        QCOMPARE(stored.size(), waitingReady);
    }

    void aRateLimitedStartWaitsTheRestAndTriesAgain()
    {
        // Queued for a single request: the first sign-in is refused with a wait of one second, and
        // the next one reaches the normal handler.
        server->http.enqueueReply("POST", tokenPath,
                                  FakeReply::json(429, QJsonObject{{"message", "Slow down"}}).withHeader("Retry-After", "1"));
        KitchenController kitchen(&api, &printJobs, nullptr, timings());
        QElapsedTimer sinceRefusal;
        connect(&server->http, &FakePosServer::requestReceived, this, [&](const RecordedRequest &request) {
            // A QElapsedTimer is invalid until started, so only the first sign-in starts it and
            // the retry does not reset it.
            if (request.path == tokenPath && !sinceRefusal.isValid())
                sinceRefusal.start();
        });
        posWait(kitchen.ensureRunning(provider(), server->session()));
        // The call returns while the wait is still running, and a rate limit shows as a waiting
        // message instead of the server's own text.
        QCOMPARE(kitchen.error(), std::optional<QString>(KitchenController::waitingMessage));
        QVERIFY(!kitchen.isRunning());
        QVERIFY(!kitchen.loading());

        // While the retry is pending nothing else starts.
        posWait(kitchen.ensureRunning(provider(), server->session()));
        // The second call must not sign in again, since another request during the wait would
        // ignore what the server asked for.
        QCOMPARE(server->http.requestsTo("POST", tokenPath).size(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(kitchen.isRunning(), 5000);
        // The kitchen has to take at least 1.2 seconds to come up, longer than the one second the
        // server named, so a retry sent right at the limit is not enough.
        QVERIFY2(sinceRefusal.elapsed() >= 1200, qPrintable(QString::number(sinceRefusal.elapsed())));
        QCOMPARE(server->http.requestsTo("POST", tokenPath).size(), 2);
        QVERIFY(!kitchen.error());
    }

    void theStationIsKeptPerBranchAndAskedFor()
    {
        auto kitchen = started();
        posWait(kitchen->setKitchenFilter(3));
        // The preference key ends in the branch id, here 9, so each branch remembers its own
        // station.
        QCOMPARE(PosStorage::openPreferences()->value("quend_pos_kitchen_filter_9").toString(), QStringLiteral("3"));
        QCOMPARE(server->http.requestsTo("GET", ordersPath).last().queryValue("kitchen"), QStringLiteral("3"));

        kitchen->stop();
        posWait(kitchen->ensureRunning(provider(), server->session(10)));
        // Branch 10 has no stored station and must not inherit the 3 still set from branch 9.
        QVERIFY(!kitchen->kitchenFilter());
        QVERIFY(!server->http.requestsTo("GET", ordersPath).last().query.hasQueryItem("kitchen"));

        posWait(kitchen->setKitchenFilter(std::nullopt));
        // Choosing no station is stored as the word all, so the choice leaves an entry of its own
        // in the preferences.
        QCOMPARE(PosStorage::openPreferences()->value("quend_pos_kitchen_filter_10").toString(), QStringLiteral("all"));

        auto again = started();
        // A new controller for branch 9 reads its 3 back, untouched by the choice made for branch
        // 10.
        QCOMPARE(again->kitchenFilter(), std::optional<qint64>(3));
        QCOMPARE(server->http.requestsTo("GET", ordersPath).last().queryValue("kitchen"), QStringLiteral("3"));
    }

    void aScanHandsOverOnlyReadyTickets()
    {
        QJsonObject withToken = ticketJson(2, "ready", "B-2");
        // A ticket can be scanned by its token as well as by its order number.
        withToken["token"] = "T7";
        server->put("pending", {ticketJson(1, "pending", "A-1")});
        server->put("ready", {withToken});
        auto kitchen = started();

        // The result tells whether a ticket was handed over. Scanned text is trimmed and compared
        // without regard to case, as the match of t7 with T7 below shows, but a ticket that is not
        // ready is left alone.
        QVERIFY(!posWait(kitchen->clearHandoffForOrderNumber(" a-1 "))); // still cooking: stays
        // A blank scan must match nothing, not even tickets that have no token.
        QVERIFY(!posWait(kitchen->clearHandoffForOrderNumber("   ")));
        QVERIFY(server->patches().isEmpty());
        QVERIFY(posWait(kitchen->clearHandoffForOrderNumber(" t7")));
        QCOMPARE(server->patches().size(), 1);
        QCOMPARE(server->patches().first().path, QByteArray("/api/v1/kitchen/tickets/2/status"));
        QCOMPARE(server->patches().first().jsonBody(), (QJsonObject{{"status", "delivered"}}));
    }

    // The scan says the ticket was cleared only when the server took the delivery.
    void aScanTheServerRefusesClearsNothing()
    {
        server->put("ready", {ticketJson(2, "ready", "B-2")});
        auto kitchen = started();
        // The refusal comes from a reachable server, so the ticket is expected back on the board
        // and the scan must report false even though a ready ticket matched.
        server->http.setReply("PATCH", "/api/v1/kitchen/tickets/2/status",
                              FakeReply::json(422, QJsonObject{{"message", "Already settled"}}));

        QVERIFY(!posWait(kitchen->clearHandoffForOrderNumber("B-2")));
        QCOMPARE(server->patches().size(), 1);
        QCOMPARE(ticketIds(kitchen->board().ready), (QList<qint64>{2})); // the server's board is back
    }

    // An empty map sent as an empty list is an empty board, not a failure.
    void anEmptyListOfStatusesIsAnEmptyBoard()
    {
        server->put("pending", {ticketJson(1, "pending", "A-1")});
        auto kitchen = started();
        // The board held one ticket before, so a count of zero proves that the empty list was
        // applied and not skipped as unreadable. A string in the same place does fail.
        server->http.setReply("GET", ordersPath,
                              FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"orders_by_status", QJsonArray{}}}}}));
        posWait(kitchen->refresh());
        QVERIFY2(!kitchen->error(), qPrintable(kitchen->error().value_or(QString())));
        QCOMPARE(kitchen->totalActive(), 0);
    }

    void aFailedStartIsTriedAgain()
    {
        // Queued for one request, so the first start fails and the next bootstrap succeeds without
        // any change to the server.
        server->http.enqueueReply("GET", bootstrapPath, FakeReply::json(500, QJsonObject{{"message", "Kitchen down"}}));
        KitchenController kitchen(&api, &printJobs, nullptr, timings());
        posWait(kitchen.ensureRunning(provider(), server->session()));
        // The server's own message is shown as the error, and the start counts as not running,
        // which lets the next call begin again from the sign-in.
        QCOMPARE(kitchen.error(), std::optional<QString>("Kitchen down"));
        QVERIFY(!kitchen.isRunning());

        posWait(kitchen.ensureRunning(provider(), server->session()));
        QVERIFY(kitchen.isRunning());
        QVERIFY(!kitchen.error());
        QCOMPARE(server->http.requestsTo("GET", bootstrapPath).size(), 2);

        // The error's Refresh does the same after a failure.
        kitchen.stop();
        server->http.enqueueReply("GET", bootstrapPath, FakeReply::json(500, QJsonObject{{"message", "Kitchen down"}}));
        posWait(kitchen.ensureRunning(provider(), server->session()));
        QVERIFY(!kitchen.isRunning());
        // Takes no provider or session, so the controller has to reuse those from the failed
        // start.
        posWait(kitchen.refreshOrRestart());
        QVERIFY(kitchen.isRunning());
    }

    void aStartForAnotherBranchBeginsClean()
    {
        server->put("pending", {ticketJson(1, "pending", "A-1")});
        auto kitchen = started();
        kitchen->stop();
        QCOMPARE(kitchen->totalActive(), 1); // a stop keeps the board

        // The delay holds the new branch's start open long enough to look at the board before any
        // answer has arrived.
        server->http.setReply("GET", ordersPath, FakeReply::json(200, QJsonObject{}).delayed(1500));
        QCoro::Task<void> starting = kitchen->ensureRunning(provider(), server->session(10));
        QTRY_COMPARE(server->http.requestsTo("GET", ordersPath).size(), 2);
        // The old branch's tickets and refresh time are gone as soon as the new board is
        // requested, so they are never shown as the new branch's own while it loads.
        QCOMPARE(kitchen->totalActive(), 0);
        QVERIFY(!kitchen->lastRefreshedAt());
        posWait(std::move(starting));

        // Branch 10's first board is its own baseline.
        server->http.setHandler("GET", ordersPath, [this](const RecordedRequest &) {
            // Here the statuses sit at the top level without the data wrapper used elsewhere, and
            // the board is read all the same.
            return FakeReply::json(200, QJsonObject{{"orders_by_status", server->byStatus()}});
        });
        server->put("pending", {ticketJson(5, "pending", "C-5")});
        kitchen->stop();
        posWait(kitchen->ensureRunning(provider(), server->session(11)));
        QCOMPARE(kitchen->totalActive(), 1);
        // Ticket 5 was on no earlier board, yet it makes no sound: a start for another branch
        // takes its first board as seen again.
        QCOMPARE(chimes, 0);
        QVERIFY(printJobs.kots.isEmpty());
    }

    void aBoardAskedForBeforeAStopIsDropped()
    {
        auto kitchen = started();
        server->http.setHandler("GET", ordersPath, [this](const RecordedRequest &) {
            // The reply is built when the request arrives and held back for 1.5 seconds, which
            // leaves room to stop the controller in between.
            return FakeReply::json(200, QJsonObject{{"orders_by_status", server->byStatus()}}).delayed(1500);
        });
        server->put("pending", {ticketJson(1, "pending", "A-1")});
        QCoro::Task<void> refreshing = kitchen->refresh();
        // Makes sure the request has reached the server before the stop, so that an answer is
        // really on its way.
        QTRY_COMPARE(server->http.requestsTo("GET", ordersPath).size(), 2);
        kitchen->stop();
        posWait(std::move(refreshing));
        // The answer lists ticket 1, but it belongs to a run that has ended, so the board stays
        // empty. The refreshing flag still has to clear, or the screen would look busy for good.
        QCOMPARE(kitchen->totalActive(), 0);
        QVERIFY(!kitchen->refreshing());
        QCOMPARE(chimes, 0);
    }

    void flushDropsTicketsCreatedBeforeTheCutoff()
    {
        // Three cases for the cutoff: ticket 1 from noon the day before, ticket 3 from noon today
        // and ticket 2 without a creation time. An undated ticket cannot be judged by age and is
        // kept.
        QJsonObject old = ticketJson(1, "pending", "A-1");
        old["created_at"] = t0.addDays(-1).toString(Qt::ISODate);
        QJsonObject undated = ticketJson(2, "pending", "A-2");
        undated.remove("created_at");
        server->put("pending", {old, ticketJson(3, "pending", "A-3"), undated});
        clock = QDateTime(t0.date(), QTime(3, 0)); // before today's 04:00: yesterday's flush counts
        auto kitchen = started();
        QCOMPARE(ticketIds(kitchen->board().pending), (QList<qint64>{1, 3, 2}));

        // Past 04:00 the cutoff moves from yesterday's to today's flush. Ticket 1, from yesterday
        // 12:00, now lies before it and is dropped.
        clock = QDateTime(t0.date(), QTime(5, 0));
        posWait(kitchen->refresh());
        QCOMPARE(ticketIds(kitchen->board().pending), (QList<qint64>{3, 2}));

        // An earlier flush time brings yesterday's noon ticket back on the next board.
        posWait(kitchen->setKotResetTime(QTime(11, 0)));
        QCOMPARE(PosStorage::openPreferences()->value("kot_reset_time").toString(), QStringLiteral("11:00"));
        // At 05:00 the new flush time of 11:00 has not come yet today, so the cutoff is yesterday
        // 11:00 and ticket 1 from yesterday 12:00 is after it. The setter has already loaded a new
        // board when it returns.
        QCOMPARE(ticketIds(kitchen->board().pending), (QList<qint64>{1, 3, 2}));
    }

    void sortAndChannelFilterNotifyOnChangeOnly()
    {
        auto kitchen = started();
        QSignalSpy changes(kitchen.get(), &KitchenController::changed);
        kitchen->setTicketSort(KitchenTicketSort::oldest);
        kitchen->setTicketSort(KitchenTicketSort::oldest);
        kitchen->setChannelFilter(QStringLiteral("pos"));
        kitchen->setChannelFilter(QString());
        // Four calls give three signals because the repeated sort changes nothing. The spy is
        // attached after the start and polling is an hour away, so no board refresh adds to the
        // count.
        QCOMPARE(changes.count(), 3);
        // An empty string clears the channel filter; it is not kept as a filter for an empty
        // channel name.
        QVERIFY(!kitchen->channelFilter());
    }
};

// The tests need an event loop but no window, so they run on a core application. The moc output is
// included below because the class with Q_OBJECT is defined in this source file rather than in a
// header.
QTEST_GUILESS_MAIN(TestKitchenController)
#include "tst_kitchen_controller.moc"
