#pragma once

#include <QDateTime>
#include <QString>

// What an age shows once it is past the short forms.
enum class StaffAgeForm {
    minutesThenClock,     // "Just now", "5m ago", then "3:05 PM"
    daysThenDate,         // "Just now", "5m ago", "3h ago", "2d ago", then "Mar 4"
    daysThenDateAndClock, // as daysThenDate, then "Mar 4 · 3:05 PM"
    daysWithoutEnd,       // as daysThenDate, and "9d ago" past a week
};

// The age of `at` against `now`, both taken in local time, in whole units
// truncated toward zero; under 45 s, and any time in the future, reads
// "Just now". An invalid time gives the empty text. Dates and clock times
// follow en_US like every other date on the screens.
QString staffAgeText(const QDateTime &at, const QDateTime &now, StaffAgeForm form);
