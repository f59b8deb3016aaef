#pragma once

#include <QString>
#include <optional>

// Absolute address of a server-relative image or media path; none when it
// cannot be built.
std::optional<QString> resolveMediaUrl(const std::optional<QString> &path,
                                       const std::optional<QString> &serverUrl);
