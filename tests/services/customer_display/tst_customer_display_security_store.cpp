#include <QtTest>

#include <QSslCertificate>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "services/customer_display/customer_display_security_store.h"
#include "support/in_memory_secret_store.h"
#include "support/pos_wait.h"
#include "utils/pos_errors.h"

namespace {

using Store = CustomerDisplaySecurityStore;

struct ParsedCertificate
{
    X509 *cert = nullptr;
    ~ParsedCertificate() { X509_free(cert); }
};

ParsedCertificate parse(const QString &pem)
{
    const QByteArray bytes = pem.toUtf8();
    BIO *bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
    ParsedCertificate parsed{PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)};
    BIO_free(bio);
    return parsed;
}

QByteArray serialDer(X509 *cert)
{
    const ASN1_INTEGER *serial = X509_get0_serialNumber(cert);
    return QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(serial)), ASN1_STRING_length(serial));
}

} // namespace

class TestCustomerDisplaySecurityStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void materialIsAsTheDisplaysExpect();
    void fingerprintIgnoresLineEnds();
    void loadOrCreate_data();
    void loadOrCreate();
    void readFailureIsNeverMissing();
    void pairedDevices_data();
    void pairedDevices();
    void saveFailureIsRaised();

private:
    CustomerDisplayTlsMaterial a;
    CustomerDisplayTlsMaterial b;
};

void TestCustomerDisplaySecurityStore::initTestCase()
{
    // The second one off the event loop, as the server makes it.
    a = generateCustomerDisplayTlsMaterial();
    b = posWait(generateCustomerDisplayTlsMaterialOnWorker());
}

void TestCustomerDisplaySecurityStore::materialIsAsTheDisplaysExpect()
{
    QVERIFY(a.privateKeyPem.startsWith(QLatin1String("-----BEGIN RSA PRIVATE KEY-----\n")));
    for (const QString &line : a.certificatePem.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("-----")))
            QVERIFY(line.size() <= 64);
    }
    ParsedCertificate parsed = parse(a.certificatePem);
    X509 *cert = parsed.cert;
    QVERIFY(cert);
    QCOMPARE(X509_get_version(cert), 2L); // v3
    QCOMPARE(X509_get_ext_count(cert), 0);
    QCOMPARE(X509_get_signature_nid(cert), NID_sha256WithRSAEncryption);
    QCOMPARE(X509_NAME_cmp(X509_get_subject_name(cert), X509_get_issuer_name(cert)), 0);
    const X509_NAME_ENTRY *cn = X509_NAME_get_entry(X509_get_subject_name(cert), 0);
    QCOMPARE(X509_NAME_entry_count(X509_get_subject_name(cert)), 1);
    QCOMPARE(ASN1_STRING_type(X509_NAME_ENTRY_get_data(cn)), V_ASN1_PRINTABLESTRING);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(X509_NAME_ENTRY_get_data(cn)))),
             QByteArray(customerDisplayCertificateName));

    const QByteArray serial = serialDer(cert);
    QCOMPARE(serial.size(), 16);
    QVERIFY(quint8(serial[0]) != 0 && (quint8(serial[0]) & 0x80) == 0);
    QVERIFY(serialDer(parse(b.certificatePem).cert) != serial);

    QCOMPARE(ASN1_STRING_type(X509_get0_notBefore(cert)), V_ASN1_UTCTIME);
    QCOMPARE(ASN1_STRING_type(X509_get0_notAfter(cert)), V_ASN1_UTCTIME);
    int days = 0;
    int seconds = 0;
    QVERIFY(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(cert), X509_get0_notAfter(cert)));
    QCOMPARE(days, 3650);
    QCOMPARE(seconds, 0);
    QVERIFY(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(cert), nullptr)); // to now
    QCOMPARE(days, 0);
    QVERIFY(seconds >= 300 && seconds < 400);

    EVP_PKEY *key = X509_get0_pubkey(cert);
    QCOMPARE(EVP_PKEY_get_bits(key), 2048);
    BIGNUM *e = nullptr;
    QVERIFY(EVP_PKEY_get_bn_param(key, "e", &e));
    QCOMPARE(BN_get_word(e), static_cast<BN_ULONG>(65537));
    BN_free(e);
    QCOMPARE(X509_verify(cert, key), 1); // self-signed
    QVERIFY(customerDisplayTlsPairMatches(a.certificatePem, a.privateKeyPem));
    QVERIFY(!customerDisplayTlsPairMatches(a.certificatePem, b.privateKeyPem));

    const QSslCertificate qt(a.certificatePem.toUtf8());
    QCOMPARE(a.certificateFingerprint, QString::fromLatin1(qt.digest(QCryptographicHash::Sha256).toHex()));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(a.certificateFingerprint).hasMatch());
}

void TestCustomerDisplaySecurityStore::fingerprintIgnoresLineEnds()
{
    QString crlf = a.certificatePem;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QCOMPARE(customerDisplayCertificateFingerprint(crlf), a.certificateFingerprint);
    QVERIFY_THROWS_EXCEPTION(JsonFormatError,
                             customerDisplayCertificateFingerprint(QStringLiteral("-----BEGIN CERTIFICATE-----\n%%%\n")));
}

void TestCustomerDisplaySecurityStore::loadOrCreate_data()
{
    QTest::addColumn<QString>("certificate"); // "a", "b" or none
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("kept");
    QTest::newRow("matching pair") << "a" << "a" << true;
    QTest::newRow("nothing stored") << "" << "" << false;
    QTest::newRow("only the certificate") << "a" << "" << false;
    QTest::newRow("only the key") << "" << "a" << false;
    QTest::newRow("key of another certificate") << "a" << "b" << false;
}

void TestCustomerDisplaySecurityStore::loadOrCreate()
{
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(bool, kept);
    auto secrets = std::make_shared<InMemorySecretStore>();
    auto pick = [this](const QString &which, bool wantKey) {
        const CustomerDisplayTlsMaterial &m = which == QLatin1String("a") ? a : b;
        return wantKey ? m.privateKeyPem : m.certificatePem;
    };
    if (!certificate.isEmpty())
        secrets->entries.insert(Store::certificateKey, pick(certificate, false));
    if (!key.isEmpty())
        secrets->entries.insert(Store::privateKeyKey, pick(key, true));
    secrets->entries.insert(Store::pairedDevicesKey, QStringLiteral("{\"d\":{\"deviceId\":\"d\",\"secret\":\"s\"}}"));

    Store store(secrets);
    const CustomerDisplayTlsMaterial material = posWait(store.loadOrCreateTlsMaterial());
    if (kept) {
        QCOMPARE(material.certificateFingerprint, a.certificateFingerprint);
        QVERIFY(secrets->entries.contains(Store::pairedDevicesKey));
        QCOMPARE(secrets->writeCalls, 0);
    } else {
        QVERIFY(material.certificateFingerprint != a.certificateFingerprint);
        QVERIFY(customerDisplayTlsPairMatches(material.certificatePem, material.privateKeyPem));
        QCOMPARE(secrets->entries.value(Store::certificateKey), material.certificatePem);
        QCOMPARE(secrets->entries.value(Store::privateKeyKey), material.privateKeyPem);
        QVERIFY(!secrets->entries.contains(Store::pairedDevicesKey));
    }
}

void TestCustomerDisplaySecurityStore::readFailureIsNeverMissing()
{
    auto secrets = std::make_shared<InMemorySecretStore>();
    secrets->entries.insert(Store::pairedDevicesKey, QStringLiteral("{\"d\":{\"deviceId\":\"d\",\"secret\":\"s\"}}"));
    secrets->failReads = true;
    Store store(secrets);
    QVERIFY_THROWS_EXCEPTION(PosStateError, posWait(store.loadOrCreateTlsMaterial()));
    QVERIFY_THROWS_EXCEPTION(PosStateError, posWait(store.loadPairedDevices()));
    QCOMPARE(secrets->writeCalls + secrets->removeCalls, 0);

    secrets->failReads = false; // a stalled keychain is a failure too
    secrets->setTimeout(std::chrono::milliseconds(30));
    secrets->delay = std::chrono::milliseconds(300);
    QVERIFY_THROWS_EXCEPTION(PosStateError, posWait(store.loadPairedDevices()));
    QCOMPARE(secrets->removeCalls, 0);
}

void TestCustomerDisplaySecurityStore::pairedDevices_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("loaded"); // "id|name|pairedAt ms"
    QTest::addColumn<bool>("entryKept");
    QTest::newRow("missing") << QString() << QStringList{} << false;
    QTest::newRow("json array") << "[1,2]" << QStringList{} << true;
    QTest::newRow("not json") << "{oops" << QStringList{} << false;
    QTest::newRow("lenient members")
        << "{\"key-one\":{\"deviceId\":\"inner\",\"deviceName\":\"Till\",\"secret\":\"s1\",\"pairedAt\":\"2026-01-02T03:04:05.000Z\"},"
           "\"no-secret\":{\"deviceId\":\"x\"},\"empty-id\":{\"deviceId\":\"\",\"secret\":\"s\"},\"not-object\":5,"
           "\"defaults\":{\"deviceId\":\"d\",\"secret\":\"s2\",\"pairedAt\":\"soon\"}}"
        << QStringList{QStringLiteral("defaults|QR Display|0"), QStringLiteral("key-one|Till|1767323045000")} << true;
}

void TestCustomerDisplaySecurityStore::pairedDevices()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, loaded);
    QFETCH(bool, entryKept);
    auto secrets = std::make_shared<InMemorySecretStore>();
    if (!entry.isNull())
        secrets->entries.insert(Store::pairedDevicesKey, entry);
    Store store(secrets);
    QStringList found;
    for (const PairedDisplayCredential &c : posWait(store.loadPairedDevices()))
        found.append(QStringLiteral("%1|%2|%3").arg(c.deviceId, c.deviceName).arg(c.pairedAt.toMSecsSinceEpoch()));
    QCOMPARE(found, loaded);
    QCOMPARE(secrets->entries.contains(Store::pairedDevicesKey), entryKept);

    // What is saved reads back the same.
    const PairedDisplayMap devices = posWait(store.loadPairedDevices());
    posWait(store.savePairedDevices(devices));
    QCOMPARE(posWait(store.loadPairedDevices()).size(), devices.size());
}

void TestCustomerDisplaySecurityStore::saveFailureIsRaised()
{
    auto secrets = std::make_shared<InMemorySecretStore>();
    secrets->failWrites = true;
    Store store(secrets);
    const PairedDisplayMap one{{QStringLiteral("d"), QStringLiteral("Till"), QStringLiteral("s"),
                                QDateTime::currentDateTimeUtc()}};
    QVERIFY_THROWS_EXCEPTION(PosStateError, posWait(store.savePairedDevices(one)));
}

QTEST_GUILESS_MAIN(TestCustomerDisplaySecurityStore)
#include "tst_customer_display_security_store.moc"
