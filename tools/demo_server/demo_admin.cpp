#include "demo_admin.h"

#include <QTime>

#include "demo_sample_data.h"
#include "utils/json_utils.h"

namespace {

const QByteArray adminBase = "/api/v1/pos/admin";

FakeReply message(int status, const QString &text)
{
    return FakeReply::json(status, QJsonObject{{"message", text}});
}

FakeReply data(const QJsonValue &payload, int status = 200)
{
    return FakeReply::json(status, QJsonObject{{"data", payload}});
}

FakeReply invalid(const QString &field, const QString &text)
{
    return FakeReply::json(422, QJsonObject{{"message", text}, {"errors", QJsonObject{{field, QJsonArray{text}}}}});
}

// The id after a path prefix ("/tables/12/status" -> 12), or -1.
qint64 idAfter(const QByteArray &path, const QByteArray &prefix)
{
    bool ok = false;
    const qint64 id = path.mid(prefix.size()).split('/').value(0).toLongLong(&ok);
    return ok ? id : -1;
}

int minutes(const QString &hhmm)
{
    const QTime time = QTime::fromString(hhmm, QStringLiteral("HH:mm"));
    return time.isValid() ? time.hour() * 60 + time.minute() : 0;
}

// The server's word on whether a slot is in force now, by the demo machine's clock.
bool liveNow(const QJsonObject &slot)
{
    if (!slot.value("is_active").toBool(true))
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    const QJsonArray days = slot.value("days_of_week").toArray();
    const int today = now.date().dayOfWeek() % 7; // 0 = Sunday
    if (!days.isEmpty() && !days.contains(today))
        return false;
    const int at = now.time().hour() * 60 + now.time().minute();
    const int start = minutes(slot.value("start_time").toString());
    const int end = minutes(slot.value("end_time").toString());
    return start < end ? (at >= start && at < end) : (at >= start || at < end);
}

QJsonObject withLive(QJsonObject slot)
{
    slot.insert("is_live", liveNow(slot));
    return slot;
}

// A 2×2 orange PNG.
QString demoPhotoBase64()
{
    return QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==");
}

} // namespace

DemoAdmin::DemoAdmin(FakePosServer &server, Authenticate authenticate, GuestOrdering guest)
    : m_server(server), m_authenticate(std::move(authenticate)), m_guest(std::move(guest))
{
}

void DemoAdmin::route(const QByteArray &method, const QByteArray &path, Handler handler, FakePosServer::Match match,
                      QStringList allowed)
{
    m_server.setHandler(
        method, adminBase + path,
        [this, handler, allowed](const RecordedRequest &request) {
            Caller caller;
            if (const std::optional<FakeReply> refused = m_authenticate(request, caller))
                return *refused;
            const bool permitted = std::any_of(allowed.cbegin(), allowed.cend(), [&caller](const QString &key) {
                return caller.permissions.contains(key);
            });
            if (!permitted)
                return message(403, QStringLiteral("You do not have permission for this action."));
            return (this->*handler)(request, caller, branch(caller.branchId));
        },
        match);
}

void DemoAdmin::installRoutes()
{
    using M = FakePosServer::Match;
    const QStringList viewMenu{"view_menu", "manage_menu", "manage_menu_time_slots"};
    const QStringList manageSlots{"manage_menu", "manage_menu_time_slots"};
    const QStringList viewTables{"view_tables", "manage_tables"};
    const QStringList manageTables{"manage_tables"};
    const QStringList settings{"manage_settings"};
    route("GET", "/menu", &DemoAdmin::menu, M::Exact, viewMenu);
    route("POST", "/menu-time-slots", &DemoAdmin::slotWrite, M::Exact, manageSlots);
    route("PATCH", "/menu-time-slots/", &DemoAdmin::slotWrite, M::Prefix, manageSlots);
    route("DELETE", "/menu-time-slots/", &DemoAdmin::slotWrite, M::Prefix, manageSlots);
    const QStringList editMenu{"manage_menu", "manage_menu_items", "manage_menu_categories", "toggle_menu_availability"};
    for (const char *path : {"/menu-items", "/menu-categories"}) {
        route("POST", path, &DemoAdmin::menuWrite, M::Prefix, editMenu);
        route("PATCH", QByteArray(path) + "/", &DemoAdmin::menuWrite, M::Prefix, editMenu);
        route("DELETE", QByteArray(path) + "/", &DemoAdmin::menuWrite, M::Prefix, editMenu);
    }
    const QStringList editModifiers{"manage_menu", "manage_menu_modifiers"};
    route("POST", "/menu-modifiers", &DemoAdmin::modifierWrite, M::Exact, editModifiers);
    route("PATCH", "/menu-modifiers/", &DemoAdmin::modifierWrite, M::Prefix, editModifiers);
    route("DELETE", "/menu-modifiers/", &DemoAdmin::modifierWrite, M::Prefix, editModifiers);
    // Generated photos: a small PNG as a data address, whatever the style.
    m_server.setHandler("POST", "/ai/menu/generate-image", [](const RecordedRequest &) {
        return FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"image_url", "data:image/png;base64," + demoPhotoBase64()}}}});
    });
    route("GET", "/tables", &DemoAdmin::tables, M::Exact, viewTables);
    route("POST", "/tables", &DemoAdmin::tableWrite, M::Exact, manageTables);
    route("PATCH", "/tables/", &DemoAdmin::tableWrite, M::Prefix, manageTables);
    route("DELETE", "/tables/", &DemoAdmin::tableWrite, M::Prefix, manageTables);
    route("POST", "/table-areas", &DemoAdmin::areaWrite, M::Exact, manageTables);
    route("PATCH", "/table-areas/", &DemoAdmin::areaWrite, M::Prefix, manageTables);
    route("DELETE", "/table-areas/", &DemoAdmin::areaWrite, M::Prefix, manageTables);
    route("GET", "/opening-hours", &DemoAdmin::hours, M::Exact, settings);
    route("PUT", "/opening-hours", &DemoAdmin::saveHours, M::Exact, settings);
}

DemoAdmin::Branch &DemoAdmin::branch(qint64 id)
{
    Branch &b = m_branches[id];
    if (b.ready)
        return b;
    b.ready = true;
    for (const QJsonValue &area : demo::tableAreas(id))
        b.areas.append(QJsonObject{{"id", area["id"]}, {"name", area["name"]}});
    for (const QJsonValue &value : demo::tables(id)) {
        QJsonObject table = value.toObject();
        table.remove("sort_order");
        table.insert("status", "available");
        b.tables.append(table);
    }
    b.timeSlots = {
        QJsonObject{{"id", 1}, {"name", "Breakfast"}, {"start_time", "07:00"}, {"end_time", "11:00"},
                    {"days_of_week", QJsonArray()}, {"is_active", true}},
        QJsonObject{{"id", 2}, {"name", "Lunch"}, {"start_time", "11:30"}, {"end_time", "15:30"},
                    {"days_of_week", QJsonArray{1, 2, 3, 4, 5}}, {"is_active", true}},
        QJsonObject{{"id", 3}, {"name", "Late night"}, {"start_time", "22:00"}, {"end_time", "02:00"},
                    {"days_of_week", QJsonArray{5, 6}}, {"is_active", true}},
        QJsonObject{{"id", 4}, {"name", "Holiday brunch"}, {"start_time", "10:00"}, {"end_time", "14:00"},
                    {"days_of_week", QJsonArray{0}}, {"is_active", false}},
    };
    bool emptyMenu = false;
    for (const demo::BranchInfo &info : demo::branches())
        emptyMenu = emptyMenu || (info.id == id && info.emptyMenu);
    for (const QJsonValue &value : emptyMenu ? demo::emptyMenuCategories() : demo::menuCategories()) {
        const QJsonObject category = value.toObject();
        QJsonArray items;
        for (const QJsonValue &item : category.value("menu_items").toArray()) {
            const QJsonObject source = item.toObject();
            items.append(QJsonObject{{"id", source["id"]},
                                     {"name", source["name"]},
                                     {"price", source["price"]},
                                     {"is_available", source["is_available"]},
                                     {"item_type", source["item_type"]},
                                     {"image_url", source["image_url"]}});
        }
        b.categories.append(QJsonObject{{"id", category["id"]}, {"name", category["name"]}, {"is_active", true},
                                        {"items", items}});
    }
    b.modifiers = {QJsonObject{{"id", 1}, {"name", "Size"}, {"is_required", true}, {"min_selections", 1},
                               {"max_selections", 1},
                               {"options", QJsonArray{QJsonObject{{"id", 11}, {"name", "Regular"}, {"price_adjustment", 0}},
                                                      QJsonObject{{"id", 12}, {"name", "Large"}, {"price_adjustment", 1.5}}}}}};
    const QJsonArray dayShift{"11:00-22:00"};
    b.schedule = QJsonObject{{"mon", dayShift}, {"tue", dayShift}, {"wed", dayShift}, {"thu", dayShift},
                             {"fri", QJsonArray{"11:00-15:00", "17:00-24:00"}}, {"sat", QJsonArray{"10:00-24:00"}},
                             {"sun", QJsonArray()}};
    b.closedMessage = QStringLiteral("We are closed right now. Order again during opening hours.");
    return b;
}

// ---------------------------------------------------------------- menu and time slots

FakeReply DemoAdmin::menu(const RecordedRequest &, const Caller &, Branch &branch)
{
    QJsonArray categories;
    for (const QJsonObject &category : std::as_const(branch.categories))
        categories.append(category);
    QJsonArray modifiers;
    for (const QJsonObject &group : std::as_const(branch.modifiers))
        modifiers.append(group);
    QJsonArray slotList;
    for (const QJsonObject &slot : std::as_const(branch.timeSlots))
        slotList.append(withLive(slot));
    return data(QJsonObject{{"categories", categories}, {"time_slots", slotList}, {"modifiers", modifiers}});
}

namespace {

// The fields of a JSON body, or of a multipart form ("ids[0]" parts gathered into lists).
QJsonObject formFields(const RecordedRequest &request)
{
    const QByteArray type = request.header("content-type");
    if (!type.startsWith("multipart/form-data"))
        return request.jsonBody();
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9).replace("\"", "");
    QJsonObject fields;
    QList<QByteArray> parts;
    for (qsizetype at = request.body.indexOf(boundary); at >= 0;) {
        const qsizetype next = request.body.indexOf(boundary, at + boundary.size());
        parts.append(request.body.mid(at + boundary.size(), next < 0 ? -1 : next - at - boundary.size()));
        at = next;
    }
    for (const QByteArray &part : std::as_const(parts)) {
        const qsizetype nameAt = part.indexOf("name=\"");
        const qsizetype bodyAt = part.indexOf("\r\n\r\n");
        if (nameAt < 0 || bodyAt < 0 || part.contains("filename="))
            continue;
        const QString name = QString::fromUtf8(part.mid(nameAt + 6, part.indexOf('"', nameAt + 6) - nameAt - 6));
        const QString value = QString::fromUtf8(part.mid(bodyAt + 4)).chopped(2);
        const qsizetype bracket = name.indexOf(u'[');
        if (bracket > 0) {
            QJsonArray list = fields.value(name.left(bracket)).toArray();
            list.append(value.toLongLong());
            fields.insert(name.left(bracket), list);
        } else if (name == u"price") {
            fields.insert(name, value.toDouble());
        } else if (name.startsWith(u"is_") || name.startsWith(u"menu_category")) {
            fields.insert(name, name.startsWith(u"is_") ? QJsonValue(value == u"1" || value == u"true") : QJsonValue(value.toLongLong()));
        } else {
            fields.insert(name, value);
        }
    }
    if (request.body.contains("filename="))
        fields.insert("image_url", QJsonValue::Null); // kept by the client's own preview until the next load
    return fields;
}

void merge(QJsonObject &target, const QJsonObject &fields)
{
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() != u"image_url")
            target.insert(it.key(), it.value());
    }
}

QList<qint64> idList(const QJsonValue &value)
{
    QList<qint64> ids;
    for (const QJsonValue &id : value.toArray())
        ids.append(parseJsonInt(id));
    return ids;
}

template <typename Get>
QJsonArray ordered(const QJsonArray &entries, const QList<qint64> &order, Get id)
{
    QJsonArray out;
    for (const qint64 wanted : order) {
        for (const QJsonValue &entry : entries) {
            if (id(entry.toObject()) == wanted)
                out.append(entry);
        }
    }
    return out;
}

} // namespace

FakeReply DemoAdmin::menuWrite(const RecordedRequest &request, const Caller &, Branch &branch)
{
    const bool items = request.path.startsWith(adminBase + "/menu-items");
    const QByteArray base = adminBase + (items ? "/menu-items" : "/menu-categories");
    const QJsonObject fields = formFields(request);
    const auto idOf = [](const QJsonObject &o) { return parseJsonInt(o.value("id")); };
    if (request.path == base + "/reorder") {
        const QList<qint64> order = idList(fields.value("order"));
        if (!items) {
            QJsonArray all;
            for (const QJsonObject &c : std::as_const(branch.categories))
                all.append(c);
            branch.categories.clear();
            for (const QJsonValue &c : ordered(all, order, idOf))
                branch.categories.append(c.toObject());
        } else {
            for (QJsonObject &c : branch.categories) {
                if (idOf(c) == parseJsonInt(fields.value("menu_category_id")))
                    c.insert("items", ordered(c.value("items").toArray(), order, idOf));
            }
        }
        return data(QJsonObject());
    }
    if (request.method == "POST" && request.path == base) {
        if (fields.value("name").toString().trimmed().isEmpty())
            return invalid("name", QStringLiteral("The name field is required."));
        QJsonObject created{{"id", ++m_nextId}};
        merge(created, fields);
        if (!items) {
            created.insert("items", QJsonArray());
            branch.categories.append(created);
            return data(created, 201);
        }
        for (QJsonObject &c : branch.categories) {
            if (idOf(c) == parseJsonInt(fields.value("menu_category_id"))) {
                QJsonArray list = c.value("items").toArray();
                list.append(created);
                c.insert("items", list);
                return data(created, 201);
            }
        }
        return invalid("menu_category_id", QStringLiteral("Choose a category."));
    }
    const qint64 id = idAfter(request.path, base + "/");
    const bool toggle = request.path.endsWith("/toggle-available") || request.path.endsWith("/toggle-active");
    for (qsizetype ci = 0; ci < branch.categories.size(); ++ci) {
        QJsonObject &category = branch.categories[ci];
        if (!items && idOf(category) == id) {
            if (request.method == "DELETE") {
                branch.categories.removeAt(ci);
                return data(QJsonObject());
            }
            if (toggle)
                category.insert("is_active", !category.value("is_active").toBool(true));
            else
                merge(category, fields);
            return data(QJsonObject{{"id", id}, {"is_active", category.value("is_active").toBool(true)}});
        }
        QJsonArray list = category.value("items").toArray();
        for (qsizetype ii = 0; items && ii < list.size(); ++ii) {
            QJsonObject item = list[ii].toObject();
            if (idOf(item) != id)
                continue;
            if (request.method == "DELETE") {
                list.removeAt(ii);
            } else {
                if (toggle)
                    item.insert("is_available", !item.value("is_available").toBool(true));
                else
                    merge(item, fields);
                list[ii] = item;
            }
            category.insert("items", list);
            return data(QJsonObject{{"id", id}, {"is_available", item.value("is_available").toBool(true)}});
        }
    }
    return message(404, items ? QStringLiteral("Menu item not found.") : QStringLiteral("Category not found."));
}

FakeReply DemoAdmin::modifierWrite(const RecordedRequest &request, const Caller &, Branch &branch)
{
    QJsonObject body = request.jsonBody();
    if (request.method != "DELETE" && body.value("name").toString().trimmed().isEmpty())
        return invalid("name", QStringLiteral("The name field is required."));
    // New options get ids of their own.
    QJsonArray options = body.value("options").toArray();
    for (QJsonValueRef option : options) {
        QJsonObject o = option.toObject();
        if (!o.contains("id"))
            o.insert("id", ++m_nextId);
        option = o;
    }
    body.insert("options", options);
    if (request.method == "POST") {
        body.insert("id", ++m_nextId);
        branch.modifiers.append(body);
        return data(body, 201);
    }
    const qint64 id = idAfter(request.path, adminBase + "/menu-modifiers/");
    for (qsizetype i = 0; i < branch.modifiers.size(); ++i) {
        if (parseJsonInt(branch.modifiers[i].value("id")) != id)
            continue;
        if (request.method == "DELETE") {
            branch.modifiers.removeAt(i);
            return data(QJsonObject());
        }
        body.insert("id", id);
        branch.modifiers[i] = body;
        return data(body);
    }
    return message(404, QStringLiteral("Modifier not found."));
}

FakeReply DemoAdmin::slotWrite(const RecordedRequest &request, const Caller &, Branch &branch)
{
    const QJsonObject body = request.jsonBody();
    if (request.method == "POST") {
        if (body.value("name").toString().trimmed().isEmpty())
            return invalid("name", QStringLiteral("The name field is required."));
        QJsonObject slot{{"id", ++m_nextId}};
        for (auto it = body.begin(); it != body.end(); ++it)
            slot.insert(it.key(), it.value());
        branch.timeSlots.append(slot);
        return data(withLive(slot), 201);
    }
    const qint64 id = idAfter(request.path, adminBase + "/menu-time-slots/");
    for (qsizetype i = 0; i < branch.timeSlots.size(); ++i) {
        if (parseJsonInt(branch.timeSlots[i].value("id")) != id)
            continue;
        if (request.method == "DELETE") {
            branch.timeSlots.removeAt(i);
            return data(QJsonObject());
        }
        for (auto it = body.begin(); it != body.end(); ++it)
            branch.timeSlots[i].insert(it.key(), it.value());
        return data(withLive(branch.timeSlots[i]));
    }
    return message(404, QStringLiteral("Time slot not found."));
}

// ---------------------------------------------------------------- tables and areas

FakeReply DemoAdmin::tables(const RecordedRequest &, const Caller &, Branch &branch)
{
    QJsonArray all;
    QJsonArray loose;
    for (const QJsonObject &table : std::as_const(branch.tables)) {
        all.append(table);
        const QJsonValue area = table.value("table_area_id");
        const bool placed = std::any_of(branch.areas.cbegin(), branch.areas.cend(),
                                        [&area](const QJsonObject &a) { return a.value("id") == area; });
        if (!placed)
            loose.append(table);
    }
    QJsonArray areas;
    for (const QJsonObject &area : std::as_const(branch.areas)) {
        QJsonArray inArea;
        for (const QJsonObject &table : std::as_const(branch.tables)) {
            if (table.value("table_area_id") == area.value("id"))
                inArea.append(table);
        }
        QJsonObject out = area;
        out.insert("tables", inArea);
        areas.append(out);
    }
    return data(QJsonObject{{"table_areas", areas}, {"tables_without_area", loose}, {"tables", all}});
}

FakeReply DemoAdmin::tableWrite(const RecordedRequest &request, const Caller &, Branch &branch)
{
    static const QStringList statuses{"available", "occupied", "reserved", "cleaning"};
    const QJsonObject body = request.jsonBody();
    if (request.method == "POST") {
        if (body.value("name").toString().trimmed().isEmpty())
            return invalid("name", QStringLiteral("The name field is required."));
        QJsonObject table{{"id", ++m_nextId}, {"status", "available"}};
        for (auto it = body.begin(); it != body.end(); ++it)
            table.insert(it.key(), it.value());
        branch.tables.append(table);
        return data(table, 201);
    }
    const qint64 id = idAfter(request.path, adminBase + "/tables/");
    for (qsizetype i = 0; i < branch.tables.size(); ++i) {
        QJsonObject &table = branch.tables[i];
        if (parseJsonInt(table.value("id")) != id)
            continue;
        if (request.method == "DELETE") {
            branch.tables.removeAt(i);
            return data(QJsonObject());
        }
        if (request.path.endsWith("/status")) {
            const QString status = body.value("status").toString();
            if (!statuses.contains(status))
                return invalid("status", QStringLiteral("The selected status is invalid."));
            table.insert("status", status);
            return data(table);
        }
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.value().isNull())
                table.remove(it.key());
            else
                table.insert(it.key(), it.value());
        }
        return data(table);
    }
    return message(404, QStringLiteral("Table not found."));
}

FakeReply DemoAdmin::areaWrite(const RecordedRequest &request, const Caller &, Branch &branch)
{
    const QJsonObject body = request.jsonBody();
    const QString name = body.value("name").toString().trimmed();
    if (request.method == "POST") {
        if (name.isEmpty())
            return invalid("name", QStringLiteral("The name field is required."));
        const QJsonObject area{{"id", ++m_nextId}, {"name", name}};
        branch.areas.append(area);
        return data(area, 201);
    }
    const qint64 id = idAfter(request.path, adminBase + "/table-areas/");
    for (qsizetype i = 0; i < branch.areas.size(); ++i) {
        if (parseJsonInt(branch.areas[i].value("id")) != id)
            continue;
        if (request.method == "DELETE") {
            // Its tables stay, without an area.
            for (QJsonObject &table : branch.tables) {
                if (parseJsonInt(table.value("table_area_id")) == id)
                    table.remove("table_area_id");
            }
            branch.areas.removeAt(i);
            return data(QJsonObject());
        }
        if (name.isEmpty())
            return invalid("name", QStringLiteral("The name field is required."));
        branch.areas[i].insert("name", name);
        return data(branch.areas[i]);
    }
    return message(404, QStringLiteral("Area not found."));
}

// ---------------------------------------------------------------- opening hours

QJsonObject DemoAdmin::hoursJson(const Branch &branch) const
{
    QJsonObject guest = m_guest.state ? m_guest.state() : QJsonObject{{"open", true}};
    if (guest.value("open").toBool(true) && branch.hoursEnabled) {
        // Outside the schedule by the demo machine's clock: closed until the next shift.
        const QDateTime now = QDateTime::currentDateTime();
        static const char *keys[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
        const QJsonArray today = branch.schedule.value(keys[now.date().dayOfWeek() % 7]).toArray();
        const int at = now.time().hour() * 60 + now.time().minute();
        bool inside = false;
        for (const QJsonValue &range : today) {
            const QStringList parts = range.toString().split('-');
            const int start = minutes(parts.value(0));
            const int end = parts.value(1) == u"24:00" ? 1440 : minutes(parts.value(1));
            inside = inside || (at >= start && at < end);
        }
        if (!inside)
            guest = QJsonObject{{"open", false}, {"offline_reason", "outside_hours"}, {"accept_online_orders", true},
                                {"next_opens_label", "tomorrow"}};
    }
    return QJsonObject{
        {"accept_online_orders", m_guest.acceptOnlineOrders ? m_guest.acceptOnlineOrders() : true},
        {"opening_hours", QJsonObject{{"enabled", branch.hoursEnabled},
                                      {"timezone", branch.timezone},
                                      {"schedule", branch.schedule},
                                      {"closed_message", branch.closedMessage}}},
        {"guest_ordering", guest},
        {"timezones", QJsonArray{"America/New_York", "America/Chicago", "America/Los_Angeles", "Europe/London", "UTC"}},
    };
}

FakeReply DemoAdmin::hours(const RecordedRequest &, const Caller &, Branch &branch)
{
    return data(hoursJson(branch));
}

FakeReply DemoAdmin::saveHours(const RecordedRequest &request, const Caller &, Branch &branch)
{
    const QJsonObject body = request.jsonBody();
    const QJsonValue schedule = body.value("opening_hours_schedule");
    if (!schedule.isObject())
        return invalid("opening_hours_schedule", QStringLiteral("The schedule must list the days."));
    branch.hoursEnabled = body.value("opening_hours_enabled").toBool();
    branch.timezone = body.value("opening_hours_timezone").toString(branch.timezone);
    branch.schedule = schedule.toObject();
    branch.closedMessage = body.value("opening_hours_closed_message").toString();
    if (m_guest.setAcceptOnlineOrders && body.value("accept_online_orders").isBool())
        m_guest.setAcceptOnlineOrders(body.value("accept_online_orders").toBool());
    return data(hoursJson(branch));
}
