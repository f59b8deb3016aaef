#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "models/kitchen_models.h"

// The kitchen board's rules. Each is a function of its arguments: the board
// given is never changed, a new one is returned.

// Four lanes with the queue switch ("new", "confirmed", "preparing", "ready"),
// three without (pending and confirmed share "new").
const QList<KitchenLane> &kitchenLanesFor(bool queueRequired);
// The "ready" lane of that table: every automatic or scanned delivery uses it.
KitchenLane kitchenReadyLane(bool queueRequired);

int compareKitchenOrders(const KitchenBoardOrder &a, const KitchenBoardOrder &b, KitchenTicketSort sort);
QList<KitchenBoardOrder> sortKitchenOrders(QList<KitchenBoardOrder> orders,
                                           KitchenTicketSort sort = KitchenTicketSort::priority);
KitchenLaneMap bucketBoardToLanes(const KitchenBoard &board, bool queueRequired, KitchenTicketSort sort);

// Moves the ticket (found by the same-ticket test) to the new status with the
// new lines; "delivered" and "cancelled" take it off the board.
KitchenBoard relocateKitchenOrder(const KitchenBoard &board, const KitchenBoardOrder &order, const QString &newStatus,
                                  const QList<KitchenBoardItem> &newItems);
// Changes the ticket where it stands, or moves it when its status changes.
KitchenBoard patchKitchenBoardOrder(const KitchenBoard &board, const KitchenBoardOrder &order,
                                    const QList<KitchenBoardItem> &newItems, const QString &newStatus);
KitchenBoard applyKitchenItemStatus(const KitchenBoard &board, const KitchenBoardOrder &order,
                                    const KitchenBoardItem &item, const QString &newItemStatus);

QString aggregateKitchenTicketStatus(const QList<KitchenBoardItem> &items);
// The status a tap on a line gives it.
QString nextKitchenItemStatus(const std::optional<QString> &status);

QString kitchenOrderChannelKey(const KitchenBoardOrder &order);
QString kitchenOrderTypeKey(const KitchenBoardOrder &order);
// False when the channel only repeats the order type.
bool kitchenShouldShowSourceTag(const KitchenBoardOrder &order);

bool kitchenOrderMatchesChannel(const KitchenBoardOrder &order, const std::optional<QString> &filter);
QList<KitchenBoardOrder> kitchenOrdersMatchingChannel(const QList<KitchenBoardOrder> &orders,
                                                      const std::optional<QString> &filter);
qsizetype kitchenKotFilterCount(const QList<KitchenBoardOrder> &orders, const std::optional<QString> &filter);

// When a ticket's clock starts: cooking start in the preparing lane (when
// known), else when the order was placed. Its minutes and its urgency agree.
std::optional<QDateTime> kitchenClockStart(const KitchenBoardOrder &order, bool usePreparingStart);

// More than 9 whole minutes since the reference time (the preparing start in
// the "preparing" lane when known, else the creation time).
bool isKitchenOrderUrgent(const KitchenBoardOrder &order, bool usePreparingStart,
                          const QDateTime &now = QDateTime::currentDateTime());

QList<KitchenDockEntry> kitchenDockEntries(const KitchenLaneMap &lanes, bool queueRequired, KitchenTicketSort sort);
