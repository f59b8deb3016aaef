/*
 * Keeps the kitchen chip order as a list of keys, in memory and in the preferences. A stored list
 * is normalized on load, so the held order contains each default key exactly once. Moves and
 * resets change the list, announce it, then write it out, so the screen does not wait for storage.
 */
#include "providers/kitchen_kot_filter_order.h"

#include <QDebug>
#include <QSettings>

#include "services/pos_storage.h"

const QStringList &KitchenKotFilterOrder::defaultOrder()
{
    static const QStringList keys{QStringLiteral("all"),    QStringLiteral("online"),  QStringLiteral("pos"),
                                  QStringLiteral("kiosk"),  QStringLiteral("dine_in"), QStringLiteral("pickup"),
                                  QStringLiteral("delivery")};
    return keys;
}

QStringList KitchenKotFilterOrder::normalize(const QStringList &stored)
{
    QStringList order;
    for (const QString &key : stored) {
        // Unknown keys and repeats are dropped here. A stored "pos", "x", "pos" becomes "pos"
        // followed by "all", "online", "kiosk" and the remaining defaults.
        if (defaultOrder().contains(key) && !order.contains(key))
            order.append(key);
    }
    for (const QString &key : defaultOrder()) {
        if (!order.contains(key))
            order.append(key);
    }
    return order;
}

KitchenKotFilterOrder::KitchenKotFilterOrder(QObject *parent)
    : QObject(parent), m_order(defaultOrder())
{
}

QStringList KitchenKotFilterOrder::visibleKeys(bool deliveryAllowed) const
{
    if (deliveryAllowed)
        return m_order;
    QStringList shown = m_order;
    shown.removeAll(QStringLiteral("delivery"));
    return shown;
}

void KitchenKotFilterOrder::load()
{
    if (m_loaded)
        return;
    m_order = normalize(PosStorage::openPreferences()->value(preferenceKey).toStringList());
    m_loaded = true;
    emit changed();
}

QCoro::Task<void> KitchenKotFilterOrder::reorder(int oldIndex, int newIndex)
{
    // newIndex may equal the size, meaning a drop after the last chip.
    if (oldIndex < 0 || oldIndex >= m_order.size() || newIndex < 0 || newIndex > m_order.size())
        co_return;
    QStringList next = m_order;
    const QString moved = next.takeAt(oldIndex);
    // Removal shifts later chips left by one: moving index 0 to 3 inserts at 2, turning all,
    // online, pos into online, pos, all.
    next.insert(oldIndex < newIndex ? newIndex - 1 : newIndex, moved);
    m_order = next;
    emit changed();
    co_await persist();
}

QCoro::Task<void> KitchenKotFilterOrder::resetToDefault()
{
    m_order = defaultOrder();
    emit changed();
    co_await persist();
}

QCoro::Task<void> KitchenKotFilterOrder::persist()
{
    const auto prefs = PosStorage::openPreferences();
    prefs->setValue(preferenceKey, m_order);
    prefs->sync();
    // A failed write is only logged; the new order stays in memory.
    if (prefs->status() != QSettings::NoError)
        qWarning().noquote() << "[KITCHEN] chip order not stored";
    co_return;
}
