// The update check dialog, the optional-update banner and the download dialog
// over the real register controller and the loopback server; each loads
// without a QML warning in both themes.
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QtTest>

#include "config/pos_app_info.h"
#include "providers/pos_controller_fixture.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"
#include "widgets/pos_update_dialogs.h"
#include "widgets/settings_widget_qml_types.h"

using namespace ctl_fixture;

namespace {

// Builds a sync answer with the same two revisions the register was started with, so only the
// update part differs between tests. An empty update leaves "app_update" out altogether, which is
// how the tests say that no update is offered.
QJsonObject syncWith(const QJsonObject &update)
{
    QJsonObject data{{"sync", QJsonObject{{"menu_revision", "m1"}, {"bootstrap_revision", "b1"}}}};
    if (!update.isEmpty())
        data.insert("app_update", update);
    return wrapped(data);
}

// The revisions must match those in syncWith, so that a later sync reports no change of menu or
// bootstrap.
QJsonObject bootstrapWithRevisions()
{
    QJsonObject json = bootstrapJson({"access_pos"});
    json.insert("sync", QJsonObject{{"menu_revision", "m1"}, {"bootstrap_revision", "b1"}});
    return json;
}

// The tests count requests to the sync address exactly, and a background poll would add its own.
// An hour keeps it out of a test run.
PosControllerTimings quietPoll()
{
    PosControllerTimings timings = fastTimings();
    timings.revisionPoll = std::chrono::hours(1);
    return timings;
}

// The stored server, the session and the two answers are in place before the controller is made
// and initialized, because initialize() uses them at once. It is called from init(), so a failed
// phase check makes Qt Test skip the test function.
void startRegister(Rig &rig)
{
    rig.storeServer(rig.server.url());
    rig.storeSession(rig.session(42, true));
    rig.answerMe(profileJson({"access_pos"}, true));
    rig.answerBootstrap(bootstrapWithRevisions());
    rig.make(quietPoll());
    posWait(rig.controller->initialize());
    QCOMPARE(rig.controller->phase(), PosAppPhase::ready);
}

// Stands in for the web browser: notes each address and runs a check then.
class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    // Must be set before the first address comes in; calling an empty std::function throws.
    std::function<void(const QUrl &)> opened;
public slots:
    // A slot, because QDesktopServices finds its handler by name through the meta-object.
    void open(const QUrl &url) { opened(url); }
};

} // namespace

// The QML engine is shared by all tests of the class, while the server and controller in the rig
// are made anew for each test and each data row.
class TestUpdateDialogs : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    std::unique_ptr<Rig> rig;

    // Holds the state by reference, so the state has to outlive the task; the callers make sure of
    // it by waiting for the end with posWait.
    QCoro::Task<void> settle(PosUpdateCheckState &state) { co_await state.runCheck(); }

private slots:
    void initTestCase()
    {
        // The source of "1.0.0 (1)" in the expected texts, and the version that offered updates
        // are compared with.
        PosAppInfo::setInstalled(QStringLiteral("1.0.0"), QStringLiteral("1"));
        QVERIFY(startQml(this));
        registerSettingsWidgetQmlTypes(*engine);
    }

    void cleanupTestCase() { stopQml(); }

    void init()
    {
        // Screens left by an earlier test go before a new rig is made, so none of them meets a
        // controller it was not loaded with.
        resetScreens();
        rig = std::make_unique<Rig>();
        startRegister(*rig);
    }

    void cleanup()
    {
        // The loaded views refer to the rig's controller without owning it, so they are destroyed
        // before the rig.
        resetScreens();
        rig.reset();
    }

    void checkViews_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("update");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("canDownload");
        QTest::addColumn<bool>("noLink");
        QTest::addColumn<QString>("notes");
        const QString link = "https://cdn.example/setup.exe";
        // The latest version equals the installed one and no status is sent, yet 1.0.0 is below
        // the minimum 1.5.0, and that alone makes the update required. The body names the minimum,
        // the subtitle the latest version.
        QTest::newRow("required by the minimum only")
            << 200 << QJsonObject{{"latest_version", "1.0.0"}, {"min_version", "1.5.0"}, {"download_url", link}}
            << "required" << "Update required" << "Latest 1.0.0"
            << "This POS is on 1.0.0 (1). Install 1.5.0 to continue." << false << false << "";
        // Without a link the update is still announced, but it cannot be downloaded and the note
        // about the missing link is shown.
        QTest::newRow("optional without a link")
            << 200 << QJsonObject{{"latest_version", "2.0.0"}, {"status", "optional"}} << "optional"
            << "Update available · v2.0.0" << "Latest 2.0.0" << "Running 1.0.0 (1). Tap Download update to download and install."
            << false << true << "";
        // The blanks and the line end around the notes are cut off before they are shown.
        QTest::newRow("optional with a link and notes")
            << 200
            << QJsonObject{{"latest_version", "2.0.0"}, {"status", "optional"}, {"download_url", link},
                           {"release_notes", "  Faster checkout\n"}}
            << "optional" << "Update available · v2.0.0" << "Latest 2.0.0"
            << "Running 1.0.0 (1). Tap Download update to download and install." << true << false << "Faster checkout";
        // Notes made only of blanks come out empty, the same as no notes.
        QTest::newRow("notes of blanks")
            << 200
            << QJsonObject{{"latest_version", "2.0.0"}, {"status", "optional"}, {"download_url", link},
                           {"release_notes", "  \n "}}
            << "optional" << "Update available · v2.0.0" << "Latest 2.0.0"
            << "Running 1.0.0 (1). Tap Download update to download and install." << true << false << "";
        QTest::newRow("up to date") << 200 << QJsonObject{} << "upToDate" << "You are up to date (1.0.0 (1))"
                                    << "Installed 1.0.0 (1)"
                                    << "This register is running the latest published POS build." << false << false
                                    << "";
        // The server's word "optional" does not decide by itself: 0.9.0 is older than the
        // installed 1.0.0, so nothing is offered although there is a link.
        QTest::newRow("installed build is newer")
            << 200 << QJsonObject{{"latest_version", "0.9.0"}, {"status", "optional"}, {"download_url", link}}
            << "upToDate" << "You are up to date (1.0.0 (1))" << "Installed 1.0.0 (1)"
            << "This register is running the latest published POS build." << false << false << "";
        // With no earlier answer to fall back on, a failed check gets its own view instead of
        // claiming that the register is up to date.
        QTest::newRow("check failed, nothing known")
            << 500 << QJsonObject{} << "failed" << "Could not check for updates" << "Installed 1.0.0 (1)"
            << "The update server could not be reached. Check the connection and try again." << false << false << "";
    }

    void checkViews()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, update);
        QFETCH(QString, view);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, body);
        QFETCH(bool, canDownload);
        QFETCH(bool, noLink);
        QFETCH(QString, notes);
        // For a status other than 200 the update column is not used; the server answers with a
        // plain error message.
        rig->server.setReply("GET", syncPath,
                             status == 200 ? FakeReply::json(200, syncWith(update))
                                           : FakeReply::json(status, QJsonObject{{"message", "down"}}));
        PosUpdateCheckState state;
        state.setControllerObject(rig->controller.get());
        // Runs the check directly and waits for its end, so the getters below are read from a
        // settled state.
        posWait(settle(state));
        QCOMPARE(state.view(), view);
        QCOMPARE(state.title(), title);
        QCOMPARE(state.subtitle(), subtitle);
        QCOMPARE(state.body(), body);
        QCOMPARE(state.canDownload(), canDownload);
        QCOMPARE(state.showNoLink(), noLink);
        QCOMPARE(state.releaseNotes(), notes);
    }

    // A dialog closed during its check and opened again shows checking until
    // that first check ends; its own request is refused as busy, not repeated.
    void reopenedDuringACheckWaitsForIt()
    {
        const QJsonObject optional{{"latest_version", "2.0.0"}, {"status", "optional"}};
        // The delay keeps the first check running while its dialog is destroyed and the second one
        // is opened.
        rig->server.setReply("GET", syncPath, FakeReply::json(200, syncWith(optional)).delayed(400));
        // On the heap so that it can be destroyed in the middle of its check, as closing the
        // dialog does.
        auto first = std::make_unique<PosUpdateCheckState>();
        first->setControllerObject(rig->controller.get());
        first->start();
        QVERIFY(first->checking());
        // The check belongs to the controller and goes on without the state that asked for it.
        first.reset();

        PosUpdateCheckState second;
        second.setControllerObject(rig->controller.get());
        second.start();
        QCOMPARE(second.view(), QStringLiteral("checking"));
        QCOMPARE(second.title(), QStringLiteral("Checking for updates…"));
        // The second state gets its view from the end of the first check, which the single request
        // counted below confirms.
        QTRY_COMPARE(second.view(), QStringLiteral("optional"));
        QCOMPARE(rig->requestsTo("GET", syncPath), 1);
        second.start(); // once per opening
        QCOMPARE(rig->requestsTo("GET", syncPath), 1);
    }

    void actionsGoToTheInstallerAndTheBrowser()
    {
        const QJsonObject optional{{"latest_version", "2.0.0"}, {"status", "optional"},
                                   {"download_url", "https://cdn.example/setup.exe"}};
        rig->server.setReply("GET", syncPath, FakeReply::json(200, syncWith(optional)));
        PosUpdateCheckState state;
        state.setControllerObject(rig->controller.get());
        QList<PosAppUpdate> installs;
        QList<QUrl> opened;
        // Both ways out are replaced by recorders, so no installer dialog and no real browser is
        // started.
        state.startInstall = [&installs](PosAppUpdate update) { installs << update; };
        state.openUrl = [&opened](const QUrl &url) {
            opened << url;
            return true;
        };
        // The check has to end first, since download() and openInBrowser() act on the update it
        // found.
        posWait(settle(state));
        state.download();
        state.openInBrowser();
        QCOMPARE(installs.size(), 1);
        QCOMPARE(installs.first().latestVersion, std::optional<QString>("2.0.0"));
        QCOMPARE(opened, QList<QUrl>{QUrl("https://cdn.example/setup.exe")});
    }

    void bannerOffersUntilPutOff()
    {
        PosOptionalUpdateBannerState banner;
        banner.setControllerObject(rig->controller.get());
        // Nothing is offered until a check has found something; setting the controller does not
        // make an offer by itself.
        QVERIFY(!banner.shown());
        // The notes are only blanks, so the banner's body falls back to the sentence with the
        // running version.
        const QJsonObject optional{{"latest_version", "2.0.0"}, {"status", "optional"}, {"release_notes", "   "}};
        rig->server.setReply("GET", syncPath, FakeReply::json(200, syncWith(optional)));
        QCOMPARE(posWait(rig->controller->checkForUpdates()), PosUpdateCheckResult::optional);
        QVERIFY(banner.shown());
        QCOMPARE(banner.title(), QStringLiteral("Update available · v2.0.0"));
        QCOMPARE(banner.body(), QStringLiteral("Running 1.0.0 (1). Tap Update to download and install."));
        QVERIFY(!banner.canUpdate()); // no link: Update is shown disabled
        banner.later();
        QVERIFY(!banner.shown());

        // Putting off 2.0.0 counts for that version only: 2.1.0 brings the banner back, now with
        // its notes as the body and with a link that enables Update.
        QJsonObject newer = optional;
        newer.insert("latest_version", "2.1.0");
        newer.insert("download_url", "https://cdn.example/setup.exe");
        newer.insert("release_notes", "Split bills");
        rig->server.setReply("GET", syncPath, FakeReply::json(200, syncWith(newer)));
        posWait(rig->controller->checkForUpdates());
        QVERIFY(banner.shown());
        QVERIFY(banner.canUpdate());
        QCOMPARE(banner.body(), QStringLiteral("Split bills"));
    }

    void downloadDialogFollowsTheInstaller()
    {
        const QByteArray body(40 * 1024, 'x');
        // The 40 KB body is sent in pieces of 10 KB with pauses between them, so there is progress
        // to report before the end.
        rig->server.setReply("GET", "/pkg/pos.zip", FakeReply::raw(200, body).streamed(10 * 1024, 20));
        QTemporaryDir folder;
        PosUpdateDownloadState download;
        PosAppUpdate update;
        update.status = QStringLiteral("optional");
        update.latestVersion = QStringLiteral("2.0.0");
        update.downloadUrl = rig->server.url() + QStringLiteral("/pkg/pos.zip");
        // Worked out from the very bytes the server sends, so the downloaded package passes the
        // check of its hash.
        update.sha256 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
        download.setUpdate(update);
        PosUpdateInstaller::Options options;
        options.updateFolder = folder.path();
        QStringList opened;
        // No value means that the file was opened. The list shows that this happened exactly once.
        options.openFile = [&opened](const QString &path) -> std::optional<QString> {
            opened << path;
            return std::nullopt;
        };
        download.setInstallerOptions(options);
        // Before run() the dialog already shows the downloading title and a preparing message, so
        // it has no empty first frame.
        QCOMPARE(download.title(), QStringLiteral("Downloading update"));
        QCOMPARE(download.subtitle(), QStringLiteral("Version 2.0.0"));
        QCOMPARE(download.message(), QStringLiteral("Preparing download…"));
        QStringList byteLines;
        // Collects the progress texts as they pass, because the line is empty again once the
        // download is done. Empty ones are skipped, so the last entry is the final progress.
        connect(&download, &PosUpdateDownloadState::changed, this, [&]() {
            if (!download.byteLine().isEmpty())
                byteLines << download.byteLine();
        });
        posWait(download.run());
        QCOMPARE(download.phase(), QStringLiteral("done"));
        QCOMPARE(download.title(), QStringLiteral("Installer opened"));
        QCOMPARE(download.accent(), QColor(0x05, 0x96, 0x69));
        QVERIFY(download.byteLine().isEmpty());
        QVERIFY(!byteLines.isEmpty());
        QCOMPARE(byteLines.last(), QStringLiteral("40 KB / 40 KB"));
        QCOMPARE(opened.size(), 1);

        // Verified but with nothing to open it: a download to install by hand, not a failure.
        PosUpdateDownloadState unopened;
        unopened.setUpdate(update);
        PosUpdateInstaller::Options noOpener = options;
        // An empty string, unlike no value, reports that nothing was there to open the file. The
        // state then ends as finished with the success colour and icon.
        noOpener.openFile = [](const QString &) -> std::optional<QString> { return QString(); };
        unopened.setInstallerOptions(noOpener);
        posWait(unopened.run());
        QCOMPARE(unopened.title(), QStringLiteral("Update downloaded"));
        QVERIFY(!unopened.failed());
        QVERIFY(unopened.finished());
        QCOMPARE(unopened.accent(), QColor(0x05, 0x96, 0x69));
        QCOMPARE(unopened.icon(), QStringLiteral("check_circle"));
        // The message has to name the place of the package, as the user must start it by hand. The
        // path is compared in the platform's own separators.
        QVERIFY(unopened.message().contains(QDir::toNativeSeparators(QDir(folder.path()).filePath("pos.zip"))));

        // A failure offers the browser; closing a running download cancels it.
        rig->server.setReply("GET", "/pkg/pos.zip", FakeReply::raw(404));
        PosUpdateDownloadState failing;
        failing.setUpdate(update);
        failing.setInstallerOptions(options);
        QList<QUrl> browsed;
        // Records the address and reports success, so no real browser starts.
        failing.openUrl = [&browsed](const QUrl &url) {
            browsed << url;
            return true;
        };
        posWait(failing.run());
        QCOMPARE(failing.title(), QStringLiteral("Update failed"));
        // The package fetched above is still there, and the message says so.
        QVERIFY2(failing.message().startsWith(u"Download failed (404). The package downloaded earlier is still at ")
                     && failing.message().endsWith(u"pos.zip."),
                 qPrintable(failing.message()));
        QCOMPARE(failing.accent(), QColor(0xB9, 0x1C, 0x1C));
        failing.openInBrowser();
        QCOMPARE(browsed, QList<QUrl>{QUrl(*update.downloadUrl)});

        // The server takes the request but never replies, which leaves the download running until
        // it is closed.
        rig->server.setReply("GET", "/pkg/pos.zip", FakeReply::unanswered());
        PosUpdateDownloadState closing;
        closing.setUpdate(update);
        closing.setInstallerOptions(options);
        closing.begin();
        // Waits until the request has reached the server, so that closing meets a running download
        // and not one that has yet to start.
        QTRY_COMPARE(rig->requestsTo("GET", "/pkg/pos.zip"), 3);
        closing.closed();
        // The cancelling finishes through the event loop, so the phase is awaited rather than read
        // at once.
        QTRY_COMPARE(closing.phase(), QStringLiteral("cancelled"));
        QCOMPARE(closing.title(), QStringLiteral("Cancelled"));
    }

    // "Open in browser" of a failed download: the dialog is gone before the
    // browser comes up.
    void openInBrowserClosesTheDialogFirst()
    {
        rig->server.setReply("GET", "/pkg/pos.zip", FakeReply::raw(404));
        QTemporaryDir folder;
        // startPosUpdateInstall makes the dialog itself, so the test can set the folder only
        // through the standard options. The path is captured by value, and the factory is cleared
        // at the end.
        setPosStandardInstallerOptions([path = folder.path()] {
            PosUpdateInstaller::Options options;
            options.updateFolder = path;
            return options;
        });
        BrowserStandIn browser;
        // Whether the dialog was still open (not on its way out) when the browser came up.
        QList<bool> dialogOpenWhenBrowsing;
        browser.opened = [&](const QUrl &) {
            PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
            // An overlay that is still listed but marked as closing counts as gone, because its
            // way out may take a few frames.
            const bool open = overlays->count() > 0
                && !overlays->data(overlays->index(0), PosOverlayPresenter::ClosingRole).toBool();
            dialogOpenWhenBrowsing << open;
        };
        // Catches addresses with the http scheme, which is what the local server's links use. The
        // handler is a local object, so it is removed again before the function ends.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        // The install dialog is shown as an overlay, so a host for overlays has to be loaded
        // before the install starts.
        QVERIFY(load("Item { PosOverlayHost {} }", QSize(800, 600)));
        PosAppUpdate update;
        update.status = QStringLiteral("optional");
        update.latestVersion = QStringLiteral("2.0.0");
        update.downloadUrl = rig->server.url() + QStringLiteral("/pkg/pos.zip");
        // Has the length of a SHA-256 in hex digits. It does not have to match anything, as the
        // 404 ends the download first.
        update.sha256 = QString(64, QLatin1Char('a'));
        // Started without waiting for it, since the test still has to press a button in the dialog
        // it opens.
        runPosTaskShowingErrors(startPosUpdateInstall(update));
        QTRY_VERIFY(find("downloadOpenBrowser") && find("downloadOpenBrowser")->isVisible());
        // Pressed as such: the footer may still be moving its buttons into place.
        QVERIFY(QMetaObject::invokeMethod(find("downloadOpenBrowser"), "clicked"));
        // Exactly one entry: the browser was opened once, and the dialog was already closing by
        // then.
        QTRY_COMPARE(dialogOpenWhenBrowsing, QList<bool>{false});
        QTRY_VERIFY(!find("updateDownloadDialog"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        setPosStandardInstallerOptions({});
    }

    void qmlLoadsClean_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void qmlLoadsClean()
    {
        QFETCH(bool, dark);
        const QJsonObject optional{{"latest_version", "2.0.0"}, {"status", "optional"},
                                   {"download_url", "https://cdn.example/setup.exe"}, {"release_notes", "Faster"}};
        rig->server.setReply("GET", syncPath, FakeReply::json(200, syncWith(optional)));
        // Must be set before loading, because the QML below names TestController in its bindings.
        engine->rootContext()->setContextProperty("TestController", rig->controller.get());
        // All three views are loaded together, the banner and the check dialog on the same
        // controller, so one check feeds both.
        expectCleanLoad("Column { width: 480\n"
                        "  PosOptionalUpdateBanner { width: parent.width; controller: TestController }\n"
                        "  PosUpdateCheckDialog { width: parent.width; height: 420; controller: TestController }\n"
                        "  PosUpdateDownloadDialog { width: parent.width; height: 300 }\n}",
                        QSize(480, 900), dark);
        // The dialog's own check ran after its first frame.
        QTRY_COMPARE(rig->requestsTo("GET", syncPath), 1);
        QTRY_VERIFY(find("updateDownloadButton"));
        QVERIFY(find("optionalUpdateBanner"));
        QVERIFY(find("updateOpenBrowser"));
        // Asking again by hand sends a second request, unlike a repeated start() of the same
        // dialog.
        tap(find("updateCheckAgainSecond"));
        QTRY_COMPARE(rig->requestsTo("GET", syncPath), 2);
        QVERIFY(atRest()); // a warning of the answer's frames
        // Checked again after the load, because the buttons and the banner appear only with the
        // answer and can bring warnings of their own.
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // On a phone the dialog's labels stay whole (its buttons stack); on a
    // short window the banner's notes keep to one line.
    void phoneAndShortWindows()
    {
        const QJsonObject optional{{"latest_version", "2.0.0"}, {"status", "optional"},
                                   {"download_url", "https://cdn.example/setup.exe"}, {"release_notes", "Faster"}};
        rig->server.setReply("GET", syncPath, FakeReply::json(200, syncWith(optional)));
        engine->rootContext()->setContextProperty("TestController", rig->controller.get());
        // The dialog's own check against the reply above fills in the buttons that are measured
        // next.
        QVERIFY(load("PosUpdateCheckDialog { anchors.fill: parent; controller: TestController }", QSize(360, 780)));
        QQuickItem *download = nullptr;
        QTRY_VERIFY((download = find("updateDownloadButton")));
        // A button narrower than its implicit width would have to shorten its label.
        for (QQuickItem *button : {download, find("updateOpenBrowser"), find("updateCheckAgainSecond")})
            QVERIFY2(button->width() >= button->implicitWidth(), qPrintable(button->objectName()));
        // No new check is needed: the controller still knows the update that the dialog before it
        // found.
        QVERIFY(load("PosOptionalUpdateBanner { width: parent.width; controller: TestController }", QSize(1024, 700)));
        QQuickItem *body = nullptr;
        QTRY_VERIFY((body = find("updateBannerBody")));
        // The limit itself is read, because the short notes "Faster" would fit on one line anyway
        // and prove nothing.
        QCOMPARE(body->property("maximumLineCount").toInt(), 1);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }
};

QTEST_MAIN(TestUpdateDialogs)
#include "tst_update_dialogs.moc"
