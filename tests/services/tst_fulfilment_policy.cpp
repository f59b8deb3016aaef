/*
 * Checks the order policy as one table of cases: whether an order may be fulfilled without a
 * person, whether a payment method may be taken offline, and whether it is a QR method. The data
 * slot fills the table through two small lambdas, and Qt Test then runs the test slot once per
 * row. The first column of a row picks the function under test, so order JSON and plain method ids
 * share a single input column. No database, network or window is involved.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "services/offline/fulfilment_policy.h"

// Every rule of the policy in one table. `rule` picks the function; `input` is
// the order JSON for "fulfil" and the method id for the two method rules.
class TestFulfilmentPolicy : public QObject
{
    Q_OBJECT

private slots:
    void rules_data()
    {
        // The four columns must keep the order in which both lambdas below stream their values. Qt
        // Test checks the type of each streamed value against its column and aborts the run on a
        // mismatch.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("defaultSource");
        QTest::addColumn<bool>("expected");

        // newRow copies the tag, so the temporary text that qPrintable points to in the loops only
        // has to live until this call returns.
        const auto fulfil = [](const char *name, const char *json, const char *source, bool expected) {
            QTest::newRow(name) << QStringLiteral("fulfil") << QString::fromUtf8(json)
                                << QString::fromUtf8(source) << expected;
        };
        // Order status refuses whatever the payment says.
        for (const char *status : {"cancelled", "canceled", "failed", "expired", "void"})
            fulfil(qPrintable(QStringLiteral("status %1").arg(QLatin1String(status))),
                   qPrintable(QStringLiteral(R"({"status":"%1","source":"web","payment_status":"paid"})")
                                  .arg(QLatin1String(status))),
                   "web", false);
        // The payment is settled here, so the refusal can only come from the status, which is
        // compared without regard to case.
        fulfil("status VOID upper case", R"({"status":"VOID","source":"pos","payment_status":"paid"})", "pos", false);
        fulfil("order_status when status missing", R"({"order_status":"expired","source":"web"})", "web", false);
        // A JSON null counts as a missing status. Without the fallback this order would pass,
        // because a web order with no payment status is accepted.
        fulfil("status null falls back to order_status", R"({"status":null,"order_status":"void"})", "web", false);
        // Same void order_status as above, but a usable status is present and the other key is not
        // consulted.
        fulfil("status wins over order_status", R"({"status":"open","order_status":"void","source":"web"})", "web",
               true);

        // Register orders need a settled payment.
        for (const char *paid : {"paid", "success", "successful", "completed", "captured", "settled"})
            fulfil(qPrintable(QStringLiteral("pos %1").arg(QLatin1String(paid))),
                   qPrintable(QStringLiteral(R"({"source":"pos","payment_status":"%1"})").arg(QLatin1String(paid))),
                   "web", true);
        // Payment status is trimmed and case-folded before the comparison: "Paid " is read as
        // "paid".
        fulfil("pos Paid with blank", R"({"source":"pos","payment_status":"Paid "})", "web", true);
        // "pending" is neither settled nor failed, so the source decides: refused here for pos,
        // accepted below for web.
        fulfil("pos pending", R"({"source":"pos","payment_status":"pending"})", "web", false);
        fulfil("pos without payment status", R"({"source":"pos"})", "web", false);
        // The default source is web, which would let a pending order through. The refusal shows
        // that "POS" is recognised as the register.
        fulfil("POS source upper case", R"({"source":"POS","payment_status":"pending"})", "web", false);
        fulfil("order_source pos", R"({"order_source":"pos","payment_status":"pending"})", "web", false);
        // With no source in the order, the caller's default is used: pos plus pending is refused.
        fulfil("default source pos decides", R"({"payment_status":"pending"})", "pos", false);
        fulfil("default source pos, paid", R"({"payment_status":"paid"})", "pos", true);
        fulfil("source null uses default", R"({"source":null,"payment_status":"pending"})", "pos", false);

        // Other channels go unless the payment failed.
        for (const char *bad : {"failed", "failure", "cancelled", "canceled", "expired"})
            fulfil(qPrintable(QStringLiteral("web %1").arg(QLatin1String(bad))),
                   qPrintable(QStringLiteral(R"({"source":"web","payment_status":"%1"})").arg(QLatin1String(bad))),
                   "pos", false);
        fulfil("web without payment status", R"({"source":"web"})", "pos", true);
        fulfil("web pending", R"({"source":"web","payment_status":"pending"})", "pos", true);
        fulfil("web FAILED with blanks", R"({"source":"web","payment_status":" FAILED "})", "pos", false);
        // Unlike the payment status, the source is not trimmed. "pos " is not the register, so the
        // pending order passes as one from another channel.
        fulfil("source pos with blank is another source", R"({"source":"pos ","payment_status":"pending"})", "pos",
               true);
        // Order status is not trimmed either: " cancelled" matches no refusing status.
        fulfil("order status with blank is not recognised", R"({"status":" cancelled","source":"web"})", "web", true);

        // Envelopes.
        fulfil("envelope order is read", R"({"order":{"status":"void"},"payment_status":"paid"})", "web", false);
        fulfil("envelope payment status fills in", R"({"order":{"source":"pos"},"payment_status":"paid"})", "web",
               true);
        // The two adjacent literals join into one JSON object. The inner "pending" must win over
        // the outer "paid", or the result would be true.
        fulfil("order's own payment status wins", R"({"order":{"source":"pos","payment_status":"pending"},)"
                                                  R"("payment_status":"paid"})", "web", false);
        // Were the envelope's web source read, the pending order would pass. It is ignored, the
        // default pos applies, and pos with pending is refused.
        fulfil("envelope source is not read", R"({"order":{"payment_status":"pending"},"source":"web"})", "pos",
               false);
        fulfil("order entry not an object", R"({"order":5,"source":"pos","payment_status":"paid"})", "web", true);

        // Method rules take no source, but the column still needs a value, so a null string fills
        // it.
        const auto method = [](const char *name, const char *rule, const char *id, bool expected) {
            QTest::newRow(name) << QString::fromUtf8(rule) << QString::fromUtf8(id) << QString() << expected;
        };
        for (const char *id : {"cash", "card", "wallet", "other"}) {
            method(qPrintable(QStringLiteral("offline %1").arg(QLatin1String(id))), "offline", id, true);
            method(qPrintable(QStringLiteral("qr %1").arg(QLatin1String(id))), "qr", id, false);
        }
        // The offline list is matched exactly: neither another case nor a trailing blank is
        // forgiven.
        method("offline Cash upper case", "offline", "Cash", false);
        method("offline cash with blank", "offline", "cash ", false);
        for (const char *id : {"phonepe", "paytm", "upi", "pay_later", ""})
            method(qPrintable(QStringLiteral("offline '%1'").arg(QLatin1String(id))), "offline", id, false);
        method("qr phonepe", "qr", "phonepe", true);
        method("qr paytm", "qr", "paytm", true);
        // The QR rule ignores case, while the offline rule above does not.
        method("qr PhonePe upper case", "qr", "PhonePe", true);
        method("qr upi", "qr", "upi", false);
    }

    void rules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, input);
        QFETCH(QString, defaultSource);
        QFETCH(bool, expected);

        if (rule == QLatin1String("fulfil")) {
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(input.toUtf8(), &error);
            // Broken JSON must stop the row here. It would otherwise become an empty object, which
            // could pass as an order without a payment status and hide a typing error in the
            // table.
            QVERIFY2(document.isObject(), qPrintable(error.errorString()));
            QCOMPARE(canAutomaticallyFulfillOrder(document.object(), defaultSource), expected);
        } else if (rule == QLatin1String("offline")) {
            QCOMPARE(isOfflineAllowedPaymentMethod(input), expected);
        } else {
            // Rule names other than "fulfil" and "offline" land here, so a misspelt name in the
            // table would silently test the QR function.
            QCOMPARE(isQrPaymentMethod(input), expected);
        }
    }
};

// Starts the tests with a QCoreApplication and no GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFulfilmentPolicy)
#include "tst_fulfilment_policy.moc"
