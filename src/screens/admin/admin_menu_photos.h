#pragma once

#include <QImage>
#include <QStandardPaths>
#include <QString>
#include <QVariantList>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/admin_models.h"
#include "models/session.h"

class PosApi;

// The style and words chosen for a generated photo.
struct AdminAiImageChoice
{
    QString style;
    QString keywords; // trimmed, possibly empty
};

namespace admin_photos {

// (style id, label) in the order shown.
QList<std::pair<QString, QString>> styles();
// A picture scaled to fit 1600 × 1600 (never up) as JPEG at quality 85; throws PosStateError when unreadable.
PosMemoryFile pictureFile(const QImage &image, const QString &baseName);
PosMemoryFile pictureFileFromPath(const QString &path);
// The style sheet's Generate: the choice, or none with the refusal text.
std::optional<AdminAiImageChoice> chooseStyle(const QString &style, const QString &words, QString *refusal);
QString categoryKeywords(const QString &name, const QString &words);
// The first of these folders that exists, else home: where a file dialog opens.
QString firstFolder(std::initializer_list<QStandardPaths::StandardLocation> locations);
// Where the photo dialog opens: the pictures folder, else documents, else home.
QString pictureFolder();

} // namespace admin_photos

// The platform facilities behind a form's photo section.
struct AdminMenuPhotoNeighbours
{
    // A picture file from the computer, already scaled; none when cancelled.
    std::function<QCoro::Task<std::optional<PosMemoryFile>>()> pickFromGallery;
    // A still from the webcam dialog; none when cancelled.
    std::function<QCoro::Task<std::optional<PosMemoryFile>>()> takePhoto;
    // The style sheet for the trimmed name; none when closed without a choice.
    std::function<QCoro::Task<std::optional<AdminAiImageChoice>>(QString name)> chooseStyle;
    std::function<void(QString message)> errorToast;

    static AdminMenuPhotoNeighbours standard();
};

// The open-file dialog filtered to pictures, then pictureFileFromPath.
QCoro::Task<std::optional<PosMemoryFile>> pickMenuPictureFromDisk();
