#include <QJsonArray>
#include <QTest>

#include <memory>

#include "demo_server/demo_branch.h"
#include "providers/kitchen_controller.h"
#include "services/pos_api.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/recording_printing.h"

// The demo restaurant's kitchen driven by the kitchen controller: a register
// sale shows on the board and moves through the lanes.
class TestDemoKitchen : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    std::unique_ptr<DemoBranch> branch;
    PosApi api;
    RecordingPrintJobCoordinator printJobs;

    PosSession signIn(const QString &email)
    {
        return posWait(api.login(email, QStringLiteral("demo1234"), branch->url())).session;
    }

    PlacedPosOrder sell(const PosSession &session)
    {
        PosOrderInput input;
        input.items = QJsonArray{QJsonObject{{"menu_item_id", 201}, {"quantity", 2}, {"modifiers", QJsonArray{
            QJsonObject{{"modifier_option_id", 5012}, {"quantity", 1}}, QJsonObject{{"modifier_option_id", 5021}, {"quantity", 1}}}}}};
        input.orderType = QStringLiteral("dine_in");
        input.terminalId = 11;
        input.registerPayment = QJsonObject{{"method", "cash"}};
        input.idempotencyKey = QStringLiteral("kitchen-sale-1");
        return posWait(api.createOrder(session, input));
    }

    KitchenTokenProvider tokenFor(const PosSession &session)
    {
        PosApi *client = &api;
        return [client, session]() -> QCoro::Task<QString> {
            QCoro::Task<QString> issued = client->issueScopedToken(session, QStringLiteral("kitchen"));
            const QString token = co_await std::move(issued);
            co_return token;
        };
    }

private slots:
    void init()
    {
        QVERIFY(preferences.renew());
        PosApi::resetProcessStateForTesting();
        branch = std::make_unique<DemoBranch>();
        QVERIFY(branch->listen());
    }

    void cleanup() { branch.reset(); }

    void aRegisterSaleMovesThroughTheKitchen()
    {
        const PosSession manager = signIn(QStringLiteral("manager@kovra-demo.test"));
        KitchenControllerTimings timings;
        timings.poll = std::chrono::hours(1);
        timings.chime = [] {};
        KitchenController kitchen(&api, &printJobs, nullptr, timings);
        posWait(kitchen.ensureRunning(tokenFor(manager), manager));
        QVERIFY2(kitchen.isRunning(), qPrintable(kitchen.error().value_or(QString())));
        QCOMPARE(kitchen.bootstrap()->kitchens.size(), 2);
        QCOMPARE(kitchen.totalActive(), 0);

        const PlacedPosOrder sale = sell(manager);
        posWait(kitchen.refresh());
        const QList<KitchenBoardOrder> fresh = kitchen.lanes().value("new");
        QCOMPARE(fresh.size(), 1);
        const KitchenBoardOrder ticket = fresh.first();
        QCOMPARE(ticket.orderNumber, sale.orderNumber);
        QCOMPARE(ticket.items.size(), 1);
        QCOMPARE(ticket.items.first().quantity, qint64(2));
        QVERIFY(!ticket.items.first().modifiers.isEmpty());

        posWait(kitchen.advanceOrder(ticket, "preparing", kitchen.laneTable().first()));
        posWait(kitchen.refresh());
        QCOMPARE(kitchen.lanes().value("preparing").size(), 1);
        QVERIFY(kitchen.board().preparing.first().preparingStartedAt);

        const KitchenBoardOrder cooking = kitchen.board().preparing.first();
        posWait(kitchen.toggleItemReady(cooking, cooking.items.first()));
        posWait(kitchen.bumpPriority(cooking));
        QCOMPARE(kitchen.board().ready.size(), 1); // the server's own state after the refresh
        QCOMPARE(kitchen.board().ready.first().kitchenPriority, qint64(1));

        QVERIFY(posWait(kitchen.clearHandoffForOrderNumber(sale.orderNumber)));
        QCOMPARE(kitchen.totalActive(), 0);
        QVERIFY(branch->unscriptedRequests().isEmpty());
    }

    // The demo stopped and started again with its saved files, as the
    // README's outage road does: the kitchen's token is still known, so the
    // board is live again at the next poll with the sale made meanwhile.
    void theKitchenIsLiveAgainAfterTheDemoRestarts()
    {
        const PosSession manager = signIn(QStringLiteral("manager@kovra-demo.test"));
        KitchenControllerTimings timings;
        timings.poll = std::chrono::milliseconds(50);
        timings.chime = [] {};
        KitchenController kitchen(&api, &printJobs, nullptr, timings);
        posWait(kitchen.ensureRunning(tokenFor(manager), manager));
        QVERIFY(kitchen.isLive());

        const quint16 port = branch->port();
        const QJsonObject sessions = branch->sessions();
        QJsonObject state = branch->savedState();
        branch.reset();
        QTRY_VERIFY(!kitchen.isLive());

        branch = std::make_unique<DemoBranch>();
        branch->restoreSessions(sessions);
        branch->restoreState(state);
        QVERIFY(branch->listen(port));
        const PlacedPosOrder sale = sell(manager);
        QTRY_VERIFY(kitchen.isLive());
        QTRY_COMPARE(kitchen.totalActive(), qsizetype(1));
        QCOMPARE(kitchen.allActiveOrders().first().orderNumber, sale.orderNumber);
        QVERIFY(branch->unscriptedRequests().isEmpty());
    }

    void staffWithoutTheKitchenRightGetNoKitchenToken()
    {
        const PosSession cashier = signIn(QStringLiteral("cashier@kovra-demo.test"));
        try {
            posWait(api.issueScopedToken(cashier, QStringLiteral("kitchen")));
            QFAIL("a kitchen token for a cashier");
        } catch (const PosApiException &error) {
            QCOMPARE(error.statusCode(), std::optional<int>(403));
        }
    }
};

QTEST_GUILESS_MAIN(TestDemoKitchen)
#include "tst_demo_kitchen.moc"
