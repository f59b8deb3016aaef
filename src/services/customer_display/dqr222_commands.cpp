/*
 * Turns carts, payments and results into the DQR-222's command text and can draw the cart as a
 * picture; no port is touched here. A cart map runs through billJson, which joins its JSON by hand
 * so that key order and number spelling stay fixed, and buildBillCommand puts the prefix in front.
 * Payment and result commands pass their free text through commandField, as a stray separator
 * would shift the fields behind it. renderCartImage reads the decoded bill JSON, not the cart map,
 * so its keys must match those billJson writes.
 */
#include "services/customer_display/dqr222_commands.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

#include "services/customer_display/display_canvas.h"
#include "utils/pos_errors.h"

namespace dqr222_commands {

namespace {

// JSON text of a string, escaped as JSON wants it.
QByteArray jsonString(const QString &text)
{
    // The text is wrapped in a one-element array so that Qt does the escaping, then the outer
    // brackets are cut off and the quotes stay. This relies on the compact form, which puts no
    // blank or line break around the brackets.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// A money amount always carries a fraction (120.0, 12.5), as the display's
// parser reads decimals.
QByteArray jsonMoney(double value)
{
    // Shortest digits that read back as the same double: 12.5 stays "12.5", while 120 comes out as
    // "120" and gains ".0" below. Text with an exponent is left alone, because "1e+20.0" would not
    // be a JSON number.
    QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains('.') && !text.contains('e') && !text.contains("inf") && !text.contains("nan"))
        text += ".0";
    return text;
}

// Whole quantities lose their fraction, so 2.0 is written as 2, while 1.5 takes the money form.
// Below 1e15 a whole double is exact and fits qint64, so the cast loses nothing.
QByteArray jsonWhole(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
        return QByteArray::number(qint64(value));
    return jsonMoney(value);
}

// A missing subtotal or total stays distinguishable from zero as null; tax and discount in
// billJson fall back to 0 instead.
QByteArray jsonMoneyOrNull(const QJsonValue &value)
{
    return value.isDouble() ? jsonMoney(value.toDouble()) : QByteArrayLiteral("null");
}

// Keeps the fields in list order, which QJsonObject would not, as it sorts its keys. Values go in
// unchanged and must already be JSON; keys are not escaped.
QByteArray object(const QList<QPair<const char *, QByteArray>> &fields)
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '"';
        out += fields[i].first;
        out += "\":";
        out += fields[i].second;
    }
    return out + '}';
}

const QByteArray emptyText = QByteArrayLiteral("\"\"");

// A null or missing amount is drawn as 0.00.
QString twoDecimals(const QJsonValue &value)
{
    return QString::number(value.isDouble() ? value.toDouble() : 0.0, 'f', 2);
}

} // namespace

// Each separator becomes a blank, not nothing, so the words around it stay apart: "Table 4**VIP"
// gives "Table 4 VIP". A single "*" is kept.
QString commandField(const QString &text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QString cleaned = text;
    cleaned.replace(lineBreaks, QStringLiteral(" "));
    cleaned.replace(QLatin1String("**"), QLatin1String(" "));
    return cleaned.trimmed();
}

// Rounding comes before the fraction is dropped, so 99.999 becomes "100.00" and then "100", while
// 12.5 gives "12.50".
QString amountField(double amount)
{
    if (!std::isfinite(amount) || amount < 0)
        return QStringLiteral("0");
    QString text = QString::number(amount, 'f', 2);
    if (text.endsWith(QLatin1String(".00")))
        text.chop(3);
    return text;
}

QByteArray billJson(const QJsonObject &cart)
{
    QByteArray items = "[";
    const QJsonArray lines = cart.value(QStringLiteral("items")).toArray();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines.at(i).toObject();
        const QJsonValue quantity = line.value(QStringLiteral("quantity"));
        const QJsonValue price = line.value(QStringLiteral("price"));
        // An entry that is not an object reads as an empty one and ends here too. One bad line
        // refuses the whole bill; the message counts lines from 1.
        if (!quantity.isDouble() || !price.isDouble())
            throw PosArgumentError(QStringLiteral("Cart line %1 has no numeric quantity or price.").arg(i + 1));
        if (i > 0)
            items += ',';
        // The line total is worked out here, not read from the cart: quantity 2 at 12.5 gives 2,
        // 12.5 and 25.0.
        items += object({{"itemName", jsonString(line.value(QStringLiteral("name")).toString())},
                         {"quantity", jsonWhole(quantity.toDouble())},
                         {"pricePerUnit", jsonMoney(price.toDouble())},
                         {"total", jsonMoney(quantity.toDouble() * price.toDouble())}});
    }
    items += ']';
    const QJsonValue tax = cart.value(QStringLiteral("tax"));
    // The discount amount sits one level down; without the object or its amount the value is not a
    // number and 0 is sent.
    const QJsonValue discount = cart.value(QStringLiteral("discount")).toObject().value(QStringLiteral("amount"));
    const QJsonValue storeName = cart.value(QStringLiteral("restaurant_name"));
    return object({
        {"storeInfo", object({{"storeName", storeName.isString() ? jsonString(storeName.toString()) : emptyText},
                              {"address", emptyText},
                              {"phone", emptyText},
                              {"gstin", emptyText}})},
        {"billInfo", object({{"billNo", emptyText}, {"date", emptyText}, {"time", emptyText}, {"cashier", emptyText}})},
        {"customerInfo", object({{"customerName", emptyText}, {"customerPhone", emptyText}})},
        {"items", items},
        {"totals", object({{"subTotal", jsonMoneyOrNull(cart.value(QStringLiteral("subtotal")))},
                           {"tax", tax.isDouble() ? jsonMoney(tax.toDouble()) : QByteArrayLiteral("0")},
                           {"discount", discount.isDouble() ? jsonMoney(discount.toDouble()) : QByteArrayLiteral("0")},
                           {"totalAmount", jsonMoneyOrNull(cart.value(QStringLiteral("total")))},
                           {"amountPaid", QByteArrayLiteral("0")},
                           {"paymentMethod", emptyText}})},
        {"footer", object({{"message", jsonString(QStringLiteral("Please review your order"))}, {"website", emptyText}})},
    });
}

// Compact JSON holds line breaks as escapes, so the command stays on one line, as the driver's
// writeCommands demands.
QString buildBillCommand(const QJsonObject &cart)
{
    return billPrefix + QString::fromUtf8(billJson(cart));
}

QString buildPaymentCommand(const QString &upiUrl, const std::optional<QString> &displayUpiId, double amount)
{
    QString upiId = displayUpiId ? displayUpiId->trimmed() : QString();
    // A display id with visible text wins. Otherwise "pa" is taken from the URL fully decoded, so
    // %40 arrives as "@".
    if (upiId.isEmpty()) {
        const QUrl url(upiUrl.trimmed());
        if (url.isValid())
            upiId = QUrlQuery(url).queryItemValue(QStringLiteral("pa"), QUrl::FullyDecoded).trimmed();
    }
    if (upiId.isEmpty())
        throw PosArgumentError(QStringLiteral("DQR-222 payment command requires a UPI ID or a QR pa parameter."));
    return paymentPrefix + commandField(upiUrl) + QStringLiteral("**") + amountField(amount) + QStringLiteral("**")
           + commandField(upiId);
}

// The "-" keeps the order field from being empty. The date is converted to local time first, since
// a UTC time near midnight can fall on another calendar day.
QString resultCommand(const QString &screen, const std::optional<QString> &orderNumber, const QDateTime &date)
{
    QString order = commandField(orderNumber.value_or(QString()));
    if (order.isEmpty())
        order = QStringLiteral("-");
    return screen + QStringLiteral("**KOVRA**") + order + QStringLiteral("**")
           + date.toLocalTime().date().toString(QStringLiteral("dd-MM-yyyy"));
}

QImage renderCartImage(const QJsonObject &bill)
{
    using display_canvas::drawBoxText;
    using display_canvas::font;
    const QColor band(0xFF, 0xED, 0xDC);
    const QColor ink(0x17, 0x20, 0x33);
    const QColor stripe(0xF4, 0xF6, 0xF8);
    QImage image = display_canvas::canvas(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRect(0, 0, 320, 62), band);

    const QJsonValue storeName = bill.value(QStringLiteral("storeInfo")).toObject().value(QStringLiteral("storeName"));
    drawBoxText(painter, storeName.isString() ? storeName.toString() : QStringLiteral("Your order"), QRect(16, 18, 288, 0),
                font(22, true), ink);
    const QJsonArray items = bill.value(QStringLiteral("items")).toArray();
    const qsizetype count = items.size();
    drawBoxText(painter, QStringLiteral("YOUR ORDER · %1 items").arg(count), QRect(16, 68, 288, 0), font(16, true), ink);

    // With 7 items first is 2, so the third to the seventh are drawn and the note below the rows
    // appears.
    const qsizetype first = count > 5 ? count - 5 : 0;
    for (qsizetype i = first; i < count; ++i) {
        const int row = int(i - first);
        // Five rows are what fits: the last starts at 100 + 53 * 4 = 312 and its stripe would end
        // at 360, above the note at 369 and the band at 400. A sixth would start at 365 and run
        // into both.
        const int y = 100 + 53 * row;
        if (row % 2 == 0)
            painter.fillRect(QRect(QPoint(8, y - 3), QPoint(311, y + 48)), stripe);
        const QJsonObject item = items.at(i).toObject();
        const QJsonValue quantity = item.value(QStringLiteral("quantity"));
        // Numbers drop needless zeros here (2, 1.5); a quantity given as text is drawn as it
        // stands.
        const QString quantityText = quantity.isDouble() ? QString::number(quantity.toDouble(), 'g', 15)
                                                         : quantity.toVariant().toString();
        drawBoxText(painter, item.value(QStringLiteral("itemName")).toString(), QRect(16, y, 190, 0), font(17, true), ink);
        drawBoxText(painter, quantityText + QStringLiteral(" × ") + twoDecimals(item.value(QStringLiteral("pricePerUnit"))),
                    QRect(16, y + 26, 190, 0), font(14), ink);
        drawBoxText(painter, twoDecimals(item.value(QStringLiteral("total"))), QRect(214, y + 12, 90, 0), font(17, true),
                    ink, Qt::AlignRight);
    }
    if (first > 0)
        drawBoxText(painter, QStringLiteral("Showing last 5 of %1 items").arg(count), QRect(16, 369, 288, 0), font(13), ink);

    painter.fillRect(QRect(0, 400, 320, 80), band);
    drawBoxText(painter, QStringLiteral("PAYABLE"), QRect(16, 410, 288, 0), font(15, true), ink);
    const QJsonValue total = bill.value(QStringLiteral("totals")).toObject().value(QStringLiteral("totalAmount"));
    drawBoxText(painter, QStringLiteral("INR ") + twoDecimals(total), QRect(16, 433, 288, 0), font(28, true), ink);
    // The painter has to let go of the image before it is handed to the caller.
    painter.end();
    return image;
}

QByteArray renderCartJpeg(const QJsonObject &bill)
{
    const QImage image = renderCartImage(bill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(false);
    // The picture is encoded into memory through the buffer. A failure here is not caught by
    // writeReady's switch to the picture and goes on to that method's caller.
    if (!writer.write(image))
        throw PosStateError(QStringLiteral("Cart picture could not be encoded: ") + writer.errorString());
    return bytes;
}

} // namespace dqr222_commands
