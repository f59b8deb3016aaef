/*
 * Runs SQLite work for coroutines on one worker thread, so that database calls never block the
 * thread that awaits them. A job gets a sequence number and enters a queue; the worker takes jobs
 * in order, opens the file and brings its schema up to date when the connection is not yet open,
 * then runs the work with or without a transaction. The finished job, with any exception stored in
 * it, goes back to the awaiting thread through that thread's ResumeContext. The queue, the stop
 * flag and the last sequence number share one mutex, while the connection is touched by the worker
 * alone. A second mutex guards the two instance pointers.
 */
#include "services/offline/pos_database.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QStandardPaths>

#include <sqlite3.h>

namespace {

// --- schema ------------------------------------------------------------------

void createLocalHeldOrdersTable(SqliteDatabase &db)
{
    // IF NOT EXISTS lets both a new file and an upgraded one go through this function. It also
    // means that editing the column list changes nothing in files that already have the table;
    // those need a step in upgradeSchema().
    db.executeScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS local_held_orders ("
        "id INTEGER PRIMARY KEY, "
        "local_uuid TEXT NOT NULL UNIQUE, "
        "branch_id INTEGER NOT NULL, "
        "payload TEXT NOT NULL, "
        "local_order_number TEXT NOT NULL, "
        "created_at INTEGER NOT NULL, "
        "updated_at INTEGER)"));
    db.executeScript(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_local_held_orders_branch ON local_held_orders(branch_id)"));
}

void createPendingPrintJobsTable(SqliteDatabase &db)
{
    // The UNIQUE job_key lets the table hold one row per key, so a second plain insert of the same
    // key fails instead of queuing the job twice.
    db.executeScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS pending_print_jobs ("
        "id INTEGER PRIMARY KEY, "
        "job_key TEXT NOT NULL UNIQUE, "
        "kind TEXT NOT NULL, "
        "order_id INTEGER NOT NULL DEFAULT 0, "
        "order_number TEXT NOT NULL, "
        "source TEXT, "
        "cashier INTEGER NOT NULL DEFAULT 0, "
        "status TEXT NOT NULL DEFAULT 'pending', "
        "error_message TEXT, "
        "paper_out INTEGER NOT NULL DEFAULT 0, "
        "created_at INTEGER NOT NULL, "
        "updated_at INTEGER NOT NULL)"));
    db.executeScript(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_pending_print_jobs_status ON pending_print_jobs(status)"));
}

void createOfflineTokenCountersTable(SqliteDatabase &db)
{
    // One row per scope, enforced by the primary key; last_token has no default, so whoever
    // inserts the row must supply the starting number.
    db.executeScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS offline_token_counters ("
        "scope TEXT PRIMARY KEY, "
        "last_token INTEGER NOT NULL)"));
}

// Builds the complete current layout for a file at version 0. The tables written out here have no
// IF NOT EXISTS, so a version 0 file that already contains one of them makes the open fail and
// roll back rather than being adopted with unknown columns.
void createSchema(SqliteDatabase &db)
{
    // branch_id is UNIQUE, so the cache has room for one row per branch.
    db.executeScript(QStringLiteral(
        "CREATE TABLE bootstrap_cache ("
        "id INTEGER PRIMARY KEY, "
        "branch_id INTEGER NOT NULL UNIQUE, "
        "data TEXT NOT NULL, "
        "menu_revision TEXT, "
        "bootstrap_revision TEXT, "
        "cached_at INTEGER NOT NULL)"));
    db.executeScript(QStringLiteral(
        "CREATE TABLE receipt_settings_cache ("
        "id INTEGER PRIMARY KEY, "
        "branch_id INTEGER NOT NULL UNIQUE, "
        "data TEXT NOT NULL, "
        "cached_at INTEGER NOT NULL)"));
    // The UNIQUE local_uuid stops the same sale from being stored twice, even if a caller's own
    // check for an existing row were passed over.
    db.executeScript(QStringLiteral(
        "CREATE TABLE pending_orders ("
        "id INTEGER PRIMARY KEY, "
        "local_uuid TEXT NOT NULL UNIQUE, "
        "branch_id INTEGER NOT NULL, "
        "order_data TEXT NOT NULL, "
        "local_order_number TEXT NOT NULL, "
        "status TEXT NOT NULL DEFAULT 'pending', "
        "retry_count INTEGER NOT NULL DEFAULT 0, "
        "server_order_id INTEGER, "
        "server_order_number TEXT, "
        "error_message TEXT, "
        "created_at INTEGER NOT NULL, "
        "synced_at INTEGER, "
        "printed_at INTEGER)"));
    db.executeScript(QStringLiteral(
        "CREATE TABLE print_queue ("
        "id INTEGER PRIMARY KEY, "
        "local_order_uuid TEXT NOT NULL, "
        "print_type TEXT NOT NULL, "
        "print_data TEXT NOT NULL, "
        "status TEXT NOT NULL DEFAULT 'pending', "
        "retry_count INTEGER NOT NULL DEFAULT 0, "
        "error_message TEXT, "
        "created_at INTEGER NOT NULL, "
        "printed_at INTEGER)"));
    db.executeScript(QStringLiteral("CREATE INDEX idx_pending_orders_status ON pending_orders(status)"));
    db.executeScript(QStringLiteral("CREATE INDEX idx_pending_orders_branch ON pending_orders(branch_id)"));
    db.executeScript(QStringLiteral("CREATE INDEX idx_print_queue_status ON print_queue(status)"));
    createLocalHeldOrdersTable(db);
    createPendingPrintJobsTable(db);
    createOfflineTokenCountersTable(db);
}

// Each step adds one table and depends on no other, so their order does not matter. From version 1
// all three run, from 2 the token counters and the print jobs, from 3 the token counters alone.
void upgradeSchema(SqliteDatabase &db, int from)
{
    if (from < 4)
        createOfflineTokenCountersTable(db);
    if (from < 2)
        createLocalHeldOrdersTable(db);
    if (from < 3)
        createPendingPrintJobsTable(db);
}

// A file written by a newer release is used as it stands, as long as every
// column our stores read and write is still there.
void checkNewerSchema(SqliteDatabase &db, int version)
{
    // A missing column stops the open here with a clear message, before a store's statement could
    // fail on it halfway through a sale. A new column used by a store has to be added to this list
    // too.
    struct Needed
    {
        const char *table;
        QStringList columns;
    };
    const Needed needed[] = {
        {"bootstrap_cache", {"branch_id", "data", "menu_revision", "bootstrap_revision", "cached_at"}},
        {"pending_orders",
         {"id", "local_uuid", "branch_id", "order_data", "local_order_number", "status", "retry_count",
          "server_order_id", "server_order_number", "error_message", "created_at", "synced_at", "printed_at"}},
        {"local_held_orders",
         {"id", "local_uuid", "branch_id", "payload", "local_order_number", "created_at", "updated_at"}},
        {"pending_print_jobs",
         {"id", "job_key", "kind", "order_id", "order_number", "source", "cashier", "status", "error_message",
          "paper_out", "created_at", "updated_at"}},
        {"offline_token_counters", {"scope", "last_token"}},
    };
    for (const Needed &entry : needed) {
        SqliteStatement info = db.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"),
                                        QString::fromLatin1(entry.table));
        QSet<QString> present;
        // SQLite treats column names without regard to case, so they are lowered to match the
        // lower-case names in the list.
        while (info.step())
            present.insert(info.columnText(0).toLower());
        for (const QString &column : entry.columns) {
            if (!present.contains(column)) {
                throw SqliteError(QStringLiteral("Database version %1 is newer than %2 and lacks %3.%4")
                                      .arg(version)
                                      .arg(PosDatabase::schemaVersion)
                                      .arg(QLatin1String(entry.table), column));
            }
        }
    }
}

void prepareSchema(SqliteDatabase &db)
{
    // The version is read, the tables are made and the new version is written in one transaction.
    // A failure in between leaves the file at its old version with its old tables, and the next
    // open starts the same step again.
    SqliteTransaction transaction(db);
    const int stored = db.userVersion();
    if (stored < 0)
        throw SqliteError(QStringLiteral("Database has an invalid version %1").arg(stored));
    // SQLite reports version 0 for a file that never had one set, which includes the empty file
    // made by ensureOwnerOnlyFile().
    if (stored == 0)
        createSchema(db);
    else if (stored < PosDatabase::schemaVersion)
        upgradeSchema(db, stored);
    else if (stored > PosDatabase::schemaVersion)
        checkNewerSchema(db, stored);
    // A newer file keeps its version, so the release that wrote it still knows it.
    if (stored < PosDatabase::schemaVersion)
        db.setUserVersion(PosDatabase::schemaVersion);
    transaction.commit();
}

void ensureFolder(const QString &folderPath)
{
    if (QFileInfo(folderPath).isDir())
        return;
    // Missing parents are made with default permissions; only the last folder is restricted to its
    // owner. A folder that already exists keeps the permissions it has.
    const QString parent = QFileInfo(folderPath).absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        throw SqliteError(QStringLiteral("Cannot create the folder %1").arg(parent));
    const bool made = QDir().mkdir(folderPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // mkdir also fails when another process made the folder after the first check, so the folder's
    // presence decides, not the return value.
    if (!made && !QFileInfo(folderPath).isDir())
        throw SqliteError(QStringLiteral("Cannot create the folder %1").arg(folderPath));
}

// SQLite gives its -wal and -shm files the mode of the main file.
void ensureOwnerOnlyFile(const QString &path)
{
    if (QFileInfo::exists(path))
        return;
    // SQLite would create the file with the process's default mode, so an empty one is made first
    // with owner-only access; SQLite accepts an empty file as a new database. NewOnly never
    // truncates an existing file, and losing the race to another creator counts as success.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
        && !QFileInfo::exists(path)) {
        throw SqliteError(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
    }
}

// Awaiters resume on the thread they awaited from, whatever became of the
// database or of the object that started the work. Finished jobs are handed
// over under a mutex, so the worker keeps no reference once it posted one.
class ResumeContext : public QObject
{
public:
    void post(std::shared_ptr<PosDatabase::Job> job)
    {
        bool schedule = false;
        {
            std::lock_guard lock(mutex);
            // Only the job that finds the list empty schedules a drain; later ones join the batch
            // that is already on its way.
            schedule = finished.empty();
            finished.push_back(std::move(job));
        }
        if (schedule)
            QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
    }

private:
    void drain()
    {
        // The batch is taken out under the lock and resumed without it, because a resumed
        // coroutine may run for long or queue more work. A job finishing meanwhile finds the list
        // empty and schedules its own drain.
        std::deque<std::shared_ptr<PosDatabase::Job>> batch;
        {
            std::lock_guard lock(mutex);
            batch.swap(finished);
        }
        for (const auto &job : batch) {
            // An abandoned job has no coroutine left to resume. The handle is cleared before the
            // call so it can never be resumed twice.
            if (!job->abandoned && job->awaiting)
                std::exchange(job->awaiting, {}).resume();
        }
    }

    std::mutex mutex;
    std::deque<std::shared_ptr<PosDatabase::Job>> finished;
};

QObject *resumeContextForCurrentThread()
{
    // A QObject belongs to the thread that creates it, so the queued call lands in this thread's
    // event loop. A thread that awaits database work must therefore run an event loop, or its
    // coroutines stay suspended.
    thread_local std::unique_ptr<ResumeContext> context;
    if (!context)
        context = std::make_unique<ResumeContext>();
    return context.get();
}

void resumeAwaiter(std::shared_ptr<PosDatabase::Job> job)
{
    if (auto *context = static_cast<ResumeContext *>(job->resumeContext))
        context->post(std::move(job));
}

std::mutex instanceMutex;
PosDatabase *installedInstance = nullptr;
PosDatabase *defaultInstance = nullptr;

void releaseDefaultInstance()
{
    PosDatabase *database = nullptr;
    {
        std::lock_guard lock(instanceMutex);
        // The pointer is taken under the lock but deleted after it is released: the destructor
        // locks instanceMutex itself, and a std::mutex locked twice by one thread deadlocks.
        database = std::exchange(defaultInstance, nullptr);
    }
    delete database;
}

} // namespace

// --- instance ------------------------------------------------------------------

PosDatabase &PosDatabase::instance()
{
    // The lock covers both the check and the creation, so two threads asking at once get the same
    // default database. An installed instance takes precedence.
    std::lock_guard lock(instanceMutex);
    if (installedInstance)
        return *installedInstance;
    if (!defaultInstance) {
        defaultInstance = new PosDatabase(defaultFilePath());
        // Finish queued writes and join the worker while the application still exists.
        qAddPostRoutine(releaseDefaultInstance);
    }
    return *defaultInstance;
}

// Takes no ownership: the caller keeps the database alive and deletes it. Passing nullptr brings
// back the default one.
void PosDatabase::setInstance(PosDatabase *database)
{
    std::lock_guard lock(instanceMutex);
    installedInstance = database;
}

QString PosDatabase::defaultFilePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(base).filePath(QStringLiteral("databases/brevano_pos.db"));
}

QString PosDatabase::errorText(const std::exception &error)
{
    if (const auto *posError = dynamic_cast<const PosError *>(&error))
        return posError->message();
    return QString::fromUtf8(error.what());
}

// --- life ----------------------------------------------------------------------

PosDatabase::PosDatabase(QString filePath)
    : path(std::move(filePath))
{
    // The thread starts in the body, once all members are built, since the loop uses the mutex and
    // queue at once. The file itself is not opened until the first job runs.
    worker = std::thread([this] { workerLoop(); });
}

PosDatabase::~PosDatabase()
{
    {
        // Unregistering comes first, so that instance() stops handing out this object while it is
        // shutting down.
        std::lock_guard lock(instanceMutex);
        if (installedInstance == this)
            installedInstance = nullptr;
    }
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    // The worker leaves its loop only when the queue is empty, so the join waits for every job
    // accepted before stopping was set.
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

QCoro::Task<void> PosDatabase::ensureOpen()
{
    // An empty job is enough, because process() opens the connection before it runs any work.
    auto nothing = [](SqliteDatabase &) {};
    co_await run(nothing);
}

// --- jobs ----------------------------------------------------------------------

QCoro::Task<void> PosDatabase::runVoid(PosDatabase *database, std::function<void(SqliteDatabase &)> job,
                                       bool transactional)
{
    // The awaiter gets only the address of this pointer, so it has to live in the coroutine frame
    // for the whole co_await.
    const std::shared_ptr<Job> pending = makeJob(std::move(job), transactional);
    const AbandonGuard guard(pending);
    co_await JobAwaiter(database, &pending);
}

std::shared_ptr<PosDatabase::Job> PosDatabase::makeJob(std::function<void(SqliteDatabase &)> work,
                                                       bool transactional)
{
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    job->transactional = transactional;
    return job;
}

void PosDatabase::JobAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    const std::shared_ptr<Job> &pending = *job;
    // Both fields must be set before enqueue(), as the worker may finish the job at once. The
    // coroutine still cannot resume inside this call, because resumption is queued to this same
    // thread.
    pending->awaiting = handle;
    pending->resumeContext = resumeContextForCurrentThread();
    database->enqueue(pending);
}

void PosDatabase::enqueue(const std::shared_ptr<Job> &job)
{
    {
        std::lock_guard lock(mutex);
        if (!stopping) {
            // Numbering and queuing happen under one lock, so sequence order is queue order;
            // openIfNeeded() relies on that.
            job->sequence = ++lastSequence;
            queue.push_back(job);
            wake.notify_one();
            return;
        }
    }
    // A job that arrives after stopping is not run, yet its awaiter is still resumed through the
    // event loop and finds the error, instead of waiting forever.
    job->error = std::make_exception_ptr(SqliteError(QStringLiteral("The database is closed")));
    resumeAwaiter(job);
}

void PosDatabase::workerLoop()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
                break;
            job = std::move(queue.front());
            queue.pop_front();
        }
        process(*job);
        // Destroys the closure and what it captured here on the worker, before the awaiting thread
        // can go on.
        job->work = nullptr;
        resumeAwaiter(std::move(job));
    }
    // Closed on the worker, the thread that opened and used it, after the last queued job.
    connection.close();
}

void PosDatabase::process(Job &job)
{
    // Opening is inside the try, so a failed open becomes this job's error and the worker thread
    // survives it.
    try {
        openIfNeeded(job.sequence);
        if (job.transactional) {
            SqliteTransaction transaction(connection);
            job.work(connection);
            transaction.commit();
        } else {
            job.work(connection);
        }
    } catch (...) {
        job.error = std::current_exception();
    }
    // A job must not leave the shared connection inside its own transaction.
    if (connection.isOpen() && connection.inTransaction()) {
        qWarning() << "PosDatabase: a job left a transaction open; rolling it back";
        try {
            connection.executeScript(QStringLiteral("ROLLBACK"));
        } catch (const std::exception &error) {
            qWarning().noquote() << "PosDatabase rollback failed:" << error.what();
        }
        // An error the job already has is kept, as it tells more than the leftover transaction
        // does.
        if (!job.error)
            job.error = std::make_exception_ptr(SqliteError(QStringLiteral("A transaction was left open")));
    }
}

void PosDatabase::openIfNeeded(quint64 sequence)
{
    if (connection.isOpen())
        return;
    // Jobs queued while the failed open ran share its failure; later ones try again.
    // Each gets an exception of its own, so none is shared between threads.
    if (failedOpen && sequence <= failedOpenThrough)
        throw SqliteError(failedOpen->first, failedOpen->second);
    try {
        openAndPrepare();
        failedOpen.reset();
    } catch (const std::exception &error) {
        // The failure may come after the file was opened, for example in prepareSchema(). Closing
        // makes isOpen() false, so no later job runs on a half-prepared connection.
        connection.close();
        const auto *sqliteError = dynamic_cast<const SqliteError *>(&error);
        failedOpen.emplace(errorText(error), sqliteError ? sqliteError->code() : 0);
        std::lock_guard lock(mutex);
        failedOpenThrough = lastSequence;
        throw;
    }
}

void PosDatabase::openAndPrepare()
{
    ensureFolder(QFileInfo(path).absolutePath());
    ensureOwnerOnlyFile(path);
    connection.open(path);
    // Set before the first statement, so that a lock held by another connection is waited for up
    // to 5 seconds rather than failing at once.
    sqlite3_busy_timeout(connection.handle(), 5000);
    const QString journal = connection.pragmaValue(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (journal.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        qWarning().noquote() << "PosDatabase: WAL journal unavailable, using" << journal;
    // FULL syncs the journal at each commit, so a committed sale survives a power cut. Both
    // settings belong to the connection and are needed on each open, and SQLite ignores
    // foreign_keys inside a transaction, so this comes before prepareSchema().
    connection.executeScript(QStringLiteral("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON"));
    prepareSchema(connection);
}
