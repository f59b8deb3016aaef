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
    void theTimerTurnsOfflineAtTheSecondFailedProbe();
    void offlineKeepsTheThirtySecondProbe();
    void destroyedMidProbeAnswersWaitersFalse();
    void aRefusedRequestLeavesTheStatusToTheProbes();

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
    QTest::qWait(300); // nothing more may be probed: only time passes
    QCOMPARE(server->requestCount(), seen);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(service->status(), atDispose);
}

// The server stops while online: the status changes only once two probes of
// the timer have failed in a row.
void TestConnectivity::theTimerTurnsOfflineAtTheSecondFailedProbe()
{
    service->setProbeInterval(100ms);
    service->updateServerUrl(server->url());
    posWait(service->initialize());
    QCOMPARE(service->status(), ConnectionStatus::online);

    int probesAtChange = -1;
    const QMetaObject::Connection watch = connect(service.get(), &ConnectivityService::statusChanged, this,
            [&] { probesAtChange = int(server->requestsTo("GET", healthPath).size()); });
    const int before = int(server->requestsTo("GET", healthPath).size());
    server->setReply("GET", healthPath, healthReply(503));
    QTRY_COMPARE_WITH_TIMEOUT(service->status(), ConnectionStatus::offline, 3000);
    disconnect(watch);
    QCOMPARE(probesAtChange, before + 2);
}

// Offline, the server is asked no more often than online: the production
// interval, on the real clock.
void TestConnectivity::offlineKeepsTheThirtySecondProbe()
{
    auto fresh = std::make_unique<ConnectivityService>(api.get());
    QCOMPARE(fresh->probeInterval(), 30s);
    server->setReply("GET", healthPath, healthReply(503));
    fresh->updateServerUrl(server->url());
    posWait(fresh->initialize());
    QCOMPARE(fresh->status(), ConnectionStatus::offline);
    const int probes = server->requestCount();
    QTest::qWait(6000); // no probe may follow: only time passes
    QCOMPARE(server->requestCount(), probes);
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


// A request of the register that cannot connect says nothing by itself: the
// status stays online until two probes in a row have failed.
void TestConnectivity::aRefusedRequestLeavesTheStatusToTheProbes()
{
    const QString url = server->url();
    service->updateServerUrl(url);
    QVERIFY(posWait(service->checkConnectivity()));
    const int probes = int(server->requestsTo("GET", healthPath).size());

    server->close();
    request(url, "/api/v1/pos/sync");
    request(url, "/api/v1/pos/sync");
    QTest::qWait(200); // nothing may change: only time passes
    QCOMPARE(service->status(), ConnectionStatus::online);
    QCOMPARE(server->requestsTo("GET", healthPath).size(), probes);

    QVERIFY(!posWait(service->checkConnectivity()));
    QCOMPARE(service->status(), ConnectionStatus::online);
    QVERIFY(!posWait(service->checkConnectivity()));
    QCOMPARE(service->status(), ConnectionStatus::offline);
}

QTEST_GUILESS_MAIN(TestConnectivity)
#include "tst_connectivity.moc"
