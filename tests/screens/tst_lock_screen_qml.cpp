// Loads the lock screen offscreen in both themes at the gallery's sizes,
// failing on any QML warning, and drives it by keyboard, keypad and the
// sign-out confirmation.
#include <QtTest>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "screens/auth_hero_model.h"
#include "l10n/pos_translation_store.h"
#include "screens/lock_screen_state.h"
#include "screens/register/input/pos_money_scan_guard.h"
#include "support/qml_screen_harness.h"
#include "support/toast_recorder.h"
#include "theme/pos_qml_setup.h"
#include "theme/pos_theme.h"

class TestLockScreenQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    // A fresh lock screen at each size, as the shell makes one at each lock.
    QQuickItem *load(QSize size)
    {
        qDeleteAll(made);
        made.clear();
        return QmlScreenHarness::load("LockScreen {}", size);
    }

    LockScreenState *state(QQuickItem *screen) const
    {
        return screen->property("lock").value<LockScreenState *>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        installAuthScreenTypes();
        registerLockScreenQmlType();
        engine->rootContext()->setContextProperty(QStringLiteral("PosController"), nullptr);
    }

    void cleanupTestCase() { stopQml(); }

    void init() { resetScreens(); }

    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("wide");
        for (QSize size : {QSize(1280, 800), QSize(1024, 700), QSize(960, 700), QSize(959, 700), QSize(390, 844)}) {
            for (bool dark : {false, true})
                QTest::addRow("%dx%d %s", size.width(), size.height(), dark ? "dark" : "light")
                    << size << dark << (size.width() >= 960);
        }
    }

    void loadsWithoutWarnings()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(bool, wide);
        PosTheme::setBrightness(dark ? PosBrightness::dark : PosBrightness::light);
        QQuickItem *screen = load(size);
        QVERIFY2(screen, qPrintable(capturedWarnings.join('\n')));
        QCOMPARE(screen->property("wide").toBool(), wide);
        QVERIFY(find(QStringLiteral("pinPad")));
        QVERIFY(nextFrame() && nextFrame()); // a warning of the first frames
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    void keyboardEntryAndFailure()
    {
        QQuickItem *screen = load(QSize(1280, 800));
        QVERIFY(screen);
        LockScreenState *lock = state(screen);
        QVERIFY(lock);
        auto *pinFocus = screen->findChild<QQuickItem *>(QStringLiteral("pinFocus"));
        QVERIFY(pinFocus);
        QTRY_VERIFY(pinFocus->hasActiveFocus());
        // A person's pace: a key every 80 ms or more.
        for (Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3})
            QTest::keyClick(window, key, Qt::NoModifier, 80);
        QTest::keyClick(window, Qt::Key_Return, Qt::NoModifier, 80);
        QCOMPARE(lock->digits(), QStringLiteral("123"));
        QCOMPARE(lock->shakeCount(), 0);
        QTest::keyClick(window, Qt::Key_4, Qt::NoModifier, 80);
        QTest::keyClick(window, Qt::Key_Return, Qt::NoModifier, 80);
        // Nothing unlocks without a controller: the entry empties and shakes.
        QTRY_COMPARE(lock->shakeCount(), 1);
        QCOMPARE(lock->digits(), QString());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Dots fade and scale in, all of them again at each new digit, and fade
    // out when taken back; the current slot and the badge carry accent shadows.
    void slotsDotsAndBadgeLook()
    {
        // Tall enough for the badge, which a short window leaves out.
        QQuickItem *screen = load(QSize(1280, 900));
        QVERIFY(screen);
        LockScreenState *lock = state(screen);
        const QColor tint = screen->property("tint").value<QColor>();
        auto *pinFocus = screen->findChild<QQuickItem *>(QStringLiteral("pinFocus"));
        QVERIFY(pinFocus);
        QTRY_VERIFY(pinFocus->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_1);
        QTest::keyClick(window, Qt::Key_2);
        // A dot shows once its entrance has begun.
        QQuickItem *first = nullptr;
        QTRY_VERIFY((first = find(QStringLiteral("pinDot"), find(QStringLiteral("pinSlot0")))));
        QTRY_COMPARE(first->opacity(), 1.0);
        QTRY_COMPARE(first->scale(), 1.0);
        // A key is held a moment, in case a scanner's burst follows it.
        QTest::keyClick(window, Qt::Key_3, Qt::NoModifier, 80);
        QTRY_COMPARE(lock->digits(), QStringLiteral("123"));
        QVERIFY(first->scale() < 1.0);
        QTRY_COMPARE(first->scale(), 1.0);

        QQuickItem *current = find(QStringLiteral("pinSlot3"));
        QCOMPARE(shadowsText(find(QStringLiteral("currentSlotShadow"), current)),
                 QStringLiteral("0,3,10,") + posWithAlpha(tint, 0.16).name(QColor::HexArgb));
        QVERIFY(!find(QStringLiteral("currentSlotShadow"), find(QStringLiteral("pinSlot0"))));

        QQuickItem *third = find(QStringLiteral("pinDot"), find(QStringLiteral("pinSlot2")));
        QVERIFY(third);
        QTest::keyClick(window, Qt::Key_Backspace);
        QCOMPARE(lock->digits(), QStringLiteral("12"));
        QTRY_VERIFY(!third->isVisible());

        QQuickItem *glow = find(QStringLiteral("badgeGlow"));
        QVERIFY(glow);
        QCOMPARE(shadowsText(glow), QStringLiteral("0,0,18,") + tint.name(QColor::HexArgb));
        QVERIFY(glow->opacity() >= 0.12 - 1e-6 && glow->opacity() <= 0.28 + 1e-6);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The hero keeps following the screen after it is made: the clock ticks
    // on and a language switch reaches the badge. Badge and Unlock carry
    // their locks, and the breathing badge shows on laptop windows too.
    void heroFollowsClockAndLanguage()
    {
        QQuickItem *screen = load(QSize(1366, 768));
        QVERIFY(screen);
        LockScreenState *lock = state(screen);
        QDateTime at(QDate(2026, 3, 2), QTime(9, 15));
        lock->setClock([&at] { return at; });
        QQuickItem *clock = find(QStringLiteral("heroClock"));
        QVERIFY(clock);
        QTRY_VERIFY(clock->property("text").toString().startsWith(QStringLiteral("9:15")));
        at = at.addSecs(20 * 60);
        lock->setClockInterval(std::chrono::milliseconds(20));
        QTRY_VERIFY(clock->property("text").toString().startsWith(QStringLiteral("9:35")));

        QQuickItem *title = find(QStringLiteral("heroBadgeTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Register locked"));
        PosTranslationStore &store = PosTranslationStore::instance();
        store.replaceCatalogs({{QStringLiteral("es"), {{QStringLiteral("lockRegisterLocked"),
                                                        QStringLiteral("Caja bloqueada")}}}});
        store.setActiveLocale(QStringLiteral("es"));
        QTRY_COMPARE(title->property("text").toString(), QStringLiteral("Caja bloqueada"));
        store.resetForTest();

        QCOMPARE(find(QStringLiteral("heroBadgeIcon"))->property("name").toString(), QStringLiteral("lock"));
        QQuickItem *badgeIcon = find(QStringLiteral("lockBadgeIcon"));
        QVERIFY(badgeIcon);
        QCOMPARE(badgeIcon->property("name").toString(), QStringLiteral("lock"));
        QCOMPARE(badgeIcon->width(), 24.0);
        QCOMPARE(find(QStringLiteral("unlockButton"))->property("icon").toString(), QStringLiteral("lock_open"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // On laptops, tablets and phones the breathing badge shows and the card,
    // Sign out and the powered-by line all lie inside the window.
    void wholeCardInTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        for (QSize size : {QSize(1366, 768), QSize(1280, 800), QSize(1024, 700), QSize(800, 1280), QSize(412, 915)})
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void wholeCardInTheWindow()
    {
        QFETCH(QSize, size);
        qDeleteAll(made);
        made.clear();
        QQuickItem *screen = QmlScreenHarness::load(
            "LockScreen { restaurantLogoUrl: \"qrc:/assets/images/app_logo.png\"\n"
            "  branding: ({ \"name\": \"KOVRA POS\", \"name_visible\": true, \"powered_by_visible\": true,"
            " \"powered_by_text\": \"Powered by\" }) }",
            size);
        QVERIFY2(screen, qPrintable(capturedWarnings.join('\n')));
        QQuickItem *badge = find(QStringLiteral("lockBadge"));
        QVERIFY(badge);
        QVERIFY(badge->isVisible());
        QVERIFY(find(QStringLiteral("badgeGlow"), badge));
        const auto bottomOf = [](QQuickItem *item) { return item->mapToScene(QPointF(0, item->height())).y(); };
        // The last group slides in 200 ms after the first, over 420 ms.
        QVERIFY(atRest());
        for (const char *name : {"signOutButton", "poweredBy"}) {
            QQuickItem *item = find(QString::fromLatin1(name));
            QVERIFY2(item, name);
            QVERIFY2(bottomOf(item) <= size.height(),
                     qPrintable(QStringLiteral("%1 ends at %2").arg(name).arg(bottomOf(item))));
        }
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A scanner's burst at the lock screen is refused as a scan: none of its
    // digits reach the PIN, with its Enter or without (a code whose first
    // six digits are a staff PIN must not unlock). A person's PIN still does.
    void aScanIsNeverReadAsPinDigits_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<int>("pace"); // ms between keys
        QTest::newRow("a code with Enter") << "4006381333931" << true << 2;
        QTest::newRow("a PIN's digits first, no Enter") << "1234560000000" << false << 2;
        QTest::newRow("at a wedge's slower pace") << "1234560000000" << false << 30;
        // A slow wedge: each key reaches the entry, until the seventh shows it was a code.
        QTest::newRow("a slow wedge, 60 ms a key") << "4006381333931" << true << 60;
    }

    void aScanIsNeverReadAsPinDigits()
    {
        QFETCH(QString, code);
        QFETCH(bool, enter);
        QFETCH(int, pace);
        QQuickItem *screen = load(QSize(1280, 800));
        QVERIFY(screen);
        LockScreenState *lock = state(screen);
        QStringList tried;
        lock->setUnlock([&tried](QString pin) -> QCoro::Task<bool> {
            tried << pin;
            co_return false;
        });
        // The shell answers for the lock while this screen shows.
        PosMoneyScanGuard::instance()->setLockedCheck([] { return true; });
        QTRY_VERIFY(find(QStringLiteral("pinFocus"))->hasActiveFocus());
        ToastRecorder toasts;
        qint64 gap = 1000;
        for (const QChar ch : code) {
            stampedKey(Qt::Key_0 + (ch.unicode() - u'0'), QString(ch), gap);
            gap = pace;
        }
        if (enter)
            stampedKey(Qt::Key_Return, QStringLiteral("\r"), pace);
        QTest::qWait(400); // nothing may come of the burst: only time passes
        QCOMPARE(lock->digits(), QString());
        QVERIFY(tried.isEmpty());
        QCOMPARE(toasts.messages(),
                 QStringList{QStringLiteral("The register is locked. Unlock it with your POS PIN, then scan again.")});

        // A person after it types a PIN as ever.
        gap = 1000;
        for (const char digit : {'1', '2', '3', '4'}) {
            stampedKey(Qt::Key_0 + (digit - '0'), QString(QChar::fromLatin1(digit)), gap);
            gap = 120;
        }
        stampedKey(Qt::Key_Return, QStringLiteral("\r"), 120);
        QTRY_COMPARE(tried, QStringList{QStringLiteral("1234")});
        PosMoneyScanGuard::instance()->setLockedCheck({});
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    void keypadAndSignOutConfirmation()
    {
        QQuickItem *screen = load(QSize(390, 844));
        QVERIFY(screen);
        LockScreenState *lock = state(screen);
        QVERIFY(atRest());
        tap(find(QStringLiteral("padKey7")));
        tap(find(QStringLiteral("padKey0")));
        QCOMPARE(lock->digits(), QStringLiteral("70"));
        tap(find(QStringLiteral("padKeyBack")));
        QCOMPARE(lock->digits(), QStringLiteral("7"));
        // Keys sit 88 px apart, and the last row, bare blank cell and all,
        // keeps the columns of the rows above.
        const auto centreX = [this](const char *name) {
            QQuickItem *key = find(QString::fromLatin1(name));
            return key ? key->mapToScene(QPointF(key->width() / 2, 0)).x() : -1000.0;
        };
        QCOMPARE(centreX("padKey2") - centreX("padKey1"), 88.0);
        QCOMPARE(centreX("padKey0"), centreX("padKey8"));
        QCOMPARE(centreX("padKeyBack"), centreX("padKey9"));
        QQuickItem *blank = find(QStringLiteral("padBlank"));
        QVERIFY(blank);
        QCOMPARE(blank->mapToScene(QPointF(blank->width() / 2, 0)).x(), centreX("padKey7"));

        QVERIFY(!find(QStringLiteral("signOutDialog")));
        tap(find(QStringLiteral("signOutButton")));
        QVERIFY(lock->confirmOpen());
        QQuickItem *dialog = find(QStringLiteral("signOutDialog"));
        QVERIFY(dialog);
        // 28 px beside the dialog even on a phone.
        QQuickItem *card = find(QStringLiteral("dialogCard"), dialog);
        QVERIFY(card);
        QCOMPARE(card->mapToScene(QPointF(0, 0)).x(), 28.0);
        QCOMPARE(card->width(), 390.0 - 56);
        // A tap on the barrier, away from the dialog, closes it.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!lock->confirmOpen());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestLockScreenQml test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_lock_screen_qml.moc"
