/*
 * Payments are records in the order's "payments" array, and of() is the common way to read them:
 * it adds a made-up record for money the order holds beyond them. owed, bookedUnder, add, settle
 * and shiftSummary build on that list, so they count the same money. record() builds a payment,
 * and add stores it and calls settle, which rewrites the order's figures and payment status. No
 * state is held outside the order, and a tip, rest or debt of up to 0.001 counts as nothing.
 */
#include "demo_server/demo_payments.h"

#include <QDateTime>
#include <QJsonArray>
#include <QStringList>

#include <algorithm>

#include "utils/json_utils.h"
#include "utils/totals.h"

namespace demo_payments {

namespace {

const QString paymentsKey = QStringLiteral("payments");

double amountOf(const QJsonObject &object, const char *key)
{
    return parseJsonDouble(object.value(QLatin1String(key)));
}

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

bool isSettledStatus(const QString &status)
{
    return status == u"paid" || status == u"partial";
}

// What the branch is still owed on an order, whenever and wherever it was
// placed: a table opened in an earlier shift is owed at this close too, and
// a refunded or cancelled order owes nothing.
bool stillOwed(const QJsonObject &order)
{
    const QString payment = order.value("payment_status").toString();
    const QString status = order.value("status").toString();
    return payment != u"paid" && payment != u"refunded" && status != u"cancelled" && status != u"void"
           && status != u"abandoned";
}

} // namespace

QJsonObject record(const QString &method, double amount, double tip, std::optional<double> tendered,
                   const QString &note, const QJsonValue &shiftId, const QString &takenBy)
{
    QJsonObject payment{{"method", method.trimmed().toLower()},
                        {"amount", roundMoney(amount)},
                        {"created_at", nowText()},
                        {"shift_id", shiftId}};
    if (tip > 0.001)
        payment.insert("tip", roundMoney(tip));
    if (!note.trimmed().isEmpty())
        payment.insert("note", note.trimmed());
    if (!takenBy.isEmpty())
        payment.insert("taken_by", takenBy);
    if (payment.value("method").toString() == u"cash") {
        // No amount counted means the exact amount was handed over.
        const double given = tendered && *tendered > 0 ? roundMoney(*tendered) : roundMoney(amount);
        payment.insert("cash_tendered", given);
        // For 480 kept out of 500 handed over the change is 20; handing over less than the amount
        // gives 0, not a negative change.
        payment.insert("change_given", roundMoney(std::max(0.0, given - amount)));
    }
    return payment;
}

QList<QJsonObject> of(const QJsonObject &order)
{
    QList<QJsonObject> payments;
    double recorded = 0;
    for (const QJsonValue &value : order.value(paymentsKey).toArray()) {
        payments.append(value.toObject());
        recorded += amountOf(value.toObject(), "amount");
    }
    // Money the order holds that no record names: an order kept before the
    // records were, or a balance settled at the gateway.
    const double rest = roundMoney(amountOf(order, "amount_paid") - recorded);
    // With 500 paid and records of 200, a payment of 300 is made up below. A rest of zero or less
    // means the records cover the money, and they are returned as they are.
    if (rest <= 0.001)
        return payments;
    const QString method = json::textFormOr(order.value("payment_method")).toLower();
    // No "shift_id" is set, so shiftSummary books this payment to the order's own shift.
    QJsonObject payment{{"method", method.isEmpty() || method == u"split" ? QStringLiteral("other") : method},
                        {"amount", rest},
                        {"created_at", order.value("paid_at").toString(order.value("updated_at").toString())}};
    // Once there are records, the order's tip and change are sums over them, so they are taken
    // over only when this is the sole payment; otherwise they would count twice.
    if (payments.isEmpty()) {
        if (const double tip = amountOf(order, "tip"); tip > 0.001)
            payment.insert("tip", tip);
        if (order.contains("cash_tendered")) {
            payment.insert("cash_tendered", order.value("cash_tendered"));
            payment.insert("change_given", amountOf(order, "change_given"));
        }
    }
    payments.append(payment);
    return payments;
}

// A payment of 550 with a tip of 50 covers 500 of the bill. Overpaying gives 0, not a negative
// debt.
double owed(const QJsonObject &order)
{
    double towards = 0;
    for (const QJsonObject &payment : of(order))
        towards += amountOf(payment, "amount") - amountOf(payment, "tip");
    return roundMoney(std::max(0.0, amountOf(order, "total") - towards));
}

std::optional<QJsonObject> bookedUnder(const QJsonObject &order, const QString &idempotencyKey)
{
    // A payment without a key reads as having an empty one, so an empty key would match the first
    // such record.
    if (idempotencyKey.isEmpty())
        return std::nullopt;
    for (const QJsonObject &payment : of(order)) {
        if (payment.value("idempotency_key").toString() == idempotencyKey)
            return payment;
    }
    return std::nullopt;
}

void add(QJsonObject &order, const QJsonObject &payment)
{
    QJsonArray payments;
    // The list from of() is stored with its made-up record. If an order holds 200 without a record
    // and 300 is added, both must be in the array: with 300 alone, of() would see 200 - 300 as no
    // rest, and the earlier 200 would be lost.
    for (const QJsonObject &kept : of(order))
        payments.append(kept);
    payments.append(payment);
    order.insert(paymentsKey, payments);
    settle(order);
}

void settle(QJsonObject &order)
{
    // Payments and debt are worked out before the fields they come from, such as "amount_paid" and
    // "payment_method", are rewritten below.
    const QList<QJsonObject> payments = of(order);
    const double due = owed(order);
    order.insert("amount_due", due);
    const QString status = order.value("payment_status").toString();
    // With no payments the whole total is due, so an order marked "paid" or "partial" reads "paid"
    // only if its total is zero. A status such as "unpaid" is kept.
    if (payments.isEmpty()) {
        if (isSettledStatus(status))
            order.insert("payment_status", due <= 0.001 ? "paid" : "partial");
        return;
    }
    double paid = 0;
    double tips = 0;
    double change = 0;
    QStringList methods;
    for (const QJsonObject &payment : payments) {
        paid += amountOf(payment, "amount");
        tips += amountOf(payment, "tip");
        change += amountOf(payment, "change_given");
        const QString method = payment.value("method").toString();
        if (!methods.contains(method))
            methods.append(method);
    }
    order.insert("amount_paid", roundMoney(paid));
    order.insert("tip", roundMoney(tips));
    order.insert("change_given", roundMoney(change));
    order.insert("payment_method", methods.size() == 1 ? methods.first() : QStringLiteral("split"));
    if (payments.size() == 1 && payments.first().contains("cash_tendered"))
        order.insert("cash_tendered", payments.first().value("cash_tendered"));
    else
        order.remove("cash_tendered");
    // The figures are brought up to date for a refunded order too, but its status must not turn
    // back to "paid".
    if (status == u"refunded")
        return;
    if (due > 0.001) {
        order.insert("payment_status", "partial");
        return;
    }
    order.insert("payment_status", "paid");
    if (order.value("paid_at").toString().isEmpty())
        order.insert("paid_at", nowText());
    // Nothing is left to bring to the table.
    if (order.value("bill_requested").toBool()) {
        order.insert("bill_requested", false);
        order.insert("bill_requested_at", QJsonValue());
        order.insert("bill_request", QJsonValue());
    }
}

QJsonObject shiftSummary(const QList<QJsonObject> &branchOrders, const Shift &shift)
{
    int count = 0;
    int unpaidCount = 0;
    double total = 0;
    double unpaidTotal = 0;
    double tips = 0;
    double cash = 0;
    double change = 0;
    QJsonObject methods;
    for (const QJsonObject &order : branchOrders) {
        // A cancelled order is skipped whole, so its payments stay out of the drawer's figures as
        // well.
        if (order.value("status").toString() == u"cancelled")
            continue;
        const bool orderInShift = parseJsonIntOrNull(order.value("shift_id")) == shift.id;
        bool paidInto = false;
        for (const QJsonObject &payment : of(order)) {
            // A payment names the shift whose drawer took it; older records
            // belong to the order's shift.
            const QJsonValue taken = payment.contains("shift_id") ? payment.value("shift_id") : order.value("shift_id");
            if (parseJsonIntOrNull(taken) != shift.id)
                continue;
            paidInto = true;
            const double amount = amountOf(payment, "amount");
            QString method = payment.value("method").toString().trimmed().toLower();
            if (method.isEmpty())
                method = QStringLiteral("other");
            QJsonObject line = methods.value(method).toObject();
            line.insert("count", parseJsonInt(line.value("count")) + 1);
            line.insert("total", roundMoney(parseJsonDouble(line.value("total")) + amount));
            methods.insert(method, line);
            // The drawer takes the cash handed over and gives back the change,
            // so the card's lines add up: float + cash sales - change.
            const double given = amountOf(payment, "change_given");
            // With a float of 1000 and a sale of 480 paid with 500, cash grows by 500 and change
            // by 20, so the expected cash is 1000 + 500 - 20 = 1480.
            if (method == u"cash")
                cash += amount + given;
            tips += amountOf(payment, "tip");
            change += given;
        }
        if (order.value("payment_status").toString() == u"paid") {
            // An order from another shift counts as a sale here once a payment went into this
            // drawer, and then with its whole total, even if this shift took only part of it.
            if (!orderInShift && !paidInto)
                continue;
            ++count;
            total += amountOf(order, "total");
        } else if (stillOwed(order)) {
            ++unpaidCount;
            // The sum uses the stored "amount_due", so it is only as current as the last settle or
            // payment status change.
            unpaidTotal += amountOf(order, "amount_due");
        }
    }
    return {
        {"shift_id", shift.id},
        {"opened_at", shift.openedAt},
        {"opening_float", shift.openingFloat},
        {"orders_count", count},
        {"orders_total", roundMoney(total)},
        {"unpaid_orders_count", unpaidCount},
        {"unpaid_orders_total", roundMoney(unpaidTotal)},
        {"tips_total", roundMoney(tips)},
        {"cash_from_sales", roundMoney(cash)},
        {"change_given_total", roundMoney(change)},
        {"expected_cash", roundMoney(shift.openingFloat + cash - change)},
        {"payment_methods", methods},
    };
}

} // namespace demo_payments
