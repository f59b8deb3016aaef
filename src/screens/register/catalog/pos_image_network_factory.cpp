#include "screens/register/catalog/pos_image_network_factory.h"

#include <QDebug>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkDiskCache>
#include <QQmlEngine>
#include <QStandardPaths>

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
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 404);
        setError(ContentNotFoundError,
                 QStringLiteral("The server refused the picture %1 before").arg(request.url().toDisplayString()));
        QNetworkReply::open(QIODevice::ReadOnly);
        QMetaObject::invokeMethod(
            this,
            [this] {
                setFinished(true);
                emit errorOccurred(ContentNotFoundError);
                emit finished();
            },
            Qt::QueuedConnection);
    }
    void abort() override {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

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
        connect(reply, &QNetworkReply::finished, reply, [reply, url] {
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

QNetworkAccessManager *PosImageNetworkFactory::create(QObject *parent)
{
    auto *manager = new PictureManager(parent);
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(m_cacheFolder);
    cache->setMaximumCacheSize(kCacheBytes);
    manager->setCache(cache);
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
