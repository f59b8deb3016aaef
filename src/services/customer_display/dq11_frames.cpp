/*
 * Draws the customer display's screens as 320 x 480 images and packs an image into the raw bytes
 * the display takes. A screen method gathers its logos first, then paints from top to bottom on a
 * fresh canvas using the small helpers in the unnamed namespace. The ready and expired screens are
 * coroutines because they may wait for the restaurant's logo from the network; the payment,
 * success and cancelled screens use the company logo alone and return at once. Both kinds of logo
 * are cached in the object, failures included, so repeated screens do not read or fetch them
 * again. An image still has to go through toRgb565 before it can be written as a frame.
 */
#include "services/customer_display/dq11_frames.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>

#include <QCoroNetworkReply>
#include <QCoroSignal>

#include <qrencode.h>

#include <cmath>
#include <memory>

#include "config/platform_config.h"
#include "services/customer_display/display_canvas.h"
#include "services/pos_time_limit.h"
#include "utils/pos_errors.h"

namespace {

using display_canvas::drawCentredText;
using display_canvas::font;

// Judge these colours after toRgb565, which keeps 5, 6 and 5 bits of red, green and blue. This
// background becomes 31, 63, 31, which is 0xFFFF, so on the display it is the same pure white as
// the logo cards; expiredBackground becomes 0xFFDF.
const QColor pageBackground(255, 252, 250);
const QColor expiredBackground(248, 250, 252);
const QColor ink(24, 34, 50);
const QColor muted(71, 85, 105);
const QColor accent(255, 82, 12);
const QColor brandOrange(255, 91, 24);
const QColor footerTop(255, 221, 198);
const QColor footerMiddle(255, 128, 29);
const QColor footerBottom(255, 82, 12);
const QColor successGreen(22, 163, 74);
const QColor red(220, 38, 38);
const QColor navy(15, 23, 42);
const QColor headerName(203, 213, 225);
const QColor ringColour(255, 213, 190);
const QColor qrFrame(226, 232, 240);

// Both corners are painted: QRect built from two points includes the second one. From x0 = 96 to
// x1 = 148 is therefore 53 pixels, and callers with a size pass x + size - 1.
void fillInclusive(QPainter &painter, int x0, int y0, int x1, int y1, const QColor &colour)
{
    painter.fillRect(QRect(QPoint(x0, y0), QPoint(x1, y1)), colour);
}

// Two bars, 2 pixels high, with a 7 x 7 square between them, mirrored around x = 160 (96 + 224 and
// 148 + 172 both make 320). The square reaches from y - 2 to y + 4, so leave room above y as well
// as below it.
void drawDivider(QPainter &painter, int y)
{
    fillInclusive(painter, 96, y, 148, y + 1, brandOrange);
    fillInclusive(painter, 172, y, 224, y + 1, brandOrange);
    fillInclusive(painter, 157, y - 2, 163, y + 4, brandOrange);
}

// Draws three wavy bands, with y as the zero line for their upper edges. Every band is closed
// along the bottom of the screen, so the bands overlap and their order matters: a later one covers
// the lower part of the one before. Painted in reverse, the lightest band would hide the others.
void drawFooter(QPainter &painter, int y)
{
    const struct
    {
        QColor colour;
        QList<QPoint> edge;
    } bands[] = {
        {footerTop, {{0, y}, {64, y + 20}, {142, y + 8}, {222, y + 24}, {319, y + 5}}},
        {footerMiddle, {{0, y + 22}, {74, y + 34}, {158, y + 19}, {244, y + 33}, {319, y + 17}}},
        {footerBottom, {{0, y + 42}, {86, y + 35}, {178, y + 44}, {258, y + 34}, {319, y + 40}}},
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    for (const auto &band : bands) {
        QPolygon polygon(band.edge);
        polygon << QPoint(319, 479) << QPoint(0, 479);
        painter.setBrush(band.colour);
        painter.drawPolygon(polygon);
    }
    painter.restore();
}

// Draws a white square with the logo centred inside a 4-pixel margin, keeping its proportions. For
// size 56 the inner area is 48; a 200 x 100 logo becomes 48 x 24 and is placed 12 pixels down.
void drawLogoCard(QPainter &painter, const QImage &logo, int size, int x, int y)
{
    fillInclusive(painter, x, y, x + size - 1, y + size - 1, Qt::white);
    const int inner = size - 8;
    const QImage scaled = logo.scaled(inner, inner, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage card(inner, inner, QImage::Format_ARGB32_Premultiplied);
    // The unused part of the card stays transparent, so the white square shows through it and
    // through transparent parts of the logo.
    card.fill(Qt::transparent);
    {
        // The scope ends this painter before the card is itself drawn as an image.
        QPainter cardPainter(&card);
        cardPainter.drawImage((inner - scaled.width()) / 2, (inner - scaled.height()) / 2, scaled);
    }
    painter.drawImage(x + 4, y + 4, card);
}

// Names of up to 18 characters get the large font, and 19 to 24 the small one so that they fit the
// width. Longer names were already cut to 24 by displayText. A name with no printable ASCII comes
// back empty and is replaced by the general word.
void drawNameLine(QPainter &painter, const std::optional<QString> &name, int y)
{
    const QString text = Dq11Frames::displayText(name, 24);
    if (text.isEmpty())
        drawCentredText(painter, QStringLiteral("Restaurant"), y, font(24), ink);
    else
        drawCentredText(painter, text, y, font(text.size() < 19 ? 24 : 14), ink);
}

// Without an order number nothing is drawn, and the lines below keep their places because callers
// pass fixed positions.
void drawOrderLine(QPainter &painter, const std::optional<QString> &orderNumber, int max, int y)
{
    const QString order = Dq11Frames::displayText(orderNumber, max);
    if (!order.isEmpty())
        drawCentredText(painter, QStringLiteral("ORDER  ") + order, y, font(14), ink);
}

using QrSymbol = std::unique_ptr<QRcode, void (*)(QRcode *)>;

// A payload no QR version holds throws: a blank box must not pass for a code.
QrSymbol encodeQr(const QString &payload)
{
    const QByteArray data = payload.toUtf8();
    // Version 0 lets the library choose the smallest symbol that holds the bytes at error
    // correction level M. The length is passed explicitly, so the data is encoded as bytes. The
    // pointer owns the symbol and releases it with QRcode_free, also when a later drawing step
    // throws.
    QrSymbol code(
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0, QR_ECLEVEL_M),
        QRcode_free);
    if (!code)
        throw PosArgumentError(QStringLiteral("The payment QR could not be encoded."));
    return code;
}

// Answers the bottom edge of the block.
int drawQr(QPainter &painter, const QrSymbol &code)
{
    const int n = code->width;
    const int m = std::max(1, 238 / (n + 8));
    const int side = (n + 8) * m;
    const int left = (320 - side) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ringColour, 1));
    const QPoint centre(160, 120 + side / 2);
    // The rings go down before the box, which then covers their inner parts and leaves arcs
    // showing beyond its sides.
    for (int extra : {7, 11, 15, 19})
        painter.drawEllipse(centre, side / 2 + extra, side / 2 + extra);
    painter.restore();
    fillInclusive(painter, left - 4, 117, left + side + 4, side + 124, qrFrame);
    fillInclusive(painter, left, 120, left + side - 1, side + 119, Qt::white);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // The lowest bit of a module's byte says dark or light; the library uses the other
            // bits for the kind of module, so testing the whole byte would be wrong.
            if (code->data[r * n + c] & 1)
                painter.fillRect(left + (c + 4) * m, 120 + (r + 4) * m, m, m, navy);
        }
    }
    return 120 + side;
}

// wordTop is separate from y because the word is much lower than the card and needs its own
// position in the same space.
void drawLogoOrWord(QPainter &painter, const std::optional<QImage> &logo, int size, int x, int y, int wordTop)
{
    if (logo)
        drawLogoCard(painter, *logo, size, x, y);
    else
        drawCentredText(painter, QStringLiteral("KOVRA"), wordTop, font(24), brandOrange);
}

// Fixed English names, so the paid time does not change with the system's language; paidAtText
// indexes them with the month minus one.
const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

} // namespace

Dq11Frames::Dq11Frames(QObject *parent)
    : QObject(parent)
{
}

Dq11Frames::~Dq11Frames() = default;

// The object is created on first use and never deleted, so it is not torn down among the static
// objects at exit, when the application object may already be gone.
Dq11Frames &Dq11Frames::instance()
{
    static Dq11Frames *frames = new Dq11Frames();
    return *frames;
}

// --- Texts --------------------------------------------------------------------------

QString Dq11Frames::displayText(const std::optional<QString> &text, int max)
{
    // Everything outside printable ASCII becomes a blank before blanks are collapsed, so a dropped
    // letter leaves no double gap: "Café  Roma" ends as "Caf Roma". A name wholly in another
    // script ends up empty, and callers must handle that.
    QString cleaned = text.value_or(QString());
    for (QChar &ch : cleaned) {
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E)
            ch = u' ';
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    cleaned = cleaned.replace(blanks, QStringLiteral(" ")).trimmed();
    // The dots count towards the limit: with max 24, a 30-character name keeps 21 characters and
    // gets three dots.
    if (cleaned.size() > max)
        cleaned = cleaned.left(std::max(0, max - 3)) + QStringLiteral("...");
    return cleaned;
}

// Negative values show as 00:00, and 125 gives 02:05. Minutes are not turned into hours, and two
// digits is a minimum, so 6000 seconds gives 100:00.
QString Dq11Frames::durationText(qint64 seconds)
{
    const qint64 s = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Rounds up, so the countdown reaches zero only when the time has really come: 59,001 ms shows 60,
// 1 ms shows 1, and a moment already past shows 0.
qint64 Dq11Frames::remainingSeconds(const QDateTime &until, const QDateTime &now)
{
    const qint64 ms = now.msecsTo(until);
    return ms > 0 ? (ms + 999) / 1000 : 0;
}

QString Dq11Frames::paidAtText(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const int hour = local.time().hour();
    // Hours 0 and 12 both read as 12, with AM or PM telling them apart: 00:05 gives 12:05 AM and
    // 13:05 gives 1:05 PM.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1 %2 %3 %4:%5 %6")
        .arg(local.date().day())
        .arg(QString::fromLatin1(months[local.date().month() - 1]))
        .arg(local.date().year())
        .arg(hour12)
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// QString::number ignores the system's locale, so the decimal sign is a point and thousands are
// not grouped: 1234.5 gives "INR 1234.50".
QString Dq11Frames::amountText(double amount)
{
    return QStringLiteral("INR ") + QString::number(amount, 'f', 2);
}

// --- Conversion ------------------------------------------------------------------------

QByteArray Dq11Frames::toRgb565(const QImage &image)
{
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    QByteArray frame(frameLength, '\0');
    auto *out = reinterpret_cast<unsigned char *>(frame.data());
    const int w = std::min(rgb.width(), 320);
    // The bottom row goes out first, while pixels within a row run left to right. Turning this
    // loop around would send the picture upside down relative to the present order.
    for (int y = 479; y >= 0; --y) {
        // Rows are fetched one at a time because QImage pads each to a multiple of four bytes, so
        // pixels cannot be read as one unbroken run for every width.
        const uchar *line = y < rgb.height() ? rgb.constScanLine(y) : nullptr;
        for (int x = 0; x < 320; ++x) {
            quint16 value = 0;
            if (line && x < w) {
                const uchar *p = line + 3 * x;
                value = quint16(((p[0] & 0xF8) << 8) | ((p[1] & 0xFC) << 3) | (p[2] >> 3));
            }
            *out++ = uchar(value >> 8);
            *out++ = uchar(value & 0xFF);
        }
    }
    return frame;
}

// --- Logos --------------------------------------------------------------------------

std::optional<QImage> Dq11Frames::decodeLogo(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, so a photo taken sideways is drawn upright.
    reader.setAutoTransform(true);
    // 4096 x 4096 at four bytes a pixel; a small reply cannot ask for more.
    reader.setAllocationLimit(64);
    // The size comes from the header, so an oversized picture is refused before its pixels are
    // decoded. A format that cannot tell its size in advance is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > logoPixelLimit || size.height() > logoPixelLimit)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

// The order is the preference: companyLogo takes the first one that decodes. Files beside the
// executable come before paths relative to the working directory, and the built-in resource is
// last.
QStringList Dq11Frames::companyLogoCandidates() const
{
    if (m_companyCandidates)
        return *m_companyCandidates;
    const QString appDir = QCoreApplication::applicationDirPath();
    return {
        appDir + QStringLiteral("/data/assets/web/favicon.png"),
        QStringLiteral("web/favicon.png"),
        appDir + QStringLiteral("/data/assets/assets/images/mainlogo.png"),
        QStringLiteral("assets/images/mainlogo.png"),
        // The mark the application carries in its resources.
        QStringLiteral(":/assets/images/app_logo.svg"),
    };
}

std::optional<QImage> Dq11Frames::companyLogo()
{
    if (m_companyLogoLoaded)
        return m_companyLogo;
    // Set before the search, so finding nothing is remembered as well and later screens do not
    // search the disk again.
    m_companyLogoLoaded = true;
    for (const QString &candidate : companyLogoCandidates()) {
        QFile file(candidate);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            continue;
        QImageReader reader(&file);
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > logoPixelLimit || size.height() > logoPixelLimit))
            continue;
        // Large pictures are reduced while decoding, for example 2048 x 1024 to 512 x 256. An SVG
        // within that limit, or a file of unknown size, is rendered at 256 x 256, so a small
        // nominal size does not give a coarse logo.
        if (size.isValid() && std::max(size.width(), size.height()) > 512)
            reader.setScaledSize(size.scaled(512, 512, Qt::KeepAspectRatio));
        else if (!size.isValid() || candidate.endsWith(QLatin1String(".svg")))
            reader.setScaledSize(QSize(256, 256));
        QImage image;
        if (reader.read(&image) && !image.isNull()) {
            m_companyLogo = image;
            break;
        }
    }
    return m_companyLogo;
}

void Dq11Frames::setCompanyLogoCandidatesForTesting(QStringList candidates)
{
    m_companyCandidates = std::move(candidates);
    // Without clearing the cached answer, the new candidates would not be looked at once a logo
    // had been searched for.
    m_companyLogoLoaded = false;
    m_companyLogo.reset();
}

// The logo cache is keyed by the address as given, not by the resolved URL. An address already
// loaded keeps its picture after this call, so set the server before the first load.
void Dq11Frames::setServerUrlForTesting(QString serverUrl)
{
    m_serverUrl = std::move(serverUrl);
}

// The first caller for an address does the fetch, and callers arriving meanwhile wait for that
// same result. A failure is stored like a picture, so the address is not tried again while its
// entry exists.
QCoro::Task<std::optional<QImage>> Dq11Frames::loadRestaurantLogo(QString address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    std::shared_ptr<LogoLoad> load = m_restaurantLogoCache.value(trimmed);
    if (!load) {
        load = std::make_shared<LogoLoad>();
        load->done = std::make_shared<PosTimeLimitSignal>();
        // The entry must be in the cache before the first co_await; otherwise a second screen
        // asking during the fetch would start another one.
        m_restaurantLogoCache.insert(trimmed, load);
        QUrl url(trimmed);
        if (url.isValid() && url.scheme().isEmpty()) {
            const QString base = m_serverUrl.value_or(PlatformConfig::platformUrl());
            // The closing slash decides how a relative address resolves. With a base path of /app,
            // "uploads/a.png" gives /app/uploads/a.png; without the slash the last segment is
            // replaced and it gives /uploads/a.png.
            url = QUrl(base.endsWith(u'/') ? base : base + u'/').resolved(url);
        }
        std::optional<QImage> image;
        // Other schemes, such as file or data, are not loaded and leave the result empty.
        if (url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https"))
            image = co_await fetchLogo(url);
        // The picture is stored before settling, because a waiter reads it as soon as it resumes.
        load->image = image;
        load->done->settle();
        co_return image;
    }
    // A load that is already settled will not signal again, so waiting on it here would never end.
    if (!load->done->settled)
        co_await qCoro(load->done.get(), &PosTimeLimitSignal::finished);
    // A copy: returning the member would move the cached picture out.
    std::optional<QImage> cached = load->image;
    co_return cached;
}

QCoro::Task<std::optional<QImage>> Dq11Frames::fetchLogo(QUrl url)
{
    ++m_logoFetches;
    QNetworkRequest request(url);
    // No new piece for this long (connection and headers included) ends the load.
    request.setTransferTimeout(int(m_logoIdleLimit.count()));
    QPointer<QNetworkReply> reply = m_network.get(request);
    // Every way out of the coroutine passes through this owner, so an early refusal also stops the
    // transfer. Deletion is deferred because the reply may still be in the middle of its own
    // signal handling.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply.data(), [](QNetworkReply *r) {
        r->abort();
        r->deleteLater();
    });
    QByteArray body;
    bool acceptedHeaders = false;
    // The loop wakes on a time limit as well as on new data, so it notices a reply that finished
    // without sending more. The reply can disappear while the coroutine is suspended, which is why
    // the guarded pointer is checked after each wait.
    while (reply && !reply->isFinished()) {
        co_await posSignalOrTimeout(reply.data(), &QNetworkReply::readyRead, std::chrono::milliseconds(100));
        if (!reply)
            co_return std::nullopt;
        // The status is present only once the headers have arrived. A wrong status or a declared
        // length over the limit ends the load before the body is collected; a missing length is
        // accepted, and the running count below enforces the limit instead.
        if (!acceptedHeaders && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (status != 200 || (length.isValid() && length.toLongLong() > logoByteLimit))
                co_return std::nullopt;
            acceptedHeaders = true;
        }
        body += reply->readAll();
        if (body.size() > logoByteLimit)
            co_return std::nullopt;
    }
    if (!reply || reply->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    // Checked again for a reply that finished before the loop had seen its headers.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    // Picks up bytes that arrived between the last read and the finish, or the whole body if the
    // loop never ran, so the limit must be tested once more.
    body += reply->readAll();
    if (body.size() > logoByteLimit)
        co_return std::nullopt;
    co_return decodeLogo(body);
}

// --- Screens --------------------------------------------------------------------------

QCoro::Task<QImage> Dq11Frames::readyImage(std::optional<QString> logoUrl, std::optional<QString> name)
{
    const std::optional<QImage> company = companyLogo();
    const QString address = logoUrl.value_or(QString());
    // The wait comes before the canvas and painter exist, so no painter stays open while the
    // coroutine is suspended.
    const std::optional<QImage> restaurant = co_await loadRestaurantLogo(address);
    QImage image = display_canvas::canvas(pageBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawLogoOrWord(painter, company, 56, 132, 7, 22);
    drawNameLine(painter, name, 73);
    drawDivider(painter, 104);
    drawCentredText(painter, QStringLiteral("READY TO PAY"), 116, font(24), accent);
    // The restaurant's logo has priority in the large card and the company's stands in for it;
    // with neither, the space stays blank. The card is centred: 97 + 126 / 2 = 160.
    if (restaurant)
        drawLogoCard(painter, *restaurant, 126, 97, 161);
    else if (company)
        drawLogoCard(painter, *company, 126, 97, 161);
    drawCentredText(painter, QStringLiteral("Your payment QR will"), 310, font(14), ink);
    drawCentredText(painter, QStringLiteral("appear here automatically"), 334, font(14), ink);
    drawCentredText(painter, QStringLiteral("Fast  |  Simple  |  Secure"), 379, font(14), accent);
    drawFooter(painter, 407);
    drawCentredText(painter, QStringLiteral("KOVRA POS"), 454, font(14), Qt::white);
    // The painter has to let go of the image before it is returned, since the painter would
    // otherwise be destroyed only after the image had been handed over.
    painter.end();
    co_return image;
}

QImage Dq11Frames::paymentImage(std::optional<QDateTime> expiry, QDateTime now, std::optional<QString> orderNumber,
                                QString qrPayload, std::optional<QString> name, double amount)
{
    // Encoding comes first, so a payload that does not fit throws before any drawing is done.
    const QrSymbol code = encodeQr(qrPayload);
    const std::optional<QImage> company = companyLogo();
    QImage image = display_canvas::canvas(pageBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawLogoOrWord(painter, company, 48, 136, 4, 15);
    drawNameLine(painter, name, 54);
    drawDivider(painter, 78);
    drawCentredText(painter, QStringLiteral("SCAN TO PAY"), 85, font(24), accent);
    drawDivider(painter, 111);
    // The texts below hang from the code's bottom edge, as its size varies with the payload. With
    // a bottom of 345, the amount is at 351, the order at 382 and the countdown at 404.
    const int bottom = drawQr(painter, code);
    drawCentredText(painter, amountText(amount), bottom + 6, font(24), accent);
    drawOrderLine(painter, orderNumber, 34, bottom + 37);
    // Without an expiry the countdown is left out. The current time comes from the caller, so the
    // text follows the caller's clock and not the system's.
    if (expiry) {
        drawCentredText(painter, QStringLiteral("EXPIRES IN ") + durationText(remainingSeconds(*expiry, now)),
                        bottom + 59, font(14), accent);
    }
    drawDivider(painter, 425);
    drawFooter(painter, 434);
    drawCentredText(painter, QStringLiteral("KOVRA POS"), 455, font(14), Qt::white);
    painter.end();
    return image;
}

QCoro::Task<QImage> Dq11Frames::expiredImage(int secondsLeft, std::optional<QString> logoUrl,
                                             std::optional<QString> name)
{
    const std::optional<QImage> company = companyLogo();
    const QString address = logoUrl.value_or(QString());
    const std::optional<QImage> restaurant = co_await loadRestaurantLogo(address);
    QImage image = display_canvas::canvas(expiredBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    fillInclusive(painter, 0, 0, 319, 78, navy);
    if (company)
        drawLogoCard(painter, *company, 56, 9, 9);
    if (restaurant)
        drawLogoCard(painter, *restaurant, 56, 255, 9);
    drawCentredText(painter, QStringLiteral("KOVRA POS"), 16, font(14), Qt::white);
    const QString cleaned = displayText(name, 22);
    // Unlike drawNameLine, an empty name leaves this header line blank.
    if (!cleaned.isEmpty())
        drawCentredText(painter, cleaned, 43, font(14), headerName);
    drawCentredText(painter, QStringLiteral("QR EXPIRED"), 112, font(24), red);
    if (company)
        drawLogoCard(painter, *company, 120, 100, 166);
    drawCentredText(painter, QStringLiteral("Need a fresh payment QR?"), 316, font(14), ink);
    drawCentredText(painter, QStringLiteral("Please ask the cashier"), 347, font(14), muted);
    drawCentredText(painter, QStringLiteral("HOME IN ") + durationText(secondsLeft), 375, font(24), red);
    drawCentredText(painter, QStringLiteral("Fast  |  Simple  |  Secure"), 418, font(14), brandOrange);
    drawCentredText(painter, QStringLiteral("Powered by KOVRA POS"), 452, font(14), muted);
    painter.end();
    co_return image;
}

QImage Dq11Frames::successImage(std::optional<QString> orderNumber, QDateTime paidAt, std::optional<QString> name,
                                double amount)
{
    const std::optional<QImage> company = companyLogo();
    QImage image = display_canvas::canvas(pageBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (company)
        drawLogoCard(painter, *company, 48, 136, 4);
    drawNameLine(painter, name, 54);
    drawDivider(painter, 78);
    drawCentredText(painter, QStringLiteral("PAYMENT SUCCESSFUL"), 88, font(24), accent);
    painter.setPen(successGreen);
    // Fills a disc of radius 45 around (160, 172), one row at a time; 2025 is 45 squared. Row 0
    // reaches 45 pixels to each side, row 27 reaches 36, and rows -45 and 45 are a single pixel.
    for (int i = -45; i <= 45; ++i) {
        const int h = int(std::floor(std::sqrt(double(2025 - i * i))));
        painter.drawLine(160 - h, 172 + i, 160 + h, 172 + i);
    }
    // Saving and restoring keeps the thick round pen and the smoothing of the tick away from the
    // texts that follow.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygon({QPoint(137, 172), QPoint(153, 189), QPoint(187, 153)}));
    painter.restore();
    drawCentredText(painter, QStringLiteral("Payment received successfully"), 229, font(14), ink);
    drawCentredText(painter, amountText(amount), 260, font(24), accent);
    drawOrderLine(painter, orderNumber, 30, 304);
    drawCentredText(painter, QStringLiteral("PAID  ") + paidAtText(paidAt), 330, font(14), muted);
    drawDivider(painter, 394);
    drawFooter(painter, 407);
    drawCentredText(painter, QStringLiteral("KOVRA POS"), 454, font(14), Qt::white);
    painter.end();
    return image;
}

QImage Dq11Frames::cancelledImage(std::optional<QString> orderNumber, std::optional<QString> name)
{
    const std::optional<QImage> company = companyLogo();
    QImage image = display_canvas::canvas(pageBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (company)
        drawLogoCard(painter, *company, 56, 132, 18);
    drawNameLine(painter, name, 88);
    drawDivider(painter, 122);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(red, 1));
    painter.drawEllipse(QPointF(160, 202), 48, 48);
    painter.setPen(QPen(red, 7, Qt::SolidLine, Qt::RoundCap));
    // The arms end 28 pixels from the centre in x and y, about 40 along the diagonal. With half
    // the 7-pixel pen added that is about 43, so the cross stays inside the ring of radius 48.
    painter.drawLine(132, 174, 188, 230);
    painter.drawLine(188, 174, 132, 230);
    painter.restore();
    drawCentredText(painter, QStringLiteral("PAYMENT CANCELLED"), 273, font(24), red);
    drawOrderLine(painter, orderNumber, 30, 316);
    drawCentredText(painter, QStringLiteral("Returning to ready screen..."), 357, font(14), muted);
    drawFooter(painter, 407);
    drawCentredText(painter, QStringLiteral("KOVRA POS"), 454, font(14), Qt::white);
    painter.end();
    return image;
}
