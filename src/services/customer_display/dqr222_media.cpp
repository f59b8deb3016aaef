/*
 * Turns media names and sizes into serial command text, and listing replies into checked file
 * lists, without touching a port itself. Names pass through a normalizer before they enter a
 * command, so no "*", blank or line end can break its "**"-separated fields. A listing reply is
 * cut out of the raw text by extractJsonObject, parsed into entries and sorted by
 * naturalNameCompare. The two verify functions work on such lists from before and after a change
 * and throw PosStateError when the display's state does not match.
 */
#include "services/customer_display/dqr222_media.h"
#include "services/customer_display/display_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

#include "utils/json_utils.h"
#include "utils/pos_errors.h"

Q_LOGGING_CATEGORY(lcDqr222Media, "KOVRA.DQR222.MEDIA")

namespace dqr222_media {

QString infoCommand(Dqr222MediaKind kind)
{
    return kind == Dqr222MediaKind::audio ? QStringLiteral("fileinfomp3") : QStringLiteral("fileinfo");
}

QString listKey(Dqr222MediaKind kind)
{
    return kind == Dqr222MediaKind::audio ? QStringLiteral("mp3files") : QStringLiteral("images");
}

QString uploadWord(Dqr222MediaKind kind)
{
    return kind == Dqr222MediaKind::audio ? QStringLiteral("sendingaudio") : QStringLiteral("sending");
}

QString kindWord(Dqr222MediaKind kind)
{
    return kind == Dqr222MediaKind::audio ? QStringLiteral("audio") : QStringLiteral("advertisement");
}

const QList<Dqr222AudioSlot> &audioSlots()
{
    static const QList<Dqr222AudioSlot> table = {
        {QStringLiteral("welcome.mp3"), QStringLiteral("Welcome")},
        {QStringLiteral("displayqr.mp3"), QStringLiteral("Payment QR")},
        {QStringLiteral("success.mp3"), QStringLiteral("Payment successful")},
        {QStringLiteral("fail.mp3"), QStringLiteral("Payment failed / expired")},
        {QStringLiteral("cancel.mp3"), QStringLiteral("Payment cancelled")},
        {QStringLiteral("pending.mp3"), QStringLiteral("Payment pending")},
    };
    return table;
}

qint64 chunkCount(qint64 size)
{
    // Adding 1023 before dividing rounds up: 1024 bytes give 1, 1025 give 2 and 2500 give 3. The
    // result must match the number of turns in the uploader's loop, because
    // verifyDqr222UploadResult compares the two.
    return size <= 0 ? 0 : (size + chunkSize - 1) / chunkSize;
}

std::optional<std::pair<int, int>> jpegFrameSize(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return std::nullopt;
    qsizetype i = 2;
    while (i + 3 < n) {
        if (data[i] != 0xFF) {
            ++i;
            continue;
        }
        const unsigned char marker = data[i + 1];
        // Extra 0xFF fill bytes may stand before a marker; stepping one byte pairs the last of
        // them with the real code.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // These markers stand alone without a length field, so the two bytes after them must not
        // be read as one.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        // Big-endian, and the count includes these two length bytes but not the marker.
        const int length = (data[i + 2] << 8) | data[i + 3];
        // C4, C8 and CC lie inside the frame range but mark Huffman tables, a reserved extension
        // and arithmetic conditioning, so they carry no picture size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 8 >= n)
                return std::nullopt;
            // One precision byte at i + 4 comes first, then height before width: 02 58 03 20 reads
            // as height 600 and width 800, returned as (800, 600).
            const int height = (data[i + 5] << 8) | data[i + 6];
            const int width = (data[i + 7] << 8) | data[i + 8];
            return std::make_pair(width, height);
        }
        // Compressed data follows a start-of-scan marker, so no frame header is to be expected
        // past it or past the end marker. A length below 2 cannot cover its own field.
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return std::nullopt;
        i += 2 + length;
    }
    return std::nullopt;
}

std::optional<QString> extractJsonObject(const QString &text, const QString &key)
{
    const QRegularExpression opener(QStringLiteral("\\{\\s*\"") + QRegularExpression::escape(key)
                                    + QStringLiteral("\"\\s*:"));
    const QRegularExpressionMatch match = opener.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qsizetype start = match.capturedStart();
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // The scan begins on the opening brace, so depth becomes 1 at once. For
    // {"images":[{"filename":"}"}]} it goes 1, 2, 1, and the last brace returns the whole text;
    // the brace inside the string is passed over.
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') {
            inString = true;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            if (depth == 1)
                return text.mid(start, i - start + 1);
            --depth;
        }
    }
    return std::nullopt;
}

// "007.jpeg" gives 7, "0x1F.jpeg" 31, "-3.jpeg" -3, and "offer_1.jpeg" nothing. Sizes sent as text
// are read with it too.
std::optional<qint64> nameNumber(const QString &name)
{
    const qsizetype dot = name.indexOf(u'.');
    QString part = (dot < 0 ? name : name.left(dot)).trimmed();
    bool negative = false;
    if (part.startsWith(u'+') || part.startsWith(u'-')) {
        negative = part.startsWith(u'-');
        part.remove(0, 1);
    }
    if (part.isEmpty())
        return std::nullopt;
    bool ok = false;
    qint64 value = 0;
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression hex(QStringLiteral("^0[xX][0-9a-fA-F]+$"));
    if (decimal.match(part).hasMatch())
        value = part.toLongLong(&ok, 10);
    else if (hex.match(part).hasMatch())
        value = part.mid(2).toLongLong(&ok, 16);
    // Still false when neither pattern matched or when the digits overflow qint64, so such a name
    // sorts as text.
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

int naturalNameCompare(const QString &a, const QString &b)
{
    const std::optional<qint64> na = nameNumber(a);
    const std::optional<qint64> nb = nameNumber(b);
    // Puts 2.jpeg before 10.jpeg, which a text comparison would not. Names such as 1.jpeg and
    // 01.jpeg count as equal here.
    if (na && nb)
        return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    if (na)
        return -1;
    if (nb)
        return 1;
    return QString::compare(a.toLower(), b.toLower(), Qt::CaseSensitive);
}

} // namespace dqr222_media

namespace media = dqr222_media;

QString normalizeDqr222AdvertisementFileName(const QString &name)
{
    // Only letters, digits, "_" and "-" may precede the one dot, and .jpg is refused. Blanks
    // around the name are trimmed first, and letter case is kept.
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_-]+\\.[jJ][pP][eE][gG]$"));
    const QString trimmed = name.trimmed();
    if (!rule.match(trimmed).hasMatch())
        throw JsonFormatError(QStringLiteral("Use a simple .jpeg filename, for example 1.jpeg or offer_1.jpeg."));
    return trimmed;
}

QString normalizeDqr222MediaFileName(const QString &name, Dqr222MediaKind kind)
{
    if (kind == Dqr222MediaKind::advertisement)
        return normalizeDqr222AdvertisementFileName(name);
    // Compared exactly, without trimming or case folding, so "Welcome.mp3" is refused here
    // although playableDqr222AudioFileName accepts it.
    for (const Dqr222AudioSlot &slot : media::audioSlots()) {
        if (slot.fileName == name)
            return name;
    }
    throw JsonFormatError(QStringLiteral("Select a device audio slot."));
}

QString playableDqr222AudioFileName(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Runs before the pattern below; otherwise "WELCOME.mp3" would pass with its own spelling
    // instead of the slot's.
    for (const Dqr222AudioSlot &slot : media::audioSlots()) {
        if (slot.fileName.compare(trimmed, Qt::CaseInsensitive) == 0)
            return slot.fileName;
    }
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_-]+\\.mp3$"));
    if (!rule.match(trimmed).hasMatch())
        throw JsonFormatError(QStringLiteral("Select a device audio file."));
    return trimmed;
}

bool looksLikeDqr222Mp3(const QByteArray &bytes)
{
    if (bytes.size() < 3)
        return false;
    if (bytes.startsWith("ID3"))
        return true;
    // An MPEG audio frame opens with eleven set bits: 0xFF and the top three bits of the next
    // byte, so FF FB passes. Only the start is looked at, not the rest of the file.
    return quint8(bytes[0]) == 0xFF && (quint8(bytes[1]) & 0xE0) == 0xE0;
}

QString buildDqr222AdvertisementUploadCommand(const QString &name, qint64 size, Dqr222MediaKind kind)
{
    const QString normalized = normalizeDqr222MediaFileName(name, kind);
    // The limit itself is excluded: 99,999 bytes pass and 100,000 do not.
    if (kind == Dqr222MediaKind::advertisement && size >= media::slideLimit)
        throw JsonFormatError(QStringLiteral("Advertisement JPEG must be under 100 KB (100,000 bytes)."));
    if (size <= 0)
        throw PosArgumentError(QStringLiteral("File must not be empty."));
    // A 2500-byte slide gives "sending**1.jpeg**2500**1024". The last field is written out here
    // and equals chunkSize, by which the uploader cuts the file, so the two have to change
    // together.
    return media::uploadWord(kind) + QStringLiteral("**") + normalized + QStringLiteral("**") + QString::number(size)
           + QStringLiteral("**1024");
}

QString buildDqr222AdvertisementDeleteCommand(const QString &name)
{
    return QStringLiteral("delete**images**") + normalizeDqr222AdvertisementFileName(name);
}

QList<Dqr222AdvertisementImage> parseDqr222AdvertisementFileInfo(const QString &reply, Dqr222MediaKind kind)
{
    const QString key = media::listKey(kind);
    const std::optional<QString> object = media::extractJsonObject(reply, key);
    if (!object)
        throw JsonFormatError(QStringLiteral("DQR-222 did not return ") + media::kindWord(kind)
                              + QStringLiteral(" file information."));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(object->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonFormatError(error.errorString());
    if (!document.isObject())
        throw JsonFormatError(QStringLiteral("DQR-222 returned invalid file information."));
    const QJsonValue list = document.object().value(key);
    if (!list.isArray())
        throw JsonFormatError(QStringLiteral("DQR-222 file information has no ") + media::kindWord(kind)
                              + QStringLiteral(" list."));
    QList<Dqr222AdvertisementImage> files;
    for (const QJsonValue &entry : list.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject file = entry.toObject();
        const QJsonValue rawName = file.value(QStringLiteral("filename"));
        QString name;
        // A number or boolean is taken in its text form; other types leave the name empty, and the
        // entry is dropped below.
        if (rawName.isString() || rawName.isDouble() || rawName.isBool())
            name = json::textFormOr(rawName);
        name = name.trimmed();
        const QJsonValue rawSize = file.value(QStringLiteral("size"));
        std::optional<qint64> size;
        // Text sizes go through nameNumber, so "2048" and "0x800" both give 2048.
        if (rawSize.isDouble())
            size = qint64(rawSize.toDouble());
        else if (rawSize.isString())
            size = media::nameNumber(rawSize.toString());
        if (name.isEmpty() || !size || *size < 0)
            continue;
        files.append({name, *size});
    }
    // Stable, so files that compare equal keep the order the display sent.
    std::stable_sort(files.begin(), files.end(), [](const auto &a, const auto &b) {
        return media::naturalNameCompare(a.fileName, b.fileName) < 0;
    });
    return files;
}

void verifyDqr222AdvertisementDeletion(const QList<Dqr222AdvertisementImage> &after,
                                       const QList<Dqr222AdvertisementImage> &before, const QString &name)
{
    for (const Dqr222AdvertisementImage &file : after) {
        if (file.fileName == name)
            throw PosStateError(name + QStringLiteral(" is still on the display. Deletion not verified."));
    }
    for (const Dqr222AdvertisementImage &file : before) {
        if (file.fileName == name)
            continue;
        // contains uses the defaulted comparison, so a file that kept its name but changed size
        // fails as well. Files found only in the later list are not examined.
        if (!after.contains(file))
            throw PosStateError(QStringLiteral("File verification changed unexpectedly for ") + file.fileName
                                + QStringLiteral(". Refresh the display files."));
    }
}

Dqr222AdvertisementUploadResult verifyDqr222UploadResult(qint64 acknowledgedChunks, const QString &afterInfo,
                                                         const QString &beforeInfo, qint64 size, const QString &name,
                                                         Dqr222MediaKind kind)
{
    const qint64 expected = media::chunkCount(size);
    if (acknowledgedChunks != expected)
        throw PosStateError(QStringLiteral("DQR-222 acknowledged %1 of %2 chunks.").arg(acknowledgedChunks).arg(expected));
    auto sizeIn = [&](const QString &info) -> std::optional<qint64> {
        for (const Dqr222AdvertisementImage &file : parseDqr222AdvertisementFileInfo(info, kind)) {
            if (file.fileName == name)
                return file.size;
        }
        return std::nullopt;
    };
    std::optional<qint64> previous;
    // The earlier size is only reported back, so a failure to read it must not reject the upload;
    // previous then stays empty, as for a new file.
    try {
        previous = sizeIn(beforeInfo);
    } catch (const JsonFormatError &) {
        // A display without files before answers no list at all.
    }
    // Not guarded like the earlier reply: a listing that cannot be read here leaves the upload
    // unproven, and its JsonFormatError reaches the caller.
    const std::optional<qint64> stored = sizeIn(afterInfo);
    if (!stored)
        throw PosStateError(QStringLiteral("DQR-222 fileinfo does not contain ") + name + QStringLiteral(" after upload."));
    if (*stored != size)
        throw PosStateError(QStringLiteral("DQR-222 stored %1 bytes for %2; expected %3.").arg(*stored).arg(name).arg(size));
    qCDebug(lcCustomerDisplayTrace).noquote() << "Advertisement verified file=" + name + " originalSize="
                                           + (previous ? QString::number(*previous) : QStringLiteral("null"))
                                           + " storedSize=" + QString::number(*stored)
                                           + " chunks=" + QString::number(acknowledgedChunks);
    return {name, previous};
}
