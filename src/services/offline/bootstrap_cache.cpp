#include "services/offline/bootstrap_cache.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

#include <atomic>

#include "services/offline/pos_database.h"

namespace {
std::atomic<quint64> cacheWrites{0};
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
        // Stored as a BLOB of its UTF-8: read back without a detour through UTF-16.
        const QByteArray bytes = QJsonDocument(data).toJson(QJsonDocument::Compact);
        data = QJsonObject();
        auto job = [=](SqliteDatabase &db) {
            db.execute(QStringLiteral("INSERT OR REPLACE INTO bootstrap_cache "
                                      "(branch_id, data, menu_revision, bootstrap_revision, cached_at) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       branchId, bytes, menuRevision, bootstrapRevision, now);
        };
        co_await PosDatabase::instance().run(job);
    } catch (const std::exception &error) {
        qWarning().noquote() << "BootstrapCache save failed: " + PosDatabase::errorText(error);
    }
}

QCoro::Task<std::optional<CachedBootstrap>> BootstrapCache::load(qint64 branchId)
{
    try {
        auto job = [branchId](SqliteDatabase &db) {
            SqliteStatement row = db.query(
                QStringLiteral("SELECT data, menu_revision, bootstrap_revision, cached_at "
                               "FROM bootstrap_cache WHERE branch_id = ? LIMIT 1"),
                branchId);
            if (!row.step())
                return std::optional<CachedBootstrap>();
            // Rows written before the BLOB form hold TEXT: its bytes are the same UTF-8.
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(row.columnBytes(0), &parseError);
            if (parseError.error != QJsonParseError::NoError)
                throw JsonFormatError(QStringLiteral("Cached bootstrap is not JSON: ") + parseError.errorString());
            if (!document.isObject())
                throw JsonFormatError(QStringLiteral("Cached bootstrap is not a JSON object"));
            CachedBootstrap cached;
            cached.data = document.object();
            cached.menuRevision = row.columnOptionalText(1);
            cached.bootstrapRevision = row.columnOptionalText(2);
            cached.cachedAt = row.columnInt64(3);
            return std::optional<CachedBootstrap>(std::move(cached));
        };
        co_return co_await PosDatabase::instance().run(job);
    } catch (const std::exception &error) {
        qWarning().noquote() << "BootstrapCache load failed: " + PosDatabase::errorText(error);
        co_return std::nullopt;
    }
}
