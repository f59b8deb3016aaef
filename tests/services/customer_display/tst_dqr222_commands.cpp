/*
 * Checks the text commands and cart pictures made for the DQR-222 display. A cart enters as JSON
 * and leaves either as a billjson command or, by way of billJson, as the bill a picture is drawn
 * from. Payment and result commands join their fields with "**" and are compared as whole strings,
 * so cleaning, fallbacks and number formats all show. The pictures are checked by sampling pixels,
 * because the exact shape of the letters depends on the fonts installed.
 */
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "services/customer_display/dqr222_commands.h"
#include "utils/pos_errors.h"

namespace cmd = dqr222_commands;

namespace {

// The totals are fixed and not summed from the lines, so the number of rows is what varies between
// carts.
QJsonObject cartOf(int lines)
{
    QJsonArray items;
    for (int i = 1; i <= lines; ++i)
        items.append(QJsonObject{{"name", QStringLiteral("Item %1").arg(i)}, {"quantity", 1}, {"price", 10.0 * i}});
    return QJsonObject{{"items", items}, {"subtotal", 100.0}, {"total", 105.0}};
}

} // namespace

class TestDqr222Commands : public QObject
{
    Q_OBJECT

private slots:
    void billJsonIsByteExact()
    {
        const QJsonObject cart{
            {"restaurant_name", "Cafe \"Blue\""},
            {"items", QJsonArray{QJsonObject{{"name", "Masala Dosa (Large)"}, {"quantity", 2}, {"price", 120.0},
                                             {"modifiers", QJsonArray{QJsonObject{{"name", "Ghee"}}}}},
                                 QJsonObject{{"name", "Tea"}, {"quantity", 1}, {"price", 12.5}}}},
            {"subtotal", 252.5},
            {"discount", QJsonObject{{"type", "flat"}}}, // no amount: 0
            {"tax", 12.63},
            {"total", 265.13},
        };
        // Text is compared and not parsed JSON, because key order and number format count as well:
        // 120.0 keeps its decimal, while the missing discount is a bare 0. Each line total is
        // worked out, 2 x 120.0 = 240.0, and the modifier does not appear.
        QCOMPARE(cmd::buildBillCommand(cart),
                 QStringLiteral(
                     "billjson**{\"storeInfo\":{\"storeName\":\"Cafe \\\"Blue\\\"\",\"address\":\"\",\"phone\":\"\",\"gstin\":\"\"},"
                     "\"billInfo\":{\"billNo\":\"\",\"date\":\"\",\"time\":\"\",\"cashier\":\"\"},"
                     "\"customerInfo\":{\"customerName\":\"\",\"customerPhone\":\"\"},"
                     "\"items\":[{\"itemName\":\"Masala Dosa (Large)\",\"quantity\":2,\"pricePerUnit\":120.0,\"total\":240.0},"
                     "{\"itemName\":\"Tea\",\"quantity\":1,\"pricePerUnit\":12.5,\"total\":12.5}],"
                     "\"totals\":{\"subTotal\":252.5,\"tax\":12.63,\"discount\":0,\"totalAmount\":265.13,\"amountPaid\":0,"
                     "\"paymentMethod\":\"\"},"
                     "\"footer\":{\"message\":\"Please review your order\",\"website\":\"\"}}"));

        // No name, totals or tax: empty store name, nulls and a whole 0.
        const QString bare = cmd::buildBillCommand(QJsonObject{{"items", QJsonArray{}}});
        // A missing total stays visible as null, while a missing tax or discount counts as 0.
        QVERIFY(bare.contains(QLatin1String("\"storeName\":\"\"")));
        QVERIFY(bare.contains(QLatin1String("\"subTotal\":null,\"tax\":0,\"discount\":0,\"totalAmount\":null")));

        const QJsonObject broken{{"items", QJsonArray{QJsonObject{{"name", "X"}, {"quantity", "2"}, {"price", 1.0}}}}};
        // A quantity given as text is refused with an error and not converted, even though "2"
        // would read as a number.
        QVERIFY_THROWS_EXCEPTION(PosArgumentError, cmd::buildBillCommand(broken));
    }

    void paymentAndResultCommands_data()
    {
        QTest::addColumn<QString>("upiUrl");
        QTest::addColumn<QString>("displayUpiId"); // "<none>" for none
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        // The id is percent-decoded for its own field, so shop%40okbank becomes shop@okbank, while
        // the address itself is passed on as given. A whole amount is written without decimals.
        QTest::newRow("id from pa") << "upi://pay?pa=shop%40okbank&pn=Shop&am=250" << "<none>" << 250.0
                                    << "DisplayQRCodeScreen**upi://pay?pa=shop%40okbank&pn=Shop&am=250**250**shop@okbank";
        // A given id is trimmed and takes precedence over pa, and an amount with a fraction gets
        // two decimals.
        QTest::newRow("display id wins, half") << "upi://pay?pa=a@b" << " cafe@upi " << 0.5
                                               << "DisplayQRCodeScreen**upi://pay?pa=a@b**0.50**cafe@upi";
        // An empty id counts as none, so pa is used again, and an amount below zero is written as
        // 0.
        QTest::newRow("negative amount") << "upi://pay?pa=a@b" << "" << -3.0
                                         << "DisplayQRCodeScreen**upi://pay?pa=a@b**0**a@b";
        QTest::newRow("not a number") << "upi://pay?pa=a@b" << "<none>" << qQNaN()
                                      << "DisplayQRCodeScreen**upi://pay?pa=a@b**0**a@b";
        // Two asterisks part the fields, so inside a field they would shift everything behind
        // them; they become a space, and so does the line break, CR and LF together giving one.
        QTest::newRow("fields cleaned") << "upi://pay?pa=a@b\r\n&x=**y" << "a**b" << 99.5
                                        << "DisplayQRCodeScreen**upi://pay?pa=a@b &x= y**99.50**a b";
    }

    void paymentAndResultCommands()
    {
        QFETCH(QString, upiUrl);
        QFETCH(QString, displayUpiId);
        QFETCH(double, amount);
        QFETCH(QString, expected);
        // The marker separates an id that is absent from one that is present but empty; the rows
        // use both.
        const std::optional<QString> id = displayUpiId == u"<none>" ? std::nullopt : std::optional<QString>(displayUpiId);
        QCOMPARE(cmd::buildPaymentCommand(upiUrl, id, amount), expected);
    }

    void paymentWithoutUpiIdFailsAndResultsCleanTheOrder()
    {
        // Caught by hand and not with the throwing macro, because the text of the error is
        // compared too.
        try {
            cmd::buildPaymentCommand(QStringLiteral("upi://pay?pn=Shop"), std::nullopt, 10);
            QFAIL("a command without UPI id was built");
        } catch (const PosArgumentError &error) {
            QCOMPARE(error.message(), QStringLiteral("DQR-222 payment command requires a UPI ID or a QR pa parameter."));
        }
        const QDateTime date(QDate(2026, 12, 3), QTime(9, 5));
        // The order is cleaned like a payment field and then trimmed, so " A**1\r\n2 " ends as "A
        // 1 2". The date is written day first and its time is left out.
        QCOMPARE(cmd::resultCommand(cmd::successScreen, QStringLiteral(" A**1\r\n2 "), date),
                 QStringLiteral("DisplaySuccessQRCodeScreen**KOVRA**A 1 2**03-12-2026"));
        // A blank order and a missing one both become "-", so the field is never empty.
        QCOMPARE(cmd::resultCommand(cmd::cancelScreen, QStringLiteral("  "), date),
                 QStringLiteral("DisplayCancelQRCodeScreen**KOVRA**-**03-12-2026"));
        QCOMPARE(cmd::resultCommand(cmd::failScreen, std::nullopt, date),
                 QStringLiteral("DisplayFailQRCodeScreen**KOVRA**-**03-12-2026"));
    }

    void cartPictureShowsTheLastFiveLines()
    {
        // The picture is drawn from the bill form, whose keys differ from the cart's, so the cart
        // goes through billJson first.
        const QJsonObject bill = QJsonDocument::fromJson(cmd::billJson(cartOf(7))).object();
        const QImage image = cmd::renderCartImage(bill);
        QCOMPARE(image.size(), QSize(320, 480));
        // Bands and row backgrounds.
        QCOMPARE(QColor(image.pixel(2, 2)), QColor(0xFF, 0xED, 0xDC));
        QCOMPARE(QColor(image.pixel(2, 470)), QColor(0xFF, 0xED, 0xDC));
        // Rows start at y = 100 and are 53 px apart, so row 2 begins at 206 and five rows end at
        // 365, just above the note. The samples at x = 10 lie left of the text, which starts at
        // 16.
        QCOMPARE(QColor(image.pixel(10, 100)), QColor(0xF4, 0xF6, 0xF8));      // row 0
        QCOMPARE(QColor(image.pixel(10, 100 + 53 + 10)), QColor(Qt::white));  // row 1 has none
        QCOMPARE(QColor(image.pixel(10, 100 + 2 * 53)), QColor(0xF4, 0xF6, 0xF8));
        // The note under the rows is drawn only when lines were left out.
        auto inkIn = [](const QImage &img, const QRect &box) {
            // Only pixels darker than mid-grey count as ink, so the pale row and band colours are
            // not taken for text.
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (qGray(img.pixel(x, y)) < 128)
                        return true;
            return false;
        };
        // Seven lines leave two out and bring the note; the five below fit exactly and leave its
        // place blank.
        QVERIFY(inkIn(image, QRect(16, 369, 200, 14)));
        const QImage five = cmd::renderCartImage(QJsonDocument::fromJson(cmd::billJson(cartOf(5))).object());
        QVERIFY(!inkIn(five, QRect(16, 369, 200, 14)));

        const QByteArray jpeg = cmd::renderCartJpeg(bill);
        // FF D8 opens every JPEG. The compression changes colours, so only the size is compared
        // after decoding.
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        QCOMPARE(QImage::fromData(jpeg).size(), QSize(320, 480));
    }

    void longNamesStayInsideTheirBox()
    {
        QJsonObject cart = cartOf(1);
        // Qt's JSON values are copies, so the changed line has to be put back into the array and
        // the array into the cart.
        QJsonArray items = cart.value("items").toArray();
        QJsonObject line = items.at(0).toObject();
        // Eighty of the widest letters are far more than the 190 px of the name box can take.
        line.insert("name", QString(80, u'W'));
        items[0] = line;
        cart.insert("items", items);
        const QImage image = cmd::renderCartImage(QJsonDocument::fromJson(cmd::billJson(cart)).object());
        // Nothing of the name between its box (16..206) and the line total (214..).
        for (int y = 100; y < 100 + 20; ++y)
            for (int x = 207; x < 214; ++x)
                QVERIFY2(qGray(image.pixel(x, y)) > 200, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
    }
};

QTEST_MAIN(TestDqr222Commands)
#include "tst_dqr222_commands.moc"
