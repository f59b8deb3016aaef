/*
 * Turns the controller's floor orders into filter chips and card maps for a list, and runs the
 * actions taken on a single card. The read methods work out their answer afresh on each call from
 * the controller, the filter, the query and the two sets of hand-toggled ids, so a change to that
 * state has to be followed by changed. That signal also refills the card model, whose rows are
 * keyed by order. The actions that wait on the controller are coroutines started through
 * runDetached, and they look at the screen again after a wait before touching it.
 */
#include "screens/waiter/waiter_orders_state.h"

#include "l10n/app_localizations.h"
#include "providers/pos_controller.h"
#include "screens/waiter/waiter_overlays.h"
#include "theme/pos_theme.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/staff_age_text.h"
#include "widgets/pos_toast_host.h"

namespace {

QString k(const char *text)
{
    return QString::fromUtf8(text);
}

struct FilterInfo
{
    waiter::OrdersFilter filter;
    const char *name;
};

// The position in this table counts as well as the pairing: chips() uses the same index into its
// labels, colors, tiles and counts. Moving a row here without moving those would put, say, the
// ready count under the billing name.
constexpr FilterInfo filters[] = {{waiter::OrdersFilter::all, "all"},
                                  {waiter::OrdersFilter::preparing, "preparing"},
                                  {waiter::OrdersFilter::ready, "ready"},
                                  {waiter::OrdersFilter::billing, "billing"},
                                  {waiter::OrdersFilter::mine, "mine"}};

// The stripe flag matters only for a sent line, which gets a lighter grey for the stripe and a
// darker one for the badge. The other stages return one color for both uses.
QColor stageColor(WaiterLinePipeline stage, bool stripe)
{
    switch (stage) {
    case WaiterLinePipeline::preparing: return QColor::fromRgba(0xFFD97706);
    case WaiterLinePipeline::ready: return QColor::fromRgba(0xFF059669);
    case WaiterLinePipeline::served: return QColor::fromRgba(0xFFFF6200);
    case WaiterLinePipeline::sent: break;
    }
    return QColor::fromRgba(stripe ? 0xFF94A3B8 : 0xFF64748B);
}

// The empty text at the end is for a value that none of the cases names.
QString stageLabel(WaiterLinePipeline stage)
{
    AppLocalizations *l = AppLocalizations::instance();
    switch (stage) {
    case WaiterLinePipeline::sent: return l->waiterPipelineSent();
    case WaiterLinePipeline::preparing: return l->waiterPipelinePreparing();
    case WaiterLinePipeline::ready: return l->waiterPipelineReady();
    case WaiterLinePipeline::served: return l->waiterPipelineServed();
    }
    return {};
}

// Turns ticket rows into maps for the view. A header row carries only its flag and text, so the
// line keys are missing there and a delegate has to look at "header" first. On a held line the
// held label and color replace those of the stage, while "ready" still follows the stage.
QVariantList rowMaps(const QList<waiter::CardRow> &rows)
{
    QVariantList out;
    AppLocalizations *l = AppLocalizations::instance();
    for (const waiter::CardRow &row : rows) {
        if (row.header) {
            out << QVariantMap{{k("header"), true}, {k("text"), l->waiterKotRound(row.round)}};
            continue;
        }
        const QString name = json::textForm(row.line.value(k("name"))).value_or(k("Item"));
        const QColor heldColor = QColor::fromRgba(0xFFB45309);
        // Kept optional so that a line without a ticket passes an invalid variant on. markServed
        // reads that back as no ticket instead of as ticket 0.
        const std::optional<qint64> ticket = parseJsonIntOrNull(row.line.value(k("kitchen_ticket_id")));
        // The text joins quantity and name: a quantity of 2 and the name Tea give "2× Tea". A line
        // without a name is shown as "Item".
        out << QVariantMap{{k("header"), false},
                           {k("text"), QString::number(waiter::lineQuantity(row.line.value(k("quantity")))) + k("× ")
                                           + name},
                           {k("station"), json::textFormOr(row.line.value(k("kitchen_station_name"))).trimmed()},
                           {k("detail"), waiter::lineDetail(row.line)},
                           {k("stage"), row.held ? l->waiterPipelineHeld() : stageLabel(row.stage)},
                           {k("stripe"), row.held ? heldColor : stageColor(row.stage, true)},
                           {k("badge"), row.held ? heldColor : stageColor(row.stage, false)},
                           {k("ready"), row.stage == WaiterLinePipeline::ready},
                           {k("serve"), row.serveButton},
                           {k("ticketId"), ticket ? QVariant(*ticket) : QVariant()}};
    }
    return out;
}

} // namespace

WaiterOrdersState::WaiterOrdersState(QObject *parent) : WaiterScreenState(parent)
{
    m_billOpener = waiter_overlays::billPreview;
    // The base class passes the controller's changed on as this signal, so one connection covers
    // new floor data as well as filter, query and expansion changes.
    connect(this, &WaiterScreenState::changed, this, &WaiterOrdersState::updateCardModel);
}

// Rebuilds the rows from cards() and leaves the matching of old and new rows to the model, which
// compares them by "key". The key therefore has to stay the same for an order from one refresh to
// the next.
void WaiterOrdersState::updateCardModel()
{
    QList<QVariantMap> rows;
    for (const QVariant &card : cards()) {
        const QVariantMap map = card.toMap();
        const QVariant id = map.value(k("id"));
        const QString uuid = map.value(k("order")).toMap().value(k("local_uuid")).toString();
        // The server id comes first, then the device's uuid, then the title. The prefixes keep the
        // three kinds apart: an order with id 7 gets "id:7" and cannot meet an order titled 7,
        // which gets "title:7".
        const QString key = !id.isNull()     ? k("id:") + id.toString()
                            : !uuid.isEmpty() ? k("local:") + uuid
                                              : k("title:") + map.value(k("title")).toString();
        rows << QVariantMap{{k("card"), card}, {k("key"), key}};
    }
    m_cardModel.setRows(rows);
}

void WaiterOrdersState::setQuery(const QString &query)
{
    // Writing back the text already held must not emit, since changed rebuilds the cards.
    if (m_query == query)
        return;
    m_query = query;
    emit changed();
}

QString WaiterOrdersState::filterName() const
{
    for (const FilterInfo &f : filters)
        if (f.filter == m_filter)
            return k(f.name);
    return k("all");
}

QList<QJsonObject> WaiterOrdersState::sorted() const
{
    return waiter::sortedOrders(floorOrders());
}

QString WaiterOrdersState::summary() const
{
    AppLocalizations *l = AppLocalizations::instance();
    // Counts the whole floor before filter and search, so the summary does not move while the
    // waiter types.
    const qsizetype n = floorOrders().size();
    return n > 0 ? l->waiterOrdersSummary(n) : l->waiterOrdersSubtitle();
}

bool WaiterOrdersState::hasOrders() const
{
    return !floorOrders().isEmpty();
}

bool WaiterOrdersState::loading() const
{
    return controller() && controller()->isLoadingFloor();
}

// Builds one chip per filter. The counts come from all sorted orders and not from shownOrders(),
// so picking a filter leaves the numbers on the other chips as they are.
QVariantList WaiterOrdersState::chips() const
{
    AppLocalizations *l = AppLocalizations::instance();
    const std::array<int, 5> counts = waiter::ordersFilterCounts(sorted(), userId());
    const QString labels[] = {l->waiterOrdersFilterAll(), l->waiterOrdersFilterPreparing(),
                              l->waiterOrdersFilterReady(), l->waiterOrdersFilterBilling(),
                              l->waiterOrdersFilterMine()};
    const QColor colors[] = {PosTheme::brand(), QColor::fromRgba(0xFFD97706), QColor::fromRgba(0xFF059669),
                             QColor::fromRgba(0xFFD97706), QColor::fromRgba(0xFFFF6200)};
    // The first two filters have no tile text. Indexes 2, 3 and 4 are ready, billing and mine, in
    // the order of the filters table.
    const QString tiles[] = {QString(), QString(), l->waiterOrdersSummaryReady(counts[2]),
                             l->waiterOrdersSummaryBilling(counts[3]), l->waiterOrdersSummaryMine(counts[4])};
    QVariantList out;
    for (size_t i = 0; i < 5; ++i)
        out << QVariantMap{{k("key"), k(filters[i].name)}, {k("label"), labels[i]},
                           {k("count"), counts[i]},     {k("color"), colors[i]},
                           {k("tile"), tiles[i]},       {k("selected"), m_filter == filters[i].filter}};
    return out;
}

// An order has to pass both the filter and the search. Walking sorted() in sequence keeps the
// urgency order in the result.
QList<QJsonObject> WaiterOrdersState::shownOrders() const
{
    QList<QJsonObject> out;
    const std::optional<qint64> user = userId();
    for (const QJsonObject &order : sorted())
        if (waiter::ordersFilterPasses(order, m_filter, user) && waiter::ordersQueryMatches(order, m_query))
            out << order;
    return out;
}

QVariantList WaiterOrdersState::cards() const
{
    QVariantList out;
    for (const QJsonObject &order : shownOrders())
        out << cardFor(order);
    return out;
}

// The default depends on the food: with nothing ready a card is closed unless opened by hand, and
// with something ready it is open unless closed by hand. If order 7 was closed by hand while a
// dish was ready, it is closed by default once ready drops to 0, and closed again by that earlier
// choice when the next dish is ready. An order without an id cannot be remembered in either set
// and stays closed.
bool WaiterOrdersState::isExpanded(std::optional<qint64> orderId, const waiter::PipelineCounts &counts) const
{
    if (!orderId)
        return false;
    return counts.ready < 1 ? m_expandedByHand.contains(*orderId) : !m_collapsedByHand.contains(*orderId);
}

// Gathers all a card shows into one map, without changing any state. The pipeline counts and the
// bill flag are read once at the top and drive the status, accent, banner and badge, so these
// agree with each other.
QVariantMap WaiterOrdersState::cardFor(const QJsonObject &order) const
{
    AppLocalizations *l = AppLocalizations::instance();
    const waiter::PipelineCounts c = waiter::pipelineCounts(order);
    const bool bill = waiter::billRequested(order);
    const bool held = waiter::isHeldOrder(order);
    const std::optional<qint64> id = waiter::idOf(order);
    const std::optional<qint64> tableId = waiter::idOf(order, k("table_id"));
    // Without an order number the id stands in: id 42 gives "#42". The result also serves as the
    // title when the order has no table name.
    const QString number = json::textForm(order.value(k("order_number")))
                               .value_or(k("#") + (id ? QString::number(*id) : QString()));
    const QString tableName = json::textFormOr(order.value(k("table_name")));
    // The number and the item count are put in unconditionally; token, age and captain are added
    // only when they have text, so the joined line has no empty places between its dots.
    QStringList meta{number};
    const QString token = json::textFormOr(order.value(k("token")));
    if (!token.isEmpty())
        meta << l->waiterOrdersToken(token);
    meta << waiter::itemsCountText(parseJsonInt(order.value(k("item_count"))));
    const QString age = staffAgeText(waiter::localCreatedAt(order.value(k("created_at"))), now(),
                                     StaffAgeForm::daysThenDateAndClock);
    if (!age.isEmpty())
        meta << l->waiterCardAge(age);
    const QString captain = json::textFormOr(order.value(k("captain_name"))).trimmed();
    if (!captain.isEmpty())
        meta << captain;
    const QJsonValue due = order.value(k("amount_due"));
    // The order's total is used only where amount_due is absent.
    const double amount = parseJsonDouble(json::isAbsent(due) ? order.value(k("total")) : due);

    // One banner at most, and the order of the tests is the priority: food to run, then a
    // requested bill, then held lines, then kitchen work, then all served. With one line ready and
    // three preparing, the waiter is told to run one. Held lines get their banner only while
    // nothing is sent or preparing. If no test matches, the map stays empty.
    QVariantMap banner;
    if (c.ready >= 1)
        banner = {{k("kind"), k("run")}, {k("title"), l->waiterRunFoodTitle()},
                  {k("subtitle"), l->waiterRunFoodSubtitle(c.ready)}, {k("color"), QColor::fromRgba(0xFF059669)}};
    else if (bill)
        banner = {{k("kind"), k("info")}, {k("icon"), k("receipt")}, {k("title"), l->waiterCardBillPending()},
                  {k("subtitle"), l->waiterBillAlreadyRequestedHint()}, {k("color"), QColor::fromRgba(0xFFD97706)},
                  {k("muted"), false}};
    else if (c.held > 0 && c.preparing < 1 && c.sent < 1)
        banner = {{k("kind"), k("info")}, {k("icon"), k("pause")}, {k("title"), l->waiterHeldTitle()},
                  {k("subtitle"), l->waiterHeldSubtitle()}, {k("color"), QColor::fromRgba(0xFFB45309)},
                  {k("muted"), false}};
    else if (c.preparing > 0 || c.sent > 0)
        banner = {{k("kind"), k("info")}, {k("icon"), k("soup_kitchen")}, {k("title"), l->waiterKitchenWorkingTitle()},
                  {k("subtitle"), l->waiterKitchenWorkingSubtitle(c.preparing, c.sent)},
                  {k("color"), QColor::fromRgba(0xFFD97706)}, {k("muted"), true}};
    else if (c.served > 0)
        banner = {{k("kind"), k("info")}, {k("icon"), k("done_all")}, {k("title"), l->waiterAllServedTitle()},
                  {k("subtitle"), l->waiterAllServedSubtitle()}, {k("color"), QColor::fromRgba(0xFFFF6200)},
                  {k("muted"), true}};

    const QList<QJsonObject> items = json::objectElements(order.value(k("items")));
    const bool expanded = isExpanded(id, c);
    bool moreReady = false;
    // An open card shows the full ticket, so there is nothing more to announce and moreReady keeps
    // its false.
    const QString more = expanded ? QString() : waiter::previewMoreText(items, &moreReady);
    QString itemsBadge;
    QColor itemsBadgeColor;
    // Ready lines win over preparing ones. With neither, the text is empty and the color stays
    // invalid.
    if (c.ready >= 1) {
        itemsBadge = l->waiterOrdersReadyCount(c.ready);
        itemsBadgeColor = QColor::fromRgba(0xFF059669);
    } else if (c.preparing > 0) {
        itemsBadge = l->waiterOrdersPrepCount(c.preparing);
        itemsBadgeColor = QColor::fromRgba(0xFFD97706);
    }
    // The whole order travels in the map because updateCardModel reads the uuid from it and the
    // card actions take an order map as their argument. "canToggle" is false without an id,
    // matching isExpanded, which cannot open such a card.
    return {{k("order"), order.toVariantMap()},
            {k("id"), id ? QVariant(*id) : QVariant()},
            {k("title"), tableName.isEmpty() ? number : tableName},
            {k("meta"), meta.join(k(" · "))},
            {k("statusLabel"), waiter::cardStatusLabel(c, bill)},
            {k("accent"), waiter::cardAccent(c, bill)},
            {k("emphasized"), c.ready > 0 || bill},
            {k("amount"), formatMoney(currency(), amount)},
            {k("banner"), banner},
            {k("hasLines"), !items.isEmpty()},
            {k("itemsBadge"), itemsBadge},
            {k("itemsBadgeColor"), itemsBadgeColor},
            {k("expanded"), expanded},
            {k("canToggle"), id.has_value()},
            {k("rows"), rowMaps(expanded ? waiter::fullTicketRows(items, held) : waiter::previewRows(items, held))},
            {k("more"), more},
            {k("moreReady"), moreReady},
            {k("billRequested"), bill},
            // A ticket only this device holds has no bill on the server yet;
            // a paid one has none left.
            {k("canBill"), tableId.has_value() && !waiter::isDeviceHeld(order) && !waiter::isPaid(order)}};
}

// Choosing the active filter again switches it off: "ready" while ready is active goes back to
// all. A name not in the table also means all.
void WaiterOrdersState::setFilter(const QString &name)
{
    waiter::OrdersFilter next = waiter::OrdersFilter::all;
    for (const FilterInfo &f : filters)
        if (name == QLatin1String(f.name))
            next = f.filter;
    m_filter = m_filter == next ? waiter::OrdersFilter::all : next;
    emit changed();
}

// Resets the filter but leaves the search text alone, unlike clearFilters.
void WaiterOrdersState::tapAll()
{
    m_filter = waiter::OrdersFilter::all;
    emit changed();
}

// Both fields are reset before either signal goes out, so a listener to searchCleared already
// reads an empty query and the filter at all.
void WaiterOrdersState::clearFilters()
{
    m_filter = waiter::OrdersFilter::all;
    m_query.clear();
    emit searchCleared();
    emit changed();
}

void WaiterOrdersState::toggleExpanded(qint64 orderId)
{
    if (!controller())
        return;
    for (const QJsonObject &order : controller()->floorOrders()) {
        if (waiter::idOf(order) != orderId)
            continue;
        // Has to pick the same set that isExpanded will consult. With ready at 0 the id goes into
        // the opened set and the card opens; with ready at 2 it goes into the closed set and the
        // card closes. The count is read from the controller's current order, not from the card
        // that was tapped.
        QSet<qint64> &set = waiter::pipelineCounts(order).ready < 1 ? m_expandedByHand : m_collapsedByHand;
        if (set.contains(orderId))
            set.remove(orderId);
        else
            set.insert(orderId);
        emit changed();
        return;
    }
}

void WaiterOrdersState::refresh()
{
    if (controller())
        controller()->requestRefreshWaiterFloor(false);
}

void WaiterOrdersState::addMore(const QVariantMap &order)
{
    runDetached(addMoreAsync(QJsonObject::fromVariantMap(order)));
}

// Opens order entry for more food, either on the order's own ticket or as a new round on its
// table. The order is taken by value because the coroutine may go on after the caller's map is
// gone.
QCoro::Task<void> WaiterOrdersState::addMoreAsync(QJsonObject order)
{
    QPointer<WaiterOrdersState> self(this);
    PosController *c = controller();
    if (!c)
        co_return;
    const std::optional<qint64> id = waiter::idOf(order);
    const std::optional<qint64> tableId = waiter::idOf(order, k("table_id"));
    const std::optional<QString> uuid = json::textForm(order.value(k("local_uuid")));
    const QString status = waiter::lowerText(order.value(k("status")));
    // A held ticket opens with its lines, to be sent as they are; a table
    // whose food is all served still orders onto its open ticket.
    // A ticket paid at the register is closed: more food is a new round on its table.
    static const QStringList open{k("draft"), k("pending"), k("confirmed"), k("preparing"), k("ready"),
                                  k("served"), k("held"), k("parked")};
    // A device uuid is enough to append, whatever the status. A server order needs an open status
    // and must not be paid: id 12 with status "served" is appended to if unpaid, but once paid it
    // starts a new session on its table.
    const bool append = (uuid && !uuid->isEmpty()) || (id && open.contains(status) && !waiter::isPaid(order));
    // A ticket without a table takes the cart all the same: lines of a
    // table never sent are dropped only when the waiter says so.
    if (append || tableId) {
        // Has to come before the session starts, since a yes clears the cart. The order id is
        // handed over only when appending, so a new round is not matched against the ticket it
        // leaves behind.
        const bool go = co_await confirmDroppingUnsent(tableId.value_or(-1), append ? id : std::nullopt);
        if (!go || !self || disposed() || !controller())
            co_return;
    }
    const int guests = tableId ? c->waiterGuestsFor(*tableId) : 2;
    if (append)
        co_await c->beginWaiterAppendSession(tableId, uuid, id, guests);
    else if (tableId)
        c->startWaiterTableSession(*tableId, guests);
    // Sent only after the session call is through, so order entry is not asked for while the
    // append is still being awaited.
    if (self && !disposed())
        emit openOrderEntry();
}

void WaiterOrdersState::markServed(const QVariantMap &order, const QVariant &kitchenTicketId)
{
    std::optional<qint64> ticket;
    // The null test is needed because toLongLong would turn a missing ticket into 0, which would
    // look like a real id.
    if (kitchenTicketId.isValid() && !kitchenTicketId.isNull())
        ticket = kitchenTicketId.toLongLong();
    runDetached(markServedAsync(QJsonObject::fromVariantMap(order), ticket));
}

QCoro::Task<void> WaiterOrdersState::markServedAsync(QJsonObject order, std::optional<qint64> kitchenTicketId)
{
    QPointer<WaiterOrdersState> self(this);
    const std::optional<qint64> id = waiter::idOf(order);
    if (!id || !controller())
        co_return;
    // The wait can outlast the screen, hence the check before the toast. The toast text is made
    // from the number the controller returns.
    const qint64 marked = co_await controller()->markWaiterServed(kitchenTicketId, *id);
    if (self && !disposed())
        showPosSnackBar(waiter::markServedToast(marked));
}

// An order without a table has no bill to open here and is ignored. A missing table name is
// replaced by one made from the table id, so table 5 still gets a heading.
void WaiterOrdersState::openBill(const QVariantMap &map)
{
    const QJsonObject order = QJsonObject::fromVariantMap(map);
    const std::optional<qint64> tableId = waiter::idOf(order, k("table_id"));
    if (!tableId)
        return;
    const QString name = json::textForm(order.value(k("table_name")))
                             .value_or(AppLocalizations::instance()->cartTableNamed(QString::number(*tableId)));
    runDetached(m_billOpener(order, *tableId, name));
}

void WaiterOrdersState::clearBill(const QVariantMap &order)
{
    runDetached(clearBillAsync(QJsonObject::fromVariantMap(order)));
}

QCoro::Task<void> WaiterOrdersState::clearBillAsync(QJsonObject order)
{
    QPointer<WaiterOrdersState> self(this);
    const std::optional<qint64> tableId = waiter::idOf(order, k("table_id"));
    if (!tableId || !controller())
        co_return;
    // If this throws, the line below is skipped and runDetached reports the error, so the success
    // message appears only after the request has been cleared.
    co_await controller()->clearBillRequest(*tableId);
    if (self && !disposed())
        showPosSnackBar(AppLocalizations::instance()->waiterTableActionClearBillDone());
}
