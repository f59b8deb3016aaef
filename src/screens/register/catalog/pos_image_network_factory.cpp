#include "screens/register/catalog/pos_image_network_factory.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QQmlEngine>
#include <QStandardPaths>

namespace {

constexpr qint64 kCacheBytes = 200LL * 1024 * 1024;

} // namespace

PosImageNetworkFactory::PosImageNetworkFactory(QString cacheFolder)
    : m_cacheFolder(std::move(cacheFolder))
{
}

QNetworkAccessManager *PosImageNetworkFactory::create(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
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
