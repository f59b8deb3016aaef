/*
 * Orders are plain QJsonObjects and no state is kept between calls: a function either returns a
 * changed copy or edits the order passed to it by reference. Register moves are looked up in a
 * table of next statuses, back office moves go by neighbouring places in a fixed path, and
 * withStatus writes the new status and handles cancelling and refunding. The refusal functions
 * only give a reason and the changing functions do not call them, so a caller has to ask first and
 * apply afterwards. What was paid or is owed comes from demo_payments.
 */
#include "demo_server/demo_orders.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

#include "demo_server/demo_payments.h"
#include "utils/json_utils.h"
#include "utils/totals.h"

namespace demo_orders {

namespace {

struct Step
{
    const char *status;
    QStringList next;
};

// The table is built on the first call and shared afterwards. A status without a row, such as
// "delivered" or "cancelled", has nowhere to go. Steps may be skipped here: "confirmed" can go
// straight to "ready", and "preparing" straight to "delivered".
const QList<Step> &workflow()
{
    static const QList<Step> steps{
        {"pending", {"confirmed", "cancelled"}},
        {"confirmed", {"preparing", "ready", "cancelled"}},
        {"preparing", {"ready", "delivered", "cancelled"}},
        {"ready", {"delivered", "cancelled"}},
        {"held", {"cancelled"}},
    };
    return steps;
}

const QStringList guests{"Asha", "Ravi", "Meera", "Kabir", "Zoya", "Imran"};

} // namespace

QStringList nextStatuses(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    for (const Step &step : workflow()) {
        if (status == QLatin1String(step.status))
            return step.next;
    }
    return {};
}

QJsonObject listed(const QJsonObject &order)
{
    QJsonObject out = order;
    out.insert("next_statuses", QJsonArray::fromStringList(nextStatuses(order)));
    const QString status = order.value("status").toString();
    const QString payment = order.value("payment_status").toString();
    out.insert("can_collect_payment", status != u"cancelled" && status != u"held" && payment != u"paid"
                                          && payment != u"refunded");
    QJsonArray items;
    for (const QJsonValue &value : order.value("items").toArray()) {
        QJsonObject line = value.toObject();
        if (!line.contains("line_total"))
            line.insert("line_total", line.value("total"));
        items.append(line);
    }
    out.insert("items", items);
    return out;
}

// An order whose status has no row in the workflow is refused whatever is asked, and so is a move
// to the status it already has.
std::optional<QString> refusedStatusChange(const QJsonObject &order, const QString &status)
{
    if (!nextStatuses(order).contains(status))
        return QStringLiteral("This order cannot move to %1.").arg(status);
    return std::nullopt;
}

// `refund`, `reason` and `note` matter only when the new status is "cancelled". No status log line
// is written here: withAdminStatus and withHandPaymentStatus add theirs afterwards.
QJsonObject withStatus(QJsonObject order, const QString &status, bool refund, const QString &reason,
                       const QString &note)
{
    // Reopening puts the order back where it was, whichever road cancelled it.
    if (status == u"cancelled" && order.value("status").toString() != u"cancelled")
        order.insert("status_before_cancel", order.value("status"));
    // The old status has to be read before this line overwrites it. Cancelling twice keeps the
    // first "status_before_cancel", so reopened does not lead back to "cancelled".
    order.insert("status", status);
    if (status == u"cancelled") {
        order.insert("cancel_reason", reason.isEmpty() ? QJsonValue() : QJsonValue(reason));
        order.insert("cancel_note", note.isEmpty() ? QJsonValue() : QJsonValue(note));
        const QString paidStatus = order.value("payment_status").toString();
        if (refund && (paidStatus == u"paid" || paidStatus == u"partial")) {
            order.insert("payment_status", "refunded");
            // Kept beside the payments, so the money taken still reads as taken,
            // and listed with them in the order's payment log.
            const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
            const double taken = parseJsonDouble(order.value("amount_paid"));
            // If 200 of a 500 bill was paid, the refund is 200. When the order reads as paid but
            // holds no amount, the total of 500 is used.
            QJsonObject refundEntry{{"method", "refund"},
                                    {"amount", taken > 0 ? taken : parseJsonDouble(order.value("total"))},
                                    {"created_at", at}};
            if (!reason.isEmpty())
                refundEntry.insert("note", reason);
            QJsonArray refunds = order.value("refunds").toArray();
            refunds.append(refundEntry);
            order.insert("refunds", refunds);
            QJsonArray logs = order.value("payment_status_logs").toArray();
            logs.append(QJsonObject{{"from_status", paidStatus}, {"to_status", "refunded"}, {"channel", "pos"}, {"created_at", at}});
            order.insert("payment_status_logs", logs);
        }
    }
    return order;
}

bool isChannel(const QString &source)
{
    return source == u"online" || source == u"zomato" || source == u"swiggy";
}

// The first fitting item gets quantity 2 and the second 1, because the list is still empty when
// the first quantity is chosen. A menu with fewer fitting items gives a shorter list, down to an
// empty one.
QJsonObject channelOrderInput(const QString &source, const QList<MenuItem> &menu)
{
    QJsonArray items;
    for (const MenuItem &item : menu) {
        const bool needsChoice = std::any_of(item.modifiers.cbegin(), item.modifiers.cend(), [](const MenuModifier &m) {
            return m.isRequired || m.minSelections > 0;
        });
        if (!item.isAvailable || !item.isOrderable || needsChoice)
            continue;
        items.append(QJsonObject{{"menu_item_id", item.id}, {"quantity", items.isEmpty() ? 2 : 1}});
        if (items.size() == 2)
            break;
    }
    // Priced as a takeaway: the branch's register takes no deliveries itself.
    Q_UNUSED(source);
    return QJsonObject{{"items", items}, {"type", "takeaway"}};
}

QJsonObject stampChannel(QJsonObject order, const QString &source, qint64 serial)
{
    order.insert("source", source);
    order.insert("status", "pending");
    // The serial walks round the six names: serial 7 gives 7 % 6 = 1, "Ravi". It must not be
    // negative, or the index could fall outside the list.
    order.insert("customer_name", guests.at(int(serial % guests.size())));
    const double total = parseJsonDouble(order.value("total"));
    if (source == u"online") {
        order.insert("payment_status", "unpaid");
        order.insert("payment_method", QJsonValue());
        order.insert("amount_paid", 0);
        order.insert("amount_due", total);
    } else {
        order.insert("type", "delivery"); // the marketplace's rider takes it
        order.insert("payment_status", "paid");
        order.insert("payment_method", source);
        order.insert("amount_paid", total);
        order.insert("amount_due", 0);
        // Serial 7 from "zomato" gives "ZOM-70007".
        order.insert("external_id", QStringLiteral("%1-%2").arg(source.left(3).toUpper()).arg(70000 + serial));
    }
    return order;
}

// ---------------------------------------------------------------- back office

namespace {

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// `from` is a QJsonValue so that a creation line can hold null there, which is the mark statusLog
// looks for. The time is passed in because a line made up later carries the order's own creation
// time.
QJsonObject logLine(const QJsonValue &from, const QString &to, const QString &by, const QString &channel,
                    const QString &at, const QString &note = {})
{
    QJsonObject line{{"from_status", from}, {"to_status", to}, {"channel", channel}, {"created_at", at}};
    // Nobody named: the system moved it (the kitchen's clock, a gateway).
    line.insert("user", by.isEmpty() ? QJsonValue() : QJsonValue(QJsonObject{{"name", by}}));
    if (!note.isEmpty())
        line.insert("note", note);
    return line;
}

QJsonObject logLine(const QString &from, const QString &to, const QString &by, const QString &note = {})
{
    return logLine(from, to, by, QStringLiteral("admin"), nowText(), note);
}

// toArray gives a copy, so the longer list has to be inserted again. A missing key reads as an
// empty array, so the first line creates the log.
void appendTo(QJsonObject &order, const char *key, const QJsonObject &line)
{
    QJsonArray list = order.value(QLatin1String(key)).toArray();
    list.append(line);
    order.insert(QLatin1String(key), list);
}

const QStringList adminPath{"pending", "confirmed", "preparing", "ready", "delivered"};

} // namespace

bool matchesAdminFilters(const QJsonObject &order, const QString &period, const QString &payment,
                         const QString &source, const QString &search)
{
    // The day is taken after converting to local time: five and a half hours ahead of UTC, an
    // order made at 20:00 UTC belongs to the next day. A date that cannot be read fails the three
    // dated periods.
    const QDate day = QDateTime::fromString(order.value("created_at").toString(), Qt::ISODate).toLocalTime().date();
    const QDate today = QDate::currentDate();
    if (period == u"today" && day != today)
        return false;
    if (period == u"yesterday" && day != today.addDays(-1))
        return false;
    // Today is one of the seven days: on the 10th the range runs from the 4th to the 10th.
    if (period == u"last_7_days" && (day < today.addDays(-6) || day > today))
        return false;
    const QString paymentStatus = order.value("payment_status").toString();
    const QString status = order.value("status").toString();
    const bool paid = paymentStatus == u"paid";
    // A cancelled order owes nothing, and a refunded one was settled the other way.
    const bool owing = !paid && paymentStatus != u"refunded" && status != u"cancelled" && status != u"abandoned";
    // A part-paid order that is still open matches "unpaid" but not "paid"; a refunded one matches
    // neither.
    if ((payment == u"paid" && !paid) || (payment == u"unpaid" && !owing))
        return false;
    if (!source.isEmpty() && order.value("source").toString() != source)
        return false;
    const QString q = search.trimmed().toLower();
    if (q.isEmpty())
        return true;
    for (const char *key : {"order_number", "token", "customer_name"}) {
        if (json::textFormOr(order.value(QLatin1String(key))).toLower().contains(q))
            return true;
    }
    return false;
}

void logStatus(QJsonObject &order, const QJsonValue &from, const QString &to, const QString &by,
               const QString &channel)
{
    appendTo(order, "status_logs", logLine(from, to, by, channel, nowText()));
}

QJsonArray statusLog(const QJsonObject &order)
{
    const QJsonArray kept = order.value("status_logs").toArray();
    // A first line with a null "from_status" is the creation itself, so the kept log is already
    // complete.
    if (!kept.isEmpty() && kept.first().toObject().value("from_status").isNull())
        return kept;
    // Orders kept before their creation was logged: the order as it was
    // taken, by whom, when, then whatever was logged since.
    const QString source = order.value("source").toString(QStringLiteral("pos"));
    const QString channel = source == u"online" ? QStringLiteral("storefront")
                            : isChannel(source) ? QStringLiteral("marketplace")
                                                : source;
    // If the kept log starts with "confirmed" to "preparing", the creation line goes from null to
    // "confirmed" and the chain has no gap. With no log, the current status is the only one known
    // and stands as the first.
    const QJsonValue first = kept.isEmpty() ? order.value("status") : kept.first().toObject().value("from_status");
    QJsonArray log{logLine(QJsonValue(), json::textFormOr(first), json::textFormOr(order.value("captain_name")), channel,
                           order.value("created_at").toString())};
    for (const QJsonValue &line : kept)
        log.append(line);
    return log;
}

QJsonObject adminDetail(const QJsonObject &order)
{
    QJsonObject out = listed(order);
    QJsonArray paid;
    double total = 0;
    for (const QJsonObject &payment : demo_payments::of(order)) {
        QJsonObject entry = payment;
        entry.insert("created_at", payment.value("created_at").toString(order.value("updated_at").toString()));
        paid.append(entry);
        // The tip is part of a payment's amount but not of the bill: 550 with a tip of 50 adds
        // 500. Refunds are listed below but not subtracted, so "total_paid" stays what was taken
        // towards the bill.
        if (payment.value("method").toString() != u"refund")
            total += parseJsonDouble(payment.value("amount")) - parseJsonDouble(payment.value("tip"));
    }
    for (const QJsonValue &refund : order.value("refunds").toArray())
        paid.append(refund);
    out.insert("payments", paid);
    out.insert("total_paid", roundMoney(total));
    out.insert("remaining", demo_payments::owed(order));
    out.insert("status_logs", statusLog(order));
    for (const char *key : {"payment_attempts", "payment_status_logs"}) {
        if (!out.value(QLatin1String(key)).isArray())
            out.insert(QLatin1String(key), QJsonArray());
    }
    // A refunded order cannot come back, because reopened restores the status but not the money.
    out.insert("can_reopen", order.value("status").toString() == u"cancelled"
                                 && order.value("payment_status").toString() != u"refunded");
    return out;
}

// Apart from cancelling, a move goes one place forward or back: "ready" at 3 may return to
// "preparing" at 2, while "pending" at 0 may not jump there. "delivered" is final.
std::optional<QString> refusedAdminStatus(const QJsonObject &order, const QString &status)
{
    const QString now = order.value("status").toString();
    if (status == u"cancelled")
        return now == u"cancelled" || now == u"delivered" ? std::optional(QStringLiteral("This order is closed."))
                                                          : std::nullopt;
    const qsizetype from = adminPath.indexOf(now);
    const qsizetype to = adminPath.indexOf(status);
    // The tests below zero are needed because a status outside the path has position -1: "held"
    // would otherwise pass as the neighbour of "pending" at 0.
    if (from < 0 || to < 0 || (to != from + 1 && to != from - 1) || now == u"delivered")
        return QStringLiteral("This order cannot move to %1.").arg(status);
    return std::nullopt;
}

QJsonObject withAdminStatus(QJsonObject order, const QString &status, const QString &reason, const QString &note,
                            const QString &by)
{
    const QString from = order.value("status").toString();
    // Refund is passed as false, so cancelling here leaves the payment status and the payments as
    // they are.
    order = withStatus(order, status, false, reason, note);
    appendTo(order, "status_logs", logLine(from, status, by, note));
    order.insert("updated_at", nowText());
    return order;
}

// The figures go all or nothing: with a total of 500, "paid" gives 500 paid and 0 due, while
// another status gives 0 paid and 500 due. The "payments" list is not touched; after "paid",
// demo_payments::of makes up a record for the part the list does not cover.
QJsonObject withPaymentStatus(QJsonObject order, const QString &paymentStatus, const QString &method,
                              const QString &by)
{
    const QString from = order.value("payment_status").toString();
    order.insert("payment_status", paymentStatus);
    if (!method.isEmpty())
        order.insert("payment_method", method);
    const double total = parseJsonDouble(order.value("total"));
    order.insert("amount_paid", paymentStatus == u"paid" ? total : 0.0);
    order.insert("amount_due", paymentStatus == u"paid" ? 0.0 : total);
    appendTo(order, "payment_status_logs", logLine(from, paymentStatus, by));
    order.insert("updated_at", nowText());
    return order;
}

namespace {

bool holdsMoney(const QJsonObject &order)
{
    return parseJsonDouble(order.value("amount_paid")) > 0.001;
}

} // namespace

// With 200 paid on a bill of 500, "refunded" and "paid" pass, while "pending" is refused. A
// cancelled order is refused first, whatever is asked.
std::optional<QString> refusedHandPaymentStatus(const QJsonObject &order, const QString &paymentStatus)
{
    if (order.value("status").toString() == u"cancelled")
        return QStringLiteral("This order was cancelled.");
    if (paymentStatus == u"refunded")
        return holdsMoney(order) ? std::nullopt : std::optional(QStringLiteral("Nothing has been paid on this order."));
    if (paymentStatus != u"paid" && holdsMoney(order))
        return QStringLiteral("This order holds payments. Refund it to give the money back.");
    return std::nullopt;
}

QJsonObject withHandPaymentStatus(QJsonObject order, const QString &paymentStatus, const QString &method,
                                  const QString &by, const QJsonValue &shiftId)
{
    const QString from = order.value("payment_status").toString();
    if (paymentStatus == u"refunded") {
        const QString status = order.value("status").toString();
        order = withStatus(order, QStringLiteral("cancelled"), true, QString(), QString());
        // The manager did it here, not a register.
        QJsonArray logs = order.value("payment_status_logs").toArray();
        // withStatus has just added a payment log line under the "pos" channel, and this one takes
        // its place, so the refund is logged once. That line is there only if the order read
        // "paid" or "partial" before.
        logs.replace(logs.size() - 1, logLine(from, paymentStatus, by));
        order.insert("payment_status_logs", logs);
        appendTo(order, "status_logs", logLine(status, QStringLiteral("cancelled"), by));
        order.insert("updated_at", nowText());
        return order;
    }
    if (paymentStatus != u"paid")
        return withPaymentStatus(order, paymentStatus, method, by);
    // Only the balance is recorded: with 200 of 500 already paid, the new payment is 300. The add
    // call then settles the order, which turns it "paid".
    const double owed = demo_payments::owed(order);
    if (owed > 0.001) {
        QString taken = method.trimmed().toLower();
        const QString own = order.value("payment_method").toString().toLower();
        // Without a method the order's own is used, but "split" names no single method, so it
        // becomes "other".
        if (taken.isEmpty())
            taken = own.isEmpty() || own == u"split" ? QStringLiteral("other") : own;
        demo_payments::add(order, demo_payments::record(taken, owed, 0, std::nullopt, QString(), shiftId, by));
    } else {
        order.insert("payment_status", "paid");
    }
    appendTo(order, "payment_status_logs", logLine(from, paymentStatus, by));
    order.insert("updated_at", nowText());
    return order;
}

// An order without "status_before_cancel" goes back to "pending". The payment fields are left
// alone. The log line names "cancelled" as the old status without looking, so the order has to be
// cancelled already.
QJsonObject reopened(QJsonObject order, const QString &by)
{
    const QString back = order.value("status_before_cancel").toString(QStringLiteral("pending"));
    appendTo(order, "status_logs", logLine(QStringLiteral("cancelled"), back, by));
    order.insert("status", back);
    order.insert("cancel_reason", QJsonValue());
    order.insert("cancel_note", QJsonValue());
    order.insert("updated_at", nowText());
    return order;
}

// Changes the order passed in and returns the reply about it. Past the early return, a call logs
// an attempt and then takes one step: "timed_out" becomes "paid", and another status becomes
// "timed_out".
QJsonObject checkedPayment(QJsonObject &order)
{
    const QString method = order.value("payment_method").toString().toLower();
    const QString status = order.value("payment_status").toString();
    if (status == u"paid" || (method != u"phonepe" && method != u"paytm" && method != u"upi" && method != u"stripe"))
        return QJsonObject{{"failed", false}, {"timed_out", false}, {"message", "Nothing to check for this order."}};
    const QJsonObject attempt{{"status", "attempted"}, {"method", method}, {"amount", order.value("total")},
                              {"source", "gateway_check"}, {"created_at", nowText()}};
    appendTo(order, "payment_attempts", attempt);
    if (status != u"timed_out") {
        // The empty method leaves "payment_method" as it was, so the second check still finds a
        // gateway method and can go on to "paid".
        order = withPaymentStatus(order, QStringLiteral("timed_out"), QString(), QStringLiteral("Gateway"));
        return QJsonObject{{"failed", false}, {"timed_out", true},
                           {"message", "The gateway has no answer yet. Try again in a moment."}};
    }
    order = withPaymentStatus(order, QStringLiteral("paid"), QString(), QStringLiteral("Gateway"));
    return QJsonObject{{"failed", false}, {"timed_out", false}, {"message", "Payment received."}};
}

} // namespace demo_orders
