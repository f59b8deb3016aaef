/*
 * Counts collection tokens per scope in a SQLite table and keeps the device's two-letter mark
 * there as well. observe lifts a counter to what the server has issued and advance takes the next
 * number, so offline tokens carry on from the highest one seen. advance and deviceMark read before
 * they write and so belong inside a job that holds a transaction; observe opens its own.
 */
#include "services/offline/offline_token_store.h"

#include <QJsonValue>
#include <QRandomGenerator>

#include "models/session.h"

namespace {

void writeLastValue(SqliteDatabase &db, const QString &scope, qint64 value)
{
    db.execute(QStringLiteral("INSERT OR REPLACE INTO offline_token_counters (scope, last_token) "
                              "VALUES (?, ?)"),
               scope, value);
}

// Shares the counters' table under a name no token scope can take (scopes
// always contain "|"); the value is the mark's index + 1.
const QString deviceMarkRow = QStringLiteral("device_mark");

// No I, L or O: a called token is never misheard as 1, the offline "L" or 0.
constexpr QStringView markLetters = u"ABCDEFGHJKMNPQRSTUVWXYZ";

} // namespace

OfflineTokenStore::OfflineTokenStore(DatabaseSource database)
    : source(std::move(database))
{
}

OfflineTokenStore &OfflineTokenStore::instance()
{
    static OfflineTokenStore store;
    return store;
}

PosDatabase &OfflineTokenStore::database() const
{
    return source ? source() : PosDatabase::instance();
}

QString OfflineTokenStore::scopeFor(const PosSession &session)
{
    QString server = session.serverUrl;
    // Strips all trailing slashes, so the same address written with or without them shares one
    // counter.
    while (server.endsWith(u'/'))
        server.chop(1);
    return server + u'|' + QString::number(session.restaurantId) + u'|'
        + QString::number(session.branchId);
}

qint64 OfflineTokenStore::lastValue(SqliteDatabase &db, const QString &scope)
{
    auto row = db.query(
        QStringLiteral("SELECT last_token FROM offline_token_counters WHERE scope = ?"), scope);
    return row.step() ? row.columnInt64(0) : 0;
}

qint64 OfflineTokenStore::advance(SqliteDatabase &db, const QString &scope)
{
    const qint64 next = lastValue(db, scope) + 1;
    writeLastValue(db, scope, next);
    return next;
}

QString OfflineTokenStore::deviceMark(SqliteDatabase &db)
{
    const qint64 count = markLetters.size();
    qint64 stored = lastValue(db, deviceMarkRow);
    // 23 letters give 23 * 23 = 529 marks, stored as 1 to 529. A 0 means there is no row yet; it
    // and anything else out of range lead to a new draw.
    if (stored < 1 || stored > count * count) {
        stored = 1 + QRandomGenerator::system()->bounded(count * count);
        writeLastValue(db, deviceMarkRow, stored);
    }
    const qint64 index = stored - 1;
    // For example, a stored 25 is index 24, which splits into 24 / 23 = 1 and 24 % 23 = 1, giving
    // "BB".
    return QString(markLetters[index / count]) + markLetters[index % count];
}

QCoro::Task<void> OfflineTokenStore::observe(QString scope, QVariant token)
{
    if (token.metaType() == QMetaType::fromType<QJsonValue>())
        token = token.value<QJsonValue>().toVariant();
    bool ok = false;
    // Going through text makes 42 and " 42 " count alike, while "A12" is ignored.
    const qint64 seen = token.toString().trimmed().toLongLong(&ok);
    if (!ok || seen <= 0)
        co_return;
    auto job = [scope = std::move(scope), seen](SqliteDatabase &connection) {
        // Tokens may be seen out of order; a lower one must not pull the counter back, or advance
        // would give out a number twice.
        if (seen > lastValue(connection, scope))
            writeLastValue(connection, scope, seen);
    };
    auto task = database().runTransaction(job);
    co_await std::move(task);
}
