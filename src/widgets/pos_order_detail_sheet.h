#pragma once

#include <QJsonObject>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/admin_models.h"

// Opens the back office's detail panel for an order of a list, with a summary
// to show until the full order loads.
class PosOrderDetailSheet
{
public:
    // The panel itself: the latest order map when it closes, or none.
    using Panel = std::function<QCoro::Task<std::optional<QJsonObject>>(QJsonObject order, qint64 id,
                                                                         AdminOrderSummary summary)>;

    // The id is taken from the map ("id" as a number or as text) when none is
    // given; without one nothing opens. onUpdated gets the panel's latest map.
    static QCoro::Task<std::optional<QJsonObject>> open(QJsonObject order, std::optional<qint64> orderId,
                                                        std::function<void(const QJsonObject &)> onUpdated,
                                                        Panel panel);

    // fromJson of the map, or, when that refuses it, a placeholder from its loose values.
    static AdminOrderSummary summaryOf(const QJsonObject &order, qint64 id);
};
