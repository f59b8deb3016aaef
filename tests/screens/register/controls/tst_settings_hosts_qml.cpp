// The handheld bar with its orb and the two hosts of the settings overview,
// offscreen: tabs report their table index, the badge shows only above 0,
// the orb stands still under reduced motion, and both hosts pass the chosen
// entry on.
#include <QtTest>

#include <QPainter>
#include <QQmlContext>

#include "app/brevano_pos_app.h"
#include "providers/pos_category_bar_settings.h"
#include "register_controls_fixture.h"
#include "screens/register/pos_ai_orb.h"
#include "services/pos_reduced_motion.h"
#include "support/qml_screen_harness.h"

using namespace controls_fixture;

class TestSettingsHostsQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    PosRootRouter *router = nullptr;
    PosCategoryBarSettings categoryBar;

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        router = new PosRootRouter(this);
        BrevanoPosApp::publishShell(*engine, router);
        rig = std::make_unique<Rig>();
        signIn(*rig, {"access_pos", "view_orders", "view_reports", "manage_settings"});
        engine->rootContext()->setContextProperty(QStringLiteral("PosController"), rig->controller.get());
        engine->rootContext()->setContextProperty(QStringLiteral("PosCategoryBarSettings"), &categoryBar);
    }

    void cleanupTestCase()
    {
        stopQml();
        rig.reset();
    }

    void init() { resetScreens(); }

    void barReportsTableIndexesAndBadge()
    {
        for (bool dark : {false, true})
            expectCleanLoad("import \"qrc:/screens/register\"\nPosMobileNavBar { entries: [{ index: 2, key: "
                            "\"ai_menu\", label: \"AI\" }] }",
                            QSize(390, 80), dark);
        resetScreens();
        QQuickItem *bar = load("import \"qrc:/screens/register\"\nPosMobileNavBar { entries: ["
                               "{ index: 1, key: \"orders\", label: \"Orders\" },"
                               "{ index: 4, key: \"reports\", label: \"Reports\" }] }",
                               QSize(390, 80));
        QVERIFY(bar);
        QTRY_VERIFY(find("navEntry_reports") && find("navEntry_reports")->x() > 0);
        QSignalSpy selected(bar, SIGNAL(select(int)));
        tap(find("navEntry_orders"));
        tap(find("navEntry_reports"));
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.at(0).first().toInt(), 1);
        QCOMPARE(selected.at(1).first().toInt(), 4);
        QVERIFY(!find("ordersBadge"));
        bar->setProperty("ordersBadge", 3);
        QTRY_VERIFY(find("ordersBadge"));
        bar->setProperty("ordersBadge", 0);
        QTRY_VERIFY(!find("ordersBadge"));
    }

    void orbStandsStillUnderReducedMotion()
    {
        QQuickItem *bar = load("import \"qrc:/screens/register\"\nPosMobileNavBar { reducedMotion: true; entries: "
                               "[{ index: 2, key: \"ai_menu\", label: \"AI\" }] }",
                               QSize(390, 80));
        QVERIFY(bar);
        auto *orb = qobject_cast<PosAiOrb *>(find("aiOrb"));
        QVERIFY(orb);
        QVERIFY(!orb->running());
        const qreal still = orb->phase();
        QTest::qWait(60); // a stopped orb must not turn: only time passes
        QCOMPARE(orb->phase(), still);

        bar->setProperty("reducedMotion", false);
        QVERIFY(orb->running());
        QTRY_VERIFY(orb->phase() != still);
        bar->setProperty("reducedMotion", true);
        QVERIFY(!orb->running());
        const qreal stopped = orb->phase();
        QTest::qWait(60); // a stopped orb must not turn: only time passes
        QCOMPARE(orb->phase(), stopped);
        resetScreens();

        // By default the bar follows the desktop's wish.
        PosReducedMotion::instance()->setDesktopAnswer(false);
        QVERIFY(load("import \"qrc:/screens/register\"\nPosMobileNavBar { entries: "
                     "[{ index: 2, key: \"ai_menu\", label: \"AI\" }] }",
                     QSize(390, 80)));
        orb = qobject_cast<PosAiOrb *>(find("aiOrb"));
        QVERIFY(!orb->running());
        PosReducedMotion::instance()->setDesktopAnswer(true);
        QTRY_VERIFY(orb->running());
        PosReducedMotion::instance()->setDesktopAnswer(std::nullopt);
    }

    // The sweep runs clockwise from three o'clock: cyan at six, violet at twelve.
    void orbSweepTurnsClockwise()
    {
        PosAiOrb orb;
        orb.setReducedMotion(true);
        orb.setSize(QSizeF(280, 280));
        QImage image(280, 280, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        orb.paint(&painter);
        painter.end();
        const QColor six = image.pixelColor(140, 140 + 130);
        const QColor twelve = image.pixelColor(140, 140 - 130);
        QVERIFY2(six.green() > 0xB0 && six.red() < 0x80, qPrintable(six.name()));
        QVERIFY2(twelve.red() > 0x90 && twelve.green() < 0xA0, qPrintable(twelve.name()));
    }

    // The handheld sixth tab and the wide side panel both pass the chosen id on.
    void bothHostsPassTheChoiceOn()
    {
        QQuickItem *shell = load("import \"qrc:/screens/register\"\nPosShell {}", QSize(390, 844));
        QVERIFY(shell);
        QObject *state = shell->property("state").value<QObject *>();
        QMetaObject::invokeMethod(state, "selectMobileTab", Q_ARG(int, 5));
        QTRY_VERIFY(find("mobileSettingsPage"));
        QSignalSpy tapped(find("mobileSettingsPage"), SIGNAL(actionTapped(QString)));
        QTRY_VERIFY(find("settingsCategoryHeader6"));
        tap(find("settingsCategoryHeader6"));
        QTRY_VERIFY(find("settingsEntry_help"));
        // The entry sits below the bar until the page is scrolled to its end.
        QQuickItem *flick = find("settingsFlick");
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        QVERIFY(atRest());
        tap(find("settingsEntry_help"));
        QTRY_COMPARE(tapped.size(), 1);
        QCOMPARE(tapped.first().first().toString(), QStringLiteral("help"));
        QVERIFY(!find("settingsClose"));
        resetScreens();

        QQuickItem *frame = load("import \"qrc:/screens/register/header\"\nItem { PosRegisterAppBar { width: 1280 } "
                                 "PosOverlayHost { } }",
                                 QSize(1280, 800));
        QVERIFY(frame);
        tap(find("settingsButton"));
        QTRY_VERIFY(find("settingsPanel"));
        // Its entrance slides it in from the right edge.
        QTRY_VERIFY(find("settingsPanel")->mapToScene(QPointF(find("settingsPanel")->width(), 0)).x()
                    <= window->width());
        QVERIFY(find("settingsClose"));
        tap(find("settingsCategoryHeader6"));
        QTRY_VERIFY(find("settingsEntry_help"));
        // The 380 px panel shows the help entry's subtitle whole, on two lines.
        QQuickItem *subtitle = find("settingsSubtitle_help");
        QVERIFY(subtitle);
        QTRY_VERIFY(subtitle->property("lineCount").toInt() == 2);
        QVERIFY(!subtitle->property("truncated").toBool());
        QVERIFY(find("settingsEntry_help")->height() >= subtitle->height() + 20);
        tap(find("settingsEntry_help"));
        // The panel closes first, then the help page opens.
        QTRY_VERIFY(!find("settingsPanel"));
        QTRY_VERIFY(find("helpPage"));
        tap(find("helpClose"));
        QTRY_VERIFY(!find("helpPage"));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }
};

QTEST_MAIN(TestSettingsHostsQml)
#include "tst_settings_hosts_qml.moc"
