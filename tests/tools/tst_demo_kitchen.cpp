#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

#include "demo_server/demo_branch.h"
#include "demo_server/demo_print_slips.h"
#include "models/admin_models.h"
#include "providers/kitchen_controller.h"
#include "services/pos_api.h"
#include "support/held_port.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/recording_printing.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/totals.h"

// The demo restaurant's kitchen driven by the kitchen controller: a register
// sale shows on the board and moves through the lanes. The waiter's side reads
// and changes the same kitchen, and a restarted demo keeps it.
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

    // A waiter's round for a table: one burger (cooked medium, with cheese).
    PlacedPosOrder sendRound(const PosSession &session, qint64 tableId, std::optional<qint64> appendTo = std::nullopt)
    {
        PosOrderInput input;
        input.items = QJsonArray{QJsonObject{{"menu_item_id", 201}, {"quantity", 1}, {"modifiers", QJsonArray{
            QJsonObject{{"modifier_option_id", 5012}, {"quantity", 1}}, QJsonObject{{"modifier_option_id", 5021}, {"quantity", 1}}}}}};
        input.orderType = QStringLiteral("dine_in");
        input.tableId = tableId;
        return appendTo ? posWait(api.appendToKitchen(session, *appendTo, input)) : posWait(api.sendToKitchen(session, input));
    }

    // A demo whose cooks start at once and have each round ready after 50 ms.
    bool startQuickKitchen(int readyAfterMs = 50)
    {
        DemoBranch::Options options;
        options.kitchenPreparingAfterMs = 0;
        options.kitchenReadyAfterMs = readyAfterMs;
        branch = std::make_unique<DemoBranch>(options);
        return branch->listen();
    }

    // The kitchen statuses of an order's lines, as the waiter's floor reads them.
    QStringList waiterLines(const PosSession &session, qint64 orderId)
    {
        QStringList out;
        for (const QJsonObject &order : posWait(api.fetchFloorOrders(session))) {
            if (order.value("id").toInteger() != orderId)
                continue;
            for (const QJsonValue &line : order.value("items").toArray())
                out.append(line.toObject().value("kitchen_status").toString());
        }
        return out;
    }

    QString orderStatus(const PosSession &session, qint64 orderId)
    {
        for (const QJsonObject &order : posWait(api.fetchFloorOrders(session))) {
            if (order.value("id").toInteger() == orderId)
                return order.value("status").toString();
        }
        return {};
    }

    // Where the board shows each ticket: "kitchen ticket id:status".
    QStringList boardTickets(const PosSession &session, const QString &token)
    {
        const KitchenBoard board = posWait(api.fetchKitchenOrders(session, token)).board;
        QStringList out;
        for (const QString status : {"pending", "confirmed", "preparing", "ready"}) {
            for (const KitchenBoardOrder &ticket : board.forStatus(status))
                out.append(QString::number(ticket.kitchenTicketId) + u':' + status);
        }
        return out;
    }

    qint64 ticketOf(const PosSession &session, qint64 orderId, int round)
    {
        for (const QJsonObject &order : posWait(api.fetchFloorOrders(session))) {
            if (order.value("id").toInteger() == orderId)
                return order.value("kitchen_tickets").toArray().at(round - 1).toObject().value("id").toInteger();
        }
        return 0;
    }

    // A POST without a session, as the demo's own routes take it; the reply's "data".
    QJsonObject post(const QString &path)
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.post(QNetworkRequest(QUrl(branch->url() + path)), QByteArray()));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object().value("data").toObject();
    }

    // The customers' token board: "token:column" for each token on it.
    QStringList tokenBoard(const PosSession &session)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(branch->url() + QStringLiteral("/api/v1/display/%1/T1/bootstrap").arg(session.branchId)));
        request.setRawHeader("Authorization", "Bearer " + session.token.toUtf8());
        request.setRawHeader("Accept", "application/json");
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
            return {QStringLiteral("no answer")};
        const QJsonObject board = QJsonDocument::fromJson(reply->readAll()).object().value("data").toObject();
        QStringList out;
        for (const QString column : {"preparing", "ready"}) {
            for (const QJsonValue &tile : board.value(column).toArray())
                out.append(json::textFormOr(tile.toObject().value("token")) + u':' + column);
        }
        return out;
    }

    QString statusOfTable(const QJsonObject &tables, qint64 id)
    {
        for (const QJsonValue &table : tables.value("tables").toArray()) {
            if (table.toObject().value("id").toInteger() == id)
                return table.toObject().value("status").toString();
        }
        return {};
    }

    QString adminStatusOfTable(const AdminTablesPayload &tables, qint64 id)
    {
        for (const AdminTable &table : tables.tables) {
            if (table.id == id)
                return table.status;
        }
        return {};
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
        // Kitchen-only staff name money in it: they have no register bootstrap.
        QCOMPARE(kitchen.bootstrap()->currency.value_or(QString()), QStringLiteral("USD"));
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
        held_port::hold(port);
        QTRY_VERIFY(!kitchen.isLive());

        branch = std::make_unique<DemoBranch>();
        branch->restoreSessions(sessions);
        branch->restoreState(state);
        held_port::release(port);
        QVERIFY(branch->listen(port));
        const PlacedPosOrder sale = sell(manager);
        QTRY_VERIFY(kitchen.isLive());
        QTRY_COMPARE(kitchen.totalActive(), qsizetype(1));
        QCOMPARE(kitchen.allActiveOrders().first().orderNumber, sale.orderNumber);
        QVERIFY(branch->unscriptedRequests().isEmpty());
    }

    // One kitchen: what the board does the waiter sees, and what the waiter
    // does the board sees, round by round.
    void theWaiterAndTheBoardShareOneKitchen()
    {
        const PosSession manager = signIn(QStringLiteral("manager@kovra-demo.test"));
        const QString token = posWait(api.issueScopedToken(manager, QStringLiteral("kitchen")));
        const PlacedPosOrder order = sendRound(manager, 101);
        const QString first = QString::number(ticketOf(manager, order.id, 1));
        QCOMPARE(boardTickets(manager, token), QStringList{first + ":pending"});

        QCOMPARE(orderStatus(manager, order.id), QStringLiteral("confirmed"));
        posWait(api.updateKitchenTicketStatus(manager, token, first.toLongLong(), QStringLiteral("preparing")));
        QCOMPARE(waiterLines(manager, order.id), QStringList{"preparing"});
        QCOMPARE(orderStatus(manager, order.id), QStringLiteral("preparing"));
        const KitchenBoard board = posWait(api.fetchKitchenOrders(manager, token)).board;
        posWait(api.updateKitchenItemStatus(manager, token, board.preparing.first().items.first().id, QStringLiteral("ready")));
        QCOMPARE(waiterLines(manager, order.id), QStringList{"ready"});
        // The order follows its lines, as a restaurant's server keeps it.
        QCOMPARE(orderStatus(manager, order.id), QStringLiteral("ready"));
        QCOMPARE(boardTickets(manager, token), QStringList{first + ":ready"});

        // The waiter runs the food: the board lets the ticket go.
        posWait(api.markServed(manager, order.id, first.toLongLong()));
        QCOMPARE(waiterLines(manager, order.id), QStringList{"delivered"});
        QCOMPARE(boardTickets(manager, token), QStringList());

        // A second round is a ticket of its own; the board delivers it.
        sendRound(manager, 101, order.id);
        const QString second = QString::number(ticketOf(manager, order.id, 2));
        QVERIFY(second != first);
        QCOMPARE(boardTickets(manager, token), QStringList{second + ":pending"});
        posWait(api.updateKitchenTicketStatus(manager, token, second.toLongLong(), QStringLiteral("delivered")));
        QCOMPARE(waiterLines(manager, order.id), (QStringList{"delivered", "delivered"}));
        QCOMPARE(boardTickets(manager, token), QStringList());
        QCOMPARE(orderStatus(manager, order.id), QStringLiteral("served"));

        // A dish taken back into the kitchen opens the order again.
        const QJsonObject floorOrder = posWait(api.fetchFloorOrders(manager)).first();
        const qint64 lastLine = floorOrder.value("items").toArray().last().toObject().value("id").toInteger();
        posWait(api.updateKitchenItemStatus(manager, token, lastLine, QStringLiteral("preparing")));
        QCOMPARE(boardTickets(manager, token), QStringList{second + ":preparing"});
        QCOMPARE(waiterLines(manager, order.id), (QStringList{"delivered", "preparing"}));
        QCOMPARE(orderStatus(manager, order.id), QStringLiteral("preparing"));
        QVERIFY(branch->unscriptedRequests().isEmpty());
    }

    // Paid at the register while its food is still in the kitchen, a waiter's
    // order stays on the floor until the food is served, then leaves it.
    void paidFoodStaysOnTheFloorUntilServed()
    {
        // Ready a few seconds after the send, so that a slow build still
        // reads the order paid while its food is cooking.
        QVERIFY(startQuickKitchen(3000));
        const PosSession manager = signIn(QStringLiteral("manager@kovra-demo.test"));
        const PlacedPosOrder order = sendRound(manager, 102);
        const QJsonObject paid = posWait(api.payOrder(manager, order.id, QJsonObject{{"method", "card"}}));
        QCOMPARE(paid.value("order").toObject().value("payment_status").toString(), QStringLiteral("paid"));
        QCOMPARE(waiterLines(manager, order.id), QStringList{"preparing"});
        QTRY_COMPARE_WITH_TIMEOUT(waiterLines(manager, order.id), QStringList{"ready"}, 15000);
        QCOMPARE(posWait(api.markServed(manager, order.id, std::nullopt)).value("marked").toInteger(), 1);
        QVERIFY(waiterLines(manager, order.id).isEmpty());
    }

    // The board's clock on a second round counts from its send, not from
    // when the table's order began.
    void aRoundIsAsOldAsItsSend()
    {
        const PosSession manager = signIn(QStringLiteral("manager@kovra-demo.test"));
        const QString token = posWait(api.issueScopedToken(manager, QStringLiteral("kitchen")));
        const PlacedPosOrder order = sendRound(manager, 101);
        QTest::qWait(10); // a later clock reading for the second round
        const QDateTime secondSent = QDateTime::currentDateTimeUtc();
        sendRound(manager, 101, order.id);
        const KitchenBoard board = posWait(api.fetchKitchenOrders(manager, token)).board;
        QCOMPARE(board.pending.size(), qsizetype(2));
        const KitchenBoardOrder &first = board.pending.at(0).kotRound == 1 ? board.pending.at(0) : board.pending.at(1);
        const KitchenBoardOrder &second = board.pending.at(0).kotRound == 2 ? board.pending.at(0) : board.pending.at(1);
        QVERIFY(first.createdAt && second.createdAt);
        QVERIFY(*first.createdAt < secondSent);
        QVERIFY(*second.createdAt >= secondSent);
    }

    // A round's ticket carries the time it was sent (a held ticket's when it
    // was sent, not held), not the order's creation.
    void aRoundsTicketPrintsItsSendTime()
    {
        const QString created = QStringLiteral("2026-12-16T13:10:00.000Z");
        const QString firstSent = QStringLiteral("2026-12-16T13:17:05.000Z");
        const QString secondSent = QStringLiteral("2026-12-16T13:18:47.000Z");
        const QJsonObject order{{"order_number", "1001"},
                                {"created_at", created},
                                {"items", QJsonArray{QJsonObject{{"name", "Soup"}, {"quantity", 1}, {"kot_round", 1},
                                                                 {"sent_at", firstSent}},
                                                     QJsonObject{{"name", "Tart"}, {"quantity", 1}, {"kot_round", 2},
                                                                 {"sent_at", secondSent}}}}};
        const auto printedTexts = [](const QJsonObject &slip) {
            QStringList texts;
            for (const QJsonValue &command : slip.value("commands").toArray())
                texts << command.toObject().value("text").toString();
            return texts;
        };
        const QStringList first = printedTexts(demo::kitchenTicketPrintObject(order, 1));
        const QStringList second = printedTexts(demo::kitchenTicketPrintObject(order, 2));
        QVERIFY2(first.contains(formatReceiptDatetimeRaw(firstSent)), qPrintable(first.join(u'|')));
        QVERIFY2(second.contains(formatReceiptDatetimeRaw(secondSent)), qPrintable(second.join(u'|')));
        QVERIFY(!second.contains(formatReceiptDatetimeRaw(created)));
    }

    // A partner's order: its kitchen ticket names the platform and the
    // partner's order id, as its card and banner do, and the customer.
    void aPartnerOrdersTicketNamesThePartnerAndTheCustomer_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("partnerLine");
        QTest::newRow("zomato") << QStringLiteral("zomato") << QStringLiteral("Zomato order ");
        QTest::newRow("swiggy") << QStringLiteral("swiggy") << QStringLiteral("Swiggy order ");
        QTest::newRow("the restaurant's website") << QStringLiteral("online") << QString();
    }

    void aPartnerOrdersTicketNamesThePartnerAndTheCustomer()
    {
        QFETCH(QString, source);
        QFETCH(QString, partnerLine);
        const PosSession manager = signIn(QStringLiteral("manager@kovra-demo.test"));
        const QJsonObject order = post(QStringLiteral("/demo/new-order?source=") + source).value("order").toObject();
        const QString customer = order.value("customer_name").toString();
        QVERIFY(!customer.isEmpty());
        const QJsonObject kot = posWait(api.fetchKotByOrderNumber(manager, order.value("order_number").toString()));
        QStringList texts;
        for (const QJsonValue &command : kot.value("slips").toArray().first().toObject().value("commands").toArray())
            texts << command.toObject().value("text").toString();
        QVERIFY2(texts.contains(QStringLiteral("Customer: ") + customer), qPrintable(texts.join(u'|')));
        const QString partnerId = order.value("external_id").toString();
        if (partnerLine.isEmpty()) {
            QVERIFY(partnerId.isEmpty());
            QVERIFY2(!texts.join(u'|').contains(QStringLiteral(" order ")), qPrintable(texts.join(u'|')));
        } else {
            QVERIFY(!partnerId.isEmpty());
            QVERIFY2(texts.contains(partnerLine + partnerId), qPrintable(texts.join(u'|')));
        }
    }

    // A ticket held at the register reaches the kitchen when it is paid in
    // full, at once or in parts: on the board and on its slip as sent then.
    void aHeldTicketGoesToTheKitchenWhenPaid_data()
    {
        QTest::addColumn<bool>("inParts");
        QTest::newRow("paid at once") << false;
        QTest::newRow("paid in two parts") << true;
    }

    void aHeldTicketGoesToTheKitchenWhenPaid()
    {
        QFETCH(bool, inParts);
        const PosSession manager = signIn(QStringLiteral("manager@kovra-demo.test"));
        const QString token = posWait(api.issueScopedToken(manager, QStringLiteral("kitchen")));
        PosOrderInput input;
        input.items = QJsonArray{QJsonObject{{"menu_item_id", 201}, {"quantity", 1}, {"modifiers", QJsonArray{
            QJsonObject{{"modifier_option_id", 5012}, {"quantity", 1}}, QJsonObject{{"modifier_option_id", 5021}, {"quantity", 1}}}}}};
        input.orderType = QStringLiteral("takeaway");
        const PlacedPosOrder held = posWait(api.parkOrder(manager, input));
        QVERIFY(posWait(api.fetchKitchenOrders(manager, token)).board.pending.isEmpty());

        QTest::qWait(20); // a later clock reading for the payment
        const QDateTime paidAt = QDateTime::currentDateTimeUtc();
        if (inParts) {
            const double total = posWait(api.fetchOrderForResume(manager, held.id)).value("order").toObject().value("total").toDouble();
            posWait(api.addOrderPayment(manager, held.id, 1.0, QStringLiteral("card")));
            QVERIFY(posWait(api.fetchKitchenOrders(manager, token)).board.pending.isEmpty());
            posWait(api.addOrderPayment(manager, held.id, roundMoney(total - 1.0), QStringLiteral("cash")));
        } else {
            posWait(api.payOrder(manager, held.id, QJsonObject{{"method", "cash"}}));
        }

        const QJsonObject order = posWait(api.fetchOrderForResume(manager, held.id)).value("order").toObject();
        QCOMPARE(order.value("status").toString(), QStringLiteral("confirmed"));
        const KitchenBoard board = posWait(api.fetchKitchenOrders(manager, token)).board;
        QCOMPARE(board.pending.size() + board.confirmed.size(), qsizetype(1));
        const KitchenBoardOrder ticket = board.pending.isEmpty() ? board.confirmed.first() : board.pending.first();
        QCOMPARE(ticket.orderNumber, held.orderNumber);
        QVERIFY(ticket.createdAt && *ticket.createdAt >= paidAt.addMSecs(-5));

        const QString sentAt = order.value("items").toArray().first().toObject().value("sent_at").toString();
        QVERIFY(!sentAt.isEmpty());
        QStringList printed;
        const QJsonObject slip = posWait(api.fetchKotByOrderNumber(manager, held.orderNumber)).value("slips").toArray().first().toObject();
        for (const QJsonValue &command : slip.value("commands").toArray())
            printed << command.toObject().value("text").toString();
        QVERIFY2(printed.contains(formatReceiptDatetimeRaw(sentAt)), qPrintable(printed.join(u'|')));

        const QJsonArray log = posWait(api.fetchAdminOrder(manager, QString::number(held.id))).value("status_logs").toArray();
        QCOMPARE(log.last().toObject().value("from_status").toString(), QStringLiteral("held"));
        QCOMPARE(log.last().toObject().value("to_status").toString(), QStringLiteral("confirmed"));
    }

    // Reopened, a cancelled order is where it was before, whichever screen
    // cancelled it, and its food is back on the board there.
    void aReopenedOrderIsBackWhereItWas_data()
    {
        QTest::addColumn<bool>("fromBackOffice");
        QTest::newRow("cancelled from the orders list") << false;
        QTest::newRow("cancelled from the back office") << true;
    }

    void aReopenedOrderIsBackWhereItWas()
    {
        QFETCH(bool, fromBackOffice);
        const PosSession manager = signIn(QStringLiteral("manager@kovra-demo.test"));
        const QString token = posWait(api.issueScopedToken(manager, QStringLiteral("kitchen")));
        const PlacedPosOrder sale = sell(manager);
        posWait(api.updateOrderStatus(manager, sale.id, QStringLiteral("ready")));
        if (fromBackOffice)
            posWait(api.updateAdminOrderStatus(manager, QString::number(sale.id), QStringLiteral("cancelled"),
                                               QStringLiteral("customer_left"), QString()));
        else
            posWait(api.updateOrderStatus(manager, sale.id, QStringLiteral("cancelled"), false,
                                          QStringLiteral("customer_left")));
        QVERIFY(posWait(api.fetchKitchenOrders(manager, token)).board.ready.isEmpty());

        const QJsonObject reopened = posWait(api.reopenAdminOrder(manager, QString::number(sale.id)));
        QCOMPARE(reopened.value("status").toString(), QStringLiteral("ready"));
        QCOMPARE(posWait(api.fetchKitchenOrders(manager, token)).board.ready.size(), qsizetype(1));
    }

    // The demo's own cooks move a round on with the time; a round the board
    // has taken in hand stays where the board put it, on both sides.
    void theClockMovesOnlyRoundsTheBoardLeftAlone()
    {
        // The board takes its round in hand well before the cooks' clock
        // would move it, however slow the build.
        QVERIFY(startQuickKitchen(2000));
        const PosSession manager = signIn(QStringLiteral("manager@kovra-demo.test"));
        const QString token = posWait(api.issueScopedToken(manager, QStringLiteral("kitchen")));
        const PlacedPosOrder left = sendRound(manager, 101);
        const PlacedPosOrder held = sendRound(manager, 102);
        const qint64 heldTicket = ticketOf(manager, held.id, 1);
        posWait(api.updateKitchenTicketStatus(manager, token, heldTicket, QStringLiteral("pending")));
        QTRY_COMPARE_WITH_TIMEOUT(waiterLines(manager, left.id), QStringList{"ready"}, 15000);
        QCOMPARE(waiterLines(manager, held.id), QStringList{"pending"});
        QCOMPARE(boardTickets(manager, token),
                 (QStringList{QString::number(heldTicket) + ":pending",
                              QString::number(ticketOf(manager, left.id, 1)) + ":ready"}));
    }

    // A demo server started again on its state file: delivered stays
    // delivered, cooking stays cooking, and the tables keep their statuses
    // for the waiter and the back office alike.
    void kitchenProgressAndTablesSurviveARestart()
    {
        const PosSession manager = signIn(QStringLiteral("manager@kovra-demo.test"));
        const QString token = posWait(api.issueScopedToken(manager, QStringLiteral("kitchen")));
        const PlacedPosOrder delivered = sendRound(manager, 101);
        const PlacedPosOrder cooking = sendRound(manager, 102);
        posWait(api.updateKitchenTicketStatus(manager, token, ticketOf(manager, delivered.id, 1), QStringLiteral("delivered")));
        posWait(api.updateKitchenTicketStatus(manager, token, ticketOf(manager, cooking.id, 1), QStringLiteral("preparing")));
        posWait(api.bumpKitchenPriority(manager, token, cooking.id));
        posWait(api.updateTableStatus(manager, 103, QStringLiteral("reserved")));
        posWait(api.updateAdminTableStatus(manager, 104, QStringLiteral("cleaning")));
        const QStringList board = boardTickets(manager, token);

        // Through the state file's text, as the program keeps it.
        const QByteArray file = QJsonDocument(branch->savedState()).toJson();
        const QJsonObject sessions = branch->sessions();
        branch.reset();
        branch = std::make_unique<DemoBranch>();
        branch->restoreSessions(sessions);
        branch->restoreState(QJsonDocument::fromJson(file).object());
        QVERIFY(branch->listen());
        PosSession again = manager;
        again.serverUrl = branch->url();

        QCOMPARE(boardTickets(again, token), board);
        QCOMPARE(board, QStringList{QString::number(ticketOf(again, cooking.id, 1)) + ":preparing"});
        const KitchenBoardOrder ticket = posWait(api.fetchKitchenOrders(again, token)).board.preparing.first();
        QCOMPARE(ticket.kitchenPriority, qint64(1));
        QVERIFY(ticket.preparingStartedAt);
        QCOMPARE(waiterLines(again, delivered.id), QStringList{"delivered"});
        QCOMPARE(waiterLines(again, cooking.id), QStringList{"preparing"});

        const QJsonObject floor = posWait(api.fetchTables(again));
        const AdminTablesPayload office = posWait(api.fetchAdminTables(again));
        const QList<std::pair<qint64, QString>> expected{
            {101, "occupied"}, {102, "occupied"}, {103, "reserved"}, {104, "cleaning"}, {105, "available"}};
        for (const auto &[id, status] : expected) {
            QCOMPARE(statusOfTable(floor, id), status);
            QCOMPARE(adminStatusOfTable(office, id), status);
        }
        // A new round gets a ticket of its own, not one the kitchen already had.
        const PlacedPosOrder next = sendRound(again, 105);
        QCOMPARE(boardTickets(again, token).size(), 2);
        QVERIFY(ticketOf(again, next.id, 1) > ticketOf(again, cooking.id, 1));
    }

    // An online order moves with its kitchen ticket: the register, the
    // kitchen display and the token board tell one story, and the board shows
    // a token as ready only once the kitchen made it ready.
    void anOnlineOrderMovesWithItsKitchenTicket()
    {
        const PosSession manager = signIn(QStringLiteral("manager@kovra-demo.test"));
        const QString token = posWait(api.issueScopedToken(manager, QStringLiteral("kitchen")));
        const QJsonObject placed = post(QStringLiteral("/demo/new-order?source=online"));
        const qint64 id = placed.value("order").toObject().value("id").toInteger();
        const QString ticket = QString::number(id); // the order goes to the kitchen whole
        const QString boardToken = json::textFormOr(placed.value("order").toObject().value("token"));
        const auto registerSays = [&] {
            return posWait(api.fetchOrderForView(manager, id)).value("status").toString();
        };

        posWait(api.updateOrderStatus(manager, id, QStringLiteral("confirmed")));
        QCOMPARE(boardTickets(manager, token), QStringList{ticket + ":pending"});
        QCOMPARE(tokenBoard(manager), QStringList{boardToken + ":preparing"});

        // The counter starts it: the kitchen's card is cooking too.
        posWait(api.updateOrderStatus(manager, id, QStringLiteral("preparing")));
        QCOMPARE(boardTickets(manager, token), QStringList{ticket + ":preparing"});
        QCOMPARE(tokenBoard(manager), QStringList{boardToken + ":preparing"});

        // The kitchen makes it ready: the register and the board follow.
        posWait(api.updateKitchenTicketStatus(manager, token, id, QStringLiteral("ready")));
        QCOMPARE(registerSays(), QStringLiteral("ready"));
        QCOMPARE(tokenBoard(manager), QStringList{boardToken + ":ready"});

        // Handed over at the counter: off the kitchen's board and the token board.
        posWait(api.updateOrderStatus(manager, id, QStringLiteral("delivered")));
        QCOMPARE(boardTickets(manager, token), QStringList());
        QCOMPARE(tokenBoard(manager), QStringList());

        // A register sale the kitchen has not started stays preparing; the
        // kitchen bumping it delivered moves the sale on.
        const PlacedPosOrder sale = sell(manager);
        QCOMPARE(tokenBoard(manager), QStringList{sale.token.value_or(QString()) + ":preparing"});
        posWait(api.updateKitchenTicketStatus(manager, token, sale.id, QStringLiteral("delivered")));
        QCOMPARE(posWait(api.fetchOrderForView(manager, sale.id)).value("status").toString(), QStringLiteral("delivered"));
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
