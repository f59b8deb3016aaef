#pragma once

#include <QObject>

#include <QCoroTask>

#include "services/printing/printer_health.h"

// Keeps the health of the saved printer for every screen and for the print
// queue. Starts with state none and no issues; start() acts on its first call
// only; dispose() stops all checking.
class PrinterStatusService : public QObject
{
    Q_OBJECT

public:
    explicit PrinterStatusService(QObject *parent = nullptr);
    ~PrinterStatusService() override;

    PrinterHealth health() const { return m_health; }
    bool isStarted() const { return m_started; }
    bool isDisposed() const { return m_disposed; }

    // One check at once, then periodic checks. Never throws.
    QCoro::Task<void> start();
    // Checks the printer once more; never throws. The base has no transport
    // to ask and keeps the health it has.
    virtual QCoro::Task<void> refresh(bool allowBluetoothScan = false);
    void dispose();

signals:
    void changed();

protected:
    // Runs once, from the first start().
    virtual QCoro::Task<void> startChecking() = 0;
    virtual void stopChecking() {}
    // Notifies only when the health differs.
    void setHealth(const PrinterHealth &health);

private:
    PrinterHealth m_health;
    bool m_started = false;
    bool m_disposed = false;
};
