/*
 * Wraps SQLite's C API in owning C++ objects: a connection prepares statements, a statement binds
 * values, steps and reads columns, and a transaction guard sends BEGIN, COMMIT and ROLLBACK text
 * through the connection. Failing result codes from open, prepare, bind, step and exec turn into
 * SqliteError, with SQLite's text in the message and the primary code beside it. Statements and
 * transactions hold a plain pointer or reference to their connection, so it has to stay open while
 * they are used. A read goes open, prepare, bind, step, and the columns are read before the next
 * step.
 */
#include "services/offline/sqlite_database.h"

#include <QDebug>

#include <sqlite3.h>

#include <atomic>

namespace {

// sqlite3_errmsg describes the latest call on the connection, so take the text before any other
// call on it. Without a connection (an open that could not even allocate a handle) the generic
// text for rc is used.
QString errorMessage(sqlite3 *db, int rc)
{
    const char *text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return QString::fromUtf8(text ? text : sqlite3_errstr(rc));
}

} // namespace

// --- SqliteStatement ---------------------------------------------------------

SqliteStatement::SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt, QString sql)
    : db(db), stmt(stmt), sql(std::move(sql))
{
}

// The source is left with a null stmt, so its destructor finalizes nothing and the sqlite3_stmt
// keeps one owner.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : db(std::exchange(other.db, nullptr)), stmt(std::exchange(other.stmt, nullptr)),
      sql(std::move(other.sql))
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        // The statement held so far would leak if it were overwritten without being finalized.
        if (stmt)
            sqlite3_finalize(stmt);
        db = std::exchange(other.db, nullptr);
        stmt = std::exchange(other.stmt, nullptr);
        sql = std::move(other.sql);
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    if (stmt)
        sqlite3_finalize(stmt);
}

void SqliteStatement::fail(int rc, const char *what) const
{
    // open() turns extended result codes on, so rc may carry detail above its low byte. The text
    // shows the full number, while code() gets the primary one: 2067 (unique constraint) & 0xff is
    // 19 (constraint).
    throw SqliteError(QStringLiteral("%1 (%2 %3) in: %4")
                          .arg(errorMessage(db, rc), QLatin1String(what))
                          .arg(rc)
                          .arg(sql),
                      rc & 0xff);
}

void SqliteStatement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(stmt, index);
    if (rc != SQLITE_OK)
        fail(rc, "bind");
}

void SqliteStatement::bindInt64(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(stmt, index, value);
    if (rc != SQLITE_OK)
        fail(rc, "bind");
}

void SqliteStatement::bindDouble(int index, double value)
{
    const int rc = sqlite3_bind_double(stmt, index, value);
    if (rc != SQLITE_OK)
        fail(rc, "bind");
}

void SqliteStatement::bindText(int index, const QString &value)
{
    // The UTF-8 copy is a temporary that dies after this call; bindUtf8 has SQLite take its own
    // copy.
    bindUtf8(index, value.toUtf8());
}

void SqliteStatement::bindUtf8(int index, const QByteArray &utf8)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the caller's buffer need
    // not outlive the call. constData() is not null even for an empty array, so empty text is
    // stored as '' and not as NULL.
    const int rc = sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(rc, "bind");
}

void SqliteStatement::bindBlob(int index, const QByteArray &value)
{
    const int rc = sqlite3_bind_blob64(stmt, index, value.constData(), sqlite3_uint64(value.size()),
                                       SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc, "bind");
}

bool SqliteStatement::step()
{
    // A default-constructed or moved-from statement lands here, and so does one prepared from
    // blank text, for which SQLite gives no statement.
    if (!stmt)
        throw SqliteError(QStringLiteral("Statement is not prepared"));
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Leave the statement reusable; the error text is taken before the reset.
    const QString message = QStringLiteral("%1 (step %2) in: %3").arg(errorMessage(db, rc)).arg(rc).arg(sql);
    sqlite3_reset(stmt);
    throw SqliteError(message, rc & 0xff);
}

int SqliteStatement::run()
{
    while (step()) {
    }
    // SQLite counts the rows of the latest INSERT, UPDATE or DELETE on the connection. After any
    // other kind of statement this is still the number of an earlier one.
    return sqlite3_changes(db);
}

void SqliteStatement::reset()
{
    if (!stmt)
        return;
    // sqlite3_reset keeps the old bindings. Clearing them makes a parameter that is not bound
    // again NULL instead of the previous run's value.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

SqliteStatement::ColumnType SqliteStatement::columnType(int column) const
{
    // Ask for the type before reading the value: SQLite leaves the type undefined once a read has
    // converted the column.
    return static_cast<ColumnType>(sqlite3_column_type(stmt, column));
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(stmt, column);
}

QString SqliteStatement::columnText(int column) const
{
    // The text is fetched before its length, because sqlite3_column_text may convert the value and
    // sqlite3_column_bytes then counts the converted UTF-8. Passing the length keeps embedded NUL
    // characters.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    if (!text)
        return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

QByteArray SqliteStatement::columnBytes(int column) const
{
    return columnBytesView(column).toByteArray();
}

QByteArrayView SqliteStatement::columnBytesView(int column) const
{
    // sqlite3_column_blob reads TEXT too, without converting it.
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt, column));
    // SQLite gives a null pointer for NULL and also for a zero-length BLOB; use isNull() to tell
    // them apart.
    if (!bytes)
        return QByteArrayView();
    return QByteArrayView(bytes, sqlite3_column_bytes(stmt, column));
}

std::optional<qint64> SqliteStatement::columnOptionalInt64(int column) const
{
    // Tells a stored 0 from NULL, which columnInt64 alone reads as 0 as well.
    if (isNull(column))
        return std::nullopt;
    return columnInt64(column);
}

std::optional<QString> SqliteStatement::columnOptionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return columnText(column);
}

// --- SqliteDatabase ----------------------------------------------------------

SqliteDatabase::~SqliteDatabase()
{
    close();
}

void SqliteDatabase::open(const QString &path)
{
    // An earlier connection is dropped first, and db is set again at the very end, so a failed
    // open leaves the object closed.
    close();
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    // SQLite usually hands out a handle even when opening fails. It holds the error text, so the
    // message is built first and the handle closed after.
    if (rc != SQLITE_OK) {
        const QString message = QStringLiteral("Cannot open %1: %2").arg(path, errorMessage(handle, rc));
        sqlite3_close_v2(handle);
        throw SqliteError(message, rc & 0xff);
    }
    sqlite3_extended_result_codes(handle, 1);
    db = handle;
}

void SqliteDatabase::close()
{
    if (!db)
        return;
    // _v2 defers the close until every statement is finalized.
    sqlite3_close_v2(db);
    db = nullptr;
}

SqliteStatement SqliteDatabase::prepare(const QString &sql)
{
    if (!db)
        throw SqliteError(QStringLiteral("Database is not open"));
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // Compiles just the first statement of the text; the tail pointer is null, so whatever follows
    // is ignored. Use executeScript for several statements.
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw SqliteError(QStringLiteral("%1 (prepare %2) in: %3").arg(errorMessage(db, rc)).arg(rc).arg(sql),
                          rc & 0xff);
    }
    return SqliteStatement(db, stmt, sql);
}

void SqliteDatabase::executeScript(const QString &sql)
{
    if (!db)
        throw SqliteError(QStringLiteral("Database is not open"));
    char *error = nullptr;
    // Execution stops at the first failing statement. Those before it keep their effect unless the
    // caller has a transaction open.
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QStringLiteral("%1 (exec %2) in: %3")
                                    .arg(QString::fromUtf8(error ? error : sqlite3_errstr(rc)))
                                    .arg(rc)
                                    .arg(sql.simplified());
        // SQLite allocated this text, so it has to be released with sqlite3_free, after the
        // message has copied it.
        sqlite3_free(error);
        throw SqliteError(message, rc & 0xff);
    }
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return db ? sqlite3_last_insert_rowid(db) : 0;
}

bool SqliteDatabase::inTransaction() const
{
    // Autocommit is off between BEGIN and the closing COMMIT or ROLLBACK, and also inside an
    // outermost savepoint.
    return db && sqlite3_get_autocommit(db) == 0;
}

int SqliteDatabase::userVersion()
{
    SqliteStatement statement = prepare(QStringLiteral("PRAGMA user_version"));
    // A new database file reports 0.
    return statement.step() ? int(statement.columnInt64(0)) : 0;
}

void SqliteDatabase::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the value is our own integer.
    executeScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

QString SqliteDatabase::pragmaValue(const QString &pragma)
{
    SqliteStatement statement = prepare(pragma);
    return statement.step() ? statement.columnText(0) : QString();
}

// --- SqliteTransaction -------------------------------------------------------

SqliteTransaction::SqliteTransaction(SqliteDatabase &database)
    : database(database)
{
    // BEGIN fails inside an open transaction, so a nested one becomes a savepoint. If either
    // statement throws, construction fails and the destructor does not run, so nothing is rolled
    // back that was not begun.
    if (database.inTransaction()) {
        // Each savepoint gets a name of its own, so an inner ROLLBACK TO or RELEASE cannot hit an
        // outer one.
        static std::atomic<quint64> counter{0};
        savepoint = QStringLiteral("sp_%1").arg(++counter);
        database.executeScript(QStringLiteral("SAVEPOINT ") + savepoint);
    } else {
        // IMMEDIATE takes the write lock now, so a competing writer shows up here and not halfway
        // through the work.
        database.executeScript(QStringLiteral("BEGIN IMMEDIATE"));
    }
}

SqliteTransaction::~SqliteTransaction()
{
    if (finished)
        return;
    // A destructor may run while another exception is unwinding, and a second one leaving it would
    // end the process, so the failure is just logged.
    try {
        rollback();
    } catch (const std::exception &error) {
        qWarning().noquote() << "SQLite rollback failed:" << error.what();
    }
}

void SqliteTransaction::commit()
{
    if (finished)
        return;
    if (savepoint.isEmpty())
        database.executeScript(QStringLiteral("COMMIT"));
    else
        database.executeScript(QStringLiteral("RELEASE ") + savepoint);
    // Set after the statement succeeded: when COMMIT throws, the destructor still rolls back.
    finished = true;
}

void SqliteTransaction::rollback()
{
    if (finished)
        return;
    // Set before the statement, the reverse of commit(), so a rollback that throws is not tried
    // again by the destructor.
    finished = true;
    if (savepoint.isEmpty()) {
        // SQLite may already have rolled back on its own (I/O error, full disk).
        if (database.inTransaction())
            database.executeScript(QStringLiteral("ROLLBACK"));
    } else {
        // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; RELEASE
        // removes it. The outer transaction stays open.
        database.executeScript(QStringLiteral("ROLLBACK TO ") + savepoint + QStringLiteral("; RELEASE ")
                               + savepoint);
    }
}
