/*
 * Answers the back office requests of the demo server from memory: the menu with its time slots
 * and modifier groups, the tables and areas, and the opening hours. installRoutes() binds the
 * addresses under adminBase through route(), which looks up the caller, checks permissions and
 * hands the caller's branch to a handler. branch() fills a branch from the sample data on first
 * use, so setStartingMenu() has to run before that to have an effect. The selling side reads the
 * same branches through registerMenu() and guestOrdering(), and menuRevision() tells it that the
 * menu moved. savedState() and restoreState() carry the branches, uploads and id counter over a
 * restart.
 */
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

// route() puts this before each path, and the write handlers put it back in front when they cut an
// id out of request.path, so both sides have to use the same constant.
const QByteArray adminBase = "/api/v1/pos/admin";

// The shape for a refusal without a field: a bare "message" and no "data".
FakeReply message(int status, const QString &text)
{
    return FakeReply::json(status, QJsonObject{{"message", text}});
}

// Successful replies carry their payload under "data"; handlers that create something pass 201 as
// the status.
FakeReply data(const QJsonValue &payload, int status = 200)
{
    return FakeReply::json(status, QJsonObject{{"data", payload}});
}

// A refused field answers 422 with the text twice: once as the message, once in a list under the
// field's name, so a form can show it beside the input.
FakeReply invalid(const QString &field, const QString &text)
{
    return FakeReply::json(422, QJsonObject{{"message", text}, {"errors", QJsonObject{{field, QJsonArray{text}}}}});
}

// The id after a path prefix ("/tables/12/status" -> 12), or -1.
qint64 idAfter(const QByteArray &path, const QByteArray &prefix)
{
    bool ok = false;
    // The text after the prefix is cut at the next slash, so "12/status" and "12" both give 12. A
    // first piece that is not a number, such as "reorder", fails the conversion and gives -1.
    const qint64 id = path.mid(prefix.size()).split('/').value(0).toLongLong(&ok);
    return ok ? id : -1;
}

// Minutes after midnight: "07:30" gives 450. Text that is no valid time counts as 0, and that
// includes "24:00", so a slot from 22:00 to "24:00" takes the past-midnight path in liveAt() and
// ends at midnight.
int minutes(const QString &hhmm)
{
    const QTime time = QTime::fromString(hhmm, QStringLiteral("HH:mm"));
    return time.isValid() ? time.hour() * 60 + time.minute() : 0;
}

// The server's word on whether a slot is in force at this time of the branch.
bool liveAt(const QJsonObject &slot, const QDateTime &local)
{
    // A slot without the flag counts as active.
    if (!slot.value("is_active").toBool(true))
        return false;
    const QJsonArray days = slot.value("days_of_week").toArray();
    // Qt numbers the days 1 for Monday to 7 for Sunday; the remainder turns Sunday into 0 and
    // leaves the others, which is the numbering of days_of_week. The opening hours use day keys
    // instead, see shiftsOn().
    const int today = local.date().dayOfWeek() % 7; // 0 = Sunday
    // Adding 6 instead of taking 1 away keeps the result from going negative: on Sunday, (0 + 6) %
    // 7 gives 6, Saturday.
    const int yesterday = (today + 6) % 7;
    const int at = local.time().hour() * 60 + local.time().minute();
    const int start = minutes(slot.value("start_time").toString());
    const int end = minutes(slot.value("end_time").toString());
    // An empty day list means the slot runs on all days.
    const auto onDay = [&days](int day) { return days.isEmpty() || days.contains(day); };
    // The end is exclusive: a slot from 07:00 to 11:00 is live at 10:59 and over at 11:00. Equal
    // start and end do not pass this test and take the branch below, where the slot runs round the
    // clock from its start.
    if (start < end)
        return onDay(today) && at >= start && at < end;
    // Past midnight: the evening belongs to its own day, the small hours to the day before.
    return (onDay(today) && at >= start) || (onDay(yesterday) && at < end);
}

// Works on a copy, so is_live goes into the reply and is worked out anew each time rather than
// kept with the slot.
QJsonObject withLive(QJsonObject slot, const QDateTime &local)
{
    slot.insert("is_live", liveAt(slot, local));
    return slot;
}

// Both lists start with Monday, so a Qt weekday is turned into an index by taking one off. The
// keys are those of the stored schedule; the names go into the label of guestOrdering().
const char *const dayKeys[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
const char *const dayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// One opening shift of a weekday. shiftsOn() builds these with a start from 0 to 1439 that differs
// from the end, and withinHours() and nextOpening() rely on that.
struct Shift
{
    int start = 0; // minutes after midnight
    int end = 0;   // up to 1440; at or before the start, the shift ends the next day
};

// A time of a shift text: "9:30" or "09:30"; "24:00" closes at midnight.
std::optional<int> shiftMinutes(const QString &text)
{
    // Spaces around the time are allowed, so a range written "11:00 - 22:00" still reads after it
    // is split at the dash. The expression is static, so it is built once.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    // Hour 24 passes only as "24:00", which gives 1440; "24:30" and "12:60" are refused.
    if (minute > 59 || hour > 24 || (hour == 24 && minute > 0))
        return std::nullopt;
    return hour * 60 + minute;
}

// The shifts of a weekday (1 = Monday), without the ones that cannot be read.
QList<Shift> shiftsOn(const QJsonObject &schedule, int dayOfWeek)
{
    QList<Shift> out;
    // (1 + 6) % 7 is 0 for Monday and (7 + 6) % 7 is 6 for Sunday, the places in dayKeys. A day
    // missing from the schedule gives an empty list, so the branch is closed that day.
    for (const QJsonValue &range : schedule.value(QLatin1String(dayKeys[(dayOfWeek + 6) % 7])).toArray()) {
        const QStringList parts = range.toString().split(u'-');
        const std::optional<int> start = shiftMinutes(parts.value(0));
        const std::optional<int> end = shiftMinutes(parts.value(1));
        // Both halves must be readable and there must be exactly two. Equal times are dropped
        // because they could mean no time or a whole day, and a start at 24:00 is dropped because
        // nextOpening() could not build a clock time from it.
        if (parts.size() == 2 && start && end && *start != *end && *start < 1440)
            out.append(Shift{*start, *end});
    }
    return out;
}

// Looks at today's shifts and then at yesterday's, because a shift that runs past midnight is
// stored under the day it starts. With "18:00-02:00" on Friday, Saturday 01:00 is minute 60: no
// shift of Saturday has to match, Friday's end of 120 is still ahead, and the branch is open.
bool withinHours(const QJsonObject &schedule, const QDateTime &local)
{
    const int at = local.time().hour() * 60 + local.time().minute();
    const int today = local.date().dayOfWeek();
    for (const Shift &shift : shiftsOn(schedule, today)) {
        // A shift that ends the next day has no end today, so the start alone decides. An end of
        // 1440 is above each minute of the day, which keeps "17:00-24:00" open up to midnight
        // without spilling over.
        if (at >= shift.start && (shift.end <= shift.start || at < shift.end))
            return true;
    }
    // The day before Monday is Sunday, 7 in Qt's numbering.
    for (const Shift &shift : shiftsOn(schedule, today == 1 ? 7 : today - 1)) {
        // Shifts that ended on their own day are left out here; otherwise yesterday's
        // "11:00-22:00" would count as open this morning.
        if (shift.end <= shift.start && at < shift.end)
            return true;
    }
    return false;
}

// The next start of a shift after `local`, within a week, on the branch's clock.
std::optional<QDateTime> nextOpening(const QJsonObject &schedule, const QDateTime &local)
{
    // Day 7 is the same weekday again. It is needed when the week has one shift and it has begun:
    // with Monday 11:00 alone and the clock at Monday 12:00, day 0 offers nothing later and day 7
    // gives next Monday 11:00.
    for (int ahead = 0; ahead <= 7; ++ahead) {
        const QDate day = local.date().addDays(ahead);
        std::optional<QDateTime> first;
        // The shifts of a day may be stored in any order, so the earliest start still ahead is
        // picked rather than the first one listed.
        for (const Shift &shift : shiftsOn(schedule, day.dayOfWeek())) {
            const QDateTime at(day, QTime(shift.start / 60, shift.start % 60), local.timeZone());
            if (at > local && (!first || at < *first))
                first = at;
        }
        // Days are tried in order, so the first day with a start still ahead holds the nearest
        // one.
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

// Passing nullptr to setStartingMenu() installs the sample menu, so m_startingMenu is callable
// from the beginning and branch() can use it without a check. The clock starts as the system's
// time in UTC.
DemoAdmin::DemoAdmin(FakePosServer &server, Authenticate authenticate, GuestOrdering guest, TableStatuses tables)
    : m_server(server), m_authenticate(std::move(authenticate)), m_guest(std::move(guest)),
      m_tableStatuses(std::move(tables)), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    setStartingMenu(nullptr);
}

// Sets where a branch gets its first menu; an empty function brings back the sample, which is the
// empty one for branches marked emptyMenu. branch() asks once for each branch, on first use, so a
// later change leaves the branches that already exist as they are.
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

// Replaces the source of the current time for slots and opening hours, for instance with a fixed
// moment; an empty function returns to the system clock.
void DemoAdmin::setClock(std::function<QDateTime()> now)
{
    m_clock = now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); };
}

// The clock's moment on the branch's own wall clock. A timezone Qt does not know falls back to
// UTC, so the callers have a usable time in any case.
QDateTime DemoAdmin::localNow(const Branch &branch) const
{
    const QTimeZone zone(branch.timezone.toUtf8());
    return m_clock().toTimeZone(zone.isValid() ? zone : QTimeZone::utc());
}

// Wraps a handler with what the admin addresses share, in a fixed order: caller, permission,
// branch, handler, menu count. The handlers rely on this and do no permission checks themselves.
// The lambda copies path, handler and allowed because it runs long after this call has returned.
void DemoAdmin::route(const QByteArray &method, const QByteArray &path, Handler handler, FakePosServer::Match match,
                      QStringList allowed)
{
    m_server.setHandler(
        method, adminBase + path,
        [this, path, handler, allowed](const RecordedRequest &request) {
            Caller caller;
            // m_authenticate fills the caller or gives back the reply that refuses it, and that
            // reply is passed on unchanged.
            if (const std::optional<FakeReply> refused = m_authenticate(request, caller))
                return *refused;
            // One permission of the list is enough. An empty list lets nobody through, because
            // any_of over nothing is false.
            const bool permitted = std::any_of(allowed.cbegin(), allowed.cend(), [&caller](const QString &key) {
                return caller.permissions.contains(key);
            });
            if (!permitted)
                return message(403, QStringLiteral("You do not have permission for this action."));
            // The branch comes from the caller and not from the address, so a caller reaches the
            // branch it is signed in to. It is passed by reference: what the handler changes is
            // the stored state.
            const FakeReply reply = (this->*handler)(request, caller, branch(caller.branchId));
            // Counts successful writes below "/menu", which takes in items, categories, modifiers
            // and time slots but not tables or hours. menuRevision() is built from this count, so
            // a new menu route outside that prefix would not be noticed by the registers.
            if (request.method != "GET" && path.startsWith("/menu") && reply.status < 300)
                ++m_menuWrites[caller.branchId];
            return reply;
        },
        match);
}

// Binds the addresses to the handlers. One handler serves several methods of a resource and tells
// them apart by request.method and the path, so a new method needs a route here and a branch
// there.
void DemoAdmin::installRoutes()
{
    using M = FakePosServer::Match;
    const QStringList viewMenu{"view_menu", "manage_menu", "manage_menu_time_slots"};
    const QStringList manageSlots{"manage_menu", "manage_menu_time_slots"};
    const QStringList viewTables{"view_tables", "manage_tables"};
    const QStringList manageTables{"manage_tables"};
    const QStringList settings{"manage_settings"};
    // This address lies outside adminBase and goes straight to the server, without route(), like
    // the image generator further down.
    m_server.setHandler(
        "GET", "/media/demo-uploads/",
        [this](const RecordedRequest &request) {
            // The last piece of the path is the key in m_uploads: "/media/demo-uploads/3.png"
            // looks up "3.png", the name menuWrite() gave the picture.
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
        // The prefix for POST has no slash at the end, so it takes the plain address that creates
        // an entry as well as longer ones such as "/menu-items/reorder".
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

namespace {

// Turns a branch's list into JSON for savedState(); objectsOf() is the way back.
QJsonArray listOf(const QList<QJsonObject> &entries)
{
    QJsonArray out;
    for (const QJsonObject &entry : entries)
        out.append(entry);
    return out;
}

// Entries that are not objects are dropped, and a value that is no array gives an empty list.
QList<QJsonObject> objectsOf(const QJsonValue &list)
{
    QList<QJsonObject> out;
    for (const QJsonValue &entry : list.toArray()) {
        if (entry.isObject())
            out.append(entry.toObject());
    }
    return out;
}

} // namespace

// Writes down what restoreState() needs to continue: the branches that were in use, the uploaded
// pictures and the id counter. Branches nobody touched are absent and start from the sample again
// after a restart. Table statuses are saved as stored in the branch, not as m_tableStatuses
// reports them.
QJsonObject DemoAdmin::savedState() const
{
    QJsonArray branches;
    for (auto it = m_branches.cbegin(); it != m_branches.cend(); ++it) {
        if (!it->ready)
            continue;
        branches.append(QJsonObject{{"id", it.key()},
                                    {"areas", listOf(it->areas)},
                                    {"tables", listOf(it->tables)},
                                    {"time_slots", listOf(it->timeSlots)},
                                    {"categories", listOf(it->categories)},
                                    {"modifiers", listOf(it->modifiers)},
                                    {"hours_enabled", it->hoursEnabled},
                                    {"timezone", it->timezone},
                                    {"schedule", it->schedule},
                                    {"closed_message", it->closedMessage},
                                    {"menu_writes", m_menuWrites.value(it.key())}});
    }
    QJsonArray uploads;
    for (auto it = m_uploads.cbegin(); it != m_uploads.cend(); ++it) {
        // JSON strings hold text, so the picture's bytes go in as Base64.
        uploads.append(QJsonObject{{"name", it.key()},
                                   {"bytes", QString::fromLatin1(it->first.toBase64())},
                                   {"type", QString::fromLatin1(it->second)}});
    }
    return QJsonObject{{"branches", branches}, {"uploads", uploads}, {"next_id", m_nextId}};
}

// Puts a saved state over the sample. Branches the file does not name are left alone, and uploads
// are added to those already held.
void DemoAdmin::restoreState(const QJsonObject &saved)
{
    for (const QJsonValue &value : saved.value("branches").toArray()) {
        const QJsonObject entry = value.toObject();
        const qint64 id = parseJsonInt(entry.value("id"), 0);
        // A file from another build may lack a part: that part starts from the sample.
        if (id <= 0 || !entry.value("categories").isArray() || !entry.value("tables").isArray())
            continue;
        // branch() seeds the sample first, so a timezone, schedule or closed message that the file
        // lacks keeps its sample value below.
        Branch &b = branch(id);
        b.areas = objectsOf(entry.value("areas"));
        b.tables = objectsOf(entry.value("tables"));
        b.timeSlots = objectsOf(entry.value("time_slots"));
        b.categories = objectsOf(entry.value("categories"));
        b.modifiers = objectsOf(entry.value("modifiers"));
        b.hoursEnabled = entry.value("hours_enabled").toBool(true);
        if (const QString zone = entry.value("timezone").toString(); !zone.isEmpty())
            b.timezone = zone;
        if (entry.value("schedule").isObject())
            b.schedule = entry.value("schedule").toObject();
        b.closedMessage = entry.value("closed_message").toString(b.closedMessage);
        // Registers that kept the menu of the last run still see a new revision.
        m_menuWrites[id] = int(parseJsonInt(entry.value("menu_writes"), 0)) + 1;
    }
    for (const QJsonValue &value : saved.value("uploads").toArray()) {
        const QJsonObject upload = value.toObject();
        m_uploads.insert(upload.value("name").toString(),
                         {QByteArray::fromBase64(upload.value("bytes").toString().toLatin1()),
                          upload.value("type").toString().toLatin1()});
    }
    // The counter only moves up. Taking a lower saved value would hand out ids that are in use
    // already.
    m_nextId = std::max(m_nextId, parseJsonInt(saved.value("next_id"), 0));
}

// Gives the stored state of a branch and fills it with sample data the first time it is asked for.
// Handlers, readers and restoreState() all get their branch here, so the seeding happens once,
// whichever comes first.
DemoAdmin::Branch &DemoAdmin::branch(qint64 id)
{
    Branch &b = m_branches[id];
    if (b.ready)
        return b;
    // Set before the filling, so later calls return what is stored instead of adding the sample a
    // second time.
    b.ready = true;
    for (const QJsonValue &area : demo::tableAreas(id))
        b.areas.append(QJsonObject{{"id", area["id"]}, {"name", area["name"]}});
    for (const QJsonValue &value : demo::tables(id)) {
        // The tables lose their sort_order, as their place in the list gives the order, and start
        // out available.
        QJsonObject table = value.toObject();
        table.remove("sort_order");
        table.insert("status", "available");
        b.tables.append(table);
    }
    // The sample covers the cases of liveAt(): an empty day list, a choice of weekdays, a slot
    // over midnight and one switched off. "Late night" on days 5 and 6 is still live on Sunday at
    // 01:00, because that hour belongs to Saturday.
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
    // The starting menu is the register's form with "menu_items"; it is stored under "items", and
    // registerMenu() turns the key back.
    for (const QJsonValue &value : m_startingMenu(id)) {
        QJsonObject category = value.toObject();
        const QJsonArray items = category.take("menu_items").toArray();
        for (const QJsonValue &item : items) {
            for (const QJsonValue &group : item.toObject().value("modifiers").toArray()) {
                const qint64 groupId = parseJsonInt(group.toObject().value("id"));
                // Several items may carry the same group, so an id is added once. Id 1 is in the
                // set from the start because the Size group above uses it.
                if (!groupIds.contains(groupId)) {
                    groupIds.insert(groupId);
                    b.modifiers.append(group.toObject());
                }
            }
        }
        category.insert("items", items);
        // Written out for categories that lack it, so the editor sees a value; a flag that is
        // present is kept.
        if (!category.contains("is_active"))
            category.insert("is_active", true);
        b.categories.append(category);
    }
    const QJsonArray dayShift{"11:00-22:00"};
    // The days show the cases of shiftsOn(): Friday has a break from 15:00 to 17:00, "24:00"
    // closes at midnight, and Sunday's empty list keeps the branch closed.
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
    // The time is read once before the loop, so the slots of one reply are all judged at the same
    // moment.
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
        // The size before the append, plus one, is the place: the first entry gets 1. A sort_order
        // the entry already had is overwritten, so the list order is what counts.
        placed.insert("sort_order", out.size() + 1);
        out.append(placed);
    }
    return out;
}

// Numbers the items of a category and the variants of each item. The key is a parameter because
// the back office reads "items" and the register "menu_items".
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

// The menu as the editor sees it: inactive categories, unavailable items and sizes that are off
// stay in. registerMenu() gives the selling view of the same lists.
QJsonObject DemoAdmin::adminMenu(qint64 branchId)
{
    const Branch &menu = branch(branchId);
    QJsonArray categories;
    // The category is a copy, so the resolved groups and the numbers go into the reply and not
    // into the stored menu.
    for (QJsonObject category : menu.categories) {
        // An item's groups as the back office has them now, as the register sells them.
        QJsonArray items;
        for (const QJsonValue &value : category.value("items").toArray()) {
            QJsonObject item = value.toObject();
            if (item.contains("modifiers") || item.contains("modifier_ids"))
                item.insert("modifiers", groupsOf(item, menu));
            items.append(item);
        }
        category.insert("items", items);
        categories.append(numberedCategory(category, "items"));
    }
    categories = numbered(categories);
    QJsonArray modifiers;
    for (const QJsonObject &group : menu.modifiers)
        modifiers.append(group);
    return QJsonObject{{"categories", categories}, {"modifiers", modifiers}};
}

// Turns the group ids of an item into the groups as the branch has them now, in the item's order.
// An id without a group in the branch adds nothing, which is how a deleted group disappears from
// the items that still name it.
QJsonArray DemoAdmin::groupsOf(const QJsonObject &item, const Branch &branch) const
{
    // An item holds its groups by id; the copies it was made with may be out of date.
    QList<qint64> ids;
    // modifier_ids is what the editor writes and wins when it is there, even if it is empty: the
    // item then has no groups. The embedded copies of the sample menu are used for their ids only.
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
    return groups;
}

// Changes a stored item into what a register may sell: current groups, sizes that are on, and a
// schedule worked out for this moment. It works on a copy and leaves the stored item alone.
QJsonObject DemoAdmin::registerItem(QJsonObject item, const Branch &branch) const
{
    item.insert("modifiers", groupsOf(item, branch));
    // The register sells only the sizes that are on; with every size off the item is not sold at all.
    if (item.contains("variants")) {
        QJsonArray onSale;
        for (const QJsonValue &variant : item.value("variants").toArray()) {
            if (variant.toObject().value("is_available").toBool(true))
                onSale.append(variant);
        }
        // An item whose list of sizes was empty from the start is sold by its own price, so only a
        // list that lost its last size switches the item off.
        if (onSale.isEmpty() && !item.value("variants").toArray().isEmpty())
            item.insert("is_available", false);
        item.insert("variants", onSale);
    }
    // The register's schedule is the item's time slots as the editor set them.
    if (item.value("time_slot_ids").isArray()) {
        const QJsonArray slotIds = item.value("time_slot_ids").toArray();
        bool live = false;
        const QDateTime local = localNow(branch);
        for (const QJsonValue &id : slotIds) {
            for (const QJsonObject &slot : branch.timeSlots) {
                // One live slot is enough. Ids of deleted or inactive slots match nothing, so an
                // item whose slots are all gone stays "scheduled" and is not live, unlike an item
                // with an empty list, which is sold at any time.
                if (parseJsonInt(slot.value("id")) == parseJsonInt(id) && slot.value("is_active").toBool(true))
                    live = live || withLive(slot, local).value("is_live").toBool();
            }
        }
        item.insert("schedule", slotIds.isEmpty() ? QJsonObject{{"mode", "always"}, {"is_live_now", true}}
                                                  : QJsonObject{{"mode", "scheduled"}, {"is_live_now", live}});
    }
    return item;
}

// The menu for the registers. Inactive categories are left out before the numbering, so the places
// run from 1 without gaps: if the second of three is off, the others get 1 and 2.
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

// A text that differs whenever the menu count of the branch does: branch 2 after three counted
// writes gives "menu-2-3". A branch without writes reads as 0.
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
    // The 9 is the length of "boundary=". Quotes round the value are taken off, and "--" goes in
    // front because that is how the boundary stands in a multipart body.
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9).replace("\"", "");
    QJsonObject fields;
    QList<QByteArray> parts;
    for (qsizetype at = request.body.indexOf(boundary); at >= 0;) {
        const qsizetype next = request.body.indexOf(boundary, at + boundary.size());
        // A part is what lies between two boundaries. After the last one the rest of the body is
        // taken, which is the closing dashes; it has no name and is passed over below.
        parts.append(request.body.mid(at + boundary.size(), next < 0 ? -1 : next - at - boundary.size()));
        at = next;
    }
    for (const QByteArray &part : std::as_const(parts)) {
        const qsizetype nameAt = part.indexOf("name=\"");
        const qsizetype bodyAt = part.indexOf("\r\n\r\n");
        // File parts are left to uploadedPicture(); reading their bytes as text would spoil them.
        if (nameAt < 0 || bodyAt < 0 || part.contains("filename="))
            continue;
        const QString name = QString::fromUtf8(part.mid(nameAt + 6, part.indexOf('"', nameAt + 6) - nameAt - 6));
        // The four characters skipped are the blank line after the part's head, and the two cut
        // off at the end are the line break that belongs to the next boundary.
        const QString value = QString::fromUtf8(part.mid(bodyAt + 4)).chopped(2);
        const qsizetype bracket = name.indexOf(u'[');
        // "time_slot_ids[0]" with 3 and "time_slot_ids[1]" with 5 become time_slot_ids [3, 5]. The
        // number in the brackets is not read; the values are listed in the order of the parts.
        if (bracket > 0) {
            QJsonArray list = fields.value(name.left(bracket)).toArray();
            list.append(value.toLongLong());
            fields.insert(name.left(bracket), list);
        } else if (name == u"price") {
            fields.insert(name, value.toDouble());
        } else if (name.startsWith(u"is_") || name.startsWith(u"menu_category")) {
            // A form carries text alone, so flags and category ids are converted here; the
            // handlers read them with toBool() and parseJsonInt() as they would from a JSON body.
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
    // With the line break in front of the dashes, the search ends before that break, and it does
    // not become part of the picture.
    const QByteArray boundary = "\r\n--" + type.mid(type.indexOf("boundary=") + 9).replace("\"", "");
    const qsizetype end = request.body.indexOf(boundary, headEnd);
    if (headEnd < 0 || end < 0)
        return std::nullopt;
    const QByteArray bytes = request.body.mid(headEnd + 4, end - headEnd - 4);
    // The first bytes decide the type, not what the form claims: a PNG signature gives image/png,
    // anything else is kept as JPEG.
    const QByteArray kind = bytes.startsWith("\x89PNG") ? QByteArray("image/png") : QByteArray("image/jpeg");
    return std::make_pair(bytes, kind);
}

// Why no menu can mean a price (an option's price ± may be below zero); empty when it can.
QString priceRefusal(const QJsonValue &value, bool signedAdjustment)
{
    // JSON numbers and text such as "12.50" are both accepted. Null, a flag or text that is no
    // number fails and is refused below.
    bool ok = value.isDouble();
    const double price = ok ? value.toDouble() : value.toString().toDouble(&ok);
    if (!ok || !std::isfinite(price))
        return QStringLiteral("The price must be a number.");
    if (!signedAdjustment && price < 0)
        return QStringLiteral("The price must be at least 0.");
    // Decimal prices are rarely exact in binary, so a tiny difference from whole cents is let
    // through. 12.50 gives 1250 and passes; 12.345 gives about 1234.5, half a cent away from a
    // whole number, and is refused.
    if (std::abs(price * 100 - std::round(price * 100)) > 1e-6)
        return QStringLiteral("The price must have at most two decimals.");
    return QString();
}

// Writes the sent fields over an entry and leaves the fields that were not sent as they are.
// menuWrite() uses it for new and for existing entries.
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

// The ids of a JSON list in their given order, for the reorder requests.
QList<qint64> idList(const QJsonValue &value)
{
    QList<qint64> ids;
    for (const QJsonValue &id : value.toArray())
        ids.append(parseJsonInt(id));
    return ids;
}

// Builds the new list from the order alone: entries 5, 6 and 7 with the order 7, 5, 6 come out as
// 7, 5, 6. The order therefore has to name each entry that is to stay in the list. An id that
// matches nothing adds nothing.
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

// One handler for items and categories; the path says which. The steps are ordered: store a
// picture, then handle a reorder, then check the price, then create, and last find the entry by id
// to change, switch or delete it.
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
        // The address begins with the prefix that merge() insists on, so an uploaded picture
        // reaches the entry while other addresses do not.
        fields.insert("image_url", QStringLiteral("/media/demo-uploads/") + name);
    }
    const auto idOf = [](const QJsonObject &o) { return parseJsonInt(o.value("id")); };
    // Has to come before the id is read, as "reorder" stands where an id would be.
    if (request.path == base + "/reorder") {
        const QList<qint64> order = idList(fields.value("order"));
        if (!items) {
            // The categories are copied to a JSON array because ordered() works on those, and then
            // the branch's list is filled anew.
            QJsonArray all;
            for (const QJsonObject &c : std::as_const(branch.categories))
                all.append(c);
            branch.categories.clear();
            for (const QJsonValue &c : ordered(all, order, idOf))
                branch.categories.append(c.toObject());
        } else {
            for (QJsonObject &c : branch.categories) {
                // An item order concerns one category, named by menu_category_id; the other
                // categories keep theirs.
                if (idOf(c) == parseJsonInt(fields.value("menu_category_id")))
                    c.insert("items", ordered(c.value("items").toArray(), order, idOf));
            }
        }
        return data(QJsonObject());
    }
    // Checked before creating and changing alike, so a refused price leaves the menu as it was.
    if (items && fields.contains("price")) {
        if (const QString refusal = priceRefusal(fields.value("price"), false); !refusal.isEmpty())
            return invalid("price", refusal);
    }
    // A POST to a longer address is not a creation: it goes on to the search by id below and
    // changes that entry.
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
        // A new item goes to the end of its category. If the loop ends without finding the
        // category, the item is stored nowhere and the caller is asked to choose one.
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
    // The address of an item does not name its category, so the categories are searched one after
    // the other. For category requests the inner loop over items does not run.
    for (qsizetype ci = 0; ci < branch.categories.size(); ++ci) {
        QJsonObject &category = branch.categories[ci];
        if (!items && idOf(category) == id) {
            // The reference to the category is no longer valid after removeAt(), so this branch
            // returns at once.
            if (request.method == "DELETE") {
                branch.categories.removeAt(ci);
                return data(QJsonObject());
            }
            // A toggle turns the current value round and ignores the body; a missing flag counts
            // as on, so the first toggle switches off.
            if (toggle)
                category.insert("is_active", !category.value("is_active").toBool(true));
            else
                merge(category, fields);
            return data(QJsonObject{{"id", id}, {"is_active", category.value("is_active").toBool(true)}});
        }
        // This list and the item taken from it are copies, so a change has to be put back into the
        // list and the list back into the category.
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
            // After a delete the item is gone from the list, but the copy still serves the reply.
            return data(QJsonObject{{"id", id}, {"is_available", item.value("is_available").toBool(true)}});
        }
    }
    return message(404, items ? QStringLiteral("Menu item not found.") : QStringLiteral("Category not found."));
}

namespace {

// A cell of an import row: text as written, numbers as their shortest text.
QString cell(const QJsonObject &row, const char *key)
{
    // A missing cell, null or a flag gives empty text. That is why flagCell() looks for a real
    // flag before it comes here.
    const QJsonValue value = row.value(QLatin1String(key));
    return (value.isDouble() ? QString::number(value.toDouble()) : value.toString()).trimmed();
}

// Names are compared without spaces at the ends and without regard to case, so "Cola " in a sheet
// finds "cola" on the menu.
bool sameName(const QJsonValue &entry, const QString &name)
{
    return entry.toObject().value("name").toString().trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

// An on/off cell: off for 0, false, no and off; nothing when the sheet leaves it empty.
std::optional<bool> flagCell(const QJsonObject &row, const char *key)
{
    const QJsonValue value = row.value(QLatin1String(key));
    if (value.isBool())
        return value.toBool();
    const QString text = cell(row, key).toLower();
    if (text.isEmpty())
        return std::nullopt;
    // Any other text means on, so "1", "yes" and "x" switch on alike. A numeric 0 arrives here as
    // "0" and switches off.
    return text != u"0" && text != u"false" && text != u"no" && text != u"off";
}

// A price cell: a number of whole cents, not below zero unless it adjusts a price; or nothing.
std::optional<double> priceCell(const QJsonObject &row, const char *key, bool signedAdjustment = false)
{
    bool ok = false;
    const double price = cell(row, key).toDouble(&ok);
    // An empty cell is no number and gives nothing. The limits are those of priceRefusal(), so an
    // import and the editor accept the same prices.
    return ok && priceRefusal(price, signedAdjustment).isEmpty() ? std::optional(price) : std::nullopt;
}

} // namespace

namespace {

// Entries with a sort order from the sheet go to that place; the others keep
// theirs among them.
// Categories are found by name, items by id (two items may share a name).
template <typename Entries>
void sortBy(Entries &entries, const QHash<QString, double> &wanted, bool byId = false)
{
    // Each entry gets a key: its wanted place, or its present place counted from 1. With A, B and
    // C wanted at 3, 1 and 2 the order becomes B, C, A. The sort is stable, so entries with equal
    // keys keep their order.
    QList<std::pair<double, qsizetype>> keys;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The detour over QJsonValue lets the same code read a QJsonArray of items and a QList of
        // categories.
        const QJsonObject entry = QJsonValue(entries.at(i)).toObject();
        const QString key = byId ? QString::number(parseJsonInt(entry.value("id")))
                                 : entry.value("name").toString().trimmed().toLower();
        keys.append({wanted.value(key, double(i + 1)), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    Entries sorted;
    for (const auto &key : std::as_const(keys))
        sorted.append(entries.at(key.second));
    entries = sorted;
}

} // namespace

// Applies the rows of an imported sheet to the branch's menu and reports what became of them. A
// row with a modifier name writes a group and its option; other rows write an item or one of its
// variants. Rows are worked through in order, as variant and modifier rows lean on the item row
// before them. Wanted places are collected on the way and applied at the end. Nothing is removed
// from the menu.
QJsonObject DemoAdmin::publishRows(qint64 branchId, const QJsonArray &rows)
{
    Branch &menu = branch(branchId);
    QHash<QString, double> categoryOrder;
    QHash<QString, QHash<QString, double>> itemOrder; // by category
    int created = 0;
    int updated = 0;
    int skipped = 0;
    int failed = 0;
    QStringList createdNames;
    QStringList updatedNames;
    // Every row that changes nothing or cannot be applied says why.
    QJsonArray skippedRows;
    QJsonArray failedRows;
    int rowNumber = 0;
    const QString unchanged = QStringLiteral("already on the menu as in the file");
    // Books a row as created, updated or skipped, in that order of precedence, so an applied row
    // counts once. Rows that fail are booked where they are refused.
    const auto count = [&](bool isNew, bool changed, const QString &name) {
        if (isNew) {
            ++created;
            createdNames << name;
        } else if (changed) {
            ++updated;
            updatedNames << name;
        } else {
            ++skipped;
            skippedRows.append(QJsonObject{{"row", rowNumber}, {"name", name}, {"reason", unchanged}});
        }
    };
    // The n-th row of an item's name in a category is the n-th item of that name
    // there: two items of one name stay two, and a new one of a known name is added.
    QHash<QString, int> itemRowsSeen;
    QHash<QString, qint64> itemOfKey; // "category|name|n" -> the item's id
    QHash<QString, int> lastOccurrence; // "category|name" -> n of its latest item row
    // The pointer leads into menu.categories, so changes through it are stored. Appending to that
    // list may move its entries, so a pointer must not be kept across an append.
    const auto findCategory = [&menu](const QString &name) -> QJsonObject * {
        for (QJsonObject &c : menu.categories) {
            if (sameName(c, name))
                return &c;
        }
        return nullptr;
    };
    // The n-th item of a name in a category (from 1), by its position.
    const auto nthItem = [](const QJsonArray &items, const QString &name, int n) -> qsizetype {
        for (qsizetype i = 0; i < items.size(); ++i) {
            // n goes down only when the name matches, because the second half of the condition is
            // not reached otherwise: for n = 2 the first match leaves 1 and the second returns its
            // place.
            if (sameName(items[i], name) && --n == 0)
                return i;
        }
        return -1;
    };
    // Finds an item by id, which stays right when several items share a name.
    const auto positionOf = [](const QJsonArray &items, qint64 id) -> qsizetype {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (parseJsonInt(items[i].toObject().value("id")) == id)
                return i;
        }
        return -1;
    };
    for (const QJsonValue &value : rows) {
        // Counted before any row is passed over, so the numbers in the report are the places in
        // the input, from 1. Rows marked as deleted take a number but appear in no count.
        ++rowNumber;
        const QJsonObject row = value.toObject();
        if (row.value("_delete").toBool() || row.value("deleted").toBool())
            continue;
        const QString categoryName = cell(row, "category_name");
        const QString itemName = cell(row, "item_name");
        const QString variantName = cell(row, "variant_name");
        const QString modifierName = cell(row, "modifier_name");
        const QString optionName = cell(row, "option_name");
        if (!modifierName.isEmpty()) {
            // A modifier or option row: it writes the modifier group, never the item it repeats.
            // Groups of one name are told apart by the item that carries them.
            QSet<qint64> carried;
            const QString itemKey = categoryName.toLower() + u'|' + itemName.toLower();
            // The item this row belongs to is the latest one of that name seen in this import.
            // After a second "Pizza|Margherita" row, the key looked up is "pizza|margherita|2". If
            // no item row came before, nothing is found, and the row writes the group without
            // linking it.
            if (const auto known = itemOfKey.find(itemKey + u'|' + QString::number(lastOccurrence.value(itemKey, 1)));
                known != itemOfKey.end()) {
                if (const QJsonObject *category = findCategory(categoryName)) {
                    const QJsonArray items = category->value("items").toArray();
                    if (const qsizetype at = positionOf(items, *known); at >= 0) {
                        const QJsonObject item = items[at].toObject();
                        // An item may hold its groups as ids or as embedded copies, so both are
                        // gathered.
                        for (const QJsonValue &id : item.value("modifier_ids").toArray())
                            carried.insert(parseJsonInt(id));
                        for (const QJsonValue &embedded : item.value("modifiers").toArray())
                            carried.insert(parseJsonInt(embedded.toObject().value("id")));
                    }
                }
            }
            // Three passes from the surest sign to the weakest: a group of that name the item
            // already carries, then one that has the option, then any of that name. The test for
            // an empty pointer makes the first match stand.
            QJsonObject *group = nullptr;
            for (QJsonObject &g : menu.modifiers) {
                if (!group && sameName(g, modifierName) && carried.contains(parseJsonInt(g.value("id"))))
                    group = &g;
            }
            for (QJsonObject &g : menu.modifiers) {
                if (!group && sameName(g, modifierName) && !optionName.isEmpty()
                    && nthItem(g.value("options").toArray(), optionName, 1) >= 0)
                    group = &g;
            }
            for (QJsonObject &g : menu.modifiers) {
                if (!group && sameName(g, modifierName))
                    group = &g;
            }
            const bool newGroup = group == nullptr;
            if (newGroup) {
                // The pointer is taken after the append, from the list itself, so that what
                // follows changes the stored group and not a temporary.
                menu.modifiers.append(QJsonObject{{"id", ++m_nextId}, {"name", modifierName}, {"options", QJsonArray()}});
                group = &menu.modifiers.last();
            }
            // Kept to compare with at the end: a row that leaves the group equal to this copy is
            // reported as skipped.
            const QJsonObject groupBefore = *group;
            // Type, required flag and selection limits are taken from the sheet for a new group
            // only; a group already on the menu keeps its own.
            if (newGroup) {
                const QString type = cell(row, "modifier_type");
                group->insert("type", type.isEmpty() ? QStringLiteral("single") : type);
                const QString required = cell(row, "modifier_is_required");
                group->insert("is_required", required == u"1" || required.compare(u"true", Qt::CaseInsensitive) == 0);
                bool ok = false;
                // An empty or unreadable cell does not convert, and then the limit is left out
                // rather than written as 0.
                if (const int min = cell(row, "modifier_min_selections").toInt(&ok); ok)
                    group->insert("min_selections", min);
                if (const int max = cell(row, "modifier_max_selections").toInt(&ok); ok)
                    group->insert("max_selections", max);
            }
            QString label = modifierName;
            if (!optionName.isEmpty()) {
                label += QStringLiteral(": ") + optionName;
                QJsonArray options = group->value("options").toArray();
                const qsizetype o = nthItem(options, optionName, 1);
                QJsonObject option = o < 0 ? QJsonObject{{"id", ++m_nextId}, {"name", optionName}, {"is_available", true}}
                                           : options[o].toObject();
                // Written only for a new option or a different amount. An option without the field
                // reads as 0, so a sheet that says 0 leaves it as it is and the row counts as
                // unchanged.
                if (const std::optional<double> adjustment = priceCell(row, "option_price_adjustment", true);
                    adjustment && (o < 0 || option.value("price_adjustment").toDouble() != *adjustment))
                    option.insert("price_adjustment", *adjustment);
                else if (o < 0)
                    option.insert("price_adjustment", 0);
                if (o < 0)
                    options.append(option);
                else
                    options[o] = option;
                // The options were read as a copy, so they have to be put back for the change to
                // last.
                group->insert("options", options);
            }
            // The item the row names carries the group.
            const QString key = categoryName.toLower() + u'|' + itemName.toLower();
            if (const auto known = itemOfKey.find(key + u'|' + QString::number(lastOccurrence.value(key, 1)));
                known != itemOfKey.end()) {
                if (QJsonObject *category = findCategory(categoryName)) {
                    QJsonArray items = category->value("items").toArray();
                    if (const qsizetype at = positionOf(items, *known); at >= 0) {
                        QJsonObject item = items[at].toObject();
                        QJsonArray ids = item.value("modifier_ids").toArray();
                        const QJsonValue groupId = group->value("id");
                        // Repeating the modifier for each of its options must not link the group
                        // more than once.
                        if (!carried.contains(parseJsonInt(groupId))) {
                            ids.append(groupId);
                            item.insert("modifier_ids", ids);
                            items[at] = item;
                            category->insert("items", items);
                            // A link changes what the registers sell, yet the report below speaks
                            // of the group alone and may book the row as skipped, so the revision
                            // is raised here.
                            ++m_menuWrites[branchId];
                        }
                    }
                }
            }
            count(newGroup, *group != groupBefore, label);
            continue;
        }
        const std::optional<double> price = priceCell(row, "price");
        // Without a variant the item's price stands in, so the check below can ask for both in
        // either case. A variant row needs a readable item price as well as its own.
        const std::optional<double> variantPrice = variantName.isEmpty() ? price : priceCell(row, "variant_price");
        if (categoryName.isEmpty() || itemName.isEmpty() || !price || !variantPrice) {
            // The row is refused before anything is created, so a failed row leaves no empty
            // category behind.
            ++failed;
            const QString label = variantName.isEmpty() ? itemName : itemName + QStringLiteral(" (") + variantName + u')';
            failedRows.append(QJsonObject{
                {"row", rowNumber},
                {"name", label},
                {"reason", categoryName.isEmpty() || itemName.isEmpty()
                               ? QStringLiteral("a row needs a category and an item name")
                               : QStringLiteral("the price is not an amount of 0 or more in whole cents")}});
            continue;
        }
        bool ok = false;
        // Places count from 1, so 0, negative numbers and empty cells are ignored. If several rows
        // name a place for a category, the last one holds.
        if (const double place = cell(row, "category_sort_order").toDouble(&ok); ok && place > 0)
            categoryOrder.insert(categoryName.toLower(), place);
        QJsonObject *category = findCategory(categoryName);
        // Taken from the list after the append, for the same reason as with a new group: the
        // pointer has to lead to the stored category.
        if (!category) {
            menu.categories.append(QJsonObject{{"id", ++m_nextId}, {"name", categoryName}, {"is_active", true},
                                               {"items", QJsonArray()}});
            category = &menu.categories.last();
        }
        const QString key = categoryName.toLower() + u'|' + itemName.toLower();
        // A variant row belongs to the item row before it; alone, to the first of its name.
        const int occurrence = variantName.isEmpty() ? ++itemRowsSeen[key] : std::max(1, lastOccurrence.value(key, 1));
        lastOccurrence.insert(key, occurrence);
        const QString occurrenceKey = key + u'|' + QString::number(occurrence);
        QJsonArray items = category->value("items").toArray();
        qsizetype at = -1;
        // An item met before in this import is found by its id. Otherwise the n-th item of the
        // name is taken, and if the category has fewer, a new one is made below.
        if (const auto known = itemOfKey.find(occurrenceKey); known != itemOfKey.end())
            at = positionOf(items, *known);
        else
            at = nthItem(items, itemName, occurrence);
        QJsonObject item = at < 0 ? QJsonObject{{"id", ++m_nextId}, {"name", itemName}, {"is_available", true}}
                                  : items[at].toObject();
        // Remembered for new items too, so the variant and modifier rows that follow find the item
        // just made.
        itemOfKey.insert(occurrenceKey, parseJsonInt(item.value("id")));
        // Kept by id and not by name, because two items of the category may share a name; sortBy()
        // is called with ids to match.
        if (const double place = cell(row, "item_sort_order").toDouble(&ok); ok && place > 0)
            itemOrder[categoryName.toLower()].insert(QString::number(parseJsonInt(item.value("id"))), place);
        // The copy for deciding whether an item row changed anything. For that to work, the lines
        // below must not write a value that equals the present one.
        const QJsonObject before = item;
        // A variant row repeats its item's columns, so it leaves an existing item's own fields
        // alone; it fills them only when it has to create the item.
        if (at < 0 || variantName.isEmpty()) {
            if (at < 0 || item.value("price").toDouble() != *price)
                item.insert("price", *price);
            // Only what the sheet says otherwise is written: an absent flag already reads as on.
            if (const QString type = cell(row, "item_type"); !type.isEmpty() && item.value("item_type").toString() != type)
                item.insert("item_type", type);
            if (const QString description = cell(row, "item_description");
                !description.isEmpty() && item.value("description").toString() != description)
                item.insert("description", description);
            if (const std::optional<bool> on = flagCell(row, "is_available");
                on && item.value("is_available").toBool(true) != *on)
                item.insert("is_available", *on);
        }
        bool newVariant = false;
        bool variantChanged = false;
        if (!variantName.isEmpty()) {
            QJsonArray variants = item.value("variants").toArray();
            const qsizetype v = nthItem(variants, variantName, 1);
            newVariant = v < 0;
            QJsonObject variant = newVariant ? QJsonObject{{"id", ++m_nextId}, {"name", variantName}} : variants[v].toObject();
            variantChanged = newVariant || variant.value("price").toDouble() != *variantPrice;
            if (variantChanged)
                variant.insert("price", *variantPrice);
            // A size switched off is no longer sold; on again, it is.
            if (const std::optional<bool> on = flagCell(row, "variant_is_available");
                on && variant.value("is_available").toBool(true) != *on) {
                variant.insert("is_available", *on);
                variantChanged = true;
            }
            if (newVariant)
                variants.append(variant);
            else
                variants[v] = variant;
            // The item holds its sizes as a list inside it, so the changed copy goes back into the
            // item, the item into the list and the list into the category.
            item.insert("variants", variants);
        }
        if (at < 0)
            items.append(item);
        else
            items[at] = item;
        const QString label = variantName.isEmpty() ? itemName : itemName + QStringLiteral(" (") + variantName + u')';
        // An item row is judged by the whole item, a variant row by its variant, so adding a size
        // to a known item counts as created under the name "Item (Size)".
        if (variantName.isEmpty())
            count(at < 0, item != before, label);
        else
            count(at < 0 || newVariant, variantChanged, label);
        category->insert("items", items);
    }
    // Done after the last row, when the items from the sheet are all in place; sorting in between
    // would number the remaining rows against a half-filled list. The key is the trimmed
    // lower-case name, as in the rows.
    for (QJsonObject &category : menu.categories) {
        const QString name = category.value("name").toString().trimmed().toLower();
        if (itemOrder.contains(name)) {
            QJsonArray items = category.value("items").toArray();
            sortBy(items, itemOrder.value(name), true);
            category.insert("items", items);
        }
    }
    if (!categoryOrder.isEmpty())
        sortBy(menu.categories, categoryOrder);
    // This method is called directly and not through route(), so it has to raise the menu count
    // itself. One step is enough for any number of rows.
    if (created + updated > 0)
        ++m_menuWrites[branchId];
    return QJsonObject{{"created", created},
                       {"updated", updated},
                       {"skipped", skipped},
                       {"failed", failed},
                       {"created_names", QJsonArray::fromStringList(createdNames)},
                       {"updated_names", QJsonArray::fromStringList(updatedNames)},
                       {"skipped_rows", skippedRows},
                       {"failed_rows", failedRows}};
}

// Creates, replaces or deletes a modifier group. The body is checked and its options completed
// before the group is looked up, so an option with a bad price changes nothing.
FakeReply DemoAdmin::modifierWrite(const RecordedRequest &request, const Caller &, Branch &branch)
{
    QJsonObject body = request.jsonBody();
    if (request.method != "DELETE" && body.value("name").toString().trimmed().isEmpty())
        return invalid("name", QStringLiteral("The name field is required."));
    // New options get ids of their own.
    QJsonArray options = body.value("options").toArray();
    // The reference type writes through to the array, so assigning to it below changes the list
    // itself. Options that came with an id keep it, which lets an edited option stay the same
    // option.
    for (QJsonValueRef option : options) {
        QJsonObject o = option.toObject();
        if (o.contains("price_adjustment")) {
            if (const QString refusal = priceRefusal(o.value("price_adjustment"), true); !refusal.isEmpty())
                return invalid("options", refusal);
        }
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
            // Items keep the id of the deleted group; groupsOf() finds no group for it and leaves
            // it out.
            branch.modifiers.removeAt(i);
            return data(QJsonObject());
        }
        // A change replaces the whole group by the body, so fields that were not sent are gone.
        // The id is taken from the path and written last, so the body cannot change it.
        body.insert("id", id);
        branch.modifiers[i] = body;
        return data(body);
    }
    return message(404, QStringLiteral("Modifier not found."));
}

// Creates, changes or deletes a time slot. A change writes only the fields that were sent, unlike
// modifierWrite(). The replies add is_live for this moment, so the editor shows the effect at
// once.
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
            // Items that name the slot keep its id; registerItem() then finds no slot for it, and
            // it no longer makes the item live.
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

// Sorts the tables into three lists: by area, without an area, and all together. A table is
// therefore listed twice, once in the full list and once by its place.
QJsonObject DemoAdmin::tablesJson(qint64 branchId)
{
    const Branch &branch = this->branch(branchId);
    QJsonArray all;
    QJsonArray loose;
    for (const QJsonObject &stored : std::as_const(branch.tables)) {
        const QJsonObject table = withStatus(stored, branchId);
        all.append(table);
        const QJsonValue area = table.value("table_area_id");
        // A table counts as placed only if its area exists in the branch, so one that names an
        // unknown area appears among the loose tables instead of vanishing from the floor plan.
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

// Creates, changes or deletes a table, or sets its status when the path ends in "/status". A
// status sent that way must be one of the four listed.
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
            // The reference named table is not valid after this, so nothing may use it before the
            // return.
            branch.tables.removeAt(i);
            return data(QJsonObject());
        }
        if (request.path.endsWith("/status")) {
            const QString status = body.value("status").toString();
            if (!statuses.contains(status))
                return invalid("status", QStringLiteral("The selected status is invalid."));
            table.insert("status", status);
            // The status goes to the callback before the reply is built, because withStatus() asks
            // the other callback for it.
            if (m_tableStatuses.setStatus)
                m_tableStatuses.setStatus(caller.branchId, id, status);
            return data(withStatus(table, caller.branchId));
        }
        for (auto it = body.begin(); it != body.end(); ++it) {
            // Null clears a field: with table_area_id null the table loses its area and
            // tablesJson() lists it as loose.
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
                // Done before the area goes, so no table is left pointing to an area that does not
                // exist.
                if (parseJsonInt(table.value("table_area_id")) == id)
                    table.remove("table_area_id");
            }
            branch.areas.removeAt(i);
            return data(QJsonObject());
        }
        // Asked for after the area was found, so an unknown id answers 404 whatever the name, and
        // a delete needs no name.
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
    // With the hours switched off the schedule is not looked at, and the restaurant counts as open
    // at any time.
    const bool inside = !hours.hoursEnabled || withinHours(hours.schedule, local);
    QJsonObject json{{"open", accepting && inside},
                     {"restaurant_open", inside},
                     {"accept_online_orders", accepting},
                     {"closed_message", accepting && inside ? QString() : hours.closedMessage}};
    // The pause is named first, so a paused branch outside its hours reads "paused" and gives no
    // next opening, as a reopening by the clock would not end the pause.
    if (!accepting) {
        json.insert("offline_reason", "paused");
    } else if (!inside) {
        json.insert("offline_reason", "outside_hours");
        if (const std::optional<QDateTime> next = nextOpening(hours.schedule, local)) {
            // Whole calendar days on the branch's clock, not spans of 24 hours. With the sample
            // schedule, Sunday at 12:00 finds Monday 11:00, one day ahead, and the label reads
            // "tomorrow at 11:00". From two days on the weekday's name is used, also for the same
            // weekday a week later.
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

// The settings beside their effect: guest_ordering is worked out from the stored hours, so the
// reply to a save already shows whether the branch is open under the new ones.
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

// Saves the opening hours in one go. Schedule and timezone are checked before the first field is
// written, so a refused request leaves the old hours whole. Ranges inside the schedule are not
// checked here; shiftsOn() passes over the ones it cannot read.
FakeReply DemoAdmin::saveHours(const RecordedRequest &request, const Caller &caller, Branch &branch)
{
    const QJsonObject body = request.jsonBody();
    const QJsonValue schedule = body.value("opening_hours_schedule");
    if (!schedule.isObject())
        return invalid("opening_hours_schedule", QStringLiteral("The schedule must list the days."));
    // A request without a timezone keeps the branch's present one. The check uses the same
    // QTimeZone lookup as localNow(), so a zone saved here is one the clock can use.
    const QString timezone = body.value("opening_hours_timezone").toString(branch.timezone).trimmed();
    if (!QTimeZone(timezone.toUtf8()).isValid())
        return invalid("opening_hours_timezone", QStringLiteral("The timezone is invalid."));
    branch.hoursEnabled = body.value("opening_hours_enabled").toBool();
    branch.timezone = timezone;
    branch.schedule = schedule.toObject();
    branch.closedMessage = body.value("opening_hours_closed_message").toString();
    // The switch for online orders belongs to the callback and not to the branch. It is touched
    // only when the request carries a real flag, so saving the hours alone does not end a pause.
    if (m_guest.setAcceptOnlineOrders && body.value("accept_online_orders").isBool())
        m_guest.setAcceptOnlineOrders(body.value("accept_online_orders").toBool());
    return data(hoursJson(caller.branchId));
}
