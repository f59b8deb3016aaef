#pragma once

#include <QString>

#include <optional>

#include "models/venue.h"

// This device's pairing to a register, kept between runs as the JSON of the
// binding under "pos_device_binding". Preference failures reach the caller.
class PosDeviceBindingStorage
{
public:
    static inline const QString key = QStringLiteral("pos_device_binding");

    // None when nothing (or an empty text) is stored. A value that is not a
    // JSON object, or holds a field of the wrong kind, is logged, removed and
    // read as none; failures of the preference store still reach the caller.
    static std::optional<PosDeviceBinding> read();
    static void save(const PosDeviceBinding &binding);
    static void clear();

    // The stored text: keys in their fixed order, names only when set.
    static QString encode(const PosDeviceBinding &binding);
};
