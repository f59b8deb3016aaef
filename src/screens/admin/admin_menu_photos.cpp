/*
 * Turns a picture into a JPEG held in memory and supplies the default dialogs behind a form's
 * photo section. A path goes through pictureFileFromPath, which decodes it at reduced size where
 * it can, and then through pictureFile, which does the final scaling and encoding. The style and
 * file dialogs share openOverlay, which turns the presenter's callback into an answer that can be
 * awaited. A cancelled dialog yields nullopt, while a picture that cannot be read or encoded
 * throws PosStateError, so callers must handle both.
 */
#include "screens/admin/admin_menu_photos.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QUrl>

#include "screens/admin/admin_photo_camera.h"
#include "screens/payment/sheet_await.h"
#include "utils/pos_errors.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"

QList<std::pair<QString, QString>> admin_photos::styles()
{
    return {{QStringLiteral("catalog"), QStringLiteral("Catalog")},   {QStringLiteral("hero"), QStringLiteral("Hero")},
            {QStringLiteral("bright"), QStringLiteral("Bright")},     {QStringLiteral("flatlay"), QStringLiteral("Flat lay")},
            {QStringLiteral("indian_thali"), QStringLiteral("Thali")}, {QStringLiteral("tandoor"), QStringLiteral("Tandoor")},
            {QStringLiteral("street_chaat"), QStringLiteral("Street")}, {QStringLiteral("spice_kadhai"), QStringLiteral("Kadhai")},
            {QStringLiteral("fresh_juice"), QStringLiteral("Juice")}, {QStringLiteral("custom"), QStringLiteral("Custom")}};
}

PosMemoryFile admin_photos::pictureFile(const QImage &source, const QString &baseName)
{
    if (source.isNull())
        throw PosStateError(QStringLiteral("The picture could not be read."));
    QImage image = source;
    // Checked first because scaled() would also enlarge: 4000 × 3000 becomes 1600 × 1200, while
    // 800 × 600 stays as it is.
    if (image.width() > 1600 || image.height() > 1600)
        image = image.scaled(1600, 1600, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // JPEG has no alpha channel, so it is dropped before encoding.
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    // The buffer writes straight into bytes, and has to be open before the writer uses it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image))
        throw PosStateError(QStringLiteral("The picture could not be saved."));
    // The extension follows the encoding and not the source: base name "soup" gives "soup.jpg"
    // even when a PNG was read, and an empty one gives "photo.jpg".
    return PosMemoryFile{bytes, (baseName.isEmpty() ? QStringLiteral("photo") : baseName) + QStringLiteral(".jpg"),
                         QStringLiteral("image/jpeg")};
}

PosMemoryFile admin_photos::pictureFileFromPath(const QString &path)
{
    QImageReader reader(path);
    // Turns the pixels by the orientation stored in the file, so a photo held upright does not end
    // up on its side once it is encoded again.
    reader.setAutoTransform(true);
    // This is the size before any turning, which does not matter because the limit is a square:
    // 4000 × 3000 is decoded at 1600 × 1200 and may then turn to 1200 × 1600. When the format
    // cannot tell its size, the picture is read whole and pictureFile scales it.
    const QSize size = reader.size();
    // Decode already scaled when the format can, so a huge picture never lands whole in memory.
    if (size.isValid() && (size.width() > 1600 || size.height() > 1600))
        reader.setScaledSize(size.scaled(1600, 1600, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        throw PosStateError(QStringLiteral("The picture could not be read."));
    // Cuts at the last dot only, so "soup.v2.png" keeps "soup.v2" as its base.
    QString base = QFileInfo(path).completeBaseName();
    return pictureFile(image, base);
}

std::optional<AdminAiImageChoice> admin_photos::chooseStyle(const QString &style, const QString &words, QString *refusal)
{
    const QString trimmed = words.trimmed();
    // Only the custom style depends on the words; spaces alone count as none. The refusal pointer
    // may be null, and it is left untouched when the choice is accepted.
    if (style == u"custom" && trimmed.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("Add a few words for a custom image.");
        return std::nullopt;
    }
    return AdminAiImageChoice{style, trimmed};
}

QString admin_photos::firstFolder(std::initializer_list<QStandardPaths::StandardLocation> locations)
{
    for (const QStandardPaths::StandardLocation location : locations) {
        const QString folder = QStandardPaths::writableLocation(location);
        // writableLocation can name a folder that has not been created, so its existence is
        // checked as well.
        if (!folder.isEmpty() && QDir(folder).exists())
            return folder;
    }
    return QDir::homePath();
}

QString admin_photos::pictureFolder()
{
    return firstFolder({QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation});
}

QString admin_photos::categoryKeywords(const QString &name, const QString &words)
{
    return QStringLiteral("Representative food assortment for the ") + name + QStringLiteral(" menu category. ")
           + words;
}

namespace {

QCoro::Task<std::optional<QVariant>> openOverlay(PosOverlayForm form, QString url, QVariantMap properties, qreal width)
{
    // The lambda captures copies, so the form, address and properties stay valid whenever it is
    // run.
    std::function<void(std::function<void(std::optional<QVariant>)>)> start =
        [form, url, properties, width](std::function<void(std::optional<QVariant>)> deliver) {
            PosOverlayPresenter::instance()->open(form, QUrl(url), properties, width, true,
                                                  [deliver](const std::optional<QVariant> &v) { deliver(v); });
        };
    co_return co_await awaitSheetAnswer<std::optional<QVariant>>(std::move(start));
}

QCoro::Task<std::optional<AdminAiImageChoice>> standardStyleSheet(QString name)
{
    const QVariantMap properties{{QStringLiteral("itemName"), name}};
    const std::optional<QVariant> answer = co_await openOverlay(
        PosOverlayForm::bottomSheet, QStringLiteral("qrc:/screens/admin/AdminAiImageStyleSheet.qml"), properties, 520);
    // A sheet closed without an answer, an answer that is no map and a map without a style all
    // count as no choice.
    if (!answer || !answer->canConvert<QVariantMap>())
        co_return std::nullopt;
    const QVariantMap map = answer->toMap();
    if (!map.contains(QStringLiteral("style")))
        co_return std::nullopt;
    co_return AdminAiImageChoice{map.value(QStringLiteral("style")).toString(),
                                 map.value(QStringLiteral("keywords")).toString().trimmed()};
}

} // namespace

QCoro::Task<std::optional<PosMemoryFile>> pickMenuPictureFromDisk()
{
    const QVariantMap properties{
        {QStringLiteral("title"), QStringLiteral("Choose a photo")},
        {QStringLiteral("folder"), QUrl::fromLocalFile(admin_photos::pictureFolder())},
        {QStringLiteral("nameFilters"), QStringList{QStringLiteral("Pictures (*.jpg *.jpeg *.png *.webp *.bmp *.gif)")}}};
    const std::optional<QVariant> answer = co_await openOverlay(
        PosOverlayForm::dialog, QStringLiteral("qrc:/screens/admin/AdminFileDialog.qml"), properties, 0);
    if (!answer)
        co_return std::nullopt;
    const QString address = answer->toString();
    if (address.isEmpty())
        co_return std::nullopt;
    const QUrl url(address);
    co_return admin_photos::pictureFileFromPath(url.isLocalFile() ? url.toLocalFile() : address);
}

AdminMenuPhotoNeighbours AdminMenuPhotoNeighbours::standard()
{
    AdminMenuPhotoNeighbours n;
    n.pickFromGallery = pickMenuPictureFromDisk;
    n.takePhoto = []() { return showAdminPhotoCamera(); };
    n.chooseStyle = standardStyleSheet;
    n.errorToast = [](QString message) { showPosErrorSnackBar(message); };
    return n;
}
