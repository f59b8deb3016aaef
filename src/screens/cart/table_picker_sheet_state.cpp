/*
 * Opens the table picker and holds the lists it shows. showPosTablePicker makes the order dine-in,
 * builds the state from the controller's tables payload if there is one, opens the dialog and then
 * starts a refresh, whose result replaces the lists through apply. A tap just records a pick and
 * emits picked(); the cart is written in the callback that runs when the dialog closes, and only
 * if it closed with an answer.
 */
#include "screens/cart/table_picker_sheet_state.h"

#include "providers/pos_controller.h"
#include "screens/cart/table_picker_sheet.h"
#include "screens/payment/sheet_await.h"
#include "utils/json_utils.h"
#include "widgets/pos_overlay_presenter.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QUrl>

namespace {

QVariantList toVariants(const QList<QJsonObject> &maps)
{
    QVariantList out;
    for (const QJsonObject &m : maps)
        out << m.toVariantMap();
    return out;
}

} // namespace

TablePickerSheetState::TablePickerSheetState(PosController *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
    if (controller) {
        m_currentTableId = controller->tableId();
        if (controller->tablesPayload()) {
            // apply emits changed() while m_loading is still true, which does no harm here:
            // nothing can be connected to an object still in its constructor.
            apply(*controller->tablesPayload());
            m_loading = false;
        }
    }
}

void TablePickerSheetState::apply(const QJsonObject &payload)
{
    m_areas = json::objectElements(payload.value(QStringLiteral("table_areas")));
    m_withoutArea = json::objectElements(payload.value(QStringLiteral("tables_without_area")));
    // A payload without separate area-less tables falls back to the flat list, keeping those with
    // a missing or empty area id. Of {id: 1, table_area_id: 5} and {id: 2}, only table 2 is kept.
    if (m_withoutArea.isEmpty()) {
        for (const QJsonObject &table : json::objectElements(payload.value(QStringLiteral("tables")))) {
            const std::optional<QString> area = json::textForm(table.value(QStringLiteral("table_area_id")));
            if (!area || area->isEmpty())
                m_withoutArea << table;
        }
    }
    emit changed();
}

QVariantList TablePickerSheetState::areas() const
{
    QVariantList out;
    for (const QJsonObject &area : m_areas) {
        const QList<QJsonObject> tables = json::objectElements(area.value(QStringLiteral("tables")));
        // Areas without tables are dropped, so a payload of nothing but such areas also counts as
        // empty().
        if (tables.isEmpty())
            continue;
        const QString caption = json::textForm(area.value(QStringLiteral("name"))).value_or(QStringLiteral("Area"));
        out << QVariantMap{{QStringLiteral("caption"), caption.toUpper()}, {QStringLiteral("tables"), toVariants(tables)}};
    }
    return out;
}

QVariantList TablePickerSheetState::tablesWithoutAreaList() const
{
    return toVariants(m_withoutArea);
}

bool TablePickerSheetState::showOtherCaption() const
{
    // The caption is needed only to set the loose tables apart from areas shown with them.
    return !areas().isEmpty() && !m_withoutArea.isEmpty();
}

QVariant TablePickerSheetState::currentTableId() const
{
    return m_currentTableId ? QVariant(*m_currentTableId) : QVariant();
}

void TablePickerSheetState::refresh()
{
    // One fetch at a time: a call during a running one is dropped, not queued.
    if (!m_controller || m_refreshing)
        return;
    m_refreshing = true;
    // The lambda captures nothing on purpose: it is a temporary that is gone after this statement,
    // while its parameters are copied into the coroutine frame and last across the await.
    [](QPointer<TablePickerSheetState> self, QPointer<PosController> controller) -> QCoro::Task<void> {
        std::optional<QJsonObject> payload;
        try {
            QJsonObject fetched = co_await controller->fetchTables();
            payload = fetched;
        } catch (...) {
            // A failed fetch leaves the lists as they were; below it just ends the loading state.
            payload.reset();
        }
        // The dialog may have closed and deleted the state during the fetch.
        if (!self)
            co_return;
        // Both flags drop before changed() goes out, so that bindings read loading and empty in
        // their final state.
        self->m_refreshing = false;
        self->m_loading = false;
        if (payload)
            self->apply(*payload);
        else
            emit self->changed();
    }(QPointer<TablePickerSheetState>(this), m_controller);
}

void TablePickerSheetState::pickTable(const QVariantMap &table)
{
    const QJsonObject map = QJsonObject::fromVariantMap(table);
    Pick pick;
    pick.id = parseJsonIntOrNull(map.value(QStringLiteral("id")));
    pick.name = json::textForm(map.value(QStringLiteral("name")));
    m_pick = pick;
    emit picked();
}

void TablePickerSheetState::pickNone()
{
    // A pick that is present but has no id means "no table", unlike an unset m_pick, which means
    // nothing was tapped.
    m_pick = Pick{};
    emit picked();
}

void showPosTablePicker(PosController *controller, std::function<void()> closed)
{
    if (!controller) {
        // closed runs here too, or showPosTablePickerAsync would wait forever for its answer.
        if (closed)
            closed();
        return;
    }
    if (controller->orderType() != u"dine_in")
        controller->setOrderType(QStringLiteral("dine_in"));
    auto *state = new TablePickerSheetState(controller);
    QPointer<PosController> owner(controller);
    PosOverlayPresenter::instance()->open(
        PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/screens/cart/TablePickerSheet.qml")),
        {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
        [state, owner, closed = std::move(closed)](const std::optional<QVariant> &answer) {
            // Closing without an answer keeps the cart's table. After pickNone the id and name
            // passed on are both empty.
            if (answer && state->pick() && owner)
                owner->setTableId(state->pick()->id, state->pick()->name);
            // Deferred, so the state still exists for the refresh() below even if this callback
            // were to run during open().
            state->deleteLater();
            if (closed)
                closed();
        });
    state->refresh();
}

// Turns the callback form into one that can be awaited. It delivers true however the dialog
// closed, so the caller learns that it is over and reads the choice from the controller.
QCoro::Task<void> showPosTablePickerAsync(PosController *controller)
{
    std::function<void(std::function<void(bool)>)> start = [controller](std::function<void(bool)> deliver) {
        showPosTablePicker(controller, [deliver] { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}
