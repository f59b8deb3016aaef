/*
 * Gives the "Settings" scenes a theme controller, a locale controller and the address of a logo
 * server. The objects are made on the first such scene and shared by later ones; start() fills in
 * the languages and, in builds with the kitchen board, lets the server answer with logos painted
 * here. Other builds get an empty address under the same name, so the QML can read it either way.
 */
#include "settings_gallery.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>

#include "models/bootstrap.h"
#include "providers/pos_locale_controller.h"
#include "providers/pos_theme_controller.h"
#include "services/pos_storage.h"

#ifdef KOVRA_GALLERY_KITCHEN_BOARD
#include "support/fake_pos_server.h"
#endif

namespace {

struct GallerySettings
{
    PosThemeController theme;
    // Null until start() has run, so start() must come before any use.
    std::unique_ptr<PosLocaleController> locale;
#ifdef KOVRA_GALLERY_KITCHEN_BOARD
    FakePosServer logos;
#endif
    bool started = false;
};

// Made on first use and not deleted, so the pointers given to QML stay valid until the process
// ends.
GallerySettings &settings()
{
    static GallerySettings *s = new GallerySettings;
    return *s;
}

// A logo drawn in the given shape: a rounded band with a mark and a word.
QByteArray logoPng(int width, int height, const QColor &colour)
{
    // The format has an alpha channel, so the corners outside the rounded band stay transparent.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, width, height), height * 0.18, height * 0.18);
    p.setBrush(Qt::white);
    // Half of the shorter side, so the mark fits each shape: a 400 by 120 logo gets a circle of 60
    // at x 170, y 30.
    const qreal side = std::min(width, height) * 0.5;
    p.drawEllipse(QRectF((width - side) / 2, (height - side) / 2, side, side));
    // Painting has to end before the image is read for saving.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void start()
{
    GallerySettings &s = settings();
    if (s.started)
        return;
    s.started = true;
    s.locale = std::make_unique<PosLocaleController>(std::make_shared<PosStorage>());
    PosBootstrap boot;
    boot.restaurant.id = 1;
    boot.showLanguageSwitcher = true;
    // The last language has no name, which covers an option that comes with just its code.
    for (const auto &[code, name] : QList<std::pair<QString, QString>>{
             {"en", "English"}, {"es", QStringLiteral("Español")}, {"hi", QString()}}) {
        PosLanguageOption option;
        option.code = code;
        option.name = name;
        boot.languages << option;
    }
    s.locale->syncFromBootstrap(&boot);
#ifdef KOVRA_GALLERY_KITCHEN_BOARD
    // If the server cannot listen, no logo is set up and the scene is still prepared.
    if (s.logos.listen()) {
        const auto serve = [&s](const QByteArray &path, int w, int h, const QColor &colour) {
            s.logos.setReply("GET", path,
                             FakeReply::raw(200, logoPng(w, h, colour), "image/png")
                                 .withHeader("Cache-Control", "max-age=86400"));
        };
        serve("/logos/wide.png", 400, 120, QColor("#0F766E"));
        serve("/logos/tall.png", 100, 200, QColor("#7C3AED"));
        serve("/logos/square.png", 120, 100, QColor("#EA580C"));
    }
#endif
}

} // namespace

void prepareGallerySettings(QQmlEngine &engine, const QString &scene)
{
    if (!scene.startsWith(QLatin1String("Settings")))
        return;
    start();
    GallerySettings &s = settings();
    // The theme is shared, so a mode chosen in an earlier scene has to be undone here.
    s.theme.setMode(PosThemeController::Mode::System);
    QQmlContext *context = engine.rootContext();
    // Both objects belong to the settings struct; without this the QML engine could try to delete
    // them.
    QQmlEngine::setObjectOwnership(&s.theme, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(s.locale.get(), QQmlEngine::CppOwnership);
    context->setContextProperty(QStringLiteral("PosThemeController"), &s.theme);
    context->setContextProperty(QStringLiteral("PosLocaleController"), s.locale.get());
#ifdef KOVRA_GALLERY_KITCHEN_BOARD
    context->setContextProperty(QStringLiteral("GalleryLogoServer"), s.logos.url());
#else
    context->setContextProperty(QStringLiteral("GalleryLogoServer"), QString());
#endif
}
