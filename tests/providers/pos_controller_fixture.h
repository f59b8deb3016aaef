/*
 * Builds the replies, timings and object graph that register tests share, so that a test states
 * only how it differs from an ordinary sign-in. A Rig installs process-wide instances in its
 * constructor, so two live at once would overwrite each other's. The usual path stores a server
 * address and a session, scripts the profile and bootstrap replies, then calls make() and
 * initialize(); startSignedIn does all of it in one call. Restaurant 3, branch 9 and user 42 are
 * the defaults in replies and session alike, and have to keep agreeing.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoroTask>

#include <memory>
#include <optional>

#include "providers/pos_controller.h"
#include "services/offline/bootstrap_cache.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/order_sync_service.h"
#include "services/offline/pos_database.h"
#include "services/pos_api.h"
#include "services/pos_storage.h"
#include "support/fake_pos_server.h"
#include "support/in_memory_secret_store.h"
#include "support/pos_wait.h"
#include "support/recording_customer_display_broker.h"
#include "support/recording_printing.h"

// The register controller over a loopback server, a real SQLite file, an
// in-memory secret store and recording printing and display doubles.
namespace ctl_fixture {

using namespace std::chrono_literals;

// Branch ids count upward from 9, so branches = 2 gives 9 and 10. The current branch stays 9
// whatever the count, so 0 yields a profile whose current branch is missing from its restaurant's
// list.
inline QJsonObject profileJson(const QStringList &permissions, bool hasPin = false, qint64 userId = 42,
                               int branches = 1)
{
    QJsonArray branchList;
    for (int i = 0; i < branches; ++i)
        branchList.append(QJsonObject{{"id", 9 + i}, {"name", QStringLiteral("Branch %1").arg(9 + i)}});
    return QJsonObject{
        {"user", QJsonObject{{"id", userId}, {"name", "Asha"}, {"email", "asha@example.test"}, {"has_pos_pin", hasPin}}},
        {"restaurants", QJsonArray{QJsonObject{{"id", 3}, {"name", "Spice Route"}, {"branches", branchList}}}},
        {"current_restaurant", QJsonObject{{"id", 3}}},
        {"current_branch", QJsonObject{{"id", 9}}},
        {"permissions", QJsonArray::fromStringList(permissions)},
    };
}

// Holds no categories, so a register started from it has no menu; menuBootstrap adds one on top.
inline QJsonObject bootstrapJson(const QStringList &permissions, const QString &restaurantName = "Spice Route")
{
    return QJsonObject{
        {"restaurant", QJsonObject{{"id", 3}, {"name", restaurantName}}},
        {"branch", QJsonObject{{"id", 9}, {"name", "Branch 9"}}},
        {"permissions", QJsonArray::fromStringList(permissions)},
        {"pos_terminals", QJsonArray()},
    };
}

// The envelope for profile and bootstrap replies. The health and logout replies set in Rig go out
// without it.
inline QJsonObject wrapped(const QJsonObject &data)
{
    return QJsonObject{{"data", data}};
}

inline const QByteArray mePath = "/api/v1/auth/me";
inline const QByteArray loginPath = "/api/v1/auth/login";
inline const QByteArray logoutPath = "/api/v1/auth/logout";
inline const QByteArray verifyPinPath = "/api/v1/auth/verify-pos-pin";
inline const QByteArray setPinPath = "/api/v1/auth/set-pos-pin";
inline const QByteArray bootstrapPath = "/api/v1/pos/bootstrap";
inline const QByteArray syncPath = "/api/v1/pos/sync";
inline const QByteArray healthPath = "/api/v1/health";
inline const QByteArray pairingStartPath = "/api/v1/pos/pairing/start";
inline const QByteArray pairingStatusPath = "/api/v1/pos/pairing/status";

// A free coroutine with by-value parameters: these are copied into the coroutine frame, so the
// list lives as long as the task does. A coroutine lambda would leave its captures in the closure,
// which may be gone sooner.
inline QCoro::Task<void> recordBootstrap(std::shared_ptr<QList<std::optional<PosBootstrap>>> seen,
                                         std::optional<PosBootstrap> bootstrap)
{
    seen->append(std::move(bootstrap));
    co_return;
}

// Shortens the polls to tens of milliseconds so a test can sit through several rounds. Fields not
// set here keep the defaults of PosControllerTimings.
inline PosControllerTimings fastTimings()
{
    PosControllerTimings timings;
    timings.pairingPoll = 30ms;
    // Stands for "never": a loaded machine must not turn an answering server
    // into an offline start. Tests of the limit itself set a short one.
    timings.resumeLimit = 30s;
    timings.pinVerifyLimit = 200ms;
    timings.revisionPoll = 40ms;
    timings.newOrderPoll = 40ms;
    timings.registerAlertPoll = 40ms;
    timings.waiterPoll = 40ms;
    return timings;
}

// The same, with a resume limit a silent server reaches at once.
inline PosControllerTimings shortResumeTimings()
{
    PosControllerTimings timings = fastTimings();
    timings.resumeLimit = 300ms;
    return timings;
}

// Members are destroyed in reverse order of declaration: the controller goes before the services
// it points to, and the temporary directory goes last, after the database inside it is closed.
class Rig
{
public:
    QTemporaryDir dir;
    FakePosServer server;
    // One store behind both the process-wide SecretStore and the short-lived PosStorage objects
    // below, so a session saved by a test is visible through either.
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<PosDatabase> database;
    std::unique_ptr<PosApi> api;
    // Null when the rig is built with withConnectivity = false. goOnline and goOffline dereference
    // it, so they need the default rig.
    std::unique_ptr<ConnectivityService> connectivity;
    std::unique_ptr<OrderSyncService> sync;
    RecordingPrintJobCoordinator printJobs;
    RecordingCustomerDisplayBroker displays;
    // What the controller passed to its callback, in order, with empty values kept as entries of
    // their own.
    std::shared_ptr<QList<std::optional<PosBootstrap>>> bootstraps =
        std::make_shared<QList<std::optional<PosBootstrap>>>();
    // Null until make() or startSignedIn runs.
    std::unique_ptr<PosController> controller;

    explicit Rig(bool withConnectivity = true)
    {
        QStandardPaths::setTestModeEnabled(true);
        // Sends user-scope INI settings into this rig's directory. QSettings objects that already
        // exist keep their old path, so this has to come before they are created.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        // The store and the database are installed before the API and sync services are built, so
        // a lookup during their construction already finds this rig's.
        SecretStore::setShared(secrets);
        database = std::make_unique<PosDatabase>(dir.filePath(QStringLiteral("pos.db")));
        PosDatabase::setInstance(database.get());
        PosApi::resetProcessStateForTesting();
        server.listen();
        // A rig starts with a healthy server and a logout that succeeds, so tests need to script
        // these two only when they want something else.
        server.setReply("GET", healthPath, FakeReply::json(200, QJsonObject{{"status", "ok"}}));
        server.setReply("POST", logoutPath, FakeReply::json(200, QJsonObject{}));
        api = std::make_unique<PosApi>();
        if (withConnectivity)
            connectivity = std::make_unique<ConnectivityService>(api.get());
        sync = std::make_unique<OrderSyncService>(api.get(), connectivity.get());
        CustomerDisplayBroker::setInstance(&displays);
    }

    // The controller holds plain pointers to the sync and connectivity services, so it is disposed
    // and destroyed while both still exist; sync comes before connectivity for the same reason.
    // The display broker is unset here because it points at a member about to be destroyed.
    ~Rig()
    {
        if (controller)
            controller->dispose();
        controller.reset();
        sync->dispose();
        if (connectivity)
            connectivity->dispose();
        CustomerDisplayBroker::setInstance(nullptr);
        SecretStore::setShared(nullptr);
        database.reset();
        PosApi::resetProcessStateForTesting();
    }

    // A second call destroys the previous controller, so references returned earlier become
    // invalid.
    PosController &make(const PosControllerTimings &timings = fastTimings())
    {
        // The callback captures the shared list and not the Rig, so a call that arrives late still
        // has somewhere to write.
        auto seen = bootstraps;
        PosController::BootstrapCallback callback = [seen](std::optional<PosBootstrap> bootstrap) {
            return recordBootstrap(seen, std::move(bootstrap));
        };
        controller = std::make_unique<PosController>(api.get(), connectivity.get(), callback, &printJobs,
                                                     sync.get());
        controller->setTimings(timings);
        return *controller;
    }

    // Pass another userId to get the session of a different account, for instance as the owner in
    // cacheBootstrap.
    PosSession session(qint64 userId = 42, bool hasPin = false) const
    {
        PosSession s;
        s.serverUrl = server.url();
        s.token = QStringLiteral("bearer-1");
        s.restaurantId = 3;
        s.branchId = 9;
        s.userId = userId;
        s.userName = QStringLiteral("Asha");
        s.hasPosPin = hasPin;
        return s;
    }

    void storeServer(const QString &url) { PosStorage(secrets).saveServerUrl(url); }
    void storeSession(const PosSession &s) { posWait(PosStorage(secrets).saveSession(s)); }
    std::optional<PosSession> storedSession() { return posWait(PosStorage(secrets).getSession()); }

    // Stamps a copy through the controller's own stampCacheOwner, so the owner marks have the form
    // the controller itself writes, and files it under the owner's branch. The caller's JSON stays
    // unchanged.
    void cacheBootstrap(const QJsonObject &data, const PosSession &owner)
    {
        QJsonObject stamped = data;
        PosController::stampCacheOwner(stamped, owner);
        posWait(BootstrapCache::save(owner.branchId, stamped, std::nullopt, std::nullopt));
    }

    void answerMe(const QJsonObject &profile) { server.setReply("GET", mePath, FakeReply::json(200, wrapped(profile))); }
    void answerBootstrap(const QJsonObject &bootstrap)
    {
        server.setReply("GET", bootstrapPath, FakeReply::json(200, wrapped(bootstrap)));
    }

    // The stored session resumed into the ready register.
    void startSignedIn(const QStringList &permissions = {"access_pos"}, bool hasPin = true)
    {
        // Everything initialize() resumes from has to be in place before it runs. hasPin goes into
        // both the session and the profile so that the two agree.
        storeServer(server.url());
        storeSession(session(42, hasPin));
        answerMe(profileJson(permissions, hasPin));
        answerBootstrap(bootstrapJson(permissions));
        // A controller the test made earlier, say with shortResumeTimings(), is kept along with
        // its timings.
        if (!controller)
            make();
        posWait(controller->initialize());
        // A failed QCOMPARE returns from this helper only; the calling test runs on unless it
        // checks QTest::currentTestFailed().
        QCOMPARE(controller->phase(), PosAppPhase::ready);
    }

    void goOnline()
    {
        server.setReply("GET", healthPath, FakeReply::json(200, QJsonObject{{"status", "ok"}}));
        // A health check already under way (an answered request asks for one) may end with the old answer.
        for (int i = 0; i < 3 && connectivity->status() != ConnectionStatus::online; ++i)
            posWait(connectivity->checkConnectivity());
        QCOMPARE(connectivity->status(), ConnectionStatus::online);
    }

    // Drops the connection instead of answering with an error status, then runs up to three
    // checks. When the status is already offline the loop runs none.
    void goOffline()
    {
        server.setReply("GET", healthPath, FakeReply::droppedConnection());
        for (int i = 0; i < 3 && connectivity->status() != ConnectionStatus::offline; ++i)
            posWait(connectivity->checkConnectivity());
        QCOMPARE(connectivity->status(), ConnectionStatus::offline);
    }

    int requestsTo(const QByteArray &method, const QByteArray &path) const
    {
        return int(server.requestsTo(method, path).size());
    }
};

// A menu's modifier option and group, for item sheets.
inline ModifierOption option(qint64 id, const QString &name, double price = 0)
{
    ModifierOption o;
    o.id = id;
    o.name = name;
    o.priceAdjustment = price;
    return o;
}

inline MenuModifier group(qint64 id, const QString &name, bool required, qint64 min, std::optional<qint64> max,
                          QList<ModifierOption> options)
{
    MenuModifier g;
    g.id = id;
    g.name = name;
    g.isRequired = required;
    g.minSelections = min;
    g.maxSelections = max;
    g.options = options;
    return g;
}

} // namespace ctl_fixture
