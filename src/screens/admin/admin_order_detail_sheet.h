#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <optional>

#include "models/admin_models.h"

// The back office's order detail panel. This build has no back office yet:
// open() says so in a toast and answers no order.
class AdminOrderDetailSheet
{
public:
    static QCoro::Task<std::optional<QJsonObject>> open(QJsonObject order, qint64 orderId, AdminOrderSummary summary);
    static QString notAvailableText();
};
