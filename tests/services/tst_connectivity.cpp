#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "services/offline/connectivity_service.h"
#include "services/pos_api.h"
#include "support/fake_pos_server.h"
#include "support/info_log_recorder.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ConnectionStatus)

namespace {

constexpr char healthPath[] = "/api/v1/health";

// A health reply: a status, 0 for a dropped connection, -1 for no answer at all.
FakeReply healthReply(int code)
{
    if (code == 0)
        return FakeReply::droppedConnection();
    if (code < 0)
        return FakeReply::unanswered();
    return FakeReply::json(code, QJsonObject{{"status", code < 300 ? "ok" : "error"}});
}

} // namespace

class TestConnectivity : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void probeRules_data();
    void probeRules();
    void probeIsPlainGetOfHealthRoute();
    void withoutAddressGoesOfflineWithoutRequest();
    void logNamesTheAddress();
    void callsDuringProbeShareIt();
    void aNewAddressIsNotAnsweredByTheOldOnesProbe();
    void backgroundFailuresAreNotCounted();
    void initializeProbesThenRepeatsOnRealTimer();
    void offlineProbesSoonerUntilTheServerIsBack();
    void destroyedMidProbeAnswersWaitersFalse();
    void everyRequestToTheServerCounts_data();
    void everyRequestToTheServerCounts();

private:
    // One GET of a path through the client's network manager; its failure is dropped.
    void request(const QString &base, const QString &path)
    {
        PosHttpRequest get;
        get.url = QUrl(base + path);
        posWait(errorOf(api->transport().send(get)));
    }

    std::unique_ptr<FakePosServer> server;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<PosApi> api;
    std::unique_ptr<ConnectivityService> service;
};

void TestConnectivity::init()
{
    server = std::make_unique<FakePosServer>();
    QVERIFY(server->listen());
    server->setReply("GET", healthPath, healthReply(200));
    network = std::make_unique<QNetworkAccessManager>();
    api = std::make_unique<PosApi>(network.get());
    service = std::make_unique<ConnectivityService>(api.get());
    service->setProbeTimeout(5s); // a loaded machine can be slow to answer on loopback
    service->setProbeInterval(1h);
}

void TestConnectivity::cleanup()
{
    service.reset();
    api.reset();
    network.reset();
    server.reset();
}

void TestConnectivity::probeRules_data()
{
    QTest::addColumn<QList<int>>("replies");
    QTest::addColumn<QList<ConnectionStatus>>("expected");
    using S = ConnectionStatus;

    QTest::newRow("online: turns offline only at the second failure in a row")
        << QList<int>{200, 503, 503} << QList<S>{S::online, S::online, S::offline};
    QTest::newRow("a success in between resets the count")
        << QList<int>{200, 503, 200, 503, 503} << QList<S>{S::online, S::online, S::online, S::online, S::offline};
    QTest::newRow("checking: offline at the first failure") << QList<int>{503} << QList<S>{S::offline};
    QTest::newRow("offline: stays at a failure, back online at a reply")
        << QList<int>{500, 502, 200} << QList<S>{S::offline, S::offline, S::online};
    QTest::newRow("client errors mean the server is there")
        << QList<int>{404, 401, 429, 499} << QList<S>{S::online, S::online, S::online, S::online};
    QTest::newRow("dropped connection is unreachable")
        << QList<int>{200, 0, 0} << QList<S>{S::online, S::online, S::offline};
    QTest::newRow("no answer within the time limit is unreachable")
        << QList<int>{200, -1, -1} << QList<S>{S::online, S::online, S::offline};
    QTest::newRow("checking: time-out is offline at once") << QList<int>{-1} << QList<S>{S::offline};
}

void TestConnectivity::probeRules()
{
    QFETCH(QList<int>, replies);
    QFETCH(QList<ConnectionStatus>, expected);

    QSignalSpy changes(service.get(), &ConnectivityService::statusChanged);

    for (qsizetype i = 0; i < replies.size(); ++i) {
        const int code = replies.at(i);
        // Standing, so the silent resend of a dropped request gets the same answer.
        server->setReply("GET", healthPath, healthReply(code));
        if (i == 0)
            service->updateServerUrl(server->url());
        // The first call joins the probe that updateServerUrl started.
        const bool reachable = posWait(service->checkConnectivity());
        QCOMPARE(reachable, code >= 200 && code < 500);
        QCOMPARE(service->status(), expected.at(i));
    }

    // Observers hear only real changes.
    ConnectionStatus previous = ConnectionStatus::checking;
    int changeCount = 0;
    for (const ConnectionStatus status : std::as_const(expected)) {
        changeCount += status != previous ? 1 : 0;
        previous = status;
    }
    QCOMPARE(changes.count(), changeCount);
}

void TestConnectivity::probeIsPlainGetOfHealthRoute()
{
    service->updateServerUrl(server->url() + "/");
    QVERIFY(posWait(service->checkConnectivity()));

    QCOMPARE(server->requestCount(), 1);
    const RecordedRequest probe = server->lastRequest();
    QCOMPARE(probe.method, QByteArray("GET"));
    QCOMPARE(probe.path, QByteArray(healthPath));
    QVERIFY(probe.body.isEmpty());
    for (const char *header : {"Authorization", "X-Pos-Platform", "X-Pos-App-Version", "X-Restaurant-Id",
                               "X-Branch-Id", "Content-Type"})
        QVERIFY2(!probe.hasHeader(header), header);
}

void TestConnectivity::withoutAddressGoesOfflineWithoutRequest()
{
    QVERIFY(!posWait(service->checkConnectivity()));
    QCOMPARE(service->status(), ConnectionStatus::offline);

    service->updateServerUrl("   ");
    QVERIFY(!posWait(service->checkConnectivity()));
    QCOMPARE(server->requestCount(), 0);

    // The probe of a real address decides by the health check.
    service->updateServerUrl(server->url());
    QVERIFY(posWait(service->checkConnectivity()));
    QCOMPARE(service->status(), ConnectionStatus::online);
}

// The first line of a start names the address it probed, even when the
// register was offline before it knew one.
void TestConnectivity::logNamesTheAddress()
{
    const InfoLogRecorder log;
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(LoopbackPrinter::closedPort());

    posWait(service->initialize());
    service->updateServerUrl(closed);
    QVERIFY(!posWait(service->checkConnectivity()));
    QVERIFY(!posWait(service->checkConnectivity())); // the same again is not logged twice
    service->updateServerUrl(server->url());
    QVERIFY(posWait(service->checkConnectivity()));
    QStringList infoLines = InfoLogRecorder::lines();
    infoLines.removeIf([](const QString &line) {
        return !line.startsWith(QStringLiteral("Server ")) && !line.startsWith(QStringLiteral("No server"));
    });
    QCOMPARE(infoLines.size(), 3);
    QCOMPARE(infoLines.at(0), QStringLiteral("No server address set: offline"));
    QVERIFY2(infoLines.at(1).startsWith(QStringLiteral("Server %1 unreachable").arg(closed)),
             qPrintable(infoLines.at(1)));
    QCOMPARE(infoLines.at(2), QStringLiteral("Server %1 reachable").arg(server->url()));
}

void TestConnectivity::callsDuringProbeShareIt()
{
    server->enqueueReply("GET", healthPath, healthReply(200).delayed(150));
    service->updateServerUrl(server->url());

    QCoro::Task<bool> second = service->checkConnectivity();
    QCoro::Task<bool> third = service->checkConnectivity();
    QVERIFY(posWait(std::move(second)));
    QVERIFY(posWait(std::move(third)));
    QCOMPARE(server->requestCount(), 1);

    // Once it ended, the next call probes afresh.
    server->enqueueReply("GET", healthPath, healthReply(503));
    QVERIFY(!posWait(service->checkConnectivity()));
    QCOMPARE(server->requestCount(), 2);
}

// Changing the server while a probe of the old one is out: the old answer
// says nothing about the new server, whose own probe decides.
void TestConnectivity::aNewAddressIsNotAnsweredByTheOldOnesProbe()
{
    const InfoLogRecorder log;
    FakePosServer old;
    QVERIFY(old.listen());
    old.enqueueReply("GET", healthPath, healthReply(503).delayed(150));
    service->updateServerUrl(old.url());
    service->updateServerUrl(server->url());

    QVERIFY(posWait(service->checkConnectivity()));
    QCOMPARE(service->status(), ConnectionStatus::online);
    QCOMPARE(old.requestCount(), 1);
    QCOMPARE(server->requestCount(), 1);
    for (const QString &line : InfoLogRecorder::lines())
        QVERIFY2(!line.contains(QStringLiteral("unreachable")), qPrintable(line));
}

void TestConnectivity::backgroundFailuresAreNotCounted()
{
    service->updateServerUrl(server->url());
    QVERIFY(posWait(service->checkConnectivity()));

    server->setReply("GET", healthPath, healthReply(503));
    service->setInBackground(true);
    QVERIFY(!posWait(service->checkConnectivity()));
    QVERIFY(!posWait(service->checkConnectivity()));
    QCOMPARE(service->status(), ConnectionStatus::online);
    QCOMPARE(server->requestCount(), 3);

    // Resuming probes at once; that failure is the first one counted.
    service->setInBackground(false);
    QVERIFY(!posWait(service->checkConnectivity())); // joins the probe of resuming
    QCOMPARE(server->requestCount(), 4);
    QCOMPARE(service->status(), ConnectionStatus::online);
    QVERIFY(!posWait(service->checkConnectivity()));
    QCOMPARE(service->status(), ConnectionStatus::offline);
}

void TestConnectivity::initializeProbesThenRepeatsOnRealTimer()
{
    service->setProbeInterval(80ms);
    service->updateServerUrl(server->url());
    posWait(service->initialize());
    QCOMPARE(service->status(), ConnectionStatus::online);
    QCOMPARE(server->requestCount(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount() >= 4, 3000);

    // After dispose nothing probes and the status never changes again.
    server->setReply("GET", healthPath, healthReply(503));
    QSignalSpy changes(service.get(), &ConnectivityService::statusChanged);
    service->dispose();
    const ConnectionStatus atDispose = service->status();
    QTest::qWait(50); // a probe already on the wire may still land
    const int seen = server->requestCount();
    QVERIFY(!posWait(service->checkConnectivity()));
    QTest::qWait(300);
    QCOMPARE(server->requestCount(), seen);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(service->status(), atDispose);
}

void TestConnectivity::offlineProbesSoonerUntilTheServerIsBack()
{
    // Nothing else asks the server while offline: the probe alone must notice it back.
    service->setOfflineProbeInterval(80ms);
    QCOMPARE(service->probeInterval(), 1h);
    server->setReply("GET", healthPath, healthReply(0));
    service->updateServerUrl(server->url());
    posWait(service->initialize());
    QCOMPARE(service->status(), ConnectionStatus::offline);
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount() >= 4, 3000);
    QCOMPARE(service->status(), ConnectionStatus::offline);

    server->setReply("GET", healthPath, healthReply(200));
    QTRY_COMPARE_WITH_TIMEOUT(service->status(), ConnectionStatus::online, 3000);
    // Online again: back to the long interval.
    const int seen = server->requestCount();
    QTest::qWait(400);
    QCOMPARE(server->requestCount(), seen);

    // Down again after two failed probes in a row: the short interval again.
    server->setReply("GET", healthPath, healthReply(0));
    QVERIFY(!posWait(service->checkConnectivity()));
    QVERIFY(!posWait(service->checkConnectivity()));
    QCOMPARE(service->status(), ConnectionStatus::offline);
    const int down = server->requestCount();
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount() >= down + 3, 3000);
}

void TestConnectivity::destroyedMidProbeAnswersWaitersFalse()
{
    server->enqueueReply("GET", healthPath, healthReply(200).delayed(200));
    service->updateServerUrl(server->url());
    QCoro::Task<bool> waiting = service->checkConnectivity();
    QVERIFY(server->waitForRequests(1));

    service.reset();
    QVERIFY(!posWait(std::move(waiting)));
}


// Any request to the server is a probe in passing: one that cannot connect
// turns the app offline at once (no waiting for the next probe); an answer
// while offline has the health route checked at once; other hosts and 5xx
// answers of other routes say nothing.
void TestConnectivity::everyRequestToTheServerCounts_data()
{
    QTest::addColumn<QString>("start"); // "online" or "offline"
    QTest::addColumn<QString>("event");
    QTest::addColumn<ConnectionStatus>("expected");
    using S = ConnectionStatus;
    QTest::newRow("refused: offline at the first request") << "online" << "refused" << S::offline;
    QTest::newRow("an answer while offline checks at once") << "offline" << "404" << S::online;
    QTest::newRow("a 5xx is left to the probe") << "online" << "503" << S::online;
    QTest::newRow("a 5xx does not bring it back") << "offline" << "503" << S::offline;
    QTest::newRow("another host refusing says nothing") << "online" << "other host" << S::online;
}

void TestConnectivity::everyRequestToTheServerCounts()
{
    QFETCH(QString, start);
    QFETCH(QString, event);
    QFETCH(ConnectionStatus, expected);

    const quint16 port = server->port();
    const QString url = server->url();
    service->updateServerUrl(url);
    if (start == u"offline")
        server->setReply("GET", healthPath, healthReply(503));
    posWait(service->checkConnectivity());
    QCOMPARE(service->status(), start == u"online" ? ConnectionStatus::online : ConnectionStatus::offline);
    const int probes = server->requestsTo("GET", healthPath).size();

    if (event == u"refused") {
        server->close();
        request(url, "/api/v1/pos/sync");
    } else if (event == u"other host") {
        request(QStringLiteral("http://127.0.0.1:%1").arg(port == 1 ? 2 : 1), "/api/v1/pos/sync");
    } else {
        server->setReply("GET", healthPath, healthReply(200)); // the server is back
        server->setReply("GET", "/api/v1/pos/sync", FakeReply::json(event.toInt(), QJsonObject{}));
        request(url, "/api/v1/pos/sync");
    }
    QTRY_COMPARE(service->status(), expected);
    QCOMPARE(service->isOffline(), expected == ConnectionStatus::offline);
    QCOMPARE(service->isOnline(), expected == ConnectionStatus::online);
    if (event == u"refused" || event == u"other host")
        QCOMPARE(server->requestsTo("GET", healthPath).size(), probes); // no probe was needed
    else if (start == u"online")
        QCOMPARE(server->requestsTo("GET", healthPath).size(), probes); // an answer while online asks nothing
}

QTEST_GUILESS_MAIN(TestConnectivity)
#include "tst_connectivity.moc"
