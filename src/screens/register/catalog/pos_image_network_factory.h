#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

class QQmlEngine;

// The QML engine's network access for photos: a plain manager with a disk
// cache under the user cache folder, never the server client's (no session
// headers travel with a photo request). A photo the server cannot give now
// (no answer, or a server error) comes from that cache when it holds one.
class PosImageNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    explicit PosImageNetworkFactory(QString cacheFolder);
    QNetworkAccessManager *create(QObject *parent) override;

    // Puts a factory on the engine (kept for the engine's life) with the
    // cache in <cache location>/images; call before any QML is loaded. An
    // engine that has a factory keeps it.
    static void install(QQmlEngine &engine);

private:
    QString m_cacheFolder;
};
