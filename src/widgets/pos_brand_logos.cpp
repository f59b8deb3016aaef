/*
 * Loads logos over http or https, keeps their bytes on disk and hands them to Quick as decoded
 * images, and also works out a logo's box and the branding texts. An image request arrives at the
 * provider, hops to the main thread, goes through fetch() and decodeLogo(), and returns to the
 * response by a queued call. The logo state asks the same cache for the pixel size to learn the
 * aspect ratio. Both paths may finish after their asker is gone, so each checks for that once its
 * wait is over.
 */
#include "widgets/pos_brand_logos.h"

#include <QBuffer>
#include <QDir>
#include <QCoreApplication>
#include <QImageReader>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <QCoroNetworkReply>

#include <algorithm>

#include "providers/pos_controller.h"
#include "l10n/pos_translation_store.h"
#include "utils/media_url.h"
#include "utils/pos_errors.h"
#include "widgets/pos_toast_host.h"

namespace {

constexpr int kLogoTimeoutMs = 15000;
const QString providerId = QStringLiteral("poslogo");

// The redirect policy follows a move from http to https but not the reverse. A stalled transfer is
// aborted after the timeout and reaches fetch() as a reply error, where an expired copy can still
// step in.
QNetworkAccessManager *newManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    manager->setTransferTimeout(kLogoTimeoutMs);
    return manager;
}

// One file per address: the bytes as they came, named by the address's digest.
QString cacheFile(const QString &folder, const QString &url)
{
    // The hex digest gives a valid file name whatever characters the address holds. The address
    // must be trimmed beforehand, as fetch() does, since a stray space would lead to another file.
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(folder).filePath(QString::fromLatin1(digest) + QStringLiteral(".img"));
}

// A copy that is not fresh is still usable: fetch() keeps it as the fallback for a failed request.
struct CachedLogo
{
    QByteArray bytes;
    bool fresh = false;
};

std::optional<CachedLogo> readCached(const QString &folder, const QString &url)
{
    QFile file(cacheFile(folder, url));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // An empty file counts as no copy, so the logo is asked for again.
    if (bytes.isEmpty())
        return std::nullopt;
    // Age runs from the last write and reading does not renew it: a copy written eight days ago is
    // expired even if it was shown yesterday.
    const QDateTime written = QFileInfo(file).lastModified();
    return CachedLogo{bytes, written.isValid() && written.secsTo(QDateTime::currentDateTime()) <
                                                     PosLogoImageCache::maxAgeSeconds};
}

// Oldest first, until the folder holds no more than the limit.
void pruneCache(const QString &folder)
{
    // QDir::Time alone lists the newest first; Reversed puts the oldest at the front, where
    // removal starts.
    QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.img")}, QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &file : files)
        total += file.size();
    for (const QFileInfo &file : files) {
        if (total <= PosLogoImageCache::maxCacheBytes)
            break;
        // Only a file really removed lowers the total, so when one cannot be deleted the loop
        // makes room with the next.
        if (QFile::remove(file.filePath()))
            total -= file.size();
    }
}

void writeCached(const QString &folder, const QString &url, const QByteArray &bytes)
{
    // An image above the whole limit is not stored, since pruning would push out the other logos
    // and then the image itself.
    if (bytes.size() > PosLogoImageCache::maxCacheBytes || !QDir().mkpath(folder))
        return;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a reader never meets
    // half an image. A failure here is silent, as the caller already holds the bytes.
    QSaveFile file(cacheFile(folder, url));
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        pruneCache(folder);
}

} // namespace

// Traced with height 52, maxWidth 200 and squareSize 52: ratio 0.5 gives 28.6 by 52, ratio 1 gives
// 52 by 52, ratio 3 gives 156 by 52 and ratio 5 gives 200 by 40.
QSizeF posNetworkLogoBox(std::optional<qreal> ratio, qreal maxWidth, qreal height, qreal squareSize)
{
    const qreal r = ratio && *ratio > 0 ? *ratio : 1.0;
    // The inner max keeps the clamp's bounds in order when maxWidth is smaller than height.
    const qreal side = std::clamp(squareSize, height, std::max(height, maxWidth));
    // A very narrow logo keeps a width of at least 0.55 of the height, though its own ratio would
    // give less.
    if (r < 0.85)
        return {std::clamp(r * side, 0.55 * height, side), side};
    if (r <= 1.35)
        return {side, side};
    // Width follows the ratio until it meets maxWidth, then the height shrinks instead, but not
    // below 0.7 of the given height: ratio 8 would need 25 and gets 36.4. The box is then taller
    // than the image's own shape.
    qreal width = height * r;
    qreal raw = height;
    if (width > maxWidth) {
        width = maxWidth;
        raw = maxWidth / r;
    }
    return {width, std::clamp(raw, 0.7 * height, height)};
}

bool posIsLogoUrl(const QString &url)
{
    // A relative path fails here for want of a scheme and host, so it has to be resolved against
    // the server first.
    const QUrl parsed(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

// --- Cache ------------------------------------------------------------------

PosLogoImageCache &PosLogoImageCache::instance()
{
    static PosLogoImageCache cache;
    return cache;
}

// The engine takes ownership of the provider; the check keeps a second call from replacing the one
// already in use.
void PosLogoImageCache::install(QQmlEngine &engine)
{
    if (!engine.imageProvider(providerId))
        engine.addImageProvider(providerId, new PosLogoImageProvider());
}

QString PosLogoImageCache::sourceFor(const QString &url)
{
    if (!posIsLogoUrl(url))
        return {};
    return QStringLiteral("image://poslogo/") + QString::fromLatin1(QUrl::toPercentEncoding(url.trimmed()));
}

QString PosLogoImageCache::cacheFolder() const
{
    if (!m_cacheFolder.isEmpty())
        return m_cacheFolder;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("logos"));
}

void PosLogoImageCache::setCacheFolderForTesting(const QString &folder)
{
    m_cacheFolder = folder;
    // The next fetch makes a new manager through manager().
    delete m_manager;
    m_manager = nullptr;
}

// Made on first use and without a parent. A network manager belongs to the thread that created it,
// so calls have to stay on one thread; the provider posts its requests to the main thread for
// this.
QNetworkAccessManager *PosLogoImageCache::manager()
{
    if (!m_manager)
        m_manager = newManager(nullptr);
    return m_manager;
}

// Tries a fresh disk copy, then the network, then an expired copy, and throws when none of them
// serves. The address is taken by value because the coroutine still needs it after the wait, when
// the caller's string may be gone.
QCoro::Task<QByteArray> PosLogoImageCache::fetch(QString url)
{
    url = url.trimmed();
    if (!posIsLogoUrl(url))
        throw PosStateError(QStringLiteral("A logo loads only over http or https."));
    const QString folder = cacheFolder();
    const std::optional<CachedLogo> cached = readCached(folder, url);
    if (cached && cached->fresh)
        co_return cached->bytes;
    // The coroutine owns the reply, so it is freed on every way out, including the throw.
    std::unique_ptr<QNetworkReply> reply(manager()->get(QNetworkRequest(QUrl(url))));
    co_await reply.get();
    // An expired copy still serves while the server cannot be reached.
    if (reply->error() != QNetworkReply::NoError) {
        if (cached)
            co_return cached->bytes;
        throw PosStateError(reply->errorString());
    }
    const QByteArray bytes = reply->readAll();
    writeCached(folder, url, bytes);
    co_return bytes;
}

// Turns every failure of fetch() into no size, so callers need no handler of their own.
QCoro::Task<std::optional<QSize>> PosLogoImageCache::pixelSize(QString url)
{
    QByteArray bytes;
    try {
        bytes = co_await fetch(url);
    } catch (...) {
        co_return std::nullopt;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // size() asks the format handler for the dimensions without decoding the pixels; a format that
    // does not report them ends as no size.
    const QSize size = reader.size();
    if (!size.isValid())
        co_return std::nullopt;
    co_return size;
}

// --- Provider ---------------------------------------------------------------

namespace {

class LogoResponse : public QQuickImageResponse
{
public:
    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override
    {
        return m_image.isNull() ? QStringLiteral("The logo could not be loaded.") : QString();
    }
    // The image must be stored before finished() is emitted, because Quick then asks for the error
    // text and the texture. A null image has to be reported too, or the view would stay in its
    // loading state.
    void finish(const QImage &image)
    {
        m_image = image;
        emit finished();
    }

private:
    QImage m_image;
};

QImage decodeLogo(QByteArray bytes, const QSize &requestedSize)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // Scaling is set before read(), so the decoder delivers the small image directly: a 400 by 100
    // logo asked for at 100 by 100 comes out as 100 by 25. Unless both requested sides are above
    // 0, the full size is decoded.
    if (full.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
        reader.setScaledSize(full.scaled(requestedSize, Qt::KeepAspectRatio));
    return reader.read();
}

QCoro::Task<void> loadLogo(QPointer<LogoResponse> response, QString url, QSize requestedSize)
{
    QImage image;
    try {
        const QByteArray bytes = co_await PosLogoImageCache::instance().fetch(url);
        image = decodeLogo(bytes, requestedSize);
    } catch (...) {
        // An empty image: the view shows its error state.
    }
    // The response may have been deleted during the wait.
    if (!response)
        co_return;
    // The response is the context object, so finish() runs on the thread it lives in. The pointer
    // is tested again inside, as time passes before the queued call is run.
    QMetaObject::invokeMethod(
        response.data(), [response, image]() {
            if (response)
                response->finish(image);
        },
        Qt::QueuedConnection);
}

} // namespace

// Returns an unfinished response at once; loadLogo() completes it later. Only a guarded pointer
// travels with the request, since the response may be deleted before the main thread gets to it.
QQuickImageResponse *PosLogoImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new LogoResponse;
    const QString url = QUrl::fromPercentEncoding(id.toLatin1());
    QPointer<LogoResponse> guard(response);
    // The network and the cache live on the main thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [guard, url, requestedSize]() {
            runPosTaskShowingErrors(loadLogo(guard, url, requestedSize));
        },
        Qt::QueuedConnection);
    return response;
}

// --- PosNetworkLogo ---------------------------------------------------------

PosNetworkLogoState::PosNetworkLogoState(QObject *parent) : QObject(parent) {}

// A findRatio() still waiting holds its own share of this flag, so it can learn that the object is
// gone without touching its members.
PosNetworkLogoState::~PosNetworkLogoState()
{
    *m_alive = false;
}

void PosNetworkLogoState::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    m_ratio.reset();
    // The number goes up before the new lookup starts: if one address got 1 and the next gets 2,
    // the late answer carrying 1 no longer matches and is dropped. With the ratio cleared, the box
    // is square meanwhile.
    const int generation = ++m_generation;
    emit changed();
    if (posIsLogoUrl(url))
        runPosTaskShowingErrors(findRatio(url, generation));
}

// The box is worked out anew on each read, so changed() is all that a new limit needs; the image
// is not fetched again. The same holds for height and squareSize.
void PosNetworkLogoState::setMaxWidth(qreal value)
{
    if (qFuzzyCompare(m_maxWidth, value))
        return;
    m_maxWidth = value;
    emit changed();
}

void PosNetworkLogoState::setHeight(qreal value)
{
    if (qFuzzyCompare(m_height, value))
        return;
    m_height = value;
    emit changed();
}

void PosNetworkLogoState::setSquareSize(qreal value)
{
    if (qFuzzyCompare(m_squareSize, value))
        return;
    m_squareSize = value;
    emit changed();
}

QCoro::Task<void> PosNetworkLogoState::findRatio(QString url, int generation)
{
    // Copied before the wait, while the object surely exists. Afterwards the flag must be tested
    // before m_generation, which is a member and may be gone.
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QSize> size = co_await PosLogoImageCache::instance().pixelSize(url);
    // Failures are the image's to show; a late answer for an older address is dropped.
    if (!*alive || generation != m_generation || !size || size->height() <= 0)
        co_return;
    const qreal ratio = qreal(size->width()) / size->height();
    if (m_ratio == ratio)
        co_return;
    m_ratio = ratio;
    emit changed();
}

// --- Branding ---------------------------------------------------------------

void PosBrandingLook::setBranding(const QVariant &branding)
{
    if (m_brandingValue == branding)
        return;
    m_brandingValue = branding;
    const QVariantMap map = branding.toMap();
    // Null, an empty map or a value that is no map all give the default branding.
    m_branding = map.isEmpty() ? PosPlatformBranding() : PosPlatformBranding::fromJson(QJsonObject::fromVariantMap(map));
    emit changed();
}

void PosBrandingLook::setServerUrl(const QString &url)
{
    if (m_serverUrl == url)
        return;
    m_serverUrl = url;
    emit changed();
}

QString PosBrandingLook::platformName() const
{
    const QString name = m_branding.name.trimmed();
    return name.isEmpty() ? PosPlatformBranding::defaultName() : name;
}

// A blank server address is passed on as none. What comes back counts only as a full http or https
// address; otherwise the result is empty.
QString PosBrandingLook::adminLogoUrlOf(const PosPlatformBranding &branding, const QString &serverUrl)
{
    const std::optional<QString> url = resolveMediaUrl(
        branding.adminLogoUrl, serverUrl.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(serverUrl));
    return url && posIsLogoUrl(*url) ? *url : QString();
}

QString PosBrandingLook::adminLogoUrl() const
{
    return adminLogoUrlOf(m_branding, m_serverUrl);
}

// A missing text and one of only spaces are treated alike: both give the translated default.
QString PosBrandingLook::poweredByTextOf(const PosPlatformBranding &branding)
{
    const QString text = branding.poweredByText.value_or(QString()).trimmed();
    return text.isEmpty() ? PosTranslationStore::text(QStringLiteral("poweredBy"), QStringLiteral("Powered by")) : text;
}

QString PosBrandingLook::poweredByText() const
{
    return poweredByTextOf(m_branding);
}

QString PosBrandingLook::poweredByLogoUrl() const
{
    const std::optional<QString> url = resolveMediaUrl(
        m_branding.poweredByLogoUrl, m_serverUrl.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(m_serverUrl));
    return url && posIsLogoUrl(*url) ? *url : QString();
}

QObject *PosBrandingSource::controller() const
{
    return m_controller;
}

void PosBrandingSource::setController(QObject *controller)
{
    if (m_controller == controller)
        return;
    // The old controller must be let go first, or its changes would go on being announced here.
    disconnect(m_connection);
    m_controller = controller;
    // An object of another type is kept but not followed, and branding() then returns nothing.
    if (auto *pos = qobject_cast<PosController *>(controller))
        m_connection = connect(pos, &PosController::changed, this, &PosBrandingSource::changed);
    emit changed();
}

QVariant PosBrandingSource::branding() const
{
    auto *pos = qobject_cast<PosController *>(m_controller.data());
    if (!pos || !pos->bootstrap())
        return {};
    // Handed over as a plain map, the form that PosBrandingLook::setBranding() reads back with
    // fromJson().
    return pos->bootstrap()->platform.toJson().toVariantMap();
}
