/*
 * Helps staff list, search, edit and delete menu time slots, and turns times of day into labels
 * and bar positions. The admin_time functions are stateless and share one parser, so the cards,
 * the editor defaults and the overnight test agree on what a time text means. AdminTimeSlotsState
 * reads the slots from PosAdminController and derives its cards and summary from them on each
 * call, keeping just the query and two flags. Editing and removing are coroutines that copy the
 * slot, await a dialog, check that both objects still exist and then call the controller.
 */
#include "screens/admin/admin_time_slots_state.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include "l10n/pos_translation_store.h"
#include "providers/pos_admin_controller.h"
#include "screens/admin/admin_kit.h"
#include "screens/payment/sheet_await.h"
#include "screens/register/catalog/outside_schedule.h"
#include "widgets/pos_toast_host.h"

namespace {

QString t(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

// Shows the editor panel and converts its answer to a SlotEdit; closing without a map result gives
// nullopt, which editAsync treats as a cancel.
QCoro::Task<std::optional<AdminTimeSlotsState::SlotEdit>> standardEditor(QVariantMap initial)
{
    std::function<void(std::function<void(std::optional<QVariantMap>)>)> start =
        [initial](std::function<void(std::optional<QVariantMap>)> deliver) {
            showAdminPanel(QUrl(QStringLiteral("qrc:/screens/admin/AdminTimeSlotEditor.qml")), initial, 460,
                           [deliver](const std::optional<QVariant> &result) {
                               if (result && result->canConvert<QVariantMap>())
                                   deliver(result->toMap());
                               else
                                   deliver(std::nullopt);
                           });
        };
    const std::optional<QVariantMap> result =
        co_await awaitSheetAnswer<std::optional<QVariantMap>>(std::move(start));
    if (!result)
        co_return std::nullopt;
    AdminTimeSlotsState::SlotEdit edit;
    edit.name = result->value(QStringLiteral("name")).toString();
    // An unreadable time falls back to 09:00 or 17:00, the same defaults editAsync uses to fill
    // the editor for a new slot, so keep the two places in step.
    edit.start = admin_time::parseTimeOfDay(result->value(QStringLiteral("start")).toString()).value_or(QTime(9, 0));
    edit.end = admin_time::parseTimeOfDay(result->value(QStringLiteral("end")).toString()).value_or(QTime(17, 0));
    for (const QVariant &day : result->value(QStringLiteral("days")).toList())
        edit.days.append(day.toInt());
    edit.active = result->value(QStringLiteral("active"), true).toBool();
    co_return edit;
}

} // namespace

std::optional<QTime> admin_time::parseTimeOfDay(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The pattern is not tied to the ends of the text, so seconds are ignored: "09:30:00" gives
    // 09:30. It is static so that it is compiled once.
    static const QRegularExpression pattern(QStringLiteral("(\\d{1,2}):(\\d{2})"));
    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    // The captures hold one or two digits, so toInt cannot fail. The range check is still needed,
    // because "24:00" and "12:75" fit the pattern; both give none.
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return QTime(hour, minute);
}

// Hours and minutes are padded to two digits, so 7:05 becomes "07:05". The editor and the request
// body both use this form.
QString admin_time::formatHi(const QTime &time)
{
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString admin_time::formatDisplayTime(const QString &text)
{
    const std::optional<QTime> time = parseTimeOfDay(text);
    // Text that cannot be read as a time is returned unchanged, so the card shows what is stored
    // rather than a blank.
    if (!time)
        return text;
    // Hours 0 and 12 both leave remainder 0 and must read as 12: 00:15 gives "12:15 AM", 12:00
    // gives "12:00 PM" and 13:05 gives "1:05 PM".
    const int hour12 = time->hour() % 12 == 0 ? 12 : time->hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour12)
        .arg(time->minute(), 2, 10, QLatin1Char('0'))
        .arg(time->hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// Minutes since midnight, from 0 to 1439. Unreadable text counts as 0, the same as midnight, so
// callers cannot tell the two apart.
int admin_time::parseMinutes(const QString &text)
{
    const std::optional<QTime> time = parseTimeOfDay(text);
    return time ? time->hour() * 60 + time->minute() : 0;
}

bool admin_time::isOvernight(const QString &start, const QString &end)
{
    // An end at or before the start belongs to the next day: 22:00 to 02:00 compares 120 with 1320
    // and is overnight. Equal times count too, and cards() reports that case separately as allDay.
    return parseMinutes(end) <= parseMinutes(start);
}

// Gives pairs of left edge and width, in percent of a 24-hour bar. A window within one day needs
// one pair: 09:00 to 17:00 gives 37.5 and about 33.3.
QList<std::pair<double, double>> admin_time::scheduleBarSegments(const QString &start, const QString &end)
{
    const double a = parseMinutes(start);
    const double b = parseMinutes(end);
    constexpr double day = 1440.0;
    if (a < b)
        return {{a / day * 100.0, (b - a) / day * 100.0}};
    // A window past midnight is split into a part up to the end of the day and a part from its
    // start. 18:00 to 06:00 gives 75 with width 25, then 0 with width 25. Equal times fill the
    // whole bar, and an end at 00:00 leaves the second part with width 0.
    return {{a / day * 100.0, (day - a) / day * 100.0}, {0.0, b / day * 100.0}};
}

// ---------------------------------------------------------------- state

AdminTimeSlotsState::Neighbours AdminTimeSlotsState::Neighbours::standard()
{
    Neighbours n;
    n.edit = standardEditor;
    n.confirm = posConfirmWithDialog;
    return n;
}

PosJsonBody AdminTimeSlotsState::slotBody(const SlotEdit &edit)
{
    QList<int> days = edit.days;
    // Sorting has to come first, since std::unique removes only neighbouring duplicates. The days
    // 5, 1, 5 become 1, 5, 5 and then 1, 5. An empty list is sent as an empty array.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    QJsonArray dayList;
    for (const int day : days)
        dayList.append(day);
    return PosJsonBody()
        .add(QStringLiteral("name"), edit.name.trimmed())
        .add(QStringLiteral("start_time"), admin_time::formatHi(edit.start))
        .add(QStringLiteral("end_time"), admin_time::formatHi(edit.end))
        .add(QStringLiteral("days_of_week"), dayList)
        .add(QStringLiteral("is_active"), edit.active);
}

// Starts at Sunday and has seven entries, the same length as the days flags in cards(), which are
// filled by day number from 0 to 6.
QStringList AdminTimeSlotsState::dayLabels()
{
    return {QStringLiteral("Su"), QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"),
            QStringLiteral("Th"), QStringLiteral("Fr"), QStringLiteral("Sa")};
}

AdminTimeSlotsState::AdminTimeSlotsState(PosAdminController *controller, QObject *parent)
    : AdminTimeSlotsState(controller, Neighbours::standard(), parent)
{
}

AdminTimeSlotsState::AdminTimeSlotsState(PosAdminController *controller, Neighbours neighbours, QObject *parent)
    : QObject(parent), m_controller(controller), m_neighbours(std::move(neighbours))
{
    // Controller changes are passed on until dispose() or the destructor sets the flag. There is
    // no row model to refresh here, so views read cards() again.
    if (controller)
        connect(controller, &PosAdminController::changed, this, [this] {
            if (!m_disposed)
                emit changed();
        });
}

AdminTimeSlotsState::~AdminTimeSlotsState()
{
    m_disposed = true;
}

void AdminTimeSlotsState::dispose()
{
    m_disposed = true;
}

QObject *AdminTimeSlotsState::controllerObject() const
{
    return m_controller.data();
}

void AdminTimeSlotsState::setQuery(const QString &query)
{
    // Setting the same text again emits nothing, which avoids rebuilding the cards and stops a
    // two-way binding from going round in circles.
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
}

QList<AdminMenuTimeSlot> AdminTimeSlotsState::filtered() const
{
    if (!m_controller)
        return {};
    // Trimming makes a query of spaces count as none, so the full list is returned. Otherwise a
    // slot matches when its name or its window label contains the text, ignoring case.
    const QString q = m_query.trimmed().toLower();
    if (q.isEmpty())
        return m_controller->timeSlots();
    QList<AdminMenuTimeSlot> out;
    for (const AdminMenuTimeSlot &slot : m_controller->timeSlots()) {
        if (slot.name.toLower().contains(q) || slot.windowLabel().toLower().contains(q))
            out.append(slot);
    }
    return out;
}

bool AdminTimeSlotsState::showSpinner() const
{
    // An empty slot list stands for nothing loaded yet, so a reload with slots on screen does not
    // replace them with a spinner.
    return m_controller && m_controller->loadingMenu() && m_controller->timeSlots().isEmpty();
}

bool AdminTimeSlotsState::showErrorPane() const
{
    return m_controller && !showSpinner() && m_controller->hasError() && m_controller->timeSlots().isEmpty();
}

QString AdminTimeSlotsState::emptyKind() const
{
    // Tells a list with no slots from a search that matched none; an empty string means there are
    // cards to show. During the first load this is "none" too, so showSpinner should be looked at
    // first.
    if (!m_controller || m_controller->timeSlots().isEmpty())
        return QStringLiteral("none");
    return filtered().isEmpty() ? QStringLiteral("nomatch") : QString();
}

QString AdminTimeSlotsState::summary() const
{
    if (!m_controller || m_controller->timeSlots().isEmpty())
        return {};
    const QList<AdminMenuTimeSlot> &all = m_controller->timeSlots();
    // While searching, the line gives matches out of the total, and the active and live counts are
    // left out.
    if (!m_query.trimmed().isEmpty())
        return t("adminTimeSlotsShowing", "Showing {n} of {total}",
                 {{QStringLiteral("n"), QString::number(filtered().size())},
                  {QStringLiteral("total"), QString::number(all.size())}});
    const auto active = std::count_if(all.cbegin(), all.cend(), [](const AdminMenuTimeSlot &s) { return s.isActive; });
    // A slot counts as live only if it is active as well, the same rule as the live flag in
    // cards(), so this number agrees with the cards.
    const auto live =
        std::count_if(all.cbegin(), all.cend(), [](const AdminMenuTimeSlot &s) { return s.isActive && s.isLive; });
    QStringList parts{t("adminTimeSlotsCount", "{n} slots", {{QStringLiteral("n"), QString::number(all.size())}}),
                      t("adminTimeSlotsActiveCount", "{n} active", {{QStringLiteral("n"), QString::number(active)}})};
    // The live part is dropped at zero. In the English texts, five slots with four active and one
    // live read "5 slots  ·  4 active  ·  1 live now".
    if (live > 0)
        parts.append(t("adminTimeSlotsLiveCount", "{n} live now", {{QStringLiteral("n"), QString::number(live)}}));
    return parts.join(QStringLiteral("  ·  "));
}

QVariantList AdminTimeSlotsState::cards() const
{
    QVariantList out;
    for (const AdminMenuTimeSlot &slot : filtered()) {
        QVariantList segments;
        for (const auto &[left, width] : admin_time::scheduleBarSegments(slot.startTime, slot.endTime))
            segments.append(QVariantMap{{QStringLiteral("left"), left}, {QStringLiteral("width"), width}});
        // No days listed means no restriction, so an empty list is treated like all seven and each
        // flag below is set. With days 1 and 3, just those two flags are true.
        const bool everyDay = slot.daysOfWeek.isEmpty() || slot.daysOfWeek.size() == 7;
        QVariantList days;
        for (int i = 0; i < 7; ++i)
            days.append(everyDay || slot.daysOfWeek.contains(i));
        out.append(QVariantMap{
            {QStringLiteral("id"), slot.id},
            {QStringLiteral("name"), slot.name},
            {QStringLiteral("live"), slot.isLive && slot.isActive},
            {QStringLiteral("active"), slot.isActive},
            {QStringLiteral("overnight"), admin_time::isOvernight(slot.startTime, slot.endTime)},
            {QStringLiteral("allDay"), admin_time::parseMinutes(slot.startTime) == admin_time::parseMinutes(slot.endTime)},
            {QStringLiteral("window"), admin_time::formatDisplayTime(slot.startTime) + QStringLiteral(" – ")
                                           + admin_time::formatDisplayTime(slot.endTime)},
            {QStringLiteral("segments"), segments},
            {QStringLiteral("days"), days},
            {QStringLiteral("everyDay"), everyDay},
        });
    }
    return out;
}

bool AdminTimeSlotsState::canManage() const
{
    // Either right is enough: the one for time slots or the wider one for the menu.
    return m_controller && (m_controller->canManageMenuTimeSlots() || m_controller->canManageMenu());
}

bool AdminTimeSlotsState::busy() const
{
    return m_controller && m_controller->mutating();
}

bool AdminTimeSlotsState::loading() const
{
    return m_controller && m_controller->loadingMenu();
}

QString AdminTimeSlotsState::error() const
{
    return m_controller ? m_controller->errorText() : QString();
}

void AdminTimeSlotsState::start()
{
    // Runs once per object, and loads only if the controller has no slots yet, since they may
    // already be there from an earlier menu load. Later reloads go through refresh(), which has no
    // such guard.
    if (m_started || !m_controller)
        return;
    m_started = true;
    if (m_controller->timeSlots().isEmpty())
        refresh();
}

void AdminTimeSlotsState::refresh()
{
    if (m_controller)
        runPosTaskShowingErrors(m_controller->loadMenu());
}

void AdminTimeSlotsState::clearError()
{
    if (m_controller)
        m_controller->clearError();
}

void AdminTimeSlotsState::edit(qint64 slotId)
{
    // A negative id asks for a new slot and becomes an empty optional before it reaches editAsync.
    runPosTaskShowingErrors(editAsync(slotId >= 0 ? std::optional<qint64>(slotId) : std::nullopt));
}

void AdminTimeSlotsState::remove(qint64 slotId)
{
    runPosTaskShowingErrors(removeAsync(slotId));
}

std::optional<AdminMenuTimeSlot> AdminTimeSlotsState::findSlot(qint64 id) const
{
    if (!m_controller)
        return std::nullopt;
    for (const AdminMenuTimeSlot &slot : m_controller->timeSlots()) {
        // Returns a copy, so callers can keep it across an await while the controller's list
        // changes.
        if (slot.id == id)
            return slot;
    }
    return std::nullopt;
}

QCoro::Task<void> AdminTimeSlotsState::editAsync(std::optional<qint64> slotId)
{
    QPointer<AdminTimeSlotsState> self(this);
    std::optional<AdminMenuTimeSlot> slot;
    if (slotId) {
        slot = findSlot(*slotId);
        if (!slot)
            co_return;
    }
    // One value_or covers two cases: a new slot, and a stored time that cannot be parsed.
    const QTime start =
        (slot ? admin_time::parseTimeOfDay(slot->startTime) : std::nullopt).value_or(QTime(9, 0));
    const QTime end = (slot ? admin_time::parseTimeOfDay(slot->endTime) : std::nullopt).value_or(QTime(17, 0));
    QVariantList days;
    if (slot) {
        for (const qint64 day : slot->daysOfWeek)
            days.append(int(day));
    }
    const QVariantMap initial{{QStringLiteral("name"), slot ? slot->name : QString()},
                              {QStringLiteral("start"), admin_time::formatHi(start)},
                              {QStringLiteral("end"), admin_time::formatHi(end)},
                              {QStringLiteral("days"), days},
                              {QStringLiteral("active"), slot ? slot->isActive : true},
                              {QStringLiteral("editing"), slot.has_value()}};
    // The slot and the defaults were read before this point. Reloads that happen while the editor
    // is open do not alter what it was given.
    const std::optional<SlotEdit> edit = co_await m_neighbours.edit(initial);
    // The order matters: self guards the read of the m_controller member. A cancel or a name of
    // only spaces also stops here, and nothing is sent.
    if (!self || !edit || !m_controller || edit->name.trimmed().isEmpty())
        co_return;
    if (slot)
        co_await m_controller->updateTimeSlot(slot->id, slotBody(*edit));
    else
        co_await m_controller->createTimeSlot(slotBody(*edit));
}

QCoro::Task<void> AdminTimeSlotsState::removeAsync(qint64 slotId)
{
    QPointer<AdminTimeSlotsState> self(this);
    const std::optional<AdminMenuTimeSlot> slot = findSlot(slotId);
    // A slot already gone from the list ends the action quietly, before a dialog with no name to
    // show could open.
    if (!slot)
        co_return;
    PosConfirmRequest request;
    request.title = t("adminDeleteTimeSlot", "Delete time slot?");
    request.message = slot->name;
    request.destructive = true;
    const bool confirmed = co_await m_neighbours.confirm(request);
    // Deletes only after a yes, and only while this object and the controller both still exist.
    if (self && confirmed && m_controller)
        co_await m_controller->deleteTimeSlot(slotId);
}
