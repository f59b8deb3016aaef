/*
 * Opens the orders list as an overlay and lets the caller wait until it has closed. The window
 * width picks the form, a new state object gets the controller, the print queue and the neighbour
 * functions, and the presenter loads the QML with that state. Closing the overlay disposes of the
 * state and then resumes the waiting coroutine.
 */
#include "screens/pos_orders_sheet/pos_orders_sheet.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QWindow>

#include "providers/pos_controller.h"
#include "services/printing/print_job_coordinator.h"

#include "screens/admin/admin_order_detail_sheet.h"
#include "screens/payment/sheet_await.h"
#include "screens/register/catalog/outside_schedule.h"
#include "widgets/pos_overlay_presenter.h"

const QUrl PosOrdersSheet::qmlUrl(QStringLiteral("qrc:/screens/pos_orders_sheet/PosOrdersSheet.qml"));

namespace {

qreal currentWindowWidth()
{
    // The focused window wins; without one, the first visible top-level window counts, and 0 is
    // returned when there is none.
    if (QWindow *window = QGuiApplication::focusWindow())
        return window->width();
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible())
            return window->width();
    }
    return 0;
}

QCoro::Task<std::optional<PosCancelOrderResult>> cancelWithDialog(bool paid, std::optional<QString> amountLabel)
{
    // Turns the callback dialog into something to await: the answer given to deliver becomes the
    // result of the co_await below.
    std::function<void(std::function<void(std::optional<PosCancelOrderResult>)>)> start =
        [paid, amountLabel](std::function<void(std::optional<PosCancelOrderResult>)> deliver) {
            showPosCancelOrderDialog(paid, amountLabel, std::move(deliver));
        };
    std::optional<PosCancelOrderResult> result =
        co_await awaitSheetAnswer<std::optional<PosCancelOrderResult>>(std::move(start));
    co_return result;
}

template <typename T>
T *published(const char *name)
{
    // Null comes back when there is no QML engine, when nothing is set under the name, or when the
    // object there is not a T, so callers must test it.
    auto *engine = qobject_cast<QQmlEngine *>(PosOverlayPresenter::instance()->scriptEngine());
    if (!engine)
        return nullptr;
    return qobject_cast<T *>(engine->rootContext()->contextProperty(QLatin1String(name)).value<QObject *>());
}

} // namespace

PosOrdersSheetNeighbours PosOrdersSheetNeighbours::standard()
{
    PosOrdersSheetNeighbours n;
    n.confirm = posConfirmWithDialog;
    n.cancelOrder = cancelWithDialog;
    n.cashRegister = [](CashRegisterRequest request) { return CashRegisterSheet::showAsync(std::move(request)); };
    n.collectPayment = [](PosController *controller, CollectPaymentOrderRequest request) {
        return CollectPaymentSheet::openAsync(controller, std::move(request));
    };
    n.paymentQr = [](PosPaymentQrRequest request) { return PosPaymentQrSheet::showAsync(std::move(request)); };
    n.orderDetail = [](QJsonObject order, qint64 id, AdminOrderSummary summary) {
        return AdminOrderDetailSheet::open(std::move(order), id, std::move(summary));
    };
    return n;
}

QCoro::Task<void> PosOrdersSheet::open(PosController *controller, PrintJobCoordinator *printJobs, QString initialTab,
                                       bool deliveryOnly, QString initialFilter, PosOrdersSheetNeighbours neighbours)
{
    const PosOverlayForm form = PosOverlayPresenter::formFor(currentWindowWidth());
    PosOrdersSheetOptions options;
    options.initialTab = initialTab;
    options.deliveryOnly = deliveryOnly;
    options.initialFilter = initialFilter;
    options.preferSidePanel = form == PosOverlayForm::sidePanel;
    // No parent is passed, so the close callback below is what frees the state.
    auto *state = new PosOrdersSheetState(controller, printJobs, options, std::move(neighbours));
    std::function<void(std::function<void(bool)>)> start = [state, form](std::function<void(bool)> deliver) {
        PosOverlayPresenter::instance()->open(
            form, qmlUrl, {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, panelWidth, true,
            [state, deliver = std::move(deliver)](const std::optional<QVariant> &) {
                // The state is shut down before the waiting coroutine resumes. deleteLater puts
                // the deletion off to the event loop, so the object is not destroyed inside this
                // callback.
                state->dispose();
                state->deleteLater();
                deliver(true);
            });
        state->start();
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

QCoro::Task<void> PosOrdersSheet::openPublished(QString initialTab, bool deliveryOnly, QString initialFilter)
{
    auto *controller = published<PosController>("PosController");
    if (!controller) {
        qWarning().noquote() << "[ORDERS] no register controller to list orders of";
        co_return;
    }
    // Only the controller is required. A coordinator that was not published is passed on as null.
    co_await open(controller, published<PrintJobCoordinator>("PrintJobCoordinator"), std::move(initialTab),
                  deliveryOnly, std::move(initialFilter));
}
