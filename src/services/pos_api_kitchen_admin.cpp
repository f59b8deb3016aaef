// Kitchen display routes and the back-office reads and writes.
#include "services/pos_api.h"

#include <QJsonArray>
#include <algorithm>

#include "utils/json_utils.h"
#include "utils/pos_errors.h"

namespace {

// Repeats the helper of the same name in the sign-in source. The unnamed namespace keeps each copy
// private to its translation unit, so the two would clash if both sources were compiled as one.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Joins the pieces as they stand, so the prefix must end with a slash and the suffix start with
// one: "/kitchen/tickets/", 42 and "/status" give "/kitchen/tickets/42/status". A number needs no
// escaping.
QString idPath(const char *prefix, qint64 id, const char *suffix = "")
{
    return QString::fromLatin1(prefix) + QString::number(id) + QString::fromLatin1(suffix);
}

// Order keys are text, unlike the numeric ids idPath takes, so they go through pathSegment before
// joining the path. The suffix must bring its own leading slash.
QString orderPath(const QString &orderKey, const char *suffix = "")
{
    return key("/orders/") + PosApi::pathSegment(orderKey) + QString::fromLatin1(suffix);
}

// Keeps the order of the ids, which is the whole message of the reorder calls: 7, 3, 9 is sent as
// [7, 3, 9]. An empty list gives an empty array, not a missing field.
QJsonArray idList(const QList<qint64> &ids)
{
    QJsonArray out;
    for (const qint64 id : ids)
        out.append(id);
    return out;
}

// The common path of the back-office JSON calls: build the admin address, add the session's
// headers, send, and strip the reply down to its data. Leaving the body out is different from
// passing an empty PosJsonBody, which still counts as a body. Parameters are by value so they live
// in the coroutine frame while the request is pending.
QCoro::Task<QJsonObject> adminMap(PosApiTransport net, PosSession session, QByteArray method, QString path,
                                  std::optional<PosJsonBody> body = std::nullopt)
{
    const QJsonObject reply = co_await net.requestJson(
        method, PosApi::buildUrl(PosApi::adminUrl(session, path)), PosApi::adminHeaders(session), std::move(body));
    co_return PosApi::unwrapData(reply);
}

// For calls whose reply data nobody needs. Failures still reach the caller, because the exception
// from adminMap passes through the await.
QCoro::Task<void> adminCall(PosApiTransport net, PosSession session, QByteArray method, QString path,
                            std::optional<PosJsonBody> body = std::nullopt)
{
    co_await adminMap(std::move(net), std::move(session), std::move(method), std::move(path), std::move(body));
}

// Used for writes that carry fields. Because this is a coroutine, the exception for a wrong method
// surfaces when the task is awaited, not at the call.
QCoro::Task<QJsonObject> sendAdminJson(PosApiTransport net, PosSession session, QByteArray method,
                                       QString path, PosJsonBody fields)
{
    // The comparison is exact, so "patch" in lower case is refused just as "DELETE" is. It runs
    // before anything is sent.
    if (method != "POST" && method != "PATCH" && method != "PUT")
        throw PosArgumentError(QStringLiteral("Unsupported method ") + QString::fromLatin1(method));
    co_return co_await adminMap(std::move(net), std::move(session), std::move(method), std::move(path),
                                std::move(fields));
}

// Writes a category or an item, with or without a picture. Without one it is a plain JSON write.
// With one the fields are flattened into a multipart form, and an update that empties a list takes
// two requests, JSON first and form second. The data returned is then that of the form request.
QCoro::Task<QJsonObject> sendAdminMenuWrite(PosApiTransport net, PosSession session, QByteArray method,
                                            QString path, PosJsonBody fields, std::optional<PosMemoryFile> photo)
{
    if (!photo)
        co_return co_await sendAdminJson(net, session, method, path, std::move(fields));

    const QJsonObject values = fields.toObject();
    // Taken from the body itself, since the keys of a QJsonObject would come back sorted.
    const QStringList names = fields.keys();
    // A create is skipped because a new record has no stored list to clear.
    if (method != "POST") {
        // A multipart form cannot say "empty list", so the JSON write clears those first.
        const bool clearsList = std::any_of(names.begin(), names.end(), [&values](const QString &name) {
            const QJsonValue value = values.value(name);
            // Only an empty array counts: [] triggers the extra write, while [4] can be expressed
            // in the form.
            return value.isArray() && value.toArray().isEmpty();
        });
        // Sends all the fields, not just the empty lists. It is awaited before the form goes out,
        // so if it fails the exception ends the call and the picture is not uploaded.
        if (clearsList)
            co_await sendAdminJson(net, session, method, path, fields);
    }

    QList<PosFormPart> parts;
    for (const QString &name : names) {
        const QJsonValue value = values.value(name);
        // Form parts hold text and have no null, so such a field gets no part instead of some text
        // standing in for it.
        if (value.isNull() || value.isUndefined())
            continue;
        // Each element becomes its own indexed part: a field "ids" holding [4, 9] is sent as
        // ids[0] and ids[1]. An empty array adds no part at all, which is why the JSON write above
        // has to handle it.
        if (value.isArray()) {
            const QJsonArray list = value.toArray();
            for (qsizetype i = 0; i < list.size(); ++i) {
                parts.append(PosFormPart::field(name + u'[' + QString::number(i) + u']',
                                                PosApi::multipartFieldValue(list.at(i))));
            }
            continue;
        }
        parts.append(PosFormPart::field(name, PosApi::multipartFieldValue(value)));
    }
    // The part still needs a file name when the picture came without one, so a fixed name is used.
    const QString fileName = photo->fileName.isEmpty() ? key("menu-image.jpg") : photo->fileName;
    parts.append(PosFormPart::file(key("image"), fileName, photo->bytes));

    // A multipart request needs a Content-Type naming its own boundary, so it takes the
    // authorisation headers instead of the set used for JSON calls.
    const PosHttpReply reply = co_await net.sendMultipart(method, PosApi::buildUrl(PosApi::adminUrl(session, path)),
                                                          PosApi::adminAuthHeaders(session), std::move(parts));
    // sendMultipart hands back a raw reply, unlike requestJson, so it must be decoded before the
    // data can be unwrapped.
    co_return PosApi::unwrapData(PosApi::decode(reply));
}

} // namespace

// Gives a JSON value the text it has in a form. Booleans become "1" and "0" instead of the words
// true and false; everything else gets its text form from the JSON helper.
QString PosApi::multipartFieldValue(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? key("1") : key("0");
    return json::textFormOr(value);
}

// ---------------------------------------------------------------- kitchen

QCoro::Task<KitchenBootstrap> PosApi::fetchKitchenBootstrap(PosSession session, QString kitchenToken)
{
    // Kitchen calls differ from the back-office ones: they use the v1 base address and headers
    // made from the kitchen token together with the session, so they do not go through adminMap.
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(buildUrl(session.v1BaseUrl(), key("/kitchen/bootstrap")),
                                                   kitchenHeaders(kitchenToken, session));
    co_return KitchenBootstrap::fromJson(unwrapData(reply));
}

// Loads the board, narrowed to one station if an id is given. The reply also names the selected
// kitchen, which may be absent and is passed on separately from the board.
QCoro::Task<KitchenOrdersReply> PosApi::fetchKitchenOrders(PosSession session, QString kitchenToken,
                                                           std::optional<qint64> stationId)
{
    const PosApiTransport net = transport();
    PosQuery query;
    // Tests whether an id was given, not its value, so station 0 would still be sent. Without an
    // id the parameter is left out entirely.
    if (stationId)
        query.append({key("kitchen"), QString::number(*stationId)});
    const QJsonObject reply = co_await net.getJson(buildUrl(session.v1BaseUrl(), key("/kitchen/orders"), query),
                                                   kitchenHeaders(kitchenToken, session));
    const QJsonObject data = unwrapData(reply);
    const QJsonValue byStatus = data.value(key("orders_by_status"));
    // An empty map often comes encoded as an empty list: that is an empty board.
    const bool emptyList = byStatus.isArray() && byStatus.toArray().isEmpty();
    // Accepts three shapes: a missing value, an object, or an empty list. A list with entries or a
    // plain string raises an error, so a malformed reply is not mistaken for a kitchen with no
    // orders.
    if (!json::isAbsent(byStatus) && !byStatus.isObject() && !emptyList)
        throw JsonFormatError(QStringLiteral("Expected an object for \"orders_by_status\""));
    KitchenOrdersReply out;
    // The missing value and the empty list both become nullopt here, so the parser has just one
    // empty case to handle.
    out.board = parseKitchenBoard(byStatus.isObject() ? std::optional<QJsonObject>(byStatus.toObject())
                                                      : std::nullopt);
    out.selectedKitchenId = parseJsonIntOrNull(data.value(key("selected_kitchen_id")));
    co_return out;
}

// Changes a whole ticket; updateKitchenItemStatus does the same for a single item. The status text
// is passed on unchecked, and the reply is dropped, so the caller has to reload or adjust its own
// board.
QCoro::Task<void> PosApi::updateKitchenTicketStatus(PosSession session, QString kitchenToken, qint64 ticketId,
                                                    QString status)
{
    const PosApiTransport net = transport();
    co_await net.requestJson("PATCH", buildUrl(session.v1BaseUrl(), idPath("/kitchen/tickets/", ticketId, "/status")),
                             kitchenHeaders(kitchenToken, session), PosJsonBody().add(key("status"), status));
}

// The id here is an item's, not a ticket's. Both are plain qint64 values, so the compiler will not
// catch a mix-up.
QCoro::Task<void> PosApi::updateKitchenItemStatus(PosSession session, QString kitchenToken, qint64 itemId,
                                                  QString status)
{
    const PosApiTransport net = transport();
    co_await net.requestJson("PATCH", buildUrl(session.v1BaseUrl(), idPath("/kitchen/items/", itemId, "/status")),
                             kitchenHeaders(kitchenToken, session), PosJsonBody().add(key("status"), status));
}

// Identified by order, not by ticket or item. The request has no body because the path says
// everything.
QCoro::Task<void> PosApi::bumpKitchenPriority(PosSession session, QString kitchenToken, qint64 orderId)
{
    const PosApiTransport net = transport();
    co_await net.requestJson("POST", buildUrl(session.v1BaseUrl(), idPath("/kitchen/orders/", orderId, "/priority")),
                             kitchenHeaders(kitchenToken, session));
}

// ---------------------------------------------------------------- back-office orders

QCoro::Task<QJsonObject> PosApi::fetchAdminOrder(PosSession session, QString orderKey)
{
    const PosApiTransport net = transport();
    // The returned object is the raw order data; no model type is built from it.
    const QString path = orderPath(orderKey);
    co_return co_await adminMap(net, session, "GET", path);
}

// A POST without a body, although the caller gets a result to read: the server is asked to carry
// out a check, not just to return stored data.
QCoro::Task<AdminPaymentCheckResult> PosApi::checkAdminOrderPayment(PosSession session, QString orderKey)
{
    const PosApiTransport net = transport();
    const QString path = orderPath(orderKey, "/check-payment");
    const QJsonObject data = co_await adminMap(net, session, "POST", path);
    co_return AdminPaymentCheckResult::fromJson(data);
}

QCoro::Task<QJsonObject> PosApi::updateAdminOrderPaymentStatus(PosSession session, QString orderKey,
                                                               QString paymentStatus,
                                                               std::optional<QString> paymentMethod)
{
    const PosApiTransport net = transport();
    const QString path = orderPath(orderKey, "/payment-status");
    PosJsonBody body;
    body.add(key("payment_status"), paymentStatus);
    // The method is optional twice over: nullopt skips the field here, and an empty string goes
    // through addNonEmpty.
    if (paymentMethod)
        body.addNonEmpty(key("payment_method"), *paymentMethod);
    co_return co_await adminMap(net, session, "PATCH", path, body);
}

QCoro::Task<QJsonObject> PosApi::reopenAdminOrder(PosSession session, QString orderKey)
{
    const PosApiTransport net = transport();
    const QString path = orderPath(orderKey, "/reopen");
    // Passes an empty body object explicitly, whereas checkAdminOrderPayment passes none.
    co_return co_await adminMap(net, session, "POST", path, PosJsonBody());
}

QCoro::Task<QJsonObject> PosApi::updateAdminOrderStatus(PosSession session, QString orderKey, QString status,
                                                        QString cancelReason, QString cancelNote)
{
    const PosApiTransport net = transport();
    const QString path = orderPath(orderKey, "/status");
    // The cancel reason and note are not tied to any particular status here. A caller that fills
    // them for another status sends them too.
    const PosJsonBody body = PosJsonBody()
                                 .add(key("status"), status)
                                 .addNonEmpty(key("cancel_reason"), cancelReason)
                                 .addNonEmpty(key("cancel_note"), cancelNote);
    co_return co_await adminMap(net, session, "PATCH", path, body);
}

// ---------------------------------------------------------------- back-office menu

QCoro::Task<AdminMenuPayload> PosApi::fetchAdminMenu(PosSession session)
{
    const PosApiTransport net = transport();
    const QJsonObject data = co_await adminMap(net, session, "GET", key("/menu"));
    co_return AdminMenuPayload::fromJson(data);
}

// Fields and picture are moved on, since the coroutine owns its copies. A create is a single
// request, with or without a picture.
QCoro::Task<QJsonObject> PosApi::createAdminMenuCategory(PosSession session, PosJsonBody fields,
                                                         std::optional<PosMemoryFile> photo)
{
    const PosApiTransport net = transport();
    co_return co_await sendAdminMenuWrite(net, session, "POST", key("/menu-categories"), std::move(fields),
                                          std::move(photo));
}

// Can send two requests when a picture comes with an emptied list; see sendAdminMenuWrite.
QCoro::Task<QJsonObject> PosApi::updateAdminMenuCategory(PosSession session, qint64 id, PosJsonBody fields,
                                                         std::optional<PosMemoryFile> photo)
{
    const PosApiTransport net = transport();
    co_return co_await sendAdminMenuWrite(net, session, "PATCH", idPath("/menu-categories/", id),
                                          std::move(fields), std::move(photo));
}

QCoro::Task<void> PosApi::deleteAdminMenuCategory(PosSession session, qint64 id)
{
    const PosApiTransport net = transport();
    co_await adminCall(net, session, "DELETE", idPath("/menu-categories/", id));
}

// No target state is sent, so repeating the call is not harmless in the way repeating a status
// update is. The new state is read from the reply, not worked out from what the caller believed.
QCoro::Task<bool> PosApi::toggleAdminMenuCategoryActive(PosSession session, qint64 id)
{
    const PosApiTransport net = transport();
    const QJsonObject data = co_await adminMap(net, session, "POST", idPath("/menu-categories/", id, "/toggle-active"));
    // A missing or non-boolean flag reads as false, so false can also mean that the reply did not
    // carry the flag.
    co_return json::exactlyTrue(data.value(key("is_active")));
}

// The position in the list is the new rank, so callers pass the ids in display order.
QCoro::Task<void> PosApi::reorderAdminMenuCategories(PosSession session, QList<qint64> ids)
{
    const PosApiTransport net = transport();
    co_await adminCall(net, session, "POST", key("/menu-categories/reorder"),
                       PosJsonBody().add(key("order"), idList(ids)));
}

QCoro::Task<QJsonObject> PosApi::createAdminMenuItem(PosSession session, PosJsonBody fields,
                                                     std::optional<PosMemoryFile> photo)
{
    const PosApiTransport net = transport();
    co_return co_await sendAdminMenuWrite(net, session, "POST", key("/menu-items"), std::move(fields),
                                          std::move(photo));
}

// Follows the same route as a category update, including the extra JSON write for emptied lists
// such as a cleared set of links.
QCoro::Task<QJsonObject> PosApi::updateAdminMenuItem(PosSession session, qint64 id, PosJsonBody fields,
                                                     std::optional<PosMemoryFile> photo)
{
    const PosApiTransport net = transport();
    co_return co_await sendAdminMenuWrite(net, session, "PATCH", idPath("/menu-items/", id), std::move(fields),
                                          std::move(photo));
}

QCoro::Task<void> PosApi::deleteAdminMenuItem(PosSession session, qint64 id)
{
    const PosApiTransport net = transport();
    co_await adminCall(net, session, "DELETE", idPath("/menu-items/", id));
}

// Works like toggleAdminMenuCategoryActive, but reads "is_available"; the two flags have different
// names in the reply.
QCoro::Task<bool> PosApi::toggleAdminMenuItemAvailable(PosSession session, qint64 id)
{
    const PosApiTransport net = transport();
    const QJsonObject data = co_await adminMap(net, session, "POST", idPath("/menu-items/", id, "/toggle-available"));
    co_return json::exactlyTrue(data.value(key("is_available")));
}

// Ranks apply within one category, so its id goes along with the item ids.
QCoro::Task<void> PosApi::reorderAdminMenuItems(PosSession session, qint64 categoryId, QList<qint64> itemIds)
{
    const PosApiTransport net = transport();
    co_await adminCall(net, session, "POST", key("/menu-items/reorder"),
                       PosJsonBody().add(key("menu_category_id"), categoryId).add(key("order"), idList(itemIds)));
}

// Modifiers take no picture, so the write skips the form handling and goes straight out as JSON.
QCoro::Task<QJsonObject> PosApi::createAdminModifier(PosSession session, PosJsonBody fields)
{
    const PosApiTransport net = transport();
    co_return co_await sendAdminJson(net, session, "POST", key("/menu-modifiers"), std::move(fields));
}

QCoro::Task<QJsonObject> PosApi::updateAdminModifier(PosSession session, qint64 id, PosJsonBody fields)
{
    const PosApiTransport net = transport();
    // The fields are sent as the caller assembled them; no check is made here for missing or
    // unknown names.
    co_return co_await sendAdminJson(net, session, "PATCH", idPath("/menu-modifiers/", id), std::move(fields));
}

QCoro::Task<void> PosApi::deleteAdminModifier(PosSession session, qint64 id)
{
    const PosApiTransport net = transport();
    co_await adminCall(net, session, "DELETE", idPath("/menu-modifiers/", id));
}

// Takes the same plain JSON route as the modifiers, and returns the raw data object for the caller
// to interpret.
QCoro::Task<QJsonObject> PosApi::createAdminTimeSlot(PosSession session, PosJsonBody fields)
{
    const PosApiTransport net = transport();
    co_return co_await sendAdminJson(net, session, "POST", key("/menu-time-slots"), std::move(fields));
}

QCoro::Task<QJsonObject> PosApi::updateAdminTimeSlot(PosSession session, qint64 id, PosJsonBody fields)
{
    const PosApiTransport net = transport();
    co_return co_await sendAdminJson(net, session, "PATCH", idPath("/menu-time-slots/", id), std::move(fields));
}

QCoro::Task<void> PosApi::deleteAdminTimeSlot(PosSession session, qint64 id)
{
    const PosApiTransport net = transport();
    co_await adminCall(net, session, "DELETE", idPath("/menu-time-slots/", id));
}

// ---------------------------------------------------------------- tables and areas

QCoro::Task<AdminTablesPayload> PosApi::fetchAdminTables(PosSession session)
{
    // Read as one payload, while the writes for tables and areas go to separate routes.
    const PosApiTransport net = transport();
    const QJsonObject data = co_await adminMap(net, session, "GET", key("/tables"));
    co_return AdminTablesPayload::fromJson(data);
}

QCoro::Task<QJsonObject> PosApi::createAdminTable(PosSession session, PosJsonBody fields)
{
    const PosApiTransport net = transport();
    co_return co_await sendAdminJson(net, session, "POST", key("/tables"), std::move(fields));
}

// For the table's own fields. Its status has a route of its own, used by updateAdminTableStatus.
QCoro::Task<QJsonObject> PosApi::updateAdminTable(PosSession session, qint64 id, PosJsonBody fields)
{
    const PosApiTransport net = transport();
    co_return co_await sendAdminJson(net, session, "PATCH", idPath("/tables/", id), std::move(fields));
}

QCoro::Task<void> PosApi::deleteAdminTable(PosSession session, qint64 id)
{
    const PosApiTransport net = transport();
    co_await adminCall(net, session, "DELETE", idPath("/tables/", id));
}

// Sends nothing but the status, so changing it cannot overwrite other table fields with stale
// values.
QCoro::Task<QJsonObject> PosApi::updateAdminTableStatus(PosSession session, qint64 id, QString status)
{
    const PosApiTransport net = transport();
    co_return co_await adminMap(net, session, "PATCH", idPath("/tables/", id, "/status"),
                                PosJsonBody().add(key("status"), status));
}

QCoro::Task<QJsonObject> PosApi::createAdminTableArea(PosSession session, PosJsonBody fields)
{
    const PosApiTransport net = transport();
    co_return co_await sendAdminJson(net, session, "POST", key("/table-areas"), std::move(fields));
}

// Areas have ids of their own, separate from table ids, though both are plain qint64 values.
QCoro::Task<QJsonObject> PosApi::updateAdminTableArea(PosSession session, qint64 id, PosJsonBody fields)
{
    const PosApiTransport net = transport();
    co_return co_await sendAdminJson(net, session, "PATCH", idPath("/table-areas/", id), std::move(fields));
}

QCoro::Task<void> PosApi::deleteAdminTableArea(PosSession session, qint64 id)
{
    const PosApiTransport net = transport();
    co_await adminCall(net, session, "DELETE", idPath("/table-areas/", id));
}

// ---------------------------------------------------------------- opening hours and guest ordering

QCoro::Task<PosOpeningHoursPayload> PosApi::fetchOpeningHours(PosSession session)
{
    const PosApiTransport net = transport();
    const QJsonObject data = co_await adminMap(net, session, "GET", key("/opening-hours"));
    co_return PosOpeningHoursPayload::fromJson(data);
}

// The only PUT among these calls: it sends all five settings together, so the caller must supply
// current values for the ones it does not mean to change. To switch just online ordering,
// setGuestOrderingOpen is the narrower call.
QCoro::Task<PosOpeningHoursPayload> PosApi::updateOpeningHours(PosSession session, bool acceptOnlineOrders,
                                                               bool enabled, QString timeZone,
                                                               PosOpeningSchedule schedule, QString closedMessage)
{
    const PosApiTransport net = transport();
    PosJsonBody days; // mon first, as the schedule lists them
    // A day with no ranges is still added, with an empty array, so it is sent as a day without
    // hours instead of being left out. The const view keeps the loop from detaching the shared
    // list.
    for (const auto &[day, ranges] : std::as_const(schedule))
        days.add(day, QJsonArray::fromStringList(ranges));
    // Everything uses add, the closing message included, so an empty message is sent as such and
    // can replace an earlier one.
    const PosJsonBody body = PosJsonBody()
                                 .add(key("accept_online_orders"), acceptOnlineOrders)
                                 .add(key("opening_hours_enabled"), enabled)
                                 .add(key("opening_hours_timezone"), timeZone)
                                 .add(key("opening_hours_schedule"), days)
                                 .add(key("opening_hours_closed_message"), closedMessage);
    const QJsonObject data = co_await sendAdminJson(net, session, "PUT", key("/opening-hours"), body);
    // The result is parsed from the reply instead of echoing the arguments, so the caller sees
    // what the server reports after the write.
    co_return PosOpeningHoursPayload::fromJson(data);
}

// Sets the same "accept_online_orders" field as updateOpeningHours but sends nothing else, leaving
// schedule, time zone and message out of the request. The reply is read as the full opening hours
// payload, so one display path can serve both calls.
QCoro::Task<PosOpeningHoursPayload> PosApi::setGuestOrderingOpen(PosSession session, bool open)
{
    const PosApiTransport net = transport();
    const QJsonObject data = co_await sendAdminJson(net, session, "PATCH", key("/guest-ordering"),
                                                    PosJsonBody().add(key("accept_online_orders"), open));
    co_return PosOpeningHoursPayload::fromJson(data);
}
