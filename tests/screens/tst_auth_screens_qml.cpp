// Loads the setup, pairing and login screens and the hero panel offscreen in
// both themes, wide and narrow, failing on any QML warning, and drives the
// screens through their controls.
#include <QtTest>

#include <QGuiApplication>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/pos_shell_look.h"
#include "support/qml_screen_harness.h"
#include "screens/auth_hero_model.h"
#include "screens/login_form_state.h"
#include "theme/pos_qml_setup.h"
#include "theme/pos_theme.h"
#include "widgets/pos_toast_host.h"


// Runs the screens as Qt Test slots: a slot with a `_data` partner runs once per row that partner
// adds, the others run once. A test loads a snippet of QML at a given size, looks items up by name
// through the harness, drives them by taps, keys or invoked methods, and compares their
// properties. The engine, the window and the list of captured warnings come from QmlScreenHarness
// and are shared by the tests, so `init` resets the screens before each run. Checks that depend on
// geometry or taps first wait for entrances or layout to finish.
class TestAuthScreensQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    // Runs once before the tests; a failed check here keeps all of them from running. startQml
    // comes first because the context property below is set through the engine pointer. Setting
    // PosController to null, instead of leaving it out, lets an expression that names it read null
    // where an unknown name would raise a ReferenceError.
    void initTestCase()
    {
        QVERIFY(startQml(this));
        installAuthScreenTypes();
        // No register controller: the screens run on their own state.
        engine->rootContext()->setContextProperty(QStringLiteral("PosController"), nullptr);
    }

    void cleanupTestCase() { stopQml(); }

    // Qt Test calls this before each data row as well as before each plain test, so a row does not
    // start on what the previous one left behind.
    void init() { resetScreens(); }

    // Crosses four snippets with two sizes and two themes, giving 16 rows with tags such as "login
    // 390x844 dark". The hero's clock gets a fixed time so that its text does not depend on the
    // day of the run; months count from 0 in JavaScript, so 11 is December.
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

    // Loads two panels in turn: without a logo URL the monogram must be there, with one it must be
    // gone even though the file can't be loaded, and the logo's own fallback takes its place. The
    // first panel also shows that the clock is absent unless asked for.
    void heroShowsMonogramOrLogoFallback()
    {
        load("PosAuthHeroPanel { fallbackText: 'S'; headline: 'X'; personLine: 'remember' }", QSize(700, 800));
        QVERIFY(find(QStringLiteral("heroMonogram")));
        QVERIFY(find(QStringLiteral("heroStatus")));
        QVERIFY(!find(QStringLiteral("heroClock")));
        // Removes the first panel, so that the absence of a monogram below speaks for the second
        // one alone. The list must be cleared too: qDeleteAll leaves the deleted pointers in it,
        // and a later pass over them would delete them twice.
        qDeleteAll(made);
        made.clear();
        load("PosAuthHeroPanel { restaurantLogoUrl: 'file:///nonexistent/logo.png'; fallbackText: 'S' }", QSize(700, 800));
        QVERIFY(!find(QStringLiteral("heroMonogram")));
        // The logo card floats on a shadow of its own, not a card's.
        QCOMPARE(shadowsText(find(QStringLiteral("heroLogoShadow"))), QStringLiteral("0,14,28,#2e000000"));
        capturedWarnings.clear();
        // Retried, because the failed load may be reported only after the event loop has run.
        QTRY_VERIFY(find(QStringLiteral("heroLogoFallback")));
    }

    // An address of three spaces counts as blank. Editing alone must not bring up the error;
    // pressing the button does.
    void setupRefusesBlankAddress()
    {
        QQuickItem *screen = load("SetupScreen {}", QSize(1280, 800));
        QVERIFY(screen);
        QQuickItem *field = find(QStringLiteral("addressField"));
        QVERIFY(field);
        field->setProperty("text", QStringLiteral("   "));
        // A text field emits textEdited for a user's edits, not for a text set from code, so the
        // signal is raised by hand for its handlers to run.
        QMetaObject::invokeMethod(field, "textEdited");
        QVERIFY(!find(QStringLiteral("setupError")));
        QQuickItem *button = find(QStringLiteral("continueButton"));
        QVERIFY(button);
        // A button still moving in its entrance could be missed by the tap, so the tap waits until
        // the animations are over.
        QTRY_VERIFY_WITH_TIMEOUT(entrancesDone(window->contentItem()), 20000); // the card's entrance
        tap(button);
        QQuickItem *error = find(QStringLiteral("setupError"));
        QVERIFY(error);
        QCOMPARE(error->property("text").toString(),
                 QStringLiteral("Enter your KOVRA POS server URL to continue."));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The address field shows one already: a tap and the typed address
    // replace it instead of being added to its end.
    void typedAddressReplacesTheShownOne_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("field");
        QTest::newRow("first run") << QByteArray("SetupScreen {}") << QStringLiteral("addressField");
        QTest::newRow("change server") << QByteArray("LoginScreen {}") << QStringLiteral("serverDialogField");
    }
    // One body serves both rows: for the login screen it opens the dialog first, for the setup
    // screen it goes straight to the field.
    void typedAddressReplacesTheShownOne()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, field);
        QQuickItem *screen = load(qml, QSize(1280, 800));
        QVERIFY(screen);
        // A screen without this property returns an invalid variant, which converts to a null
        // pointer, so the setup row skips the block.
        if (auto *dialog = screen->property("serverDialog").value<QObject *>()) {
            // Functions written in QML with untyped parameters take QVariant arguments, so the
            // address must be passed as one for the call to be found.
            QMetaObject::invokeMethod(dialog, "openWith", Q_ARG(QVariant, QStringLiteral("https://pos.example.com")));
            QTRY_VERIFY(dialog->property("opened").toBool());
        }
        QQuickItem *input = find(field);
        QVERIFY(input);
        QTRY_VERIFY_WITH_TIMEOUT(entrancesDone(window->contentItem()), 20000); // the card's entrance
        // With an empty field the test would prove nothing, since typing into it gives the same
        // text whether or not the old one is replaced.
        QVERIFY(!input->property("text").toString().isEmpty());
        // The dialog puts the focus there as it opens; the first-run card waits for a tap.
        if (!input->hasActiveFocus())
            tap(input);
        QTRY_VERIFY(input->hasActiveFocus());
        QVERIFY(atRest());
        for (const QChar ch : QStringLiteral("http://pos.branch.test"))
            QTest::keyClick(window, ch.toLatin1());
        QCOMPARE(input->property("text").toString(), QStringLiteral("http://pos.branch.test"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // With no controller there is no code to show, so six dashes stand in its place, at 28 pixels
    // in a phone-sized window, and the missing code is not reported as an error.
    void pairingShowsPlaceholderCode()
    {
        load("PairDeviceScreen {}", QSize(390, 844));
        QQuickItem *code = find(QStringLiteral("pairingCode"));
        QVERIFY(code);
        QCOMPARE(code->property("text").toString(), QStringLiteral("------"));
        QCOMPARE(code->property("font").value<QFont>().pixelSize(), 28);
        QVERIFY(!find(QStringLiteral("pairingError")));
    }

    void screensCarryTheirIcons_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("icon");
        // A bare literal is stored as a QString, which suits the last two columns. The first
        // column is a QByteArray, so its value needs the explicit type or the row would not match
        // the column.
        QTest::newRow("setup address") << QByteArray("SetupScreen {}") << "addressIcon" << "link";
        QTest::newRow("setup continue") << QByteArray("SetupScreen {}") << "continueButton" << "arrow_forward";
        QTest::newRow("pairing new code") << QByteArray("PairDeviceScreen {}") << "newCodeButton" << "refresh";
    }
    void screensCarryTheirIcons()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, item);
        QFETCH(QString, icon);
        QVERIFY(load(qml, QSize(1280, 800)));
        QQuickItem *found = find(item);
        QVERIFY(found);
        // Items expose their icon under different properties: one that has "name" is read through
        // it, one that lacks it gives an invalid variant and is read through "icon".
        const QString name = found->property("name").isValid() ? found->property("name").toString()
                                                                : found->property("icon").toString();
        QCOMPARE(name, icon);
    }

    // Decodes the image straight from its resource path first, so a missing or unreadable resource
    // is told apart from a login screen that fails to show it.
    void applicationMarkShipsAndLoads()
    {
        QImageReader reader(QString::fromLatin1(PosShellLook::logoResource));
        QVERIFY2(!reader.read().isNull(), qPrintable(reader.errorString()));
        load("LoginScreen {}", QSize(1024, 700));
        QQuickItem *image = find(QStringLiteral("appMarkImage"));
        QVERIFY(image);
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The field starts masked with the "visibility" icon, and one tap must change icon and echo
    // mode together. The icon thus names what a tap will do, not the present state.
    void passwordToggleShowsVisibilityIcons()
    {
        load("LoginScreen {}", QSize(1024, 700));
        QQuickItem *password = find(QStringLiteral("passwordField"));
        QQuickItem *reveal = find(QStringLiteral("revealButton"));
        QVERIFY(password && reveal);
        QCOMPARE(reveal->property("icon").toString(), QStringLiteral("visibility"));
        QCOMPARE(password->property("echoMode").toInt(), 2); // TextInput.Password
        QTRY_VERIFY_WITH_TIMEOUT(entrancesDone(window->contentItem()), 20000); // the card's entrance
        tap(reveal);
        QCOMPARE(reveal->property("icon").toString(), QStringLiteral("visibility_off"));
        QCOMPARE(password->property("echoMode").toInt(), 0); // TextInput.Normal
    }

    // The dialog takes its width from the window alone, so Save stays where it
    // was whatever the address and however soon after start it opens.
    void changeServerDialogKeepsItsWidthAndRefusesNonAddresses_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("width");
        QTest::newRow("smallest window") << QSize(1024, 700) << 488.0;
        QTest::newRow("phone") << QSize(390, 844) << 358.0;
    }
    // Opens the same dialog twice, with a short text and then a long address, and compares the
    // widths at the end. Both are refused, one for not being an address, the other despite its
    // well-formed host and port because its scheme is ftp.
    void changeServerDialogKeepsItsWidthAndRefusesNonAddresses()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, width);
        QQuickItem *screen = load("LoginScreen {}", size);
        QVERIFY(screen);
        auto *dialog = screen->property("serverDialog").value<QObject *>();
        QVERIFY(dialog);
        QStringList widths;
        for (const QString &address : {QStringLiteral("not a url"),
                                       QStringLiteral("ftp://a-rather-long-server-name.branch.example.com:8443/pos")}) {
            QMetaObject::invokeMethod(dialog, "openWith", Q_ARG(QVariant, address));
            QTRY_VERIFY(dialog->property("opened").toBool());
            // Taken before save, so the width recorded is that of the dialog without its error
            // line.
            widths << QString::number(dialog->property("width").toReal());
            QMetaObject::invokeMethod(dialog, "save");
            // A refused address must leave the dialog open, with the text still there to correct.
            QVERIFY(dialog->property("visible").toBool());
            QVERIFY(atRest()); // the column lays out the error line
            QCOMPARE(dialog->property("errorText").toString(), QStringLiteral("Please enter a valid server URL."));
            QQuickItem *error = find(QStringLiteral("serverDialogError"));
            QQuickItem *field = find(QStringLiteral("serverDialogField"));
            QVERIFY(error && field);
            // By the field: right under it.
            const qreal gap = error->mapToScene(QPointF(0, 0)).y()
                              - field->mapToScene(QPointF(0, field->height())).y();
            // The gap runs from the field's bottom edge to the error's top edge in scene
            // coordinates. A field ending at 300 with the error at 306 gives 6, which passes; a
            // negative gap means that the two overlap.
            QVERIFY2(gap >= 0 && gap < 24, qPrintable(QString::number(gap)));
            QMetaObject::invokeMethod(dialog, "close");
            // Waits until the dialog is really gone; otherwise the next round could find "opened"
            // still true from this one and measure too early.
            QTRY_VERIFY(!dialog->property("visible").toBool());
        }
        // Both sides go through QString::number, which keeps six significant digits, so
        // 488.0000001 and 488 compare equal as "488".
        QCOMPARE(widths, QStringList({QString::number(width), QString::number(width)}));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // On a phone the dialog lies on the screen and every button on the
    // dialog, Save at the right as on a wide window.
    void changeServerDialogFitsAPhone_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("412 px") << QSize(412, 915);
        QTest::newRow("360 px") << QSize(360, 740);
        QTest::newRow("320 px") << QSize(320, 640);
    }
    // Checks containment in two steps: the dialog's background lies inside the window, then the
    // field and the three buttons lie inside that background.
    void changeServerDialogFitsAPhone()
    {
        QFETCH(QSize, size);
        QQuickItem *screen = load("LoginScreen {}", size);
        QVERIFY(screen);
        auto *dialog = screen->property("serverDialog").value<QObject *>();
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "openWith", Q_ARG(QVariant, QStringLiteral("https://pos.example.com")));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(atRest());
        // The dialog's own card, on the screen.
        auto *popup = qobject_cast<QQuickItem *>(dialog->property("background").value<QObject *>());
        QVERIFY(popup);
        const QRectF card = popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(card));
        // Despite its name this holds the dialog's card, not the screen, so the items below are
        // held to the tighter bounds.
        const QRectF screenRect = card;
        qreal saveRight = 0;
        // The order matters: Save comes before the other two buttons, so its right edge is known
        // when they are compared with it. With Default first, its edge would be compared with 0
        // and fail.
        for (const char *name : {"serverDialogField", "serverDialogSave", "serverDialogDefault", "serverDialogCancel"}) {
            QQuickItem *item = find(QString::fromLatin1(name));
            QVERIFY2(item && item->isVisible(), name);
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(screenRect.contains(rect), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(QString::fromLatin1(name))
                                                               .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
            if (QByteArray(name) == "serverDialogSave")
                saveRight = rect.right();
            else if (QByteArray(name) != "serverDialogField")
                QVERIFY2(rect.right() <= saveRight, name);
        }
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A toast sits in the band above the sign-in content: it covers no
    // heading, mark or field, and on a wide window stays off the hero.
    void toastLeavesHeadingsAndFieldsFree_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("field");
        QTest::newRow("login, smallest window") << QByteArray("LoginScreen { anchors.fill: parent }")
                                                 << QSize(1024, 700) << QStringLiteral("emailField");
        QTest::newRow("login, phone") << QByteArray("LoginScreen { anchors.fill: parent }") << QSize(390, 844)
                                      << QStringLiteral("emailField");
        QTest::newRow("setup beside the hero") << QByteArray("SetupScreen { anchors.fill: parent }")
                                               << QSize(1024, 700) << QStringLiteral("addressField");
    }
    // Puts the toast layer in the same parent as the screen, after it, so both fill the window and
    // their rectangles can be compared in scene coordinates.
    void toastLeavesHeadingsAndFieldsFree()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QSize, size);
        QFETCH(QString, field);
        QQuickItem *screen = load("Item { " + qml + " PosToastLayer { anchors.fill: parent } }", size);
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(entrancesDone(window->contentItem()), 20000); // entrances
        PosToastHost::instance()->show(
            QStringLiteral("The e-mail address or the password is not correct. Check both of them and try again, "
                           "or ask a manager to reset the password."),
            60000, true);
        QQuickItem *toast = find(QStringLiteral("toast"));
        QVERIFY(toast);
        // The toast's rectangle is measured only once its progress has reached 1; earlier it could
        // still be on its way and miss an item that it later covers.
        QTRY_COMPARE(toast->property("progress").toReal(), 1.0); // the toast at rest
        const QRectF toastRect = toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height()));
        for (const QString &name : {QStringLiteral("appMark"), field}) {
            QQuickItem *item = find(name);
            QVERIFY2(item, qPrintable(name));
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(!toastRect.intersects(rect), qPrintable(name));
        }
        // Applies to the setup row alone, as the login rows are left out by their snippet's first
        // word. At 1024 pixels the toast must start at or right of 1024 * 5 / 9, about 568.9.
        if (size.width() >= 960 && !qml.startsWith("Login"))
            QVERIFY(toastRect.left() >= size.width() * 5.0 / 9.0);
        // The host is reached through a static instance that does not belong to the loaded screen,
        // so the toast is dismissed here to keep it out of later tests.
        PosToastHost::instance()->dismiss(PosToastHost::instance()->serial());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Pairs each card with the name of its last item and two window sizes, eight rows in all. The
    // paired login passes an object with a "line" text as its binding, so that this variant is
    // covered without a real pairing.
    void everyCardScrollsToItsLastLine_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("last");
        const QList<std::tuple<const char *, QByteArray, const char *>> screens{
            {"login", "LoginScreen { anchors.fill: parent }", "serverLine"},
            {"login, paired", "LoginScreen { anchors.fill: parent; previewBinding: QtObject { property string line: "
                              "'Front counter' } }",
             "serverLine"},
            {"setup", "SetupScreen { anchors.fill: parent }", "continueButton"},
            {"pairing", "PairDeviceScreen { anchors.fill: parent }", "skipButton"},
        };
        for (const auto &[name, qml, last] : screens) {
            for (QSize size : {QSize(1024, 700), QSize(390, 844)})
                QTest::addRow("%s %dx%d", name, size.width(), size.height()) << qml << QString::fromLatin1(last);
        }
    }
    void everyCardScrollsToItsLastLine()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, last);
        // The size is not a column but is read back from the row's tag: "login 1024x700" contains
        // 1024, and any other tag is taken as the phone size. A third size in the data function
        // would run here as 390x844 unless this line learns it too.
        const QSize size(QString::fromLatin1(QTest::currentDataTag()).contains(u"1024") ? QSize(1024, 700)
                                                                                        : QSize(390, 844));
        QVERIFY(load(qml, size));
        QTRY_VERIFY_WITH_TIMEOUT(entrancesDone(window->contentItem()), 20000); // entrances
        QQuickItem *item = find(last);
        QVERIFY(item);
        QVERIFY(reachableByScrolling(item));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Drives the lockout through the form object behind the screen, so no failed sign-in is
    // needed. Starting it must show the notice and turn the button into a countdown; ending it
    // must undo both.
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
        QQuickItem *noticeIcon = find(QStringLiteral("lockoutIcon"));
        QVERIFY(noticeIcon);
        QCOMPARE(noticeIcon->property("name").toString(), QStringLiteral("lock_clock"));
        QVERIFY(noticeIcon->property("valid").toBool());
        QQuickItem *button = find(QStringLiteral("signInButton"));
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), QStringLiteral("Try again in 30 s"));
        // The button counts as disabled when it has no action. A null in a QML property can reach
        // C++ as a null or invalid variant or as a QJSValue holding null, so all these forms are
        // accepted.
        QVERIFY(button->property("action").isNull() || !button->property("action").isValid()
                || button->property("action").value<QJSValue>().isNull());
        // A cooldown of zero seconds followed by a tick ends the lockout at once, sparing the test
        // a 30-second wait. The button pointer from before is used again, so the button must
        // change its text in place and not be rebuilt.
        form->startLoginCooldown(std::chrono::seconds(0));
        form->tick();
        QVERIFY(!find(QStringLiteral("lockoutNotice")));
        QCOMPARE(button->property("text").toString(), QStringLiteral("Sign in"));
    }
};

// The application object is created before the test and, as a local, destroyed after it, so the
// QML engine and window have it for their whole life. qExec returns the number of failed tests,
// which makes the exit code non-zero on failure.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestAuthScreensQml test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_auth_screens_qml.moc"
