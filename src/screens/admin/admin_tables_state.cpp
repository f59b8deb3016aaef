/*
 * Holds what the tables and areas admin screen shows and does, reading data from
 * PosAdminController and keeping just the area filter, a disposed flag and a row model of its own.
 * The controller's changed signal is passed on as this object's changed, which rebuilds the
 * section rows and makes bound properties read again. User actions enter through plain methods
 * that start coroutines: look up the record, await an editor or confirm dialog, then call the
 * controller. The dialogs are reached through the replaceable functions in Neighbours. Since an
 * await can outlast the screen or the controller, both are checked again after each dialog closes.
 */
#include "screens/admin/admin_tables_state.h"

#include <QUrl>

#include "l10n/pos_translation_store.h"
#include "providers/pos_admin_controller.h"
#include "screens/admin/admin_kit.h"
#include "screens/payment/sheet_await.h"
#include "screens/register/catalog/outside_schedule.h"
#include "utils/json_utils.h"
#include "widgets/pos_toast_host.h"

namespace {

// The key is read as Latin-1 and the English text as UTF-8, so keys should stay plain ASCII while
// the English text may hold other characters.
QString t(const char *key, const char *english)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Turns the callback style of showAdminPanel into something a coroutine can await. The start
// function gets a deliver callback, and calling that callback provides the answer awaited below.
QCoro::Task<std::optional<QVariantMap>> openEditor(QString file, QVariantMap initial, qreal width)
{
    // Captures file, initial and width by value, so the function does not depend on this
    // coroutine's locals once it has been moved away.
    std::function<void(std::function<void(std::optional<QVariantMap>)>)> start =
        [file, initial, width](std::function<void(std::optional<QVariantMap>)> deliver) {
            showAdminPanel(QUrl(QStringLiteral("qrc:/screens/admin/") + file), initial, width,
                           [deliver](const std::optional<QVariant> &result) {
                               // A panel closed without a result and one closed with something
                               // other than a map both deliver nullopt. Calling deliver on both
                               // branches matters: the waiting coroutine has no other source for
                               // its answer here.
                               if (result && result->canConvert<QVariantMap>())
                                   deliver(result->toMap());
                               else
                                   deliver(std::nullopt);
                           });
        };
    std::optional<QVariantMap> answer = co_await awaitSheetAnswer<std::optional<QVariantMap>>(std::move(start));
    co_return answer;
}

// Opens the table editor and maps its answer to a TableEdit. The capacity stays raw text, because
// createTableBody and updateTableBody treat unreadable text differently.
QCoro::Task<std::optional<AdminTablesState::TableEdit>> standardTableEditor(QVariantMap initial)
{
    const std::optional<QVariantMap> result =
        co_await openEditor(QStringLiteral("AdminTableEditor.qml"), std::move(initial), 440);
    if (!result)
        co_return std::nullopt;
    AdminTablesState::TableEdit edit;
    edit.name = result->value(QStringLiteral("name")).toString();
    edit.capacityText = result->value(QStringLiteral("capacity")).toString();
    // A missing areaId reads as -1, and a negative number leaves edit.areaId unset. This mirrors
    // editTableAsync, which passes -1 into the editor for no area.
    const qint64 area = result->value(QStringLiteral("areaId"), -1).toLongLong();
    if (area >= 0)
        edit.areaId = area;
    edit.status = result->value(QStringLiteral("status")).toString();
    co_return edit;
}

QCoro::Task<std::optional<QString>> standardAreaEditor(QVariantMap initial)
{
    const std::optional<QVariantMap> result =
        co_await openEditor(QStringLiteral("AdminAreaEditor.qml"), std::move(initial), 420);
    if (!result)
        co_return std::nullopt;
    co_return result->value(QStringLiteral("name")).toString();
}

} // namespace

// The real dialogs. The constructor that takes a Neighbours accepts other functions with the same
// signatures, so the flows can run without opening panels.
AdminTablesState::Neighbours AdminTablesState::Neighbours::standard()
{
    Neighbours n;
    n.editTable = standardTableEditor;
    n.editArea = standardAreaEditor;
    n.confirm = posConfirmWithDialog;
    return n;
}

const QStringList &AdminTablesState::tableStatuses()
{
    // Built once, on the first call, which is what makes returning a reference sound. The values
    // are the raw status words, also used after "status:" in tableMenuChosen, so they must not be
    // translated.
    static const QStringList statuses{QStringLiteral("available"), QStringLiteral("occupied"),
                                      QStringLiteral("reserved"), QStringLiteral("cleaning")};
    return statuses;
}

std::optional<qint64> AdminTablesState::parseCapacity(const QString &text)
{
    bool ok = false;
    // The whole trimmed text has to be a decimal integer: " 12 " gives 12, while a blank, "4.5",
    // "4 seats" or a number too large for 64 bits clears ok and gives none.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Leaves out capacity and area when there is no value, rather than sending null as updateTableBody
// does. The status from the editor is not sent for a new table.
PosJsonBody AdminTablesState::createTableBody(const TableEdit &edit)
{
    PosJsonBody body;
    body.add(QStringLiteral("name"), edit.name.trimmed());
    if (const auto capacity = parseCapacity(edit.capacityText))
        body.add(QStringLiteral("capacity"), *capacity);
    if (edit.areaId)
        body.add(QStringLiteral("table_area_id"), *edit.areaId);
    return body;
}

// All four keys are put in on each call, so an emptied field reaches the body as null instead of
// being absent. With a stored capacity of 4, the text "6" sends 6, "abc" sends 4 and a blank sends
// null.
PosJsonBody AdminTablesState::updateTableBody(const TableEdit &edit, std::optional<qint64> storedCapacity)
{
    std::optional<qint64> capacity = parseCapacity(edit.capacityText);
    if (!capacity && !edit.capacityText.trimmed().isEmpty())
        capacity = storedCapacity; // a typo keeps what is stored; only a blank clears it
    PosJsonBody body;
    body.add(QStringLiteral("name"), edit.name.trimmed());
    body.add(QStringLiteral("capacity"), json::valueOrNull(capacity));
    body.add(QStringLiteral("table_area_id"), json::valueOrNull(edit.areaId));
    body.add(QStringLiteral("status"), edit.status);
    return body;
}

AdminTablesState::AdminTablesState(PosAdminController *controller, QObject *parent)
    : AdminTablesState(controller, Neighbours::standard(), parent)
{
}

AdminTablesState::AdminTablesState(PosAdminController *controller, Neighbours neighbours, QObject *parent)
    : QObject(parent), m_controller(controller), m_neighbours(std::move(neighbours))
{
    // Connected in the constructor, ahead of whatever outside code connects to this object. Qt
    // runs slots in connection order, so the row model is already up to date when those later
    // listeners hear changed.
    connect(this, &AdminTablesState::changed, this, [this] { adminSetRows(m_sectionModel, sections()); });
    // The flag keeps a controller that outlives the screen from waking it after dispose(). Passing
    // this as context also drops the connection when the object is destroyed.
    if (controller)
        connect(controller, &PosAdminController::changed, this, [this] {
            if (!m_disposed)
                emit changed();
        });
}

AdminTablesState::~AdminTablesState()
{
    m_disposed = true;
}

void AdminTablesState::dispose()
{
    // Stops the forwarding of controller changes and nothing more: running coroutines go on, and
    // setFilter still emits.
    m_disposed = true;
}

QObject *AdminTablesState::controllerObject() const
{
    return m_controller.data();
}

bool AdminTablesState::showSpinner() const
{
    // Limited to the first load. While a payload exists a reload leaves the list on screen, and
    // loading() is what reports it.
    return m_controller && m_controller->loadingTables() && !m_controller->tablesPayload();
}

bool AdminTablesState::showErrorPane() const
{
    // The pane gives way to the spinner during a retry, and to the list once a payload exists. An
    // error that comes after that is still readable through error().
    return m_controller && !showSpinner() && m_controller->hasError() && !m_controller->tablesPayload();
}

bool AdminTablesState::isEmpty() const
{
    // Having no payload yet also counts as empty, so a view has to look at showSpinner and
    // showErrorPane before it takes this to mean there are no tables.
    if (!m_controller || !m_controller->tablesPayload())
        return true;
    const AdminTablesPayload &payload = *m_controller->tablesPayload();
    return payload.tables.isEmpty() && payload.tableAreas.isEmpty();
}

bool AdminTablesState::canManage() const
{
    return m_controller && m_controller->canManageTables();
}

bool AdminTablesState::busy() const
{
    return m_controller && m_controller->mutating();
}

bool AdminTablesState::loading() const
{
    return m_controller && m_controller->loadingTables();
}

QString AdminTablesState::error() const
{
    return m_controller ? m_controller->errorText() : QString();
}

bool AdminTablesState::hasFilterBar() const
{
    // With no areas there is nothing to choose between, so the bar is hidden and filterChips
    // returns an empty list.
    return m_controller && m_controller->tablesPayload() && !m_controller->tablesPayload()->tableAreas.isEmpty();
}

QVariantList AdminTablesState::filterChips() const
{
    QVariantList chips;
    if (!hasFilterBar())
        return chips;
    // The keys made here are the ones setFilter reads back, so the two must change together.
    const auto chip = [](const QString &key, const QString &label, bool selected) {
        return QVariantMap{{QStringLiteral("key"), key},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("selected"), selected}};
    };
    chips.append(chip(QStringLiteral("all"), t("adminAllAreas", "All"), !m_filter));
    // Comparing an optional with a number is false when the optional is empty, so with no filter
    // the "all" chip alone is selected. With the filter at 7, the chip whose key is "7" is.
    for (const AdminTableArea &area : m_controller->tablesPayload()->tableAreas)
        chips.append(chip(QString::number(area.id), area.name, m_filter == area.id));
    chips.append(chip(QStringLiteral("none"), t("adminNoArea", "No area"), m_filter == -1));
    return chips;
}

QVariantMap AdminTablesState::tableRow(const AdminTable &table) const
{
    const QString capacity = table.capacity
                                 ? t("adminCapacity", "Capacity") + QStringLiteral(": ") + QString::number(*table.capacity)
                                 : t("adminNoCapacity", "No capacity set");
    return {{QStringLiteral("id"), table.id},
            {QStringLiteral("name"), table.name},
            {QStringLiteral("status"), table.status},
            {QStringLiteral("capacityText"), capacity}};
}

QVariantList AdminTablesState::sections() const
{
    QVariantList out;
    if (!m_controller || !m_controller->tablesPayload())
        return out;
    const AdminTablesPayload &payload = *m_controller->tablesPayload();
    // Builds one section map. The count is taken from the rows just built, so it cannot differ
    // from the list shown.
    const auto section = [this](const QString &title, const QList<AdminTable> &tables, qint64 areaId) {
        QVariantList rows;
        for (const AdminTable &table : tables)
            rows.append(tableRow(table));
        return QVariantMap{{QStringLiteral("title"), title},
                           {QStringLiteral("areaId"), areaId}, // -1: the tables without an area
                           {QStringLiteral("count"), rows.size()},
                           {QStringLiteral("tables"), rows}};
    };
    // With no filter the section appears when it has tables; when it was picked by filter it
    // appears even if empty, so the choice still shows a heading. Filtered to area 7, this is
    // skipped and the loop below adds area 7 alone.
    if ((!m_filter || m_filter == -1) && (!payload.tablesWithoutArea.isEmpty() || m_filter == -1))
        out.append(section(t("adminNoArea", "No area"), payload.tablesWithoutArea, -1));
    for (const AdminTableArea &area : payload.tableAreas) {
        if (m_filter && *m_filter != area.id)
            continue;
        out.append(section(area.name, area.tables, area.id));
    }
    return out;
}

void AdminTablesState::start()
{
    // Each visit starts fresh: every area shown and the list read again.
    if (!m_controller)
        return;
    // The filter is reset and announced before the reload, so a payload from an earlier visit is
    // shown unfiltered while the new one is fetched.
    m_filter.reset();
    emit changed();
    refresh();
}

void AdminTablesState::refresh()
{
    if (m_controller)
        runDetached(m_controller->loadTables());
}

void AdminTablesState::clearError()
{
    if (m_controller)
        m_controller->clearError();
}

// Emits even if the key is the current one. The payload is not fetched again, since sections()
// filters what is already loaded.
void AdminTablesState::setFilter(const QString &key)
{
    if (key == u"all")
        m_filter.reset();
    else if (key == u"none")
        m_filter = -1;
    else
        m_filter = key.toLongLong();
    emit changed();
}

std::optional<AdminTable> AdminTablesState::findTable(qint64 id) const
{
    if (!m_controller || !m_controller->tablesPayload())
        return std::nullopt;
    const AdminTablesPayload &payload = *m_controller->tablesPayload();
    // The records the cards show first: the branch-wide list may carry fewer fields.
    QList<AdminTable> all = payload.tablesWithoutArea;
    for (const AdminTableArea &area : payload.tableAreas)
        all += area.tables;
    // The order of joining decides which copy wins, because the loop returns the first match and a
    // table may occur both under its area and in this list.
    all += payload.tables;
    for (const AdminTable &table : all) {
        if (table.id == id)
            return table;
    }
    return std::nullopt;
}

std::optional<AdminTableArea> AdminTablesState::findArea(qint64 id) const
{
    if (!m_controller || !m_controller->tablesPayload())
        return std::nullopt;
    for (const AdminTableArea &area : m_controller->tablesPayload()->tableAreas) {
        if (area.id == id)
            return area;
    }
    return std::nullopt;
}

void AdminTablesState::editTable(qint64 tableId, qint64 presetArea)
{
    // QML passes plain numbers, so a negative id stands for none and is turned into an empty
    // optional here; the coroutines never see -1 as an id.
    runDetached(editTableAsync(tableId >= 0 ? std::optional<qint64>(tableId) : std::nullopt,
                               presetArea >= 0 ? std::optional<qint64>(presetArea) : std::nullopt));
}

void AdminTablesState::editArea(qint64 areaId)
{
    runDetached(editAreaAsync(areaId >= 0 ? std::optional<qint64>(areaId) : std::nullopt));
}

void AdminTablesState::deleteTable(qint64 tableId)
{
    runDetached(deleteTableAsync(tableId));
}

void AdminTablesState::deleteArea(qint64 areaId)
{
    runDetached(deleteAreaAsync(areaId));
}

void AdminTablesState::changeStatus(qint64 tableId, const QString &status)
{
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // parameters into its own frame. Captures would live in the temporary lambda, which is gone
    // after this statement while the request may still be running.
    if (m_controller)
        runDetached([](QPointer<PosAdminController> c, qint64 id, QString s) -> QCoro::Task<void> {
            if (c)
                co_await c->updateTableStatus(id, s);
        }(m_controller, tableId, status));
}

// The status starts after the seven characters of "status:", so "status:cleaning" passes on
// "cleaning". A value that matches no branch does nothing.
void AdminTablesState::tableMenuChosen(qint64 tableId, const QString &value, qint64 presetArea)
{
    if (value == u"edit")
        editTable(tableId, presetArea);
    else if (value == u"delete")
        deleteTable(tableId);
    else if (value.startsWith(QLatin1String("status:")))
        changeStatus(tableId, value.mid(7));
}

QCoro::Task<void> AdminTablesState::editTableAsync(std::optional<qint64> tableId, std::optional<qint64> presetArea)
{
    QPointer<AdminTablesState> self(this);
    std::optional<AdminTable> table;
    if (tableId) {
        // Takes a copy, so the record stays valid while the editor is open even if a reload
        // replaces the payload. An id that is not found ends the action before a dialog opens.
        table = findTable(*tableId);
        if (!table)
            co_return;
    }
    QVariantList areas;
    if (m_controller && m_controller->tablesPayload()) {
        for (const AdminTableArea &area : m_controller->tablesPayload()->tableAreas)
            areas.append(QVariantMap{{QStringLiteral("id"), area.id}, {QStringLiteral("name"), area.name}});
    }
    // The table's own area wins over the preset. A table that names none, opened from the section
    // of area 3, starts with 3 selected.
    std::optional<qint64> area = table && table->tableAreaId ? table->tableAreaId : presetArea;
    const QVariantMap initial{
        {QStringLiteral("name"), table ? table->name : QString()},
        {QStringLiteral("capacity"), table && table->capacity ? QString::number(*table->capacity) : QString()},
        {QStringLiteral("areaId"), area.value_or(-1)},
        {QStringLiteral("status"), table ? table->status : QStringLiteral("available")},
        {QStringLiteral("editing"), table.has_value()},
        {QStringLiteral("areas"), areas},
        {QStringLiteral("statuses"), tableStatuses()},
    };
    const std::optional<TableEdit> edit = co_await m_neighbours.editTable(initial);
    // self must be tested first: m_controller is a member, and reading it after this object is
    // destroyed would be invalid. A cancelled editor or a blank name ends here without a request.
    if (!self || !edit || !m_controller || edit->name.trimmed().isEmpty())
        co_return;
    // Whether to update or create was settled before the dialog opened. The capacity passed along
    // is the one from that moment, used if the new text is unreadable.
    if (table)
        co_await m_controller->updateTable(table->id, updateTableBody(*edit, table->capacity));
    else
        co_await m_controller->createTable(createTableBody(*edit));
}

// Same course as editTableAsync, but the editor answers with just a name, trimmed before it is
// sent.
QCoro::Task<void> AdminTablesState::editAreaAsync(std::optional<qint64> areaId)
{
    QPointer<AdminTablesState> self(this);
    std::optional<AdminTableArea> area;
    if (areaId) {
        area = findArea(*areaId);
        if (!area)
            co_return;
    }
    const QVariantMap initial{{QStringLiteral("name"), area ? area->name : QString()},
                              {QStringLiteral("editing"), area.has_value()}};
    const std::optional<QString> name = co_await m_neighbours.editArea(initial);
    if (!self || !name || !m_controller || name->trimmed().isEmpty())
        co_return;
    const PosJsonBody body = PosJsonBody().add(QStringLiteral("name"), name->trimmed());
    if (area)
        co_await m_controller->updateTableArea(area->id, body);
    else
        co_await m_controller->createTableArea(body);
}

QCoro::Task<void> AdminTablesState::deleteTableAsync(qint64 tableId)
{
    QPointer<AdminTablesState> self(this);
    // Looked up first because the dialog shows the table's name; a table no longer in the payload
    // ends the action without a question.
    const std::optional<AdminTable> table = findTable(tableId);
    if (!table)
        co_return;
    PosConfirmRequest request;
    request.title = t("adminDeleteTable", "Delete table?");
    request.message = table->name;
    request.destructive = true;
    const bool confirmed = co_await m_neighbours.confirm(request);
    if (self && confirmed && m_controller)
        co_await m_controller->deleteTable(tableId);
}

QCoro::Task<void> AdminTablesState::deleteAreaAsync(qint64 areaId)
{
    QPointer<AdminTablesState> self(this);
    const std::optional<AdminTableArea> area = findArea(areaId);
    if (!area)
        co_return;
    PosConfirmRequest request;
    request.title = t("adminDeleteArea", "Delete area?");
    request.message = area->name;
    request.destructive = true;
    const bool confirmed = co_await m_neighbours.confirm(request);
    // Runs once the user has agreed and both objects still exist. The id is a coroutine parameter,
    // so it stays valid across the await.
    if (self && confirmed && m_controller)
        co_await m_controller->deleteTableArea(areaId);
}

// Starts a task that no caller awaits. Routing it through this helper gives failures somewhere to
// go, as there is no caller to catch them.
void AdminTablesState::runDetached(QCoro::Task<void> task)
{
    runPosTaskShowingErrors(std::move(task));
}
