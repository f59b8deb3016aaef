/*
 * Lets a coroutine wait for an overlay surface: opening it is wrapped in a start function, and the
 * callback the presenter answers through delivers the coroutine's result.
 */
#include "widgets/pos_overlay_await.h"

#include <QUrl>

#include "screens/payment/sheet_await.h"

QCoro::Task<std::optional<QVariant>> posAwaitOverlay(PosOverlayForm form, QString url, QVariantMap properties,
                                                     PosOverlayBarrier barrier)
{
    using Answer = std::optional<QVariant>;
    std::function<void(std::function<void(Answer)>)> start = [form, url, properties, barrier](std::function<void(Answer)> deliver) {
        // Width 0 gives a side panel its lower bound, 360 px in a 1000 px window.
        PosOverlayPresenter::instance()->open(form, QUrl(url), properties, 0, true,
                                              [deliver](const Answer &answer) { deliver(answer); }, barrier);
    };
    const Answer answer = co_await awaitSheetAnswer<Answer>(std::move(start));
    co_return answer;
}
