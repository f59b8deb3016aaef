#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/admin_models.h"

class AdminOrderDetailState;
class PosAdminController;
class PosController;
class PrintJobCoordinator;

// The back office's order detail panel: shown at 520 px beside the content
// or as a sheet, answering the order as it stands when the panel closes.
class AdminOrderDetailSheet
{
public:
    static const QUrl qmlUrl;
    // Shows the panel for the state; completes when it has closed.
    using Present = std::function<QCoro::Task<void>(AdminOrderDetailState *)>;
    static Present standardPresent();

    // From the register's orders sheet, over the published register
    // controller and print queue, with a temporary back-office controller.
    static QCoro::Task<std::optional<QJsonObject>> open(QJsonObject order, qint64 orderId, AdminOrderSummary summary);
    // Over the back-office controller in scope (the orders list).
    static QCoro::Task<std::optional<QJsonObject>> show(PosAdminController *controller, QString orderKey,
                                                        AdminOrderSummary summary);
    // scoped: the controller in scope, or none for a temporary one over a
    // server client of its own, disposed when the panel closes or fails to open.
    static QCoro::Task<std::optional<QJsonObject>> openOver(PosController *posController, PrintJobCoordinator *printJobs,
                                                            PosAdminController *scoped, QString orderKey,
                                                            AdminOrderSummary summary, Present present);
    // The summary an order map gives; the id and "#id" when it reads none.
    static AdminOrderSummary summaryOf(const QJsonObject &order, qint64 orderId);
};
