/*
 * Drives the waiter's floor page: it filters the tables, groups them into sections, and carries a
 * tap on a table through to its outcome. Filter taps edit m_filter and emit changed, which is
 * wired to rebuild the section model; shownChanged follows once the new rows are set. Tapping a
 * table opens the actions sheet, and the answer runs as a coroutine that seats guests, opens the
 * ticket, shows the bill or changes the status. Where a step would drop unsent lines from the
 * cart, the waiter is asked first.
 */
#include "screens/waiter/waiter_tables_state.h"

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "screens/waiter/waiter_overlays.h"
#include "theme/pos_theme.h"
#include "utils/json_utils.h"
#include "widgets/pos_toast_host.h"

namespace {

QString k(const char *text)
{
    return QString::fromUtf8(text);
}

QVariantList idList(const QList<qint64> &ids)
{
    QVariantList out;
    for (qint64 id : ids)
        out << id;
    return out;
}

// The status chips follow this order. Their counts are looked up by the enum's value in an array
// of five, so a new status needs both this list and that array extended.
constexpr WaiterTableStatus allStatuses[] = {WaiterTableStatus::available, WaiterTableStatus::occupied,
                                             WaiterTableStatus::billing, WaiterTableStatus::reserved,
                                             WaiterTableStatus::cleaning};

} // namespace

WaiterTablesState::WaiterTablesState(QObject *parent) : WaiterScreenState(parent)
{
    m_actionsOpener = waiter_overlays::tableActions;
    m_openTableOpener = waiter_overlays::openTable;
    m_billOpener = waiter_overlays::billPreview;
    connect(PosTheme::instance(), &PosTheme::changed, this, &WaiterScreenState::changed);
    // updateSectionModel() answers with shownChanged; if it emitted changed, this connection would
    // call it again without end.
    connect(this, &WaiterScreenState::changed, this, &WaiterTablesState::updateSectionModel);
    // What the held list kept in place goes when it rests.
    connect(&m_sectionModel, &PosRowModel::settled, this, &WaiterTablesState::updateSectionModel);
}

// The upper-case section title doubles as the row's key, and freshAt keeps the index of each key
// so that a held row can find its fresh counterpart. The signal comes last, so whoever reacts to
// it reads the new rows.
void WaiterTablesState::updateSectionModel()
{
    QList<QVariantMap> rows;
    QHash<QString, qsizetype> freshAt;
    for (const QVariant &value : sectionList()) {
        const QVariantMap section = value.toMap();
        const QString key = section.value(k("title")).toString();
        freshAt.insert(key, rows.size());
        rows << QVariantMap{{k("section"), section}, {k("key"), key}};
    }
    if (m_sectionModel.held())
        holdShownTiles(rows, freshAt);
    m_sectionModel.setRows(rows);
    emit shownChanged();
}

// Held, every shown tile keeps its place, as the row model keeps sections. A
// table that left the filter stays, marked leaving, but with the floor's
// latest content so its new status shows; a section left with none that pass
// stays too; a table that joined before a tile shown waits for the rest. The
// counts are of the tiles that pass.
void WaiterTablesState::holdShownTiles(QList<QVariantMap> &rows, const QHash<QString, qsizetype> &freshAt) const
{
    const auto tableKey = [](const QVariantMap &table) { return table.value(k("id")).toString(); };
    const auto tablesOf = [](const QVariantMap &section) {
        QList<QVariantMap> out;
        for (const QVariant &table : section.value(k("tables")).toList())
            out << table.toMap();
        return out;
    };
    // Built from the unfiltered floor, because a table that no longer passes the filter is missing
    // from the fresh rows but may still be found here.
    QHash<QString, QVariantMap> onFloor;
    for (const QJsonObject &table : floorTables()) {
        const QVariantMap map = table.toVariantMap();
        onFloor.insert(tableKey(map), map);
    }
    // Walks the sections as last shown. One that still passes is rewritten at its fresh index; one
    // that has vanished is appended from its shown content with a count of 0. Sections that were
    // not shown before are not visited and stay as they were built.
    for (const QVariantMap &shown : m_sectionModel.rows()) {
        const QString key = shown.value(k("key")).toString();
        const auto at = freshAt.constFind(key);
        QVariantMap section = at != freshAt.cend() ? rows.at(*at).value(k("section")).toMap()
                                                   : shown.value(k("section")).toMap();
        const QList<QVariantMap> before = tablesOf(shown.value(k("section")).toMap());
        const QList<QVariantMap> fresh = at != freshAt.cend() ? tablesOf(section) : QList<QVariantMap>();
        QVariantList kept;
        // With tables 1, 2 and 3 shown and only 1 and 3 passing now, the result is 1, 2 marked
        // leaving, and 3, under a count of 2.
        for (QVariantMap table : PosRowModel::keepPlaces(before, fresh, tableKey, {}).rows) {
            if (table.value(k("leaving")).toBool()) {
                // A table gone from the floor as well has no newer content, so its last shown map
                // serves. The mark is set again because swapping in the floor's map loses it.
                table = onFloor.value(tableKey(table), table);
                table.insert(k("leaving"), true);
            }
            kept << table;
        }
        section.insert(k("tables"), kept);
        section.insert(k("count"), fresh.size());
        const QVariantMap row{{k("section"), section}, {k("key"), key}};
        if (at != freshAt.cend())
            rows[*at] = row;
        else
            rows << row;
    }
}

void WaiterTablesState::setSearch(const QString &text)
{
    // An unchanged text returns early and spares a rebuild of the rows.
    if (m_filter.search == text)
        return;
    m_filter.search = text;
    emit changed();
}

QList<qint64> WaiterTablesState::mine() const
{
    return controller() ? waiter::myTables(controller()->floorOrders(), userId()) : QList<qint64>();
}

QString WaiterTablesState::summary() const
{
    AppLocalizations *l = AppLocalizations::instance();
    QStringList parts{l->waiterTablesSummary(floorTables().size())};
    if (filterActive())
        parts << l->waiterTablesShowing(passingIds().size());
    // "Live" only once the server answered; while the first check runs the floor is not live yet.
    const PosController *c = controller();
    // Neither online nor offline is the state in between, shown as checking; a missing controller
    // counts as offline.
    parts << (c && c->isOnline() ? l->waiterConnectionLive()
              : !c || c->isOffline() ? l->waiterConnectionOffline()
                                     : l->waiterConnectionChecking());
    return parts.join(k(" · "));
}

// The counts come from the whole floor and not from the filtered tables, so choosing a chip does
// not alter the numbers. Zone and search have no say in which chip is lit: "all" is selected as
// long as neither a status nor "mine" is set, even with a zone chosen.
QVariantList WaiterTablesState::statusChips() const
{
    AppLocalizations *l = AppLocalizations::instance();
    const QList<QJsonObject> tables = floorTables();
    const QList<qint64> bills = controller() ? controller()->billRequestedTableIds() : QList<qint64>();
    const std::array<int, 5> counts = waiter::statusCounts(tables, bills);
    QVariantList out;
    out << QVariantMap{{k("key"), k("all")}, {k("label"), l->waiterFilterAll()}, {k("count"), tables.size()},
                       {k("color"), PosTheme::brand()},
                       {k("selected"), !m_filter.status && !m_filter.mine}};
    out << QVariantMap{{k("key"), k("mine")}, {k("label"), l->waiterFilterMyTables()}, {k("count"), mine().size()},
                       {k("color"), QColor::fromRgba(0xFFFF6200)}, {k("selected"), m_filter.mine}};
    for (WaiterTableStatus s : allStatuses)
        out << QVariantMap{{k("key"), waiterTableStatusKey(s)},
                           {k("label"), waiterTableStatusLabel(s)},
                           {k("count"), counts[size_t(s)]},
                           {k("color"), QColor::fromRgba(waiterTableStatusStyle(s, PosTheme::isDark()).accent)},
                           {k("selected"), !m_filter.mine && m_filter.status == s}};
    return out;
}

// The key is what tapZone() expects back: empty for no zone, an area's id, or "none" for tables
// without an area, offered only when there are such tables. A floor without areas gives an empty
// list, as there is nothing to choose between.
QVariantList WaiterTablesState::zoneChips() const
{
    QVariantList out;
    if (!controller() || controller()->tableAreas().isEmpty())
        return out;
    AppLocalizations *l = AppLocalizations::instance();
    out << QVariantMap{{k("key"), QString()}, {k("label"), l->waiterFilterZones()}, {k("selected"), !m_filter.zone}};
    for (const QJsonObject &area : controller()->tableAreas()) {
        const QString id = json::textFormOr(area.value(k("id")));
        out << QVariantMap{{k("key"), id},
                           {k("label"), json::textForm(area.value(k("name"))).value_or(l->waiterZoneAll())},
                           {k("selected"), m_filter.zone == id}};
    }
    if (!controller()->tablesWithoutArea().isEmpty())
        out << QVariantMap{{k("key"), k("none")}, {k("label"), l->waiterZoneOther()},
                           {k("selected"), m_filter.zone == k("none")}};
    return out;
}

// The filter is applied here for both sectionList() and passingIds(), so the fresh section rows
// and the number in summary() follow the same rule. A change to what passes belongs here or in
// tablePasses(), not in the callers.
QList<waiter::TableSection> WaiterTablesState::sections() const
{
    if (!controller())
        return {};
    const QList<qint64> bills = controller()->billRequestedTableIds();
    // Worked out once before the loop, and only when the "mine" filter is on; otherwise an empty
    // list is passed along.
    const QList<qint64> my = m_filter.mine ? mine() : QList<qint64>();
    QList<QJsonObject> passing;
    for (const QJsonObject &table : floorTables())
        if (waiter::tablePasses(table, m_filter, bills, my))
            passing << table;
    return waiter::tableSections(passing, controller()->tableAreas(), m_filter);
}

QVariantList WaiterTablesState::sectionList() const
{
    QVariantList out;
    for (const waiter::TableSection &s : sections())
        out << QVariantMap{{k("title"), s.title.toUpper()},
                           {k("count"), s.tables.size()},
                           {k("tables"), waiterVariantRows(s.tables)}};
    return out;
}

// A table without an id still goes in, as -1, because summary() takes the size of this list as the
// number of tables showing.
QList<qint64> WaiterTablesState::passingIds() const
{
    QList<qint64> out;
    for (const waiter::TableSection &s : sections())
        for (const QJsonObject &t : s.tables)
            out << waiter::idOf(t).value_or(-1);
    return out;
}

QVariantList WaiterTablesState::billRequestedIds() const
{
    return controller() ? idList(controller()->billRequestedTableIds()) : QVariantList();
}

// Adds the cart's table to those found from floor and held orders. The check for an existing entry
// keeps an id from being listed twice: tickets at 4 and 7 with unsent lines for 7 stay 4 and 7,
// while lines for 9 add 9.
QVariantList WaiterTablesState::openTicketIds() const
{
    if (!controller())
        return {};
    QList<qint64> ids = waiter::openTicketTables(controller()->floorOrders(), controller()->heldOrders(),
                                                 controller()->waiterTables());
    // Lines taken for a table and not sent yet make it a table with a ticket.
    const std::optional<qint64> unsent = controller()->cart().isEmpty() ? std::nullopt : controller()->tableId();
    if (unsent && !ids.contains(*unsent))
        ids << *unsent;
    return idList(ids);
}

bool WaiterTablesState::loading() const
{
    return controller() && controller()->isLoadingFloor();
}

// An empty text means no empty-page message. The last test reads the model and not sections(), so
// while tiles that left the filter are held in place the model still has rows and "noMatch" waits
// until they are gone.
QString WaiterTablesState::emptyKind() const
{
    if (!controller())
        return k("noTables");
    // The first load: no tables known yet is no empty floor and no filter
    // that matched nothing; the page stays plain until the tables come.
    if (controller()->waiterTables().isEmpty())
        return loading() ? QString() : k("noTables");
    return m_sectionModel.count() == 0 ? k("noMatch") : QString();
}

// Zone and search text stay as they are; clearFilters() is the one that drops those too.
void WaiterTablesState::tapAll()
{
    m_filter.status.reset();
    m_filter.mine = false;
    emit changed();
}

// "Mine" and a status exclude each other: turning this on clears the status, and tapStatus()
// clears "mine" in turn.
void WaiterTablesState::tapMyTables()
{
    m_filter.mine = !m_filter.mine;
    if (m_filter.mine)
        m_filter.status.reset();
    emit changed();
}

// A second tap on the selected status takes it off. wasSelected has to be read before "mine" is
// cleared, since it depends on that flag.
void WaiterTablesState::tapStatus(const QString &statusKey)
{
    const WaiterTableStatus s = waiterTableStatusFromKey(statusKey);
    const bool wasSelected = !m_filter.mine && m_filter.status == s;
    m_filter.mine = false;
    if (wasSelected)
        m_filter.status.reset();
    else
        m_filter.status = s;
    emit changed();
}

// The chip with the empty key and a second tap on the chosen zone both end the zone filter.
void WaiterTablesState::tapZone(const QString &zone)
{
    if (zone.isEmpty() || m_filter.zone == zone)
        m_filter.zone.reset();
    else
        m_filter.zone = zone;
    emit changed();
}

// Resets the search text as well, without passing through setSearch(), so searchCleared announces
// that separately from changed.
void WaiterTablesState::clearFilters()
{
    m_filter = waiter::TablesFilter();
    emit searchCleared();
    emit changed();
}

// No facts and no order give an invalid QVariant instead of an empty map, so QML can tell a table
// with nothing to show. The unsent label is added before that test, so a table with unsent lines
// but no order still returns a map.
QVariant WaiterTablesState::floorInfoFor(const QVariantMap &table) const
{
    if (!controller())
        return {};
    const QJsonObject map = QJsonObject::fromVariantMap(table);
    const std::optional<qint64> id = waiter::idOf(map);
    const std::optional<QJsonObject> order = id ? controller()->activeOrderForTable(*id) : std::nullopt;
    QVariantMap info = waiter::floorInfo(map, order, currency(), now());
    if (id) {
        const QString unsent = unsentFor(*id, order).label;
        if (!unsent.isEmpty())
            info.insert(k("unsentLabel"), unsent);
    }
    if (info.isEmpty() && !order)
        return {};
    return info;
}

// The controller must exist, which floorInfoFor() and tapTableAsync() check beforehand. Sources
// are tried in turn: the cart when it belongs to this table, then an order held on the device,
// then lines held on the server. nothingSent turns on the kitchen's counts: 3 lines in the cart
// beside an order with 2 already preparing give a label for 3 and false; with no order at all they
// give true.
WaiterTablesState::Unsent WaiterTablesState::unsentFor(qint64 tableId, const std::optional<QJsonObject> &order) const
{
    const PosController &c = *controller();
    const auto label = [](int items) {
        return AppLocalizations::instance()->waiterTableUnsent(waiter::itemsCountText(items));
    };
    const waiter::PipelineCounts counts = order ? waiter::pipelineCounts(*order) : waiter::PipelineCounts();
    const bool anySent = counts.sent + counts.preparing + counts.ready + counts.served > 0;
    if (!c.cart().isEmpty() && c.tableId() == tableId)
        return {label(c.cartItemCount()), !order || waiter::isDeviceHeld(*order) || !anySent};
    if (order && waiter::isDeviceHeld(*order))
        return {label(parseJsonInt(order->value(k("item_count")))), true};
    // A round held on the server: its lines have no kitchen ticket yet.
    if (counts.held > 0)
        return {label(counts.held), !anySent};
    return {};
}

// A table without an id, or a missing controller, counts as having a ticket, so the hint for a
// table without one needs a lookup that really found none.
QString WaiterTablesState::statusHintFor(const QString &statusKey, const QVariantMap &table) const
{
    const std::optional<qint64> id = waiter::idOf(QJsonObject::fromVariantMap(table));
    const bool hasTicket = !id || !controller() || controller()->activeOrderForTable(*id).has_value();
    return waiter::statusHint(waiterTableStatusFromKey(statusKey), hasTicket);
}

void WaiterTablesState::refresh()
{
    if (controller())
        controller()->requestRefreshWaiterFloor(false);
}

void WaiterTablesState::tapTable(const QVariantMap &table)
{
    runDetached(tapTableAsync(QJsonObject::fromVariantMap(table)));
}

// Id, name and order are taken before the sheet opens, so the chosen action works with the ticket
// as it stood at the tap. The sheet may stay open for long, hence the checks on self and
// disposed() once it answers.
QCoro::Task<void> WaiterTablesState::tapTableAsync(QJsonObject table)
{
    QPointer<WaiterTablesState> self(this);
    const std::optional<qint64> id = waiter::idOf(table);
    if (!id || !controller())
        co_return;
    const QString name = waiter::tableDisplayName(table);
    const WaiterTableStatus status = waiter::tableStatus(table, controller()->billRequestedTableIds());
    const std::optional<QJsonObject> order = controller()->activeOrderForTable(*id);
    const std::optional<qint64> capacity = parseJsonIntOrNull(table.value(k("capacity")));
    // Apart from tableName, these keys carry the names of WaiterTableActionsState's properties. A
    // missing order or capacity goes in as an invalid QVariant, which that class reads as no
    // ticket and unknown capacity.
    QVariantMap props{{k("currency"), currency()},
                      {k("order"), order ? QVariant(order->toVariantMap()) : QVariant()},
                      {k("capacity"), capacity ? QVariant(*capacity) : QVariant()},
                      {k("status"), waiterTableStatusKey(status)},
                      {k("tableName"), name}};
    const Unsent unsent = unsentFor(*id, order);
    props.insert(k("unsentLabel"), unsent.label);
    // The flag counts only together with a label, so a table without unsent lines is not taken for
    // one whose ticket is still held.
    props.insert(k("nothingSent"), !unsent.label.isEmpty() && unsent.nothingSent);
    const std::optional<QString> answer = co_await m_actionsOpener(props);
    if (!self || disposed() || !answer)
        co_return;
    // An answer that names no known action ends here without effect, as does a sheet that gave no
    // answer just above.
    const std::optional<waiter::TableAction> action = waiter::tableActionFromName(*answer);
    if (!action)
        co_return;
    AppLocalizations *l = AppLocalizations::instance();
    switch (*action) {
    case waiter::TableAction::seatGuests: co_await seatGuests(*id, name); break;
    case waiter::TableAction::addMore: co_await openTicket(*id, order); break;
    case waiter::TableAction::viewBill: co_await m_billOpener(order, *id, name); break;
    case waiter::TableAction::clearBillRequest: {
        co_await controller()->clearBillRequest(*id);
        if (self && !disposed())
            showPosSnackBar(l->waiterTableActionClearBillDone());
        break;
    }
    case waiter::TableAction::markCleaning:
    case waiter::TableAction::markAvailable:
    case waiter::TableAction::markReserved: {
        const QString status = *action == waiter::TableAction::markCleaning    ? k("cleaning")
                               : *action == waiter::TableAction::markAvailable ? k("available")
                                                                               : k("reserved");
        const QString toast = *action == waiter::TableAction::markCleaning    ? l->waiterTableActionMarkedCleaning()
                              : *action == waiter::TableAction::markAvailable ? l->waiterTableActionMarkedAvailable()
                                                                              : l->waiterTableActionMarkedReserved();
        co_await setStatus(status, *id, toast);
        break;
    }
    }
}

// Asks about unsent lines if the party leaves, sends the new status, then clears the cart and
// shows the toast. A refusal returns before the status is sent, so table and cart stay unchanged.
QCoro::Task<void> WaiterTablesState::setStatus(QString status, qint64 tableId, QString toast)
{
    QPointer<WaiterTablesState> self(this);
    if (!controller())
        co_return;
    // Freed or sent to cleaning, the party has left: lines taken for it and
    // never sent go too, once the waiter agrees; kept, they would hold the
    // table occupied and bring the old party's count to the next one.
    const bool partyLeaves = status != u"reserved";
    // Only lines for this very table are at stake: with a cart for table 5, freeing table 3 asks
    // nothing and leaves the cart alone.
    const bool dropsUnsent = partyLeaves && !controller()->cart().isEmpty() && controller()->tableId() == tableId;
    if (dropsUnsent) {
        const auto message = [](const QString &items, const QString &table) {
            return PosTranslationStore::text(
                k("waiterFreeUnsentMessage"),
                k("{items} for {table} never reached the kitchen. Discard them and free the table?"),
                {{k("items"), items}, {k("table"), table}});
        };
        const PosConfirmRequest ask =
            unsentLinesQuestion(message, AppLocalizations::instance()->waiterDropUnsentConfirm());
        const bool yes = co_await m_confirm(ask);
        if (!yes || !self || disposed() || !controller())
            co_return;
    }
    // A guarded pointer of its own, because controller() can't be asked once this screen is
    // destroyed, and the controller may go as well during the wait.
    const QPointer<PosController> c = controller();
    // The cart is cleared after this returns: should the update throw, the lines remain and no
    // toast appears. The cart's table is compared again afterwards, since the cart may have moved
    // to another table in the meantime and those lines must survive.
    co_await c->updateWaiterTableStatus(status, tableId);
    // The table is freed whether or not this screen is still shown.
    if (dropsUnsent && c && c->tableId() == tableId)
        c->clearCart();
    if (self && !disposed())
        showPosSnackBar(toast);
}

// Two questions come before anything changes: the number of guests, then whether unsent lines in
// the cart may go. Without an answer to the first or a yes to the second, cart and table status
// stay as they are.
QCoro::Task<void> WaiterTablesState::seatGuests(qint64 tableId, QString name)
{
    QPointer<WaiterTablesState> self(this);
    const std::optional<int> guests = co_await m_openTableOpener(name);
    if (!self || disposed() || !guests || !controller())
        co_return;
    const bool go = co_await confirmDroppingUnsent(tableId, std::nullopt);
    if (!go || !self || disposed() || !controller())
        co_return;
    PosController *c = controller();
    // Started before the status update, so that a failure of the update still leaves the waiter
    // with a ticket; openOrderEntry then goes out either way.
    c->startWaiterTableSession(tableId, *guests);
    try {
        const QString occupied = k("occupied");
        co_await c->updateWaiterTableStatus(occupied, tableId);
    } catch (...) {
        // The ticket stands; the floor shows the server's status.
    }
    if (self && !disposed())
        emit openOrderEntry();
}

// Without an order it starts a new session for the table; with one it begins an append session on
// that order. Both wait for confirmDroppingUnsent(), since either replaces what the cart holds.
QCoro::Task<void> WaiterTablesState::openTicket(qint64 tableId, std::optional<QJsonObject> order)
{
    QPointer<WaiterTablesState> self(this);
    const std::optional<qint64> orderId = order ? waiter::idOf(*order) : std::nullopt;
    const bool go = co_await confirmDroppingUnsent(tableId, orderId);
    if (!go || !self || disposed() || !controller())
        co_return;
    PosController *c = controller();
    // No dialog asks for the guests on this path, unlike in seatGuests(), so the controller
    // supplies the number for both kinds of session.
    const int guests = c->waiterGuestsFor(tableId);
    if (!order) {
        c->startWaiterTableSession(tableId, guests);
    } else {
        // Either identifier may be missing: an order without a local_uuid or without an id passes
        // nullopt in its place.
        const std::optional<QString> uuid = json::textForm(order->value(k("local_uuid")));
        co_await c->beginWaiterAppendSession(tableId, uuid, orderId, guests);
    }
    if (self && !disposed())
        emit openOrderEntry();
}
