#pragma once

#include <QJsonObject>
#include <QStringList>
#include <optional>

// What the signed-in staff member may do in the back office.
struct PosAdminCapabilities
{
    QStringList permissions;
    bool canViewOrders = false;
    bool canManageOrders = false;
    bool canViewMenu = false;
    bool canManageMenu = false;
    bool canManageMenuCategories = false;
    bool canManageMenuItems = false;
    bool canManageMenuModifiers = false;
    bool canManageMenuTimeSlots = false;
    bool canToggleMenuAvailability = false;
    bool canViewTables = false;
    bool canManageTables = false;
    bool canManageSettings = false;
    bool canAccessAdmin = false;

    // No keys, every flag false.
    static const PosAdminCapabilities &none();

    // No object gives none(); a flag is true only for a JSON true.
    static PosAdminCapabilities fromJson(const std::optional<QJsonObject> &json);

    bool operator==(const PosAdminCapabilities &) const = default;
};
