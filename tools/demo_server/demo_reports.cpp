/*
 * Answers report requests with JSON computed afresh from the orders passed in. The thermal report
 * narrows them to a date range and hands them to one builder per report type; most builders
 * collect figures in one pass, then write them twice, as print commands for the slip and as rows
 * for the reports page. One shared test decides what counts as a sale, so the reports agree on
 * which orders they include. The sales insights answer separately and first require the token that
 * the cookie reply hands out.
 */
#include "demo_reports.h"

#include <QDateTime>
#include <QJsonArray>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "demo_server/demo_payments.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/totals.h"

namespace demo {

namespace {

// Width of the description column in characters. With 6 for the code, 4 for the quantity and 10
// for the amount, an item line comes to 48 characters.
constexpr int nameColumn = 28;

QString money(double amount)
{
    // Rounds once, to whole cents and without the sign, so the parts before and after the point
    // cannot disagree: 1234567.891 becomes 123456789 cents and prints as "1,234,567.89".
    const qint64 cents = qRound64(std::abs(amount) * 100);
    QString whole = QString::number(cents / 100);
    // Works from the right, so a comma already inserted does not shift the places still to come:
    // for "1234567" they go in at 4 and then at 1. Three digits or fewer get none.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u',');
    return (amount < 0 ? QStringLiteral("-") : QString()) + whole + u'.'
           + QString::number(cents % 100).rightJustified(2, u'0');
}

double number(const QJsonValue &value)
{
    // Amounts and ids may arrive as JSON numbers or as text such as "12.50"; both are accepted,
    // and text that is not a number counts as 0.
    return value.isDouble() ? value.toDouble() : json::textFormOr(value).toDouble();
}

QJsonObject text(const QString &line, const char *align = "left", const char *style = "normal")
{
    return QJsonObject{{"type", "text"}, {"text", line}, {"align", align}, {"style", style}};
}

QJsonObject row(const QString &left, const QString &right, const char *style = "normal")
{
    return QJsonObject{{"type", "row"}, {"left", left}, {"right", right}, {"style", style}};
}

// The range a slip covers and whom it is for.
struct SlipRange
{
    QString from;
    QString to;
    QString restaurant;
    QString branch;
};

// Opens a slip: the restaurant and branch lines are skipped when their names are empty, and a
// range of a single day prints one date instead of "from to to".
QJsonArray header(const QString &title, const SlipRange &range)
{
    QJsonArray commands{QJsonObject{{"type", "init"}}};
    if (!range.restaurant.isEmpty())
        commands.append(text(range.restaurant, "center", "bold"));
    if (!range.branch.isEmpty())
        commands.append(text(range.branch, "center"));
    commands.append(text(title, "center", "bold"));
    commands.append(text(range.from == range.to ? range.from : range.from + QStringLiteral(" to ") + range.to, "center"));
    commands.append(QJsonObject{{"type", "divider"}});
    return commands;
}

// Feeds and cuts, in place, so it has to be the last thing done to the array; anything appended
// afterwards would print beyond the cut.
void finish(QJsonArray &commands)
{
    commands.append(QJsonObject{{"type", "feed"}, {"lines", 3}});
    commands.append(QJsonObject{{"type", "cut"}});
}

// Both spellings of the status count as void, and the test looks at nothing else, so payments
// already taken do not matter.
bool isVoid(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    return status == u"cancelled" || status == u"void";
}

// Sales are orders paid in full; a held or partly paid ticket is not a sale yet.
bool isSale(const QJsonObject &order)
{
    // The void test comes first because an order can be cancelled while its payment status still
    // reads "paid"; it must not count as revenue.
    return !isVoid(order) && order.value("payment_status").toString() == u"paid";
}

// Each item once, by menu item and variant, in the order first sold.
QJsonObject itemWise(const QList<QJsonObject> &orders, const SlipRange &range)
{
    struct Sold
    {
        QString code;
        QString name;
        qint64 quantity = 0;
        double amount = 0;
    };
    QList<Sold> sold;
    // Maps an item key to its position in the sold list. Positions are kept rather than pointers,
    // since appending to the list may move its elements; nothing is removed, so a position stays
    // right.
    QMap<QString, qsizetype> index;
    for (const QJsonObject &order : orders) {
        if (!isSale(order))
            continue;
        for (const QJsonValue &value : order.value("items").toArray()) {
            const QJsonObject line = value.toObject();
            const QString variant = line.value("variant_name").toString();
            // Item 12 with variant 3 has the key "12/3", so sizes of one dish are counted on
            // separate lines, and a dish renamed between orders still adds up under the name met
            // first.
            const QString key = QStringLiteral("%1/%2").arg(qint64(number(line.value("menu_item_id"))))
                                    .arg(qint64(number(line.value("variant_id"))));
            if (!index.contains(key)) {
                index.insert(key, sold.size());
                // Taken before the entry is appended, hence the plus one: the first item gets
                // I001. The code is only a position on this slip, so the same item may have
                // another code in another date range.
                const QString code = QStringLiteral("I%1").arg(sold.size() + 1, 3, 10, QLatin1Char('0'));
                sold.append(Sold{code, line.value("name").toString()
                                           + (variant.isEmpty() ? QString() : QStringLiteral(" (") + variant + u')')});
            }
            Sold &entry = sold[index.value(key)];
            entry.quantity += qint64(number(line.value("quantity")));
            entry.amount += number(line.value("total"));
        }
    }
    QJsonArray commands = header(QStringLiteral("ITEM-WISE SALES"), range);
    commands.append(text(QStringLiteral("Code").leftJustified(6) + QStringLiteral("Description").leftJustified(nameColumn)
                         + QStringLiteral("Qty").rightJustified(4) + QStringLiteral("Amount").rightJustified(10)));
    commands.append(QJsonObject{{"type", "divider"}});
    QJsonArray rows;
    double total = 0;
    for (const Sold &entry : sold) {
        // A name longer than the column is cut to 25 characters plus three dots, 28 in all, so the
        // figures stay aligned. The rows for the page keep the full name.
        const QString printed =
            entry.name.size() <= nameColumn ? entry.name : entry.name.left(nameColumn - 3) + QStringLiteral("...");
        commands.append(text(entry.code.leftJustified(6) + printed.leftJustified(nameColumn)
                             + QString::number(entry.quantity).rightJustified(4) + money(entry.amount).rightJustified(10)));
        rows.append(QJsonObject{{"code", entry.code}, {"name", entry.name}, {"qty", entry.quantity},
                                {"amount", entry.amount},
                                {"display", QStringLiteral("%1 / ").arg(entry.quantity) + money(entry.amount)}});
        total += entry.amount;
    }
    if (sold.isEmpty())
        commands.append(text(QStringLiteral("No items sold"), "center"));
    commands.append(QJsonObject{{"type", "divider"}});
    commands.append(row(QStringLiteral("TOTAL"), money(total), "bold"));
    finish(commands);
    // The rows are nested under "document" here, while the breakdown reports put theirs at the top
    // level; a reader has to handle both shapes.
    return QJsonObject{{"receipt_width", "80mm"}, {"commands", commands},
                       {"document", QJsonObject{{"title", "Item-wise sales"}, {"rows", rows}}}};
}

QJsonObject staffRows(const QList<QJsonObject> &orders)
{
    // Keyed by name, so the rows come out in alphabetical order. Sales without a captain name are
    // gathered under "Counter".
    QMap<QString, std::pair<int, double>> byStaff;
    for (const QJsonObject &order : orders) {
        if (!isSale(order))
            continue;
        auto &entry = byStaff[order.value("captain_name").toString(QStringLiteral("Counter"))];
        entry.first += 1;
        entry.second += number(order.value("total"));
    }
    QJsonArray rows;
    for (auto it = byStaff.cbegin(); it != byStaff.cend(); ++it) {
        rows.append(QJsonObject{{"staff_name", it.key()}, {"sales", money(it->second)},
                                {"orders", QStringLiteral("%1 orders").arg(it->first)}});
    }
    // Carries no print commands: this report is data for the page only.
    return QJsonObject{{"document", QJsonObject{{"title", "Staff sales"}, {"rows", rows}}}};
}

QJsonObject voidRows(const QList<QJsonObject> &orders)
{
    QJsonArray rows;
    for (const QJsonObject &order : orders) {
        if (!isVoid(order))
            continue;
        rows.append(QJsonObject{{"order_number", QStringLiteral("#") + order.value("order_number").toString()},
                                {"lost_revenue", money(number(order.value("total")))},
                                {"reason", order.value("cancel_reason").toString(QStringLiteral("Cancelled"))}});
    }
    // An empty result still gets one row, with "name" and "amount" as its keys instead of those of
    // a real void, so the page has something to show.
    if (rows.isEmpty())
        rows.append(QJsonObject{{"name", "No voids or cancellations"}, {"amount", money(0)}});
    return QJsonObject{{"title", "Voids & cancellations"}, {"voids", rows}};
}

// Each tax by name and rate, with the orders that carried it.
QJsonObject taxSummary(const QList<QJsonObject> &orders, const SlipRange &range)
{
    QJsonArray commands = header(QStringLiteral("TAX SUMMARY"), range);
    QStringList names; // in the order first collected
    QMap<QString, std::pair<int, double>> taxes;
    double total = 0;
    for (const QJsonObject &order : orders) {
        if (!isSale(order))
            continue;
        for (const QJsonValue &value : order.value("tax_breakdown").toArray()) {
            const QJsonObject tax = value.toObject();
            // The finished label is also the grouping key, for example "VAT (5% incl.)". The same
            // tax at another rate, or once included and once added on top, therefore gets a line
            // of its own.
            const QString name = QStringLiteral("%1 (%2%%3)")
                                     .arg(tax.value("name").toString(QStringLiteral("Tax")))
                                     .arg(number(tax.value("rate")))
                                     .arg(tax.value("included").toBool() ? QStringLiteral(" incl.") : QString());
            if (!names.contains(name))
                names.append(name);
            taxes[name].first += 1;
            taxes[name].second += number(tax.value("amount"));
            total += number(tax.value("amount"));
        }
    }
    QJsonArray rows;
    for (const QString &name : std::as_const(names)) {
        // The map hands back a copy; binding it to a const reference keeps that copy alive until
        // the end of the loop body.
        const auto &[count, amount] = taxes.value(name);
        commands.append(row(name, money(amount)));
        rows.append(QJsonObject{{"label", name}, {"amount", amount},
                                {"display", QStringLiteral("%1 / ").arg(count) + money(amount)}});
    }
    if (names.isEmpty())
        commands.append(text(QStringLiteral("No tax collected"), "center"));
    commands.append(QJsonObject{{"type", "divider"}});
    commands.append(row(QStringLiteral("Total tax"), money(total), "bold"));
    finish(commands);
    return QJsonObject{{"receipt_width", "80mm"}, {"commands", commands}, {"rows", rows},
                       {"totals", QJsonArray{QJsonObject{{"label", "Total tax"}, {"amount", total}}}}};
}

// One line of a breakdown: how many (items, orders or payments) and how much.
struct Share
{
    QString label;
    qint64 count = 0;
    double amount = 0;
};

// Shares by label, in the order first met.
struct Shares
{
    // Kept in insertion order and open to callers: the category report fills it in advance and
    // later removes unused entries directly.
    QList<Share> list;

    void add(const QString &label, qint64 count, double amount)
    {
        // A linear search instead of a map, because the order of first appearance is the order
        // printed; the lists are as short as the number of labels. A new entry is taken from the
        // iterator insert returns, as the old end is no longer valid after the list grows.
        auto found = std::find_if(list.begin(), list.end(), [&](const Share &s) { return s.label == label; });
        if (found == list.end())
            found = list.insert(list.end(), Share{label});
        found->count += count;
        // Rounded after each addition, so tiny binary fractions do not pile up over many orders
        // and the printed shares add up to the printed total.
        found->amount = roundMoney(found->amount + amount);
    }
    qint64 count() const
    {
        qint64 n = 0;
        for (const Share &share : list)
            n += share.count;
        return n;
    }
    double amount() const
    {
        double sum = 0;
        for (const Share &share : list)
            sum += share.amount;
        return roundMoney(sum);
    }
};

QString countAndMoney(const Share &share)
{
    // Three orders worth 1250 read "3 / 1,250.00". Paper and page share this one format.
    return QStringLiteral("%1 / ").arg(share.count) + money(share.amount);
}

void appendShares(QJsonArray &commands, const QList<Share> &shares, const QString &indent = {})
{
    for (const Share &share : shares)
        commands.append(row(indent + share.label, countAndMoney(share)));
}

// The reports page reads a breakdown back from these rows ("count / amount").
QJsonObject breakdownDocument(QJsonArray commands, const QList<Share> &shares, const QString &totalLabel, double total)
{
    // Closes the slip here, so callers pass commands that are still open and must not finish them
    // first. Page rows and paper lines come from the same shares and cannot drift apart.
    finish(commands);
    QJsonArray rows;
    for (const Share &share : shares)
        rows.append(QJsonObject{{"label", share.label}, {"amount", share.amount}, {"display", countAndMoney(share)}});
    return QJsonObject{{"receipt_width", "80mm"},
                       {"commands", commands},
                       {"rows", rows},
                       {"totals", QJsonArray{QJsonObject{{"label", totalLabel}, {"amount", total}}}}};
}

// Quantities and line amounts of the items sold, under each item's menu
// category, in the menu's order; an item no longer on the menu under "Other".
QJsonObject categoryWise(const QList<QJsonObject> &orders, const SlipRange &range, const QJsonArray &menu)
{
    QHash<qint64, QString> categoryOf;
    Shares shares;
    for (const QJsonValue &value : menu) {
        const QJsonObject category = value.toObject();
        const QString name = category.value("name").toString();
        // Orders hold only the menu item's id, so the category is looked up through this table. An
        // item listed in two categories counts under the later one, as the second insert replaces
        // the first.
        for (const QJsonValue &item : category.value("menu_items").toArray())
            categoryOf.insert(qint64(number(item.toObject().value("id"))), name);
        // Each category enters with zero sales before any order is read. This fixes the menu's
        // order, and "Other", added only when first needed, falls in after the menu's categories.
        shares.list.append(Share{name});
    }
    for (const QJsonObject &order : orders) {
        if (!isSale(order))
            continue;
        for (const QJsonValue &value : order.value("items").toArray()) {
            const QJsonObject line = value.toObject();
            shares.add(categoryOf.value(qint64(number(line.value("menu_item_id"))), QStringLiteral("Other")),
                       qint64(number(line.value("quantity"))), number(line.value("total")));
        }
    }
    // Takes out the categories entered in advance that sold nothing. It has to wait until all
    // orders are counted and come before printing, or the slip would list empty categories and the
    // "No items sold" line would not appear.
    shares.list.removeIf([](const Share &share) { return share.count == 0; });
    QJsonArray commands = header(QStringLiteral("CATEGORY-WISE SALES"), range);
    commands.append(text(QStringLiteral("By category"), "left", "bold"));
    commands.append(row(QStringLiteral("Category"), QStringLiteral("Qty / Amount")));
    appendShares(commands, shares.list);
    if (shares.list.isEmpty())
        commands.append(text(QStringLiteral("No items sold"), "center"));
    commands.append(QJsonObject{{"type", "divider"}});
    commands.append(row(QStringLiteral("Items sold"), QString::number(shares.count())));
    // Before discounts, charges and tax, as the items were priced.
    commands.append(row(QStringLiteral("Item sales"), money(shares.amount()), "bold"));
    return breakdownDocument(commands, shares.list, QStringLiteral("Item sales"), shares.amount());
}

// Paid bills and their totals by order type.
QJsonObject orderTypeWise(const QList<QJsonObject> &orders, const SlipRange &range)
{
    Shares shares;
    for (const QJsonObject &order : orders) {
        if (isSale(order))
            shares.add(formatOrderType(order.value("type").toString(QStringLiteral("dine_in"))), 1,
                       number(order.value("total")));
    }
    QJsonArray commands = header(QStringLiteral("ORDER TYPE"), range);
    commands.append(row(QStringLiteral("Type"), QStringLiteral("Orders / Amount")));
    appendShares(commands, shares.list);
    if (shares.list.isEmpty())
        commands.append(text(QStringLiteral("No paid orders"), "center"));
    commands.append(QJsonObject{{"type", "divider"}});
    commands.append(row(QStringLiteral("Paid orders"), QString::number(shares.count())));
    commands.append(row(QStringLiteral("TOTAL"), money(shares.amount()), "bold"));
    return breakdownDocument(commands, shares.list, QStringLiteral("Total"), shares.amount());
}

// Each register's payments by method with its bills and total, then every
// method over the branch and the grand total of the money taken (tips in).
// A payment is filed under the register that took it, so each till's lines
// reconcile with its drawer; older records without one, under the register
// that placed the order.
QJsonObject terminalConsolidated(const QList<QJsonObject> &orders, const SlipRange &range, const QJsonArray &terminals)
{
    // One register's section of the slip: its bills and its payments by method.
    struct Till
    {
        QString name;
        qint64 bills = 0;
        Shares methods;
    };
    QList<Till> tills;
    QHash<qint64, qsizetype> tillOf;
    for (const QJsonValue &value : terminals) {
        // The list's size before the append is the position the new till is about to take.
        tillOf.insert(qint64(number(value.toObject().value("id"))), tills.size());
        tills.append(Till{value.toObject().value("name").toString(), 0, {}});
    }
    // The extra entry goes last, after all real registers, and its position is the fallback for
    // any terminal id not found among them, so no payment drops out of the slip.
    const qsizetype elsewhere = tills.size();
    tills.append(Till{QStringLiteral("Online and other"), 0, {}});
    Shares methods;
    double tips = 0;
    qint64 bills = 0;
    for (const QJsonObject &order : orders) {
        if (!isSale(order))
            continue;
        ++bills;
        // Remembers which tills this order has already counted at. A bill paid in two parts at
        // till A and one part at till B adds one bill to each, yet only one to the branch, so the
        // tills' bills can add up to more than "Bills paid".
        QSet<qsizetype> billedAt;
        for (const QJsonObject &payment : demo_payments::of(order)) {
            // The order's own register is used only if the payment lacks the key altogether; a
            // payment that has it is filed by it, whatever the value.
            const QJsonValue terminal =
                payment.contains("pos_terminal_id") ? payment.value("pos_terminal_id") : order.value("pos_terminal_id");
            const qsizetype at = tillOf.value(qint64(number(terminal)), elsewhere);
            // The reference stays valid because no till is added while orders are being read.
            Till &till = tills[at];
            if (!billedAt.contains(at)) {
                billedAt.insert(at);
                ++till.bills;
            }
            const QString method = formatPaymentMethod(payment.value("method").toString(QStringLiteral("other")));
            // Counts payments, not bills, so a bill split over two cards shows as 2 beside the
            // method. The same amount goes into the branch-wide shares, which keeps the tills'
            // totals and the grand total in step.
            till.methods.add(method, 1, number(payment.value("amount")));
            methods.add(method, 1, number(payment.value("amount")));
            tips += number(payment.value("tip"));
        }
    }
    QJsonArray commands = header(QStringLiteral("TERMINAL BILL CONSOLIDATED"), range);
    for (const Till &till : std::as_const(tills)) {
        // Registers that took nothing in the range are left off the paper.
        if (till.bills == 0)
            continue;
        commands.append(text(till.name, "left", "bold"));
        appendShares(commands, till.methods.list, QStringLiteral("  "));
        commands.append(row(QStringLiteral("  Bills"), QString::number(till.bills)));
        commands.append(row(QStringLiteral("  Terminal total"), money(till.methods.amount()), "bold"));
        commands.append(QJsonObject{{"type", "divider"}});
    }
    commands.append(text(QStringLiteral("All terminals"), "left", "bold"));
    appendShares(commands, methods.list);
    if (methods.list.isEmpty())
        commands.append(text(QStringLiteral("No payments"), "center"));
    commands.append(QJsonObject{{"type", "divider"}});
    commands.append(row(QStringLiteral("Bills paid"), QString::number(bills)));
    // Shown for information and not added to the grand total, which already contains them. The
    // small limit keeps leftovers of floating-point addition from printing a row of 0.00.
    if (tips > 0.001)
        commands.append(row(QStringLiteral("Tips included"), money(tips)));
    commands.append(row(QStringLiteral("GRAND TOTAL"), money(methods.amount()), "bold"));
    return breakdownDocument(commands, methods.list, QStringLiteral("Grand total"), methods.amount());
}

// The general report, used for each type without a builder of its own. The type supplies the
// title, and "channel" and "summary" add their own details on top of the common figures.
QJsonObject summary(const QString &type, const QList<QJsonObject> &orders, const SlipRange &range)
{
    // Underscores become spaces, so a type of "day_end" is headed "DAY END".
    QString title = type.toUpper();
    title.replace(u'_', u' ');
    QJsonArray commands = header(title, range);
    int count = 0;
    double subtotal = 0, discount = 0, extras = 0, tax = 0, service = 0, total = 0, tips = 0;
    // By the label printed, so two keys of one label are one line.
    QMap<QString, double> byMethod;
    // Keyed by the raw type and turned into a label only when printed, with the lines sorted by
    // that raw type.
    QMap<QString, double> byType;
    // The mixes the reports page reads back: label -> orders and amount.
    QMap<QString, std::pair<int, double>> mix;
    int items = 0;
    int open = 0;
    double owed = 0;
    for (const QJsonObject &order : orders) {
        // An order neither void nor fully paid is an open ticket: it is counted here with what is
        // still due, then dropped by the sale test below, so it touches none of the sales figures.
        if (!isVoid(order) && !isSale(order)) {
            ++open;
            owed += number(order.value("amount_due"));
        }
        if (!isSale(order))
            continue;
        // Each payment under its own method, as the drawer and the card terminal saw it.
        const QList<QJsonObject> payments = demo_payments::of(order);
        for (const QJsonObject &payment : payments) {
            const QString method = formatPaymentMethod(payment.value("method").toString(QStringLiteral("other")));
            byMethod[method] += number(payment.value("amount"));
            tips += number(payment.value("tip"));
        }
        if (type == u"channel") {
            // Filled for the channel report only; the loops over it further down do nothing for
            // other types. Upper case makes "web" and "Web" one channel, and an order without a
            // source counts as POS.
            auto &entry = mix[order.value("source").toString(QStringLiteral("pos")).toUpper()];
            entry.first += 1;
            entry.second += number(order.value("total"));
        }
        for (const QJsonValue &line : order.value("items").toArray())
            items += int(number(line.toObject().value("quantity")));
        ++count;
        subtotal += number(order.value("subtotal"));
        discount += number(order.value("discount"));
        for (const QJsonValue &charge : order.value("extra_charges").toArray())
            extras += number(charge.toObject().value("amount"));
        tax += number(order.value("tax"));
        service += number(order.value("service_charge"));
        total += number(order.value("total"));
        byType[order.value("type").toString(QStringLiteral("dine_in"))] += number(order.value("total"));
    }
    // Subtotal less discounts, plus charges and tax, is the net: the paper adds up.
    const double average = count ? total / count : 0.0;
    commands.append(row(QStringLiteral("Paid orders"), QString::number(count)));
    commands.append(row(QStringLiteral("Items sold"), QString::number(items)));
    commands.append(row(QStringLiteral("Subtotal"), money(subtotal)));
    // Summed as a positive amount and negated for print, so 50 off appears as "-50.00"; the page
    // rows below keep it positive.
    if (discount > 0.001)
        commands.append(row(QStringLiteral("Discounts"), money(-discount)));
    if (extras > 0.001)
        commands.append(row(QStringLiteral("Extra charges"), money(extras)));
    commands.append(row(QStringLiteral("Service charge"), money(service)));
    commands.append(row(QStringLiteral("Tax"), money(tax)));
    commands.append(row(QStringLiteral("Net sales"), money(total), "bold"));
    commands.append(row(QStringLiteral("Avg order"), money(average)));
    commands.append(row(QStringLiteral("Tips"), money(tips)));
    if (open > 0)
        commands.append(row(QStringLiteral("Open tickets, not in sales (%1)").arg(open), money(owed) + QStringLiteral(" due")));
    commands.append(QJsonObject{{"type", "divider"}});
    // Tips are paid with the bill: the methods add up to net sales and tips.
    commands.append(text(QStringLiteral("By payment method"), "left", "bold"));
    for (auto it = byMethod.cbegin(); it != byMethod.cend(); ++it)
        commands.append(row(it.key(), money(it.value())));
    commands.append(text(QStringLiteral("By order type"), "left", "bold"));
    for (auto it = byType.cbegin(); it != byType.cend(); ++it)
        commands.append(row(formatOrderType(it.key()), money(it.value())));
    // The breakdown the slip is named for, on paper as on the reports page.
    if (type == u"channel") {
        commands.append(QJsonObject{{"type", "divider"}});
        commands.append(text(QStringLiteral("By sales channel"), "left", "bold"));
        for (auto it = mix.cbegin(); it != mix.cend(); ++it)
            commands.append(row(it.key(), QStringLiteral("%1 / ").arg(it->first) + money(it->second)));
    }
    finish(commands);
    QJsonArray rows;
    // Only the plain summary lists its key figures as rows. The channel report gets its rows from
    // the mix below, and other types that end up here return just the commands and the total.
    if (type == u"summary") {
        rows = QJsonArray{QJsonObject{{"label", "Paid orders"}, {"amount", count}},
                          QJsonObject{{"label", "Items sold"}, {"amount", items}},
                          QJsonObject{{"label", "Avg order"}, {"amount", average}},
                          QJsonObject{{"label", "Discounts"}, {"amount", discount}},
                          QJsonObject{{"label", "Tax"}, {"amount", tax}},
                          QJsonObject{{"label", "Service charge"}, {"amount", service}},
                          QJsonObject{{"label", "Tips"}, {"amount", tips}}};
    }
    for (auto it = mix.cbegin(); it != mix.cend(); ++it)
        rows.append(QJsonObject{{"label", it.key()}, {"amount", it->second},
                                {"display", QStringLiteral("%1 / ").arg(it->first) + money(it->second)}});
    return QJsonObject{{"receipt_width", "80mm"},
                       {"commands", commands},
                       {"rows", rows},
                       {"totals", QJsonArray{QJsonObject{{"label", "Total"}, {"amount", total}}}}};
}

} // namespace

// Resolves the date range, filters the orders, then picks the builder by type. A missing type
// gives 422 and "staff" gives 404, while an unknown type is no error: it gets the general summary
// under its own name.
FakeReply thermalReport(const RecordedRequest &request, const QList<QJsonObject> &branchOrders,
                        const ReportVenue &venue)
{
    const QString type = request.queryValue(QStringLiteral("type"));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // No start date means today, and no end date means the start date, so a request with neither
    // covers today and one with only a start covers that single day.
    const QString from = request.queryValue(QStringLiteral("date_from")).isEmpty() ? today : request.queryValue(QStringLiteral("date_from"));
    const QString to = request.queryValue(QStringLiteral("date_to")).isEmpty() ? from : request.queryValue(QStringLiteral("date_to"));
    QList<QJsonObject> orders;
    for (const QJsonObject &order : branchOrders) {
        // The day is the local one: an order created at 23:30 UTC belongs to the next day on a
        // machine two hours ahead. An order whose time cannot be read is treated as created today.
        const QDateTime created = QDateTime::fromString(order.value("created_at").toString(), Qt::ISODate);
        const QString day = created.isValid() ? created.toLocalTime().date().toString(Qt::ISODate) : today;
        // Compares text, which works because ISO dates run from year to day and so sort as dates
        // do: "2024-02-09" comes before "2024-02-10". Both ends are included, and a range whose
        // start is after its end matches nothing.
        if (day >= from && day <= to)
            orders.append(order);
    }
    const SlipRange range{from, to, venue.restaurant, venue.branch};
    if (type.isEmpty())
        return FakeReply::json(422, QJsonObject{{"message", "The type field is required."}});
    if (type == u"staff") // the server knows it by another name
        return FakeReply::json(404, QJsonObject{{"message", "Unknown report type."}});
    QJsonObject document;
    // Four spellings lead to the same item report; each further type has exactly one.
    if (type == u"item" || type == u"item_wise" || type == u"item-wise" || type == u"items")
        document = itemWise(orders, range);
    else if (type == u"tax")
        document = taxSummary(orders, range);
    else if (type == u"staff_wise")
        document = staffRows(orders);
    else if (type == u"voids")
        document = voidRows(orders);
    else if (type == u"category")
        document = categoryWise(orders, range, venue.menu);
    else if (type == u"order_type")
        document = orderTypeWise(orders, range);
    else if (type == u"consolidated")
        document = terminalConsolidated(orders, range, venue.terminals);
    else
        document = summary(type, orders, range);
    return FakeReply::json(200, QJsonObject{{"data", document}});
}

namespace {
// Given out by the cookie reply and compared by the insights request, so both have to use this one
// value.
const QByteArray demoXsrf = "demo-xsrf-token";
}

FakeReply csrfCookie()
{
    // An empty 204 reply whose only content is the cookie. The client is expected to send the
    // cookie's value back in the X-XSRF-TOKEN header.
    return FakeReply::raw(204).withHeader("Set-Cookie", "XSRF-TOKEN=" + demoXsrf + "; Path=/");
}

FakeReply salesInsights(const RecordedRequest &request, const QList<QJsonObject> &branchOrders)
{
    // Checked before the body is read, so a client that has not fetched the cookie first gets 419
    // and no figures.
    if (request.header("X-XSRF-TOKEN") != demoXsrf)
        return FakeReply::json(419, QJsonObject{{"message", "CSRF token mismatch."}});
    // Selects only the wording of the period; anything other than "week" or "year", a missing
    // value included, reads as the past month.
    const QString timeframe = request.jsonBody().value("timeframe").toString();
    const QString label = timeframe == u"week" ? QStringLiteral("Past week")
                          : timeframe == u"year" ? QStringLiteral("Past year") : QStringLiteral("Past month");
    int orders = 0;
    double revenue = 0;
    // Counted by name alone, so unlike in the item report all variants of a dish add up together.
    QMap<QString, int> sold;
    for (const QJsonObject &order : branchOrders) {
        if (!isSale(order))
            continue;
        ++orders;
        revenue += number(order.value("total"));
        for (const QJsonValue &line : order.value("items").toArray())
            sold[line.toObject().value("name").toString()] += int(number(line.toObject().value("quantity")));
    }
    QString top;
    int most = 0;
    for (auto it = sold.cbegin(); it != sold.cend(); ++it) {
        // Strictly greater, while the map runs in alphabetical order: if Naan and Rice both sold
        // 5, Naan is named. With nothing sold the name stays empty.
        if (it.value() > most) {
            most = it.value();
            top = it.key();
        }
    }
    QJsonArray menuBullets;
    // Without a best seller the menu section keeps an empty list instead of a sentence with no
    // dish in it.
    if (!top.isEmpty())
        menuBullets.append(QStringLiteral("%1 sold most (%2)").arg(top).arg(most));
    // The sales figures and the menu bullet come from the orders; the guest notes and the ideas
    // are fixed text, the same for each request.
    const QJsonObject report{
        {"headline", orders ? QStringLiteral("%1 orders so far; the register carries the sales.").arg(orders)
                            : QStringLiteral("No sales yet in this period.")},
        {"stats", QJsonObject{{"timeframe_label", label}, {"orders", orders}, {"revenue", money(revenue)}}},
        {"sections", QJsonArray{
            QJsonObject{{"title", "Sales"}, {"summary", QStringLiteral("Revenue of %1 over %2 orders.").arg(money(revenue)).arg(orders)}},
            QJsonObject{{"title", "Menu"}, {"bullets", menuBullets}},
            QJsonObject{{"title", "What guests say"}, {"summary", "No customer notes in this period."}},
            QJsonObject{{"title", "Ideas"}, {"bullets", QJsonArray{"Offer a lunch combo on quiet weekdays"}}}}}};
    return FakeReply::json(200, QJsonObject{{"report", report}});
}

} // namespace demo
