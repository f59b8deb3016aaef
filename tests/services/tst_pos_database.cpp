/*
 * Tests PosDatabase, and the BootstrapCache that works through it, against real SQLite files in a
 * temporary folder. A test hands a job to PosDatabase, which runs it with a SqliteDatabase
 * connection and resumes the awaiting coroutine with the result or the exception. The raw helpers
 * open a connection of their own instead, to plant a file of a chosen schema version before
 * PosDatabase opens it or to inspect it afterwards. BootstrapCache calls name no database, so the
 * current object has to be registered with setInstance before they are used.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "models/bootstrap.h"
#include "services/offline/bootstrap_cache.h"
#include "services/offline/pos_database.h"
#include "services/offline/sqlite_database.h"
#include "utils/pos_errors.h"

namespace {

// QCoro::waitFor does not come back from a task that throws: catch inside.
QCoro::Task<QString> openError(PosDatabase *db)
{
    // An empty string stands for success; other text is what errorText made of the exception.
    try {
        co_await db->ensureOpen();
        co_return QString();
    } catch (const std::exception &error) {
        co_return PosDatabase::errorText(error);
    }
}

// Jobs are named before they are handed over (see PosDatabase::run).
QString scalar(PosDatabase *db, const QString &sql)
{
    auto job = [sql](SqliteDatabase &c) { return c.pragmaValue(sql); };
    return QCoro::waitFor(db->run(job));
}

// Blocks until the statements are done, so the next line of a test can rely on their effect.
void script(PosDatabase *db, const QString &sql)
{
    auto job = [sql](SqliteDatabase &c) { c.executeScript(sql); };
    QCoro::waitFor(db->run(job));
}

// Returns only the permission bits, so a regular file with st_mode 0100600 gives 0600. If stat
// fails the result is -1, which equals no mode, so a missing file fails the comparison.
int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// Writes over a connection of its own, so the file gets exactly this schema and version without
// passing through PosDatabase and its upgrade. Tests that plant a file at path() drop db first.
void rawScript(const QString &path, const QString &sql)
{
    SqliteDatabase db;
    db.open(path);
    db.executeScript(sql);
}

// Reads one value over a separate connection. The tests call it after db.reset(), so it sees what
// reached the file and not the state of a live PosDatabase.
QString rawValue(const QString &path, const QString &sql)
{
    SqliteDatabase db;
    db.open(path);
    return db.pragmaValue(sql);
}

// Tables with their columns, and indexes with their columns: what the stores rely on.
QStringList schemaOf(const QString &path)
{
    SqliteDatabase db;
    db.open(path);
    QStringList out;
    // Sorting by type and name gives equal lists for equal objects, whatever order they were
    // created in. Automatic indexes, which SQLite names sqlite_autoindex_..., are left out here
    // and come back below as unique(...) parts.
    SqliteStatement objects = db.query(QStringLiteral(
        "SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"));
    while (objects.step()) {
        const QString type = objects.columnText(0);
        const QString name = objects.columnText(1);
        QStringList parts;
        if (type == QLatin1String("table")) {
            SqliteStatement columns = db.query(
                QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"), name);
            while (columns.step()) {
                // The status column of pending_orders, for example, becomes: status TEXT nn1
                // d='pending' pk0. Columns are listed in table order, so the same column in
                // another position also counts as a difference.
                parts << QStringLiteral("%1 %2 nn%3 d=%4 pk%5")
                             .arg(columns.columnText(0), columns.columnText(1), columns.columnText(2),
                                  columns.columnText(3), columns.columnText(4));
            }
            // Joins the columns of one unique index into one entry, so UNIQUE on local_uuid shows
            // as unique(local_uuid). An INTEGER PRIMARY KEY has no index of its own and is visible
            // only through its pk1.
            SqliteStatement unique = db.query(
                QStringLiteral("SELECT group_concat(ii.name) FROM pragma_index_list(?) il, "
                               "pragma_index_info(il.name) ii WHERE il.\"unique\" = 1 GROUP BY il.name"),
                name);
            while (unique.step())
                parts << QStringLiteral("unique(%1)").arg(unique.columnText(0));
        } else {
            SqliteStatement columns = db.query(QStringLiteral("SELECT name FROM pragma_index_info(?)"), name);
            while (columns.step())
                parts << columns.columnText(0);
            // The table name goes first, as in "index idx_pending_orders_status: pending_orders,
            // status", so an index on the wrong table is noticed even when its columns have the
            // same names.
            parts.prepend(objects.columnText(2));
        }
        out << type + QLatin1Char(' ') + name + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    }
    return out;
}

// The schemas are cumulative: the later strings only add to this one. The seeded rows are there to
// show that an upgrade keeps existing data, since a table that was dropped and created again would
// come out empty.
const QString version1Schema = QStringLiteral(R"(
CREATE TABLE bootstrap_cache (id INTEGER PRIMARY KEY, branch_id INTEGER NOT NULL UNIQUE,
  data TEXT NOT NULL, menu_revision TEXT, bootstrap_revision TEXT, cached_at INTEGER NOT NULL);
CREATE TABLE receipt_settings_cache (id INTEGER PRIMARY KEY, branch_id INTEGER NOT NULL UNIQUE,
  data TEXT NOT NULL, cached_at INTEGER NOT NULL);
CREATE TABLE pending_orders (id INTEGER PRIMARY KEY, local_uuid TEXT NOT NULL UNIQUE,
  branch_id INTEGER NOT NULL, order_data TEXT NOT NULL, local_order_number TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending', retry_count INTEGER NOT NULL DEFAULT 0,
  server_order_id INTEGER, server_order_number TEXT, error_message TEXT,
  created_at INTEGER NOT NULL, synced_at INTEGER, printed_at INTEGER);
CREATE TABLE print_queue (id INTEGER PRIMARY KEY, local_order_uuid TEXT NOT NULL,
  print_type TEXT NOT NULL, print_data TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'pending',
  retry_count INTEGER NOT NULL DEFAULT 0, error_message TEXT, created_at INTEGER NOT NULL,
  printed_at INTEGER);
CREATE INDEX idx_pending_orders_status ON pending_orders(status);
CREATE INDEX idx_pending_orders_branch ON pending_orders(branch_id);
CREATE INDEX idx_print_queue_status ON print_queue(status);
INSERT INTO pending_orders (local_uuid, branch_id, order_data, local_order_number, created_at)
  VALUES ('kept-sale', 3, '{}', 'L1-1', 1);
INSERT INTO receipt_settings_cache (branch_id, data, cached_at) VALUES (3, '{}', 1);
)");

const QString version2Additions = QStringLiteral(R"(
CREATE TABLE local_held_orders (id INTEGER PRIMARY KEY, local_uuid TEXT NOT NULL UNIQUE,
  branch_id INTEGER NOT NULL, payload TEXT NOT NULL, local_order_number TEXT NOT NULL,
  created_at INTEGER NOT NULL, updated_at INTEGER);
CREATE INDEX idx_local_held_orders_branch ON local_held_orders(branch_id);
INSERT INTO local_held_orders (local_uuid, branch_id, payload, local_order_number, created_at)
  VALUES ('kept-ticket', 3, '{}', 'H1-1', 1);
)");

const QString version3Additions = QStringLiteral(R"(
CREATE TABLE pending_print_jobs (id INTEGER PRIMARY KEY, job_key TEXT NOT NULL UNIQUE,
  kind TEXT NOT NULL, order_id INTEGER NOT NULL DEFAULT 0, order_number TEXT NOT NULL,
  source TEXT, cashier INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL DEFAULT 'pending',
  error_message TEXT, paper_out INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL);
CREATE INDEX idx_pending_print_jobs_status ON pending_print_jobs(status);
INSERT INTO pending_print_jobs (job_key, kind, order_number, created_at, updated_at)
  VALUES ('kept-job', 'kot', '17', 1, 1);
)");

const QString version4Additions = QStringLiteral(R"(
CREATE TABLE offline_token_counters (scope TEXT PRIMARY KEY, last_token INTEGER NOT NULL);
)");

QString fixtureScript(int version)
{
    QString sql = version1Schema;
    if (version >= 2)
        sql += version2Additions;
    if (version >= 3)
        sql += version3Additions;
    if (version >= 4)
        sql += version4Additions;
    return sql + QStringLiteral("PRAGMA user_version = %1;").arg(version);
}

} // namespace

// QtTest runs the private slots in declaration order, with init before each test and before each
// row that a _data slot supplies. The tests share only dir and db, and init replaces both.
class TestPosDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newFileIsCreatedAtVersionFourPrivately();
    void olderFilesGainExactlyWhatIsMissing_data();
    void olderFilesGainExactlyWhatIsMissing();
    void newerFileIsOpenedAsItIsOrRefused_data();
    void newerFileIsOpenedAsItIsOrRefused();
    void failedOpenIsRetriedOnTheNextCall();
    void jobsRunInOrderAndHandBackResultsAndErrors();
    void transactionRollsBackWhenTheJobThrows();
    void shutdownFinishesQueuedJobsAndAwaitersStillResume();
    void awaitingOwnerDestroyedMeanwhileDropsTheResult();
    void bootstrapCacheKeepsOneRowPerBranch();
    void bootstrapCacheLoadGivesNothingForMissingOrBrokenData();
    void bootstrapCacheWritesTextAndReadsBlobRows();
    void bootstrapCacheReadsRecordsFromTheRow();

private:
    // Declared before db and therefore destroyed after it: the database object is gone before the
    // temporary folder is deleted.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<PosDatabase> db;

    QString path() const { return dir->filePath(QStringLiteral("data/databases/pos.db")); }
    void restart()
    {
        // The old object has to end before a new one takes over the same file; a plain assignment
        // would build the new one first.
        db.reset();
        db = std::make_unique<PosDatabase>(path());
        PosDatabase::setInstance(db.get());
    }
};

void TestPosDatabase::init()
{
    // Dropped before dir is replaced, because replacing dir deletes the folder that holds the
    // previous test's file.
    db.reset();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // SQLite creates a missing file but not a missing folder, and rawScript may write to path()
    // before PosDatabase has opened anything.
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    db = std::make_unique<PosDatabase>(path());
    PosDatabase::setInstance(db.get());
}

void TestPosDatabase::newFileIsCreatedAtVersionFourPrivately()
{
    // A folder that does not exist yet is made owner-only.
    const QString fresh = dir->filePath(QStringLiteral("app/databases/brevano_pos.db"));
    // The test reaches the new object only through db, so it does not register it with
    // setInstance.
    db = std::make_unique<PosDatabase>(fresh);
    QCOMPARE(QCoro::waitFor(openError(db.get())), QString());

    // All four values are read in one job, on the connection that PosDatabase set up. synchronous
    // and foreign_keys belong to a connection and not to the file, so a raw connection could not
    // show them.
    auto readPragmas = [](SqliteDatabase &c) {
        return QStringList{c.pragmaValue(QStringLiteral("PRAGMA journal_mode")),
                           c.pragmaValue(QStringLiteral("PRAGMA synchronous")),
                           c.pragmaValue(QStringLiteral("PRAGMA foreign_keys")),
                           c.pragmaValue(QStringLiteral("PRAGMA user_version"))};
    };
    QCOMPARE(QCoro::waitFor(db->run(readPragmas)), (QStringList{"wal", "2", "1", "4"})); // synchronous 2 = FULL

    // Gives the write-ahead log something to hold while its mode is checked. The checks come
    // before db.reset(), since SQLite normally deletes the -wal file when the last connection
    // closes.
    script(db.get(), QStringLiteral("INSERT INTO offline_token_counters (scope, last_token) VALUES ('s', 1)"));
    QCOMPARE(modeOf(fresh), 0600);
    QCOMPARE(modeOf(fresh + QStringLiteral("-wal")), 0600);
    QCOMPARE(modeOf(QFileInfo(fresh).absolutePath()), 0700);

    db.reset();
    const QStringList schema = schemaOf(fresh);
    QStringList names;
    // Keeps the text before the first colon, so the long entry for print_queue shrinks to "table
    // print_queue".
    for (const QString &entry : schema)
        names << entry.section(QLatin1Char(':'), 0, 0);
    QCOMPARE(names, (QStringList{"index idx_local_held_orders_branch", "index idx_pending_orders_branch",
                                 "index idx_pending_orders_status", "index idx_pending_print_jobs_status",
                                 "index idx_print_queue_status", "table bootstrap_cache",
                                 "table local_held_orders", "table offline_token_counters",
                                 "table pending_orders", "table pending_print_jobs", "table print_queue",
                                 "table receipt_settings_cache"}));
    // The fixture of the tests below is written independently; a fresh file must match it.
    const QString reference = dir->filePath(QStringLiteral("reference.db"));
    rawScript(reference, fixtureScript(4));
    QCOMPARE(schema, schemaOf(reference));
}

void TestPosDatabase::olderFilesGainExactlyWhatIsMissing_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("v1") << 1;
    QTest::newRow("v2") << 2;
    QTest::newRow("v3") << 3;
}

void TestPosDatabase::olderFilesGainExactlyWhatIsMissing()
{
    QFETCH(int, version);
    // rawScript needs the file to itself. The restart then supplies a fresh object, whose first
    // open meets the old version number.
    db.reset();
    rawScript(path(), fixtureScript(version));
    restart();
    QCOMPARE(QCoro::waitFor(openError(db.get())), QString());
    db.reset();

    const QString reference = dir->filePath(QStringLiteral("reference.db"));
    rawScript(reference, fixtureScript(4));
    // The reference is built directly at version 4, so the upgraded file has to match it column by
    // column and index by index. Seeded rows play no part, as schemaOf reads only the structure.
    QCOMPARE(schemaOf(path()), schemaOf(reference));
    QCOMPARE(rawValue(path(), QStringLiteral("PRAGMA user_version")), QStringLiteral("4"));
    // Rows of the tables that were there survive; nothing was recreated.
    QCOMPARE(rawValue(path(), QStringLiteral("SELECT local_uuid FROM pending_orders")), QStringLiteral("kept-sale"));
    QCOMPARE(rawValue(path(), QStringLiteral("SELECT count(*) FROM receipt_settings_cache")), QStringLiteral("1"));
    // From version 1 this table is newly made and must be empty; from 2 or 3 it was already there
    // and its seeded row has to survive. The print jobs below follow the same rule from version 3
    // on.
    QCOMPARE(rawValue(path(), QStringLiteral("SELECT count(*) FROM local_held_orders")),
             version >= 2 ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(rawValue(path(), QStringLiteral("SELECT count(*) FROM pending_print_jobs")),
             version >= 3 ? QStringLiteral("1") : QStringLiteral("0"));

    // A second open of the upgraded file changes nothing.
    restart();
    QCOMPARE(QCoro::waitFor(openError(db.get())), QString());
}

void TestPosDatabase::newerFileIsOpenedAsItIsOrRefused_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("compatible");
    // The added column may be null, so an INSERT that does not name it still succeeds.
    QTest::newRow("extra table and column") << QStringLiteral(
        "CREATE TABLE future_things (id INTEGER PRIMARY KEY);"
        "ALTER TABLE bootstrap_cache ADD COLUMN etag TEXT;") << true;
    QTest::newRow("token table gone") << QStringLiteral("DROP TABLE offline_token_counters;") << false;
    // The table keeps its name here, so a look at table names alone would not find the difference.
    QTest::newRow("column renamed") << QStringLiteral(
        "ALTER TABLE local_held_orders RENAME COLUMN payload TO body;") << false;
}

void TestPosDatabase::newerFileIsOpenedAsItIsOrRefused()
{
    QFETCH(QString, extra);
    QFETCH(bool, compatible);
    db.reset();
    rawScript(path(), fixtureScript(4) + extra + QStringLiteral("PRAGMA user_version = 6;"));
    const QStringList before = schemaOf(path());
    restart();

    const QString error = QCoro::waitFor(openError(db.get()));
    if (compatible) {
        QCOMPARE(error, QString());
        // Opening alone would not show that the file is usable, so a row is written and read back
        // at version 6.
        QCoro::waitFor(BootstrapCache::save(3, QJsonObject{{"k", 1}}, std::nullopt, QStringLiteral("b1")));
        const auto cached = QCoro::waitFor(BootstrapCache::load(3));
        QVERIFY(cached);
        QCOMPARE(cached->data, (QJsonObject{{"k", 1}}));
    } else {
        // openError hands over text only, so the refusal is recognised by the word "newer" in it.
        QVERIFY2(error.contains(QLatin1String("newer")), qPrintable(error));
    }
    db.reset();
    // Never forced down to 4, never reshaped.
    QCOMPARE(rawValue(path(), QStringLiteral("PRAGMA user_version")), QStringLiteral("6"));
    QCOMPARE(schemaOf(path()), before);
}

void TestPosDatabase::failedOpenIsRetriedOnTheNextCall()
{
    // The folder cannot be made while a plain file stands where it belongs.
    const QString blocker = dir->filePath(QStringLiteral("blocked"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    db = std::make_unique<PosDatabase>(blocker + QStringLiteral("/databases/pos.db"));
    PosDatabase::setInstance(db.get());

    QVERIFY(!QCoro::waitFor(openError(db.get())).isEmpty());
    // The warning has to be announced before the call that logs it, and QtTest fails the test if
    // it never comes. The load turns the failed open into an empty result and does not throw.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^BootstrapCache load failed: ")));
    QVERIFY(!QCoro::waitFor(BootstrapCache::load(1)));

    QVERIFY(QFile::remove(blocker));
    // This is still the same PosDatabase object. With the blocker gone the save has to lead to a
    // new open, so a failed attempt must not be remembered as final.
    QCoro::waitFor(BootstrapCache::save(1, QJsonObject{{"menu", "x"}}, QStringLiteral("m1"), std::nullopt));
    const auto cached = QCoro::waitFor(BootstrapCache::load(1));
    QVERIFY(cached);
    QCOMPARE(cached->menuRevision, std::optional<QString>(QStringLiteral("m1")));

    // A file that is not a database is refused and left as it was.
    const QString junk = dir->filePath(QStringLiteral("junk.db"));
    QFile junkFile(junk);
    QVERIFY(junkFile.open(QIODevice::WriteOnly));
    junkFile.write(QByteArray(4096, 'x'));
    junkFile.close();
    db = std::make_unique<PosDatabase>(junk);
    QVERIFY(!QCoro::waitFor(openError(db.get())).isEmpty());
    // The object is dropped first, so the bytes are compared after everything it might do to the
    // file, closing included.
    db.reset();
    QFile check(junk);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray(4096, 'x'));
}

void TestPosDatabase::jobsRunInOrderAndHandBackResultsAndErrors()
{
    script(db.get(), QStringLiteral("CREATE TABLE seen (n INTEGER)"));

    // Started back to back, not awaited in between: they still run in submission order.
    QList<int> finished;
    std::vector<QCoro::Task<void>> tasks;
    // Captures nothing and takes its inputs as parameters, because a coroutine keeps parameters in
    // its own frame while captures stay behind in the lambda object.
    auto runOne = [](PosDatabase *database, int n, QList<int> *out) -> QCoro::Task<void> {
        auto job = [n](SqliteDatabase &c) {
            c.execute(QStringLiteral("INSERT INTO seen (n) VALUES (?)"), n);
            return c.lastInsertRowId();
        };
        // Row ids start at 1 in the empty table, so the job for n has to get n + 1: 0 gives 1 and
        // 49 gives 50. A job that ran out of turn would get another id and put -1 in the list.
        const qint64 seen = co_await database->run(job);
        out->append(seen == n + 1 ? n : -1);
    };
    // A QCoro task starts as soon as it is called, so this loop has submitted all 50 jobs before
    // the next one waits for the first.
    for (int n = 0; n < 50; ++n)
        tasks.push_back(runOne(db.get(), n, &finished));
    for (auto &task : tasks)
        QCoro::waitFor(task);
    QList<int> expected;
    for (int n = 0; n < 50; ++n)
        expected << n;
    QCOMPARE(finished, expected);

    auto failing = [](PosDatabase *database) -> QCoro::Task<QString> {
        try {
            // The int has to be spelled out, since a body that only throws would be deduced as
            // void. The exception must reach the co_await with its type and message intact.
            auto job = [](SqliteDatabase &) -> int { throw PosStateError(QStringLiteral("boom")); };
            co_await database->run(job);
            co_return QStringLiteral("no error");
        } catch (const PosStateError &error) {
            co_return error.message();
        }
    };
    QCOMPARE(QCoro::waitFor(failing(db.get())), QStringLiteral("boom"));

    // SQL errors arrive as SqliteError; the connection stays usable.
    auto badSql = [](PosDatabase *database) -> QCoro::Task<bool> {
        try {
            auto job = [](SqliteDatabase &c) { c.execute(QStringLiteral("SELECT * FROM nowhere")); };
            co_await database->run(job);
            co_return false;
        } catch (const SqliteError &) {
            co_return true;
        }
    };
    QVERIFY(QCoro::waitFor(badSql(db.get())));
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT count(*) FROM seen")), QStringLiteral("50"));
}

void TestPosDatabase::transactionRollsBackWhenTheJobThrows()
{
    script(db.get(), QStringLiteral("CREATE TABLE t (v TEXT)"));
    // The failing attempt must leave no trace and the good one leaves two rows, which gives a,b.
    // If the first attempt had stayed, the result would be a,b,a,b; if the nested insert had
    // stayed, "inner" would show up as well.
    auto attempt = [](PosDatabase *database, bool fail) -> QCoro::Task<bool> {
        try {
            auto job = [fail](SqliteDatabase &c) {
                c.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), QStringLiteral("a"));
                {
                    // A nested guard rolls back only its own part.
                    SqliteTransaction inner(c);
                    // The guard goes out of scope without a commit, which undoes this insert. The
                    // earlier a remains, and b is added after the nested part has closed.
                    c.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), QStringLiteral("inner"));
                }
                c.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), QStringLiteral("b"));
                if (fail)
                    throw PosStateError(QStringLiteral("stop"));
            };
            // runTransaction supplies the outer transaction, so the job contains no BEGIN or
            // COMMIT, and an exception that leaves the job undoes everything it wrote.
            co_await database->runTransaction(job);
            co_return true;
        } catch (const PosStateError &) {
            co_return false;
        }
    };
    QVERIFY(!QCoro::waitFor(attempt(db.get(), true)));
    QVERIFY(QCoro::waitFor(attempt(db.get(), false)));
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT group_concat(v, ',') FROM t")), QStringLiteral("a,b"));

    // A job that leaves its own BEGIN open fails, and its changes do not linger.
    auto leaky = [](PosDatabase *database) -> QCoro::Task<bool> {
        try {
            auto job = [](SqliteDatabase &c) {
                // The job itself returns normally, so the SqliteError has to come from PosDatabase
                // finding the transaction still open afterwards.
                c.executeScript(QStringLiteral("BEGIN; INSERT INTO t (v) VALUES ('leak')"));
            };
            co_await database->run(job);
            co_return true;
        } catch (const SqliteError &) {
            co_return false;
        }
    };
    QTest::ignoreMessage(QtWarningMsg, "PosDatabase: a job left a transaction open; rolling it back");
    QVERIFY(!QCoro::waitFor(leaky(db.get())));
    // Reading through a new object shows what the file holds, not what the old connection might
    // still have pending.
    restart();
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT group_concat(v, ',') FROM t")), QStringLiteral("a,b"));
}

void TestPosDatabase::shutdownFinishesQueuedJobsAndAwaitersStillResume()
{
    script(db.get(), QStringLiteral("CREATE TABLE t (n INTEGER)"));
    int resumed = 0;
    auto insert = [](PosDatabase *database, int n, int *done) -> QCoro::Task<void> {
        auto job = [n](SqliteDatabase &c) {
            // The pause keeps jobs waiting in the queue when db.reset() is called: run one after
            // another, 20 of them need at least 40 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            c.execute(QStringLiteral("INSERT INTO t (n) VALUES (?)"), n);
        };
        co_await database->run(job);
        ++*done;
    };
    // Discarding the task does not cancel its coroutine, which stays suspended at its co_await.
    // resumed is passed by pointer, so the test has to stay in this function until all of them
    // have continued.
    for (int n = 0; n < 20; ++n)
        insert(db.get(), n, &resumed); // started and forgotten
    db.reset(); // waits for all 20
    // The destructor finishes the jobs but resumes nobody: the coroutines continue from the event
    // loop, which QTRY_COMPARE runs. By then the PosDatabase is gone, so code after such a
    // co_await must not touch it.
    QCOMPARE(resumed, 0);
    QTRY_COMPARE(resumed, 20);

    restart();
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("20"));
}

void TestPosDatabase::awaitingOwnerDestroyedMeanwhileDropsTheResult()
{
    auto owner = std::make_unique<QObject>();
    bool finished = false;
    // Starts as true, so only the resumed coroutine can turn it false.
    bool sawOwner = true;
    auto work = [](PosDatabase *database, QObject *who, bool *done, bool *saw) -> QCoro::Task<void> {
        // The coroutine runs up to its co_await before owner.reset() is reached, so the guard
        // already exists when the object dies and becomes null. The plain pointer would dangle
        // from then on.
        QPointer<QObject> guard(who);
        auto job = [](SqliteDatabase &) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return 7;
        };
        const int value = co_await database->run(job);
        *saw = !guard.isNull();
        *done = value == 7;
    };
    work(db.get(), owner.get(), &finished, &sawOwner);
    owner.reset();
    QTRY_VERIFY(finished);
    QVERIFY(!sawOwner);
}

void TestPosDatabase::bootstrapCacheKeepsOneRowPerBranch()
{
    QCoro::waitFor(BootstrapCache::save(5, QJsonObject{{"v", 1}}, QStringLiteral("m1"), QStringLiteral("b1")));
    const QString firstId = scalar(db.get(), QStringLiteral("SELECT id FROM bootstrap_cache WHERE branch_id = 5"));
    // Taken between the two saves, so the check on cachedAt below asks for the time of the second
    // one.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // Saving without revisions has to clear m1 and b1; otherwise the new data would carry the
    // revisions of the old.
    QCoro::waitFor(BootstrapCache::save(5, QJsonObject{{"v", 2}}, std::nullopt, std::nullopt));
    QCoro::waitFor(BootstrapCache::save(6, QJsonObject{{"v", 6}}, std::nullopt, std::nullopt));

    // Puts the row count and the id into one text, such as 1,2, which is split at the comma below.
    // The id must differ from firstId: a second save puts a new row in place of the old one.
    const QString rows = scalar(db.get(),
        QStringLiteral("SELECT count(*) || ',' || max(id) FROM bootstrap_cache WHERE branch_id = 5"));
    QCOMPARE(rows.section(QLatin1Char(','), 0, 0), QStringLiteral("1"));
    QVERIFY(rows.section(QLatin1Char(','), 1, 1) != firstId);

    const auto cached = QCoro::waitFor(BootstrapCache::load(5));
    QVERIFY(cached);
    QCOMPARE(cached->data, (QJsonObject{{"v", 2}}));
    QVERIFY(!cached->menuRevision);
    QVERIFY(!cached->bootstrapRevision);
    QVERIFY(cached->cachedAt >= before && cached->cachedAt <= QDateTime::currentMSecsSinceEpoch());
}

void TestPosDatabase::bootstrapCacheLoadGivesNothingForMissingOrBrokenData()
{
    QVERIFY(!QCoro::waitFor(BootstrapCache::load(9)));

    // The first text is broken syntax; the second is valid JSON but an array where an object is
    // needed. Both rounds use branch 9 and branch_id is unique, hence the OR REPLACE.
    for (const QString &data : {QStringLiteral("{not json"), QStringLiteral("[1, 2]")}) {
        auto job = [data](SqliteDatabase &c) {
            c.execute(QStringLiteral("INSERT OR REPLACE INTO bootstrap_cache (branch_id, data, cached_at) VALUES (?, ?, ?)"),
                      9, data, 1);
        };
        QCoro::waitFor(db->run(job));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^BootstrapCache load failed: ")));
        QVERIFY(!QCoro::waitFor(BootstrapCache::load(9)));
    }
}

// Rows cached before the BLOB form hold TEXT; both forms load the same, non-ASCII text included.
void TestPosDatabase::bootstrapCacheWritesTextAndReadsBlobRows()
{
    const QJsonObject data{{"name", QStringLiteral("Café ✓ हिन्दी")}, {"n", 1}};
    const QByteArray utf8 = QJsonDocument(data).toJson(QJsonDocument::Compact);
    // A row an earlier release stored as a BLOB of the same UTF-8.
    auto blobRow = [utf8](SqliteDatabase &c) {
        c.execute(QStringLiteral("INSERT OR REPLACE INTO bootstrap_cache (branch_id, data, menu_revision, cached_at) "
                                 "VALUES (?, ?, ?, ?)"),
                  4, utf8, QStringLiteral("m0"), 1);
    };
    QCoro::waitFor(db->run(blobRow));
    // Confirms the setup: the QByteArray was bound as a BLOB, so the load below really meets one.
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT typeof(data) FROM bootstrap_cache WHERE branch_id = 4")),
             QStringLiteral("blob"));
    const auto old = QCoro::waitFor(BootstrapCache::load(4));
    QVERIFY(old);
    QCOMPARE(old->data, data);
    QCOMPARE(old->menuRevision, std::optional<QString>(QStringLiteral("m0")));

    // The column holds JSON text, readable as such by anything that opens the file.
    QCoro::waitFor(BootstrapCache::save(4, data, QStringLiteral("m1"), std::nullopt));
    // typeof reports the storage class of the value itself, which SQLite allows to differ from the
    // declared column type. That is how the TEXT column could hold a BLOB above.
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT typeof(data) FROM bootstrap_cache WHERE branch_id = 4")),
             QStringLiteral("text"));
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT json_extract(data, '$.name') FROM bootstrap_cache WHERE branch_id = 4")),
             data.value("name").toString());
    const auto fresh = QCoro::waitFor(BootstrapCache::load(4));
    QVERIFY(fresh);
    QCOMPARE(fresh->data, data);
    QCOMPARE(fresh->menuRevision, std::optional<QString>(QStringLiteral("m1")));
}

// The records come from the row's bytes, as fromJson reads the whole data; the
// owner check sees the top-level members; a row that does not read answers nothing.
void TestPosDatabase::bootstrapCacheReadsRecordsFromTheRow()
{
    // The item name holds escaped quotes and a lone opening brace, which would mislead a reader
    // that counted braces without tracking strings. One price is a string and the other a number.
    const QJsonObject data = QJsonDocument::fromJson(R"({"restaurant": {"id": 1, "name": "R"}, "branch": {"id": 2, "name": "B"},
        "owner": "me", "categories": [{"id": 3, "name": "Mains", "menu_items": [{"id": 7, "name": "Dal \"x\" {",
        "price": "4.5", "translations": {"hi": {"name": "दाल"}}, "variants": [{"id": 1, "name": "S", "price": 3}]}]}],
        "popular_items": [{"id": 7, "name": "Dal"}], "sync": {"menu_revision": "m1"}})").object();
    // A slip in the literal would make fromJson yield an empty object, and the comparisons below
    // would then prove nothing.
    QVERIFY(!data.isEmpty());
    const PosBootstrap expected = PosBootstrap::fromJson(data);
    QCoro::waitFor(BootstrapCache::save(5, data, QStringLiteral("m1"), std::nullopt));

    const auto cached = QCoro::waitFor(BootstrapCache::loadBootstrap(5));
    QVERIFY(cached);
    QCOMPARE(cached->bootstrap.categories, expected.categories);
    QCOMPARE(cached->bootstrap.popularItems, expected.popularItems);
    QCOMPARE(cached->bootstrap.sync, expected.sync);
    QCOMPARE(cached->menuRevision, std::optional<QString>(QStringLiteral("m1")));
    QVERIFY(cached->cachedAt > 0);

    QJsonObject seen;
    // The row is good, so the empty result comes from the check returning false; seen keeps what
    // the check was shown. Capturing it by reference works because waitFor ends the load within
    // this statement.
    const auto refused = QCoro::waitFor(BootstrapCache::loadBootstrap(5, [&seen](const QJsonObject &topLevel) {
        seen = topLevel;
        return false;
    }));
    QVERIFY(!refused);
    QCOMPARE(seen.value(QStringLiteral("owner")), QJsonValue(QStringLiteral("me")));
    QVERIFY(!QCoro::waitFor(BootstrapCache::loadBootstrap(6)));

    // The third entry is a valid JSON object, but its category and item lack the ids and names
    // that the good data carries. The load has to come back empty as a whole, not with the
    // readable part.
    const QList<QByteArray> unusable = {
        "{not json",
        "[1, 2]",
        R"({"restaurant": {"id": 1, "name": "R"}, "branch": {"id": 2, "name": "B"}, "categories": [{"menu_items": [{"modifiers": [{"id": 1}]}]}]})",
    };
    for (const QByteArray &bytes : unusable) {
        auto job = [bytes](SqliteDatabase &c) {
            c.execute(QStringLiteral("INSERT OR REPLACE INTO bootstrap_cache (branch_id, data, cached_at) VALUES (?, ?, ?)"),
                      9, bytes, 1);
        };
        QCoro::waitFor(db->run(job));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^BootstrapCache load failed: ")));
        QVERIFY(!QCoro::waitFor(BootstrapCache::loadBootstrap(9)));
    }
}

// A QCoreApplication is enough here: waitFor and QTRY_COMPARE need an event loop but no display.
QTEST_GUILESS_MAIN(TestPosDatabase)
#include "tst_pos_database.moc"
