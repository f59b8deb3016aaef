#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <QCoroTask>

#include <functional>

#include "models/bootstrap.h"

class PosApi;
class PosController;

// One opening shift of a day, "HH:MM" to "HH:MM".
struct AdminShiftDraft
{
    QString start;
    QString end;

    // A stored "start-end": both parts normalised, pieces after the second dropped.
    static AdminShiftDraft fromRange(const QString &range);
    // The first "h:mm" in the text, clamped to 23:59 and padded; "09:00" without one.
    static QString normalize(const QString &text);
    QString range() const { return start + QLatin1Char('-') + end; }
    bool operator==(const AdminShiftDraft &) const = default;
};

// The opening hours screen: it talks to the server itself and hands every
// reply to the register, so its guest-ordering state follows.
class AdminOpeningHoursState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool acceptOnlineOrders READ acceptOnlineOrders WRITE setAcceptOnlineOrders NOTIFY changed)
    Q_PROPERTY(bool weeklyEnabled READ weeklyEnabled WRITE setWeeklyEnabled NOTIFY changed)
    Q_PROPERTY(QString timezone READ timezone WRITE setTimezone NOTIFY changed)
    Q_PROPERTY(QStringList timezoneChoices READ timezoneChoices NOTIFY changed)
    Q_PROPERTY(int timezoneIndex READ timezoneIndex NOTIFY changed)
    Q_PROPERTY(QString closedMessage READ closedMessage WRITE setClosedMessage NOTIFY changed)
    Q_PROPERTY(QVariantList days READ dayList NOTIFY changed)
    Q_PROPERTY(QString bannerTitle READ bannerTitle NOTIFY changed)
    Q_PROPERTY(QString bannerStatus READ bannerStatus NOTIFY changed)
    Q_PROPERTY(QString bannerDetail READ bannerDetail NOTIFY changed)
    Q_PROPERTY(bool bannerOpen READ bannerOpen NOTIFY changed)

public:
    static constexpr int maxShiftsPerDay = 4;
    static const QStringList &dayKeys(); // mon … sun
    static QString statusTitle(const PosGuestOrdering &guest);
    // The posStatusColors word of the banner: "ready", "cancelled" or "pending".
    static QString bannerStatusOf(const PosGuestOrdering &guest);

    using Toast = std::function<void(QString message, bool error)>;
    AdminOpeningHoursState(PosController *posController, PosApi *api, QObject *parent = nullptr);
    AdminOpeningHoursState(PosController *posController, PosApi *api, Toast toast, QObject *parent = nullptr);
    ~AdminOpeningHoursState() override;

    void dispose();

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QString errorText() const { return m_error.value_or(QString()); }
    // Only a form that holds a server reply may be saved (else it would send the defaults).
    bool canSave() const { return m_hasReply && !m_loading && !m_saving && !m_error; }
    bool acceptOnlineOrders() const { return m_acceptOnline; }
    void setAcceptOnlineOrders(bool on);
    bool weeklyEnabled() const { return m_weeklyEnabled; }
    void setWeeklyEnabled(bool on);
    QString timezone() const { return m_timezone; }
    void setTimezone(const QString &zone);
    QStringList timezoneChoices() const;
    int timezoneIndex() const;
    QString closedMessage() const { return m_closedMessage; }
    void setClosedMessage(const QString &text);
    QVariantList dayList() const;
    QList<AdminShiftDraft> shifts(const QString &day) const { return m_shifts.value(day); }
    QString bannerTitle() const { return statusTitle(m_guest); }
    QString bannerStatus() const { return bannerStatusOf(m_guest); }
    QString bannerDetail() const;
    bool bannerOpen() const { return m_guest.open; }

    // The schedule as sent: every day mon … sun, shifts as "start-end".
    PosOpeningSchedule schedule() const;

    Q_INVOKABLE void load();
    Q_INVOKABLE void save();
    Q_INVOKABLE void addShift(const QString &day);
    Q_INVOKABLE void removeShift(const QString &day, int index);
    // A picked time, "HH:MM", for the shift's start or end.
    Q_INVOKABLE void setShiftTime(const QString &day, int index, bool end, const QString &time);
    Q_INVOKABLE void copyMondayToWeekdays();

    QCoro::Task<void> loadAsync();
    QCoro::Task<void> saveAsync();

signals:
    void changed();

private:
    void applyPayload(const PosOpeningHoursPayload &payload);
    static QString failureText(const std::exception_ptr &failure);

    QPointer<PosController> m_pos;
    QPointer<PosApi> m_api;
    Toast m_toast;
    bool m_loading = true;
    bool m_saving = false;
    bool m_hasReply = false;
    bool m_disposed = false;
    std::optional<QString> m_error;
    PosGuestOrdering m_guest;
    bool m_acceptOnline = true;
    bool m_weeklyEnabled = false;
    QString m_timezone = QStringLiteral("UTC");
    QStringList m_timezones;
    QString m_closedMessage;
    QHash<QString, QList<AdminShiftDraft>> m_shifts;
};
