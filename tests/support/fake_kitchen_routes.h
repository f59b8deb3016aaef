#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

#include "services/kot_reset_time.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"

// The kitchen side of a FakePosServer: the scoped token, the kitchen
// bootstrap, the board of tickets by status (which tests change between
// polls), the status PATCHes and the priority bump, which raises the
// ticket's "kitchen_priority" on the served board.
struct FakeKitchenRoutes
{
    QJsonObject byStatus{{"pending", QJsonArray()}, {"confirmed", QJsonArray()}, {"preparing", QJsonArray()},
                         {"ready", QJsonArray()}};
    bool queueRequired = true;
    QJsonArray stations;
    QString branchName = QStringLiteral("MG Road");
    // The restaurant's "default_currency"; empty sends no restaurant.
    QString currency;

    static std::shared_ptr<FakeKitchenRoutes> install(FakePosServer &server)
    {
        auto routes = std::make_shared<FakeKitchenRoutes>();
        std::weak_ptr<FakeKitchenRoutes> weak = routes;
        server.setReply("POST", "/api/v1/auth/scoped-token",
                        FakeReply::json(200, QJsonObject{{"token", QStringLiteral("kitchen-token")}}));
        server.setHandler("GET", "/api/v1/kitchen/bootstrap", [weak](const RecordedRequest &) {
            auto r = weak.lock();
            if (!r)
                return FakeReply::json(500, QJsonObject{});
            QJsonObject data{{"queue_required", r->queueRequired},
                             {"kitchens", r->stations},
                             {"branch", QJsonObject{{"name", r->branchName}}}};
            if (!r->currency.isEmpty())
                data["restaurant"] = QJsonObject{{"name", "Gallery"}, {"default_currency", r->currency}};
            return FakeReply::json(200, QJsonObject{{"data", data}});
        });
        server.setHandler("GET", "/api/v1/kitchen/orders", [weak](const RecordedRequest &) {
            auto r = weak.lock();
            if (!r)
                return FakeReply::json(500, QJsonObject{});
            return FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"orders_by_status", r->byStatus},
                                                                         {"selected_kitchen_id", QJsonValue()}}}});
        });
        const auto ok = [](const RecordedRequest &) { return FakeReply::json(200, QJsonObject{}); };
        server.setHandler("PATCH", "/api/v1/kitchen/tickets/", ok, FakePosServer::Match::Prefix);
        server.setHandler("PATCH", "/api/v1/kitchen/items/", ok, FakePosServer::Match::Prefix);
        server.setHandler("POST", "/api/v1/kitchen/orders/", [weak](const RecordedRequest &request) {
            if (auto r = weak.lock())
                r->bump(request.decodedPath().section(u'/', 5, 5).toLongLong());
            return FakeReply::json(200, QJsonObject{});
        }, FakePosServer::Match::Prefix);
        return routes;
    }

    void put(const QString &status, const QList<QJsonObject> &tickets)
    {
        QJsonArray list;
        for (const QJsonObject &ticket : tickets)
            list.append(ticket);
        byStatus[status] = list;
    }

    void bump(qint64 orderId)
    {
        for (const QString &status : byStatus.keys()) {
            QJsonArray list = byStatus.value(status).toArray();
            for (qsizetype i = 0; i < list.size(); ++i) {
                QJsonObject ticket = list.at(i).toObject();
                if (ticket.value("id").toInteger() == orderId)
                    ticket["kitchen_priority"] = ticket.value("kitchen_priority").toInteger() + 1;
                list[i] = ticket;
            }
            byStatus[status] = list;
        }
    }
};

// Tests date their tickets minutes before now, and the board drops what came
// before the day's KOT reset (04:00 unless set): run just after it, they would
// lose their older tickets. Call before the kitchen starts.
inline void moveKotResetAwayFromNow()
{
    posWait(KotResetTimeSettings::save(QTime::currentTime().addSecs(2 * 3600)));
}
