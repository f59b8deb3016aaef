/*
 * Three sets of view states are rebuilt on each scene change: the update states here, the system
 * status states and the offline status states. prepareGalleryUpdates is the entry point and calls
 * prepareStatusScene first, which calls prepareOfflineScene first. Each of the three follows the
 * same course: delete the states of the last scene, reset its context properties to null, then
 * create and publish new states if the scene name matches. The engine is the parent of the states,
 * and the file-level QPointers remember them between calls.
 */
#include "updates_status_gallery.h"

#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>

#include "services/offline/order_sync_service.h"
#include "widgets/pos_offline_status.h"
#include "widgets/pos_system_status.h"
#include "widgets/pos_update_dialogs.h"

namespace {

// QPointers turn null when the engine deletes its children, so a later call cannot reach a
// destroyed state through them.
QPointer<PosUpdateCheckState> check;
QPointer<PosOptionalUpdateBannerState> banner;
QPointer<PosUpdateDownloadState> download;
// The dialog state and the three button states share this list through their common base, so one
// loop can clear them.
QList<QPointer<PosSystemStatusSources>> statusStates;

// Level 1 differs from level 2 in just two values: the printer is in attention rather than error,
// and the connection is online rather than offline. Both have the paper message and a missing
// scanner.
PosSystemStatusSources::Preview statusPreview(int level)
{
    // 0 all ready, 1 needs attention, 2 error
    PosSystemStatusSources::Preview p;
    UsbPrinterConfig config;
    config.name = QStringLiteral("Counter TM-80");
    p.printer.config = config;
    p.printer.state = level == 0 ? PrinterHealthState::ready : PrinterHealthState::error;
    if (level != 0)
        p.printer.message = QStringLiteral("Printer is out of paper.");
    // Level 1 has already been given the error state above, so this line must stay after that
    // assignment.
    if (level == 1)
        p.printer.state = PrinterHealthState::attention;
    p.connectivity = level == 2 ? ConnectionStatus::offline : ConnectionStatus::online;
    p.scannerConnected = level == 0;
    p.scannerDetail = level == 0 ? QStringLiteral("Scanner connected.") : QStringLiteral("Scanner is not connected.");
    // At levels 1 and 2 p.display keeps its default, so those previews carry no customer display
    // entry.
    if (level == 0) {
        CustomerDisplayStatus display;
        display.connected = true;
        display.device = QStringLiteral("dqr222");
        display.message = QStringLiteral("DQR-222 connected on COM4.");
        p.display = display;
    }
    return p;
}

QList<QPointer<PosOfflineStatusState>> offlineStates;

// Five views side by side: offline and empty, offline with sales waiting,
// online with sales waiting, sending, and failed sales.
void prepareOfflineScene(QQmlEngine &engine, const QString &scene)
{
    // Deletion is deferred to the event loop, so QML that still shows an old state does not lose
    // it in the middle of this call.
    for (const auto &old : offlineStates) {
        if (old)
            old->deleteLater();
    }
    offlineStates.clear();
    // A row's index becomes its property name: row 3, the sending case, is published as
    // offlineCase3. The loop bound and the number of rows have to change together.
    const PosOfflineInputs cases[] = {
        {true, false, 0, 0, {}},
        {true, false, 5, 2, {}},
        {false, false, 3, 0, {}},
        {false, true, 3, 0, {}},
        {false, false, 2, 2,
         QStringLiteral("Naan is not available. ") + OrderSyncService::switchedOffAdvice({QStringLiteral("Naan")})},
    };
    for (int i = 0; i < 5; ++i) {
        // Outside the OfflineStatus scene the pointer stays null, but the five names are still
        // set, so QML can read them without a reference error.
        QObject *state = nullptr;
        if (scene == u"OfflineStatus") {
            auto *made = new PosOfflineStatusState(&engine);
            made->setPreview(cases[i]);
            offlineStates << made;
            state = made;
        }
        engine.rootContext()->setContextProperty(QStringLiteral("offlineCase%1").arg(i), state);
    }
}

// The offline states are prepared before the early return below, because their scene does not
// start with "SystemStatus".
void prepareStatusScene(QQmlEngine &engine, const QString &scene)
{
    prepareOfflineScene(engine, scene);
    for (const auto &old : statusStates) {
        if (old)
            old->deleteLater();
    }
    statusStates.clear();
    QQmlContext *context = engine.rootContext();
    for (const char *name : {"statusScene", "statusReadyButton", "statusAttentionButton", "statusErrorButton"})
        context->setContextProperty(QString::fromLatin1(name), nullptr);
    if (!scene.startsWith(QLatin1String("SystemStatus")))
        return;
    PosSystemStatusHooks quiet;
    auto *dialog = new PosSystemStatusDialogState(&engine);
    dialog->setHooks(quiet);
    // The dialog has two looks: a name containing "Ready" gives level 0, and other SystemStatus
    // scenes give level 2. Level 1 appears on a button alone.
    dialog->setPreview(statusPreview(scene.contains(u"Ready") ? 0 : 2));
    statusStates << dialog;
    context->setContextProperty(QStringLiteral("statusScene"), dialog);
    const char *names[] = {"statusReadyButton", "statusAttentionButton", "statusErrorButton"};
    // The index serves both as the preview level and as the position in names, so the names must
    // stay in the order ready, attention, error.
    for (int level = 0; level < 3; ++level) {
        auto *button = new PosSystemStatusButtonState(&engine);
        button->setHooks(quiet);
        button->setPreview(statusPreview(level));
        statusStates << button;
        context->setContextProperty(QString::fromLatin1(names[level]), button);
    }
}

// Builds one release notice, from 1.0.0 to 2.4.0. A minimum version is added for "required" alone;
// at 2.0.0 it lies above the current version. Without link, downloadUrl keeps its default.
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
    // A SHA-256 digest written in hex has 64 digits, so the text has the proper length.
    update.sha256 = QString(64, u'a');
    return update;
}

} // namespace

void prepareGalleryUpdates(QQmlEngine &engine, const QString &scene)
{
    prepareStatusScene(engine, scene);
    // The casts give the three pointers one common type, which the braced list needs. On the first
    // call they are null, hence the check inside the loop.
    for (QObject *old : {static_cast<QObject *>(check.data()), static_cast<QObject *>(banner.data()),
                         static_cast<QObject *>(download.data())}) {
        if (old)
            old->deleteLater();
    }
    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("updateScene"), nullptr);
    context->setContextProperty(QStringLiteral("bannerScene"), nullptr);
    context->setContextProperty(QStringLiteral("downloadScene"), nullptr);
    // "…Update" scenes of other screens show the optional-update banner too.
    if (!scene.startsWith(QLatin1String("Update")) && !scene.endsWith(QLatin1String("Update")))
        return;
    // The old objects may still await deletion here; assigning the QPointers just moves them on to
    // the new states.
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
        // Download scenes and the "…Update" scenes of other screens also end up here, with an
        // optional update that has a link unless the name contains "NoLink".
        check->setPreview(notice(QStringLiteral("optional"), !scene.contains(u"NoLink")));
    }
    // The match is on parts of the name, so it reaches beyond the check scenes:
    // "UpdateDownloadFailed" contains "Failed" and gets an empty banner, while
    // "UpdateCheckRequired" gets the banner of an optional update.
    const bool offered = !scene.contains(u"UpToDate") && !scene.contains(u"Failed") && !scene.contains(u"Checking");
    banner->setPreview(offered ? notice(QStringLiteral("optional"), !scene.contains(u"NoLink")) : PosAppUpdate());
    download->setUpdate(notice(QStringLiteral("optional"), true));
    PosUpdateInstallProgress report;
    if (scene == u"UpdateDownloadFailed") {
        report.phase = PosUpdateInstallPhase::failed;
        report.message = QStringLiteral("The update server could not be reached. Check the connection and try again. "
                                        "The package downloaded earlier is still at "
                                        "/home/cashier/.local/share/KOVRA POS/updates/kovra-pos-9.9.0.zip.");
    } else if (scene == u"UpdateDownloadKept") {
        // The phase is failed although progress is 1.0: the download itself finished and the
        // package is on disk, but it could not be opened. packageKept and filePath set this case
        // apart from a failed download.
        report.phase = PosUpdateInstallPhase::failed;
        report.progress = 1.0;
        // emplace returns a reference to the new value, so received and total both become 48 ×
        // 1048576 = 50331648 bytes.
        report.receivedBytes = report.totalBytes.emplace(48 * 1048576);
        report.filePath = QStringLiteral("/home/cashier/.local/share/KOVRA POS/updates/kovra-pos-9.9.0.zip");
        report.message = QStringLiteral("The update was downloaded and verified, but no program here opens it. Open "
                                        "/home/cashier/.local/share/KOVRA POS/updates/kovra-pos-9.9.0.zip to install it.");
        report.packageKept = true;
    } else if (scene == u"UpdateDownloadDone") {
        report.phase = PosUpdateInstallPhase::done;
        report.progress = 1.0;
        report.receivedBytes = report.totalBytes.emplace(48 * 1048576);
        report.message = QStringLiteral("Finish the installer wizard, then reopen this POS app.");
    } else {
        report.phase = PosUpdateInstallPhase::downloading;
        // The numbers agree with each other: 21 of 50 MiB is 0.42, the 42% in the message. Change
        // them together.
        report.progress = 0.42;
        report.receivedBytes = 21 * 1048576;
        report.totalBytes = 50 * 1048576;
        report.message = QStringLiteral("Downloading… 42%");
    }
    download->setPreviewReport(report);
    // The states are published once they are filled, so bindings do not first see them half set
    // up.
    context->setContextProperty(QStringLiteral("updateScene"), check.data());
    context->setContextProperty(QStringLiteral("bannerScene"), banner.data());
    context->setContextProperty(QStringLiteral("downloadScene"), download.data());
}
