#include <QtTest>

#include <QCoroTimer>

#include "screens/payment/cash_drawer.h"
#include "services/offline/pending_order_store.h"
#include "services/offline/pos_database.h"
#include "services/printing/cups_print_queue_channel.h"
#include "services/printing/esc_pos_builder.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/printer_status_service.h"
#include "services/printing/queued_print_job_coordinator.h"
#include "services/printing/thermal_printer_platform.h"
#include "services/printing/windows_printer_queue.h"
#include "services/speech/host_method_channel.h"
#include "golden_bytes.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/private_cupsd.h"
#include "support/scripted_print_queue.h"
#include "widgets/kot_print_failure_host.h"

using namespace std::chrono_literals;

namespace {

enum class QueueFault { refusing, paused, deleted };

// What happens while a printer that does not answer holds a sale's ticket.
enum class WhileHeld { nothing, retryNow, restart, printedByHand };

// The saved printer's queue: a ticket and a receipt as short texts, the
// drawer as the register kicks it; what a queue holds is kept and taken
// back as the register's own queue does.
PrintJobQueueSetup queueOfTheSavedPrinter()
{
    PrintJobQueueSetup setup = scriptedPrintQueue([](const QString &) {}, 100ms);
    const auto send = [](QByteArray bytes) -> QCoro::Task<void> {
        const std::optional<UsbPrinterConfig> saved = UsbPrinterStorage::load();
        co_await PosReceiptPrinterIo::dispatchPrintBytes(bytes, *saved, PrintQueueCopy::keep);
    };
    setup.printKot = [send](QString number, qint64, qint64, PosSession, KotSlipsResume) { return send("KOT " + number.toUtf8() + '\n'); };
    setup.printReceipt = [send](qint64 orderId, PosSession) {
        return send("RECEIPT " + QByteArray::number(orderId) + '\n');
    };
    setup.openDrawer = [] { return PosReceiptPrinterIo::openCashDrawer(); };
    const PrintJobQueueSetup standard = PrintJobQueueSetup::standard();
    setup.withdrawHeldCopy = standard.withdrawHeldCopy;
    setup.loadHeldCopies = standard.loadHeldCopies;
    setup.saveHeldCopies = standard.saveHeldCopies;
    setup.loadKotSlipsOut = standard.loadKotSlipsOut;
    setup.saveKotSlipsOut = standard.saveKotSlipsOut;
    setup.watchHandOvers = standard.watchHandOvers;
    setup.loadLooseCopies = standard.loadLooseCopies;
    setup.saveLooseCopies = standard.saveLooseCopies;
    return setup;
}

using KotPrint = std::function<QCoro::Task<void>(QString, qint64, qint64, PosSession, KotSlipsResume)>;

// A kitchen ticket sent once the server's slips came back, a moment later.
QCoro::Task<void> kotAfterTheServer(KotPrint send, QString number, qint64 round, qint64 orderId, PosSession session,
                                    KotSlipsResume resume)
{
    co_await QCoro::sleepFor(200ms);
    co_await send(number, round, orderId, session, std::move(resume));
}

// The register on the saved printer's queue: its database, a branch that
// prints customer receipts, the printer status, and the print queue with its
// failure dialogs.
struct RegisterOnQueue
{
    QTemporaryDir dir;
    PosDatabase database{dir.filePath(QStringLiteral("pos.db"))};
    PrinterStatusService status;
    std::unique_ptr<QueuedPrintJobCoordinator> jobs;
    std::unique_ptr<KotPrintFailureHostState> host;

    RegisterOnQueue()
    {
        PosDatabase::setInstance(&database);
        PosChannelPrintPolicy::setResolver([] {
            PosChannelPrintPolicy policy;
            policy.customerReceipts = true;
            return std::optional<PosChannelPrintPolicy>(policy);
        });
    }
    ~RegisterOnQueue()
    {
        host.reset();
        if (jobs)
            jobs->dispose();
        jobs.reset();
        PosDatabase::setInstance(nullptr);
        PosChannelPrintPolicy::setResolver(nullptr);
    }

    // As at a start of the register; `adjust` changes the queue's printer calls.
    void start(const std::function<void(PrintJobQueueSetup &)> &adjust = {})
    {
        host.reset();
        if (jobs)
            jobs->dispose();
        PrintJobQueueSetup setup = queueOfTheSavedPrinter();
        if (adjust)
            adjust(setup);
        jobs = std::make_unique<QueuedPrintJobCoordinator>(std::move(setup));
        attachSignedIn(*jobs, &status);
        host = std::make_unique<KotPrintFailureHostState>();
        host->setPrinterStatus(&status);
        host->setCoordinator(jobs.get());
        host->setViewReady(true);
    }

    // A cash sale's checkout: the drawer first, then the ticket and the
    // receipt that is to open it. Answers whether the drawer opened.
    bool checkout(qint64 orderId, const QString &number)
    {
        const bool opened = posWait(PosCashDrawer::openQuietly(nullptr));
        KotEnqueueOptions cashier;
        cashier.cashierCheckout = true;
        posWait(jobs->enqueueKot(orderId, number, QStringLiteral("pos"), cashier));
        posWait(jobs->enqueueReceiptOpeningDrawer(orderId, number));
        return opened;
    }
};

// A kitchen ticket of three slips (two stations, then the counter token),
// each its own job on the saved printer's queue.
QCoro::Task<void> sendThreeSlips(QString number, KotSlipsResume resume)
{
    QList<QByteArray> slips;
    for (const char *part : {"GRILL ", "BAR ", "TOKEN "})
        slips << QByteArray(part) + number.toUtf8() + '\n';
    const int sent =
        co_await PosReceiptPrinterIo::sendKotSlips(slips, *UsbPrinterStorage::load(), PrintQueueCopy::keep, resume);
    Q_UNUSED(sent);
}

// The print system as one run of the register reaches it: once the run is
// killed, nothing it started asks or learns anything again (a job the print
// system took stays there).
class OneRunChannel : public HostMethodChannel
{
public:
    bool killed = false;

    QString name() const override { return real.name(); }
    void setCallHandler(CallHandler) override {}
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant argument = {}) override
    {
        if (killed)
            throw HostChannelCallError(QStringLiteral("KILLED"), QStringLiteral("The run was killed."));
        QVariant answer = co_await real.invokeMethod(method, argument);
        if (killed)
            throw HostChannelCallError(QStringLiteral("KILLED"), QStringLiteral("The run was killed."));
        co_return answer;
    }

private:
    CupsPrintQueueChannel real;
};

// Where a cash sale's prints stand when the register is killed.
enum class KilledWhile { beforeHandOver, queueHoldsTheTicket, ticketPrintedWhileDown };

QByteArray drawerKick()
{
    EscPosBuilder builder(ReceiptTypography(QStringLiteral("80mm"), QStringLiteral("normal")), false);
    builder.initialize();
    builder.openDrawer(0, 60, 120);
    return builder.build();
}

// The queue reads "Jobs held" until the service looks again once the queue
// is empty; under load its own next look can be seconds away.
bool readsReadyAgain(PrinterStatusService &status)
{
    QElapsedTimer looking;
    looking.start();
    while (status.health().statusLabel() != QStringLiteral("Ready") && looking.elapsed() < 20000) {
        posWait(status.refresh());
        QTest::qWait(200);
    }
    return status.health().statusLabel() == QStringLiteral("Ready");
}

} // namespace

// The print-queue path end to end through a scheduler of the test's own:
// raw jobs, queue status as printer health, and the queues offered as printers.
class TestPrintSystemQueue : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    PrivateCupsd cupsd;
    const QString queue = QStringLiteral("kovra_test");

    static UsbPrinterConfig queueConfig(const QString &name)
    {
        UsbPrinterConfig usb;
        usb.name = name;
        return usb;
    }

    bool setFault(const QString &name, QueueFault fault, bool on)
    {
        switch (fault) {
        case QueueFault::refusing:
            return on ? cupsd.rejectQueue(name) : cupsd.acceptQueue(name);
        case QueueFault::paused:
            return on ? cupsd.disableQueue(name) : cupsd.enableQueue(name);
        case QueueFault::deleted:
            return on ? cupsd.deleteQueue(name) : cupsd.addRawQueue(name);
        }
        return false;
    }

    // The saved printer's queue, of a printer that does not answer yet: its
    // port, 0 when it could not be made.
    quint16 silentSavedQueue(const QString &name)
    {
        const quint16 port = LoopbackPrinter::closedPort();
        if (port == 0 || !cupsd.addSocketQueue(name, port))
            return 0;
        UsbPrinterStorage::save(queueConfig(name));
        return port;
    }

private slots:
    void initTestCase()
    {
        const QString why = cupsd.start();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(cupsd.addRawQueue(queue));
    }

    void init()
    {
        QVERIFY(preferences.renew());
        WindowsPrinterQueue::setChannel(nullptr);
        thermal_printer_platform::install(nullptr, nullptr);
    }

    void rawJobKeepsEveryByte()
    {
        QFile fixture(golden::path(QStringLiteral("offline_sale_receipt_and_tokens")));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray bytes = golden::parseHex(fixture.readAll());
        QVERIFY(bytes.size() > 100);

        CupsPrintQueueChannel channel;
        const QVariantMap arguments{{QStringLiteral("name"), queue}, {QStringLiteral("bytes"), bytes}};
        const QVariant jobId = posWait(channel.invokeMethod(QStringLiteral("printRaw"), arguments));
        QVERIFY2(jobId.toInt() >= 1, qPrintable(jobId.toString()));
        COMPARE_GOLDEN(cupsd.waitForOutput(queue, bytes.size()), "offline_sale_receipt_and_tokens");

        // The register's own path: the saved printer names the queue.
        posWait(PosReceiptPrinterIo::dispatchPrintBytes("\x1b@kitchen\n", queueConfig(queue)));
        QVERIFY(cupsd.waitForOutput(queue, bytes.size() + 10).endsWith("\x1b@kitchen\n"));
    }

    void queueStatusBecomesHealth()
    {
        UsbPrinterStorage::save(queueConfig(queue));
        PrinterHealth health = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(health.state, PrinterHealthState::ready);
        QVERIFY(health.issues.isEmpty());

        UsbPrinterStorage::save(queueConfig(QStringLiteral("no_such_queue")));
        health = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(health.state, PrinterHealthState::missing);
        QCOMPARE(health.issues, QStringList{QStringLiteral("missing")});

        const QString paused = QStringLiteral("kovra_paused");
        QVERIFY(cupsd.addRawQueue(paused));
        QVERIFY(cupsd.disableQueue(paused));
        UsbPrinterStorage::save(queueConfig(paused));
        health = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(health.state, PrinterHealthState::attention);
        QCOMPARE(health.issues, QStringList{QStringLiteral("paused")});
        QCOMPARE(health.statusLabel(), QStringLiteral("Paused"));
        QVERIFY(health.blocksPrinting());

        const QString refusing = QStringLiteral("kovra_refusing");
        QVERIFY(cupsd.addRawQueue(refusing));
        QVERIFY(cupsd.rejectQueue(refusing));
        UsbPrinterStorage::save(queueConfig(refusing));
        health = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(health.state, PrinterHealthState::attention);
        QCOMPARE(health.issues, QStringList{QStringLiteral("rejecting")});
        QCOMPARE(health.statusLabel(), QStringLiteral("Not accepting jobs"));
        QCOMPARE(health.message.value_or(QString()),
                 QString::fromUtf8("Printer queue is not accepting jobs \u2014 let it accept jobs in system printer "
                                   "settings."));
        QVERIFY(health.blocksPrinting());
    }

    // A queue that cannot reach its printer holds the job it took: the
    // printer reads "Jobs held" within seconds, not "Ready" for as long as
    // a job may take to print.
    void aQueueThatCannotReachItsPrinterReadsJobsHeld()
    {
        const QString name = QStringLiteral("kovra_unanswered");
        QVERIFY(silentSavedQueue(name) != 0);
        QCOMPARE(posWait(PosReceiptPrinterIo::probe()).statusLabel(), QStringLiteral("Ready"));
        CupsPrintQueueChannel channel;
        const QVariantMap job{{QStringLiteral("name"), name}, {QStringLiteral("bytes"), QByteArray("KOT 1\n")}};
        const QVariant id = posWait(channel.invokeMethod(QStringLiteral("printRaw"), job));
        QVERIFY(id.toInt() >= 1);
        // Well before the 20 s a job may take to print.
        QTRY_COMPARE_WITH_TIMEOUT(posWait(PosReceiptPrinterIo::probe()).statusLabel(), QStringLiteral("Jobs held"),
                                  10000);
        const QVariantMap taken{{QStringLiteral("name"), name}, {QStringLiteral("job"), id}};
        posWait(channel.invokeMethod(QStringLiteral("withdrawJob"), taken));
        QTRY_COMPARE(cupsd.activeJobs(name), 0);
        QCOMPARE(posWait(PosReceiptPrinterIo::probe()).statusLabel(), QStringLiteral("Ready"));
    }

    // A cash sale while the queue refuses jobs, holds them, or is gone: its
    // kitchen ticket, receipt and drawer kick are kept (nothing waits unseen
    // in the queue), the ticket's failure is shown, and once the queue takes
    // jobs again each prints once, in order; after a restart too.
    void keptJobsPrintOnceWhenTheQueueTakesJobsAgain_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QString>("label");
        QTest::newRow("refusing") << int(QueueFault::refusing) << false << "Not accepting jobs";
        QTest::newRow("refusing, restarted") << int(QueueFault::refusing) << true << "Not accepting jobs";
        QTest::newRow("paused") << int(QueueFault::paused) << false << "Paused";
        QTest::newRow("paused, restarted") << int(QueueFault::paused) << true << "Paused";
        QTest::newRow("deleted and re-added") << int(QueueFault::deleted) << false << "Disconnected";
        QTest::newRow("deleted and re-added, restarted") << int(QueueFault::deleted) << true << "Disconnected";
    }
    void keptJobsPrintOnceWhenTheQueueTakesJobsAgain()
    {
        QFETCH(int, fault);
        QFETCH(bool, restart);
        QFETCH(QString, label);
        static int made = 0;
        const QString name = QStringLiteral("kovra_fault_%1").arg(++made);
        QVERIFY(cupsd.addRawQueue(name));
        UsbPrinterStorage::save(queueConfig(name));
        RegisterOnQueue shop;
        PrinterStatusService &status = shop.status;
        std::unique_ptr<QueuedPrintJobCoordinator> &jobs = shop.jobs;
        std::unique_ptr<KotPrintFailureHostState> &host = shop.host;

        QVERIFY(setFault(name, QueueFault(fault), true));
        posWait(status.refresh());
        QCOMPARE(status.health().statusLabel(), label);
        shop.start();
        QVERIFY(!shop.checkout(8, QStringLiteral("1008")));
        QTRY_COMPARE(jobs->failedKeys(), (QStringList{signedInKey(PrintJobKind::kot, 8, "1008"), signedInKey(PrintJobKind::receipt, 8, "1008")}));
        QTRY_VERIFY(host->dialog());
        QCOMPARE(host->dialog()->title(), QStringLiteral("KOT printing failed"));
        QCOMPARE(status.health().statusLabel(), label);
        if (QueueFault(fault) != QueueFault::deleted)
            QCOMPARE(cupsd.activeJobs(name), 0);

        if (restart) {
            shop.start();
            QTRY_COMPARE(jobs->failedKeys().size(), 2);
            QTRY_VERIFY(host->dialog());
        }
        QVERIFY(!host->dialog()->resumed());

        QVERIFY(setFault(name, QueueFault(fault), false));
        // The queue's health watch finds it taking jobs again.
        QTRY_VERIFY_WITH_TIMEOUT(host->dialog() && host->dialog()->resumed(), 15000);
        QCOMPARE(host->dialog()->message(), QStringLiteral("KOT for 1008 is printing again."));
        const QByteArray expected = "KOT 1008\nRECEIPT 8\n" + drawerKick();
        QTRY_VERIFY_WITH_TIMEOUT(jobs->failedKeys().isEmpty() && !jobs->isDraining(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(cupsd.activeJobs(name), 0, 15000);
        QCOMPARE(cupsd.waitForOutput(name, expected.size()), expected);
        QVERIFY(posWait(PendingPrintJobStore::loadOpen()).isEmpty());
        QVERIFY(readsReadyAgain(status));
    }

    // A queue whose printer does not answer takes the jobs and holds them. A
    // cash sale's ticket and receipt are kept, the dialog and the printer's
    // state say the jobs are held, the drawer kick is taken back (it must not
    // open the drawer by itself later), and when the printer answers each
    // slip comes out once: the queue's own copy is taken back whenever the
    // register sends the job again or it was printed by hand.
    void heldJobsPrintOnceWhenThePrinterAnswers_data()
    {
        QTest::addColumn<int>("whileHeld");
        QTest::newRow("the printer answers") << int(WhileHeld::nothing);
        QTest::newRow("retry now first") << int(WhileHeld::retryNow);
        QTest::newRow("restarted first") << int(WhileHeld::restart);
        QTest::newRow("ticket printed by hand first") << int(WhileHeld::printedByHand);
    }
    void heldJobsPrintOnceWhenThePrinterAnswers()
    {
        QFETCH(int, whileHeld);
        static int made = 0;
        const QString name = QStringLiteral("kovra_silent_%1").arg(++made);
        const quint16 port = silentSavedQueue(name);
        QVERIFY(port != 0);
        WindowsPrinterQueue::setFollowTimings({50ms, 2000ms});
        const auto restore = qScopeGuard([] { WindowsPrinterQueue::setFollowTimings({}); });
        RegisterOnQueue shop;
        PrinterStatusService &status = shop.status;
        std::unique_ptr<QueuedPrintJobCoordinator> &jobs = shop.jobs;
        std::unique_ptr<KotPrintFailureHostState> &host = shop.host;
        posWait(status.refresh());
        QCOMPARE(status.health().statusLabel(), QStringLiteral("Ready"));
        shop.start();

        QVERIFY(!shop.checkout(23, QStringLiteral("1023")));
        const QString ticket = signedInKey(PrintJobKind::kot, 23, "1023");
        QTRY_COMPARE_WITH_TIMEOUT(jobs->failedKeys(), (QStringList{ticket, signedInKey(PrintJobKind::receipt, 23, "1023")}), 10000);
        QTRY_VERIFY(host->dialog());
        QCOMPARE(host->dialog()->title(), QStringLiteral("KOT printing failed"));
        QCOMPARE(host->dialog()->message(),
                 QString::fromUtf8("The printer is not taking jobs: its queue holds them.\n\nOrder 1023 is saved. "
                                   "Check the printer's power, paper and cable \u2014 KOT prints automatically."));
        QCOMPARE(status.health().statusLabel(), QStringLiteral("Jobs held"));
        const std::optional<PrintQueueJob> held = jobs->heldCopy(ticket);
        QVERIFY(held);
        QCOMPARE(held->queue, name);
        QCOMPARE(cupsd.activeJobs(name), 1); // the ticket's copy; the drawer kick was taken back

        // The queue keeps holding it: nothing is resent, nothing said to print.
        QTest::qWait(2500);
        QCOMPARE(status.health().statusLabel(), QStringLiteral("Jobs held"));
        QVERIFY(!host->dialog()->resumed());
        QVERIFY(jobs->heldCopy(ticket) == held);
        QCOMPARE(jobs->failedKeys().size(), 2);

        QByteArray expected = "KOT 1023\nRECEIPT 23\n" + drawerKick();
        switch (WhileHeld(whileHeld)) {
        case WhileHeld::nothing:
            break;
        case WhileHeld::retryNow:
            // Sent again: the queue's first copy goes, a new one is held.
            host->dialog()->retryNow();
            QTRY_VERIFY_WITH_TIMEOUT(jobs->heldCopy(ticket) && jobs->heldCopy(ticket) != held, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!jobs->isDraining(), 10000);
            QCOMPARE(cupsd.activeJobs(name), 2); // the ticket's and the receipt's
            break;
        case WhileHeld::restart:
            shop.start();
            QTRY_COMPARE(jobs->failedKeys().size(), 2);
            QVERIFY(jobs->heldCopy(ticket) == held);
            QTRY_VERIFY(host->dialog());
            break;
        case WhileHeld::printedByHand:
            jobs->completeHandPrinted(PrintJobKind::kot, QStringLiteral("1023"));
            QTRY_COMPARE(cupsd.activeJobs(name), 0);
            expected = "RECEIPT 23\n" + drawerKick();
            break;
        }

        LoopbackPrinter printer(port, nullptr);
        QVERIFY(printer.isListening());
        if (WhileHeld(whileHeld) != WhileHeld::printedByHand) {
            QTRY_VERIFY_WITH_TIMEOUT(host->dialog() && host->dialog()->resumed(), 20000);
            QVERIFY(printer.jobs().join().startsWith("KOT 1023\n")); // on paper before it says so
        }
        QTRY_VERIFY_WITH_TIMEOUT(jobs->failedKeys().isEmpty() && !jobs->isDraining(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(cupsd.activeJobs(name), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(printer.jobs().join(), expected, 5000);
        QTest::qWait(1000); // nothing more may come out: only time passes
        QCOMPARE(printer.jobs().join(), expected);
        QVERIFY(posWait(PendingPrintJobStore::loadOpen()).isEmpty());
        QVERIFY(!jobs->heldCopy(ticket));
        QVERIFY(readsReadyAgain(status));
    }

    // A cash sale on a queue whose printer does not answer, the register
    // killed and started again: before the kitchen ticket reached the queue
    // (the drawer kick holds the printer), while the queue holds it, or after
    // the queue printed it with the register down. Every job is on disk from
    // the checkout on; a copy the queue took is followed there before it is
    // sent again, and the kick of the killed run is taken back. When the
    // printer answers, the ticket, the receipt and the drawer come out once.
    void aKilledRegisterPrintsEachJobOnce_data()
    {
        QTest::addColumn<int>("killedWhile");
        QTest::newRow("before the ticket was handed over") << int(KilledWhile::beforeHandOver);
        QTest::newRow("while the queue holds the ticket") << int(KilledWhile::queueHoldsTheTicket);
        QTest::newRow("after the ticket printed, the register down") << int(KilledWhile::ticketPrintedWhileDown);
    }
    void aKilledRegisterPrintsEachJobOnce()
    {
        QFETCH(int, killedWhile);
        static int made = 0;
        const QString name = QStringLiteral("kovra_killed_%1").arg(++made);
        const quint16 port = silentSavedQueue(name);
        QVERIFY(port != 0);
        WindowsPrinterQueue::setFollowTimings({50ms, 2000ms});
        const auto restore = qScopeGuard([] {
            WindowsPrinterQueue::setFollowTimings({});
            WindowsPrinterQueue::setChannel(nullptr);
        });
        auto firstRun = std::make_shared<OneRunChannel>();
        WindowsPrinterQueue::setChannel(firstRun);
        RegisterOnQueue shop;
        posWait(shop.status.refresh());
        const auto fetchedFirst = [](PrintJobQueueSetup &setup) {
            const KotPrint send = setup.printKot;
            setup.printKot = [send](QString number, qint64 round, qint64 orderId, PosSession session,
                                    KotSlipsResume resume) {
                return kotAfterTheServer(send, number, round, orderId, session, std::move(resume));
            };
        };
        shop.start(fetchedFirst);

        PosCashDrawer::TakenPaymentPrints prints;
        prints.orderId = 23;
        prints.orderNumber = QStringLiteral("1023");
        prints.cashTaken = true;
        QCoro::Task<void> checkout = PosCashDrawer::printTakenPayment(shop.jobs.get(), prints);
        Q_UNUSED(checkout);
        // The kick holds the printer; the ticket and the receipt wait on disk.
        QTRY_COMPARE(cupsd.activeJobs(name), 1);
        QTRY_COMPARE(posWait(PendingPrintJobStore::loadOpen()).size(), 2);
        QString ticket;
        for (const PendingPrintJob &row : posWait(PendingPrintJobStore::loadOpen()))
            ticket = row.kind == u"kot" ? row.jobKey : ticket;
        QVERIFY(!ticket.isEmpty());
        if (KilledWhile(killedWhile) != KilledWhile::beforeHandOver) {
            // The kick is taken back at the follow limit; the ticket goes next.
            QTRY_VERIFY_WITH_TIMEOUT(shop.jobs->heldCopy(ticket).has_value(), 10000);
            QCOMPARE(cupsd.activeJobs(name), 1);
        }
        QVERIFY(shop.jobs->failedKeys().isEmpty());
        QVERIFY(!shop.jobs->heldCopy(ticket) || KilledWhile(killedWhile) != KilledWhile::beforeHandOver);

        // Killed: nothing of that run acts again.
        firstRun->killed = true;
        shop.host.reset();
        shop.jobs->dispose();
        shop.jobs.reset();
        QTest::qWait(300); // the killed run's follows end: only time passes
        std::unique_ptr<LoopbackPrinter> printer;
        if (KilledWhile(killedWhile) == KilledWhile::ticketPrintedWhileDown) {
            printer = std::make_unique<LoopbackPrinter>(port, nullptr);
            QVERIFY(printer->isListening());
            QTRY_COMPARE_WITH_TIMEOUT(printer->jobs().join(), QByteArray("KOT 1023\n"), 20000);
        }

        // Started again: the kept jobs come back (and may go at once); the
        // killed run's drawer kick is taken back, so it cannot open the
        // drawer by itself later, with no one at the till.
        WindowsPrinterQueue::setChannel(std::make_shared<OneRunChannel>());
        shop.start(fetchedFirst);
        if (!printer) {
            printer = std::make_unique<LoopbackPrinter>(port, nullptr);
            QVERIFY(printer->isListening());
        }
        const QByteArray expected = "KOT 1023\nRECEIPT 23\n" + drawerKick();
        QTRY_VERIFY_WITH_TIMEOUT(shop.jobs->failedKeys().isEmpty() && !shop.jobs->isDraining(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(printer->jobs().join(), expected, 10000);
        QTest::qWait(1000); // nothing more may come out: only time passes
        QCOMPARE(printer->jobs().join(), expected);
        QCOMPARE(cupsd.activeJobs(name), 0);
        QVERIFY(posWait(PendingPrintJobStore::loadOpen()).isEmpty());
    }

    // A ticket of three slips whose second slip the queue holds (its printer
    // went silent after the first): sent again, it goes on after that slip
    // when the queue printed it, or from it when it was taken back. No slip
    // prints twice and none is left out.
    void ticketOfSlipsResumesAfterAHeldSlip_data()
    {
        QTest::addColumn<int>("whileHeld");
        QTest::newRow("the printer answers") << int(WhileHeld::nothing);
        QTest::newRow("retry now first") << int(WhileHeld::retryNow);
        QTest::newRow("restarted first") << int(WhileHeld::restart);
    }
    void ticketOfSlipsResumesAfterAHeldSlip()
    {
        QFETCH(int, whileHeld);
        static int made = 0;
        const QString name = QStringLiteral("kovra_slips_%1").arg(++made);
        const quint16 port = silentSavedQueue(name);
        QVERIFY(port != 0);
        WindowsPrinterQueue::setFollowTimings({50ms, 2000ms});
        const auto restore = qScopeGuard([] { WindowsPrinterQueue::setFollowTimings({}); });
        RegisterOnQueue shop;
        posWait(shop.status.refresh());
        auto first = std::make_unique<LoopbackPrinter>(port, nullptr);
        QVERIFY(first->isListening());
        QByteArray firstPaper;
        const auto threeSlips = [&first, &firstPaper](PrintJobQueueSetup &setup) {
            setup.printKot = [&first, &firstPaper](QString number, qint64, qint64, PosSession,
                                                   KotSlipsResume resume) {
                const std::function<void(int, int)> told = resume.progress;
                resume.progress = [told, &first, &firstPaper](int out, int total) {
                    told(out, total);
                    if (out != 1 || !first)
                        return;
                    // The first slip is out; the printer goes silent.
                    if (QTest::qWaitFor([&first] { return !first->jobs().isEmpty(); }, 5000))
                        firstPaper = first->jobs().join();
                    first.reset();
                };
                return sendThreeSlips(number, std::move(resume));
            };
        };
        shop.start(threeSlips);
        const QString ticket = signedInKey(PrintJobKind::kot, 31, "1031");
        KotEnqueueOptions cashier;
        cashier.cashierCheckout = true;
        posWait(shop.jobs->enqueueKot(31, QStringLiteral("1031"), QStringLiteral("pos"), cashier));
        QTRY_COMPARE_WITH_TIMEOUT(shop.jobs->failedKeys(), QStringList{ticket}, 10000);
        QCOMPARE(firstPaper, QByteArray("GRILL 1031\n"));
        const std::optional<PrintQueueJob> held = shop.jobs->heldCopy(ticket);
        QVERIFY(held);
        QCOMPARE(cupsd.activeJobs(name), 1);
        if (WhileHeld(whileHeld) == WhileHeld::restart) {
            // Once the queue says it holds the slip: no retry takes it back meanwhile.
            QTRY_COMPARE(shop.status.health().statusLabel(), QStringLiteral("Jobs held"));
            shop.start(threeSlips);
            QTRY_COMPARE(shop.jobs->failedKeys(), QStringList{ticket});
            QVERIFY(shop.jobs->heldCopy(ticket) == held);
        }
        if (WhileHeld(whileHeld) == WhileHeld::retryNow) {
            // The held slip is taken back and sent again; the first is not.
            QTRY_VERIFY(shop.host->dialog());
            shop.host->dialog()->retryNow();
            QTRY_VERIFY_WITH_TIMEOUT(shop.jobs->heldCopy(ticket) && shop.jobs->heldCopy(ticket) != held, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!shop.jobs->isDraining(), 10000);
            QCOMPARE(cupsd.activeJobs(name), 1);
        }

        LoopbackPrinter printer(port, nullptr);
        QVERIFY(printer.isListening());
        const QByteArray expected = "BAR 1031\nTOKEN 1031\n";
        QTRY_VERIFY_WITH_TIMEOUT(shop.jobs->failedKeys().isEmpty() && !shop.jobs->isDraining(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(printer.jobs().join(), expected, 10000);
        QTest::qWait(1000); // nothing more may come out: only time passes
        QCOMPARE(printer.jobs().join(), expected);
        QVERIFY(shop.jobs->isDone(ticket));
        QVERIFY(!shop.jobs->heldCopy(ticket));
        QCOMPARE(cupsd.activeJobs(name), 0);
    }

    // An offline cash sale's receipt the queue held, and printed itself
    // before the register sent it again: the drawer still opens, once, and
    // the sale counts as printed.
    void offlineCashReceiptPrintedByTheQueueStillOpensTheDrawer()
    {
        const QString name = QStringLiteral("kovra_offline_drawer");
        const quint16 port = silentSavedQueue(name);
        QVERIFY(port != 0);
        WindowsPrinterQueue::setFollowTimings({50ms, 1000ms});
        const auto restore = qScopeGuard([] { WindowsPrinterQueue::setFollowTimings({}); });
        RegisterOnQueue shop;
        PosSession session;
        session.branchId = 1;
        const QJsonObject payload{
            {QStringLiteral("pos_register_payment"), QJsonObject{{QStringLiteral("method"), QStringLiteral("cash")}}}};
        const PendingOrder sale = posWait(PendingOrderStore::create(
            1, QStringLiteral("sale-1"), payload, QStringLiteral("tokens|1"), PendingOrderScope::forSession(session)));
        QVERIFY(!sale.localUuid.isEmpty());

        // The checkout's own try: the queue takes the receipt and holds it.
        std::exception_ptr failure;
        try {
            posWait(WindowsPrinterQueue::send(name, "OFFLINE RECEIPT\n", PrintQueueCopy::keep));
        } catch (...) {
            failure = std::current_exception();
        }
        QVERIFY(heldPrintQueueCopy(failure));
        posWait(shop.status.refresh());
        auto sentAgain = std::make_shared<int>(0);
        shop.start([sentAgain](PrintJobQueueSetup &setup) {
            setup.printOfflineReceipt = [sentAgain](QString, PosSession) -> QCoro::Task<void> {
                ++*sentAgain;
                co_return;
            };
            setup.offlineReceiptOut = PrintJobQueueSetup::standard().offlineReceiptOut;
        });
        posWait(shop.jobs->keepFailedOfflineReceipt(sale.localUuid, QStringLiteral("L1"), failure));
        const QString key = PrintJob::localKeyFor(PrintJobKind::receipt, sale.localUuid);
        QCOMPARE(shop.jobs->failedKeys(), QStringList{key});

        LoopbackPrinter printer(port, nullptr);
        QVERIFY(printer.isListening());
        const QByteArray expected = "OFFLINE RECEIPT\n" + drawerKick();
        QTRY_VERIFY_WITH_TIMEOUT(shop.jobs->failedKeys().isEmpty() && !shop.jobs->isDraining(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(printer.jobs().join(), expected, 10000);
        QTest::qWait(1000);
        QCOMPARE(printer.jobs().join(), expected);
        QCOMPARE(*sentAgain, 0);
        const std::optional<PendingOrder> stored = posWait(PendingOrderStore::getByUuid(sale.localUuid));
        QVERIFY(stored && stored->printedAt.has_value());
    }

    void queuesAreOfferedAsPrinters()
    {
        const QList<UsbPrinterDevice> printers = posWait(PosReceiptPrinterIo::listUsbPrinters());
        const auto found = std::find_if(printers.cbegin(), printers.cend(),
                                        [this](const UsbPrinterDevice &printer) { return printer.name == queue; });
        QVERIFY(found != printers.cend());
        QCOMPARE(found->connection, PosPrinterConnection::usb);
        QCOMPARE(found->address, QStringLiteral("kovra:") + cupsd.outputFile(queue));
        // Chosen, it prints to that queue.
        QCOMPARE(found->toConfig().name, queue);
    }

    void cleanupTestCase() { cupsd.stop(); }
};

QTEST_GUILESS_MAIN(TestPrintSystemQueue)
#include "tst_print_system_queue.moc"
