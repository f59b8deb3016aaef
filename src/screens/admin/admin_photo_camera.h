#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include "models/admin_models.h"

// An open webcam with its live preview.
class MenuCameraController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // What a VideoOutput shows (a QMediaCaptureSession for the real camera), or null.
    virtual QObject *previewSession() const = 0;
    virtual QCoro::Task<PosMemoryFile> capture() = 0;
    // Frees the webcam for other programs.
    virtual QCoro::Task<void> release() = 0;
};

// A camera failure; code "NoCamera" when none is connected.
class MenuCameraError : public std::runtime_error
{
public:
    explicit MenuCameraError(const QString &code) : std::runtime_error(code.toStdString()), m_code(code) {}
    QString code() const { return m_code; }

private:
    QString m_code;
};

// The platform's webcams.
class MenuCameraSource
{
public:
    virtual ~MenuCameraSource() = default;
    virtual QCoro::Task<QStringList> cameras() = 0;
    // High resolution, no audio; initialised when the task ends.
    virtual QCoro::Task<std::shared_ptr<MenuCameraController>> open(int index) = 0;

    // QtMultimedia's devices.
    static std::shared_ptr<MenuCameraSource> platform();
    // The high preset: the largest picture at most 720 lines high (else the
    // smallest above), the faster one of two alike; -1 for none.
    static int highResolutionFormat(const QList<std::pair<QSize, float>> &resolutionsAndRates);
};

// The webcam dialog: one camera open at a time, released whenever the app
// is not in front (another window counts) and when the dialog ends.
class AdminPhotoCameraState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList cameraLabels READ cameraLabels NOTIFY changed)
    Q_PROPERTY(bool showPicker READ showPicker NOTIFY changed)
    Q_PROPERTY(int cameraIndex READ cameraIndex NOTIFY changed)
    Q_PROPERTY(QObject *previewSession READ previewSession NOTIFY changed)
    Q_PROPERTY(bool hasController READ hasController NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool capturing READ capturing NOTIFY changed)
    Q_PROPERTY(bool showRetry READ showRetry NOTIFY changed)
    Q_PROPERTY(bool canCapture READ canCapture NOTIFY changed)
    Q_PROPERTY(QString captureText READ captureText NOTIFY changed)

public:
    explicit AdminPhotoCameraState(std::shared_ptr<MenuCameraSource> source = MenuCameraSource::platform(),
                                   QObject *parent = nullptr);
    ~AdminPhotoCameraState() override;

    QStringList cameraLabels() const;
    bool showPicker() const { return m_cameras.size() > 1; }
    int cameraIndex() const { return m_cameraIndex; }
    QObject *previewSession() const;
    bool hasController() const { return m_controller != nullptr; }
    std::shared_ptr<MenuCameraController> controller() const { return m_controller; }
    QString error() const { return m_error; }
    bool capturing() const { return m_capturing; }
    bool showRetry() const { return !m_error.isEmpty() && !m_controller; }
    bool canCapture() const { return m_controller && !m_capturing; }
    QString captureText() const;
    bool isOpen() const { return m_open; }
    const std::optional<PosMemoryFile> &result() const { return m_result; }

    // The dialog has opened: observe the app and open the camera.
    Q_INVOKABLE void begin();
    Q_INVOKABLE void selectCamera(int index);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void capture();
    // The dialog ends (Cancel, a capture, any dismissal).
    Q_INVOKABLE void end();
    void applicationStateChanged(Qt::ApplicationState state);

    QCoro::Task<void> openCamera();
    QCoro::Task<void> captureAsync();
    // How long a camera may take to start before the dialog gives up on it.
    void setOpenLimit(std::chrono::milliseconds limit) { m_openLimit.setInterval(int(limit.count())); }
    // What "no camera" says: the menu editor points to its photo button, other pages to their own way.
    void setNoCameraText(const QString &text) { m_noCameraText = text; }

signals:
    void changed();
    // A still was taken: the dialog closes with result().
    void captured();

private:
    void releaseDetached(std::shared_ptr<MenuCameraController> controller);

    std::shared_ptr<MenuCameraSource> m_source;
    QStringList m_cameras;
    int m_cameraIndex = 0;
    std::shared_ptr<MenuCameraController> m_controller;
    quint64 m_openTicket = 0;
    bool m_capturing = false;
    QString m_error;
    bool m_open = false;
    std::optional<PosMemoryFile> m_result;
    QMetaObject::Connection m_appWatch;
    QTimer m_openLimit;
    QString m_noCameraText;
};

// The webcam dialog ("Take photo"): the captured still as a JPEG file in
// memory, or none when it was cancelled or dismissed.
QCoro::Task<std::optional<PosMemoryFile>> showAdminPhotoCamera(QString noCameraText = {});
// The same, saved as a JPEG file in the temporary folder: its path, or none.
QCoro::Task<std::optional<QString>> openMenuWebcamDialog();
