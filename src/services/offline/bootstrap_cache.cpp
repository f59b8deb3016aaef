#include "services/offline/bootstrap_cache.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

#include <atomic>

#include <sqlite3.h>

#include "models/bootstrap_text.h"
#include "services/offline/pos_database.h"

namespace {

std::atomic<quint64> cacheWrites{0};

// The cached bootstrap is megabytes of pages, read once at start and written
// after each load: the connection's page cache gives them back after either.
void releasePageCache(SqliteDatabase &db)
{
    sqlite3_db_release_memory(db.handle());
}

// The branch's row read by `read` on the database thread; none without a
// row or when `read` gives none. Failures are logged and answer nothing.
template <typename Cached, typename Read>
QCoro::Task<std::optional<Cached>> loadRow(qint64 branchId, Read read)
{
    try {
        auto job = [branchId, read](SqliteDatabase &db) {
            SqliteStatement row = db.query(QStringLiteral("SELECT data, menu_revision, bootstrap_revision, cached_at "
                                                          "FROM bootstrap_cache WHERE branch_id = ? LIMIT 1"),
                                           branchId);
            std::optional<Cached> cached;
            if (row.step())
                cached = read(row);
            if (cached) {
                cached->menuRevision = row.columnOptionalText(1);
                cached->bootstrapRevision = row.columnOptionalText(2);
                cached->cachedAt = row.columnInt64(3);
            }
            row = SqliteStatement();
            releasePageCache(db);
            return cached;
        };
        co_return co_await PosDatabase::instance().run(job);
    } catch (const std::exception &error) {
        qWarning().noquote() << "BootstrapCache load failed: " + PosDatabase::errorText(error);
        co_return std::nullopt;
    }
}

} // namespace

quint64 BootstrapCache::writes()
{
    return cacheWrites.load();
}

QCoro::Task<void> BootstrapCache::save(qint64 branchId, QJsonObject data,
                                       std::optional<QString> menuRevision,
                                       std::optional<QString> bootstrapRevision)
{
    ++cacheWrites;
    try {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Its UTF-8 goes in and comes back out as it is, without a detour through UTF-16.
        const SqliteUtf8Text bytes{QJsonDocument(data).toJson(QJsonDocument::Compact)};
        data = QJsonObject();
        auto job = [=](SqliteDatabase &db) {
            db.execute(QStringLiteral("INSERT OR REPLACE INTO bootstrap_cache "
                                      "(branch_id, data, menu_revision, bootstrap_revision, cached_at) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       branchId, bytes, menuRevision, bootstrapRevision, now);
            releasePageCache(db);
        };
        co_await PosDatabase::instance().run(job);
    } catch (const std::exception &error) {
        qWarning().noquote() << "BootstrapCache save failed: " + PosDatabase::errorText(error);
    }
}

QCoro::Task<std::optional<CachedBootstrap>> BootstrapCache::load(qint64 branchId)
{
    return loadRow<CachedBootstrap>(branchId, [](const SqliteStatement &row) {
        // Rows that some release wrote as a BLOB hold the same UTF-8 bytes.
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(row.columnBytes(0), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw JsonFormatError(QStringLiteral("Cached bootstrap is not JSON: ") + parseError.errorString());
        if (!document.isObject())
            throw JsonFormatError(QStringLiteral("Cached bootstrap is not a JSON object"));
        CachedBootstrap cached;
        cached.data = document.object();
        return std::optional<CachedBootstrap>(std::move(cached));
    });
}

QCoro::Task<std::optional<CachedBootstrapRecords>>
BootstrapCache::loadBootstrap(qint64 branchId, std::function<bool(const QJsonObject &)> belongs)
{
    return loadRow<CachedBootstrapRecords>(branchId, [belongs = std::move(belongs)](const SqliteStatement &row) {
        // Read in place from SQLite's copy; the menu never becomes one document.
        const PosBootstrapText text(row.columnBytesView(0));
        if (belongs && !belongs(text.topLevel()))
            return std::optional<CachedBootstrapRecords>();
        CachedBootstrapRecords cached;
        cached.bootstrap = text.read();
        return std::optional<CachedBootstrapRecords>(std::move(cached));
    });
}
