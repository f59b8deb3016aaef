#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "utils/json_number_forms.h"

// Which numbers of a decoded text were written with a fraction or an exponent.
class TestJsonNumberForms : public QObject
{
    Q_OBJECT

private slots:
    void tellsHowWholeNumbersWereWritten_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("written"); // of "n" in the first object of "rows"
        // What a decode saw is kept and matched by content, so each row has rows of its own.

        QTest::newRow("plain integer") << QByteArray(R"({"rows":[{"n":12}]})") << false;
        QTest::newRow("fraction") << QByteArray(R"({"rows":[{"n":12.0}]})") << true;
        QTest::newRow("exponent") << QByteArray(R"({"rows":[{"n":1.2e1}]})") << true;
        QTest::newRow("negative with capital exponent") << QByteArray(R"({"rows":[{"n":-3E0}]})") << true;
        QTest::newRow("text that looks like one") << QByteArray(R"({"rows":[{"n":12,"note":"12.0"}]})") << false;
        QTest::newRow("same key elsewhere") << QByteArray(R"({"rows":[{"n":13}],"meta":{"n":13.0,"page":1}})") << false;
        QTest::newRow("escaped keys and strings before it")
            << QByteArray("{\"a\\\"b\":\"x\\\\\\\"y\",\"rows\":[ { \"s\" : \"}]\", \"n\" : 7.00 } ]}") << true;
        QTest::newRow("nested lists before it") << QByteArray(R"({"l":[[1.0],[]],"rows":[{"n":5.0}]})") << true;
    }

    void tellsHowWholeNumbersWereWritten()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, written);
        const QJsonObject root = json::decodeNotingNumberForms(text).object();
        const QJsonObject row = root.value("rows").toArray().at(0).toObject();
        QCOMPARE(json::writtenWithFraction(row, QStringLiteral("n")), written);
    }

    // Rows of equal content but for the form stay apart; what a decode saw still
    // holds after later decodes, for copies of the rows and rows rebuilt from a map.
    void rowsAndListsStayApart()
    {
        const QJsonArray rows =
            json::decodeNotingNumberForms(R"([{"id":1,"n":12.0},{"id":2,"n":12},[4,4.0,4.5]])").array();
        QVERIFY(json::writtenWithFraction(rows.at(0).toObject(), QStringLiteral("n")));
        QVERIFY(!json::writtenWithFraction(rows.at(1).toObject(), QStringLiteral("n")));
        QVERIFY(!json::writtenWithFraction(rows.at(0).toObject(), QStringLiteral("id")));
        const QJsonArray list = rows.at(2).toArray();
        QVERIFY(!json::writtenWithFraction(list, 0));
        QVERIFY(json::writtenWithFraction(list, 1));
        QVERIFY(!json::writtenWithFraction(list, 2)); // a fraction is no whole number anyway

        QJsonParseError error{};
        json::decodeNotingNumberForms("{broken", &error);
        QVERIFY(error.error != QJsonParseError::NoError);
        json::decodeNotingNumberForms(R"({"rows":[{"id":3,"n":1.0}]})");
        const QJsonObject kept = QJsonObject::fromVariantMap(rows.at(0).toObject().toVariantMap());
        QVERIFY(json::writtenWithFraction(kept, QStringLiteral("n")));
        QVERIFY(json::writtenWithFraction(list, 1));
        QVERIFY(!json::writtenWithFraction(rows.at(1).toObject(), QStringLiteral("n")));
    }
};

QTEST_GUILESS_MAIN(TestJsonNumberForms)
#include "tst_json_number_forms.moc"
