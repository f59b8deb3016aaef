#include "controls_gallery.h"

#include <QQmlContext>
#include <QQmlEngine>

#include "register_gallery.h"

void prepareGalleryControls(QQmlEngine &engine, const QString &scene)
{
    if (!scene.startsWith(QLatin1String("Header")))
        return;
    // The header draws over the same offline register as the register scenes.
    prepareGalleryRegister(engine, QStringLiteral("RegisterDesktop"));
}
