/*
 * Holds the editable opening hours behind the admin page: the online ordering switch, time zone,
 * closed message and a list of shifts per weekday. A server reply fills these fields through
 * `applyPayload()`, the setters and shift methods change them locally, and `saveAsync()` sends
 * them all back, with `schedule()` turning the shifts into ranges again. Load and save both pass
 * the reply on to the shared PosController, so the rest of the app sees the same hours. Both check
 * that this object still exists and is not disposed before touching its members after the wait.
 */
#include "screens/admin/admin_opening_hours_state.h"

#include <QRegularExpression>

#include <algorithm>

#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "services/pos_api.h"
#include "widgets/pos_toast_host.h"

namespace {

QString t(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

const QHash<QString, QString> &dayLabels()
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("mon"), QStringLiteral("Mon")}, {QStringLiteral("tue"), QStringLiteral("Tue")},
        {QStringLiteral("wed"), QStringLiteral("Wed")}, {QStringLiteral("thu"), QStringLiteral("Thu")},
        {QStringLiteral("fri"), QStringLiteral("Fri")}, {QStringLiteral("sat"), QStringLiteral("Sat")},
        {QStringLiteral("sun"), QStringLiteral("Sun")}};
    return labels;
}

} // namespace

// Takes the first hour and minute pair found anywhere in the text, clamps each part and pads to
// two digits: "9:05" becomes "09:05" and "25:70" becomes "23:59". Minutes need two digits, so
// "7:5" does not match and falls back to "09:00".
QString AdminShiftDraft::normalize(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("(\\d{1,2}):(\\d{2})"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QStringLiteral("09:00");
    const int hour = std::clamp(match.captured(1).toInt(), 0, 23);
    const int minute = std::clamp(match.captured(2).toInt(), 0, 59);
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// Splits a stored range such as "10:00-24:00". `normalize()` would turn that end into "23:00",
// since it clamps the hour alone, hence the exception for it. `value()` gives an empty string for
// a missing piece, so a range without a dash does not read past the list.
AdminShiftDraft AdminShiftDraft::fromRange(const QString &range)
{
    const QStringList pieces = range.split(QLatin1Char('-'));
    const QString start = pieces.value(0).trimmed();
    const QString end = pieces.value(1).trimmed();
    // Midnight at the end of the day stays as stored: clamping it would shorten the hours on every save.
    return {normalize(start), end == u"24:00" ? end : normalize(end)};
}

// Fixes the order of the days, Monday first, for the page and for the saved schedule, and is the
// full set of keys in `m_shifts`.
const QStringList &AdminOpeningHoursState::dayKeys()
{
    static const QStringList keys{QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"),
                                  QStringLiteral("thu"), QStringLiteral("fri"), QStringLiteral("sat"),
                                  QStringLiteral("sun")};
    return keys;
}

// The first match wins. Open comes before everything else, and a switched-off online ordering
// counts as paused even when the server names another reason, so outside hours is reported only
// while orders are otherwise accepted.
QString AdminOpeningHoursState::statusTitle(const PosGuestOrdering &guest)
{
    if (guest.open)
        return t("storeGuestStatusOpen", "Guest ordering is open");
    if (guest.offlineReason == u"paused" || !guest.acceptOnlineOrders)
        return t("storeGuestStatusPaused", "Guest ordering is paused");
    if (guest.isOutsideHours())
        return t("storeGuestStatusOutsideHours", "Outside weekly hours");
    return t("storeGuestStatusOther", "Guest ordering is unavailable");
}

// Maps the guest state to the status names the banner uses: open is "ready", an explicit pause is
// "cancelled" and everything else is "pending".
QString AdminOpeningHoursState::bannerStatusOf(const PosGuestOrdering &guest)
{
    if (guest.open)
        return QStringLiteral("ready");
    if (guest.offlineReason == u"paused")
        return QStringLiteral("cancelled");
    return QStringLiteral("pending");
}

AdminOpeningHoursState::AdminOpeningHoursState(PosController *posController, PosApi *api, QObject *parent)
    : AdminOpeningHoursState(
          posController, api,
          [](QString message, bool error) { showPosSnackBar(message, PosToastHost::defaultDurationMs, error); }, parent)
{
}

AdminOpeningHoursState::AdminOpeningHoursState(PosController *posController, PosApi *api, Toast toast,
                                               QObject *parent)
    : QObject(parent), m_pos(posController), m_api(api), m_toast(std::move(toast))
{
    // Every weekday gets an entry up front, because `addShift()` uses the presence of the key to
    // tell a closed day from an unknown one.
    for (const QString &day : dayKeys())
        m_shifts.insert(day, {});
}

AdminOpeningHoursState::~AdminOpeningHoursState()
{
    m_disposed = true;
}

void AdminOpeningHoursState::dispose()
{
    m_disposed = true;
}

void AdminOpeningHoursState::setAcceptOnlineOrders(bool on)
{
    if (on == m_acceptOnline)
        return;
    m_acceptOnline = on;
    emit changed();
}

void AdminOpeningHoursState::setWeeklyEnabled(bool on)
{
    if (on == m_weeklyEnabled)
        return;
    m_weeklyEnabled = on;
    emit changed();
}

void AdminOpeningHoursState::setTimezone(const QString &zone)
{
    if (zone == m_timezone)
        return;
    m_timezone = zone;
    emit changed();
}

// Until the server has supplied a list, the current zone is the only choice.
QStringList AdminOpeningHoursState::timezoneChoices() const
{
    return m_timezones.isEmpty() ? QStringList{m_timezone} : m_timezones;
}

// Gives -1 without a server list and 0 when the current zone is not in it; the stored zone is not
// changed by either.
int AdminOpeningHoursState::timezoneIndex() const
{
    if (m_timezones.isEmpty())
        return -1;
    const int at = int(m_timezones.indexOf(m_timezone));
    return at >= 0 ? at : 0;
}

void AdminOpeningHoursState::setClosedMessage(const QString &text)
{
    if (text == m_closedMessage)
        return;
    m_closedMessage = text;
    emit changed();
}

// Lists all seven days, closed ones with no rows. `canAdd` applies the same shift limit as
// `addShift()` and also needs weekly hours to be switched on, which `addShift()` itself does not
// test.
QVariantList AdminOpeningHoursState::dayList() const
{
    QVariantList out;
    for (const QString &day : dayKeys()) {
        const QList<AdminShiftDraft> shifts = m_shifts.value(day);
        QVariantList rows;
        for (const AdminShiftDraft &shift : shifts)
            rows.append(QVariantMap{{QStringLiteral("start"), shift.start}, {QStringLiteral("end"), shift.end}});
        out.append(QVariantMap{
            {QStringLiteral("key"), day},
            {QStringLiteral("label"), dayLabels().value(day)},
            {QStringLiteral("shifts"), rows},
            {QStringLiteral("countText"), shifts.isEmpty() ? t("storeDayClosed", "Closed")
                                                           : QString::number(shifts.size()) + QStringLiteral(" shift(s)")},
            {QStringLiteral("canAdd"), m_weeklyEnabled && shifts.size() < maxShiftsPerDay},
        });
    }
    return out;
}

QString AdminOpeningHoursState::bannerDetail() const
{
    const QString label = m_guest.nextOpensLabel.value_or(QString());
    if (label.isEmpty())
        return {};
    return t("storeOpensAt", "Opens {when}", {{QStringLiteral("when"), label}});
}

// Every day goes out, closed ones with an empty list, so the result describes the whole week. A
// shift is left out unless both its times have the two-digit form; the pattern checks shape and
// not range, which lets a stored "24:00" end through.
PosOpeningSchedule AdminOpeningHoursState::schedule() const
{
    static const QRegularExpression hhmm(QStringLiteral("^\\d{2}:\\d{2}$"));
    PosOpeningSchedule out;
    for (const QString &day : dayKeys()) {
        QStringList ranges;
        for (const AdminShiftDraft &shift : m_shifts.value(day)) {
            if (hhmm.match(shift.start).hasMatch() && hhmm.match(shift.end).hasMatch())
                ranges.append(shift.range());
        }
        out.append({day, ranges});
    }
    return out;
}

// Replaces every field with the server's version, so local edits do not survive it. A day the
// reply does not mention ends up closed, and ranges listed under a repeated key are joined. No
// signal is sent here: the callers emit `changed()` once their busy flag is down, so the page
// redraws a single time.
void AdminOpeningHoursState::applyPayload(const PosOpeningHoursPayload &payload)
{
    m_guest = payload.guestOrdering;
    m_acceptOnline = payload.acceptOnlineOrders;
    m_weeklyEnabled = payload.openingHours.enabled;
    m_timezone = payload.openingHours.timezone;
    m_closedMessage = payload.openingHours.closedMessage;
    m_timezones = payload.timezones;
    for (const QString &day : dayKeys()) {
        QList<AdminShiftDraft> shifts;
        for (const auto &[key, ranges] : payload.openingHours.schedule) {
            if (key != day)
                continue;
            for (const QString &range : ranges)
                shifts.append(AdminShiftDraft::fromRange(range));
        }
        m_shifts.insert(day, shifts);
    }
    m_hasReply = true;
}

// Must be given a real exception, since rethrowing a null pointer is undefined. Both callers come
// here only without a payload, which means their catch block has filled `failure`. Server errors
// bring their own message; anything else gets a general one.
QString AdminOpeningHoursState::failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &e) {
        return e.message();
    } catch (...) {
        return t("commonSomethingWentWrong", "Something went wrong");
    }
}

// The list is a copy, so it has to be inserted back, here and in the two methods below. An unknown
// day is ignored rather than added as an extra key.
void AdminOpeningHoursState::addShift(const QString &day)
{
    QList<AdminShiftDraft> shifts = m_shifts.value(day);
    if (!m_shifts.contains(day) || shifts.size() >= maxShiftsPerDay)
        return;
    shifts.append({QStringLiteral("09:00"), QStringLiteral("17:00")});
    m_shifts.insert(day, shifts);
    emit changed();
}

// An unknown day yields an empty list, so the index test turns it away too and no key is created.
void AdminOpeningHoursState::removeShift(const QString &day, int index)
{
    QList<AdminShiftDraft> shifts = m_shifts.value(day);
    if (index < 0 || index >= shifts.size())
        return;
    shifts.removeAt(index);
    m_shifts.insert(day, shifts);
    emit changed();
}

// `end` picks which side of the shift to write. Normalizing first keeps the text in the form that
// `schedule()` accepts; otherwise the shift would be dropped on saving.
void AdminOpeningHoursState::setShiftTime(const QString &day, int index, bool end, const QString &time)
{
    QList<AdminShiftDraft> shifts = m_shifts.value(day);
    if (index < 0 || index >= shifts.size())
        return;
    const QString text = AdminShiftDraft::normalize(time);
    (end ? shifts[index].end : shifts[index].start) = text;
    m_shifts.insert(day, shifts);
    emit changed();
}

// Overwrites Tuesday to Friday, so a closed Monday closes them as well. Saturday and Sunday keep
// their shifts.
void AdminOpeningHoursState::copyMondayToWeekdays()
{
    const QList<AdminShiftDraft> monday = m_shifts.value(QStringLiteral("mon"));
    for (const char *day : {"tue", "wed", "thu", "fri"})
        m_shifts.insert(QString::fromLatin1(day), monday);
    emit changed();
}

void AdminOpeningHoursState::load()
{
    runPosTaskShowingErrors(loadAsync());
}

void AdminOpeningHoursState::save()
{
    runPosTaskShowingErrors(saveAsync());
}

// Returns without touching any state when there is no session, so the loading flag is not left
// standing.
QCoro::Task<void> AdminOpeningHoursState::loadAsync()
{
    if (!m_pos || !m_api || !m_pos->session())
        co_return;
    QPointer<AdminOpeningHoursState> self(this);
    QPointer<PosController> pos = m_pos;
    // A copy, because the controller's session may change or end while the request is under way.
    const PosSession session = *m_pos->session();
    m_loading = true;
    m_error.reset();
    emit changed();
    std::optional<PosOpeningHoursPayload> payload;
    // The exception is kept for later so that success and failure both pass the lifetime test
    // below before any member is used.
    std::exception_ptr failure;
    try {
        PosOpeningHoursPayload fetched = co_await m_api->fetchOpeningHours(session);
        payload = std::move(fetched);
    } catch (...) {
        failure = std::current_exception();
    }
    // `self` has to come first: `m_disposed` is a member and may be read only while the object
    // exists.
    if (!self || m_disposed)
        co_return;
    if (payload) {
        applyPayload(*payload);
        if (pos)
            pos->applyOpeningHoursPayload(*payload);
    } else {
        m_error = failureText(failure);
    }
    m_loading = false;
    emit changed();
}

// Works like `loadAsync()`, but a failure is told in a toast and leaves `m_error` alone. The
// drafts stay as typed in that case, so the person can try again.
QCoro::Task<void> AdminOpeningHoursState::saveAsync()
{
    if (!m_pos || !m_api || !m_pos->session() || !canSave())
        co_return;
    QPointer<AdminOpeningHoursState> self(this);
    QPointer<PosController> pos = m_pos;
    const PosSession session = *m_pos->session();
    m_saving = true;
    emit changed();
    std::optional<PosOpeningHoursPayload> payload;
    std::exception_ptr failure;
    try {
        // The fields are read when the call is made, so an edit during the request is not part of
        // it.
        PosOpeningHoursPayload saved = co_await m_api->updateOpeningHours(
            session, m_acceptOnline, m_weeklyEnabled, m_timezone, schedule(), m_closedMessage.trimmed());
        payload = std::move(saved);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_disposed)
        co_return;
    if (payload) {
        // The reply, not the typed values, becomes the new state, so the page shows what the
        // server actually stored.
        applyPayload(*payload);
        if (pos)
            pos->applyOpeningHoursPayload(*payload);
        if (m_toast)
            m_toast(t("storeHoursSaved", "Hours saved"), false);
    } else if (m_toast) {
        m_toast(failureText(failure), true);
    }
    m_saving = false;
    emit changed();
}
