#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "models/admin_models.h"

// The rules of the back office's order screens that need no controller:
// where an order came from, what its card shows, and how its status and
// payment may move.
namespace admin_orders {

// Where an order came from, for its avatar and first chip.
struct ChannelInfo
{
    QString label;
    QString icon;
    quint32 colour = 0xFF64748B;
    QString logo; // an asset path, or empty
    bool operator==(const ChannelInfo &) const = default;
};

ChannelInfo channelInfo(const std::optional<QString> &source, const std::optional<QString> &posChannel);
// delivery_dining, shopping_bag or restaurant, by the order type.
QString typeIcon(const QString &type);
// "#" before the number, unless it has one already.
QString numberTitle(const QString &orderNumber);
// The logo of a delivery partner: only for a key of lower-case letters,
// digits, "_" and "-"; any other key gets none (the letter badge shows).
QString partnerLogoPath(const QString &providerKey);
// "MMM d · h:mm AM" in local time.
QString shortDateTime(const QDateTime &at);
// Table, customer, method and time joined by " · "; empty when none is known.
QString factsLine(const AdminOrderSummary &summary);
// The server's payment hint, trimmed, unless the order is paid.
QString visibleHint(const AdminOrderSummary &summary);
// What one order card shows.
QVariantMap cardOf(const AdminOrderSummary &summary, const QString &currency);

// ---- status workflow

const QStringList &statusPath();
QString statusLabel(const QString &status);
// -1 for cancelled and abandoned; the position on the path, else 0.
int currentIndex(const QString &status);

struct Move
{
    QString target;
    QString label; // the button text going forward, the step name going back
    bool operator==(const Move &) const = default;
};
std::optional<Move> forwardMove(const QString &status);
std::optional<Move> backwardMove(const QString &status);

// Everything the workflow card draws. kind: "abandoned", "cancelled",
// "delivered" or "progress".
struct Workflow
{
    QString kind;
    int index = 0;
    QString title;
    QString message;
    QString detail;
    QString note;
    bool showReopen = false;
    std::optional<Move> forward;
    std::optional<Move> backward;
    bool showCancel = false;
};
// order: the detail map; manage: canManageOrders; busy: the mutating flag.
Workflow workflowOf(const QJsonObject &order, bool manage, bool busy);
QVariantMap workflowMap(const Workflow &workflow);
bool compactStepper(qreal width);

// ---- payment status

const QStringList &paymentStatusOptions();
QString paymentStatusLabel(const QString &status);
// The drop-down's value: the status when it is an option, else "pending".
QString paymentDropDownValue(const QJsonObject &order);
bool canCheckPayment(const QJsonObject &order);
// Whether marking the order paid asks for the method first.
bool asksForMethod(const QJsonObject &order, const QString &chosen);
// Money taken for a held ticket ("paid" or "partial"): the register takes
// it through Resume, where the ticket goes to the kitchen and prints.
bool takesHeldTicketMoney(const QJsonObject &order, const QString &chosen);

} // namespace admin_orders
