#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The menu file types the import knows: lower-case extension without a dot.
std::optional<QString> menuImportMimeType(const QString &extension);

// Whether a chosen file may be uploaded, given the types the server accepts
// (extensions with or without a dot, or MIME types; empty accepts anything).
bool acceptsMenuImportFile(const QString &fileName, const QStringList &accepted);
