/*
 * Opens the dialog that configures a menu item and reports its closing, by callback or as a
 * coroutine. The state object outlives show() and is released in the closing callback.
 */
#include "screens/cart/modifier_sheet.h"

#include "screens/cart/modifier_sheet_state.h"
#include "screens/payment/sheet_await.h"
#include "widgets/pos_overlay_presenter.h"

#include <QUrl>

void ModifierSheet::show(PosController *controller, const MenuItem &item, std::function<void()> closed)
{
    auto *state = new ModifierSheetState(item, controller);
    PosOverlayPresenter::instance()->open(
        PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/screens/cart/ModifierSheet.qml")),
        {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
        [state, closed = std::move(closed)](const std::optional<QVariant> &) {
            state->deleteLater();
            if (closed)
                closed();
        });
}

QCoro::Task<void> ModifierSheet::showAsync(PosController *controller, MenuItem item)
{
    // The item is copied into the lambda, so it does not depend on the caller's object while the
    // coroutine waits. The delivered true means that the sheet has closed, not that a line was
    // added.
    std::function<void(std::function<void(bool)>)> start = [controller, item](std::function<void(bool)> deliver) {
        show(controller, item, [deliver] { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}
