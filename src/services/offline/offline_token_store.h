#pragma once

#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "services/offline/pos_database.h"

struct PosSession;

// The collection-token counters (offline_token_counters): the highest token
// issued or seen per scope. Counters only ever rise. Errors reach the caller.
class OfflineTokenStore
{
public:
    using DatabaseSource = std::function<PosDatabase &()>;

    // Without a source the process-wide PosDatabase::instance() is used.
    explicit OfflineTokenStore(DatabaseSource database = {});
    static OfflineTokenStore &instance();

    // Server address without trailing "/", "|", restaurant id, "|", branch id.
    static QString scopeFor(const PosSession &session);

    // Inside one transaction: when existing(db) gives a value, that is the
    // result and no token is used; else the scope's next token t is written
    // and create(db, t) gives the result. Anything thrown rolls it all back.
    template <typename Lookup, typename Create>
    QCoro::Task<std::invoke_result_t<Create &, SqliteDatabase &, qint64>>
    allocate(QString scope, Lookup existing, Create create);

    // Raises the scope's counter to a token the server issued. The value may be
    // of any kind; anything that is not a whole number above 0 is ignored.
    QCoro::Task<void> observe(QString scope, QVariant token);

    // Worker-thread helpers for jobs that already hold a transaction.
    static qint64 lastValue(SqliteDatabase &db, const QString &scope); // 0 without a row
    static qint64 advance(SqliteDatabase &db, const QString &scope);   // writes and gives last + 1

    // Two letters drawn once per database and kept: what tells this device's
    // offline tokens from another register's when it has no terminal.
    static QString deviceMark(SqliteDatabase &db);

private:
    PosDatabase &database() const;

    DatabaseSource source;
};

template <typename Lookup, typename Create>
QCoro::Task<std::invoke_result_t<Create &, SqliteDatabase &, qint64>>
OfflineTokenStore::allocate(QString scope, Lookup existing, Create create)
{
    using R = std::invoke_result_t<Create &, SqliteDatabase &, qint64>;
    auto job = [scope = std::move(scope), existing = std::move(existing),
                create = std::move(create)](SqliteDatabase &connection) mutable -> R {
        std::optional<R> found = existing(connection);
        if (found)
            return std::move(*found);
        return create(connection, advance(connection, scope));
    };
    // The job lives in a named local: GCC 12 mishandles temporaries passed to
    // a coroutine inside a co_await expression.
    auto task = database().runTransaction(job);
    co_return co_await std::move(task);
}
