/*
 * Opens the payment dialog for a cart or a server order and hands its answer back to the caller.
 * Both callback openers copy their request into a Config, build a CollectPaymentSheetState on the
 * heap and pass it to present(), which shows the QML form and, on closing, turns the answer into a
 * result, lets the state go and calls done. The awaitable forms wrap the callback ones through
 * awaitSheetAnswer. defaultModeForOrder is used by the state's constructor when the config names
 * no mode.
 */
#include "screens/payment/collect_payment_sheet.h"

#include "screens/payment/collect_payment_sheet_state.h"
#include "screens/payment/sheet_await.h"
#include "utils/json_utils.h"
#include "widgets/pos_overlay_presenter.h"

#include <QUrl>

namespace {

// The state arrives without a QObject parent (its second constructor argument is the controller),
// so the closing callback is what frees it.
void present(CollectPaymentSheetState *state, std::function<void(CollectPaymentResult)> done)
{
    PosOverlayPresenter::instance()->open(
        PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/screens/payment/CollectPaymentSheet.qml")),
        {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
        [state, done = std::move(done)](const std::optional<QVariant> &answer) {
            // Taken by value before the state goes, since resultFor reads views the state owns;
            // closing without an answer gives monostate.
            const CollectPaymentResult result = answer ? state->resultFor(*answer) : CollectPaymentResult();
            state->deleteLater();
            if (done)
                done(result);
        });
}

} // namespace

void CollectPaymentSheet::openForCart(PosController *controller, CollectPaymentCartRequest request,
                                      std::function<void(CollectPaymentResult)> done)
{
    CollectPaymentSheetState::Config config;
    config.amountDue = request.amountDue;
    config.createOrder = std::move(request.createOrder);
    config.currency = request.currency;
    config.tipSettings = request.tipSettings;
    config.gateways = request.gateways;
    config.orderLabel = request.orderLabel;
    config.summary = request.summary;
    // A cart has no order to judge by, so the mode is named here; offline also bars split, which
    // needs an order on the server.
    config.initialMode = CollectPaymentMode::full;
    config.offline = request.offline;
    config.splitAllowed = !request.offline;
    config.choice = request.choice;
    config.chosen = std::move(request.chosen);
    config.placedOrder = std::move(request.placedOrder);
    present(new CollectPaymentSheetState(std::move(config), controller), std::move(done));
}

void CollectPaymentSheet::open(PosController *controller, CollectPaymentOrderRequest request,
                               std::function<void(CollectPaymentResult)> done)
{
    // No amountDue and no initialMode: the state reads both the sum and the mode from the order
    // itself.
    CollectPaymentSheetState::Config config;
    config.order = request.order;
    config.currency = request.currency;
    config.tipSettings = request.tipSettings;
    config.gateways = request.gateways;
    config.orderLabel = request.orderLabel;
    config.summary = request.summary;
    config.choice = request.choice;
    config.chosen = std::move(request.chosen);
    present(new CollectPaymentSheetState(std::move(config), controller), std::move(done));
}

QCoro::Task<CollectPaymentResult> CollectPaymentSheet::openForCartAsync(PosController *controller,
                                                                        CollectPaymentCartRequest request)
{
    // The request moves into the lambda and is copied from there into the call, because the
    // captures of a non-mutable lambda are const.
    std::function<void(std::function<void(CollectPaymentResult)>)> start =
        [controller, request = std::move(request)](std::function<void(CollectPaymentResult)> deliver) {
            openForCart(controller, request, std::move(deliver));
        };
    CollectPaymentResult result = co_await awaitSheetAnswer<CollectPaymentResult>(std::move(start));
    co_return result;
}

QCoro::Task<CollectPaymentResult> CollectPaymentSheet::openAsync(PosController *controller,
                                                                 CollectPaymentOrderRequest request)
{
    std::function<void(std::function<void(CollectPaymentResult)>)> start =
        [controller, request = std::move(request)](std::function<void(CollectPaymentResult)> deliver) {
            open(controller, request, std::move(deliver));
        };
    CollectPaymentResult result = co_await awaitSheetAnswer<CollectPaymentResult>(std::move(start));
    co_return result;
}

CollectPaymentMode CollectPaymentSheet::defaultModeForOrder(const QJsonObject &order)
{
    if (json::textFormOr(order.value(QStringLiteral("payment_status"))) == u"partial")
        return CollectPaymentMode::split;
    // Money already taken means split whatever the status says: 5.00 paid gives split, while a
    // rounding remnant of 0.001 or less does not.
    if (parseJsonDouble(order.value(QStringLiteral("amount_paid"))) > 0.001)
        return CollectPaymentMode::split;
    const QJsonValue bill = order.value(QStringLiteral("bill_request"));
    if (bill.isObject() && json::exactlyTrue(bill.toObject().value(QStringLiteral("is_split"))))
        return CollectPaymentMode::split;
    return CollectPaymentMode::full;
}
