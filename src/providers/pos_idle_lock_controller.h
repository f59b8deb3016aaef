#pragma once

#include <QObject>

#include "services/pos_storage.h"

// The auto-lock switch; off until loaded.
class PosIdleLockController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)

public:
    explicit PosIdleLockController(QObject *parent = nullptr);

    bool enabled() const { return isEnabled; }

    // Reads the stored switch; always notifies.
    void load();
    // Notifies and stores only when the value changes.
    void setEnabled(bool enabled);

signals:
    void changed();

private:
    PosStorage storage;
    bool isEnabled = false;
};
