#pragma once

#include <QList>

#include "services/printing/thermal_printer_platform.h"
#include "services/speech/host_method_channel.h"

// The print-queue end of "pos_main/windows_printer" on Linux, in-process on
// libcups: "printRaw" sends a raw job and answers its id, "jobState" answers
// where that job stands ({"state": "pending" | "held" | "processing" |
// "stopped" | "canceled" | "aborted" | "completed" | "missing"}),
// "withdrawJob" cancels it unless it printed ("completed" or "canceled"),
// "getStatus" reads a destination (also "paused", "rejecting" and
// "heldJobs": jobs held, stopped, or older than "stuckAfterMs", or than a few
// seconds while the queue cannot reach its printer). Fails with the code
// "PRINTER_CONNECT" when no scheduler answers, and "PRINTER_REFUSED" when
// the queue is gone, stopped or refusing, or dropped the job: nothing printed.
// The blocking libcups calls run on a thread of their own.
class CupsPrintQueueChannel : public HostMethodChannel
{
public:
    QString name() const override;
    void setCallHandler(CallHandler handler) override;
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant argument = {}) override;

    // The scheduler's print queues; fails with a readable message when no
    // scheduler answers.
    static QCoro::Task<QList<ThermalPrinterDescriptor>> listQueues();
};
