/*
 * Reads the server's JSON answer about an order into plain structs, from the order down to its
 * payment block and that block's QR data. Amounts and the kitchen round come from several possible
 * keys, tried in a fixed order, so a reply naming only one of them is still understood. The parsed
 * payment block then decides whether the order counts as a QR payment.
 */
#include "models/placed_order.h"

#include <QJsonArray>

#include "models/payment_submission.h"
#include "utils/json_utils.h"

PaymentQrData PaymentQrData::fromJson(const QJsonObject &object)
{
    PaymentQrData q;
    q.upiUrl = json::optionalText(object, QStringLiteral("upi_url"), QString());
    q.qrUrl = json::optionalText(object, QStringLiteral("qr_url"), QString());
    q.displayUpiId = json::optionalText(object, QStringLiteral("display_upi_id"), QString());
    q.payeeName = json::optionalText(object, QStringLiteral("payee_name"), QString());
    return q;
}

PosOrderPaymentInfo PosOrderPaymentInfo::fromJson(const QJsonObject &object)
{
    PosOrderPaymentInfo p;
    p.type = json::optionalText(object, QStringLiteral("type"), QStringLiteral("dynamic_qr"));
    p.gateway = json::optionalText(object, QStringLiteral("gateway"), QString());
    p.timeoutSeconds = parseJsonInt(object.value(u"timeout_seconds"), 300);
    p.amount = parseJsonDoubleOrNull(object.value(u"amount"));
    if (!p.amount)
        p.amount = parseJsonDoubleOrNull(object.value(u"amount_due"));
    const QJsonValue qr = object.value(u"qr");
    if (qr.isObject())
        p.qr = PaymentQrData::fromJson(qr.toObject());
    return p;
}

bool PosOrderPaymentInfo::isDynamicQr() const
{
    return type == u"dynamic_qr";
}

PlacedPosOrder PlacedPosOrder::fromJson(const QJsonObject &object)
{
    PlacedPosOrder o;
    o.id = parseJsonInt(object.value(u"id"));
    // Needs o.id already read: with id 42 and no number the order shows as "#42".
    o.orderNumber = json::optionalText(object, QStringLiteral("order_number"))
                        .value_or(u'#' + QString::number(o.id));
    o.token = json::textForm(object.value(u"token"));
    o.total = parseJsonDoubleOrNull(object.value(u"total"));
    const QJsonValue payment = object.value(u"payment");
    if (payment.isObject())
        o.payment = PosOrderPaymentInfo::fromJson(payment.toObject());
    o.amountDue = parseJsonDoubleOrNull(object.value(u"amount_due"));
    o.shiftId = parseJsonIntOrNull(object.value(u"shift_id"));
    if (!o.amountDue)
        o.amountDue = parseJsonDoubleOrNull(object.value(u"remaining"));
    // Last resort, so it runs after both order-level keys; an amount of 0 is still a value and
    // stops the search.
    if (!o.amountDue && o.payment)
        o.amountDue = o.payment->amount;
    const QJsonArray tickets = object.value(u"kitchen_tickets").toArray();
    // The ticket count is the starting floor: two tickets with rounds 1 and 4 give 2 here, then 4
    // below.
    if (!tickets.isEmpty())
        o.kotRound = tickets.size();
    for (const char *list : {"kitchen_tickets", "items"}) {
        for (const QJsonValue &entry : object.value(QLatin1String(list)).toArray()) {
            const std::optional<qint64> round = parseJsonIntOrNull(entry.toObject().value(u"kot_round"));
            if (round && *round > o.kotRound.value_or(0))
                o.kotRound = *round;
        }
    }
    return o;
}

bool PlacedPosOrder::isQrPayment() const
{
    if (!payment)
        return false;
    // The gateway test catches a UPI app whose block carries another type.
    return payment->isDynamicQr() || PaymentSubmission::isUpiApp(payment->gateway);
}
