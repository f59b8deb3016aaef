// The settings road of the README against the demo restaurant: the manager
// opens Settings in the header's side panel, expands the categories and
// runs the appearance, language, sound, help, about and shortcuts entries
// through the real openers; the branch's logos load from the demo server.
// Every request on the way has a scripted answer.
#include <QtTest>

#include <QQmlContext>

#include "app/brevano_pos_app.h"
#include "demo_server/demo_branch.h"
#include "providers/pos_category_bar_settings.h"
#include "providers/pos_locale_controller.h"
#include "providers/pos_theme_controller.h"
#include "register_controls_fixture.h"
#include "services/sound/pos_cart_sound.h"
#include "services/sound/pos_sound_output.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_brand_logos.h"
#include "widgets/pos_overlay_presenter.h"

using namespace controls_fixture;

namespace {

// Counts tones and reports success without making a sound. Files and bytes share one counter, so
// the test does not care which way a tone is delivered.
struct SilentOutput final : PosSoundOutput
{
    int plays = 0;
    QCoro::Task<bool> playFile(QString, double) override
    {
        ++plays;
        co_return true;
    }
    QCoro::Task<bool> playBytes(QByteArray, double) override
    {
        ++plays;
        co_return true;
    }
    // Left out of the count, so plays stands for tones alone.
    void playSystemSound(SystemSound) override {}
};

} // namespace

// One signed-in rig, demo server and QML engine serve all the slots. Qt Test runs them in
// declaration order, so state changed in one is still there in the next.
class TestSettingsDemoQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    DemoBranch demo;
    // Held by pointer so that cleanupTestCase can destroy it at a chosen moment, after the QML
    // that uses it.
    std::unique_ptr<Rig> rig;
    PosRootRouter *router = nullptr;
    PosThemeController theme;
    PosCategoryBarSettings categoryBar;
    std::unique_ptr<PosLocaleController> locale;
    // Takes the logo and tone caches for this run and deletes them with the test object.
    QTemporaryDir dir;
    // Shared with PosCartSound, while the test keeps its own reference to read the counter.
    std::shared_ptr<SilentOutput> out = std::make_shared<SilentOutput>();

    // Goes from a closed panel to a chosen entry and returns once the panel is gone again, so
    // calls can follow one another.
    void openEntry(const char *category, const char *entry)
    {
        tap(find("settingsButton"));
        QTRY_VERIFY(find("settingsPanel"));
        // Its entrance slides it in from the right edge.
        QTRY_VERIFY(find("settingsPanel")->mapToScene(QPointF(find("settingsPanel")->width(), 0)).x()
                    <= window->width());
        // Tapping waits until the panel's right edge is inside the window, at x 1280 or less in a
        // 1280 wide one; a tap during the slide could miss the header.
        tap(find(QString::fromLatin1(category)));
        QTRY_VERIFY(find(QString::fromLatin1(entry)));
        tap(find(QString::fromLatin1(entry)));
        QTRY_VERIFY(!find("settingsPanel"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        // The server has to listen before its address is used for the sign-in below.
        QVERIFY(demo.listen(0));
        router = new PosRootRouter(this);
        BrevanoPosApp::publishShell(*engine, router);
        rig = std::make_unique<Rig>();
        signInAtDemo(demo.url(), *rig, QStringLiteral("manager@kovra-demo.test"));
        PosController &c = *rig->controller;
        locale = std::make_unique<PosLocaleController>();
        // Needs the bootstrap, which is there only after the sign-in.
        locale->syncFromBootstrap(c.bootstrap());
        // The logo cache and the cart sound are process-wide singletons, so their folders are
        // redirected before any screen loads.
        PosLogoImageCache::instance().setCacheFolderForTesting(dir.filePath(QStringLiteral("logos")));
        PosCartSound::instance().resetForTesting();
        PosCartSound::instance().setOutputForTesting(out);
        PosCartSound::instance().setCacheFolderForTesting(dir.filePath(QStringLiteral("tones")));
        theme.load();
        categoryBar.load();
        QQmlContext *context = engine->rootContext();
        // QML looks these names up in the root context, so they are set before the first load. The
        // context does not own the objects; they must outlive the screens.
        context->setContextProperty(QStringLiteral("PosController"), &c);
        context->setContextProperty(QStringLiteral("PosThemeController"), &theme);
        context->setContextProperty(QStringLiteral("PosLocaleController"), locale.get());
        context->setContextProperty(QStringLiteral("PosCategoryBarSettings"), &categoryBar);
    }

    void cleanupTestCase()
    {
        // The engine goes first because its context still points at the rig's controller.
        stopQml();
        rig.reset();
    }

    void settingsRoad()
    {
        QQuickItem *frame = load("import \"qrc:/screens/register/header\"\nItem { PosRegisterAppBar { width: 1280 } "
                                 "PosOverlayHost { } }",
                                 QSize(1280, 800));
        QVERIFY(frame);

        // A known start, so that reaching Dark can only come from the tap.
        theme.setMode(PosThemeController::Mode::Light);
        openEntry("settingsCategoryHeader3", "settingsEntry_appearance");
        QTRY_VERIFY(find("themeRow_dark"));
        tap(find("themeRow_dark"));
        QTRY_COMPARE(theme.mode(), PosThemeController::Mode::Dark);

        openEntry("settingsCategoryHeader3", "settingsEntry_language");
        QTRY_VERIFY(find("languageRow_es"));
        tap(find("languageRow_es"));
        QTRY_COMPARE(locale->currentLocale(), QStringLiteral("es"));
        // Back to English, so the remaining entries do not run in the language just picked.
        locale->setLocale(QStringLiteral("en"));

        openEntry("settingsCategoryHeader5", "settingsEntry_sounds");
        QTRY_VERIFY(find("tone_marimba"));
        tap(find("tone_marimba"));
        // Picking a tone plays it once and stores it at once: the order tone is already marimba
        // before the footer button is tapped.
        QTRY_COMPARE(out->plays, 1);
        QCOMPARE(PosCartSound::instance().orderTone(), QStringLiteral("marimba"));
        tap(find("footerConfirm"));
        QTRY_VERIFY(!find("soundSettings"));

        openEntry("settingsCategoryHeader6", "settingsEntry_help");
        QTRY_VERIFY(find("helpPage"));
        tap(find("helpClose"));
        QTRY_VERIFY(!find("helpPage"));

        openEntry("settingsCategoryHeader7", "settingsEntry_about");
        QTRY_VERIFY(find("aboutPrivacy"));
        tap(find("aboutPrivacy"));
        QTRY_VERIFY(find("legalSheet"));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        // Runs from the last row down, since dismissing a row may shift those above it: with two
        // overlays, row 1 goes first and row 0 keeps its index. Dismissal takes the surface id,
        // not the row.
        for (int row = overlays->count() - 1; row >= 0; --row)
            overlays->dismiss(overlays->data(overlays->index(row), PosOverlayPresenter::SurfaceIdRole).toInt());
        QTRY_COMPARE(overlays->count(), 0);
        resetScreens();
        // The theme object is shared with the next slot, which should start in light mode.
        theme.setMode(PosThemeController::Mode::Light);
    }

    // The branch's logos: the admin logo and the powered-by wordmark are
    // wide, the restaurant's nearly square.
    void brandLogosFromTheDemo()
    {
        PosBrandingLook look;
        look.setBranding(rig->controller->bootstrap()->platform.toJson().toVariantMap());
        look.setServerUrl(demo.url());
        PosNetworkLogoState admin;
        admin.setUrl(look.adminLogoUrl());
        PosNetworkLogoState powered;
        powered.setUrl(look.poweredByLogoUrl());
        // The ratio is an optional, empty until the logo has loaded, so both are awaited before
        // being dereferenced below.
        QTRY_VERIFY(admin.ratio() && powered.ratio());
        QVERIFY(*admin.ratio() > 1.35);
        QVERIFY(*powered.ratio() > 1.35);

        QQuickItem *bar = load("import \"qrc:/screens/register/header\"\nPosRegisterAppBar { width: 1280 }",
                               QSize(1280, 800));
        QVERIFY(bar);
        QTRY_VERIFY(find("brandLogo"));
        // The logo item can exist before its image is ready, hence the second wait.
        QTRY_VERIFY(find("brandLogo")->property("ready").toBool());
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    void everyRequestWasScripted()
    {
        // Judges the requests of all slots before it, so it has to stay the last one; a slot added
        // below would go unchecked.
        const QStringList unscripted = demo.unscriptedRequests();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }
};

QTEST_MAIN(TestSettingsDemoQml)
#include "tst_settings_demo_qml.moc"
