/*
 * Writes rows into a new database file for each test, then checks what a QueuedPrintJobCoordinator
 * makes of them. The path runs from insert() through PosDatabase::instance() into the table, is
 * read back when the coordinator is attached, and comes out as failed signals, failed keys and,
 * after a retry, names passed to the scripted queue's callback. That callback feeds the printed
 * and slips members that the tests compare. The order matters: init() must have installed the
 * database before insert() runs, and rows and signal spies must be in place before attach, because
 * attaching starts the restore.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "services/offline/pos_database.h"
#include "services/offline/sqlite_database.h"
#include "services/printing/queued_print_job_coordinator.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/scripted_print_queue.h"

using namespace std::chrono_literals;

namespace {

// The value lists in the tests are positional, so their order must follow this one; reordering the
// columns here silently shifts every literal that uses them.
const QString allColumns = QStringLiteral(
    "job_key, kind, order_id, order_number, source, cashier, status, error_message, paper_out, created_at, updated_at");

} // namespace

// Rows left in pending_print_jobs by an earlier run, written by hand into a
// real database file, read back at start and turned into failed jobs.
class TestPrintJobRestore : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the database object is gone by the time the
    // directory is removed.
    std::unique_ptr<PosDatabase> db;
    // Counts slips only, while the list below also records "drawer" entries.
    int printed = 0;
    QStringList slips; // what printed, in order

    // Both arguments are pasted into the statement as SQL text, which lets a test store a word in
    // a number column or leave a column out. Returns once the write has finished, so a coordinator
    // attached afterwards finds the row.
    void insert(const QString &columns, const QString &values)
    {
        const QString sql = QStringLiteral("INSERT INTO pending_print_jobs (%1) VALUES (%2)").arg(columns, values);
        auto write = [sql](SqliteDatabase &d) { d.executeScript(sql); };
        posWait(PosDatabase::instance().run(write));
    }

    std::unique_ptr<QueuedPrintJobCoordinator> coordinator()
    {
        return std::make_unique<QueuedPrintJobCoordinator>(
            // Slips only: a restored cash receipt also kicks the drawer after it.
            scriptedPrintQueue(
                [this](const QString &what) {
                    // The comparison adds 1 for a slip and 0 for the drawer kick, so a restored
                    // cash receipt still counts as one print.
                    printed += what != u"drawer";
                    slips << what;
                },
                20ms));
    }

    // For tests in which a retry may go ahead; the sign-in test attaches by hand with a session it
    // controls.
    static void attach(QueuedPrintJobCoordinator &jobs) { attachSignedIn(jobs, nullptr); }

private slots:
    // Runs before each test function and each data row, all on one test object, so everything a
    // row could leave behind is renewed here.
    void init()
    {
        QVERIFY(preferences.renew());
        db.reset();
        // The directory outlives single rows, so the file name must differ for each. The row
        // "failed write, any case" gives restore-oneRowComesBack-failed_write,_any_case.db; a test
        // without data rows has an empty last part.
        db = std::make_unique<PosDatabase>(
            dir.filePath(QStringLiteral("restore-%1-%2.db")
                             .arg(QString::fromLatin1(QTest::currentTestFunction()),
                                  QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'))));
        PosDatabase::setInstance(db.get());
        printed = 0;
        slips.clear();
    }

    void cleanup()
    {
        // The global pointer is cleared before the object goes, so instance() cannot hand out a
        // destroyed database.
        PosDatabase::setInstance(nullptr);
        db.reset();
    }

    // Each row states two results: what loadOpen() returns, and what the coordinator then does
    // with it. The column list is data as well, so one row can rely on the table's defaults.
    void oneRowComesBack_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("values");
        // What the store reads: kind, order id, cashier, paper out.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("orderId");
        QTest::addColumn<bool>("cashier");
        // What the restore makes of it: the failed job's key ("" = not restored),
        // the failure shown to the staff ("" = none) with its paper-out flag,
        // and whether a retry puts it back in the queue.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("paperOut");
        QTest::addColumn<bool>("retried");

        const QString all = allColumns;
        QTest::newRow("pending ticket, never printed")
            << all << "'kot:number:a-1', 'kot', 7, 'A-1', 'online', 0, 'pending', NULL, 0, 1000, 1000"
            << "kot" << 7 << false << "kot:number:a-1" << "KOT printing failed" << false << true;
        // This message keeps the job among the failed ones and retries it, but nothing is raised
        // to the staff.
        QTest::newRow("ticket not ready yet")
            << all << "'kot:number:a-2', 'kot', 0, 'A-2', '', 0, 'failed', 'No KOT slips to print.', 0, 1, 1"
            << "kot" << 0 << false << "kot:number:a-2" << "" << false << true;
        QTest::newRow("paper out flag, message without paper")
            << all << "'kot:number:a-3', 'kot', 0, 'A-3', '', 0, 'failed', 'Printer not responding', 1, 1, 1"
            << "kot" << 0 << false << "kot:number:a-3" << "Printer not responding" << true << true;
        QTest::newRow("paper out stored as true")
            << all << "'kot:number:a-4', 'kot', 0, 'A-4', '', 0, 'failed', 'Printer not responding', 'true', 1, 1"
            << "kot" << 0 << false << "kot:number:a-4" << "Printer not responding" << true << true;
        // The stored flag is 0 here, yet the job counts as paper out: either the flag or the
        // message is enough.
        QTest::newRow("paper out read from the message")
            << all << "'kot:number:a-5', 'kot', 0, 'A-5', '', 0, 'failed', 'media-empty', 0, 1, 1"
            << "kot" << 0 << false << "kot:number:a-5" << "media-empty" << true << true;
        // The order id 12.9 is cut to 12, not rounded. The receipt is kept and retried, but its
        // failure is not signalled.
        QTest::newRow("receipt never shown")
            << all << "'receipt:order:12', 'receipt', 12.9, '', 'pos', 1, 'failed', 'Printer offline', 0, 1, 1"
            << "receipt" << 12 << true << "receipt:order:12" << "" << false << true;
        QTest::newRow("paid receipt keeps its own key")
            << all << "'receipt:number:a-11:paid', 'receipt', 11, 'A-11', 'pos', 0, 'failed', 'Printer offline', 0, 1, 1"
            << "receipt" << 11 << false << "receipt:number:a-11:paid" << "" << false << true;
        // Kinds are compared by exact case, so "Receipt" is handled as a ticket, and the stored
        // key 'x' gives way to one built from the lowercased order number.
        QTest::newRow("kind Receipt is a ticket")
            << all << "'x', 'Receipt', 0, 'A-6', '', 'true', 'failed', 'Printer offline', 0, 1, 1"
            << "Receipt" << 0 << true << "kot:number:a-6" << "Printer offline" << false << true;
        // A failed write is the restored case that a retry leaves alone: nothing prints and the
        // key stays in the failed list.
        QTest::newRow("failed write, any case")
            << all << "'kot:number:a-7', 'kot', 0, 'A-7', '', 'false', 'failed', 'PRINTER WRITE FAILED: pipe', 0, 1, 1"
            << "kot" << 0 << false << "kot:number:a-7" << "PRINTER WRITE FAILED: pipe" << false << false;
        // An earlier run kept a print queue's refusal in these words; nothing had printed.
        QTest::newRow("refused by the print queue, earlier wording")
            << all
            << "'kot:number:a-11', 'kot', 0, 'A-11', '', 0, 'failed', "
               "'printer write failed: queue \"K\": The printer or class is not accepting jobs.', 0, 1, 1"
            << "kot" << 0 << false << "kot:number:a-11"
            << "printer write failed: queue \"K\": The printer or class is not accepting jobs." << false << true;
        // With no status given, the table's default must still count as open, and the missing
        // message becomes the general ticket text.
        QTest::newRow("defaults of missing columns")
            << "job_key, kind, order_number, created_at, updated_at" << "'k', 'kot', 'A-8', 1, 1"
            << "kot" << 0 << false << "kot:number:a-8" << "KOT printing failed" << false << true;
        // Unreadable words fall back to 0 or false instead of losing the row: 'twelve' gives order
        // 0, and 'yes' is not true, although 'true' is.
        QTest::newRow("words in number columns")
            << all << "'kot:number:a-10', 'kot', 'twelve', 'A-10', NULL, 'yes', 'failed', NULL, 'no', 'soon', 1"
            << "kot" << 0 << false << "kot:number:a-10" << "KOT printing failed" << false << true;
        QTest::newRow("a row of another status stays")
            << all << "'kot:number:a-9', 'kot', 0, 'A-9', '', 0, 'printed', NULL, 0, 1, 1"
            << "" << 0 << false << "" << "" << false << false;
    }
    void oneRowComesBack()
    {
        QFETCH(QString, columns);
        QFETCH(QString, values);
        QFETCH(QString, kind);
        QFETCH(int, orderId);
        QFETCH(bool, cashier);
        QFETCH(QString, key);
        QFETCH(QString, failure);
        QFETCH(bool, paperOut);
        QFETCH(bool, retried);
        insert(columns, values);

        // Reading does not use the rows up: the coordinator below restores the same row from the
        // table.
        const QList<PendingPrintJob> rows = posWait(PendingPrintJobStore::loadOpen());
        QCOMPARE(rows.size(), key.isEmpty() ? 0 : 1);
        if (!rows.isEmpty()) {
            QCOMPARE(rows.first().kind, kind);
            QCOMPARE(rows.first().orderId, orderId);
            QCOMPARE(rows.first().cashier, cashier);
        }

        auto jobs = coordinator();
        QSignalSpy offered(jobs.get(), &PrintJobCoordinator::failed);
        QSignalSpy changed(jobs.get(), &PrintJobCoordinator::changed);
        attach(*jobs);
        if (key.isEmpty())
            QTest::qWait(50); // nothing may be offered: only time passes
        // A comparison with 0 passes at once, which is why the empty case waits first.
        QTRY_COMPARE(changed.size(), key.isEmpty() ? 0 : 1);
        QCOMPARE(jobs->failedKeys(), key.isEmpty() ? QStringList() : QStringList{key});
        QCOMPARE(jobs->isHealthWatchRunning(), !key.isEmpty());
        QCOMPARE(offered.size(), failure.isEmpty() ? 0 : 1);
        QCOMPARE(jobs->pendingKotFailures().size(), offered.size());
        if (!failure.isEmpty()) {
            const PrintJobFailure shown = offered.first().first().value<PrintJobFailure>();
            QCOMPARE(shown.errorText(), failure);
            QCOMPARE(shown.paperOut, paperOut);
            QCOMPARE(shown.jobKey, key);
            QCOMPARE(shown.kind, PrintJobKind::kot);
        }

        posWait(jobs->retryFailed());
        QTRY_COMPARE(printed, retried ? 1 : 0);
        // Covers three outcomes: a printed job leaves the list, a refused retry stays, and a row
        // that was never restored is absent.
        QCOMPARE(jobs->failedKeys().contains(key), !retried && !key.isEmpty());
        jobs->dispose();
    }

    // Oldest first, once per coordinator; a job this run already queued is
    // not taken from the table again, and prints after the kept ones.
    void restoreRunsOnceInRowOrder()
    {
        // Inserted as 2000, 1000, 3000, so the expected order B-1, B-2 has to come from created_at
        // and not from insertion.
        insert(allColumns, "'kot:number:b-2', 'kot', 0, 'B-2', '', 0, 'failed', 'Printer offline', 0, 2000, 1");
        insert(allColumns, "'kot:number:b-1', 'kot', 0, 'B-1', '', 0, 'pending', NULL, 0, 1000, 1");
        insert(allColumns, "'kot:number:b-3', 'kot', 0, 'B-3', '', 0, 'failed', 'Cover open', 0, 3000, 1");

        auto jobs = coordinator();
        QSignalSpy offered(jobs.get(), &PrintJobCoordinator::failed);
        attach(*jobs);
        // Queued by this run while the table is read: B-3 is printed, not restored.
        QCoro::Task<void> queued = jobs->enqueueKot(0, QStringLiteral("B-3"), QStringLiteral("online"));
        posWait(std::move(queued));
        // Two signals and not three: B-3 was queued before the table had been read, so its old
        // 'Cover open' failure is not raised.
        QTRY_COMPARE(offered.size(), 2);
        QStringList order;
        for (const QList<QVariant> &signal : std::as_const(offered))
            order << signal.first().value<PrintJobFailure>().orderNumber;
        QCOMPARE(order, (QStringList{"B-1", "B-2"}));
        QTRY_COMPARE(slips, (QStringList{"B-1", "B-2", "B-3"}));
        QVERIFY(jobs->pendingKotFailures().isEmpty());

        // Both ways of starting a restore are tried again; neither may raise a failure or print a
        // fourth slip.
        posWait(jobs->restore());
        attach(*jobs);
        QTest::qWait(30); // nothing is restored again: only time passes
        QCOMPARE(offered.size(), 2);
        QCOMPARE(printed, 3);
        QVERIFY(jobs->failedKeys().isEmpty());
        jobs->dispose();
    }

    // Restored at the sign-in screen: the printer is fine, but nothing is
    // tried (and no failure raised) until someone signs in.
    void restoredJobsWaitForASignIn()
    {
        insert(allColumns, "'kot:number:c-1', 'kot', 0, 'C-1', '', 0, 'failed', 'Printer offline', 0, 1, 1");
        auto jobs = coordinator();
        // Captured by reference below, so filling it later signs someone in without attaching
        // again.
        std::optional<PosSession> session;
        jobs->attach(nullptr, [] { return std::optional<QString>(LoopbackPrinter::closedServerUrl()); },
                     [&session] { return session; });
        QTRY_COMPARE(jobs->failedKeys().size(), 1);
        // Created once the restore has settled, so it counts only failures raised by the health
        // report and the retry.
        QSignalSpy offered(jobs.get(), &PrintJobCoordinator::failed);
        PrinterHealth ready;
        ready.state = PrinterHealthState::ready;
        jobs->onHealthChanged(ready);
        posWait(jobs->retryFailed());
        QTest::qWait(30); // nothing may print: only time passes
        QCOMPARE(printed, 0);
        QCOMPARE(offered.size(), 0);
        QCOMPARE(jobs->failedKeys(), QStringList{"kot:number:c-1"});

        // A default-constructed session is enough: the coordinator looks for a session being
        // present, and the same retry now prints.
        session = PosSession();
        posWait(jobs->retryFailed());
        QTRY_COMPARE(printed, 1);
        QTRY_VERIFY(jobs->failedKeys().isEmpty());
        jobs->dispose();
    }
};

QTEST_GUILESS_MAIN(TestPrintJobRestore)
#include "tst_print_job_restore.moc"
