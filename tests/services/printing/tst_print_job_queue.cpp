#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "golden_bytes.h"
#include "services/offline/pos_database.h"
#include "services/pos_api.h"
#include "services/pos_storage.h"
#include "services/printing/auto_print_kot_settings.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/printer_status_service.h"
#include "services/printing/queued_print_job_coordinator.h"
#include "services/printing/usb_printer_config.h"
#include "support/fake_pos_server.h"
#include "support/esc_pos_paper.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/scripted_print_queue.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;

namespace {


FakeReply kotSlips(const char *text)
{
    return FakeReply::json(200, QJsonObject{{"slips", QJsonArray{textPrintObject("kot", text)}}});
}

// A kitchen ticket and a receipt as the server lays them out for order A-31.
QJsonObject cashSaleKot()
{
    return QJsonObject{{"document_type", "kot"},
                       {"commands", QJsonArray{QJsonObject{{"type", "text"}, {"text", "KOT A-31"}, {"style", "title"}},
                                               QJsonObject{{"type", "text"}, {"text", "2 x Masala dosa"}},
                                               QJsonObject{{"type", "text"}, {"text", "  + extra chutney"}},
                                               QJsonObject{{"type", "cut"}}}}};
}

QJsonObject cashSaleReceipt()
{
    return QJsonObject{{"document_type", "receipt"},
                       {"commands", QJsonArray{QJsonObject{{"type", "text"}, {"text", "Kovra Bistro"}, {"align", "center"}},
                                               QJsonObject{{"type", "row"}, {"left", "2 x Masala dosa"}, {"right", "^240.00"}},
                                               QJsonObject{{"type", "hr"}},
                                               QJsonObject{{"type", "row"}, {"left", "TOTAL"}, {"right", "^240.00"}, {"style", "bold"}},
                                               QJsonObject{{"type", "cut"}}}}};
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

// A printer that refuses every job while refusing, else notes what it printed.
struct RefusingPrinter
{
    bool refusing = true;
    QStringList printed;

    std::function<void(const QString &)> print()
    {
        return [this](const QString &what) {
            if (refusing)
                throw PosStateError(QStringLiteral("Connection refused"));
            printed << what;
        };
    }
};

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
        setup.printKot = [this, realKot](QString number, qint64 kotRound, qint64 orderId, PosSession s,
                                          KotSlipsResume resume) {
            ++kotCalls;
            return realKot(number, kotRound, orderId, s, std::move(resume));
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

    // The jobs with bytes: the status service's probes connect without sending.
    QList<QByteArray> printed() const
    {
        QList<QByteArray> jobs = printer->jobs();
        jobs.removeIf([](const QByteArray &job) { return job.isEmpty(); });
        return jobs;
    }

    PrinterStatusService::SettingsLoader savedPrinter()
    {
        const UsbPrinterConfig config = loopbackPrinterConfig(printer->port());
        return [config]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return config; };
    }

    // The key of a job this test's register queued.
    QString key(PrintJobKind kind, qint64 orderId, const QString &number, qint64 round = 0) const
    {
        return PrintJob::keyFor(kind, orderId, number, round, PrintJob::placeFor(server->url(), session.branchId));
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
        PosApi::resetProcessStateForTesting();
    }

    void cleanup()
    {
        PosApi::resetProcessStateForTesting();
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
        server->setReply("GET", "/api/v1/pos/orders/B-7/kot", kotSlips("KITCHEN b7"));
        auto jobs = coordinator(fastSetup());

        posWait(jobs->enqueueReceipt(5, QString()));
        QVERIFY(jobs->isDraining());
        posWait(jobs->enqueueReceipt(6, QStringLiteral(" 6 ")));
        posWait(jobs->enqueueKot(981, QStringLiteral(" A-12 "), QStringLiteral("online")));
        posWait(jobs->enqueueKot(982, QStringLiteral("B-7"), QStringLiteral("online")));
        posWait(jobs->enqueueReceipt(5, QString())); // still printing: not queued again
        // Tickets ahead of the waiting receipt, in the order queued.
        QCOMPARE(jobs->queuedKeys(), QStringList({key(PrintJobKind::kot, 981, "A-12"), key(PrintJobKind::kot, 982, "B-7"), key(PrintJobKind::receipt, 6, "6")}));
        QCOMPARE(openRows().size(), 4);

        QTRY_COMPARE(printer->jobs().size(), 4);
        QVERIFY(printer->jobs().at(0).contains("RECEIPT five"));
        QVERIFY(printer->jobs().at(1).contains("KITCHEN a12"));
        QVERIFY(printer->jobs().at(2).contains("KITCHEN b7"));
        QVERIFY(printer->jobs().at(3).contains("RECEIPT six"));
        QTRY_VERIFY(!jobs->isDraining());
        QVERIFY(openRows().isEmpty());

        // Printed once: the same order queued again is ignored.
        posWait(jobs->enqueueKot(981, QStringLiteral("a-12"), QStringLiteral("online")));
        posWait(jobs->enqueueReceipt(5, QString()));
        QTest::qWait(50); // nothing more may print: only time passes
        QCOMPARE(printer->jobs().size(), 4);
        QVERIFY(jobs->queuedKeys().isEmpty());
    }

    // The paid receipt of an order is a slip of its own: a bill printed
    // before it (queued at Pay later, or by hand from the order card) does
    // not stand for it, while a receipt printed by hand once the order was
    // paid does. It prints once, however often it is asked for.
    void thePaidReceiptPrintsOnceWhateverBillCameBefore_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("paper");
        QTest::newRow("bill queued") << "queued bill" << QStringList{"BILL", "PAID"};
        QTest::newRow("bill still waiting for the printer") << "waiting bill" << QStringList{"PAID"};
        QTest::newRow("bill by hand") << "bill by hand" << QStringList{"PAID"};
        QTest::newRow("paid receipt by hand") << "paid by hand" << QStringList{};
    }

    void thePaidReceiptPrintsOnceWhateverBillCameBefore()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, paper);
        server->setReply("GET", "/api/v1/pos/orders/31/receipt", FakeReply::json(200, textPrintObject("receipt", "BILL")));
        auto jobs = coordinator(fastSetup());
        if (before == u"queued bill") {
            posWait(jobs->enqueueReceipt(31, QStringLiteral("A-31")));
            QTRY_COMPARE(printed().size(), 1);
        } else if (before == u"waiting bill") {
            // The bill's slips cannot be had: it is kept to print later.
            server->setReply("GET", "/api/v1/pos/orders/31/receipt", FakeReply::json(503, QJsonObject{}));
            posWait(jobs->enqueueReceipt(31, QStringLiteral("A-31")));
            QTRY_COMPARE(jobs->failedKeys().size(), 1);
            QVERIFY(printed().isEmpty());
        } else {
            jobs->completeHandPrintedReceipt(QStringLiteral(" A-31 "), before == u"paid by hand", 31);
        }
        QTRY_VERIFY(!jobs->isDraining());
        server->setReply("GET", "/api/v1/pos/orders/31/receipt", FakeReply::json(200, textPrintObject("receipt", "PAID")));
        posWait(jobs->enqueuePaidReceipt(31, QStringLiteral("A-31")));
        posWait(jobs->enqueuePaidReceipt(31, QStringLiteral("a-31")));
        if (before == u"waiting bill") {
            posWait(jobs->retryFailed());
            QTRY_COMPARE(printed().size(), 1);
        }
        QTRY_VERIFY(!jobs->isDraining());
        QTest::qWait(50); // the printer takes in the last job meanwhile
        posWait(jobs->enqueuePaidReceipt(31, QStringLiteral("A-31")));
        posWait(jobs->enqueueReceipt(31, QStringLiteral("A-31")));
        QTest::qWait(50); // no second receipt may print: only time passes
        QStringList got;
        for (const QByteArray &job : printed())
            got << paperLines(job).join(u' ');
        QCOMPARE(got, paper);
        QVERIFY(openRows().isEmpty());
    }

    // Only the bill gives way to the paid receipt: a paid receipt queued or
    // failed before stays, a bill failing after it is not retried (the server
    // renders the order paid by then), and a drawer the bill owed opens with
    // the paid receipt, not before anything printed.
    void aBillGivesWayToThePaidReceiptOnly_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("paid receipt failed, bill after it, paid asked again") << "paid first";
        QTest::newRow("bill printing when paid, then failing") << "bill in flight";
        QTest::newRow("bill owing the drawer") << "drawer";
    }

    void aBillGivesWayToThePaidReceiptOnly()
    {
        QFETCH(QString, road);
        const QByteArray path = "/api/v1/pos/orders/31/receipt";
        const QString number = QStringLiteral("A-31");
        const FakeReply down = FakeReply::json(503, QJsonObject{});
        server->setReply("GET", path, FakeReply::json(200, textPrintObject("receipt", "PAID")));
        auto jobs = coordinator(fastSetup());
        if (road == u"paid first") {
            server->enqueueReply("GET", path, down);
            posWait(jobs->enqueuePaidReceipt(31, number));
            QTRY_COMPARE(jobs->failedKeys().size(), 1);
            posWait(jobs->enqueueReceipt(31, number));
            QTRY_VERIFY(!jobs->isDraining());
            posWait(jobs->enqueuePaidReceipt(31, number));
        } else if (road == u"bill in flight") {
            server->enqueueReply("GET", path, FakeReply::json(503, QJsonObject{}).delayed(150));
            posWait(jobs->enqueueReceipt(31, number));
            QVERIFY(jobs->isDraining());
            posWait(jobs->enqueuePaidReceipt(31, number));
        } else {
            server->enqueueReply("GET", path, down);
            posWait(jobs->enqueueReceiptOpeningDrawer(31, number));
            QTRY_COMPARE(jobs->failedKeys().size(), 1);
            posWait(jobs->enqueuePaidReceipt(31, number));
        }
        QTRY_VERIFY(!jobs->isDraining());
        posWait(jobs->retryFailed());
        QTRY_VERIFY(!jobs->isDraining());
        QTRY_VERIFY(jobs->failedKeys().isEmpty());
        QTest::qWait(50);
        const QByteArray drawerKick("\x1b\x70\x00", 3);
        QStringList got;
        for (const QByteArray &job : printed())
            got << (job.contains(drawerKick) && paperLines(job).isEmpty() ? QStringLiteral("DRAWER")
                                                                         : paperLines(job).join(u' '));
        const QStringList paper = road == u"drawer" ? QStringList{"PAID", "DRAWER"} : QStringList{"PAID"};
        QCOMPARE(got, paper);
        QVERIFY(openRows().isEmpty());
    }

    // An offline sale's ticket and receipt that did not print: failed jobs
    // under the sale's uuid, offered to the staff, stored, restored by the
    // next run as the same offline jobs and printed from local data once,
    // ticket first; the server's number of the synced sale brings no second
    // ticket.
    void offlineTicketKeptUntilPrintedAndServerTicketRefused()
    {
        RefusingPrinter printer;
        QStringList &printedWhat = printer.printed;
        bool &refuse = printer.refusing;
        const auto scripted = printer.print();
        const QString uuid = QStringLiteral("6f1c2d3e-aaaa-4bbb-8ccc-0123456789ab");
        const QString key = PrintJob::localKeyFor(uuid);
        const QString receiptKey = PrintJob::localKeyFor(PrintJobKind::receipt, uuid);
        QCOMPARE(receiptKey, QStringLiteral("receipt:local:") + uuid);
        {
            auto jobs = std::make_unique<QueuedPrintJobCoordinator>(scriptedPrintQueue(scripted));
            attachSignedIn(*jobs, nullptr);
            QSignalSpy offered(jobs.get(), &PrintJobCoordinator::failed);
            posWait(jobs->keepFailedOfflineKot(uuid, QStringLiteral(" L482913-1 "),
                                               std::make_exception_ptr(PosStateError(QStringLiteral("Connection refused")))));
            QCOMPARE(jobs->failedKeys(), QStringList{key});
            QCOMPARE(offered.size(), 1);
            QCOMPARE(jobs->pendingKotFailures().first().orderNumber, QStringLiteral("L482913-1"));
            const QList<PendingPrintJob> rows = openRows();
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().jobKey, key);
            QCOMPARE(rows.first().status, QStringLiteral("failed"));
            // Kept again while it waits: still one job.
            posWait(jobs->keepFailedOfflineKot(uuid, QStringLiteral("L482913-1"),
                                               std::make_exception_ptr(PosStateError(QStringLiteral("Connection refused")))));
            QCOMPARE(openRows().size(), 1);
            posWait(jobs->keepFailedOfflineReceipt(uuid, QStringLiteral("L482913-1"),
                                                   std::make_exception_ptr(PosStateError(QStringLiteral("Connection refused")))));
            QCOMPARE(jobs->failedKeys(), (QStringList{key, receiptKey}));
            QCOMPARE(offered.last().first().value<PrintJobFailure>().jobKey, receiptKey);
            QCOMPARE(offered.last().first().value<PrintJobFailure>().kind, PrintJobKind::receipt);
            QCOMPARE(openRows().size(), 2);
        }

        auto jobs = std::make_unique<QueuedPrintJobCoordinator>(scriptedPrintQueue(scripted));
        attachSignedIn(*jobs, nullptr);
        QTRY_COMPARE(jobs->pendingKotFailures().size(), 2);
        QCOMPARE(jobs->pendingKotFailures().first().jobKey, key);
        QCOMPARE(jobs->pendingKotFailures().last().jobKey, receiptKey);
        QCOMPARE(jobs->pendingKotFailures().last().kind, PrintJobKind::receipt);
        refuse = false;
        posWait(jobs->retryFailed());
        const QStringList printedOnce{QStringLiteral("offline ") + uuid, QStringLiteral("offline receipt ") + uuid};
        QTRY_COMPARE(printedWhat, printedOnce);
        QTRY_VERIFY(jobs->failedKeys().isEmpty() && !jobs->isDraining());
        QVERIFY(openRows().isEmpty());

        jobs->markKitchenTicketSent(55, QStringLiteral("A-55"));
        KotEnqueueOptions paid;
        paid.cashierCheckout = true;
        posWait(jobs->enqueueKot(55, QStringLiteral("a-55"), QStringLiteral("pos"), paid));
        posWait(jobs->enqueueKot(55, QString(), QStringLiteral("pos"), paid));
        QVERIFY(jobs->queuedKeys().isEmpty());
        QTest::qWait(20); // nothing may print: only time passes
        QCOMPARE(printedWhat, printedOnce);
        QVERIFY(jobs->pendingKotFailures().isEmpty());
    }

    // A cash sale whose drawer did not open (printer down): its receipt waits
    // in the queue across a restart and opens the drawer once it prints, or
    // once it is printed by hand; a receipt without that need opens nothing.
    void aShutDrawerOpensWhenItsReceiptPrints()
    {
        RefusingPrinter printer;
        QStringList &printedWhat = printer.printed;
        bool &refuse = printer.refusing;
        const auto scripted = printer.print();
        {
            auto jobs = std::make_unique<QueuedPrintJobCoordinator>(scriptedPrintQueue(scripted));
            attachSignedIn(*jobs, nullptr);
            posWait(jobs->enqueueReceiptOpeningDrawer(41, QStringLiteral("A-41")));
            posWait(jobs->enqueueReceipt(42, QStringLiteral("A-42")));
            posWait(jobs->enqueueReceiptOpeningDrawer(43, QStringLiteral("A-43")));
            posWait(jobs->enqueueReceipt(44, QStringLiteral("A-44")));
            QTRY_COMPARE(jobs->failedKeys().size(), 4);
        }
        auto jobs = std::make_unique<QueuedPrintJobCoordinator>(scriptedPrintQueue(scripted));
        attachSignedIn(*jobs, nullptr);
        QTRY_COMPARE(jobs->failedKeys().size(), 4);
        refuse = false;
        jobs->completeHandPrinted(PrintJobKind::receipt, QStringLiteral("A-43"));
        jobs->completeHandPrinted(PrintJobKind::receipt, QStringLiteral("A-44"));
        QTRY_COMPARE(printedWhat, QStringList{"drawer"});
        posWait(jobs->retryFailed());
        QTRY_VERIFY(jobs->failedKeys().isEmpty() && !jobs->isDraining());
        QCOMPARE(printedWhat, (QStringList{"drawer", "receipt 41", "drawer", "receipt 42"}));
        QVERIFY(openRows().isEmpty());
    }

    // Every cash sale opens the drawer once, whether or not a receipt
    // prints: at the checkout when the printer answers, else once it does
    // (after the receipt, or alone with receipts off), across a restart too.
    // A drawer owed with receipts off tells the staff of no slip.
    void aCashSaleOpensTheDrawerOnceWithOrWithoutAReceipt_data()
    {
        QTest::addColumn<bool>("receipts");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QStringList>("paper");
        const QStringList drawer{"drawer"};
        QTest::newRow("receipts off, printer up") << false << false << false << false << drawer;
        QTest::newRow("receipts off, printer down and back") << false << false << true << false << drawer;
        QTest::newRow("receipts off, down, restarted, back") << false << false << true << true << drawer;
        QTest::newRow("receipts off, offline, down and back") << false << true << true << false << drawer;
        QTest::newRow("receipts off, offline, down, restarted, back") << false << true << true << true << drawer;
        const QStringList both{"drawer", "receipt 51"};
        QTest::newRow("receipts on, printer up") << true << false << false << false << both;
        QTest::newRow("receipts on, printer down and back") << true << false << true << false << both;
    }
    void aCashSaleOpensTheDrawerOnceWithOrWithoutAReceipt()
    {
        QFETCH(bool, receipts);
        QFETCH(bool, offline);
        QFETCH(bool, down);
        QFETCH(bool, restart);
        QFETCH(QStringList, paper);
        PosChannelPrintPolicy::setResolver([receipts] {
            PosChannelPrintPolicy policy;
            policy.customerReceipts = receipts;
            return std::optional<PosChannelPrintPolicy>(policy);
        });
        RefusingPrinter printer;
        printer.refusing = down;
        QStringList &printedWhat = printer.printed;
        bool &refuse = printer.refusing;
        const auto scripted = printer.print();
        auto jobs = std::make_unique<QueuedPrintJobCoordinator>(scriptedPrintQueue(scripted));
        attachSignedIn(*jobs, nullptr);
        if (offline) {
            // The offline checkout found nothing to print and a drawer that did not open.
            const auto refused = std::make_exception_ptr(PosStateError(QStringLiteral("Connection refused")));
            posWait(jobs->keepFailedOfflineReceipt(QStringLiteral("sale-51"), QStringLiteral("L51"), refused));
        } else {
            std::function<QCoro::Task<bool>()> kick = [&scripted]() -> QCoro::Task<bool> {
                try {
                    scripted(QStringLiteral("drawer"));
                } catch (...) {
                    co_return false;
                }
                co_return true;
            };
            posWait(jobs->enqueueCashReceipt(51, QStringLiteral("A-51"), true, kick));
        }
        QTRY_VERIFY(!jobs->isDraining());
        if (down) {
            QCOMPARE(jobs->failedKeys().size(), 1);
            QCOMPARE(openRows().size(), 1);
            QVERIFY(printedWhat.isEmpty());
            QVERIFY(jobs->pendingKotFailures().isEmpty());
            if (restart) {
                jobs->dispose();
                jobs = std::make_unique<QueuedPrintJobCoordinator>(scriptedPrintQueue(scripted));
                attachSignedIn(*jobs, nullptr);
                QTRY_COMPARE(jobs->failedKeys().size(), 1);
                QTest::qWait(20); // restored, told to no one: only time passes
                QVERIFY(jobs->pendingKotFailures().isEmpty());
            }
            refuse = false;
            posWait(jobs->retryFailed());
        }
        // Which of the drawer and the receipt comes first is the printer's.
        const auto sorted = [](QStringList list) {
            list.sort();
            return list;
        };
        paper.sort();
        QTRY_VERIFY(jobs->failedKeys().isEmpty() && !jobs->isDraining());
        QTRY_COMPARE(sorted(printedWhat), paper);
        QVERIFY(openRows().isEmpty());
        // Nothing more opens or prints by itself: only time passes.
        posWait(jobs->retryFailed());
        QTest::qWait(50);
        QCOMPARE(sorted(printedWhat), paper);
    }

    // A cash sale at the register: its ticket, then its receipt, as the
    // server lays them out, byte for byte; queued again, nothing more.
    void cashSalePrintsTicketThenReceipt()
    {
        server->setReply("GET", "/api/v1/pos/orders/A-31/kot",
                         FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"slips", QJsonArray{cashSaleKot()}}}}}));
        server->setReply("GET", "/api/v1/pos/orders/31/receipt", FakeReply::json(200, QJsonObject{{"data", cashSaleReceipt()}}));
        auto jobs = coordinator(fastSetup());
        KotEnqueueOptions checkout;
        checkout.cashierCheckout = true;
        for (int sale = 0; sale < 2; ++sale) {
            posWait(jobs->enqueueKot(31, QStringLiteral("A-31"), QStringLiteral("pos"), checkout));
            posWait(jobs->enqueueReceipt(31, QStringLiteral("A-31")));
        }
        QTRY_COMPARE(printer->jobs().size(), 2);
        QTRY_VERIFY(!jobs->isDraining());
        COMPARE_GOLDEN(printer->jobs().at(0), "queue_cash_sale_kot");
        COMPARE_GOLDEN(printer->jobs().at(1), "queue_cash_sale_receipt");
        // The ticket, the order (the answer does not say it holds the first
        // round only) and the receipt.
        QCOMPARE(server->requestCount(), 3);
        QVERIFY(openRows().isEmpty());
        posWait(jobs->enqueueKot(31, QStringLiteral("A-31"), QStringLiteral("pos"), checkout));
        posWait(jobs->enqueueReceipt(31, QStringLiteral("A-31")));
        QTest::qWait(50); // nothing more may print: only time passes
        QCOMPARE(printer->jobs().size(), 2);
    }

    // Without an order id a receipt is fetched by its number, without the
    // kitchen hand-off.
    void receiptWithoutOrderIdPrintsByNumber()
    {
        server->setReply("GET", "/api/v1/pos/orders/W-9/receipt", FakeReply::json(200, textPrintObject("receipt", "RECEIPT w9")));
        auto jobs = coordinator(fastSetup());
        posWait(jobs->enqueueReceipt(0, QStringLiteral(" W-9 ")));
        QTRY_VERIFY(jobs->isDone(key(PrintJobKind::receipt, 0, "W-9")));
        // The printer keeps a job when its connection closes, which may come after.
        QTRY_COMPARE(printer->jobs().size(), 1);
        QVERIFY(printer->jobs().first().contains("RECEIPT w9"));
        QVERIFY(server->lastRequest().rawQuery.isEmpty());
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
        QTest::newRow("automatic tickets off") << qint64(7) << QStringLiteral("A-12") << QStringLiteral("online") << false << false << false;
        // Off means off on every device, for its own checkouts too.
        QTest::newRow("automatic tickets off, the register's own sale") << qint64(7) << QStringLiteral("A-12") << QStringLiteral("POS") << true << false << false;
    }
    void kitchenTicketRules()
    {
        QFETCH(qint64, orderId);
        QFETCH(QString, number);
        QFETCH(QString, source);
        QFETCH(bool, cashier);
        QFETCH(bool, autoPrint);
        QFETCH(bool, printed);
        AutoPrintKotSettings::setEnabled(autoPrint);
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", kotSlips("KITCHEN a12"));
        auto jobs = coordinator(fastSetup());
        KotEnqueueOptions options;
        options.cashierCheckout = cashier;
        posWait(jobs->enqueueKot(orderId, number, source, options));
        QTRY_VERIFY(!jobs->isDraining());
        QCOMPARE(jobs->isDone(key(PrintJobKind::kot, orderId, number)), printed);
        QCOMPARE(printer->jobs().size(), printed ? 1 : 0);
    }

    // A refused printer: the ticket fails, is reported once and kept as a
    // failed row; the printer's health turns offline; once the printer
    // answers again the status turns ready and the ticket prints once.
    void refusedTicketPrintsOnceWhenThePrinterIsBack()
    {
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", kotSlips("KITCHEN a12"));
        UsbPrinterStorage::save(loopbackPrinterConfig(LoopbackPrinter::closedPort()));
        PrinterStatusService status; // the saved printer's own probe
        auto jobs = coordinator(fastSetup(), &status);
        QSignalSpy failures(jobs.get(), &QueuedPrintJobCoordinator::failed);

        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTRY_COMPARE(failures.size(), 1);
        QCOMPARE(kotCalls, 1); // a connection failure is not retried on the spot
        QCOMPARE(jobs->failedKeys(), QStringList{key(PrintJobKind::kot, 9, "A-12")});
        QCOMPARE(jobs->pendingKotFailures().size(), 1);
        QVERIFY(!jobs->pendingKotFailures().first().kotNotReady());
        QCOMPARE(status.health().state, PrinterHealthState::missing);
        QVERIFY(jobs->isHealthWatchRunning());
        const QList<PendingPrintJob> rows = openRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().status, QStringLiteral("failed"));
        QVERIFY(rows.first().errorMessage.has_value());

        // Still refused: the watch checks and retries nothing.
        QTest::qWait(120); // nothing may be retried: only time passes
        QCOMPARE(kotCalls, 1);

        UsbPrinterStorage::save(loopbackPrinterConfig(printer->port()));
        QTRY_COMPARE(printed().size(), 1);
        QTRY_VERIFY(!jobs->isDraining());
        QCOMPARE(status.health().state, PrinterHealthState::ready);
        QVERIFY(jobs->failedKeys().isEmpty());
        QVERIFY(jobs->pendingKotFailures().isEmpty());
        QVERIFY(!jobs->isHealthWatchRunning());
        QVERIFY(openRows().isEmpty());
        QVERIFY(printed().first().contains("KITCHEN a12"));
        QTest::qWait(80); // nothing more may print: only time passes
        QCOMPARE(printed().size(), 1);
        QCOMPARE(failures.size(), 1);
        jobs->dispose();
    }

    // A ticket kept after a failure prints before a newer one once the
    // printer takes jobs, also before the health watch has noticed: the
    // kitchen gets its orders in the order they came.
    void keptTicketsPrintBeforeNewerOnes()
    {
        QStringList paper;
        bool down = true;
        QueuedPrintJobCoordinator jobs(scriptedPrintQueue([&](const QString &what) {
            if (down)
                throw PosStateError(QStringLiteral("Printer not responding"));
            paper << what;
        }));
        attachSignedIn(jobs, nullptr);
        posWait(jobs.enqueueKot(1, QStringLiteral("A-1"), QStringLiteral("online")));
        posWait(jobs.enqueueKot(2, QStringLiteral("A-2"), QStringLiteral("online")));
        QTRY_COMPARE(jobs.failedKeys().size(), 2);

        down = false;
        posWait(jobs.enqueueKot(3, QStringLiteral("A-3"), QStringLiteral("online")));
        QTRY_VERIFY(!jobs.isDraining() && jobs.failedKeys().isEmpty());
        QCOMPARE(paper, (QStringList{"A-1", "A-2", "A-3"}));
        jobs.dispose();
    }

    // The server or the session failed, not the printer: the job fails, the
    // printer's health stays as it was (and the watch keeps retrying).
    void serverFailureLeavesThePrinterHealthAlone_data()
    {
        QTest::addColumn<int>("status"); // 0: dropped connection, -1: not signed in
        QTest::newRow("server error") << 500;
        QTest::newRow("no answer") << 0;
        QTest::newRow("not signed in") << -1;
    }
    void serverFailureLeavesThePrinterHealthAlone()
    {
        QFETCH(int, status);
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot",
                         status > 0 ? FakeReply::json(status, QJsonObject{{"message", "Server Error"}})
                                    : FakeReply::droppedConnection());
        PrinterStatusService printerStatus;
        printerStatus.setSettingsLoader(savedPrinter());
        printerStatus.setProbe([](bool) -> QCoro::Task<PrinterHealth> { co_return healthOf(PrinterHealthState::ready); });
        posWait(printerStatus.refresh());
        auto jobs = std::make_unique<QueuedPrintJobCoordinator>(fastSetup());
        jobs->attach(&printerStatus, [this] { return std::optional<QString>(server->url()); },
                     [this, status] { return status < 0 ? std::nullopt : std::optional<PosSession>(session); });
        QSignalSpy failures(jobs.get(), &QueuedPrintJobCoordinator::failed);
        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTRY_VERIFY(failures.size() >= 1);
        QTest::qWait(60); // the health watch retries it meanwhile
        QCOMPARE(printerStatus.health().state, PrinterHealthState::ready);
        QVERIFY(!jobs->isDone(key(PrintJobKind::kot, 9, "A-12")));
        jobs->dispose();
    }

    void notReadyTicketIsTriedSevenTimesAndNeverReported()
    {
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", FakeReply::json(200, QJsonObject{{"slips", QJsonArray{}}}));
        auto jobs = coordinator(fastSetup());
        QSignalSpy failures(jobs.get(), &QueuedPrintJobCoordinator::failed);
        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTRY_COMPARE(jobs->failedKeys(), QStringList{key(PrintJobKind::kot, 9, "A-12")});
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
        QTRY_COMPARE_WITH_TIMEOUT(jobs->failedKeys(), QStringList{key(PrintJobKind::kot, 9, "A-12")}, 15000);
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
        QTRY_VERIFY(jobs->isDone(key(PrintJobKind::kot, 9, "A-12")));
        QCOMPARE(kotCalls, 1);
        QVERIFY(jobs->failedKeys().isEmpty());
        QVERIFY(openRows().isEmpty());
    }

    // Real timing: the server's rest time of 1 s, plus a quarter second.
    void serverRestTimeIsWaitedOut()
    {
        server->enqueueReply("GET", "/api/v1/pos/orders/A-12/kot",
                             FakeReply::json(429, QJsonObject{{"message", "Too many attempts."}}).withHeader("Retry-After", "1"));
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", kotSlips("KITCHEN a12"));
        PrintJobQueueSetup setup = realSetup();
        setup.rateLimitRemaining = [] { return PosApi::rateLimitRemaining(); };
        auto jobs = coordinator(setup);
        QSignalSpy failures(jobs.get(), &QueuedPrintJobCoordinator::failed);
        QElapsedTimer clock;
        clock.start();
        QList<qint64> asked;
        const QMetaObject::Connection listening =
            connect(server.get(), &FakePosServer::requestReceived, this, [&] { asked << clock.elapsed(); });
        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTRY_COMPARE_WITH_TIMEOUT(printer->jobs().size(), 1, 5000);
        // Refused, answered, then the order looked up for its rounds.
        QCOMPARE(asked.size(), 3);
        // Coarse timers may fire 5 % early; far below the 20 s default.
        const qint64 rest = asked.at(1) - asked.at(0);
        disconnect(listening);
        QVERIFY2(rest >= 1150 && rest < 2500, qPrintable(QString::number(rest)));
        QCOMPARE(kotCalls, 2);
        QCOMPARE(failures.size(), 0);
        jobs->dispose();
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
        QCOMPARE(jobs->queuedKeys(), QStringList{key(PrintJobKind::kot, 9, "A-12")});
        clock.restart();
        QTRY_COMPARE(printer->jobs().size(), 1);
        QVERIFY(clock.elapsed() >= 200);
        QCOMPARE(failures.size(), 0);
        QVERIFY(jobs->failedKeys().isEmpty());
    }

    // A new queue over the same database takes the open jobs back as failed
    // ones, reports the ticket again, and prints each once the printer is usable.
    void newQueueRestoresAndPrintsEachOnce()
    {
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", kotSlips("KITCHEN a12"));
        server->setReply("GET", "/api/v1/pos/orders/5/receipt", FakeReply::json(200, textPrintObject("receipt", "RECEIPT five")));
        UsbPrinterStorage::save(loopbackPrinterConfig(LoopbackPrinter::closedPort()));
        {
            auto before = coordinator(fastSetup());
            posWait(before->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
            posWait(before->enqueueReceipt(5, QString()));
            QTRY_COMPARE(before->failedKeys().size(), 2);
            QTRY_VERIFY(!before->isDraining());
            before->dispose();
        }
        QCOMPARE(openRows().size(), 2);

        UsbPrinterStorage::save(loopbackPrinterConfig(printer->port()));
        auto jobs = coordinator(fastSetup());
        QTRY_COMPARE(jobs->failedKeys().size(), 2);
        QCOMPARE(jobs->pendingKotFailures().size(), 1);
        QCOMPARE(jobs->pendingKotFailures().first().jobKey, key(PrintJobKind::kot, 9, "A-12"));
        QVERIFY(jobs->isHealthWatchRunning());
        QCOMPARE(printer->jobs().size(), 0); // nothing prints before the printer is known usable
        jobs->onHealthChanged(healthOf(PrinterHealthState::ready));
        QTRY_COMPARE(printer->jobs().size(), 2);
        QTRY_VERIFY(!jobs->isDraining());
        QVERIFY(printer->jobs().at(0).contains("KITCHEN a12"));
        QVERIFY(printer->jobs().at(1).contains("RECEIPT five"));
        QVERIFY(jobs->failedKeys().isEmpty());
        QVERIFY(jobs->pendingKotFailures().isEmpty());
        QVERIFY(openRows().isEmpty());
        jobs->onHealthChanged(healthOf(PrinterHealthState::error));
        jobs->onHealthChanged(healthOf(PrinterHealthState::ready));
        QTest::qWait(50); // nothing more may print: only time passes
        QCOMPARE(printer->jobs().size(), 2);
    }

    // A failed write may have printed half a ticket: it is never retried by
    // itself, not even after a restart, only settled by a hand-printed slip.
    void failedWriteWaitsForAHandPrintedSlip()
    {
        PrintJobQueueSetup setup = fastSetup();
        setup.printKot = [this](QString, qint64, qint64, PosSession, KotSlipsResume) -> QCoro::Task<void> {
            ++kotCalls;
            throw PosStateError(QStringLiteral("printer write failed: the printer did not take the data within 10 s"));
            co_return;
        };
        {
            auto before = coordinator(setup);
            posWait(before->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
            QTRY_COMPARE(before->failedKeys(), QStringList{key(PrintJobKind::kot, 9, "A-12")});
            before->onHealthChanged(healthOf(PrinterHealthState::error));
            before->onHealthChanged(healthOf(PrinterHealthState::ready));
            posWait(before->retryFailed());
            QTest::qWait(30); // nothing may be retried: only time passes
            QCOMPARE(kotCalls, 1);
            before->dispose();
        }
        auto jobs = coordinator(setup);
        QTRY_COMPARE(jobs->failedKeys(), QStringList{key(PrintJobKind::kot, 9, "A-12")});
        jobs->onHealthChanged(healthOf(PrinterHealthState::ready));
        posWait(jobs->retryFailed());
        QTest::qWait(30); // nothing may be retried: only time passes
        QCOMPARE(kotCalls, 1);
        QCOMPARE(openRows().size(), 1);

        jobs->completeHandPrinted(PrintJobKind::kot, QStringLiteral(" A-12 "));
        QVERIFY(jobs->failedKeys().isEmpty());
        QVERIFY(jobs->pendingKotFailures().isEmpty());
        QVERIFY(!jobs->isHealthWatchRunning());
        QTRY_VERIFY(openRows().isEmpty());
        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTest::qWait(30); // nothing may print again: only time passes
        QCOMPARE(kotCalls, 1);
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
        QTRY_VERIFY(jobs->isDone(key(PrintJobKind::receipt, 5, QString())));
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
        // The order's second round failed too; the slip printed by hand holds both.
        KotEnqueueOptions round2;
        round2.sentHere = true;
        round2.kotRound = 2;
        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("captain"), round2));
        QTRY_COMPARE(jobs->pendingKotFailures().size(), 2);
        QTRY_VERIFY(!jobs->isDraining());
        jobs->completeHandPrinted(PrintJobKind::kot, QStringLiteral("a-12"));
        QVERIFY(jobs->pendingKotFailures().isEmpty());
        QVERIFY(jobs->failedKeys().isEmpty());
        QVERIFY(jobs->isDone(key(PrintJobKind::kot, 9, "A-12")));
        QVERIFY(jobs->isDone(key(PrintJobKind::kot, 9, "A-12", 2)));
        QTRY_VERIFY(openRows().isEmpty());
    }

    // A waiter's rounds of one order: each prints once, asking the server for
    // that round's ticket; a round sent again, or restored after a restart,
    // does not print twice.
    void eachRoundPrintsOnceWithItsOwnLines()
    {
        server->setHandler("GET", "/api/v1/pos/orders/1001/kot", [](const RecordedRequest &request) {
            const QString round = request.queryValue(QStringLiteral("kot_round"));
            const QByteArray text = "KOT 1001 round " + round.toLatin1();
            return FakeReply::json(200, QJsonObject{{"slips", QJsonArray{textPrintObject("kot", text.constData())}},
                                                    {"kot_round", round.toLongLong()}});
        });
        const auto send = [](QueuedPrintJobCoordinator &jobs, qint64 round) {
            KotEnqueueOptions options;
            options.sentHere = true;
            options.kotRound = round;
            posWait(jobs.enqueueKot(1, QStringLiteral("1001"), QStringLiteral("captain"), options));
        };
        {
            auto jobs = coordinator(fastSetup());
            send(*jobs, 1);
            QTRY_COMPARE(printed().size(), 1);
            QTRY_VERIFY(!jobs->isDraining());
            send(*jobs, 2);
            QTRY_COMPARE(printed().size(), 2);
            QTRY_VERIFY(!jobs->isDraining());
            send(*jobs, 2);
            send(*jobs, 1);
            QTest::qWait(50); // the already printed tickets start no drain: only time passes
            QVERIFY(!jobs->isDraining());
        }
        QCOMPARE(printed().size(), 2);
        QVERIFY(printed().at(0).contains("KOT 1001 round 1"));
        QVERIFY(printed().at(1).contains("KOT 1001 round 2"));
        QVERIFY(openRows().isEmpty());

        // A third round that failed is kept with its round, and the next run
        // prints it as that round.
        UsbPrinterStorage::save(loopbackPrinterConfig(LoopbackPrinter::closedPort()));
        {
            auto jobs = coordinator(fastSetup());
            send(*jobs, 3);
            QTRY_COMPARE(jobs->failedKeys(), QStringList{key(PrintJobKind::kot, 1, "1001", 3)});
            QTRY_VERIFY(!jobs->isDraining());
        }
        UsbPrinterStorage::save(loopbackPrinterConfig(printer->port()));
        auto jobs = coordinator(fastSetup());
        QTRY_COMPARE(jobs->failedKeys(), QStringList{key(PrintJobKind::kot, 1, "1001", 3)});
        posWait(jobs->retryFailed());
        QTRY_COMPARE(printed().size(), 3);
        QVERIFY(printed().at(2).contains("KOT 1001 round 3"));
        QTRY_VERIFY(openRows().isEmpty());
    }

    // A server that ignores the round sends every round's lines, and says
    // no round: the round prints from the order's own lines of it. The first
    // round too, kept through an outage while a later round was sent; while
    // the order has no later round, or is known only by number, the server's
    // slips print as they are.
    void aRoundTheServerDoesNotCutPrintsItsOwnLines_data()
    {
        QTest::addColumn<qint64>("round");
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<bool>("laterRound");
        QTest::addColumn<QStringList>("papers"); // what each printed ticket holds
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<int>("orderStatus"); // the order's answer
        const QStringList serverSlips{"SERVER KOT kitchen", "SERVER KOT bar"};
        QTest::newRow("later round") << qint64(2) << qint64(1) << true << QStringList{"1x Lemon Tart"}
                                     << QStringList{"Tomato Soup", "SERVER KOT"} << 200;
        QTest::newRow("first round, a later one sent") << qint64(1) << qint64(1) << true
                                                       << QStringList{"2x Tomato Soup"}
                                                       << QStringList{"Lemon Tart", "SERVER KOT"} << 200;
        QTest::newRow("first round alone") << qint64(1) << qint64(1) << false << serverSlips << QStringList() << 200;
        QTest::newRow("first round, number only")
            << qint64(1) << qint64(0) << true << serverSlips << QStringList() << 200;
        QTest::newRow("first round, order gone") << qint64(1) << qint64(1) << true << serverSlips << QStringList()
                                                 << 404;
        // The order may hold a later round: the uncut slips would cook it twice.
        QTest::newRow("first round, order unread") << qint64(1) << qint64(1) << true << QStringList() << QStringList()
                                                   << 503;
        QTest::newRow("first round, order rate-limited")
            << qint64(1) << qint64(1) << true << QStringList() << QStringList() << 429;
    }
    void aRoundTheServerDoesNotCutPrintsItsOwnLines()
    {
        QFETCH(qint64, round);
        QFETCH(qint64, orderId);
        QFETCH(bool, laterRound);
        QFETCH(QStringList, papers);
        QFETCH(QStringList, absent);
        QFETCH(int, orderStatus);
        server->setReply("GET", "/api/v1/pos/orders/1001/kot",
                         FakeReply::json(200, QJsonObject{{"slips", QJsonArray{textPrintObject("kot", "SERVER KOT kitchen"),
                                                                               textPrintObject("kot", "SERVER KOT bar")}}}));
        QJsonArray items{QJsonObject{{"name", "Tomato Soup"}, {"quantity", 2}, {"kot_round", 1}}};
        if (laterRound)
            items.append(QJsonObject{
                {"name", "Lemon Tart"}, {"quantity", 1}, {"kot_round", 2}, {"sent_at", "2026-12-16T13:18:47Z"}});
        const QJsonObject order{
            {"id", 1}, {"order_number", "1001"}, {"type", "dine_in"}, {"table_name", "T1"}, {"items", items}};
        server->setReply("GET", "/api/v1/pos/orders/1",
                         orderStatus == 200 ? FakeReply::json(200, QJsonObject{{"order", order}})
                                            : FakeReply::json(orderStatus, QJsonObject{{"message", "No"}}));
        auto jobs = coordinator(fastSetup());
        KotEnqueueOptions options;
        options.sentHere = true;
        options.kotRound = round;
        posWait(jobs->enqueueKot(orderId, QStringLiteral("1001"), QStringLiteral("captain"), options));
        const QString key = this->key(PrintJobKind::kot, orderId, "1001", round);
        if (papers.isEmpty()) {
            // Failed, or waiting out the server's rest: not printed either way.
            QTest::qWait(150); // nothing may print meanwhile: only time passes
            QVERIFY(!jobs->isDone(key));
            QVERIFY(printed().isEmpty());
            jobs->dispose();
            return;
        }
        QTRY_VERIFY(jobs->isDone(key));
        QTRY_VERIFY(!jobs->isDraining());
        QTRY_COMPARE(printed().size(), papers.size());
        for (qsizetype i = 0; i < papers.size(); ++i) {
            const QString paper = paperLines(printed().at(i)).join(u'\n');
            QVERIFY2(paper.contains(papers.at(i)), qPrintable(paper));
            QVERIFY2(round == 1 || paper.contains(QStringLiteral("Round 2")), qPrintable(paper));
            for (const QString &line : absent)
                QVERIFY2(!paper.contains(line), qPrintable(paper));
        }
    }

    // A first round printed as the server's two station slips stopped after
    // the first; meanwhile a later round was sent, so the retry rebuilds the
    // round as one slip. That is another ticket: it is not resumed at slip 2
    // (nothing would print and the bar would never get the round), it stays
    // failed for the staff.
    void aTicketThatChangedAfterSomeSlipsStaysFailed()
    {
        server->setReply("GET", "/api/v1/pos/orders/1001/kot",
                         FakeReply::json(200, QJsonObject{{"slips", QJsonArray{textPrintObject("kot", "SERVER KOT kitchen"),
                                                                               textPrintObject("kot", "SERVER KOT bar")}}}));
        QJsonArray items{QJsonObject{{"name", "Tomato Soup"}, {"quantity", 2}, {"kot_round", 1}}};
        const auto answerOrder = [this, &items] {
            const QJsonObject order{
                {"id", 1}, {"order_number", "1001"}, {"type", "dine_in"}, {"table_name", "T1"}, {"items", items}};
            server->setReply("GET", "/api/v1/pos/orders/1", FakeReply::json(200, QJsonObject{{"order", order}}));
        };
        answerOrder();
        PrintJobQueueSetup setup = fastSetup();
        auto failAfterFirst = std::make_shared<bool>(true);
        const auto realKot = setup.printKot;
        setup.printKot = [realKot, failAfterFirst](QString number, qint64 kotRound, qint64 orderId, PosSession s,
                                                   KotSlipsResume resume) {
            const std::function<void(int, int)> told = resume.progress;
            resume.progress = [told, failAfterFirst](int out, int total) {
                told(out, total);
                if (out == 1 && *failAfterFirst)
                    throw PosStateError(QStringLiteral("Bar printer went silent."));
            };
            return realKot(number, kotRound, orderId, s, std::move(resume));
        };
        auto jobs = coordinator(setup);
        KotEnqueueOptions options;
        options.sentHere = true;
        options.kotRound = 1;
        posWait(jobs->enqueueKot(1, QStringLiteral("1001"), QStringLiteral("captain"), options));
        const QString key = this->key(PrintJobKind::kot, 1, "1001");
        QTRY_COMPARE(jobs->failedKeys(), QStringList{key});
        QTRY_VERIFY(!jobs->isDraining());
        QCOMPARE(printed().size(), 1);
        QVERIFY(paperLines(printed().at(0)).join(u'\n').contains(QStringLiteral("SERVER KOT kitchen")));

        *failAfterFirst = false;
        items.append(QJsonObject{
            {"name", "Lemon Tart"}, {"quantity", 1}, {"kot_round", 2}, {"sent_at", "2026-12-16T13:18:47Z"}});
        answerOrder();
        posWait(jobs->retryFailed());
        QTRY_VERIFY(!jobs->isDraining());
        QTest::qWait(50); // nothing may print meanwhile: only time passes
        QCOMPARE(jobs->failedKeys(), QStringList{key});
        QVERIFY(!jobs->isDone(key));
        QCOMPARE(printed().size(), 1);
    }

    // Without a printer here, another device's order and a waiter's round
    // the server holds are left to the device with the kitchen printer:
    // nothing waits to print whenever a printer is saved. A checkout's
    // ticket waits, as the register may have no one else.
    void aDeviceWithoutAPrinterKeepsOnlyItsCheckoutTicket()
    {
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", kotSlips("KITCHEN a12"));
        PrintJobQueueSetup setup = fastSetup();
        setup.printerSaved = [] { return false; };
        auto jobs = coordinator(setup);
        KotEnqueueOptions poll;
        poll.order = QJsonObject{{"source", "online"}, {"payment_status", "paid"}};
        posWait(jobs->enqueueKot(7, QStringLiteral("W-7"), QStringLiteral("online"), poll));
        KotEnqueueOptions sent;
        sent.sentHere = true;
        posWait(jobs->enqueueKot(8, QStringLiteral("W-8"), QStringLiteral("captain"), sent));
        QVERIFY(jobs->queuedKeys().isEmpty());
        QVERIFY(jobs->failedKeys().isEmpty());
        QVERIFY(openRows().isEmpty());
        KotEnqueueOptions checkout;
        checkout.cashierCheckout = true;
        posWait(jobs->enqueueKot(12, QStringLiteral("A-12"), QStringLiteral("pos"), checkout));
        QTRY_VERIFY(jobs->isDone(key(PrintJobKind::kot, 12, "A-12")));
        // The register that prints for the kitchen keeps the others' tickets too.
        server->setReply("GET", "/api/v1/pos/orders/W-7/kot", kotSlips("KITCHEN w7"));
        poll.keepWithoutPrinter = true;
        posWait(jobs->enqueueKot(7, QStringLiteral("W-7"), QStringLiteral("online"), poll));
        QTRY_VERIFY(jobs->isDone(key(PrintJobKind::kot, 7, "W-7")));
    }

    // An order's ticket printed before a restart does not print again when
    // the order is paid at the register after it.
    void aPrintedTicketStaysPrintedAcrossARestart()
    {
        server->setReply("GET", "/api/v1/pos/orders/1003/kot", kotSlips("KITCHEN 1003"));
        {
            auto before = coordinator(fastSetup());
            KotEnqueueOptions poll;
            poll.order = QJsonObject{{"source", "online"}, {"payment_status", "unpaid"}};
            posWait(before->enqueueKot(3, QStringLiteral("1003"), QStringLiteral("online"), poll));
            QTRY_COMPARE(printed().size(), 1);
            QTRY_VERIFY(!before->isDraining());
            before->dispose();
        }
        auto jobs = coordinator(fastSetup());
        KotEnqueueOptions checkout;
        checkout.cashierCheckout = true;
        posWait(jobs->enqueueKot(3, QStringLiteral("1003"), QStringLiteral("pos"), checkout));
        QTest::qWait(50); // the printed ticket starts no drain: only time passes
        QVERIFY(!jobs->isDraining());
        QCOMPARE(printed().size(), 1);
        QVERIFY(jobs->isDone(key(PrintJobKind::kot, 3, "1003")));
    }

    // An order number comes again (a server numbering per day, the demo
    // started afresh): the marks name the order by its id on its server and
    // branch, so another order under the same number prints, and a refusal
    // is never silent.
    void aNumberUsedAgainByAnotherOrderPrints()
    {
        server->setReply("GET", "/api/v1/pos/orders/1001/kot", kotSlips("KITCHEN 1001"));
        server->setReply("GET", "/api/v1/pos/orders/1/receipt", FakeReply::json(200, textPrintObject("receipt", "BILL one")));
        server->setReply("GET", "/api/v1/pos/orders/2/receipt", FakeReply::json(200, textPrintObject("receipt", "BILL two")));
        auto jobs = coordinator(fastSetup());
        const auto sale = [&](qint64 id) {
            KotEnqueueOptions checkout;
            checkout.cashierCheckout = true;
            posWait(jobs->enqueueKot(id, QStringLiteral("1001"), QStringLiteral("pos"), checkout));
            posWait(jobs->enqueuePaidReceipt(id, QStringLiteral("1001")));
            QTRY_VERIFY(!jobs->isDraining());
        };
        sale(1);
        QCOMPARE(printed().size(), 2);

        // The same order again: refused, and the log says why.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("not queued again: kot 1001 printed here before"));
        KotEnqueueOptions checkout;
        checkout.cashierCheckout = true;
        posWait(jobs->enqueueKot(1, QStringLiteral("1001"), QStringLiteral("pos"), checkout));
        QCOMPARE(printed().size(), 2);

        // Another order under that number: its ticket and receipt.
        sale(2);
        QCOMPARE(printed().size(), 4);
        QVERIFY(printed().at(3).contains("BILL two"));

        // A demo started afresh: its first order is id 1 again. Its newest
        // id tells the register so; the marks above it go.
        jobs->noteServerLastOrderId(0);
        sale(1);
        QCOMPARE(printed().size(), 6);
        // The same ids on another server are other orders too.
        const std::unique_ptr<FakePosServer> other = std::move(server);
        server = std::make_unique<FakePosServer>();
        QVERIFY(server->listen());
        server->setReply("GET", "/api/v1/pos/orders/1001/kot", kotSlips("KITCHEN 1001"));
        server->setReply("GET", "/api/v1/pos/orders/2/receipt", FakeReply::json(200, textPrintObject("receipt", "BILL two")));
        sale(2);
        QCOMPARE(printed().size(), 8);
        jobs->dispose();
    }

    // "Auto-print KOT" off: nothing prints by itself here, the kitchen
    // tickets kept from before included; the count is told. Receipts stay.
    void switchingOffDropsTheKeptKitchenTickets()
    {
        server->setReply("GET", "/api/v1/pos/orders/A-1/kot", kotSlips("KITCHEN a1"));
        server->setReply("GET", "/api/v1/pos/orders/A-2/kot", kotSlips("KITCHEN a2"));
        server->setReply("GET", "/api/v1/pos/orders/1/receipt", FakeReply::json(200, textPrintObject("receipt", "BILL")));
        UsbPrinterStorage::save(loopbackPrinterConfig(LoopbackPrinter::closedPort()));
        {
            auto jobs = coordinator(fastSetup());
            KotEnqueueOptions checkout;
            checkout.cashierCheckout = true;
            posWait(jobs->enqueueKot(1, QStringLiteral("A-1"), QStringLiteral("pos"), checkout));
            posWait(jobs->enqueueReceipt(1, QStringLiteral("A-1")));
            KotEnqueueOptions round;
            round.kotRound = 2;
            posWait(jobs->enqueueKot(2, QStringLiteral("A-2"), QStringLiteral("captain"), round));
            QTRY_COMPARE(jobs->failedKeys().size(), 3);
            QTRY_VERIFY(!jobs->isDraining());
            QCOMPARE(jobs->pendingKotFailures().size(), 2);

            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Auto-print KOT switched off: 2 kitchen tickets kept "
                                                               "here dropped: A-1, A-2"));
            QCOMPARE(AutoPrintKotSettings::setEnabled(false), 2);
            QCOMPARE(jobs->failedKeys(), QStringList{key(PrintJobKind::receipt, 1, "A-1")});
            QVERIFY(jobs->pendingKotFailures().isEmpty());
            QCOMPARE(openRows().size(), 1);
            QCOMPARE(AutoPrintKotSettings::setEnabled(false), 0); // nothing left to drop
            jobs->dispose();
        }
        // A ticket stored while the switch was on, restored with it off:
        // dropped unprinted, said in the log. The receipt prints.
        AutoPrintKotSettings::setEnabled(true);
        PrintJob left;
        left.orderId = 3;
        left.orderNumber = QStringLiteral("A-3");
        left.place = PrintJob::placeFor(server->url(), session.branchId);
        posWait(PendingPrintJobStore::upsert(left.toPending(QStringLiteral("pending"))));
        AutoPrintKotSettings::setEnabled(false);
        UsbPrinterStorage::save(loopbackPrinterConfig(printer->port()));
        kotCalls = 0;
        auto jobs = coordinator(fastSetup());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("skipped kot A-3 Auto-print KOT is off on this device"));
        QTRY_COMPARE(jobs->failedKeys().size(), 2); // the ticket, and the receipt kept above
        posWait(jobs->retryFailed());
        QTRY_VERIFY(!jobs->isDraining());
        QTRY_VERIFY(openRows().isEmpty());
        QCOMPARE(printed().size(), 1);
        QVERIFY(printed().first().contains("BILL"));
        QCOMPARE(kotCalls, 0);
        jobs->dispose();
    }

    // A kitchen ticket kept while the printer was away asks the server
    // before it prints: one the kitchen already has is not printed again.
    void keptTicketPrintsOnlyWhileTheKitchenNeedsIt_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<int>("orderStatus");
        QTest::addColumn<QString>("outcome");
        const auto line = [](qint64 round, const char *status) {
            return QJsonObject{{"name", "Soup"}, {"kot_round", round}, {"kitchen_status", status}};
        };
        QTest::newRow("round still pending") << QJsonObject{{"id", 9}, {"items", QJsonArray{line(1, "pending"), line(2, "ready")}}} << 200 << "printed";
        QTest::newRow("round taken by the kitchen") << QJsonObject{{"id", 9}, {"items", QJsonArray{line(1, "preparing")}}} << 200 << "dropped";
        QTest::newRow("printed at the register that took it")
            << QJsonObject{{"id", 9}, {"kot_printed", true}, {"items", QJsonArray{line(1, "pending")}}} << 200 << "dropped";
        QTest::newRow("cancelled") << QJsonObject{{"id", 9}, {"status", "cancelled"}, {"items", QJsonArray{line(1, "pending")}}} << 200 << "dropped";
        // The server cannot say: the kitchen must not lose it, it stays kept.
        QTest::newRow("order not read") << QJsonObject{} << 503 << "kept";
    }
    void keptTicketPrintsOnlyWhileTheKitchenNeedsIt()
    {
        QFETCH(QJsonObject, order);
        QFETCH(int, orderStatus);
        QFETCH(QString, outcome);
        server->setReply("GET", "/api/v1/pos/orders/A-12/kot", kotSlips("KITCHEN a12"));
        server->setReply("GET", "/api/v1/pos/orders/9", FakeReply::json(orderStatus, QJsonObject{{"order", order}}));
        UsbPrinterStorage::save(loopbackPrinterConfig(LoopbackPrinter::closedPort()));
        auto jobs = coordinator(fastSetup());
        posWait(jobs->enqueueKot(9, QStringLiteral("A-12"), QStringLiteral("online")));
        QTRY_COMPARE(jobs->failedKeys().size(), 1);
        QTRY_VERIFY(!jobs->isDraining());

        UsbPrinterStorage::save(loopbackPrinterConfig(printer->port()));
        posWait(jobs->retryFailed());
        QTRY_VERIFY(jobs->queuedKeys().isEmpty() && !jobs->isDraining());
        QCOMPARE(printed().size(), outcome == u"printed" ? 1 : 0);
        QCOMPARE(jobs->isDone(key(PrintJobKind::kot, 9, "A-12")), outcome != u"kept");
        QCOMPARE(openRows().size(), outcome == u"kept" ? 1 : 0);
        jobs->dispose();
    }

    // A cash sale's receipt that waited for the printer opens the drawer at
    // its own till only: not after its shift closed, nor at another register.
    void aKeptDrawerKickFiresAtItsOwnTillOnly_data()
    {
        QTest::addColumn<QString>("tillThen");
        QTest::addColumn<QString>("tillNow");
        QTest::addColumn<bool>("kicks");
        QTest::newRow("same shift, same register") << "t1/s5" << "t1/s5" << true;
        QTest::newRow("the shift closed") << "t1/s5" << "t1/s6" << false;
        QTest::newRow("another register") << "t1/s5" << "t2/s5" << false;
        QTest::newRow("signed out") << "t1/s5" << QString() << false;
    }
    void aKeptDrawerKickFiresAtItsOwnTillOnly()
    {
        QFETCH(QString, tillThen);
        QFETCH(QString, tillNow);
        QFETCH(bool, kicks);
        server->setReply("GET", "/api/v1/pos/orders/31/receipt", FakeReply::json(200, textPrintObject("receipt", "PAID")));
        UsbPrinterStorage::save(loopbackPrinterConfig(LoopbackPrinter::closedPort()));
        auto jobs = coordinator(fastSetup());
        QString till = tillThen;
        jobs->setTillSource([&till]() -> std::optional<QString> {
            return till.isEmpty() ? std::nullopt : std::optional<QString>(till);
        });
        posWait(jobs->enqueuePaidReceipt(31, QStringLiteral("A-31"), true));
        QTRY_COMPARE(jobs->failedKeys().size(), 1);
        QTRY_VERIFY(!jobs->isDraining());
        // Kept across a restart with its till.
        QCOMPARE(PrintJob::fromPending(openRows().first()).till, tillThen);

        till = tillNow;
        UsbPrinterStorage::save(loopbackPrinterConfig(printer->port()));
        if (!kicks)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("drawer kick of A-31 dropped: its sale was taken at " + tillThen));
        posWait(jobs->retryFailed());
        QTRY_VERIFY(jobs->failedKeys().isEmpty());
        QTRY_VERIFY(!jobs->isDraining());
        QTRY_COMPARE(printed().size(), kicks ? 2 : 1);
        QVERIFY(printed().first().contains("PAID"));
        QTest::qWait(50); // no late kick: only time passes
        QCOMPARE(printed().size(), kicks ? 2 : 1);
        if (kicks)
            QVERIFY(printed().at(1).contains(QByteArray("\x1b\x70\x00", 3)));
        jobs->dispose();
    }
};

QTEST_MAIN(TestPrintJobQueue)
#include "tst_print_job_queue.moc"
