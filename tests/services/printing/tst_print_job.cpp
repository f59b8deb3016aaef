/*
 * Checks how a print job is keyed, stored, put in order for a retry and remembered as printed. The
 * table-driven tests build a job, compare its key with a literal, then send it through toPending
 * and fromPending to show that the stored form yields the same key. The last test goes further and
 * reads rows back from a database file. It is the one test with shared state: it installs its own
 * PosDatabase as the global instance and removes it before its checks.
 */
#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include "services/offline/pos_database.h"
#include "services/printing/print_job.h"
#include "support/pos_wait.h"

namespace {

// Fields not set here keep the defaults of PrintJob, so a test sets round, paid or place itself.
// Without a place the keys have no @ part, as in kot:number:a-12.
PrintJob job(PrintJobKind kind, qint64 orderId, const QString &number, qint64 queuedAtMs)
{
    PrintJob j;
    j.kind = kind;
    j.orderId = orderId;
    j.orderNumber = number;
    // A fixed UTC instant instead of the clock, so that retry order and the stored time compare
    // exactly.
    j.queuedAt = QDateTime::fromMSecsSinceEpoch(queuedAtMs, Qt::UTC);
    return j;
}

} // namespace

class TestPrintJob : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs keys() once per row; column names and types must match its QFETCH lines.
    void keys_data()
    {
        QTest::addColumn<bool>("kot");
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<QString>("number");
        QTest::addColumn<qint64>("round");
        QTest::addColumn<QString>("key");
        QTest::newRow("number wins, trimmed and lower-cased")
            << true << qint64(981) << QStringLiteral("  A-12 ") << qint64(0) << QStringLiteral("kot:number:a-12");
        QTest::newRow("blank number falls back to the id")
            << false << qint64(981) << QStringLiteral("  ") << qint64(0) << QStringLiteral("receipt:order:981");
        QTest::newRow("kinds never share a key")
            << false << qint64(0) << QStringLiteral("A-12") << qint64(0) << QStringLiteral("receipt:number:a-12");
        // Round 1 and round 0 give one key, so a ticket queued without a round and the same ticket
        // queued as round 1 count as one job.
        QTest::newRow("the first round keeps the order's key")
            << true << qint64(981) << QStringLiteral("A-12") << qint64(1) << QStringLiteral("kot:number:a-12");
        QTest::newRow("a later round has its own key")
            << true << qint64(981) << QStringLiteral("A-12") << qint64(2) << QStringLiteral("kot:number:a-12:round:2");
        QTest::newRow("a later round without a number")
            << true << qint64(981) << QString() << qint64(3) << QStringLiteral("kot:order:981:round:3");
        QTest::newRow("a receipt has no rounds")
            << false << qint64(981) << QStringLiteral("A-12") << qint64(2) << QStringLiteral("receipt:number:a-12");
    }
    void keys()
    {
        QFETCH(bool, kot);
        QFETCH(qint64, orderId);
        QFETCH(QString, number);
        QFETCH(qint64, round);
        QFETCH(QString, key);
        PrintJob j = job(kot ? PrintJobKind::kot : PrintJobKind::receipt, orderId, number, 0);
        j.kotRound = round;
        QCOMPARE(j.key(), key);
        // A stored job comes back under the same key, its round with it.
        const PrintJob restored = PrintJob::fromPending(j.toPending(QStringLiteral("failed")));
        QCOMPARE(restored.key(), key);
        // Only a kitchen round above 1 survives storing. Round 1, and round 2 on a receipt, come
        // back as 0, which leaves the key unchanged.
        QCOMPARE(restored.kotRound, round > 1 && kot ? round : 0);
    }

    // Jobs name their order by its id on its server and branch: a number
    // used again by another order, or the same id on another server or
    // branch, is another job. Stored rows come back under the same key.
    void placedKeys_data()
    {
        QTest::addColumn<bool>("kot");
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<QString>("number");
        QTest::addColumn<qint64>("round");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("key");
        const QString place = QStringLiteral("http%3A%2F%2F127.0.0.1%3A8080/b1");
        QTest::newRow("by id, not by number") << true << qint64(981) << QStringLiteral("A-12") << qint64(0) << false
                                              << "kot:order:981@" + place;
        // The round follows the place, so the part up to it is the same for all rounds of the
        // order.
        QTest::newRow("a later round") << true << qint64(981) << QStringLiteral("A-12") << qint64(2) << false
                                       << "kot:order:981@" + place + ":round:2";
        QTest::newRow("a paid receipt") << false << qint64(981) << QString() << qint64(0) << true
                                        << "receipt:order:981@" + place + ":paid";
        QTest::newRow("no id: by number") << false << qint64(0) << QStringLiteral(" W-9 ") << qint64(0) << false
                                          << "receipt:number:w-9@" + place;
    }
    void placedKeys()
    {
        QFETCH(bool, kot);
        QFETCH(qint64, orderId);
        QFETCH(QString, number);
        QFETCH(qint64, round);
        QFETCH(bool, paid);
        QFETCH(QString, key);
        PrintJob j = job(kot ? PrintJobKind::kot : PrintJobKind::receipt, orderId, number, 0);
        j.kotRound = round;
        j.paid = paid;
        // The outer spaces, upper-case scheme and trailing slash must vanish to match the place in
        // the rows; otherwise one server written in two ways would split an order's keys.
        j.place = PrintJob::placeFor(QStringLiteral(" HTTP://127.0.0.1:8080/ "), 1);
        QCOMPARE(j.key(), key);
        const PrintJob restored = PrintJob::fromPending(j.toPending(QStringLiteral("failed")));
        QCOMPARE(restored.key(), key);
        QCOMPARE(restored.place, j.place);
        // The id and place must be found even when :round:2 or :paid follows them. A key made from
        // a number holds no id, so it yields nothing.
        if (orderId > 0)
            QCOMPARE(PrintJob::orderOfKey(key), std::make_optional(std::make_pair(orderId, j.place)));
        else
            QVERIFY(!PrintJob::orderOfKey(key));
        // The same number of another order, the same id elsewhere: other keys.
        PrintJob other = j;
        // Skipped for id 0: raising it to 1 would switch the key from number to id and prove
        // nothing about two orders sharing a number.
        if (orderId > 0) {
            other.orderId = orderId + 1;
            QVERIFY(other.key() != key);
            // Back to the original, so the next check differs by branch alone, 2 against 1.
            other = j;
        }
        other.place = PrintJob::placeFor(QStringLiteral("http://127.0.0.1:8080"), 2);
        QVERIFY(other.key() != key);
    }

    void doneKeysKeepTheNewest120OncePast160()
    {
        PrintJobDoneKeys done;
        for (int i = 0; i < 160; ++i)
            done.remember(QStringLiteral("kot:order:%1").arg(i));
        done.remember(QStringLiteral("kot:order:5")); // already known: no move, no growth
        QCOMPARE(done.size(), 160);
        QVERIFY(done.contains(QStringLiteral("kot:order:0")));

        // The 161st key passes the limit and cuts the list to 120: of 0 to 160 the 41 oldest, 0 to
        // 40, go.
        done.remember(QStringLiteral("kot:order:160"));
        QCOMPARE(done.size(), 120);
        QVERIFY(!done.contains(QStringLiteral("kot:order:40")));
        QVERIFY(done.contains(QStringLiteral("kot:order:41")));
        QVERIFY(done.contains(QStringLiteral("kot:order:160")));
        // This also proves that repeating key 5 did not move it: at the end it would have taken
        // one of the 120 places, and 42 would come first.
        QCOMPARE(done.keys().first(), QStringLiteral("kot:order:41"));
    }

    void retryOrderIsOldestFirstThenKotThenKey()
    {
        // Given out of order on purpose: 500 leads, ticket Z goes before receipt A at the shared
        // 1000, and 2000 comes last.
        const QList<PrintJob> ordered = printJobsInRetryOrder({
            job(PrintJobKind::receipt, 1, QStringLiteral("B"), 2000),
            job(PrintJobKind::receipt, 2, QStringLiteral("A"), 1000),
            job(PrintJobKind::kot, 3, QStringLiteral("Z"), 1000),
            job(PrintJobKind::kot, 4, QStringLiteral("C"), 500),
        });
        QStringList keys;
        for (const PrintJob &j : ordered)
            keys << j.key();
        QCOMPARE(keys, QStringList({"kot:number:c", "kot:number:z", "receipt:number:a", "receipt:number:b"}));
    }

    // A failed write survives a restart still marked, so it is not retried.
    void failedJobRoundTripsThroughTheStore()
    {
        // Declared before db, so the database object is destroyed before its folder is removed.
        QTemporaryDir dir;
        PosDatabase db(dir.filePath(QStringLiteral("jobs.db")));
        // The store calls take no database, so the instance must be set before the first upsert.
        PosDatabase::setInstance(&db);
        PrintJob failed = job(PrintJobKind::kot, 981, QStringLiteral("A-12"), 1'700'000'000'000);
        failed.source = QStringLiteral("online");
        failed.cashier = true;
        posWait(PendingPrintJobStore::upsert(
            failed.toPending(QStringLiteral("failed"), QStringLiteral("Printer write failed: broken pipe"))));
        // The same job under a key of its own, to get a second row beside the first.
        PendingPrintJob unknown = failed.toPending(QStringLiteral("pending"));
        unknown.jobKey = QStringLiteral("label:order:1");
        unknown.kind = QStringLiteral("label");
        posWait(PendingPrintJobStore::upsert(unknown));

        const QList<PendingPrintJob> rows = posWait(PendingPrintJobStore::loadOpen());
        // Cleared before the checks because a failing QCOMPARE returns at once, which would leave
        // the global pointer aimed at a destroyed local.
        PosDatabase::setInstance(nullptr);
        QCOMPARE(rows.size(), 2);
        // Any kind but "receipt" comes back as a kitchen ticket.
        QCOMPARE(PrintJob::fromPending(rows.at(1)).kind, PrintJobKind::kot);
        const std::optional<PrintJob> restored = PrintJob::fromPending(rows.at(0));
        QCOMPARE(restored->key(), QStringLiteral("kot:number:a-12"));
        QCOMPARE(restored->orderId, 981);
        QCOMPARE(restored->source, QStringLiteral("online"));
        QVERIFY(restored->cashier);
        QCOMPARE(restored->queuedAt, failed.queuedAt);
        // The test never sets this flag on the job, so it must come from the stored status or
        // error text.
        QVERIFY(restored->writeFailure);
        QVERIFY(!restored->skipHealthGate);
    }
};

// A core application without a GUI is enough for these tests. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestPrintJob)
#include "tst_print_job.moc"
