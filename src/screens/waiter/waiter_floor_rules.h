#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>

#include "models/waiter_table_status.h"

// The waiter screens' rules over the controller's floor maps, pure so that
// they are tested without a screen. Maps are read leniently: they never fail.
namespace waiter {

// "created_at" as local time: a zone designator is honoured and converted,
// a time without one is taken as local. Invalid when missing or no date.
QDateTime localCreatedAt(const QJsonValue &createdAt);
// "Just now", "{count}m ago", "{count}h ago", "{count}d ago"; empty when
// there is no usable time. A time in the future is "Just now".
QString seatedLabel(const QJsonValue &createdAt, const QDateTime &now);

QString lowerText(const QJsonValue &value);
std::optional<qint64> idOf(const QJsonObject &map, const QString &key = QStringLiteral("id"));

// --- tables ---

struct TablesFilter
{
    QString search;
    std::optional<WaiterTableStatus> status;
    std::optional<QString> zone; // an area id's text, or "none"
    bool mine = false;
    bool active() const { return !search.trimmed().isEmpty() || status || zone || mine; }
};

struct TableSection
{
    QString title;
    QList<QJsonObject> tables;
};

WaiterTableStatus tableStatus(const QJsonObject &table, const QList<qint64> &billRequested);
QList<qint64> myTables(const QList<QJsonObject> &floorOrders, std::optional<qint64> userId);
// Tables with a ticket: open floor orders and held tickets. A table the
// server calls free keeps only a ticket held on this device (the server has
// never seen it); the server's stale orders there are not shown.
QList<qint64> openTicketTables(const QList<QJsonObject> &floorOrders, const QList<QJsonObject> &heldOrders,
                               const QList<QJsonObject> &tables);
// A ticket held on this device, never sent (its row says "is_local").
bool isDeviceHeld(const QJsonObject &row);
// The device's held tickets as floor orders, each with its table's name.
QList<QJsonObject> deviceHeldOrders(const QList<QJsonObject> &heldOrders, const QList<QJsonObject> &tables);
// The tables as the waiter sees them: one with a ticket held on this device,
// or with lines taken here and not sent yet (`seatedHere`), is occupied
// whatever the server, which never saw them, calls it.
QList<QJsonObject> tablesWithDeviceHeld(const QList<QJsonObject> &tables, const QList<QJsonObject> &heldOrders,
                                        std::optional<qint64> seatedHere = std::nullopt);
// Indexed by WaiterTableStatus.
std::array<int, 5> statusCounts(const QList<QJsonObject> &tables, const QList<qint64> &billRequested);
bool tablePasses(const QJsonObject &table, const TablesFilter &filter, const QList<qint64> &billRequested,
                 const QList<qint64> &mine);
QList<TableSection> tableSections(const QList<QJsonObject> &passing, const QList<QJsonObject> &areas,
                                  const TablesFilter &filter);
// The tile's footer; a billing table whose ticket is closed (paid) has no
// bill to tap for, as its actions sheet says.
QString statusHint(WaiterTableStatus status, bool hasTicket = true);
QString tableDisplayName(const QJsonObject &table);
// {capacity, amountLabel, seatedLabel}, or an empty map for no floor info.
QVariantMap floorInfo(const QJsonObject &table, const std::optional<QJsonObject> &activeOrder,
                      const QString &currency, const QDateTime &now);

// --- table actions ---

enum class TableAction { seatGuests, addMore, viewBill, clearBillRequest, markCleaning, markAvailable, markReserved };

struct TableActionChoice
{
    TableAction action;
    QString icon;
    QString label;
    QString hint;
    bool primary = false;
};

QString tableActionName(TableAction action);
std::optional<TableAction> tableActionFromName(const QString &name);
// A ticket with nothing sent to the kitchen yet (`nothingSent`) has no bill to ask for.
QList<TableActionChoice> actionsForStatus(WaiterTableStatus status, bool hasTicket, bool nothingSent = false);
QString tableStatusHint(WaiterTableStatus status, bool hasTicket);
QColor primaryActionAccent(TableAction action, const QColor &statusAccent);
// {icon, text} chips of the sheet's head, only those that apply.
QVariantList tableMetaChips(const std::optional<QJsonObject> &order, std::optional<qint64> capacity,
                            const QString &currency, const QDateTime &now);

// --- orders ---

struct PipelineCounts
{
    int sent = 0;
    int preparing = 0;
    int ready = 0;
    int served = 0;
    int held = 0; // lines of a held ticket: the kitchen never got them
    bool operator==(const PipelineCounts &) const = default;
};

enum class OrdersFilter { all, preparing, ready, billing, mine };

bool billRequested(const QJsonObject &order);
// Settled at the register: no bill left to bring.
bool isPaid(const QJsonObject &order);
// A ticket parked without going to the kitchen.
bool isHeldOrder(const QJsonObject &order);
// A quantity: missing or not numeric 1, a real truncated, a numeric text its value.
int lineQuantity(const QJsonValue &quantity);
PipelineCounts pipelineCounts(const QJsonObject &order);
QList<QJsonObject> sortedOrders(const QList<QJsonObject> &orders);
bool ordersFilterPasses(const QJsonObject &order, OrdersFilter filter, std::optional<qint64> userId);
bool ordersQueryMatches(const QJsonObject &order, const QString &query);
// Indexed by OrdersFilter; the search is not applied.
std::array<int, 5> ordersFilterCounts(const QList<QJsonObject> &sorted, std::optional<qint64> userId);

// --- order card ---

QString cardStatusLabel(const PipelineCounts &counts, bool billRequested);
QColor cardAccent(const PipelineCounts &counts, bool billRequested);
QList<QJsonObject> linesNewestFirst(const QList<QJsonObject> &lines);
// A line's size, options and note, " · " between them; empty when it has none.
QString lineDetail(const QJsonObject &line);

struct CardRow
{
    bool header = false;
    int round = 0;
    QJsonObject line;
    WaiterLinePipeline stage = WaiterLinePipeline::sent;
    bool held = false; // not sent: the stage means nothing
    bool serveButton = false;
};

// The full ticket with its round headers, or the three-line preview.
// Lines of a held order without a kitchen ticket are held.
QList<CardRow> fullTicketRows(const QList<QJsonObject> &lines, bool heldOrder = false);
QList<CardRow> previewRows(const QList<QJsonObject> &lines, bool heldOrder = false);
// "+{count} more ready", "+{count} more" or empty, and its colour kind.
QString previewMoreText(const QList<QJsonObject> &lines, bool *ready = nullptr);
QString markServedToast(qint64 marked);
// "1 item", "{count} items".
QString itemsCountText(qint64 count);

// --- bill ---

struct BillCharge
{
    QString label; // empty for the service charge, whose label is the restaurant's
    double amount = 0;
};

struct BillValues
{
    double subtotal = 0;
    double discount = 0;
    QList<BillCharge> charges; // the service charge and the order's extra charges
    double tax = 0;
    double other = 0; // what the server's total holds beyond the lines above
    double paid = 0;  // taken already: the total less the amount due
    double total = 0;
    QString subtitle;
};

BillValues billValues(const std::optional<QJsonObject> &order);
QString billSplitHint(const QJsonObject &order);

} // namespace waiter
