#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One order row of the back-office order list.
struct AdminOrderSummary
{
    qint64 id = 0;
    QString orderNumber;
    QString status = QStringLiteral("pending");
    QString paymentStatus = QStringLiteral("pending");
    std::optional<QString> paymentMethod;
    std::optional<QString> type;
    std::optional<QString> source;
    std::optional<QString> posChannel;
    double total = 0.0;
    std::optional<qint64> token;
    std::optional<QString> customerName;
    std::optional<QString> tableName;
    std::optional<QDateTime> createdAt;
    std::optional<QString> paymentHint;
    // A token given as text that is no whole number (an offline sale's "L7"),
    // trimmed, for display: `token` stays none for it.
    std::optional<QString> tokenText;

    // Throws JsonFormatError when a text field or "total" has the wrong JSON kind.
    static AdminOrderSummary fromJson(const QJsonObject &json);
    // A summary from loose texts, for an order map fromJson refuses: a blank
    // number becomes "#" + id, statuses default to "pending", the token is
    // read as an integer, the total defaults to 0. Never throws.
    static AdminOrderSummary placeholder(std::optional<QString> customerName, const QString &id,
                                         std::optional<QString> orderNumber, std::optional<QString> paymentStatus,
                                         std::optional<QString> source, std::optional<QString> status,
                                         std::optional<QString> tableName, std::optional<QString> token,
                                         std::optional<double> total, std::optional<QString> type);
};

// One page of back-office orders.
struct AdminOrdersPage
{
    QList<AdminOrderSummary> data;
    qint64 currentPage = 1;
    qint64 lastPage = 1;
    qint64 total = 0; // matching orders over all pages

    // "data" (non-objects skipped) and "meta"; a missing "meta" gives page 1 of 1, total 0.
    static AdminOrdersPage fromJson(const QJsonObject &json);
};

// One option of a modifier group.
struct AdminMenuModifierOption
{
    std::optional<qint64> id;
    QString name;
    double priceAdjustment = 0.0;
    qint64 sortOrder = 0;
    bool isAvailable = true;

    static AdminMenuModifierOption fromJson(const QJsonObject &json);
    // Keys in the server's order; "id" only when the option has one.
    QJsonObject toJson() const;
    bool operator==(const AdminMenuModifierOption &) const = default;
};

// A modifier group of the admin menu.
struct AdminMenuModifier
{
    qint64 id = 0;
    QString name;
    bool isRequired = false;
    qint64 minSelections = 0;
    std::optional<qint64> maxSelections; // none: no upper limit given
    QList<AdminMenuModifierOption> options;

    static AdminMenuModifier fromJson(const QJsonObject &json);
    // "Required · 1 option", "Optional · 3 options".
    QString summaryLabel() const;
    bool operator==(const AdminMenuModifier &) const = default;
};

// One size of an item: the register charges its own price, never the item's.
struct AdminMenuItemSize
{
    QString name;
    double price = 0.0;
    bool isAvailable = true;
    bool operator==(const AdminMenuItemSize &) const = default;
};

struct AdminMenuItem
{
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    double price = 0.0;
    bool isAvailable = true;
    std::optional<QString> imageUrl;
    std::optional<QString> itemType;
    QList<qint64> timeSlotIds;
    QList<qint64> modifierIds;
    // The sizes that carry a price, in the server's order.
    QList<AdminMenuItemSize> sizes;

    static AdminMenuItem fromJson(const QJsonObject &json);
    AdminMenuItem withAvailability(bool available) const;
    bool operator==(const AdminMenuItem &) const = default;
};

struct AdminMenuCategory
{
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    bool isActive = true;
    QList<AdminMenuItem> items;
    std::optional<QString> imageUrl;
    QList<qint64> timeSlotIds;

    static AdminMenuCategory fromJson(const QJsonObject &json);
    AdminMenuCategory copyWith(std::optional<bool> isActive, std::optional<QList<AdminMenuItem>> items = {}) const;
    bool operator==(const AdminMenuCategory &) const = default;
};

// A window of the day in which categories or items are offered.
struct AdminMenuTimeSlot
{
    qint64 id = 0;
    QString name;
    QString startTime = QStringLiteral("00:00");
    QString endTime = QStringLiteral("23:59");
    QList<qint64> daysOfWeek; // 0 = Sunday; empty: every day
    bool isActive = true;
    bool isLive = false; // in force now, by the server's clock

    static AdminMenuTimeSlot fromJson(const QJsonObject &json);
    QString windowLabel() const; // "11:00 – 15:00"
    bool operator==(const AdminMenuTimeSlot &) const = default;
};

// The back-office menu: categories with their items, time slots, modifier groups.
struct AdminMenuPayload
{
    QList<AdminMenuCategory> categories;
    QList<AdminMenuTimeSlot> timeSlots;
    QList<AdminMenuModifier> modifiers;

    static AdminMenuPayload fromJson(const QJsonObject &json);
};

// The reply of an order's payment check against the gateway.
struct AdminPaymentCheckResult
{
    bool failed = false;
    bool timedOut = false;
    QString message;
    std::optional<QJsonObject> order; // the updated order

    static AdminPaymentCheckResult fromJson(const QJsonObject &json);
};

struct AdminTable
{
    qint64 id = 0;
    std::optional<qint64> tableAreaId;
    QString name;
    QString status = QStringLiteral("available");
    std::optional<qint64> capacity;

    static AdminTable fromJson(const QJsonObject &json);
    bool operator==(const AdminTable &) const = default;
};

struct AdminTableArea
{
    qint64 id = 0;
    QString name;
    QList<AdminTable> tables;

    static AdminTableArea fromJson(const QJsonObject &json);
    bool operator==(const AdminTableArea &) const = default;
};

// The tables screen data: areas with their tables, tables without an area, all tables.
struct AdminTablesPayload
{
    QList<AdminTableArea> tableAreas;
    QList<AdminTable> tablesWithoutArea;
    QList<AdminTable> tables;

    static AdminTablesPayload fromJson(const QJsonObject &json);
};

namespace admin_json {
// The object entries of a list, each read by T::fromJson; anything but a list
// gives an empty list, entries of other kinds are skipped.
template <typename T>
QList<T> objectList(const QJsonValue &value)
{
    QList<T> out;
    if (!value.isArray())
        return out;
    const QJsonArray list = value.toArray();
    for (const QJsonValue &entry : list) {
        if (entry.isObject())
            out.append(T::fromJson(entry.toObject()));
    }
    return out;
}
// Whole numbers of a list: numbers by their integer part, texts parsed,
// null and unreadable entries skipped.
QList<qint64> intList(const QJsonValue &value);
} // namespace admin_json

// A file held in memory: a photo or menu file to upload, or a generated image.
struct PosMemoryFile
{
    QByteArray bytes;
    QString fileName; // empty: none
    QString mimeType; // empty: none declared
};
