#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "support/fake_pos_server.h"

// The customer-facing pages' side of the demo restaurant: the order board,
// whose tokens move from preparing to ready with the kitchen, and the
// display-sync endpoint where a register leaves its cart for the mirror.
class DemoDisplays
{
public:
    // A refusal, or nothing with the caller's branch filled in.
    using Authenticate = std::function<std::optional<FakeReply>(const RecordedRequest &, qint64 &branchId)>;
    using BranchOrders = std::function<QList<QJsonObject>(qint64 branchId)>;

    DemoDisplays(FakePosServer &server, Authenticate authenticate, BranchOrders orders);

    void installRoutes();

    // The terminal token the demo's terminals carry.
    static QString syncTokenFor(const QString &terminalCode);

private:
    FakeReply board(const RecordedRequest &request);
    FakeReply sync(const RecordedRequest &request);

    FakePosServer &m_server;
    Authenticate m_authenticate;
    BranchOrders m_orders;
    QHash<QString, QJsonObject> m_carts; // by "branch/TERMINAL"
};
