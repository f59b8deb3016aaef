/*
 * Loads the report figures of a point of sale over HTTP as coroutines and turns loosely shaped
 * JSON into summaries, slices and counts. Each load owns one network client. Small groups of
 * workers share a state object, claim the next index from it and stop claiming after a rate limit.
 * The full report fetches its documents first, then cancelled orders, then sales with their staff
 * names, and can hand out interim results between these steps. The parsing helpers accept several
 * key names and wrappers, and fall back to zero or an empty list.
 */
#include "services/pos_daily_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroNetworkReply>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "services/pos_api.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"

namespace {

// Used for failures that carry no message of their own. A reply with a bad HTTP status brings its
// text along in ChartRequestError instead.
const QString couldNotLoadReport = QStringLiteral("Could not load this report.");
const QString tooManyAttempts = QStringLiteral("Too many attempts. Wait a moment, then try again.");
const QString couldNotLoadChart = QStringLiteral("Could not load this chart.");
// Also serves as a grouping key: decorateOrder, staffName and staffSlices must use the same text,
// or orders without a known person would be split over several slices.
const QString unassigned = QStringLiteral("Unassigned / online");

// A plain integer without locking, so clients have to be created and destroyed on one thread.
int liveClientCount = 0;

// A failed report request: a status outside 200..299.
class ChartRequestError : public std::runtime_error
{
public:
    // The base class is initialised first, so it reads the parameter before the text is moved into
    // the member. The QString copy spares the handlers a conversion back from what().
    ChartRequestError(QString message, bool rateLimited)
        : std::runtime_error(message.toStdString()), message(std::move(message)), rateLimited(rateLimited)
    {
    }
    QString message;
    bool rateLimited;
};

// The network client of one load, released when the load ends however it ends.
class ReportClient
{
public:
    explicit ReportClient(PosReportSource source) : m_source(std::move(source)), m_network(new QNetworkAccessManager)
    {
        ++liveClientCount;
    }
    ~ReportClient()
    {
        --liveClientCount;
        // A load can end while its coroutine is being resumed from a signal of one of the
        // manager's replies. Deleting later, from the event loop, avoids destroying the manager
        // underneath that call.
        m_network->deleteLater();
    }
    // A copy would share the manager pointer, schedule its deletion twice and lower the live count
    // twice for a single increase.
    ReportClient(const ReportClient &) = delete;
    ReportClient &operator=(const ReportClient &) = delete;

    QCoro::Task<QJsonValue> get(QString path, QList<std::pair<QString, QString>> query);

private:
    PosReportSource m_source;
    QNetworkAccessManager *m_network;
};

// The body in UTF-8 for the JSON reader: a reply that declares another
// character set ("; charset=iso-8859-1") is read in that one.
QByteArray utf8Body(const QNetworkReply &reply, const QByteArray &body)
{
    // Accepts quoted and bare values: both charset="ISO-8859-1" and charset=ISO-8859-1 capture
    // ISO-8859-1. The capture ends at a quote, a space or a semicolon.
    static const QRegularExpression charsetParam(QStringLiteral("charset\\s*=\\s*\"?([^\\s\";]+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const QString contentType = QString::fromLatin1(reply.rawHeader("Content-Type"));
    const QString charset = charsetParam.match(contentType).captured(1);
    if (charset.isEmpty() || charset.compare(u"utf-8", Qt::CaseInsensitive) == 0
        || charset.compare(u"utf8", Qt::CaseInsensitive) == 0)
        return body;
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        return body;
    // The QString type matters here: decode returns a lazy object, and the conversion to QString
    // is what runs the decoder. With auto, hasError below would be asked before any byte had been
    // decoded.
    const QString text = decoder.decode(body);
    // If the bytes do not fit the declared character set, the body goes on unchanged and the JSON
    // parser decides whether it can be read.
    return decoder.hasError() ? body : text.toUtf8();
}

// Path and query are taken by value because the coroutine suspends while the request runs, and
// references to a caller's temporaries could dangle by then. The client itself must stay alive
// until the task has finished.
QCoro::Task<QJsonValue> ReportClient::get(QString path, QList<std::pair<QString, QString>> query)
{
    QString base = m_source.serverUrl.trimmed();
    // The paths used here begin with a slash, so trailing ones are cut from the base. A server URL
    // ending in two slashes still gives a single one at the join.
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl url(base + path);
    QUrlQuery q;
    for (const auto &[key, value] : query)
        q.addQueryItem(key, value);
    url.setQuery(q);
    // Checked before the request is built, so the session token is not attached to a URL with
    // another scheme. Workers see this as a general failure, not as a ChartRequestError.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
        throw PosArgumentError(QStringLiteral("Unsupported server address."));

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Authorization", "Bearer " + m_source.session.token.toUtf8());
    request.setRawHeader("X-Restaurant-Id", QByteArray::number(m_source.session.restaurantId));
    request.setRawHeader("X-Branch-Id", QByteArray::number(m_source.session.branchId));
    // Redirects are not followed, so the authorization header is not resent to another location. A
    // 302 arrives as an ordinary status and fails the 200..299 check below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply *reply = m_network->get(request);
    // Covers each way out of this coroutine, including the throws below. The deletion is deferred
    // because the coroutine may be resumed from within the reply's own finished signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    // Tells an abort by the timer apart from other network failures. The flag is shared so that
    // the lambda holds its own reference and does not depend on the coroutine frame.
    auto timedOut = std::make_shared<bool>(false);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        // Aborting makes the reply emit finished, and that is what wakes the co_await below.
        reply->abort();
    });
    limit.start(m_source.timeout);
    // A reply that has already finished will not signal again, so waiting is skipped in that case.
    if (!reply->isFinished())
        co_await reply;
    limit.stop();

    // Must come before the status is read: the timer can fire after the headers have arrived, when
    // a 200 is already set but the body is incomplete.
    if (*timedOut)
        throw PosTimeoutError(QStringLiteral("The report request timed out."));
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status attribute no HTTP answer came back at all, as with a refused connection or
    // a failed host lookup.
    if (!statusAttribute.isValid())
        throw PosApiException(reply->errorString());
    const int status = statusAttribute.toInt();
    const QByteArray body = reply->readAll();
    // Only 429 sets rateLimited. The workers and withStaffNames take that flag as the sign to
    // start no further requests, while other bad statuses cost just the one request.
    if (status == 429)
        throw ChartRequestError(tooManyAttempts, true);
    if (status < 200 || status > 299)
        throw ChartRequestError(couldNotLoadChart, false);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8Body(*reply, body), &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonFormatError(QStringLiteral("The report reply is not JSON."));
    if (doc.isObject())
        co_return QJsonValue(doc.object());
    // A top-level array is passed on as an array. unwrapDocument and orderRows want an object and
    // treat such a reply as empty.
    co_return QJsonValue(doc.array());
}

const QString documentPath = QStringLiteral("/api/v1/pos/reports/thermal-print");
const QString ordersPath = QStringLiteral("/api/v1/pos/admin/orders");

// Peels up to two optional wrappers in a fixed order, "data" and then "document". Both
// {"data":{"document":{"totals":[]}}} and a bare {"totals":[]} come out as {"totals":[]}.
QJsonObject unwrapDocument(const QJsonValue &reply)
{
    if (!reply.isObject())
        return {};
    QJsonObject result = reply.toObject();
    if (result.value(QStringLiteral("data")).isObject())
        result = result.value(QStringLiteral("data")).toObject();
    if (result.value(QStringLiteral("document")).isObject())
        result = result.value(QStringLiteral("document")).toObject();
    return result;
}

QCoro::Task<QJsonObject> fetchDocument(ReportClient *client, QString kind, QString from, QString to)
{
    QList<std::pair<QString, QString>> query{
        {QStringLiteral("type"), kind}, {QStringLiteral("date_from"), from}, {QStringLiteral("date_to"), to}};
    const QJsonValue reply = co_await client->get(documentPath, std::move(query));
    co_return unwrapDocument(reply);
}

// The first present of the keys, else an undefined value.
QJsonValue firstPresent(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString k = QString::fromLatin1(key);
        // Presence is tested, not content, so a null counts as present: for the keys amount and
        // display, {"amount":null,"display":"5"} returns the null and not "5".
        if (object.contains(k))
            return object.value(k);
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString textOf(const QJsonValue &value)
{
    return json::textFormOr(value);
}

// Shared state of one load's workers.
struct LoadState
{
    QMap<QString, QJsonObject> documents;
    // The first failure is kept and later ones are dropped. pack decides whether the caller gets
    // to see it.
    std::optional<QString> firstError;
    int next = 0;
    // Checked before a new index is claimed. Requests already under way still finish and can add
    // their documents.
    bool stop = false;

    void fail(const QString &message)
    {
        if (!firstError)
            firstError = message;
    }
};

// Each worker takes the next unclaimed kind until none is left. With five kinds and three workers,
// indexes 0, 1 and 2 start together, and whichever worker finishes first takes index 3.
QCoro::Task<void> documentWorker(ReportClient *client, std::shared_ptr<LoadState> state, QStringList kinds,
                                 QString from, QString to)
{
    while (!state->stop) {
        // Nothing is awaited between reading and raising the index, so workers interleaved on one
        // thread cannot claim the same kind twice.
        const int index = state->next++;
        if (index >= kinds.size())
            co_return;
        const QString kind = kinds.at(index);
        try {
            QJsonObject document = co_await fetchDocument(client, kind, from, to);
            state->documents.insert(kind, document);
        } catch (const ChartRequestError &e) {
            state->fail(e.message);
            if (e.rateLimited)
                state->stop = true;
        } catch (...) {
            // A failing kind does not end the worker. It merely stays out of documents, which
            // documentOf later reports as nullopt.
            state->fail(couldNotLoadReport);
        }
    }
}

std::optional<QJsonObject> documentOf(const QMap<QString, QJsonObject> &documents, const char *kind)
{
    const auto it = documents.constFind(QString::fromLatin1(kind));
    if (it == documents.cend())
        return std::nullopt;
    return *it;
}

PosViewReportData pack(const LoadState &state, const QList<PosReportSlice> &staff, const QList<QJsonObject> &voids)
{
    PosViewReportData data;
    data.summary = posreport::summaryFromDocument(documentOf(state.documents, "summary"));
    data.channels = posreport::mixFromDocument(documentOf(state.documents, "channel"));
    data.consolidated = posreport::mixFromDocument(documentOf(state.documents, "consolidated"));
    data.orderTypes = posreport::mixFromDocument(documentOf(state.documents, "order_type"));
    data.items = posreport::mixFromDocument(documentOf(state.documents, "item"));
    data.categories = posreport::mixFromDocument(documentOf(state.documents, "category"));
    data.taxes = posreport::mixFromDocument(documentOf(state.documents, "tax"));
    data.staff = staff;
    data.voids = voids;
    // The error is shown only when the load produced nothing at all. If one document out of seven
    // arrived, data is returned without an error and the missing kinds are left empty.
    if (state.documents.isEmpty() && voids.isEmpty() && staff.isEmpty())
        data.error = state.firstError;
    return data;
}

using Query = QList<std::pair<QString, QString>>;

// Asks for 20 rows a page. The scans below stop after page 4, so one scan requests 80 orders at
// most.
Query scanQuery(const QString &period, int page, const QString &payment = QStringLiteral("all"))
{
    return {{QStringLiteral("period"), period},
            {QStringLiteral("payment"), payment},
            {QStringLiteral("page"), QString::number(page)},
            {QStringLiteral("per_page"), QStringLiteral("20")}};
}

void keepInRange(QList<QJsonObject> &kept, const QList<QJsonObject> &rows, const QDate &first, const QDate &last)
{
    for (const QJsonObject &row : rows) {
        // The query carries only the named period, not the exact dates, so each row is checked
        // again against first and last.
        if (posreport::createdInRange(row, first, last))
            kept.append(row);
    }
}

QCoro::Task<QList<QJsonObject>> fetchSaleOrders(ReportClient *client, QDate first, QDate last, QString period)
{
    QList<QJsonObject> kept;
    for (int page = 1; page <= 4; ++page) {
        QList<QJsonObject> rows;
        try {
            // Sales are paid orders; a held or partly paid ticket is not one yet.
            const Query query = scanQuery(period, page, QStringLiteral("paid"));
            const QJsonValue reply = co_await client->get(ordersPath, query);
            rows = posreport::orderRows(reply);
        } catch (const ChartRequestError &) {
            // With nothing kept yet the failure goes up, so that loadPosViewReport can record its
            // message. Once rows are held they are returned instead: if page 3 fails, the rows of
            // pages 1 and 2 still count.
            if (kept.isEmpty())
                throw;
            co_return kept;
        } catch (...) {
            co_return kept;
        }
        // Only a page without rows ends the scan early. A page whose rows all fall outside the
        // dates does not, as later pages may hold matching ones.
        if (rows.isEmpty())
            break;
        keepInRange(kept, rows, first, last);
    }
    co_return kept;
}

// Scans the two statuses one after the other, with up to four pages each and so eight requests at
// most. Request failures are not passed on; the caller gets the rows collected so far.
QCoro::Task<QList<QJsonObject>> fetchVoidOrders(ReportClient *client, QDate first, QDate last, QString period)
{
    QList<QJsonObject> kept;
    for (const QString &status : {QStringLiteral("cancelled"), QStringLiteral("abandoned")}) {
        for (int page = 1; page <= 4; ++page) {
            QList<QJsonObject> rows;
            try {
                Query query = scanQuery(period, page);
                query.prepend({QStringLiteral("status"), status});
                const QJsonValue reply = co_await client->get(ordersPath, query);
                rows = posreport::orderRows(reply);
            } catch (const ChartRequestError &) {
                // A bad HTTP status ends both scans, whereas the handler below gives up only the
                // current status and moves on to the next one.
                co_return kept;
            } catch (...) {
                break;
            }
            if (rows.isEmpty())
                break;
            keepInRange(kept, rows, first, last);
        }
    }
    co_return kept;
}

QCoro::Task<QJsonObject> decorateOrder(ReportClient *client, QJsonObject row)
{
    QJsonObject named = row;
    const QJsonValue id = row.value(QStringLiteral("id"));
    // Without an id there is no detail to request, so the row keeps its own fields and is counted
    // under the shared unassigned name.
    if (json::isAbsent(id)) {
        named.insert(QStringLiteral("staff_name"), unassigned);
        co_return named;
    }
    try {
        const QString path = ordersPath + u'/' + PosApi::pathSegment(textOf(id));
        QList<std::pair<QString, QString>> noQuery;
        const QJsonValue reply = co_await client->get(path, std::move(noQuery));
        QJsonObject detail = reply.isObject() ? reply.toObject() : QJsonObject();
        if (detail.value(QStringLiteral("data")).isObject())
            detail = detail.value(QStringLiteral("data")).toObject();
        // Detail fields replace those of the list row, and fields found only in the row survive.
        // staff_name and items_count are set after this loop so that the computed values win over
        // fields of the same name.
        for (auto it = detail.begin(); it != detail.end(); ++it)
            named.insert(it.key(), it.value());
        named.insert(QStringLiteral("staff_name"), posreport::staffName(detail));
        const QJsonValue items = detail.value(QStringLiteral("items"));
        double count = 0;
        if (items.isArray()) {
            for (const QJsonValue &item : items.toArray()) {
                if (!item.isObject())
                    continue;
                const QJsonObject line = item.toObject();
                const QJsonValue quantity = line.value(QStringLiteral("quantity"));
                // A line without a quantity counts as one item. Quantities of 2, none and "1.5"
                // add up to 4.5.
                count += json::isAbsent(quantity) ? 1.0 : parseReportAmount(quantity);
            }
        }
        named.insert(QStringLiteral("items_count"), count);
    } catch (const ChartRequestError &e) {
        named.insert(QStringLiteral("staff_name"), unassigned);
        named.insert(QStringLiteral("items_count"), 0);
        if (e.rateLimited)
            named.insert(QStringLiteral("_stop"), true);
    } catch (...) {
        named.insert(QStringLiteral("staff_name"), unassigned);
        named.insert(QStringLiteral("items_count"), 0);
    }
    co_return named;
}

bool isVoidStatus(const QJsonObject &order)
{
    static const QStringList dropped = {QStringLiteral("cancelled"), QStringLiteral("abandoned"),
                                        QStringLiteral("failed"),    QStringLiteral("draft"),
                                        QStringLiteral("void"),      QStringLiteral("voided")};
    const QJsonValue status = order.value(QStringLiteral("status"));
    // An order without a status is not treated as void and stays among the sales. The comparison
    // is made in lower case, so "Voided" matches as well.
    return !json::isAbsent(status) && dropped.contains(textOf(status).toLower());
}

QCoro::Task<QList<QJsonObject>> withStaffNames(ReportClient *client, QList<QJsonObject> orders,
                                               std::function<void(const QList<QJsonObject> &)> progress)
{
    QList<QJsonObject> kept;
    for (const QJsonObject &order : std::as_const(orders)) {
        if (!isVoidStatus(order))
            kept.append(order);
    }
    QList<QJsonObject> named;
    bool stop = false;
    // Works in batches of eight, so 20 orders run as 8, 8 and 4. After a rate limit the current
    // batch is still completed, but no further batch is started and the remaining orders are not
    // in the result.
    for (qsizetype start = 0; start < kept.size() && !stop; start += 8) {
        std::vector<QCoro::Task<QJsonObject>> batch;
        for (qsizetype i = start; i < std::min<qsizetype>(start + 8, kept.size()); ++i)
            batch.push_back(decorateOrder(client, kept.at(i)));
        for (auto &task : batch) {
            QJsonObject result = co_await task;
            if (result.value(QStringLiteral("_stop")) == QJsonValue(true))
                stop = true;
            result.remove(QStringLiteral("_stop"));
            named.append(result);
        }
        if (progress)
            progress(named);
    }
    co_return named;
}

} // namespace

// --- loading ------------------------------------------------------------------

QCoro::Task<PosViewReportData> loadPosViewReport(PosReportSource source, QString from, QString to, QString period,
                                                 QStringList kinds, bool staff, bool voids,
                                                 PosReportProgress progress)
{
    if (kinds.isEmpty() && !staff && !voids)
        co_return PosViewReportData{};
    // Workers hold a raw pointer to this client, which lives in the coroutine frame. They must all
    // be awaited before the function returns.
    auto client = std::make_unique<ReportClient>(source);
    auto state = std::make_shared<LoadState>();

    std::vector<QCoro::Task<void>> workers;
    // At most three documents are requested at a time, and no more workers are made than there are
    // kinds: two kinds give two workers, none gives none.
    const int workerCount = std::min<int>(static_cast<int>(kinds.size()), 3);
    for (int i = 0; i < workerCount; ++i)
        workers.push_back(documentWorker(client.get(), state, kinds, from, to));
    for (auto &worker : workers)
        co_await worker;

    if (!staff && !voids)
        co_return pack(*state, {}, {});
    // Lets the caller show the document figures before the slower order scans begin. An exception
    // from this call is not caught here and ends the load.
    if (!kinds.isEmpty() && progress)
        progress(pack(*state, {}, {}));

    const QDate first = QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
    const QDate last = QDate::fromString(to, QStringLiteral("yyyy-MM-dd"));
    QList<QJsonObject> voidRows;
    // Fetched before the staff part so that the interim results sent by the hook already contain
    // these rows.
    if (voids)
        voidRows = co_await fetchVoidOrders(client.get(), first, last, period);

    QList<QJsonObject> staffRows;
    if (staff) {
        QList<QJsonObject> sales;
        // Marks whether the sales list itself was obtained. If naming fails afterwards, the plain
        // sales are still used, and rows without a staff_name are grouped as unassigned.
        bool scanned = false;
        std::exception_ptr callbackError;
        // Captures locals by reference, which holds because the hook is called only while this
        // coroutine is waiting for withStaffNames. The exception is remembered so that the handler
        // below can tell a failing callback from a failing request.
        std::function<void(const QList<QJsonObject> &)> hook = [&](const QList<QJsonObject> &named) {
            if (!progress)
                return;
            try {
                progress(pack(*state, posreport::staffSlices(named), voidRows));
            } catch (...) {
                callbackError = std::current_exception();
                throw;
            }
        };
        try {
            sales = co_await fetchSaleOrders(client.get(), first, last, period);
            scanned = true;
            staffRows = co_await withStaffNames(client.get(), sales, hook);
        } catch (const ChartRequestError &e) {
            state->fail(e.message);
            staffRows = scanned ? sales : QList<QJsonObject>();
        } catch (...) {
            // The progress callback's own failure ends the load with it.
            if (callbackError)
                std::rethrow_exception(callbackError);
            state->fail(couldNotLoadReport);
            staffRows = scanned ? sales : QList<QJsonObject>();
        }
    }
    co_return pack(*state, posreport::staffSlices(staffRows), voidRows);
}

// Asks for the first page of each status and uses only the total reported with it, not the rows.
// The requests start together and are awaited in table order, so the result follows the table
// whichever reply comes first.
QCoro::Task<PosReportChartData> loadReportStatuses(PosReportSource source)
{
    struct Status
    {
        const char *key;
        const char *label;
        // Stored as 0xAARRGGBB, so the leading FF makes each colour opaque.
        QRgb color;
    };
    static const Status statuses[] = {
        {"pending", "Pending", 0xFFF5A524u},     {"confirmed", "Confirmed", 0xFF3B82F6u},
        {"preparing", "Preparing", 0xFF8B5CF6u}, {"ready", "Ready", 0xFF22C55Eu},
        {"delivered", "Delivered", 0xFF14B8A6u}, {"cancelled", "Cancelled", 0xFFEF4444u},
    };
    auto client = std::make_unique<ReportClient>(source);
    std::vector<QCoro::Task<QJsonValue>> requests;
    for (const Status &s : statuses) {
        const Query query = {{QStringLiteral("status"), QString::fromLatin1(s.key)},
                             {QStringLiteral("period"), QStringLiteral("last_7_days")},
                             {QStringLiteral("payment"), QStringLiteral("all")},
                             {QStringLiteral("page"), QStringLiteral("1")}};
        requests.push_back(client->get(ordersPath, query));
    }
    PosReportChartData data;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        qint64 count = 0;
        try {
            const QJsonValue reply = co_await requests[i];
            count = ordersTotalFromResponse(reply);
        } catch (...) {
            // A failed status shows as zero and leaves the others untouched; this function reports
            // no error for it.
            count = 0;
        }
        data.statuses.append(PosStatusCount{QString::fromLatin1(statuses[i].label), count, statuses[i].color});
    }
    co_return data;
}

namespace {
struct RevenueState
{
    // One slot for each day of last7ReportDays, addressed by the same index. A slot stays empty if
    // its day was never requested, so the size here and the number of days must change together.
    QList<std::optional<double>> values = QList<std::optional<double>>(7);
    int next = 0;
    bool stop = false;
};

QCoro::Task<void> revenueWorker(ReportClient *client, std::shared_ptr<RevenueState> state, QList<QDate> days)
{
    while (!state->stop) {
        const int index = state->next++;
        if (index >= days.size())
            co_return;
        const QString day = days.at(index).toString(QStringLiteral("yyyy-MM-dd"));
        try {
            // The same date serves as start and end, which limits the summary to a single day.
            const QJsonObject document = co_await fetchDocument(client, QStringLiteral("summary"), day, day);
            state->values[index] = revenueFromThermalDocument(document);
        } catch (const ChartRequestError &e) {
            // Failed days become 0.0, and days skipped after a rate limit stay empty.
            // loadReportRevenue turns both into zero, so the chart still gets seven entries.
            state->values[index] = 0.0;
            if (e.rateLimited)
                state->stop = true;
        } catch (...) {
            state->values[index] = 0.0;
        }
    }
}
} // namespace

QCoro::Task<PosReportChartData> loadReportRevenue(PosReportSource source, QDate today)
{
    auto client = std::make_unique<ReportClient>(source);
    auto state = std::make_shared<RevenueState>();
    const QList<QDate> days = last7ReportDays(today);
    std::vector<QCoro::Task<void>> workers;
    for (int i = 0; i < 3; ++i)
        workers.push_back(revenueWorker(client.get(), state, days));
    for (auto &worker : workers)
        co_await worker;
    PosReportChartData data;
    for (const std::optional<double> &value : std::as_const(state->values))
        data.days.append(PosDayRevenue{value.value_or(0.0)});
    co_return data;
}

// --- reading ------------------------------------------------------------------

double parseReportAmount(const QJsonValue &value)
{
    // Amounts may be nested, so the first present key is parsed again:
    // {"amount":{"value":"12.50"}} gives 12.5. An object with none of the keys gives 0.
    if (value.isObject()) {
        const QJsonValue inner = firstPresent(value.toObject(), {"amount", "display", "value"});
        return inner.isUndefined() ? 0.0 : parseReportAmount(inner);
    }
    if (value.isDouble()) {
        const double v = value.toDouble();
        return std::isfinite(v) ? v : 0.0;
    }
    QString text = json::textFormOr(value);
    // A currency abbreviation ending in a point ("Rs.", "Rs. 100") is not a
    // decimal point: drop a run of letters and the point that follows it.
    static const QRegularExpression abbreviation(QStringLiteral("\\p{L}+\\."));
    // For "Rs. 1,250.50" this leaves " 1,250.50", and the loop below then yields "1250.50".
    // Without this step the point of "Rs." would stay, and "Rs. 100" would become ".100", which is
    // 0.1.
    text.remove(abbreviation);
    QString kept;
    for (const QChar c : std::as_const(text)) {
        if (c.isDigit() || c == u'.' || c == u'-')
            kept.append(c);
    }
    // Accepts forms such as "12.5", "12." and "-.5". Leftovers like "1.2.3", "5-3" or an empty
    // text do not match and count as 0.
    static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!number.match(kept).hasMatch())
        return 0.0;
    bool ok = false;
    const double v = kept.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

double revenueFromThermalDocument(const QJsonObject &document)
{
    const QJsonValue totals = document.value(QStringLiteral("totals"));
    if (!totals.isArray())
        return 0;
    for (const QJsonValue &entry : totals.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject o = entry.toObject();
        const QJsonValue labelValue = firstPresent(o, {"label", "description"});
        const QString label = (labelValue.isUndefined() ? QString() : textOf(labelValue)).toUpper();
        // Must precede the check for TOTAL, since "TOTAL ORDERS" contains both words and holds a
        // number of orders. With that row at 42 followed by "Total Sales" at "1,200.00", the
        // result is 1200.
        if (label.contains(u"ORDER"))
            continue;
        if (label.contains(u"TOTAL") || label.contains(u"REVENUE") || label.contains(u"SALES")) {
            const QJsonValue amount = firstPresent(o, {"amount", "value", "display", "right"});
            // The first matching label settles the result, even when it has no amount and so gives
            // 0.
            return amount.isUndefined() ? 0.0 : parseReportAmount(amount);
        }
    }
    return 0;
}

qint64 reportCount(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double v = value.toDouble();
        if (!std::isfinite(v))
            return 0;
        // Keeps the cast below within qint64, whose largest value is about 9.22e18; converting a
        // double beyond that range is undefined in C++.
        if (std::abs(v) > 9.0e18)
            return 0;
        // Truncates towards zero, so 12.9 gives 12 and -3.7 gives -3. Text is treated more
        // strictly below: " 42 " gives 42, but "12.5" gives 0.
        return static_cast<qint64>(std::trunc(v));
    }
    const QString text = json::textFormOr(value).trimmed();
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    if (!whole.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? n : 0;
}

qint64 ordersTotalFromResponse(const QJsonValue &reply)
{
    if (!reply.isObject())
        return 0;
    // Looks in the reply itself before its "data" object, and in "meta" before "pagination".
    // {"data":{"meta":{"total":57}}} gives 57, and a holder without a total lets the search
    // continue.
    QList<QJsonObject> places{reply.toObject()};
    if (reply.toObject().value(QStringLiteral("data")).isObject())
        places.append(reply.toObject().value(QStringLiteral("data")).toObject());
    for (const QJsonObject &place : std::as_const(places)) {
        for (const QString &key : {QStringLiteral("meta"), QStringLiteral("pagination")}) {
            const QJsonValue holder = place.value(key);
            if (!holder.isObject())
                continue;
            const QJsonObject o = holder.toObject();
            if (!json::isAbsent(o.value(QStringLiteral("total"))))
                return reportCount(o.value(QStringLiteral("total")));
        }
    }
    return 0;
}

QList<QDate> last7ReportDays(QDate today)
{
    QList<QDate> days;
    // Oldest day first with today last: for the 10th of a month the list runs from the 4th to the
    // 10th. The chart entries rely on this order.
    for (int n = 6; n >= 0; --n)
        days.append(today.addDays(-n));
    return days;
}

namespace posreport {

QList<QJsonObject> documentRows(const QJsonObject &document, const QString &key)
{
    QList<QJsonObject> rows;
    const QJsonValue list = document.value(key);
    // A list with entries is final, even if none of them is an object. Only a missing or empty
    // list leads on to the print commands.
    if (list.isArray() && !list.toArray().isEmpty()) {
        for (const QJsonValue &entry : list.toArray()) {
            if (entry.isObject())
                rows.append(entry.toObject());
        }
        return rows;
    }
    // Print commands can stand in for "rows" only; a missing "totals" list stays empty.
    if (key != u"rows")
        return rows;
    const QJsonValue commands = document.value(QStringLiteral("commands"));
    if (!commands.isArray())
        return rows;
    for (const QJsonValue &entry : commands.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject c = entry.toObject();
        const QString type = json::textFormOr(c.value(QStringLiteral("type")));
        if (type != u"text" && type != u"row" && type != u"columns")
            continue;
        const QJsonValue left = firstPresent(c, {"left", "text", "value"});
        const QString label = (left.isUndefined() ? QString() : textOf(left)).trimmed();
        const QString right = json::textFormOr(c.value(QStringLiteral("right"))).trimmed();
        // Only commands with text on both sides can be a label and its figure. Headings and other
        // one-sided lines drop out here.
        if (label.isEmpty() || right.isEmpty())
            continue;
        rows.append(QJsonObject{{QStringLiteral("label"), label},
                                {QStringLiteral("amount"), right},
                                {QStringLiteral("display"), right}});
    }
    return rows;
}

std::optional<QString> summaryKey(const QString &label)
{
    const QString l = label.trimmed().toUpper();
    // Exact labels are tried first. This is the only way a plain "TAX" is recognised, as the
    // looser checks below accept only labels containing "TOTAL TAX".
    static const QList<std::pair<const char *, const char *>> exact = {
        {"TOTAL ORDERS", "total_orders"},      {"ITEMS SOLD", "items_sold"},   {"AVG ORDER", "average_order"},
        {"TAX", "total_tax"},                  {"DISCOUNTS", "total_discounts"}, {"TIPS", "total_tips"},
        {"SERVICE CHARGE", "total_service_charge"}, {"EXTRA CHARGES", "total_extra_charges"},
    };
    for (const auto &[text, key] : exact) {
        if (l == QLatin1String(text))
            return QString::fromLatin1(key);
    }
    // The order of these checks decides labels that match several of them. "AVG ORDER VALUE" is
    // held back here by its AVG and becomes average_order further down, while "ORDERS TODAY" is
    // taken as total_orders.
    if (l.contains(u"ORDER") && !l.contains(u"AVG"))
        return QStringLiteral("total_orders");
    if (l.contains(u"ITEM") && l.contains(u"SOLD"))
        return QStringLiteral("items_sold");
    if (l.contains(u"AVG"))
        return QStringLiteral("average_order");
    if (l.contains(u"DISCOUNT"))
        return QStringLiteral("total_discounts");
    if (l.contains(u"SERVICE"))
        return QStringLiteral("total_service_charge");
    if (l.contains(u"EXTRA"))
        return QStringLiteral("total_extra_charges");
    if (l.contains(u"TIP"))
        return QStringLiteral("total_tips");
    if (l.contains(u"TOTAL TAX"))
        return QStringLiteral("total_tax");
    return std::nullopt;
}

QMap<QString, double> summaryFromDocument(const std::optional<QJsonObject> &document)
{
    QMap<QString, double> summary;
    if (!document)
        return summary;
    for (const QJsonObject &row : documentRows(*document)) {
        const QJsonValue labelValue = row.value(QStringLiteral("label"));
        if (labelValue.isUndefined() || labelValue.isNull())
            continue;
        const std::optional<QString> key = summaryKey(textOf(labelValue));
        if (!key)
            continue;
        const QJsonValue amount = firstPresent(row, {"amount", "display", "value", "right"});
        // Inserting replaces an earlier value, so when two rows map to the same key the later one
        // stands.
        summary.insert(*key, amount.isUndefined() ? 0.0 : parseReportAmount(amount));
    }
    for (const QJsonObject &row : documentRows(*document, QStringLiteral("totals"))) {
        const QString label = json::textFormOr(row.value(QStringLiteral("label"))).toUpper();
        // "GRAND TOTAL" sets the revenue and "TOTAL ORDERS" does not. If several rows qualify, the
        // last one is kept.
        if (label.contains(u"TOTAL") && !label.contains(u"ORDER")) {
            const QJsonValue amount = firstPresent(row, {"amount", "display"});
            summary.insert(QStringLiteral("total_revenue"), amount.isUndefined() ? 0.0 : parseReportAmount(amount));
        }
    }
    return summary;
}

QList<PosReportSlice> mixFromDocument(const std::optional<QJsonObject> &document)
{
    QList<PosReportSlice> slices;
    if (!document)
        return slices;
    for (const QJsonObject &row : documentRows(*document)) {
        const QJsonValue labelValue = firstPresent(row, {"label", "description", "name"});
        PosReportSlice slice;
        slice.label = (labelValue.isUndefined() ? QString() : textOf(labelValue)).trimmed();
        if (slice.label.isEmpty())
            continue;
        const QJsonValue amount = firstPresent(row, {"amount", "display", "value"});
        slice.amount = amount.isUndefined() ? 0.0 : parseReportAmount(amount);
        const QString display = json::textFormOr(row.value(QStringLiteral("display")));
        const qsizetype slash = display.indexOf(u'/');
        // A display such as "12 / 340.00" carries the count before the slash and gives 12. The
        // test also rules out a missing slash (-1) and a leading one, and if the left part is not
        // a whole number the count is left as it was.
        if (slash > 0) {
            bool ok = false;
            const qint64 count = display.left(slash).trimmed().toLongLong(&ok);
            if (ok)
                slice.count = count;
        }
        slices.append(slice);
    }
    return slices;
}

bool createdInRange(const QJsonObject &order, const QDate &first, const QDate &last)
{
    const QJsonValue created = order.value(QStringLiteral("created_at"));
    // Orders with no date, or with one that cannot be read, are kept instead of being dropped from
    // the report.
    if (json::isAbsent(created))
        return true;
    const QString text = textOf(created).trimmed();
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid())
        return true;
    // The day is taken in local time and both ends are inclusive. An order stamped 23:30 UTC
    // belongs to the following day on a device two hours ahead of UTC.
    const QDate day = moment.toLocalTime().date();
    return !(day < first) && !(day > last);
}

QList<QJsonObject> orderRows(const QJsonValue &reply)
{
    QList<QJsonObject> rows;
    if (!reply.isObject())
        return rows;
    // Finds the list under "data" or "orders", either at the top or inside a "data" object.
    // {"data":[...]} and {"data":{"orders":[...]}} both work. Any other shape gives no rows, which
    // the scans take as the end.
    QJsonObject place = reply.toObject();
    if (place.value(QStringLiteral("data")).isObject())
        place = place.value(QStringLiteral("data")).toObject();
    QJsonValue list = place.value(QStringLiteral("data"));
    if (list.isUndefined())
        list = place.value(QStringLiteral("orders"));
    if (!list.isArray())
        return rows;
    for (const QJsonValue &entry : list.toArray()) {
        if (entry.isObject())
            rows.append(entry.toObject());
    }
    return rows;
}

QString staffName(const QJsonObject &detail)
{
    const QJsonValue logs = detail.value(QStringLiteral("status_logs"));
    if (!logs.isArray())
        return unassigned;
    for (const QJsonValue &entry : logs.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonValue user = entry.toObject().value(QStringLiteral("user"));
        if (!user.isObject())
            continue;
        const QString name = json::textFormOr(user.toObject().value(QStringLiteral("name"))).trimmed();
        // The first log entry with a non-blank user name decides; later entries are not
        // considered.
        if (!name.isEmpty())
            return name;
    }
    return unassigned;
}

QList<PosReportSlice> staffSlices(const QList<QJsonObject> &namedRows)
{
    QList<PosReportSlice> slices;
    // Maps a name to its position in slices. Positions stay valid while the list grows, whereas
    // pointers into it might not.
    QHash<QString, qsizetype> at;
    for (const QJsonObject &row : namedRows) {
        QString name = json::textFormOr(row.value(QStringLiteral("staff_name"))).trimmed();
        if (name.isEmpty())
            name = unassigned;
        auto it = at.find(name);
        if (it == at.end()) {
            it = at.insert(name, slices.size());
            PosReportSlice slice;
            slice.label = name;
            // The count is optional, so it has to be set here before the increment below
            // dereferences it.
            slice.count = 0;
            slices.append(slice);
        }
        PosReportSlice &slice = slices[*it];
        slice.count = *slice.count + 1;
        slice.amount += parseReportAmount(row.value(QStringLiteral("total")));
        const QJsonValue tipTotal = row.value(QStringLiteral("tip_total"));
        // Falls back to "tip" only when "tip_total" is absent. A total of 0 is used as it is.
        const QJsonValue tip = json::isAbsent(tipTotal) ? row.value(QStringLiteral("tip")) : tipTotal;
        slice.tips += parseReportAmount(tip);
        slice.items += parseReportAmount(row.value(QStringLiteral("items_count")));
    }
    // Highest amount first, with equal amounts left in order of first appearance. Sorting has to
    // come last, because it makes the positions stored in the map wrong.
    std::stable_sort(slices.begin(), slices.end(),
                     [](const PosReportSlice &a, const PosReportSlice &b) { return a.amount > b.amount; });
    return slices;
}

// Counts ReportClient objects only. A network manager still waiting for its deferred deletion is
// no longer included.
int liveClients()
{
    return liveClientCount;
}

} // namespace posreport
