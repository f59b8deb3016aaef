/*
 * Gives a QML engine network managers that remember refused pictures and fall back on a disk
 * cache. Each GET is first checked against the refused media: a known refusal is answered locally
 * with a 404. Otherwise the request goes out, and when the cache already has an entry for the URL
 * its reply is wrapped, so that the kept copy can stand in for a server that is away. When a reply
 * finishes, a 4xx status is noted and so steers later requests for the same URL.
 */
#include "screens/register/catalog/pos_image_network_factory.h"

#include <QDebug>
#include <QDir>
#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkDiskCache>
#include <QQmlEngine>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <memory>

#include "utils/media_url.h"

namespace {

constexpr qint64 kCacheBytes = 200LL * 1024 * 1024;

// The answer to a picture the server already refused, given without asking.
class RefusedPictureReply : public QNetworkReply
{
public:
    RefusedPictureReply(const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        // The same status and error a real refusal would carry, so the caller needs no special
        // case.
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 404);
        // Opening clears the error text: open first, or the image says "Unknown error".
        QNetworkReply::open(QIODevice::ReadOnly);
        setError(ContentNotFoundError,
                 QStringLiteral("The server refused the picture %1 before").arg(request.url().toDisplayString()));
        // Queued, because the caller gets the reply only after the constructor returns: signals
        // emitted here directly would come before it could connect to them.
        QMetaObject::invokeMethod(
            this,
            [this] {
                setFinished(true);
                emit errorOccurred(ContentNotFoundError);
                emit finished();
            },
            Qt::QueuedConnection);
    }
    // There is no transfer to stop; the queued finish still arrives.
    void abort() override {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

// The answer to a picture the disk cache holds: the server's, or the kept
// copy when the server gave none (no answer, or a server error). A photo once
// shown stays while the server is away, whatever loads it again.
class KeptPictureReply : public QNetworkReply
{
public:
    // Takes ownership of the network reply but only borrows the cache, which must outlive this
    // reply. Nothing is readable until the network reply finishes; settle() then picks the source
    // and fills the body in one go.
    KeptPictureReply(QNetworkReply *network, QAbstractNetworkCache *cache, QObject *parent)
        : QNetworkReply(parent), m_network(network), m_cache(cache)
    {
        setRequest(network->request());
        setUrl(network->url());
        setOperation(QNetworkAccessManager::GetOperation);
        QNetworkReply::open(QIODevice::ReadOnly);
        // The wrapped reply now goes away together with this one, also when the caller deletes
        // this one early.
        network->setParent(this);
        connect(network, &QNetworkReply::downloadProgress, this, &QNetworkReply::downloadProgress);
        connect(network, &QNetworkReply::finished, this, [this] { settle(); });
    }
    void abort() override
    {
        // Aborting the network reply makes it finish, and settle() then reports the cancellation
        // to the caller. Once settled there is nothing left to stop.
        if (!m_settled)
            m_network->abort();
    }
    void close() override
    {
        abort();
        QNetworkReply::close();
    }
    qint64 bytesAvailable() const override
    {
        // The base class counts only what QIODevice has buffered itself, so the unread part of
        // m_body must be added.
        return m_body.size() - m_read + QNetworkReply::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_body.size() - m_read);
        // Before settling, 0 means "no data yet"; afterwards -1 marks the end. Returning -1 early
        // would make a waiting reader take the picture as complete.
        if (count <= 0)
            return m_settled ? -1 : 0;
        std::memcpy(data, m_body.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }

private:
    void settle()
    {
        if (m_settled)
            return;
        m_settled = true;
        const QNetworkReply::NetworkError failure = m_network->error();
        const QVariant status = m_network->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without an HTTP status no answer came. A 503 counts as away, but a 404 does not: the
        // server did answer, and its refusal must pass through. A cancelled request never falls
        // back on the cache.
        const bool serverAway = failure != NoError && failure != OperationCanceledError
                                && (!status.isValid() || status.toInt() >= 500);
        // The caller owns the device that data() returns, hence the unique_ptr. It is null when
        // the entry has left the cache since the request was made, and then the network's own
        // failure is passed on.
        const std::unique_ptr<QIODevice> kept(serverAway ? m_cache->data(url()) : nullptr);
        if (kept) {
            qInfo().noquote() << QStringLiteral("Picture %1 shown from the disk cache: %2")
                                     .arg(url().toDisplayString(), m_network->errorString());
            m_body = kept->readAll();
            const QNetworkCacheMetaData::RawHeaderList headers = m_cache->metaData(url()).rawHeaders();
            for (const QNetworkCacheMetaData::RawHeader &header : headers)
                setRawHeader(header.first, header.second);
            // Reported as a success with no error set, so the image is shown, and the finish
            // handler in createRequest() neither notes nor logs a failure.
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
            setAttribute(QNetworkRequest::SourceIsFromCacheAttribute, true);
        } else {
            // An aborted reply is closed already: nothing to read.
            if (m_network->isOpen())
                m_body = m_network->readAll();
            for (const RawHeaderPair &header : m_network->rawHeaderPairs())
                setRawHeader(header.first, header.second);
            // These do not carry over by themselves. Without the status code, the finish handler
            // in createRequest() could not recognise a 4xx answer behind this wrapper.
            for (const QNetworkRequest::Attribute attribute :
                 {QNetworkRequest::HttpStatusCodeAttribute, QNetworkRequest::HttpReasonPhraseAttribute,
                  QNetworkRequest::RedirectionTargetAttribute, QNetworkRequest::SourceIsFromCacheAttribute})
                setAttribute(attribute, m_network->attribute(attribute));
            if (failure != NoError)
                setError(failure, m_network->errorString());
        }
        // Body, headers, attributes and error are all in place before the first signal, since a
        // receiver may read them at once. finished() comes last, after isFinished() has become
        // true.
        emit metaDataChanged();
        if (!m_body.isEmpty())
            emit readyRead();
        if (error() != NoError)
            emit errorOccurred(error());
        setFinished(true);
        emit finished();
    }

    QNetworkReply *m_network;
    QAbstractNetworkCache *m_cache;
    QByteArray m_body;
    // Offset of the first byte in m_body not handed out yet.
    qint64 m_read = 0;
    bool m_settled = false;
};

// Decides per request which reply the image loader gets: a local refusal, a plain network reply or
// one backed by the cache.
class PictureManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        const QString url = request.url().toString();
        if (op == GetOperation && isRefusedMedia(url))
            return new RefusedPictureReply(request, this);
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
        // Only an entry that exists at this moment earns the wrapper; a first load has nothing to
        // fall back on. The swap comes before the connect below, so the handler judges the final
        // outcome, not the raw network one.
        if (op == GetOperation && cache() && cache()->metaData(request.url()).isValid())
            reply = new KeptPictureReply(reply, cache(), this);
        connect(reply, &QNetworkReply::finished, reply, [reply, url] {
            // Without an answer the attribute is invalid and reads as 0, so an unreachable server
            // is not taken for a refusal. The noted text is the requested URL, the same string the
            // check above looks up, even after a redirect.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 400 && status < 500)
                noteRefusedMedia(url);
            // The image's own warning may give only the reason ("Connection refused").
            if (reply->error() != QNetworkReply::NoError && reply->error() != QNetworkReply::OperationCanceledError)
                qInfo().noquote() << QStringLiteral("Picture %1 not loaded: %2")
                                         .arg(reply->url().toDisplayString(), reply->errorString());
        });
        return reply;
    }
};

} // namespace

PosImageNetworkFactory::PosImageNetworkFactory(QString cacheFolder)
    : m_cacheFolder(std::move(cacheFolder))
{
}

// QML may call this from several threads. Each call therefore builds its own manager and cache,
// and only reads the folder set at construction.
QNetworkAccessManager *PosImageNetworkFactory::create(QObject *parent)
{
    auto *manager = new PictureManager(parent);
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(m_cacheFolder);
    cache->setMaximumCacheSize(kCacheBytes);
    manager->setCache(cache);
    // Redirects are followed, but not from https down to http.
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return manager;
}

void PosImageNetworkFactory::install(QQmlEngine &engine)
{
    if (engine.networkAccessManagerFactory())
        return;
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("images"));
    // The engine does not own its factory; one per engine for the process's life.
    engine.setNetworkAccessManagerFactory(new PosImageNetworkFactory(folder));
}
