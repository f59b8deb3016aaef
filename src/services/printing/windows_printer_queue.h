#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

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
    held,        // the queue took the job and holds it: the printer does not take it
};

// A job the print system took: its queue and its number there.
struct PrintQueueJob
{
    QString queue;
    qint64 id = 0;

    bool operator==(const PrintQueueJob &other) const = default;
};

// What becomes of the print system's copy of a job that did not print.
enum class PrintQueueCopy {
    // Taken back at once: nobody keeps the job, and a drawer kick or a
    // reprint must not come out by itself later.
    cancel,
    // Left with the print system and named in the failure: the keeper of
    // the job takes it back (withdraw) before sending it again, so it
    // prints once, even when the print system gets it out first.
    keep,
};

class PrintQueueRefusedError : public PosStateError
{
public:
    PrintQueueRefusedError(const QString &message, PrintQueueRefusal refusal,
                           std::optional<PrintQueueJob> copy = std::nullopt)
        : PosStateError(message), why(refusal), left(std::move(copy)) {}
    PrintQueueRefusal refusal() const noexcept { return why; }
    // The print system still has the job and may print it later.
    const std::optional<PrintQueueJob> &heldCopy() const noexcept { return left; }

private:
    PrintQueueRefusal why;
    std::optional<PrintQueueJob> left;
};

// The copy of a job a failure left with the print system, if any.
std::optional<PrintQueueJob> heldPrintQueueCopy(const std::exception_ptr &error);
// Why a print queue kept a job from the paper, read from the failure, or
// from its text alone (a stored failure keeps only that); nothing for any
// other failure.
std::optional<PrintQueueRefusal> printQueueRefusalOf(const std::exception_ptr &error);
std::optional<PrintQueueRefusal> printQueueRefusalOfText(const QString &text);

enum class PrintQueueWithdrawal {
    printed,   // the print system printed it first
    withdrawn, // cancelled before it printed, or it never will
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
        // Jobs the queue holds, or that wait or print past the follow limit.
        int heldJobs = 0;
    };

    // How a sent job is followed until it printed; tests shorten both.
    struct FollowTimings
    {
        std::chrono::milliseconds poll{250};
        // Longer than a ticket ever takes: past it the job counts as held.
        std::chrono::milliseconds limit{20000};
    };

    static inline const QString channelName = QStringLiteral("pos_main/windows_printer");

    // One raw job, followed until the print system says it printed; held,
    // stopped, dropped or not done within the follow limit, it fails with
    // PrintQueueRefusedError, and its copy goes as `copy` says. Jobs run one
    // at a time in call order, and a failed job never stops the next. A host
    // that cannot tell a job's state has it count as printed once taken.
    static QCoro::Task<void> send(QString queueName, QByteArray bytes, PrintQueueCopy copy = PrintQueueCopy::cancel);
    // Takes back a copy a failure left; fails when the print system does
    // not answer.
    static QCoro::Task<PrintQueueWithdrawal> withdraw(PrintQueueJob job);
    static QCoro::Task<Status> lookup(QString queueName);

    static FollowTimings followTimings();
    static void setFollowTimings(FollowTimings timings);

    // Told of every job the print system takes, the moment its number is
    // known (before it is followed), and when following it ended with the
    // print system no longer holding it for the sender (printed, dropped or
    // taken back); a copy left with a keeper is not settled. A job handed
    // over stays on record across a crash only through this watch.
    struct HandOverWatch
    {
        std::function<void(const PrintQueueJob &job, PrintQueueCopy copy)> taken;
        std::function<void(const PrintQueueJob &job)> settled;
    };
    static void setHandOverWatch(HandOverWatch watch);

    // The channel in use; the print system of this machine by default.
    static std::shared_ptr<HostMethodChannel> channel();
    static void setChannel(std::shared_ptr<HostMethodChannel> channel);
};
