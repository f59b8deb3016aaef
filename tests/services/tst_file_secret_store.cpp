// The private-file secret store: what one instance writes the next one reads,
// only the owner can open the folder and the files, and a damaged file is no
// secret rather than a failure or a wrong value.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "services/file_secret_store.h"
#include "support/pos_wait.h"

namespace {

const QString sessionKey = QStringLiteral("pos_session");

// Mask for comparing permissions. QFile::permissions can also report the separate bits for the
// current user, which would upset an exact comparison.
constexpr QFileDevice::Permissions ownerAndOthers =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
    | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
    | QFileDevice::ExeOther;
// A folder needs the execute bit to be entered, which the files do without.
constexpr QFileDevice::Permissions folderOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions fileOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

// Every test works in a temporary folder of its own, and stores built on the same path share
// nothing here but the files in it.
class TestFileSecretStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    // Two levels below the temporary folder, and neither exists at first, so a store's first write
    // has to create both.
    QString folder() const { return dir->filePath(QStringLiteral("data/secrets")); }

    // A failed read becomes a marker text, so a comparison with nullopt passes only when the store
    // answered properly that there is no secret.
    static std::optional<QString> readValue(FileSecretStore &store, const QString &key)
    {
        const SecretStore::ReadResult result = posWait(store.read(key));
        if (!result.ok)
            return QStringLiteral("<failed>");
        return result.value;
    }

private slots:
    void init()
    {
        // Replacing the pointer destroys the previous test's folder together with its files.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void newInstanceReadsWhatTheLastOneWrote()
    {
        // Quotes, a backslash, a non-ASCII letter and a line break would each show up a mistake in
        // escaping or encoding.
        const QString secret = QStringLiteral("{\"token\":\"abc\\\"\",\"name\":\"Zoë\"}\n");
        {
            // The first store is destroyed before the second is built, so the value has to come
            // from the folder.
            FileSecretStore first(folder());
            QVERIFY(posWait(first.write(sessionKey, secret)));
            QVERIFY(posWait(first.write(QStringLiteral("pos_pin_7"), QStringLiteral("digest"))));
        }
        FileSecretStore second(folder());
        QCOMPARE(readValue(second, sessionKey), std::optional<QString>(secret));
        QVERIFY(posWait(second.write(sessionKey, QStringLiteral("newer"))));
        QCOMPARE(readValue(second, sessionKey), std::optional<QString>(QStringLiteral("newer")));

        QVERIFY(posWait(second.remove(sessionKey)));
        QCOMPARE(readValue(second, sessionKey), std::nullopt);
        // Removing what is not there counts as removed; the other key stays.
        QVERIFY(posWait(second.remove(sessionKey)));
        QCOMPARE(readValue(second, QStringLiteral("pos_pin_7")), std::optional<QString>(QStringLiteral("digest")));
        // Nothing else is left behind in the folder (no temporary files).
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void onlyTheOwnerCanOpenFolderAndFiles()
    {
        // A folder left open by someone else is narrowed on the first write.
        QVERIFY(QDir().mkpath(folder()));
        // Group and others may list and enter the folder here, and the write below must take both
        // rights away.
        QVERIFY(QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                    | QFileDevice::ExeOther));
        FileSecretStore store(folder());
        QVERIFY(posWait(store.write(sessionKey, QStringLiteral("s"))));
        QCOMPARE(QFile::permissions(folder()) & ownerAndOthers, folderOnly);
        QCOMPARE(QFile::permissions(store.filePathFor(sessionKey)) & ownerAndOthers, fileOnly);
        // An overwrite keeps the narrow permissions.
        QVERIFY(posWait(store.write(sessionKey, QStringLiteral("t"))));
        QCOMPARE(QFile::permissions(store.filePathFor(sessionKey)) & ownerAndOthers, fileOnly);
        // Keys never leave the folder, whatever they hold.
        const QString odd = QStringLiteral("../../etc/x");
        QVERIFY(posWait(store.write(odd, QStringLiteral("v"))));
        // The key contains path separators and parent steps, yet its file must sit directly in the
        // folder. Reading it back shows that the same key leads to the same file again.
        QCOMPARE(QFileInfo(store.filePathFor(odd)).absolutePath(), QFileInfo(folder()).absoluteFilePath());
        QCOMPARE(readValue(store, odd), std::optional<QString>(QStringLiteral("v")));
    }

    void damagedFileIsNoSecret_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Marks the row whose content is a valid record and whose file permissions alone stand in
        // the way.
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("cut short") << QByteArray("{\"key\":\"pos_session\",\"value\":\"abc") << false;
        // The length is given because the text starts with a zero byte. Without it the array would
        // end there and the row would repeat the empty one.
        QTest::newRow("not json") << QByteArray("\x00\x01garbage", 9) << false;
        // Well-formed, but the key inside differs from the key asked for, so the value must not be
        // handed out.
        QTest::newRow("another key's record") << QByteArray(R"({"key":"other","value":"abc"})") << false;
        // A number is not converted to text; the record counts as no secret.
        QTest::newRow("value not text") << QByteArray(R"({"key":"pos_session","value":5})") << false;
        QTest::newRow("unreadable") << QByteArray(R"({"key":"pos_session","value":"abc"})") << true;
    }
    void damagedFileIsNoSecret()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, unreadable);
        FileSecretStore store(folder());
        // A proper write first creates the folder and the file, so the damage lands exactly where
        // the store will look.
        QVERIFY(posWait(store.write(sessionKey, QStringLiteral("good"))));
        QFile file(store.filePathFor(sessionKey));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        if (unreadable)
            QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
        // Some accounts, such as root, can read the file despite its permissions. The row would
        // then prove nothing, so it is skipped.
        if (unreadable && file.open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");

        // Read directly rather than through readValue, to check the success flag and the missing
        // value separately.
        const SecretStore::ReadResult result = posWait(store.read(sessionKey));
        QVERIFY(result.ok);
        QCOMPARE(result.value, std::nullopt);
        // The next write replaces the damaged file.
        QVERIFY(posWait(store.write(sessionKey, QStringLiteral("fresh"))));
        // In the unreadable row this also shows that the owner can read the file again after the
        // write.
        QCOMPARE(readValue(store, sessionKey), std::optional<QString>(QStringLiteral("fresh")));
    }

    void folderThatCannotBeMadeFailsWrites()
    {
        // An ordinary file takes the place of a parent folder, so the path below it cannot be
        // created.
        QFile blocker(dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FileSecretStore store(dir->filePath(QStringLiteral("blocker/secrets")));
        QVERIFY(!posWait(store.write(sessionKey, QStringLiteral("s"))));
        // Only the write reports the failure. A read finds no file there and answers as for a
        // secret that was never stored.
        const SecretStore::ReadResult result = posWait(store.read(sessionKey));
        QVERIFY(result.ok);
        QCOMPARE(result.value, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestFileSecretStore)
#include "tst_file_secret_store.moc"
