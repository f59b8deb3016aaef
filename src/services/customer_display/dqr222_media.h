#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The DQR-222's own media: JPEG slides of its idle rotation and MP3 sounds in
// six named slots. Names, limits, commands, the file-information reply and
// the checks that prove an upload or a deletion took effect. All pure.

enum class Dqr222MediaKind { advertisement, audio };

struct Dqr222AdvertisementImage
{
    QString fileName;
    qint64 size = 0;

    bool operator==(const Dqr222AdvertisementImage &) const = default;
};

struct Dqr222AdvertisementUploadResult
{
    QString fileName;
    std::optional<qint64> previousSize; // none: the file is new

    bool operator==(const Dqr222AdvertisementUploadResult &) const = default;
};

struct Dqr222AudioSlot
{
    QString fileName;
    QString label;
};

namespace dqr222_media {

constexpr qint64 slideLimit = 100000;       // a slide must stay under this
constexpr qint64 storageLimit = 1966080;    // no file may exceed this
constexpr qint64 chunkSize = 1024;
constexpr qint32 mediaBaudRate = 230400;

// "fileinfo" / "fileinfomp3".
QString infoCommand(Dqr222MediaKind kind);
// "images" / "mp3files".
QString listKey(Dqr222MediaKind kind);
// "sending" / "sendingaudio".
QString uploadWord(Dqr222MediaKind kind);
// "advertisement" / "audio".
QString kindWord(Dqr222MediaKind kind);

// The six slots, in the order the page lists them.
const QList<Dqr222AudioSlot> &audioSlots();

// Started blocks of 1024 bytes.
qint64 chunkCount(qint64 size);

// The JPEG frame header's width and height, when one is found.
std::optional<std::pair<int, int>> jpegFrameSize(const QByteArray &bytes);

// The first object that opens with the key (optional blanks around it); braces
// inside strings do not count. None when absent or unfinished.
std::optional<QString> extractJsonObject(const QString &text, const QString &key);

// The number before a name's first "." (decimal or 0x hex, optional sign).
std::optional<qint64> nameNumber(const QString &name);
// Numbered names first by number, then the others in lower case; negative,
// zero or positive.
int naturalNameCompare(const QString &a, const QString &b);

} // namespace dqr222_media

// Throws JsonFormatError "Use a simple .jpeg filename, ...".
QString normalizeDqr222AdvertisementFileName(const QString &name);
// Slides by the rule above; sounds only under a slot's exact name.
QString normalizeDqr222MediaFileName(const QString &name, Dqr222MediaKind kind);
// Slot names in the table's spelling; other names lower-case ".mp3" only.
QString playableDqr222AudioFileName(const QString &name);
bool looksLikeDqr222Mp3(const QByteArray &bytes);
QString buildDqr222AdvertisementUploadCommand(const QString &name, qint64 size, Dqr222MediaKind kind);
QString buildDqr222AdvertisementDeleteCommand(const QString &name);

QList<Dqr222AdvertisementImage> parseDqr222AdvertisementFileInfo(const QString &reply, Dqr222MediaKind kind);
// Throws PosStateError unless the name is gone and every other file stayed.
void verifyDqr222AdvertisementDeletion(const QList<Dqr222AdvertisementImage> &after,
                                       const QList<Dqr222AdvertisementImage> &before, const QString &name);
// The uploader's answer checked against the file sent.
Dqr222AdvertisementUploadResult verifyDqr222UploadResult(qint64 acknowledgedChunks, const QString &afterInfo,
                                                         const QString &beforeInfo, qint64 size, const QString &name,
                                                         Dqr222MediaKind kind);
