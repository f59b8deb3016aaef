#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "support/fake_pos_server.h"

// The kitchen display's side of the demo restaurant: every order the branch
// sends to the kitchen is one ticket on the board, with its lines; tickets and
// lines move through the kitchen statuses and can be raised in priority.
class DemoKitchen
{
public:
    // Checks the bearer token and the location headers: a refusal to answer,
    // or nothing with the caller's branch filled in.
    using Authenticate = std::function<std::optional<FakeReply>(const RecordedRequest &, qint64 &branchId)>;
    // The branch's orders as the server keeps them.
    using BranchOrders = std::function<QList<QJsonObject>(qint64 branchId)>;

    DemoKitchen(FakePosServer &server, Authenticate authenticate, BranchOrders orders, QString restaurantName);

    void installRoutes();

    // One ticket of an order, or nothing when the kitchen has no ticket for it.
    std::optional<QJsonObject> ticketFor(const QJsonObject &order) const;

private:
    struct Ticket
    {
        QString status = QStringLiteral("pending");
        qint64 priority = 0;
        QString preparingStartedAt;
        QHash<qint64, QString> lineStatus; // by line id, once changed here
    };

    using Route = FakeReply (DemoKitchen::*)(const RecordedRequest &, qint64 branchId);
    void route(const QByteArray &method, const QByteArray &path, Route handler, FakePosServer::Match match);

    FakeReply bootstrap(const RecordedRequest &request, qint64 branchId);
    FakeReply board(const RecordedRequest &request, qint64 branchId);
    FakeReply ticketStatus(const RecordedRequest &request, qint64 branchId);
    FakeReply itemStatus(const RecordedRequest &request, qint64 branchId);
    FakeReply priority(const RecordedRequest &request, qint64 branchId);

    std::optional<QJsonObject> branchOrder(qint64 branchId, qint64 orderId) const;
    QJsonArray ticketLines(const QJsonObject &order) const;
    void setTicketStatus(qint64 orderId, const QJsonObject &order, const QString &status);

    FakePosServer &m_server;
    Authenticate m_authenticate;
    BranchOrders m_orders;
    QString m_restaurantName;
    QHash<qint64, Ticket> m_tickets; // by order id
};
