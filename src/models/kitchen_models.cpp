#include "models/kitchen_models.h"

#include "utils/json_utils.h"

KitchenBootstrap KitchenBootstrap::fromJson(const QJsonObject &json)
{
    KitchenBootstrap bootstrap;
    bootstrap.kitchens = json::objectElements(json.value(QStringLiteral("kitchens")));
    bootstrap.queueRequired = parseJsonBool(json.value(QStringLiteral("queue_required")), false);
    const QJsonValue branch = json.value(QStringLiteral("branch"));
    if (branch.isObject())
        bootstrap.branchName = json::textForm(branch.toObject().value(QStringLiteral("name")));
    bootstrap.raw = json;
    return bootstrap;
}

KitchenBoard parseKitchenBoard(const std::optional<QJsonObject> &ordersByStatus)
{
    KitchenBoard board;
    if (!ordersByStatus)
        return board;
    board.pending = json::objectElements(ordersByStatus->value(QStringLiteral("pending")));
    board.confirmed = json::objectElements(ordersByStatus->value(QStringLiteral("confirmed")));
    board.preparing = json::objectElements(ordersByStatus->value(QStringLiteral("preparing")));
    board.ready = json::objectElements(ordersByStatus->value(QStringLiteral("ready")));
    return board;
}
