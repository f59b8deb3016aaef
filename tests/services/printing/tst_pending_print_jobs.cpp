/*
 * Checks that unfinished print jobs outlast a restart, that the store still works when its
 * database cannot be opened, and that a row with missing or oddly typed values still becomes a
 * job. The store is reached through static calls that use the registered PosDatabase, so a test
 * opens one first and cleanup() unregisters it. A restart is simulated by opening the same path
 * again.
 */
#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include "services/offline/pos_database.h"
#include "services/printing/pending_print_jobs.h"
#include "support/pos_wait.h"

namespace {

PendingPrintJob job(const QString &key, qint64 createdAt, const QString &status = QStringLiteral("pending"))
{
    PendingPrintJob j;
    j.jobKey = key;
    j.kind = QStringLiteral("receipt");
    j.orderId = 42;
    j.orderNumber = QStringLiteral("A-7");
    j.source = QStringLiteral("pos");
    j.cashier = true;
    j.status = status;
    j.createdAt = createdAt;
    return j;
}

} // namespace

class TestPendingPrintJobs : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Declared after dir, so the database closes before the temporary folder is removed.
    std::unique_ptr<PosDatabase> db;

    // The old database is destroyed before the new one opens, so both never hold the file at once.
    // The registered pointer is stale until setInstance(), so no store call may come between.
    void openDatabase(const QString &path)
    {
        db.reset();
        db = std::make_unique<PosDatabase>(path);
        PosDatabase::setInstance(db.get());
    }

private slots:
    void cleanup()
    {
        PosDatabase::setInstance(nullptr);
        db.reset();
    }

    void rowsSurviveARestartOldestFirst()
    {
        const QString path = dir.filePath(QStringLiteral("jobs.db"));
        QFile::remove(path);
        openDatabase(path);
        const qint64 yesterday = QDateTime::currentDateTimeUtc().addDays(-1).toMSecsSinceEpoch();
        // Jobs are stored out of time order on purpose: kot:2 at +5, then receipt:1 at 0, then
        // kot:3 at +9. Loading must sort by creation time, not by insertion.
        posWait(PendingPrintJobStore::upsert(job(QStringLiteral("kot:2"), yesterday + 5)));
        posWait(PendingPrintJobStore::upsert(job(QStringLiteral("receipt:1"), yesterday)));
        posWait(PendingPrintJobStore::upsert(job(QStringLiteral("kot:3"), yesterday + 9)));
        posWait(PendingPrintJobStore::markDone(QStringLiteral("kot:3")));

        // A later failure of the same job keeps when it was first queued.
        PendingPrintJob failed = job(QStringLiteral("receipt:1"), QDateTime::currentMSecsSinceEpoch(), QStringLiteral("failed"));
        failed.errorMessage = QStringLiteral("printer write failed: broken pipe");
        failed.paperOut = true;
        // Taken just before the write, so updatedAt can be checked against a lower bound without a
        // fixed clock.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        posWait(PendingPrintJobStore::upsert(failed));

        openDatabase(path); // restart
        const QList<PendingPrintJob> open = posWait(PendingPrintJobStore::loadOpen());
        // Four upserts made three rows, since receipt:1 was written twice, and the finished kot:3
        // is left out. A failed job still counts as open.
        QCOMPARE(open.size(), 2);
        QCOMPARE(open.at(0).jobKey, QStringLiteral("receipt:1"));
        // The second upsert carried the current time, yet the first creation time is kept;
        // otherwise the job would move behind kot:2.
        QCOMPARE(open.at(0).createdAt, yesterday);
        QVERIFY(*open.at(0).updatedAt >= before);
        QCOMPARE(open.at(0).status, QStringLiteral("failed"));
        QCOMPARE(open.at(0).errorMessage, failed.errorMessage);
        QVERIFY(open.at(0).paperOut);
        QVERIFY(open.at(0).cashier);
        QCOMPARE(open.at(1).jobKey, QStringLiteral("kot:2"));
        QCOMPARE(open.at(1).errorMessage, std::nullopt);
        QCOMPARE(open.at(1).orderNumber, QStringLiteral("A-7"));
    }

    void brokenDatabaseFallsBackToMemory()
    {
        openDatabase(dir.path()); // a folder cannot be opened as a database
        posWait(PendingPrintJobStore::upsert(job(QStringLiteral("b"), 20)));
        posWait(PendingPrintJobStore::upsert(job(QStringLiteral("a"), 10)));
        posWait(PendingPrintJobStore::markDone(QStringLiteral("b")));
        const QList<PendingPrintJob> open = posWait(PendingPrintJobStore::loadOpen());
        // Both upserts and the markDone must have taken effect in memory, which leaves only "a".
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().jobKey, QStringLiteral("a"));
    }

    void fromRowIsLenient()
    {
        // An empty row yields defaults instead of an error: a pending "kot" job with order id 0
        // and no creation time.
        const PendingPrintJob empty = PendingPrintJob::fromRow({});
        QCOMPARE(empty.jobKey, QString());
        QCOMPARE(empty.kind, QStringLiteral("kot"));
        QCOMPARE(empty.status, QStringLiteral("pending"));
        QCOMPARE(empty.orderId, 0);
        QCOMPARE(empty.createdAt, std::nullopt);
        QVERIFY(!empty.cashier);

        // Whole numbers may arrive as doubles and flags as either bool or integer; 12.0 must read
        // as 12 and paper_out 1 as true.
        const PendingPrintJob odd = PendingPrintJob::fromRow(
            {{"order_id", 12.0}, {"cashier", true}, {"paper_out", 1}, {"created_at", 1700.0}, {"source", "kiosk"}});
        QCOMPARE(odd.orderId, 12);
        QVERIFY(odd.cashier);
        QVERIFY(odd.paperOut);
        QCOMPARE(odd.createdAt, 1700);
        QCOMPARE(odd.source, QStringLiteral("kiosk"));
        QCOMPARE(PendingPrintJob::fromRow(odd.toRow()).createdAt, 1700);
    }
};

QTEST_GUILESS_MAIN(TestPendingPrintJobs)
#include "tst_pending_print_jobs.moc"
