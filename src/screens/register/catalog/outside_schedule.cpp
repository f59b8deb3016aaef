/*
 * Decides whether a menu item may go onto the ticket, asking first when its state calls for it. A
 * price below zero is refused with a toast; otherwise the item's state picks at most one question,
 * which goes to the confirm function handed in. The dialog version at the end has that function's
 * signature and turns a callback into an awaitable.
 */
#include "screens/register/catalog/outside_schedule.h"

#include "l10n/pos_translation_store.h"
#include "screens/payment/sheet_await.h"
#include "widgets/pos_toast_host.h"

namespace {

// The dialog texts of one state, by its key prefix ("menuNotAvailable", "menuOutsideSchedule").
PosConfirmRequest confirmationFor(const QString &prefix, const char *title, const char *message, const char *icon,
                                  const QString &itemName)
{
    // The prefix yields three keys: "menuNotAvailable" reads menuNotAvailableTitle,
    // menuNotAvailableMessage and menuNotAvailableConfirm.
    PosConfirmRequest request;
    request.title = PosTranslationStore::text(prefix + QStringLiteral("Title"), QString::fromUtf8(title));
    request.message = PosTranslationStore::text(prefix + QStringLiteral("Message"), QString::fromUtf8(message),
                                                {{QStringLiteral("name"), itemName}});
    request.confirmLabel = PosTranslationStore::text(prefix + QStringLiteral("Confirm"), QStringLiteral("Add anyway"));
    request.icon = QString::fromLatin1(icon);
    return request;
}

} // namespace

std::optional<PosConfirmRequest> outsideScheduleConfirmation(const MenuItem &item)
{
    if (item.isManuallyUnavailable())
        return confirmationFor(QStringLiteral("menuNotAvailable"), "Not available?",
                               "{name} is marked not available. Add it to this ticket anyway?", "block", item.name);
    if (item.isOutsideSchedule())
        return confirmationFor(QStringLiteral("menuOutsideSchedule"), "Outside schedule?",
                               "{name} is outside its menu time slot. Add it to this ticket anyway?", "schedule",
                               item.name);
    return std::nullopt;
}

// Both parameters are taken by value, so the coroutine's frame owns them however long the question
// stays open.
QCoro::Task<bool> confirmOutsideScheduleIfNeeded(MenuItem item, PosConfirmFunction confirm)
{
    // A price below zero is a fault in the menu: sold, it would pay the guest.
    if (item.price < 0) {
        showPosErrorSnackBar(PosTranslationStore::text(
            QStringLiteral("menuPriceBelowZero"),
            QStringLiteral("{name} is priced below zero and cannot be sold. Correct its price in the menu."),
            {{QStringLiteral("name"), item.name}}));
        co_return false;
    }
    const std::optional<PosConfirmRequest> request = outsideScheduleConfirmation(item);
    if (!request)
        co_return true;
    // With no way to ask, an item that needs the question is not added.
    if (!confirm)
        co_return false;
    const bool confirmed = co_await confirm(*request);
    co_return confirmed;
}

QCoro::Task<bool> posConfirmWithDialog(PosConfirmRequest request)
{
    // The request is copied into the lambda, and deliver moves on to the dialog as its answer
    // callback.
    std::function<void(std::function<void(bool)>)> start = [request](std::function<void(bool)> deliver) {
        showPosConfirmDialog(request, std::move(deliver));
    };
    const bool confirmed = co_await awaitSheetAnswer<bool>(std::move(start));
    co_return confirmed;
}
