#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One entry of the staff alert inbox. Immutable; marking it read makes a copy.
enum class WaiterAlertType {
    kitchenReady,
    billRequested,
    newOrder,
    marketplaceOrder,
};

// "kitchenReady", "billRequested", "newOrder", "marketplaceOrder".
QString waiterAlertTypeName(WaiterAlertType type);
// Exact comparison; "bill", "marketplace" and "order" are older stored forms.
WaiterAlertType waiterAlertTypeFromStorage(const std::optional<QString> &text);

// ISO-8601 (a zone suffix honoured, a blank for "T" accepted) as local time;
// none when it does not parse.
std::optional<QDateTime> parseWaiterAlertTime(const QString &text);
// Local time without zone, milliseconds always: "2024-05-01T10:00:00.000".
QString waiterAlertTimeText(const QDateTime &at);

struct WaiterAlert
{
    QString id;
    WaiterAlertType type = WaiterAlertType::kitchenReady;
    QString title;
    QString body;
    QDateTime at;
    bool isRead = false;
    std::optional<qint64> tableId;
    std::optional<qint64> orderId;
    std::optional<QString> tableName;
    std::optional<QString> orderNumber;
    std::optional<QString> source;
    std::optional<QString> externalId;
    std::optional<QString> orderType;
    std::optional<double> total;
    std::optional<QString> token;

    bool isPriority() const { return type == WaiterAlertType::marketplaceOrder; }
    // The new-order and marketplace kinds.
    bool isOrderKind() const
    {
        return type == WaiterAlertType::newOrder || type == WaiterAlertType::marketplaceOrder;
    }
    WaiterAlert readCopy() const
    {
        WaiterAlert copy = *this;
        copy.isRead = true;
        return copy;
    }

    // Lenient; never fails.
    static WaiterAlert fromJson(const QJsonObject &json);
    // The 15 keys, absent values (and an unset time) as null.
    QJsonObject toJson() const;
};
