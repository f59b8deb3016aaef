#include "screens/kitchen/kitchen_card_host.h"

#include <QDebug>

#include "providers/kitchen_controller.h"
#include "providers/pos_controller.h"
#include "screens/kitchen/kitchen_print.h"
#include "screens/kitchen/kitchen_theme.h"
#include "screens/pos_orders_sheet/hand_over_unpaid.h"
#include "screens/pos_orders_sheet/pos_orders_sheet_state.h"
#include "screens/register/catalog/outside_schedule.h"
#include "utils/formatting.h"
#include "services/pos_user_facing_error.h"
#include "utils/kitchen_board.h"
#include "widgets/pos_toast_host.h"

KitchenCardHost::KitchenCardHost(QObject *parent) : QObject(parent)
{
    m_tick.setInterval(30000);
    connect(&m_tick, &QTimer::timeout, this, [this] { onControllerChanged(); });
    m_tick.start();
}

KitchenCardHost::~KitchenCardHost() = default;

void KitchenCardHost::setController(KitchenController *controller)
{
    if (m_controller == controller)
        return;
    disconnect(m_connection);
    disconnect(m_refusedConnection);
    m_controller = controller;
    if (controller) {
        m_connection = connect(controller, &KitchenController::changed, this, &KitchenCardHost::onControllerChanged);
        m_refusedConnection = connect(controller, &KitchenController::actionRefused, this,
                                      [](const QString &message) { showPosErrorSnackBar(message); });
    }
    onControllerChanged();
}

QObject *KitchenCardHost::controllerObject() const { return m_controller; }

void KitchenCardHost::setControllerObject(QObject *controller)
{
    setController(qobject_cast<KitchenController *>(controller));
}

void KitchenCardHost::setPosController(PosController *controller)
{
    if (m_pos == controller)
        return;
    m_pos = controller;
    emit changed();
}

QObject *KitchenCardHost::posControllerObject() const { return m_pos; }

void KitchenCardHost::setPosControllerObject(QObject *object)
{
    setPosController(qobject_cast<PosController *>(object));
}

QObject *KitchenCardHost::printJobsObject() const { return m_printJobs; }

void KitchenCardHost::setPrintJobsObject(QObject *object)
{
    m_printJobs = qobject_cast<PrintJobCoordinator *>(object);
    emit changed();
}

QCoro::Task<void> KitchenCardHost::printKot(KitchenBoardOrder order, std::function<bool()> alive)
{
    if (m_printKot) {
        co_await m_printKot(std::move(order), std::move(alive));
        co_return;
    }
    KitchenKotPrintContext context;
    context.controller = m_pos;
    context.printJobs = m_printJobs ? m_printJobs.data() : (m_controller ? m_controller->printJobs() : nullptr);
    context.viewAlive = std::move(alive);
    co_await printKitchenKot(std::move(context), std::move(order));
}

bool KitchenCardHost::refreshing() const { return m_controller && m_controller->refreshing(); }

bool KitchenCardHost::showSpinner() const
{
    return m_controller && m_controller->loading() && !m_controller->lastRefreshedAt();
}

bool KitchenCardHost::showError() const
{
    return m_controller && !showSpinner() && m_controller->error() && m_controller->totalActive() == 0;
}

QString KitchenCardHost::errorText() const
{
    return m_controller ? m_controller->error().value_or(QString()) : QString();
}

std::optional<KitchenBoardOrder> KitchenCardHost::unwrap(const QVariant &value)
{
    if (!value.canConvert<KitchenBoardOrder>())
        return std::nullopt;
    return value.value<KitchenBoardOrder>();
}

QVariantMap KitchenCardHost::entryFor(const KitchenBoardOrder &order, const KitchenLane &lane, const QDateTime &now)
{
    QVariantMap entry{
        {QStringLiteral("ticketKey"), order.ticketKey()},
        {QStringLiteral("order"), wrap(order)},
        {QStringLiteral("laneKey"), lane.key},
        // The same clock as the elapsed chip, so the colour and the minutes agree.
        {QStringLiteral("urgent"), isKitchenOrderUrgent(order, lane.key == u"preparing", now)},
        {QStringLiteral("primaryLabel"), kitchenLaneActionLabel(lane)},
        {QStringLiteral("primaryStatus"), lane.nextStatus},
        {QStringLiteral("alternateLabel"), QString()},
        {QStringLiteral("alternateStatus"), QString()},
        {QStringLiteral("moveToReadyLabel"), QString()},
        {QStringLiteral("elapsedAt"), now},
    };
    if (lane.altNextStatus) {
        entry.insert(QStringLiteral("alternateLabel"), kitchenLaneAlternateLabel(lane));
        entry.insert(QStringLiteral("alternateStatus"), *lane.altNextStatus);
    }
    if (kitchenShowsMarkAsReady(lane, order))
        entry.insert(QStringLiteral("moveToReadyLabel"), kitchenMoveToReadyLabel());
    return entry;
}

std::optional<KitchenLane> KitchenCardHost::laneForKey(const QString &key) const
{
    const bool queue = m_controller && m_controller->queueRequired();
    for (const KitchenLane &lane : kitchenLanesFor(queue)) {
        if (lane.key == key)
            return lane;
    }
    return std::nullopt;
}

void KitchenCardHost::advance(const QVariant &order, const QString &laneKey, const QString &status)
{
    const std::optional<KitchenBoardOrder> ticket = unwrap(order);
    const std::optional<KitchenLane> lane = laneForKey(laneKey);
    if (!m_controller || !ticket || !lane || status.isEmpty())
        return;
    if (status == u"delivered" && orderStillOwed(ticket->payment)) {
        runDetached(handOver(*ticket, *lane));
        return;
    }
    runDetached(m_controller->advanceOrder(*ticket, status, *lane));
}

// An unpaid order leaves the pass only on purpose, as at the register.
QCoro::Task<void> KitchenCardHost::handOver(KitchenBoardOrder order, KitchenLane lane)
{
    const std::optional<double> owed = orderStillOwed(order.payment);
    const QJsonObject named{{QStringLiteral("id"), order.id},
                            {QStringLiteral("order_number"), order.orderNumber},
                            {QStringLiteral("token"), order.token ? QJsonValue(*order.token) : QJsonValue()}};
    const QString currency = m_pos && m_pos->bootstrap() ? m_pos->bootstrap()->restaurant.defaultCurrency
                                                         : QStringLiteral("USD");
    const PosConfirmRequest question =
        handOverUnpaidQuestion(PosOrdersSheetState::orderLabelOf(named), formatMoney(currency, owed.value_or(0.0)));
    QPointer<KitchenCardHost> self(this);
    QCoro::Task<bool> asking = m_confirm ? m_confirm(question) : posConfirmWithDialog(question);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !self->m_controller)
        co_return;
    co_await self->m_controller->advanceOrder(order, QStringLiteral("delivered"), lane);
}

void KitchenCardHost::bump(const QVariant &order)
{
    const std::optional<KitchenBoardOrder> ticket = unwrap(order);
    if (m_controller && ticket)
        runDetached(m_controller->bumpPriority(*ticket));
}

void KitchenCardHost::toggleItem(const QVariant &order, qint64 itemId, const QString &status)
{
    const std::optional<KitchenBoardOrder> ticket = unwrap(order);
    if (!m_controller || !ticket)
        return;
    for (const KitchenBoardItem &item : ticket->items) {
        if (item.id != itemId)
            continue;
        const std::optional<QString> target = status.isEmpty() ? std::nullopt : std::optional<QString>(status);
        runDetached(m_controller->toggleItemReady(*ticket, item, target));
        return;
    }
}

void KitchenCardHost::retry()
{
    if (m_controller)
        runDetached(m_controller->refreshOrRestart());
}

void KitchenCardHost::runDetached(QCoro::Task<void> task)
{
    [](QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            qWarning().noquote() << "[KITCHEN] action failed:" << posUserFacingError(std::current_exception());
        }
    }(std::move(task));
}

void KitchenCardHost::onControllerChanged()
{
    rebuild();
    emit changed();
}
