#include <QtTest>

#include "support/demo_app_rig.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"
#include "widgets/pos_update_dialogs.h"

// The whole app against the demo restaurant announcing a newer build: the
// banner offers it, the check dialog shows it, and its package downloads,
// passes its digest and reaches the opener.
class TestUpdatesDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void theDemoUpdateDownloadsVerified()
    {
        QVERIFY(preferences.renew());
        DemoBranch::Options options;
        options.announceUpdate = true;
        DemoAppRig app(options);
        QVERIFY(app.start());
        app.enterRegister();
        PosController &controller = app.controller();

        PosOptionalUpdateBannerState banner;
        banner.setControllerObject(&controller);
        // Polled, since the offer may reach the banner only after the register is entered.
        QTRY_VERIFY(banner.shown());
        QCOMPARE(banner.title(), QStringLiteral("Update available · v9.9.0"));
        QVERIFY(banner.canUpdate());

        PosUpdateCheckState check;
        check.setControllerObject(&controller);
        posWait(check.runCheck());
        QCOMPARE(check.view(), QStringLiteral("optional"));
        QVERIFY(check.canDownload());

        // Declared before the download state, so it is destroyed after it; the package is deleted
        // with the folder.
        QTemporaryDir folder;
        PosUpdateDownloadState download;
        download.setUpdate(controller.appUpdate());
        PosUpdateInstaller::Options installer;
        installer.updateFolder = folder.path();
        QStringList opened;
        // Returning nullopt reports no error, which leads to the "Installer opened" title below.
        installer.openFile = [&opened](const QString &path) -> std::optional<QString> {
            opened << path;
            return std::nullopt;
        };
        download.setInstallerOptions(installer);
        posWait(download.run());
        QCOMPARE(download.title(), QStringLiteral("Installer opened"));
        // Comparing whole lists also proves the opener ran exactly once.
        QCOMPARE(opened, QStringList{folder.filePath(QStringLiteral("kovra-pos-demo-9.9.0.zip"))});

        const QStringList unscripted = app.demo.unscriptedRequests();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }
};

QTEST_MAIN(TestUpdatesDemoRoad)
#include "tst_updates_demo_road.moc"
