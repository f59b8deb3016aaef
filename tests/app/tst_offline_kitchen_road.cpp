// A cash sale made while the restaurant's server is away, through the whole
// application object, the register shell, the real print queue and a raw TCP
// printer: whatever the order in which the printer and the server come back,
// and across a restart, the kitchen gets exactly one ticket, the customer one
// receipt and the drawer one kick.
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/brevano_pos_app.h"
#include "demo_server/demo_branch.h"
#include "screens/register/pos_shell_state.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/pending_order.h"
#include "services/offline/pos_database.h"
#include "services/pos_api.h"
#include "services/pos_storage.h"
#include "services/printing/queued_print_job_coordinator.h"
#include "services/printing/usb_printer_config.h"
#include "support/held_port.h"
#include "support/esc_pos_paper.h"
#include "support/in_memory_secret_store.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/register_shell_neighbours.h"
#include "theme/pos_qml_setup.h"
#include "support/toast_recorder.h"

namespace {

// "Generous": these stand for "never" on a loaded machine.
constexpr int longWait = 60000;

QSet<QString> keysOf(const QList<PrintJobFailure> &failures)
{
    QSet<QString> keys;
    for (const PrintJobFailure &failure : failures)
        keys << failure.jobKey;
    return keys;
}

} // namespace

class TestOfflineKitchenRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<DemoBranch> demo;
    quint16 serverPort = 0;
    quint16 printerPort = 0;
    std::unique_ptr<LoopbackPrinter> printer;
    std::unique_ptr<PosDatabase> database;
    std::unique_ptr<BrevanoPosApp> root;
    std::unique_ptr<PosShellState> shell;
    std::unique_ptr<ToastRecorder> toasts;

    PosController &c() { return *root->posController(); }
    QueuedPrintJobCoordinator &queue() { return *qobject_cast<QueuedPrintJobCoordinator *>(root->printJobs()); }

    void startRun()
    {
        root = std::make_unique<BrevanoPosApp>();
        root->start();
        shell = std::make_unique<PosShellState>();
        shell->setNeighbours(quietRegisterNeighbours(root->printJobs()));
        shell->setController(root->posController());
        shell->setWindowWidth(1280);
        shell->setWindowHeight(800);
        shell->start();
    }

    void endRun()
    {
        shell.reset();
        root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
    }

    void printerAnswers()
    {
        printer = std::make_unique<LoopbackPrinter>(printerPort, nullptr);
        QVERIFY2(printer->isListening(), qPrintable(printer->errorString()));
    }

    void serverGoesAway()
    {
        demo->close();
        for (int i = 0; i < 3 && root->connectivity()->status() != ConnectionStatus::offline; ++i)
            posWait(root->connectivity()->checkConnectivity());
        QCOMPARE(root->connectivity()->status(), ConnectionStatus::offline);
    }

    // The server answers again: the queued sale is sent, then the new-order
    // poll looks at what arrived, and the queue has done all it was given.
    void serverComesBack()
    {
        held_port::release(serverPort);
        QVERIFY(demo->listen(serverPort));
        posWait(root->connectivity()->checkConnectivity());
        QTRY_COMPARE_WITH_TIMEOUT(c().pendingOrderCount(), qint64(0), longWait);
        QCOMPARE(demo->orderCount(), 1);
        posWait(c().refreshNewOrderAlerts());
        QTRY_VERIFY_WITH_TIMEOUT(queue().queuedKeys().isEmpty() && !queue().isDraining(), longWait);
        const QJsonObject order = demo->orders().first();
        QVERIFY(queue().isDone(PrintJob::keyFor(PrintJobKind::kot, 0, order.value("order_number").toString())));
    }

    int jobsThat(const std::function<bool(const QByteArray &)> &kind) const
    {
        return printer ? int(std::count_if(printer->jobs().begin(), printer->jobs().end(), kind)) : 0;
    }
    int kitchenTickets() const { return jobsThat(isKitchenTicketJob); }
    // The local receipt or the server's: each has its total.
    int receipts() const
    {
        return jobsThat([](const QByteArray &job) { return job.contains("TOTAL") && !isKitchenTicketJob(job); });
    }
    int drawerKicks() const { return jobsThat(isDrawerKickJob); }

    // Exactly one of each, also after the sale synced and the next poll ran.
    void oneOfEach()
    {
        QTRY_COMPARE_WITH_TIMEOUT(kitchenTickets(), 1, longWait);
        QTRY_COMPARE_WITH_TIMEOUT(receipts(), 1, longWait);
        QTRY_COMPARE_WITH_TIMEOUT(drawerKicks(), 1, longWait);
    }

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void init()
    {
        QVERIFY(preferences.renew());
        PosApi::resetProcessStateForTesting();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        database = std::make_unique<PosDatabase>(dir->filePath(QStringLiteral("pos.db")));
        PosDatabase::setInstance(database.get());
        demo = std::make_unique<DemoBranch>();
        QVERIFY(demo->listen(0));
        serverPort = demo->port();
        printerPort = LoopbackPrinter::closedPort();
        PosStorage::openPreferences()->setValue(PosStorage::serverUrlKey, demo->url());
        UsbPrinterStorage::save(loopbackPrinterConfig(printerPort));
        toasts = std::make_unique<ToastRecorder>();
    }

    void cleanup()
    {
        endRun();
        toasts.reset();
        printer.reset();
        demo.reset();
        PosDatabase::setInstance(nullptr);
        database.reset();
        SecretStore::setShared(nullptr);
        dir.reset();
    }

    void oneTicketInEveryOrderOfEvents_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("printer up") << "printer up";
        QTest::newRow("printer refused, then the printer, then the server") << "printer first";
        QTest::newRow("printer refused, then the server, then the printer") << "server first";
        QTest::newRow("printer refused, restart, then the printer, then the server") << "restart";
    }

    void oneTicketInEveryOrderOfEvents()
    {
        QFETCH(QString, road);
        if (road == u"printer up")
            printerAnswers();
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::login, longWait);
        posWait(c().login(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
        QVERIFY2(!c().errorMessage(), qPrintable(c().errorMessage().value_or(QString())));
        posWait(c().selectWorkMode(PosWorkMode::register_));
        QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::terminalPicker, longWait);
        posWait(c().selectTerminal(c().bootstrap()->posTerminals.first()));
        QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::ready, longWait);
        // The poll's starting point, taken while the server answers.
        posWait(c().refreshNewOrderAlerts());

        // The sale is rung up right after the server went away, before the
        // connection monitor has noticed: the attempt fails and is queued.
        demo->close();
        held_port::hold(serverPort);
        CartLine line;
        line.item = c().bootstrap()->categories.first().items.first();
        line.quantity = 2;
        c().addToCart(line);
        posWait(shell->onPay(QStringLiteral("cash")));
        QVERIFY(c().lastOfflineSale());
        const PendingOrder sale = *c().lastOfflineSale();
        const QSet<QString> offlineKeys{PrintJob::localKeyFor(sale.localUuid),
                                        PrintJob::localKeyFor(PrintJobKind::receipt, sale.localUuid)};
        QVERIFY(c().cart().isEmpty());
        // The sale is kept: that is said once, and the failure behind it is no error.
        QVERIFY2(toasts->errors().filter(QStringLiteral("reach the server")).isEmpty(),
                 qPrintable(toasts->messages().join(u'\n')));
        serverGoesAway();

        if (road == u"printer up") {
            QTRY_COMPARE_WITH_TIMEOUT(kitchenTickets(), 1, longWait);
            QVERIFY(queue().pendingKotFailures().isEmpty());
        } else {
            // Refused: the ticket and the receipt are kept as failed jobs that
            // the failure dialog shows; the one error toast is the receipt's,
            // naming the printer that could not be reached.
            // The printer's refusal comes back on its own time: wait for both jobs to fail.
            QTRY_COMPARE_WITH_TIMEOUT(queue().pendingKotFailures().size(), 2, longWait);
            QTRY_COMPARE_WITH_TIMEOUT(toasts->errors().size(), 1, longWait);
            QVERIFY2(toasts->errors().first().contains(QStringLiteral("Could not reach printer \"Front\"")),
                     qPrintable(toasts->errors().first()));
            QCOMPARE(kitchenTickets(), 0);
            QCOMPARE(keysOf(queue().pendingKotFailures()), offlineKeys);
            for (const PrintJobFailure &failure : queue().pendingKotFailures()) {
                QCOMPARE(failure.orderNumber, sale.localOrderNumber);
                QCOMPARE(failure.kind, failure.jobKey.startsWith(u"receipt") ? PrintJobKind::receipt : PrintJobKind::kot);
            }
            const QStringList failed = queue().failedKeys();
            QCOMPARE(QSet<QString>(failed.begin(), failed.end()), offlineKeys);
        }

        if (road == u"restart") {
            endRun();
            startRun();
            QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::ready, longWait);
            QTRY_COMPARE_WITH_TIMEOUT(queue().pendingKotFailures().size(), 2, longWait);
            QCOMPARE(keysOf(queue().pendingKotFailures()), offlineKeys);
        }

        if (road == u"server first") {
            serverComesBack();
            QCOMPARE(kitchenTickets(), 0);
            printerAnswers();
        } else if (road != u"printer up") {
            printerAnswers();
            oneOfEach();
            QTRY_VERIFY_WITH_TIMEOUT(queue().failedKeys().isEmpty(), longWait);
        }
        if (road != u"server first")
            serverComesBack();

        oneOfEach();
        QTRY_VERIFY_WITH_TIMEOUT(queue().failedKeys().isEmpty() && queue().queuedKeys().isEmpty(), longWait);
        QVERIFY(queue().pendingKotFailures().isEmpty());
        // Another poll and a further wait for anything queued meanwhile.
        posWait(c().refreshNewOrderAlerts());
        QTRY_VERIFY_WITH_TIMEOUT(queue().queuedKeys().isEmpty() && !queue().isDraining(), longWait);
        QCOMPARE(kitchenTickets(), 1);
        QCOMPARE(receipts(), 1);
        QCOMPARE(drawerKicks(), 1);
    }
};

QTEST_MAIN(TestOfflineKitchenRoad)
#include "tst_offline_kitchen_road.moc"
