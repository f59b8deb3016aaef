#include "utils/media_url.h"

#include <QMutex>
#include <QSet>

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

namespace {

QMutex &refusedLock()
{
    static QMutex lock;
    return lock;
}

// Read and written from the image loader's thread as well as the UI thread.
QSet<QString> &refused()
{
    static QSet<QString> urls;
    return urls;
}

} // namespace

void noteRefusedMedia(const QString &url)
{
    const QMutexLocker locker(&refusedLock());
    refused().insert(url);
}

bool isRefusedMedia(const QString &url)
{
    const QMutexLocker locker(&refusedLock());
    return refused().contains(url);
}

void forgetRefusedMedia()
{
    const QMutexLocker locker(&refusedLock());
    refused().clear();
}
