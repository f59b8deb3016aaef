/*
 * Runs the lenient JSON readers, the strict JSON accessors, the media address resolver and the
 * server address normalizer against tables of inputs and expected results. A table cell holds JSON
 * as text, which a small parser turns into a value before the reader under test sees it. Lenient
 * readers answer bad input with an empty optional or a fallback, while strict accessors throw
 * JsonFormatError when the kind is wrong. The address functions answer unusable input with nothing
 * or an empty string. The slots need no order among themselves, but the installed version must be
 * set before its label is read.
 */
#include <QJsonDocument>
#include <QtTest>

#include "config/platform_config.h"
#include "config/pos_app_info.h"
#include "utils/json_utils.h"
#include "utils/media_url.h"

// addColumn and QFETCH pass cells through Qt's meta-type system, so the optional types used as
// columns are declared to it here, outside any namespace.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// Parses "[<value>]" so a table row can hold any JSON kind as text.
QJsonValue v(const char *jsonText)
{
    // The brackets let a bare value such as 42 stand in a document whose top level is an array.
    // Text that does not parse gives an empty array, and at(0) then yields Undefined, so a
    // mistyped cell behaves like the missing value instead of failing by itself.
    const auto doc = QJsonDocument::fromJson(QByteArray("[") + jsonText + "]");
    return doc.array().at(0);
}
// Undefined is what QJsonObject::value() returns for an absent key. A default QJsonValue is Null,
// a different kind, so it has to be named explicitly.
const QJsonValue missing = QJsonValue(QJsonValue::Undefined);
} // namespace

// Qt Test pairs a slot with the one of the same name plus _data: the table is built first, then
// the slot runs once per row. Renaming one without the other breaks the pair.
class TestJsonUtils : public QObject
{
    Q_OBJECT
private slots:
    // Numbers and text follow different rules: the number 4.9 is cut to 4, but the text "4.5" is
    // refused, as text must be an optional sign and decimal digits, with blanks around it allowed.
    void intReader_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("null") << v("null") << std::optional<qint64>();
        QTest::newRow("missing") << missing << std::optional<qint64>();
        QTest::newRow("int") << v("42") << std::optional<qint64>(42);
        QTest::newRow("text with blanks") << v("\" 42 \"") << std::optional<qint64>(42);
        QTest::newRow("signed text") << v("\"-7\"") << std::optional<qint64>(-7);
        QTest::newRow("plus text") << v("\"+7\"") << std::optional<qint64>(7);
        QTest::newRow("fraction text") << v("\"4.5\"") << std::optional<qint64>();
        QTest::newRow("hex text") << v("\"0x10\"") << std::optional<qint64>();
        QTest::newRow("4.9") << v("4.9") << std::optional<qint64>(4);
        // Cutting goes toward zero; rounding down would give -5.
        QTest::newRow("-4.9") << v("-4.9") << std::optional<qint64>(-4);
        QTest::newRow("bool") << v("true") << std::optional<qint64>();
        QTest::newRow("object") << v("{}") << std::optional<qint64>();
        // qint64 ends near 9.22e18. The range has to be checked before converting, because casting
        // a double outside it to an integer is undefined in C++.
        QTest::newRow("1e30") << v("1e30") << std::optional<qint64>();
        QTest::newRow("-1e30") << v("-1e30") << std::optional<qint64>();
        QTest::newRow("40 digits") << v("\"1234567890123456789012345678901234567890\"")
                                   << std::optional<qint64>();
        QTest::newRow("big exact int") << v("9007199254740993")
                                       << std::optional<qint64>(9007199254740993LL);
        QTest::newRow("empty text") << v("\"\"") << std::optional<qint64>();
        QTest::newRow("lone sign") << v("\"-\"") << std::optional<qint64>();
    }
    void intReader()
    {
        QFETCH(QJsonValue, value);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(parseJsonIntOrNull(value), expected);
        // No row expects -99, so getting it can only mean that the fallback was used.
        QCOMPARE(parseJsonInt(value, -99), expected.value_or(-99));
    }

    // Text must give a finite number: "nan" and "inf" are refused, and so is "1e400", which
    // exceeds the largest double of about 1.8e308. The number 1e30 is fine here although the
    // integer reader rejects it.
    void doubleReader_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<double>>("expected");
        QTest::newRow("null") << v("null") << std::optional<double>();
        QTest::newRow("number") << v("2.5") << std::optional<double>(2.5);
        QTest::newRow("text 12.50") << v("\"12.50\"") << std::optional<double>(12.5);
        QTest::newRow("text blanks") << v("\" 3 \"") << std::optional<double>(3);
        QTest::newRow("text abc") << v("\"abc\"") << std::optional<double>();
        QTest::newRow("object") << v("{}") << std::optional<double>();
        QTest::newRow("bool") << v("true") << std::optional<double>();
        QTest::newRow("text nan") << v("\"nan\"") << std::optional<double>();
        QTest::newRow("text inf") << v("\"inf\"") << std::optional<double>();
        QTest::newRow("text 1e400") << v("\"1e400\"") << std::optional<double>();
        QTest::newRow("1e30 is a number") << v("1e30") << std::optional<double>(1e30);
    }
    void doubleReader()
    {
        QFETCH(QJsonValue, value);
        QFETCH(std::optional<double>, expected);
        QCOMPARE(parseJsonDoubleOrNull(value), expected);
        // Called without a fallback, the reader returns 0.0 for anything unreadable, so a caller
        // that must tell this from a real zero needs the OrNull form.
        QCOMPARE(parseJsonDouble(value), expected.value_or(0.0));
    }

    // Only the words true, false, 1 and 0 count as text, in any case but without trimming, unlike
    // in the number readers. A number is false when zero and true otherwise.
    void boolReader_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected"); // -1: the fallback
        QTest::newRow("null") << v("null") << -1;
        QTest::newRow("true") << v("true") << 1;
        QTest::newRow("false") << v("false") << 0;
        QTest::newRow("TRUE text") << v("\"TRUE\"") << 1;
        QTest::newRow("1 text") << v("\"1\"") << 1;
        QTest::newRow("False text") << v("\"False\"") << 0;
        QTest::newRow("0 text") << v("\"0\"") << 0;
        QTest::newRow("yes text") << v("\"yes\"") << -1;
        QTest::newRow("padded true is not trimmed") << v("\" true\"") << -1;
        QTest::newRow("0.0") << v("0.0") << 0;
        QTest::newRow("2") << v("2") << 1;
        QTest::newRow("list") << v("[]") << -1;
    }
    void boolReader()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        // Trying both fallbacks shows that a -1 row follows the fallback and that the other rows
        // ignore it; with a single one, a wrong constant result could pass.
        for (bool fallback : {false, true}) {
            const bool want = expected < 0 ? fallback : expected == 1;
            QCOMPARE(parseJsonBool(value, fallback), want);
        }
    }

    // The require form throws for a wrong kind, null and an absent key alike. The optional forms
    // take null or an absent key as no value, yet still throw for a wrong kind, even when a
    // default is given.
    void strictKinds()
    {
        // One key for each JSON kind, named by its initial; "absent" is left out on purpose, and
        // adding it would change what several checks mean.
        const QJsonObject o = QJsonDocument::fromJson(
            R"({"s":"x","n":1,"b":true,"l":[1],"o":{},"z":null})").object();
        QCOMPARE(json::requireText(o, "s"), QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, json::requireText(o, "n"));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, json::requireText(o, "z"));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, json::requireText(o, "absent"));
        QCOMPARE(json::optionalText(o, "z"), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, json::optionalText(o, "b"));
        QCOMPARE(json::optionalFlag(o, "absent", true), true);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, json::optionalFlag(o, "s", true));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, json::optionalList(o, "o"));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, json::optionalObject(o, "l"));
        QVERIFY(!json::optionalObject(o, "z"));
        QVERIFY(json::exactlyTrue(o.value("b")));
        QVERIFY(!json::exactlyTrue(v("\"true\"")));
        // notFalse accepts a missing value, whereas exactlyTrue wants the boolean itself and turns
        // down even the text "true".
        QVERIFY(json::notFalse(o.value("absent")));
        QVERIFY(!json::notFalse(v("false")));
        QCOMPARE(json::textForm(v("12")), QStringLiteral("12"));
        QCOMPARE(json::textForm(v("2.5")), QStringLiteral("2.5"));
        QCOMPARE(json::textForm(v("true")), QStringLiteral("true"));
        QCOMPARE(json::textForm(v("null")), std::nullopt);
    }

    // A relative path has its storage or media prefix replaced by one /media/ under the server, so
    // "/storage/items/a.png" becomes server + "/media/" + "items/a.png". An absolute address
    // ignores the server and keeps its path, with only blanks removed and the scheme lowered.
    void mediaUrl_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("storage prefix") << "/storage/items/a.png" << "https://s.example/"
                                        << "https://s.example/media/items/a.png";
        QTest::newRow("media prefix") << "media/x.png" << "https://s.example"
                                      << "https://s.example/media/x.png";
        QTest::newRow("absolute kept") << " https://cdn.example/a.png " << ""
                                       << "https://cdn.example/a.png";
        QTest::newRow("upper scheme is a scheme") << "HTTPS://cdn.example/A.png" << "https://s"
                                                  << "https://cdn.example/A.png";
        QTest::newRow("mixed scheme, no server") << "Http://cdn.example/a.png" << ""
                                                 << "http://cdn.example/a.png";
        QTest::newRow("no server") << "items/a.png" << "" << "";
        QTest::newRow("blank path") << "  " << "https://s" << "";
        QTest::newRow("slashes stripped") << "a.png" << "https://s//" << "https://s/media/a.png";
    }
    void mediaUrl()
    {
        QFETCH(QString, path);
        QFETCH(QString, server);
        QFETCH(QString, expected);
        const auto got = resolveMediaUrl(path, server.isEmpty() ? std::nullopt
                                                                 : std::optional<QString>(server));
        QCOMPARE(got.value_or(QString()), expected);
        // Without a path there is no address, whatever the server cell holds.
        QCOMPARE(resolveMediaUrl(std::nullopt, server), std::nullopt);
    }

    // An address without a scheme gets http for localhost, loopback and private networks, and
    // https otherwise. A given http or https scheme stays, in lower case; trailing slashes go and
    // a path remains. An empty result means refused.
    void normalizeServerUrl_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lan with port") << "192.168.1.20:8000/" << "http://192.168.1.20:8000";
        QTest::newRow("ten net") << "10.0.0.5" << "http://10.0.0.5";
        QTest::newRow("loopback") << "127.0.0.1:8080" << "http://127.0.0.1:8080";
        QTest::newRow("localhost") << "LOCALHOST:3000" << "http://LOCALHOST:3000";
        QTest::newRow("plain host") << " example.com/ " << "https://example.com";
        QTest::newRow("look-alike name") << "192.168.evil.example" << "https://192.168.evil.example";
        QTest::newRow("localhost prefix name") << "localhost.evil.example"
                                               << "https://localhost.evil.example";
        QTest::newRow("ten prefix name") << "10.example.com" << "https://10.example.com";
        QTest::newRow("upper scheme") << "HTTPS://Host.example/POS/" << "https://Host.example/POS";
        QTest::newRow("http kept") << "http://host.example//" << "http://host.example";
        QTest::newRow("empty") << " / " << "";
        QTest::newRow("public ip") << "8.8.8.8" << "https://8.8.8.8";
        QTest::newRow("octet out of range") << "192.168.1.300" << "https://192.168.1.300";
        QTest::newRow("path kept") << "https://host.example/pos/" << "https://host.example/pos";
        QTest::newRow("port bounds") << "host.example:65535" << "https://host.example:65535";
        QTest::newRow("ipv6 loopback") << "http://[::1]:8080" << "http://[::1]:8080";
        // Refused: the address of a server must be an http(s) address with a host.
        QTest::newRow("words") << "not a url" << "";
        QTest::newRow("blank inside") << "https://host .example" << "";
        QTest::newRow("scheme alone") << "https://" << "";
        QTest::newRow("scheme without slashes") << "https:" << "";
        QTest::newRow("other scheme") << "ftp://host.example" << "";
        QTest::newRow("file scheme") << "file:///etc/passwd" << "";
        // Valid ports run from 1 to 65535, so 0 and 65536 are refused, as is a colon with no
        // digits after it.
        QTest::newRow("port zero") << "host.example:0" << "";
        QTest::newRow("port too big") << "http://127.0.0.1:65536" << "";
        QTest::newRow("port empty") << "https://host.example:/" << "";
        QTest::newRow("port not digits") << "host.example:80a" << "";
        QTest::newRow("no host") << "http:///path" << "";
        QTest::newRow("bad host char") << "https://ho<st.example" << "";
    }
    void normalizeServerUrl()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(PlatformConfig::normalizeServerUrl(input), expected);
    }

    void platformDefaults()
    {
        QVERIFY(PlatformConfig::platformUrl().startsWith(u"https://"));
        // versionLabel() reads what setInstalled() stored for the process, so the order of these
        // two calls matters.
        PosAppInfo::setInstalled("1.4.2", "57");
        QCOMPARE(PosAppInfo::versionLabel(), QStringLiteral("1.4.2 (57)"));
    }
};

// Q_OBJECT in a .cpp needs its generated moc code included at the end, after the class is defined.
QTEST_GUILESS_MAIN(TestJsonUtils)
#include "tst_json_utils.moc"
