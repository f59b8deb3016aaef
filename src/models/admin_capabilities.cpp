/*
 * Turns a JSON capability object into a list of permission keys and a set of flags, denying
 * whatever is not granted outright: no object means none(), and a flag that is missing stays
 * false.
 */
#include "models/admin_capabilities.h"

#include "utils/json_utils.h"

const PosAdminCapabilities &PosAdminCapabilities::none()
{
    static const PosAdminCapabilities empty;
    return empty;
}

PosAdminCapabilities PosAdminCapabilities::fromJson(const std::optional<QJsonObject> &json)
{
    if (!json)
        return none();
    const QJsonObject &object = *json;
    PosAdminCapabilities caps;
    const QJsonArray permissions = json::optionalListOrEmpty(object, QStringLiteral("permissions"));
    for (const QJsonValue &element : permissions) {
        // Elements without a text form are skipped. The keys are kept only as a list: none of them
        // switches on a flag below, since each flag has its own field.
        if (const auto key = json::textForm(element))
            caps.permissions.append(*key);
    }
    // A missing key reads as undefined and so ends up false, just as 1 or "true" does.
    const auto flag = [&object](const char *key) {
        return json::exactlyTrue(object.value(QLatin1String(key)));
    };
    caps.canViewOrders = flag("can_view_orders");
    caps.canManageOrders = flag("can_manage_orders");
    caps.canViewMenu = flag("can_view_menu");
    caps.canManageMenu = flag("can_manage_menu");
    caps.canManageMenuCategories = flag("can_manage_menu_categories");
    caps.canManageMenuItems = flag("can_manage_menu_items");
    caps.canManageMenuModifiers = flag("can_manage_menu_modifiers");
    caps.canManageMenuTimeSlots = flag("can_manage_menu_time_slots");
    caps.canToggleMenuAvailability = flag("can_toggle_menu_availability");
    caps.canViewTables = flag("can_view_tables");
    caps.canManageTables = flag("can_manage_tables");
    caps.canManageSettings = flag("can_manage_settings");
    caps.canAccessAdmin = flag("can_access_admin");
    return caps;
}
