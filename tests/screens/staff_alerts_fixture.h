#pragma once

#include <QtTest>

#include "providers/pos_controller_fixture.h"

// A signed-in register whose new-order poll runs only when a test asks,
// answering the orders a test lists, with a settable clock for the ages.
namespace alerts_fixture {

using namespace ctl_fixture;

inline QJsonObject newOrder(qint64 id, const QString &source, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id},          {"order_number", QStringLiteral("A-%1").arg(id)},
                  {"source", source},  {"status", "pending"},
                  {"payment_status", "paid"}, {"type", "delivery"}, {"total", "250.50"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

class AlertsRig
{
public:
    Rig rig;
    std::shared_ptr<QJsonArray> orders = std::make_shared<QJsonArray>();
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    PosController *ctl = nullptr;

    AlertsRig()
    {
        const auto list = orders;
        rig.server.setHandler("GET", "/api/v1/pos/new-orders", [list](const RecordedRequest &request) {
            if (request.queryValue("baseline") == u"1")
                return FakeReply::json(200, wrapped(QJsonObject{{"last_order_id", 100}}));
            return FakeReply::json(200, wrapped(QJsonObject{{"orders", *list}}));
        });
        PosControllerTimings timings = fastTimings();
        timings.revisionPoll = std::chrono::hours(1);
        timings.newOrderPoll = std::chrono::hours(1);
        timings.registerAlertPoll = std::chrono::hours(1);
        timings.waiterPoll = std::chrono::hours(1);
        ctl = &rig.make(timings);
        ctl->setAlertClock([this] { return now; });
        ctl->setAlertCuePlayer([](PosController::AlertCue) {});
        // Enter ready offline so that the rounds run on entering ready skip.
        rig.goOffline();
        rig.server.setReply("GET", healthPath, FakeReply::droppedConnection());
        rig.startSignedIn();
        rig.goOnline();
        QTRY_VERIFY_WITH_TIMEOUT(!ctl->isRecountingHeldOrders(), 5000);
    }

    // One poll round over the orders listed now.
    void poll(const QJsonArray &list)
    {
        *orders = list;
        posWait(ctl->refreshNewOrderAlerts());
    }
};

} // namespace alerts_fixture
