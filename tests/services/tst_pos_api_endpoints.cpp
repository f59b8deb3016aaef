/*
 * A table of rows describes one client call each: the coroutine that makes it, the HTTP method,
 * path, headers, query and body it must send, and the canned reply it gets. The endpoint test
 * hands the rows one by one to runEndpointRow, and the logging test runs the same list again with
 * the Qt message handler captured. Behaviour that does not fit one request and one reply, such as
 * the draft search, the token cache and refused arguments, has its own test against a
 * FakePosServer. The version and build must be installed before any row runs, and process-wide
 * client state is reset before each test.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QScopeGuard>
#include <QTest>

#include "config/pos_app_info.h"
#include "services/pos_api.h"
#include "support/fake_pos_server.h"
#include "utils/pos_errors.h"

#include "pos_api_endpoint_table.h"

using Task = QCoro::Task<void>;
using Ctx = PosApiEndpointContext;

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object here
// without an error. A typo in a literal therefore shows up later, as a failed expectation on a
// reply that looks like {}.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Takes the part after the common prefix, leading slash included: "/sync" gives
// "/api/v1/pos/sync". The sign-in and token rows lie outside this prefix and spell their path out.
QByteArray sessionBase(const char *rest)
{
    return QByteArray("/api/v1/pos") + rest;
}

// A full order input: every optional key given.
PosOrderInput fullOrder()
{
    PosOrderInput order;
    // The expected bodies below repeat these values as text, so a change to this order has to be
    // made in fullOrderLines, discountJson and the rows that use fullOrder() as well.
    order.items = QJsonArray{QJsonObject{{"menu_item_id", 1}, {"quantity", 2}}};
    order.orderType = QStringLiteral("dine_in");
    order.terminalId = 3;
    order.tableId = 4;
    order.customerId = 5;
    order.customerName = QStringLiteral("Ann");
    order.notes = QStringLiteral("no ice");
    order.discount = QJsonObject{{"type", "percent"}, {"value", 10}};
    order.registerPayment = QJsonObject{{"method", "cash"}};
    // A key that is not empty makes createOrder and parkOrder send it twice, as a header and in
    // the body. The sync and kitchen rows use the same order and expect it in neither place.
    order.idempotencyKey = QStringLiteral("key-1");
    return order;
}

// Leaves items empty and sets no ids, customer, notes, discount or key. The rows show how the gaps
// are sent: items still goes out as [], while the unset ids and texts are left out of the body.
PosOrderInput bareOrder()
{
    PosOrderInput order;
    order.orderType = QStringLiteral("takeaway");
    order.registerPayment = QJsonObject{{"method", "card"}};
    return order;
}

// A fragment without its braces, so that each row can close it with the tail its endpoint sends.
const QByteArray fullOrderLines =
    R"("items":[{"menu_item_id":1,"quantity":2}],"type":"dine_in")";
// Kept apart from fullOrderLines because sendToKitchen is given the same order but must leave the
// discount out.
const QByteArray discountJson = R"("discount":{"type":"percent","value":10})";
// The order sits two levels down, under data and then order, which lets the rows show how far each
// call unwraps a reply.
const QByteArray orderReply = R"({"data":{"order":{"id":77,"order_number":"A-77"}}})";

// Takes the body as text rather than as an object, for replies that are already written out, such
// as orderReply.
FakeReply jsonText(int status, const QByteArray &body)
{
    return FakeReply::raw(status, body, "application/json");
}

// The defaults describe a call with no body, no query and a 200 reply holding {}. Passing {} for
// body gives nullopt, meaning no body, which differs from the text "{}" that the markServed row
// expects. The call lambdas take Ctx by value, so the context is copied into the coroutine frame
// and outlives each co_await; PosApi comes by reference and must be kept alive by whoever runs the
// row.
PosApiEndpointRow row(QString name, std::function<Task(PosApi &, Ctx)> call, QByteArray method, QByteArray path,
                      PosHeaders headers, std::optional<QByteArray> body = std::nullopt,
                      QList<std::pair<QString, QString>> query = {}, FakeReply reply = FakeReply::json(200, QJsonObject()))
{
    PosApiEndpointRow r;
    r.name = std::move(name);
    r.call = std::move(call);
    r.method = std::move(method);
    r.path = std::move(path);
    r.headers = std::move(headers);
    r.body = std::move(body);
    r.query = std::move(query);
    r.reply = std::move(reply);
    return r;
}

// Expected by the bootstrap and fetchSync rows. The version and build have to agree with the
// fixture values that initTestCase installs, and startPairing repeats the version in its body.
const QList<std::pair<QString, QString>> versionQuery{
    {"platform", "windows"}, {"app_version", "2.3.4"}, {"build_number", "57"}};

} // namespace

// A row's position is its index in the endpoint test and its name is the label in the test output,
// so a new row can go in anywhere as long as its name is not yet taken.
QList<PosApiEndpointRow> coreEndpointRows()
{
    // S is expected wherever the call is given a session. The calls that take a bare server
    // address instead, login and the two pairing calls, expect U.
    const PosHeaders S = endpointSessionHeaders();
    const PosHeaders U = endpointUnsignedHeaders();
    QList<PosApiEndpointRow> rows;

    // ---- scoped tokens
    rows << row("issueScopedToken", [](PosApi &api, Ctx c) -> Task {
        expectEqual(co_await api.issueScopedToken(c.session, "kitchen"), QStringLiteral("kt"), "token");
    }, "POST", "/api/v1/auth/scoped-token", S,
        R"j({"token_ability":"kitchen","device_name":"KOVRA POS (kitchen)"})j", {},
        FakeReply::json(200, object(R"({"data":{"token":"kt"}})")));
    // The token is at the top level of this reply but under data in the issueScopedToken row, so
    // the two rows together cover both places. The result is a copy of the caller's session with
    // only the token exchanged, hence the check that the branch survived.
    rows << row("createMenuImportSession", [](PosApi &api, Ctx c) -> Task {
        const PosSession scoped = co_await api.createMenuImportSession(c.session);
        expectEqual(scoped.token, QStringLiteral("admin-t"), "scoped token");
        expectEqual(scoped.branchId, c.session.branchId, "rest of the session kept");
    }, "POST", "/api/v1/auth/scoped-token", S,
        R"j({"token_ability":"admin","device_name":"KOVRA POS (admin)"})j", {},
        FakeReply::json(200, object(R"({"token":"admin-t"})")));

    // ---- sign-in and profile
    const FakeReply loginReply = FakeReply::json(200, object(R"({"data":{"token":"new-token",
        "user":{"id":5,"name":"Ana","email":"a@b.c","has_pos_pin":true},
        "current_restaurant":{"id":11},"current_branch":{"id":22}}})"));
    rows << row("login", [](PosApi &api, Ctx c) -> Task {
        // The extra slash at the end of the address is deliberate. The session must hold the
        // address without it, and the request must still arrive at /api/v1/auth/login rather than
        // at a path with a double slash.
        const StaffLoginResult result = co_await api.login("a@b.c", "pw-secret", c.serverUrl + "/", 11, 22);
        expectEqual(result.session.serverUrl, c.serverUrl, "normalised address in the session");
        expectEqual(result.session.token, QStringLiteral("new-token"), "token");
        expectEqual(result.session.branchId, qint64(22), "branch");
        expectEqual(result.session.hasPosPin, true, "has PIN");
    }, "POST", "/api/v1/auth/login", U,
        R"j({"email":"a@b.c","password":"pw-secret","token_ability":"pos","device_name":"KOVRA POS (windows)","restaurant_id":11,"branch_id":22})j",
        {}, loginReply);
    // With no restaurant and branch given, both keys are left out of the body; they are not sent
    // as null or 0.
    rows << row("login without location", [](PosApi &api, Ctx c) -> Task {
        co_await api.login("a@b.c", "pw", c.serverUrl);
    }, "POST", "/api/v1/auth/login", U,
        R"j({"email":"a@b.c","password":"pw","token_ability":"pos","device_name":"KOVRA POS (windows)"})j", {}, loginReply);
    rows << row("logout", [](PosApi &api, Ctx c) -> Task { co_await api.logout(c.session); },
                "POST", "/api/v1/auth/logout", S);
    rows << row("fetchMe", [](PosApi &api, Ctx c) -> Task {
        const StaffProfile me = co_await api.fetchMe(c.session);
        expectEqual(me.user.name, QStringLiteral("Ana"), "profile from the top level");
    }, "GET", "/api/v1/auth/me", S, {}, {}, FakeReply::json(200, object(R"({"user":{"id":5,"name":"Ana"}})")));
    rows << row("switchRestaurant", [](PosApi &api, Ctx c) -> Task { co_await api.switchRestaurant(c.session, 5); },
                "POST", "/api/v1/auth/switch-restaurant", S, R"({"restaurant_id":5})");
    rows << row("switchBranch", [](PosApi &api, Ctx c) -> Task { co_await api.switchBranch(c.session, 6); },
                "POST", "/api/v1/auth/switch-branch", S, R"({"branch_id":6})");
    rows << row("verifyPosPin", [](PosApi &api, Ctx c) -> Task { co_await api.verifyPosPin(c.session, "739146"); },
                "POST", "/api/v1/auth/verify-pos-pin", S, R"({"pin":"739146"})");
    // The current password is passed before the new PIN, while the body lists them the other way
    // round. Both are strings, so swapped arguments would compile, and the expected body is what
    // catches them.
    rows << row("setPosPin", [](PosApi &api, Ctx c) -> Task {
        co_await api.setPosPin(c.session, "old-pass", "918273");
    }, "POST", "/api/v1/auth/set-pos-pin", S, R"({"pin":"918273","current_password":"old-pass"})");

    // ---- pairing
    rows << row("startPairing", [](PosApi &api, Ctx c) -> Task {
        const PosPairingStartResult started = co_await api.startPairing(c.serverUrl);
        expectEqual(started.pairingCode, QStringLiteral("PC-1"), "code from the top level");
        expectEqual(started.deviceUuid, QString(), "nested device id is not read");
    }, "POST", "/api/v1/pos/pairing/start", U, R"({"platform":"windows","app_version":"2.3.4"})", {},
        FakeReply::json(200, object(R"({"pairing_code":"PC-1","data":{"device_uuid":"d"}})")));
    // The device id holds a space and a slash, so it must be encoded in the URL and come out
    // unchanged on the server's side. The expected pair holds the plain value.
    rows << row("pollPairing", [](PosApi &api, Ctx c) -> Task {
        const QJsonObject status = co_await api.pollPairing(c.serverUrl, "dev 1/2");
        expectEqual(status.value("data").isObject(), true, "whole reply, not unwrapped");
    }, "GET", "/api/v1/pos/pairing/status", U, {}, {{"device_uuid", "dev 1/2"}},
        FakeReply::json(200, object(R"({"data":{"status":"paired"}})")));

    // ---- bootstrap and sync
    rows << row("bootstrap", [](PosApi &api, Ctx c) -> Task {
        const PosBootstrap boot = co_await api.bootstrap(c.session);
        expectEqual(boot.branch.name, QStringLiteral("Main"), "branch");
    }, "GET", sessionBase("/bootstrap"), S, {}, versionQuery,
        FakeReply::json(200, object(R"({"data":{"restaurant":{"id":11,"name":"R"},"branch":{"id":22,"name":"Main"}}})")));
    rows << row("fetchSync", [](PosApi &api, Ctx c) -> Task { co_await api.fetchSync(c.session); },
                "GET", sessionBase("/sync"), S, {}, versionQuery);

    // ---- shift
    rows << row("openShift", [](PosApi &api, Ctx c) -> Task {
        const PosShift shift = co_await api.openShift(c.session, "Morning", 150.5);
        expectEqual(shift.id, qint64(3), "shift");
    }, "POST", sessionBase("/shift/open"), S, R"({"opening_float":150.5,"notes_opening":"Morning"})", {},
        FakeReply::json(200, object(R"({"data":{"shift":{"id":3}}})")));
    // An empty note drops notes_opening instead of sending "". The reply here has shift at the top
    // level, where the row above has it under data, so both forms must be read.
    rows << row("openShift without notes", [](PosApi &api, Ctx c) -> Task {
        co_await api.openShift(c.session, "", 100);
    }, "POST", sessionBase("/shift/open"), S, R"({"opening_float":100})", {},
        FakeReply::json(200, object(R"({"shift":{"id":3}})")));
    rows << row("closeShift", [](PosApi &api, Ctx c) -> Task { co_await api.closeShift(c.session, "late", 99.5); },
                "POST", sessionBase("/shift/close"), S, R"({"closing_cash":99.5,"notes_closing":"late"})");
    // Zero is a real amount and is still sent, whereas the empty note is left out. A test for
    // "falsy" values that dropped both would break this row.
    rows << row("closeShift without notes", [](PosApi &api, Ctx c) -> Task {
        co_await api.closeShift(c.session, "", 0);
    }, "POST", sessionBase("/shift/close"), S, R"({"closing_cash":0})");
    rows << row("fetchShiftCloseSummary", [](PosApi &api, Ctx c) -> Task {
        const PosShiftCloseSummary summary = co_await api.fetchShiftCloseSummary(c.session);
        expectEqual(summary.ordersCount, qint64(4), "summary");
    }, "GET", sessionBase("/shift/summary"), S, {}, {},
        FakeReply::json(200, object(R"({"summary":{"orders_count":4}})")));

    // ---- customers
    rows << row("searchCustomers", [](PosApi &api, Ctx c) -> Task {
        const QList<QJsonObject> found = co_await api.searchCustomers(c.session, "  ann+co  ");
        expectEqual(found.size(), qsizetype(2), "only the object entries");
    }, "GET", sessionBase("/customers/search"), S, {}, {{"q", "ann+co"}},
        FakeReply::json(200, object(R"({"data":{"customers":[{"id":1},7,"x",{"id":2}]}})")));
    // Text that is blank after trimming drops q, but the request is still made. The default {}
    // reply has no customers list, and that counts as no matches rather than as a failure.
    rows << row("searchCustomers blank", [](PosApi &api, Ctx c) -> Task {
        const QList<QJsonObject> found = co_await api.searchCustomers(c.session, "   ");
        expectEqual(found.isEmpty(), true, "absent list is empty");
    }, "GET", sessionBase("/customers/search"), S);
    // The name is trimmed before it is sent, and status 201 must be taken as success just like
    // 200.
    rows << row("createCustomer", [](PosApi &api, Ctx c) -> Task {
        const QJsonObject customer = co_await api.createCustomer(c.session, "  Ann Lee ");
        expectEqual(customer.value("id").toInt(), 9, "customer");
    }, "POST", sessionBase("/customers"), S, R"({"name":"Ann Lee"})", {},
        FakeReply::json(201, object(R"({"customer":{"id":9}})")));

    // ---- placing and paying
    {
        // The whole order goes out, payment included. The key is expected both as the
        // Idempotency-Key header and as the last body entry, and the two must carry the same
        // value.
        PosApiEndpointRow r = row("createOrder", [](PosApi &api, Ctx c) -> Task {
            const PlacedPosOrder placed = co_await api.createOrder(c.session, fullOrder());
            expectEqual(placed.id, qint64(77), "order id");
            expectEqual(placed.orderNumber, QStringLiteral("A-77"), "order number");
        }, "POST", sessionBase("/orders"), PosApi::withHeader(S, "Idempotency-Key", "key-1"),
            "{" + fullOrderLines + R"(,"pos_terminal_id":3,"table_id":4,"customer_id":5,"customer_name":"Ann","notes":"no ice",)"
                + discountJson + R"(,"pos_register_payment":{"method":"cash"},"idempotency_key":"key-1"})",
            {}, jsonText(201, orderReply));
        rows << r;
    }
    // With an empty key no Idempotency-Key header is expected, yet the body still carries
    // idempotency_key as "". Items is likewise sent although it is empty.
    rows << row("createOrder bare", [](PosApi &api, Ctx c) -> Task {
        co_await api.createOrder(c.session, bareOrder());
    }, "POST", sessionBase("/orders"), S,
        R"({"items":[],"type":"takeaway","pos_register_payment":{"method":"card"},"idempotency_key":""})", {},
        jsonText(201, orderReply));
    // Only the outer data level is removed: the caller gets a map that still has order inside it.
    // fetchOrderForView goes one step further and returns the order itself.
    rows << row("payOrder", [](PosApi &api, Ctx c) -> Task {
        const QJsonObject payment{{"method", "cash"}};
        const QJsonObject paid = co_await api.payOrder(c.session, 77, payment);
        expectEqual(paid.value("order").toObject().value("id").toInt(), 77, "unwrapped map");
    }, "POST", sessionBase("/orders/77/pay"), S, R"({"pos_register_payment":{"method":"cash"}})", {},
        jsonText(200, orderReply));
    // Each option that is set adds one body key after the payment, with orderType sent as "type".
    // The reply is the default {}, so payOrder must accept an answer without an order, unlike the
    // park, sync and kitchen calls.
    rows << row("payOrder with options", [](PosApi &api, Ctx c) -> Task {
        PosPayOrderOptions options;
        options.items = QJsonArray{1};
        options.orderType = "dine_in";
        options.tableId = 4;
        options.customerId = 5;
        options.customerName = "Ann";
        options.notes = "n";
        options.discount = QJsonObject{{"value", 1}};
        const QJsonObject payment{{"method", "card"}};
        co_await api.payOrder(c.session, 77, payment, options);
    }, "POST", sessionBase("/orders/77/pay"), S,
        R"({"pos_register_payment":{"method":"card"},"items":[1],"type":"dine_in","table_id":4,"customer_id":5,"customer_name":"Ann","notes":"n","discount":{"value":1}})");
    // The order passed in has a payment, but parking takes none, so pos_register_payment is
    // absent. The key is sent in the header and the body as for createOrder.
    rows << row("parkOrder", [](PosApi &api, Ctx c) -> Task {
        const PlacedPosOrder parked = co_await api.parkOrder(c.session, fullOrder());
        expectEqual(parked.id, qint64(77), "order");
    }, "POST", sessionBase("/orders/park"), PosApi::withHeader(S, "Idempotency-Key", "key-1"),
        "{" + fullOrderLines + R"(,"pos_terminal_id":3,"table_id":4,"customer_id":5,"customer_name":"Ann","notes":"no ice",)"
            + discountJson + R"(,"idempotency_key":"key-1"})", {}, jsonText(200, orderReply));
    // Updates an order that already exists, so its id is in the path and the method is PUT.
    // Terminal, payment and key are left out although fullOrder() sets them.
    rows << row("syncOpenOrder", [](PosApi &api, Ctx c) -> Task {
        co_await api.syncOpenOrder(c.session, 77, fullOrder());
    }, "PUT", sessionBase("/orders/77"), S,
        "{" + fullOrderLines + R"(,"table_id":4,"customer_id":5,"customer_name":"Ann","notes":"no ice",)" + discountJson + "}",
        {}, jsonText(200, orderReply));
    // Sends still less than a sync: the discount is dropped too, along with terminal, payment and
    // key.
    rows << row("sendToKitchen", [](PosApi &api, Ctx c) -> Task {
        co_await api.sendToKitchen(c.session, fullOrder());
    }, "POST", sessionBase("/orders/send-to-kitchen"), S,
        "{" + fullOrderLines + R"(,"table_id":4,"customer_id":5,"customer_name":"Ann","notes":"no ice"})", {},
        jsonText(200, orderReply));
    // The order id in the path is what tells this apart from a first send to the kitchen. The
    // payment that bareOrder() sets is not sent.
    rows << row("appendToKitchen", [](PosApi &api, Ctx c) -> Task {
        co_await api.appendToKitchen(c.session, 77, bareOrder());
    }, "POST", sessionBase("/orders/77/send-to-kitchen"), S, R"({"items":[],"type":"takeaway"})", {},
        jsonText(200, orderReply));

    // ---- reading and changing orders
    rows << row("fetchOpenOrders", [](PosApi &api, Ctx c) -> Task {
        const QList<QJsonObject> open = co_await api.fetchOpenOrders(c.session);
        expectEqual(open.size(), qsizetype(1), "object entries");
    }, "GET", sessionBase("/open-orders"), S, {}, {},
        FakeReply::json(200, object(R"({"data":{"orders":[{"id":1},null]}})")));
    // The call takes the page size before the page number: 20, 2 must become page=2 and
    // per_page=20. Both are integers, so only the expected query notices a swap.
    rows << row("fetchRecentOrders", [](PosApi &api, Ctx c) -> Task {
        co_await api.fetchRecentOrders(c.session, "today", 20, 2, " ann ", "paid", "pos");
    }, "GET", sessionBase("/recent-orders"), S, {},
        {{"filter", "today"}, {"page", "2"}, {"per_page", "20"}, {"q", "ann"}, {"status", "paid"}, {"source", "pos"}});
    // The blank search text and the empty status and source are left out, while filter, page and
    // per_page are sent even with plain values.
    rows << row("fetchRecentOrders bare", [](PosApi &api, Ctx c) -> Task {
        co_await api.fetchRecentOrders(c.session, "all", 50, 1, "  ", "", "");
    }, "GET", sessionBase("/recent-orders"), S, {}, {{"filter", "all"}, {"page", "1"}, {"per_page", "50"}});
    // Asking for a baseline wins over the id: the 9 is passed in but must not be sent as since_id.
    rows << row("fetchNewOrders baseline", [](PosApi &api, Ctx c) -> Task {
        co_await api.fetchNewOrders(c.session, true, 9);
    }, "GET", sessionBase("/new-orders"), S, {}, {{"baseline", "1"}});
    rows << row("fetchNewOrders since", [](PosApi &api, Ctx c) -> Task {
        co_await api.fetchNewOrders(c.session, false, 9);
    }, "GET", sessionBase("/new-orders"), S, {}, {{"since_id", "9"}});
    rows << row("fetchOrderForResume", [](PosApi &api, Ctx c) -> Task {
        co_await api.fetchOrderForResume(c.session, 77);
    }, "GET", sessionBase("/orders/77"), S);
    // The flag changes nothing but the query: the path stays that of a plain resume, and
    // purpose=append is added.
    rows << row("fetchOrderForResume append", [](PosApi &api, Ctx c) -> Task {
        co_await api.fetchOrderForResume(c.session, 77, true);
    }, "GET", sessionBase("/orders/77"), S, {}, {{"purpose", "append"}});
    rows << row("fetchOrderForView", [](PosApi &api, Ctx c) -> Task {
        const QJsonObject order = co_await api.fetchOrderForView(c.session, 77);
        expectEqual(order.value("id").toInt(), 77, "member order");
    }, "GET", sessionBase("/orders/77"), S, {}, {{"purpose", "view"}}, jsonText(200, orderReply));
    // A refund, a reason and a note are passed on purpose with a status that is not "cancelled".
    // They must not reach the body, since they only count for a cancellation.
    rows << row("updateOrderStatus completed", [](PosApi &api, Ctx c) -> Task {
        co_await api.updateOrderStatus(c.session, 77, "completed", true, "why", "note");
    }, "PATCH", sessionBase("/orders/77/status"), S, R"({"status":"completed"})");
    rows << row("updateOrderStatus cancelled", [](PosApi &api, Ctx c) -> Task {
        co_await api.updateOrderStatus(c.session, 77, "cancelled", true, "why", "note");
    }, "PATCH", sessionBase("/orders/77/status"), S,
        R"({"status":"cancelled","refund":true,"cancel_reason":"why","cancel_note":"note"})");
    // A refund of false is expressed by leaving the key out, not by sending false. The empty
    // reason and note are dropped in the same way.
    rows << row("updateOrderStatus cancelled without refund", [](PosApi &api, Ctx c) -> Task {
        co_await api.updateOrderStatus(c.session, 77, "cancelled", false, "", "");
    }, "PATCH", sessionBase("/orders/77/status"), S, R"({"status":"cancelled"})");

    // ---- print payloads
    rows << row("fetchReceipt", [](PosApi &api, Ctx c) -> Task { co_await api.fetchReceipt(c.session, 77); },
                "GET", sessionBase("/orders/77/receipt"), S);
    // Each character that would change the URL is encoded, giving A%2F7%20%23%3F. Left as they
    // are, the slash would add a path segment, the question mark would start a query and the hash
    // would cut off the rest as a fragment.
    rows << row("fetchReceiptByOrderNumber handoff", [](PosApi &api, Ctx c) -> Task {
        co_await api.fetchReceiptByOrderNumber(c.session, true, "A/7 #?");
    }, "GET", sessionBase("/orders/A%2F7%20%23%3F/receipt"), S, {}, {{"handoff", "1"}});
    rows << row("fetchReceiptByOrderNumber", [](PosApi &api, Ctx c) -> Task {
        co_await api.fetchReceiptByOrderNumber(c.session, false, "A-7");
    }, "GET", sessionBase("/orders/A-7/receipt"), S);
    // Dots are harmless inside a longer number, so "..x" passes unchanged. It is the counterpart
    // to the refused values "." and ".." in the test further down.
    rows << row("fetchKotByOrderNumber", [](PosApi &api, Ctx c) -> Task {
        co_await api.fetchKotByOrderNumber(c.session, "..x");
    }, "GET", sessionBase("/orders/..x/kot"), S);

    // ---- payments
    rows << row("fetchPaymentStatus", [](PosApi &api, Ctx c) -> Task {
        co_await api.fetchPaymentStatus(c.session, 77);
    }, "GET", sessionBase("/orders/77/payment/status"), S);
    // The reply says "static" but the result must say "dynamic_qr", so the type is set by the call
    // and not taken from the reply.
    rows << row("fetchPaymentQr", [](PosApi &api, Ctx c) -> Task {
        const PosOrderPaymentInfo info = co_await api.fetchPaymentQr(c.session, 77);
        expectEqual(info.type, QStringLiteral("dynamic_qr"), "type");
        expectEqual(info.gateway, QStringLiteral("paytm"), "gateway");
        expectEqual(info.amount, std::optional<double>(42.5), "amount_due stands in for amount");
    }, "GET", sessionBase("/orders/77/payment/qr"), S, {}, {},
        FakeReply::json(200, object(R"({"data":{"type":"static","gateway":"paytm","amount_due":42.5}})")));
    // The note is trimmed from " part " to "part", and 20.0 is expected as the number 20.
    rows << row("addOrderPayment", [](PosApi &api, Ctx c) -> Task {
        co_await api.addOrderPayment(c.session, 77, 12.5, "cash", " part ", 20.0);
    }, "POST", sessionBase("/orders/77/payments"), S,
        R"({"amount":12.5,"method":"cash","note":"part","cash_tendered":20})");
    // With a key given, it appears in both header and body, as it does for a new order. The note
    // is passed as {} and leaves no key behind.
    rows << row("addOrderPayment keyed", [](PosApi &api, Ctx c) -> Task {
        co_await api.addOrderPayment(c.session, 77, 8, "cash", {}, 10.0, {}, "part-1");
    }, "POST", sessionBase("/orders/77/payments"), PosApi::withHeader(S, "Idempotency-Key", "part-1"),
        R"({"amount":8,"method":"cash","cash_tendered":10,"idempotency_key":"part-1"})");
    // A note of blanks counts as no note, and without a tendered amount or a key the body shrinks
    // to amount and method.
    rows << row("addOrderPayment bare", [](PosApi &api, Ctx c) -> Task {
        co_await api.addOrderPayment(c.session, 77, 12.5, "card", "   ");
    }, "POST", sessionBase("/orders/77/payments"), S, R"({"amount":12.5,"method":"card"})");
    rows << row("fetchOrderPayments", [](PosApi &api, Ctx c) -> Task {
        co_await api.fetchOrderPayments(c.session, 77);
    }, "GET", sessionBase("/orders/77/payments"), S);

    // ---- tables and floor
    rows << row("fetchTables", [](PosApi &api, Ctx c) -> Task { co_await api.fetchTables(c.session); },
                "GET", sessionBase("/tables"), S);
    rows << row("updateTableStatus", [](PosApi &api, Ctx c) -> Task {
        co_await api.updateTableStatus(c.session, 8, "occupied");
    }, "PATCH", sessionBase("/tables/8/status"), S, R"({"status":"occupied"})");
    rows << row("fetchFloorOrders", [](PosApi &api, Ctx c) -> Task { co_await api.fetchFloorOrders(c.session); },
                "GET", sessionBase("/floor-orders"), S);
    // An empty object is expected as the body here, whereas the logout row expects no body at all.
    rows << row("markServed", [](PosApi &api, Ctx c) -> Task { co_await api.markServed(c.session, 77); },
                "POST", sessionBase("/orders/77/mark-served"), S, "{}");
    rows << row("markServed ticket", [](PosApi &api, Ctx c) -> Task { co_await api.markServed(c.session, 77, 5); },
                "POST", sessionBase("/orders/77/mark-served"), S, R"({"kitchen_ticket_id":5})");
    // The note is the argument right after the mode but the last key in the body, and it is
    // trimmed. The item ids are sent as a list of numbers under order_item_ids.
    rows << row("requestBill", [](PosApi &api, Ctx c) -> Task {
        const QList<qint64> items{1, 2};
        co_await api.requestBill(c.session, 77, "split", " window ", items, 3);
    }, "POST", sessionBase("/orders/77/request-bill"), S,
        R"({"mode":"split","order_item_ids":[1,2],"parts":3,"note":"window"})");
    // An empty id list means no restriction and is left out rather than sent as []. The blank note
    // and the unset parts go the same way.
    rows << row("requestBill bare", [](PosApi &api, Ctx c) -> Task {
        co_await api.requestBill(c.session, 77, "full", "   ", {});
    }, "POST", sessionBase("/orders/77/request-bill"), S, R"({"mode":"full"})");
    rows << row("clearBillRequest", [](PosApi &api, Ctx c) -> Task {
        co_await api.clearBillRequest(c.session, 77);
    }, "POST", sessionBase("/orders/77/clear-bill-request"), S, "{}");

    // ---- back-office order list
    rows << row("fetchAdminOrders", [](PosApi &api, Ctx c) -> Task {
        const AdminOrdersPage page = co_await api.fetchAdminOrders(c.session, "today", "paid", 2, "all", " ann ", "web");
        expectEqual(page.data.size(), qsizetype(1), "rows under data");
        expectEqual(page.lastPage, qint64(4), "meta next to a data list");
    }, "GET", "/api/v1/pos/admin/orders", S, {},
        {{"q", "ann"}, {"status", "paid"}, {"source", "web"}, {"period", "today"}, {"payment", "all"}, {"page", "2"}},
        FakeReply::json(200, object(R"({"data":[{"id":1,"status":"paid"}],"meta":{"current_page":2,"last_page":4}})")));
    // An empty status is not sent, while period, payment and page are, with "all" and 1 as the
    // values when the caller gives none. The rows must also be found under orders.
    rows << row("fetchAdminOrders bare", [](PosApi &api, Ctx c) -> Task {
        const AdminOrdersPage page = co_await api.fetchAdminOrders(c.session, "all", "");
        expectEqual(page.data.size(), qsizetype(2), "rows under orders");
    }, "GET", "/api/v1/pos/admin/orders", S, {}, {{"period", "all"}, {"payment", "all"}, {"page", "1"}},
        FakeReply::json(200, object(R"({"orders":[{"id":1},{"id":2}]})")));
    // The reply's own text decides: 12.0 is no token, 12 is, and "L7" is kept to show.
    const FakeReply writtenForms = FakeReply::raw(
        200, R"({"data":[{"id":1,"token":12.0},{"id":2,"token":12},{"id":3,"token":" L7 "}]})", "application/json");
    // The reply is raw text because building it through a QJsonObject would write 12.0 and 12
    // alike, as 12, and the difference under test would be gone before the client saw it.
    rows << row("fetchAdminOrders tells 12.0 from 12", [](PosApi &api, Ctx c) -> Task {
        const AdminOrdersPage page = co_await api.fetchAdminOrders(c.session, "all", "");
        expectEqual(page.data.size(), qsizetype(3), "rows");
        expectEqual(page.data.at(0).token.has_value(), false, "12.0");
        expectEqual(page.data.at(1).token, std::optional<qint64>(12), "12");
        expectEqual(page.data.at(2).token.has_value(), false, "L7 as a number");
        expectEqual(page.data.at(2).tokenText, std::optional<QString>(QStringLiteral("L7")), "L7 as shown");
    }, "GET", "/api/v1/pos/admin/orders", S, {}, {{"period", "all"}, {"payment", "all"}, {"page", "1"}},
        writtenForms);
    return rows;
}

#if __has_include("pos_api_endpoint_rows_kitchen_admin.h")
#include "pos_api_endpoint_rows_kitchen_admin.h"
// The marker lets allRows() add the extra rows only when their header was found at compile time;
// calling the function without it would not compile. The include stands below the helpers, so the
// header can use row(), object() and the shared texts.
#define KOVRA_HAS_KITCHEN_ADMIN_ROWS 1
#endif
#if __has_include("pos_api_endpoint_rows_menu_import.h")
#include "pos_api_endpoint_rows_menu_import.h"
#define KOVRA_HAS_MENU_IMPORT_ROWS 1
#endif

namespace {

// The list is built on the first call and then kept for the whole run. That makes an index handed
// out by endpoint_data() point at the same row in endpoint().
const QList<PosApiEndpointRow> &allRows()
{
    static const QList<PosApiEndpointRow> rows = [] {
        QList<PosApiEndpointRow> all = coreEndpointRows();
#ifdef KOVRA_HAS_KITCHEN_ADMIN_ROWS
        all += kitchenAdminEndpointRows();
#endif
#ifdef KOVRA_HAS_MENU_IMPORT_ROWS
        all += menuImportEndpointRows();
#endif
        return all;
    }();
    return rows;
}

// Every message Qt's handler sees while the capture is installed.
QStringList capturedMessages;
// Qt can call a message handler from whichever thread logs, so each access to the list after the
// handler is installed has to hold this lock.
QMutex captureLock;
// Holds the handler that was active before the capture. It serves both to pass messages on and to
// put the old handler back.
QtMessageHandler previousHandler = nullptr;

// Stores the bare message text without type or category, then passes the message on so that it
// still shows up in the test output. The lock is released before that step, so the previous
// handler does not run while it is held.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&captureLock);
        capturedMessages.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// Qt Test calls the private slots. A slot ending in _data supplies the rows for the slot of the
// same name, initTestCase runs once at the start, and init runs before each test and each data
// row.
class TestPosApiEndpoints : public QObject
{
    Q_OBJECT

private slots:
    // Has to come before the first request, because the version and build are sent in queries and
    // in the pairing body, where the rows expect fixed values.
    void initTestCase()
    {
        PosAppInfo::setInstalled(QString::fromLatin1(endpoint_fixture::appVersion),
                                 QString::fromLatin1(endpoint_fixture::buildNumber));
    }

    // Some client state, such as the menu import session, outlives a single PosApi object. Without
    // the reset, one test could be answered from what an earlier one left behind, and request
    // counts would depend on the order of tests.
    void init() { PosApi::resetProcessStateForTesting(); }

    void endpoint_data()
    {
        // The column carries an index rather than the row itself, so the row type with its
        // std::function need not pass through Qt Test's data table.
        QTest::addColumn<int>("index");
        const auto &rows = allRows();
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(qPrintable(rows.at(i).name)) << i;
    }

    void endpoint()
    {
        QFETCH(int, index);
        runEndpointRow(allRows().at(index));
    }

    void callerGivenPathPartsAreRefusedBeforeAnyRequest_data()
    {
        // An empty number would leave "/orders//kot", and a dot segment is folded away when a URL
        // is normalised: "/orders/../kot" becomes "/kot". Either way the request would reach a
        // different endpoint, and percent-encoding does not help, since dots are not encoded.
        QTest::addColumn<QString>("number");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }

    void callerGivenPathPartsAreRefusedBeforeAnyRequest()
    {
        QFETCH(QString, number);
        FakePosServer server;
        QVERIFY(server.listen());
        const Ctx c = endpointContext(server);
        PosApi api;
        // The exception type matters: PosArgumentError says that the caller's value was refused,
        // while PosApiException stands for a failed request or an unusable reply.
        QVERIFY_THROWS_EXCEPTION(PosArgumentError, posWait(api.fetchKotByOrderNumber(c.session, number)));
        QVERIFY_THROWS_EXCEPTION(PosArgumentError,
                                 posWait(api.fetchReceiptByOrderNumber(c.session, true, number)));
        // The server is listening and would have counted a request, so zero proves that the check
        // comes before any network traffic in both calls.
        QCOMPARE(server.requestCount(), 0);
    }

    // Orders that the server holds in the "draft" status are searched over up
    // to four requests; each step hands over to the next only as described.
    void draftSearch()
    {
        FakePosServer server;
        QVERIFY(server.listen());
        const Ctx c = endpointContext(server);
        PosApi api;
        const QJsonObject onlyPaid = object(R"({"data":[{"id":1,"status":"paid"}]})");
        // The status is written "Draft" to show that letter case does not matter. The rows lie two
        // levels deep, under data and data, and the total of 40 covers more than the drafts.
        const QJsonObject oneDraft = object(R"({"data":{"data":[{"id":2,"status":"Draft"},{"id":3,"status":"paid"}],
                                                "meta":{"current_page":1,"last_page":3,"total":40}}})");

        // First address has no drafts among its rows: the second one answers.
        server.enqueueReply("GET", "/api/v1/admin/orders", FakeReply::json(200, onlyPaid));
        server.enqueueReply("GET", "/api/v1/pos/admin/orders", FakeReply::json(200, oneDraft));
        AdminOrdersPage page = posWait(api.fetchAdminOrders(c.session, "last_7_days", "draft", 1, "cash", " x "));
        QCOMPARE(server.requestCount(), 2);
        // The paid order 3 is filtered out by the client. The total becomes the number of drafts
        // kept, 1 instead of 40, but the last page stays 3 so that the caller can go on paging.
        QCOMPARE(page.data.size(), qsizetype(1));
        QCOMPARE(page.data.first().id, qint64(2));
        QCOMPARE(page.total, qint64(1));
        QCOMPARE(page.lastPage, qint64(3));
        const RecordedRequest first = server.requests().first();
        const QDate today = QDate::currentDate();
        // The lists are compared in order and after decoding. The branch comes from the session,
        // and "last_7_days" counts today as one of the seven, so the range starts six days back.
        // No source was given, so none is sent.
        QCOMPARE(first.query.queryItems(QUrl::FullyDecoded),
                 (QList<QPair<QString, QString>>{{"status", "draft"}, {"branch", "22"}, {"q", "x"},
                                                 {"date_from", today.addDays(-6).toString("yyyy-MM-dd")},
                                                 {"date_to", today.toString("yyyy-MM-dd")},
                                                 {"payment", "cash"}, {"page", "1"}}));

        // An empty first page is the answer at once.
        server.clear();
        // This differs from a page that has rows but no drafts: with no rows at all there is
        // nothing to doubt, and the second address is not asked.
        server.enqueueReply("GET", "/api/v1/admin/orders", FakeReply::json(200, object(R"({"data":[]})")));
        page = posWait(api.fetchAdminOrders(c.session, "today", "draft"));
        QCOMPARE(server.requestCount(), 1);
        QVERIFY(page.data.isEmpty());

        // Both addresses fail, the recent orders have no draft: the last request decides.
        server.clear();
        // The second address is asked twice in this search, so it has two replies queued: the 404
        // answers request two and the list answers request four. Their order matters, while
        // replies for other addresses are independent of it.
        server.enqueueReply("GET", "/api/v1/admin/orders", FakeReply::json(500, object(R"({"message":"x"})")));
        server.enqueueReply("GET", "/api/v1/pos/admin/orders", FakeReply::raw(404, "nope"));
        server.enqueueReply("GET", "/api/v1/pos/recent-orders",
                            FakeReply::json(200, object(R"({"orders":[{"id":4,"status":"paid"}]})")));
        server.enqueueReply("GET", "/api/v1/pos/admin/orders",
                            FakeReply::json(200, object(R"({"orders":[{"id":5,"status":"draft"},{"id":6}]})")));
        page = posWait(api.fetchAdminOrders(c.session, "all", "draft", 2, "all", "", "web"));
        QCOMPARE(server.requestCount(), 4);
        // Order 6 has no status and must not pass as a draft, so only order 5 is left.
        QCOMPARE(page.data.size(), qsizetype(1));
        QCOMPARE(page.data.first().id, qint64(5));
        const QList<RecordedRequest> requests = server.requests();
        // The third request uses the fixed page size of 50 and passes on the page, but neither the
        // source nor the status.
        QCOMPARE(requests.at(2).query.queryItems(QUrl::FullyDecoded),
                 (QList<QPair<QString, QString>>{{"filter", "all"}, {"page", "2"}, {"per_page", "50"}}));
        // No status is sent in the last request, which means the drafts are picked out of its
        // reply by the client. The source, left out of the request before, is back.
        QCOMPARE(requests.at(3).query.queryItems(QUrl::FullyDecoded),
                 (QList<QPair<QString, QString>>{{"source", "web"}, {"period", "all"}, {"payment", "all"}, {"page", "2"}}));

        // Drafts found among the recent orders are the answer, with their meta.
        server.clear();
        // An HTML error page is not JSON. It must count as a failed step that leads to the next
        // one, not end the search with a parse error.
        server.enqueueReply("GET", "/api/v1/admin/orders", FakeReply::raw(502, "<html>"));
        server.enqueueReply("GET", "/api/v1/pos/admin/orders", FakeReply::raw(502, "<html>"));
        server.enqueueReply("GET", "/api/v1/pos/recent-orders",
                            FakeReply::json(200, object(R"({"data":{"orders":[{"id":8,"status":"draft"}],
                                                            "meta":{"current_page":1,"last_page":2}}})")));
        page = posWait(api.fetchAdminOrders(c.session, "yesterday", "draft"));
        // Drafts were found in the third reply, so the fourth request must not happen.
        QCOMPARE(server.requestCount(), 3);
        QCOMPARE(page.data.first().id, qint64(8));
        QCOMPARE(page.lastPage, qint64(2));
        // The recent orders are asked for "today" even though the caller wanted "yesterday".
        QCOMPARE(server.requests().at(2).queryValue("filter"), QStringLiteral("today"));
    }

    void draftSearchDateRanges()
    {
        // The current day is passed in as an argument, which keeps these cases independent of the
        // clock.
        const QDate march10(2025, 3, 10);
        using Range = std::pair<std::optional<QDate>, std::optional<QDate>>;
        // Both ends are included: 4 to 10 March is seven days.
        QCOMPARE(PosApi::adminOrderDateRange("last_7_days", march10), Range(QDate(2025, 3, 4), march10));
        // Crosses a month boundary: the day before 1 March 2025 is 28 February, as 2025 is no leap
        // year. Both ends are that same day.
        QCOMPARE(PosApi::adminOrderDateRange("yesterday", QDate(2025, 3, 1)),
                 Range(QDate(2025, 2, 28), QDate(2025, 2, 28)));
        QCOMPARE(PosApi::adminOrderDateRange("today", march10), Range(march10, march10));
        // No bound on either side, expressed as two empty optionals rather than as a very early
        // and a very late date.
        QCOMPARE(PosApi::adminOrderDateRange("all", march10), Range(std::nullopt, std::nullopt));
    }

    // The order-reply endpoints fail with their own text when "order" is missing.
    void orderRepliesWithoutOrder()
    {
        FakePosServer server;
        QVERIFY(server.listen());
        // The reply is well formed and even has an id under data. It must not be mistaken for an
        // order, as the order is looked for under its own key.
        server.setDefaultReply(FakeReply::json(200, object(R"({"data":{"id":3}})")));
        const Ctx c = endpointContext(server);
        PosApi api;
        // Each call is wrapped in a function so that its request starts inside the try block of
        // the loop below. The functions refer to api and c by reference, and both outlive the
        // loop.
        const struct
        {
            std::function<QCoro::Task<PlacedPosOrder>()> call;
            QString message;
        } cases[] = {
            {[&] { return api.parkOrder(c.session, bareOrder()); }, "Park response missing order payload."},
            {[&] { return api.syncOpenOrder(c.session, 1, bareOrder()); }, "Sync response missing order payload."},
            {[&] { return api.sendToKitchen(c.session, bareOrder()); }, "Send to kitchen response missing order payload."},
            {[&] { return api.appendToKitchen(c.session, 1, bareOrder()); },
             "Append to kitchen response missing order payload."},
        };
        for (const auto &testCase : cases) {
            try {
                posWait(testCase.call());
                QFAIL("no failure");
            } catch (const PosApiException &error) {
                QCOMPARE(error.message(), testCase.message);
                // The HTTP exchange itself succeeded with 200, so the error carries no status.
                // That is how a caller can tell an unusable reply from a refusal by the server.
                QVERIFY(!error.statusCode());
            }
        }
    }

    // Replies whose object is missing fail with the endpoint's own text and no status.
    void missingReplyObjects()
    {
        FakePosServer server;
        QVERIFY(server.listen());
        // The keys are there but have the wrong kind of value: a string, a list and null. Each
        // must be treated as if the object were absent, and there is no token at all.
        server.setDefaultReply(FakeReply::json(200, object(R"({"data":{"shift":"x","summary":[],"customer":null}})")));
        const Ctx c = endpointContext(server);
        PosApi api;
        // Generic because the calls return tasks of different types, and the task is moved in
        // because a QCoro task cannot be copied. Each outcome is turned into a text, so an
        // unexpected success or an error with a status shows up in the comparison as a plain
        // mismatch.
        auto messageOf = [](auto task) -> QString {
            try {
                posWait(std::move(task));
            } catch (const PosApiException &error) {
                return error.statusCode() ? QStringLiteral("with status") : error.message();
            }
            return QStringLiteral("no failure");
        };
        QCOMPARE(messageOf(api.openShift(c.session, "", 1)), QStringLiteral("Shift open did not return shift data."));
        QCOMPARE(messageOf(api.fetchShiftCloseSummary(c.session)), QStringLiteral("Could not load shift close summary."));
        QCOMPARE(messageOf(api.createCustomer(c.session, "A")),
                 QStringLiteral("Customer was created but the response was empty."));
        QCOMPARE(messageOf(api.issueScopedToken(c.session, "kitchen")), QStringLiteral("Scoped token was not returned."));
    }

    void loginFailures_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        // An empty token counts as none. Restaurant and branch are both present, so nothing but
        // the token can be the cause of the failure.
        QTest::newRow("no token") << QByteArray(R"({"data":{"token":"","current_restaurant":{"id":1},"current_branch":{"id":2}}})")
                                  << QStringLiteral("Login did not return a token.");
        // The account does have a listed restaurant with a branch, yet login must not pick one by
        // itself when current_branch is absent.
        QTest::newRow("no branch, restaurants listed")
            << QByteArray(R"({"token":"t","current_restaurant":{"id":1},"restaurants":[{"id":1,"name":"R","branches":[{"id":2,"name":"B"}]}]})")
            << QStringLiteral("No restaurant or branch assigned to this account.");
    }

    void loginFailures()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        FakePosServer server;
        QVERIFY(server.listen());
        server.setDefaultReply(jsonText(200, reply));
        PosApi api;
        try {
            posWait(api.login("a@b.c", "pw", server.url()));
            QFAIL("no failure");
        } catch (const PosApiException &error) {
            QCOMPARE(error.message(), message);
            QVERIFY(!error.statusCode());
        }
    }

    void menuImportSessionIsCachedUntilRefreshed()
    {
        FakePosServer server;
        QVERIFY(server.listen());
        // Counts the tokens handed out. The number is also part of the token, so a returned token
        // shows whether it came from the cache or from a new request.
        int issued = 0;
        server.setHandler("POST", "/api/v1/auth/scoped-token", [&](const RecordedRequest &) {
            ++issued;
            return FakeReply::json(200, QJsonObject{{"token", QStringLiteral("admin-%1").arg(issued)}});
        });
        const Ctx c = endpointContext(server);
        PosApi first;
        PosApi second; // the cache is shared by every client
        QCOMPARE(posWait(first.createMenuImportSession(c.session)).token, QStringLiteral("admin-1"));
        QCOMPARE(posWait(second.createMenuImportSession(c.session)).token, QStringLiteral("admin-1"));
        QCOMPARE(issued, 1);
        // Passing true skips the cached session and also replaces it: the other client gets
        // "admin-2" in the next step without a third request.
        QCOMPARE(posWait(second.createMenuImportSession(c.session, true)).token, QStringLiteral("admin-2"));
        QCOMPARE(posWait(first.createMenuImportSession(c.session)).token, QStringLiteral("admin-2"));
        QCOMPARE(issued, 2);
        // The cache must tell branches apart. The same user in branch 99 gets a new token, not the
        // one issued for the first branch.
        PosSession otherBranch = c.session;
        otherBranch.branchId = 99;
        QCOMPARE(posWait(first.createMenuImportSession(otherBranch)).token, QStringLiteral("admin-3"));
    }

    // No secret of the session or the sign-in ever reaches a log line, whatever
    // the endpoints do, including failures.
    void secretsNeverLogged()
    {
        // Emptied before the handler goes in, so the list holds only what this test logs.
        capturedMessages.clear();
        previousHandler = qInstallMessageHandler(captureMessage);
        // A failing QVERIFY returns from the function at once, and the guard makes sure that the
        // old handler is back in place even then.
        const auto restore = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
        // Debug output is switched on for all categories so that the most talkative log lines are
        // checked too. The later rule wins and silences Qt's own categories again.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.*.debug=false"));

        for (const PosApiEndpointRow &endpoint : allRows())
            runEndpointRow(endpoint);

        // Failing paths too: refused sign-in, a refused PIN, a failed web step.
        FakePosServer server;
        QVERIFY(server.listen());
        const Ctx c = endpointContext(server);
        PosApi api;
        server.setDefaultReply(FakeReply::json(401, object(R"({"message":"Invalid PIN."})")));
        QVERIFY_THROWS_EXCEPTION(PosApiException, posWait(api.verifyPosPin(c.session, "739146")));
        QVERIFY_THROWS_EXCEPTION(PosApiException, posWait(api.login("a@b.c", "pw-secret", c.serverUrl)));
        // Two separate Set-Cookie headers, each with a value that is also in the list of secrets,
        // so that reading and sending back the cookies is covered as well.
        server.setDefaultReply(FakeReply::json(200, QJsonObject())
                                   .withHeader("Set-Cookie", "XSRF-TOKEN=xsrf-secret; Path=/")
                                   .withHeader("Set-Cookie", "app_session=cookie-secret; HttpOnly"));
        const auto web = posWait(PosApi::webRequestContext(api.transport(), c.session, "Insights could not start."));
        // Shows that the web step ran to its end and built its headers, so that the search for
        // cookie values below has something to prove.
        QCOMPARE(web.headers.size(), qsizetype(8));
        // Read while the server is still listening. Once it is closed, requests to this port find
        // nobody there, which tests the messages for a failed connection rather than for an HTTP
        // error.
        const quint16 port = server.port();
        server.close();
        PosSession gone = c.session;
        gone.serverUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        QVERIFY_THROWS_EXCEPTION(PosApiException, posWait(api.verifyPosPin(gone, "739146")));

        QLoggingCategory::setFilterRules(QString());
        // These must match the texts used in the rows and calls above. A row that brings in a new
        // password, PIN or token is only covered once its value is added here.
        const QStringList secrets{QString::fromLatin1(endpoint_fixture::sessionToken), "pw-secret", "739146", "918273",
                                  "old-pass", "xsrf-secret", "cookie-secret", "new-token", "admin-t"};
        // The capture is still installed at this point and another thread could add a message, so
        // the lock is held for the whole search.
        QMutexLocker locker(&captureLock);
        for (const QString &line : std::as_const(capturedMessages)) {
            for (const QString &secret : secrets)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }
};

// Starts a QCoreApplication, which gives the event loop that the network calls need, without
// requiring a display. The moc include that follows is needed because the Q_OBJECT class is
// defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestPosApiEndpoints)
#include "tst_pos_api_endpoints.moc"
