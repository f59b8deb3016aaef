#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include "providers/pos_idle_lock_controller.h"

// The auto-lock dialog: two choices, the current one selected. Choosing
// saves through the controller (which stores only a real change); cancel
// or dismissal leaves the setting alone.
class AutoLockPickerState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosIdleLockController *controller READ controller WRITE setController NOTIFY changed)
    // Each: value (bool), icon, title, hint, selected.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)

public:
    explicit AutoLockPickerState(QObject *parent = nullptr);

    PosIdleLockController *controller() const { return m_controller; }
    void setController(PosIdleLockController *controller);
    QVariantList choices() const;

    Q_INVOKABLE void choose(bool value);

signals:
    void changed();
    // The dialog closes after a choice.
    void closed();

private:
    QPointer<PosIdleLockController> m_controller;
    QMetaObject::Connection m_connection;
};

// Opens the picker as a centred dialog, whoever asks and however wide the
// window; completes when it has closed.
QCoro::Task<void> showAutoLockPicker();

// Registers AutoLockPickerState in "Kovra.Screens" 1.0; safe to call more than once.
void registerAutoLockPickerQmlTypes();
