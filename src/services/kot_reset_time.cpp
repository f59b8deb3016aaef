/*
 * Stores the kitchen's daily flush time as text and works out from it the latest flush moment.
 * Reading passes through the strict parser, so missing or malformed text ends as the default time.
 */
#include "services/kot_reset_time.h"

#include <QDebug>
#include <QStringList>

#include "services/pos_preference_values.h"

QCoro::Task<QTime> KotResetTimeSettings::read()
{
    std::optional<QString> stored;
    try {
        stored = pos_preferences::text(preferenceKey);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[KITCHEN] flush time unreadable:" << error.what();
    }
    // After a failed read the optional is still empty and parses to the default.
    co_return parseHhmm(stored);
}

QCoro::Task<void> KotResetTimeSettings::save(QTime time)
{
    try {
        pos_preferences::write(preferenceKey, formatHhmm(time));
    } catch (const std::exception &error) {
        qWarning().noquote() << "[KITCHEN] flush time not stored:" << error.what();
    }
    co_return;
}

QTime KotResetTimeSettings::parseHhmm(const std::optional<QString> &text)
{
    // Single digits pass, so "4:5" is 04:05, while "04:05:00" has three parts and falls back.
    const QStringList parts = text.value_or(QString()).split(u':');
    if (parts.size() != 2)
        return defaultTime();
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts.at(0).toInt(&hourOk, 10);
    const int minute = parts.at(1).toInt(&minuteOk, 10);
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return defaultTime();
    return QTime(hour, minute);
}

QString KotResetTimeSettings::formatHhmm(QTime time)
{
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString KotResetTimeSettings::label(QTime time)
{
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour12)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QDateTime KotResetTimeSettings::cutoff(QTime time, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    // With a flush at 04:00, a now of 03:59 gives yesterday's 04:00 and exactly 04:00 gives
    // today's. Seconds in the given time are dropped.
    const QDateTime moment(local.date(), QTime(time.hour(), time.minute()));
    // A fixed 24 hours back, as the kitchen counts it, also across a clock change.
    return local < moment ? moment.addSecs(-86400) : moment;
}
