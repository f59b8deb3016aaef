// A register restarted during an outage on a machine without a keychain: the
// session kept in private files brings the new application object back onto
// the cached menu, a cash sale waits in the local queue, and it reaches the
// server exactly once when the server is back.
#include <QtTest>

#include <memory>

#include "app/brevano_pos_app.h"
#include "demo_server/demo_branch.h"
#include "services/file_secret_store.h"
#include "services/offline/pos_database.h"
#include "services/pos_storage.h"
#include "support/held_port.h"
#include "support/display_lan_rig.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"

namespace {

const QByteArray ordersPath = "/api/v1/pos/orders";

// One run of the program: its database handle, secret store and root object
// on the folders that outlive it.
struct Run
{
    std::unique_ptr<PosDatabase> database;
    std::unique_ptr<BrevanoPosApp> root;

    // The secret store and the database are put in place before the root object is made, because
    // the services it starts look them up through these shared instances. Both live under the
    // given folder, so a later Run on the same folder finds what an earlier one left.
    Run(const QTemporaryDir &dir)
    {
        SecretStore::setShared(std::make_shared<FileSecretStore>(dir.filePath(QStringLiteral("data/secrets"))));
        database = std::make_unique<PosDatabase>(dir.filePath(QStringLiteral("data/pos.db")));
        PosDatabase::setInstance(database.get());
        root = std::make_unique<BrevanoPosApp>();
        root->start();
    }
    // Teardown runs backwards. The root goes first, since its services may still queue writes; the
    // drain gives those up to five seconds; the shared pointer is cleared before the database it
    // points to is destroyed.
    ~Run()
    {
        root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        database.reset();
        SecretStore::setShared(nullptr);
    }
    PosController &controller() const { return *root->posController(); }
};

// Counts the order posts that carried this key. The comparison binds tighter than the conditional,
// so each matching request adds 1 and each other one adds 0.
int postsWithKey(DemoBranch &demo, const QString &key)
{
    int count = 0;
    for (const RecordedRequest &request : demo.server().requestsTo("POST", ordersPath))
        count += QString::fromUtf8(request.header("Idempotency-Key")) == key ? 1 : 0;
    return count;
}

} // namespace

// Each test starts Run objects one after another on one temporary folder; leaving a block ends one
// run before the next begins.
class TestAppRestart : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    InstalledLoopbackDisplays displays; // never the machine's port 8081

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void restartDuringOutageSellsOnCachedMenu()
    {
        QVERIFY(preferences.renew());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DemoBranch demo;
        // Port 0 lets the system choose a free port. The number is kept because the saved address
        // must still be right when the server comes back.
        QVERIFY(demo.listen(0));
        const quint16 port = demo.port();
        // The address is saved before the first Run, whose start already reads it.
        PosStorage::openPreferences()->setValue(PosStorage::serverUrlKey, demo.url());

        {
            Run first(dir);
            PosController &c = first.controller();
            QTRY_COMPARE(c.phase(), PosAppPhase::login);
            posWait(c.login(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
            QVERIFY2(!c.errorMessage(), qPrintable(c.errorMessage().value_or(QString())));
            QCOMPARE(c.phase(), PosAppPhase::modePicker);
            posWait(c.selectWorkMode(PosWorkMode::register_));
            QTRY_COMPARE(c.phase(), PosAppPhase::terminalPicker);
            QVERIFY(c.bootstrap());
            posWait(c.selectTerminal(c.bootstrap()->posTerminals.first()));
            QTRY_COMPARE(c.phase(), PosAppPhase::ready);
        }
        // The files are looked for after the first run is destroyed, so they are what a restart
        // really finds.
        QVERIFY2(QDir(dir.filePath(QStringLiteral("data/secrets"))).entryList(QDir::Files).size() > 0,
                 "the session was not kept");

        // The port stays held from here until just before the server listens again, so the outage
        // and the return happen at the same address.
        demo.close();
        held_port::hold(port);
        const int requestsBefore = demo.server().requestCount();
        Run second(dir);
        PosController &c = second.controller();
        // Starting without a server gets 15 seconds instead of the usual five of QTRY_COMPARE.
        QTRY_COMPARE_WITH_TIMEOUT(c.phase(), PosAppPhase::ready, 15000);
        QVERIFY(c.session());
        QVERIFY(c.bootstrap());
        QVERIFY(!c.bootstrap()->categories.isEmpty());
        QCOMPARE(c.terminalCodeText(), c.bootstrap()->posTerminals.first().code);
        // The count has not moved since the server closed, so the session, menu and terminal above
        // came from the local folder alone.
        QCOMPARE(demo.server().requestCount(), requestsBefore);

        CartLine line;
        line.item = c.bootstrap()->categories.first().items.first();
        line.quantity = 2;
        c.addToCart(line);
        const PlacedPosOrder sale = posWait(c.submitOrder(true, QStringLiteral("cash"), 100.0));
        // Id 0 and a number beginning with L mark a sale that was numbered here and not by the
        // server.
        QCOMPARE(sale.id, qint64(0));
        QVERIFY2(sale.orderNumber.startsWith(u'L'), qPrintable(sale.orderNumber));
        QVERIFY(c.lastOfflineSale());
        // The key is copied now, while the sale is still waiting, to find the same sale on the
        // server later.
        const QString key = c.lastOfflineSale()->localUuid;
        QTRY_COMPARE(c.pendingOrderCount(), qint64(1));

        held_port::release(port);
        QVERIFY(demo.listen(port));
        // The connectivity monitor notices by itself; a push makes it prompt.
        posWait(second.root->connectivity()->checkConnectivity());
        QTRY_COMPARE_WITH_TIMEOUT(c.pendingOrderCount(), qint64(0), 15000);
        QCOMPARE(demo.orderCount(), 1);
        QCOMPARE(demo.orders().first().value(QStringLiteral("idempotency_key")).toString(), key);
        // One more sync with an empty queue must send nothing. Requests are counted as well as
        // orders, so a repeated post shows even if it adds no second order.
        posWait(c.syncPendingOrders());
        QCOMPARE(postsWithKey(demo, key), 1);
        QCOMPARE(demo.orderCount(), 1);
    }

    // A register locked when the app stops opens locked again; only the PIN,
    // or signing out and in, opens it.
    void lockedRegisterOpensLockedAfterRestart()
    {
        QVERIFY(preferences.renew());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DemoBranch demo;
        QVERIFY(demo.listen(0));
        PosStorage::openPreferences()->setValue(PosStorage::serverUrlKey, demo.url());
        // The lambda returns nothing because a failing QCOMPARE leaves it with a plain return.
        const auto signInToRegister = [](PosController &c) {
            posWait(c.login(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
            QCOMPARE(c.phase(), PosAppPhase::modePicker);
            posWait(c.selectWorkMode(PosWorkMode::register_));
            // The terminal is asked for only until one is kept.
            if (c.phase() == PosAppPhase::terminalPicker)
                posWait(c.selectTerminal(c.bootstrap()->posTerminals.first()));
            QTRY_COMPARE(c.phase(), PosAppPhase::ready);
        };

        {
            Run first(dir);
            PosController &c = first.controller();
            QTRY_COMPARE(c.phase(), PosAppPhase::login);
            signInToRegister(c);
            // Without a PIN on the account the unlock steps of the next run would have nothing to
            // check against.
            QVERIFY(c.session()->hasPosPin);
            c.lockSession();
            QCOMPARE(c.phase(), PosAppPhase::locked);
        }
        {
            Run second(dir);
            PosController &c = second.controller();
            QTRY_COMPARE_WITH_TIMEOUT(c.phase(), PosAppPhase::locked, 15000);
            QVERIFY(c.bootstrap());
            // A wrong PIN is refused and leaves the phase at locked; the right one then works in
            // the same run, so one failed try does not block the next.
            QVERIFY(!posWait(c.unlockWithPin(QStringLiteral("111111"))));
            QCOMPARE(c.phase(), PosAppPhase::locked);
            QVERIFY(posWait(c.unlockWithPin(QStringLiteral("246802"))));
            QCOMPARE(c.phase(), PosAppPhase::ready);
            // Locked once more, so that the third run also starts from a locked register.
            c.lockSession();
            QCOMPARE(c.phase(), PosAppPhase::locked);
        }
        {
            Run third(dir);
            PosController &c = third.controller();
            QTRY_COMPARE_WITH_TIMEOUT(c.phase(), PosAppPhase::locked, 15000);
            // Signing out is tried straight from the locked phase, without a PIN. The new sign-in
            // then leaves the register unlocked for the fourth run.
            posWait(c.logout());
            QCOMPARE(c.phase(), PosAppPhase::login);
            signInToRegister(c);
        }
        // Unlocked when it stopped: it opens on the register.
        Run fourth(dir);
        QTRY_COMPARE_WITH_TIMEOUT(fourth.controller().phase(), PosAppPhase::ready, 15000);
    }
};

QTEST_MAIN(TestAppRestart)
#include "tst_app_restart.moc"
