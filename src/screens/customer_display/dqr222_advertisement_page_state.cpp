/*
 * Manages the slides and sounds stored on a DQR222 display. Picking takes two steps: pickSlide or
 * pickSound remembers the target and emits a request, then slideChosen or soundChosen validates
 * the file and keeps its bytes in memory. Saving uploads those bytes and reads both lists back.
 * m_busy shuts out picking, saving, removing and playing while the display is working on a
 * request. Coroutines that wait on the display check that the object still exists before touching
 * members again. The texts are derived from the same members, so an update must be followed by
 * changed().
 */
#include "screens/customer_display/dqr222_advertisement_page_state.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMediaPlayer>
#include <QUrl>

#include "screens/payment/sheet_await.h"
#include "services/customer_display/display_tasks.h"
#include "services/customer_display/dqr222_media_operations.h"
#include "utils/pos_errors.h"
#include "widgets/pos_standard_dialogs.h"

namespace {

using display_tasks::detach;

// Accepts a file URL or a plain path. Only text that parses as a local file URL is converted;
// anything else comes back unchanged, ready for QFile.
QString localPath(const QString &file)
{
    const QUrl url(file);
    return url.isLocalFile() ? url.toLocalFile() : file;
}

// Slot names must match in exact case here, whereas audioRows pairs stored files with slots
// regardless of case.
bool isSlot(const QString &name)
{
    const auto &table = dqr222_media::audioSlots();
    return std::any_of(table.cbegin(), table.cend(), [&](const Dqr222AudioSlot &slot) { return slot.fileName == name; });
}

QString slotLabel(const QString &name)
{
    for (const Dqr222AudioSlot &slot : dqr222_media::audioSlots()) {
        // A slot without a label, or a name outside the table, falls back to the name as given,
        // which is empty when no sound is picked.
        if (slot.fileName == name)
            return slot.label.isEmpty() ? name : slot.label;
    }
    return name;
}

} // namespace

// A null media selects the shared operations instance.
Dqr222AdvertisementPageState::Dqr222AdvertisementPageState(Dqr222MediaOperations *media, QObject *parent)
    : QObject(parent), m_media(media ? media : &Dqr222MediaOperations::instance())
{
    // This coroutine lambda captures nothing and takes the name by value, so all it needs lives in
    // its own frame while the dialog is open. removeSlideNow waits for the answer.
    m_confirm = [](QString name) -> QCoro::Task<bool> {
        PosConfirmRequest request;
        request.title = QStringLiteral("Remove this slide?");
        request.message = name + QStringLiteral(" will be deleted from the display. The other slides stay. Keep a copy "
                                                "of the JPEG if you may want it back.");
        request.confirmLabel = QStringLiteral("Remove");
        request.destructive = true;
        std::function<void(std::function<void(bool)>)> start = [request](std::function<void(bool)> deliver) {
            showPosConfirmDialog(request, std::move(deliver));
        };
        const bool confirmed = co_await awaitSheetAnswer<bool>(std::move(start));
        co_return confirmed;
    };
}

Dqr222AdvertisementPageState::~Dqr222AdvertisementPageState()
{
    close();
}

void Dqr222AdvertisementPageState::close()
{
    // Calling this twice is harmless, which matters because the destructor calls it again after an
    // explicit close.
    m_closed = true;
    stopPlayer();
}

void Dqr222AdvertisementPageState::showListsForTesting(QList<Dqr222AdvertisementImage> slides,
                                                      QList<Dqr222AdvertisementImage> sounds)
{
    // Fills the page without reading the display. Clearing m_loading lets the subtitles show
    // counts instead of the reading message.
    m_slides = std::move(slides);
    m_sounds = std::move(sounds);
    m_loading = false;
    emit changed();
}

// --- Texts -------------------------------------------------------------------

QString Dqr222AdvertisementPageState::formatBytes(qint64 bytes)
{
    // Units are steps of 1024: 1023 gives "1023 B", 1024 gives "1.0 KB" and 1536 gives "1.5 KB".
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString Dqr222AdvertisementPageState::suggestName(const QString &pickedName,
                                                  const QList<Dqr222AdvertisementImage> &slides)
{
    // Keeps the picked name where possible, after trimming it and turning .jpg into .jpeg, so
    // "Menu.JPG" becomes "Menu.jpeg". It is given up when the name check refuses it or a stored
    // slide already has it.
    QString name = pickedName.trimmed();
    if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
        name = name.left(name.size() - 4) + QStringLiteral(".jpeg");
    bool usable = true;
    try {
        // Called only for its refusal: a JsonFormatError marks the name as unusable, and any other
        // exception passes on to the caller.
        normalizeDqr222AdvertisementFileName(name);
    } catch (const JsonFormatError &) {
        usable = false;
    }
    // Case is ignored, so "Menu.jpeg" counts as taken when "menu.jpeg" is stored and a new slide
    // is not offered a name that differs only in case.
    const bool taken = std::any_of(slides.cbegin(), slides.cend(), [&](const Dqr222AdvertisementImage &slide) {
        return slide.fileName.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (usable && !taken)
        return name;
    // The fallback is one above the highest number found in the slide names. Numbers 1 and 3 give
    // "4.jpeg", so gaps are not refilled, and with no numbered slide the result is "1.jpeg".
    qint64 largest = 0;
    for (const Dqr222AdvertisementImage &slide : slides) {
        if (const std::optional<qint64> number = dqr222_media::nameNumber(slide.fileName))
            largest = std::max(largest, *number);
    }
    return QString::number(std::max<qint64>(largest + 1, 1)) + QStringLiteral(".jpeg");
}

QVariantList Dqr222AdvertisementPageState::slides() const
{
    QVariantList out;
    for (qsizetype i = 0; i < m_slides.size(); ++i) {
        const Dqr222AdvertisementImage &slide = m_slides[i];
        // Positions shown to the user count from 1. Without a replace target the optional compares
        // unequal to every name, so no slide is marked.
        out.append(QVariantMap{{QStringLiteral("position"), int(i + 1)},
                               {QStringLiteral("name"), slide.fileName},
                               {QStringLiteral("sizeText"), formatBytes(slide.size)},
                               {QStringLiteral("isTarget"), m_replaceTarget == slide.fileName}});
    }
    return out;
}

// Lists the known slots first, in table order and whether filled or not, then the stored files
// that belong to no slot. The stored name is reported separately because its case may differ from
// the slot's name.
QVariantList Dqr222AdvertisementPageState::audioRows() const
{
    QVariantList out;
    QStringList matched;
    auto row = [&](const QString &name, const QString &label, const std::optional<Dqr222AdvertisementImage> &stored,
                   bool slot) {
        QString detail = stored ? stored->fileName + QStringLiteral(" · ") + formatBytes(stored->size)
                                : QStringLiteral("Not on this display");
        out.append(QVariantMap{{QStringLiteral("name"), name},
                               {QStringLiteral("label"), label},
                               {QStringLiteral("stored"), stored.has_value()},
                               {QStringLiteral("storedName"), stored ? stored->fileName : QString()},
                               {QStringLiteral("detail"), detail},
                               {QStringLiteral("slot"), slot},
                               {QStringLiteral("slotAction"), stored ? QStringLiteral("Replace") : QStringLiteral("Add")},
                               {QStringLiteral("highlighted"), slot && m_pickedSlot == name}});
    };
    for (const Dqr222AudioSlot &slot : dqr222_media::audioSlots()) {
        std::optional<Dqr222AdvertisementImage> found;
        for (const Dqr222AdvertisementImage &file : m_sounds) {
            if (file.fileName.compare(slot.fileName, Qt::CaseInsensitive) == 0) {
                found = file;
                // Kept in lower case so that the second loop skips this file, along with any other
                // whose name differs only in case.
                matched << file.fileName.toLower();
                break;
            }
        }
        row(slot.fileName, slot.label, found, true);
    }
    for (const Dqr222AdvertisementImage &file : m_sounds) {
        if (!matched.contains(file.fileName.toLower()))
            row(file.fileName, QStringLiteral("Stored on the display"), file, false);
    }
    return out;
}

QString Dqr222AdvertisementPageState::slidesSubtitle() const
{
    if (m_loading)
        return QStringLiteral("Reading the display…");
    if (m_slides.isEmpty())
        return QStringLiteral("No slides stored yet");
    const qsizetype n = m_slides.size();
    return QString::number(n) + (n == 1 ? QStringLiteral(" slide") : QStringLiteral(" slides"))
           + QStringLiteral(" in the idle rotation");
}

QString Dqr222AdvertisementPageState::audioSubtitle() const
{
    if (m_loading)
        return QStringLiteral("Reading audio from the display…");
    if (m_audioError)
        return *m_audioError;
    int stored = 0;
    // Counts the rows marked as stored, so the number agrees with the list on screen: empty slots
    // add nothing and extra files count too.
    for (const QVariant &row : audioRows())
        stored += row.toMap().value(QStringLiteral("stored")).toBool() ? 1 : 0;
    return QString::number(stored) + (stored == 1 ? QStringLiteral(" sound") : QStringLiteral(" sounds"))
           + QStringLiteral(" stored on the display");
}

QString Dqr222AdvertisementPageState::pickedSlideSource() const
{
    if (!m_pickedSlide)
        return {};
    // Embeds the picked JPEG as a data URL, so the page can preview it from memory without going
    // back to the file.
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(m_pickedSlide->toBase64());
}

void Dqr222AdvertisementPageState::setFileName(const QString &name)
{
    // Leaving early on an unchanged name avoids a needless changed signal, which could otherwise
    // echo between a text field and this property.
    if (name == m_fileName)
        return;
    m_fileName = name;
    emit changed();
}

QString Dqr222AdvertisementPageState::fileNameHint() const
{
    return m_replaceTarget ? QStringLiteral("The name stays the same so this slide is replaced")
                           : QStringLiteral("Use a simple name such as 4.jpeg");
}

QString Dqr222AdvertisementPageState::composerTitle() const
{
    return m_replaceTarget ? QStringLiteral("Replace ") + *m_replaceTarget : QStringLiteral("New slide");
}

QString Dqr222AdvertisementPageState::composerText() const
{
    if (!m_pickedSlide)
        return QStringLiteral("Choose Replace on a slide, or Add image, to pick a JPEG.");
    if (!m_replaceTarget)
        return QStringLiteral("This file will be added. The slides already on the display stay.");
    return QStringLiteral("This file will overwrite ") + *m_replaceTarget + QStringLiteral(". The other slides stay.");
}

QString Dqr222AdvertisementPageState::soundComposerTitle() const
{
    return QStringLiteral("Replace ") + slotLabel(m_pickedSlot.value_or(QString()));
}

QString Dqr222AdvertisementPageState::soundComposerText() const
{
    return QStringLiteral("This MP3 will overwrite ") + m_pickedSlot.value_or(QString())
           + QStringLiteral(". The other sounds stay. Listen here plays it on this device before it is saved.");
}

QString Dqr222AdvertisementPageState::soundLine() const
{
    return m_pickedSlot.value_or(QString()) + QStringLiteral(" · ") + m_pickedSoundSize.value_or(QString());
}

void Dqr222AdvertisementPageState::setStatus(std::optional<QString> message, bool error)
{
    // Does not emit changed(); callers do that once all their other updates are in place. The
    // error flag can only be set together with a message, so clearing the status clears the flag
    // as well.
    m_status = std::move(message);
    m_statusIsError = error && m_status.has_value();
}

void Dqr222AdvertisementPageState::fail(std::exception_ptr failure)
{
    setStatus(display_tasks::errorText(failure), true);
}

// --- Reading the display ----------------------------------------------------------------

QCoro::Task<void> Dqr222AdvertisementPageState::refreshNow(bool keepStatus)
{
    QPointer<Dqr222AdvertisementPageState> self(this);
    // Copied to a local because this object may be destroyed during the first wait, and the second
    // request must then not read m_media through it.
    Dqr222MediaOperations *media = m_media;
    m_loading = true;
    m_audioError.reset();
    // The save methods pass true so that their success message survives the reload. A failure to
    // read the slides still replaces it.
    if (!keepStatus)
        setStatus(std::nullopt);
    emit changed();
    std::optional<QList<Dqr222AdvertisementImage>> slides;
    std::optional<QList<Dqr222AdvertisementImage>> sounds;
    std::exception_ptr slideFailure;
    std::exception_ptr soundFailure;
    try {
        // Each request has its own catch, so failing to read the slides does not prevent the
        // sounds from being read.
        slides = co_await media->getDqr222AdvertisementImages(Dqr222MediaKind::advertisement);
    } catch (...) {
        slideFailure = std::current_exception();
    }
    // One after the other: the display answers one exchange at a time.
    try {
        sounds = co_await media->getDqr222AdvertisementImages(Dqr222MediaKind::audio);
    } catch (...) {
        soundFailure = std::current_exception();
    }
    // Up to here only locals were touched after the first wait. self must be tested before gone(),
    // since it is null once the object is destroyed.
    if (!self || self->gone())
        co_return;
    m_loading = false;
    // A list that could not be read keeps its previous contents.
    if (slides)
        m_slides = *slides;
    if (sounds)
        m_sounds = *sounds;
    // The two failures show in different places: a sound failure replaces the audio subtitle, a
    // slide failure goes to the status line.
    if (soundFailure)
        m_audioError = display_tasks::errorText(soundFailure);
    if (slideFailure)
        fail(slideFailure);
    emit changed();
}

void Dqr222AdvertisementPageState::refresh()
{
    // No reload starts while the display is busy with a save, a removal or a playback.
    if (m_busy)
        return;
    detach(refreshNow());
}

// --- Slides ----------------------------------------------------------------------

void Dqr222AdvertisementPageState::pickSlide(const QString &replaceTarget)
{
    if (m_busy)
        return;
    // An empty target means a new slide. The target waits here until slideChosen arrives, and
    // becomes m_replaceTarget only if the file is accepted.
    m_pendingTarget = replaceTarget.isEmpty() ? std::nullopt : std::optional<QString>(replaceTarget);
    emit imagePickRequested();
}

void Dqr222AdvertisementPageState::slideChosen(const QString &file)
{
    detach(takeSlide(localPath(file), m_pendingTarget));
}

// Checks a picked file and makes it the pending slide. It contains no wait, so it runs through in
// one go and needs no check that the object survived.
QCoro::Task<void> Dqr222AdvertisementPageState::takeSlide(QString path, std::optional<QString> target)
{
    if (m_busy || path.isEmpty())
        co_return;
    try {
        // Refused from its size before anything is read.
        if (QFileInfo(path).size() >= dqr222_media::slideLimit)
            throw JsonFormatError(QStringLiteral("Advertisement JPEG must be under 100 KB (100,000 bytes)."));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw PosStateError(file.errorString());
        // The limit is exclusive and the read stops at it. A file that grew after the size check
        // therefore fills the whole buffer and is refused by the next test.
        const QByteArray bytes = file.read(dqr222_media::slideLimit);
        if (bytes.size() >= dqr222_media::slideLimit)
            throw JsonFormatError(QStringLiteral("Advertisement JPEG must be under 100 KB (100,000 bytes)."));
        // A JPEG starts with the bytes FF D8. The casts are needed because a signed char would
        // hold FF as -1 and never equal 0xFF. The length test comes first so that the indexing
        // stays in range.
        if (bytes.size() < 4 || quint8(bytes[0]) != 0xFF || quint8(bytes[1]) != 0xD8)
            throw JsonFormatError(QStringLiteral("Select a JPEG image."));
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        // Applies the orientation stored in the image before its size is measured: a picture
        // stored as 480 × 320 with a quarter-turn tag counts as 320 × 480.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull())
            throw PosStateError(reader.errorString());
        if (image.width() != 320 || image.height() != 480)
            throw JsonFormatError(QStringLiteral("Use a 320 × 480 portrait JPEG. This one is %1 × %2.")
                                      .arg(image.width())
                                      .arg(image.height()));
        // Assigned only after all checks have passed, so a refused file leaves an earlier pick in
        // place. The file's original bytes are kept, not the decoded image.
        m_pickedSlide = bytes;
        m_replaceTarget = target;
        m_pickedDescription = QStringLiteral("320 × 480 · ") + formatBytes(bytes.size());
        // A replacement takes the target's name, because it is the name that makes the upload
        // overwrite that slide.
        m_fileName = target ? *target : suggestName(QFileInfo(path).fileName(), m_slides);
        setStatus(std::nullopt);
    } catch (...) {
        fail(std::current_exception());
    }
    emit changed();
    co_return;
}

void Dqr222AdvertisementPageState::cancelSlide()
{
    if (m_busy)
        return;
    m_pickedSlide.reset();
    m_pickedDescription.reset();
    m_replaceTarget.reset();
    m_fileName.clear();
    emit changed();
}

// Uploads the pending slide, then reloads the lists. On failure the pick, target and name are
// kept, so the user can save again without choosing the file anew.
QCoro::Task<void> Dqr222AdvertisementPageState::saveSlideNow()
{
    if (!m_pickedSlide || m_busy)
        co_return;
    QPointer<Dqr222AdvertisementPageState> self(this);
    const QString name = m_fileName.trimmed();
    // Set before the first wait, so a second save returns at once, and cancelSlide cannot clear
    // the picked bytes during the upload.
    m_busy = true;
    setStatus(QStringLiteral("Saving ") + name + QStringLiteral(" on the display. Keep it connected."));
    emit changed();
    try {
        const Dqr222AdvertisementUploadResult result =
            co_await m_media->uploadDqr222AdvertisementImage(*m_pickedSlide, name, Dqr222MediaKind::advertisement);
        if (!self || self->gone())
            co_return;
        m_pickedSlide.reset();
        m_pickedDescription.reset();
        m_replaceTarget.reset();
        m_fileName.clear();
        m_busy = false;
        // A previous size in the result means that a file of this name was overwritten; without
        // one the slide is new.
        setStatus(result.fileName + (result.previousSize
                                         ? QStringLiteral(" replaced. The display will show it in the idle rotation.")
                                         : QStringLiteral(" added. It joins the idle rotation with the other slides.")));
        emit changed();
    } catch (...) {
        // The failure may arrive after the page has gone, so the same check is needed here before
        // any member is used.
        if (!self || self->gone())
            co_return;
        m_busy = false;
        fail(std::current_exception());
        emit changed();
        co_return;
    }
    // Reached only after a successful upload, with m_busy already released.
    co_await refreshNow(true);
}

void Dqr222AdvertisementPageState::saveSlide()
{
    detach(saveSlideNow());
}

QCoro::Task<void> Dqr222AdvertisementPageState::removeSlideNow(QString name)
{
    if (m_busy)
        co_return;
    QPointer<Dqr222AdvertisementPageState> self(this);
    // m_busy is not held while the question is open, so another action may start meanwhile. That
    // is why it is tested again after the answer.
    const bool confirmed = co_await m_confirm(name);
    if (!confirmed || !self || self->gone() || self->m_busy)
        co_return;
    m_busy = true;
    setStatus(QStringLiteral("Removing ") + name + QStringLiteral("…"));
    emit changed();
    try {
        const QList<Dqr222AdvertisementImage> left = co_await m_media->deleteDqr222AdvertisementImage(name);
        if (!self || self->gone())
            co_return;
        // The delete call returns the remaining slides, so no separate reload is needed.
        m_slides = left;
        m_busy = false;
        setStatus(name + QStringLiteral(" removed. The remaining slides keep rotating."));
        // A pick meant to replace the removed slide has lost its target and is dropped; a pick for
        // another slide or a new one stays.
        if (m_replaceTarget == name) {
            m_pickedSlide.reset();
            m_pickedDescription.reset();
            m_replaceTarget.reset();
        }
    } catch (...) {
        if (!self || self->gone())
            co_return;
        m_busy = false;
        fail(std::current_exception());
    }
    emit changed();
}

void Dqr222AdvertisementPageState::removeSlide(const QString &name)
{
    detach(removeSlideNow(name));
}

// --- Sounds -----------------------------------------------------------------------

void Dqr222AdvertisementPageState::pickSound(const QString &slot)
{
    // A name outside the slot table is ignored, so extra files that audioRows lists without a slot
    // cannot be chosen as targets.
    if (m_busy || !isSlot(slot))
        return;
    m_pendingSlot = slot;
    emit soundPickRequested();
}

void Dqr222AdvertisementPageState::soundChosen(const QString &file)
{
    // A file that arrives without an earlier pickSound has no slot to go to and is ignored.
    if (m_pendingSlot)
        detach(takeSound(localPath(file), *m_pendingSlot));
}

QCoro::Task<void> Dqr222AdvertisementPageState::takeSound(QString path, QString slot)
{
    if (m_busy || !isSlot(slot) || path.isEmpty())
        co_return;
    try {
        const QString tooBig = QStringLiteral("Audio must be 1,966,080 bytes or smaller.");
        // Unlike the slide limit this one is inclusive: a file of exactly the limit passes.
        if (QFileInfo(path).size() > dqr222_media::storageLimit)
            throw JsonFormatError(tooBig);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw PosStateError(file.errorString());
        // Reading one byte past the limit tells a file that just fits from one that grew after the
        // size check, without loading all of it.
        const QByteArray bytes = file.read(dqr222_media::storageLimit + 1);
        if (!looksLikeDqr222Mp3(bytes))
            throw JsonFormatError(QStringLiteral("Select an MP3 audio file."));
        if (bytes.size() > dqr222_media::storageLimit)
            throw JsonFormatError(tooBig);
        // Ends a preview of the previously picked sound before its bytes are replaced.
        stopPlayer();
        m_pickedSound = bytes;
        m_pickedSlot = slot;
        m_pickedSoundSize = formatBytes(bytes.size());
        // Picking a sound discards a pending slide. As with slides, this happens only once the
        // file is accepted.
        m_pickedSlide.reset();
        m_pickedDescription.reset();
        m_replaceTarget.reset();
        setStatus(std::nullopt);
    } catch (...) {
        fail(std::current_exception());
    }
    emit changed();
    co_return;
}

void Dqr222AdvertisementPageState::stopPlayer()
{
    if (m_player)
        m_player->stop();
}

void Dqr222AdvertisementPageState::previewSound()
{
    if (!m_pickedSound || m_busy)
        return;
    // Playback must end before the buffer it reads from is replaced below.
    stopPlayer();
    // The player and its output are created at the first preview and reused afterwards, so the
    // error handler is connected just once.
    if (!m_player) {
        m_player = std::make_unique<QMediaPlayer>();
        m_audioOutput = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_audioOutput.get());
        connect(m_player.get(), &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            if (gone())
                return;
            setStatus(text.isEmpty() ? QStringLiteral("This computer cannot play the sound.") : text, true);
            emit changed();
        });
    }
    // Each preview gets a new buffer positioned at the start. It is a member because the player
    // does not own its source device, which has to stay open and alive during playback.
    m_playerBuffer = std::make_unique<QBuffer>();
    m_playerBuffer->setData(*m_pickedSound);
    m_playerBuffer->open(QIODevice::ReadOnly);
    // The URL is not opened; its .mp3 ending only tells the player what kind of data the buffer
    // holds.
    m_player->setSourceDevice(m_playerBuffer.get(), QUrl(QStringLiteral("preview.mp3")));
    m_player->play();
}

void Dqr222AdvertisementPageState::cancelSound()
{
    if (m_busy)
        return;
    m_pickedSound.reset();
    m_pickedSlot.reset();
    m_pickedSoundSize.reset();
    stopPlayer();
    emit changed();
}

QCoro::Task<void> Dqr222AdvertisementPageState::saveSoundNow()
{
    if (!m_pickedSound || !m_pickedSlot || m_busy)
        co_return;
    QPointer<Dqr222AdvertisementPageState> self(this);
    // Copied because m_pickedSlot is cleared after the upload, while the success message still
    // needs the slot's label.
    const QString slot = *m_pickedSlot;
    m_busy = true;
    setStatus(QStringLiteral("Saving ") + slot + QStringLiteral(" on the display. Keep it connected."));
    // The local preview stops once saving begins, and previewSound refuses to start another while
    // m_busy is set.
    stopPlayer();
    emit changed();
    try {
        const Dqr222AdvertisementUploadResult result =
            co_await m_media->uploadDqr222AdvertisementImage(*m_pickedSound, slot, Dqr222MediaKind::audio);
        if (!self || self->gone())
            co_return;
        m_pickedSound.reset();
        m_pickedSlot.reset();
        m_pickedSoundSize.reset();
        m_busy = false;
        setStatus(slotLabel(slot) + (result.previousSize ? QStringLiteral(" replaced on the display.")
                                                         : QStringLiteral(" saved on the display.")));
        emit changed();
    } catch (...) {
        if (!self || self->gone())
            co_return;
        // The picked sound and its slot stay in place after a failure, so saving can be tried
        // again.
        m_busy = false;
        fail(std::current_exception());
        emit changed();
        co_return;
    }
    co_await refreshNow(true);
}

void Dqr222AdvertisementPageState::saveSound()
{
    detach(saveSoundNow());
}

// Asks the display to play a stored file. m_busy is held only until the request is answered, and
// no reload follows because playing leaves the stored files as they are.
QCoro::Task<void> Dqr222AdvertisementPageState::playOnDeviceNow(QString storedName)
{
    if (m_busy)
        co_return;
    QPointer<Dqr222AdvertisementPageState> self(this);
    m_busy = true;
    setStatus(QStringLiteral("Playing ") + storedName + QStringLiteral(" on the display speaker…"));
    emit changed();
    try {
        co_await m_media->playDqr222Audio(storedName);
        if (!self || self->gone())
            co_return;
        m_busy = false;
        setStatus(storedName + QStringLiteral(" is playing on the display."));
    } catch (...) {
        if (!self || self->gone())
            co_return;
        m_busy = false;
        fail(std::current_exception());
    }
    emit changed();
}

void Dqr222AdvertisementPageState::playOnDevice(const QString &storedName)
{
    detach(playOnDeviceNow(storedName));
}
