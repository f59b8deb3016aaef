/*
 * Builds full addresses for media paths and keeps a process-wide set of refused addresses. The two
 * parts share no state. The set is created on first use, and the three functions that touch it
 * take the same mutex first, so they may be called from different threads.
 */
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
    // Schemes are case-insensitive; the scheme is given back in lower case.
    if (p.startsWith(u"http://", Qt::CaseInsensitive) || p.startsWith(u"https://", Qt::CaseInsensitive)) {
        const qsizetype colon = p.indexOf(u':');
        return p.left(colon).toLower() + p.mid(colon);
    }
    if (!serverUrl)
        return std::nullopt;
    QString server = serverUrl->trimmed();
    while (server.endsWith(u'/'))
        server.chop(1);
    if (server.isEmpty())
        return std::nullopt;
    // The slash must go first, since the prefix tests below expect none. With server S,
    // "/storage/a.png" becomes "S/media/a.png", while "media/a.png" gets no second "media/".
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

// Addresses are compared exactly, and clearing drops them all at once.
void forgetRefusedMedia()
{
    const QMutexLocker locker(&refusedLock());
    refused().clear();
}
