#pragma once

#include "services/printing/print_job_coordinator.h"
#include "services/printing/printer_status_service.h"

// What this build wires while it has no printer transports: the printer is
// reported as unsupported, and every print that would go out fails with
// PrintingUnavailableError instead of pretending to have printed.

class UnavailablePrinterStatusService : public PrinterStatusService
{
    Q_OBJECT

public:
    using PrinterStatusService::PrinterStatusService;

    static QString unavailableMessage();

protected:
    QCoro::Task<void> startChecking() override;
};

class UnavailablePrintJobCoordinator : public PrintJobCoordinator
{
    Q_OBJECT

public:
    using PrintJobCoordinator::PrintJobCoordinator;

    void attach(PrinterStatusService *status, ServerUrlSource serverUrl, SessionSource session) override;
    void onHealthChanged(const PrinterHealth &health) override;
    QCoro::Task<void> enqueueKot(qint64 orderId, QString orderNumber, QString source,
                                 KotEnqueueOptions options = {}) override;
    QCoro::Task<void> enqueueReceipt(qint64 orderId, QString orderNumber) override;
    QCoro::Task<void> warmPrinter() override;
    void dispose() override;

    bool isAttached() const { return attached; }
    bool isDisposed() const { return disposed; }

private:
    bool attached = false;
    bool disposed = false;
};
