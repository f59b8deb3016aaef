/*
 * Draws the demo's brand logos in memory and supplies the JSON and paths that point to them. The
 * last segment of each path is a name in the logos table, which brandLogo() looks up to draw the
 * picture anew for every request. A name changed in one place only ends in a 404.
 */
#include "demo_branding.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace demo {

namespace {

struct Logo
{
    const char *name;
    int width;
    int height;
    const char *colour;
    const char *word;
};

const Logo logos[] = {
    {"admin.png", 360, 120, "#0F766E", "KOVRA"},
    {"powered.png", 240, 80, "#334155", "KOVRA"}, // a wordmark, as platforms ship it
    {"restaurant.png", 132, 110, "#B45309", "SR"},
};

QByteArray draw(const Logo &logo)
{
    QImage image(logo.width, logo.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without this the area outside the rounded
    // corners would be garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(QLatin1String(logo.colour)));
    // Scaled to the shorter side: 360 x 120 gives a radius of 24, 132 x 110 gives 22.
    const qreal radius = std::min(logo.width, logo.height) * 0.2;
    p.drawRoundedRect(QRectF(0, 0, logo.width, logo.height), radius, radius);
    p.setPen(Qt::white);
    QFont font;
    font.setBold(true);
    // The width limit matters for nearly square logos: 132 x 110 takes 39 (from 39.6) rather than
    // 49, while 360 x 120 takes 54 from its height.
    font.setPixelSize(int(std::min(logo.height * 0.45, logo.width * 0.3)));
    p.setFont(font);
    p.drawText(QRectF(0, 0, logo.width, logo.height), Qt::AlignCenter, QString::fromLatin1(logo.word));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QJsonObject platformBranding()
{
    return {
        {"name", "KOVRA POS"},
        {"tagline", "Demo restaurant"},
        {"show_name", true},
        {"admin_logo_url", "/media/demo/brand/admin.png"},
        {"powered_by_text", "Powered by"},
        {"powered_by_logo_url", "/media/demo/brand/powered.png"},
        {"powered_by_visible", true},
    };
}

QString restaurantLogoPath()
{
    return QStringLiteral("/media/demo/brand/restaurant.png");
}

FakeReply brandLogo(const QString &name)
{
    for (const Logo &logo : logos) {
        if (name == QLatin1String(logo.name))
            return FakeReply::raw(200, draw(logo), "image/png").withHeader("Cache-Control", "max-age=86400");
    }
    return FakeReply::raw(404, "Not found", "text/plain");
}

} // namespace demo
