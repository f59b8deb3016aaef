/*
 * Shows the detail panel of one order and answers the order the controller holds once the panel
 * has closed. Both open() and show() gather their collaborators and end in openOver(), which
 * builds the panel's state, waits for the presenter and then cleans up. The order in openOver()
 * matters: the state is disposed first, the answer is read next, and a temporary controller goes
 * only after that.
 */
#include "screens/admin/admin_order_detail_sheet.h"

#include <QQmlEngine>

#include "providers/pos_admin_controller.h"
#include "providers/pos_controller.h"
#include "screens/admin/admin_kit.h"
#include "screens/admin/admin_shell_state.h"
#include "screens/admin/admin_order_detail_state.h"
#include "screens/payment/sheet_await.h"
#include "services/pos_api.h"
#include "services/printing/print_job_coordinator.h"
#include "widgets/pos_overlay_presenter.h"

const QUrl AdminOrderDetailSheet::qmlUrl(QStringLiteral("qrc:/screens/admin/AdminOrderDetailSheet.qml"));


AdminOrderDetailSheet::Present AdminOrderDetailSheet::standardPresent()
{
    return [](AdminOrderDetailState *state) -> QCoro::Task<void> {
        // openOver() deletes the state itself, so the QML engine must not collect it as garbage.
        QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
        const QVariantMap properties{{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}};
        std::function<void(std::function<void(bool)>)> start = [properties](std::function<void(bool)> deliver) {
            // The value the panel closes with is dropped; true only ends the wait below, and the
            // answer is read from the controller.
            showAdminPanel(qmlUrl, properties, 520, [deliver](const std::optional<QVariant> &) { deliver(true); });
        };
        co_await awaitSheetAnswer<bool>(std::move(start));
    };
}

AdminOrderSummary AdminOrderDetailSheet::summaryOf(const QJsonObject &order, qint64 orderId)
{
    try {
        return AdminOrderSummary::fromJson(order);
    } catch (...) {
        // Only the id and number are filled in, so order 42 becomes "#42" and the other fields
        // keep their defaults.
        AdminOrderSummary summary;
        summary.id = orderId;
        summary.orderNumber = QStringLiteral("#") + QString::number(orderId);
        return summary;
    }
}

// The order map is not read: the id as text is the key the state loads by, 42 giving "42".
QCoro::Task<std::optional<QJsonObject>> AdminOrderDetailSheet::open(QJsonObject, qint64 orderId,
                                                                   AdminOrderSummary summary)
{
    PosController *pos = publishedPosController();
    PrintJobCoordinator *printJobs = publishedPrintJobs();
    Present present = standardPresent();
    std::optional<QJsonObject> result =
        co_await openOver(pos, printJobs, nullptr, QString::number(orderId), std::move(summary), std::move(present));
    co_return result;
}

QCoro::Task<std::optional<QJsonObject>> AdminOrderDetailSheet::show(PosAdminController *controller, QString orderKey,
                                                                   AdminOrderSummary summary)
{
    PosController *pos = controller ? controller->posController() : nullptr;
    PrintJobCoordinator *printJobs = publishedPrintJobs();
    Present present = standardPresent();
    std::optional<QJsonObject> result =
        co_await openOver(pos, printJobs, controller, std::move(orderKey), std::move(summary), std::move(present));
    co_return result;
}

QCoro::Task<std::optional<QJsonObject>> AdminOrderDetailSheet::openOver(PosController *posController,
                                                                       PrintJobCoordinator *printJobs,
                                                                       PosAdminController *scoped, QString orderKey,
                                                                       AdminOrderSummary summary, Present present)
{
    // A controller in scope may be destroyed while the panel is up; the guarded pointer then turns
    // null.
    QPointer<PosAdminController> controller(scoped);
    PosApi *ownApi = nullptr;
    if (!scoped) {
        ownApi = new PosApi();
        controller = new PosAdminController(ownApi, posController);
        QQmlEngine::setObjectOwnership(controller.data(), QQmlEngine::CppOwnership);
    }
    auto *state = new AdminOrderDetailState(controller, posController, std::move(orderKey), std::move(summary),
                                            AdminOrderDetailState::Neighbours::standard(printJobs));
    // A failure is held until the cleanup below has run, then thrown on to the caller.
    std::exception_ptr failure;
    try {
        co_await present(state);
    } catch (...) {
        failure = std::current_exception();
    }
    // Disposed before the deferred deletion, so actions still waiting stop at their next check.
    state->dispose();
    state->deleteLater();
    // Must be read before a temporary controller is disposed.
    std::optional<QJsonObject> result = controller ? controller->orderDetail() : std::nullopt;
    if (!scoped) {
        // Only the temporary controller is ended here; one in scope stays with its owner.
        if (controller) {
            controller->dispose();
            controller->deleteLater();
        }
        ownApi->deleteLater();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}
