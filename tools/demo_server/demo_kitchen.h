#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "support/fake_pos_server.h"

// The kitchen display's side of the demo restaurant: every round an order
// sends to the kitchen is one ticket on the board, with its lines; tickets and
// lines move through the kitchen statuses and can be raised in priority.
// The progress lives on the order's own lines ("kitchen_status"), which the
// waiter's side reads and changes too, so both see one kitchen and the state
// file keeps it.
class DemoKitchen
{
public:
    // Checks the bearer token and the location headers: a refusal to answer,
    // or nothing with the caller's branch filled in.
    using Authenticate = std::function<std::optional<FakeReply>(const RecordedRequest &, qint64 &branchId)>;
    // The branch's orders as the server keeps them, to be changed in place.
    using BranchOrders = std::function<QList<QJsonObject *>(qint64 branchId)>;

    DemoKitchen(FakePosServer &server, Authenticate authenticate, BranchOrders orders, QString restaurantName);

    void installRoutes();

private:
    // The board's tickets of an order, one per round sent; none when the
    // order never reached the kitchen.
    static QList<QJsonObject> ticketsFor(const QJsonObject &order);

    using Route = FakeReply (DemoKitchen::*)(const RecordedRequest &, qint64 branchId);
    void route(const QByteArray &method, const QByteArray &path, Route handler, FakePosServer::Match match);

    FakeReply bootstrap(const RecordedRequest &request, qint64 branchId);
    FakeReply board(const RecordedRequest &request, qint64 branchId);
    FakeReply ticketStatus(const RecordedRequest &request, qint64 branchId);
    FakeReply itemStatus(const RecordedRequest &request, qint64 branchId);
    FakeReply priority(const RecordedRequest &request, qint64 branchId);

    QJsonObject *branchOrder(qint64 branchId, qint64 orderId) const;

    FakePosServer &m_server;
    Authenticate m_authenticate;
    BranchOrders m_orders;
    QString m_restaurantName;
};
