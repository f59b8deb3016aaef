/*
 * Decides from a file's name alone whether it may be imported; its content is never read. The
 * extension is checked against the accepted list first as an extension, then through a fixed table
 * as a MIME type.
 */
#include "utils/menu_import_file_rule.h"

#include <QSet>

namespace {

struct MenuFileType
{
    const char16_t *extension;
    const char *mimeType;
};

constexpr MenuFileType menuFileTypes[] = {
    {u"csv", "text/csv"},
    {u"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {u"jpg", "image/jpeg"},
    {u"jpeg", "image/jpeg"},
    {u"png", "image/png"},
    {u"webp", "image/webp"},
    {u"gif", "image/gif"},
    {u"pdf", "application/pdf"},
};

} // namespace

std::optional<QString> menuImportMimeType(const QString &extension)
{
    for (const MenuFileType &type : menuFileTypes) {
        if (extension == QStringView(type.extension))
            return QString::fromLatin1(type.mimeType);
    }
    return std::nullopt;
}

bool acceptsMenuImportFile(const QString &fileName, const QStringList &accepted)
{
    // Without a dot lastIndexOf gives -1, so the whole name counts as the extension: a file named
    // "csv" passes as one.
    const QString extension = fileName.mid(fileName.lastIndexOf(u'.') + 1).trimmed().toLower();
    QSet<QString> entries;
    for (const QString &entry : accepted)
        entries.insert(entry.trimmed().toLower());
    if (entries.isEmpty())
        return true;

    // Both spellings stand for each other: a list with only ".jpg" also takes "menu.jpeg".
    const QStringList candidates = extension == u"jpg" || extension == u"jpeg"
                                       ? QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg")}
                                       : QStringList{extension};
    for (const QString &candidate : candidates) {
        if (entries.contains(candidate) || entries.contains(u'.' + candidate))
            return true;
    }
    // An extension outside the table can pass by its own listing above, but not by MIME type.
    const std::optional<QString> mime = menuImportMimeType(extension);
    return mime && entries.contains(*mime);
}
