/*
 * Reads staff alerts leniently from JSON and writes them back, either as a QJsonObject or as text
 * with a fixed key order. WaiterAlert::fromJson relies on the type, time and id helpers, which
 * answer unusable input with a fallback or none instead of an error. toJson supplies the values
 * for waiterAlertStoredText, which only arranges them. Reading also accepts a few second-choice
 * keys that are not written again.
 */
#include "models/waiter_alert.h"
#include "models/waiter_alert_stored_form.h"

#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVariant>

#include "utils/json_number_forms.h"
#include "utils/json_utils.h"

// waiterAlertTypeFromStorage has to accept each of these spellings. A type added here alone would
// read back as kitchenReady.
QString waiterAlertTypeName(WaiterAlertType type)
{
    switch (type) {
    case WaiterAlertType::kitchenReady: return QStringLiteral("kitchenReady");
    case WaiterAlertType::billRequested: return QStringLiteral("billRequested");
    case WaiterAlertType::newOrder: return QStringLiteral("newOrder");
    case WaiterAlertType::marketplaceOrder: return QStringLiteral("marketplaceOrder");
    }
    return {};
}

// Missing and unknown texts become kitchenReady, a kind that isPriority and isOrderKind both
// reject. Nothing is trimmed or lower-cased, so "Bill" ends there too.
WaiterAlertType waiterAlertTypeFromStorage(const std::optional<QString> &text)
{
    if (!text)
        return WaiterAlertType::kitchenReady;
    if (*text == u"billRequested" || *text == u"bill")
        return WaiterAlertType::billRequested;
    if (*text == u"marketplaceOrder" || *text == u"marketplace")
        return WaiterAlertType::marketplaceOrder;
    if (*text == u"newOrder" || *text == u"order")
        return WaiterAlertType::newOrder;
    return WaiterAlertType::kitchenReady;
}

std::optional<QDateTime> parseWaiterAlertTime(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Servers also send "2024-05-01 10:00:00".
    if (trimmed.size() > 10 && trimmed.at(10) == u' ')
        trimmed[10] = u'T';
    // Text without a zone is taken as local time, while a "Z" or an offset is honoured and then
    // converted by toLocalTime below.
    const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

// The text carries no zone, so parseWaiterAlertTime reads it back as local time. It names another
// instant if the device's time zone changes in between. Callers check for an invalid time first,
// as toJson does.
QString waiterAlertTimeText(const QDateTime &at)
{
    const QDateTime local = at.toLocalTime();
    return local.date().toString(Qt::ISODate) + u'T' + local.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

static std::optional<qint64> storedWholeId(const QJsonValue &value)
{
    if (value.isDouble()) {
        // toInteger returns its argument when the number is not whole or does not fit, so the
        // lowest qint64 serves as the failure mark: 12 gives 12, 12.5 gives none. An id equal to
        // that mark would be none as well.
        constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
        const qint64 whole = value.toInteger(sentinel);
        return whole == sentinel ? std::nullopt : std::optional<qint64>(whole);
    }
    if (value.isString()) {
        bool ok = false;
        // The whole text must be a number: " 12 " gives 12, but "12a", "12.0" and an empty text
        // give none.
        const qint64 id = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(id) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<qint64> storedWholeId(const QJsonObject &holder, const QString &key)
{
    // This must be asked of the holder before the value is taken out, because toInteger would
    // accept 12.0 as 12.
    if (json::writtenWithFraction(holder, key))
        return std::nullopt;
    return storedWholeId(holder.value(key));
}

std::optional<qint64> storedWholeId(const QJsonArray &holder, qsizetype index)
{
    if (json::writtenWithFraction(holder, index))
        return std::nullopt;
    return storedWholeId(holder.at(index));
}

WaiterAlert WaiterAlert::fromJson(const QJsonObject &json)
{
    WaiterAlert alert;
    alert.id = json::textFormOr(json.value(QStringLiteral("id")));
    alert.type = waiterAlertTypeFromStorage(json::textForm(json.value(QStringLiteral("type"))));
    alert.title = json::textFormOr(json.value(QStringLiteral("title")));
    const QJsonValue body = json.value(QStringLiteral("body"));
    // The message key is used only when body is absent; if both are there, body wins.
    alert.body = json::isAbsent(body) ? json::textFormOr(json.value(QStringLiteral("message")))
                                      : json::textFormOr(body);
    const std::optional<QString> at = json::textForm(json.value(QStringLiteral("at")));
    const std::optional<QDateTime> parsed = at ? parseWaiterAlertTime(*at) : std::nullopt;
    // A missing or unreadable time becomes the moment of reading, so the field is valid after
    // fromJson. A null time written by toJson therefore comes back as "now", and differs between
    // reads.
    alert.at = parsed.value_or(QDateTime::currentDateTime());
    alert.isRead = json::exactlyTrue(json.value(QStringLiteral("isRead")));
    alert.tableId = storedWholeId(json, QStringLiteral("tableId"));
    alert.orderId = storedWholeId(json, QStringLiteral("orderId"));
    alert.tableName = json::textForm(json.value(QStringLiteral("tableName")));
    alert.orderNumber = json::textForm(json.value(QStringLiteral("orderNumber")));
    alert.source = json::textForm(json.value(QStringLiteral("source")));
    alert.token = json::textForm(json.value(QStringLiteral("token")));
    alert.externalId = json::textForm(json.value(QStringLiteral("externalId")));
    // The camel-case key wins and the underscore form is tried only if it gave nothing. The same
    // holds for orderType below. toJson writes camel case only, so saving an alert again settles
    // it on that form.
    if (!alert.externalId)
        alert.externalId = json::textForm(json.value(QStringLiteral("external_id")));
    alert.orderType = json::textForm(json.value(QStringLiteral("orderType")));
    if (!alert.orderType)
        alert.orderType = json::textForm(json.value(QStringLiteral("order_type")));
    alert.total = parseJsonDoubleOrNull(json.value(QStringLiteral("total")));
    return alert;
}

QByteArray waiterAlertStoredText(const WaiterAlert &alert)
{
    // Must name each key of toJson. One left out here vanishes from the text without an error, and
    // one that toJson does not know is written as null.
    static const char *const order[] = {"id",          "type",   "title",      "body",      "at",
                                        "isRead",      "tableId", "orderId",   "tableName", "orderNumber",
                                        "source",      "externalId", "orderType", "total",  "token"};
    const QJsonObject all = alert.toJson();
    QByteArray text("{");
    for (const char *key : order) {
        if (text.size() > 1)
            text += ',';
        // One value as JSON: the array's text without its brackets.
        const QByteArray pair = QJsonDocument(QJsonArray{QString::fromLatin1(key), all.value(QLatin1String(key))})
                                    .toJson(QJsonDocument::Compact);
        // For an id "a1" the pair is ["id","a1"]. The first quote followed by a comma is at 4, so
        // comma is 5; the pieces are "id" and "a1", joined as "id":"a1". Keys contain no quotes,
        // so the first hit is the key's end, whatever the value contains.
        const qsizetype comma = pair.indexOf("\",", 1) + 1;
        text += pair.mid(1, comma - 1) + ':' + pair.mid(comma + 1, pair.size() - comma - 2);
    }
    return text + '}';
}

// Keys without a value are kept as null, which lets waiterAlertStoredText look up each key of its
// list.
QJsonObject WaiterAlert::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), waiterAlertTypeName(type)},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("at"), at.isValid() ? QJsonValue(waiterAlertTimeText(at)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("isRead"), isRead},
        {QStringLiteral("tableId"), json::valueOrNull(tableId)},
        {QStringLiteral("orderId"), json::valueOrNull(orderId)},
        {QStringLiteral("tableName"), json::valueOrNull(tableName)},
        {QStringLiteral("orderNumber"), json::valueOrNull(orderNumber)},
        {QStringLiteral("source"), json::valueOrNull(source)},
        {QStringLiteral("externalId"), json::valueOrNull(externalId)},
        {QStringLiteral("orderType"), json::valueOrNull(orderType)},
        {QStringLiteral("total"), total ? QJsonValue(*total) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("token"), json::valueOrNull(token)},
    };
}
