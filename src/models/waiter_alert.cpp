#include "models/waiter_alert.h"

// Placeholder until the inbox lands.
QString waiterAlertTypeName(WaiterAlertType type)
{
    switch (type) {
    case WaiterAlertType::kitchenReady: return QStringLiteral("kitchenReady");
    case WaiterAlertType::billRequested: return QStringLiteral("billRequested");
    case WaiterAlertType::newOrder: return QStringLiteral("newOrder");
    case WaiterAlertType::marketplaceOrder: return QStringLiteral("marketplaceOrder");
    }
    return {};
}

WaiterAlertType waiterAlertTypeFromStorage(const std::optional<QString> &) { return WaiterAlertType::kitchenReady; }
WaiterAlert WaiterAlert::fromJson(const QJsonObject &) { return {}; }
QJsonObject WaiterAlert::toJson() const { return {}; }
