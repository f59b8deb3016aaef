#include "utils/media_url.h"

std::optional<QString> resolveMediaUrl(const std::optional<QString> &path,
                                       const std::optional<QString> &serverUrl)
{
    if (!path)
        return std::nullopt;
    QString p = path->trimmed();
    if (p.isEmpty())
        return std::nullopt;
    if (p.startsWith(u"http://") || p.startsWith(u"https://"))
        return p;
    if (!serverUrl)
        return std::nullopt;
    QString server = serverUrl->trimmed();
    while (server.endsWith(u'/'))
        server.chop(1);
    if (server.isEmpty())
        return std::nullopt;
    if (p.startsWith(u'/'))
        p.remove(0, 1);
    if (p.startsWith(u"storage/"))
        p.remove(0, 8);
    if (p.startsWith(u"media/"))
        return server + u'/' + p;
    return server + QStringLiteral("/media/") + p;
}
