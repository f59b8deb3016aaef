/*
 * Turns an update notice into the texts, colours and icons of the check dialog, the optional
 * banner and the download dialog, and runs the check and the install behind them. The notice views
 * read update() afresh on each call, from a preview or the controller, so changed() is what tells
 * them to read again. By default download() leads to startPosUpdateInstall(), which owns the
 * download state while its dialog is open. The check and the install are coroutines that may
 * finish after their object is gone; each holds a shared flag that the destructor turns false.
 */
#include "widgets/pos_update_dialogs.h"

#include <QDebug>
#include <QTimer>

#include "config/pos_app_info.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "widgets/pos_overlay_await.h"

namespace {

const QColor amber(0xB4, 0x53, 0x09);
const QColor green(0x05, 0x96, 0x69);
const QColor red(0xB9, 0x1C, 0x1C);

QString lookup(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

// A function-local static exists from the first call on, whatever the order in which other statics
// are built. While it is empty, posStandardInstallerOptions() gives default options, so setting an
// empty function restores them.
std::function<PosUpdateInstaller::Options()> &installerOptionsMaker()
{
    static std::function<PosUpdateInstaller::Options()> make;
    return make;
}

} // namespace

// ---------------------------------------------------------------- notice view

PosUpdateNoticeView::PosUpdateNoticeView(QObject *parent) : QObject(parent)
{
    // The returned task is not awaited; the install runs on by itself until its dialog closes.
    startInstall = [](PosAppUpdate update) { startPosUpdateInstall(std::move(update)); };
}

QObject *PosUpdateNoticeView::controllerObject() const
{
    return m_controller.data();
}

PosController *PosUpdateNoticeView::controller() const
{
    return m_controller.data();
}

void PosUpdateNoticeView::setControllerObject(QObject *object)
{
    // An object of another type casts to null and so counts as no controller.
    auto *controller = qobject_cast<PosController *>(object);
    if (m_controller == controller)
        return;
    // Without this, the previous controller would go on triggering changed() for a notice that is
    // no longer read from it.
    disconnect(m_watch);
    m_controller = controller;
    if (controller)
        m_watch = connect(controller, &PosController::changed, this, &PosUpdateNoticeView::changed);
    emit changed();
}

PosAppUpdate PosUpdateNoticeView::update() const
{
    // A preview wins over the controller; with neither, a default notice is returned, so callers
    // need no null check.
    if (m_preview)
        return *m_preview;
    return m_controller ? m_controller->appUpdate() : PosAppUpdate();
}

void PosUpdateNoticeView::setPreview(const PosAppUpdate &notice)
{
    m_preview = notice;
    emit changed();
}

bool PosUpdateNoticeView::canDownload() const
{
    const PosAppUpdate notice = update();
    // A link of blanks only counts as none, since it is trimmed before the test.
    return notice.installsNewerBuild() && !notice.downloadUrl.value_or(QString()).trimmed().isEmpty();
}

void PosUpdateNoticeView::download()
{
    // startInstall is replaceable and may be empty; calling an empty std::function would throw.
    if (canDownload() && startInstall)
        startInstall(update());
}

void PosUpdateNoticeView::openInBrowser()
{
    openPosAppUpdateUrl(update(), openUrl);
}

QString PosUpdateNoticeView::text(const char *key, const char *english, const QMap<QString, QString> &params) const
{
    return lookup(key, english, params);
}

// ---------------------------------------------------------------- check dialog

PosUpdateCheckState::PosUpdateCheckState(QObject *parent) : PosUpdateNoticeView(parent) {}

// A check still waiting holds its own copy of the flag, sees false when it resumes and leaves the
// destroyed members alone.
PosUpdateCheckState::~PosUpdateCheckState()
{
    *m_alive = false;
}

bool PosUpdateCheckState::checking() const
{
    return m_previewChecking || (controller() && controller()->isCheckingForUpdates());
}

void PosUpdateCheckState::setPreviewCheck(bool checking, std::optional<PosUpdateCheckResult> result)
{
    m_previewChecking = checking;
    m_lastResult = result;
    emit changed();
}

// The order of the tests decides: a running check hides any notice, and a known notice beats the
// last result. The title, body, colour and icon all build on this name, so a new view needs a
// branch in each of them.
QString PosUpdateCheckState::view() const
{
    if (checking())
        return QStringLiteral("checking");
    const PosAppUpdate notice = update();
    if (notice.isRequired())
        return QStringLiteral("required");
    if (notice.isOptional())
        return QStringLiteral("optional");
    // A failed check shows only when no notice is known: with an optional update at hand the view
    // stays "optional". An empty m_lastResult equals neither value and falls through to
    // "upToDate".
    if (notice.isNone()
        && (m_lastResult == PosUpdateCheckResult::failed || m_lastResult == PosUpdateCheckResult::unavailable))
        return QStringLiteral("failed");
    return QStringLiteral("upToDate");
}

QString PosUpdateCheckState::title() const
{
    const QString v = view();
    const PosAppUpdate notice = update();
    if (v == u"checking")
        return text("updateChecking", "Checking for updates…");
    if (v == u"required")
        return text("updateRequiredTitle", "Update required");
    if (v == u"optional")
        return text("updateAvailableTitle", "Update available · v{version}",
                    {{QStringLiteral("version"), notice.latestVersion.value_or(QString())}});
    if (v == u"failed")
        return text("updateCheckFailedTitle", "Could not check for updates");
    return text("updateUpToDate", "You are up to date ({version})",
                {{QStringLiteral("version"), PosAppInfo::versionLabel()}});
}

QString PosUpdateCheckState::subtitle() const
{
    const PosAppUpdate notice = update();
    const QString latest = notice.latestVersion.value_or(QString()).trimmed();
    // Goes by the notice and not by view(), so a known update keeps its "Latest" line even while a
    // new check runs.
    if (!latest.isEmpty() && !notice.isNone())
        return text("updateLatestLabel", "Latest {version}", {{QStringLiteral("version"), latest}});
    return text("updateInstalledLabel", "Installed {version}", {{QStringLiteral("version"), PosAppInfo::versionLabel()}});
}

QString PosUpdateCheckState::body() const
{
    const QString v = view();
    const PosAppUpdate notice = update();
    if (v == u"checking")
        return text("updateCheckingSecure", "Checking securely for updates…");
    if (v == u"required") {
        // The minimum is enough to lift the requirement, so it is named first: with minimum 2.0
        // and latest 2.3 the text asks for 2.0. The latest stands in only when no minimum is
        // given.
        const QString target = notice.minimumVersion.value_or(notice.latestVersion.value_or(QString()));
        return text("updateRequiredBody", "This POS is on {current}. Install {latest} to continue.",
                    {{QStringLiteral("current"), PosAppInfo::versionLabel()}, {QStringLiteral("latest"), target}});
    }
    if (v == u"optional") // this dialog's button is "Download update", not the banner's "Update"
        return text("updateAvailableBodyDownload", "Running {version}. Tap Download update to download and install.",
                    {{QStringLiteral("version"), PosAppInfo::versionLabel()}});
    if (v == u"failed")
        return text("updateCheckFailedBody", "The update server could not be reached. Check the connection and try again.");
    return text("updateUpToDateHint", "This register is running the latest published POS build.");
}

QColor PosUpdateCheckState::accent() const
{
    const QString v = view();
    if (v == u"required" || v == u"failed")
        return amber;
    if (v == u"upToDate")
        return green;
    // An invalid QColor stands for no accent, here for "checking" and "optional".
    return QColor();
}

QString PosUpdateCheckState::icon() const
{
    const QString v = view();
    if (v == u"required")
        return QStringLiteral("priority_high");
    if (v == u"failed")
        return QStringLiteral("error_outline");
    if (v == u"upToDate")
        return QStringLiteral("verified");
    return QStringLiteral("system_update");
}

QString PosUpdateCheckState::releaseNotes() const
{
    if (checking())
        return {};
    const PosAppUpdate notice = update();
    if (notice.isNone())
        return {};
    return notice.releaseNotes.value_or(QString()).trimmed();
}

// The counterpart of canDownload(): with a newer build known and no check running, exactly one of
// the two is true.
bool PosUpdateCheckState::showNoLink() const
{
    const PosAppUpdate notice = update();
    return !checking() && notice.installsNewerBuild() && notice.downloadUrl.value_or(QString()).trimmed().isEmpty();
}

void PosUpdateCheckState::start()
{
    // Only the first start() runs a check; checkAgain() has no such guard and runs one per call.
    if (m_started)
        return;
    m_started = true;
    checkAgain();
}

void PosUpdateCheckState::checkAgain()
{
    runCheck();
}

QCoro::Task<void> PosUpdateCheckState::runCheck()
{
    // Copied before the wait, because m_alive itself is gone once the object is destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<PosController> pos = controller();
    if (!pos)
        co_return;
    // Preset to failed, so an exception that skips the assignment below is recorded as a failed
    // check.
    PosUpdateCheckResult result = PosUpdateCheckResult::failed;
    try {
        result = co_await pos->checkForUpdates();
    } catch (const std::exception &error) {
        qDebug().noquote() << "Update check failed:" << error.what();
    }
    // Nothing after this point may run on a destroyed object, as both m_lastResult and changed()
    // belong to it.
    if (!*alive)
        co_return;
    // A check refused as busy tells nothing: the one running decides.
    if (result != PosUpdateCheckResult::busy)
        m_lastResult = result;
    emit changed();
}

// ---------------------------------------------------------------- banner

bool PosOptionalUpdateBannerState::shown() const
{
    // A preview needs no controller and goes by its build alone.
    if (m_preview)
        return m_preview->installsNewerBuild();
    return controller() && controller()->showOptionalUpdateBanner();
}

QString PosOptionalUpdateBannerState::title() const
{
    return text("updateAvailableTitle", "Update available · v{version}",
                {{QStringLiteral("version"), update().latestVersion.value_or(QString())}});
}

QString PosOptionalUpdateBannerState::body() const
{
    const QString notes = update().releaseNotes.value_or(QString()).trimmed();
    if (!notes.isEmpty())
        return notes;
    return text("updateAvailableBody", "Running {version}. Tap Update to download and install.",
                {{QStringLiteral("version"), PosAppInfo::versionLabel()}});
}

bool PosOptionalUpdateBannerState::canUpdate() const
{
    // Tests the link only; download() still checks through canDownload() that the build is newer.
    return !update().downloadUrl.value_or(QString()).trimmed().isEmpty();
}

void PosOptionalUpdateBannerState::later()
{
    if (controller())
        controller()->dismissOptionalUpdate();
}

// ---------------------------------------------------------------- download dialog

PosUpdateDownloadState::PosUpdateDownloadState(QObject *parent) : QObject(parent)
{
    // Taken once at construction: a maker set later reaches only the states created after it.
    m_options = posStandardInstallerOptions();
}

// The flag falls before cancel(), so if cancelling resumes run() at once, run() already sees false
// and skips the members.
PosUpdateDownloadState::~PosUpdateDownloadState()
{
    *m_alive = false;
    if (m_installer)
        m_installer->cancel();
}

QString PosUpdateDownloadState::phase() const
{
    // With no default label, the compiler can warn when a new phase is left out here.
    switch (m_report.phase) {
    case PosUpdateInstallPhase::preparing:
        return QStringLiteral("preparing");
    case PosUpdateInstallPhase::downloading:
        return QStringLiteral("downloading");
    case PosUpdateInstallPhase::opening:
        return QStringLiteral("opening");
    case PosUpdateInstallPhase::done:
        return QStringLiteral("done");
    case PosUpdateInstallPhase::failed:
        return QStringLiteral("failed");
    case PosUpdateInstallPhase::cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

QString PosUpdateDownloadState::title() const
{
    switch (m_report.phase) {
    case PosUpdateInstallPhase::done:
        return lookup("updateInstallerOpened", "Installer opened");
    case PosUpdateInstallPhase::failed:
        // A failure that still kept the package is titled as downloaded, since the file is there
        // to use.
        if (m_report.packageKept)
            return lookup("updateDownloadedTitle", "Update downloaded");
        return lookup("updateFailed", "Update failed");
    case PosUpdateInstallPhase::cancelled:
        return lookup("updateCancelled", "Cancelled");
    default:
        return lookup("updateDownloading", "Downloading update");
    }
}

QString PosUpdateDownloadState::subtitle() const
{
    const QString version = m_update.latestVersion.value_or(QString()).trimmed();
    if (version.isEmpty())
        return lookup("updateInstalling", "Installing the latest POS build");
    return lookup("updateVersion", "Version {version}", {{QStringLiteral("version"), version}});
}

QString PosUpdateDownloadState::message() const
{
    // Until a report brings its own message, the line reads as preparing.
    return m_report.message.value_or(lookup("updatePreparing", "Preparing download…"));
}

QColor PosUpdateDownloadState::accent() const
{
    if (failed())
        return red;
    // A kept package gets the same green as a finished install, whatever its phase, once failed()
    // has been ruled out. The icon follows the same order, so change the two together.
    if (m_report.phase == PosUpdateInstallPhase::done || m_report.packageKept)
        return green;
    return QColor();
}

QString PosUpdateDownloadState::icon() const
{
    if (failed())
        return QStringLiteral("error_outline");
    if (m_report.phase == PosUpdateInstallPhase::done || m_report.packageKept)
        return QStringLiteral("check_circle");
    return QStringLiteral("system_update");
}

double PosUpdateDownloadState::progress() const
{
    // Unknown progress becomes -1, which stays distinct from 0.0, a download with nothing received
    // yet.
    return m_report.progress.value_or(-1.0);
}

QString PosUpdateDownloadState::byteLine() const
{
    // Without a positive total there is no line at all, rather than one ending in "/ 0".
    if (!busy() || !m_report.totalBytes || *m_report.totalBytes <= 0)
        return {};
    return formatUpdateBytes(m_report.receivedBytes) + QStringLiteral(" / ") + formatUpdateBytes(*m_report.totalBytes);
}

void PosUpdateDownloadState::setPreviewReport(const PosUpdateInstallProgress &report)
{
    // Marks the state as begun, so a later begin() cannot start a real install over the preview.
    m_begun = true;
    m_report = report;
    emit changed();
}

void PosUpdateDownloadState::begin()
{
    // run() sets m_begun before its first wait, so a second begin() stops here. Calling run()
    // directly passes this guard by and makes a new installer.
    if (m_begun)
        return;
    run();
}

QCoro::Task<PosUpdateInstallProgress> PosUpdateDownloadState::run()
{
    m_begun = true;
    const std::shared_ptr<bool> alive = m_alive;
    m_installer = std::make_unique<PosUpdateInstaller>(m_options);
    // The installer keeps the callback, so it holds a QPointer instead of this; a report arriving
    // after the object is gone finds null and is dropped.
    QPointer<PosUpdateDownloadState> self(this);
    // Named first: GCC 12 miscompiles a lambda written inside a co_await.
    std::function<void(const PosUpdateInstallProgress &)> show = [self](const PosUpdateInstallProgress &report) {
        if (!self)
            return;
        self->m_report = report;
        emit self->changed();
    };
    auto installing = m_installer->install(m_update, std::move(show));
    PosUpdateInstallProgress last = co_await std::move(installing);
    // The caller gets the final report either way; only the update of the members depends on the
    // object still being there.
    if (*alive) {
        m_report = last;
        emit changed();
    }
    co_return last;
}

void PosUpdateDownloadState::cancel()
{
    // Before run() there is no installer and nothing to cancel.
    if (m_installer)
        m_installer->cancel();
}

void PosUpdateDownloadState::openInBrowser()
{
    openPosAppUpdateUrl(m_update, openUrl);
}

void PosUpdateDownloadState::closed()
{
    cancel();
}

// ---------------------------------------------------------------- openers

PosUpdateInstaller::Options posStandardInstallerOptions()
{
    const auto &make = installerOptionsMaker();
    return make ? make() : PosUpdateInstaller::Options();
}

void setPosStandardInstallerOptions(std::function<PosUpdateInstaller::Options()> make)
{
    installerOptionsMaker() = std::move(make);
}

QCoro::Task<void> openPosUpdateCheckScreen(QPointer<PosController> controller)
{
    // Stored as a plain QObject pointer; a controller already gone is passed as null.
    QVariantMap properties{{QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller.data())}};
    co_await posAwaitOverlay(PosOverlayForm::dialog, QStringLiteral("qrc:/widgets/PosUpdateCheckDialog.qml"),
                             properties);
}

QCoro::Task<void> startPosUpdateInstall(PosAppUpdate update)
{
    // Repeats the test of canDownload(), because this function can be called without going through
    // download(). A notice that fails it opens no dialog.
    if (!update.installsNewerBuild() || update.downloadUrl.value_or(QString()).trimmed().isEmpty())
        co_return;
    // Lives while the dialog is open; closing it cancels a running download.
    auto download = std::make_unique<PosUpdateDownloadState>();
    // Must come before the dialog opens: run() hands this notice to the installer as soon as
    // begin() is called.
    download->setUpdate(update);
    // The dialog gets a bare pointer; the unique_ptr in the coroutine frame stays the owner across
    // the wait below.
    QVariantMap properties{{QStringLiteral("download"), QVariant::fromValue<QObject *>(download.get())}};
    PosOverlayBarrier barrier;
    barrier.dismissible = false; // a tap outside does not stop a download
    const std::optional<QVariant> answer = co_await posAwaitOverlay(
        PosOverlayForm::dialog, QStringLiteral("qrc:/widgets/PosUpdateDownloadDialog.qml"), properties, barrier);
    // Runs however the dialog ended, and before the browser opens, so the download here is told to
    // stop first.
    download->closed();
    // Only the answer "browser" goes on to the link; a dismissal or another answer just ends the
    // function and destroys the state.
    if (answer && answer->toString() == u"browser")
        download->openInBrowser();
}
