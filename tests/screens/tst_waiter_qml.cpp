// The waiter screens' QML offscreen: every file loads without a warning in
// both themes, the router shows the waiter shell, and the shell's tabs,
// table tiles and order cards take taps over the real controller.
#include <QJsonArray>
#include <QQmlContext>
#include <QQuickItem>
#include <QTest>

#include "app/brevano_pos_app.h"
#include "app/pos_root_router.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/pos_controller_sale_helpers.h"
#include "services/pos_work_mode_storage.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_toast_host.h"

using namespace std::chrono_literals;
using namespace sale_fixture;

namespace {

const QByteArray posBase = "/api/v1/pos";

QJsonObject floorOrder()
{
    return QJsonObject{
        {"id", 9}, {"table_id", 2}, {"table_name", "T2"}, {"order_number", "A-9"}, {"token", "17"},
        {"status", "preparing"}, {"total", 24}, {"item_count", 3}, {"captain_name", "Asha"},
        {"created_at", QDateTime::currentDateTime().addSecs(-600).toString(Qt::ISODate)},
        {"items", QJsonArray{QJsonObject{{"id", 1}, {"name", "Naan"}, {"quantity", 2}, {"kitchen_status", "ready"},
                                         {"kitchen_ticket_id", 40}, {"kot_round", 1}},
                             QJsonObject{{"id", 2}, {"name", "Dal"}, {"quantity", 1}, {"kitchen_status", "preparing"},
                                         {"kitchen_ticket_id", 41}, {"kot_round", 2}, {"kitchen_station_name", "Tandoor"}}}}};
}

} // namespace

class TestWaiterQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private:
    std::unique_ptr<Rig> rig;
    PosRootRouter *router = nullptr;
    QObject toastLayer;
    CartQuickPaySettings quickPay;

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        router = new PosRootRouter(this);
        BrevanoPosApp::publishShell(*engine, router);
        PosToastHost::instance()->attachLayer(&toastLayer);
        rig = std::make_unique<Rig>();
        PosWorkModeStorage::write(9, PosWorkMode::waiter);
        const QJsonArray tables{QJsonObject{{"id", 1}, {"name", "T1"}, {"status", "available"}, {"capacity", 4}, {"table_area_id", 5}},
                                QJsonObject{{"id", 2}, {"name", "T2"}, {"status", "occupied"}, {"table_area_id", 5}},
                                QJsonObject{{"id", 3}, {"name", "Bar 1"}, {"status", "cleaning"}}};
        rig->server.setReply("GET", posBase + "/tables",
                             FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"tables", tables},
                                 {"table_areas", QJsonArray{QJsonObject{{"id", 5}, {"name", "Main hall"}}}}}}}));
        rig->server.setReply("GET", posBase + "/floor-orders",
                             FakeReply::json(200, QJsonObject{{"orders", QJsonArray{floorOrder()}}}));
        rig->server.setReply("POST", posBase + "/orders/9/mark-served",
                             FakeReply::json(200, QJsonObject{{"marked", 2}}));
        rig->connectivity->updateServerUrl(rig->server.url());
        rig->goOnline();
        PosControllerTimings t = saleTimings();
        t.waiterPoll = 1h;
        t.newOrderPoll = 1h;
        t.registerAlertPoll = 1h;
        t.revisionPoll = 1h;
        rig->make(t);
        signInWithMenu(*rig, {"access_pos", "access_pos_captain"});
        posWait(rig->controller->refreshWaiterFloor());
        engine->rootContext()->setContextProperty(QStringLiteral("PosController"), rig->controller.get());
        engine->rootContext()->setContextProperty(QStringLiteral("floorOrder"), floorOrder().toVariantMap());
        engine->rootContext()->setContextProperty(QStringLiteral("CartQuickPaySettings"), &quickPay);
    }
    void cleanupTestCase()
    {
        stopQml();
        rig.reset();
    }
    void init() { resetScreens(); }
    void cleanup() { resetScreens(); }

    void loadsWithoutWarnings_data()
    {
        const QByteArray head = "import Kovra.Waiter\nimport \"qrc:/screens/waiter\"\n";
        addCleanLoadRows({
            {head + "WaiterShell {}", QSize(390, 844)},
            {head + "WaiterShell {}", QSize(1280, 800)},
            {head + "WaiterTablesScreen {}", QSize(390, 844)},
            {head + "WaiterOrdersScreen {}", QSize(390, 844)},
            {head + "WaiterProfileScreen {}", QSize(390, 844)},
            {head + "WaiterOrderScreen {}", QSize(1280, 800)},
            {head + "WaiterOrderScreen {}", QSize(390, 844)},
            {head + "TableActionsSheet { status: \"billing\"; order: floorOrder; capacity: 4; tableName: \"T2\" }", QSize(390, 844)},
            {head + "TableActionsSheet { sidePanel: true; status: \"available\"; tableName: \"T1\" }", QSize(960, 800)},
            {head + "OpenTableDialog { tableName: \"T1\" }", QSize(390, 844)},
            {head + "BillPreviewDialog { order: floorOrder; tableId: 2; tableName: \"T2\" }", QSize(390, 844)},
            {head + "BillPreviewDialog { tableId: 1; tableName: \"T1\" }", QSize(390, 844)},
            {head + "KotSentDialog { orderNumber: \"A-9\"; tableLabel: \"T2\"; token: \"17\" }", QSize(390, 844)},
            {head + "OrderPreviewScreen { preview: ({ heading: \"T1 · dine in\", notes: \"\", items: [{ quantity: \"2×\", "
                    "name: \"Naan\", modifiers: \"\", notes: \"\", amount: \"$4.00\" }], subtotal: \"$4.00\", "
                    "discount: \"\", total: \"$4.20\" }) }", QSize(390, 844)},
            {head + "WaiterOrderCard { width: 360; card: ({ title: \"T2\", rows: [] }) }", QSize(390, 400)},
        });
    }
    void loadsWithoutWarnings() { runCleanLoadRow(); }

    void routerShowsTheWaiterShell()
    {
        PosRouterInput input;
        input.phase = PosAppPhase::ready;
        input.workMode = PosWorkMode::waiter;
        input.canUseCaptain = true;
        router->setInput(input);
        QVERIFY(load("import \"qrc:/app\"\nPosRootRouterView {}", QSize(390, 844)));
        QTRY_VERIFY(find(QStringLiteral("waiterShell")));
        QVERIFY(!find(QStringLiteral("screenPlaceholder")));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Tabs switch, the Orders badge counts the floor, and a card's serve
    // button marks its ticket served.
    void shellClickThrough()
    {
        QQuickItem *shell = load("import \"qrc:/screens/waiter\"\nWaiterShell {}", QSize(390, 844));
        QVERIFY(shell);
        QTRY_VERIFY(find(QStringLiteral("tableTile_1")));
        QVERIFY(find(QStringLiteral("waiterTabBadge_1")));
        tap(find(QStringLiteral("waiterStatusChip_available")));
        QTRY_VERIFY(!find(QStringLiteral("tableTile_2")));
        QVERIFY(find(QStringLiteral("tableTile_1")));

        tap(find(QStringLiteral("waiterTab_1")));
        QTRY_VERIFY(find(QStringLiteral("waiterOrderCard_9")));
        tap(find(QStringLiteral("serveTicket_40")));
        QTRY_COMPARE(rig->server.requestsTo("POST", posBase + "/orders/9/mark-served").size(), qsizetype(1));
        QTRY_COMPARE(PosToastHost::instance()->message(), QStringLiteral("Marked 2 ready as served"));

        tap(find(QStringLiteral("waiterTab_2")));
        QTRY_VERIFY(find(QStringLiteral("waiterAlertsScreen")));
        tap(find(QStringLiteral("waiterTab_3")));
        QTRY_VERIFY(find(QStringLiteral("profileSignOut")));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }
};

QTEST_MAIN(TestWaiterQml)
#include "tst_waiter_qml.moc"
