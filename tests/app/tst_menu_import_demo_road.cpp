// The README's menu import walk against the demo restaurant: a CSV is uploaded,
// read in two status checks, reviewed, published and live; the live menu is
// exported as CSV and XLSX; every request on the way has a scripted answer.
#include <QtTest>

#include "screens/admin/menu_import/admin_menu_import_state.h"
#include "support/demo_app_rig.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"

// Drives the menu import page from source choice through review and publishing to the live phase,
// with lambdas standing in for the file dialogs and toasts. The page works asynchronously, so each
// step is started and then polled until its phase or busy flag shows that the next may begin. One
// test follows new items and then exports the menu; the other imports a change to an existing item
// and checks its effect on the register's own menu. Each test builds its own application rig and
// renews the preferences, so neither depends on what the other imported.
class TestMenuImportDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void managerImportsAMenu()
    {
        QVERIFY(preferences.renew());
        DemoAppRig app;
        QVERIFY(app.start());
        PosController &c = app.controller();
        app.enterRegisterAsManager();

        QTemporaryDir dir;
        const QString csvPath = dir.filePath(QStringLiteral("menu.csv"));
        {
            QFile file(csvPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Two data rows under the header, which is where the count of 2 in the review and in
            // the first result tile comes from.
            file.write("category_name,item_name,price\r\nTea,Masala chai,30\r\nTea,Ginger tea,35\r\n");
        }
        // Shared pointers let the callbacks keep the list and the path alive for as long as the
        // page holds them, while the test still reads and changes both.
        auto toasts = std::make_shared<QStringList>();
        auto savePath = std::make_shared<QString>();
        MenuImportPlatform platform;
        platform.openFile = [csvPath](QString, QStringList, QStringList) -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> path = csvPath;
            co_return path;
        };
        // Answers the "Photo or PDF" question with PDF, which leads on to openFile and so to the
        // CSV path.
        platform.fileSheet = []() -> QCoro::Task<std::optional<MenuFilePick>> { co_return MenuFilePick::pdf; };
        // Reads the path when it is called, not when the lambda is made, so each export below can
        // go to a different file.
        platform.saveFile = [savePath](QString) -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> path = *savePath;
            co_return path;
        };
        platform.toast = [toasts](QString message, int) { toasts->append(message); };
        // A fixed date keeps the run independent of the clock.
        platform.today = []() { return QDate(2026, 3, 5); };
        MenuImportTimings timings;
        timings.scale = 0.01;
        AdminMenuImportScreenState page(&c, app.root->api(), MenuImportConfig::fromName(QStringLiteral("ai")), platform,
                                        timings);
        page.load();
        // The page must be loaded and idle before a source is applied. The longer limit replaces
        // QTRY's default of five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(page.loaded() && !page.busy(), 30000);
        QCOMPARE(page.phase(), QStringLiteral("sources"));

        // "Photo or PDF" → "PDF": the file is uploaded, read, and reviewed.
        page.applySource(QStringLiteral("photo"));
        QTRY_VERIFY_WITH_TIMEOUT(page.reviewing(), 30000);
        QCOMPARE(page.error(), QString());
        QCOMPARE(page.activeRowCount(), 2);
        // Rows count from zero, so this changes Ginger tea from 35 to 40.
        page.setRowValue(1, QStringLiteral("price"), QStringLiteral("40"));
        page.saveDraft();
        QTRY_VERIFY(!page.busy());
        // value(0) gives an empty string when no toast came, so a missing toast fails the
        // comparison instead of reading past the end. It also requires this to be the first toast
        // of the run.
        QCOMPARE(toasts->value(0), QStringLiteral("Draft edits saved"));
        page.confirm();
        QTRY_COMPARE_WITH_TIMEOUT(page.phase(), QStringLiteral("live"), 30000);
        QCOMPARE(page.resultTiles().value(0).toMap().value("value").toString(), QStringLiteral("2"));

        // The live menu as CSV and as a workbook.
        page.startOver();
        *savePath = dir.filePath(QStringLiteral("export.csv"));
        // The save path has to be set before this call, since the saveFile callback hands back
        // whatever it holds then.
        page.exportMenu(QStringLiteral("csv"));
        QTRY_VERIFY(!page.busy());
        QCOMPARE(page.error(), QString());
        QCOMPARE(toasts->last(), QStringLiteral("Saved export.csv")); // the file written, not the name proposed
        QFile csv(*savePath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Text ending in a newline splits into one piece more than its lines: a header and two
        // rows give 4. More than 3 therefore means at least three line breaks.
        QVERIFY(csv.readAll().split('\n').size() > 3);
        *savePath = dir.filePath(QStringLiteral("export.xlsx"));
        page.exportMenu(QStringLiteral("xlsx"));
        QTRY_VERIFY(!page.busy());
        QCOMPARE(page.error(), QString());
        QFile xlsx(*savePath);
        QVERIFY(xlsx.open(QIODevice::ReadOnly));
        // An XLSX workbook is a ZIP archive, and those begin with the letters PK.
        QVERIFY(xlsx.readAll().startsWith("PK"));
        page.dispose();

        const QStringList unscripted = app.demo.unscriptedRequests();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }

    // A sheet that switches a pizza's large size off: the size stops being
    // sold, and the row that changed nothing says why it was skipped.
    void importSwitchesASizeOff()
    {
        QVERIFY(preferences.renew());
        DemoAppRig app;
        QVERIFY(app.start());
        PosController &c = app.controller();
        app.enterRegisterAsManager();
        // Walks the controller's current bootstrap on every call and keeps no copy, so the same
        // lambda serves for the check before the import and for polling after it.
        const auto sizesOfMargherita = [&c]() {
            QStringList names;
            for (const MenuCategory &category : c.bootstrap()->categories) {
                for (const MenuItem &item : category.items) {
                    if (item.name == u"Margherita") {
                        for (const MenuVariant &variant : item.variants)
                            names << variant.name;
                    }
                }
            }
            return names;
        };
        // Establishes the starting point: without both sizes on sale, the later disappearance of
        // one would prove nothing.
        QCOMPARE(sizesOfMargherita(), (QStringList{"10 inch", "14 inch"}));

        QTemporaryDir dir;
        const QString csvPath = dir.filePath(QStringLiteral("sizes.csv"));
        {
            QFile file(csvPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The last column tells the rows apart: 10 inch stays available with 1 and ends up
            // skipped, while 14 inch is set to 0 and becomes the single update.
            file.write("category_name,item_name,price,variant_name,variant_price,variant_is_available\r\n"
                       "Pizza,Margherita,10,10 inch,10,1\r\nPizza,Margherita,10,14 inch,14,0\r\n");
        }
        // saveFile and today are left unset because this test never exports.
        MenuImportPlatform platform;
        platform.openFile = [csvPath](QString, QStringList, QStringList) -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> path = csvPath;
            co_return path;
        };
        platform.fileSheet = []() -> QCoro::Task<std::optional<MenuFilePick>> { co_return MenuFilePick::pdf; };
        platform.toast = [](QString, int) {};
        MenuImportTimings timings;
        timings.scale = 0.01;
        AdminMenuImportScreenState page(&c, app.root->api(), MenuImportConfig::fromName(QStringLiteral("ai")), platform,
                                        timings);
        page.load();
        QTRY_VERIFY_WITH_TIMEOUT(page.loaded() && !page.busy(), 30000);
        page.applySource(QStringLiteral("photo"));
        QTRY_VERIFY_WITH_TIMEOUT(page.reviewing(), 30000);
        page.confirm();
        QTRY_COMPARE_WITH_TIMEOUT(page.phase(), QStringLiteral("live"), 30000);
        // An index with no tile would yield an empty string here, so a missing tile fails the
        // comparison.
        QCOMPARE(page.resultTiles().value(1).toMap().value("value").toString(), QStringLiteral("1")); // UPDATE
        QCOMPARE(page.resultTiles().value(2).toMap().value("value").toString(), QStringLiteral("1")); // SKIP
        QCOMPARE(page.resultChanges(),
                 (QStringList{"Updated: Margherita (14 inch)",
                              "Skipped (already on the menu as in the file): Margherita (10 inch)"}));
        // The page can go before the last check, which reads the controller. That check polls
        // because the register's menu may catch up only after the import is live.
        page.dispose();

        // The register no longer offers the size that was switched off.
        QTRY_COMPARE_WITH_TIMEOUT(sizesOfMargherita(), QStringList{"10 inch"}, 30000);
    }
};

QTEST_MAIN(TestMenuImportDemoRoad)
#include "tst_menu_import_demo_road.moc"
