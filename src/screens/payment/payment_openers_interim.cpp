#include "screens/cart/cart_quick_pay_layout_dialog.h"
#include "screens/cart/modifier_sheet.h"
#include "screens/cart/table_picker_sheet.h"
#include "screens/payment/cash_register_sheet.h"
#include "screens/payment/collect_payment_sheet.h"
#include "screens/payment/pos_payment_qr_sheet.h"
#include "screens/payment/sheet_await.h"

#include "utils/json_utils.h"

#include <QDebug>
#include <QTimer>

// Interim bodies while the sheets are being built: each answers nothing, one
// event-loop turn later, and says so in the log.
namespace {
template<typename F>
void later(const char *what, F f)
{
    qWarning("%s is not available yet", what);
    QTimer::singleShot(0, [f = std::move(f)] { f(); });
}
} // namespace

void CollectPaymentSheet::openForCart(PosController *, CollectPaymentCartRequest,
                                      std::function<void(CollectPaymentResult)> done)
{
    later("Collect payment", [done] { if (done) done(std::monostate{}); });
}

void CollectPaymentSheet::open(PosController *, CollectPaymentOrderRequest,
                               std::function<void(CollectPaymentResult)> done)
{
    later("Collect payment", [done] { if (done) done(std::monostate{}); });
}

QCoro::Task<CollectPaymentResult> CollectPaymentSheet::openForCartAsync(PosController *controller,
                                                                        CollectPaymentCartRequest request)
{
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
    if (parseJsonDouble(order.value(QStringLiteral("amount_paid"))) > 0.001)
        return CollectPaymentMode::split;
    const QJsonValue bill = order.value(QStringLiteral("bill_request"));
    if (bill.isObject() && json::exactlyTrue(bill.toObject().value(QStringLiteral("is_split"))))
        return CollectPaymentMode::split;
    return CollectPaymentMode::full;
}

void CashRegisterSheet::show(CashRegisterRequest, std::function<void(std::optional<PaymentSubmission>)> done)
{
    later("Cash register", [done] { if (done) done(std::nullopt); });
}

QCoro::Task<std::optional<PaymentSubmission>> CashRegisterSheet::showAsync(CashRegisterRequest request)
{
    std::function<void(std::function<void(std::optional<PaymentSubmission>)>)> start =
        [request = std::move(request)](std::function<void(std::optional<PaymentSubmission>)> deliver) {
            show(request, std::move(deliver));
        };
    std::optional<PaymentSubmission> result = co_await awaitSheetAnswer<std::optional<PaymentSubmission>>(std::move(start));
    co_return result;
}

void PosPaymentQrSheet::show(PosPaymentQrRequest, std::function<void(std::optional<PosPaymentQrClose>)> done)
{
    later("Payment QR", [done] { if (done) done(std::nullopt); });
}

QCoro::Task<std::optional<PosPaymentQrClose>> PosPaymentQrSheet::showAsync(PosPaymentQrRequest request)
{
    std::function<void(std::function<void(std::optional<PosPaymentQrClose>)>)> start =
        [request = std::move(request)](std::function<void(std::optional<PosPaymentQrClose>)> deliver) {
            show(request, std::move(deliver));
        };
    std::optional<PosPaymentQrClose> result = co_await awaitSheetAnswer<std::optional<PosPaymentQrClose>>(std::move(start));
    co_return result;
}

void ModifierSheet::show(PosController *, const MenuItem &, std::function<void()> closed)
{
    later("Modifier sheet", [closed] { if (closed) closed(); });
}

QCoro::Task<void> ModifierSheet::showAsync(PosController *controller, MenuItem item)
{
    std::function<void(std::function<void(bool)>)> start = [controller, item](std::function<void(bool)> deliver) {
        show(controller, item, [deliver] { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

void showPosTablePicker(PosController *, std::function<void()> closed)
{
    later("Table picker", [closed] { if (closed) closed(); });
}

QCoro::Task<void> showPosTablePickerAsync(PosController *controller)
{
    std::function<void(std::function<void(bool)>)> start = [controller](std::function<void(bool)> deliver) {
        showPosTablePicker(controller, [deliver] { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

void showCartQuickPayLayoutDialog(CartQuickPaySettings *, std::function<void()> closed)
{
    later("Quick pay layout", [closed] { if (closed) closed(); });
}
