#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "models/pos_app_update.h"
#include "services/pos_update_installer.h"

class PosController;

// What the update views read of the register controller, with the actions
// they start; shared by the check dialog and the banner.
class PosUpdateNoticeView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)

public:
    explicit PosUpdateNoticeView(QObject *parent = nullptr);

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    PosController *controller() const;

    PosAppUpdate update() const;
    bool canDownload() const;
    // The gallery's pictures: this notice instead of the controller's.
    void setPreview(const PosAppUpdate &notice);

    // The notice's download dialog; the browser for the link (http/https only).
    Q_INVOKABLE void download();
    Q_INVOKABLE void openInBrowser();

    // Where "Download update" and "Open in browser" go (tests record them).
    std::function<void(PosAppUpdate)> startInstall;
    std::function<bool(const QUrl &)> openUrl;

signals:
    void changed();

protected:
    QString text(const char *key, const char *english, const QMap<QString, QString> &params = {}) const;

protected:
    std::optional<PosAppUpdate> m_preview;

private:
    QPointer<PosController> m_controller;
    QMetaObject::Connection m_watch;
};

// The "Check for updates" dialog: one check when it opens, then the
// controller's notice as checking, up to date, available, required, or
// "Could not check for updates" when the check failed and nothing is known.
class PosUpdateCheckState : public PosUpdateNoticeView
{
    Q_OBJECT
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
    Q_PROPERTY(bool showNoLink READ showNoLink NOTIFY changed)
    Q_PROPERTY(bool canDownload READ canDownload NOTIFY changed)

public:
    explicit PosUpdateCheckState(QObject *parent = nullptr);
    ~PosUpdateCheckState() override;

    bool checking() const;
    // "checking", "required", "optional", "upToDate" or "failed".
    QString view() const;
    QString title() const;
    QString subtitle() const;
    QString body() const;
    QColor accent() const; // invalid: the theme's primary colour
    QString icon() const;
    QString releaseNotes() const;
    bool showNoLink() const;

    // The dialog's one check; later calls do nothing.
    Q_INVOKABLE void start();
    Q_INVOKABLE void checkAgain();
    QCoro::Task<void> runCheck();
    // The gallery's pictures: a check running, or the last one's answer.
    void setPreviewCheck(bool checking, std::optional<PosUpdateCheckResult> result);

private:
    bool m_started = false;
    bool m_previewChecking = false;
    std::optional<PosUpdateCheckResult> m_lastResult;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The optional-update strip over the register and the kitchen board.
class PosOptionalUpdateBannerState : public PosUpdateNoticeView
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(bool canUpdate READ canUpdate NOTIFY changed)

public:
    using PosUpdateNoticeView::PosUpdateNoticeView;

    bool shown() const;
    QString title() const;
    QString body() const;
    bool canUpdate() const;

    Q_INVOKABLE void later();
};

// The download dialog: runs the installer once, shows each report, and
// cancels the download when it closes.
class PosUpdateDownloadState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed) // below 0: running without a value
    Q_PROPERTY(QString byteLine READ byteLine NOTIFY changed)

public:
    explicit PosUpdateDownloadState(QObject *parent = nullptr);
    ~PosUpdateDownloadState() override;

    // The notice to install and the installer's settings (before begin()).
    void setUpdate(const PosAppUpdate &update) { m_update = update; }
    void setInstallerOptions(PosUpdateInstaller::Options options) { m_options = std::move(options); }
    std::function<bool(const QUrl &)> openUrl;

    QString phase() const;
    bool busy() const { return m_report.isBusy(); }
    // A verified package that only waits to be opened by hand is no failure.
    bool failed() const { return m_report.phase == PosUpdateInstallPhase::failed && !m_report.packageKept; }
    bool finished() const { return m_report.isFinal(); }
    QString title() const;
    QString subtitle() const;
    QString message() const;
    QColor accent() const;
    QString icon() const;
    double progress() const;
    QString byteLine() const;
    const PosUpdateInstallProgress &report() const { return m_report; }
    // The gallery's pictures: a report as the installer would give it.
    void setPreviewReport(const PosUpdateInstallProgress &report);

    Q_INVOKABLE void begin();
    QCoro::Task<PosUpdateInstallProgress> run();
    Q_INVOKABLE void cancel();
    // "Open in browser" of a failed download (the dialog closes first).
    Q_INVOKABLE void openInBrowser();
    // The dialog has closed for any reason.
    Q_INVOKABLE void closed();

signals:
    void changed();

private:
    PosAppUpdate m_update;
    PosUpdateInstaller::Options m_options;
    std::unique_ptr<PosUpdateInstaller> m_installer;
    PosUpdateInstallProgress m_report;
    bool m_begun = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The installer's settings in the app: the close guard and the system opener.
PosUpdateInstaller::Options posStandardInstallerOptions();
void setPosStandardInstallerOptions(std::function<PosUpdateInstaller::Options()> make);

// Opens the check dialog; completes when it closes.
QCoro::Task<void> openPosUpdateCheckScreen(QPointer<PosController> controller);
// Shows the download dialog for a newer build with a link; else nothing.
QCoro::Task<void> startPosUpdateInstall(PosAppUpdate update);
