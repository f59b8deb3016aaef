#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "l10n/app_localizations.h"
#include "screens/register/catalog/outside_schedule.h"

class PosController;

// What the waiter screens share: the register controller they observe (and
// rebuild on), the clock of their ages, the currency, and detached work whose
// failure becomes an error toast and whose end is dropped once the screen is gone.
class WaiterScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)

public:
    explicit WaiterScreenState(QObject *parent = nullptr);
    ~WaiterScreenState() override;

    PosController *controller() const;
    void setController(PosController *controller);
    // "now" of the ages; empty restores the wall clock.
    void setClock(std::function<QDateTime()> now) { m_clock = std::move(now); }
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    QString currency() const;
    // The signed-in user: the staff profile's id, else the session's.
    std::optional<qint64> userId() const;
    // The screen has gone (QML destroyed it, or dispose ran): late steps stop.
    bool disposed() const { return m_disposed; }
    Q_INVOKABLE void dispose();
    // The floor as the waiter screens show it: the server's tables and open
    // orders, with the tickets held on this device among them.
    QList<QJsonObject> floorTables() const;
    QList<QJsonObject> floorOrders() const;
    // The question dialogs of the screen (tests answer them).
    void setConfirm(PosConfirmFunction confirm) { m_confirm = std::move(confirm); }

signals:
    void changed();

protected:
    // Started now; a failure is shown as an error toast unless the screen is gone.
    void runDetached(QCoro::Task<void> task);
    virtual void controllerChanged() {}
    // Before another table's ticket replaces the cart: lines the kitchen has
    // not got are dropped only when the waiter says so.
    QCoro::Task<bool> confirmDroppingUnsent(qint64 tableId, std::optional<qint64> orderId);
    // The question about the cart's unsent lines, with their count and table filled in.
    PosConfirmRequest unsentLinesQuestion(QString (AppLocalizationTexts::*message)(const PosTextArg &, const PosTextArg &) const,
                                          const QString &confirmLabel) const;
    // The same, with a message made from the items text and the table's name.
    PosConfirmRequest unsentLinesQuestion(const std::function<QString(const QString &, const QString &)> &message,
                                          const QString &confirmLabel) const;

    PosConfirmFunction m_confirm;

private:
    QPointer<PosController> m_controller;
    QMetaObject::Connection m_connection;
    std::function<QDateTime()> m_clock;
    bool m_disposed = false;
};

// JSON maps to QML and back.
QList<QJsonObject> waiterRows(const QVariantList &rows);
QVariantList waiterVariantRows(const QList<QJsonObject> &rows);
