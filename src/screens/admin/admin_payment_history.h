#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

// The payment log of the back office's order detail: what was paid, what
// remains, the payment status changes and one row per payment, refund and
// (folded) payment attempt, oldest first.
namespace admin_payment_history {

// One attempt per status, method, failure reason (trimmed, case-blind) and
// amount, in first-seen order, each the latest of its kind.
QList<QJsonObject> latestPaymentAttempts(const QList<QJsonObject> &attempts);

struct Summary
{
    double totalPaid = 0;
    double remaining = 0;
    bool showTiles = false;
    bool paidWithoutRecords = false;
};
Summary summaryOf(const QJsonObject &order);

// What the section shows: showTiles, totalPaid, remaining, remainingPaid,
// statusChanges (timeline rows), rows, closing.
QVariantMap sectionOf(const QJsonObject &order, const QString &currency);

} // namespace admin_payment_history
