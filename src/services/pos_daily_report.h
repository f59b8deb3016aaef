#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "models/session.h"

// The reports page's figures, read back out of the server's printable report
// documents and out of scans of the back-office order list. Every load owns
// its own network client and releases it when it ends; nothing passes
// through PosApi, so its rate-limit deadline is neither awaited nor set.

// One labelled share of a mix, or one staff member's sales.
struct PosReportSlice
{
    QString label;
    double amount = 0;
    std::optional<qint64> count;
    double tips = 0;
    double items = 0;

    bool operator==(const PosReportSlice &) const = default;
};

struct PosViewReportData
{
    QMap<QString, double> summary;
    QList<PosReportSlice> channels;
    QList<PosReportSlice> consolidated;
    QList<PosReportSlice> orderTypes;
    QList<PosReportSlice> items;
    QList<PosReportSlice> categories;
    QList<PosReportSlice> taxes;
    QList<PosReportSlice> staff;
    QList<QJsonObject> voids;
    // Set only when nothing at all was loaded.
    std::optional<QString> error;
};

// One day's revenue; the day is its position (seven entries, oldest first).
struct PosDayRevenue
{
    double revenue = 0;
};

struct PosStatusCount
{
    QString label;
    qint64 count = 0;
    QRgb color = 0;
};

struct PosReportChartData
{
    QList<PosDayRevenue> days;
    QList<PosStatusCount> statuses;
};

// Where and as whom the loads ask; the time limit is per request.
struct PosReportSource
{
    QString serverUrl;
    PosSession session;
    std::chrono::milliseconds timeout{20000};
};

using PosReportProgress = std::function<void(const PosViewReportData &)>;

QCoro::Task<PosViewReportData> loadPosViewReport(PosReportSource source, QString from, QString to, QString period,
                                                 QStringList kinds, bool staff, bool voids,
                                                 PosReportProgress progress = {});
QCoro::Task<PosReportChartData> loadReportStatuses(PosReportSource source);
// today: the local calendar day the seven days end on.
QCoro::Task<PosReportChartData> loadReportRevenue(PosReportSource source, QDate today = QDate::currentDate());

double parseReportAmount(const QJsonValue &value);
double revenueFromThermalDocument(const QJsonObject &document);
qint64 ordersTotalFromResponse(const QJsonValue &reply);
qint64 reportCount(const QJsonValue &value);
// The seven calendar days ending today, oldest first.
QList<QDate> last7ReportDays(QDate today);

// Parts of the reading, for the reports page and for tests.
namespace posreport {
QList<QJsonObject> documentRows(const QJsonObject &document, const QString &key = QStringLiteral("rows"));
std::optional<QString> summaryKey(const QString &label);
QMap<QString, double> summaryFromDocument(const std::optional<QJsonObject> &document);
QList<PosReportSlice> mixFromDocument(const std::optional<QJsonObject> &document);
bool createdInRange(const QJsonObject &order, const QDate &first, const QDate &last);
QList<QJsonObject> orderRows(const QJsonValue &reply);
QString staffName(const QJsonObject &detail);
QList<PosReportSlice> staffSlices(const QList<QJsonObject> &namedRows);
// Network clients of report loads that are alive now.
int liveClients();
} // namespace posreport
