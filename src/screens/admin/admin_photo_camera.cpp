/*
 * Opens a webcam, shows its preview and takes one still, which is handed back as a file in memory
 * or as a path on disk. The dialog's state object asks a source for a controller, keeps it while
 * the preview runs and gives it up on closing, on switching camera and when the application loses
 * focus. Opening is asynchronous and can be overtaken, so each try carries a ticket, and a result
 * with an old ticket is released instead of shown. The exported coroutines wrap the dialog and
 * pass on its result after it closes.
 */
#include "screens/admin/admin_photo_camera.h"

#include <QCamera>
#include <QCameraFormat>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include "screens/admin/admin_menu_photos.h"
#include "screens/payment/sheet_await.h"
#include "utils/pos_errors.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"

// Scans once, keeping the best index so far, and returns -1 for an empty list. Formats of at most
// 720 lines beat taller ones; among those the larger area wins, then the higher rate. From
// 1920x1080 at 30, 1280x720 at 10, 1280x720 at 30 and 640x480 at 60 it picks the third. If every
// format is too tall, the smallest area wins.
int MenuCameraSource::highResolutionFormat(const QList<std::pair<QSize, float>> &resolutionsAndRates)
{
    // The high preset is 720p: a webcam's largest picture often comes at a
    // few frames a second, which makes the preview crawl.
    constexpr int presetLines = 720;
    const auto better = [](const std::pair<QSize, float> &a, const std::pair<QSize, float> &b) {
        const bool aFits = a.first.height() <= presetLines;
        const bool bFits = b.first.height() <= presetLines;
        if (aFits != bFits)
            return aFits;
        const qint64 aArea = qint64(a.first.width()) * a.first.height();
        const qint64 bArea = qint64(b.first.width()) * b.first.height();
        if (aArea != bArea)
            return aFits ? aArea > bArea : aArea < bArea;
        return a.second > b.second;
    };
    int best = -1;
    for (int i = 0; i < resolutionsAndRates.size(); ++i) {
        if (best < 0 || better(resolutionsAndRates.at(i), resolutionsAndRates.at(best)))
            best = i;
    }
    return best;
}

namespace {

const char *const noCameraText = "No camera connected. Connect a webcam or use Update photo.";
const char *const openFailedText = "Could not open the camera. Check camera permissions and close other apps using it.";

// QtMultimedia's camera, capture session and still capture.
class PlatformCameraController : public MenuCameraController
{
public:
    explicit PlatformCameraController(const QCameraDevice &device)
    {
        // The camera, capture and session are children of this controller, so they are deleted
        // with it, when the last shared pointer lets go.
        m_camera = new QCamera(device, this);
        const QList<QCameraFormat> formats = device.videoFormats();
        QList<std::pair<QSize, float>> offered;
        for (const QCameraFormat &format : formats)
            offered.append({format.resolution(), format.maxFrameRate()});
        // The offered list is filled in the same order as formats, so the index fits both. With no
        // formats the camera keeps its own default.
        if (const int best = MenuCameraSource::highResolutionFormat(offered); best >= 0)
            m_camera->setCameraFormat(formats.at(best));
        m_capture = new QImageCapture(this);
        m_capture->setQuality(QImageCapture::HighQuality);
        m_session = new QMediaCaptureSession(this);
        m_session->setCamera(m_camera);
        m_session->setImageCapture(m_capture);
    }

    QCoro::Task<void> start()
    {
        QPointer<QCamera> camera(m_camera);
        // The signals are connected before start() so that an answer given during that call is not
        // missed. An empty string stands for success.
        std::function<void(std::function<void(QString)>)> begin = [camera](std::function<void(QString)> deliver) {
            QObject::connect(camera, &QCamera::activeChanged, camera, [deliver](bool active) {
                if (active)
                    deliver(QString());
            });
            // An error without text is given a placeholder, because an empty string would be read
            // as success.
            QObject::connect(camera, &QCamera::errorOccurred, camera,
                             [deliver](QCamera::Error, const QString &text) { deliver(text.isEmpty() ? QStringLiteral("error") : text); });
            camera->start();
            // Covers a camera that is already active, for which activeChanged would not be emitted
            // again.
            if (camera->isActive())
                deliver(QString());
        };
        const QString failure = co_await awaitSheetAnswer<QString>(std::move(begin));
        if (!failure.isEmpty())
            throw MenuCameraError(failure);
    }

    QObject *previewSession() const override { return m_session; }

    QCoro::Task<PosMemoryFile> capture() override
    {
        QPointer<QImageCapture> capture(m_capture);
        std::function<void(std::function<void(QImage)>)> begin = [capture](std::function<void(QImage)> deliver) {
            QObject::connect(capture, &QImageCapture::imageCaptured, capture,
                             [deliver](int, const QImage &image) { deliver(image); });
            QObject::connect(capture, &QImageCapture::errorOccurred, capture,
                             [deliver](int, QImageCapture::Error, const QString &) { deliver(QImage()); });
            // capture() returns -1 when the request is not accepted; the null image then ends the
            // wait, as it does for a reported error.
            if (capture->capture() < 0)
                deliver(QImage());
        };
        const QImage image = co_await awaitSheetAnswer<QImage>(std::move(begin));
        co_return admin_photos::pictureFile(image, QStringLiteral("webcam"));
    }

    QCoro::Task<void> release() override
    {
        // Stops the device but keeps the objects; they go when the controller itself is destroyed.
        if (m_camera)
            m_camera->stop();
        co_return;
    }

private:
    QCamera *m_camera = nullptr;
    QImageCapture *m_capture = nullptr;
    QMediaCaptureSession *m_session = nullptr;
};

class PlatformCameraSource : public MenuCameraSource
{
public:
    QCoro::Task<QStringList> cameras() override
    {
        QStringList names;
        for (const QCameraDevice &device : QMediaDevices::videoInputs())
            names.append(device.description());
        co_return names;
    }

    QCoro::Task<std::shared_ptr<MenuCameraController>> open(int index) override
    {
        // The devices are listed afresh, so an index from an earlier listing may no longer exist,
        // for instance after a webcam was unplugged. That is reported as NoCamera rather than read
        // out of range.
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        if (index < 0 || index >= devices.size())
            throw MenuCameraError(QStringLiteral("NoCamera"));
        auto controller = std::make_shared<PlatformCameraController>(devices[index]);
        // If start() throws, the local pointer is the only owner, so the half-opened camera is
        // destroyed as the exception leaves.
        co_await controller->start();
        co_return controller;
    }
};

} // namespace

std::shared_ptr<MenuCameraSource> MenuCameraSource::platform()
{
    return std::make_shared<PlatformCameraSource>();
}

AdminPhotoCameraState::AdminPhotoCameraState(std::shared_ptr<MenuCameraSource> source, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_noCameraText(QString::fromUtf8(noCameraText))
{
    m_openLimit.setSingleShot(true);
    m_openLimit.setInterval(15000);
    // A camera that never answers: the late answer finds a stale ticket and is released.
    connect(&m_openLimit, &QTimer::timeout, this, [this]() {
        // A set controller means the open has already succeeded, and a closed dialog has nothing
        // to report.
        if (!m_open || m_controller)
            return;
        ++m_openTicket;
        m_error = QString::fromUtf8(openFailedText);
        emit changed();
    });
}

AdminPhotoCameraState::~AdminPhotoCameraState()
{
    end();
}

QStringList AdminPhotoCameraState::cameraLabels() const
{
    QStringList labels;
    // Labels are numbered from 1 while selectCamera() takes the index from 0, so "Camera 2" is
    // index 1.
    for (qsizetype i = 0; i < m_cameras.size(); ++i)
        labels.append(QStringLiteral("Camera %1").arg(i + 1));
    return labels;
}

// Null while a camera is opening, after a failure and after release, so the preview must cope with
// having no session.
QObject *AdminPhotoCameraState::previewSession() const
{
    return m_controller ? m_controller->previewSession() : nullptr;
}

QString AdminPhotoCameraState::captureText() const
{
    return m_capturing ? QStringLiteral("Taking photo…") : QStringLiteral("Capture");
}

void AdminPhotoCameraState::releaseDetached(std::shared_ptr<MenuCameraController> controller)
{
    if (!controller)
        return;
    // The controller is passed as a parameter, not captured: a coroutine keeps its parameters in
    // its own frame, while the captures of this temporary lambda would be gone once the call
    // returned.
    runPosTaskShowingErrors([](std::shared_ptr<MenuCameraController> held) -> QCoro::Task<void> {
        try {
            co_await held->release();
        } catch (...) {
            // Released or not, the controller is dropped here.
        }
    }(std::move(controller)));
}

// A second call while open does nothing, so the application watch is connected once and no extra
// open is started.
void AdminPhotoCameraState::begin()
{
    if (m_open)
        return;
    m_open = true;
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_appWatch = connect(app, &QGuiApplication::applicationStateChanged, this,
                             &AdminPhotoCameraState::applicationStateChanged);
    runPosTaskShowingErrors(openCamera());
}

// Refused during a capture, because reopening would release the camera that is taking the picture.
void AdminPhotoCameraState::selectCamera(int index)
{
    if (!m_open || m_capturing || index < 0 || index >= m_cameras.size())
        return;
    m_cameraIndex = index;
    runPosTaskShowingErrors(openCamera());
}

void AdminPhotoCameraState::retry()
{
    if (m_open)
        runPosTaskShowingErrors(openCamera());
}

void AdminPhotoCameraState::capture()
{
    runPosTaskShowingErrors(captureAsync());
}

// Clearing m_open and raising the ticket come first, so an open still under way finds itself
// outdated and releases its camera when it arrives. Repeated calls return at once, which lets the
// dialog's closing and the destructor both call it.
void AdminPhotoCameraState::end()
{
    if (!m_open)
        return;
    m_open = false;
    ++m_openTicket;
    m_openLimit.stop();
    disconnect(m_appWatch);
    releaseDetached(std::exchange(m_controller, nullptr));
}

void AdminPhotoCameraState::applicationStateChanged(Qt::ApplicationState state)
{
    if (!m_open)
        return;
    // Coming back to the front opens the camera again, except during a capture, whose controller
    // would otherwise be released under it.
    if (state == Qt::ApplicationActive) {
        if (!m_capturing)
            runPosTaskShowingErrors(openCamera());
        return;
    }
    // Inactive counts too: another window in front gets the webcam back.
    ++m_openTicket;
    m_openLimit.stop();
    // The member is emptied before the signal below, so the preview reads a null session instead
    // of one that is being shut down.
    releaseDetached(std::exchange(m_controller, nullptr));
    emit changed();
}

QCoro::Task<void> AdminPhotoCameraState::openCamera()
{
    // The state can be deleted during any co_await below, so self is tested after each one before
    // a member is touched.
    QPointer<AdminPhotoCameraState> self(this);
    // Each call outdates the ones before it. If camera 1 is opening under ticket 4 and the user
    // picks camera 2, that call takes ticket 5, and the first one no longer matches when it
    // resumes.
    const quint64 ticket = ++m_openTicket;
    std::shared_ptr<MenuCameraController> previous = std::exchange(m_controller, nullptr);
    m_error.clear();
    m_openLimit.start();
    emit changed();
    std::shared_ptr<MenuCameraController> opened;
    std::optional<QString> failure;
    try {
        // The old camera is let go before the new one opens, since both may be the same device and
        // it could still be busy.
        if (previous)
            co_await previous->release();
        previous.reset();
        if (!self)
            co_return;
        // The list is fetched only while it is empty. A retry after finding no camera therefore
        // looks again, while a list once found stays as it is.
        if (m_cameras.isEmpty()) {
            std::shared_ptr<MenuCameraSource> source = m_source;
            const QStringList found = co_await source->cameras();
            if (!self)
                co_return;
            m_cameras = found;
        }
        if (!m_open || m_openTicket != ticket)
            co_return;
        if (m_cameras.isEmpty())
            throw MenuCameraError(QStringLiteral("NoCamera"));
        // The local copy keeps the source alive through the await even if the state, and its own
        // pointer, are destroyed meanwhile.
        std::shared_ptr<MenuCameraSource> source = m_source;
        opened = co_await source->open(m_cameraIndex);
    } catch (const MenuCameraError &error) {
        failure = error.code();
    } catch (...) {
        failure = QStringLiteral("Unknown");
    }
    if (failure) {
        releaseDetached(std::move(opened));
        // An outdated try leaves without a word: the time limit and the error text now belong to
        // the newer one, and stopping the timer here would leave that try without a limit.
        if (!self || !m_open || m_openTicket != ticket)
            co_return;
        m_openLimit.stop();
        // Only the NoCamera code gets the text a caller may replace; every other code shares the
        // general message.
        m_error = *failure == u"NoCamera" ? m_noCameraText : QString::fromUtf8(openFailedText);
        emit changed();
        co_return;
    }
    // The camera did open, but the dialog closed, the limit ran out or a newer try began, so it is
    // released rather than left running.
    if (!self || !m_open || m_openTicket != ticket) {
        releaseDetached(std::move(opened));
        co_return;
    }
    m_openLimit.stop();
    m_controller = std::move(opened);
    emit changed();
}

QCoro::Task<void> AdminPhotoCameraState::captureAsync()
{
    if (!m_controller || m_capturing)
        co_return;
    QPointer<AdminPhotoCameraState> self(this);
    // Holding a second reference keeps the controller alive until the capture ends, even if end()
    // drops the member in the meantime.
    std::shared_ptr<MenuCameraController> controller = m_controller;
    m_capturing = true;
    emit changed();
    std::optional<PosMemoryFile> file;
    try {
        file = co_await controller->capture();
    } catch (...) {
    }
    if (!self)
        co_return;
    // The result is stored and the busy flag cleared before the signals, so a listener reads the
    // finished state. Nothing is touched after captured(), whose listener may close the dialog.
    if (file && m_open) {
        m_result = std::move(file);
        m_capturing = false;
        emit changed();
        emit captured();
        co_return;
    }
    // After closing, a failure is not reported, since no one is looking at the dialog.
    if (m_open)
        m_error = QStringLiteral("Could not take the photo. Please try again.");
    m_capturing = false;
    emit changed();
}

QCoro::Task<std::optional<PosMemoryFile>> showAdminPhotoCamera(QString noCameraText)
{
    auto *state = new AdminPhotoCameraState();
    if (!noCameraText.isEmpty())
        state->setNoCameraText(noCameraText);
    // Keeps the QML engine from ever collecting the state, which must outlive the dialog so its
    // result can be read below.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    const QVariantMap properties{{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}};
    // The value passed to the closing callback is ignored; it only ends the wait. Whether a photo
    // was taken is read from the state instead.
    std::function<void(std::function<void(bool)>)> start = [properties](std::function<void(bool)> deliver) {
        PosOverlayPresenter::instance()->open(PosOverlayForm::dialog,
                                              QUrl(QStringLiteral("qrc:/screens/admin/AdminPhotoCameraDialog.qml")),
                                              properties, 0, true,
                                              [deliver](const std::optional<QVariant> &) { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
    // Releases the camera however the dialog was closed. The result is copied next, before the
    // state is scheduled for deletion, and is empty if no photo was taken.
    state->end();
    const std::optional<PosMemoryFile> result = state->result();
    state->deleteLater();
    co_return result;
}

// Returns nullopt when the dialog gave no photo, and throws when the photo cannot be written, so a
// caller can tell cancelling from failing.
QCoro::Task<std::optional<QString>> openMenuWebcamDialog()
{
    const std::optional<PosMemoryFile> still = co_await showAdminPhotoCamera();
    if (!still)
        co_return std::nullopt;
    QTemporaryFile file(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                            .filePath(QStringLiteral("kovra-menu-photo-XXXXXX.jpg")));
    // The file must remain after this object is destroyed, because only its path is returned;
    // removing it is left to whoever receives the path.
    file.setAutoRemove(false);
    // A short write, as on a full disk, counts as a failure, so the path of a cut-off picture is
    // not returned.
    if (!file.open() || file.write(still->bytes) != still->bytes.size())
        throw PosStateError(QStringLiteral("The photo could not be saved."));
    co_return file.fileName();
}
