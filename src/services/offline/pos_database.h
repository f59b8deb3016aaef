#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "services/offline/sqlite_database.h"

class QObject;

// Owner of the register's SQLite file: one connection on one worker thread.
//
// Every store operation is one job. A job is a callable taking SqliteDatabase&;
// it runs on the worker thread, one job at a time in the order submitted, and
// the awaiting coroutine resumes on its own thread with the job's result, or
// with the job's exception rethrown there. The file is opened (created or
// upgraded to schemaVersion) by the first job; a failed open is thrown to the
// jobs that were waiting for it and tried again by the next job.
//
// How a store uses it:
//   - Name the job before the co_await (run() takes only lvalues; see run()).
//   - Capture arguments BY VALUE in the job (it must be copyable); never touch
//     the store, a QObject or anything of the UI thread inside the job, and
//     return plain values. Await from a thread with a running event loop.
//   - Stores never throw to their callers: catch std::exception, log
//     "<Store> <operation> failed: <error>" and answer empty (or do nothing):
//
//       QCoro::Task<std::optional<Foo>> FooStore::get(QString key)
//       {
//           try {
//               auto job = [key](SqliteDatabase &db) {
//                   auto row = db.query(QStringLiteral("SELECT ... WHERE key = ?"), key);
//                   return row.step() ? std::optional<Foo>(Foo::fromRow(row)) : std::nullopt;
//               };
//               co_return co_await PosDatabase::instance().run(job);
//           } catch (const std::exception &error) {
//               qWarning().noquote() << "FooStore get failed: " + PosDatabase::errorText(error);
//               co_return std::nullopt;
//           }
//       }
//
//   - Several statements that must land together go in ONE runTransaction job
//     (BEGIN IMMEDIATE before, COMMIT after, ROLLBACK when the job throws).
//     Inside a job, SqliteTransaction nests as a savepoint.
//   - After co_await the object that started the work may be gone: guard with
//     QPointer / a lifetime token before touching it.
//
// Tests construct their own database on a temporary file and make it the
// instance the stores use; destroying it (finishes queued jobs, closes, joins)
// and constructing another on the same path is a restart:
//
//     QTemporaryDir dir;
//     auto db = std::make_unique<PosDatabase>(dir.filePath("pos.db"));
//     PosDatabase::setInstance(db.get());
//     ...
//     db.reset();                                          // "process ends"
//     db = std::make_unique<PosDatabase>(dir.filePath("pos.db"));
//     PosDatabase::setInstance(db.get());
class PosDatabase
{
public:
    static constexpr int schemaVersion = 4;

    // The process-wide database: the one installed with setInstance, else the
    // default file (created on first use, released when the application ends).
    static PosDatabase &instance();
    // Installs a database as the process-wide one (tests, helper programs);
    // nullptr goes back to the default. A database uninstalls itself when destroyed.
    static void setInstance(PosDatabase *database);
    // <application data folder>/databases/brevano_pos.db
    static QString defaultFilePath();

    explicit PosDatabase(QString filePath);
    PosDatabase(const PosDatabase &) = delete;
    PosDatabase &operator=(const PosDatabase &) = delete;
    // Runs the jobs already queued, closes the connection and joins the thread.
    // Awaiters still resume afterwards, on their own thread.
    ~PosDatabase();

    QString filePath() const { return path; }

    // The job must be a named object (an lvalue): GCC 12 destroys twice the
    // captures of a lambda written inside a co_await expression, so
    // `co_await db.run([text](SqliteDatabase &) {...})` is refused at compile time.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F &, SqliteDatabase &>> run(F &&job);
    template <typename F>
    QCoro::Task<std::invoke_result_t<F &, SqliteDatabase &>> runTransaction(F &&job);

    // Opens (creates, upgrades) the file now; throws when that fails.
    QCoro::Task<void> ensureOpen();

    static QString errorText(const std::exception &error);

    // --- job machinery (used by run/runTransaction) --------------------------
    struct Job
    {
        std::function<void(SqliteDatabase &)> work;
        bool transactional = false;
        quint64 sequence = 0;
        std::exception_ptr error;
        // Touched only on the awaiting thread.
        std::coroutine_handle<> awaiting;
        bool abandoned = false;
        QObject *resumeContext = nullptr; // lives as long as the awaiting thread
    };

    // Trivially copyable on purpose: GCC 12 may copy or destroy twice the
    // awaiter of a co_await, so all state lives in named locals of the frame.
    class JobAwaiter
    {
    public:
        JobAwaiter(PosDatabase *database, const std::shared_ptr<Job> *job)
            : database(database), job(job) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const
        {
            if ((*job)->error)
                std::rethrow_exception((*job)->error);
        }

    private:
        PosDatabase *database;
        const std::shared_ptr<Job> *job;
    };

    // A coroutine frame destroyed while waiting must never be resumed.
    class AbandonGuard
    {
    public:
        explicit AbandonGuard(std::shared_ptr<Job> job) : job(std::move(job)) {}
        AbandonGuard(const AbandonGuard &) = delete;
        AbandonGuard &operator=(const AbandonGuard &) = delete;
        ~AbandonGuard() { job->abandoned = true; }

    private:
        std::shared_ptr<Job> job;
    };

private:
    // Coroutines of their own: the caller's callable is already type-erased here.
    static QCoro::Task<void> runVoid(PosDatabase *database, std::function<void(SqliteDatabase &)> job,
                                     bool transactional);
    template <typename R>
    static QCoro::Task<R> runValue(PosDatabase *database, std::function<R(SqliteDatabase &)> job,
                                   bool transactional);

    static std::shared_ptr<Job> makeJob(std::function<void(SqliteDatabase &)> work, bool transactional);
    void enqueue(const std::shared_ptr<Job> &job);
    void workerLoop();
    void process(Job &job);
    void openIfNeeded(quint64 sequence);
    void openAndPrepare();

    QString path;
    SqliteDatabase connection; // worker thread only

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> queue;
    quint64 lastSequence = 0;
    bool stopping = false;

    // Worker thread only: the last failed open and the jobs that waited for it.
    std::optional<std::pair<QString, int>> failedOpen; // message, SQLite code
    quint64 failedOpenThrough = 0;

    std::thread worker;
};

template <typename F>
QCoro::Task<std::invoke_result_t<F &, SqliteDatabase &>> PosDatabase::run(F &&job)
{
    static_assert(std::is_lvalue_reference_v<F>,
                  "Pass a named job as an lvalue, not a lambda expression nor std::move(job) "
                  "(auto job = [...](SqliteDatabase &db) {...}; co_await db.run(job);): "
                  "GCC 12 destroys twice the captures of a lambda written inside co_await");
    using R = std::invoke_result_t<F &, SqliteDatabase &>;
    if constexpr (std::is_void_v<R>)
        return runVoid(this, std::function<void(SqliteDatabase &)>(job), false);
    else
        return runValue<R>(this, std::function<R(SqliteDatabase &)>(job), false);
}

template <typename F>
QCoro::Task<std::invoke_result_t<F &, SqliteDatabase &>> PosDatabase::runTransaction(F &&job)
{
    static_assert(std::is_lvalue_reference_v<F>,
                  "Pass a named job as an lvalue, not a lambda expression nor std::move(job) "
                  "(auto job = [...](SqliteDatabase &db) {...}; co_await db.runTransaction(job);): "
                  "GCC 12 destroys twice the captures of a lambda written inside co_await");
    using R = std::invoke_result_t<F &, SqliteDatabase &>;
    if constexpr (std::is_void_v<R>)
        return runVoid(this, std::function<void(SqliteDatabase &)>(job), true);
    else
        return runValue<R>(this, std::function<R(SqliteDatabase &)>(job), true);
}

template <typename R>
QCoro::Task<R> PosDatabase::runValue(PosDatabase *database, std::function<R(SqliteDatabase &)> job,
                                     bool transactional)
{
    auto slot = std::make_shared<std::optional<R>>();
    const std::shared_ptr<Job> pending =
        makeJob([job, slot](SqliteDatabase &db) { slot->emplace(job(db)); }, transactional);
    const AbandonGuard guard(pending);
    co_await JobAwaiter(database, &pending);
    co_return std::move(**slot);
}
