#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

#include "utils/pos_errors.h"

// Lenient readers: the server sends numbers and flags in any JSON kind, so
// these never fail and fall back to a default instead.
qint64 parseJsonInt(const QJsonValue &value, qint64 fallback = 0);
std::optional<qint64> parseJsonIntOrNull(const QJsonValue &value);
double parseJsonDouble(const QJsonValue &value);
std::optional<double> parseJsonDoubleOrNull(const QJsonValue &value);
bool parseJsonBool(const QJsonValue &value, bool fallback = false);

// Strict reading kinds used by the records' fromJson. Each throws
// JsonFormatError when the value is of the wrong JSON kind.
namespace json {

bool isAbsent(const QJsonValue &value); // missing key or null

QString requireText(const QJsonObject &object, const QString &key);
std::optional<QString> optionalText(const QJsonObject &object, const QString &key);
QString optionalText(const QJsonObject &object, const QString &key, const QString &fallback);
// Optional text, trimmed; blank gives none.
std::optional<QString> optionalTrimmedText(const QJsonObject &object, const QString &key);
bool optionalFlag(const QJsonObject &object, const QString &key, bool fallback);
std::optional<QJsonArray> optionalList(const QJsonObject &object, const QString &key);
QJsonArray optionalListOrEmpty(const QJsonObject &object, const QString &key);
std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key);
QJsonObject optionalObjectOrEmpty(const QJsonObject &object, const QString &key);

bool exactlyTrue(const QJsonValue &value);
bool notFalse(const QJsonValue &value);

// The value written as text: integers as their digits, flags as true/false.
// Null and missing give none.
std::optional<QString> textForm(const QJsonValue &value);
// An integer as it is, a whole number written as text parsed; fractions,
// flags and missing values give none.
std::optional<qint64> wholeNumber(const QJsonValue &value);
QString textFormOr(const QJsonValue &value, const QString &fallback = QString());
// Text form, trimmed; blank gives none.
std::optional<QString> trimmedTextForm(const QJsonValue &value);

// The object elements of a list; any other value gives an empty list.
QList<QJsonObject> objectElements(const QJsonValue &value);

// Reads a list whose every element must be an object.
template <typename T>
QList<T> objectList(const QJsonObject &object, const QString &key)
{
    QList<T> out;
    const QJsonArray list = optionalListOrEmpty(object, key);
    out.reserve(list.size());
    for (const QJsonValue &element : list) {
        if (!element.isObject())
            throw JsonFormatError(QStringLiteral("Expected an object in list \"%1\"").arg(key));
        out.append(T::fromJson(element.toObject()));
    }
    return out;
}

// Reads a list, skipping elements that are not objects.
template <typename T>
QList<T> objectListSkipping(const QJsonArray &list)
{
    QList<T> out;
    out.reserve(list.size());
    for (const QJsonValue &element : list) {
        if (element.isObject())
            out.append(T::fromJson(element.toObject()));
    }
    return out;
}

// A value as JSON, or null when there is none.
template <typename T>
QJsonValue valueOrNull(const std::optional<T> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The keys of the first object found under `key` (at any depth) in a JSON
// text, in the order written; QJsonObject sorts them. Empty when the text
// is not JSON or holds no such object.
QStringList objectKeysInOrder(const QByteArray &rawJson, const QString &key);

} // namespace json
