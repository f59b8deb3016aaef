/*
 * Drives a customer display board controller against a fake HTTP server and checks which ready
 * tokens it shows, in what order, and which ones the voice service announces. A test fills
 * `ready`, moves `clock`, polls and compares the controller's state; both must be set before the
 * poll, since the server handler reads `ready` when the request comes in. init() renews
 * preferences, secrets, routes and the voice singleton before each test, because boards keep the
 * day's tokens in preferences. Announcements arrive by signal, so they are awaited with
 * QTRY_COMPARE.
 */
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "services/customer_display/customer_display_controller.h"
#include "services/customer_display/customer_voice_service.h"
#include "services/pos_storage.h"
#include "services/secret_store.h"
#include "support/fake_pos_server.h"
#include "support/in_memory_secret_store.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"

namespace {

// Matches branch id 5 and terminal code T1 from inputs(); changing either there without changing
// this path leaves the polls without a matching route.
const QByteArray boardPath = "/api/v1/display/5/T1/bootstrap";

// A null token leaves the "token" key out, while an empty but non-null one is sent as "". Without
// a number the token doubles as the order number, so readyOrder("7") gives both fields the value
// "7".
QJsonObject readyOrder(const QString &token, const QString &number = QString())
{
    QJsonObject order{{"status", "ready"}, {"order_number", number.isEmpty() ? token : number}};
    if (!token.isNull())
        order.insert(QStringLiteral("token"), token);
    return order;
}

QStringList tokens(const QList<CustomerDisplayOrder> &orders)
{
    QStringList out;
    for (const CustomerDisplayOrder &order : orders)
        out << order.token;
    return out;
}

} // namespace

// The board controller against the fake server, on a clock the test sets.
class TestCustomerDisplayController : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    std::shared_ptr<InMemorySecretStore> secrets;
    FakePosServer server;
    QJsonArray ready;
    QDateTime clock;
    QStringList announced;

    // Supplies branch, terminal and server address, so a board can poll without a saved setup. No
    // slug is set: "spice-route" is derived from the name.
    CustomerDisplayController::Inputs inputs() const
    {
        CustomerDisplayController::Inputs in;
        PosBootstrap bootstrap;
        bootstrap.restaurant.name = QStringLiteral("Spice Route");
        bootstrap.branch.id = 5;
        bootstrap.branch.name = QStringLiteral("Centre");
        in.bootstrap = bootstrap;
        in.serverUrl = server.url();
        PosTerminalInfo terminal;
        terminal.code = QStringLiteral("T1");
        terminal.syncToken = QStringLiteral("sync-1");
        in.terminal = terminal;
        return in;
    }

    std::unique_ptr<CustomerDisplayController> makeBoard()
    {
        auto controller = std::make_unique<CustomerDisplayController>(inputs(), &CustomerVoiceService::instance());
        // The lambda reads the member at each call, so a test may move the time after the board is
        // built.
        controller->setClock([this]() { return clock; });
        controller->setPollInterval(std::chrono::hours(1)); // polls only when the test says
        return controller;
    }

    QStringList readyOn(CustomerDisplayController &controller, const QString &time)
    {
        clock = QDateTime(QDate(2025, 3, 7), QTime::fromString(time, QStringLiteral("HH:mm:ss")));
        posWait(controller.pollNow());
        return tokens(controller.state().ready);
    }

private slots:
    void initTestCase() { QVERIFY(server.listen()); }

    void init()
    {
        QVERIFY(preferences.renew());
        PosStorage::resetProcessCache();
        secrets = std::make_shared<InMemorySecretStore>();
        SecretStore::setShared(secrets);
        server.resetRoutes();
        server.clear();
        server.setHandler("GET", boardPath, [this](const RecordedRequest &) {
            return FakeReply::json(200, QJsonObject{{"ready", ready}});
        });
        ready = {};
        announced.clear();
        clock = QDateTime(QDate(2025, 3, 7), QTime(12, 0));
        CustomerVoiceService &voice = CustomerVoiceService::instance();
        voice.resetForTesting();
        voice.setCueGapForTesting(std::chrono::milliseconds(0));
        voice.setCueForTesting([]() -> QCoro::Task<void> { co_return; });
        voice.setCustomerScreenActive(true);
        // The voice service is one instance for the whole run and init() runs before each test.
        // Without dropping the earlier connection, a token would be appended more than once from
        // the second test on.
        QObject::disconnect(&voice, &CustomerVoiceService::tokenAnnounced, this, nullptr);
        connect(&voice, &CustomerVoiceService::tokenAnnounced, this, [this](const QString &t) { announced << t; });
    }

    void cleanupTestCase()
    {
        CustomerVoiceService::instance().resetForTesting();
        SecretStore::setShared(nullptr);
    }

    void readyTokensExpireAfterTwentyMinutesForTheDay()
    {
        ready = {readyOrder("7")};
        {
            auto board = makeBoard();
            posWait(board->showOrderBoard());
            QCOMPARE(board->state().restaurantSlug, QStringLiteral("spice-route"));
            QCOMPARE(tokens(board->state().ready), QStringList{"7"});
            QVERIFY(board->pollTimerActive());
            // Token 7 was first seen at 12:00:00. At 12:19:59 it is 1,199 s old and still shown;
            // at 12:20:00 it is 1,200 s old and gone, so the limit itself already counts as
            // expired.
            QCOMPARE(readyOn(*board, "12:19:59"), QStringList{"7"});
            QCOMPARE(readyOn(*board, "12:20:00"), QStringList{});
            QCOMPARE(readyOn(*board, "12:30:00"), QStringList{});
        }
        QTRY_COMPARE(announced, QStringList{"7"});
        const auto stored = PosStorage::openPreferences();
        QCOMPARE(stored->value(QStringLiteral("cust_board_2025_3_7_expired")).toString(), QStringLiteral("[\"7\"]"));

        // Reopened the same day: the expired token stays away, the announced one is not repeated.
        ready = {readyOrder("7"), readyOrder("8")};
        auto reopened = makeBoard();
        clock = QDateTime(QDate(2025, 3, 7), QTime(12, 40));
        posWait(reopened->showOrderBoard());
        QCOMPARE(tokens(reopened->state().ready), QStringList{"8"});
        QTRY_COMPARE(announced, (QStringList{"7", "8"}));
    }

    void newTokensAreAnnouncedOnceAndShownNewestFirst()
    {
        auto board = makeBoard();
        posWait(board->showOrderBoard());
        ready = {readyOrder("1"), readyOrder("2")};
        // The server lists 1 before 2. Each new token goes to the front in turn, so 2 ends up
        // first, while the announcements keep the server's order.
        QCOMPARE(readyOn(*board, "12:01:00"), (QStringList{"2", "1"}));
        QTRY_COMPARE(announced, (QStringList{"1", "2"}));

        // A token that leaves and comes back within 20 minutes returns at the end, unannounced.
        ready = {readyOrder("2")};
        QCOMPARE(readyOn(*board, "12:02:00"), QStringList{"2"});
        ready = {readyOrder("3"), readyOrder("1"), readyOrder("2")};
        // 3 is new and goes to the front, 2 was on the board and stays, 1 is already known and is
        // appended.
        QCOMPARE(readyOn(*board, "12:03:00"), (QStringList{"3", "2", "1"}));
        // Also the newest of them: it does not take back its place at the front.
        ready = {readyOrder("1"), readyOrder("2")};
        QCOMPARE(readyOn(*board, "12:03:30"), (QStringList{"2", "1"}));
        ready = {readyOrder("3"), readyOrder("1"), readyOrder("2")};
        // 3 is known by now, so it lands behind the 2 and 1 still on the board, although the
        // server lists it first.
        QCOMPARE(readyOn(*board, "12:03:40"), (QStringList{"2", "1", "3"}));
        // An empty token is keyed and spoken by its order number without punctuation.
        ready = {readyOrder(QStringLiteral(""), QStringLiteral("A-17"))};
        // The displayed token stays empty as sent; the order number stands in only for the key and
        // the spoken text.
        QCOMPARE(readyOn(*board, "12:04:00"), QStringList{""});
        QTRY_COMPARE(announced, (QStringList{"1", "2", "3", "A17"}));

        // A failed poll keeps the lists and shows the server's text.
        server.setReply("GET", boardPath, FakeReply::json(500, QJsonObject{{"message", "Board down"}}));
        posWait(board->pollNow());
        QCOMPARE(board->state().errorMessage.value_or(QString()), QStringLiteral("Board down"));
        QCOMPARE(board->state().ready.size(), 1);
    }

    // After a restart the day's store knows every token: they show in the
    // server's order, and only a new one goes to the front.
    void aReopenedBoardShowsTheServersOrder()
    {
        ready = {readyOrder("1"), readyOrder("2"), readyOrder("3")};
        {
            auto board = makeBoard();
            posWait(board->showOrderBoard());
            QCOMPARE(tokens(board->state().ready), (QStringList{"3", "2", "1"}));
        }
        auto reopened = makeBoard();
        clock = clock.addSecs(60);
        ready = {readyOrder("2"), readyOrder("3"), readyOrder("1")};
        posWait(reopened->showOrderBoard());
        QCOMPARE(tokens(reopened->state().ready), (QStringList{"2", "3", "1"}));
        ready = {readyOrder("1"), readyOrder("2"), readyOrder("3"), readyOrder("4")};
        // 4 is new and goes first. The others keep their places on the board, 2, 3, 1, and do not
        // follow the server's new order 1, 2, 3.
        QCOMPARE(readyOn(*reopened, "12:02:00"), (QStringList{"4", "2", "3", "1"}));
    }

    void aDamagedDayStoreIsLoggedAndReadUpToTheDamage()
    {
        {
            const auto stored = PosStorage::openPreferences();
            // The announced and expired lists are well formed; only the entry time "noon" cannot
            // be read as a time. Both lists must still take effect, so a failed load may not
            // discard what was read before the damage.
            stored->setValue(QStringLiteral("cust_board_2025_3_7_announced"), QStringLiteral("[\"5\"]"));
            stored->setValue(QStringLiteral("cust_board_2025_3_7_expired"), QStringLiteral("[\"6\"]"));
            stored->setValue(QStringLiteral("cust_board_2025_3_7_entry_times"), QStringLiteral("{\"5\":\"noon\"}"));
            stored->sync();
        }
        ready = {readyOrder("5"), readyOrder("6")};
        auto board = makeBoard();
        // Has to be registered before the load. Qt Test fails a test whose expected message does
        // not appear, so this also checks that the damage is logged.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[CustomerDisplay\\] persist load: ")));
        posWait(board->showOrderBoard());
        // 6 was expired; 5 was announced before, so it shows without a cue.
        QCOMPARE(tokens(board->state().ready), QStringList{"5"});
        QTest::qWait(20); // no cue may follow: only time passes
        QVERIFY(announced.isEmpty());
    }

    // Each row spoils one part and leaves the other two usable, so the refusal can only come from
    // that part.
    void setupIsRefusedWithoutItsThreeParts_data()
    {
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("terminal");
        QTest::newRow("branch 0") << qint64(0) << "spice" << "T1";
        QTest::newRow("punctuation slug") << qint64(5) << "!!" << "T1";
        QTest::newRow("no terminal") << qint64(5) << "spice" << " ";
    }

    void setupIsRefusedWithoutItsThreeParts()
    {
        QFETCH(qint64, branch);
        QFETCH(QString, slug);
        QFETCH(QString, terminal);
        auto board = makeBoard();
        QSignalSpy changes(board.get(), &CustomerDisplayController::changed);
        posWait(board->saveSetup(branch, slug, QStringLiteral("tok"), terminal));
        QVERIFY(!board->state().isSavingSetup);
        QCOMPARE(board->state().errorMessage.value_or(QString()), CustomerDisplayController::invalidSetupText);
        QVERIFY(!PosStorage::openPreferences()->contains(CustomerDisplayRepository::slugKey));
        QCOMPARE(server.requestCount(), 0);
        QCOMPARE(changes.count(), 2); // saving, then refused
    }

    void aFailedStoreEndsTheSaveWithAnError()
    {
        auto board = makeBoard();
        secrets->failWrites = true;
        posWait(board->saveSetup(5, QStringLiteral("spice"), QStringLiteral("tok"), QStringLiteral("T1")));
        QVERIFY(!board->state().isSavingSetup);
        QVERIFY(board->state().errorMessage);
        QCOMPARE(server.requestCount(), 0);

        secrets->failWrites = false;
        // The same setup with spaces around it: without trimming, the terminal would not match
        // boardPath and the stored token would differ from "tok".
        posWait(board->saveSetup(5, QStringLiteral("Spice"), QStringLiteral(" tok "), QStringLiteral(" T1 ")));
        QVERIFY(!board->state().errorMessage);
        QCOMPARE(board->state().syncToken, QStringLiteral("tok"));
        QCOMPARE(server.requestsTo("GET", boardPath).size(), 1); // polled at once
    }

    void aMissingSetupPollsNothing()
    {
        // Built by hand because inputs() would supply a branch and a terminal. With only a server
        // address the board reports the missing setup and starts no timer.
        CustomerDisplayController::Inputs in;
        in.serverUrl = server.url();
        CustomerDisplayController board(in, &CustomerVoiceService::instance());
        posWait(board.showOrderBoard());
        QVERIFY(!board.state().isLoading);
        QCOMPARE(board.state().errorMessage.value_or(QString()), CustomerDisplayController::setupMissingText);
        QVERIFY(!board.pollTimerActive());
        QCOMPARE(server.requestCount(), 0);
    }

    void aHungPollDoesNotHoldTheBoardAndALateReplyIsDropped()
    {
        ready = {readyOrder("1")};
        auto board = makeBoard();
        board->setPollInterval(std::chrono::milliseconds(20));
        // Far longer than the test waits, so the hung request is still in flight at the
        // pollsInFlight() check instead of having timed out.
        board->repository().setRequestTimeout(std::chrono::milliseconds(20000));
        posWait(board->showOrderBoard());
        // One request hangs: the ticks after it poll on and show what is ready.
        server.resetRoutes();
        // The queued reply is used up by one request and later ones get the standing reply: one
        // poll hangs, the following ticks receive token 2.
        server.enqueueReply("GET", boardPath, FakeReply::unanswered());
        server.setReply("GET", boardPath, FakeReply::json(200, QJsonObject{{"ready", QJsonArray{readyOrder("2")}}}));
        QTRY_COMPARE(tokens(board->state().ready), (QStringList{"2"}));
        QVERIFY(board->pollsInFlight() >= 1);
        // This board lives until the test ends; its 20 ms ticks would otherwise compete for the
        // replies queued for the second board.
        board->dispose();

        // An older reply landing after a newer one was shown changes nothing.
        server.setReply("GET", boardPath, FakeReply::json(200, QJsonObject{{"ready", QJsonArray{readyOrder("1")}}}));
        auto second = makeBoard();
        posWait(second->showOrderBoard());
        server.resetRoutes();
        server.enqueueReply("GET", boardPath,
                            FakeReply::json(200, QJsonObject{{"ready", QJsonArray{readyOrder("old")}}}).delayed(300));
        server.setReply("GET", boardPath, FakeReply::json(200, QJsonObject{{"ready", QJsonArray{readyOrder("new")}}}));
        auto slow = second->pollNow();
        // The slow poll must have reached the server and taken the delayed reply first. Otherwise
        // the next poll could take it, and nothing would arrive out of order.
        QVERIFY(server.waitForRequests(server.requestCount() + 1));
        posWait(second->pollNow());
        QCOMPARE(tokens(second->state().ready), QStringList{"new"});
        // The reply with "old" is held back 300 ms and lands behind "new". The order in which the
        // polls were started decides, not the order of arrival.
        posWait(std::move(slow));
        QCOMPARE(tokens(second->state().ready), QStringList{"new"});
    }

    void dayPrefixHasNoLeadingZeros()
    {
        QCOMPARE(CustomerDisplayController::dayPrefix(QDate(2025, 3, 7)), QStringLiteral("cust_board_2025_3_7"));
        QCOMPARE(CustomerDisplayController::dayPrefix(QDate(2025, 12, 31)), QStringLiteral("cust_board_2025_12_31"));
    }
};

QTEST_GUILESS_MAIN(TestCustomerDisplayController)
#include "tst_customer_display_controller.moc"
