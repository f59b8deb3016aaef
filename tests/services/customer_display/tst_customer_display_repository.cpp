#include <QSettings>
#include <QTcpServer>
#include <QtTest>

#include "config/pos_app_info.h"
#include "services/customer_display/customer_display_repository.h"
#include "services/pos_storage.h"
#include "services/secret_store.h"
#include "support/fake_pos_server.h"
#include "support/in_memory_secret_store.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/loopback_printer.h"
#include "utils/pos_errors.h"

namespace {

PosSession session(const QString &server)
{
    PosSession s;
    s.serverUrl = server;
    s.token = QStringLiteral("tok-1");
    s.restaurantId = 3;
    s.branchId = 4;
    return s;
}

const QByteArray displayPath = "/api/v1/display/4/T%201/bootstrap";
const QByteArray recentPath = "/api/v1/pos/recent-orders";
const QByteArray boardPath = "/api/v1/board/orders";
const QByteArray publicPath = "/api/v1/public/caf-royal/board/4/poll";

QString failureOf(QCoro::Task<CustomerBoardSnapshot> task)
{
    try {
        posWait(std::move(task));
    } catch (const CustomerDisplayException &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

class TestCustomerDisplayRepository : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    std::shared_ptr<InMemorySecretStore> secrets;
    FakePosServer server;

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
    }

    void cleanupTestCase() { SecretStore::setShared(nullptr); }

    void boardTriesItsCandidatesInOrder()
    {
        CustomerDisplayRepository repository;
        // Every candidate refuses: the generic waiting text, after all four.
        QCOMPARE(failureOf(repository.pollBoard(4, QStringLiteral("Café Royal"), server.url(), session(server.url()),
                                                QStringLiteral("T 1"))),
                 CustomerDisplayRepository::waitingText);
        const QList<RecordedRequest> requests = server.requests();
        QCOMPARE(requests.size(), 4);
        QCOMPARE(requests[0].path, displayPath);
        QCOMPARE(requests[1].path, recentPath);
        QCOMPARE(requests[2].path, boardPath);
        QCOMPARE(requests[3].path, publicPath);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(requests[i].header("Authorization"), QByteArray("Bearer tok-1"));
            QCOMPARE(requests[i].header("X-Restaurant-Id"), QByteArray("3"));
            QCOMPARE(requests[i].header("X-Branch-Id"), QByteArray("4"));
            QCOMPARE(requests[i].header("X-Pos-Platform"), QByteArray("windows"));
        }
        QVERIFY(!requests[3].hasHeader("Authorization"));
        QCOMPARE(requests[3].header("Accept"), QByteArray("application/json"));
        QCOMPARE(requests[3].header("X-Pos-App-Version"), PosAppInfo::version().toUtf8());

        // Without a session: the display endpoint with no headers at all, then the public board.
        server.clear();
        QCOMPARE(failureOf(repository.pollBoard(4, QStringLiteral("caf-royal"), server.url(), std::nullopt,
                                                QStringLiteral("T 1"))),
                 CustomerDisplayRepository::waitingText);
        QCOMPARE(server.requestCount(), 2);
        QCOMPARE(server.requests()[0].path, displayPath);
        QVERIFY(!server.requests()[0].hasHeader("Accept"));
        QVERIFY(!server.requests()[0].hasHeader("X-Pos-Platform"));
        QCOMPARE(server.requests()[1].path, publicPath);
    }

    void boardSkipsRefusalsAndKeepsTheLatestFailure_data()
    {
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<QByteArray>("firstBody");
        QTest::addColumn<QString>("expected");
        QTest::newRow("401") << 401 << QByteArray(R"({"message":"no"})") << CustomerDisplayRepository::waitingText;
        QTest::newRow("403") << 403 << QByteArray(R"({"message":"no"})") << CustomerDisplayRepository::waitingText;
        QTest::newRow("405") << 405 << QByteArray(R"({"message":"no"})") << CustomerDisplayRepository::waitingText;
        QTest::newRow("500 message") << 500 << QByteArray(R"({"message":"Board offline","error":"x"})") << "Board offline";
        QTest::newRow("500 error") << 500 << QByteArray(R"({"error":"Broken"})") << "Broken";
        QTest::newRow("502 bare") << 502 << QByteArray("{}") << "Request failed (502).";
        QTest::newRow("200 array") << 200 << QByteArray("[1,2]") << "Invalid server response (200).";
        QTest::newRow("200 html") << 200 << QByteArray("<html>") << "Invalid server response (200).";
    }

    void boardSkipsRefusalsAndKeepsTheLatestFailure()
    {
        QFETCH(int, firstStatus);
        QFETCH(QByteArray, firstBody);
        server.setReply("GET", displayPath, FakeReply::raw(firstStatus, firstBody, "application/json"));
        CustomerDisplayRepository repository;
        QTEST(failureOf(repository.pollBoard(4, QStringLiteral("caf-royal"), server.url(), session(server.url()),
                                             QStringLiteral("T 1"))),
              "expected");
        QCOMPARE(server.requestCount(), 4);
    }

    // Guests read the board: a server that cannot be reached is waited for, not named as a socket error.
    void boardOutageReadsAsWaiting()
    {
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost));
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(gone.serverPort());
        gone.close();
        CustomerDisplayRepository repository;
        QCOMPARE(failureOf(repository.pollBoard(4, QStringLiteral("caf-royal"), address, session(address),
                                                QStringLiteral("T 1"))),
                 CustomerDisplayRepository::waitingText);
    }

    void boardAnswersWithTheFirstObject()
    {
        server.setReply("GET", displayPath, FakeReply::json(500, QJsonObject{{"message", "down"}}));
        server.setReply("GET", boardPath, FakeReply::json(200, QJsonObject{{"ready", QJsonArray{QJsonObject{{"id", 1}, {"token", "7"}}}}}));
        CustomerDisplayRepository repository;
        const CustomerBoardSnapshot board = posWait(repository.pollBoard(4, QStringLiteral("x"), server.url(),
                                                                         session(server.url()), QStringLiteral("T 1")));
        QCOMPARE(board.ready.size(), 1);
        QCOMPARE(board.ready[0].token, QStringLiteral("7"));
        QCOMPARE(server.requestCount(), 3);
    }

    void aHungServerEndsThePollWithTheWaitingText()
    {
        server.setDefaultReply(FakeReply::unanswered());
        CustomerDisplayRepository repository;
        repository.setRequestTimeout(std::chrono::milliseconds(200));
        QCOMPARE(failureOf(repository.pollBoard(4, QStringLiteral("x"), server.url(), std::nullopt, QStringLiteral("T"))),
                 CustomerDisplayRepository::waitingText);
        server.setDefaultReply(FakeReply::json(404, QJsonObject{{"message", "Not found"}}));
    }

    void cartPollSendsTheTerminalToken()
    {
        server.setReply("GET", "/api/v1/displays/sync/4/t%2F1",
                        FakeReply::json(200, QJsonObject{{"cart", QJsonObject{{"total", 5}}}}));
        CustomerDisplayRepository repository;
        const CustomerCart cart = posWait(repository.pollCart(4, server.url(), QStringLiteral("  sync-1 "),
                                                              QStringLiteral("t/1")));
        QCOMPARE(cart.total, 5.0);
        const RecordedRequest request = server.lastRequest();
        QCOMPARE(request.header("X-Terminal-Token"), QByteArray("sync-1"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("X-Pos-Platform"), QByteArray("windows"));
        QVERIFY(!request.hasHeader("Authorization"));

        // A blank token is refused before any request.
        server.clear();
        bool refused = false;
        try {
            posWait(repository.pollCart(4, server.url(), QStringLiteral("  "), QStringLiteral("T1")));
        } catch (const CustomerDisplayException &error) {
            refused = error.message() == CustomerDisplayRepository::missingTokenText;
        }
        QVERIFY(refused);
        QCOMPARE(server.requestCount(), 0);

        // No answer at all is passed on as it is, not as a display failure.
        const QString closed = LoopbackPrinter::closedServerUrl();
        bool passedOn = false;
        try {
            posWait(repository.pollCart(4, closed, QStringLiteral("t"), QStringLiteral("T1")));
        } catch (const CustomerDisplayException &) {
        } catch (const PosStateError &) {
            passedOn = true;
        }
        QVERIFY(passedOn);
    }

    void setupIsStoredAndReadBack()
    {
        PosBootstrap bootstrap;
        bootstrap.restaurant.name = QStringLiteral(" Café Royal ");
        bootstrap.branch.name = QStringLiteral("Main");
        bootstrap.branch.id = 9;
        PosTerminalInfo terminal;
        terminal.code = QStringLiteral("T2");
        terminal.syncToken = QStringLiteral("from-terminal");
        CustomerDisplayRepository repository;

        CustomerDisplaySetup setup = posWait(repository.readSetup(bootstrap, session(server.url()), terminal));
        QCOMPARE(setup.restaurantName, QStringLiteral("Café Royal"));
        QCOMPARE(setup.restaurantSlug, QStringLiteral("caf-royal"));
        QCOMPARE(setup.branchId, qint64(4)); // the session's before the bootstrap's
        QCOMPARE(setup.terminalCode, QStringLiteral("T2"));
        QCOMPARE(setup.syncToken, QStringLiteral("from-terminal"));

        posWait(repository.saveSetup(12, QStringLiteral("Other Place!"), QStringLiteral(" secret "), QStringLiteral(" T9 ")));
        const auto stored = PosStorage::openPreferences();
        QCOMPARE(stored->value(CustomerDisplayRepository::slugKey).toString(), QStringLiteral("other-place"));
        QCOMPARE(stored->value(CustomerDisplayRepository::branchIdKey).toString(), QStringLiteral("12"));
        QCOMPARE(stored->value(CustomerDisplayRepository::terminalCodeKey).toString(), QStringLiteral("T9"));
        // The token never lands in the plain preferences.
        QVERIFY(!stored->contains(CustomerDisplayRepository::syncTokenKey));
        QCOMPARE(secrets->entries.value(CustomerDisplayRepository::syncTokenKey), QStringLiteral("secret"));

        setup = posWait(repository.readSetup(bootstrap, std::nullopt, terminal));
        QCOMPARE(setup.restaurantSlug, QStringLiteral("other-place"));
        QCOMPARE(setup.branchId, qint64(12));
        QCOMPARE(setup.terminalCode, QStringLiteral("T9"));
        QCOMPARE(setup.syncToken, QStringLiteral("secret"));

        // A stored branch that is not a number falls back; a blank slug counts as none.
        stored->setValue(CustomerDisplayRepository::branchIdKey, QStringLiteral("twelve"));
        stored->setValue(CustomerDisplayRepository::slugKey, QStringLiteral("  "));
        stored->sync();
        setup = posWait(repository.readSetup(bootstrap, std::nullopt, terminal));
        QCOMPARE(setup.branchId, qint64(9));
        QCOMPARE(setup.restaurantSlug, QStringLiteral("caf-royal"));

        // A punctuation-only name gives no slug.
        bootstrap.restaurant.name = QStringLiteral("!!!");
        stored->remove(CustomerDisplayRepository::slugKey);
        stored->sync();
        QVERIFY(posWait(repository.readSetup(bootstrap, std::nullopt, terminal)).restaurantSlug.isEmpty());
    }

    void aPlainTokenMovesToTheSecretStore()
    {
        {
            const auto stored = PosStorage::openPreferences();
            stored->setValue(CustomerDisplayRepository::syncTokenKey, QStringLiteral("old-plain"));
            stored->sync();
        }
        CustomerDisplayRepository repository;
        const CustomerDisplaySetup setup = posWait(repository.readSetup(std::nullopt, std::nullopt, std::nullopt));
        QCOMPARE(setup.syncToken, QStringLiteral("old-plain"));
        QCOMPARE(secrets->entries.value(CustomerDisplayRepository::syncTokenKey), QStringLiteral("old-plain"));
        QVERIFY(!PosStorage::openPreferences()->contains(CustomerDisplayRepository::syncTokenKey));
    }

    void slugsAndTerminals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("slug");
        QTest::newRow("accent") << "Café Royal" << "caf-royal";
        QTest::newRow("edges") << "  --Spice & Co.-- " << "spice-co";
        QTest::newRow("punctuation") << "?!" << "";
    }

    void slugsAndTerminals()
    {
        QFETCH(QString, text);
        QTEST(CustomerDisplayRepository::slugFrom(text), "slug");
        QVERIFY(!CustomerDisplayRepository::normalizedTerminal(QStringLiteral("  ")));
        QCOMPARE(CustomerDisplayRepository::normalizedTerminal(QStringLiteral(" t1 ")).value_or(QString()),
                 QStringLiteral("t1"));
    }
};

QTEST_GUILESS_MAIN(TestCustomerDisplayRepository)
#include "tst_customer_display_repository.moc"
