#pragma once

#include <QtGlobal>

// The restaurant and branch a user last chose on a server.
struct PosLocationPreference
{
    qint64 restaurantId = 0;
    qint64 branchId = 0;

    bool operator==(const PosLocationPreference &) const = default;
};
