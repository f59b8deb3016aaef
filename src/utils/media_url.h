#pragma once

#include <QString>
#include <optional>

// Absolute address of a server-relative image or media path; none when it
// cannot be built.
std::optional<QString> resolveMediaUrl(const std::optional<QString> &path,
                                       const std::optional<QString> &serverUrl);

// Pictures the server refused (a 4xx answer): the image loader answers them
// from this memory instead of asking again, until the menu changes.
void noteRefusedMedia(const QString &url);
bool isRefusedMedia(const QString &url);
void forgetRefusedMedia();
