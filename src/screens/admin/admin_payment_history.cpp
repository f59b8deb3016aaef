/*
 * Turns an order's JSON into the values a payment section displays. Payments and folded attempts
 * become entries, which are sorted by time and then formatted by one of two row builders with the
 * same set of keys. The totals are worked out separately from the same order and also decide the
 * closing line. There is no shared state: each call reads only its arguments and the translation
 * store, so the order of calls does not matter.
 */
#include "screens/admin/admin_payment_history.h"

#include <QJsonArray>
#include <QVariantList>

#include <algorithm>
#include <cmath>

#include "l10n/pos_translation_store.h"
#include "screens/admin/admin_kit.h"
#include "screens/admin/admin_order_rules.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "widgets/status_change_timeline.h"

namespace {

// The key is read as Latin-1 but the English text as UTF-8, because some texts hold characters
// such as the middle dot.
QString t(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

QString textOf(const QJsonObject &map, const char *key)
{
    return json::textFormOr(map.value(QLatin1String(key)));
}

// Only a real JSON number counts. A missing key, a null or a string such as "12.50" gives nullopt,
// which lets callers tell an absent amount from zero.
std::optional<double> numberOf(const QJsonObject &map, const char *key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<QDateTime> timeOf(const QJsonObject &map)
{
    const QDateTime at = QDateTime::fromString(textOf(map, "created_at"), Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

// An entry without a readable time counts as 0, the 1970 epoch, so it loses to one with a
// present-day time.
qint64 msOf(const QJsonObject &map)
{
    const std::optional<QDateTime> at = timeOf(map);
    return at ? at->toMSecsSinceEpoch() : 0;
}

// The flag picks the row builder: true for a payment or refund, false for an attempt. The time is
// parsed once here and then used for both sorting and display.
struct Entry
{
    bool payment = true;
    QJsonObject data;
    std::optional<QDateTime> at;
};

QVariantMap paymentRow(const Entry &entry, const QString &currency)
{
    const QJsonObject &m = entry.data;
    const QString method = textOf(m, "method").toLower();
    const bool refund = method == u"refund";
    // A missing amount becomes 0 and is still shown as money. Only a refund above zero gets the
    // minus sign, so 5 shows with U+2212 before the currency text, while 0 shows without it.
    const double amount = numberOf(m, "amount").value_or(0);
    QString tendered;
    const std::optional<double> given = numberOf(m, "cash_tendered");
    const std::optional<double> change = numberOf(m, "change_given");
    // Both figures must be present; with just one of them the line stays empty instead of showing
    // half a sentence.
    if (method == u"cash" && given && change)
        tendered = t("adminTenderedChange", "Tendered {tendered} · Change {change}",
                     {{QStringLiteral("tendered"), formatMoney(currency, *given)},
                      {QStringLiteral("change"), formatMoney(currency, *change)}});
    const QString methodLabel = formatPaymentMethod(textOf(m, "method").trimmed());
    return {
        {QStringLiteral("look"), refund ? QStringLiteral("refund") : QStringLiteral("received")},
        {QStringLiteral("method"), methodLabel.isEmpty() ? QStringLiteral("Payment") : methodLabel},
        {QStringLiteral("status"),
         refund ? t("adminPaymentRefund", "Refund") : t("adminPaymentReceived", "Received")},
        {QStringLiteral("time"), entry.at ? formatReceiptDatetime(*entry.at) : QString()},
        {QStringLiteral("line"), textOf(m, "note").trimmed()},
        {QStringLiteral("extra"), tendered},
        {QStringLiteral("amount"),
         (refund && amount > 0 ? QStringLiteral("\u2212") : QString()) + formatMoney(currency, std::abs(amount))},
    };
}

QVariantMap attemptRow(const Entry &entry, const QString &currency)
{
    const QJsonObject &m = entry.data;
    const QString status = textOf(m, "status").toLower();
    // The defaults cover a missing status and any status other than failed or held.
    QString look = QStringLiteral("attempted");
    QString label = t("adminPaymentAttempted", "Attempted");
    if (status == u"failed") {
        look = QStringLiteral("failed");
        label = t("adminPaymentFailed", "Failed");
    } else if (status == u"held") {
        look = QStringLiteral("held");
        label = t("adminPaymentHeld", "Held");
    }
    QString source = textOf(m, "source").trimmed();
    // Makes a code readable, so "card_reader" is shown as "card reader".
    source.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Unlike a payment, an attempt without a numeric amount shows no amount at all rather than
    // zero.
    const std::optional<double> amount = numberOf(m, "amount");
    return {
        {QStringLiteral("look"), look},
        {QStringLiteral("method"), formatPaymentMethod(textOf(m, "method").trimmed())},
        {QStringLiteral("status"), label},
        {QStringLiteral("time"), entry.at ? formatReceiptDatetime(*entry.at) : QString()},
        {QStringLiteral("line"), textOf(m, "failure_reason").trimmed()},
        {QStringLiteral("extra"),
         source.isEmpty() ? QString() : t("adminPaymentViaSource", "Via {source}", {{QStringLiteral("source"), source}})},
        {QStringLiteral("amount"), amount ? formatMoney(currency, *amount) : QString()},
    };
}

} // namespace

QList<QJsonObject> admin_payment_history::latestPaymentAttempts(const QList<QJsonObject> &attempts)
{
    // QHash keeps no insertion order, so the list remembers when each key was first seen.
    QStringList order;
    QHash<QString, QJsonObject> kept;
    for (const QJsonObject &attempt : attempts) {
        // Two attempts fold when these four texts match, so "Failed" with " Declined " joins
        // "failed" with "declined". The amount is part of the key, which keeps tries for different
        // sums on separate rows.
        const QString key = QStringList{textOf(attempt, "status").toLower(), textOf(attempt, "method").toLower(),
                                        textOf(attempt, "failure_reason").trimmed().toLower(),
                                        textOf(attempt, "amount")}
                                .join(QLatin1Char('|'));
        // A later attempt replaces the kept one without moving its place in the list. The
        // comparison is strict: with times 10:00, 10:05 and 10:05, the second attempt is the one
        // kept.
        const auto found = kept.find(key);
        if (found == kept.end()) {
            order.append(key);
            kept.insert(key, attempt);
        } else if (msOf(attempt) > msOf(*found)) {
            *found = attempt;
        }
    }
    QList<QJsonObject> out;
    for (const QString &key : std::as_const(order))
        out.append(kept.value(key));
    return out;
}

admin_payment_history::Summary admin_payment_history::summaryOf(const QJsonObject &order)
{
    const QList<QJsonObject> payments = json::objectElements(order.value(QStringLiteral("payments")));
    Summary s;
    // A numeric total_paid wins, even when it is 0. Otherwise the payments are added up and
    // refunds are skipped, not subtracted.
    if (const std::optional<double> paid = numberOf(order, "total_paid")) {
        s.totalPaid = *paid;
    } else {
        for (const QJsonObject &payment : payments) {
            if (textOf(payment, "method").toLower() != u"refund")
                s.totalPaid += numberOf(payment, "amount").value_or(0);
        }
    }
    // A remaining value in the order is used as it stands. The computed one is clamped: total 30
    // with 20 paid leaves 10, and with 35 paid leaves 0 rather than -5.
    if (const std::optional<double> remaining = numberOf(order, "remaining"))
        s.remaining = *remaining;
    else
        s.remaining = std::max(0.0, numberOf(order, "total").value_or(0) - s.totalPaid);
    const QString status = textOf(order, "payment_status").toLower();
    // The 0.001 margin absorbs rounding in doubles: 0.7 plus 0.1 falls just short of 0.8, and that
    // tiny remainder must not count as money owed.
    s.showTiles = status == u"partial" || (s.totalPaid > 0 && s.remaining > 0.001);
    const bool noEntries = payments.isEmpty()
                           && json::objectElements(order.value(QStringLiteral("payment_attempts"))).isEmpty();
    // Needs an order marked paid that names its method but has no payments, attempts or status
    // changes; a single record of any kind turns it off.
    s.paidWithoutRecords = noEntries
                           && json::objectElements(order.value(QStringLiteral("payment_status_logs"))).isEmpty()
                           && status == u"paid" && !textOf(order, "payment_method").trimmed().isEmpty();
    return s;
}

QVariantMap admin_payment_history::sectionOf(const QJsonObject &order, const QString &currency)
{
    QList<Entry> entries;
    for (const QJsonObject &payment : json::objectElements(order.value(QStringLiteral("payments"))))
        entries.append({true, payment, timeOf(payment)});
    // Only attempts are folded; every payment keeps its own row.
    const QList<QJsonObject> attempts =
        latestPaymentAttempts(json::objectElements(order.value(QStringLiteral("payment_attempts"))));
    for (const QJsonObject &attempt : attempts)
        entries.append({false, attempt, timeOf(attempt)});
    // Undated entries sort as 0 and so come before present-day ones. Payments were appended first
    // and the sort is stable, so a payment stays ahead of an attempt with the same time.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return (a.at ? a.at->toMSecsSinceEpoch() : 0) < (b.at ? b.at->toMSecsSinceEpoch() : 0);
    });
    QVariantList rows;
    for (const Entry &entry : std::as_const(entries))
        rows.append(entry.payment ? paymentRow(entry, currency) : attemptRow(entry, currency));

    const QList<QJsonObject> changes = json::objectElements(order.value(QStringLiteral("payment_status_logs")));
    const Summary s = summaryOf(order);
    // Stays empty when there are rows, and also when the only activity is status changes, since
    // those are shown on their own.
    QString closing;
    if (entries.isEmpty()) {
        if (s.paidWithoutRecords)
            closing = t("adminPaidVia", "Paid via {method} (no payment records).",
                        {{QStringLiteral("method"), formatPaymentMethod(textOf(order, "payment_method").trimmed())}});
        else if (changes.isEmpty())
            closing = t("adminNoPaymentActivity", "No payment activity recorded yet.");
    }
    // The key is built from the status itself, so a status nobody listed still gets a readable
    // fallback: "partly_paid" is passed along as "partly paid".
    const auto label = [](const QString &status) {
        QString fallback = status;
        fallback.replace(QLatin1Char('_'), QLatin1Char(' '));
        return PosTranslationStore::text(QStringLiteral("adminPayment_") + status, fallback);
    };
    // The remainingPaid flag negates the same test that picks the remaining text, so the two must
    // change together or the "Paid" text and the flag would disagree.
    return {
        {QStringLiteral("showTiles"), s.showTiles},
        {QStringLiteral("totalPaid"), formatMoney(currency, s.totalPaid)},
        {QStringLiteral("remainingPaid"), !(s.remaining > 0.001)},
        {QStringLiteral("remaining"),
         s.remaining > 0.001 ? formatMoney(currency, s.remaining) : t("adminPayment_paid", "Paid")},
        {QStringLiteral("statusChanges"), status_change_timeline::rows(changes, label)},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("closing"), closing},
    };
}
