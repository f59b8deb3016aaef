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

#include "support/qml_warning_capture.h"
#include "screens/auth_hero_model.h"
#include "screens/login_form_state.h"
#include "theme/pos_qml_setup.h"
#include "theme/pos_theme.h"

namespace {


const char *const header = "import QtQuick\nimport Kovra.Kit\nimport \"qrc:/widgets\"\nimport \"qrc:/screens\"\n";

} // namespace

class TestAuthScreensQml : public QObject
{
    Q_OBJECT

    QQmlEngine *engine = nullptr;
    QQuickWindow *window = nullptr;
    QList<QObject *> made;

    QQuickItem *load(const QByteArray &body, QSize size)
    {
        window->resize(size);
        QQmlComponent component(engine);
        component.setData(QByteArray(header) + body + "\n", QUrl("qrc:/test/Screen.qml"));
        if (component.isError()) {
            for (const QQmlError &e : component.errors())
                capturedWarnings << e.toString();
            return nullptr;
        }
        QObject *object = component.beginCreate(engine->rootContext());
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item) {
            item->setParentItem(window->contentItem());
            item->setSize(size);
        }
        component.completeCreate();
        made << object;
        return item;
    }

    QQuickItem *find(const QString &objectName) const
    {
        QList<QQuickItem *> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == objectName && item->isVisible())
                return item;
            queue << item->childItems();
        }
        return nullptr;
    }

    void tap(QQuickItem *item)
    {
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

private slots:
    void initTestCase()
    {
        posUseMaterialStyle();
        previousHandler = qInstallMessageHandler(captureHandler);
        engine = new QQmlEngine(this);
        installPosQml(*engine);
        installAuthScreenTypes();
        // No register controller: the screens run on their own state.
        engine->rootContext()->setContextProperty(QStringLiteral("PosController"), nullptr);
        connect(engine, &QQmlEngine::warnings, this, [](const QList<QQmlError> &errors) {
            for (const QQmlError &e : errors)
                capturedWarnings << e.toString();
        });
        window = new QQuickWindow();
        window->resize(1280, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanupTestCase()
    {
        qDeleteAll(made);
        made.clear();
        delete window;
        qInstallMessageHandler(previousHandler);
    }

    void init()
    {
        qDeleteAll(made);
        made.clear();
        PosTheme::setBrightness(PosBrightness::light);
        QCoreApplication::processEvents();
        capturedWarnings.clear();
    }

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
        PosTheme::setBrightness(dark ? PosBrightness::dark : PosBrightness::light);
        QQuickItem *item = load(qml, size);
        QVERIFY2(item, qPrintable(capturedWarnings.join('\n')));
        QTest::qWait(50);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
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
