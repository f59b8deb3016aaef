#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QCoroTask>

#include <functional>

#include "models/waiter_alert.h"
#include "widgets/pos_standard_dialogs.h"

class PosController;

// The staff alert inbox split at local midnight: Earlier holds the alerts
// from before today, Today every other one (a time in the future too); both
// keep the inbox order.
struct StaffNotificationGroups
{
    QList<WaiterAlert> today;
    QList<WaiterAlert> earlier;

    static StaffNotificationGroups split(const QList<WaiterAlert> &inbox, const QDateTime &now);
};

// The cards of one inbox section under the role "alert", keyed by the alert's
// id: a new inbox inserts, removes, moves and updates rows, so a card keeps
// its delegate (a swipe under way) while the one dismissed goes with its own.
class StaffNotificationRows : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Each card carries "id"; ids are unique within a section.
    void setCards(const QVariantList &cards);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    static QString idOf(const QVariant &card);
    int rowOf(const QString &id, int from) const;

    QVariantList m_cards;
};

// The state of StaffNotificationsPanel: the register controller's inbox as
// cards, the unread line, and the inbox actions. It keeps nothing itself:
// every action is the controller's, and the panel redraws on its changes.
class StaffNotificationsPanelState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    // The subtitle of the empty state; empty gives the waiter's.
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle WRITE setEmptySubtitle NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // Maps of id, title, body, timeText, isRead, color, icon, priority, tableName.
    Q_PROPERTY(QVariantList today READ today NOTIFY changed)
    Q_PROPERTY(QVariantList earlier READ earlier NOTIFY changed)
    // The same cards under the role "alert", updated in place: a card being
    // swiped survives a new alert or the minute ticking on.
    Q_PROPERTY(QObject *todayModel READ todayModel CONSTANT)
    Q_PROPERTY(QObject *earlierModel READ earlierModel CONSTANT)

public:
    explicit StaffNotificationsPanelState(QObject *parent = nullptr);

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    QString emptySubtitle() const;
    void setEmptySubtitle(const QString &subtitle);
    // "now" of the split and the ages; empty restores the wall clock.
    void setClock(std::function<QDateTime()> now);

    bool empty() const { return m_today.isEmpty() && m_earlier.isEmpty(); }
    int unreadCount() const { return m_unread; }
    QString statusText() const;
    QVariantList today() const { return m_today; }
    QVariantList earlier() const { return m_earlier; }
    QObject *todayModel() { return &m_todayModel; }
    QObject *earlierModel() { return &m_earlierModel; }
    // The question before "Clear"; tests answer it themselves.
    using Confirm = std::function<void(const PosConfirmRequest &, std::function<void(bool)>)>;
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    static PosConfirmRequest clearConfirmation();

    // For pictures without a register: the inbox as the alerts' JSON forms.
    Q_INVOKABLE void showPreview(const QVariantList &alerts);

    Q_INVOKABLE void markAllRead();
    // Asks first: every alert of the inbox goes.
    Q_INVOKABLE void clear();
    // The close button and a completed right-to-left swipe.
    Q_INVOKABLE void dismiss(const QString &alertId);

    static QColor typeColor(const WaiterAlert &alert, bool dark);
    static QString typeIcon(WaiterAlertType type);
    static QVariantMap cardOf(const WaiterAlert &alert, const QDateTime &now, bool dark);

    // Opens the panel over the register: a side panel from 960 px, else a sheet.
    static void open(const QString &emptySubtitle, std::function<void()> closed);
    static QCoro::Task<void> openAsync(QString emptySubtitle);

signals:
    void changed();

private:
    void refresh();
    QDateTime now() const;

    QPointer<PosController> m_controller;
    QMetaObject::Connection m_connection;
    QString m_emptySubtitle;
    QList<WaiterAlert> m_preview;
    std::function<QDateTime()> m_clock;
    QVariantList m_today;
    QVariantList m_earlier;
    StaffNotificationRows m_todayModel;
    StaffNotificationRows m_earlierModel;
    Confirm m_confirm;
    int m_unread = 0;
};
