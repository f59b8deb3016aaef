/*
 * Shows the cash register dialog and turns its answer into a payment. The request is copied into a
 * state object that the QML view works on, and the closing callback reads the payment from that
 * state. showAsync wraps the same path for coroutines.
 */
#include "screens/payment/cash_register_sheet.h"

#include "screens/payment/cash_register_sheet_state.h"
#include "screens/payment/sheet_await.h"
#include "widgets/pos_overlay_presenter.h"

#include <QUrl>

void CashRegisterSheet::show(CashRegisterRequest request, std::function<void(std::optional<PaymentSubmission>)> done)
{
    CashRegisterSheetState::Config config;
    config.amountDue = request.amountDue;
    config.currency = request.currency;
    config.tipSettings = request.tipSettings;
    config.gateways = request.gateways;
    config.offline = request.offline;
    config.orderLabel = request.orderLabel;
    config.summary = request.summary;
    // Offered here whatever the request says, though the state drops it again when offline.
    config.payLaterAllowed = true;
    // Has no parent: the answer callback below is what frees it, so that callback must run for
    // each dialog opened.
    auto *state = new CashRegisterSheetState(std::move(config));
    PosOverlayPresenter::instance()->open(
        PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/screens/payment/CashRegisterSheet.qml")),
        {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
        [state, done = std::move(done)](const std::optional<QVariant> &answer) {
            std::optional<PaymentSubmission> result;
            // Any other answer counts as cancelled. Even a confirm can yield nothing, since submit
            // checks the amounts again.
            if (answer && answer->toString() == u"confirm")
                result = state->submit();
            // Comes after submit, which still reads the state.
            state->deleteLater();
            if (done)
                done(result);
        },
        PosOverlayBarrier{0.45, true});
}

QCoro::Task<std::optional<PaymentSubmission>> CashRegisterSheet::showAsync(CashRegisterRequest request)
{
    std::function<void(std::function<void(std::optional<PaymentSubmission>)>)> start =
        [request = std::move(request)](std::function<void(std::optional<PaymentSubmission>)> deliver) {
            show(request, std::move(deliver));
        };
    std::optional<PaymentSubmission> result =
        co_await awaitSheetAnswer<std::optional<PaymentSubmission>>(std::move(start));
    co_return result;
}
