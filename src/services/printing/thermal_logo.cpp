/*
 * Turns an image from the web into the dot rows of a raster print command. A request looks first
 * in the finished rasters, then in the table of paused addresses, and only then goes to the
 * network; the decoded picture is scaled, aligned and packed in a separate step that needs no
 * network. Both tables live as long as the process and have no lock, so calls have to stay on one
 * thread.
 */
#include "services/printing/thermal_logo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QCoroNetworkReply>

#include <cmath>
#include <memory>

namespace {

// Decoding a logo never needs more; larger images are refused by Qt.
constexpr int imageAllocationLimitMb = 64;

QHash<QString, QByteArray> &rasterCache()
{
    static QHash<QString, QByteArray> cache;
    return cache;
}

// Holds nowMs() readings, not wall time. An expired entry stays until a success removes it or
// another failure overwrites it.
QHash<QString, qint64> &unavailableUntil()
{
    static QHash<QString, qint64> table;
    return table;
}

std::function<qint64()> &clockOverride()
{
    static std::function<qint64()> clock;
    return clock;
}

qint64 nowMs()
{
    if (clockOverride())
        return clockOverride()();
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

QNetworkAccessManager *network()
{
    // The application object owns the manager; QPointer turns null when it is destroyed, so a
    // later call builds a new one instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

void markUnavailable(const QString &url)
{
    unavailableUntil().insert(url, nowMs() + qint64(ThermalLogo::failurePause.count()));
}

// The awaiting coroutine can resume inside the reply's own finished signal, where a plain delete
// would destroy an object still in use; deleteLater waits for the event loop.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

void ThermalLogo::setClockForTesting(std::function<qint64()> clock)
{
    clockOverride() = std::move(clock);
}

// Deadlines come from the clock in force when they were stored, so they mean nothing after a
// switch to another one.
void ThermalLogo::clearForTesting()
{
    rasterCache().clear();
    unavailableUntil().clear();
}

std::optional<QByteArray> ThermalLogo::rasterFromImage(const QImage &decoded, int maxWidthDots, int paperWidthDots,
                                                       const QString &align)
{
    if (decoded.isNull() || maxWidthDots < 16)
        return std::nullopt;
    QImage image = decoded.convertToFormat(QImage::Format_ARGB32);
    if (image.width() > maxWidthDots) {
        // An 800 x 400 image limited to 384 dots becomes 384 x 192. The lower bound keeps one row
        // of a very flat image: 4000 x 2 would round to 0.
        const int height = std::clamp(int(std::lround(double(maxWidthDots) / image.width() * image.height())), 1,
                                      maxHeightDots);
        image = image.scaled(maxWidthDots, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The raster's height is two bytes and a slip has no use for more.
    if (image.height() > maxHeightDots) {
        const int width = std::max(1, int(std::lround(double(maxHeightDots) / image.height() * image.width())));
        image = image.scaled(width, maxHeightDots, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.isNull())
        return std::nullopt;

    // Transparent parts print white whatever the alignment.
    const bool padded = align != u"left" && image.width() < paperWidthDots;
    const int canvasWidth = padded ? paperWidthDots : image.width();
    int x = 0;
    if (padded) {
        // Any value but left and right centres: 384 dots on 576 start at 96, or at 192 when
        // right-aligned.
        x = align == u"right" ? paperWidthDots - image.width()
                              : int(std::lround((paperWidthDots - image.width()) / 2.0));
        x = std::clamp(x, 0, paperWidthDots);
    }
    QImage canvas(canvasWidth, image.height(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.drawImage(x, 0, image);
    }

    // Rounded up to whole bytes: 100 dots take 13, and the 4 spare bits stay 0, which prints
    // white.
    const int rowBytes = (canvas.width() + 7) / 8;
    const int height = canvas.height();
    QByteArray out;
    out.reserve(8 + rowBytes * height);
    out.append(char(29)).append('v').append('0').append(char(0));
    out.append(char(rowBytes & 0xFF)).append(char((rowBytes >> 8) & 0xFF));
    out.append(char(height & 0xFF)).append(char((height >> 8) & 0xFF));
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int byte = 0; byte < rowBytes; ++byte) {
            int bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int px = byte * 8 + bit;
                if (px >= canvas.width())
                    break;
                const QRgb rgb = line[px];
                const double luminance = 0.299 * qRed(rgb) + 0.587 * qGreen(rgb) + 0.114 * qBlue(rgb);
                // Set bits print black, leftmost dot in the highest bit. Pure red (about 76)
                // prints, pure yellow (about 226) does not.
                if (luminance < 160)
                    bits |= 0x80 >> bit;
            }
            out.append(char(bits));
        }
    }
    return out;
}

// The strings are taken by value because the coroutine may outlive the caller's arguments while it
// waits for the network.
QCoro::Task<std::optional<QByteArray>> ThermalLogo::rasterBytes(int maxWidthDots, int paperWidthDots, QString url,
                                                                QString align)
{
    try {
        if (url.trimmed().isEmpty() || maxWidthDots < 16)
            co_return std::nullopt;
        const QString key = QStringLiteral("%1|%2|%3|%4").arg(url).arg(maxWidthDots).arg(align).arg(paperWidthDots);
        if (const auto cached = rasterCache().constFind(key); cached != rasterCache().constEnd())
            co_return *cached;
        if (const auto until = unavailableUntil().constFind(url);
            until != unavailableUntil().constEnd() && nowMs() < *until)
            co_return std::nullopt;

        const QUrl address(url.trimmed());
        // Only web addresses: a logo is never read from this device's files.
        if (address.scheme() != u"http" && address.scheme() != u"https") {
            markUnavailable(url);
            co_return std::nullopt;
        }
        QNetworkRequest request(address);
        std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network()->get(request));
        // Aborting finishes the reply with an error, so the await below resumes and takes the
        // failure branch. With the reply as context, the timer does nothing once the reply is
        // gone.
        QTimer::singleShot(fetchLimit, Qt::PreciseTimer, reply.get(), &QNetworkReply::abort);
        co_await reply.get();

        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply without an HTTP status yields 0 and counts as a failure, as does a success code
        // such as 204.
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            markUnavailable(url);
            co_return std::nullopt;
        }
        QByteArray body = reply->readAll();
        QBuffer buffer(&body);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(imageAllocationLimitMb);
        const QImage image = reader.read();
        if (image.isNull())
            co_return std::nullopt; // undecodable: not marked
        const std::optional<QByteArray> raster = rasterFromImage(image, maxWidthDots, paperWidthDots, align);
        if (!raster) {
            markUnavailable(url);
            co_return std::nullopt;
        }
        rasterCache().insert(key, *raster);
        unavailableUntil().remove(url);
        co_return raster;
    } catch (const std::exception &error) {
        qWarning() << "[PRINT] logo failed:" << error.what();
        markUnavailable(url);
        co_return std::nullopt;
    }
}
