/*
 * Checks the customer display protocol helpers and the address picker by calling them directly
 * with fixed inputs and comparing exact results, with no socket opened. Envelope building and
 * validation, identifier rules, random tokens, hashes, string comparison and the device proof are
 * each pinned to literal values, so a change in wire format shows up as a failed comparison.
 * Table-driven tests come in pairs: a data slot fills named columns, and its partner runs once for
 * each row and fetches those columns by name. The tests share no state. Time is passed in rather
 * than read from the clock, so results do not depend on when they run.
 */
#include <QtTest>

#include <QJsonArray>

#include "services/customer_display/customer_display_network.h"
#include "services/customer_display/customer_display_protocol.h"
#include "utils/pos_errors.h"

// Needed because the interface list is used as a test table column, and Qt Test stores column
// values through the metatype system.
Q_DECLARE_METATYPE(QList<CustomerDisplayInterfaceRecord>)

// The wire rules both sides must agree on, and the choice of address.
class TestCustomerDisplayProtocol : public QObject
{
    Q_OBJECT

private slots:
    void envelopeKeepsMemberOrder();
    // Qt Test pairs this slot with validation() purely by the _data suffix, so both must be
    // renamed together. The same holds for the other pairs below.
    void validation_data();
    void validation();
    void identifiers_data();
    void identifiers();
    void fieldText();
    void tokensAndHashes();
    void constantTimeComparison_data();
    void constantTimeComparison();
    void proofIsHmacOverFiveLines();
    void networkOptions_data();
    void networkOptions();
};

void TestCustomerDisplayProtocol::envelopeKeepsMemberOrder()
{
    // Five milliseconds, so the expected text also proves zero padding: .005Z, not .5Z.
    const QDateTime at(QDate(2026, 12, 15), QTime(2, 0, 1, 5), Qt::UTC);
    // zeta is given before alpha on purpose. A QJsonObject sorts its keys and would put alpha
    // first, while the expected text has the four header members first and then the extra members
    // in the order given.
    const OrderedJson envelope = protocolEnvelope(
        {{QStringLiteral("zeta"), 1}, {QStringLiteral("alpha"), QStringLiteral("a")}}, 7, QStringLiteral("PING"), at);
    QCOMPARE(orderedJsonText(envelope),
             QByteArray("{\"version\":2,\"type\":\"PING\",\"sequence\":7,\"timestamp\":\"2026-12-15T02:00:01.005Z\","
                        "\"zeta\":1,\"alpha\":\"a\"}"));
}

void TestCustomerDisplayProtocol::validation_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<qint64>("lastSequence");
    QTest::addColumn<QString>("error");

    // The register's clock in every row: 2026-12-15T02:00:00Z.
    QTest::newRow("accepted") << "{\"version\":2,\"type\":\"PONG\",\"sequence\":4,\"timestamp\":\"2026-12-15T02:00:00.000Z\"}"
                              << qint64(3) << QString();
    // The number 2 is required; the text "2" is not converted.
    QTest::newRow("version as text") << "{\"version\":\"2\",\"type\":\"PONG\",\"sequence\":4,\"timestamp\":\"2026-12-15T02:00:00Z\"}"
                                     << qint64(0) << "Unsupported protocol version.";
    QTest::newRow("version 1") << "{\"version\":1,\"type\":\"PONG\",\"sequence\":4,\"timestamp\":\"2026-12-15T02:00:00Z\"}"
                               << qint64(0) << "Unsupported protocol version.";
    // Version, sequence and time are all acceptable here, so the direction of the message alone
    // causes the refusal: PING is sent to the display, never taken from it.
    QTest::newRow("server's own type") << "{\"version\":2,\"type\":\"PING\",\"sequence\":4,\"timestamp\":\"2026-12-15T02:00:00Z\"}"
                                       << qint64(0) << "Unsupported message type.";
    QTest::newRow("show qr") << "{\"version\":2,\"type\":\"SHOW_QR\",\"sequence\":4,\"timestamp\":\"2026-12-15T02:00:00Z\"}"
                             << qint64(0) << "Unsupported message type.";
    // A sequence equal to the last one is refused. Together with the accepted row, where 4 follows
    // 3, this fixes the rule as strictly greater.
    QTest::newRow("replayed sequence") << "{\"version\":2,\"type\":\"PONG\",\"sequence\":3,\"timestamp\":\"2026-12-15T02:00:00Z\"}"
                                       << qint64(3) << "Invalid or replayed sequence.";
    // 4.5 is greater than 3, so only the demand for a whole number can refuse it.
    QTest::newRow("fractional sequence") << "{\"version\":2,\"type\":\"PONG\",\"sequence\":4.5,\"timestamp\":\"2026-12-15T02:00:00Z\"}"
                                         << qint64(3) << "Invalid or replayed sequence.";
    QTest::newRow("first must be 1 or more") << "{\"version\":2,\"type\":\"PONG\",\"sequence\":0,\"timestamp\":\"2026-12-15T02:00:00Z\"}"
                                             << qint64(0) << "Invalid or replayed sequence.";
    QTest::newRow("no timestamp") << "{\"version\":2,\"type\":\"PONG\",\"sequence\":1}" << qint64(0) << "Invalid timestamp.";
    QTest::newRow("timestamp not a date") << "{\"version\":2,\"type\":\"PONG\",\"sequence\":1,\"timestamp\":\"yesterday\"}"
                                          << qint64(0) << "Invalid timestamp.";
    // 02:00:00 less 120 s is 01:58:00, so the limit itself still passes. Six fraction digits must
    // parse as well as three or none.
    QTest::newRow("exactly 120 s behind") << "{\"version\":2,\"type\":\"PONG\",\"sequence\":1,\"timestamp\":\"2026-12-15T01:58:00.000000Z\"}"
                                          << qint64(0) << QString();
    // This needs microsecond precision: rounded to milliseconds the time would become 01:58:00.000
    // and pass.
    QTest::newRow("120 s and 1 us behind") << "{\"version\":2,\"type\":\"PONG\",\"sequence\":1,\"timestamp\":\"2026-12-15T01:57:59.999999Z\"}"
                                           << qint64(0) << "Expired timestamp.";
    // 07:32 at +05:30 is 02:02:00 UTC, exactly 120 s ahead. Ignoring the offset would put it hours
    // away and refuse it.
    QTest::newRow("exactly 120 s ahead, other zone") << "{\"version\":2,\"type\":\"PONG\",\"sequence\":1,\"timestamp\":\"2026-12-15T07:32:00+05:30\"}"
                                                     << qint64(0) << QString();
    QTest::newRow("120 s and 1 us ahead") << "{\"version\":2,\"type\":\"PONG\",\"sequence\":1,\"timestamp\":\"2026-12-15T02:02:00.000001Z\"}"
                                          << qint64(0) << "Expired timestamp.";
}

void TestCustomerDisplayProtocol::validation()
{
    QFETCH(QString, json);
    QFETCH(qint64, lastSequence);
    QFETCH(QString, error);
    // The validator takes microseconds since the epoch, hence the factor of 1000 on Qt's
    // milliseconds.
    const qint64 now = QDateTime(QDate(2026, 12, 15), QTime(2, 0), Qt::UTC).toMSecsSinceEpoch() * 1000;
    // No value means the envelope was accepted, which the table writes as an empty error text.
    const auto result = validateProtocolEnvelope(QJsonDocument::fromJson(json.toUtf8()).object(), lastSequence, now);
    QCOMPARE(result.value_or(QString()), error);
}

void TestCustomerDisplayProtocol::identifiers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("20 characters") << QString(20, QLatin1Char('a')) << true;
    // Covers the upper length limit, 64 + 64 = 128, and both permitted punctuation characters in
    // one row.
    QTest::newRow("128 with _ and -") << QString(64, QLatin1Char('_')) + QString(64, QLatin1Char('-')) << true;
    QTest::newRow("19") << QString(19, QLatin1Char('a')) << false;
    QTest::newRow("129") << QString(129, QLatin1Char('a')) << false;
    // With the line break this is 20 characters long, so a check on length alone would let it
    // through.
    QTest::newRow("19 and a final line break") << QString(19, QLatin1Char('a')) + QLatin1Char('\n') << false;
    // In a regular expression a plain $ also matches just before a final line break, so a pattern
    // ending that way would accept this text.
    QTest::newRow("20 and a final line break") << QString(20, QLatin1Char('a')) + QLatin1Char('\n') << false;
    QTest::newRow("a blank inside") << QStringLiteral("aaaaaaaaaa aaaaaaaaaa") << false;
}

void TestCustomerDisplayProtocol::identifiers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isProtocolIdentifier(text), valid);
}

void TestCustomerDisplayProtocol::fieldText()
{
    QCOMPARE(protocolFieldText(QJsonValue(8123.3)), QStringLiteral("8123.3"));
    QCOMPARE(protocolFieldText(QJsonValue(12)), QStringLiteral("12"));
    QCOMPARE(protocolFieldText(QJsonValue(true)), QStringLiteral("true"));
    // Arrays and null have no text form and give an empty string instead of an error.
    QCOMPARE(protocolFieldText(QJsonValue(QJsonArray{1})), QString());
    QCOMPARE(protocolFieldText(QJsonValue()), QString());
}

void TestCustomerDisplayProtocol::tokensAndHashes()
{
    const QString token = secureRandomBase64Url(32);
    // 32 bytes are 256 bits; at 6 bits a character that takes 43 characters without padding.
    // Likewise 18 bytes, 144 bits, fill exactly 24.
    QCOMPARE(token.size(), 43);
    QVERIFY(!token.contains(QLatin1Char('=')) && !token.contains(QLatin1Char('+')) && !token.contains(QLatin1Char('/')));
    QVERIFY(token != secureRandomBase64Url(32));
    QCOMPARE(secureRandomBase64Url(18).size(), 24);
    // Too small a request must throw, not return a short token. QFAIL leaves the test function at
    // once if nothing is thrown.
    try {
        secureRandomBase64Url(15);
        QFAIL("15 bytes were accepted");
    } catch (const PosArgumentError &e) {
        QVERIFY(e.message().contains(QLatin1String("bytes")));
    }
    QCOMPARE(sha256Base64Url(QStringLiteral("abc")), QStringLiteral("ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0"));
}

void TestCustomerDisplayProtocol::constantTimeComparison_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << "wGOub2L5Jhz0lECa" << "wGOub2L5Jhz0lECa" << true;
    QTest::newRow("last character") << "wGOub2L5Jhz0lECa" << "wGOub2L5Jhz0lECb" << false;
    QTest::newRow("one shorter") << "wGOub2L5Jhz0lECa" << "wGOub2L5Jhz0lEC" << false;
    // Padding the shorter text with zeros and ignoring the lengths would call these two equal.
    QTest::newRow("shorter is a zero byte short") << QStringLiteral("ab") + QChar(0) << "ab" << false;
    QTest::newRow("both empty") << "" << "" << true;
    // Each text is one QChar, but in UTF-8 the first takes two bytes and the second one.
    QTest::newRow("same characters, other encoding length") << "é" << "e" << false;
}

void TestCustomerDisplayProtocol::constantTimeComparison()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(constantTimeStringEquals(a, b), equal);
    // Both orders are tried so that the shorter text is met on either side.
    QCOMPARE(constantTimeStringEquals(b, a), equal);
}

void TestCustomerDisplayProtocol::proofIsHmacOverFiveLines()
{
    // The label is part of the signed text, so both sides must use it unchanged.
    QCOMPARE(qstrlen(customer_display_protocol::proofLabel), size_t(30));
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Z0-9_]{30}$"))
                .match(QLatin1String(customer_display_protocol::proofLabel))
                .hasMatch());
    // Worked out independently: HMAC-SHA-256 under the bytes 0..31 of the label,
    // device id, client nonce, server nonce and challenge time, one per line.
    const QString secret = QStringLiteral("AAOUQcKWAjlOICtPVF3QEyQEBmHSUZHGCWpkAhzeDp3");
    // The argument order is not the order of the signed lines: time comes first here but last in
    // the text. All five are strings, so swapping two still compiles and only yields a different
    // proof.
    QCOMPARE(createDeviceAuthProof(QStringLiteral("2026-12-15T02:00:00.000Z"), QStringLiteral("client-nonce-000000000001"),
                                   QStringLiteral("display-device-0001-abcdef"), secret, QStringLiteral("server-nonce")),
             QStringLiteral("wGOub2L5Jhz0lECa4vkX-e7JHSFi-xnvZraruOwh8Ow"));
}

void TestCustomerDisplayProtocol::networkOptions_data()
{
    using Records = QList<CustomerDisplayInterfaceRecord>;
    QTest::addColumn<Records>("interfaces");
    QTest::addColumn<QStringList>("labels");

    // Apart from lo, the skipped interfaces hold private addresses that would otherwise qualify,
    // so their names must be what excludes them.
    QTest::newRow("virtual ones skipped by name")
        << Records{{QStringLiteral("vEthernet (WSL)"), {QStringLiteral("172.20.0.1")}},
                   {QStringLiteral("Bluetooth Network Connection"), {QStringLiteral("10.0.0.9")}},
                   {QStringLiteral("docker0"), {QStringLiteral("172.17.0.1")}},
                   {QStringLiteral("br-1a2b"), {QStringLiteral("172.18.0.1")}},
                   {QStringLiteral("veth12"), {QStringLiteral("10.1.0.1")}},
                   {QStringLiteral("virbr0"), {QStringLiteral("192.168.122.1")}},
                   {QStringLiteral("vboxnet0"), {QStringLiteral("192.168.56.1")}},
                   {QStringLiteral("tun0"), {QStringLiteral("10.8.0.2")}},
                   {QStringLiteral("lo"), {QStringLiteral("127.0.0.1")}, false, true},
                   {QStringLiteral("Ethernet 2"), {QStringLiteral("192.168.1.20")}}}
        << QStringList{QStringLiteral("LAN  192.168.1.20 (Ethernet 2)")};
    // The private 172 block runs from 172.16 to 172.31; 172.15 and 172.32 sit just outside it, and
    // 172.abc must not be read as a number.
    QTest::newRow("only private addresses")
        << Records{{QStringLiteral("eth0"),
                    {QStringLiteral("172.15.0.4"), QStringLiteral("172.32.0.4"), QStringLiteral("172.abc.1.1"),
                     QStringLiteral("172.16.0.4"), QStringLiteral("172.31.255.1"), QStringLiteral("169.254.3.3"),
                     QStringLiteral("8.8.8.8"), QStringLiteral("fe80::1")}}}
        << QStringList{QStringLiteral("LAN  172.16.0.4 (eth0)"), QStringLiteral("LAN  172.31.255.1 (eth0)")};
    QTest::newRow("usb before wifi before lan, then by text")
        << Records{{QStringLiteral("Ethernet"), {QStringLiteral("10.0.0.5")}},
                   {QStringLiteral("wlp3s0"), {QStringLiteral("192.168.1.9"), QStringLiteral("192.168.1.10")}},
                   {QStringLiteral("WLAN"), {QStringLiteral("192.168.7.2")}},
                   {QStringLiteral("Remote NDIS based Internet Sharing Device"), {QStringLiteral("192.168.42.5")}},
                   {QStringLiteral("usb-wifi-dongle"), {QStringLiteral("192.168.8.5")}},
                   {QStringLiteral("enx1"), {QStringLiteral("10.0.0.7")}, true}}
        << QStringList{QStringLiteral("USB  192.168.42.5 (Remote NDIS based Internet Sharing Device)"),
                       QStringLiteral("USB  192.168.8.5 (usb-wifi-dongle)"),
                       QStringLiteral("WIFI  10.0.0.7 (enx1)"),
                       QStringLiteral("WIFI  192.168.1.10 (wlp3s0)"),
                       QStringLiteral("WIFI  192.168.1.9 (wlp3s0)"),
                       QStringLiteral("WIFI  192.168.7.2 (WLAN)"),
                       QStringLiteral("LAN  10.0.0.5 (Ethernet)")};
    // eth1 is listed first yet loses, because the duplicate is settled by sort order, not input
    // order.
    QTest::newRow("an address once, with the interface that sorts first")
        << Records{{QStringLiteral("eth1"), {QStringLiteral("192.168.1.5")}},
                   {QStringLiteral("wlan0"), {QStringLiteral("192.168.1.5")}}}
        << QStringList{QStringLiteral("WIFI  192.168.1.5 (wlan0)")};
    QTest::newRow("public and link-local only") << Records{{QStringLiteral("eth0"), {QStringLiteral("203.0.113.5"),
                                                                                     QStringLiteral("169.254.1.1")}}}
                                                << QStringList{};
}

void TestCustomerDisplayProtocol::networkOptions()
{
    QFETCH(QList<CustomerDisplayInterfaceRecord>, interfaces);
    QFETCH(QStringList, labels);
    QStringList found;
    for (const CustomerDisplayNetworkOption &option : findLanAddresses(interfaces))
        found.append(displayConnectionOptionLabel(option));
    // Comparing the whole list checks order, count and label spacing together.
    QCOMPARE(found, labels);
}

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCustomerDisplayProtocol)
#include "tst_customer_display_protocol.moc"
