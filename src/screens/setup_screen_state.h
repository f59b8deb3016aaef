#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

#include "providers/pos_controller.h"

// The server setup screen: the address field, the busy flag and the error
// line. The address is prefilled once, from the controller's address or
// else the default one; later controller changes do not touch the field.
class SetupScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString defaultAddress READ defaultAddress CONSTANT)

public:
    using SaveAddress = std::function<QCoro::Task<void>(QString)>;

    static inline const QString blankAddressText =
        QStringLiteral("Enter your KOVRA POS server URL to continue.");

    explicit SetupScreenState(QObject *parent = nullptr);

    PosController *controller() const { return m_controller; }
    void setController(PosController *controller);
    // Replaces the controller's save (tests).
    void setSaveAddress(SaveAddress save) { m_save = std::move(save); }

    QString address() const { return m_address; }
    void setAddress(const QString &address);
    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }
    QString defaultAddress() const;

    Q_INVOKABLE void submit();
    QCoro::Task<void> submitAddress();

signals:
    void controllerChanged();
    void changed();

private:
    QPointer<PosController> m_controller;
    SaveAddress m_save;
    QString m_address;
    bool m_prefilled = false;
    bool m_busy = false;
    QString m_errorText;
};
