#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <QCoroTask>

#include <optional>

// The daily time from which the kitchen board starts afresh: tickets created
// before the latest such time are left off the board. Stored as "HH:mm".
class KotResetTimeSettings
{
public:
    static inline const QString preferenceKey = QStringLiteral("kot_reset_time");

    static QTime defaultTime() { return QTime(4, 0); }

    // 04:00 when nothing readable is stored; never fails.
    static QCoro::Task<QTime> read();
    // A failed write is logged, not raised.
    static QCoro::Task<void> save(QTime time);

    // "H:m" with hour 0..23 and minute 0..59, else 04:00.
    static QTime parseHhmm(const std::optional<QString> &text);
    static QString formatHhmm(QTime time);
    // 12-hour clock: "12:30 AM", "4:00 AM", "1:05 PM".
    static QString label(QTime time);
    // The latest flush moment that is not after now.
    static QDateTime cutoff(QTime time, const QDateTime &now = QDateTime::currentDateTime());
};
