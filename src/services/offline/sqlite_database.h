#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include "utils/pos_errors.h"

struct sqlite3;
struct sqlite3_stmt;

// A failure reported by SQLite (open, prepare, step) or by the schema check.
class SqliteError : public PosError
{
public:
    explicit SqliteError(const QString &message, int code = 0)
        : PosError(message), resultCode(code) {}
    // SQLite's primary result code, 0 when the failure did not come from SQLite.
    int code() const noexcept { return resultCode; }

private:
    int resultCode;
};

// Text already in UTF-8, bound as TEXT without a detour through UTF-16.
struct SqliteUtf8Text
{
    QByteArray utf8;
};

// One prepared statement. Parameters are 1-based, columns 0-based, as in SQLite.
// Values are always bound, never formatted into the SQL text.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    ~SqliteStatement();

    // Integers and bools bind as INTEGER, floating point as REAL, QString (and
    // QJsonObject/QJsonArray, as compact JSON, and SqliteUtf8Text) as TEXT, QByteArray as BLOB,
    // nullptr / std::nullopt / an empty std::optional as NULL.
    template <typename T>
    SqliteStatement &bind(int index, const T &value);
    // Binds the arguments to parameters 1..n.
    template <typename... Args>
    SqliteStatement &bindAll(const Args &...args);

    // Runs one step: true when a row is ready to be read, false when done.
    bool step();
    // Steps until done; gives the number of rows changed.
    int run();
    // Ready for another run with new bindings.
    void reset();

    // SQLite's fundamental kinds, same numbers as SQLITE_INTEGER ... SQLITE_NULL.
    enum class ColumnType { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };
    ColumnType columnType(int column) const;
    bool isNull(int column) const;
    qint64 columnInt64(int column) const; // NULL reads as 0
    QString columnText(int column) const; // NULL reads as the null QString
    // The stored bytes of a TEXT (its UTF-8) or a BLOB, copied; NULL reads as empty.
    QByteArray columnBytes(int column) const;
    // The same bytes in place: valid until the next step, reset or the statement's end.
    QByteArrayView columnBytesView(int column) const;
    std::optional<qint64> columnOptionalInt64(int column) const;
    std::optional<QString> columnOptionalText(int column) const;

private:
    friend class SqliteDatabase;
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt, QString sql);

    void bindNull(int index);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString &value);
    void bindBlob(int index, const QByteArray &value);
    void bindUtf8(int index, const QByteArray &utf8);
    [[noreturn]] void fail(int rc, const char *what) const;

    template <std::size_t... I, typename... Args>
    void bindSequence(std::index_sequence<I...>, const Args &...args)
    {
        (bind(int(I) + 1, args), ...);
    }

    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    QString sql;
};

// One SQLite connection. Not thread-safe: it lives on the database worker thread.
class SqliteDatabase
{
public:
    SqliteDatabase() = default;
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;
    ~SqliteDatabase();

    // Opens read-write, creating the file when missing. Throws SqliteError.
    void open(const QString &path);
    void close();
    bool isOpen() const { return db != nullptr; }
    sqlite3 *handle() const { return db; }

    SqliteStatement prepare(const QString &sql);
    // Prepared and bound; call step() to read the rows.
    template <typename... Args>
    SqliteStatement query(const QString &sql, const Args &...args)
    {
        SqliteStatement statement = prepare(sql);
        statement.bindAll(args...);
        return statement;
    }
    // Runs one statement to completion; gives the number of rows changed.
    template <typename... Args>
    int execute(const QString &sql, const Args &...args)
    {
        return query(sql, args...).run();
    }
    // Runs several statements without parameters (schema scripts, PRAGMAs).
    void executeScript(const QString &sql);

    qint64 lastInsertRowId() const;
    bool inTransaction() const;

    int userVersion();
    void setUserVersion(int version);
    // The first column of the first row of a PRAGMA or query, as text ("wal", "2").
    QString pragmaValue(const QString &pragma);

private:
    sqlite3 *db = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back when destroyed without commit() (an
// exception left the block). Inside an open transaction it nests as a SAVEPOINT.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(SqliteDatabase &database);
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;
    ~SqliteTransaction();

    void commit();
    void rollback();

private:
    SqliteDatabase &database;
    QString savepoint; // empty for the outermost transaction
    bool finished = false;
};

// --- template members -------------------------------------------------------

namespace sqlite_detail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
} // namespace sqlite_detail

template <typename T>
SqliteStatement &SqliteStatement::bind(int index, const T &value)
{
    using V = std::decay_t<T>;
    if constexpr (std::is_same_v<V, std::nullptr_t> || std::is_same_v<V, std::nullopt_t>) {
        bindNull(index);
    } else if constexpr (sqlite_detail::IsOptional<V>::value) {
        if (value)
            bind(index, *value);
        else
            bindNull(index);
    } else if constexpr (std::is_same_v<V, bool>) {
        bindInt64(index, value ? 1 : 0);
    } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
        bindInt64(index, static_cast<qint64>(value));
    } else if constexpr (std::is_floating_point_v<V>) {
        bindDouble(index, static_cast<double>(value));
    } else if constexpr (std::is_same_v<V, QByteArray>) {
        bindBlob(index, value);
    } else if constexpr (std::is_same_v<V, SqliteUtf8Text>) {
        bindUtf8(index, value.utf8);
    } else if constexpr (std::is_same_v<V, QJsonObject> || std::is_same_v<V, QJsonArray>) {
        bindUtf8(index, QJsonDocument(value).toJson(QJsonDocument::Compact));
    } else if constexpr (std::is_same_v<V, QStringView>) {
        bindText(index, value.toString());
    } else {
        bindText(index, QString(value)); // QString, QLatin1String, string literals
    }
    return *this;
}

template <typename... Args>
SqliteStatement &SqliteStatement::bindAll(const Args &...args)
{
    bindSequence(std::index_sequence_for<Args...>{}, args...);
    return *this;
}
