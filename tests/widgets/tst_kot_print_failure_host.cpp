#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "services/offline/pos_database.h"
#include "services/printing/printer_status_service.h"
#include "services/printing/queued_print_job_coordinator.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/scripted_print_queue.h"
#include "support/toast_recorder.h"
#include "utils/pos_errors.h"
#include "widgets/kot_print_failure_host.h"
#include "widgets/pos_toast_host.h"

using namespace std::chrono_literals;

namespace {

PrinterHealth healthOf(PrinterHealthState state, QStringList issues = {})
{
    PrinterHealth health;
    health.state = state;
    health.issues = std::move(issues);
    return health;
}

UsbPrinterConfig lan()
{
    UsbPrinterConfig config;
    config.name = QStringLiteral("Kitchen");
    config.connection = PosPrinterConnection::network;
    config.host = QStringLiteral("127.0.0.1");
    return config;
}

// The real queue whose retry pass fails, as an unexpected fault would.
class FailingRetryCoordinator : public QueuedPrintJobCoordinator
{
public:
    using QueuedPrintJobCoordinator::QueuedPrintJobCoordinator;
    QCoro::Task<void> retryFailed() override
    {
        throw PosStateError(QStringLiteral("retry broke"));
        co_return;
    }
};

} // namespace

// The failed kitchen tickets of the real print queue become one dialog at a
// time; the printer's health (real status service, scripted probe) closes it.
class TestKotPrintFailureHost : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    QTemporaryDir dir;
    std::unique_ptr<PosDatabase> db;
    std::unique_ptr<PrinterStatusService> status;
    std::unique_ptr<QueuedPrintJobCoordinator> jobs;
    std::unique_ptr<KotPrintFailureHostState> host;
    // What the next ticket print does: empty prints, otherwise throws this text.
    QString kotFailure;
    QStringList printedKots;
    PrinterHealth probed;

    template <typename Coordinator = QueuedPrintJobCoordinator>
    void startQueue()
    {
        jobs = std::make_unique<Coordinator>(scriptedPrintQueue([this](const QString &number) {
            if (!kotFailure.isEmpty())
                throw PosStateError(kotFailure);
            printedKots << number;
        }));
        attachSignedIn(*jobs, status.get());
    }

    void startHost(std::chrono::milliseconds closeDelay = 30ms)
    {
        host = std::make_unique<KotPrintFailureHostState>();
        host->setCloseDelay(closeDelay);
        host->setPrinterStatus(status.get());
        host->setCoordinator(jobs.get());
        host->setViewReady(true);
    }

    void failKot(const QString &number, const QString &why)
    {
        kotFailure = why;
        posWait(jobs->enqueueKot(0, number, QStringLiteral("online")));
        QTRY_VERIFY(!jobs->isDraining());
    }

    KotPrintFailureDialogState *dialog() const { return host->dialog(); }

private slots:
    void init()
    {
        QVERIFY(preferences.renew());
        db = std::make_unique<PosDatabase>(
            dir.filePath(QStringLiteral("host-%1.db").arg(QString::fromLatin1(QTest::currentTestFunction()))));
        PosDatabase::setInstance(db.get());
        status = std::make_unique<PrinterStatusService>();
        probed = healthOf(PrinterHealthState::missing, {"offline", "missing"});
        status->setSettingsLoader([]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return lan(); });
        status->setProbe([this](bool) -> QCoro::Task<PrinterHealth> { co_return probed; });
        kotFailure.clear();
        printedKots.clear();
    }

    void cleanup()
    {
        host.reset();
        if (jobs)
            jobs->dispose();
        jobs.reset();
        status.reset();
        PosDatabase::setInstance(nullptr);
        db.reset();
    }

    void twoFailuresGiveTwoDialogsInTurn()
    {
        startQueue();
        startHost();
        failKot(QStringLiteral("A-1"), QStringLiteral("Printer not responding"));
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->orderNumber(), QStringLiteral("A-1"));
        QCOMPARE(dialog()->title(), QStringLiteral("KOT printing failed"));
        QCOMPARE(dialog()->icon(), QStringLiteral("print_disabled_outline"));
        QCOMPARE(dialog()->message(),
                 QString::fromUtf8("The printer is disconnected or not responding.\n\nOrder A-1 is saved. "
                                   "Reconnect the printer \u2014 KOT prints automatically."));
        KotPrintFailureDialogState *first = dialog();

        failKot(QStringLiteral("A-2"), QStringLiteral("Printer not responding"));
        QCOMPARE(jobs->pendingKotFailures().size(), 2);
        QCOMPARE(dialog(), first); // one at a time

        first->dismiss();
        QVERIFY(dialog());
        QCOMPARE(dialog()->orderNumber(), QStringLiteral("A-2"));
        dialog()->dismiss();
        QVERIFY(!host->showing());
        QVERIFY(jobs->pendingKotFailures().isEmpty());
        // Acknowledged, not forgotten: both jobs still wait for the printer.
        QCOMPARE(jobs->failedKeys().size(), 2);
        QTest::qWait(20); // nothing may happen: only time passes
        QVERIFY(!host->showing());
    }

    // An offline sale's receipt is offered like a ticket, in its own words.
    void offlineReceiptFailureNamesTheReceipt()
    {
        startQueue();
        startHost();
        const auto error = std::make_exception_ptr(PosStateError(QStringLiteral("Printer not responding")));
        posWait(jobs->keepFailedOfflineReceipt(QStringLiteral("u-9"), QStringLiteral("L0003"), error));
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->failure().jobKey, PrintJob::localKeyFor(PrintJobKind::receipt, QStringLiteral("u-9")));
        QCOMPARE(dialog()->title(), QStringLiteral("Receipt printing failed"));
        QCOMPARE(dialog()->message(),
                 QString::fromUtf8("The printer is disconnected or not responding.\n\nOrder L0003 is saved. "
                                   "Reconnect the printer \u2014 the receipt prints automatically."));
        QCOMPARE(jobs->failedKeys(), QStringList{dialog()->failure().jobKey});
    }

    // A print queue that kept the ticket from the paper says why; the dialog
    // names that cause and its remedy, also for a failure restored as text.
    void theDialogNamesWhyTheQueueKeptTheTicket_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("fix");
        QTest::newRow("refusing") << QString::fromUtf8("Printer queue \"Kitchen\" is not accepting jobs \u2014 let it "
                                                       "accept jobs in system printer settings.")
                                  << "The printer's queue is not accepting jobs."
                                  << "Let the queue accept jobs in the system's printer settings";
        QTest::newRow("paused") << QString::fromUtf8("Printer queue \"Kitchen\" is paused \u2014 resume it in system "
                                                     "printer settings.")
                                << "The printer's queue is paused." << "Resume the queue in the system's printer settings";
        QTest::newRow("deleted") << "Printer queue \"Kitchen\" was not found in the print system."
                                 << "The printer's queue is no longer in the print system."
                                 << "Add the printer again in the system's printer settings, or choose another in "
                                    "Printer setup";
        QTest::newRow("print service stopped")
            << "Could not connect to printer \"Kitchen\": the print system (CUPS at /run/cups/cups.sock) is not "
               "running or not reachable."
            << "The print service of this computer is not running." << "Start the print service or restart the computer";
        QTest::newRow("held") << QString::fromUtf8("Printer queue \"Kitchen\" holds the job \u2014 the printer did not "
                                                   "take it (processing).")
                              << "The printer is not taking jobs: its queue holds them."
                              << "Check the printer's power, paper and cable";
        QTest::newRow("dropped") << "Printer queue \"Kitchen\" dropped the job (aborted)."
                                 << "The printer's queue dropped the job."
                                 << "Check the printer in the system's printer settings";
    }
    void theDialogNamesWhyTheQueueKeptTheTicket()
    {
        QFETCH(QString, failure);
        QFETCH(QString, why);
        QFETCH(QString, fix);
        startQueue();
        startHost();
        failKot(QStringLiteral("A-5"), failure);
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->form(), QStringLiteral("failed"));
        const QString expected = why + QStringLiteral("\n\nOrder A-5 is saved. ") + fix
            + QString::fromUtf8(" \u2014 KOT prints automatically.");
        QCOMPARE(dialog()->message(), expected);
        // The same after a restart, where only the stored text is left.
        host.reset();
        jobs->dispose();
        startQueue();
        startHost();
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->message(), expected);
    }

    // The dialog names what keeps the ticket as it is now: the printer's
    // queue deleted or paused since, or the ticket failed again for another
    // reason; never a cause that no longer holds.
    void theDialogSaysWhatKeepsTheTicketNow_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("issuesNow");
        QTest::addColumn<QString>("failsAgainWith");
        QTest::addColumn<QString>("why");
        const QString held = QString::fromUtf8("Printer queue \"Kitchen\" holds the job \u2014 the printer did not "
                                               "take it (processing).");
        const QString paused =
            QString::fromUtf8("Printer queue \"Kitchen\" is paused \u2014 resume it in system printer settings.");
        QTest::newRow("held, then the queue deleted")
            << held << QStringList{"missing"} << QString() << "The printer's queue is no longer in the print system.";
        QTest::newRow("paused, then resumed with the printer silent")
            << paused << QStringList{"held"} << QString() << "The printer is not taking jobs: its queue holds them.";
        QTest::newRow("paused, then failed again: held")
            << paused << QStringList{} << held << "The printer is not taking jobs: its queue holds them.";
        QTest::newRow("held, the printer gone from the network")
            << held << QStringList{"offline", "missing"} << QString()
            << "The printer is not taking jobs: its queue holds them.";
    }
    void theDialogSaysWhatKeepsTheTicketNow()
    {
        QFETCH(QString, failure);
        QFETCH(QStringList, issuesNow);
        QFETCH(QString, failsAgainWith);
        QFETCH(QString, why);
        UsbPrinterConfig queue;
        queue.name = QStringLiteral("Kitchen");
        status->setSettingsLoader([queue]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return queue; });
        probed = healthOf(PrinterHealthState::missing, {"offline", "missing"});
        probed.config = queue;
        startQueue();
        startHost();
        failKot(QStringLiteral("A-6"), failure);
        QTRY_VERIFY(dialog());
        if (!issuesNow.isEmpty()) {
            const bool gone = issuesNow.contains(QStringLiteral("missing"));
            probed = healthOf(gone ? PrinterHealthState::missing : PrinterHealthState::attention, issuesNow);
            probed.config = queue;
            posWait(status->refresh());
        }
        if (!failsAgainWith.isEmpty()) {
            kotFailure = failsAgainWith;
            posWait(jobs->retryFailed());
            QTRY_VERIFY(!jobs->isDraining() && jobs->failedKeys().size() == 1);
        }
        QTRY_VERIFY2(dialog()->message().startsWith(why + QStringLiteral("\n\nOrder A-6 is saved. ")),
                     qPrintable(dialog()->message()));
    }

    void restoredFailureShowsOnceTheViewIsUp()
    {
        PrintJob stored;
        stored.orderNumber = QStringLiteral("R-7");
        posWait(PendingPrintJobStore::upsert(stored.toPending(QStringLiteral("failed"),
                                                              QStringLiteral("Printer not responding"))));
        startQueue();
        QTRY_COMPARE(jobs->pendingKotFailures().size(), 1);

        host = std::make_unique<KotPrintFailureHostState>();
        host->setPrinterStatus(status.get());
        host->setCoordinator(jobs.get());
        QTest::qWait(20); // nothing may happen: only time passes
        QVERIFY(!host->showing());
        host->setViewReady(true);
        QVERIFY(dialog());
        QCOMPARE(dialog()->orderNumber(), QStringLiteral("R-7"));
        QCOMPARE(dialog()->form(), QStringLiteral("failed"));
    }

    // A device with no printer chosen: every ticket fails the same way. One
    // toast says so and no dialog stops the next send; the tickets print
    // once a printer works.
    void noPrinterIsToldOnceAndBlocksNothing()
    {
        ToastRecorder toasts;
        startQueue();
        startHost();
        for (const QString &number : {QStringLiteral("W-1"), QStringLiteral("W-2"), QStringLiteral("W-3")})
            failKot(number, QStringLiteral("No receipt printer selected."));
        QTest::qWait(20); // nothing may happen: only time passes
        QVERIFY(!host->showing());
        QVERIFY(jobs->pendingKotFailures().isEmpty());
        QCOMPARE(jobs->failedKeys().size(), 3);
        const QString notice = QStringLiteral(
            "No printer selected: tickets are kept and print once a printer is chosen in Printer setup.");
        QCOMPARE(toasts.messages(), QStringList{notice});
        QCOMPARE(toasts.toasts.first().duration, KotPrintFailureHostState::noPrinterNoticeMs);

        kotFailure.clear();
        probed = healthOf(PrinterHealthState::ready);
        posWait(status->refresh());
        QTRY_COMPARE(printedKots.size(), 3);
        QTRY_VERIFY(jobs->failedKeys().isEmpty());
    }

    // Paper out, then a new roll: the dialog turns green, the queue prints
    // the ticket, and the dialog closes itself 900 ms later.
    void paperOutThenReadyResumesAndCloses()
    {
        startQueue();
        startHost(KotPrintFailureHostState::resumedCloseDelay);
        failKot(QStringLiteral("A-1"), QStringLiteral("Printer paper out. Replace the roll."));
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->form(), QStringLiteral("paperOut"));
        QCOMPARE(dialog()->title(), QStringLiteral("Printer paper roll over"));
        QCOMPARE(dialog()->icon(), QStringLiteral("print_disabled_round"));

        kotFailure.clear();
        probed = healthOf(PrinterHealthState::ready);
        // What the dialog said, kept: it closes itself a moment later.
        QStringList said;
        QElapsedTimer clock;
        const QMetaObject::Connection watch = connect(dialog(), &KotPrintFailureDialogState::changed, this, [this, &said, &clock]() {
            if (dialog() && dialog()->resumed() && said.isEmpty()) {
                clock.start();
                said << dialog()->title() << dialog()->message();
            }
        });
        posWait(status->refresh());
        QTRY_COMPARE(said, (QStringList{"Printing resumed", "KOT for A-1 is printing again."}));
        QCOMPARE(printedKots, QStringList{"A-1"});
        QTRY_VERIFY_WITH_TIMEOUT(!host->showing(), 5000);
        QVERIFY(clock.elapsed() >= 850); // coarse timers may fire a little early
        disconnect(watch);
        QVERIFY(jobs->pendingKotFailures().isEmpty());
        QVERIFY(jobs->failedKeys().isEmpty());
    }

    // Which healths close the dialog as printing again, and which keep it open.
    void healthThatEndsTheFailure_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("issues");
        QTest::addColumn<bool>("resumes");
        using S = PrinterHealthState;
        QTest::newRow("ready") << int(S::ready) << QStringList{} << true;
        QTest::newRow("attention, paper low") << int(S::attention) << QStringList{"paper_low"} << true;
        QTest::newRow("attention, paper out") << int(S::attention) << QStringList{"paper_out"} << false;
        QTest::newRow("ready but offline") << int(S::ready) << QStringList{"offline"} << false;
        QTest::newRow("error") << int(S::error) << QStringList{} << false;
        QTest::newRow("missing") << int(S::missing) << QStringList{} << false;
        QTest::newRow("none") << int(S::none) << QStringList{} << false;
        QTest::newRow("needs setup") << int(S::notPrintable) << QStringList{} << false;
        QTest::newRow("unsupported") << int(S::unsupported) << QStringList{} << false;
    }
    void healthThatEndsTheFailure()
    {
        QFETCH(int, state);
        QFETCH(QStringList, issues);
        QFETCH(bool, resumes);
        startQueue();
        startHost();
        failKot(QStringLiteral("A-1"), QStringLiteral("Printer not responding"));
        QTRY_VERIFY(dialog());
        kotFailure.clear(); // a retry would print now
        status->applyHealth(healthOf(static_cast<PrinterHealthState>(state), issues));
        QTRY_COMPARE(printedKots.size(), resumes ? 1 : 0);
        QTest::qWait(60); // a failure shown late must not be left open: only time passes
        QTRY_COMPARE(host->showing(), !resumes);
    }

    // A printer that reads ready again has printed nothing yet: the dialog
    // says "Printing resumed" only once its ticket is on paper.
    void resumedOnlyOnceTheTicketPrinted()
    {
        startQueue();
        startHost(1s);
        failKot(QStringLiteral("A-1"), QStringLiteral("Printer not responding"));
        QTRY_VERIFY(dialog());
        QSignalSpy offered(jobs.get(), &PrintJobCoordinator::failed);
        status->applyHealth(healthOf(PrinterHealthState::ready));
        QTRY_COMPARE(offered.size(), 1); // sent again, failed again
        QTRY_VERIFY(!jobs->isDraining());
        QCOMPARE(dialog()->form(), QStringLiteral("failed"));

        kotFailure.clear();
        status->applyHealth(healthOf(PrinterHealthState::ready));
        QTRY_VERIFY(dialog() && dialog()->resumed());
        QCOMPARE(printedKots, QStringList{"A-1"});
    }

    // A write that may have reached the paper is not sent again blindly,
    // even with the printer back; the dialog stays until Retry now sends it.
    void retryNowPrintsATicketWhoseWriteFailed()
    {
        startQueue();
        startHost(1s);
        failKot(QStringLiteral("A-1"), QStringLiteral("printer write failed: broken pipe"));
        QTRY_VERIFY(dialog());
        kotFailure.clear();
        status->applyHealth(healthOf(PrinterHealthState::ready));
        QTRY_VERIFY(!jobs->isDraining());
        QTest::qWait(30); // nothing may print: only time passes
        QVERIFY(printedKots.isEmpty());
        QCOMPARE(dialog()->form(), QStringLiteral("failed"));

        dialog()->retryNow();
        QTRY_VERIFY(dialog() && dialog()->resumed());
        QCOMPARE(printedKots, QStringList{"A-1"});
        QVERIFY(jobs->failedKeys().isEmpty());
    }

    void retryNowReadsRetryingUntilTheQueueRetried()
    {
        startQueue();
        startHost();
        failKot(QStringLiteral("A-1"), QStringLiteral("Printer not responding"));
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->retryLabel(), QStringLiteral("Retry now"));
        kotFailure = QStringLiteral("Printer not responding again");
        QSignalSpy offered(jobs.get(), &PrintJobCoordinator::failed);

        dialog()->retryNow();
        QVERIFY(dialog()->retrying());
        QCOMPARE(dialog()->retryLabel(), QString::fromUtf8("Retrying\u2026"));
        dialog()->retryNow(); // ignored while the first runs
        QTRY_VERIFY(!dialog()->retrying());
        QCOMPARE(dialog()->retryLabel(), QStringLiteral("Retry now"));
        // The ticket went back to the printer once and failed once more; the
        // dialog stays for it.
        QTRY_COMPARE(offered.size(), 1);
        QVERIFY(host->showing());
        QCOMPARE(dialog()->orderNumber(), QStringLiteral("A-1"));
    }

    void failedRetryIsLoggedAndTheDialogStays()
    {
        startQueue<FailingRetryCoordinator>();
        startHost();
        failKot(QStringLiteral("A-1"), QStringLiteral("Printer not responding"));
        QTRY_VERIFY(dialog());
        KotPrintFailureDialogState *shown = dialog();
        QTest::ignoreMessage(QtWarningMsg, "[PRINT] Retry now failed: retry broke");
        shown->retryNow();
        QVERIFY(!shown->retrying());
        QCOMPARE(dialog(), shown);
    }

    // Dismissed, the failure is acknowledged. The queue's retries failing the
    // same way while the printer stays down bring nothing back; a failure of
    // another kind, or one after the printer was back, does.
    void dismissedFailureComesBackOnlyWhenSomethingNewHappens()
    {
        startQueue();
        startHost();
        failKot(QStringLiteral("A-1"), QStringLiteral("Printer not responding"));
        QTRY_VERIFY(dialog());
        dialog()->dismiss();
        QVERIFY(!host->showing());
        host->setCoordinator(jobs.get()); // the view rebuilt
        QTest::qWait(20); // nothing may happen: only time passes
        QVERIFY(!host->showing());

        posWait(jobs->retryFailed());
        QTRY_VERIFY(!jobs->isDraining());
        posWait(jobs->retryFailed());
        QTRY_VERIFY(!jobs->isDraining());
        QTest::qWait(50); // nothing may happen: only time passes
        QVERIFY(!host->showing());
        QVERIFY(jobs->pendingKotFailures().isEmpty());

        // Another ticket is news.
        failKot(QStringLiteral("A-2"), QStringLiteral("Printer not responding"));
        QTRY_VERIFY(host->showing());
        QCOMPARE(dialog()->orderNumber(), QStringLiteral("A-2"));
        dialog()->dismiss();

        // So is the same ticket failing in another way.
        kotFailure = QStringLiteral("Printer out of paper");
        posWait(jobs->retryFailed());
        QTRY_VERIFY(host->showing());
        QCOMPARE(dialog()->form(), QStringLiteral("paperOut"));
        QTRY_VERIFY(!jobs->isDraining());
        while (dialog()) // both tickets
            dialog()->dismiss();
        posWait(jobs->retryFailed());
        QTRY_VERIFY(!jobs->isDraining());
        QTest::qWait(50); // nothing may happen: only time passes
        QVERIFY(!host->showing());

        // And the printer back for a moment: the next failure is shown again.
        kotFailure = QStringLiteral("Printer out of paper");
        probed = healthOf(PrinterHealthState::ready);
        posWait(status->refresh(false));
        probed = healthOf(PrinterHealthState::missing, {"offline", "missing"});
        posWait(status->refresh(false));
        posWait(jobs->retryFailed());
        QTRY_VERIFY(host->showing());
    }

    // A kept ticket that can never print by itself (its slips changed after
    // some printed, or its round has no lines left): it stays failed with the
    // real reason, no printer recovery retries it, and the printer's health
    // is left alone. Two rounds of one order name their round.
    void aTicketThatCanNeverPrintStaysFailedAndNamesItsRound_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("slips changed") << "The kitchen ticket changed after 1 of its 3 slips printed; check with the "
                                          "kitchen before printing it again.";
        QTest::newRow("round emptied") << "The order has no lines of round 2.";
    }
    void aTicketThatCanNeverPrintStaysFailedAndNamesItsRound()
    {
        QFETCH(QString, failure);
        probed = healthOf(PrinterHealthState::ready);
        posWait(status->refresh(false));
        int tries = 0;
        jobs = std::make_unique<QueuedPrintJobCoordinator>(scriptedPrintQueue([&](const QString &) {
            ++tries;
            throw PosStateError(failure);
        }));
        attachSignedIn(*jobs, status.get());
        startHost();
        KotEnqueueOptions round2;
        round2.kotRound = 2;
        posWait(jobs->enqueueKot(6, QStringLiteral("1006"), QStringLiteral("captain"), round2));
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->title(), QStringLiteral("KOT printing failed"));
        QCOMPARE(dialog()->message(), failure + QStringLiteral("\n\nOrder 1006 (round 2) is saved. Check with the "
                                                               "kitchen, then print its ticket by hand from the order "
                                                               "if it is still needed."));
        QCOMPARE(status->health().state, PrinterHealthState::ready);
        QCOMPARE(tries, 1);

        // The printer goes and comes back, the watch looks again: no retry.
        dialog()->dismiss();
        jobs->onHealthChanged(healthOf(PrinterHealthState::missing, {"offline"}));
        jobs->onHealthChanged(healthOf(PrinterHealthState::ready));
        posWait(jobs->retryFailed());
        QTest::qWait(150); // nothing may be retried: only time passes
        QCOMPARE(tries, 1);
        QCOMPARE(jobs->failedKeys().size(), 1);
        QCOMPARE(status->health().state, PrinterHealthState::ready);
        QVERIFY(!host->showing());
        // The same after a restart: only the stored text is left.
        host.reset();
        jobs->dispose();
        jobs = std::make_unique<QueuedPrintJobCoordinator>(scriptedPrintQueue([&](const QString &) { ++tries; }));
        attachSignedIn(*jobs, status.get());
        startHost();
        QTRY_VERIFY(dialog());
        QVERIFY(dialog()->message().contains(QStringLiteral("Order 1006 (round 2) is saved. Check with the kitchen")));
        posWait(jobs->retryFailed());
        QTest::qWait(100); // nothing may be retried: only time passes
        QCOMPARE(tries, 1);
        // The staff's Retry now sends it.
        dialog()->retryNow();
        QTRY_COMPARE(tries, 2);
    }
};

QTEST_MAIN(TestKotPrintFailureHost)
#include "tst_kot_print_failure_host.moc"
