/*
 * Words an age by trying ever longer units and returning at the first that fits. The requested
 * form makes no difference until a whole hour has passed.
 */
#include "utils/staff_age_text.h"

#include <QLocale>

#include "l10n/app_localizations.h"

QString staffAgeText(const QDateTime &at, const QDateTime &now, StaffAgeForm form)
{
    if (!at.isValid())
        return {};
    const QDateTime local = at.toLocalTime();
    // Negative for a future time, which the test below therefore catches as well.
    const qint64 seconds = local.secsTo(now.toLocalTime());
    AppLocalizations *l10n = AppLocalizations::instance();
    // From 45 s to the first whole minute the count reads 0 ("0m ago").
    if (seconds < 45)
        return l10n->timeJustNow();
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return l10n->timeMinutesAgo(QString::number(minutes));
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // Must come before the hour and day steps, which this form never shows.
    if (form == StaffAgeForm::minutesThenClock)
        return en.toString(local, QStringLiteral("h:mm AP"));
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return l10n->timeHoursAgo(QString::number(hours));
    const qint64 days = hours / 24;
    // Days are whole 24-hour spans: 6 days and 23 hours still reads as 6.
    if (days < 7 || form == StaffAgeForm::daysWithoutEnd)
        return l10n->timeDaysAgo(QString::number(days));
    return en.toString(local, form == StaffAgeForm::daysThenDate ? QStringLiteral("MMM d")
                                                                 : QStringLiteral("MMM d · h:mm AP"));
}
