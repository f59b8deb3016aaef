// The offline chip and banner: what they show for each state of the
// reachability monitor and the offline uploader, and both views in QML.
#include <QtTest>

#include "support/qml_screen_harness.h"
#include "widgets/pos_offline_status.h"
#include "widgets/settings_widget_qml_types.h"

// Lets QTest carry the whole input struct in one data column. The rows fill it by position
// (offline, sending, unsent orders, failed orders, error text), so reordering the struct's fields
// would change what the rows mean.
Q_DECLARE_METATYPE(PosOfflineInputs)

class TestOfflineStatus : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // On failure QVERIFY returns at once, so nothing is registered on an engine that did not
        // start, and QtTest then skips the test functions.
        QVERIFY(startQml(this));
        registerSettingsWidgetQmlTypes(*engine);
    }
    void cleanupTestCase() { stopQml(); }

    void looks_data()
    {
        QTest::addColumn<PosOfflineInputs>("in");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("compact"); // the compact chip's text: "Offline" is never only a cloud
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("banner"); // empty: no banner
        const QString offlineBanner = "Offline — cash & external payments still work; orders sync when connected";
        QTest::newRow("online, three waiting") << PosOfflineInputs{false, false, 3, 0, {}} << "Offline (3 pending)"
                                               << "blue" << "cloud_upload" << "3" << "3" << "Offline (3 pending)" << "";
        QTest::newRow("offline, nothing waiting") << PosOfflineInputs{true, false, 0, 0, {}} << "Offline" << "orange"
                                                  << "cloud_off" << "" << "Offline" << "Offline" << offlineBanner;
        // Being offline outranks failures: the chip stays orange and counts all 5 unsent orders,
        // while the 2 failed ones show only through the error on the tooltip's second line.
        QTest::newRow("offline, five waiting, two failed")
            << PosOfflineInputs{true, false, 5, 2, "HTTP 500"} << "Offline (5 pending)" << "orange" << "cloud_off"
            << "5" << "Offline · 5" << "Offline (5 pending)\nHTTP 500" << offlineBanner;
        // Once online, failures take over from the pending count: label and banner give the failed
        // number, and the error text ends both tooltip and banner.
        QTest::newRow("online, two failed")
            << PosOfflineInputs{false, false, 2, 2, "Item missing"} << "2 need sync" << "red" << "sync_problem" << "2"
            << "2" << "2 need sync\nItem missing"
            << "2 offline order(s) failed to sync — tap here to send them again. Item missing";
        // An error of only spaces counts as none: the tooltip gets no second line and the banner
        // ends with the shift status hint instead.
        QTest::newRow("blank error") << PosOfflineInputs{false, false, 1, 1, "   "} << "1 need sync" << "red"
                                     << "sync_problem" << "1" << "1" << "1 need sync"
                                     << "1 offline order(s) failed to sync — tap here to send them again, or check shift status";
        // Sending drops the count from the label, yet number and compact text still give the 4
        // waiting.
        QTest::newRow("sending") << PosOfflineInputs{false, true, 4, 0, {}} << "Syncing…" << "blue" << "spinner" << "4"
                                 << "4" << "Syncing…" << "";
        QTest::newRow("checking, nothing waiting") << PosOfflineInputs{} << "" << "blue" << "cloud_upload" << ""
                                                   << "" << "" << "";
    }
    void looks()
    {
        QFETCH(PosOfflineInputs, in);
        QFETCH(QString, label);
        QFETCH(QString, family);
        QFETCH(QString, mark);
        QFETCH(QString, number);
        QFETCH(QString, compact);
        QFETCH(QString, tooltip);
        QFETCH(QString, banner);
        const PosOfflineLook look = posOfflineLook(in);
        QCOMPARE(look.label, label);
        // Derived from the inputs, not from a column: one unsent order shows the chip while
        // online, none hides it, and being offline shows it even with none.
        QCOMPARE(look.chipShown, in.offline || in.unsent > 0);
        QCOMPARE(look.family, family);
        QCOMPARE(look.mark, mark);
        QCOMPARE(look.number, number);
        QCOMPARE(look.compactText, compact);
        QCOMPARE(look.tooltip, tooltip);
        QCOMPARE(look.bannerShown, !banner.isEmpty());
        QCOMPARE(look.bannerText, banner);
    }

    void views_data()
    {
        // The second snippet imports the header directory for OfflineStatusIndicator and loads its
        // full and compact forms side by side.
        addCleanLoadRows({{"OfflineBanner { width: 800 }", QSize(800, 80)},
                          {"import \"qrc:/screens/register/header\"\n"
                           "Row { OfflineStatusIndicator {} OfflineStatusIndicator { compact: true } }",
                           QSize(400, 60)}});
    }
    void views() { runCleanLoadRow(); }
};

QTEST_MAIN(TestOfflineStatus)
#include "tst_offline_status.moc"
