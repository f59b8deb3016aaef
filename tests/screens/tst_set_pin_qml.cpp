// Loads the set-PIN page, the PIN banner and the auto-lock picker offscreen in both themes and
// three sizes, failing on any QML warning, drives the page by keyboard, and opens the auto-lock
// picker in the window's overlay host.
#include <QtTest>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "support/qml_screen_harness.h"
#include "screens/auth_hero_model.h"
#include "screens/auto_lock_picker_state.h"
#include "screens/set_pin_screen_state.h"
#include "theme/pos_qml_setup.h"
#include "theme/pos_theme.h"
#include "widgets/pos_overlay_presenter.h"


class TestSetPinQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    void type(const char *digits)
    {
        for (const char *c = digits; *c; ++c)
            QTest::keyClick(window, *c);
    }

    // The page at desktop size with "123456" typed as the new PIN.
    SetPinScreenState *loadPageWithNewPin()
    {
        QQuickItem *page = load("SetPinScreen {}", QSize(1280, 800));
        if (!page || !atRest())
            return nullptr;
        auto *state = page->property("state").value<SetPinScreenState *>();
        if (state)
            type("123456");
        return state;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        installAuthScreenTypes();
        registerSetPinQmlTypes();
        registerAutoLockPickerQmlTypes();
        engine->rootContext()->setContextProperty(QStringLiteral("PosController"), nullptr);
        engine->rootContext()->setContextProperty(QStringLiteral("PosIdleLockController"), nullptr);
    }

    void cleanupTestCase() { stopQml(); }

    void init() { resetScreens(); }

    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const char *qml : {"SetPinScreen {}", "PosPinBanner { width: 600 }", "AutoLockPicker {}"}) {
            for (QSize size : {QSize(1280, 800), QSize(1024, 700), QSize(390, 844)}) {
                for (bool dark : {false, true})
                    QTest::addRow("%s %dx%d %s", qml, size.width(), size.height(), dark ? "dark" : "light")
                        << QByteArray(qml) << size << dark;
            }
        }
    }

    void loadsWithoutWarnings()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        expectCleanLoad(qml, size, dark);
    }

    // Typed digits walk the focus to the password; Enter there validates.
    void typingMovesFocusAndEnterSubmits()
    {
        SetPinScreenState *state = loadPageWithNewPin();
        QVERIFY(state);
        QCOMPARE(state->newPin(), QString("123456"));
        type("123457");
        QCOMPARE(state->confirmPin(), QString("123457"));
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(state->errorText(), SetPinScreenState::mismatchText);
        QQuickItem *error = find(QStringLiteral("setPinError"));
        QVERIFY(error);
        QCOMPARE(error->property("text").toString(), SetPinScreenState::mismatchText);
        QCOMPARE(state->confirmPin(), QString());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Moving the caret of a PIN entry is an edit: it ends the message and, on a
    // full entry, moves on. The page's own emptying of a focused entry is not.
    void caretMoveCountsAsAnEdit()
    {
        SetPinScreenState *state = loadPageWithNewPin();
        QVERIFY(state);
        type("12");
        QVERIFY(QMetaObject::invokeMethod(state, "submit"));
        QCOMPARE(state->errorText(), SetPinScreenState::mismatchText);
        QCOMPARE(state->confirmPin(), QString());

        QVERIFY(atRest()); // the card's entrance
        tap(find(QStringLiteral("newPinEntry")));
        QTest::keyClick(window, Qt::Key_Left);
        QCOMPARE(state->errorText(), QString());
        type("9");
        QCOMPARE(state->newPin(), QString("123456"));
        QCOMPARE(state->confirmPin(), QString("9"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The password's show/hide control is an eye, crossed out while shown.
    void passwordToggleShowsVisibilityIcons()
    {
        QQuickItem *page = load("SetPinScreen {}", QSize(1024, 700));
        QVERIFY(page);
        QVERIFY(atRest());
        QQuickItem *icon = find(QStringLiteral("passwordVisibilityIcon"));
        QVERIFY(icon);
        QCOMPARE(icon->property("name").toString(), QStringLiteral("visibility"));
        tap(find(QStringLiteral("passwordVisibility")));
        QCOMPARE(icon->property("name").toString(), QStringLiteral("visibility_off"));
    }

    // The page's badge is a PIN pad, the password field leads with a lock.
    void pinPageCarriesItsIcons()
    {
        QVERIFY(load("SetPinScreen {}", QSize(1024, 700)));
        const QList<std::pair<const char *, const char *>> icons{{"setPinBadgeIcon", "pin"},
                                                                 {"passwordLockIcon", "lock"}};
        for (const auto &[item, name] : icons) {
            QQuickItem *icon = find(QString::fromLatin1(item));
            QVERIFY2(icon, item);
            QCOMPARE(icon->property("name").toString(), QString::fromLatin1(name));
        }
    }

    // The auto-lock choices carry their icons: a timer for On, an open lock for Off.
    void autoLockChoicesCarryIcons()
    {
        QVERIFY(load("AutoLockPicker {}", QSize(1280, 800)));
        QVERIFY(atRest());
        const QList<std::pair<const char *, const char *>> rows{{"autoLock_on", "timer"}, {"autoLock_off", "lock_open"}};
        for (const auto &[row, name] : rows) {
            QQuickItem *icon = find(QStringLiteral("autoLockIcon"), find(QString::fromLatin1(row)));
            QVERIFY2(icon, row);
            QCOMPARE(icon->property("name").toString(), QString::fromLatin1(name));
        }
    }

    // On a window wide enough for side panels the picker still opens as a
    // dialog centred in the window, whoever opens it; Cancel closes it.
    void autoLockPickerOpensCentred()
    {
        QVERIFY(load("PosOverlayHost {}", QSize(1366, 768)));
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        bool done = false;
        showAutoLockPicker().then([&done] { done = true; });
        QTRY_VERIFY(find(QStringLiteral("autoLockPicker")));
        QCOMPARE(overlays->count(), 1);
        QCOMPARE(overlays->data(overlays->index(0), PosOverlayPresenter::FormRole).toString(), QStringLiteral("dialog"));
        QQuickItem *card = find(QStringLiteral("dialogCard"), find(QStringLiteral("autoLockPicker")));
        QVERIFY(card);
        QTRY_COMPARE(qRound(card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).x()), 683);
        QCOMPARE(qRound(card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).y()), 384);
        tap(find(QStringLiteral("autoLockCancel")));
        QTRY_VERIFY(done);
        QTRY_COMPARE(overlays->count(), 0);
    }
};

QTEST_MAIN(TestSetPinQml)
#include "tst_set_pin_qml.moc"
