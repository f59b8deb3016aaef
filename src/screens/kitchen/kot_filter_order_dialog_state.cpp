/*
 * Feeds a dialog that lists filter chips in their stored order and lets rows be dragged or reset.
 * It keeps no order of its own: rows() reads the shared KitchenKotFilterOrder, while move() and
 * reset() start asynchronous changes on it. A drag passes through dropIndex() to move(), and both
 * count positions with the dragged row still in the list.
 */
#include "screens/kitchen/kot_filter_order_dialog_state.h"

#include <QCoroTask>
#include <QDebug>

#include <cmath>

#include "providers/kitchen_kot_filter_order.h"
#include "screens/kitchen/kitchen_channel_filter.h"
#include "theme/pos_theme.h"

KotFilterOrderDialogState::KotFilterOrderDialogState(QObject *parent) : QObject(parent)
{
    connect(PosTheme::instance(), &PosTheme::changed, this, &KotFilterOrderDialogState::changed);
}

void KotFilterOrderDialogState::setFilterOrder(KitchenKotFilterOrder *order)
{
    if (m_order == order)
        return;
    // Comes before the new connect because m_connection holds one handle; the old order would
    // otherwise keep refreshing the dialog.
    disconnect(m_connection);
    m_order = order;
    if (order)
        m_connection = connect(order, &KitchenKotFilterOrder::changed, this, &KotFilterOrderDialogState::changed);
    emit changed();
}

QObject *KotFilterOrderDialogState::filterOrderObject() const { return m_order; }

void KotFilterOrderDialogState::setFilterOrderObject(QObject *object)
{
    setFilterOrder(qobject_cast<KitchenKotFilterOrder *>(object));
}

QVariantList KotFilterOrderDialogState::rows() const
{
    const QStringList keys = m_order ? m_order->orderedKeys() : KitchenKotFilterOrder::defaultOrder();
    QVariantList list;
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        const QColor color = kitchenKotFilterColor(key);
        list << QVariantMap{{QStringLiteral("key"), key},
                            {QStringLiteral("position"), QString::number(i + 1)},
                            {QStringLiteral("label"), kitchenKotFilterLabel(key)},
                            {QStringLiteral("description"), kitchenKotFilterDescription(key)},
                            {QStringLiteral("icon"), kitchenKotFilterIcon(key)},
                            {QStringLiteral("color"), color},
                            {QStringLiteral("tile"), posWithAlpha(color, 0.12)}};
    }
    return list;
}

int KotFilterOrderDialogState::dropIndex(int oldIndex, qreal dy, qreal rowStep) const
{
    const int count = m_order ? int(m_order->orderedKeys().size()) : 0;
    if (rowStep <= 0 || count == 0)
        return oldIndex;
    // With five rows of 40 pixels, dragging row 1 down by 95 gives 1 + lround(2.375) = 3, returned
    // as 4.
    const int slot = oldIndex + int(std::lround(dy / rowStep));
    const int target = std::clamp(slot, 0, count - 1);
    // Moving down lands after the target row.
    return target > oldIndex ? target + 1 : target;
}

void KotFilterOrderDialogState::move(int oldIndex, int newIndex)
{
    const int count = m_order ? int(m_order->orderedKeys().size()) : 0;
    // Positions oldIndex and oldIndex + 1 are the gaps on either side of the row, so both leave it
    // in place. Without an order count is 0, so the dereference below is not reached.
    if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count || newIndex == oldIndex ||
        newIndex == oldIndex + 1)
        return;
    runDetached(m_order->reorder(oldIndex, newIndex));
}

void KotFilterOrderDialogState::reset()
{
    if (m_order)
        runDetached(m_order->resetToDefault());
}

void KotFilterOrderDialogState::runDetached(QCoro::Task<void> task)
{
    // The task is a parameter, not a capture: parameters live in the coroutine frame, while
    // captures would die with this temporary lambda.
    [](QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            qWarning("[KITCHEN] filter order change failed");
        }
    }(std::move(task));
}
