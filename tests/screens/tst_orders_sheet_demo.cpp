// The orders list's walk-through of the README against the demo server,
// through the whole application object.
#include <QtTest>

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

#include "orders_sheet_fixture.h"
#include "support/demo_app_rig.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"

using namespace sheet_fixture;

// Drives the orders list end to end against a demo server: each test starts a fresh application
// rig, seeds two channel orders over HTTP, opens the list on a chosen tab and checks its rows,
// toasts and counts. The list's prompts are answered from a script object shared with the test, so
// no dialog needs a user. Setup must finish before a list is opened, because the list holds a
// pointer to the rig's controller, and teardown releases the list first for the same reason.
class TestOrdersSheetDemo : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

    // Returns the HTTP status, or -1 on a timeout, so a caller comparing with 201 fails either
    // way. The manager is declared before the reply so that the reply is destroyed first;
    // otherwise the manager, as its parent, would delete it too.
    static int addChannelOrder(const QString &url, const QString &source)
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            network.post(QNetworkRequest(QUrl(url + "/demo/new-order?source=" + source)), QByteArray()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The spy only sees signals emitted after it is attached, so a reply that has already
        // finished must skip the wait.
        if (!reply->isFinished() && !finished.wait(5000))
            return -1;
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // Gives the first row with this source, or an empty object if there is none. One match is
    // enough because init() adds a single order per source.
    static QJsonObject rowFrom(const PosOrdersSheetState &state, const QString &source)
    {
        for (const QJsonObject &row : state.rows()) {
            if (row.value("source").toString() == source)
                return row;
        }
        return {};
    }

    std::unique_ptr<DemoAppRig> app;
    // Shared with the open list, so a test can set an answer after openSheet() and just before the
    // task that asks for it.
    std::shared_ptr<Script> script;
    std::unique_ptr<PosOrdersSheetState> opened;

    // The list opened on a tab over the register, its first load done.
    PosOrdersSheetState &openSheet(const QString &tab)
    {
        PosOrdersSheetOptions options;
        options.initialTab = tab;
        opened = std::make_unique<PosOrdersSheetState>(&app->controller(), nullptr, options, scripted(script));
        opened->start();
        // QTRY_VERIFY returns without a value on failure, which a function returning a reference
        // cannot do, hence the lambda. A failure leaves only the lambda, and the caller still
        // receives the list.
        [this] { QTRY_VERIFY(!opened->loading() && opened->loadsInFlight() == 0); }();
        return *opened;
    }

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    // The cashier at the register, online, with a guest's online order and a
    // marketplace order waiting.
    void init()
    {
        QVERIFY(preferences.renew());
        script = std::make_shared<Script>();
        app = std::make_unique<DemoAppRig>();
        QVERIFY(app->start());
        app->enterRegister();
        // A failed check inside a helper returns only from that helper, so the recorded failure
        // has to be tested here to stop the setup.
        if (QTest::currentTestFailed())
            return;
        posWait(app->root->connectivity()->checkConnectivity());
        QCOMPARE(addChannelOrder(app->demo.url(), "online"), 201);
        QCOMPARE(addChannelOrder(app->demo.url(), "zomato"), 201);
    }

    void cleanup()
    {
        // Either pointer may be null here, since cleanup also runs when init() failed early.
        if (opened)
            opened->dispose();
        opened.reset();
        if (app)
            app->root.reset();
        // Pending database work is drained after the root is gone and before the shared instance
        // is cleared.
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        SecretStore::setShared(nullptr);
        app.reset();
    }

    void channelOrdersFromArrivalToCancel()
    {
        ToastLayer toasts;
        PosOrdersSheetState &state = openSheet("orders");
        QCOMPARE(state.rows().size(), 2);

        // Accept the marketplace order, then cancel it with a refund.
        const QJsonObject zomato = rowFrom(state, "zomato");
        QCOMPARE(state.nextAdvance(zomato.toVariantMap()), QStringLiteral("confirmed"));
        posWait(state.setStatusTask(zomato, "confirmed"));
        QCOMPARE(rowFrom(state, "zomato").value("status").toString(), QStringLiteral("confirmed"));
        QCOMPARE(toasts.message(), QStringLiteral("Order updated"));

        // The online guest pays at the counter.
        const QJsonObject online = rowFrom(state, "online");
        QVERIFY(online.value("can_collect_payment").toBool());
        script->collectAnswer = PaymentSubmission::make("cash");
        posWait(state.collectPaymentTask(online));
        QCOMPARE(toasts.message(), "Payment recorded for Token " + QString::number(online.value("token").toInt()));
        // Polls instead of reading once, so a reload that lands after the payment task still
        // counts.
        QTRY_COMPARE(rowFrom(state, "online").value("payment_status").toString(), QStringLiteral("paid"));

        PosCancelOrderResult refund;
        refund.choice = PosCancelOrderChoice::cancelAndRefund;
        refund.reasonCode = QStringLiteral("item_unavailable");
        script->cancelAnswer = refund;
        // The row is looked up again because the copy taken earlier predates the move to
        // confirmed.
        posWait(state.confirmCancelTask(rowFrom(state, "zomato")));
        QCOMPARE(script->cancelAsks.first().first, true);
        QCOMPARE(toasts.message(), QStringLiteral("Order cancelled and marked refunded"));
        state.selectTab("cancelled");
        QTRY_VERIFY(!state.loading() && state.loadsInFlight() == 0);
        QCOMPARE(state.rows().size(), 1);
        QCOMPARE(state.rows().first().value("cancel_reason").toString(), QStringLiteral("item_unavailable"));
        QCOMPARE(state.rows().first().value("payment_status").toString(), QStringLiteral("refunded"));
    }

    // With a guest's online order, a marketplace order and a table's round
    // open and unpaid, the Held badge and the Held tab hold the one ticket
    // the cashier parked: nothing else is offered to resume.
    void heldCountsOnlyTheParkedTicket()
    {
        PosController &c = app->controller();
        PosOrderInput round;
        round.items = QJsonArray{QJsonObject{{"menu_item_id", 101}, {"quantity", 1}}};
        round.orderType = QStringLiteral("dine_in");
        round.tableId = 103;
        round.idempotencyKey = QStringLiteral("round-103");
        // The round goes straight through the API, leaving the controller's cart free for the
        // ticket to be parked.
        PosApi api;
        posWait(api.sendToKitchen(*c.session(), round));

        CartLine line;
        for (const MenuItem &item : c.flatItems()) {
            if (item.id == 101)
                line.item = item;
        }
        // Stops the test if the menu has no item 101, before a default item reaches the cart.
        QCOMPARE(line.item.id, qint64(101));
        c.addToCart(line);
        const PlacedPosOrder parked = posWait(c.parkCurrentTicket());
        posWait(c.refreshHeldOrderCount());
        // Four orders exist by now: two from channels, one table round and one parked ticket. Only
        // the last may count.
        QCOMPARE(c.heldOrderCount(), 1);

        const PosOrdersSheetState &state = openSheet("held");
        QCOMPARE(state.rows().size(), 1);
        QCOMPARE(state.rows().first().value("id").toInteger(), parked.id);
        QCOMPARE(state.heldCount(), 1);
    }
};

QTEST_MAIN(TestOrdersSheetDemo)
#include "tst_orders_sheet_demo.moc"
