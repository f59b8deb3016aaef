/*
 * Opens the QR sheet as an overlay and hands its ending back, by callback or by coroutine. Each
 * call makes its own state object, which the QML view receives as a property and the close
 * callback reads and frees.
 */
#include "screens/payment/pos_payment_qr_sheet.h"

#include "screens/payment/pos_payment_qr_sheet_state.h"
#include "screens/payment/sheet_await.h"
#include "widgets/pos_overlay_presenter.h"

#include <QUrl>

void PosPaymentQrSheet::show(PosPaymentQrRequest request, std::function<void(std::optional<PosPaymentQrClose>)> done)
{
    // Created without a parent, so the close callback below is what frees it.
    auto *state = new PosPaymentQrSheetState(std::move(request), {});
    PosOverlayPresenter::instance()->open(
        PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/screens/payment/PosPaymentQrSheet.qml")),
        {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
        [state, done = std::move(done)](const std::optional<QVariant> &answer) {
            // Only an ending of the sheet's own counts; anything else is "taken down".
            const std::optional<PosPaymentQrClose> result = answer ? state->result() : std::nullopt;
            // Stops the timers and settles the customer display now, not whenever the deferred
            // delete runs.
            state->takeDown();
            state->deleteLater();
            if (done)
                done(result);
        },
        PosOverlayBarrier{0.55, false});
    state->start();
}

QCoro::Task<std::optional<PosPaymentQrClose>> PosPaymentQrSheet::showAsync(PosPaymentQrRequest request)
{
    std::function<void(std::function<void(std::optional<PosPaymentQrClose>)>)> start =
        [request = std::move(request)](std::function<void(std::optional<PosPaymentQrClose>)> deliver) {
            // The request is copied, not moved: the lambda is not mutable, so its capture is
            // const.
            show(request, std::move(deliver));
        };
    std::optional<PosPaymentQrClose> result =
        co_await awaitSheetAnswer<std::optional<PosPaymentQrClose>>(std::move(start));
    co_return result;
}
