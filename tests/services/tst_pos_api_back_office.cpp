/*
 * Runs a PosApi client against a local FakePosServer and checks both ends of an exchange: the
 * request the server recorded, and the value or exception the caller got. Two builders describe
 * single calls as data rows, and endpointRows sends each one to runEndpointRow, or to runWebRow
 * when the row has no headers. The remaining tests script the server themselves for cookies, token
 * caching, forms, time limits, downloads and logging. PosApi shares state such as cached tokens
 * between clients of one process, so init() resets it before a test starts.
 */
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <QCoroTask>

#include <type_traits>

#include "config/pos_app_info.h"
#include "services/pos_api.h"
#include "support/fake_pos_server.h"
#include "utils/pos_errors.h"

#include "pos_api_endpoint_table.h"

using namespace std::chrono_literals;

namespace {

// Text that is not valid JSON, or whose root is not an object, gives an empty object and no error.
// A typo in a literal below therefore shows up as a failed expectation on the reply, not as a
// parse failure.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The headers are taken by value, so the caller's list, which other rows go on using, keeps its
// own Accept.
PosHeaders withAccept(PosHeaders headers, const QByteArray &accept)
{
    return PosApi::withHeader(std::move(headers), "Accept", accept);
}

// The reply of a web route's cookie step and of the route itself: the
// endpoint table answers every request of a row with the same reply.
FakeReply webReply(const QJsonObject &body)
{
    FakeReply reply = FakeReply::json(200, body);
    // The token is percent-encoded on purpose: tok%3D1 must reach the Cookie header as it is and
    // the X-XSRF-TOKEN header decoded, as tok=1. The attributes after the first semicolon must not
    // travel back, and the comma in the expiry date would break a client that splits Set-Cookie
    // values on commas.
    reply.withHeader("Set-Cookie", "XSRF-TOKEN=tok%3D1; expires=Wed, 01 Jan 2031 00:00:00 GMT; path=/")
        .withHeader("Set-Cookie", "kovra_session=s%201; path=/; httponly");
    return reply;
}

// The headers a web route is expected to carry after the cookies of webReply. Origin has no
// trailing slash while Referer has one, and the two cookies are joined in the order in which they
// were set.
PosHeaders webHeaders(const QByteArray &origin)
{
    return PosHeaders{
        {"Accept", "application/json"},
        {"Content-Type", "application/json"},
        {"Authorization", "Bearer " + endpoint_fixture::sessionToken},
        {"X-XSRF-TOKEN", "tok=1"},
        {"X-Requested-With", "XMLHttpRequest"},
        {"Origin", origin},
        {"Referer", origin + "/"},
        {"Cookie", "XSRF-TOKEN=tok%3D1; kovra_session=s%201"},
    };
}

// One part of a multipart form as the server received it.
struct FormPart
{
    // Stays empty when the part has no quoted name parameter.
    QByteArray name;
    // nullopt means the disposition had no filename parameter at all, which is how the tests tell
    // a plain field from a file.
    std::optional<QByteArray> fileName;
    // nullopt means the part had no Content-Type line, which differs from a line with an empty
    // value.
    std::optional<QByteArray> contentType;
    QByteArray body;
};

// Splits the body at its boundary delimiters and turns each section between two delimiters into
// one part, in the order received. A request that is not multipart/form-data, or names no
// boundary, gives an empty list, so the comparison of part names in the caller fails instead of
// this function.
QList<FormPart> parseForm(const RecordedRequest &request)
{
    QList<FormPart> parts;
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return parts;
    // The 9 is the length of "boundary=". All text after it is taken as the boundary, so this
    // reader expects the boundary to be the last parameter of the header.
    QByteArray boundary = type.mid(at + 9).trimmed();
    // Quotes around the boundary belong to the header syntax and do not appear in the body, so
    // they must go before the delimiter is built.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    // In the body a boundary is preceded by two hyphens: a boundary of abc is searched for as
    // --abc.
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = request.body.indexOf(delimiter);
    while (pos >= 0) {
        const qsizetype start = pos + delimiter.size();
        // The closing delimiter is the one followed by two more hyphens, and no part comes after
        // it.
        if (request.body.mid(start, 2) == "--")
            break;
        // The search starts behind the current delimiter, otherwise it would find the same one
        // again and the loop would never advance.
        const qsizetype next = request.body.indexOf(delimiter, start);
        // Without a later delimiter the section has no end, so a body that was cut off loses its
        // last part and the part names no longer match.
        if (next < 0)
            break;
        QByteArray section = request.body.mid(start, next - start);
        // This line break ends the delimiter line and is not part of the section's headers.
        if (section.startsWith("\r\n"))
            section = section.mid(2);
        // The line break before a delimiter belongs to the delimiter. Exactly one is removed, so a
        // file that itself ends in a line break keeps its own.
        if (section.endsWith("\r\n"))
            section.chop(2);
        // The first blank line separates the part's headers from its content. Later blank lines
        // are content and stay untouched.
        const qsizetype headEnd = section.indexOf("\r\n\r\n");
        FormPart part;
        // Splitting on the line feed leaves a carriage return at the end of each line, which the
        // trimming below removes.
        const QList<QByteArray> lines = section.left(headEnd).split('\n');
        for (QByteArray line : lines) {
            line = line.trimmed();
            const qsizetype colon = line.indexOf(':');
            // Header names are case-insensitive, so they are compared in lower case.
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-type") {
                part.contentType = value;
            } else if (name == "content-disposition") {
                // Reads one quoted parameter of the disposition. The leading "; " in the marker
                // keeps name from matching inside filename: in form-data; name="file";
                // filename="Menu.PDF" the marker for name fits only the first of the two.
                const auto quoted = [&value](const QByteArray &label) -> std::optional<QByteArray> {
                    const QByteArray marker = "; " + label + "=\"";
                    const qsizetype from = value.indexOf(marker);
                    if (from < 0)
                        return std::nullopt;
                    const qsizetype begin = from + marker.size();
                    // The value runs up to the next quote. Escaped quotes are not decoded, so the
                    // tests use names without any.
                    return value.mid(begin, value.indexOf('"', begin) - begin);
                };
                part.name = quoted("name").value_or(QByteArray());
                part.fileName = quoted("filename");
            }
        }
        // Skips the four bytes of the blank line. The rest is copied byte for byte, so binary
        // content can be compared directly.
        part.body = section.mid(headEnd + 4);
        parts.append(part);
        // The delimiter that ended this part is also the one that opens the next, or the closing
        // one.
        pos = next;
    }
    return parts;
}

// Returns the first part of that name, or nullptr if there is none. The pointer leads into the
// given list and is valid only while that list exists unchanged.
const FormPart *findPart(const QList<FormPart> &parts, const QByteArray &name)
{
    for (const FormPart &part : parts) {
        if (part.name == name)
            return &part;
    }
    return nullptr;
}

// Keeps order and duplicates, so one comparison with the expected names proves the order, the
// number of parts and that nothing extra was sent.
QList<QByteArray> partNames(const QList<FormPart> &parts)
{
    QList<QByteArray> names;
    for (const FormPart &part : parts)
        names.append(part.name);
    return names;
}


// Runs the task to its end and hands back whatever it threw, or nullptr when it succeeded.
// Catching every type lets the caller rethrow it and check which type it was.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        // A result is dropped here, so this suits calls whose failure is the point.
        posWait(std::move(task));
    } catch (...) {
        // The returned pointer keeps the exception alive after the catch block has ended.
        return std::current_exception();
    }
    return nullptr;
}

// The PosApiException of a failed task; fails the test for anything else.
template <typename T>
std::optional<PosApiException> apiFailure(QCoro::Task<T> task)
{
    // A failure of another type ends in the empty handler below and comes back as nullopt, so it
    // is the QVERIFY on the result in each caller that fails the test. Callers must make that
    // check before they read the message or status.
    try {
        std::rethrow_exception(failureOf(std::move(task)));
    } catch (const PosApiException &failure) {
        return failure;
    } catch (...) {
    }
    return std::nullopt;
}

using Rows = QList<PosApiEndpointRow>;

// Fills the fields that rows have in common. The reply, query, multipart flag, inspection and
// request count keep their defaults, and a caller that needs others sets them on the returned row.
// A body of nullopt stands for no body, which is different from the text {} that some routes must
// receive.
PosApiEndpointRow row(QString name, std::function<QCoro::Task<void>(PosApi &, PosApiEndpointContext)> call,
                      QByteArray method, QByteArray path, PosHeaders headers,
                      std::optional<QByteArray> body = std::nullopt)
{
    PosApiEndpointRow out;
    out.name = std::move(name);
    out.call = std::move(call);
    out.method = std::move(method);
    out.path = std::move(path);
    out.headers = std::move(headers);
    out.body = std::move(body);
    return out;
}

} // namespace

// ---------------------------------------------------------------- endpoint rows

inline Rows kitchenAdminEndpointRows()
{
    // Kitchen routes are expected with the headers of the kitchen token, admin routes with those
    // of the session. Keeping them as two lists makes a call that uses the wrong credentials fail
    // on its headers.
    const PosHeaders kitchen = endpointKitchenHeaders();
    const PosHeaders admin = endpointSessionHeaders();
    const QByteArray a = "/api/v1/pos/admin";
    Rows rows;

    // Rows with a reply of their own are built in a variable first. Appending copies the row, so
    // the reply has to be set before the row is added to the list.
    PosApiEndpointRow bootstrap = row(
        "fetchKitchenBootstrap",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The context is a by-value parameter, so it lives in the coroutine frame across each
            // co_await, while the PosApi reference must be kept alive by the runner. Checks in
            // these lambdas use expectEqual because QCOMPARE leaves with a plain return, which a
            // coroutine does not allow.
            const KitchenBootstrap start = co_await api.fetchKitchenBootstrap(c.session, c.kitchenToken);
            expectEqual(start.kitchens.size(), 2, "stations");
            expectEqual(start.queueRequired, true, "queue required");
        },
        "GET", "/api/v1/kitchen/bootstrap", kitchen);
    bootstrap.reply = FakeReply::json(200, parse(R"({"data":{"kitchens":[{"id":1},{"id":2}],"queue_required":true}})"));
    rows << bootstrap;

    PosApiEndpointRow orders = row(
        "fetchKitchenOrders without a station",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            const KitchenOrdersReply reply = co_await api.fetchKitchenOrders(c.session, c.kitchenToken);
            // The reply holds only a pending list, so the ready list checks that an absent status
            // reads as empty.
            expectEqual(reply.board.pending.size(), 1, "pending tickets");
            expectEqual(reply.board.ready.size(), 0, "ready tickets");
            expectEqual(reply.selectedKitchenId, std::optional<qint64>(4), "selected station");
        },
        "GET", "/api/v1/kitchen/orders", kitchen);
    // The selected station arrives as the text "4" and must come out as the number 4.
    orders.reply = FakeReply::json(
        200, parse(R"({"data":{"orders_by_status":{"pending":[{"id":5}]},"selected_kitchen_id":"4"}})"));
    rows << orders;

    PosApiEndpointRow station = row(
        "fetchKitchenOrders for station 4",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            const KitchenOrdersReply reply = co_await api.fetchKitchenOrders(c.session, c.kitchenToken, 4);
            // This row sets no reply, so the call has to cope with an answer that has neither
            // orders nor a selected station.
            expectEqual(reply.board.pending.size(), 0, "empty board without orders_by_status");
            expectEqual(reply.selectedKitchenId.has_value(), false, "no selected station");
        },
        "GET", "/api/v1/kitchen/orders", kitchen);
    // The station is a query parameter; the path stays the same as in the row without a station.
    station.query = {{"kitchen", "4"}};
    rows << station;

    rows << row(
        "updateKitchenTicketStatus",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The ticket id goes into the path and only the status into the body.
            co_await api.updateKitchenTicketStatus(c.session, c.kitchenToken, 31, QStringLiteral("ready"));
        },
        "PATCH", "/api/v1/kitchen/tickets/31/status", kitchen, R"({"status":"ready"})");
    rows << row(
        "updateKitchenItemStatus",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            co_await api.updateKitchenItemStatus(c.session, c.kitchenToken, 8, QStringLiteral("preparing"));
        },
        "PATCH", "/api/v1/kitchen/items/8/status", kitchen, R"({"status":"preparing"})");
    rows << row(
        "bumpKitchenPriority",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // No body is given for this row, so the POST must go out without one.
            co_await api.bumpKitchenPriority(c.session, c.kitchenToken, 77);
        },
        "POST", "/api/v1/kitchen/orders/77/priority", kitchen);

    // Orders
    PosApiEndpointRow order = row(
        "fetchAdminOrder with a key needing encoding",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The key holds a space, a slash and a question mark, which become %20, %2F and %3F,
            // giving orders/A%201%2F2%3Fx. Unencoded, the slash would open another path segment
            // and the question mark would start a query.
            const QJsonObject data = co_await api.fetchAdminOrder(c.session, QStringLiteral("A 1/2?x"));
            // toInt() gives 0 for an absent key, so a 9 proves that the order was taken out of its
            // data wrapper.
            expectEqual(data.value(QStringLiteral("id")).toInt(), 9, "unwrapped order");
        },
        "GET", a + "/orders/A%201%2F2%3Fx", admin);
    order.reply = FakeReply::json(200, parse(R"({"data":{"id":9}})"));
    rows << order;

    PosApiEndpointRow check = row(
        "checkAdminOrderPayment posts no body",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // This POST goes without a body, unlike the reopen route below, which must send an
            // empty object.
            const AdminPaymentCheckResult result = co_await api.checkAdminOrderPayment(c.session, QStringLiteral("55"));
            expectEqual(result.message, QStringLiteral("Paid"), "reply");
        },
        "POST", a + "/orders/55/check-payment", admin);
    check.reply = FakeReply::json(200, parse(R"({"data":{"message":"Paid","failed":false}})"));
    rows << check;

    rows << row(
        "updateAdminOrderPaymentStatus with a method",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // With a payment method both keys are sent.
            co_await api.updateAdminOrderPaymentStatus(c.session, QStringLiteral("55"), QStringLiteral("paid"),
                                                       QStringLiteral("cash"));
        },
        "PATCH", a + "/orders/55/payment-status", admin, R"({"payment_status":"paid","payment_method":"cash"})");
    rows << row(
        "updateAdminOrderPaymentStatus without a method",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // Without a method the key is left out entirely; it is not sent as null or as empty
            // text.
            co_await api.updateAdminOrderPaymentStatus(c.session, QStringLiteral("55"), QStringLiteral("failed"));
        },
        "PATCH", a + "/orders/55/payment-status", admin, R"({"payment_status":"failed"})");
    rows << row(
        "reopenAdminOrder posts the empty object",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The body is the two characters {}, not an empty body.
            co_await api.reopenAdminOrder(c.session, QStringLiteral("55"));
        },
        "POST", a + "/orders/55/reopen", admin, "{}");
    rows << row(
        "updateAdminOrderStatus sends a note with any status",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The empty QString is the cancel reason and stays out of the body. The note is sent
            // although the status is not cancelled.
            co_await api.updateAdminOrderStatus(c.session, QStringLiteral("55"), QStringLiteral("ready"), QString(),
                                                QStringLiteral("late"));
        },
        "PATCH", a + "/orders/55/status", admin, R"({"status":"ready","cancel_note":"late"})");
    rows << row(
        "updateAdminOrderStatus cancelled with reason and note",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The same call with both optional texts given: reason and note are then separate
            // keys.
            co_await api.updateAdminOrderStatus(c.session, QStringLiteral("55"), QStringLiteral("cancelled"),
                                                QStringLiteral("customer"), QStringLiteral("left"));
        },
        "PATCH", a + "/orders/55/status", admin,
        R"({"status":"cancelled","cancel_reason":"customer","cancel_note":"left"})");

    // Menu
    PosApiEndpointRow menu = row(
        "fetchAdminMenu",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // One entry in each list shows that both are read from inside the data wrapper.
            const AdminMenuPayload payload = co_await api.fetchAdminMenu(c.session);
            expectEqual(payload.categories.size(), 1, "categories");
            expectEqual(payload.timeSlots.size(), 1, "time slots");
        },
        "GET", a + "/menu", admin);
    menu.reply = FakeReply::json(200, parse(R"({"data":{"categories":[{"id":1,"name":"Mains"}],"time_slots":[{"id":2,"name":"Lunch"}]}})"));
    rows << menu;

    rows << row(
        "createAdminMenuCategory without a photo",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // A null field must appear in the JSON body as null. The multipart form of
            // menuWriteWithPhoto treats the same value differently and leaves it out.
            const PosJsonBody fields = PosJsonBody()
                                           .add(QStringLiteral("name"), QStringLiteral("Soups"))
                                           .add(QStringLiteral("description"), QJsonValue::Null)
                                           .add(QStringLiteral("is_active"), true);
            co_await api.createAdminMenuCategory(c.session, fields);
        },
        "POST", a + "/menu-categories", admin, R"({"name":"Soups","description":null,"is_active":true})");
    rows << row(
        "updateAdminMenuCategory without a photo",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // An update sends just the fields it was given, so the id appears in the path and not
            // in the body.
            const PosJsonBody fields = PosJsonBody().add(QStringLiteral("name"), QStringLiteral("Soup"));
            co_await api.updateAdminMenuCategory(c.session, 3, fields);
        },
        "PATCH", a + "/menu-categories/3", admin, R"({"name":"Soup"})");
    rows << row(
        "deleteAdminMenuCategory",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            co_await api.deleteAdminMenuCategory(c.session, 3);
        },
        "DELETE", a + "/menu-categories/3", admin);

    PosApiEndpointRow toggleCategory = row(
        "toggleAdminMenuCategoryActive",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The result is the state the server reports after the switch, not one worked out by
            // the client.
            const bool active = co_await api.toggleAdminMenuCategoryActive(c.session, 3);
            expectEqual(active, true, "is_active true");
        },
        "POST", a + "/menu-categories/3/toggle-active", admin);
    toggleCategory.reply = FakeReply::json(200, parse(R"({"data":{"is_active":true}})"));
    rows << toggleCategory;

    rows << row(
        "reorderAdminMenuCategories",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The ids are deliberately unsorted: the list itself is the new order and must arrive
            // as [3,1,2].
            const QList<qint64> ids{3, 1, 2};
            co_await api.reorderAdminMenuCategories(c.session, ids);
        },
        "POST", a + "/menu-categories/reorder", admin, R"({"order":[3,1,2]})");
    rows << row(
        "createAdminMenuItem without a photo",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // A list of ids is sent as a JSON array here; with a photo each id becomes a form
            // field of its own.
            const QJsonArray slotIds{1, 2};
            const PosJsonBody fields = PosJsonBody()
                                           .add(QStringLiteral("menu_category_id"), 3)
                                           .add(QStringLiteral("name"), QStringLiteral("Tea"))
                                           .add(QStringLiteral("price"), 2.5)
                                           .add(QStringLiteral("time_slot_ids"), slotIds);
            co_await api.createAdminMenuItem(c.session, fields);
        },
        "POST", a + "/menu-items", admin, R"({"menu_category_id":3,"name":"Tea","price":2.5,"time_slot_ids":[1,2]})");
    rows << row(
        "updateAdminMenuItem without a photo keeps an empty list",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // JSON can carry an empty list, so it must be kept as []. A multipart form has no
            // field for it, which is why an update with both a photo and an empty list needs a
            // JSON request first.
            const PosJsonBody fields = PosJsonBody().add(QStringLiteral("modifier_ids"), QJsonArray());
            co_await api.updateAdminMenuItem(c.session, 9, fields);
        },
        "PATCH", a + "/menu-items/9", admin, R"({"modifier_ids":[]})");
    rows << row(
        "deleteAdminMenuItem",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            co_await api.deleteAdminMenuItem(c.session, 9);
        },
        "DELETE", a + "/menu-items/9", admin);

    PosApiEndpointRow toggleItem = row(
        "toggleAdminMenuItemAvailable wants a JSON true",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The reply gives the text "1", which must not be taken for true, so the expected
            // result is false. The reply also has no data wrapper.
            const bool available = co_await api.toggleAdminMenuItemAvailable(c.session, 9);
            expectEqual(available, false, "\"1\" is not true");
        },
        "POST", a + "/menu-items/9/toggle-available", admin);
    toggleItem.reply = FakeReply::json(200, parse(R"({"is_available":"1"})"));
    rows << toggleItem;

    rows << row(
        "reorderAdminMenuItems",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The category id travels in the body beside the order, while the path names no
            // category.
            const QList<qint64> ids{9, 8};
            co_await api.reorderAdminMenuItems(c.session, 3, ids);
        },
        "POST", a + "/menu-items/reorder", admin, R"({"menu_category_id":3,"order":[9,8]})");

    rows << row(
        "createAdminModifier",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // A false value must be sent as false and not be dropped as if it were unset.
            const PosJsonBody fields = PosJsonBody()
                                           .add(QStringLiteral("name"), QStringLiteral("Size"))
                                           .add(QStringLiteral("is_required"), false);
            co_await api.createAdminModifier(c.session, fields);
        },
        "POST", a + "/menu-modifiers", admin, R"({"name":"Size","is_required":false})");
    rows << row(
        "updateAdminModifier",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            const PosJsonBody fields = PosJsonBody().add(QStringLiteral("name"), QStringLiteral("Sizes"));
            co_await api.updateAdminModifier(c.session, 6, fields);
        },
        "PATCH", a + "/menu-modifiers/6", admin, R"({"name":"Sizes"})");
    rows << row(
        "deleteAdminModifier",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            co_await api.deleteAdminModifier(c.session, 6);
        },
        "DELETE", a + "/menu-modifiers/6", admin);
    rows << row(
        "createAdminTimeSlot",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            const PosJsonBody fields = PosJsonBody()
                                           .add(QStringLiteral("name"), QStringLiteral("Lunch"))
                                           .add(QStringLiteral("start_time"), QStringLiteral("11:00"));
            co_await api.createAdminTimeSlot(c.session, fields);
        },
        "POST", a + "/menu-time-slots", admin, R"({"name":"Lunch","start_time":"11:00"})");
    rows << row(
        "updateAdminTimeSlot",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // Only the end time is changed, so the start time must not appear in the body.
            const PosJsonBody fields = PosJsonBody().add(QStringLiteral("end_time"), QStringLiteral("15:00"));
            co_await api.updateAdminTimeSlot(c.session, 4, fields);
        },
        "PATCH", a + "/menu-time-slots/4", admin, R"({"end_time":"15:00"})");
    rows << row(
        "deleteAdminTimeSlot",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            co_await api.deleteAdminTimeSlot(c.session, 4);
        },
        "DELETE", a + "/menu-time-slots/4", admin);

    // Tables and areas
    PosApiEndpointRow tables = row(
        "fetchAdminTables",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            const AdminTablesPayload payload = co_await api.fetchAdminTables(c.session);
            // The reply has one area and two tables, so swapped lists would be noticed.
            expectEqual(payload.tableAreas.size(), 1, "areas");
            expectEqual(payload.tables.size(), 2, "tables");
        },
        "GET", a + "/tables", admin);
    // The two raw literals are joined into one JSON text. The comma at the end of the first
    // belongs to the JSON, and without it parse() would return an empty object.
    tables.reply = FakeReply::json(
        200, parse(R"({"data":{"table_areas":[{"id":1,"name":"Patio"}],"tables_without_area":[],)"
                  R"("tables":[{"id":1,"name":"T1"},{"id":2,"name":"T2"}]}})"));
    rows << tables;

    rows << row(
        "createAdminTable",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            const PosJsonBody fields = PosJsonBody()
                                           .add(QStringLiteral("name"), QStringLiteral("T1"))
                                           .add(QStringLiteral("capacity"), 4);
            co_await api.createAdminTable(c.session, fields);
        },
        "POST", a + "/tables", admin, R"({"name":"T1","capacity":4})");
    rows << row(
        "updateAdminTable",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // Null is a value of its own here: the area key has to arrive as null, since a dropped
            // key would leave the server nothing to change.
            const PosJsonBody fields = PosJsonBody().add(QStringLiteral("table_area_id"), QJsonValue::Null);
            co_await api.updateAdminTable(c.session, 12, fields);
        },
        "PATCH", a + "/tables/12", admin, R"({"table_area_id":null})");
    rows << row(
        "deleteAdminTable",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            co_await api.deleteAdminTable(c.session, 12);
        },
        "DELETE", a + "/tables/12", admin);
    rows << row(
        "updateAdminTableStatus",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            co_await api.updateAdminTableStatus(c.session, 12, QStringLiteral("occupied"));
        },
        "PATCH", a + "/tables/12/status", admin, R"({"status":"occupied"})");
    rows << row(
        "createAdminTableArea",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            const PosJsonBody fields = PosJsonBody().add(QStringLiteral("name"), QStringLiteral("Patio"));
            co_await api.createAdminTableArea(c.session, fields);
        },
        "POST", a + "/table-areas", admin, R"({"name":"Patio"})");
    rows << row(
        "updateAdminTableArea",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            const PosJsonBody fields = PosJsonBody().add(QStringLiteral("name"), QStringLiteral("Garden"));
            co_await api.updateAdminTableArea(c.session, 2, fields);
        },
        "PATCH", a + "/table-areas/2", admin, R"({"name":"Garden"})");
    rows << row(
        "deleteAdminTableArea",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            co_await api.deleteAdminTableArea(c.session, 2);
        },
        "DELETE", a + "/table-areas/2", admin);

    // Opening hours and guest ordering
    PosApiEndpointRow hours = row(
        "fetchOpeningHours",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            const PosOpeningHoursPayload payload = co_await api.fetchOpeningHours(c.session);
            expectEqual(payload.acceptOnlineOrders, false, "accept online orders");
        },
        "GET", a + "/opening-hours", admin);
    hours.reply = FakeReply::json(200, parse(R"({"data":{"accept_online_orders":false}})"));
    rows << hours;

    rows << row(
        "updateOpeningHours",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The schedule is a list of day and ranges, so the expected body names mon, wed and
            // fri in the order appended. A day without ranges is sent as an empty list, and
            // 22:00-02:00, which runs past midnight, stays a single range.
            PosOpeningSchedule schedule;
            schedule.append({QStringLiteral("mon"), QStringList{QStringLiteral("09:00-17:00")}});
            schedule.append({QStringLiteral("wed"), QStringList{}});
            schedule.append({QStringLiteral("fri"), QStringList{QStringLiteral("22:00-02:00")}});
            co_await api.updateOpeningHours(c.session, true, true, QStringLiteral("Asia/Kolkata"), schedule,
                                            QStringLiteral("Closed"));
        },
        "PUT", a + "/opening-hours", admin,
        R"({"accept_online_orders":true,"opening_hours_enabled":true,"opening_hours_timezone":"Asia/Kolkata",)"
        R"("opening_hours_schedule":{"mon":["09:00-17:00"],"wed":[],"fri":["22:00-02:00"]},)"
        R"("opening_hours_closed_message":"Closed"})");
    rows << row(
        "setGuestOrderingOpen",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The route differs from the opening hours one but uses the same accept_online_orders
            // key.
            co_await api.setGuestOrderingOpen(c.session, false);
        },
        "PATCH", a + "/guest-ordering", admin, R"({"accept_online_orders":false})");
    return rows;
}

inline Rows menuImportEndpointRows()
{
    // The import routes lie under /api/v1/admin, without the pos segment of the other admin rows,
    // yet carry the same session headers.
    const PosHeaders admin = endpointSessionHeaders();
    const QByteArray base = "/api/v1/admin/menu-import";
    Rows rows;

    rows << row(
        "menuImportGet without an id asks for capabilities",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // Leaving out the import id selects the capabilities route; with 17 the id takes that
            // place in the path.
            co_await api.menuImportGet(c.session);
        },
        "GET", base + "/capabilities", admin);
    rows << row(
        "menuImportGet with an id",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            co_await api.menuImportGet(c.session, 17);
        },
        "GET", base + "/17", admin);

    PosApiEndpointRow upload = row(
        "menuImportUpload of a file",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The members are the bytes, the file name and the declared type. The type is empty
            // here, so application/pdf can come only from the extension, and PDF in capitals must
            // be recognised.
            const PosMemoryFile file{"%PDF-1.7 menu", QStringLiteral("Menu.PDF"), QString()};
            const QJsonObject data = co_await api.menuImportUpload(c.session, file, false);
            expectEqual(data.value(QStringLiteral("import_id")).toInt(), 17, "unwrapped reply");
        },
        "POST", base, endpointMultipartHeaders());
    upload.multipart = true;
    upload.reply = FakeReply::json(201, parse(R"({"data":{"import_id":17}})"));
    // The inspection looks into the form because its boundary differs between requests, so the
    // body can't be compared as fixed text. The false passed for the AI option must arrive as "0"
    // in a field ahead of the file. QCOMPARE works here because the lambda is a plain void
    // function, and a failure leaves only the lambda.
    upload.inspect = [](const RecordedRequest &request) {
        const QList<FormPart> parts = parseForm(request);
        QCOMPARE(partNames(parts), (QList<QByteArray>{"ai_assist", "file"}));
        QCOMPARE(parts.at(0).body, QByteArray("0"));
        QVERIFY(!parts.at(0).fileName);
        QCOMPARE(parts.at(1).fileName, std::optional<QByteArray>("Menu.PDF"));
        QCOMPARE(parts.at(1).contentType, std::optional<QByteArray>("application/pdf"));
        QCOMPARE(parts.at(1).body, QByteArray("%PDF-1.7 menu"));
    };
    rows << upload;

    PosApiEndpointRow draftImage = row(
        "menuImportUpload of a draft row's photo",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The import id 17 and row index 3 turn the upload into one for a draft row's photo.
            // The .png extension wins over the declared type. The hex escape in the bytes ends at
            // the P, which is not a hex digit.
            const PosMemoryFile file{"\x89PNG", QStringLiteral("tea.png"), QStringLiteral("image/x-ignored")};
            co_await api.menuImportUpload(c.session, file, true, 17, 3);
        },
        "POST", base + "/17/draft-image", endpointMultipartHeaders());
    draftImage.multipart = true;
    // The form differs from that of a plain upload: the file part is called image, the row index
    // comes first, and the AI option is not sent although it was passed as true.
    draftImage.inspect = [](const RecordedRequest &request) {
        const QList<FormPart> parts = parseForm(request);
        QCOMPARE(partNames(parts), (QList<QByteArray>{"row_index", "remove", "image"}));
        QCOMPARE(parts.at(0).body, QByteArray("3"));
        QCOMPARE(parts.at(1).body, QByteArray("0"));
        QCOMPARE(parts.at(2).contentType, std::optional<QByteArray>("image/png"));
    };
    rows << draftImage;

    PosApiEndpointRow errors = row(
        "menuImportErrors returns the CSV unchanged",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The quoted comma and the final line break must survive, which shows that the report
            // is passed on as text and not parsed.
            const QString csv = co_await api.menuImportErrors(c.session, 17);
            expectEqual(csv, QStringLiteral("row,error\n3,\"Price, missing\"\n"), "report text");
        },
        "GET", base + "/17/errors", withAccept(admin, "text/csv, application/json"));
    errors.reply = FakeReply::raw(200, "row,error\n3,\"Price, missing\"\n", "text/csv");
    rows << errors;

    rows << row(
        "menuImportAction draft puts the rows",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // This array is local to the lambda, which captures nothing; it is not the list of
            // endpoint rows. The draft action is sent as a PUT and wraps the array in a rows key.
            QJsonArray rows;
            rows.append(QJsonObject{{QStringLiteral("item_name"), QStringLiteral("Tea")}});
            co_await api.menuImportAction(c.session, 17, QStringLiteral("draft"), rows);
        },
        "PUT", base + "/17/draft", admin, R"({"rows":[{"item_name":"Tea"}]})");
    rows << row(
        "menuImportAction confirm posts the empty object",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // An action other than draft is a POST, and without rows it sends the empty object.
            co_await api.menuImportAction(c.session, 17, QStringLiteral("confirm"));
        },
        "POST", base + "/17/confirm", admin, "{}");

    PosApiEndpointRow exportData = row(
        "fetchMenuExportData",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            const QJsonObject menu = co_await api.fetchMenuExportData(c.session);
            expectEqual(menu.value(QStringLiteral("categories")).toArray().size(), 1, "categories");
        },
        "GET", "/api/v1/admin/menu", admin);
    exportData.reply = FakeReply::json(200, parse(R"({"data":{"categories":[{"id":1}]}})"));
    rows << exportData;

    // The web routes: the cookie step is the first of two requests.
    PosApiEndpointRow insights = row(
        "generateSalesInsights",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The report is taken from data.report. The row's empty header list is what makes
            // endpointRows choose runWebRow, and the restaurant id in the body comes from the
            // session, as the call passes none.
            const QJsonObject report = co_await api.generateSalesInsights(c.session, QStringLiteral("week"));
            expectEqual(report.value(QStringLiteral("headline")).toString(), QStringLiteral("Up"), "report");
        },
        "POST", "/ai/insights/generate", {}, R"({"restaurant_id":11,"timeframe":"week"})");
    // One request for the cookie step and one for the route.
    insights.requestCount = 2;
    // Both requests get this same reply, so it has to carry the cookies and the report together.
    insights.reply = webReply(parse(R"({"data":{"report":{"headline":"Up"}}})"));
    rows << insights;

    PosApiEndpointRow image = row(
        "generateMenuItemImage as a data address",
        [](PosApi &api, PosApiEndpointContext c) -> QCoro::Task<void> {
            // The arguments are name, description, keywords, style and category, while the body
            // lists the style ahead of the keywords. Here cup is the keyword and studio the style.
            const PosMemoryFile file = co_await api.generateMenuItemImage(
                c.session, QStringLiteral("Tea"), QStringLiteral("Hot"), QStringLiteral("cup"),
                QStringLiteral("studio"), QStringLiteral("Drinks"));
            expectEqual(file.bytes, QByteArray("PNGDATA"), "decoded bytes");
            expectEqual(file.mimeType, QStringLiteral("image/png"), "mime type");
            expectEqual(file.fileName.isEmpty(), true, "no file name");
        },
        "POST", "/ai/menu/generate-image", {},
        R"({"name":"Tea","description":"Hot","restaurant_id":11,"style":"studio","keywords":"cup",)"
        R"("category_name":"Drinks"})");
    image.requestCount = 2;
    // The space before data: is intended and must not keep the address from being recognised. The
    // content is plain text in Base64, which is enough because only the decoded bytes are compared
    // and no image is opened.
    image.reply = webReply(QJsonObject{
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("image_url"),
                      QStringLiteral(" data:image/png;base64,") + QString::fromLatin1(QByteArray("PNGDATA").toBase64())}}}});
    rows << image;
    return rows;
}


// A web route's row: the cookie step, then the route with the web headers of
// the server's own origin, which is known only once the server listens.
void runWebRow(const PosApiEndpointRow &row)
{
    FakePosServer server;
    QVERIFY(server.listen());
    // The default reply answers any path, so a wrong route is not noticed by the call itself but
    // by the path comparisons below.
    server.setDefaultReply(row.reply);
    const PosApiEndpointContext context = endpointContext(server);
    PosApi api;
    // The exception is collected and turned into QFAIL with the row's name, which tells which call
    // failed and with what message.
    const std::exception_ptr failure = failureOf(row.call(api, context));
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const PosApiException &error) {
            QFAIL(qPrintable(row.name + QStringLiteral(": ") + error.message()));
        } catch (const std::exception &error) {
            QFAIL(qPrintable(row.name + QStringLiteral(": ") + QString::fromUtf8(error.what())));
        }
    }
    // The count comes first because first() and lastRequest() below stand for the cookie step and
    // the route only if there were exactly two requests.
    QCOMPARE(server.requestCount(), row.requestCount);
    const RecordedRequest cookie = server.requests().first();
    QCOMPARE(cookie.method, QByteArray("GET"));
    QCOMPARE(cookie.path, QByteArray("/sanctum/csrf-cookie"));
    // The cookie step must not carry the session's token or any of the app's other headers.
    QCOMPARE(endpointOwnHeaders(cookie), (PosHeaders{{"Accept", "application/json"}}));

    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.method, row.method);
    QCOMPARE(request.path, row.path);
    QVERIFY(request.rawQuery.isEmpty());
    // The origin contains the port the server was given when it began to listen, so these headers
    // are built here and could not be stored in the row.
    QCOMPARE(endpointOwnHeaders(request), webHeaders(server.url().toUtf8()));
    // A row without a body is compared with an empty one.
    QCOMPARE(request.body, row.body.value_or(QByteArray()));
}

// ---------------------------------------------------------------- the test

class TestPosApiBackOffice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Qt Test calls the private slots itself. A slot whose name ends in _data supplies the rows
    // for the slot of the same name, which then runs once for each row, so the two names must stay
    // in step.
    void endpointRows_data();
    void endpointRows();

    void scopedTokensAreCachedPerSession();
    void cookieStepSendsOnlyItsOwnCookies();
    void cookieStepFailures_data();
    void cookieStepFailures();
    void webRoutesRecordOnlyTheHeaderBackoff();
    void insightsWithoutReportFail();

    void menuWriteWithPhoto_data();
    void menuWriteWithPhoto();
    void uploadContentType_data();
    void uploadContentType();
    void uploadTimeLimit();

    void exportStreamsWholeMenu();
    void exportTimeLimit();
    void generatedImageDownload_data();
    void generatedImageDownload();
    void generatedImageDownloadFailures_data();
    void generatedImageDownloadFailures();

    void callerPathPartsAreOneSegment_data();
    void callerPathPartsAreOneSegment();
    void serverFailuresKeepStatus_data();
    void serverFailuresKeepStatus();
    void secretsAreNeverLogged();
};

void TestPosApiBackOffice::initTestCase()
{
    // Runs once before the first test, so the version and build number are in place before any
    // request is made.
    PosAppInfo::setInstalled(QString::fromLatin1(endpoint_fixture::appVersion),
                             QString::fromLatin1(endpoint_fixture::buildNumber));
}

void TestPosApiBackOffice::init()
{
    // Qt Test calls this before each test function and again for each data row. Tokens and rate
    // limits are held for the whole process, so without the reset the result of one test would
    // depend on those run before it.
    PosApi::resetProcessStateForTesting();
}

void TestPosApiBackOffice::endpointRows_data()
{
    // The column holds a position and not the row itself, which contains a callable and would need
    // to be known to Qt's meta type system.
    QTest::addColumn<int>("index");
    const Rows rows = kitchenAdminEndpointRows() + menuImportEndpointRows();
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(qPrintable(rows.at(i).name)) << i;
}

void TestPosApiBackOffice::endpointRows()
{
    QFETCH(int, index);
    // The lists are built again, and must be joined in the same order as in endpointRows_data, or
    // the index would pick another row than the one named in the output.
    const PosApiEndpointRow current = (kitchenAdminEndpointRows() + menuImportEndpointRows()).at(index);
    // Empty headers mark a web route, whose expected headers depend on the address of a running
    // server.
    if (current.headers.isEmpty())
        runWebRow(current);
    else
        runEndpointRow(current);
}

void TestPosApiBackOffice::scopedTokensAreCachedPerSession()
{
    FakePosServer server;
    QVERIFY(server.listen());
    int issued = 0;
    // The number is counted over all abilities and becomes part of the token, so each issue is
    // recognisable: the first kitchen token is kitchen-1, and a cached one comes back with its old
    // number.
    server.setHandler("POST", "/api/v1/auth/scoped-token", [&issued](const RecordedRequest &request) {
        ++issued;
        const QString ability = request.jsonBody().value(QStringLiteral("token_ability")).toString();
        const QJsonObject data{{QStringLiteral("token"), QStringLiteral("%1-%2").arg(ability).arg(issued)}};
        return FakeReply::json(200, QJsonObject{{QStringLiteral("data"), data}});
    });
    const PosSession session = endpointContext(server).session;

    PosApi api;
    const QString kitchen = posWait(api.cachedScopedToken(session, QStringLiteral("kitchen")));
    QCOMPARE(kitchen, QStringLiteral("kitchen-1"));
    const RecordedRequest issue = server.lastRequest();
    QCOMPARE(endpointOwnHeaders(issue), endpointSessionHeaders());
    // The raw string uses the delimiter x because the body itself contains a closing bracket
    // followed by a quote, which would end a plain raw string too early.
    QCOMPARE(issue.body, QByteArray(R"x({"token_ability":"kitchen","device_name":"KOVRA POS (kitchen)"})x"));

    // Another client of the same process shares the cache.
    PosApi other;
    // The count stays at 1, so this token came from the cache and not from a second request that
    // happened to give the same text.
    QCOMPARE(posWait(other.cachedScopedToken(session, QStringLiteral("kitchen"))), kitchen);
    QCOMPARE(issued, 1);

    // The branch is part of the cache key: the same bearer with another branch needs a new token,
    // the second one issued.
    PosSession otherBranch = session;
    otherBranch.branchId = 23;
    QCOMPARE(posWait(api.cachedScopedToken(otherBranch, QStringLiteral("kitchen"))),
             QStringLiteral("kitchen-2"));
    // So is the bearer: a renewed session token must not be served a scoped token obtained with
    // the old one, which gives the third issue.
    PosSession otherBearer = session;
    otherBearer.token = QStringLiteral("renewed");
    QCOMPARE(posWait(api.cachedScopedToken(otherBearer, QStringLiteral("kitchen"))),
             QStringLiteral("kitchen-3"));
    // The first entry is still there, so the entries for the other branch and bearer were added
    // beside it and did not replace it.
    QCOMPARE(posWait(api.cachedScopedToken(session, QStringLiteral("kitchen"))), kitchen);

    // Kitchen routes carry the kitchen token with the session's location.
    server.setReply("GET", "/api/v1/kitchen/bootstrap", FakeReply::json(200, QJsonObject()));
    posWait(api.fetchKitchenBootstrap(session, kitchen));
    QCOMPARE(endpointOwnHeaders(server.lastRequest()), endpointKitchenHeaders("kitchen-1"));

    // The admin session of the menu import: cached, replaced on refresh.
    const PosSession adminSession = posWait(api.createMenuImportSession(session));
    // This is the fourth issue after three kitchen tokens. Only the token of the session is
    // exchanged; restaurant and user are carried over.
    QCOMPARE(adminSession.token, QStringLiteral("admin-4"));
    QCOMPARE(adminSession.restaurantId, session.restaurantId);
    QCOMPARE(adminSession.userName, session.userName);
    // The admin token is shared between clients as well, so no new one is issued.
    QCOMPARE(posWait(other.createMenuImportSession(session)).token, QStringLiteral("admin-4"));
    // Passing true skips the cached token and fetches the fifth.
    QCOMPARE(posWait(api.createMenuImportSession(session, true)).token, QStringLiteral("admin-5"));
    // Without the flag the call now returns admin-5, so the refresh stored its token in place of
    // admin-4.
    const PosSession refreshed = posWait(api.createMenuImportSession(session));
    QCOMPARE(refreshed.token, QStringLiteral("admin-5"));
    // Three kitchen tokens and two admin tokens; each remaining call was answered from the cache.
    QCOMPARE(issued, 5);

    server.setReply("GET", "/api/v1/admin/menu-import/capabilities", FakeReply::json(200, QJsonObject()));
    posWait(api.menuImportGet(refreshed));
    // The returned session can be used like any other, and its own token becomes the bearer.
    QCOMPARE(server.lastRequest().header("Authorization"), QByteArray("Bearer admin-5"));
}

void TestPosApiBackOffice::cookieStepSendsOnlyItsOwnCookies()
{
    FakePosServer server;
    QVERIFY(server.listen());
    FakeReply first = FakeReply::json(204, QJsonObject());
    first.withHeader("Set-Cookie", "XSRF-TOKEN=first; path=/").withHeader("Set-Cookie", "early=1; path=/");
    FakeReply second = FakeReply::json(204, QJsonObject());
    // The second set mixes awkward cases: flag has no equals sign and is not a name and value
    // pair, XSRF-TOKEN comes twice, and late=2 has no attributes after it.
    second.withHeader("Set-Cookie", "flag; path=/")
        .withHeader("Set-Cookie", "XSRF-TOKEN=sec%20ond; path=/; samesite=lax")
        .withHeader("Set-Cookie", "XSRF-TOKEN=ignored; path=/")
        .withHeader("Set-Cookie", "late=2");
    // Queued replies are used up in order, so the first call gets the first set of cookies and the
    // second call the other.
    server.enqueueReply("GET", "/sanctum/csrf-cookie", first);
    server.enqueueReply("GET", "/sanctum/csrf-cookie", second);
    // An empty report object is a valid report; a report that is not an object fails, as
    // insightsWithoutReportFail checks.
    server.setReply("POST", "/ai/insights/generate",
                    FakeReply::json(200, QJsonObject{{QStringLiteral("report"), QJsonObject()}}));
    const PosSession session = endpointContext(server).session;

    PosApi api;
    posWait(api.generateSalesInsights(session, QStringLiteral("week")));
    posWait(api.generateSalesInsights(session, QStringLiteral("month")));

    const QList<RecordedRequest> requests = server.requests();
    // Each call makes two requests, so positions 0 and 2 are cookie steps and positions 1 and 3
    // are the routes.
    QCOMPARE(requests.size(), 4);
    for (const RecordedRequest &cookieStep : {requests.at(0), requests.at(2)}) {
        QCOMPARE(cookieStep.path, QByteArray("/sanctum/csrf-cookie"));
        QCOMPARE(endpointOwnHeaders(cookieStep), (PosHeaders{{"Accept", "application/json"}}));
    }
    // Only name and value return to the server; the path attribute is cut off.
    QCOMPARE(requests.at(1).header("Cookie"), QByteArray("XSRF-TOKEN=first; early=1"));
    QCOMPARE(requests.at(1).header("X-XSRF-TOKEN"), QByteArray("first"));
    // The second route carries the second step's cookies only, the first value
    // of a repeated XSRF-TOKEN, and nothing a cookie jar would have kept.
    QCOMPARE(requests.at(3).header("X-XSRF-TOKEN"), QByteArray("sec ond"));
    // The values stay encoded as they were received and both XSRF-TOKEN pairs are kept. flag is
    // dropped, and early=1 of the first step must not reappear.
    QCOMPARE(requests.at(3).header("Cookie"),
             QByteArray("XSRF-TOKEN=sec%20ond; XSRF-TOKEN=ignored; late=2"));
    // The web routes do without the headers that carry the app's platform and restaurant.
    QVERIFY(!requests.at(3).hasHeader("X-Pos-Platform"));
    QVERIFY(!requests.at(3).hasHeader("X-Restaurant-Id"));
}

void TestPosApiBackOffice::cookieStepFailures_data()
{
    QTest::addColumn<bool>("image");
    QTest::addColumn<int>("cookieStatus");
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<int>("expectedStatus"); // 0: none

    // The refused step does set a token cookie, so this row shows that the status decides and the
    // cookie is not used.
    QTest::newRow("insights, cookie route refused") << false << 419 << QByteArray("XSRF-TOKEN=x") << 419;
    // The request itself succeeded, so the failure has no status to report.
    QTest::newRow("insights, no token cookie") << false << 200 << QByteArray("other=1; path=/") << 0;
    QTest::newRow("image, cookie route refused") << true << 500 << QByteArray() << 500;
    // A token cookie with an empty value counts the same as none.
    QTest::newRow("image, empty token") << true << 204 << QByteArray("XSRF-TOKEN=; path=/") << 0;
}

void TestPosApiBackOffice::cookieStepFailures()
{
    QFETCH(bool, image);
    QFETCH(int, cookieStatus);
    QFETCH(QByteArray, setCookie);
    QFETCH(int, expectedStatus);

    FakePosServer server;
    QVERIFY(server.listen());
    FakeReply cookie = FakeReply::json(cookieStatus, QJsonObject());
    // An empty column means that no Set-Cookie header is sent at all.
    if (!setCookie.isEmpty())
        cookie.withHeader("Set-Cookie", setCookie);
    server.setReply("GET", "/sanctum/csrf-cookie", cookie);
    const PosSession session = endpointContext(server).session;

    PosApi api;
    const std::optional<PosApiException> failure =
        image ? apiFailure(api.generateMenuItemImage(session, QStringLiteral("Tea"), QString(), QString(),
                                                     QStringLiteral("studio")))
              : apiFailure(api.generateSalesInsights(session, QStringLiteral("week")));
    QVERIFY(failure);
    // The message depends on the route the user asked for, not on what went wrong in the cookie
    // step.
    QCOMPARE(failure->message(), image ? QStringLiteral("Image generation could not start.")
                                       : QStringLiteral("Insights could not start."));
    // An absent status is mapped to 0 to match the column, where 0 stands for none.
    QCOMPARE(failure->statusCode().value_or(0), expectedStatus);
    // A single request means the route itself was never called without a valid token.
    QCOMPARE(server.requestCount(), 1);
}

void TestPosApiBackOffice::webRoutesRecordOnlyTheHeaderBackoff()
{
    FakePosServer server;
    QVERIFY(server.listen());
    server.setReply("GET", "/sanctum/csrf-cookie", webReply(QJsonObject()));
    // The body asks for a wait of 90 seconds and there is no header asking for one.
    server.setReply("POST", "/ai/insights/generate",
                    FakeReply::json(429, parse(R"({"message":"Slow down.","retry_after":90})")));
    PosApi api;
    const std::optional<PosApiException> failure =
        apiFailure(api.generateSalesInsights(endpointContext(server).session, QStringLiteral("week")));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Slow down."));
    QCOMPARE(failure->statusCode(), std::optional<int>(429));
    // The body's 90 seconds are not recorded: only the header rule's default.
    QVERIFY(PosApi::isRateLimited());
    const auto remaining = PosApi::rateLimitRemaining();
    // The upper limit of 20 s rules out the 90 s of the body, and the lower one leaves 5 s for a
    // slow machine between the reply and this check.
    QVERIFY(remaining && *remaining <= 20s && *remaining > 15s);
}

void TestPosApiBackOffice::insightsWithoutReportFail()
{
    FakePosServer server;
    QVERIFY(server.listen());
    server.setReply("GET", "/sanctum/csrf-cookie", webReply(QJsonObject()));
    // A report that is plain text does not count as a report, although the status is 200.
    server.setReply("POST", "/ai/insights/generate", FakeReply::json(200, parse(R"({"report":"none"})")));
    // The address inside data is blank, and the usable one beside it must not be taken instead,
    // because the contents of data take precedence.
    server.setReply("POST", "/ai/menu/generate-image",
                    FakeReply::json(200, parse(R"({"data":{"image_url":"   "},"image_url":"/x.png"})")));
    const PosSession session = endpointContext(server).session;
    PosApi api;

    auto failure = apiFailure(api.generateSalesInsights(session, QStringLiteral("year")));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("The server did not return insights."));
    // The server answered with 200, so no status is given that could pass for an HTTP error.
    QVERIFY(!failure->statusCode());

    failure = apiFailure(api.generateMenuItemImage(session, QStringLiteral("Tea"), QString(), QString(),
                                                   QStringLiteral("studio"), QString(), QString()));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("The server did not return an image."));
    QVERIFY(!failure->statusCode());
    // Empty category and item type stay out of the body.
    const QJsonObject body = server.lastRequest().jsonBody();
    QVERIFY(!body.contains(QStringLiteral("item_type")));
    QVERIFY(!body.contains(QStringLiteral("category_name")));
}

void TestPosApiBackOffice::menuWriteWithPhoto_data()
{
    QTest::addColumn<bool>("create");
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<QList<QByteArray>>("methods");

    // The form can't express an empty list, so the fields go as JSON first and the photo follows
    // in a second request.
    QTest::newRow("update with an empty list: JSON first")
        << false << true << QList<QByteArray>{"PATCH", "PATCH"};
    QTest::newRow("update without an empty list") << false << false << QList<QByteArray>{"PATCH"};
    // A create sends a single POST even with an empty list, since a second POST would ask for a
    // second item.
    QTest::newRow("create never sends JSON first") << true << true << QList<QByteArray>{"POST"};
}

void TestPosApiBackOffice::menuWriteWithPhoto()
{
    QFETCH(bool, create);
    QFETCH(bool, emptyList);
    QFETCH(QList<QByteArray>, methods);

    FakePosServer server;
    QVERIFY(server.listen());
    server.setDefaultReply(FakeReply::json(200, parse(R"({"data":{"id":9}})")));
    const PosSession session = endpointContext(server).session;

    PosJsonBody fields;
    // One field for each way a value is written into a form: null, a boolean, a number, a list of
    // numbers, a list with a nested list, and an object.
    fields.add(QStringLiteral("name"), QStringLiteral("Tea"))
        .add(QStringLiteral("description"), QJsonValue::Null)
        .add(QStringLiteral("is_available"), true)
        .add(QStringLiteral("price"), 2.5)
        .add(QStringLiteral("time_slot_ids"), QJsonArray{4, 5, 6})
        .add(QStringLiteral("flags"), QJsonArray{true, false, QJsonArray{1}})
        .add(QStringLiteral("extra"), QJsonObject{{QStringLiteral("a"), 1}});
    if (emptyList)
        fields.add(QStringLiteral("modifier_ids"), QJsonArray());
    // The photo has a type but no file name, so the name in the form must be supplied by the
    // client.
    const PosMemoryFile photo{"JPEGBYTES", QString(), QStringLiteral("image/jpeg")};

    PosApi api;
    const QJsonObject result = create ? posWait(api.createAdminMenuItem(session, fields, photo))
                                      : posWait(api.updateAdminMenuItem(session, 9, fields, photo));
    QCOMPARE(result.value(QStringLiteral("id")).toInt(), 9);

    const QList<RecordedRequest> requests = server.requests();
    // The sizes must agree before the loop below reads the expected methods by position.
    QCOMPARE(requests.size(), methods.size());
    const QByteArray path = create ? "/api/v1/pos/admin/menu-items" : "/api/v1/pos/admin/menu-items/9";
    for (int i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests.at(i).method, methods.at(i));
        QCOMPARE(requests.at(i).path, path);
    }
    // With two requests the first is the plain JSON write, which holds all the fields, the empty
    // list included, and uses the ordinary session headers.
    if (requests.size() == 2) {
        QCOMPARE(endpointOwnHeaders(requests.first()), endpointSessionHeaders());
        QCOMPARE(requests.first().body, fields.toJson());
    }

    const RecordedRequest form = requests.last();
    QCOMPARE(endpointOwnHeaders(form), endpointMultipartHeaders());
    const QList<FormPart> parts = parseForm(form);
    // The null description and the empty modifier list have no part. Each list element gets its
    // position in the name, so the three ids 4, 5 and 6 become time_slot_ids[0] to [2], and the
    // photo comes last.
    QCOMPARE(partNames(parts),
             (QList<QByteArray>{"name", "is_available", "price", "time_slot_ids[0]", "time_slot_ids[1]",
                                "time_slot_ids[2]", "flags[0]", "flags[1]", "flags[2]", "extra", "image"}));
    // The pointer is used unchecked: the comparison of names above has already ended the test if
    // one of these parts is absent.
    const auto value = [&parts](const QByteArray &name) { return findPart(parts, name)->body; };
    QCOMPARE(value("is_available"), QByteArray("1"));
    QCOMPARE(value("price"), QByteArray("2.5"));
    QCOMPARE(value("time_slot_ids[2]"), QByteArray("6"));
    // Booleans are written as 1 and 0 inside a list too, while a list within a list, or an object,
    // is written as JSON text.
    QCOMPARE(value("flags[0]"), QByteArray("1"));
    QCOMPARE(value("flags[1]"), QByteArray("0"));
    QCOMPARE(value("flags[2]"), QByteArray("[1]"));
    QCOMPARE(value("extra"), QByteArray(R"({"a":1})"));
    const FormPart *image = findPart(parts, "image");
    QCOMPARE(image->fileName, std::optional<QByteArray>("menu-image.jpg"));
    // The photo declares image/jpeg, yet its part must have no Content-Type line, unlike the files
    // of the menu import.
    QVERIFY(!image->contentType);
    QCOMPARE(image->body, QByteArray("JPEGBYTES"));
}

void TestPosApiBackOffice::uploadContentType_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QByteArray>("expected");

    // A known extension wins over the declared type, and its case does not matter: Menu.PDF
    // declared as text/plain is still a PDF.
    QTest::newRow("pdf in capitals") << "Menu.PDF" << "text/plain" << QByteArray("application/pdf");
    // Only the text after the last dot counts, so v2 is not taken for the extension.
    QTest::newRow("csv after another dot") << "menu.v2.csv" << "" << QByteArray("text/csv");
    QTest::newRow("xlsx") << "menu.xlsx" << ""
                          << QByteArray("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    QTest::newRow("jpg") << "a.Jpg" << "" << QByteArray("image/jpeg");
    QTest::newRow("jpeg") << "a.jpeg" << "" << QByteArray("image/jpeg");
    QTest::newRow("png") << "a.png" << "" << QByteArray("image/png");
    QTest::newRow("webp") << "a.webp" << "" << QByteArray("image/webp");
    QTest::newRow("gif") << "a.gif" << "" << QByteArray("image/gif");
    // For an extension outside the table the declared type is used.
    QTest::newRow("other extension, declared type") << "scan.heic" << "image/heic" << QByteArray("image/heic");
    // With neither source the result is empty, and the upload then leaves the content type out, as
    // uploadTimeLimit checks.
    QTest::newRow("no extension, nothing declared") << "menu" << "" << QByteArray();
}

void TestPosApiBackOffice::uploadContentType()
{
    QFETCH(QString, fileName);
    QFETCH(QString, declared);
    QFETCH(QByteArray, expected);
    QCOMPARE(PosApi::menuImportContentType(fileName, declared), expected);
}

void TestPosApiBackOffice::uploadTimeLimit()
{
    FakePosServer server;
    QVERIFY(server.listen());
    server.enqueueReply("POST", "/api/v1/admin/menu-import",
                        FakeReply::json(201, parse(R"({"import_id":3})")));
    // The delay of 3 s is far above the scaled limit, so the second upload can't succeed by chance
    // on a slow machine.
    server.enqueueReply("POST", "/api/v1/admin/menu-import",
                        FakeReply::json(201, parse(R"({"import_id":4})")).delayed(3000));
    const PosSession session = endpointContext(server).session;
    PosApi api;

    // A file of a type outside the table and without its own goes with no content type.
    const PosMemoryFile scan{QByteArray(256 * 1024, 'x'), QStringLiteral("scan.heic"), QString()};
    // The first upload runs before the time scale is changed, so its 256 KiB have the normal
    // limit. The call leaves out the AI option, which then must arrive as "1".
    QCOMPARE(posWait(api.menuImportUpload(session, scan)).value(QStringLiteral("import_id")).toInt(), 3);
    const QList<FormPart> parts = parseForm(server.lastRequest());
    QCOMPARE(findPart(parts, "ai_assist")->body, QByteArray("1"));
    QCOMPARE(findPart(parts, "file")->contentType, std::optional<QByteArray>());
    QCOMPARE(findPart(parts, "file")->body.size(), 256 * 1024);

    PosApi::setTimeScaleForTesting(0.002); // 120 s -> 240 ms
    const std::exception_ptr failure = failureOf(api.menuImportUpload(session, scan));
    QVERIFY(failure);
    // The type is what matters: running out of time is reported as PosTimeoutError.
    QVERIFY_THROWS_EXCEPTION(PosTimeoutError, std::rethrow_exception(failure));
}

void TestPosApiBackOffice::exportStreamsWholeMenu()
{
    QJsonArray categories;
    for (int c = 0; c < 300; ++c) {
        QJsonArray items;
        for (int i = 0; i < 40; ++i) {
            // The factor 100 keeps the ids unique, since a category has only 40 items: item 5 of
            // category 2 gets 205.
            items.append(QJsonObject{{QStringLiteral("id"), c * 100 + i},
                                     {QStringLiteral("name"), QStringLiteral("Item %1 of category %2").arg(i).arg(c)},
                                     {QStringLiteral("price"), 10.5 + i}});
        }
        categories.append(QJsonObject{{QStringLiteral("id"), c}, {QStringLiteral("items"), items}});
    }
    const QJsonObject menu{{QStringLiteral("categories"), categories}};
    FakeReply reply = FakeReply::json(200, QJsonObject{{QStringLiteral("data"), menu}});
    // Guards the test itself. With 300 categories of 40 items the body must stay above 512 KiB, so
    // that it arrives in more than 32 pieces of 16 KiB; a shorter menu would no longer try the
    // joining of pieces.
    QVERIFY(reply.body.size() > 512 * 1024);
    reply.streamed(16 * 1024, 1);

    FakePosServer server;
    QVERIFY(server.listen());
    server.setReply("GET", "/api/v1/admin/menu", reply);
    PosApi api;
    const QJsonObject received = posWait(api.fetchMenuExportData(endpointContext(server).session));
    // Comparing the whole object finds a lost or repeated piece anywhere in the body.
    QCOMPARE(received, menu);
    QCOMPARE(endpointOwnHeaders(server.lastRequest()), endpointSessionHeaders());
}

void TestPosApiBackOffice::exportTimeLimit()
{
    FakePosServer server;
    QVERIFY(server.listen());
    // 400 bytes in 20-byte pieces every 60 ms: about 1.2 s in all.
    FakeReply slowBody = FakeReply::json(200, QJsonObject{{QStringLiteral("data"), QString(380, u'x')}});
    // Each pause of 60 ms is well below the scaled limit of 300 ms, so a limit that started anew
    // with each piece would never expire. Only one that covers the whole transfer ends this reply.
    slowBody.streamed(20, 60);
    // The first reply sends nothing for 3 s, which covers the wait for an answer to begin.
    server.enqueueReply("GET", "/api/v1/admin/menu", FakeReply::json(200, QJsonObject()).delayed(3000));
    server.enqueueReply("GET", "/api/v1/admin/menu", slowBody);
    const PosSession session = endpointContext(server).session;
    PosApi api;

    PosApi::setTimeScaleForTesting(0.01); // 30 s -> 300 ms for the whole exchange
    // The first call gets the late reply and the second the slow body, in the order queued above.
    QVERIFY_THROWS_EXCEPTION(PosTimeoutError, posWait(api.fetchMenuExportData(session)));
    QVERIFY_THROWS_EXCEPTION(PosTimeoutError, posWait(api.fetchMenuExportData(session)));
}

void TestPosApiBackOffice::generatedImageDownload_data()
{
    QTest::addColumn<QString>("address"); // "{other}" stands for another origin
    QTest::addColumn<bool>("onOther");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("mimeType");

    // The server's type says nothing useful, so image/png has to come from the extension, whose
    // case must not matter.
    QTest::newRow("path with slash, png by name") << "/media/gen.PNG" << false << QByteArray("/media/gen.PNG")
                                                 << QByteArray("application/octet-stream") << "image/png";
    // An address without a leading slash is resolved against the root of the server, not against
    // the path of the generating route.
    QTest::newRow("path without slash, jpeg") << "media/gen.jpg" << false << QByteArray("/media/gen.jpg")
                                              << QByteArray("image/jpeg") << "image/jpeg";
    // This path has no extension, so the type comes from the reply's header.
    QTest::newRow("another origin, png by type") << "{other}/cdn/img" << true << QByteArray("/cdn/img")
                                                 << QByteArray("image/png") << "image/png";
}

void TestPosApiBackOffice::generatedImageDownload()
{
    QFETCH(QString, address);
    QFETCH(bool, onOther);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, mimeType);

    FakePosServer server;
    FakePosServer other;
    QVERIFY(server.listen());
    QVERIFY(other.listen());
    // The port of the second server is known only now that it listens, so the data row could hold
    // just a placeholder.
    address.replace(QStringLiteral("{other}"), other.url());
    // The bytes repeat every 251, which does not divide the 8 KiB piece size: the second piece
    // starts with 8192 % 251 = 160 and not with 0. Lost or swapped pieces therefore change the
    // content, and the zero bytes show that the data is not treated as text.
    QByteArray bytes(200 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);

    server.setReply("GET", "/sanctum/csrf-cookie", webReply(QJsonObject()));
    server.setReply("POST", "/ai/menu/generate-image",
                    FakeReply::json(200, QJsonObject{{QStringLiteral("image_url"), address}}));
    (onOther ? other : server).setReply("GET", path, FakeReply::raw(200, bytes, contentType).streamed(8 * 1024));

    PosApi api;
    const PosMemoryFile file = posWait(api.generateMenuItemImage(
        endpointContext(server).session, QStringLiteral("Tea"), QString(), QString(), QStringLiteral("studio")));
    QCOMPARE(file.bytes, bytes);
    QCOMPARE(file.mimeType, mimeType);
    QVERIFY(file.fileName.isEmpty());

    const RecordedRequest download = (onOther ? other : server).lastRequest();
    QCOMPARE(download.method, QByteArray("GET"));
    QCOMPARE(download.path, path);
    // Neither the token, the cookies nor any header of ours goes with it.
    QCOMPARE(endpointOwnHeaders(download), PosHeaders());
    // The cookie step, the generating route and the download make three, counted over both servers
    // so that a stray request to either is noticed.
    QCOMPARE(server.requestCount() + other.requestCount(), 3);
}

void TestPosApiBackOffice::generatedImageDownloadFailures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kind"); // api, format, argument
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status"); // 0: none

    // Without a comma there is no telling where the header ends and the data begins, which is
    // reported as a PosApiException without a status.
    QTest::newRow("data address without a comma")
        << "data:image/png;base64" << "api" << "The generated image could not be read." << 0;
    // Data that can't be decoded gives another exception type, so message and status are not
    // looked at in this row.
    QTest::newRow("data address that is no Base64")
        << "data:image/png;base64,@@not base64@@" << "format" << QString() << 0;
    // The status of the refused download is kept, but the message is the client's own and not the
    // "gone" of the reply.
    QTest::newRow("download refused") << "/media/missing.png" << "api"
                                      << "The generated image could not be downloaded." << 404;
    QTest::newRow("download far too large") << "/media/huge.png" << "api"
                                            << "The download is larger than allowed." << 0;
    // The address begins with the letters http but has another scheme, so a test for the prefix
    // alone would let it through.
    QTest::newRow("not an http address") << "httpx://127.0.0.1/x.png" << "argument" << QString() << 0;
}

void TestPosApiBackOffice::generatedImageDownloadFailures()
{
    QFETCH(QString, address);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(int, status);

    FakePosServer server;
    QVERIFY(server.listen());
    server.setReply("GET", "/sanctum/csrf-cookie", webReply(QJsonObject()));
    server.setReply("POST", "/ai/menu/generate-image",
                    FakeReply::json(200, QJsonObject{{QStringLiteral("image_url"), address}}));
    server.setReply("GET", "/media/missing.png", FakeReply::json(404, parse(R"({"message":"gone"})")));
    // The 21 MiB body is meant to exceed the allowed size; raising that size beyond it would make
    // this row fail.
    server.setReply("GET", "/media/huge.png",
                    FakeReply::raw(200, QByteArray(21 * 1024 * 1024, 'x'), "image/png"));

    PosApi api;
    const std::exception_ptr failure = failureOf(api.generateMenuItemImage(
        endpointContext(server).session, QStringLiteral("Tea"), QString(), QString(), QStringLiteral("studio")));
    QVERIFY(failure);
    // The handler that is reached shows the exception's type, and each compares it with the kind
    // the row expects. An exception of the wrong type therefore fails on kind.
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        QCOMPARE(kind, QStringLiteral("api"));
        QCOMPARE(error.message(), message);
        QCOMPARE(error.statusCode().value_or(0), status);
    } catch (const JsonFormatError &) {
        QCOMPARE(kind, QStringLiteral("format"));
    } catch (const PosArgumentError &) {
        QCOMPARE(kind, QStringLiteral("argument"));
    }
}

void TestPosApiBackOffice::callerPathPartsAreOneSegment_data()
{
    QTest::addColumn<bool>("action"); // else an order key
    QTest::addColumn<QString>("part");
    QTest::addColumn<QByteArray>("path"); // empty: refused before any request

    // An empty key would leave two slashes in a row in the path, so it is refused before anything
    // is sent.
    QTest::newRow("empty key") << false << "" << QByteArray();
    QTest::newRow("dot key") << false << "." << QByteArray();
    // Dots are not changed by percent-encoding, so orders/../reopen would be shortened to reopen
    // directly under admin. Such a key can only be refused.
    QTest::newRow("dot-dot key") << false << ".." << QByteArray();
    // With the slashes and the hash encoded the key is one segment, and the dots in it have no
    // special meaning any more, so it may be sent.
    QTest::newRow("key with separators")
        << false << "../../auth#x" << QByteArray("/api/v1/pos/admin/orders/..%2F..%2Fauth%23x/reopen");
    QTest::newRow("empty action") << true << "" << QByteArray();
    QTest::newRow("dot-dot action") << true << ".." << QByteArray();
    // The same rule holds for the action of a menu import, which is the last segment of its path.
    QTest::newRow("action with a slash")
        << true << "confirm/../../x" << QByteArray("/api/v1/admin/menu-import/17/confirm%2F..%2F..%2Fx");
}

void TestPosApiBackOffice::callerPathPartsAreOneSegment()
{
    QFETCH(bool, action);
    QFETCH(QString, part);
    QFETCH(QByteArray, path);

    FakePosServer server;
    QVERIFY(server.listen());
    server.setDefaultReply(FakeReply::json(200, QJsonObject()));
    const PosSession session = endpointContext(server).session;
    PosApi api;
    // The part is used as the action of import 17 or as the key of an order, depending on the row.
    const std::exception_ptr failure = action ? failureOf(api.menuImportAction(session, 17, part))
                                              : failureOf(api.reopenAdminOrder(session, part));
    if (path.isEmpty()) {
        QVERIFY(failure);
        // PosArgumentError tells a bad argument apart from a failed request.
        QVERIFY_THROWS_EXCEPTION(PosArgumentError, std::rethrow_exception(failure));
        QTest::qWait(50); // nothing may be sent: only time passes
        QCOMPARE(server.requestCount(), 0);
    } else {
        QVERIFY(!failure);
        // The recorded path is still encoded, which proves that the part reached the server as one
        // segment.
        QCOMPARE(server.lastRequest().path, path);
    }
}

void TestPosApiBackOffice::serverFailuresKeepStatus_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");

    // An entry that is already gone is still reported as a failure; a delete does not pass over
    // the 404.
    QTest::newRow("delete answered 404") << "deleteAdminMenuCategory" << QByteArray("DELETE")
                                         << QByteArray("/api/v1/pos/admin/menu-categories/3") << 404;
    // This call normally returns text, yet an error reply in JSON must still be read for its
    // message.
    QTest::newRow("error report answered 404") << "menuImportErrors" << QByteArray("GET")
                                               << QByteArray("/api/v1/admin/menu-import/17/errors") << 404;
    QTest::newRow("kitchen token refused") << "fetchKitchenOrders" << QByteArray("GET")
                                           << QByteArray("/api/v1/kitchen/orders") << 401;
    QTest::newRow("admin session expired") << "menuImportGet" << QByteArray("GET")
                                           << QByteArray("/api/v1/admin/menu-import/capabilities") << 401;
    // The write includes a photo but no empty list, so there is one request, and it is the form
    // that is rejected.
    QTest::newRow("photo write rejected") << "updateAdminMenuCategory" << QByteArray("PATCH")
                                          << QByteArray("/api/v1/pos/admin/menu-categories/3") << 422;
}

void TestPosApiBackOffice::serverFailuresKeepStatus()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(int, status);

    FakePosServer server;
    QVERIFY(server.listen());
    server.setReply(method, path, FakeReply::json(status, parse(R"({"message":"Refused here."})")));
    const PosSession session = endpointContext(server).session;
    PosApi api;

    std::optional<PosApiException> failure;
    // The names must match those in the data rows. Any name not listed here falls into the last
    // branch, so a new row needs its own branch.
    if (call == u"deleteAdminMenuCategory") {
        failure = apiFailure(api.deleteAdminMenuCategory(session, 3));
    } else if (call == u"menuImportErrors") {
        failure = apiFailure(api.menuImportErrors(session, 17));
    } else if (call == u"fetchKitchenOrders") {
        failure = apiFailure(api.fetchKitchenOrders(session, QStringLiteral("old")));
    } else if (call == u"menuImportGet") {
        failure = apiFailure(api.menuImportGet(session));
    } else {
        const PosJsonBody fields = PosJsonBody().add(QStringLiteral("name"), QStringLiteral("Soup"));
        failure = apiFailure(api.updateAdminMenuCategory(session, 3, fields, PosMemoryFile{"x", {}, {}}));
    }
    QVERIFY(failure);
    // The text comes from the body of the reply, not from a general message of the client.
    QCOMPARE(failure->message(), QStringLiteral("Refused here."));
    QCOMPARE(failure->statusCode(), std::optional<int>(status));
}

namespace {
// A Qt message handler is a plain function and can't capture a local list, so it reaches the list
// through this pointer. It is null except while secretsAreNeverLogged is collecting.
QStringList *capturedLog = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLog)
        capturedLog->append(message);
}
} // namespace

void TestPosApiBackOffice::secretsAreNeverLogged()
{
    FakePosServer server;
    QVERIFY(server.listen());
    server.setReply("GET", "/sanctum/csrf-cookie", webReply(QJsonObject()));
    // The 500 here, and the 401 and 422 below, make the client go through its failure paths, where
    // details of a request are most likely to be logged.
    server.setReply("POST", "/ai/insights/generate", FakeReply::json(500, QJsonObject()));
    server.setReply("POST", "/ai/menu/generate-image",
                    FakeReply::json(200, parse(R"({"image_url":"/media/gen.png"})")));
    server.setReply("GET", "/media/gen.png", FakeReply::raw(200, "PNG", "image/png"));
    server.setReply("GET", "/api/v1/kitchen/bootstrap", FakeReply::json(401, QJsonObject()));
    server.setReply("POST", "/api/v1/pos/admin/menu-items", FakeReply::json(422, QJsonObject()));
    const PosSession session = endpointContext(server).session;

    QStringList log;
    // The pointer is set before the handler is installed, so the first message is already
    // collected.
    capturedLog = &log;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    {
        // The client lives in a block of its own, so messages written while it is destroyed are
        // collected too.
        PosApi api;
        // The calls expected to fail go through failureOf, which keeps the exception from ending
        // the test; what they threw does not matter here.
        failureOf(api.generateSalesInsights(session, QStringLiteral("week")));
        // This one must succeed, and it takes the log through the cookie step, the route and the
        // image download.
        posWait(api.generateMenuItemImage(session, QStringLiteral("Tea"), QString(), QString(),
                                                 QStringLiteral("studio")));
        failureOf(api.fetchKitchenBootstrap(session, QStringLiteral("kitchen-secret")));
        failureOf(api.createAdminMenuItem(session, PosJsonBody(), PosMemoryFile{"x", {}, {}}));
    }
    // The earlier handler is put back before the pointer is cleared, because the list is local to
    // this function and must not be written to after it returns.
    qInstallMessageHandler(previous);
    capturedLog = nullptr;

    const QString all = log.join(u'\n');
    // The XSRF value is searched for in both forms, decoded as in the header and encoded as in the
    // cookie, since either could end up in a message.
    for (const char *secret : {"session-token-9f3", "kitchen-secret", "tok=1", "tok%3D1", "s%201"})
        QVERIFY2(!all.contains(QLatin1String(secret)), secret);
}

// Creates a QCoreApplication, whose event loop the network code and posWait need, without
// requiring a display. The moc file has to be included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPosApiBackOffice)
#include "tst_pos_api_back_office.moc"
