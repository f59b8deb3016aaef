#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

// The history of an order's status or payment-status changes: what each row
// of StatusChangeTimeline.qml shows.

// admin, pos, kitchen, kiosk, storefront, marketplace and system by their
// labels (case-blind); any other channel as sent with "_" as blanks.
QString statusChangeChannelLabel(const QString &channel);

namespace status_change_timeline {

using LabelRule = std::function<QString(const QString &status)>;

// "—" when missing; a date-time in local time as "MMM d · h:mm AM"; any
// other text as sent.
QString formatDate(const QJsonValue &value);

// One map per entry, in the order given: from, to, note, actor, channel,
// date, last.
QVariantList rows(const QList<QJsonObject> &entries, const LabelRule &label);

} // namespace status_change_timeline
