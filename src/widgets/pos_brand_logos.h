#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QSizeF>
#include <QVariant>

#include <QCoroTask>

#include <optional>

#include "models/venue.h"

class QNetworkAccessManager;
class QQmlEngine;

// The box of a network logo by its aspect ratio (width / height, none or not
// above 0 while unknown): tall below 0.85, square to 1.35, wide above.
QSizeF posNetworkLogoBox(std::optional<qreal> ratio, qreal maxWidth, qreal height, qreal squareSize);

// Only http and https addresses are loaded as logos.
bool posIsLogoUrl(const QString &url);

// Logo images from the network through a cache kept on disk: an image that
// came once is read from the cache first, so it also shows with the server
// gone. The QML side loads them through the image provider "poslogo"
// (image://poslogo/<encoded url>), decoded at the size asked for.
class PosLogoImageCache
{
public:
    // The disk copies: all together at most this size (oldest go first),
    // each asked for again once this old.
    static constexpr qint64 maxCacheBytes = 20LL * 1024 * 1024;
    static constexpr qint64 maxAgeSeconds = 7LL * 24 * 3600;

    static PosLogoImageCache &instance();
    // Adds the "poslogo" provider to the engine (once per engine).
    static void install(QQmlEngine &engine);
    // The provider address of a logo URL; empty for an address that is not http(s).
    static QString sourceFor(const QString &url);
    QString cacheFolder() const;

    // The encoded bytes; throws PosApiException when they cannot be fetched.
    QCoro::Task<QByteArray> fetch(QString url);
    // The pixel size of the image; none when it cannot be loaded or decoded.
    QCoro::Task<std::optional<QSize>> pixelSize(QString url);

    // Test hook: a cache folder of the test's own (the default is under the user cache).
    void setCacheFolderForTesting(const QString &folder);

private:
    PosLogoImageCache() = default;
    QNetworkAccessManager *manager();

    QNetworkAccessManager *m_manager = nullptr;
    QString m_cacheFolder;
};

// A logo decoded at the requested size. The loader's thread only asks: the
// bytes come through the cache on the main thread, and the answer goes back
// to a response that may have been cancelled meanwhile.
class PosLogoImageProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};

// PosNetworkLogo's state: the box follows the image's aspect ratio once known,
// square before and again whenever the address changes.
class PosNetworkLogoState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY changed)
    Q_PROPERTY(qreal maxWidth READ maxWidth WRITE setMaxWidth NOTIFY changed)
    Q_PROPERTY(qreal height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(qreal squareSize READ squareSize WRITE setSquareSize NOTIFY changed)
    Q_PROPERTY(qreal boxWidth READ boxWidth NOTIFY changed)
    Q_PROPERTY(qreal boxHeight READ boxHeight NOTIFY changed)
    // 0 while unknown.
    Q_PROPERTY(qreal ratio READ ratioOrZero NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)

public:
    explicit PosNetworkLogoState(QObject *parent = nullptr);
    ~PosNetworkLogoState() override;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    qreal maxWidth() const { return m_maxWidth; }
    void setMaxWidth(qreal value);
    qreal height() const { return m_height; }
    void setHeight(qreal value);
    qreal squareSize() const { return m_squareSize; }
    void setSquareSize(qreal value);

    QSizeF box() const { return posNetworkLogoBox(m_ratio, m_maxWidth, m_height, m_squareSize); }
    qreal boxWidth() const { return box().width(); }
    qreal boxHeight() const { return box().height(); }
    std::optional<qreal> ratio() const { return m_ratio; }
    qreal ratioOrZero() const { return m_ratio.value_or(0); }
    QString source() const { return PosLogoImageCache::sourceFor(m_url); }

signals:
    void changed();

private:
    QCoro::Task<void> findRatio(QString url, int generation);

    QString m_url;
    qreal m_maxWidth = 200;
    qreal m_height = 52;
    qreal m_squareSize = 52;
    std::optional<qreal> m_ratio;
    int m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The platform's name, logos and powered-by line from a branding (a JSON-like
// map, or nothing for the default branding) and the server address.
class PosBrandingLook : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant branding READ branding WRITE setBranding NOTIFY changed)
    Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY changed)
    Q_PROPERTY(QString platformName READ platformName NOTIFY changed)
    // The admin logo's address; empty means the shipped logo.
    Q_PROPERTY(QString adminLogoUrl READ adminLogoUrl NOTIFY changed)
    Q_PROPERTY(QString adminLogoSource READ adminLogoSource NOTIFY changed)
    Q_PROPERTY(QString poweredByText READ poweredByText NOTIFY changed)
    Q_PROPERTY(QString poweredByLogoUrl READ poweredByLogoUrl NOTIFY changed)

public:
    using QObject::QObject;

    QVariant branding() const { return m_brandingValue; }
    void setBranding(const QVariant &branding);
    QString serverUrl() const { return m_serverUrl; }
    void setServerUrl(const QString &url);

    QString platformName() const;
    QString adminLogoUrl() const;
    QString adminLogoSource() const { return PosLogoImageCache::sourceFor(adminLogoUrl()); }
    QString poweredByText() const;
    QString poweredByLogoUrl() const;

    static QString adminLogoUrlOf(const PosPlatformBranding &branding, const QString &serverUrl);
    static QString poweredByTextOf(const PosPlatformBranding &branding);

signals:
    void changed();

private:
    QVariant m_brandingValue;
    PosPlatformBranding m_branding;
    QString m_serverUrl;
};

// The signed-in branch's branding for the sign-in frames; the default
// branding while no bootstrap is loaded.
class PosBrandingSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QVariant branding READ branding NOTIFY changed)

public:
    using QObject::QObject;
    QObject *controller() const;
    void setController(QObject *controller);
    QVariant branding() const;

signals:
    void changed();

private:
    QPointer<QObject> m_controller;
    QMetaObject::Connection m_connection;
};
