// The back office's orders walk-through of the README against the demo
// server, through the whole application object; any request the demo does
// not answer fails it.
#include <QJsonArray>
#include <QtTest>

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

#include "providers/pos_admin_controller.h"
#include "screens/admin/admin_order_detail_state.h"
#include "screens/admin/admin_orders_state.h"
#include "support/demo_app_rig.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"

// Signs in through the real application object and walks the phases from terminal picker to ready,
// since the admin controller below is built on the signed-in API and till. Two orders are then
// seeded over plain HTTP, and the list state is driven without any QML. Opening an order runs a
// replacement for the detail step, which builds a panel state on the same controller, so what the
// panel changes can be read back from the list's cards.
class TestAdminOrdersDemo : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

    // Gives the HTTP status of the seeding request, or -1 when no reply has finished within five
    // seconds. The finished check comes before the wait because a signal sent before the spy was
    // connected would never be seen. The reply is declared after the manager, so it is destroyed
    // first.
    static int addChannelOrder(const QString &url, const QString &source)
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            network.post(QNetworkRequest(QUrl(url + "/demo/new-order?source=" + source)), QByteArray()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(5000))
            return -1;
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void managerAcceptsAnOrderAndMarksItPaid()
    {
        QVERIFY(preferences.renew());
        DemoAppRig app;
        QVERIFY(app.start());
        PosController &c = app.controller();
        app.saveDemoServer();
        posWait(app.login.signIn(QStringLiteral("manager@kovra-demo.test"), QStringLiteral("demo1234")));
        posWait(c.selectWorkMode(PosWorkMode::register_));
        // The branch question comes up only in some sign-ins; without it the phase goes on to the
        // terminal picker by itself.
        if (c.phase() == PosAppPhase::contextPicker)
            posWait(c.selectBranch(1));
        QTRY_COMPARE(c.phase(), PosAppPhase::terminalPicker);
        posWait(c.selectTerminal(c.bootstrap()->posTerminals.first()));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);
        QCOMPARE(addChannelOrder(app.demo.url(), "zomato"), 201);
        QCOMPARE(addChannelOrder(app.demo.url(), "online"), 201);

        // Held by pointer so that the end of the test can destroy it ahead of the application root
        // whose API it was given.
        auto owned = std::make_unique<PosAdminController>(app.root->api(), &c);
        PosAdminController &controller = *owned;
        auto toasts = std::make_shared<QStringList>();
        AdminOrdersState::Neighbours n = AdminOrdersState::Neighbours::standard();
        // The panel's steps: accept the order, then mark it paid in cash.
        n.openDetail = [toasts](PosAdminController *admin, qint64 id, AdminOrderSummary summary) -> QCoro::Task<void> {
            AdminOrderDetailState::Neighbours panel = AdminOrderDetailState::Neighbours::standard(nullptr);
            panel.toast = [toasts](QString message, bool) { toasts->append(message); };
            // Answers the payment method question at once, so the change to paid goes on without a
            // dialog.
            panel.markPaidMethod = [](QStringList) -> QCoro::Task<std::optional<QString>> {
                co_return QStringLiteral("cash");
            };
            AdminOrderDetailState state(admin, admin->posController(), QString::number(id), summary, panel);
            co_await state.fetch();
            // The target is read from the fetched order, so the fetch has to be finished first.
            // For the pending order it leads to confirmed, which the card check further down
            // verifies.
            const QString forward = state.workflow().value("forwardTarget").toString();
            const bool accepted = co_await state.setStatusAsync(forward);
            Q_UNUSED(accepted);
            co_await state.changePaymentStatusAsync(QStringLiteral("paid"));
            co_await state.checkPaymentAsync();
            state.dispose();
        };
        auto ownedList = std::make_unique<AdminOrdersState>(&controller, &c, n);
        AdminOrdersState &list = *ownedList;
        posWait(list.reload());
        QCOMPARE(list.cards().size(), 2);
        QCOMPARE(list.summary(), QStringLiteral("2 orders  ·  Today"));

        // The online guest's order: accepted, paid, and the list shows it.
        QVariantMap online;
        // The server gives out the ids, so the order is found by its channel label. With no match
        // the map stays empty and the status comparison below fails.
        for (const QVariant &card : list.cards()) {
            if (card.toMap().value("channelLabel").toString() == u"Online")
                online = card.toMap();
        }
        QCOMPARE(online.value("status").toString(), QStringLiteral("pending"));
        // Runs the replaced detail step to its end, so the toasts are complete on return. That the
        // payment message is the first one also shows that accepting the order raised none.
        posWait(list.openDetailAsync(online.value("id").toLongLong()));
        QCOMPARE(toasts->first(), QStringLiteral("Payment status updated."));
        QCOMPARE(toasts->last(), QStringLiteral("Nothing to check for this order."));
        QTRY_VERIFY(!controller.loadingOrders());
        for (const QVariant &card : list.cards()) {
            if (card.toMap().value("id") == online.value("id")) {
                QCOMPARE(card.toMap().value("status").toString(), QStringLiteral("confirmed"));
                QCOMPARE(card.toMap().value("paymentStatus").toString(), QStringLiteral("paid"));
            }
        }
        // Filters the demo answers: the paid ones, and a search by number.
        list.choosePayment("paid");
        QTRY_VERIFY(!controller.loadingOrders() && list.summary().contains("Paid"));
        QTRY_COMPARE(list.cards().size(), 2);
        // Its arrival, then the manager's acceptance.
        const QJsonArray log = controller.orderDetail()->value("status_logs").toArray();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.last().toObject().value("to_status").toString(), QStringLiteral("confirmed"));
        QVERIFY(!controller.hasError());
        QCOMPARE(app.demo.unscriptedRequests(), QStringList());

        // Taken down from the outside in: the list points at the controller, and the controller at
        // the root's API. The database is drained once the root is gone, and only then are the
        // shared database and secret store pointers cleared. The references list and controller
        // must not be used after the resets.
        list.dispose();
        controller.dispose();
        ownedList.reset();
        owned.reset();
        app.root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        SecretStore::setShared(nullptr);
    }
};

QTEST_MAIN(TestAdminOrdersDemo)
#include "tst_admin_orders_demo.moc"
