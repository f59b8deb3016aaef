/*
 * Checks what PosStorage keeps, where it keeps it, and what it does when a copy is damaged or the
 * secret store fails or is slow. Before a test runs, init points QSettings at a new temporary
 * directory, makes an empty in-memory secret store and clears the cache held for the process.
 * Building a second PosStorage over the same store stands for a restart of the program.
 * putPreference and hasPreference reach the preferences directly, so tests can plant old or broken
 * values and see what is left. The last test uses the machine's real keychain.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

#include "services/keychain_secret_store.h"
#include "services/pos_storage.h"
#include "support/in_memory_secret_store.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;

namespace {

// The token is a distinctive text, so tests can search the raw preference file for it.
PosSession sampleSession()
{
    PosSession session;
    session.serverUrl = QStringLiteral("https://pos.example.test");
    session.token = QStringLiteral("secret-bearer-token");
    session.restaurantId = 7;
    session.branchId = 12;
    session.userId = 42;
    session.userName = QStringLiteral("Asha");
    session.hasPosPin = true;
    return session;
}

QString sessionText(const PosSession &session)
{
    return QString::fromUtf8(QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact));
}

// QCoro::waitFor never returns when the task throws, so catch inside.
QCoro::Task<bool> failsWithFormatError(QCoro::Task<std::optional<PosSession>> task)
{
    // Only a JsonFormatError gives true; a normal return gives false. The task is a parameter
    // taken by value, so it lives in this coroutine while it is awaited.
    try {
        co_await std::move(task);
    } catch (const JsonFormatError &) {
        co_return true;
    }
    co_return false;
}

} // namespace

class TestPosStorage : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<InMemorySecretStore> secrets;

    // The preference file as it is on disk.
    QString iniText() const
    {
        QFile file(dir->filePath(QStringLiteral("KOVRA/kovra-pos.ini")));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }

    void putPreference(const QString &key, const QVariant &value)
    {
        PosStorage::openPreferences()->setValue(key, value);
    }

    bool hasPreference(const QString &key)
    {
        return PosStorage::openPreferences()->contains(key);
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // setPath affects QSettings objects made after it, so it has to come before the first
        // preference access of the test.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir->path());
        secrets = std::make_shared<InMemorySecretStore>();
        // The hidden menu ids are cached for the whole process, so without this the ids saved in
        // one test would answer the reads of the next.
        PosStorage::resetProcessCache();
    }

    void preferencesSurviveRestart()
    {
        {
            PosStorage fresh(secrets);
            QCOMPARE(fresh.getServerUrl(), std::nullopt);
            QCOMPARE(fresh.getThemeMode(), std::nullopt);
            QCOMPARE(fresh.getLocaleCode(), std::nullopt);
            QCOMPARE(fresh.getLanguageCatalogs(), std::nullopt);
            QCOMPARE(fresh.getAutoLockEnabled(), false);

            fresh.saveServerUrl(QStringLiteral("https://pos.example.test/"));
            // Mode and locale are trimmed and lower-cased, so "  Dark " comes back as "dark" and "
            // HI " as "hi", while the server address keeps its trailing slash.
            fresh.saveThemeMode(QStringLiteral("  Dark "));
            fresh.saveLocaleCode(QStringLiteral(" HI "));
            // An unquoted comma in an INI value would split it into a list, so this text with a
            // comma and Hindi letters shows that the round trip keeps it whole.
            fresh.saveLanguageCatalogs(QStringLiteral(R"({"hi":{"commonCancel":"रद्द करें, अभी"}})"));
            fresh.saveAutoLockEnabled(true);
        }
        QVERIFY(iniText().contains(QStringLiteral("pos_server_url")));

        PosStorage restarted(secrets);
        QCOMPARE(restarted.getServerUrl(), QStringLiteral("https://pos.example.test/"));
        QCOMPARE(restarted.getThemeMode(), QStringLiteral("dark"));
        QCOMPARE(restarted.getLocaleCode(), QStringLiteral("hi"));
        QCOMPARE(restarted.getLanguageCatalogs(),
                 QStringLiteral(R"({"hi":{"commonCancel":"रद्द करें, अभी"}})"));
        QCOMPARE(restarted.getAutoLockEnabled(), true);

        putPreference(PosStorage::legacyLanguageCatalogsKey, QStringLiteral("{}"));
        restarted.removeLanguageCatalogs();
        QVERIFY(!hasPreference(PosStorage::languageCatalogsKey));
        QVERIFY(!hasPreference(PosStorage::legacyLanguageCatalogsKey));
    }

    void sessionGoesOnlyToTheSecretStore()
    {
        const PosSession session = sampleSession();
        // The temporary PosStorage lives until the end of the full statement, so it is still there
        // while waitFor runs the task.
        QCoro::waitFor(PosStorage(secrets).saveSession(session));

        QCOMPARE(QCoro::waitFor(PosStorage(secrets).getSession()), session);
        QVERIFY(secrets->entries.contains(PosStorage::sessionKey));
        QVERIFY(!hasPreference(PosStorage::sessionKey));
        QVERIFY(!iniText().contains(session.token));
    }

    void oldPlainSessionMovesOnce()
    {
        const PosSession session = sampleSession();
        putPreference(PosStorage::sessionKey, sessionText(session));

        QCOMPARE(QCoro::waitFor(PosStorage(secrets).getSession()), session);
        QVERIFY(!hasPreference(PosStorage::sessionKey));
        QVERIFY(!iniText().contains(session.token));
        QCOMPARE(PosSession::fromJson(QJsonDocument::fromJson(
                     secrets->entries.value(PosStorage::sessionKey).toUtf8()).object()),
                 session);

        // The next start finds it in the secure store.
        QCOMPARE(QCoro::waitFor(PosStorage(secrets).getSession()), session);
    }

    void damagedCopies()
    {
        // A secure entry that is no session falls back to the plain copy.
        secrets->entries.insert(PosStorage::sessionKey, QStringLiteral("{\"token\": 5}"));
        putPreference(PosStorage::sessionKey, sessionText(sampleSession()));
        QCOMPARE(QCoro::waitFor(PosStorage(secrets).getSession()), sampleSession());

        // A damaged plain copy fails this start and is gone by the next one.
        secrets->entries.clear();
        // The secure store was emptied just above, so the read has to reach this plain copy. The
        // damaged text surfaces as a JsonFormatError once, because the copy is gone when that call
        // has ended.
        putPreference(PosStorage::sessionKey, QStringLiteral("{not json"));
        QVERIFY(QCoro::waitFor(failsWithFormatError(PosStorage(secrets).getSession())));
        QVERIFY(!hasPreference(PosStorage::sessionKey));
        QCOMPARE(QCoro::waitFor(PosStorage(secrets).getSession()), std::nullopt);
    }

    void failingSecretStoreKeepsNothing()
    {
        secrets->setFailing(true);
        PosStorage storage(secrets);
        // Saving to a failing store neither throws nor falls back to the plain preferences: the
        // session is simply not kept.
        QCoro::waitFor(storage.saveSession(sampleSession()));
        QCOMPARE(QCoro::waitFor(PosStorage(secrets).getSession()), std::nullopt);
        QVERIFY(!hasPreference(PosStorage::sessionKey));

        // Removal failures are ignored; the plain copy still goes.
        putPreference(PosStorage::sessionKey, sessionText(sampleSession()));
        QCoro::waitFor(storage.clearSession());
        QVERIFY(!hasPreference(PosStorage::sessionKey));
    }

    void slowSecretStoreIsCutOff()
    {
        secrets->entries.insert(PosStorage::sessionKey, sessionText(sampleSession()));
        secrets->setTimeout(50ms);

        // Late but in time: the answer is used.
        secrets->delay = 10ms;
        QCOMPARE(QCoro::waitFor(PosStorage(secrets).getSession()), sampleSession());

        // Never in time: no session, no hang, no throw.
        secrets->delay = 2s;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(PosStorage(secrets).getSession()), std::nullopt);
        QCoro::waitFor(PosStorage(secrets).saveSession(sampleSession()));
        // One full delay alone takes 2 s, so staying under 1 s shows that neither the read nor the
        // save waited it out.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    void storageGoneWhileWaiting()
    {
        // The delay leaves the save suspended when the storage object is destroyed below. The task
        // has to finish without needing that object, and the entry has to be written all the same.
        secrets->delay = 20ms;
        auto storage = std::make_unique<PosStorage>(secrets);
        auto pending = storage->saveSession(sampleSession());
        storage.reset();
        QCoro::waitFor(pending);
        QVERIFY(secrets->entries.contains(PosStorage::sessionKey));
    }

    void clearAllForgetsServerAndSession()
    {
        PosStorage storage(secrets);
        storage.saveServerUrl(QStringLiteral("https://pos.example.test"));
        storage.saveThemeMode(QStringLiteral("dark"));
        QCoro::waitFor(storage.saveSession(sampleSession()));

        QCoro::waitFor(storage.clearAll());
        QCOMPARE(storage.getServerUrl(), std::nullopt);
        QCOMPARE(QCoro::waitFor(storage.getSession()), std::nullopt);
        QCOMPARE(storage.getThemeMode(), QStringLiteral("dark"));
    }

    void hiddenIds_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QSet<QString>>("expected");
        QTest::newRow("absent") << QVariant() << QSet<QString>();
        // Ids are stored as a JSON array in text form; the number 3 becomes the string "3". Text
        // that does not parse, or parses to something other than an array, gives an empty set.
        QTest::newRow("strings and numbers")
            << QVariant(QStringLiteral(R"(["sounds", 3, "help"])"))
            << QSet<QString>{QStringLiteral("sounds"), QStringLiteral("3"), QStringLiteral("help")};
        QTest::newRow("not json") << QVariant(QStringLiteral("[sounds")) << QSet<QString>();
        QTest::newRow("an object") << QVariant(QStringLiteral(R"({"a":1})")) << QSet<QString>();
    }

    void hiddenIds()
    {
        QFETCH(QVariant, stored);
        QFETCH(QSet<QString>, expected);
        if (stored.isValid())
            putPreference(PosStorage::moreHiddenOptionsKey, stored);
        QCOMPARE(PosStorage(secrets).getMoreMenuHiddenIds(), expected);
    }

    void hiddenIdsAreCachedAfterSave()
    {
        PosStorage storage(secrets);
        const QSet<QString> saved{QStringLiteral("help"), QStringLiteral("about")};
        storage.saveMoreMenuHiddenIds(saved);

        // Written behind the cache: a read through another PosStorage still gives the saved ids,
        // so the cache belongs to the process and not to one object.
        putPreference(PosStorage::moreHiddenOptionsKey, QStringLiteral(R"(["other"])"));
        QSet<QString> copy = PosStorage(secrets).getMoreMenuHiddenIds();
        QCOMPARE(copy, saved);
        // The caller has its own copy; changing it must not reach the cache.
        copy.insert(QStringLiteral("changed by caller"));
        QCOMPARE(storage.getMoreMenuHiddenIds(), saved);

        // What a new process would read.
        storage.saveMoreMenuHiddenIds(saved);
        // The save just above has replaced the planted ["other"] in the preferences, so the read
        // after the reset finds the saved ids there.
        PosStorage::resetProcessCache();
        QCOMPARE(PosStorage(secrets).getMoreMenuHiddenIds(), saved);
    }

    // The real keychain of this machine: it either works or fails cleanly,
    // and never hangs (a machine without a secret service fails at once).
    void platformKeychainAnswersInTime()
    {
        auto keychain = std::make_shared<KeychainSecretStore>(QStringLiteral("kovra-pos-test"));
        keychain->setTimeout(3s);
        // The process id keeps the probes of runs at the same time apart.
        const QString key = QStringLiteral("probe_%1").arg(QCoreApplication::applicationPid());

        QElapsedTimer clock;
        clock.start();
        const bool written = QCoro::waitFor(keychain->write(key, QStringLiteral("value")));
        const SecretStore::ReadResult read = QCoro::waitFor(keychain->read(key));
        const bool removed = QCoro::waitFor(keychain->remove(key));
        // Three calls cut off at 3 s each add up to 9 s, which leaves 3 s to spare.
        QVERIFY(clock.elapsed() < 12000);

        if (written) {
            QVERIFY(read.ok);
            QCOMPARE(read.value, QStringLiteral("value"));
            QVERIFY(removed);
        } else {
            qInfo("no usable keychain here: every call failed cleanly");
            QVERIFY(!read.ok || !read.value);
        }

        // Through PosStorage a failing keychain means "not signed in".
        PosStorage storage(keychain);
        QCoro::waitFor(storage.saveSession(sampleSession()));
        const auto session = QCoro::waitFor(storage.getSession());
        QCOMPARE(session.has_value(), written);
        // Takes the sample session out of the real keychain again.
        QCoro::waitFor(storage.clearSession());
    }
};

QTEST_GUILESS_MAIN(TestPosStorage)
#include "tst_pos_storage.moc"
