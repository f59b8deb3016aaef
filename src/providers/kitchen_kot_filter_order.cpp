#include "providers/kitchen_kot_filter_order.h"

#include <QSettings>

#include "services/pos_storage.h"

const QStringList &KitchenKotFilterOrder::defaultOrder()
{
    static const QStringList keys{QStringLiteral("all"),    QStringLiteral("online"),  QStringLiteral("pos"),
                                  QStringLiteral("kiosk"),  QStringLiteral("dine_in"), QStringLiteral("pickup"),
                                  QStringLiteral("delivery")};
    return keys;
}

KitchenKotFilterOrder::KitchenKotFilterOrder(QObject *parent)
    : QObject(parent), m_order(defaultOrder())
{
}

void KitchenKotFilterOrder::load()
{
    if (m_loaded)
        return;
    const QStringList stored = PosStorage::openPreferences()->value(preferenceKey).toStringList();
    QStringList order;
    for (const QString &key : stored) {
        if (defaultOrder().contains(key) && !order.contains(key))
            order.append(key);
    }
    for (const QString &key : defaultOrder()) {
        if (!order.contains(key))
            order.append(key);
    }
    m_order = order;
    m_loaded = true;
    emit changed();
}
