// Loads the setup, pairing and login screens and the hero panel offscreen in
// both themes, wide and narrow, failing on any QML warning, and drives the
// screens through their controls.
#include <QtTest>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "support/qml_screen_harness.h"
#include "screens/auth_hero_model.h"
#include "screens/login_form_state.h"
#include "theme/pos_qml_setup.h"
#include "theme/pos_theme.h"


class TestAuthScreensQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        installAuthScreenTypes();
        // No register controller: the screens run on their own state.
        engine->rootContext()->setContextProperty(QStringLiteral("PosController"), nullptr);
    }

    void cleanupTestCase() { stopQml(); }

    void init() { resetScreens(); }

    void screensLoadWithoutWarnings_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        const QList<QPair<const char *, QByteArray>> screens{
            {"setup", "SetupScreen {}"},
            {"pairing", "PairDeviceScreen {}"},
            {"login", "LoginScreen {}"},
            {"hero", "PosAuthHeroPanel { title: 'Locked'; headline: 'Spice Route'; subtitle: 'Asha'; "
                     "personLine: 'asha'; fallbackText: 'S'; footnote: 'Enter PIN'; showClock: true; "
                     "clockTime: new Date(2026, 11, 14, 21, 5) }"},
        };
        for (const auto &[name, qml] : screens) {
            for (QSize size : {QSize(1280, 800), QSize(390, 844)}) {
                for (bool dark : {false, true})
                    QTest::addRow("%s %dx%d %s", name, size.width(), size.height(), dark ? "dark" : "light")
                        << qml << size << dark;
            }
        }
    }

    void screensLoadWithoutWarnings()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        expectCleanLoad(qml, size, dark);
    }

    void heroShowsMonogramOrLogoFallback()
    {
        load("PosAuthHeroPanel { fallbackText: 'S'; headline: 'X'; personLine: 'remember' }", QSize(700, 800));
        QVERIFY(find(QStringLiteral("heroMonogram")));
        QVERIFY(find(QStringLiteral("heroStatus")));
        QVERIFY(!find(QStringLiteral("heroClock")));
        qDeleteAll(made);
        made.clear();
        load("PosAuthHeroPanel { restaurantLogoUrl: 'file:///nonexistent/logo.png'; fallbackText: 'S' }", QSize(700, 800));
        QVERIFY(!find(QStringLiteral("heroMonogram")));
        capturedWarnings.clear();
        QTRY_VERIFY(find(QStringLiteral("heroLogoFallback")));
    }

    void setupRefusesBlankAddress()
    {
        QQuickItem *screen = load("SetupScreen {}", QSize(1280, 800));
        QVERIFY(screen);
        QQuickItem *field = find(QStringLiteral("addressField"));
        QVERIFY(field);
        field->setProperty("text", QStringLiteral("   "));
        QMetaObject::invokeMethod(field, "textEdited");
        QVERIFY(!find(QStringLiteral("setupError")));
        QQuickItem *button = find(QStringLiteral("continueButton"));
        QVERIFY(button);
        QTest::qWait(500); // the card's entrance animation
        tap(button);
        QQuickItem *error = find(QStringLiteral("setupError"));
        QVERIFY(error);
        QCOMPARE(error->property("text").toString(),
                 QStringLiteral("Enter your KOVRA POS server URL to continue."));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    void pairingShowsPlaceholderCode()
    {
        load("PairDeviceScreen {}", QSize(390, 844));
        QQuickItem *code = find(QStringLiteral("pairingCode"));
        QVERIFY(code);
        QCOMPARE(code->property("text").toString(), QStringLiteral("------"));
        QCOMPARE(code->property("font").value<QFont>().pixelSize(), 28);
        QVERIFY(!find(QStringLiteral("pairingError")));
    }

    void loginLockoutDisablesSignIn()
    {
        QQuickItem *screen = load("LoginScreen {}", QSize(1024, 760));
        QVERIFY(screen);
        QVERIFY(!find(QStringLiteral("pairedBox")));
        auto *form = screen->property("form").value<LoginFormState *>();
        QVERIFY(form);
        QVERIFY(!find(QStringLiteral("lockoutNotice")));
        form->startLoginCooldown(std::chrono::seconds(30));
        QQuickItem *notice = find(QStringLiteral("lockoutNotice"));
        QVERIFY(notice);
        QQuickItem *button = find(QStringLiteral("signInButton"));
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), QStringLiteral("Try again in 30 s"));
        QVERIFY(button->property("action").isNull() || !button->property("action").isValid()
                || button->property("action").value<QJSValue>().isNull());
        form->startLoginCooldown(std::chrono::seconds(0));
        form->tick();
        QVERIFY(!find(QStringLiteral("lockoutNotice")));
        QCOMPARE(button->property("text").toString(), QStringLiteral("Sign in"));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestAuthScreensQml test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_auth_screens_qml.moc"
