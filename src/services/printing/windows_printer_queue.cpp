/*
 * Sends raw bytes to a named printer queue and follows the job until it is printed, dropped or
 * stuck. send puts printAndFollow on a serial chain; printRaw obtains the job id, follow polls the
 * job's state, and withdrawOn takes a stuck job back unless the caller wants the copy kept.
 * Failures surface as PrintQueueRefusedError with a reason or as PosStateError, and the functions
 * near the end recover that reason from an error or its text. Channel, chain, timings and watch
 * are process-wide statics used without a lock here.
 */
#include "services/printing/windows_printer_queue.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QVariantMap>

#include <QCoroTimer>

#include <algorithm>

#include "services/printing/cups_print_queue_channel.h"
#include "services/printing/print_serial_chain.h"
#include "services/speech/host_method_channel.h"
#include "utils/pos_errors.h"

namespace {

// Handed out by reference so that setChannel can replace the content. It starts out null, and
// channel() fills it on demand.
std::shared_ptr<HostMethodChannel> &channelSlot()
{
    static std::shared_ptr<HostMethodChannel> slot;
    return slot;
}

// There is one chain for the whole process, not one for each queue, so a job that is still being
// followed also holds back jobs for other printers.
PrintSerialChain &printChain()
{
    static PrintSerialChain chain;
    return chain;
}

QString codeOrMessage(const HostChannelCallError &error)
{
    return error.message().isEmpty() ? error.code() : error.message();
}

// The connection code decides before the details are looked at. Details that are missing or
// unknown fall back to the general refused.
PrintQueueRefusal refusalOf(const HostChannelCallError &error)
{
    if (error.code() == u"PRINTER_CONNECT")
        return PrintQueueRefusal::unreachable;
    const QString why = error.details().toString();
    if (why == u"missing")
        return PrintQueueRefusal::missing;
    if (why == u"paused")
        return PrintQueueRefusal::paused;
    if (why == u"rejecting")
        return PrintQueueRefusal::rejecting;
    return PrintQueueRefusal::refused;
}

WindowsPrinterQueue::FollowTimings &timingsSlot()
{
    static WindowsPrinterQueue::FollowTimings timings;
    return timings;
}

// The coroutines here take their arguments by value because the frame outlives the call
// expression; a reference to a caller's temporary could dangle after the first await.
QCoro::Task<qlonglong> printRaw(std::shared_ptr<HostMethodChannel> channel, QString queueName, QByteArray bytes)
{
    QVariant answer;
    try {
        const QVariantMap arguments{{QStringLiteral("name"), queueName}, {QStringLiteral("bytes"), bytes}};
        const QString method = QStringLiteral("printRaw");
        answer = co_await channel->invokeMethod(method, arguments);
    } catch (const HostChannelCallError &error) {
        // Nothing reached the printer: not a write failure, so the job is
        // sent again once the queue takes jobs.
        if (error.code() == u"PRINTER_CONNECT" || error.code() == u"PRINTER_REFUSED")
            throw PrintQueueRefusedError(codeOrMessage(error), refusalOf(error));
        // Other codes do not rule out that bytes went out, so they are not reported as a refusal,
        // which would invite a resend.
        throw PosStateError(QStringLiteral("printer write failed: ") + codeOrMessage(error));
    }
    bool isNumber = false;
    const qlonglong jobId = answer.toLongLong(&isNumber);
    // Without a positive id there is no job to follow or withdraw, so a null, non-numeric, zero or
    // negative answer counts as a failed write.
    if (!answer.isValid() || answer.isNull() || !isNumber || jobId < 1)
        throw PosStateError(QStringLiteral("printer write failed: Windows returned no print job."));
    co_return jobId;
}

QVariantMap jobArguments(const PrintQueueJob &job)
{
    return {{QStringLiteral("name"), job.queue}, {QStringLiteral("job"), job.id}};
}

QCoro::Task<PrintQueueWithdrawal> withdrawOn(std::shared_ptr<HostMethodChannel> channel, PrintQueueJob job)
{
    const QString method = QStringLiteral("withdrawJob");
    const QVariantMap arguments = jobArguments(job);
    QVariant answer;
    try {
        answer = co_await channel->invokeMethod(method, arguments);
    } catch (const HostChannelCallError &error) {
        // When the print system cannot be reached, the job may still sit in the queue, so the
        // error carries it along for a later attempt.
        if (error.code() == u"PRINTER_CONNECT")
            throw PrintQueueRefusedError(codeOrMessage(error), PrintQueueRefusal::unreachable, job);
        throw PosStateError(codeOrMessage(error));
    }
    // Only "completed" means the paper came out before the withdrawal; every other answer counts
    // as taken back.
    co_return answer.toString() == u"completed" ? PrintQueueWithdrawal::printed : PrintQueueWithdrawal::withdrawn;
}

// For queue "Bar", state "stopped" and printer message "Out of paper", the text ends in "(stopped:
// Out of paper)."; without a message it ends in "(stopped).". printQueueRefusalOfText recognises
// the words "Printer queue" and "holds the job", so change both places together.
QString heldMessage(const PrintQueueJob &job, const QString &state, const QString &printerMessage)
{
    QString message = QString::fromUtf8("Printer queue \"%1\" holds the job \u2014 the printer did not take it (%2")
                          .arg(job.queue, state);
    if (!printerMessage.trimmed().isEmpty())
        message += QStringLiteral(": ") + printerMessage.trimmed();
    return message + QStringLiteral(").");
}

// Until the print system says the job printed. A job it holds is taken back
// or left to the caller's keeping, as `copy` says.
QCoro::Task<void> follow(std::shared_ptr<HostMethodChannel> channel, PrintQueueJob job, PrintQueueCopy copy)
{
    // Timings are copied once for each job, so setFollowTimings affects later jobs only. The
    // deadline starts here, after the job was accepted, so time spent waiting in the chain does
    // not count.
    const WindowsPrinterQueue::FollowTimings timings = timingsSlot();
    const QDeadlineTimer deadline(timings.limit);
    const QString method = QStringLiteral("jobState");
    const QVariantMap arguments = jobArguments(job);
    QString state;
    QString printerMessage;
    // With a poll of 250 ms the pauses run 20, 40, 80, 160 and then 250 ms.
    std::chrono::milliseconds wait{20};
    for (;;) {
        QVariant reply;
        bool cannotTell = false;
        std::optional<QString> gone;
        // The handlers only note what happened, since C++ does not allow co_await inside a catch
        // block; the withdrawal follows after it.
        try {
            reply = co_await channel->invokeMethod(method, arguments);
        } catch (const HostChannelMissingError &) {
            cannotTell = true;
        } catch (const HostChannelCallError &error) {
            gone = codeOrMessage(error);
        }
        // The print system went away with the job in it: it may still print
        // it. Kept, the keeper takes it back; else it is taken back now, if
        // the print system answers that.
        if (gone && copy == PrintQueueCopy::keep)
            throw PrintQueueRefusedError(*gone, PrintQueueRefusal::unreachable, job);
        if (gone) {
            std::optional<PrintQueueWithdrawal> withdrawn;
            try {
                withdrawn = co_await withdrawOn(channel, job);
            } catch (const std::exception &error) {
                qWarning().noquote() << "[PRINT] job" << job.id << "of" << job.queue
                                     << "not taken back:" << error.what();
            }
            // The job printed before it could be taken back. Reporting a failure here would lead
            // to a second copy.
            if (withdrawn == PrintQueueWithdrawal::printed)
                co_return;
            // This refusal carries no job, unlike the one for a kept copy, even when the
            // withdrawal above failed and was only logged.
            throw PrintQueueRefusedError(*gone, PrintQueueRefusal::unreachable);
        }
        if (cannotTell)
            co_return; // a host that cannot tell: taken is printed
        const QVariantMap answer = reply.toMap();
        state = answer.value(QStringLiteral("state")).toString();
        printerMessage = answer.value(QStringLiteral("message")).toString();
        // A reply that is not a map converts to an empty one and so also ends here as printed.
        if (state == u"completed" || !answer.contains(QStringLiteral("state")))
            co_return; // printed, or a host that cannot tell
        // The queue no longer has the job, so there is nothing to take back or keep and the error
        // carries no job, whatever the copy setting says.
        if (state == u"canceled" || state == u"aborted" || state == u"missing") {
            throw PrintQueueRefusedError(
                QStringLiteral("Printer queue \"%1\" dropped the job (%2).").arg(job.queue, state),
                PrintQueueRefusal::refused);
        }
        // Held and stopped end the polling at once, while other states are asked again until the
        // deadline. The deadline is tested after the reply has been judged, so a job that
        // completed just past the limit still counts as printed.
        if (state == u"held" || state == u"stopped" || deadline.hasExpired())
            break;
        // A ticket prints in a moment: asked again soon at first, then at the poll.
        co_await QCoro::sleepFor(std::min(wait, timings.poll));
        wait *= 2;
    }
    const QString message = heldMessage(job, state, printerMessage);
    // The job stays in the queue and travels in the error, so the caller can withdraw it later.
    if (copy == PrintQueueCopy::keep)
        throw PrintQueueRefusedError(message, PrintQueueRefusal::held, job);
    // If the withdrawal itself fails, its own error leaves here in place of the held message. If
    // the job printed in the meantime, the send counts as a success.
    const PrintQueueWithdrawal withdrawn = co_await withdrawOn(channel, job);
    if (withdrawn == PrintQueueWithdrawal::printed)
        co_return;
    throw PrintQueueRefusedError(message, PrintQueueRefusal::held);
}

WindowsPrinterQueue::HandOverWatch &handOverWatchSlot()
{
    static WindowsPrinterQueue::HandOverWatch watch;
    return watch;
}

// The watch hears of a job only once it has an id. When printRaw fails, neither taken nor settled
// is called.
QCoro::Task<void> printAndFollow(std::shared_ptr<HostMethodChannel> channel, QString queueName, QByteArray bytes,
                                 PrintQueueCopy copy)
{
    const qlonglong id = co_await printRaw(channel, queueName, bytes);
    const PrintQueueJob taken{queueName, id};
    // Whoever was told of the job hears how it ended.
    const WindowsPrinterQueue::HandOverWatch watch = handOverWatchSlot();
    if (watch.taken)
        watch.taken(taken, copy);
    try {
        co_await follow(channel, taken, copy);
    } catch (...) {
        // A job still held in the queue has not ended, so settled is skipped and its keeper
        // remains responsible for it. std::current_exception is valid here because the handler is
        // still active.
        if (watch.settled && !heldPrintQueueCopy(std::current_exception()))
            watch.settled(taken);
        // The bare throw passes on the original exception with its type and job intact.
        throw;
    }
    if (watch.settled)
        watch.settled(taken);
}

} // namespace

std::shared_ptr<HostMethodChannel> WindowsPrinterQueue::channel()
{
    // The default channel is created on first use, so one set earlier is used instead. Setting a
    // null channel brings back a fresh default on the next call.
    std::shared_ptr<HostMethodChannel> &slot = channelSlot();
    if (!slot)
        slot = std::make_shared<CupsPrintQueueChannel>();
    return slot;
}

void WindowsPrinterQueue::setChannel(std::shared_ptr<HostMethodChannel> channel)
{
    channelSlot() = std::move(channel);
}

QCoro::Task<void> WindowsPrinterQueue::send(QString queueName, QByteArray bytes, PrintQueueCopy copy)
{
    // The channel is chosen when send is called, not when the job's turn comes, so replacing it
    // does not redirect jobs already waiting.
    const std::shared_ptr<HostMethodChannel> host = channel();
    // Followed inside the chain: the next job goes once this one printed or failed.
    std::function<QCoro::Task<void>()> job = [host, queueName, bytes, copy]() {
        // The lambda is not a coroutine itself. Its captures are copied into the frame of
        // printAndFollow, so the running job does not depend on the lambda staying alive.
        return printAndFollow(host, queueName, bytes, copy);
    };
    co_await printChain().run<void>(std::move(job));
}

// This does not go through the print chain, so a job can be taken back while another one is still
// being followed.
QCoro::Task<PrintQueueWithdrawal> WindowsPrinterQueue::withdraw(PrintQueueJob job)
{
    const PrintQueueWithdrawal withdrawn = co_await withdrawOn(channel(), std::move(job));
    co_return withdrawn;
}

WindowsPrinterQueue::FollowTimings WindowsPrinterQueue::followTimings()
{
    return timingsSlot();
}

void WindowsPrinterQueue::setFollowTimings(FollowTimings timings)
{
    timingsSlot() = timings;
}

void WindowsPrinterQueue::setHandOverWatch(HandOverWatch watch)
{
    handOverWatchSlot() = std::move(watch);
}

// An exception_ptr can only be inspected by rethrowing it. Null, other error types and refusals
// without a kept job all give none.
std::optional<PrintQueueJob> heldPrintQueueCopy(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const PrintQueueRefusedError &refused) {
        return refused.heldCopy();
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<PrintQueueRefusal> printQueueRefusalOfText(const QString &text)
{
    // The words of this file's and the print system channel's own failures.
    const QString lower = text.toLower();
    // The text must first mention a queue or the print system; otherwise an unrelated message
    // containing "is paused" would be taken for a refusal.
    if (!lower.contains(u"printer queue \"") && !lower.contains(u"the print system"))
        return std::nullopt;
    // Held is tested first because its text can include the printer's own message, which might
    // contain one of the phrases below.
    if (lower.contains(u"holds the job"))
        return PrintQueueRefusal::held;
    if (lower.contains(u"is not accepting jobs"))
        return PrintQueueRefusal::rejecting;
    if (lower.contains(u"is paused"))
        return PrintQueueRefusal::paused;
    if (lower.contains(u"was not found in the print system"))
        return PrintQueueRefusal::missing;
    if (lower.contains(u"is not running or not reachable"))
        return PrintQueueRefusal::unreachable;
    if (lower.contains(u"refused the job") || lower.contains(u"dropped the job"))
        return PrintQueueRefusal::refused;
    return std::nullopt;
}

// The reason is read directly from a PrintQueueRefusedError. For other errors only the message is
// left to go by, so they pass through the text matching, and null or a non-standard exception
// gives none.
std::optional<PrintQueueRefusal> printQueueRefusalOf(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const PrintQueueRefusedError &refused) {
        return refused.refusal();
    } catch (const PosError &failure) {
        return printQueueRefusalOfText(failure.message());
    } catch (const std::exception &failure) {
        return printQueueRefusalOfText(QString::fromUtf8(failure.what()));
    } catch (...) {
    }
    return std::nullopt;
}

QCoro::Task<WindowsPrinterQueue::Status> WindowsPrinterQueue::lookup(QString queueName)
{
    const std::shared_ptr<HostMethodChannel> host = channel();
    // The limit passed along is the one follow uses, so both sides share the same idea of when a
    // job is stuck.
    const QVariantMap arguments{{QStringLiteral("name"), queueName},
                                {QStringLiteral("stuckAfterMs"), qint64(timingsSlot().limit.count())}};
    const QString method = QStringLiteral("getStatus");
    const QVariant answer = co_await host->invokeMethod(method, arguments);
    const QVariantMap map = answer.toMap();
    // The stored type is checked because toBool turns a missing value into false, and a reply
    // without "present" would then pass for a printer that is not there.
    const auto isBool = [&map](const char *key) {
        return map.value(QLatin1String(key)).metaType().id() == QMetaType::Bool;
    };
    if (answer.isNull() || !isBool("present") || !isBool("offline") || !isBool("paperOut"))
        throw PosStateError(QStringLiteral("Windows did not return a valid printer status."));
    Status status;
    status.present = map.value(QStringLiteral("present")).toBool();
    status.offline = map.value(QStringLiteral("offline")).toBool();
    status.paperOut = map.value(QStringLiteral("paperOut")).toBool();
    // Paused and rejecting are optional: when absent or of another type they read as false,
    // whereas the three flags above make the whole reply invalid.
    status.paused = isBool("paused") && map.value(QStringLiteral("paused")).toBool();
    status.rejecting = isBool("rejecting") && map.value(QStringLiteral("rejecting")).toBool();
    // A missing or non-numeric count gives 0, and a negative one is raised to 0.
    status.heldJobs = std::max(0, map.value(QStringLiteral("heldJobs")).toInt());
    const QVariant checked = map.value(QStringLiteral("physicalUsbChecked"));
    // A present printer is accepted only with an explicit true here; a missing or non-boolean
    // value fails like false. A printer that is not present skips this check and is returned as
    // such.
    if (status.present && !(checked.metaType().id() == QMetaType::Bool && checked.toBool())) {
        throw PosStateError(QStringLiteral("Printer connection is not verified. Fully close and restart the POS to "
                                           "load the USB connection check."));
    }
    co_return status;
}
