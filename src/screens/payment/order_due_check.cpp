// The amount an open order owes, read again the moment before money is
// taken: a round sent by a waiter, or a part taken on another device, moves
// it while a payment sheet stands open.
#include "screens/payment/order_due_check.h"

#include <QJsonArray>

#include <cmath>

#include "l10n/pos_translation_store.h"
#include "services/pos_api.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/totals.h"

namespace {

QString text(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

} // namespace

double orderAmountDue(const QJsonObject &order)
{
    // A stated amount_due is used as it is, even when negative. Only the fallback stops at zero:
    // total 50 with 20 paid gives 30, with 60 paid gives 0.
    const QJsonValue due = order.value(QStringLiteral("amount_due"));
    if (!json::isAbsent(due))
        return roundMoney(parseJsonDouble(due));
    return roundMoney(std::max(0.0, parseJsonDouble(order.value(QStringLiteral("total")))
                                        - parseJsonDouble(order.value(QStringLiteral("amount_paid")))));
}

std::optional<qint64> newestKitchenRound(const QJsonObject &order)
{
    // Takes the highest number, not the last line's, so the order of the lines does not matter.
    // Lines without a round are passed over.
    std::optional<qint64> newest;
    for (const QJsonValue &line : order.value(QStringLiteral("items")).toArray()) {
        const std::optional<qint64> round = parseJsonIntOrNull(line.toObject().value(QStringLiteral("kot_round")));
        if (round && (!newest || *round > *newest))
            newest = round;
    }
    return newest;
}

std::optional<OrderDueMove> orderDueMove(const QJsonObject &fresh, double shownDue, std::optional<qint64> knownRound)
{
    // Both figures are rounded the same way before they are compared, so stray fractions in one of
    // them do not count as a move.
    OrderDueMove move;
    move.shown = roundMoney(shownDue);
    move.now = orderAmountDue(fresh);
    // A paid order owes nothing, whatever its figures say.
    if (json::textFormOr(fresh.value(QStringLiteral("payment_status"))) == u"paid")
        move.now = 0;
    // Less than half a cent apart counts as unchanged: a difference of 0.004 raises no notice, one
    // of 0.01 does. The test works both ways, so a due that fell is reported too.
    if (std::abs(move.now - move.shown) < 0.005)
        return std::nullopt;
    // With round 2 known, a due rising from 40 to 55 and a newest round of 3, the move names round
    // 3. With no known round, a newest round of 1 is not named, since 1 is not above the assumed
    // 1. A falling due names no round.
    const std::optional<qint64> newest = newestKitchenRound(fresh);
    // An order that grows by a round names it; without the round the sheet
    // knew, only a round after the first can be one added since.
    if (move.now > move.shown && newest && *newest > knownRound.value_or(1))
        move.round = newest;
    move.order = fresh;
    return move;
}

void applyOrderDueMove(QJsonObject &order, const OrderDueMove &move)
{
    // A key absent from the fresh order leaves the sheet's old value standing.
    for (const char *key : {"total", "items", "amount_paid", "payment_status"}) {
        const QJsonValue value = move.order.value(QLatin1String(key));
        if (!json::isAbsent(value))
            order.insert(QLatin1String(key), value);
    }
    // Taken from the move and not from the fresh order's own field, so a paid order gets the 0
    // that orderDueMove settled on.
    order.insert(QStringLiteral("amount_due"), move.now);
}

// The session is taken by value because the coroutine suspends during the fetch, when a reference
// to the caller's object could dangle.
QCoro::Task<std::optional<OrderDueMove>> checkOrderDue(PosSession session, qint64 orderId, double shownDue,
                                                       std::optional<qint64> knownRound)
{
    QJsonObject fresh;
    try {
        PosApi api;
        fresh = co_await api.fetchOrderForView(session, orderId);
    } catch (...) {
        co_return std::nullopt;
    }
    co_return orderDueMove(fresh, shownDue, knownRound);
}


QString orderDueMoveText(const OrderDueMove &move, const QString &currency, const QString &label)
{
    // The wording hangs on move.round: with a round it says what was added, otherwise only that
    // the amount changed.
    const QString lead =
        move.round
            ? text("payDueRoundAdded", "Round {round} was added to order {label} while this sheet was open. Nothing has been charged.",
                   {{QStringLiteral("round"), QString::number(*move.round)}, {QStringLiteral("label"), label}})
            : text("payDueMoved", "The amount due on order {label} changed while this sheet was open. Nothing has been charged.",
                   {{QStringLiteral("label"), label}});
    const QString now = text("payDueNow", "Amount due now: {due} (the sheet showed {shown}).",
                             {{QStringLiteral("due"), formatMoney(currency, move.now)},
                              {QStringLiteral("shown"), formatMoney(currency, move.shown)}});
    return lead + QStringLiteral("\n\n") + now;
}

PosConfirmRequest orderDueMoveNotice(const OrderDueMove &move, const QString &currency, const QString &label)
{
    // Only builds the request; showing it and acting on the answer is left to the caller.
    PosConfirmRequest notice;
    notice.title = text("payDueChangedTitle", "The bill changed");
    notice.message = orderDueMoveText(move, currency, label);
    notice.confirmLabel = text("cartPricesContinue", "Continue to payment");
    notice.cancelLabel = text("payDueBack", "Back");
    notice.icon = QStringLiteral("warning");
    return notice;
}
