/*
 * Holds the state behind the sales insights card and turns the server's JSON report into lists
 * that QML can draw. generateAsync asks PosApi for a report with the controller's session and the
 * chosen timeframe, then stores either the report or an error text and emits changed. headline,
 * stats and sections keep no copy of their own: they read the stored JSON at the time of the call
 * and leave out parts with an unexpected shape. A new controller or timeframe leaves the shown
 * report in place until another one is stored.
 */
#include "screens/reports/pos_sales_insights_card_state.h"
#include "screens/reports/report_tasks.h"

#include <QJsonArray>
#include <QVariantMap>


#include "providers/pos_controller.h"
#include "services/pos_api.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"

namespace {
// The position in this list is the index QML sees, so the order has to match timeframeLabels:
// index 1 is "month" here and "Past month" there.
const QStringList timeframes = {QStringLiteral("week"), QStringLiteral("month"), QStringLiteral("year")};

// A figure in its shortest form ("8123.3", not the double's 17 digits).
QString textForm(const QJsonValue &value)
{
    return json::textFormOr(value);
}
} // namespace

PosSalesInsightsCardState::PosSalesInsightsCardState(QObject *parent)
    : QObject(parent), m_api(new PosApi(nullptr, this))
{
}

PosSalesInsightsCardState::~PosSalesInsightsCardState()
{
    m_disposed = true;
}

PosController *PosSalesInsightsCardState::controller() const
{
    return m_controller;
}

void PosSalesInsightsCardState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit changed();
}

void PosSalesInsightsCardState::setTimeframe(const QString &timeframe)
{
    if (!timeframes.contains(timeframe) || m_timeframe == timeframe)
        return;
    m_timeframe = timeframe;
    emit changed();
}

int PosSalesInsightsCardState::timeframeIndex() const
{
    return static_cast<int>(timeframes.indexOf(m_timeframe));
}

// An index outside 0 to 2, such as -1 for no selection, is ignored and the timeframe stays.
void PosSalesInsightsCardState::setTimeframeIndex(int index)
{
    if (index >= 0 && index < timeframes.size())
        setTimeframe(timeframes.at(index));
}

QStringList PosSalesInsightsCardState::timeframeLabels() const
{
    return {QStringLiteral("Past week"), QStringLiteral("Past month"), QStringLiteral("Past year")};
}

QString PosSalesInsightsCardState::headline() const
{
    if (!m_result)
        return {};
    return json::textFormOr(m_result->value(QStringLiteral("headline"))).trimmed();
}

QVariantList PosSalesInsightsCardState::stats() const
{
    QVariantList out;
    if (!m_result || !m_result->value(QStringLiteral("stats")).isObject())
        return out;
    const QJsonObject stats = m_result->value(QStringLiteral("stats")).toObject();
    const QString period = json::textFormOr(stats.value(QStringLiteral("timeframe_label"))).trimmed();
    if (!period.isEmpty())
        out << QVariantMap{{QStringLiteral("label"), QStringLiteral("Period")}, {QStringLiteral("value"), period}};
    // An absent figure drops its row instead of showing as zero, so the list holds between zero
    // and three rows.
    for (const auto &[key, label] : {std::pair{"orders", "Orders"}, std::pair{"revenue", "Revenue"}}) {
        const QJsonValue v = stats.value(QString::fromLatin1(key));
        if (json::isAbsent(v))
            continue;
        // As the server wrote it: the server words the figures, not the card.
        out << QVariantMap{{QStringLiteral("label"), QString::fromLatin1(label)}, {QStringLiteral("value"), textForm(v)}};
    }
    return out;
}

QVariantList PosSalesInsightsCardState::sections() const
{
    QVariantList out;
    if (!m_result || !m_result->value(QStringLiteral("sections")).isArray())
        return out;
    const QJsonArray list = m_result->value(QStringLiteral("sections")).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            continue;
        const QJsonObject s = list.at(i).toObject();
        QStringList bullets;
        for (const QJsonValue &b : s.value(QStringLiteral("bullets")).toArray()) {
            const QString text = textForm(b).trimmed();
            if (!text.isEmpty())
                bullets << text;
        }
        // The style follows the position in the server's list, not in the output. Given an object,
        // a string and an object, the string is skipped and the two sections get styles 0 and 2; a
        // fifth entry starts again at 0.
        out << QVariantMap{{QStringLiteral("style"), int(i % 4)},
                           {QStringLiteral("title"), textForm(s.value(QStringLiteral("title")))},
                           {QStringLiteral("summary"), textForm(s.value(QStringLiteral("summary"))).trimmed()},
                           {QStringLiteral("bullets"), bullets}};
    }
    return out;
}

void PosSalesInsightsCardState::showResult(const QVariantMap &report)
{
    m_result = QJsonObject::fromVariantMap(report);
    emit changed();
}

QCoro::Task<void> PosSalesInsightsCardState::generateAsync()
{
    if (m_generating)
        co_return;
    m_generating = true;
    m_error.reset();
    emit changed();
    // The card may be destroyed while the request is awaited, so the outcome waits in locals and
    // this pointer is checked before a member is touched again.
    QPointer<PosSalesInsightsCardState> self(this);
    std::optional<QJsonObject> report;
    std::optional<QString> failure;
    try {
        if (!m_controller || !m_controller->session())
            throw PosApiException(QStringLiteral("Not signed in"));
        const PosSession session = *m_controller->session();
        report = co_await m_api->generateSalesInsights(session, m_timeframe);
    } catch (const PosApiException &e) {
        // A request that got no reply is a network failure, not the server's word.
        failure = e.isNoReply() ? QStringLiteral("Insights could not be generated. Try again.") : e.message();
    } catch (...) {
        failure = QStringLiteral("Insights could not be generated. Try again.");
    }
    // A disposed card leaves here with m_generating still true, so later calls return at the top.
    if (!self || self->m_disposed)
        co_return;
    // On failure the earlier report stays, so an error text and an older result can both be set.
    if (report)
        m_result = report;
    else
        m_error = failure;
    m_generating = false;
    emit changed();
}

void PosSalesInsightsCardState::generate()
{
    runReportTask(generateAsync());
}
