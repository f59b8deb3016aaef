/*
 * Keeps the addresses of photos that failed to load, grouped by their server's origin, and sends
 * each waiting server a HEAD request on a timer until it answers with a status below 500. failed()
 * fills the waiting lists and starts the timer, askServers() runs on each tick, and the reply
 * handler takes the origin's list out and hands it on through serverBack. With nothing left to
 * wait for, the timer stops.
 */
#include "screens/register/catalog/pos_picture_retry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

#include "utils/media_url.h"

PosPictureRetry::PosPictureRetry(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(defaultInterval);
    connect(&m_timer, &QTimer::timeout, this, &PosPictureRetry::askServers);
}

PosPictureRetry *PosPictureRetry::instance()
{
    static PosPictureRetry *retry = new PosPictureRetry();
    return retry;
}

void PosPictureRetry::setInterval(std::chrono::milliseconds interval)
{
    m_timer.setInterval(interval);
}

void PosPictureRetry::failed(const QString &url)
{
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (address.host().isEmpty() || (scheme != u"http" && scheme != u"https") || isRefusedMedia(url))
        return;
    // What stays is scheme, host and port, so all photos of one server share one entry and one
    // request.
    const QString origin =
        address.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toString();
    QStringList &urls = m_waiting[origin];
    if (!urls.contains(url))
        urls.append(url);
    // Starting a running timer would begin its interval anew, and a stream of failures could put
    // off the ask again and again.
    if (!m_timer.isActive())
        m_timer.start();
}

void PosPictureRetry::askServers()
{
    if (m_waiting.isEmpty()) {
        m_timer.stop();
        return;
    }
    if (!m_network) {
        // Like the photos' own: plain, with no session headers.
        m_network = new QNetworkAccessManager(this);
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it) {
        const QString origin = it.key();
        if (m_asking.contains(origin))
            continue;
        m_asking.insert(origin);
        QNetworkRequest request{QUrl(it.value().first())};
        // Never below one second: an interval of 200 ms still gives 1000, the default gives 10000.
        request.setTransferTimeout(int(std::max<qint64>(1000, m_timer.interval())));
        QNetworkReply *reply = m_network->head(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply, origin] {
            reply->deleteLater();
            m_asking.remove(origin);
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid() || status.toInt() >= 500)
                return;
            // Taken out before the signal, so a photo that fails again starts a new entry.
            const QStringList urls = m_waiting.take(origin);
            if (m_waiting.isEmpty())
                m_timer.stop();
            if (!urls.isEmpty())
                emit serverBack(urls);
        });
    }
}
