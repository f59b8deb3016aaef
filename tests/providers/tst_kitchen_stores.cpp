/*
 * Runs the kitchen preference stores against a sandbox: the daily flush time, the dock flag of a
 * branch and the order of the filter chips. Values go in through a store or straight into the
 * preferences, and come back through the store or the raw key, so both the parsing and the stored
 * form are pinned. Qt Test pairs a slot with the one of the same name ending in _data and runs it
 * once for each row. The sandbox is renewed before every one of those runs, so no row sees what
 * another stored.
 */
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "providers/kitchen_kot_filter_order.h"
#include "services/kitchen_dock_storage.h"
#include "services/kot_reset_time.h"
#include "services/pos_storage.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"

class TestKitchenStores : public QObject
{
    Q_OBJECT

private:
    PreferenceSandbox sandbox;

private slots:
    // Qt Test calls init() before every test function and before each data row. If the sandbox
    // cannot be renewed, the failed check keeps that row from running on leftover values.
    void init() { QVERIFY(sandbox.renew()); }

    void flushTimeText_data()
    {
        QTest::addColumn<QString>("stored"); // "<none>": nothing stored
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("label");
        QTest::newRow("nothing") << "<none>" << "04:00" << "4:00 AM";
        QTest::newRow("late") << "23:59" << "23:59" << "11:59 PM";
        QTest::newRow("short form") << "7:00" << "07:00" << "7:00 AM";
        // A missing leading zero is read as one: "4:5" means 04:05, not 04:50.
        QTest::newRow("short minute") << "4:5" << "04:05" << "4:05 AM";
        QTest::newRow("midnight half") << "00:30" << "00:30" << "12:30 AM";
        QTest::newRow("noon") << "12:00" << "12:00" << "12:00 PM";
        QTest::newRow("afternoon") << "13:05" << "13:05" << "1:05 PM";
        QTest::newRow("seconds") << "04:00:00" << "04:00" << "4:00 AM";
        // Out of range is not wrapped round: 24:00 does not become 00:00, and like 10:60 it gives
        // the default 04:00.
        QTest::newRow("hour 24") << "24:00" << "04:00" << "4:00 AM";
        QTest::newRow("minute 60") << "10:60" << "04:00" << "4:00 AM";
        QTest::newRow("letters") << "ab:cd" << "04:00" << "4:00 AM";
        QTest::newRow("empty") << "" << "04:00" << "4:00 AM";
    }

    void flushTimeText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, read);
        QFETCH(QString, label);
        // The text goes in past the store, because save() is handed a QTime here and that cannot
        // hold "ab:cd".
        if (stored != u"<none>")
            PosStorage::openPreferences()->setValue(KotResetTimeSettings::preferenceKey, stored);
        const QTime time = posWait(KotResetTimeSettings::read());
        QCOMPARE(KotResetTimeSettings::formatHhmm(time), read);
        QCOMPARE(KotResetTimeSettings::label(time), label);

        // Saving what was read repairs the stored text: "7:00" is written back as "07:00", and a
        // bad value as "04:00".
        posWait(KotResetTimeSettings::save(time));
        QCOMPARE(PosStorage::openPreferences()->value(KotResetTimeSettings::preferenceKey).toString(), read);
    }

    void flushCutoff_data()
    {
        QTest::addColumn<QTime>("flush");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("cutoff");
        const QDate today(2026, 6, 10);
        QTest::newRow("before the flush: yesterday's")
            << QTime(4, 0) << QDateTime(today, QTime(3, 59, 59)) << QDateTime(today.addDays(-1), QTime(4, 0));
        QTest::newRow("at the flush: today's") << QTime(4, 0) << QDateTime(today, QTime(4, 0))
                                               << QDateTime(today, QTime(4, 0));
        QTest::newRow("after") << QTime(4, 0) << QDateTime(today, QTime(5, 0)) << QDateTime(today, QTime(4, 0));
        // At 12:00 on 10 June the 23:30 flush is still to come, so the last one was on 9 June at
        // 23:30.
        QTest::newRow("late flush") << QTime(23, 30) << QDateTime(today, QTime(12, 0))
                                    << QDateTime(today.addDays(-1), QTime(23, 30));
    }

    void flushCutoff()
    {
        QFETCH(QTime, flush);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, cutoff);
        QCOMPARE(KotResetTimeSettings::cutoff(flush, now), cutoff);
    }

    void dockFlagIsPerBranch()
    {
        QVERIFY(!posWait(KitchenDockStorage::readOpen(1)));
        posWait(KitchenDockStorage::persistOpen(1, true));
        QVERIFY(posWait(KitchenDockStorage::readOpen(1)));
        QVERIFY(!posWait(KitchenDockStorage::readOpen(2)));
        // The key is pinned letter by letter, since flags already stored under it would be lost to
        // a renamed one.
        QCOMPARE(KitchenDockStorage::key(42), QStringLiteral("quend_pos_kitchen_dock_open_42"));
        posWait(KitchenDockStorage::persistOpen(1, false));
        QVERIFY(!posWait(KitchenDockStorage::readOpen(1)));
    }

    void chipOrderNormalises_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("order");
        const QStringList defaults = KitchenKotFilterOrder::defaultOrder();
        QTest::newRow("nothing") << QStringList{} << defaults;
        // The first "pos" stays, its repeat and "bogus" go, and "delivery" follows. The five
        // missing keys are then added in their default order.
        QTest::newRow("repeats and unknown keys")
            << QStringList{"pos", "pos", "bogus", "delivery"}
            << QStringList{"pos", "delivery", "all", "online", "kiosk", "dine_in", "pickup"};
        QTest::newRow("only unknown keys") << QStringList{"x"} << defaults;
    }

    void chipOrderNormalises()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, order);
        QCOMPARE(KitchenKotFilterOrder::normalize(stored), order);
    }

    void reorderAsADragReportsIt_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("order");
        // The target is a gap counted before the chip is taken out: "all" leaves 0 for gap 3, in
        // front of "kiosk", and so ends at index 2. Seven chips therefore allow a target of 7.
        QTest::newRow("first after the third")
            << 0 << 3 << QStringList{"online", "pos", "all", "kiosk", "dine_in", "pickup", "delivery"};
        QTest::newRow("last to the front")
            << 6 << 0 << QStringList{"delivery", "all", "online", "pos", "kiosk", "dine_in", "pickup"};
        QTest::newRow("to the very end")
            << 0 << 7 << QStringList{"online", "pos", "kiosk", "dine_in", "pickup", "delivery", "all"};
    }

    void reorderAsADragReportsIt()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, order);
        KitchenKotFilterOrder chips;
        QSignalSpy changes(&chips, &KitchenKotFilterOrder::changed);
        posWait(chips.reorder(from, to));
        QCOMPARE(chips.orderedKeys(), order);
        QCOMPARE(changes.count(), 1);

        // Stored at once: a new run reads it back.
        KitchenKotFilterOrder next;
        next.load();
        QCOMPARE(next.orderedKeys(), order);
    }

    void hiddenDeliveryStaysStoredAndResetRestores()
    {
        KitchenKotFilterOrder chips;
        // Delivery is moved to the front first, so hiding it must drop it from the visible list
        // without touching its stored place.
        posWait(chips.reorder(6, 0));
        QCOMPARE(chips.visibleKeys(false), (QStringList{"all", "online", "pos", "kiosk", "dine_in", "pickup"}));
        QCOMPARE(chips.visibleKeys(true).first(), QStringLiteral("delivery"));
        QVERIFY(chips.orderedKeys().contains("delivery"));

        posWait(chips.resetToDefault());
        QCOMPARE(chips.orderedKeys(), KitchenKotFilterOrder::defaultOrder());
        QCOMPARE(PosStorage::openPreferences()->value(KitchenKotFilterOrder::preferenceKey).toStringList(),
                 KitchenKotFilterOrder::defaultOrder());
    }
};

QTEST_GUILESS_MAIN(TestKitchenStores)
#include "tst_kitchen_stores.moc"
