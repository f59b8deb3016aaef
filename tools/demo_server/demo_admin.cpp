#include "demo_admin.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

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

// The server's word on whether a slot is in force at this time of the branch.
bool liveAt(const QJsonObject &slot, const QDateTime &local)
{
    if (!slot.value("is_active").toBool(true))
        return false;
    const QJsonArray days = slot.value("days_of_week").toArray();
    const int today = local.date().dayOfWeek() % 7; // 0 = Sunday
    const int yesterday = (today + 6) % 7;
    const int at = local.time().hour() * 60 + local.time().minute();
    const int start = minutes(slot.value("start_time").toString());
    const int end = minutes(slot.value("end_time").toString());
    const auto onDay = [&days](int day) { return days.isEmpty() || days.contains(day); };
    if (start < end)
        return onDay(today) && at >= start && at < end;
    // Past midnight: the evening belongs to its own day, the small hours to the day before.
    return (onDay(today) && at >= start) || (onDay(yesterday) && at < end);
}

QJsonObject withLive(QJsonObject slot, const QDateTime &local)
{
    slot.insert("is_live", liveAt(slot, local));
    return slot;
}

const char *const dayKeys[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
const char *const dayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

struct Shift
{
    int start = 0; // minutes after midnight
    int end = 0;   // up to 1440; at or before the start, the shift ends the next day
};

// A time of a shift text: "9:30" or "09:30"; "24:00" closes at midnight.
std::optional<int> shiftMinutes(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    if (minute > 59 || hour > 24 || (hour == 24 && minute > 0))
        return std::nullopt;
    return hour * 60 + minute;
}

// The shifts of a weekday (1 = Monday), without the ones that cannot be read.
QList<Shift> shiftsOn(const QJsonObject &schedule, int dayOfWeek)
{
    QList<Shift> out;
    for (const QJsonValue &range : schedule.value(QLatin1String(dayKeys[(dayOfWeek + 6) % 7])).toArray()) {
        const QStringList parts = range.toString().split(u'-');
        const std::optional<int> start = shiftMinutes(parts.value(0));
        const std::optional<int> end = shiftMinutes(parts.value(1));
        if (parts.size() == 2 && start && end && *start != *end && *start < 1440)
            out.append(Shift{*start, *end});
    }
    return out;
}

bool withinHours(const QJsonObject &schedule, const QDateTime &local)
{
    const int at = local.time().hour() * 60 + local.time().minute();
    const int today = local.date().dayOfWeek();
    for (const Shift &shift : shiftsOn(schedule, today)) {
        if (at >= shift.start && (shift.end <= shift.start || at < shift.end))
            return true;
    }
    for (const Shift &shift : shiftsOn(schedule, today == 1 ? 7 : today - 1)) {
        if (shift.end <= shift.start && at < shift.end)
            return true;
    }
    return false;
}

// The next start of a shift after `local`, within a week, on the branch's clock.
std::optional<QDateTime> nextOpening(const QJsonObject &schedule, const QDateTime &local)
{
    for (int ahead = 0; ahead <= 7; ++ahead) {
        const QDate day = local.date().addDays(ahead);
        std::optional<QDateTime> first;
        for (const Shift &shift : shiftsOn(schedule, day.dayOfWeek())) {
            const QDateTime at(day, QTime(shift.start / 60, shift.start % 60), local.timeZone());
            if (at > local && (!first || at < *first))
                first = at;
        }
        if (first)
            return first;
    }
    return std::nullopt;
}

// A 2×2 orange PNG.
QString demoPhotoBase64()
{
    return QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==");
}

} // namespace

DemoAdmin::DemoAdmin(FakePosServer &server, Authenticate authenticate, GuestOrdering guest, TableStatuses tables)
    : m_server(server), m_authenticate(std::move(authenticate)), m_guest(std::move(guest)),
      m_tableStatuses(std::move(tables)), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    setStartingMenu(nullptr);
}

void DemoAdmin::setStartingMenu(std::function<QJsonArray(qint64 branchId)> menu)
{
    m_startingMenu = menu ? std::move(menu) : [](qint64 branchId) {
        for (const demo::BranchInfo &info : demo::branches()) {
            if (info.id == branchId && info.emptyMenu)
                return demo::emptyMenuCategories();
        }
        return demo::menuCategories();
    };
}

void DemoAdmin::setClock(std::function<QDateTime()> now)
{
    m_clock = now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); };
}

QDateTime DemoAdmin::localNow(const Branch &branch) const
{
    const QTimeZone zone(branch.timezone.toUtf8());
    return m_clock().toTimeZone(zone.isValid() ? zone : QTimeZone::utc());
}

void DemoAdmin::route(const QByteArray &method, const QByteArray &path, Handler handler, FakePosServer::Match match,
                      QStringList allowed)
{
    m_server.setHandler(
        method, adminBase + path,
        [this, path, handler, allowed](const RecordedRequest &request) {
            Caller caller;
            if (const std::optional<FakeReply> refused = m_authenticate(request, caller))
                return *refused;
            const bool permitted = std::any_of(allowed.cbegin(), allowed.cend(), [&caller](const QString &key) {
                return caller.permissions.contains(key);
            });
            if (!permitted)
                return message(403, QStringLiteral("You do not have permission for this action."));
            const FakeReply reply = (this->*handler)(request, caller, branch(caller.branchId));
            if (request.method != "GET" && path.startsWith("/menu") && reply.status < 300)
                ++m_menuWrites[caller.branchId];
            return reply;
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
    m_server.setHandler(
        "GET", "/media/demo-uploads/",
        [this](const RecordedRequest &request) {
            const QString name = request.decodedPath().section(u'/', -1);
            const auto found = m_uploads.constFind(name);
            if (found == m_uploads.constEnd())
                return FakeReply::raw(404, "Not found", "text/plain");
            return FakeReply::raw(200, found->first, found->second);
        },
        M::Prefix);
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
    b.modifiers = {QJsonObject{{"id", 1}, {"name", "Size"}, {"is_required", true}, {"min_selections", 1},
                               {"max_selections", 1},
                               {"options", QJsonArray{QJsonObject{{"id", 11}, {"name", "Regular"}, {"price_adjustment", 0}},
                                                      QJsonObject{{"id", 12}, {"name", "Large"}, {"price_adjustment", 1.5}}}}}};
    // The groups the items carry are the branch's groups too, so the editor
    // lists them and an item keeps them through an edit.
    QSet<qint64> groupIds{1};
    for (const QJsonValue &value : m_startingMenu(id)) {
        QJsonObject category = value.toObject();
        const QJsonArray items = category.take("menu_items").toArray();
        for (const QJsonValue &item : items) {
            for (const QJsonValue &group : item.toObject().value("modifiers").toArray()) {
                const qint64 groupId = parseJsonInt(group.toObject().value("id"));
                if (!groupIds.contains(groupId)) {
                    groupIds.insert(groupId);
                    b.modifiers.append(group.toObject());
                }
            }
        }
        category.insert("items", items);
        if (!category.contains("is_active"))
            category.insert("is_active", true);
        b.categories.append(category);
    }
    const QJsonArray dayShift{"11:00-22:00"};
    b.schedule = QJsonObject{{"mon", dayShift}, {"tue", dayShift}, {"wed", dayShift}, {"thu", dayShift},
                             {"fri", QJsonArray{"11:00-15:00", "17:00-24:00"}}, {"sat", QJsonArray{"10:00-24:00"}},
                             {"sun", QJsonArray()}};
    b.closedMessage = QStringLiteral("We are closed right now. Order again during opening hours.");
    return b;
}

// ---------------------------------------------------------------- menu and time slots

FakeReply DemoAdmin::menu(const RecordedRequest &, const Caller &caller, Branch &branch)
{
    QJsonObject reply = adminMenu(caller.branchId);
    QJsonArray slotList;
    const QDateTime local = localNow(branch);
    for (const QJsonObject &slot : std::as_const(branch.timeSlots))
        slotList.append(withLive(slot, local));
    reply.insert("time_slots", slotList);
    return data(reply);
}

namespace {

// The menu's order is the order of its lists: each entry's place, from 1.
QJsonArray numbered(const QJsonArray &entries)
{
    QJsonArray out;
    for (const QJsonValue &entry : entries) {
        QJsonObject placed = entry.toObject();
        placed.insert("sort_order", out.size() + 1);
        out.append(placed);
    }
    return out;
}

QJsonObject numberedCategory(QJsonObject category, const char *itemsKey)
{
    QJsonArray items;
    for (const QJsonValue &item : numbered(category.value(QLatin1String(itemsKey)).toArray())) {
        QJsonObject entry = item.toObject();
        if (entry.contains("variants"))
            entry.insert("variants", numbered(entry.value("variants").toArray()));
        items.append(entry);
    }
    category.insert(QLatin1String(itemsKey), items);
    return category;
}

} // namespace

QJsonObject DemoAdmin::adminMenu(qint64 branchId)
{
    const Branch &menu = branch(branchId);
    QJsonArray categories;
    for (const QJsonObject &category : menu.categories)
        categories.append(numberedCategory(category, "items"));
    categories = numbered(categories);
    QJsonArray modifiers;
    for (const QJsonObject &group : menu.modifiers)
        modifiers.append(group);
    return QJsonObject{{"categories", categories}, {"modifiers", modifiers}};
}

QJsonObject DemoAdmin::registerItem(QJsonObject item, const Branch &branch) const
{
    QList<qint64> ids;
    if (item.contains("modifier_ids")) {
        for (const QJsonValue &id : item.value("modifier_ids").toArray())
            ids.append(parseJsonInt(id));
    } else {
        for (const QJsonValue &group : item.value("modifiers").toArray())
            ids.append(parseJsonInt(group.toObject().value("id")));
    }
    QJsonArray groups;
    for (const qint64 id : std::as_const(ids)) {
        for (const QJsonObject &group : branch.modifiers) {
            if (parseJsonInt(group.value("id")) == id)
                groups.append(group);
        }
    }
    item.insert("modifiers", groups);
    return item;
}

QJsonArray DemoAdmin::registerMenu(qint64 branchId)
{
    const Branch &menu = branch(branchId);
    QJsonArray categories;
    for (QJsonObject category : menu.categories) {
        if (!category.value("is_active").toBool(true))
            continue;
        QJsonArray items;
        for (const QJsonValue &item : category.take("items").toArray())
            items.append(registerItem(item.toObject(), menu));
        category.insert("menu_items", items);
        categories.append(numberedCategory(category, "menu_items"));
    }
    return numbered(categories);
}

QString DemoAdmin::menuRevision(qint64 branchId) const
{
    return QStringLiteral("menu-%1-%2").arg(branchId).arg(m_menuWrites.value(branchId));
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
    return fields;
}

// The picture part of a multipart form: its bytes and type, or nothing.
std::optional<std::pair<QByteArray, QByteArray>> uploadedPicture(const RecordedRequest &request)
{
    const qsizetype fileAt = request.body.indexOf("filename=");
    if (fileAt < 0)
        return std::nullopt;
    const qsizetype headEnd = request.body.indexOf("\r\n\r\n", fileAt);
    const QByteArray type = request.header("content-type");
    const QByteArray boundary = "\r\n--" + type.mid(type.indexOf("boundary=") + 9).replace("\"", "");
    const qsizetype end = request.body.indexOf(boundary, headEnd);
    if (headEnd < 0 || end < 0)
        return std::nullopt;
    const QByteArray bytes = request.body.mid(headEnd + 4, end - headEnd - 4);
    const QByteArray kind = bytes.startsWith("\x89PNG") ? QByteArray("image/png") : QByteArray("image/jpeg");
    return std::make_pair(bytes, kind);
}

void merge(QJsonObject &target, const QJsonObject &fields)
{
    // A translation of the old name would show under the new one.
    if (fields.contains("name") && fields.value("name") != target.value("name"))
        target.remove("translations");
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // A picture address only from an upload this server keeps.
        if (it.key() != u"image_url" || it.value().toString().startsWith(u"/media/demo-uploads/"))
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
    QJsonObject fields = formFields(request);
    if (const auto picture = uploadedPicture(request)) {
        // Kept for this run and served like the menu's own pictures.
        const QString name = QStringLiteral("%1.%2").arg(m_uploads.size() + 1).arg(
            picture->second == "image/png" ? QStringLiteral("png") : QStringLiteral("jpg"));
        m_uploads.insert(name, *picture);
        fields.insert("image_url", QStringLiteral("/media/demo-uploads/") + name);
    }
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

namespace {

// A cell of an import row: text as written, numbers as their shortest text.
QString cell(const QJsonObject &row, const char *key)
{
    const QJsonValue value = row.value(QLatin1String(key));
    return (value.isDouble() ? QString::number(value.toDouble()) : value.toString()).trimmed();
}

bool sameName(const QJsonValue &entry, const QString &name)
{
    return entry.toObject().value("name").toString().trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

// A price cell: a non-negative number, or nothing.
std::optional<double> priceCell(const QJsonObject &row, const char *key)
{
    bool ok = false;
    const double price = cell(row, key).toDouble(&ok);
    return ok && price >= 0 && std::isfinite(price) ? std::optional(price) : std::nullopt;
}

} // namespace

namespace {

// Entries with a sort order from the sheet go to that place; the others keep
// theirs among them.
template <typename Entries>
void sortBy(Entries &entries, const QHash<QString, double> &wanted)
{
    QList<std::pair<double, qsizetype>> keys;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString name = QJsonValue(entries.at(i)).toObject().value("name").toString().trimmed().toLower();
        keys.append({wanted.value(name, double(i + 1)), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    Entries sorted;
    for (const auto &key : std::as_const(keys))
        sorted.append(entries.at(key.second));
    entries = sorted;
}

} // namespace

QJsonObject DemoAdmin::publishRows(qint64 branchId, const QJsonArray &rows)
{
    Branch &menu = branch(branchId);
    QHash<QString, double> categoryOrder;
    QHash<QString, QHash<QString, double>> itemOrder; // by category
    int created = 0;
    int updated = 0;
    int skipped = 0;
    int failed = 0;
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        if (row.value("_delete").toBool() || row.value("deleted").toBool())
            continue;
        const QString categoryName = cell(row, "category_name");
        const QString itemName = cell(row, "item_name");
        const QString variantName = cell(row, "variant_name");
        const std::optional<double> price = priceCell(row, "price");
        const std::optional<double> variantPrice = variantName.isEmpty() ? price : priceCell(row, "variant_price");
        if (categoryName.isEmpty() || itemName.isEmpty() || !price || !variantPrice) {
            ++failed;
            continue;
        }
        bool ok = false;
        if (const double place = cell(row, "category_sort_order").toDouble(&ok); ok && place > 0)
            categoryOrder.insert(categoryName.toLower(), place);
        if (const double place = cell(row, "item_sort_order").toDouble(&ok); ok && place > 0)
            itemOrder[categoryName.toLower()].insert(itemName.toLower(), place);
        QJsonObject *category = nullptr;
        for (QJsonObject &c : menu.categories) {
            if (!category && sameName(c, categoryName))
                category = &c;
        }
        if (!category) {
            menu.categories.append(QJsonObject{{"id", ++m_nextId}, {"name", categoryName}, {"is_active", true},
                                               {"items", QJsonArray()}});
            category = &menu.categories.last();
        }
        QJsonArray items = category->value("items").toArray();
        qsizetype at = -1;
        for (qsizetype i = 0; i < items.size() && at < 0; ++i) {
            if (sameName(items[i], itemName))
                at = i;
        }
        QJsonObject item = at < 0 ? QJsonObject{{"id", ++m_nextId}, {"name", itemName}, {"is_available", true}}
                                  : items[at].toObject();
        const QJsonObject before = item;
        if (at < 0 || variantName.isEmpty()) {
            item.insert("price", *price);
            if (const QString type = cell(row, "item_type"); !type.isEmpty())
                item.insert("item_type", type);
            if (const QString description = cell(row, "item_description"); !description.isEmpty())
                item.insert("description", description);
            if (const QString available = cell(row, "is_available"); !available.isEmpty())
                item.insert("is_available", available != u"0" && available.compare(u"false", Qt::CaseInsensitive) != 0);
        }
        bool newVariant = false;
        if (!variantName.isEmpty()) {
            QJsonArray variants = item.value("variants").toArray();
            qsizetype v = -1;
            for (qsizetype i = 0; i < variants.size() && v < 0; ++i) {
                if (sameName(variants[i], variantName))
                    v = i;
            }
            newVariant = v < 0;
            QJsonObject variant = newVariant ? QJsonObject{{"id", ++m_nextId}, {"name", variantName}} : variants[v].toObject();
            variant.insert("price", *variantPrice);
            if (newVariant)
                variants.append(variant);
            else
                variants[v] = variant;
            item.insert("variants", variants);
        }
        if (at < 0) {
            items.append(item);
            ++created;
        } else {
            items[at] = item;
            if (item == before)
                ++skipped;
            else if (newVariant)
                ++created;
            else
                ++updated;
        }
        category->insert("items", items);
    }
    for (QJsonObject &category : menu.categories) {
        const QString name = category.value("name").toString().trimmed().toLower();
        if (itemOrder.contains(name)) {
            QJsonArray items = category.value("items").toArray();
            sortBy(items, itemOrder.value(name));
            category.insert("items", items);
        }
    }
    if (!categoryOrder.isEmpty())
        sortBy(menu.categories, categoryOrder);
    if (created + updated > 0)
        ++m_menuWrites[branchId];
    return QJsonObject{{"created", created}, {"updated", updated}, {"skipped", skipped}, {"failed", failed}};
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
        return data(withLive(slot, localNow(branch)), 201);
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
        return data(withLive(branch.timeSlots[i], localNow(branch)));
    }
    return message(404, QStringLiteral("Time slot not found."));
}

// ---------------------------------------------------------------- tables and areas

QJsonObject DemoAdmin::withStatus(QJsonObject table, qint64 branchId) const
{
    if (m_tableStatuses.status)
        table.insert("status", m_tableStatuses.status(branchId, parseJsonInt(table.value("id"))));
    return table;
}

FakeReply DemoAdmin::tables(const RecordedRequest &, const Caller &caller, Branch &)
{
    return data(tablesJson(caller.branchId));
}

QJsonObject DemoAdmin::tablesJson(qint64 branchId)
{
    const Branch &branch = this->branch(branchId);
    QJsonArray all;
    QJsonArray loose;
    for (const QJsonObject &stored : std::as_const(branch.tables)) {
        const QJsonObject table = withStatus(stored, branchId);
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
        for (const QJsonValue &table : std::as_const(all)) {
            if (table.toObject().value("table_area_id") == area.value("id"))
                inArea.append(table);
        }
        QJsonObject out = area;
        out.insert("tables", inArea);
        areas.append(out);
    }
    return QJsonObject{{"table_areas", areas}, {"tables_without_area", loose}, {"tables", all}};
}

FakeReply DemoAdmin::tableWrite(const RecordedRequest &request, const Caller &caller, Branch &branch)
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
        return data(withStatus(table, caller.branchId), 201);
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
            if (m_tableStatuses.setStatus)
                m_tableStatuses.setStatus(caller.branchId, id, status);
            return data(withStatus(table, caller.branchId));
        }
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.value().isNull())
                table.remove(it.key());
            else
                table.insert(it.key(), it.value());
        }
        return data(withStatus(table, caller.branchId));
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

QJsonObject DemoAdmin::guestOrdering(qint64 branchId)
{
    const Branch &hours = branch(branchId);
    const bool accepting = m_guest.acceptOnlineOrders ? m_guest.acceptOnlineOrders() : true;
    const QDateTime local = localNow(hours);
    const bool inside = !hours.hoursEnabled || withinHours(hours.schedule, local);
    QJsonObject json{{"open", accepting && inside},
                     {"restaurant_open", inside},
                     {"accept_online_orders", accepting},
                     {"closed_message", accepting && inside ? QString() : hours.closedMessage}};
    if (!accepting) {
        json.insert("offline_reason", "paused");
    } else if (!inside) {
        json.insert("offline_reason", "outside_hours");
        if (const std::optional<QDateTime> next = nextOpening(hours.schedule, local)) {
            const qint64 days = local.date().daysTo(next->date());
            const QString day = days == 0   ? QStringLiteral("today")
                                : days == 1 ? QStringLiteral("tomorrow")
                                            : QLatin1String(dayNames[next->date().dayOfWeek() - 1]);
            json.insert("next_opens_at", next->toString(Qt::ISODate));
            json.insert("next_opens_label", day + QStringLiteral(" at ") + next->toString(QStringLiteral("HH:mm")));
            json.insert("next_opens_is_today", days == 0);
        }
    }
    return json;
}

QJsonObject DemoAdmin::hoursJson(qint64 branchId)
{
    const Branch &hours = branch(branchId);
    return QJsonObject{
        {"accept_online_orders", m_guest.acceptOnlineOrders ? m_guest.acceptOnlineOrders() : true},
        {"opening_hours", QJsonObject{{"enabled", hours.hoursEnabled},
                                      {"timezone", hours.timezone},
                                      {"schedule", hours.schedule},
                                      {"closed_message", hours.closedMessage}}},
        {"guest_ordering", guestOrdering(branchId)},
        {"timezones", QJsonArray{"America/New_York", "America/Chicago", "America/Los_Angeles", "Europe/London",
                                 "Asia/Kolkata", "UTC"}},
    };
}

FakeReply DemoAdmin::hours(const RecordedRequest &, const Caller &caller, Branch &)
{
    return data(hoursJson(caller.branchId));
}

FakeReply DemoAdmin::saveHours(const RecordedRequest &request, const Caller &caller, Branch &branch)
{
    const QJsonObject body = request.jsonBody();
    const QJsonValue schedule = body.value("opening_hours_schedule");
    if (!schedule.isObject())
        return invalid("opening_hours_schedule", QStringLiteral("The schedule must list the days."));
    const QString timezone = body.value("opening_hours_timezone").toString(branch.timezone).trimmed();
    if (!QTimeZone(timezone.toUtf8()).isValid())
        return invalid("opening_hours_timezone", QStringLiteral("The timezone is invalid."));
    branch.hoursEnabled = body.value("opening_hours_enabled").toBool();
    branch.timezone = timezone;
    branch.schedule = schedule.toObject();
    branch.closedMessage = body.value("opening_hours_closed_message").toString();
    if (m_guest.setAcceptOnlineOrders && body.value("accept_online_orders").isBool())
        m_guest.setAcceptOnlineOrders(body.value("accept_online_orders").toBool());
    return data(hoursJson(caller.branchId));
}
