/*
 * Tests the small stores for device pairing, location, work mode, terminal code and local PIN by
 * writing through one side and checking the other, either the store's own read or the raw
 * preference. Each test starts with renewed preferences and an empty in-memory secret store. The
 * PIN tests pass that store into each call and make it fail or answer slowly, to see when the copy
 * in the preferences takes over. The iteration count and read limit are static settings that
 * outlive a test, so they have to be put back.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "services/pos_device_binding_storage.h"
#include "services/pos_local_pin_storage.h"
#include "services/pos_location_storage.h"
#include "services/pos_storage.h"
#include "services/pos_terminal_storage.h"
#include "services/pos_work_mode_storage.h"
#include "support/in_memory_secret_store.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;

namespace {

const QString server = QStringLiteral("https://pos.example.test");

void putPreference(const QString &key, const QString &value)
{
    PosStorage::openPreferences()->setValue(key, value);
}

// Tells a missing key (nullopt) from a key that holds an empty string, which value() alone would
// not.
std::optional<QString> preference(const QString &key)
{
    const auto prefs = PosStorage::openPreferences();
    return prefs->contains(key) ? std::optional<QString>(prefs->value(key).toString()) : std::nullopt;
}

// A record of the older form, as earlier versions wrote it.
QString legacyRecord(const QString &pin)
{
    // A fixed salt makes the record the same on each call. Its base64url text contains no colon,
    // so the separator added below stays unambiguous.
    const QString salt = QString::fromLatin1(QByteArray(16, '\x07').toBase64(QByteArray::Base64UrlEncoding));
    return salt + u':' + PosLocalPinStorage::legacyDigest(pin, salt);
}

} // namespace

class TestPosSmallStores : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    // Shared with the code under test, so a test can look into entries or switch on failures while
    // the PIN storage uses the same object.
    std::shared_ptr<InMemorySecretStore> secrets;

    // This and the two helpers below block on the asynchronous PIN calls and fill in the test's
    // secret store, so a test reads as plain sequential steps.
    bool hasPin(qint64 userId, const QString &address = server)
    {
        return posWait(PosLocalPinStorage::hasPin(userId, address, secrets));
    }
    bool verify(const QString &pin, qint64 userId, const QString &address = server)
    {
        return posWait(PosLocalPinStorage::verifyPin(pin, userId, address, secrets));
    }
    void save(const QString &pin, qint64 userId, const QString &address = server)
    {
        posWait(PosLocalPinStorage::savePin(pin, userId, address, secrets));
    }

private slots:
    void initTestCase()
    {
        // PBKDF2 at full strength takes ~100 ms a call; one test keeps it.
        PosLocalPinStorage::setIterationsForTesting(1000);
    }

    // The read limit is reset here because slowSecretStoreAnswersFromPreferences changes it and
    // the setting would otherwise reach the tests after it.
    void init()
    {
        QVERIFY(preferences.renew());
        secrets = std::make_shared<InMemorySecretStore>();
        PosLocalPinStorage::setSecretReadLimitForTesting(std::nullopt);
    }

    void deviceBindingRoundTrip()
    {
        QCOMPARE(PosDeviceBindingStorage::read(), std::nullopt);
        putPreference(PosDeviceBindingStorage::key, QString());
        QCOMPARE(PosDeviceBindingStorage::read(), std::nullopt);

        // Without names the stored JSON must leave those members out entirely, and its exact text
        // is compared, member order included.
        PosDeviceBinding bare;
        bare.restaurantId = 3;
        bare.branchId = 9;
        bare.terminalCode = QStringLiteral("T1");
        PosDeviceBindingStorage::save(bare);
        QCOMPARE(*preference(PosDeviceBindingStorage::key),
                 QStringLiteral(R"({"restaurant_id":3,"branch_id":9,"terminal_code":"T1"})"));
        QCOMPARE(PosDeviceBindingStorage::read(), bare);

        PosDeviceBinding named = bare;
        named.restaurantName = QStringLiteral("Spice Route");
        named.branchName = QStringLiteral("Harbour");
        named.terminalName = QStringLiteral("Front desk");
        PosDeviceBindingStorage::save(named);
        QCOMPARE(PosDeviceBindingStorage::read(), named);

        // Numbers stored as strings are still accepted, and the terminal code is put into upper
        // case on reading, so t-2 comes back as T-2.
        putPreference(PosDeviceBindingStorage::key,
                      QStringLiteral(R"({"restaurant_id":"4","branch_id":"11","terminal_code":"t-2"})"));
        const auto lenient = PosDeviceBindingStorage::read();
        QVERIFY(lenient);
        QCOMPARE(lenient->restaurantId, 4);
        QCOMPARE(lenient->branchId, 11);
        QCOMPARE(lenient->terminalCode, QStringLiteral("T-2"));

        PosDeviceBindingStorage::clear();
        QCOMPARE(PosDeviceBindingStorage::read(), std::nullopt);
    }

    void deviceBindingRejectsDamage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not json") << QStringLiteral("{restaurant");
        QTest::newRow("json list") << QStringLiteral("[1,2]");
        // This parses as a JSON object, so the damage shows only when the type of a single member
        // is checked.
        QTest::newRow("name of wrong kind") << QStringLiteral(R"({"restaurant_id":1,"branch_name":5})");
    }

    // A damaged pairing must not send every start-up to the error phase:
    // it reads as none and is removed, so the device simply pairs again.
    void deviceBindingRejectsDamage()
    {
        QFETCH(QString, stored);
        putPreference(PosDeviceBindingStorage::key, stored);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Dropping the unreadable device pairing")));
        QCOMPARE(PosDeviceBindingStorage::read(), std::nullopt);
        QCOMPARE(PosDeviceBindingStorage::read(), std::nullopt); // removed: no second warning
    }

    void locationRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("valid");
        QTest::newRow("pair") << QStringLiteral("5:17") << true;
        QTest::newRow("three parts") << QStringLiteral("5:17:2") << false;
        QTest::newRow("one part") << QStringLiteral("5") << false;
        // Splitting "5:" still gives two parts, so the count of parts alone would let it through.
        QTest::newRow("empty part") << QStringLiteral("5:") << false;
        QTest::newRow("not a number") << QStringLiteral("five:17") << false;
        QTest::newRow("fraction") << QStringLiteral("5:1.5") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void locationRead()
    {
        QFETCH(QString, stored);
        QFETCH(bool, valid);
        putPreference(PosLocationStorage::key(server, 8), stored);
        const auto read = PosLocationStorage::read(server, 8);
        QCOMPARE(read.has_value(), valid);
        if (valid)
            QCOMPARE(*read, (PosLocationPreference{5, 17}));
    }

    void locationIsPerServerAndUser()
    {
        // The first two arguments run opposite to the stored pair: write(17, 5, ...) reads back as
        // {5, 17}. Spaces, letter case and trailing slashes of the address must not matter, so
        // this spelling and the plain one share a key.
        PosLocationStorage::write(17, 5, QStringLiteral("  HTTPS://POS.example.test//  "), 8);
        QCOMPARE(PosLocationStorage::read(server, 8), (PosLocationPreference{5, 17}));
        QCOMPARE(PosLocationStorage::read(server + u'/', 8), (PosLocationPreference{5, 17}));
        QCOMPARE(PosLocationStorage::read(server, 9), std::nullopt);
        QCOMPARE(PosLocationStorage::read(QStringLiteral("https://other.example.test"), 8), std::nullopt);

        // The key must not move between runs or builds.
        QCOMPARE(PosLocationStorage::serverAddressDigest(server),
                 QString::fromLatin1(QCryptographicHash::hash("https://pos.example.test", QCryptographicHash::Sha256)
                                         .toHex()
                                         .left(16)));
        // The key is spelled out in full: prefix, the first 16 hex digits of the SHA-256 of the
        // address, then the user id. Changing any part would leave locations that are already
        // saved unreachable.
        QVERIFY(preference(QStringLiteral("pos_location_") + PosLocationStorage::serverAddressDigest(server)
                           + QStringLiteral("_8")));
    }

    void workModePerBranch()
    {
        // Reading ignores surrounding spaces and letter case. An unknown word such as "bar" gives
        // the same nullopt as a branch with nothing stored.
        putPreference(PosWorkModeStorage::key(7), QStringLiteral("  Kitchen "));
        QCOMPARE(PosWorkModeStorage::read(7), PosWorkMode::kitchen);
        putPreference(PosWorkModeStorage::key(7), QStringLiteral("bar"));
        QCOMPARE(PosWorkModeStorage::read(7), std::nullopt);
        QCOMPARE(PosWorkModeStorage::read(8), std::nullopt);

        PosWorkModeStorage::write(7, PosWorkMode::register_);
        PosWorkModeStorage::write(8, PosWorkMode::waiter);
        QCOMPARE(preference(QStringLiteral("quend_pos_work_mode_7")), QStringLiteral("register"));
        PosWorkModeStorage::clear(7);
        QCOMPARE(PosWorkModeStorage::read(7), std::nullopt);
        QCOMPARE(PosWorkModeStorage::read(8), PosWorkMode::waiter);
    }

    void terminalCodePerBranch()
    {
        QCOMPARE(PosTerminalStorage::readTerminalCode(4), std::nullopt);
        // The code is trimmed and put into upper case on writing only. Reading returns the stored
        // text untouched, which the value " raw " shows below.
        PosTerminalStorage::writeTerminalCode(4, QStringLiteral("  front-1 "));
        QCOMPARE(preference(QStringLiteral("quend_pos_terminal_4")), QStringLiteral("FRONT-1"));
        putPreference(PosTerminalStorage::key(4), QStringLiteral(" raw "));
        QCOMPARE(PosTerminalStorage::readTerminalCode(4), QStringLiteral(" raw "));
    }

    void pinVerifierIsPbkdf2()
    {
        // RFC 7914, section 11: PBKDF2-HMAC-SHA256("passwd", "salt", 1), first 32 bytes.
        const QString record = PosLocalPinStorage::makeVerifier(QStringLiteral("passwd"), "salt", 1);
        // A record has four fields separated by $, among them the scheme, the iteration count and,
        // last, the derived key in base64url. Storing the count in the record lets it be checked
        // later even if the current setting has changed.
        const QStringList parts = record.split(u'$');
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0), QStringLiteral("pbkdf2-sha256"));
        QCOMPARE(parts.at(1), QStringLiteral("1"));
        QCOMPARE(QByteArray::fromBase64(parts.at(3).toLatin1(), QByteArray::Base64UrlEncoding).toHex(),
                 QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
    }

    void pinSavedInBothStores()
    {
        QVERIFY(!hasPin(42));
        QVERIFY(!verify(QStringLiteral("1234"), 42));

        save(QStringLiteral("1234"), 42);
        // The same record goes into both stores under one key, made of a versioned prefix, a part
        // for the server and the user id.
        const QString key = PosLocalPinStorage::key(42, server);
        QVERIFY(key.startsWith(QStringLiteral("pos_local_pin_v2_")));
        QVERIFY(key.endsWith(QStringLiteral("_42")));
        QVERIFY(secrets->entries.contains(key));
        const QString first = secrets->entries.value(key);
        QCOMPARE(preference(key), first);
        QVERIFY(!first.contains(QStringLiteral("1234")));

        QVERIFY(hasPin(42));
        QVERIFY(verify(QStringLiteral("1234"), 42));
        QVERIFY(!verify(QStringLiteral("1235"), 42));
        // A correct beginning of the PIN is not enough, and neither is an empty entry.
        QVERIFY(!verify(QStringLiteral("123"), 42));
        QVERIFY(!verify(QString(), 42));

        // A new salt every time, and both records verify.
        save(QStringLiteral("1234"), 42);
        QVERIFY(secrets->entries.value(key) != first);
        // The first record is no longer stored, but it still verifies by itself, because what the
        // check needs travels inside the record.
        QVERIFY(PosLocalPinStorage::checkVerifier(QStringLiteral("1234"), first));
        QVERIFY(verify(QStringLiteral("1234"), 42));
    }

    void pinIsScopedByServerAndUser()
    {
        save(QStringLiteral("2468"), 7);
        // The address is normalised before it becomes part of the key, so another spelling of the
        // same server finds the PIN while a different host does not.
        QVERIFY(verify(QStringLiteral("2468"), 7, QStringLiteral("HTTPS://pos.example.test/")));
        QVERIFY(!hasPin(8));
        QVERIFY(!verify(QStringLiteral("2468"), 8));
        QVERIFY(!hasPin(7, QStringLiteral("https://other.example.test")));
        QVERIFY(!verify(QStringLiteral("2468"), 7, QStringLiteral("https://other.example.test")));
    }

    void pinFallsBackToPreferencesWhenSecretStoreFails()
    {
        // A failing secret store must not make the save fail: the record then lives in the
        // preferences only. The fallback is tried twice, first with a readable store that lacks
        // the entry, then with one whose reads fail as well.
        secrets->failWrites = true;
        save(QStringLiteral("1111"), 5);
        const QString key = PosLocalPinStorage::key(5, server);
        QVERIFY(!secrets->entries.contains(key));
        QVERIFY(preference(key));
        QVERIFY(verify(QStringLiteral("1111"), 5));

        secrets->failReads = true;
        QVERIFY(hasPin(5));
        QVERIFY(verify(QStringLiteral("1111"), 5));

        // Once the store works again both hold the new record.
        secrets->setFailing(false);
        // The new save has to overwrite the copy in the preferences too; otherwise the old PIN
        // 1111 could still be accepted through the fallback.
        save(QStringLiteral("2222"), 5);
        QVERIFY(secrets->entries.contains(key));
        QCOMPARE(preference(key), secrets->entries.value(key));
        QVERIFY(verify(QStringLiteral("2222"), 5));
        QVERIFY(!verify(QStringLiteral("1111"), 5));
    }

    void slowSecretStoreAnswersFromPreferences()
    {
        // A store that answers, only slowly: the save waits for it and still
        // leaves the preference copy that a later read falls back to.
        secrets->delay = 300ms;
        // At 40 ms the limit is well below the 300 ms delay, so reads give up on the store while
        // the save above all still completes in it.
        PosLocalPinStorage::setSecretReadLimitForTesting(40ms);
        save(QStringLiteral("3333"), 6);
        QVERIFY(secrets->entries.contains(PosLocalPinStorage::key(6, server)));

        QElapsedTimer timer;
        timer.start();
        QVERIFY(hasPin(6));
        QVERIFY(verify(QStringLiteral("3333"), 6));
        QVERIFY(!verify(QStringLiteral("3334"), 6));
        // Three calls that each waited out the 300 ms delay would take at least 900 ms, so staying
        // under 750 ms shows that the limit cut the waiting short.
        QVERIFY(timer.elapsed() < 250 * 3);
    }

    void unusableSecretValueUsesPreferences()
    {
        const QString key = PosLocalPinStorage::key(9, server);
        // A value that is no verifier counts as absent: with empty preferences there is no PIN,
        // and once they hold a proper record that one is used although the garbage is still in the
        // store.
        secrets->entries.insert(key, QStringLiteral("garbage"));
        QVERIFY(!hasPin(9));
        putPreference(key, PosLocalPinStorage::makeVerifier(QStringLiteral("5555")));
        QVERIFY(hasPin(9));
        QVERIFY(verify(QStringLiteral("5555"), 9));
    }

    void damagedVerifiersNeverMatch_data()
    {
        QTest::addColumn<QString>("record");
        // Each row is built for the PIN that the test then tries, so a refusal can only come from
        // the form of the record. The short key keeps 10 base64 characters, which is 7 whole bytes
        // where 32 are expected.
        const QString good = PosLocalPinStorage::makeVerifier(QStringLiteral("7777"));
        const QStringList parts = good.split(u'$');
        QTest::newRow("other scheme") << QStringLiteral("md5$1000$") + parts.at(2) + u'$' + parts.at(3);
        QTest::newRow("no iterations") << parts.at(0) + QStringLiteral("$0$") + parts.at(2) + u'$' + parts.at(3);
        QTest::newRow("short key") << parts.at(0) + u'$' + parts.at(1) + u'$' + parts.at(2) + u'$'
                + parts.at(3).left(10);
        QTest::newRow("extra part") << good + QStringLiteral("$x");
        QTest::newRow("legacy text") << legacyRecord(QStringLiteral("7777"));
    }

    void damagedVerifiersNeverMatch()
    {
        QFETCH(QString, record);
        QVERIFY(!PosLocalPinStorage::isVerifier(record));
        QVERIFY(!PosLocalPinStorage::checkVerifier(QStringLiteral("7777"), record));
    }

    void legacyRecordVerifiesUntilReplaced()
    {
        const QString oldKey = PosLocalPinStorage::legacyKey(42);
        QCOMPARE(oldKey, QStringLiteral("pos_local_pin_v1_42"));
        // Both stores get the old record, because the save further down has to remove it from
        // both; one left behind would keep the old PIN valid through the fallback.
        secrets->entries.insert(oldKey, legacyRecord(QStringLiteral("9876")));
        putPreference(oldKey, legacyRecord(QStringLiteral("9876")));

        QVERIFY(hasPin(42));
        QVERIFY(verify(QStringLiteral("9876"), 42));
        QVERIFY(!verify(QStringLiteral("9877"), 42));
        // The older form has exactly two parts around one colon, so a text with three is refused.
        QVERIFY(!PosLocalPinStorage::checkLegacyRecord(QStringLiteral("9876"), QStringLiteral("a:b:c")));

        save(QStringLiteral("1357"), 42);
        QVERIFY(!secrets->entries.contains(oldKey));
        QVERIFY(!preference(oldKey));
        QVERIFY(verify(QStringLiteral("1357"), 42));
        QVERIFY(!verify(QStringLiteral("9876"), 42));
    }

    void legacyRecordInPreferencesOnly()
    {
        putPreference(PosLocalPinStorage::legacyKey(3), legacyRecord(QStringLiteral("2580")));
        // The fallback to the preferences has to cover the older key as well, not just the current
        // one.
        secrets->failReads = true;
        QVERIFY(hasPin(3));
        QVERIFY(verify(QStringLiteral("2580"), 3));
    }

    void realStrengthTakesItsTime()
    {
        // nullopt lifts the reduced count set in initTestCase, so iterations() returns the real
        // one. That number then has to appear in the saved record, right after the scheme.
        PosLocalPinStorage::setIterationsForTesting(std::nullopt);
        const int iterations = PosLocalPinStorage::iterations();
        QVERIFY(iterations >= PosLocalPinStorage::minimumIterations);
        save(QStringLiteral("8642"), 77);
        QVERIFY(secrets->entries.value(PosLocalPinStorage::key(77, server))
                    .startsWith(QStringLiteral("pbkdf2-sha256$") + QString::number(iterations) + u'$'));
        QVERIFY(verify(QStringLiteral("8642"), 77));
        PosLocalPinStorage::setIterationsForTesting(1000);
    }
};

QTEST_GUILESS_MAIN(TestPosSmallStores)
#include "tst_pos_small_stores.moc"
