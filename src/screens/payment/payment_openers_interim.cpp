/*
 * Stands in for the modifier sheet, the table picker and the quick-pay layout dialog, showing
 * nothing. The callback forms pass their closed callback to one shared helper, and the async forms
 * wrap the callback forms through awaitSheetAnswer, so awaiting callers resume by the same route.
 */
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
    // The zero timer keeps the callback from running inside the caller's own call; it fires only
    // once control is back in the event loop.
    QTimer::singleShot(0, [f = std::move(f)] { f(); });
}
} // namespace

void ModifierSheet::show(PosController *, const MenuItem &, std::function<void()> closed)
{
    later("Modifier sheet", [closed] { if (closed) closed(); });
}

QCoro::Task<void> ModifierSheet::showAsync(PosController *controller, MenuItem item)
{
    // The true that is delivered carries no meaning; it only completes the wait. Controller and
    // item are captured by value.
    std::function<void(std::function<void(bool)>)> start = [controller, item](std::function<void(bool)> deliver) {
        show(controller, item, [deliver] { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

void showPosTablePicker(PosController *, std::function<void()> closed)
{
    // An empty callback is allowed, so it is tested before it is called.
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
