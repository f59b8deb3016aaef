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

class TestOrdersSheetDemo : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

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

    static QJsonObject rowFrom(const PosOrdersSheetState &state, const QString &source)
    {
        for (const QJsonObject &row : state.rows()) {
            if (row.value("source").toString() == source)
                return row;
        }
        return {};
    }

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void channelOrdersFromArrivalToCancel()
    {
        QVERIFY(preferences.renew());
        DemoAppRig app;
        QVERIFY(app.start());
        PosController &c = app.controller();
        app.enterRegister();
        if (QTest::currentTestFailed())
            return;
        posWait(app.root->connectivity()->checkConnectivity());

        QCOMPARE(addChannelOrder(app.demo.url(), "online"), 201);
        QCOMPARE(addChannelOrder(app.demo.url(), "zomato"), 201);

        auto script = std::make_shared<Script>();
        ToastLayer toasts;
        PosOrdersSheetOptions options;
        options.initialTab = "orders";
        PosOrdersSheetState state(&c, nullptr, options, scripted(script));
        state.start();
        QTRY_VERIFY(!state.loading() && state.loadsInFlight() == 0);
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
        QTRY_COMPARE(rowFrom(state, "online").value("payment_status").toString(), QStringLiteral("paid"));

        PosCancelOrderResult refund;
        refund.choice = PosCancelOrderChoice::cancelAndRefund;
        refund.reasonCode = QStringLiteral("item_unavailable");
        script->cancelAnswer = refund;
        posWait(state.confirmCancelTask(rowFrom(state, "zomato")));
        QCOMPARE(script->cancelAsks.first().first, true);
        QCOMPARE(toasts.message(), QStringLiteral("Order cancelled and marked refunded"));
        state.selectTab("cancelled");
        QTRY_VERIFY(!state.loading() && state.loadsInFlight() == 0);
        QCOMPARE(state.rows().size(), 1);
        QCOMPARE(state.rows().first().value("cancel_reason").toString(), QStringLiteral("item_unavailable"));
        QCOMPARE(state.rows().first().value("payment_status").toString(), QStringLiteral("refunded"));

        state.dispose();
        app.root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        SecretStore::setShared(nullptr);
    }
};

QTEST_MAIN(TestOrdersSheetDemo)
#include "tst_orders_sheet_demo.moc"
