// The menu import page's QML: every phase loads without a warning in both themes,
// and taps reach the page's state.
#include <QJsonArray>
#include <QQmlContext>
#include <QtTest>

#include "providers/pos_controller_fixture.h"
#include "screens/admin/admin_qml_types.h"
#include "screens/admin/menu_import/admin_menu_import_state.h"
#include "support/qml_screen_harness.h"

using namespace ctl_fixture;

namespace {

const QByteArray importBase = "/api/v1/admin/menu-import";

QJsonObject draftRow(const char *category, const char *name, const char *price)
{
    return QJsonObject{{"category_name", category}, {"item_name", name}, {"price", price}, {"item_type", "veg"}};
}

} // namespace

class TestMenuImportQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    QList<std::shared_ptr<AdminMenuImportScreenState>> states;

    // A page loaded with the server holding this import (or none).
    AdminMenuImportScreenState *page(const QString &name, const QJsonValue &active, MenuImportConfig config = {})
    {
        QJsonObject data{{"capabilities", QJsonObject{{"ai_assist_available", true}, {"image_import_available", true}}}};
        if (active.isObject())
            data.insert("active_import", active);
        rig->server.setReply("GET", importBase + "/capabilities", FakeReply::json(200, wrapped(data)));
        MenuImportPlatform platform;
        platform.today = []() { return QDate(2026, 3, 5); };
        auto state = std::make_shared<AdminMenuImportScreenState>(rig->controller.get(), rig->api.get(), config,
                                                                  platform);
        state->load();
        if (!QTest::qWaitFor([&state]() { return state->loaded() && !state->busy(); }, 30000))
            qWarning("the import page did not finish loading");
        states.append(state);
        engine->rootContext()->setContextProperty(name, state.get());
        return state.get();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        registerAdminQmlTypes();
        rig = std::make_unique<Rig>();
        rig->startSignedIn();
        rig->server.setReply("POST", "/api/v1/auth/scoped-token",
                             FakeReply::json(200, wrapped(QJsonObject{{"token", "admin"}})));
        const QJsonArray rows{draftRow("Pasta", "Penne", "8"), draftRow("Soup", "Tomato", "5")};
        page("sourcesState", {});
        page("outletState", {}, MenuImportConfig::fromName("zomato"));
        page("fileState", {}, MenuImportConfig::fromName("import"));
        page("readingState", QJsonObject{{"id", 1}, {"status", "processing"}, {"progress", 37.6}, {"filename", "menu.pdf"}});
        page("reviewState", QJsonObject{{"id", 2}, {"status", "draft"}, {"draft_rows", rows}, {"filename", "menu.pdf"}});
        page("publishingState", QJsonObject{{"id", 3}, {"status", "importing"}});
        page("liveState", QJsonObject{{"id", 4}, {"status", "completed"}, {"result", QJsonObject{{"created", 12}}}});
        AdminMenuImportScreenState *failed =
            page("failedState", QJsonObject{{"id", 5}, {"status", "failed"}, {"error_count", 2}});
        rig->server.setReply("GET", importBase + "/5/errors", FakeReply::raw(200, "row,error\n3,price missing\n", "text/csv"));
        posWait(failed->errorsTask());
    }

    void cleanupTestCase()
    {
        stopQml();
        for (const auto &state : states)
            state->dispose();
        states.clear();
        rig.reset();
    }

    void init() { resetScreens(); }

    void phasesLoadClean_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("size");
        const QByteArray head = "import \"qrc:/screens/admin/menu_import\"\n";
        const QList<std::pair<const char *, QByteArray>> screens{
            {"sources", "AdminMenuImportScreen { state: sourcesState }"},
            {"outlet", "AdminMenuImportScreen { state: outletState }"},
            {"file", "AdminMenuImportScreen { state: fileState }"},
            {"reading", "AdminMenuImportScreen { state: readingState }"},
            {"review", "AdminMenuImportScreen { state: reviewState }"},
            {"publishing", "AdminMenuImportScreen { state: publishingState }"},
            {"live", "AdminMenuImportScreen { state: liveState }"},
            {"failed", "AdminMenuImportScreen { state: failedState }"},
            {"file sheet", "MenuImportFileSheet {}"},
            {"row dialog", "MenuImportRowDialog { row: ({ item_name: \"Tea\", price: 20 }) }"},
            {"listening card", "SpokenMenuOverlay {}"},
        };
        for (const auto &[name, body] : screens) {
            QTest::newRow((QByteArray(name) + ", light").constData()) << head + body << QSize(1280, 800);
            QTest::newRow((QByteArray(name) + ", narrow dark").constData()) << head + body << QSize(390, 800);
        }
    }

    void phasesLoadClean()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, size);
        expectCleanLoad(body, size, QByteArray(QTest::currentDataTag()).endsWith("dark"));
    }

    void tapsReachTheState()
    {
        AdminMenuImportScreenState *sources = states[0].get();
        QVERIFY(load("import \"qrc:/screens/admin/menu_import\"\nAdminMenuImportScreen { state: sourcesState }",
                     QSize(1280, 800)));
        QTRY_VERIFY(find("sourceTile_zomato"));
        tap(find("sourceTile_zomato"));
        QTRY_COMPARE(sources->phase(), QStringLiteral("outlet"));
        QTRY_VERIFY(find("outletLink") && find("outletLink")->isVisible());
        tap(find("outletBack"));
        QTRY_COMPARE(sources->phase(), QStringLiteral("sources"));

        AdminMenuImportScreenState *review = states[4].get();
        QVERIFY(load("import \"qrc:/screens/admin/menu_import\"\nAdminMenuImportScreen { state: reviewState }",
                     QSize(1280, 800)));
        QTRY_VERIFY(find("reviewRemove_0"));
        QVERIFY(find("reviewConfirm")->isEnabled());
        tap(find("reviewRemove_0"));
        tap(find("reviewRemove_1"));
        QTRY_COMPARE(review->activeRowCount(), 0);
        QTRY_VERIFY(!find("reviewConfirm")->isEnabled());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }
};

QTEST_MAIN(TestMenuImportQml)
#include "tst_menu_import_qml.moc"
