#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Kitchen display records. Every reader is lenient: a missing value, a null
// or a value of the wrong kind gives the field's default.

// One kitchen station ("counter") of the branch.
struct KitchenStation
{
    qint64 id = 0;
    QString name;
    std::optional<QString> counterName;

    // The counter name trimmed when it has one, else the name.
    QString label() const;

    static KitchenStation fromJson(const QJsonObject &json);
};

// The kitchen's start data.
struct KitchenBootstrap
{
    QList<KitchenStation> kitchens;
    bool queueRequired = false;
    std::optional<QString> branchName;
    // The restaurant's "default_currency", for money the kitchen names.
    std::optional<QString> currency;

    // Throws JsonFormatError when "branch" or "restaurant" is there but no object.
    static KitchenBootstrap fromJson(const QJsonObject &json);
};

// One line of a kitchen ticket.
struct KitchenBoardItem
{
    qint64 id = 0;
    QString menuItemName;
    qint64 quantity = 1;
    std::optional<QString> variantName;
    std::optional<QString> notes;
    std::optional<QString> kitchenCounterName;
    // Absent counts as "pending" in the board rules.
    std::optional<QString> kitchenStatus;
    // "Modifier: Option", or either alone.
    QStringList modifiers;

    bool isReady() const { return kitchenStatus == QStringLiteral("ready"); }
    bool isDelivered() const { return kitchenStatus == QStringLiteral("delivered"); }
    bool isLocked() const { return kitchenStatus == QStringLiteral("cancelled"); }
    bool isCooking() const { return kitchenStatus == QStringLiteral("preparing"); }

    KitchenBoardItem copyWith(const std::optional<QString> &status) const;

    static KitchenBoardItem fromJson(const QJsonObject &json);
};

// One kitchen ticket (a KOT): an order's round for one station.
struct KitchenBoardOrder
{
    qint64 id = 0; // the order's id
    qint64 kitchenTicketId = 0;
    QString status = QStringLiteral("pending");
    QString orderNumber;
    qint64 kotRound = 1;
    qint64 kitchenPriority = 0; // higher is more urgent
    QList<KitchenBoardItem> items;
    std::optional<QString> token;
    std::optional<QString> orderType;
    std::optional<QString> source;
    std::optional<QString> tableName;
    std::optional<QString> customerName;
    std::optional<QString> customerAddress;
    std::optional<QString> notes;
    std::optional<QString> kitchenName;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> preparingStartedAt;
    // The order's payment as the server gave it ("payment_status",
    // "amount_due", "total", "amount_paid"); empty when the board says none.
    QJsonObject payment;

    // The kitchen ticket id when above 0, else the order id.
    qint64 ticketKey() const { return kitchenTicketId > 0 ? kitchenTicketId : id; }
    // Same kitchen ticket id when both have one, else the same order id.
    bool isSameTicket(const KitchenBoardOrder &other) const;

    KitchenBoardOrder copyWith(const QString &newStatus, const QList<KitchenBoardItem> &newItems) const;

    static KitchenBoardOrder fromJson(const QJsonObject &json);
};

// The active tickets by status.
struct KitchenBoard
{
    QList<KitchenBoardOrder> pending;
    QList<KitchenBoardOrder> confirmed;
    QList<KitchenBoardOrder> preparing;
    QList<KitchenBoardOrder> ready;

    // The list named exactly by the status; any other word gives an empty list.
    const QList<KitchenBoardOrder> &forStatus(const QString &status) const;
    // Writable list of a board status, null for any other word.
    QList<KitchenBoardOrder> *listFor(const QString &status);
    qsizetype totalActive() const { return pending.size() + confirmed.size() + preparing.size() + ready.size(); }
};

// The kitchen orders reply: the board and the station the server filtered by.
struct KitchenOrdersReply
{
    KitchenBoard board;
    std::optional<qint64> selectedKitchenId;
};

// Reads "orders_by_status"; none gives the empty board, a status that is not
// a list an empty list.
KitchenBoard parseKitchenBoard(const std::optional<QJsonObject> &ordersByStatus);

// One column of the board and what its actions do.
struct KitchenLane
{
    QString key; // "new", "confirmed", "preparing", "ready"
    QStringList statuses;
    QString nextStatus;
    QString actionLabelKey;
    std::optional<QString> altNextStatus;
    std::optional<QString> altActionLabelKey;

    bool operator==(const KitchenLane &other) const = default;
};

// One element of the docked panel's single list.
struct KitchenDockEntry
{
    KitchenBoardOrder order;
    KitchenLane lane;
};

enum class KitchenTicketSort { priority, newest, oldest };

// The board gathered into lanes, in lane-table order.
struct KitchenLaneTickets
{
    QString key;
    QList<KitchenBoardOrder> orders;
};

class KitchenLaneMap
{
public:
    void insert(const QString &key, QList<KitchenBoardOrder> orders);
    bool contains(const QString &key) const;
    // Empty for a lane that is not in the map.
    QList<KitchenBoardOrder> value(const QString &key) const;
    QStringList keys() const;
    const QList<KitchenLaneTickets> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<KitchenLaneTickets> m_entries;
};
