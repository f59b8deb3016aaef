/*
 * Exercises the offline token counter and the slip labels built from it against a real database
 * file in a temporary folder. A fresh file is opened and installed as the process-wide database
 * before a test, and the helpers then allocate, observe and read back through it, blocking on the
 * coroutine results. Several tests reopen the same file to stand for a restart, so what they check
 * must have been written to disk. The store looks the database up through
 * PosDatabase::setInstance(), so a test that replaces the object must install the new one before
 * its next call.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "support/pos_wait.h"

#include <QCoroTask>

#include <memory>
#include <stdexcept>

#include "models/session.h"
#include "services/offline/offline_token_store.h"
#include "services/offline/pending_order_store.h"
#include "services/offline/pos_database.h"

namespace {

// Server address, restaurant 3 and branch 7, joined by bars. It must stay equal to what scopeFor()
// builds, as scopeText() checks.
const QString kScope = QStringLiteral("https://shop.example|3|7");

} // namespace

class TestOfflineTokens : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Declared after the folder, so it is destroyed first and the file is closed before its folder
    // is removed.
    std::unique_ptr<PosDatabase> database;

    // Reads the stored counter without allocating. A scope with no counter yet reads as 0.
    qint64 last(const QString &scope = kScope)
    {
        auto job = [scope](SqliteDatabase &db) { return OfflineTokenStore::lastValue(db, scope); };
        return QCoro::waitFor(database->run(job));
    }

    // The token a plain allocation hands out.
    qint64 allocate(const QString &scope = kScope)
    {
        // An empty result from the first callback means no earlier result exists, so a new token
        // is taken. The second callback receives that token and what it returns becomes the result
        // of the whole call.
        auto none = [](SqliteDatabase &) { return std::optional<qint64>(); };
        auto issued = [](SqliteDatabase &, qint64 token) { return token; };
        return QCoro::waitFor(OfflineTokenStore::instance().allocate(scope, none, issued));
    }

    void observe(const QVariant &token, const QString &scope = kScope)
    {
        QCoro::waitFor(OfflineTokenStore::instance().observe(scope, token));
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        database = std::make_unique<PosDatabase>(dir->filePath(QStringLiteral("pos.db")));
        PosDatabase::setInstance(database.get());
    }

    void cleanup() { database.reset(); }

    void scopeText()
    {
        PosSession session;
        session.serverUrl = QStringLiteral("https://shop.example//");
        session.restaurantId = 3;
        session.branchId = 7;
        QCOMPARE(OfflineTokenStore::scopeFor(session), kScope);
    }

    void tokensContinueTheSequencePerScope()
    {
        QCOMPARE(allocate(), 1);
        observe(57);
        QCOMPARE(allocate(), 58);
        QCOMPARE(allocate(QStringLiteral("https://shop.example|3|8")), 1);

        // Closing and reopening the file stands for a restart. The counter stood at 58, so the
        // next token is 59; a counter held in memory would start over.
        database.reset();
        database = std::make_unique<PosDatabase>(dir->filePath(QStringLiteral("pos.db")));
        PosDatabase::setInstance(database.get());
        QCOMPARE(allocate(), 59);
    }

    // Two registers that saw the same last token and then lose the server
    // each count on from it; their slips must still never read alike.
    void registersOfflineAtOnceHandOutDifferentTokens()
    {
        QTemporaryDir otherDir;
        PosDatabase other(otherDir.filePath(QStringLiteral("pos.db")));
        const PendingOrderScope scope{QStringLiteral("https://shop.example"), 3};
        // Installs the given database first, because both observe() and create() work on the
        // installed one. Both registers observe 57 and so both count to 58, which leaves the
        // terminal number as the difference between L3-58 and L4-58.
        auto queue = [&](PosDatabase &db, std::optional<qint64> terminal) {
            PosDatabase::setInstance(&db);
            observe(57);
            QJsonObject payload{{QStringLiteral("items"), QJsonArray()}};
            if (terminal)
                payload.insert(QStringLiteral("pos_terminal_id"), *terminal);
            return QCoro::waitFor(PendingOrderStore::create(7, std::nullopt, payload, kScope, scope));
        };

        QCOMPARE(queue(*database, 3).offlineTokenLabel(), QStringLiteral("L3-58"));
        QCOMPARE(queue(other, 4).offlineTokenLabel(), QStringLiteral("L4-58"));

        // Without a terminal the device's own mark stands in, the same for
        // every sale and after a restart.
        const QString first = *queue(*database, std::nullopt).offlineTokenLabel();
        // The mark is two capital letters without I, L and O. The number is 59 because this
        // database already gave 58 to terminal 3, and observing 57 again does not lower it.
        QVERIFY2(QRegularExpression(QStringLiteral("^L[A-HJKMNP-Z]{2}-59$")).match(first).hasMatch(), qPrintable(first));
        database = std::make_unique<PosDatabase>(dir->filePath(QStringLiteral("pos.db")));
        // Cutting the last two characters removes 59 and keeps the mark and dash, so the label
        // after the reopen must differ in the number alone.
        QCOMPARE(*queue(*database, std::nullopt).offlineTokenLabel(), first.chopped(2) + QStringLiteral("60"));
        PosDatabase::setInstance(database.get());
    }

    void observeOnlyRaises_data()
    {
        QTest::addColumn<QVariant>("token");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("zero") << QVariant(0) << qint64(9);
        QTest::newRow("negative") << QVariant(-3) << qint64(9);
        QTest::newRow("empty text") << QVariant(QString()) << qint64(9);
        QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << qint64(9);
        QTest::newRow("smaller") << QVariant(8) << qint64(9);
        QTest::newRow("none") << QVariant() << qint64(9);
        QTest::newRow("padded text") << QVariant(QStringLiteral(" 12 ")) << qint64(12);
        QTest::newRow("JSON number") << QVariant::fromValue(QJsonValue(15)) << qint64(15);
        QTest::newRow("JSON text") << QVariant::fromValue(QJsonValue(QStringLiteral("16"))) << qint64(16);
    }

    // Starts from 9 in a fresh database, so a value that is unusable or smaller must leave 9 in
    // place. Text is trimmed before it is read: " 12 " raises the counter to 12.
    void observeOnlyRaises()
    {
        QFETCH(QVariant, token);
        QFETCH(qint64, expected);
        observe(9);
        observe(token);
        QCOMPARE(last(), expected);
    }

    // A result found by the first callback is returned as it is, here -1, and the counter stays at
    // 0. When the second callback throws, its own insert and the counter step are undone together,
    // so the next sale gets 1 and no number is skipped.
    void allocateUsesNoTokenForAnExistingResultAndRollsBackOnError()
    {
        auto found = [](SqliteDatabase &) { return std::optional<qint64>(-1); };
        auto unused = [](SqliteDatabase &, qint64 token) { return token; };
        QCOMPARE(QCoro::waitFor(OfflineTokenStore::instance().allocate(kScope, found, unused)), -1);
        QCOMPARE(last(), 0);

        // Whatever the create step wrote goes with the counter.
        auto none = [](SqliteDatabase &) { return std::optional<qint64>(); };
        auto failing = [](SqliteDatabase &db, qint64 token) -> qint64 {
            db.execute(QStringLiteral("INSERT INTO offline_token_counters (scope, last_token) VALUES ('x', ?)"), token);
            throw std::runtime_error("printer on fire");
        };
        QCOMPARE(QCoro::waitFor(errorOf(OfflineTokenStore::instance().allocate(kScope, none, failing))),
                 QStringLiteral("printer on fire"));
        QCOMPARE(last(), 0);
        QCOMPARE(last(QStringLiteral("x")), 0);
        QCOMPARE(allocate(), 1);
    }

    void errorsReachTheCaller()
    {
        // A plain file takes the name the database path needs for a folder, so the database cannot
        // be opened there. Both calls must then report an error text to the caller.
        QFile blocker(dir->filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        database = std::make_unique<PosDatabase>(dir->filePath(QStringLiteral("blocked/pos.db")));
        PosDatabase::setInstance(database.get());
        OfflineTokenStore store; // the process-wide database by default
        QVERIFY(!QCoro::waitFor(errorOf(store.observe(kScope, 5))).isEmpty());
        auto none = [](SqliteDatabase &) { return std::optional<qint64>(); };
        auto issued = [](SqliteDatabase &, qint64 token) { return token; };
        QVERIFY(!QCoro::waitFor(errorOf(store.allocate(kScope, none, issued))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOfflineTokens)
#include "tst_offline_tokens.moc"
