/*
 * Saves open print jobs as database rows keyed by job key, deletes them when done and loads them
 * back for another try. A job becomes a row in upsert, and loadOpen turns each row into a map by
 * column name and then into a job again. Each operation catches database errors, logs them and
 * turns to one list in memory that the three functions share. That list lasts only as long as the
 * process, and loadOpen reads it only when its query throws.
 */
#include "services/printing/pending_print_jobs.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>

#include "services/offline/pos_database.h"
#include "services/offline/sqlite_database.h"

namespace {

// loadOpen builds its SELECT from this list and readRow names the values by the same positions, so
// the two stay in step. The INSERT in upsert spells out its own columns and must be changed along
// with this list.
const QStringList columns{"job_key", "kind",       "order_id",   "order_number", "source",     "cashier",
                          "status",  "error_message", "paper_out", "created_at",   "updated_at"};

// The jobs whose database write failed, by key, in the order first kept.
struct MemoryFallback
{
    // The hash has no order of its own, so this list holds each key once, in step with the keys of
    // jobs.
    QStringList order;
    QHash<QString, PendingPrintJob> jobs;

    void keep(const PendingPrintJob &job)
    {
        // A key that is kept again gets the newer job but holds its first place: keeping A, B,
        // then A again gives A, B with the second A's data.
        if (!jobs.contains(job.jobKey))
            order.append(job.jobKey);
        jobs.insert(job.jobKey, job);
    }
    void drop(const QString &key)
    {
        // The list is searched only when the hash really held the key, so an unknown key changes
        // nothing.
        if (jobs.remove(key) > 0)
            order.removeOne(key);
    }
    QList<PendingPrintJob> all() const
    {
        QList<PendingPrintJob> kept;
        for (const QString &key : order)
            kept.append(jobs.value(key));
        return kept;
    }
};

MemoryFallback &memoryFallback()
{
    // Built on first use and then shared by all callers until the process ends.
    static MemoryFallback fallback;
    return fallback;
}

// Strict about what counts as set: a true bool, the exact texts "1" and "true", or a number equal
// to 1. So 2, "TRUE", null and a missing value are all false.
bool truthy(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString)
        return value.toString() == u"1" || value.toString() == u"true";
    return value.isValid() && !value.isNull() && value.toLongLong() == 1;
}

// Goes through double so that numeric text is accepted too, and drops the fraction: "12.9" gives
// 12. Null, missing or non-numeric values give nothing, which lets the caller choose the default.
std::optional<qint64> wholeNumber(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!value.isValid() || value.isNull() || !ok)
        return std::nullopt;
    return static_cast<qint64>(number);
}

QVariantMap readRow(const SqliteStatement &row)
{
    QVariantMap map;
    for (int i = 0; i < columns.size(); ++i) {
        // A null column is left out rather than stored as a null value, because fromRow's defaults
        // apply only to missing keys. With a null stored, kind would come back as empty text
        // instead of "kot".
        if (row.isNull(i))
            continue;
        if (row.columnType(i) == SqliteStatement::ColumnType::Integer)
            map.insert(columns.at(i), row.columnInt64(i));
        else
            map.insert(columns.at(i), row.columnText(i));
    }
    return map;
}

} // namespace

PendingPrintJob PendingPrintJob::fromRow(const QVariantMap &row)
{
    PendingPrintJob job;
    job.jobKey = row.value(QStringLiteral("job_key")).toString();
    job.kind = row.value(QStringLiteral("kind"), QStringLiteral("kot")).toString();
    job.orderId = wholeNumber(row.value(QStringLiteral("order_id"))).value_or(0);
    job.orderNumber = row.value(QStringLiteral("order_number")).toString();
    job.source = row.value(QStringLiteral("source")).toString();
    job.cashier = truthy(row.value(QStringLiteral("cashier")));
    job.status = row.value(QStringLiteral("status"), QStringLiteral("pending")).toString();
    const QVariant error = row.value(QStringLiteral("error_message"));
    if (error.isValid() && !error.isNull())
        job.errorMessage = error.toString();
    job.paperOut = truthy(row.value(QStringLiteral("paper_out")));
    job.createdAt = wholeNumber(row.value(QStringLiteral("created_at")));
    job.updatedAt = wholeNumber(row.value(QStringLiteral("updated_at")));
    return job;
}

QVariantMap PendingPrintJob::toRow() const
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return QVariantMap{{"job_key", jobKey},
                       {"kind", kind},
                       {"order_id", orderId},
                       {"order_number", orderNumber},
                       {"source", source},
                       {"cashier", cashier ? 1 : 0},
                       {"status", status},
                       {"error_message", errorMessage ? QVariant(*errorMessage) : QVariant()},
                       {"paper_out", paperOut ? 1 : 0},
                       {"created_at", createdAt.value_or(now)},
                       {"updated_at", now}};
}

QCoro::Task<void> PendingPrintJobStore::upsert(PendingPrintJob job)
{
    try {
        // The lambda works on its own copy of the job, so the catch block below still has the job
        // as it was passed in.
        auto write = [job](SqliteDatabase &db) {
            PendingPrintJob stored = job;
            // INSERT OR REPLACE discards the old row, so its created_at is read first and carried
            // over. A job first queued at 1000 and saved again at 5000 keeps 1000 and its place in
            // loadOpen's order. The read and the write share one transaction, so no other write
            // comes between them.
            SqliteStatement existing =
                db.query(QStringLiteral("SELECT created_at FROM pending_print_jobs WHERE job_key = ?"), job.jobKey);
            if (existing.step())
                stored.createdAt = existing.columnInt64(0);
            const QVariantMap row = stored.toRow();
            db.execute(QStringLiteral("INSERT OR REPLACE INTO pending_print_jobs (job_key, kind, order_id, "
                                      "order_number, source, cashier, status, error_message, paper_out, created_at, "
                                      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       stored.jobKey, stored.kind, stored.orderId, stored.orderNumber, stored.source,
                       qint64(stored.cashier ? 1 : 0), stored.status, stored.errorMessage,
                       qint64(stored.paperOut ? 1 : 0), row.value(QStringLiteral("created_at")).toLongLong(),
                       row.value(QStringLiteral("updated_at")).toLongLong());
        };
        co_await PosDatabase::instance().runTransaction(write);
    } catch (const std::exception &error) {
        qWarning().noquote() << "PendingPrintJobStore.upsert failed: " + PosDatabase::errorText(error);
        memoryFallback().keep(job);
    }
}

QCoro::Task<void> PendingPrintJobStore::markDone(QString jobKey)
{
    try {
        auto remove = [jobKey](SqliteDatabase &db) {
            db.execute(QStringLiteral("DELETE FROM pending_print_jobs WHERE job_key = ?"), jobKey);
        };
        co_await PosDatabase::instance().run(remove);
    } catch (const std::exception &error) {
        qWarning().noquote() << "PendingPrintJobStore.markDone failed: " + PosDatabase::errorText(error);
        memoryFallback().drop(jobKey);
    }
}

QCoro::Task<QList<PendingPrintJob>> PendingPrintJobStore::loadOpen()
{
    try {
        auto read = [](SqliteDatabase &db) {
            QList<PendingPrintJob> jobs;
            SqliteStatement rows = db.query(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
                                            + QStringLiteral(" FROM pending_print_jobs WHERE status IN "
                                                             "('pending', 'failed') ORDER BY created_at ASC, id ASC"));
            while (rows.step())
                jobs.append(PendingPrintJob::fromRow(readRow(rows)));
            return jobs;
        };
        QList<PendingPrintJob> jobs = co_await PosDatabase::instance().run(read);
        co_return jobs;
    } catch (const std::exception &error) {
        qWarning().noquote() << "PendingPrintJobStore.loadOpen failed: " + PosDatabase::errorText(error);
    }
    // Reached only after a failed read. These jobs come in the order they were first kept, without
    // the status filter or the created_at sorting of the query.
    QList<PendingPrintJob> jobs = memoryFallback().all();
    co_return jobs;
}
