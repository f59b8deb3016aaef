#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "services/offline/pos_database.h"
#include "services/pos_storage.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/printer_status_service.h"
#include "services/printing/queued_print_job_coordinator.h"
#include "services/printing/usb_printer_config.h"
#include "support/fake_pos_server.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"

using namespace std::chrono_literals;

namespace {


FakeReply kotSlips(const char *text)
{
    return FakeReply::json(200, QJsonObject{{"slips", QJsonArray{textPrintObject("kot", text)}}});
}

PrinterHealth healthOf(PrinterHealthState state, QStringList issues = {})
{
    PrinterHealth health;
    health.state = state;
    health.issues = issues;
    return health;
}

QList<PendingPrintJob> openRows()
{
    return posWait(PendingPrintJobStore::loadOpen());
}

} // namespace

class TestPrintJobQueue : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    QTemporaryDir dir;
    std::unique_ptr<PosDatabase> db;
    std::unique_ptr<FakePosServer> server;
    std::unique_ptr<LoopbackPrinter> printer;
    PosSession session;
    std::optional<std::chrono::milliseconds> rateLimit;
    int kotCalls = 0;

    // The standard timings, with the printer calls counted.
    PrintJobQueueSetup realSetup()
    {
        PrintJobQueueSetup setup = PrintJobQueueSetup::standard();
        auto realKot = setup.printKot;
        setup.printKot = [this, realKot](QString number, PosSession s) {
            ++kotCalls;
            return realKot(number, s);
        };
        setup.rateLimitRemaining = [this] { return rateLimit; };
        return setup;
    }

    PrintJobQueueSetup fastSetup()
    {
        PrintJobQueueSetup setup = realSetup();
        setup.healthWatchInterval = 30ms;
        setup.defaultCoolDown = 200ms;
        setup.coolDownMargin = 10ms;
        setup.kotTryDelays = {0ms, 2ms, 4ms, 7ms, 10ms, 15ms, 20ms};
        return setup;
    }

    PrinterStatusService::SettingsLoader savedPrinter()
    {
        const UsbPrinterConfig config = loopbackPrinterConfig(printer->port());
        return [config]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return config; };
    }

    std::unique_ptr<QueuedPrintJobCoordinator> coordinator(PrintJobQueueSetup setup,
                                                           PrinterStatusService *status = nullptr)
    {
        auto jobs = std::make_unique<QueuedPrintJobCoordinator>(std::move(setup));
        jobs->attach(status, [this] { return std::optional<QString>(server->url()); },
                     [this] { return std::optional<PosSession>(session); });
        return jobs;
    }

private slots:
    void init()
    {
        QVERIFY(preferences.renew());
        db.reset();
        db = std::make_unique<PosDatabase>(dir.filePath(QStringLiteral("jobs-%1.db").arg(QTest::currentTestFunction())));
        PosDatabase::setInstance(db.get());
        server = std::make_unique<FakePosServer>();
        QVERIFY(server->listen());
        printer = std::make_unique<LoopbackPrinter>();
        UsbPrinterStorage::save(loopbackPrinterConfig(printer->port()));
        PosChannelPrintPolicy::setResolver([] {
            PosChannelPrintPolicy policy;
            policy.customerReceipts = true;
            return std::optional<PosChannelPrintPolicy>(policy);
        });
        session.serverUrl = server->url();
        session.token = QStringLiteral("t");
        session.restaurantId = 1;
        session.branchId = 2;
        rateLimit.reset();
        kotCalls = 0;
    }

    void cleanup()
    {
        PosChannelPrintPolicy::setResolver(nullptr);
        PosDatabase::setInstance(nullptr);
        db.reset();
    }

    void printsEachJobOnceKitchenTicketsFirst()
    {
        server->setReply("GET", "/api/v1/pos/orders/5/receipt",
                         FakeReply::json(200, textPrintObject("receipt", "RECEIPT five")).delayed(150));
        server->setReply("GET", "/api/v1/pos/orders/6/receipt", FakeReply::json(200, textPrintObject("receipt", "RECEIPT six")));
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", kotSlips("KITCHEN a12"));
        auto jobs = coordinator(fastSetup());

        posWait(jobs->enqueueReceipt(5, QString()));
        QVERIFY(jobs->isDraining());
        posWait(jobs->enqueueReceipt(6, QStringLiteral(" 6 ")));
        posWait(jobs->enqueueKot(981, QStringLiteral(" A-12 "), QStringLiteral("online")));
        posWait(jobs->enqueueReceipt(5, QString())); // still printing: not queued again
        QCOMPARE(jobs->queuedKeys(), QStringList({"kot:number:a-12", "receipt:number:6"}));
        QCOMPARE(openRows().size(), 3);

        QTRY_COMPARE(printer->jobs().size(), 3);
        QVERIFY(printer->jobs().at(0).contains("RECEIPT five"));
        QVERIFY(printer->jobs().at(1).contains("KITCHEN a12"));
        QVERIFY(printer->jobs().at(2).contains("RECEIPT six"));
        QTRY_VERIFY(!jobs->isDraining());
        QVERIFY(openRows().isEmpty());

        // Printed once: the same order queued again is ignored.
        posWait(jobs->enqueueKot(981, QStringLiteral("a-12"), QStringLiteral("online")));
        posWait(jobs->enqueueReceipt(5, QString()));
        QTest::qWait(50);
        QCOMPARE(printer->jobs().size(), 3);
        QVERIFY(jobs->queuedKeys().isEmpty());
    }

    void kitchenTicketRules_data()
    {
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("cashier");
        QTest::addColumn<bool>("autoPrint");
        QTest::addColumn<bool>("printed");
        QTest::newRow("no order at all") << qint64(0) << QStringLiteral("  ") << QStringLiteral("online") << true << true << false;
        QTest::newRow("register order without checkout") << qint64(7) << QStringLiteral("A-12") << QStringLiteral(" POS ") << false << true << false;
        QTest::newRow("register checkout") << qint64(7) << QStringLiteral("A-12") << QStringLiteral("POS") << true << true << true;
        QTest::newRow("online order") << qint64(7) << QStringLiteral("A-12") << QStringLiteral("online") << false << true << true;
        QTest::newRow("automatic tickets off") << qint64(7) << QStringLiteral("A-12") << QStringLiteral("online") << true << false << false;
    }
    void kitchenTicketRules()
    {
        QFETCH(qint64, orderId);
        QFETCH(QString, number);
        QFETCH(QString, source);
        QFETCH(bool, cashier);
        QFETCH(bool, autoPrint);
        QFETCH(bool, printed);
        PosStorage::openPreferences()->setValue(PrintJobCoordinator::autoPrintKotKey, autoPrint);
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", kotSlips("KITCHEN a12"));
        auto jobs = coordinator(fastSetup());
        KotEnqueueOptions options;
        options.cashierCheckout = cashier;
        posWait(jobs->enqueueKot(orderId, number, source, options));
        QTRY_VERIFY(!jobs->isDraining());
        QCOMPARE(jobs->isDone(QStringLiteral("kot:number:a-12")), printed);
        QCOMPARE(printer->jobs().size(), printed ? 1 : 0);
    }

    // A ticket fails while the printer is away, is reported once, kept in the
    // store, and prints when the printer comes back.
    void failedTicketIsReportedAndRetriedWhenThePrinterIsBack()
    {
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", kotSlips("KITCHEN a12"));
        UsbPrinterStorage::save(loopbackPrinterConfig(LoopbackPrinter::closedPort()));
        auto jobs = coordinator(fastSetup());
        QSignalSpy failures(jobs.get(), &QueuedPrintJobCoordinator::failed);

        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTRY_COMPARE(failures.size(), 1);
        QTRY_VERIFY(!jobs->isDraining());
        QCOMPARE(kotCalls, 1); // a connection failure is not retried on the spot
        QCOMPARE(jobs->failedKeys(), QStringList{"kot:number:a-12"});
        QCOMPARE(jobs->pendingKotFailures().size(), 1);
        QCOMPARE(jobs->pendingKotFailures().first().jobKey, QStringLiteral("kot:number:a-12"));
        QVERIFY(!jobs->pendingKotFailures().first().kotNotReady());
        QVERIFY(jobs->isHealthWatchRunning());
        QList<PendingPrintJob> rows = openRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().status, QStringLiteral("failed"));
        QVERIFY(rows.first().errorMessage.has_value());

        // Still blocked: nothing is retried.
        jobs->onHealthChanged(healthOf(PrinterHealthState::error, {"offline"}));
        QTest::qWait(40);
        QCOMPARE(kotCalls, 1);

        UsbPrinterStorage::save(loopbackPrinterConfig(printer->port()));
        jobs->onHealthChanged(healthOf(PrinterHealthState::ready));
        QTRY_COMPARE(printer->jobs().size(), 1);
        QTRY_VERIFY(jobs->failedKeys().isEmpty());
        QTRY_VERIFY(!jobs->isDraining());
        QVERIFY(jobs->pendingKotFailures().isEmpty());
        QVERIFY(!jobs->isHealthWatchRunning());
        QVERIFY(openRows().isEmpty());
    }

    void notReadyTicketIsTriedSevenTimesAndNeverReported()
    {
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", FakeReply::json(200, QJsonObject{{"slips", QJsonArray{}}}));
        auto jobs = coordinator(fastSetup());
        QSignalSpy failures(jobs.get(), &QueuedPrintJobCoordinator::failed);
        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTRY_COMPARE(jobs->failedKeys(), QStringList{"kot:number:a-12"});
        QCOMPARE(kotCalls, 7);
        QCOMPARE(failures.size(), 0);
        QVERIFY(jobs->pendingKotFailures().isEmpty());
    }

    // Real timing: the kitchen gets almost six seconds to make the slips ready.
    void notReadyTicketWaitsTheRealTries()
    {
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", FakeReply::json(200, QJsonObject{{"slips", QJsonArray{}}}));
        auto jobs = coordinator(realSetup());
        QElapsedTimer clock;
        clock.start();
        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTRY_COMPARE_WITH_TIMEOUT(jobs->failedKeys(), QStringList{"kot:number:a-12"}, 15000);
        QCOMPARE(kotCalls, 7);
        // The waits add up to 5.8 s; coarse timers may fire 5 % early.
        QVERIFY(clock.elapsed() >= 5510);
        jobs->dispose();
    }

    void ticketWithoutPrintableContentIsSkippedAtOnce()
    {
        auto jobs = coordinator(fastSetup());
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot",
                         FakeReply::json(200, QJsonObject{{"slips", QJsonArray{textPrintObject("receipt", "x")}}}));
        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTRY_VERIFY(jobs->isDone(QStringLiteral("kot:number:a-12")));
        QCOMPARE(kotCalls, 1);
        QVERIFY(jobs->failedKeys().isEmpty());
        QVERIFY(openRows().isEmpty());
    }

    void rateLimitedJobWaitsOutTheCoolDown()
    {
        server->enqueueReply("GET", "/api/v1/pos/orders/A-12/kot",
                             FakeReply::json(429, QJsonObject{{"message", "Too many attempts."}}).withHeader("Retry-After", "0"));
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", kotSlips("KITCHEN a12"));
        auto jobs = coordinator(fastSetup());
        QSignalSpy failures(jobs.get(), &QueuedPrintJobCoordinator::failed);
        rateLimit = 120ms;
        QElapsedTimer clock;
        clock.start();
        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        // Rate-limited before the first try: no request at all yet.
        QVERIFY(jobs->isCoolingDown());
        QCOMPARE(kotCalls, 0);
        rateLimit.reset();
        QTRY_COMPARE(kotCalls, 1);
        QVERIFY(clock.elapsed() >= 120);
        // The server's 429: back to the front, the default rest time.
        QTRY_VERIFY(jobs->isCoolingDown());
        QCOMPARE(jobs->queuedKeys(), QStringList{"kot:number:a-12"});
        clock.restart();
        QTRY_COMPARE(printer->jobs().size(), 1);
        QVERIFY(clock.elapsed() >= 200);
        QCOMPARE(failures.size(), 0);
        QVERIFY(jobs->failedKeys().isEmpty());
    }

    // After a restart the open jobs are failed jobs: a pending one prints once
    // the printer is usable; a failed write waits for a hand-printed slip.
    void restoredJobsAfterARestart()
    {
        PrintJob pending;
        pending.kind = PrintJobKind::receipt;
        pending.orderId = 5;
        posWait(PendingPrintJobStore::upsert(pending.toPending(QStringLiteral("pending"))));
        PrintJob written;
        written.orderNumber = QStringLiteral("A-12");
        posWait(PendingPrintJobStore::upsert(
            written.toPending(QStringLiteral("failed"), QStringLiteral("Printer write failed: broken pipe"))));
        server->setReply("GET", "/api/v1/pos/orders/5/receipt", FakeReply::json(200, textPrintObject("receipt", "RECEIPT five")));

        auto jobs = coordinator(fastSetup());
        QTRY_COMPARE(jobs->failedKeys().size(), 2);
        QVERIFY(jobs->isHealthWatchRunning());
        jobs->onHealthChanged(healthOf(PrinterHealthState::ready));
        QTRY_COMPARE(printer->jobs().size(), 1);
        QTRY_COMPARE(jobs->failedKeys(), QStringList{"kot:number:a-12"});
        QCOMPARE(kotCalls, 0);
        QCOMPARE(openRows().size(), 1);

        jobs->completeHandPrinted(PrintJobKind::kot, QStringLiteral(" A-12 "));
        QVERIFY(jobs->failedKeys().isEmpty());
        QVERIFY(!jobs->isHealthWatchRunning());
        QTRY_VERIFY(openRows().isEmpty());
        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTest::qWait(30);
        QCOMPARE(kotCalls, 0);
    }

    // The status service's last health stops a job before the printer is
    // touched; the health watch notices the new roll and prints it.
    void healthGateAndWatch()
    {
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", kotSlips("KITCHEN a12"));
        PrinterHealth measured = healthOf(PrinterHealthState::error, {"paper_out"});
        measured.config = loopbackPrinterConfig(printer->port());
        PrinterStatusService status;
        status.setSettingsLoader(savedPrinter());
        status.setProbe([&measured](bool) -> QCoro::Task<PrinterHealth> { co_return measured; });
        posWait(status.refresh());
        auto jobs = coordinator(fastSetup(), &status);
        QSignalSpy failures(jobs.get(), &QueuedPrintJobCoordinator::failed);

        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTRY_COMPARE(failures.size(), 1);
        QCOMPARE(failures.first().first().value<PrintJobFailure>().errorText(),
                 QStringLiteral("Printer paper out. Replace the roll."));
        QVERIFY(failures.first().first().value<PrintJobFailure>().paperOut);
        QCOMPARE(kotCalls, 0);
        QVERIFY(openRows().first().paperOut);
        QTest::qWait(80); // the watch keeps checking, the roll is still out
        QCOMPARE(kotCalls, 0);

        measured = healthOf(PrinterHealthState::ready);
        measured.config = loopbackPrinterConfig(printer->port());
        QTRY_COMPARE(printer->jobs().size(), 1);
        QTRY_VERIFY(!jobs->isHealthWatchRunning());
        QVERIFY(openRows().isEmpty());
        jobs->dispose();
    }

    void unsupportedDeviceSkipsJobs()
    {
        PrinterStatusService status;
        status.setSettingsLoader(savedPrinter());
        status.setProbe([](bool) -> QCoro::Task<PrinterHealth> { co_return healthOf(PrinterHealthState::unsupported); });
        posWait(status.refresh());
        auto jobs = coordinator(fastSetup(), &status);
        posWait(jobs->enqueueReceipt(5, QString()));
        QTRY_VERIFY(jobs->isDone(QStringLiteral("receipt:order:5")));
        QVERIFY(jobs->failedKeys().isEmpty());
        QCOMPARE(server->requestCount(), 0);
        QVERIFY(openRows().isEmpty());
    }

    void warmsOnlyAPrinterThatCanPrint_data()
    {
        QTest::addColumn<int>("state"); // -1: no check finished yet
        QTest::addColumn<QStringList>("issues");
        QTest::addColumn<bool>("warmed");
        QTest::newRow("not checked yet") << -1 << QStringList() << true;
        QTest::newRow("ready") << int(PrinterHealthState::ready) << QStringList() << true;
        QTest::newRow("paper out") << int(PrinterHealthState::attention) << QStringList{"paper_out"} << false;
        QTest::newRow("unsupported") << int(PrinterHealthState::unsupported) << QStringList() << false;
    }
    void warmsOnlyAPrinterThatCanPrint()
    {
        QFETCH(int, state);
        QFETCH(QStringList, issues);
        QFETCH(bool, warmed);
        PrinterStatusService status;
        status.setSettingsLoader(savedPrinter());
        status.setProbe([state, issues](bool) -> QCoro::Task<PrinterHealth> {
            co_return healthOf(PrinterHealthState(state), issues);
        });
        if (state >= 0)
            posWait(status.refresh());
        int warmUps = 0;
        PrintJobQueueSetup setup = fastSetup();
        setup.warmUp = [&warmUps]() -> QCoro::Task<void> {
            ++warmUps;
            co_return;
        };
        auto jobs = coordinator(setup, &status);
        posWait(jobs->warmPrinter());
        QCOMPARE(warmUps, warmed ? 1 : 0);
    }

    void handPrintedTicketAcknowledgesItsFailure()
    {
        UsbPrinterStorage::save(loopbackPrinterConfig(LoopbackPrinter::closedPort()));
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", kotSlips("KITCHEN a12"));
        auto jobs = coordinator(fastSetup());
        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTRY_COMPARE(jobs->pendingKotFailures().size(), 1);
        QTRY_VERIFY(!jobs->isDraining());
        jobs->completeHandPrinted(PrintJobKind::kot, QStringLiteral("a-12"));
        QVERIFY(jobs->pendingKotFailures().isEmpty());
        QVERIFY(jobs->failedKeys().isEmpty());
        QVERIFY(jobs->isDone(QStringLiteral("kot:number:a-12")));
        QTRY_VERIFY(openRows().isEmpty());
    }
};

QTEST_MAIN(TestPrintJobQueue)
#include "tst_print_job_queue.moc"
