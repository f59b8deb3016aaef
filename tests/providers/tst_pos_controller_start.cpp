/*
 * Drives a controller through its start against a fake server and checks the phase it lands in,
 * then checks that logout and dispose end the polling. The Rig holds the server, the stored
 * address and session, the cache and the controller. Tests prepare stored state and replies first
 * and only then make the controller, because initialize() reads the one and asks for the other. A
 * resume asks for the profile, then for the bootstrap; request counts and two different restaurant
 * names show how far it got and which data it used.
 */
#include "pos_controller_fixture.h"

#include "config/platform_config.h"
#include "l10n/pos_translation_store.h"

using namespace ctl_fixture;

namespace {

// What the profile request of a table row meets. Three values give a bad reply: 401, 500, or a 200
// with an unreadable body. With unreachable the server is closed, and with silent the request
// stays open until the controller's own time limit ends it.
enum class Server { answers, unauthorized, serverError, unreachable, silent, malformed };
// Who owns the cached bootstrap. The two foreign owners differ from the stored session in one
// field each, user id or server address, so each field is shown to matter by itself.
enum class Cache { none, sameUser, otherUser, otherServer };

} // namespace

// Test tables hold their cells by meta type, so both enums are declared to Qt. The macro
// specializes a Qt template and has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Server)
Q_DECLARE_METATYPE(Cache)

class TestPosControllerStart : public QObject
{
    Q_OBJECT

private slots:
    void noStoredSessionShowsLogin()
    {
        Rig rig;
        // The added slash must be gone from serverUrl() once initialize() is done, so a stored
        // address is normalized on the way in.
        rig.storeServer(rig.server.url() + QStringLiteral("/"));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::login);
        QCOMPARE(controller.serverUrl(), rig.server.url());
        QCOMPARE(controller.session(), std::nullopt);
        // With no session there is nothing to resume, so login is reached without a profile
        // request.
        QCOMPARE(rig.requestsTo("GET", mePath), 0);
    }

    void withoutStoredAddressTheDefaultServerIsUsed()
    {
        // No monitor: it would probe the default server on the internet.
        Rig rig(false);
        PosController &controller = rig.make();
        posWait(controller.initialize());
        // The expected value passes through the same normalization, so the test holds however the
        // configured address is written.
        QCOMPARE(controller.serverUrl(), PlatformConfig::normalizeServerUrl(PlatformConfig::platformUrl()));
        QCOMPARE(controller.phase(), PosAppPhase::login);
    }

    void sessionOfAnotherServerIsDropped()
    {
        // A session belongs to the server that issued it. When the stored address names another
        // one, the session is deleted from the store and its token is not sent, hence the count of
        // zero below.
        Rig rig;
        rig.storeServer(rig.server.url());
        PosSession foreign = rig.session();
        foreign.serverUrl = QStringLiteral("https://elsewhere.example.test");
        rig.storeSession(foreign);
        // This store is one instance for the whole process, so texts loaded by an earlier test
        // would otherwise still be in it.
        PosTranslationStore::instance().clear();
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::login);
        QCOMPARE(rig.storedSession(), std::nullopt);
        QCOMPARE(rig.requestsTo("GET", mePath), 0);
    }

    void sameServerDespiteCaseAndSlashes()
    {
        // Outer blanks, letter case and trailing slashes do not count, so both texts name one
        // server. The scheme does count: http and https on the same host are different servers.
        QVERIFY(PosController::sameServerUrl(QStringLiteral(" HTTP://Pos.Example.test// "),
                                             QStringLiteral("http://pos.example.test")));
        QVERIFY(!PosController::sameServerUrl(QStringLiteral("http://pos.example.test"),
                                              QStringLiteral("https://pos.example.test")));

        Rig rig;
        rig.storeServer(rig.server.url());
        PosSession stored = rig.session();
        // As plain text this differs from the stored address in case and by two slashes. A literal
        // comparison would drop the session and end at login instead of ready.
        stored.serverUrl = rig.server.url().toUpper() + QStringLiteral("//");
        rig.storeSession(stored);
        rig.answerMe(profileJson({"access_pos"}));
        rig.answerBootstrap(bootstrapJson({"access_pos"}));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
    }

    // The first phase for a stored session, by the server's answer and the cache.
    void startWithStoredSession_data()
    {
        // sessionKept is checked on the stored and the in-memory session alike; offlineStart marks
        // the rows that must run on the cached bootstrap.
        QTest::addColumn<Server>("server");
        QTest::addColumn<Cache>("cache");
        QTest::addColumn<PosAppPhase>("phase");
        QTest::addColumn<bool>("sessionKept");
        QTest::addColumn<bool>("offlineStart");

        QTest::newRow("resumed") << Server::answers << Cache::none << PosAppPhase::ready << true << false;
        // A 401 outranks a matching cache: the server has refused the session, so it is dropped
        // although the data for an offline start is there.
        QTest::newRow("401") << Server::unauthorized << Cache::sameUser << PosAppPhase::login << false << false;
        // A 500 says nothing about the session, so it is kept for a later try. The cache then
        // decides between an offline start and the error phase.
        QTest::newRow("500, no cache") << Server::serverError << Cache::none << PosAppPhase::error << true << false;
        QTest::newRow("500, cache") << Server::serverError << Cache::sameUser << PosAppPhase::ready << true << true;
        QTest::newRow("unreachable, cache") << Server::unreachable << Cache::sameUser << PosAppPhase::ready << true
                                            << true;
        QTest::newRow("unreachable, cache of another user")
            << Server::unreachable << Cache::otherUser << PosAppPhase::error << true << false;
        QTest::newRow("unreachable, cache of another server")
            << Server::unreachable << Cache::otherServer << PosAppPhase::error << true << false;
        QTest::newRow("time limit, cache") << Server::silent << Cache::sameUser << PosAppPhase::ready << true << true;
        // A silent server gives the stored session up, as an unreadable answer does.
        QTest::newRow("time limit, no cache") << Server::silent << Cache::none << PosAppPhase::login << false << false;
        QTest::newRow("malformed reply, no cache")
            << Server::malformed << Cache::none << PosAppPhase::login << false << false;
    }

    void startWithStoredSession()
    {
        QFETCH(Server, server);
        QFETCH(Cache, cache);
        QFETCH(PosAppPhase, phase);
        QFETCH(bool, sessionKept);
        QFETCH(bool, offlineStart);

        Rig rig;
        const PosSession session = rig.session();
        rig.storeServer(rig.server.url());
        rig.storeSession(session);
        // The bootstrap is scripted for all rows, and its name differs from the cached one, so a
        // wrong source shows up as a wrong restaurant name.
        rig.answerBootstrap(bootstrapJson({"access_pos"}, QStringLiteral("Online name")));

        const QJsonObject cached = bootstrapJson({"access_pos"}, QStringLiteral("Cached name"));
        PosSession owner = session;
        // Only the owner given to the cache is altered; the stored session stays as it was. User
        // 77 therefore owns a cache that the resuming user must not get.
        if (cache == Cache::otherUser)
            owner.userId = 77;
        if (cache == Cache::otherServer)
            owner.serverUrl = QStringLiteral("https://elsewhere.example.test");
        if (cache != Cache::none)
            rig.cacheBootstrap(cached, owner);

        switch (server) {
        case Server::answers: rig.answerMe(profileJson({"access_pos"})); break;
        case Server::unauthorized:
            rig.server.setReply("GET", mePath, FakeReply::json(401, QJsonObject{{"message", "Unauthenticated."}}));
            break;
        case Server::serverError:
            rig.server.setReply("GET", mePath, FakeReply::json(500, QJsonObject{{"message", "Server Error"}}));
            break;
        // The server closes only after its address was stored, so the controller tries a real
        // address where nothing listens any more.
        case Server::unreachable: rig.server.close(); break;
        case Server::silent: rig.server.setReply("GET", mePath, FakeReply::unanswered()); break;
        case Server::malformed:
            // The status is a success, but user is a text where a profile is expected, so the
            // failure lies in reading the body and not in the request.
            rig.server.setReply("GET", mePath, FakeReply::json(200, wrapped(QJsonObject{{"user", "Asha"}})));
            break;
        }

        // Nothing but the resume time limit ends the silent rows, so they get the timings with a
        // short one.
        PosController &controller = rig.make(server == Server::silent ? shortResumeTimings() : fastTimings());
        QSignalSpy changes(&controller, &PosController::changed);
        posWait(controller.initialize());

        QCOMPARE(controller.phase(), phase);
        // This is a lower bound because the rows take different paths; the exact number of
        // notifications is left open.
        QVERIFY(changes.count() >= 2);
        QCOMPARE(rig.storedSession().has_value(), sessionKept);
        QCOMPARE(controller.session().has_value(), sessionKept);
        if (offlineStart) {
            // A failed QVERIFY leaves the test, so the next line does not dereference an empty
            // bootstrap.
            QVERIFY(controller.bootstrap());
            QCOMPARE(controller.bootstrap()->restaurant.name, QStringLiteral("Cached name"));
            // Rights come from the cached permission keys alone.
            QCOMPARE(controller.staffProfile(), std::nullopt);
            QVERIFY(controller.canUseRegister());
            QVERIFY(!rig.bootstraps->isEmpty());
        }
        if (server == Server::answers) {
            QVERIFY(controller.staffProfile());
            QCOMPARE(controller.bootstrap()->restaurant.name, QStringLiteral("Online name"));
            QCOMPARE(controller.workMode(), PosWorkMode::register_);
            // Resuming never offers the PIN and never forces the mode picker.
            QVERIFY(!controller.promptSetPosPin());
        }
        if (server == Server::unauthorized)
            QCOMPARE(controller.errorMessage(), QStringLiteral("Session expired. Please sign in again."));
        if (phase == PosAppPhase::error)
            QVERIFY(!controller.errorMessageText().isEmpty());
        // These failures leave no message, whether the start ended at login or on the cache. The
        // 401 row ends at login too, but tells the user why.
        if (server == Server::malformed || server == Server::silent)
            QCOMPARE(controller.errorMessage(), std::nullopt);
    }

    void retryAfterTheErrorCardResumes()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        // A 500 keeps the session, which is what gives the second attempt something to resume.
        rig.server.setReply("GET", mePath, FakeReply::json(500, QJsonObject{{"message", "Server Error"}}));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::error);

        rig.answerMe(profileJson({"access_pos"}));
        rig.answerBootstrap(bootstrapJson({"access_pos"}));
        controller.requestInitialize();
        // The call returns before the resume is finished but has already set the loading phase, so
        // this is compared at once while ready has to be waited for.
        QCOMPARE(controller.phase(), PosAppPhase::loading);
        QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.errorMessage(), std::nullopt);
    }

    void lateResumeAnswerIsDropped()
    {
        Rig rig;
        const PosSession session = rig.session();
        rig.storeServer(rig.server.url());
        rig.storeSession(session);
        // The late profile grants access_kitchen and the cache does not. If the late answer were
        // applied, it would fill staffProfile() and lead on to a bootstrap request.
        rig.cacheBootstrap(bootstrapJson({"access_pos"}, QStringLiteral("Cached name")), session);
        // Answers, but only after the start gave up waiting.
        rig.server.setReply("GET", mePath,
                            FakeReply::json(200, wrapped(profileJson({"access_pos", "access_kitchen"}))).delayed(500));
        rig.answerBootstrap(bootstrapJson({"access_pos"}, QStringLiteral("Online name")));
        PosController &controller = rig.make(shortResumeTimings());
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::ready);

        // The wait outlasts the 500 ms delay of the reply, so the answer has had its chance to
        // arrive before the checks.
        QTest::qWait(800); // nothing more may be asked: only time passes
        QCOMPARE(rig.requestsTo("GET", mePath), 1);
        QCOMPARE(controller.staffProfile(), std::nullopt);
        QCOMPARE(controller.bootstrap()->restaurant.name, QStringLiteral("Cached name"));
        QCOMPARE(rig.requestsTo("GET", bootstrapPath), 0);
    }

    void phaseAfterBootstrapFollowsTheRights_data()
    {
        // A single working mode leads straight to ready. Two modes need a choice, and so do rights
        // such as manage_menu that bring no working mode but still open something.
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<PosAppPhase>("phase");
        QTest::addColumn<QString>("message");
        QTest::newRow("register only") << QStringList{"access_pos"} << PosAppPhase::ready << QString();
        QTest::newRow("two modes") << QStringList{"access_pos", "access_pos_captain"} << PosAppPhase::modePicker
                                   << QString();
        QTest::newRow("back office only") << QStringList{"manage_menu"} << PosAppPhase::modePicker << QString();
        QTest::newRow("reports only") << QStringList{"view_reports"} << PosAppPhase::modePicker << QString();
        // This right opens no area by itself, so an account holding only it is treated like one
        // without rights.
        QTest::newRow("nothing") << QStringList{"use_register_drawer"} << PosAppPhase::error
                                 << QStringLiteral("Your account does not have Register, Captain, or Kitchen access.");
    }

    void phaseAfterBootstrapFollowsTheRights()
    {
        QFETCH(QStringList, permissions);
        QFETCH(PosAppPhase, phase);
        QFETCH(QString, message);

        Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        // Profile and bootstrap carry the same rights, so the outcome does not depend on which of
        // them is consulted.
        rig.answerMe(profileJson(permissions));
        rig.answerBootstrap(bootstrapJson(permissions));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), phase);
        // Rows without a message expect QString(), which compares equal to an empty text.
        QCOMPARE(controller.errorMessageText(), message);
    }

    void logoutStopsPollersAndClears()
    {
        Rig rig;
        // The poll reply is set before signing in, as polling may begin once the controller is
        // ready.
        rig.server.setReply("GET", syncPath, FakeReply::json(200, QJsonObject{}));
        rig.startSignedIn();
        // A check that fails inside a helper only returns from that helper, so the test has to
        // stop itself.
        if (QTest::currentTestFailed())
            return;
        rig.goOnline();
        PosController &controller = *rig.controller;
        // The revision poll runs while ready.
        QTRY_VERIFY(rig.requestsTo("GET", syncPath) > 0);

        // Logout must clear the local state even when the server answers with an error.
        rig.server.setReply("POST", logoutPath, FakeReply::json(500, QJsonObject{{"message", "boom"}}));
        posWait(controller.logout());
        QCOMPARE(controller.phase(), PosAppPhase::login);
        QCOMPARE(controller.session(), std::nullopt);
        QCOMPARE(controller.staffProfile(), std::nullopt);
        QCOMPARE(controller.bootstrap(), std::nullopt);
        QCOMPARE(controller.workMode(), std::nullopt);
        QCOMPARE(controller.errorMessage(), std::nullopt);
        QCOMPARE(rig.storedSession(), std::nullopt);
        QCOMPARE(rig.sync->session(), std::nullopt);
        QCOMPARE(rig.requestsTo("POST", logoutPath), 1);
        // The request still carries the token, so it has to be taken from the session before that
        // is cleared.
        QCOMPARE(rig.server.requestsTo("POST", logoutPath).first().header("Authorization"), QByteArray("Bearer bearer-1"));
        // The server address stays.
        QCOMPARE(controller.serverUrl(), rig.server.url());

        // Polls sent before logout are legitimate, so the count is compared with this baseline and
        // not with zero.
        const int polled = rig.requestsTo("GET", syncPath);
        QTest::qWait(200); // nothing more may be polled: only time passes
        QCOMPARE(rig.requestsTo("GET", syncPath), polled);
    }

    void disposeStopsEverything()
    {
        Rig rig;
        rig.server.setReply("GET", syncPath, FakeReply::json(200, QJsonObject{}));
        rig.startSignedIn();
        if (QTest::currentTestFailed())
            return;
        rig.goOnline();
        PosController &controller = *rig.controller;
        // The spy is attached before dispose(), so a notification sent by dispose() itself would
        // be counted as well.
        QSignalSpy changes(&controller, &PosController::changed);
        controller.dispose();
        // A poll sent just before may still land; nothing is sent after.
        QTest::qWait(100); // a poll sent just before lands meanwhile
        const int polled = rig.requestsTo("GET", syncPath);
        QTest::qWait(300); // nothing more may be polled: only time passes
        QCOMPARE(rig.requestsTo("GET", syncPath), polled);
        QCOMPARE(changes.count(), 0);
        QVERIFY(controller.isDisposed());
    }
};

QTEST_GUILESS_MAIN(TestPosControllerStart)
#include "tst_pos_controller_start.moc"
