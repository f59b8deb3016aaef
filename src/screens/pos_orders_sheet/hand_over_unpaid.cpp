/*
 * Works out what an order would still owe if handed over now, and builds the confirmation that
 * asks before it is delivered unpaid. The two functions share no state: the question takes the
 * amount as ready text, so it must be formatted before the call.
 */
#include "screens/pos_orders_sheet/hand_over_unpaid.h"

#include <algorithm>

#include "l10n/pos_translation_store.h"
#include "utils/json_utils.h"

std::optional<double> orderStillOwed(const QJsonObject &order)
{
    const QString paymentStatus = json::textFormOr(order.value(QStringLiteral("payment_status"))).trimmed().toLower();
    if (paymentStatus == u"paid" || paymentStatus == u"refunded")
        return std::nullopt;
    const QJsonValue due = order.value(QStringLiteral("amount_due"));
    // A given amount_due wins over the subtraction. Without it, total 50 and amount_paid 20 give
    // 30.
    const double owed = json::isAbsent(due) ? parseJsonDouble(order.value(QStringLiteral("total")))
                                                  - parseJsonDouble(order.value(QStringLiteral("amount_paid")))
                                            : parseJsonDouble(due);
    // Only an order without a status is settled by its amount, below half a cent; one marked
    // "pending" with 0 owed still returns 0.0, not none.
    if (paymentStatus.isEmpty() && owed < 0.005)
        return std::nullopt;
    // An overpaid order would come out negative, so 50 less 60 is reported as 0.
    return std::max(0.0, owed);
}

PosConfirmRequest handOverUnpaidQuestion(const QString &orderLabel, const QString &amountDue, const QString &actionLabel)
{
    PosConfirmRequest request;
    request.title = PosTranslationStore::text(QStringLiteral("ordersDeliverUnpaidTitle"), QStringLiteral("Hand over unpaid?"));
    // Two keys are needed because only the second text has an {action} placeholder to fill.
    request.message =
        actionLabel.isEmpty()
            ? PosTranslationStore::text(
                  QStringLiteral("ordersDeliverUnpaidMessage"),
                  QStringLiteral("{label} is unpaid: {amount} is still due. Done marks it delivered; it stays under "
                                 "Unpaid until Collect takes the payment."),
                  {{QStringLiteral("label"), orderLabel}, {QStringLiteral("amount"), amountDue}})
            : PosTranslationStore::text(
                  QStringLiteral("kitchenDeliverUnpaidMessage"),
                  QStringLiteral("{label} is unpaid: {amount} is still due. {action} marks it delivered; it stays "
                                 "under Unpaid until Collect takes the payment."),
                  {{QStringLiteral("label"), orderLabel},
                   {QStringLiteral("amount"), amountDue},
                   {QStringLiteral("action"), actionLabel}});
    request.confirmLabel =
        PosTranslationStore::text(QStringLiteral("ordersDeliverUnpaidConfirm"), QStringLiteral("Deliver unpaid"));
    request.icon = QStringLiteral("warning");
    return request;
}
