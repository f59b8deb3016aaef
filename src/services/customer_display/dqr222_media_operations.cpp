/*
 * Runs each media job as a coroutine handed to the driver's queue. The outer method checks its
 * input and finds the port, then awaits the queue; the inner lambda does the serial work and
 * leaves its outcome in a shared result that the outer method returns. File listings and uploads
 * first close the driver's held connection, while delete and play commands are written through the
 * driver. Upload and delete clear the ready port and raise the media flag before they change
 * anything on the device, and lower the flag on success and failure alike. Payment is checked
 * inside the queued work, because one can start while the job waits its turn.
 */
#include "services/customer_display/dqr222_media_operations.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

#include "l10n/pos_translation_store.h"
#include "services/customer_display/customer_voice_service.h"
#include "services/customer_display/display_tasks.h"
#include "services/customer_display/dqr222_commands.h"
#include "services/customer_display/dqr222_driver.h"
#include "services/customer_display/display_log.h"
#include "utils/pos_errors.h"

Q_DECLARE_LOGGING_CATEGORY(lcDqr222)
Q_DECLARE_LOGGING_CATEGORY(lcDqr222Media)

namespace {

namespace cmd = dqr222_commands;
using display_tasks::errorText;

const QString refreshPaymentText =
    QStringLiteral("Wait for the current payment to finish before refreshing display files.");
const QString uploadPaymentText = QStringLiteral("Wait for the current payment to finish before uploading display media.");
const QString deletePaymentText = QStringLiteral("Wait for the current payment to finish before deleting files.");

// The match is exact and case-sensitive, so callers must pass the name in its normalized form.
bool listed(const QList<Dqr222AdvertisementImage> &files, const QString &name)
{
    return std::any_of(files.cbegin(), files.cend(), [&](const auto &file) { return file.fileName == name; });
}

} // namespace

Dqr222MediaOperations::Dqr222MediaOperations(Dqr222Driver &driver, Dqr222MediaTiming timing, QObject *parent)
    : QObject(parent), m_driver(driver), m_timing(timing)
{
}

Dqr222MediaOperations &Dqr222MediaOperations::instance()
{
    // Built on the first call and never deleted, so no destructor runs during static teardown at
    // exit.
    static Dqr222MediaOperations *operations = new Dqr222MediaOperations(Dqr222Driver::instance());
    return *operations;
}

// Throws rather than waits: the caller gets `message` and has to start the job again after the
// payment. A check holds only until the next co_await, which is why the delete repeats it.
void Dqr222MediaOperations::requireNoPayment(const QString &message) const
{
    if (m_driver.paymentActive())
        throw PosStateError(message);
}

QCoro::Task<QString> Dqr222MediaOperations::readFileInfo(QString port, Dqr222MediaKind kind)
{
    // The exchange opens the port itself, so the held connection has to let go of it first.
    m_driver.connection().close();
    // The driver may be destroyed while the exchange is suspended, so the handlers below reach it
    // only through this pointer.
    QPointer<Dqr222Driver> driver(&m_driver);
    try {
        QCoro::Task<QString> exchange = dqr222_media_exchange::readFileInfo(port, kind, m_timing);
        QString text = co_await std::move(exchange);
        // A timeout keeps its type for the caller, so its handler must stay ahead of the
        // catch-all, which turns every other failure into a PosStateError. Both drop the driver's
        // known port.
        co_return text;
    } catch (const PosTimeoutError &) {
        if (driver)
            driver->forgetKnownPort();
        throw;
    } catch (...) {
        if (driver)
            driver->forgetKnownPort();
        // The original error type is lost here and only its text goes on; a blank text gets a
        // fixed message so that the user never sees an empty error.
        QString message = errorText(std::current_exception()).trimmed();
        if (message.isEmpty())
            message = QStringLiteral("DQR-222 fileinfo failed.");
        throw PosStateError(message);
    }
}

// Starts the restore without awaiting it, since the caller is still the running operation and
// would otherwise wait for work queued behind itself. Failures therefore cannot reach the caller
// and are logged with `failureEntry` in front.
void Dqr222MediaOperations::queueIdleRestore(const QString &port, const QString &failureEntry)
{
    QPointer<Dqr222Driver> driver(&m_driver);
    const int generation = m_driver.displayGeneration();
    // Everything is passed as a parameter and nothing is captured: parameters are copied into the
    // coroutine frame, while captures would live in this local lambda, which is gone once the
    // function returns and the task is still suspended.
    auto restore = [](QPointer<Dqr222Driver> driver, QString port, int generation, QString entry) -> QCoro::Task<void> {
        try {
            const QStringList commands{cmd::slideTimer, cmd::startRotation};
            co_await driver->queueCommandWrite(port, commands, generation);
            // The generation was read when the restore was queued. If it has changed by now,
            // something newer has taken the display, and the port must not be marked ready on
            // behalf of this older write.
            if (driver && driver->displayGeneration() == generation)
                driver->setReadyPort(port);
        } catch (...) {
            if (!driver)
                co_return;
            driver->setReadyPort(std::nullopt);
            qCInfo(lcDqr222).noquote() << entry + errorText(std::current_exception());
        }
    };
    display_tasks::detach(restore(driver, port, generation, failureEntry));
}

// Runs inside the media operation, so it writes directly instead of queueing. Its own write errors
// are only logged, which lets the caller rethrow the failure that it saved earlier. The port
// becomes ready again only after both commands were written.
QCoro::Task<void> Dqr222MediaOperations::endMediaWork(QString port)
{
    // Lowered before the payment check, so the flag is off even when the early return leaves the
    // slides alone.
    m_driver.setMediaBusy(false);
    if (m_driver.paymentActive())
        co_return;
    QPointer<Dqr222Driver> driver(&m_driver);
    try {
        const QStringList commands{cmd::slideTimer, cmd::startRotation};
        co_await m_driver.writeCommands(port, commands);
        if (driver)
            driver->setReadyPort(port);
    } catch (...) {
        if (driver)
            qCInfo(lcDqr222).noquote() << "Media idle restore failed: " + errorText(std::current_exception());
    }
}

QCoro::Task<QList<Dqr222AdvertisementImage>> Dqr222MediaOperations::getDqr222AdvertisementImages(Dqr222MediaKind kind)
{
    std::optional<QString> found = m_driver.knownPort();
    // The search runs only when the driver knows no port yet.
    if (!found)
        found = m_driver.findDqr222Port();
    if (!found)
        throw PosStateError(QStringLiteral("DQR-222 customer display is disconnected."));
    const QString port = *found;
    // Shared by this frame and the queued lambda: the lambda fills it, and the method reads it
    // after the await. If the operation throws, the read is never reached.
    auto result = std::make_shared<QList<Dqr222AdvertisementImage>>();
    std::function<QCoro::Task<void>()> operation = [this, port, kind, result]() -> QCoro::Task<void> {
        requireNoPayment(refreshPaymentText);
        const QString info = co_await readFileInfo(port, kind);
        *result = parseDqr222AdvertisementFileInfo(info, kind);
        m_driver.setMediaBusy(false);
        if (!m_driver.paymentActive())
            queueIdleRestore(port, QStringLiteral("File refresh idle restore failed: "));
    };
    co_await m_driver.queueDqr222Operation(std::move(operation));
    co_return *result;
}

// Rejects bad input before a port is looked up or a job queued, so a wrong file never interrupts
// the display. The file then goes through a temporary folder, because the exchange takes a path
// and not bytes.
QCoro::Task<Dqr222AdvertisementUploadResult> Dqr222MediaOperations::uploadDqr222AdvertisementImage(
    QByteArray bytes, QString fileName, Dqr222MediaKind kind)
{
    const QString name = normalizeDqr222MediaFileName(fileName, kind);
    const qint64 size = bytes.size();
    // The two limits differ at the boundary: a slide of exactly slideLimit bytes is refused, while
    // a file of exactly storageLimit bytes passes the next check.
    if (kind == Dqr222MediaKind::advertisement && size >= dqr222_media::slideLimit)
        throw JsonFormatError(QStringLiteral("Advertisement JPEG must be under 100 KB (100,000 bytes)."));
    if (size > dqr222_media::storageLimit)
        throw JsonFormatError(QStringLiteral("File exceeds the display storage capacity (1,966,080 bytes)."));
    if (kind == Dqr222MediaKind::advertisement) {
        const auto frame = dqr222_media::jpegFrameSize(bytes);
        // Width comes first, so a landscape 480 x 320 picture is refused, as is a file whose frame
        // size cannot be read.
        if (!frame || frame->first != 320 || frame->second != 480)
            throw JsonFormatError(QStringLiteral("Select a 320 x 480 portrait JPEG."));
    } else if (!looksLikeDqr222Mp3(bytes)) {
        throw JsonFormatError(QStringLiteral("Select an MP3 audio file."));
    }
    const QString command = buildDqr222AdvertisementUploadCommand(name, size, kind);
    // Unlike listing and deleting, an upload searches for the port each time instead of taking the
    // known one.
    const std::optional<QString> found = m_driver.findDqr222Port();
    if (!found)
        throw PosStateError(QStringLiteral("DQR-222 customer display is disconnected."));
    const QString port = *found;
    auto result = std::make_shared<Dqr222AdvertisementUploadResult>();
    std::function<QCoro::Task<void>()> operation = [this, port, bytes, name, size, command, kind,
                                                    result]() -> QCoro::Task<void> {
        requireNoPayment(uploadPaymentText);
        qCDebug(lcCustomerDisplayTrace).noquote() << "Media upload command=" + command + " expectedBytes=" + QString::number(size);
        m_driver.setReadyPort(std::nullopt);
        m_driver.setMediaBusy(true);
        // The failure is kept and rethrown later because C++ forbids co_await inside a catch
        // handler, and endMediaWork has to be awaited first.
        std::exception_ptr failure;
        try {
            // The folder is deleted with its contents when this object leaves scope, so it must
            // stay in the same block as the awaited exchange that reads the file.
            QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kovra_dqr_media_XXXXXX"));
            if (!folder.isValid())
                throw PosStateError(QStringLiteral("Could not prepare the upload: ") + folder.errorString());
            const QString path = folder.filePath(QStringLiteral("upload.bin"));
            QFile file(path);
            // Stops at the first step that fails. The flush pushes buffered bytes out here, so a
            // full disk is reported before the exchange starts and not as a short upload.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
                throw PosStateError(QStringLiteral("Could not prepare the upload: ") + file.errorString());
            file.close();
            m_driver.connection().close();
            QCoro::Task<Dqr222UploadOutput> exchange =
                dqr222_media_exchange::upload(port, path, name, size, command, kind, m_timing);
            const Dqr222UploadOutput output = co_await std::move(exchange);
            *result = verifyDqr222UploadResult(output.chunkCount, output.afterFileInfo, output.beforeFileInfo, size,
                                               name, kind);
        } catch (...) {
            failure = std::current_exception();
        }
        // Reached after success and failure alike, and before the rethrow, so the idle state is
        // restored before the caller sees an error.
        co_await endMediaWork(port);
        if (failure)
            std::rethrow_exception(failure);
    };
    co_await m_driver.queueDqr222Operation(std::move(operation));
    co_return *result;
}

// Success is judged by listings and not by the device's reply: one listing is taken before the
// delete as a baseline, and one after each try, which is compared with it.
QCoro::Task<QList<Dqr222AdvertisementImage>> Dqr222MediaOperations::deleteDqr222AdvertisementImage(QString fileName)
{
    const QString name = normalizeDqr222AdvertisementFileName(fileName);
    const QString command = buildDqr222AdvertisementDeleteCommand(name);
    std::optional<QString> found = m_driver.knownPort();
    if (!found)
        found = m_driver.findDqr222Port();
    if (!found)
        throw PosStateError(QStringLiteral("Customer display is disconnected."));
    const QString port = *found;
    auto result = std::make_shared<QList<Dqr222AdvertisementImage>>();
    std::function<QCoro::Task<void>()> operation = [this, port, name, command, result]() -> QCoro::Task<void> {
        const auto kind = Dqr222MediaKind::advertisement;
        requireNoPayment(deletePaymentText);
        const QString firstInfo = co_await readFileInfo(port, kind);
        const QList<Dqr222AdvertisementImage> first = parseDqr222AdvertisementFileInfo(firstInfo, kind);
        // Reading the list can take seconds, so a payment may have begun since the first check.
        requireNoPayment(deletePaymentText);
        if (!listed(first, name))
            throw PosStateError(name + QStringLiteral(" is no longer listed. Refresh files before deleting."));
        m_driver.setReadyPort(std::nullopt);
        m_driver.setMediaBusy(true);
        qCDebug(lcCustomerDisplayTrace).noquote() << "Deleting " + name + " command=" + command;
        std::exception_ptr failure;
        try {
            std::optional<QString> deviceResponse;
            QList<Dqr222AdvertisementImage> current;
            // At most two tries. If the name is gone after the first, the loop ends there; if it
            // is still listed and the other files pass the check, the command is sent once more.
            for (int attempt = 0; attempt < 2; ++attempt) {
                // A throw here lands in the outer handler, so the media flag is still lowered
                // before the error leaves the operation.
                requireNoPayment(deletePaymentText);
                try {
                    const QStringList commands{cmd::stopRotation, command};
                    co_await m_driver.writeCommands(port, commands);
                } catch (...) {
                    // A failed write does not end the try, because the device may have carried out
                    // the command anyway; the listing that follows decides. The text is kept for
                    // the final message.
                    deviceResponse = errorText(std::current_exception());
                }
                const QString info = co_await readFileInfo(port, kind);
                current = parseDqr222AdvertisementFileInfo(info, kind);
                if (!listed(current, name))
                    break;
                // With the target taken out, only the remaining files are compared with the
                // baseline. A mismatch throws, so no second delete is sent once other files have
                // changed.
                QList<Dqr222AdvertisementImage> others = current;
                others.removeIf([&](const auto &file) { return file.fileName == name; });
                verifyDqr222AdvertisementDeletion(others, first, name);
            }
            try {
                // Here the list goes in unfiltered, so a file still present after the second try
                // is part of what gets verified.
                verifyDqr222AdvertisementDeletion(current, first, name);
            } catch (const PosStateError &error) {
                QString message = error.message();
                if (deviceResponse)
                    message += QStringLiteral(" Device response: ") + *deviceResponse;
                throw PosStateError(message);
            }
            qCDebug(lcCustomerDisplayTrace).noquote() << "Deletion verified: " + name + " absent; other files unchanged";
            *result = current;
        } catch (...) {
            failure = std::current_exception();
        }
        // Only the failure path awaits the restore. On success it is queued, and only when there
        // is something to rotate.
        if (failure) {
            co_await endMediaWork(port);
            std::rethrow_exception(failure);
        }
        m_driver.setMediaBusy(false);
        // Rotation needs at least one slide. The suffix test ignores case, so "A.JPEG" counts;
        // with none left nothing is queued, and this method leaves the ready port cleared.
        const bool slidesLeft = std::any_of(result->cbegin(), result->cend(), [](const auto &file) {
            return file.fileName.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
        });
        if (!m_driver.paymentActive() && slidesLeft)
            queueIdleRestore(port, QStringLiteral("Delete idle restore failed: "));
    };
    co_await m_driver.queueDqr222Operation(std::move(operation));
    co_return *result;
}

QCoro::Task<void> Dqr222MediaOperations::playDqr222Audio(QString fileName)
{
    const QString name = playableDqr222AudioFileName(fileName);
    // The driver drops every sound command then: nothing would play.
    if (!CustomerVoiceService::instance().announcementsEnabled()) {
        throw PosStateError(PosTranslationStore::text(
            QStringLiteral("shellCustomerDisplaySoundOff"),
            QStringLiteral("Customer display sound is off, so {name} was not played. Turn the sound on to listen."),
            {{QStringLiteral("name"), fileName.trimmed()}}));
    }
    const std::optional<QString> found = m_driver.findDqr222Port();
    if (!found)
        throw PosStateError(QStringLiteral("DQR-222 is disconnected."));
    const QString port = *found;
    std::function<QCoro::Task<void>()> operation = [this, port, name]() -> QCoro::Task<void> {
        requireNoPayment(QStringLiteral("Wait for the current payment to finish."));
        // Order matters: sound and volume are set before the play command, so the file is heard
        // whatever state the device was in.
        const QStringList commands{cmd::audioOn, cmd::volume18, QStringLiteral("play**") + name};
        co_await m_driver.writeCommands(port, commands);
    };
    co_await m_driver.queueDqr222Operation(std::move(operation));
}
