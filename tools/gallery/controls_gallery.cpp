#include "controls_gallery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUrl>

#include "register_gallery.h"

namespace {

// A folder of a few menu files with fixed dates, so the file dialog's picture
// is the same on every machine.
QUrl galleryFiles()
{
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("kovra-gallery-files"));
    QDir dir(path);
    dir.mkpath(QStringLiteral("Photos"));
    const QDateTime when(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());
    for (const char *name : {"menu-export.xlsx", "menu.csv", "menu.pdf", "thali.jpg"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(1200, 'x'));
            file.flush();
            file.setFileTime(when, QFileDevice::FileModificationTime);
        }
    }
    return QUrl::fromLocalFile(path);
}

} // namespace

void prepareGalleryControls(QQmlEngine &engine, const QString &scene)
{
    if (scene == QLatin1String("PopupFileDialog"))
        engine.rootContext()->setContextProperty(QStringLiteral("galleryFiles"), galleryFiles());
    if (!scene.startsWith(QLatin1String("Header")))
        return;
    // The header draws over the same offline register as the register scenes.
    prepareGalleryRegister(engine, QStringLiteral("RegisterDesktop"));
}
