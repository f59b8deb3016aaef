#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QVariantList>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/admin_models.h"
#include "services/pos_api.h"
#include "widgets/pos_standard_dialogs.h"

class PosAdminController;

// Times of day of the time slots screen: stored as "HH:MM", read leniently.
namespace admin_time {
// The first "h:mm" or "hh:mm" in the text, hour ≤ 23 and minute ≤ 59; none otherwise.
std::optional<QTime> parseTimeOfDay(const QString &text);
QString formatHi(const QTime &time); // "09:05"
QString formatDisplayTime(const QString &text); // "9:05 AM"; unreadable text as it is
int parseMinutes(const QString &text); // unreadable: 0
bool isOvernight(const QString &start, const QString &end);
// (left, width) in percent of the day.
QList<std::pair<double, double>> scheduleBarSegments(const QString &start, const QString &end);
} // namespace admin_time

// The menu time slots screen over the shell's controller.
class AdminTimeSlotsState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY changed)
    Q_PROPERTY(bool showErrorPane READ showErrorPane NOTIFY changed)
    Q_PROPERTY(QString emptyKind READ emptyKind NOTIFY changed) // "", "none", "nomatch"
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    struct SlotEdit
    {
        QString name;
        QTime start;
        QTime end;
        QList<int> days;
        bool active = true;
    };
    struct Neighbours
    {
        // initial: name, start "HH:MM", end, days [ints], active, editing
        std::function<QCoro::Task<std::optional<SlotEdit>>(QVariantMap initial)> edit;
        std::function<QCoro::Task<bool>(PosConfirmRequest)> confirm;

        static Neighbours standard();
    };

    static PosJsonBody slotBody(const SlotEdit &edit);
    static QStringList dayLabels();

    explicit AdminTimeSlotsState(PosAdminController *controller = nullptr, QObject *parent = nullptr);
    AdminTimeSlotsState(PosAdminController *controller, Neighbours neighbours, QObject *parent = nullptr);
    ~AdminTimeSlotsState() override;

    void dispose();

    QObject *controllerObject() const;
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QList<AdminMenuTimeSlot> filtered() const;
    bool showSpinner() const;
    bool showErrorPane() const;
    QString emptyKind() const;
    QString summary() const;
    QVariantList cards() const;
    bool canManage() const;
    bool busy() const;
    bool loading() const;
    QString error() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void clearError();
    // -1: a new slot.
    Q_INVOKABLE void edit(qint64 slotId);
    Q_INVOKABLE void remove(qint64 slotId);

    QCoro::Task<void> editAsync(std::optional<qint64> slotId);
    QCoro::Task<void> removeAsync(qint64 slotId);

signals:
    void changed();

private:
    std::optional<AdminMenuTimeSlot> findSlot(qint64 id) const;

    QPointer<PosAdminController> m_controller;
    Neighbours m_neighbours;
    QString m_query;
    bool m_started = false;
    bool m_disposed = false;
};
