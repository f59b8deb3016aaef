// Orders, payments, print payloads, tables and the waiter floor.
#include "services/pos_api.h"

#include "utils/json_utils.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;

namespace {

// Used by createOrder only; the other requests in this file set no timeout of their own.
constexpr auto orderAttemptTimeout = 20s;

// The unnamed namespace keeps this helper local to the file, so another source file can define its
// own with the same name without a clash at link time.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// orderPath(42, "/pay") gives "/orders/42/pay" and orderPath(42) gives "/orders/42". The number is
// filled in first and can hold no percent sign, so the second arg() can only touch its own
// placeholder.
QString orderPath(qint64 orderId, const char *rest = "")
{
    return QStringLiteral("/orders/%1%2").arg(orderId).arg(QLatin1String(rest));
}

// The keys that create, park, sync and the kitchen sends share, in their order.
void addOrderLines(PosJsonBody &body, const PosOrderInput &order, bool withTerminal)
{
    // Items and type go into every body, while the rest depends on what the order holds. A key
    // added here reaches all five callers.
    body.add(key("items"), order.items);
    body.add(key("type"), order.orderType);
    // Creating and parking pass true; syncing and both kitchen sends pass false, so those bodies
    // do not name a terminal.
    if (withTerminal)
        body.addIfGiven(key("pos_terminal_id"), order.terminalId);
    body.addIfGiven(key("table_id"), order.tableId);
    body.addIfGiven(key("customer_id"), order.customerId);
    body.addNonEmpty(key("customer_name"), order.customerName);
    body.addNonEmpty(key("notes"), order.notes);
}

// A request the register may send again after a lost reply names itself, in
// the header and the body, so the server books it once whatever was lost.
PosHeaders withIdempotencyKey(PosHeaders headers, const QString &idempotencyKey)
{
    // An empty key adds no header. The headers are this function's own copy, so the caller's list
    // stays as it was.
    if (!idempotencyKey.isEmpty())
        headers.append({"Idempotency-Key", idempotencyKey.toUtf8()});
    return headers;
}

// A payment on an order placed elsewhere (online, another device, a split
// part) names the register and shift that took it, as the sale itself does.
void addTill(PosJsonBody &body, const PosPaymentTill &till)
{
    body.addIfGiven(key("pos_terminal_id"), till.terminalId);
    body.addIfGiven(key("shift_id"), till.shiftId);
}

// Filter, page and page size are always sent. The search is trimmed and, like status and source,
// left out when nothing remains, so "  " sends no "q" at all.
PosQuery recentOrdersQuery(const QString &filter, int perPage, int page, const QString &query,
                           const QString &status, const QString &source)
{
    PosQuery params{
        {key("filter"), filter},
        {key("page"), QString::number(page)},
        {key("per_page"), QString::number(perPage)},
    };
    if (!query.trimmed().isEmpty())
        params.append({key("q"), query.trimmed()});
    if (!status.isEmpty())
        params.append({key("status"), status});
    if (!source.isEmpty())
        params.append({key("source"), source});
    return params;
}

// The back-office list's query; a blank search and an empty status or source are left out.
PosQuery adminOrdersQuery(const QString &period, const QString &status, int page, const QString &payment,
                          const QString &q, const QString &source)
{
    PosQuery params;
    if (!q.trimmed().isEmpty())
        params.append({key("q"), q.trimmed()});
    if (!status.isEmpty())
        params.append({key("status"), status});
    if (!source.isEmpty())
        params.append({key("source"), source});
    // Period, payment and page are sent even when they hold "all" or the first page; only the
    // three above are optional.
    params.append({key("period"), period});
    params.append({key("payment"), payment});
    params.append({key("page"), QString::number(page)});
    return params;
}

// Keeps the order of the rows and compares in lower case, so "Draft" passes too. The draft search
// relies on this to filter replies that may hold other statuses.
QList<AdminOrderSummary> onlyDrafts(const QList<AdminOrderSummary> &rows)
{
    QList<AdminOrderSummary> drafts;
    for (const AdminOrderSummary &row : rows) {
        if (row.status.toLower() == u"draft")
            drafts.append(row);
    }
    return drafts;
}

// Wraps drafts that were already filtered. The total counts only the drafts handed in, while the
// page numbers come from the reply: 3 drafts out of 50 rows on page 1 of 4 give total 3 and last
// page 4.
AdminOrdersPage draftPage(QList<AdminOrderSummary> drafts, qint64 currentPage, qint64 lastPage)
{
    AdminOrdersPage page;
    // The size must be read before the next line moves the list away; after the move it would no
    // longer tell how many drafts there were.
    page.total = drafts.size();
    page.data = std::move(drafts);
    page.currentPage = currentPage;
    page.lastPage = lastPage;
    return page;
}

} // namespace

// A missing or null "order" is not an object either, so both end in the exception with the
// caller's own message. Parking, syncing and the kitchen sends all read their reply through here.
PlacedPosOrder PosApi::orderFromMember(const QJsonObject &reply, const QString &missingMessage)
{
    const QJsonValue order = unwrapData(reply).value(key("order"));
    if (!order.isObject())
        throw PosApiException(missingMessage);
    return PlacedPosOrder::fromJson(order.toObject());
}

// ---------------------------------------------------------------- placing and paying

QCoro::Task<PlacedPosOrder> PosApi::createOrder(PosSession session, PosOrderInput order)
{
    // Builds the body, sends it through the rate-limit helper and then sorts the reply into three
    // cases: a new order, an order the server already held, or a failure.
    const PosApiTransport net = transport();
    PosJsonBody body;
    addOrderLines(body, order, true);
    body.addIfGiven(key("discount"), order.discount);
    body.add(key("pos_register_payment"), order.registerPayment);
    body.add(key("idempotency_key"), order.idempotencyKey);
    if (order.offlineToken)
        body.add(key("offline_token"), *order.offlineToken);
    // The snapshot goes out only when there are sold lines, so a sale without them sends no empty
    // list.
    if (!order.soldLines.isEmpty())
        body.add(key("cart_snapshot"), QJsonValue(order.soldLines));
    if (order.shiftId)
        body.add(key("shift_id"), *order.shiftId);
    if (order.drawerCountedShiftId)
        body.add(key("drawer_counted_shift_id"), *order.drawerCountedShiftId);
    // Sent only as true; a sale without a printed ticket leaves the key out instead of sending
    // false.
    if (order.kitchenTicketPrinted)
        body.add(key("kot_printed"), QJsonValue(true));

    // The request is assembled by hand because the code below needs both the status and the parsed
    // body of a failed reply, to tell a repeated order from a real error.
    PosHttpRequest request;
    request.method = "POST";
    request.url = buildUrl(session.apiBaseUrl(), key("/orders"));
    request.headers = withIdempotencyKey(adminHeaders(session), order.idempotencyKey);
    request.body = body.toJson();
    request.timeout = orderAttemptTimeout;

    const PosHttpReply reply = co_await sendThroughRateLimit(net, std::move(request));
    // Parsed before the status is looked at, since the success branch, the replay check and the
    // final exception all read the same object.
    const QJsonObject parsed = decodeJsonBody(reply);

    if (reply.isSuccess()) {
        // A success status without an order in the body is still a failure for the register: there
        // would be no order to show or print.
        if (auto placed = placedOrderFromBody(parsed))
            co_return *placed;
        throw PosApiException(key("Order response missing order payload."), reply.status);
    }

    // A repeated idempotency key is answered with the order the server already
    // holds. Only a client-error reply can be such an answer: a 5xx whose text
    // happens to say "duplicate" is a server fault, not a placed order.
    if (reply.status >= 400 && reply.status <= 499 && isExistingOrderReplay(reply.status, parsed)) {
        // Held outside the try so that the decision is made after it. Only a format error is
        // swallowed; any other exception leaves the method.
        std::optional<PlacedPosOrder> replayed;
        try {
            replayed = placedOrderFromBody(parsed);
        } catch (const JsonFormatError &) {
            // An unreadable order in an error reply leaves the error standing.
        }
        // An order needs a positive id to count as placed. With id 0 the code falls through and
        // reports the server's error.
        if (replayed && replayed->id > 0)
            co_return *replayed;
    }
    throw apiException(reply, parsed, reply.status != 429);
}

// Pays an order that already exists, so the payment is the one required part and everything else
// is sent only when the options carry it. Unlike createOrder it sends no idempotency key.
QCoro::Task<QJsonObject> PosApi::payOrder(PosSession session, qint64 orderId, QJsonObject registerPayment,
                                          PosPayOrderOptions options)
{
    const PosApiTransport net = transport();
    PosJsonBody body;
    body.add(key("pos_register_payment"), registerPayment);
    // Tests whether items were given, not whether there are any: a given but empty list is still
    // sent.
    if (options.items)
        body.add(key("items"), *options.items);
    body.addNonEmpty(key("type"), options.orderType);
    body.addIfGiven(key("table_id"), options.tableId);
    body.addIfGiven(key("customer_id"), options.customerId);
    body.addNonEmpty(key("customer_name"), options.customerName);
    body.addNonEmpty(key("notes"), options.notes);
    body.addIfGiven(key("discount"), options.discount);
    addTill(body, options.till);

    PosHttpRequest request;
    request.method = "POST";
    request.url = buildUrl(session.apiBaseUrl(), orderPath(orderId, "/pay"));
    request.headers = adminHeaders(session);
    request.body = body.toJson();

    const PosHttpReply reply = co_await sendThroughRateLimit(net, std::move(request));
    co_return unwrapData(decode(reply, reply.status != 429));
}

// Sends the same lines, terminal and discount as createOrder but no payment. An empty idempotency
// key is left out of the body and the header alike.
QCoro::Task<PlacedPosOrder> PosApi::parkOrder(PosSession session, PosOrderInput order)
{
    const PosApiTransport net = transport();
    PosJsonBody body;
    addOrderLines(body, order, true);
    body.addIfGiven(key("discount"), order.discount);
    body.addNonEmpty(key("idempotency_key"), order.idempotencyKey);
    const QJsonObject reply =
        co_await net.requestJson("POST", buildUrl(session.apiBaseUrl(), key("/orders/park")),
                                 withIdempotencyKey(adminHeaders(session), order.idempotencyKey), body);
    co_return orderFromMember(reply, key("Park response missing order payload."));
}

// PUTs the lines and discount to the order's own path, so the order must already have an id from
// the server. The terminal is left out.
QCoro::Task<PlacedPosOrder> PosApi::syncOpenOrder(PosSession session, qint64 orderId, PosOrderInput order)
{
    const PosApiTransport net = transport();
    PosJsonBody body;
    addOrderLines(body, order, false);
    body.addIfGiven(key("discount"), order.discount);
    const QJsonObject reply = co_await net.requestJson("PUT", buildUrl(session.apiBaseUrl(), orderPath(orderId)),
                                                       adminHeaders(session), body);
    co_return orderFromMember(reply, key("Sync response missing order payload."));
}

// For an order with no id yet: it posts to the collection path, and the returned order carries the
// id that appendToKitchen and payOrder need later. No discount is sent.
QCoro::Task<PlacedPosOrder> PosApi::sendToKitchen(PosSession session, PosOrderInput order)
{
    const PosApiTransport net = transport();
    PosJsonBody body;
    addOrderLines(body, order, false);
    const QJsonObject reply = co_await net.requestJson(
        "POST", buildUrl(session.apiBaseUrl(), key("/orders/send-to-kitchen")), adminHeaders(session), body);
    co_return orderFromMember(reply, key("Send to kitchen response missing order payload."));
}

// Same body as sendToKitchen, but the order id in the path ties the lines to an existing order.
QCoro::Task<PlacedPosOrder> PosApi::appendToKitchen(PosSession session, qint64 orderId, PosOrderInput order)
{
    const PosApiTransport net = transport();
    PosJsonBody body;
    addOrderLines(body, order, false);
    const QJsonObject reply = co_await net.requestJson(
        "POST", buildUrl(session.apiBaseUrl(), orderPath(orderId, "/send-to-kitchen")), adminHeaders(session), body);
    co_return orderFromMember(reply, key("Append to kitchen response missing order payload."));
}

// ---------------------------------------------------------------- reading and changing orders

QCoro::Task<QList<QJsonObject>> PosApi::fetchOpenOrders(PosSession session)
{
    // The list is taken from the "orders" member after unwrapping, and its entries stay plain JSON
    // objects for the caller to interpret.
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(buildUrl(session.apiBaseUrl(), key("/open-orders")),
                                                   adminHeaders(session));
    co_return objectEntries(unwrapData(reply), key("orders"));
}

// Returns the whole unwrapped object and not just the rows, so whatever paging data the server
// puts beside them stays available.
QCoro::Task<QJsonObject> PosApi::fetchRecentOrders(PosSession session, QString filter, int perPage, int page,
                                                   QString query, QString status, QString source)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(
        buildUrl(session.apiBaseUrl(), key("/recent-orders"),
                 recentOrdersQuery(filter, perPage, page, query, status, source)),
        adminHeaders(session));
    co_return unwrapData(reply);
}

// Baseline wins over sinceId: with baseline true and sinceId 10 only "baseline=1" is sent. With
// neither, the query is empty. The id is tested for presence, so a sinceId of 0 is sent.
QCoro::Task<QJsonObject> PosApi::fetchNewOrders(PosSession session, bool baseline, std::optional<qint64> sinceId)
{
    const PosApiTransport net = transport();
    PosQuery params;
    if (baseline)
        params.append({key("baseline"), key("1")});
    else if (sinceId)
        params.append({key("since_id"), QString::number(*sinceId)});
    const QJsonObject reply = co_await net.getJson(buildUrl(session.apiBaseUrl(), key("/new-orders"), params),
                                                   adminHeaders(session));
    co_return unwrapData(reply);
}

// Reads the same path as fetchOrderForView and differs in the purpose: "append" when lines are to
// be added, otherwise none at all.
QCoro::Task<QJsonObject> PosApi::fetchOrderForResume(PosSession session, qint64 orderId, bool forAppend)
{
    const PosApiTransport net = transport();
    PosQuery params;
    if (forAppend)
        params.append({key("purpose"), key("append")});
    const QJsonObject reply = co_await net.getJson(buildUrl(session.apiBaseUrl(), orderPath(orderId), params),
                                                   adminHeaders(session));
    co_return unwrapData(reply);
}

// Always asks with the purpose "view" and returns the order itself, unlike fetchOrderForResume,
// which returns the surrounding data.
QCoro::Task<QJsonObject> PosApi::fetchOrderForView(PosSession session, qint64 orderId)
{
    const PosApiTransport net = transport();
    const QUrl url = buildUrl(session.apiBaseUrl(), orderPath(orderId), PosQuery{{key("purpose"), key("view")}});
    const QJsonObject reply = co_await net.getJson(url, adminHeaders(session));
    const QJsonObject data = unwrapData(reply);
    const QJsonValue order = data.value(key("order"));
    // A reply without an "order" object is taken to be the order itself, so callers get the same
    // shape either way.
    co_return order.isObject() ? order.toObject() : data;
}

// Refund, reason and note travel only with the exact status "cancelled"; for any other status they
// are dropped even if the caller filled them in.
QCoro::Task<QJsonObject> PosApi::updateOrderStatus(PosSession session, qint64 orderId, QString status, bool refund,
                                                   QString cancelReason, QString cancelNote)
{
    const PosApiTransport net = transport();
    PosJsonBody body;
    body.add(key("status"), status);
    if (status == u"cancelled") {
        // Sent only as true, so cancelling without a refund leaves the key out.
        if (refund)
            body.add(key("refund"), true);
        body.addNonEmpty(key("cancel_reason"), cancelReason);
        body.addNonEmpty(key("cancel_note"), cancelNote);
    }
    const QJsonObject reply = co_await net.requestJson(
        "PATCH", buildUrl(session.apiBaseUrl(), orderPath(orderId, "/status")), adminHeaders(session), body);
    co_return unwrapData(reply);
}

// ---------------------------------------------------------------- print payloads

QCoro::Task<QJsonObject> PosApi::fetchReceipt(PosSession session, qint64 orderId)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(buildUrl(session.apiBaseUrl(), orderPath(orderId, "/receipt")),
                                                   adminHeaders(session));
    co_return unwrapData(reply);
}

// The order number is text, not a numeric id, so it goes through pathSegment instead of orderPath
// before it becomes part of the address.
QCoro::Task<QJsonObject> PosApi::fetchReceiptByOrderNumber(PosSession session, bool handoff, QString orderNumber)
{
    const PosApiTransport net = transport();
    const QString path = key("/orders/") + pathSegment(orderNumber) + key("/receipt");
    PosQuery params;
    if (handoff)
        params.append({key("handoff"), key("1")});
    const QJsonObject reply = co_await net.getJson(buildUrl(session.apiBaseUrl(), path, params), adminHeaders(session));
    co_return unwrapData(reply);
}

// A round of 0 or less means no particular round was asked for, and the parameter is left out;
// round 2 sends "kot_round=2".
QCoro::Task<QJsonObject> PosApi::fetchKotByOrderNumber(PosSession session, QString orderNumber, qint64 kotRound)
{
    const PosApiTransport net = transport();
    const QString path = key("/orders/") + pathSegment(orderNumber) + key("/kot");
    PosQuery params;
    if (kotRound > 0)
        params.append({key("kot_round"), QString::number(kotRound)});
    const QJsonObject reply = co_await net.getJson(buildUrl(session.apiBaseUrl(), path, params), adminHeaders(session));
    co_return unwrapData(reply);
}

// ---------------------------------------------------------------- payments of an order

QCoro::Task<QJsonObject> PosApi::fetchPaymentStatus(PosSession session, qint64 orderId)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(
        buildUrl(session.apiBaseUrl(), orderPath(orderId, "/payment/status")), adminHeaders(session));
    co_return unwrapData(reply);
}

// The reply is rearranged into the shape PosOrderPaymentInfo::fromJson reads, with the type fixed
// to "dynamic_qr" instead of being taken from the server.
QCoro::Task<PosOrderPaymentInfo> PosApi::fetchPaymentQr(PosSession session, qint64 orderId)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(buildUrl(session.apiBaseUrl(), orderPath(orderId, "/payment/qr")),
                                                   adminHeaders(session));
    const QJsonObject data = unwrapData(reply);
    QJsonObject info;
    info.insert(key("type"), key("dynamic_qr"));
    // Inserting an absent value leaves the key out.
    info.insert(key("gateway"), data.value(key("gateway")));
    info.insert(key("timeout_seconds"), data.value(key("timeout_seconds")));
    const QJsonValue amount = data.value(key("amount"));
    // The amount is preferred and "amount_due" steps in only when it is absent: {"amount_due":
    // 12.5} gives 12.5, while an amount of 0 that is present stays 0.
    info.insert(key("amount"), json::isAbsent(amount) ? data.value(key("amount_due")) : amount);
    info.insert(key("qr"), data.value(key("qr")));
    co_return PosOrderPaymentInfo::fromJson(info);
}

// Adds one payment to an order, naming the till that took it. The caller should reuse the same
// idempotency key when it repeats a payment, since a new key would name a different request.
QCoro::Task<QJsonObject> PosApi::addOrderPayment(PosSession session, qint64 orderId, double amount, QString method,
                                                 QString note, std::optional<double> cashTendered, PosPaymentTill till,
                                                 QString idempotencyKey)
{
    const PosApiTransport net = transport();
    PosJsonBody body;
    body.add(key("amount"), amount);
    body.add(key("method"), method);
    body.addTrimmed(key("note"), note);
    // Cash tendered is optional and separate from the amount: a bill of 18 paid with a 20 note has
    // amount 18 and cash tendered 20.
    body.addIfGiven(key("cash_tendered"), cashTendered);
    addTill(body, till);
    body.addNonEmpty(key("idempotency_key"), idempotencyKey);
    const QJsonObject reply =
        co_await net.requestJson("POST", buildUrl(session.apiBaseUrl(), orderPath(orderId, "/payments")),
                                 withIdempotencyKey(adminHeaders(session), idempotencyKey), body);
    co_return unwrapData(reply);
}

// Same path as addOrderPayment; the GET method makes it a read.
QCoro::Task<QJsonObject> PosApi::fetchOrderPayments(PosSession session, qint64 orderId)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(buildUrl(session.apiBaseUrl(), orderPath(orderId, "/payments")),
                                                   adminHeaders(session));
    co_return unwrapData(reply);
}

// ---------------------------------------------------------------- tables and waiter floor

QCoro::Task<QJsonObject> PosApi::fetchTables(PosSession session)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(buildUrl(session.apiBaseUrl(), key("/tables")),
                                                   adminHeaders(session));
    co_return unwrapData(reply);
}

// The status is passed on as given, with no check here, so a value the server does not accept
// comes back as its failure.
QCoro::Task<QJsonObject> PosApi::updateTableStatus(PosSession session, qint64 tableId, QString status)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.requestJson(
        "PATCH", buildUrl(session.apiBaseUrl(), QStringLiteral("/tables/%1/status").arg(tableId)),
        adminHeaders(session), PosJsonBody().add(key("status"), status));
    co_return unwrapData(reply);
}

// Reads the same "orders" member as fetchOpenOrders but from the waiter floor's own route.
QCoro::Task<QList<QJsonObject>> PosApi::fetchFloorOrders(PosSession session)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(buildUrl(session.apiBaseUrl(), key("/floor-orders")),
                                                   adminHeaders(session));
    co_return objectEntries(unwrapData(reply), key("orders"));
}

// With a ticket id the request names that one kitchen ticket; without one the body names only the
// order through its path.
QCoro::Task<QJsonObject> PosApi::markServed(PosSession session, qint64 orderId, std::optional<qint64> kitchenTicketId)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.requestJson(
        "POST", buildUrl(session.apiBaseUrl(), orderPath(orderId, "/mark-served")), adminHeaders(session),
        PosJsonBody().addIfGiven(key("kitchen_ticket_id"), kitchenTicketId));
    co_return unwrapData(reply);
}

// The mode is always sent; item ids, parts and note are added only when they hold something, and
// this method does not check that they suit the mode.
QCoro::Task<QJsonObject> PosApi::requestBill(PosSession session, qint64 orderId, QString mode, QString note,
                                             QList<qint64> orderItemIds, std::optional<int> parts)
{
    const PosApiTransport net = transport();
    PosJsonBody body;
    body.add(key("mode"), mode);
    // An empty selection leaves the key out, so the server never receives an empty id list.
    // Otherwise the ids keep the caller's order.
    if (!orderItemIds.isEmpty()) {
        QJsonArray ids;
        // as_const lets the loop read the implicitly shared list without Qt detaching it into a
        // deep copy.
        for (qint64 id : std::as_const(orderItemIds))
            ids.append(id);
        body.add(key("order_item_ids"), ids);
    }
    if (parts)
        body.add(key("parts"), *parts);
    body.addTrimmed(key("note"), note);
    const QJsonObject reply = co_await net.requestJson(
        "POST", buildUrl(session.apiBaseUrl(), orderPath(orderId, "/request-bill")), adminHeaders(session), body);
    co_return unwrapData(reply);
}

QCoro::Task<QJsonObject> PosApi::clearBillRequest(PosSession session, qint64 orderId)
{
    const PosApiTransport net = transport();
    // The order id in the path is all the server is told; the body is an empty PosJsonBody because
    // requestJson takes one.
    const QJsonObject reply = co_await net.requestJson(
        "POST", buildUrl(session.apiBaseUrl(), orderPath(orderId, "/clear-bill-request")), adminHeaders(session),
        PosJsonBody());
    co_return unwrapData(reply);
}

// ---------------------------------------------------------------- back-office order list

std::pair<std::optional<QDate>, std::optional<QDate>> PosApi::adminOrderDateRange(const QString &period,
                                                                                 const QDate &today)
{
    // Both ends of a range are included. "all" has no bounds, and the caller then sends no date
    // parameters.
    if (period == u"all")
        return {std::nullopt, std::nullopt};
    if (period == u"yesterday")
        return {today.addDays(-1), today.addDays(-1)};
    // Today counts as one of the seven days, hence minus 6: if today is the 10th, the range runs
    // from the 4th to the 10th.
    if (period == u"last_7_days")
        return {today.addDays(-6), today};
    // Every other period, unknown ones included, means today, so a new period needs its own branch
    // above.
    return {today, today};
}

// Accepts several reply shapes: a page object inside "data", a bare list in "data" or "orders"
// with "meta" beside it, or a page at the top level. fetchAdminOrders and the draft search both
// depend on it.
AdminOrdersPage PosApi::adminOrdersPage(const QJsonObject &reply)
{
    const QJsonValue data = reply.value(key("data"));
    if (data.isObject())
        return AdminOrdersPage::fromJson(data.toObject());
    // A missing "meta" turns into an empty object here, so the page built below always has that
    // member.
    const QJsonObject meta = reply.value(key("meta")).toObject();
    const QJsonValue orders = reply.value(key("orders"));
    if (data.isArray() || orders.isArray()) {
        QJsonObject page;
        // When both are lists, "data" wins over "orders".
        page.insert(key("data"), data.isArray() ? data : orders);
        page.insert(key("meta"), meta);
        return AdminOrdersPage::fromJson(page);
    }
    return AdminOrdersPage::fromJson(reply);
}

QCoro::Task<AdminOrdersPage> PosApi::fetchAdminOrders(PosSession session, QString period, QString status, int page,
                                                      QString payment, QString q, QString source)
{
    // Drafts take a separate path with fallbacks. Moving the arguments is fine because this branch
    // returns and nothing below reads them again.
    if (status == u"draft")
        co_return co_await fetchDraftAdminOrders(std::move(session), std::move(period), page, std::move(payment),
                                                 std::move(q), std::move(source));
    const PosApiTransport net = transport();
    const PosQuery params = adminOrdersQuery(period, status, page, payment, q, source);
    // adminUrl already gives the full address, so the path argument of buildUrl stays empty and
    // only the query is added.
    const QJsonObject reply = co_await net.getJson(buildUrl(adminUrl(session, key("/orders")), QString(), params),
                                                   adminHeaders(session));
    co_return adminOrdersPage(reply);
}

// Tries up to four requests in turn: two order addresses asked for drafts, then the recent orders,
// then the back-office list without a status. Rows are filtered again after each reply, so no
// other status reaches the caller.
QCoro::Task<AdminOrdersPage> PosApi::fetchDraftAdminOrders(PosSession session, QString period, int page,
                                                           QString payment, QString q, QString source)
{
    const PosApiTransport net = transport();
    const PosHeaders headers = adminHeaders(session);
    const QString search = q.trimmed();
    // The range is worked out from the device's local date, once, so both addresses below are
    // asked for the same days.
    const auto [from, to] = adminOrderDateRange(period, QDate::currentDate());

    PosQuery draftQuery{{key("status"), key("draft")}, {key("branch"), QString::number(session.branchId)}};
    if (!search.isEmpty())
        draftQuery.append({key("q"), search});
    if (!source.isEmpty())
        draftQuery.append({key("source"), source});
    if (from)
        draftQuery.append({key("date_from"), from->toString(QStringLiteral("yyyy-MM-dd"))});
    if (to)
        draftQuery.append({key("date_to"), to->toString(QStringLiteral("yyyy-MM-dd"))});
    // Here "all" is expressed by leaving the parameter out, unlike adminOrdersQuery, which always
    // sends the payment.
    if (payment != u"all")
        draftQuery.append({key("payment"), payment});
    draftQuery.append({key("page"), QString::number(page)});

    // The order matters: the v1 address is asked first, and the second only if the first fails or
    // its rows hold no drafts.
    const QStringList addresses{session.v1BaseUrl() + key("/admin/orders"), adminUrl(session, key("/orders"))};
    for (const QString &address : addresses) {
        // C++ does not allow co_await inside a catch handler, so a failure just leaves this empty
        // and the next request starts outside the handler.
        std::optional<AdminOrdersPage> found;
        try {
            const QJsonObject reply = co_await net.getJson(buildUrl(address, QString(), draftQuery), headers);
            found = adminOrdersPage(reply);
        } catch (...) {
            // Any failure of this address moves on to the next.
        }
        if (!found)
            continue;
        QList<AdminOrderSummary> drafts = onlyDrafts(found->data);
        // An empty page is a valid answer: there are no drafts. Rows without a single draft
        // suggest the status filter was not applied, so 20 rows with 0 drafts move on, while 20
        // rows with 3 drafts return those 3.
        if (!drafts.isEmpty() || found->data.isEmpty())
            co_return draftPage(std::move(drafts), found->currentPage, found->lastPage);
    }

    {
        // Filled only when at least one draft turns up; a failure or a list without drafts leaves
        // it empty and leads to the last request.
        std::optional<AdminOrdersPage> fromRecent;
        try {
            const QString filter = period == u"all" ? key("all") : key("today");
            const QJsonObject reply = co_await net.getJson(
                buildUrl(session.apiBaseUrl(), key("/recent-orders"),
                         recentOrdersQuery(filter, 50, page, search, QString(), QString())),
                headers);
            const QJsonObject data = unwrapData(reply);
            QList<AdminOrderSummary> rows;
            for (const QJsonObject &row : objectEntries(data, key("orders")))
                rows.append(AdminOrderSummary::fromJson(row));
            QList<AdminOrderSummary> drafts = onlyDrafts(rows);
            if (!drafts.isEmpty()) {
                const QJsonObject meta = data.value(key("meta")).toObject();
                // Missing page numbers get defaults: the current page is the one asked for, and
                // the last page is 1.
                const qint64 current = parseJsonIntOrNull(meta.value(key("current_page"))).value_or(page);
                const qint64 last = parseJsonIntOrNull(meta.value(key("last_page"))).value_or(1);
                fromRecent = draftPage(std::move(drafts), current, last);
            }
        } catch (...) {
            // Passed over: the last request decides.
        }
        if (fromRecent)
            co_return *fromRecent;
    }

    // The empty status drops that parameter, so the server sends orders of every status and the
    // drafts are picked out here.
    const PosQuery lastQuery = adminOrdersQuery(period, QString(), page, payment, search, source);
    // This request stands outside any try block, so its failure reaches the caller; earlier ones
    // were swallowed because another attempt followed.
    const QJsonObject reply = co_await net.getJson(buildUrl(adminUrl(session, key("/orders")), QString(), lastQuery),
                                                   headers);
    const AdminOrdersPage last = adminOrdersPage(reply);
    // The result may be empty even when the reply had rows, and the page numbers still describe
    // the unfiltered list, so a later page can hold drafts when this one has none.
    co_return draftPage(onlyDrafts(last.data), last.currentPage, last.lastPage);
}
