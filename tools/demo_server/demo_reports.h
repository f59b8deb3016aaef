#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include "support/fake_pos_server.h"

namespace demo {

// The register's printable day-end report ("type", "date_from", "date_to")
// made from the branch's orders of those local days, in the server's print
// shapes: print commands for most types, an item-wise list whose long names
// are cut to their column (the rows keep them whole), staff sales known only
// as "staff_wise" and voids as plain rows. The slips' headers name the
// restaurant and the branch.
struct ReportVenue
{
    QString restaurant;
    QString branch;
    QJsonArray menu;      // the branch's categories with their "menu_items": a line's category
    QJsonArray terminals; // the branch's registers: where a bill was paid
};
FakeReply thermalReport(const RecordedRequest &request, const QList<QJsonObject> &branchOrders,
                        const ReportVenue &venue);

// The web routes of the AI insights: the cookie step, then the report for
// the timeframe, refused without the cookie's token.
FakeReply csrfCookie();
FakeReply salesInsights(const RecordedRequest &request, const QList<QJsonObject> &branchOrders);

} // namespace demo
