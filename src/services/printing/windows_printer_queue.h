#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <memory>

#include "utils/pos_errors.h"

class HostMethodChannel;

// Why a print queue kept a job out. Nothing reached the paper, so the job
// can go again once the queue takes jobs.
enum class PrintQueueRefusal {
    unreachable, // no print system answered
    missing,     // no such queue
    paused,      // the queue holds jobs
    rejecting,   // the queue refuses jobs
    refused,     // the queue dropped this job
};

class PrintQueueRefusedError : public PosStateError
{
public:
    PrintQueueRefusedError(const QString &message, PrintQueueRefusal refusal)
        : PosStateError(message), why(refusal) {}
    PrintQueueRefusal refusal() const noexcept { return why; }

private:
    PrintQueueRefusal why;
};

// The system print queue of a printer, through the host channel
// "pos_main/windows_printer" ("printRaw", "getStatus").
class WindowsPrinterQueue
{
public:
    struct Status
    {
        bool present = false;
        bool offline = false;
        bool paperOut = false;
        // Answered by the print system of this machine alone: the queue
        // holds jobs (stopped) or refuses them.
        bool paused = false;
        bool rejecting = false;
    };

    static inline const QString channelName = QStringLiteral("pos_main/windows_printer");

    // One raw job; jobs run one at a time in call order, and a failed job
    // never stops the next.
    static QCoro::Task<void> send(QString queueName, QByteArray bytes);
    static QCoro::Task<Status> lookup(QString queueName);

    // The channel in use; the print system of this machine by default.
    static std::shared_ptr<HostMethodChannel> channel();
    static void setChannel(std::shared_ptr<HostMethodChannel> channel);
};
