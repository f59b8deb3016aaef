/*
 * Checks the small settings objects that keep a user's choice in the preference file: theme,
 * catalog layout, category bar, idle lock and quick pay buttons. Load tests plant a value, load a
 * fresh object and compare the result, including the fallback for absent or unknown values. Change
 * tests load first, since a setter is judged against the loaded value: setting the same value
 * again must neither signal nor write. A second object then loads from the file to stand for a
 * restart.
 */
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "providers/cart_quick_pay_settings.h"
#include "providers/pos_catalog_layout_settings.h"
#include "providers/pos_category_bar_settings.h"
#include "providers/pos_idle_lock_controller.h"
#include "providers/pos_theme_controller.h"
#include "services/pos_storage.h"
#include "support/in_memory_secret_store.h"
#include "support/preference_sandbox.h"

// The controllers write through the preference file; a test spots a write
// by planting a marker value first and seeing whether it survives.
class TestSettingsControllers : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

    // The preferences are opened anew for each call, so this reads what was written and not what a
    // controller holds in memory. An absent key gives an invalid QVariant.
    static QVariant stored(const QString &key) { return PosStorage::openPreferences()->value(key); }
    static void store(const QString &key, const QVariant &value)
    {
        PosStorage::openPreferences()->setValue(key, value);
    }

private slots:
    void initTestCase()
    {
        // Never reach for the machine's keychain from these tests.
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
    }

    // Qt Test calls this before each test function and each data row, so no row sees values stored
    // by the one before. If renewing fails, the test body is not run.
    void init() { QVERIFY(preferences.renew()); }

    void themeLoad_data()
    {
        // The column is a QVariant so that an invalid value can stand for a key that is not there,
        // which is different from an empty text.
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<PosThemeController::Mode>("mode");
        QTest::newRow("absent") << QVariant() << PosThemeController::Mode::Light;
        QTest::newRow("dark") << QVariant("dark") << PosThemeController::Mode::Dark;
        // Blanks around the word and its letter case are ignored here, so this reads as "system".
        // A word that is still unknown falls back to Light.
        QTest::newRow("blanks and capitals") << QVariant("  SyStem ") << PosThemeController::Mode::System;
        QTest::newRow("unknown") << QVariant("sepia") << PosThemeController::Mode::Light;
    }

    void themeLoad()
    {
        QFETCH(QVariant, text);
        QFETCH(PosThemeController::Mode, mode);
        // The absent row writes nothing at all, so load() meets a missing key and not a stored
        // empty value.
        if (text.isValid())
            store(PosStorage::themeModeKey, text);
        PosThemeController theme;
        QSignalSpy changed(&theme, &PosThemeController::changed);
        theme.load();
        QCOMPARE(theme.mode(), mode);
        QCOMPARE(changed.count(), 1); // even when nothing changed
    }

    void themeChangeNotifiesStoresAndSurvivesRestart()
    {
        PosThemeController theme;
        theme.load();
        QSignalSpy changed(&theme, &PosThemeController::changed);

        // The marker is planted after load(), so the object still holds Light while the file says
        // something else. Setting Light is then no change, and the surviving marker proves that
        // nothing was written.
        store(PosStorage::themeModeKey, "marker");
        theme.setMode(PosThemeController::Mode::Light);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(stored(PosStorage::themeModeKey), QVariant("marker"));

        theme.setMode(PosThemeController::Mode::Dark);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stored(PosStorage::themeModeKey), QVariant("dark"));

        // This object shares only the preference file with the first one, so Dark can have come
        // from nowhere else.
        PosThemeController restarted;
        restarted.load();
        QCOMPARE(restarted.mode(), PosThemeController::Mode::Dark);
        QCOMPARE(restarted.modeName(), QStringLiteral("dark"));
    }

    void catalogLayout_data()
    {
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<PosCatalogLayout>("layout");
        QTest::newRow("absent") << QVariant() << PosCatalogLayout::Images;
        QTest::newRow("colorCards") << QVariant("colorCards") << PosCatalogLayout::ColorCards;
        QTest::newRow("categoryImages") << QVariant("categoryImages") << PosCatalogLayout::CategoryImages;
        // Unlike the theme, the layout name must match exactly: "ColorCards" is not "colorCards"
        // and falls back to Images.
        QTest::newRow("case differs") << QVariant("ColorCards") << PosCatalogLayout::Images;
    }

    void catalogLayout()
    {
        QFETCH(QVariant, text);
        QFETCH(PosCatalogLayout, layout);
        if (text.isValid())
            store(PosCatalogLayoutSettings::preferenceKey, text);
        PosCatalogLayoutSettings settings;
        QSignalSpy changed(&settings, &PosCatalogLayoutSettings::changed);
        settings.load();
        QCOMPARE(settings.layout(), layout);
        QVERIFY(settings.loaded());

        // Loaded once per run.
        store(PosCatalogLayoutSettings::preferenceKey, "categoryImages");
        // The file now holds another value, but a second load() must not read it. In the absent
        // row the layout stays Images although categoryImages is stored.
        settings.load();
        QCOMPARE(settings.layout(), layout);
        // The count also covers the row that already expects CategoryImages, where a second read
        // could not be told from the layout.
        QCOMPARE(changed.count(), 1);
    }

    void catalogLayoutChange()
    {
        PosCatalogLayoutSettings settings;
        settings.load();
        QSignalSpy changed(&settings, &PosCatalogLayoutSettings::changed);

        store(PosCatalogLayoutSettings::preferenceKey, "marker");
        // Images is what load() chose with nothing stored, so this sets the current value again.
        settings.setLayout(PosCatalogLayout::Images);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(stored(PosCatalogLayoutSettings::preferenceKey), QVariant("marker"));

        settings.setLayout(PosCatalogLayout::ColorCards);
        QCOMPARE(changed.count(), 1);

        PosCatalogLayoutSettings restarted;
        restarted.load();
        QCOMPARE(restarted.layout(), PosCatalogLayout::ColorCards);
    }

    void categoryBar_data()
    {
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<PosCategoryBarPlacement>("placement");
        QTest::newRow("absent") << QVariant() << PosCategoryBarPlacement::Left;
        QTest::newRow("top") << QVariant("top") << PosCategoryBarPlacement::Top;
        // The placement is matched exactly as well, so a capital letter is enough to fall back to
        // Left.
        QTest::newRow("case differs") << QVariant("Top") << PosCategoryBarPlacement::Left;
    }

    void categoryBar()
    {
        QFETCH(QVariant, text);
        QFETCH(PosCategoryBarPlacement, placement);
        if (text.isValid())
            store(PosCategoryBarSettings::preferenceKey, text);
        PosCategoryBarSettings settings;
        QSignalSpy changed(&settings, &PosCategoryBarSettings::changed);
        settings.load();
        // The second call must do nothing: the single signal counted below belongs to the first.
        settings.load();
        QCOMPARE(settings.placement(), placement);
        QCOMPARE(changed.count(), 1);
    }

    void categoryBarChange()
    {
        PosCategoryBarSettings settings;
        settings.load();
        QSignalSpy changed(&settings, &PosCategoryBarSettings::changed);

        store(PosCategoryBarSettings::preferenceKey, "marker");
        settings.setPlacement(PosCategoryBarPlacement::Left);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(stored(PosCategoryBarSettings::preferenceKey), QVariant("marker"));

        // A real change replaces the marker, which also shows that the unchanged marker above was
        // not due to a failing write.
        settings.setPlacement(PosCategoryBarPlacement::Top);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stored(PosCategoryBarSettings::preferenceKey), QVariant("top"));

        PosCategoryBarSettings restarted;
        restarted.load();
        QCOMPARE(restarted.placement(), PosCategoryBarPlacement::Top);
    }

    void idleLock()
    {
        PosIdleLockController lock;
        QSignalSpy changed(&lock, &PosIdleLockController::changed);
        lock.load();
        QCOMPARE(lock.enabled(), false);
        // Loading signals even though the value stays at its default. The spy is not reset, so the
        // counts below include this one: still 1 after the call without effect, then 2 after
        // enabling.
        QCOMPARE(changed.count(), 1);

        store(PosStorage::autoLockEnabledKey, "marker");
        lock.setEnabled(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stored(PosStorage::autoLockEnabledKey), QVariant("marker"));

        lock.setEnabled(true);
        QCOMPARE(changed.count(), 2);

        PosIdleLockController restarted;
        restarted.load();
        QCOMPARE(restarted.enabled(), true);
    }

    void quickPayLoad_data()
    {
        // Both inputs may be absent independently. The expected lists are separate because hiding
        // a key takes it out of visibleKeys() but leaves its place in orderedKeys().
        QTest::addColumn<QVariant>("order");
        QTest::addColumn<QVariant>("hidden");
        QTest::addColumn<QStringList>("orderedKeys");
        QTest::addColumn<QStringList>("visibleKeys");
        const QStringList all{"cash", "upi", "card", "more"};
        QTest::newRow("nothing stored") << QVariant() << QVariant() << all << all;
        // The second card and the unknown wallet are dropped, leaving card, upi. The missing keys
        // follow in default order, giving card, upi, cash, more. Hiding wallet has no effect, so
        // all four stay visible.
        QTest::newRow("repeats and unknown keys")
            << QVariant(QStringList{"card", "card", "wallet", "upi"}) << QVariant(QStringList{"wallet"})
            << QStringList{"card", "upi", "cash", "more"} << QStringList{"card", "upi", "cash", "more"};
        // The stored list hides cash, upi and card, which would leave no primary key. Loading
        // brings cash back, so cash and more are visible.
        QTest::newRow("every primary hidden")
            << QVariant() << QVariant(QStringList{"cash", "upi", "card", "upi"}) << all
            << QStringList{"cash", "more"};
        // The key more is not a primary, so it may be hidden alone; it keeps its stored first
        // place in the order.
        QTest::newRow("one key stored") << QVariant(QStringList{"more"}) << QVariant(QStringList{"more"})
                                        << QStringList{"more", "cash", "upi", "card"}
                                        << QStringList{"cash", "upi", "card"};
    }

    void quickPayLoad()
    {
        QFETCH(QVariant, order);
        QFETCH(QVariant, hidden);
        QFETCH(QStringList, orderedKeys);
        QFETCH(QStringList, visibleKeys);
        if (order.isValid())
            store(CartQuickPaySettings::orderKey, order);
        if (hidden.isValid())
            store(CartQuickPaySettings::hiddenKey, hidden);

        CartQuickPaySettings settings;
        QSignalSpy changed(&settings, &CartQuickPaySettings::changed);
        settings.load();
        QCOMPARE(settings.orderedKeys(), orderedKeys);
        QCOMPARE(settings.visibleKeys(), visibleKeys);

        // If this were read, the order would become more, cash, upi, card. In the row that already
        // expects that order, only the signal count can show a second read.
        store(CartQuickPaySettings::orderKey, QStringList{"more"});
        settings.load();
        QCOMPARE(settings.orderedKeys(), orderedKeys);
        QCOMPARE(changed.count(), 1);
    }

    void quickPayKeepsOnePrimaryVisible()
    {
        CartQuickPaySettings settings;
        settings.load();
        settings.setVisible("upi", false);
        settings.setVisible("card", false);
        // Hidden keys are listed in the order they were hidden, which here is the same as their
        // default order.
        QCOMPARE(settings.hiddenKeys(), (QStringList{"upi", "card"}));
        QVERIFY(!settings.canHide("cash"));

        QSignalSpy changed(&settings, &CartQuickPaySettings::changed);
        store(CartQuickPaySettings::hiddenKey, "marker");
        // With upi and card hidden, cash is the last visible primary. The request is turned down
        // quietly: no signal, no write, and cash stays visible.
        settings.setVisible("cash", false);
        settings.setVisible("more", true); // already visible
        QCOMPARE(changed.count(), 0);
        QCOMPARE(stored(CartQuickPaySettings::hiddenKey), QVariant("marker"));
        QVERIFY(settings.isVisible("cash"));

        // The rule guards primary keys only, so more can go even when cash is the one button left.
        QVERIFY(settings.canHide("more"));
        settings.setVisible("more", false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.visibleKeys(), QStringList{"cash"});

        CartQuickPaySettings restarted;
        restarted.load();
        // The accepted change wrote the whole list over the marker, so the two keys hidden earlier
        // are restored along with more.
        QCOMPARE(restarted.hiddenKeys(), (QStringList{"upi", "card", "more"}));
    }

    void quickPayReorder_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("expected");
        // The target is a gap counted before the key is taken out, so 4 means below the last of
        // four keys. Once cash is removed, that gap is index 3.
        QTest::newRow("first below last") << 0 << 4 << QStringList{"upi", "card", "more", "cash"};
        QTest::newRow("last to top") << 3 << 0 << QStringList{"more", "cash", "upi", "card"};
        // The source must be an existing index, 0 to 3 here; 4 leaves the order as it was. As a
        // target, 4 is valid.
        QTest::newRow("out of range") << 4 << 0 << QStringList{"cash", "upi", "card", "more"};
    }

    void quickPayReorder()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        CartQuickPaySettings settings;
        settings.load();
        settings.reorder(from, to);
        QCOMPARE(settings.orderedKeys(), expected);

        CartQuickPaySettings restarted;
        restarted.load();
        // In the out of range row this holds even if nothing was stored, as a missing order loads
        // as the default.
        QCOMPARE(restarted.orderedKeys(), expected);
    }

    void quickPayReset()
    {
        // Both lists start away from their defaults, so the reset has an order and a hidden key to
        // undo.
        store(CartQuickPaySettings::orderKey, QStringList{"more", "card"});
        store(CartQuickPaySettings::hiddenKey, QStringList{"card"});
        CartQuickPaySettings settings;
        settings.load();
        QSignalSpy changed(&settings, &CartQuickPaySettings::changed);
        settings.resetToDefault();
        // Order and hidden keys are reset together and announced once, so a listener does not get
        // a signal for each list.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.visibleKeys(), CartQuickPaySettings::defaultOrder());
        QCOMPARE(stored(CartQuickPaySettings::orderKey).toStringList(), CartQuickPaySettings::defaultOrder());
        // An absent key would also read as an empty list, so this shows that no hidden key is
        // left, not that the key exists.
        QCOMPARE(stored(CartQuickPaySettings::hiddenKey).toStringList(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSettingsControllers)
#include "tst_settings_controllers.moc"
