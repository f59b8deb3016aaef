/*
 * Loads the day-range reports of a restaurant branch and lays them out as a list of typed sections
 * for QML. A change of kind or range goes through runLoad to load, which shows the cached view if
 * there is one, fetches the report in steps and stores what arrives. Each emit of changed also
 * rebuilds the section rows from sections, so the model follows the state. A generation counter
 * lets a newer load or a preview outdate an older load still running. The cache is shared by all
 * pages in the process, and its key needs m_scope to be set first.
 */
#include "screens/reports/pos_view_reports_page_state.h"

#include "screens/cart/pos_row_model.h"
#include "screens/reports/report_tasks.h"

#include <QColor>
#include <QHash>
#include <QLocale>
#include <QVariantMap>

#include <cmath>

#include "providers/pos_controller.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"

namespace {

// What showCached needs to restore a view without a request. The two series are filled for the
// overview and travel with the report, so a hit brings back the whole page at once.
struct CachedView
{
    PosViewReportData report;
    QList<PosDayRevenue> days;
    QList<PosStatusCount> statuses;
};

// Every view loaded in this run, by cache key; never evicted.
QHash<QString, CachedView> &cacheStore()
{
    // Built on first use and shared by every page object, so a page opened later can show what an
    // earlier one loaded.
    static QHash<QString, CachedView> store;
    return store;
}

// Indexed by m_kind, so both arrays must keep the order of the Kind values that sections casts to,
// and their length must match the clamp to 0..7. These names become part of the cache key; the
// labels below are what the user reads.
const char *const kindNames[] = {"overview", "sales", "staff", "discounts", "category", "item", "tax", "voids"};
const char *const kindChipLabels[] = {"Overview", "Sales", "Staff", "Discounts", "Category", "Item", "Tax",
                                      "Voids & cancellations"};

QString dayText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QVariantMap kpi(const QString &key, double amount, const PosViewReportsPageState &page)
{
    static const QHash<QString, std::pair<const char *, bool>> labels = {
        {QStringLiteral("total_revenue"), {"Revenue", true}},
        {QStringLiteral("total_orders"), {"Orders", false}},
        {QStringLiteral("items_sold"), {"Items sold", false}},
        {QStringLiteral("average_order"), {"Avg order", true}},
        {QStringLiteral("total_tax"), {"Tax", true}},
        {QStringLiteral("total_discounts"), {"Discounts", true}},
        {QStringLiteral("total_tips"), {"Tips", true}},
        {QStringLiteral("total_service_charge"), {"Service charge", true}},
        {QStringLiteral("total_extra_charges"), {"Extra charges", true}},
        {QStringLiteral("staff_count"), {"Staff", false}},
        {QStringLiteral("cancelled"), {"Cancelled", false}},
        {QStringLiteral("abandoned"), {"Abandoned", false}},
        {QStringLiteral("lost"), {"Lost revenue", true}},
    };
    const auto it = labels.constFind(key);
    const QString label = it == labels.cend() ? key : QString::fromLatin1(it->first);
    const bool money = it == labels.cend() || it->second;
    const QString value = money ? page.money(amount) : QString::number(std::llround(amount));
    return {{QStringLiteral("key"), key}, {QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// Tiles follow the order of keys, not of the map, and a figure missing from the map shows as zero
// instead of dropping its tile.
QVariantMap kpis(const QMap<QString, double> &values, const QStringList &keys, const PosViewReportsPageState &page)
{
    QVariantList tiles;
    for (const QString &key : keys)
        tiles << kpi(key, values.value(key, 0.0), page);
    return {{QStringLiteral("type"), QStringLiteral("kpis")}, {QStringLiteral("tiles"), tiles}};
}

// The donut and bars of a slice list.
QVariantMap sliceBody(const QList<PosReportSlice> &slices, const PosViewReportsPageState &page)
{
    QList<PosReportSlice> kept;
    for (const PosReportSlice &s : slices) {
        // A slice with no amount stays if it has a count: 0.00 with 2 orders is kept, 0.00 with no
        // count is dropped. A negative amount also needs a count to stay.
        if (s.amount > 0 || s.count.value_or(0) >= 1)
            kept.append(s);
    }
    QVariantMap body;
    body.insert(QStringLiteral("empty"), kept.isEmpty());
    // Bars are scaled to the largest kept amount: with 200 and 50 the fractions are 1.0 and 0.25.
    // Starting at 0 means a list without positive amounts leaves largest at 0, and the check below
    // then avoids a division by zero.
    double largest = 0;
    for (const PosReportSlice &s : std::as_const(kept))
        largest = std::max(largest, s.amount);
    QVariantList donut;
    // The slices are taken in the order given, with no sorting here: the first 6 go to the donut
    // and the first 12 to the bars. A negative amount becomes 0 in the donut, as a ring cannot
    // draw it.
    for (qsizetype i = 0; i < std::min<qsizetype>(6, kept.size()); ++i)
        donut << QVariantMap{{QStringLiteral("label"), kept[i].label},
                             {QStringLiteral("value"), std::max(0.0, kept[i].amount)}};
    QVariantList bars;
    for (qsizetype i = 0; i < std::min<qsizetype>(12, kept.size()); ++i) {
        const double fraction = largest > 0 ? std::clamp(kept[i].amount / largest, 0.0, 1.0) : 0.0;
        bars << QVariantMap{{QStringLiteral("label"), kept[i].label},
                            {QStringLiteral("amount"), page.money(kept[i].amount)},
                            {QStringLiteral("fraction"), fraction}};
    }
    body.insert(QStringLiteral("donut"), donut);
    body.insert(QStringLiteral("bars"), bars);
    return body;
}

QVariantMap sliceCard(const QString &title, const QList<PosReportSlice> &slices, const PosViewReportsPageState &page)
{
    QVariantMap card = sliceBody(slices, page);
    card.insert(QStringLiteral("type"), QStringLiteral("slices"));
    card.insert(QStringLiteral("title"), title);
    return card;
}

QVariantMap mixCard(const PosViewReportData &report, int tab, const PosViewReportsPageState &page)
{
    // Tab 1 is order types, tab 2 is consolidated, and any other value falls back to channels. The
    // tab goes into the card as well, so QML can mark the chosen one.
    const QList<PosReportSlice> &slices = tab == 1 ? report.orderTypes : tab == 2 ? report.consolidated : report.channels;
    QVariantMap card = sliceBody(slices, page);
    card.insert(QStringLiteral("type"), QStringLiteral("mix"));
    card.insert(QStringLiteral("title"), QStringLiteral("Mix"));
    card.insert(QStringLiteral("tab"), tab);
    return card;
}

QString textOr(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QString::fromLatin1(key));
    return json::isAbsent(v) ? QString() : json::textFormOr(v);
}

} // namespace

PosViewReportsPageState::PosViewReportsPageState(QObject *parent)
    : QObject(parent)
    , m_sectionRows(new PosRowModel({QStringLiteral("type"), QStringLiteral("part")}, this))
{
    // The clock has to be in place before the next line asks it for the range.
    m_today = [] { return QDate::currentDate(); };
    m_from = m_to = m_today();
    // From here on the rows follow each changed signal. The direct call below does the first fill,
    // since nothing has been emitted yet.
    connect(this, &PosViewReportsPageState::changed, this, &PosViewReportsPageState::updateSectionRows);
    updateSectionRows();
}

QObject *PosViewReportsPageState::sectionRows() const
{
    return m_sectionRows;
}

// Rebuilds the whole model from sections. The type is repeated beside the full part so that a
// delegate can be chosen by it without opening the map.
void PosViewReportsPageState::updateSectionRows()
{
    QList<QVariantMap> rows;
    for (const QVariant &section : sections()) {
        const QVariantMap part = section.toMap();
        rows << QVariantMap{{QStringLiteral("type"), part.value(QStringLiteral("type"))},
                            {QStringLiteral("part"), part}};
    }
    m_sectionRows->setRows(rows);
}

PosViewReportsPageState::~PosViewReportsPageState()
{
    m_disposed = true;
}

PosController *PosViewReportsPageState::controller() const
{
    return m_controller;
}

void PosViewReportsPageState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit changed();
}

// Moves the range to the new clock's today and tells QML, but starts no load; a caller that wants
// figures for that day has to call start or refresh.
void PosViewReportsPageState::setClock(Clock clock)
{
    m_today = std::move(clock);
    m_from = m_to = m_today();
    emit changed();
}

QStringList PosViewReportsPageState::kindLabels() const
{
    QStringList labels;
    for (const char *label : kindChipLabels)
        labels << QString::fromUtf8(label);
    return labels;
}

QString PosViewReportsPageState::currencyCode() const
{
    if (m_controller && m_controller->bootstrap())
        return m_controller->bootstrap()->restaurant.defaultCurrency;
    return QStringLiteral("USD");
}

QString PosViewReportsPageState::money(double amount) const
{
    const QString symbol = currencySymbol(currencyCode());
    return symbol + QString::number(amount, 'f', 2);
}

// Gathers what a request needs. A source function that was set wins over the controller; otherwise
// a missing session or a blank server address gives nullopt, and load then does nothing.
std::optional<PosReportSource> PosViewReportsPageState::source() const
{
    if (m_source)
        return m_source();
    if (!m_controller || !m_controller->session() || !m_controller->serverUrl()
        || m_controller->serverUrl()->trimmed().isEmpty())
        return std::nullopt;
    PosReportSource s;
    s.serverUrl = *m_controller->serverUrl();
    s.session = *m_controller->session();
    return s;
}

QString PosViewReportsPageState::rangeLabel() const
{
    if (m_preset == u"yesterday")
        return QStringLiteral("Yesterday");
    if (m_preset == u"last7")
        return QStringLiteral("7 days");
    if (m_preset == u"month")
        return QStringLiteral("Month");
    // A custom range of one day shows a single date, such as "3 Mar", and a longer one shows both
    // ends, such as "3 Mar–9 Mar" in an English locale.
    if (m_preset == u"custom") {
        const QLocale locale;
        const QString from = locale.toString(m_from, QStringLiteral("d MMM"));
        if (m_from == m_to)
            return from;
        return from + QStringLiteral("–") + locale.toString(m_to, QStringLiteral("d MMM"));
    }
    return QStringLiteral("Today");
}

// Derived from the dates, not from the preset, so equal ranges give equal periods. On the 7th, the
// month preset runs from the 1st to the 7th, which is also today minus 6 days, and gives
// "last_7_days"; on the 20th it gives "all". The dates themselves are passed to the loader next to
// this word.
QString PosViewReportsPageState::period() const
{
    const QDate today = m_today();
    const QString from = dayText(m_from);
    const QString to = dayText(m_to);
    if (from == dayText(today) && to == dayText(today))
        return QStringLiteral("today");
    const QString yesterday = dayText(today.addDays(-1));
    if (from == yesterday && to == yesterday)
        return QStringLiteral("yesterday");
    if (from == dayText(today.addDays(-6)) && to == dayText(today))
        return QStringLiteral("last_7_days");
    return QStringLiteral("all");
}

// The preset is not part of the key, so a custom range that covers just today shares its entry
// with the today preset. m_scope has to be up to date, which is why start and load set it before
// calling showCached.
QString PosViewReportsPageState::cacheKey() const
{
    // The branch the figures belong to is part of the key: after a switch of
    // branch the page never shows another branch's figures as this one's.
    return m_scope + u'|' + QString::fromLatin1(kindNames[m_kind]) + u'|' + dayText(m_from) + u'|' + dayText(m_to);
}

QString PosViewReportsPageState::errorText() const
{
    return m_report && m_report->error ? *m_report->error : QString();
}

// Picks among slice lists the report already holds, so no load is needed.
void PosViewReportsPageState::setMixTab(int tab)
{
    tab = std::clamp(tab, 0, 2);
    if (m_mixTab == tab)
        return;
    m_mixTab = tab;
    emit changed();
}

// Names the reports that load requests for a kind. Staff and voids give an empty list because load
// asks for them through separate flags, so their pages get no summary and add up their own figures
// in sections.
QStringList PosViewReportsPageState::reportKindsOf(Kind kind)
{
    switch (kind) {
    case overview:
        return {QStringLiteral("summary"), QStringLiteral("channel"), QStringLiteral("order_type"),
                QStringLiteral("consolidated")};
    case sales:
        return {QStringLiteral("summary"), QStringLiteral("channel"), QStringLiteral("order_type"),
                QStringLiteral("consolidated"), QStringLiteral("item"), QStringLiteral("category")};
    case discounts:
        return {QStringLiteral("summary")};
    case category:
        return {QStringLiteral("category"), QStringLiteral("summary")};
    case item:
        return {QStringLiteral("item"), QStringLiteral("summary")};
    case tax:
        return {QStringLiteral("tax"), QStringLiteral("summary")};
    case staff:
    case voids:
        break;
    }
    return {};
}

void PosViewReportsPageState::clearCache()
{
    cacheStore().clear();
}

// On a miss the old report is cleared along with both series, so figures of another kind or range
// do not stay under the new heading while loading. On a hit the loading mark goes off although
// load still fetches fresh figures behind it.
void PosViewReportsPageState::showCached()
{
    const auto it = cacheStore().constFind(cacheKey());
    if (it == cacheStore().cend()) {
        m_report.reset();
        m_days.clear();
        m_statuses.clear();
        m_loading = true;
        return;
    }
    m_report = it->report;
    m_days = it->days;
    m_statuses = it->statuses;
    m_loading = false;
}

// Stores under the key of the view selected now, not the one a load began with. Callers therefore
// check first that their load is still the latest; a late answer would otherwise be filed under
// another view.
void PosViewReportsPageState::remember()
{
    if (!m_report)
        return;
    cacheStore().insert(cacheKey(), CachedView{*m_report, m_days, m_statuses});
}

void PosViewReportsPageState::selectKind(int kind)
{
    m_kind = std::clamp(kind, 0, 7);
    emit changed();
    runLoad();
}

void PosViewReportsPageState::applyPreset(const QString &key)
{
    const QDate today = m_today();
    if (key == u"yesterday") {
        m_from = m_to = today.addDays(-1);
        m_preset = key;
    } else if (key == u"last7") {
        // Both ends count, so 6 days back gives seven days: on 10 March the range is 4 to 10
        // March.
        m_from = today.addDays(-6);
        m_to = today;
        m_preset = key;
    } else if (key == u"month") {
        m_from = QDate(today.year(), today.month(), 1);
        m_to = today;
        m_preset = key;
    } else {
        // Any unknown key lands here and is stored as "today", so m_preset keeps to values that
        // rangeLabel knows.
        m_from = m_to = today;
        m_preset = QStringLiteral("today");
    }
    emit changed();
    runLoad();
}

void PosViewReportsPageState::applyCustom(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid() || m_disposed)
        return;
    m_preset = QStringLiteral("custom");
    // The ends may come in either order; the smaller date becomes the start.
    m_from = std::min(from, to);
    m_to = std::max(from, to);
    emit changed();
    runLoad();
}

void PosViewReportsPageState::showPreview(int kind, const PosViewReportData &report, const QList<PosDayRevenue> &days,
                                          const QList<PosStatusCount> &statuses)
{
    // Outdates a load still running, so its answer cannot replace the preview. The preview is not
    // put in the cache either.
    ++m_generation;
    m_kind = std::clamp(kind, 0, 7);
    m_report = report;
    m_days = days;
    m_statuses = statuses;
    m_loading = false;
    emit changed();
}

void PosViewReportsPageState::refresh()
{
    runLoad();
}

void PosViewReportsPageState::start()
{
    if (const std::optional<PosReportSource> s = source()) {
        // The scope must be set before showCached, because the cache key is built from it. Its
        // format has to stay the same as in load, or the two would look under different keys.
        m_scope = s->serverUrl.trimmed() + u'|' + QString::number(s->session.restaurantId) + u'|'
                  + QString::number(s->session.branchId);
        showCached();
        emit changed();
    }
    runLoad();
}

void PosViewReportsPageState::runLoad()
{
    runReportTask(load());
}

// Fetches the selected view and publishes it in stages: first the cached copy, then partial
// reports through progress, then the full report and, for the overview, the two series. After each
// await it checks that it is still the latest load before it touches the page.
QCoro::Task<void> PosViewReportsPageState::load()
{
    const std::optional<PosReportSource> src = source();
    if (!src || m_disposed)
        co_return;
    // Taking the next number outdates any load begun earlier. If load 4 is awaiting when load 5
    // starts, load 4 finds 5 in m_generation and drops its answer.
    const int generation = ++m_generation;
    m_scope = src->serverUrl.trimmed() + u'|' + QString::number(src->session.restaurantId) + u'|'
              + QString::number(src->session.branchId);
    showCached();
    emit changed();

    // The page may be destroyed while a request is awaited; this turns null then, and latest tests
    // it before reading a member.
    QPointer<PosViewReportsPageState> self(this);
    const auto latest = [&self, generation] {
        return self && !self->m_disposed && self->m_generation == generation;
    };
    const Kind kind = static_cast<Kind>(m_kind);
    const bool isOverview = kind == overview;
    // QCoro tasks start when they are created, so both series are under way while the report is
    // awaited below. They cover the last days and not the chosen range, which is why they get no
    // from or to date.
    std::optional<QCoro::Task<PosReportChartData>> revenue;
    std::optional<QCoro::Task<PosReportChartData>> statuses;
    if (isOverview) {
        revenue.emplace(loadReportRevenue(*src, m_today()));
        statuses.emplace(loadReportStatuses(*src));
    }
    // Holds its own copies of self and the number, so it does not depend on the locals of this
    // coroutine. A first partial report ends the loading text and is cached at once.
    PosReportProgress progress = [self, generation](const PosViewReportData &partial) {
        if (!self || self->m_disposed || self->m_generation != generation)
            return;
        self->m_report = partial;
        self->m_loading = false;
        self->remember();
        emit self->changed();
    };
    try {
        PosViewReportData result = co_await loadPosViewReport(*src, dayText(m_from), dayText(m_to), period(),
                                                              reportKindsOf(kind), kind == staff, kind == voids,
                                                              progress);
        if (!latest()) {
            // Let the series end on their own; nothing of theirs is shown.
            if (revenue)
                co_await *revenue;
            if (statuses)
                co_await *statuses;
            co_return;
        }
        m_report = result;
        m_loading = false;
        remember();
        emit changed();
        // The report is already on screen by now; the series follow when they arrive. Until then
        // the page keeps the series from the cache, or empty ones after a miss.
        if (isOverview) {
            const PosReportChartData days = co_await *revenue;
            const PosReportChartData counts = co_await *statuses;
            if (!latest())
                co_return;
            m_days = days.days;
            m_statuses = counts.statuses;
            // Replaces the entry stored a few lines above, which still held the earlier series.
            remember();
            emit changed();
        }
    } catch (...) {
        // A report already shown, cached or partial, stays on the page. Without one, the loading
        // mark going off makes sections switch to the failure text.
        if (latest()) {
            m_loading = false;
            emit changed();
        }
    }
}

// Builds the page from the stored report on each call. The type of a section tells QML how to draw
// it, and the order of the list is the order on the page.
QVariantList PosViewReportsPageState::sections() const
{
    QVariantList out;
    // Without a report there is a single text section, and m_loading decides between the waiting
    // and the failure wording.
    if (!m_report) {
        out << QVariantMap{{QStringLiteral("type"), QStringLiteral("text")},
                           {QStringLiteral("gap"), m_loading},
                           {QStringLiteral("text"), m_loading ? QStringLiteral("Loading report…")
                                                              : QStringLiteral("Could not load this report.")}};
        return out;
    }
    const PosViewReportData &r = *m_report;
    switch (static_cast<Kind>(m_kind)) {
    case overview: {
        out << kpis(r.summary, {"total_revenue", "total_orders", "average_order", "total_tax"}, *this);
        QVariantList days;
        for (const PosDayRevenue &d : m_days)
            days << d.revenue;
        out << QVariantMap{{QStringLiteral("type"), QStringLiteral("trend")},
                           {QStringLiteral("title"), QStringLiteral("Revenue (last 7 days)")},
                           {QStringLiteral("days"), days}};
        QVariantList statuses;
        for (const PosStatusCount &s : m_statuses)
            statuses << QVariantMap{{QStringLiteral("label"), s.label},
                                    {QStringLiteral("count"), s.count},
                                    {QStringLiteral("color"), QColor::fromRgba(s.color)}};
        out << QVariantMap{{QStringLiteral("type"), QStringLiteral("status")},
                           {QStringLiteral("statuses"), statuses},
                           {QStringLiteral("loading"), m_loading}};
        out << mixCard(r, m_mixTab, *this);
        out << QVariantMap{{QStringLiteral("type"), QStringLiteral("insights")}};
        break;
    }
    case sales:
        out << kpis(r.summary, {"total_revenue", "total_orders", "average_order"}, *this);
        out << mixCard(r, m_mixTab, *this);
        out << sliceCard(QStringLiteral("Top items"), r.items, *this);
        out << sliceCard(QStringLiteral("Categories"), r.categories, *this);
        break;
    case staff: {
        // The totals are summed from the staff slices, since this kind loads no summary. A slice
        // without a count adds its amount but no orders: 100 with 4 orders and 50 with none give
        // 150 and 4.
        double revenue = 0, orders = 0, tips = 0;
        QVariantList rows;
        for (const PosReportSlice &s : r.staff) {
            revenue += s.amount;
            orders += double(s.count.value_or(0));
            tips += s.tips;
            rows << QVariantMap{{QStringLiteral("title"), s.label},
                                {QStringLiteral("subtitle"), QString::number(s.count.value_or(0))
                                                                 + QStringLiteral(" orders · ")
                                                                 + QString::number(std::llround(s.items))
                                                                 + QStringLiteral(" items")},
                                {QStringLiteral("amount"), money(s.amount)}};
        }
        const QMap<QString, double> figures{{QStringLiteral("total_revenue"), revenue},
                                            {QStringLiteral("total_orders"), orders},
                                            {QStringLiteral("total_tips"), tips},
                                            {QStringLiteral("staff_count"), double(r.staff.size())}};
        out << kpis(figures, {"total_revenue", "total_orders", "total_tips", "staff_count"}, *this);
        out << sliceCard(QStringLiteral("Revenue by staff"), r.staff, *this);
        out << QVariantMap{{QStringLiteral("type"), QStringLiteral("rows")},
                           {QStringLiteral("title"), QStringLiteral("Sales by staff")},
                           {QStringLiteral("empty"), QStringLiteral("No staff sales in this range.")},
                           {QStringLiteral("rows"), rows}};
        break;
    }
    case discounts:
        out << kpis(r.summary, {"total_discounts", "total_tips", "total_service_charge", "total_extra_charges"}, *this);
        break;
    case category:
        out << kpis(r.summary, {"total_revenue", "total_tax", "items_sold"}, *this);
        out << sliceCard(QStringLiteral("Categories"), r.categories, *this);
        break;
    case item:
        out << kpis(r.summary, {"total_revenue", "items_sold", "total_tax"}, *this);
        out << sliceCard(QStringLiteral("Items"), r.items, *this);
        break;
    case tax:
        out << kpis(r.summary, {"total_tax", "total_revenue"}, *this);
        out << sliceCard(QStringLiteral("Tax"), r.taxes, *this);
        break;
    case voids: {
        double cancelled = 0, abandoned = 0, lost = 0;
        QVariantList rows;
        for (const QJsonObject &o : r.voids) {
            const QString status = textOr(o, "status");
            // Only "abandoned", in any letter case, counts as abandoned; every other status, an
            // empty one included, counts as cancelled. "Abandoned", "void" and "" give 1 and 2.
            // Both kinds add their total to the lost revenue.
            if (status.toLower() == u"abandoned")
                ++abandoned;
            else
                ++cancelled;
            lost += parseReportAmount(o.value(QStringLiteral("total")));
            // The title falls back from the order number to the id and then to a plain word, so a
            // row is never without one.
            QString title = textOr(o, "order_number");
            if (title.isEmpty())
                title = textOr(o, "id");
            if (title.isEmpty())
                title = QStringLiteral("Order");
            rows << QVariantMap{{QStringLiteral("title"), title},
                                {QStringLiteral("subtitle"), status + QStringLiteral(" · ") + textOr(o, "staff_name")},
                                {QStringLiteral("amount"), money(parseReportAmount(o.value(QStringLiteral("total"))))}};
        }
        // These keys have to match the label table in kpi; a key missing there would show a count
        // as money.
        const QMap<QString, double> figures{{QStringLiteral("cancelled"), cancelled},
                                            {QStringLiteral("abandoned"), abandoned},
                                            {QStringLiteral("lost"), lost}};
        out << kpis(figures, {"cancelled", "abandoned", "lost"}, *this);
        out << QVariantMap{{QStringLiteral("type"), QStringLiteral("rows")},
                           {QStringLiteral("title"), QStringLiteral("Recent voids")},
                           {QStringLiteral("empty"), QStringLiteral("No cancelled orders in this range.")},
                           {QStringLiteral("rows"), rows}};
        break;
    }
    }
    return out;
}
