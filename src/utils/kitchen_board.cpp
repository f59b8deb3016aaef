/*
 * Works out how kitchen tickets are laid out, ordered, moved and filtered. A board holds tickets
 * by status; bucketBoardToLanes gathers them into the lanes of the chosen workflow, and
 * kitchenDockEntries flattens those lanes into one sorted list. A changed item status goes through
 * applyKitchenItemStatus, which derives the ticket's status from its items and then patches or
 * relocates the ticket. Changes are made on copies, so the board passed in stays as it was. The
 * remaining functions reduce source and type texts to fixed keys for filters and tags, and judge a
 * ticket's age.
 */
#include "utils/kitchen_board.h"

#include <algorithm>

namespace {

QString word(const char *text)
{
    return QString::fromLatin1(text);
}

KitchenLane lane(const char *key, QStringList statuses, const char *next, const char *labelKey,
                 std::optional<QString> altNext = std::nullopt, std::optional<QString> altLabelKey = std::nullopt)
{
    return KitchenLane{word(key), std::move(statuses), word(next), word(labelKey), std::move(altNext),
                       std::move(altLabelKey)};
}

// The order counts: findTicket searches the lists in this sequence. The same four words decide
// which item statuses are active in aggregateKitchenTicketStatus.
const QStringList &boardStatuses()
{
    static const QStringList statuses{word("pending"), word("confirmed"), word("preparing"), word("ready")};
    return statuses;
}

// A ticket without a creation time counts as 1970, so it sorts first among the oldest and last
// among the newest.
qint64 createdMillis(const KitchenBoardOrder &order)
{
    return order.createdAt ? order.createdAt->toMSecsSinceEpoch() : 0;
}

// Reduces a 64-bit difference to -1, 0 or 1. Returning the difference as an int could lose its
// sign: two times 30 days apart differ by 2592000000 ms, more than a 32-bit int holds.
int sign(qint64 value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Where the same ticket first stands: pending, confirmed, preparing, ready, each from the front.
std::optional<std::pair<QString, qsizetype>> findTicket(const KitchenBoard &board, const KitchenBoardOrder &order)
{
    for (const QString &status : boardStatuses()) {
        const QList<KitchenBoardOrder> &list = board.forStatus(status);
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).isSameTicket(order))
                return std::make_pair(status, i);
        }
    }
    return std::nullopt;
}

QString trimmedLower(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed().toLower();
}

} // namespace

// Both tables are built once and live until the program ends, so the returned reference stays
// valid. Without the queue step, pending and confirmed tickets share the "new" lane and go
// straight to preparing. With it, confirmed has its own lane, and "new" offers preparing as a
// second way on.
const QList<KitchenLane> &kitchenLanesFor(bool queueRequired)
{
    static const QList<KitchenLane> queued{
        lane("new", {word("pending")}, "confirmed", "kitchenActionAccept", word("preparing"),
             word("kitchenActionSkipToPrep")),
        lane("confirmed", {word("confirmed")}, "preparing", "kitchenActionStartPrep"),
        lane("preparing", {word("preparing")}, "ready", "kitchenActionMarkReady"),
        lane("ready", {word("ready")}, "delivered", "kitchenActionDone"),
    };
    static const QList<KitchenLane> direct{
        lane("new", {word("pending"), word("confirmed")}, "preparing", "kitchenActionStartPrep"),
        lane("preparing", {word("preparing")}, "ready", "kitchenActionMarkReady"),
        lane("ready", {word("ready")}, "delivered", "kitchenActionDone"),
    };
    return queueRequired ? queued : direct;
}

KitchenLane kitchenReadyLane(bool queueRequired)
{
    // Relies on the ready lane standing last in both tables; a lane added after it would change
    // this result.
    return kitchenLanesFor(queueRequired).last();
}

// Negative puts a first. Priority mode places the higher priority first, then falls back to the
// oldest-first order; newest reverses time and round. With times 1000 and 2000, newest gives
// sign(2000 - 1000) = 1, so b goes first.
int compareKitchenOrders(const KitchenBoardOrder &a, const KitchenBoardOrder &b, KitchenTicketSort sort)
{
    if (sort == KitchenTicketSort::priority && a.kitchenPriority != b.kitchenPriority)
        return a.kitchenPriority > b.kitchenPriority ? -1 : 1;
    const bool newest = sort == KitchenTicketSort::newest;
    const qint64 at = createdMillis(a);
    const qint64 bt = createdMillis(b);
    if (at != bt)
        return newest ? sign(bt - at) : sign(at - bt);
    if (a.kotRound != b.kotRound)
        return newest ? sign(b.kotRound - a.kotRound) : sign(a.kotRound - b.kotRound);
    // The last tie-break is ascending in every mode, newest included.
    return sign(a.kitchenTicketId - b.kitchenTicketId);
}

// Taking the list by value lets callers move theirs in. The sort is stable, so tickets that
// compare equal keep the order they came in.
QList<KitchenBoardOrder> sortKitchenOrders(QList<KitchenBoardOrder> orders, KitchenTicketSort sort)
{
    std::stable_sort(orders.begin(), orders.end(), [sort](const KitchenBoardOrder &a, const KitchenBoardOrder &b) {
        return compareKitchenOrders(a, b, sort) < 0;
    });
    return orders;
}

KitchenLaneMap bucketBoardToLanes(const KitchenBoard &board, bool queueRequired, KitchenTicketSort sort)
{
    KitchenLaneMap lanes;
    for (const KitchenLane &column : kitchenLanesFor(queueRequired)) {
        QList<KitchenBoardOrder> orders;
        for (const QString &status : column.statuses)
            orders.append(board.forStatus(status));
        // Each lane gets an entry, even with no tickets. In a lane of two statuses they are joined
        // first and then sorted together, so a confirmed ticket can stand ahead of a pending one.
        lanes.insert(column.key, sortKitchenOrders(std::move(orders), sort));
    }
    return lanes;
}

// Gives an unchanged copy when the ticket is not on the board. The position found in the old board
// holds for the copy because nothing has been altered yet.
KitchenBoard relocateKitchenOrder(const KitchenBoard &board, const KitchenBoardOrder &order, const QString &newStatus,
                                  const QList<KitchenBoardItem> &newItems)
{
    KitchenBoard next = board;
    const auto found = findTicket(board, order);
    if (!found)
        return next;
    QList<KitchenBoardOrder> *from = next.listFor(found->first);
    // Taken out before it is added elsewhere, so the ticket never stands in two lists. The board's
    // own entry is carried over, not the order passed in, which serves only to find it.
    const KitchenBoardOrder moved = from->takeAt(found->second).copyWith(newStatus, newItems);
    QList<KitchenBoardOrder> *to = next.listFor(newStatus);
    if (!to) // delivered, cancelled: off the board
        return next;
    to->append(moved);
    // Sorts all four lists by priority, not only the one that gained a ticket, so any other order
    // they had is lost.
    for (const QString &status : boardStatuses()) {
        QList<KitchenBoardOrder> *list = next.listFor(status);
        *list = sortKitchenOrders(std::move(*list), KitchenTicketSort::priority);
    }
    return next;
}

// Replaces the ticket at its present position, without sorting, when its status stays the same;
// otherwise relocateKitchenOrder moves it. An unknown ticket leaves the board as it is.
KitchenBoard patchKitchenBoardOrder(const KitchenBoard &board, const KitchenBoardOrder &order,
                                    const QList<KitchenBoardItem> &newItems, const QString &newStatus)
{
    const auto found = findTicket(board, order);
    if (!found)
        return board;
    const KitchenBoardOrder &match = board.forStatus(found->first).at(found->second);
    // Compares the status stored in the ticket, not the name of the list it was found in.
    if (match.status != newStatus)
        return relocateKitchenOrder(board, order, newStatus, newItems);
    KitchenBoard next = board;
    QList<KitchenBoardOrder> *list = next.listFor(found->first);
    (*list)[found->second] = match.copyWith(newStatus, newItems);
    return next;
}

// Starts from the items of the order passed in, not from the board's copy, and that list is what
// the board entry receives. The order must therefore be current, or newer item changes on the
// board are overwritten.
KitchenBoard applyKitchenItemStatus(const KitchenBoard &board, const KitchenBoardOrder &order,
                                    const KitchenBoardItem &item, const QString &newItemStatus)
{
    QList<KitchenBoardItem> items = order.items;
    for (KitchenBoardItem &line : items) {
        if (line.id == item.id)
            line = line.copyWith(newItemStatus);
    }
    const QString status = aggregateKitchenTicketStatus(items);
    return patchKitchenBoardOrder(board, order, items, status);
}

// Needs every item to agree for ready, but one started item is enough for preparing: ready with
// pending gives preparing, and confirmed with pending gives confirmed. Delivered and cancelled
// items do not hold the rest back, so ready with delivered gives ready.
QString aggregateKitchenTicketStatus(const QList<KitchenBoardItem> &items)
{
    // Must come before the checks below, since all_of is true for an empty list and would report
    // cancelled.
    if (items.isEmpty())
        return word("pending");
    QStringList statuses;
    statuses.reserve(items.size());
    for (const KitchenBoardItem &item : items) {
        const QString status = item.kitchenStatus.value_or(QString()).trimmed();
        statuses.append(status.isEmpty() ? word("pending") : status);
    }
    const auto all = [&statuses](const QString &status) {
        return std::all_of(statuses.begin(), statuses.end(), [&status](const QString &s) { return s == status; });
    };
    if (all(word("cancelled")))
        return word("cancelled");
    if (all(word("delivered")))
        return word("delivered");
    QStringList active;
    for (const QString &status : statuses) {
        if (boardStatuses().contains(status))
            active.append(status);
    }
    // Reached with a mix of finished or unknown statuses. One delivered item decides it: delivered
    // with cancelled gives delivered.
    if (active.isEmpty())
        return statuses.contains(word("delivered")) ? word("delivered") : word("cancelled");
    if (std::all_of(active.begin(), active.end(), [](const QString &s) { return s == u"ready"; }))
        return word("ready");
    if (active.contains(word("ready")) || active.contains(word("preparing")))
        return word("preparing");
    if (active.contains(word("confirmed")))
        return word("confirmed");
    return word("pending");
}

// Steps between preparing and ready: preparing gives ready, and ready gives preparing again.
// Pending, confirmed, missing and unknown statuses all give preparing, delivered goes back to
// ready, and cancelled stays.
QString nextKitchenItemStatus(const std::optional<QString> &status)
{
    const QString current = status.value_or(word("pending")).trimmed();
    if (current == u"cancelled")
        return word("cancelled");
    if (current == u"delivered" || current == u"preparing")
        return word("ready");
    return word("preparing");
}

// Folds spelling variants into one key, so "Web " gives online. An empty source counts as pos, and
// an unlisted one is returned trimmed and in lower case.
QString kitchenOrderChannelKey(const KitchenBoardOrder &order)
{
    const QString source = trimmedLower(order.source);
    if (source.isEmpty())
        return word("pos");
    if (source == u"website" || source == u"web")
        return word("online");
    if (source == u"captain" || source == u"waiter" || source == u"waiter_app")
        return word("captain");
    if (source == u"app" || source == u"mobile" || source == u"mobile_app")
        return word("app");
    return source;
}

QString kitchenOrderTypeKey(const KitchenBoardOrder &order)
{
    const QString type = trimmedLower(order.orderType);
    if (type == u"dine_in" || type == u"dine-in" || type == u"dinein")
        return word("dine_in");
    if (type == u"takeaway" || type == u"take_away" || type == u"take-away" || type == u"pickup" ||
        type == u"pick_up")
        return word("pickup");
    return type;
}

// Hides the tag only where it would repeat the order type. The type key folds takeaway into pickup
// but the channel key does not, hence the extra pair: source "takeaway" with type "take-away" is
// hidden.
bool kitchenShouldShowSourceTag(const KitchenBoardOrder &order)
{
    const QString channel = kitchenOrderChannelKey(order);
    const QString type = kitchenOrderTypeKey(order);
    const bool typeLike = channel == u"dine_in" || channel == u"pickup" || channel == u"takeaway" ||
                          channel == u"delivery";
    if (typeLike && (channel == type || (channel == u"takeaway" && type == u"pickup")))
        return false;
    return true;
}

// Three filters look at the order type and the others at the channel. The filter is compared as
// given, while the order's texts are trimmed and lowered, so filter keys must be in lower case.
bool kitchenOrderMatchesChannel(const KitchenBoardOrder &order, const std::optional<QString> &filter)
{
    if (!filter || filter->isEmpty() || *filter == u"all")
        return true;
    if (*filter == u"dine_in" || *filter == u"pickup" || *filter == u"delivery")
        return kitchenOrderTypeKey(order) == *filter;
    const QString channel = kitchenOrderChannelKey(order);
    // Two further sources count as online here although kitchenOrderChannelKey leaves them under
    // their own names.
    if (*filter == u"online")
        return channel == u"online" || channel == u"zomato" || channel == u"swiggy";
    return channel == *filter;
}

QList<KitchenBoardOrder> kitchenOrdersMatchingChannel(const QList<KitchenBoardOrder> &orders,
                                                      const std::optional<QString> &filter)
{
    if (!filter || filter->isEmpty())
        return orders;
    QList<KitchenBoardOrder> out;
    for (const KitchenBoardOrder &order : orders) {
        if (kitchenOrderMatchesChannel(order, filter))
            out.append(order);
    }
    return out;
}

qsizetype kitchenKotFilterCount(const QList<KitchenBoardOrder> &orders, const std::optional<QString> &filter)
{
    return std::count_if(orders.begin(), orders.end(),
                         [&filter](const KitchenBoardOrder &order) { return kitchenOrderMatchesChannel(order, filter); });
}

// Falls back to the creation time when preparation has no recorded start, and gives none when that
// is missing too.
std::optional<QDateTime> kitchenClockStart(const KitchenBoardOrder &order, bool usePreparingStart)
{
    return usePreparingStart && order.preparingStartedAt ? order.preparingStartedAt : order.createdAt;
}

bool isKitchenOrderUrgent(const KitchenBoardOrder &order, bool usePreparingStart, const QDateTime &now)
{
    const std::optional<QDateTime> reference = kitchenClockStart(order, usePreparingStart);
    if (!reference)
        return false;
    // The division drops part minutes, so a ticket turns urgent at ten full minutes: 599000 ms
    // gives 9 and is not urgent, 600000 ms gives 10 and is. A start later than now is not urgent.
    const qint64 minutes = reference->msecsTo(now) / 60000;
    return minutes > 9;
}

// The lanes must have been bucketed with the same queueRequired: without the queue step no
// "confirmed" lane is looked up, and tickets filed under it would be left out. Tickets that
// compare equal stay in lane order.
QList<KitchenDockEntry> kitchenDockEntries(const KitchenLaneMap &lanes, bool queueRequired, KitchenTicketSort sort)
{
    QList<KitchenDockEntry> entries;
    for (const KitchenLane &column : kitchenLanesFor(queueRequired)) {
        const QList<KitchenBoardOrder> orders = lanes.value(column.key);
        for (const KitchenBoardOrder &order : orders)
            entries.append(KitchenDockEntry{order, column});
    }
    std::stable_sort(entries.begin(), entries.end(), [sort](const KitchenDockEntry &a, const KitchenDockEntry &b) {
        return compareKitchenOrders(a.order, b.order, sort) < 0;
    });
    return entries;
}
