/*
 * Reads server replies for a placed order and its payment and checks the fallbacks for missing or
 * odd values. The order table covers the number, token, amount due and whether the payment is by
 * QR code, while payment tests the nested object by itself. Values that cannot be used mostly fall
 * back to another key or a default, but some texts of the wrong type raise JsonFormatError.
 */
#include <QJsonDocument>
#include <QtTest>

#include "support/json_fixture.h"

#include "models/placed_order.h"
#include "utils/pos_errors.h"

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// Table rows write JSON with single quotes to stay readable.
QJsonObject obj(const QByteArray &text) { return jsonObject(QByteArray(text).replace('\'', '"')); }
} // namespace

class TestPlacedOrder : public QObject
{
    Q_OBJECT
private slots:
    // The amount due is taken from the first usable source: the order's amount_due, its remaining,
    // or the payment object.
    void order_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("number");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<std::optional<double>>("due");
        QTest::addColumn<bool>("hasPayment");
        QTest::addColumn<bool>("qr");
        // The empty values have the exact column type, because a bare std::nullopt streamed into a
        // row would not match it.
        const std::optional<double> noAmount;
        const std::optional<QString> noToken;
        // Without an order number the id is used with a leading '#'. The total is not taken as the
        // amount due.
        QTest::newRow("number from id") << QByteArray("{'id':57,'total':'20'}") << "#57" << noToken
                                        << noAmount << false << false;
        // The order's amount_due of 7.5 wins over the remaining 1, and the numeric token becomes
        // text.
        QTest::newRow("server number, numeric token")
            << QByteArray("{'id':5,'order_number':'A-12','token':12,'amount_due':'7.5','remaining':1}")
            << "A-12" << std::optional<QString>("12") << std::optional<double>(7.5) << false << false;
        QTest::newRow("due from remaining") << QByteArray("{'id':1,'remaining':12.5,'token':null}") << "#1"
                                            << noToken << std::optional<double>(12.5) << false << false;
        // 'n/a' is not a number, so the payment's 30 is used. This payment names no type, and the
        // default type makes it a QR payment.
        QTest::newRow("unusable due falls through")
            << QByteArray("{'id':1,'amount_due':'n/a','payment':{'amount':30}}") << "#1" << noToken
            << std::optional<double>(30) << true << true;
        QTest::newRow("due from the payment's amount_due")
            << QByteArray("{'id':1,'payment':{'gateway':'cash','type':'manual','amount_due':'9'}}") << "#1"
            << noToken << std::optional<double>(9) << true << false;
        // The gateway alone can make this a QR payment, even though the type is 'link'.
        QTest::newRow("paytm gateway") << QByteArray("{'id':1,'payment':{'type':'link','gateway':'paytm'}}")
                                       << "#1" << noToken << noAmount << true << true;
        QTest::newRow("phonepe gateway") << QByteArray("{'id':1,'payment':{'type':'link','gateway':'phonepe'}}")
                                         << "#1" << noToken << noAmount << true << true;
        // A list is not searched for a payment object, so the 3 inside it does not become the
        // amount due.
        QTest::newRow("payment as list ignored") << QByteArray("{'id':1,'payment':[{'amount':3}]}") << "#1"
                                                 << noToken << noAmount << false << false;
        QTest::newRow("payment as text ignored") << QByteArray("{'id':1,'payment':'dynamic_qr'}") << "#1"
                                                 << noToken << noAmount << false << false;
    }

    void order()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, number);
        QFETCH(std::optional<QString>, token);
        QFETCH(std::optional<double>, due);
        QFETCH(bool, hasPayment);
        QFETCH(bool, qr);
        const PlacedPosOrder o = PlacedPosOrder::fromJson(obj(json));
        QCOMPARE(o.orderNumber, number);
        QCOMPARE(o.token, token);
        QCOMPARE(o.amountDue, due);
        QCOMPARE(o.payment.has_value(), hasPayment);
        QCOMPARE(o.isQrPayment(), qr);
    }

    void payment()
    {
        // An empty object already describes a dynamic QR payment with a timeout of 300 seconds.
        const PosOrderPaymentInfo plain = PosOrderPaymentInfo::fromJson({});
        QCOMPARE(plain.type, QStringLiteral("dynamic_qr"));
        QVERIFY(plain.isDynamicQr());
        QCOMPARE(plain.timeoutSeconds, qint64(300));
        QVERIFY(!plain.qr);

        const PosOrderPaymentInfo p = PosOrderPaymentInfo::fromJson(
            obj("{'timeout_seconds':'90','amount':'45.5','amount_due':1,'qr':{'upi_url':'upi://pay?pa=x'}}"));
        QCOMPARE(p.timeoutSeconds, qint64(90));
        // When both keys are present, amount wins over amount_due.
        QCOMPARE(p.amount, std::optional<double>(45.5));
        QVERIFY(p.qr);
        QCOMPARE(p.qr->upiUrl, QStringLiteral("upi://pay?pa=x"));
        // Parts missing from the qr object are empty strings, so a caller has to test for
        // emptiness, not absence.
        QCOMPARE(p.qr->qrUrl, QString());
        QCOMPARE(p.qr->displayUpiId, QString());
        QCOMPARE(p.qr->payeeName, QString());

        QVERIFY(!PosOrderPaymentInfo::fromJson(obj("{'qr':'upi://pay'}")).qr);
        // A timeout that cannot be read gives the default of 300, not zero, which would mean no
        // waiting time at all.
        QCOMPARE(PosOrderPaymentInfo::fromJson(obj("{'timeout_seconds':'soon'}")).timeoutSeconds, qint64(300));
    }

    void badlyTypedOrderFails_data()
    {
        QTest::addColumn<QByteArray>("json");
        // A numeric order number is refused, although a numeric token is converted in the order
        // table.
        QTest::newRow("order number not text") << QByteArray("{'id':1,'order_number':12}");
        QTest::newRow("payment type not text") << QByteArray("{'id':1,'payment':{'type':1}}");
        // A qr value that is plain text is ignored, but once it is an object its upi_url must be
        // text.
        QTest::newRow("upi url not text") << QByteArray("{'id':1,'payment':{'qr':{'upi_url':{}}}}");
    }

    void badlyTypedOrderFails()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, PlacedPosOrder::fromJson(obj(json)));
    }
};

QTEST_GUILESS_MAIN(TestPlacedOrder)
#include "tst_placed_order.moc"
