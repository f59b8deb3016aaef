#include "updates_status_gallery.h"

#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>

#include "widgets/pos_update_dialogs.h"

namespace {

QPointer<PosUpdateCheckState> check;
QPointer<PosOptionalUpdateBannerState> banner;
QPointer<PosUpdateDownloadState> download;

PosAppUpdate notice(const QString &status, bool link)
{
    PosAppUpdate update;
    update.status = status;
    update.currentVersion = QStringLiteral("1.0.0");
    update.latestVersion = QStringLiteral("2.4.0");
    update.latestBuild = 240;
    update.releaseNotes = QStringLiteral("Faster checkout on busy evenings.\nClearer kitchen tickets for split orders.\n"
                                         "The customer display shows the payment QR sooner.");
    if (status == u"required")
        update.minimumVersion = QStringLiteral("2.0.0");
    if (link)
        update.downloadUrl = QStringLiteral("https://downloads.kovra.example/pos/windows/kovra-pos-2.4.0.exe");
    update.sha256 = QString(64, u'a');
    return update;
}

} // namespace

void prepareGalleryUpdates(QQmlEngine &engine, const QString &scene)
{
    for (QObject *old : {static_cast<QObject *>(check.data()), static_cast<QObject *>(banner.data()),
                         static_cast<QObject *>(download.data())}) {
        if (old)
            old->deleteLater();
    }
    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("updateScene"), nullptr);
    context->setContextProperty(QStringLiteral("bannerScene"), nullptr);
    context->setContextProperty(QStringLiteral("downloadScene"), nullptr);
    if (!scene.startsWith(QLatin1String("Update")))
        return;
    check = new PosUpdateCheckState(&engine);
    banner = new PosOptionalUpdateBannerState(&engine);
    download = new PosUpdateDownloadState(&engine);
    if (scene == u"UpdateCheckChecking") {
        check->setPreviewCheck(true, std::nullopt);
    } else if (scene == u"UpdateCheckRequired") {
        check->setPreview(notice(QStringLiteral("required"), false));
    } else if (scene == u"UpdateCheckFailed") {
        check->setPreviewCheck(false, PosUpdateCheckResult::failed);
    } else if (scene == u"UpdateCheckUpToDate") {
        check->setPreview(PosAppUpdate());
    } else {
        check->setPreview(notice(QStringLiteral("optional"), !scene.contains(u"NoLink")));
    }
    const bool offered = !scene.contains(u"UpToDate") && !scene.contains(u"Failed") && !scene.contains(u"Checking");
    banner->setPreview(offered ? notice(QStringLiteral("optional"), !scene.contains(u"NoLink")) : PosAppUpdate());
    download->setUpdate(notice(QStringLiteral("optional"), true));
    PosUpdateInstallProgress report;
    if (scene == u"UpdateDownloadFailed") {
        report.phase = PosUpdateInstallPhase::failed;
        report.message = QStringLiteral("Downloaded update failed the SHA-256 checksum check.");
    } else if (scene == u"UpdateDownloadDone") {
        report.phase = PosUpdateInstallPhase::done;
        report.progress = 1.0;
        report.receivedBytes = report.totalBytes.emplace(48 * 1048576);
        report.message = QStringLiteral("Finish the installer wizard, then reopen this POS app.");
    } else {
        report.phase = PosUpdateInstallPhase::downloading;
        report.progress = 0.42;
        report.receivedBytes = 21 * 1048576;
        report.totalBytes = 50 * 1048576;
        report.message = QStringLiteral("Downloading… 42%");
    }
    download->setPreviewReport(report);
    context->setContextProperty(QStringLiteral("updateScene"), check.data());
    context->setContextProperty(QStringLiteral("bannerScene"), banner.data());
    context->setContextProperty(QStringLiteral("downloadScene"), download.data());
}
