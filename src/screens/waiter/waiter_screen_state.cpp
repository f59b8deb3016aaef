/*
 * Common ground for the waiter screens: it holds the controller, passes its changed signal on, and
 * merges server data with orders held on this device. It also asks before unsent lines are dropped
 * and runs coroutines nobody waits for. The disposed flag and a guarded pointer tell a resumed
 * coroutine whether the screen may still be used.
 */
#include "screens/waiter/waiter_screen_state.h"


#include "l10n/app_localizations.h"
#include "providers/pos_controller.h"
#include "screens/waiter/waiter_floor_rules.h"
#include "widgets/pos_toast_host.h"

WaiterScreenState::WaiterScreenState(QObject *parent) : QObject(parent), m_confirm(posConfirmWithDialog) {}

WaiterScreenState::~WaiterScreenState()
{
    m_disposed = true;
}

PosController *WaiterScreenState::controller() const
{
    return m_controller.data();
}

// The old connection is cut first, otherwise a replaced controller would go on triggering this
// screen. controllerChanged runs before changed, so a subclass can adjust before listeners read.
// Null is accepted and leaves the screen without a controller.
void WaiterScreenState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    disconnect(m_connection);
    m_controller = controller;
    if (controller)
        m_connection = connect(controller, &PosController::changed, this, &WaiterScreenState::changed);
    controllerChanged();
    emit changed();
}

QString WaiterScreenState::currency() const
{
    if (m_controller && m_controller->bootstrap())
        return m_controller->bootstrap()->restaurant.defaultCurrency;
    return QStringLiteral("USD");
}

QList<QJsonObject> WaiterScreenState::floorTables() const
{
    if (!m_controller)
        return {};
    // Seated here while the server could not hear of it (an outage): the
    // lines taken for the table keep it occupied on every tile and sheet.
    const std::optional<qint64> seated = m_controller->cart().isEmpty() ? std::nullopt : m_controller->tableId();
    return waiter::tablesWithDeviceHeld(m_controller->waiterTables(), m_controller->heldOrders(), seated);
}

QList<QJsonObject> WaiterScreenState::floorOrders() const
{
    if (!m_controller)
        return {};
    // Server orders come first, followed by those held only on this device.
    return m_controller->floorOrders()
           + waiter::deviceHeldOrders(m_controller->heldOrders(), m_controller->waiterTables());
}

// The staff profile takes precedence over the session when both are there.
std::optional<qint64> WaiterScreenState::userId() const
{
    if (!m_controller)
        return std::nullopt;
    if (m_controller->staffProfile())
        return m_controller->staffProfile()->user.id;
    if (m_controller->session())
        return m_controller->session()->userId;
    return std::nullopt;
}

// Answers whether the cart may be taken over for the given table or order. It asks only if the
// cart has lines for some other table: with lines for table 4, opening table 7 asks, while going
// back to table 4 does not.
QCoro::Task<bool> WaiterScreenState::confirmDroppingUnsent(qint64 tableId, std::optional<qint64> orderId)
{
    PosController *c = controller();
    if (!c || c->cart().isEmpty() || c->hasUnsentLinesFor(tableId, orderId) || !c->tableId())
        co_return true;
    QPointer<WaiterScreenState> self(this);
    AppLocalizations *l = AppLocalizations::instance();
    const PosConfirmRequest ask = unsentLinesQuestion(&AppLocalizations::waiterDropUnsentMessage, l->waiterDropUnsentConfirm());
    const bool yes = co_await m_confirm(ask);
    // A yes that arrives after the screen was disposed counts as no, and the cart keeps its lines.
    if (!yes || !self || disposed() || !controller())
        co_return false;
    controller()->clearCart();
    co_return true;
}

PosConfirmRequest WaiterScreenState::unsentLinesQuestion(
    QString (AppLocalizationTexts::*message)(const PosTextArg &, const PosTextArg &) const, const QString &confirmLabel) const
{
    AppLocalizations *l = AppLocalizations::instance();
    return unsentLinesQuestion([l, message](const QString &items, const QString &table) { return (l->*message)(items, table); },
                               confirmLabel);
}

PosConfirmRequest WaiterScreenState::unsentLinesQuestion(
    const std::function<QString(const QString &, const QString &)> &message, const QString &confirmLabel) const
{
    AppLocalizations *l = AppLocalizations::instance();
    const PosController *c = controller();
    const std::optional<qint64> tableId = c ? c->tableId() : std::nullopt;
    // The name made from the id is a fallback, replaced below when the table is found in the
    // controller's list.
    QString table = tableId ? l->cartTableNamed(QString::number(*tableId)) : QString();
    for (const QJsonObject &t : c ? c->waiterTables() : QList<QJsonObject>())
        if (tableId && waiter::idOf(t) == tableId)
            table = waiter::tableDisplayName(t);
    const QString items = waiter::itemsCountText(c ? c->cartItemCount() : 0);
    return {l->waiterDropUnsentTitle(),
            message(items, table),
            confirmLabel, std::nullopt, std::nullopt, true};
}

// Marks the screen as finished while the object still exists, which a guarded pointer alone could
// not show.
void WaiterScreenState::dispose()
{
    m_disposed = true;
}

void WaiterScreenState::runDetached(QCoro::Task<void> task)
{
    QPointer<WaiterScreenState> self(this);
    // The lambda captures nothing and takes both values as parameters, because parameters are kept
    // in the coroutine's frame, while captures would be gone with the lambda after the first
    // suspension.
    auto run = [](QCoro::Task<void> work, QPointer<WaiterScreenState> self) -> QCoro::Task<void> {
        try {
            co_await std::move(work);
        } catch (...) {
            // Errors are shown only while the screen is in use; after that they are dropped.
            if (self && !self->disposed())
                showPosErrorSnackBar(std::current_exception());
        }
    };
    // The returned task is not kept: a QCoro task starts at once and runs on without its handle.
    run(std::move(task), self);
}

QList<QJsonObject> waiterRows(const QVariantList &rows)
{
    QList<QJsonObject> out;
    out.reserve(rows.size());
    for (const QVariant &row : rows)
        out << QJsonObject::fromVariantMap(row.toMap());
    return out;
}

QVariantList waiterVariantRows(const QList<QJsonObject> &rows)
{
    QVariantList out;
    out.reserve(rows.size());
    for (const QJsonObject &row : rows)
        out << row.toVariantMap();
    return out;
}
