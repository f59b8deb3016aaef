#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <optional>

#include "providers/pos_controller.h"

// The header's shift chip: open a shift, or the open shift with its opening
// time and a tap that closes it. Reads the bootstrap's current shift and
// requireShiftForPos; the time zone is the register's (tests set their own).
class PosShiftControlState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(bool shiftOpen READ shiftOpen NOTIFY changed)
    Q_PROPERTY(bool required READ required NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(QString openedClock READ openedClockText NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    // The dispatcher key a tap runs: "open_shift" or "close_shift".
    Q_PROPERTY(QString tapAction READ tapAction NOTIFY changed)

public:
    explicit PosShiftControlState(QObject *parent = nullptr);

    PosController *controller() const { return m_controller; }
    void setController(PosController *controller);
    void setTimeZone(const QTimeZone &zone);

    bool shiftOpen() const;
    bool required() const;
    QString label() const;
    QString tooltip() const;
    std::optional<QString> openedClock() const;
    QString openedClockText() const { return openedClock().value_or(QString()); }
    QString icon() const;
    QString tapAction() const;

    // The shift's opened_at in the zone as "h:mm AM"; none when blank or not a date-time.
    static std::optional<QString> formatOpenedClock(const std::optional<QString> &openedAt, const QTimeZone &zone);

signals:
    void changed();

private:
    QPointer<PosController> m_controller;
    QMetaObject::Connection m_connection;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};
