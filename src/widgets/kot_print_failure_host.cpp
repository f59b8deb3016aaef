/*
 * Tells staff about print jobs that failed, one dialog at a time, and sends the jobs to the
 * printer again. The host pulls pending failures from the coordinator in pump(), once a
 * coordinator is set and the view is ready, and opens a dialog or, when no printer is chosen,
 * shows a single notice. The dialog follows its own job by key through the coordinator's signals
 * and follows the printer's health to word the cause and to retry. When it closes, the host
 * acknowledges the failure and pumps again for the next one.
 */
#include "widgets/kot_print_failure_host.h"

#include <QDebug>

#include "l10n/app_localizations.h"
#include "services/printing/print_job.h"
#include "services/printing/windows_printer_queue.h"
#include "widgets/pos_toast_host.h"

#include <algorithm>

namespace {

// Names the form under which the host remembers a dismissal. The tests run in the same order as in
// KotPrintFailureDialogState::form(), so a failure that is both out of paper and without a printer
// counts as "paperOut" in both.
QString failureForm(const PrintJobFailure &failure)
{
    if (failure.paperOut)
        return QStringLiteral("paperOut");
    return failure.isMissingPrinter() ? QStringLiteral("missingPrinter") : QStringLiteral("failed");
}

struct PrintFailureCause
{
    // A whole sentence with its full stop, whereas fix has none because message() continues it
    // after a dash.
    QString why;
    QString fix;
};

// What a printer that blocks printing says of its print queue now.
std::optional<PrintQueueRefusal> refusalOfHealth(const PrinterHealth &health)
{
    const auto has = [&health](const char *word) { return health.issues.contains(QLatin1String(word)); };
    // The order decides when a printer reports several issues: a queue that is both rejecting and
    // paused is told as rejecting.
    if (has("rejecting"))
        return PrintQueueRefusal::rejecting;
    if (has("paused") || has("stopped"))
        return PrintQueueRefusal::paused;
    if (has("held"))
        return PrintQueueRefusal::held;
    // "missing" speaks of a print queue only for a USB printer that is not also offline. In other
    // cases no refusal is returned and the caller keeps the one from the failed job.
    const bool queue = health.config && health.config->connection == PosPrinterConnection::usb;
    if (queue && has("missing") && !has("offline"))
        return PrintQueueRefusal::missing;
    return std::nullopt;
}

// A print queue says why it kept the job from the paper; anything else is
// a printer that did not answer. A printer that blocks printing now says
// why as it stands, not as it stood when the job failed.
PrintFailureCause printFailureCause(const PrintJobFailure &failure, const std::optional<PrinterHealth> &now)
{
    // Starts from what the job's own error says. The printer's present state replaces it only when
    // it names a cause itself, so a blocking printer without a known issue does not erase the
    // earlier reason.
    std::optional<PrintQueueRefusal> refusal = printQueueRefusalOf(failure.error);
    if (now && now->blocksPrinting()) {
        if (const std::optional<PrintQueueRefusal> current = refusalOfHealth(*now))
            refusal = current;
    }
    // Having no refusal is folded into the refused case so that one switch covers both. That case
    // then checks the optional itself: a real refusal means the queue dropped the job, and an
    // empty one falls through to the disconnected text.
    switch (refusal.value_or(PrintQueueRefusal::refused)) {
    case PrintQueueRefusal::rejecting:
        return {QStringLiteral("The printer's queue is not accepting jobs."),
                QStringLiteral("Let the queue accept jobs in the system's printer settings")};
    case PrintQueueRefusal::paused:
        return {QStringLiteral("The printer's queue is paused."),
                QStringLiteral("Resume the queue in the system's printer settings")};
    case PrintQueueRefusal::missing:
        return {QStringLiteral("The printer's queue is no longer in the print system."),
                QStringLiteral("Add the printer again in the system's printer settings, or choose another in "
                               "Printer setup")};
    case PrintQueueRefusal::unreachable:
        return {QStringLiteral("The print service of this computer is not running."),
                QStringLiteral("Start the print service or restart the computer")};
    case PrintQueueRefusal::held:
        return {QStringLiteral("The printer is not taking jobs: its queue holds them."),
                QStringLiteral("Check the printer's power, paper and cable")};
    case PrintQueueRefusal::refused:
        if (refusal)
            return {QStringLiteral("The printer's queue dropped the job."),
                    QStringLiteral("Check the printer in the system's printer settings")};
        break;
    }
    return {QStringLiteral("The printer is disconnected or not responding."), QStringLiteral("Reconnect the printer")};
}

// Starts a task nobody waits for and logs its exceptions, which would otherwise reach no caller.
// The label is kept as a bare pointer while the task is suspended, so pass a string literal.
void runQuietly(QCoro::Task<void> task, const char *what)
{
    // The task comes in as a parameter because parameters live in the coroutine's frame. A capture
    // would die with the lambda object at the end of this statement, while the coroutine may still
    // be suspended.
    [](QCoro::Task<void> inner, const char *label) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (const std::exception &error) {
            qWarning().noquote() << "[PRINT]" << label << "failed:" << error.what();
        } catch (...) {
            qWarning().noquote() << "[PRINT]" << label << "failed";
        }
    }(std::move(task), what);
}

} // namespace

KotPrintFailureDialogState::KotPrintFailureDialogState(PrintJobFailure failure, PrintJobCoordinator *coordinator,
                                                       PrinterStatusService *printerStatus,
                                                       std::chrono::milliseconds closeDelay, QObject *parent)
    : QObject(parent), m_failure(std::move(failure)), m_coordinator(coordinator), m_printerStatus(printerStatus)
{
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(closeDelay);
    connect(&m_closeTimer, &QTimer::timeout, this, &KotPrintFailureDialogState::close);
    if (m_coordinator) {
        connect(m_coordinator, &PrintJobCoordinator::jobSettled, this, &KotPrintFailureDialogState::onJobSettled);
        connect(m_coordinator, &PrintJobCoordinator::changed, this, &KotPrintFailureDialogState::watchRetry);
        connect(m_coordinator, &PrintJobCoordinator::failed, this, &KotPrintFailureDialogState::watchRetry);
        // The job failed again: its latest failure is the one to tell.
        connect(m_coordinator, &PrintJobCoordinator::failed, this, [this](const PrintJobFailure &again) {
            // Failures of other jobs are not this dialog's business: they stay with the
            // coordinator until the host pumps again.
            if (m_closed || m_resumed || again.jobKey != m_failure.jobKey)
                return;
            m_failure = again;
            emit changed();
        });
    }
    if (m_printerStatus) {
        connect(m_printerStatus, &PrinterStatusService::changed, this, &KotPrintFailureDialogState::watchHealth);
        // Asks for a fresh check on opening; its result arrives through the signal connected above
        // and may change the cause shown.
        runQuietly(m_printerStatus->refresh(false), "printer check");
    }
}

QString KotPrintFailureDialogState::form() const
{
    // Tested first because m_failure still holds the old failure after the job has printed.
    if (m_resumed)
        return QStringLiteral("resumed");
    if (m_failure.paperOut)
        return QStringLiteral("paperOut");
    if (m_failure.isMissingPrinter())
        return QStringLiteral("missingPrinter");
    return QStringLiteral("failed");
}

QString KotPrintFailureDialogState::title() const
{
    const QString f = form();
    if (f == u"resumed")
        return QStringLiteral("Printing resumed");
    if (f == u"paperOut")
        return QStringLiteral("Printer paper roll over");
    if (f == u"missingPrinter")
        return QStringLiteral("No printer selected");
    return m_failure.kind == PrintJobKind::receipt ? QStringLiteral("Receipt printing failed")
                                                   : QStringLiteral("KOT printing failed");
}

QString KotPrintFailureDialogState::message() const
{
    const QString f = form();
    // Two rounds of one order fail as two dialogs: each names its round.
    const QString number = m_failure.kind == PrintJobKind::kot && m_failure.kotRound > 1
                               ? m_failure.orderNumber + QStringLiteral(" (round %1)").arg(m_failure.kotRound)
                               : m_failure.orderNumber;
    const QString slip = m_failure.kind == PrintJobKind::receipt ? QStringLiteral("Receipt") : QStringLiteral("KOT");
    if (f == u"resumed")
        return slip + QStringLiteral(" for ") + number + QStringLiteral(" is printing again.");
    if (f == u"paperOut")
        return QStringLiteral("The printer paper roll is finished or not detected.\n\n"
                              "Replace the roll. Printing continues automatically.");
    if (f == u"missingPrinter")
        return QStringLiteral("Select a receipt printer in Printer setup.\n\nOrder ") + number
            + QStringLiteral(" is saved. ") + slip + QStringLiteral(" prints automatically once a printer is ready.");
    const QString error = m_failure.errorText();
    // Decided before the printer's health is looked at, since no state of the printer changes this
    // outcome and the promise of automatic printing below would not hold.
    if (isUnprintableKotText(error.toLower())) {
        // Nothing at the printer will print it: the staff decide.
        return error + QStringLiteral("\n\nOrder ") + number
            + QStringLiteral(" is saved. Check with the kitchen, then print its ticket by hand from the order if it "
                             "is still needed.");
    }
    // Stays empty until the service has checked the printer once. Until then the cause comes from
    // the failure alone, not from a health value that rests on no check.
    std::optional<PrinterHealth> now;
    if (m_printerStatus && m_printerStatus->hasChecked())
        now = m_printerStatus->health();
    const PrintFailureCause cause = printFailureCause(m_failure, now);
    return cause.why + QStringLiteral("\n\nOrder ") + number + QStringLiteral(" is saved. ") + cause.fix
        + QString::fromUtf8(" \u2014 ") + (m_failure.kind == PrintJobKind::receipt ? QStringLiteral("the receipt") : slip)
        + QStringLiteral(" prints automatically.");
}

QString KotPrintFailureDialogState::icon() const
{
    if (m_resumed)
        return QStringLiteral("check_circle");
    // The paper roll is the one failure staff fix at the printer itself: its
    // icon is the rounded one, every other failure the outlined one.
    return m_failure.paperOut ? QStringLiteral("print_disabled_round") : QStringLiteral("print_disabled_outline");
}

QString KotPrintFailureDialogState::retryLabel() const
{
    return m_retrying ? QString::fromUtf8("Retrying\u2026") : QStringLiteral("Retry now");
}

void KotPrintFailureDialogState::watchHealth()
{
    if (m_closed || m_resumed || !m_printerStatus)
        return;
    const PrinterHealth health = m_printerStatus->health();
    if (!health.printsAgain()) {
        emit changed(); // the cause follows the printer
        return;
    }
    // A printer that reads well has not printed anything yet: the dialog
    // turns to "Printing resumed" only once this job is on paper.
    if (m_coordinator) {
        // The coordinator is told the new health before the retry is asked for, the same order as
        // in KotPrintFailureHostState::watchPrinter(). m_retrying stays untouched, so the button
        // does not show this retry.
        m_coordinator->onHealthChanged(health);
        runQuietly(m_coordinator->retryFailed(), "retry after the printer came back");
    }
}

// Ends the dialog's wait for its job. A printed job turns it to the resumed form for the close
// delay; one that settled unprinted closes it at once, without counting as dismissed.
void KotPrintFailureDialogState::onJobSettled(const QString &jobKey, bool printed)
{
    if (m_closed || m_resumed || jobKey != m_failure.jobKey)
        return;
    if (!printed) {
        // Printed by hand, or nothing left to print.
        close();
        return;
    }
    // The retry flags are cleared before changed() goes out so that listeners never see a resumed
    // dialog that is still retrying. It also makes a retry() still waiting stop at its check after
    // the await.
    m_resumed = true;
    m_retrying = false;
    m_retryQueued = false;
    emit changed();
    m_closeTimer.start();
}

void KotPrintFailureDialogState::watchRetry()
{
    // Runs on every change in the coordinator but acts only after retry() has seen the job queued.
    // While the job is still in the queue, the "Retrying" label stays.
    if (!m_retryQueued || (m_coordinator && m_coordinator->isQueued(m_failure.jobKey)))
        return;
    // Back from the printer without printing: it failed again.
    m_retryQueued = false;
    m_retrying = false;
    emit changed();
}

void KotPrintFailureDialogState::retryNow()
{
    runQuietly(retry(), "Retry now");
}

QCoro::Task<void> KotPrintFailureDialogState::retry()
{
    // A second press while a retry is under way does nothing, so one dialog never has two retries
    // waiting.
    if (m_resumed || m_retrying || m_closed || !m_coordinator)
        co_return;
    // The host may delete the dialog while the retry is awaited. After the await no member may be
    // touched until this pointer has been checked.
    QPointer<KotPrintFailureDialogState> self(this);
    m_retrying = true;
    emit changed();
    QPointer<PrintJobCoordinator> coordinator = m_coordinator;
    try {
        co_await coordinator->retryJob(m_failure.jobKey);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PRINT] Retry now failed:" << error.what();
    } catch (...) {
        qWarning().noquote() << "[PRINT] Retry now failed";
    }
    // A cleared m_retrying means the job was printed during the wait and onJobSettled() has
    // already set the final state, which must not be overwritten.
    if (!self || m_resumed || !m_retrying)
        co_return;
    // "Retrying…" lasts while the ticket is at the printer.
    m_retryQueued = coordinator && coordinator->isQueued(m_failure.jobKey);
    // From here watchRetry() or onJobSettled() ends the retry. A job that is not in the queue
    // would leave neither with anything to report, so the label is reset below.
    if (m_retryQueued)
        co_return;
    m_retrying = false;
    emit changed();
}

void KotPrintFailureDialogState::dismiss()
{
    if (m_closed)
        return;
    // Set before close(), because the host reads it while handling closed(). Closing a dialog that
    // already says printing resumed is no dismissal, so a later failure of that job is shown
    // again.
    m_dismissed = !m_resumed;
    close();
}

void KotPrintFailureDialogState::close()
{
    if (m_closed)
        return;
    // Set before the signal so that a second close(), from the timer or the staff, cannot emit
    // closed() twice.
    m_closed = true;
    m_closeTimer.stop();
    emit closed();
}

KotPrintFailureHostState::KotPrintFailureHostState(QObject *parent) : QObject(parent) {}

KotPrintFailureHostState::~KotPrintFailureHostState()
{
    disconnect(m_subscription);
    disconnect(m_printerWatch);
}

void KotPrintFailureHostState::setCoordinator(PrintJobCoordinator *coordinator)
{
    // The same coordinator is passed over only while its connection is alive; after a lost
    // connection it is subscribed again.
    if (m_coordinator == coordinator && m_subscription)
        return;
    disconnect(m_subscription);
    m_coordinator = coordinator;
    if (coordinator) {
        m_subscription = connect(coordinator, &PrintJobCoordinator::failed, this, [this] { pump(); });
        // Failures offered before we listened (restored at start) come too.
        QTimer::singleShot(0, this, [this] { pump(); });
    }
    emit changed();
}

void KotPrintFailureHostState::setPrinterStatus(PrinterStatusService *status)
{
    if (m_printerStatus == status)
        return;
    disconnect(m_printerWatch);
    m_printerStatus = status;
    if (status)
        m_printerWatch = connect(status, &PrinterStatusService::changed, this, &KotPrintFailureHostState::watchPrinter);
    emit changed();
}

// Failures that arrive while the view is not ready are not lost: pump() leaves them pending with
// the coordinator and this call picks them up.
void KotPrintFailureHostState::setViewReady(bool ready)
{
    if (m_viewReady == ready)
        return;
    m_viewReady = ready;
    emit changed();
    if (ready)
        pump();
}

void KotPrintFailureHostState::pump()
{
    // Only one dialog is open at a time. A failure that comes meanwhile waits in the coordinator
    // until onDialogClosed() pumps again.
    if (!m_viewReady || m_dialog || !m_coordinator)
        return;
    // The loop walks its own copy, because acknowledging a failure may change the coordinator's
    // list.
    const QList<PrintJobFailure> pending = m_coordinator->pendingKotFailures();
    for (const PrintJobFailure &failure : pending) {
        // A job that was never dismissed gives an empty string here, which equals no form. A
        // ticket dismissed as "paperOut" is acknowledged silently if it fails that way again, but
        // gets a new dialog if it comes back as "failed".
        if (m_dismissedForms.value(failure.jobKey) == failureForm(failure)) {
            m_coordinator->ackFailure(failure.jobKey);
            continue;
        }
        // Paper out is tested first, so such a failure gets its dialog even if it also counts as a
        // missing printer. The return leaves the remaining failures pending for later.
        if (failure.paperOut || !failure.isMissingPrinter()) {
            show(failure);
            return;
        }
        // No printer chosen is how this device is set up, not a fault: a
        // dialog per ticket would stop every send. Said once; the job stays
        // failed and prints once a printer is ready.
        m_coordinator->ackFailure(failure.jobKey);
        tellNoPrinter();
    }
}

void KotPrintFailureHostState::tellNoPrinter()
{
    // The flag holds until watchPrinter() sees a printer that prints again, so a run of tickets
    // without a printer gives one notice.
    if (m_toldNoPrinter)
        return;
    m_toldNoPrinter = true;
    showPosSnackBar(AppLocalizations::instance()->printerNoneChosenNotice(), noPrinterNoticeMs);
}

void KotPrintFailureHostState::watchPrinter()
{
    if (!m_printerStatus)
        return;
    const PrinterHealth health = m_printerStatus->health();
    if (!health.printsAgain())
        return;
    // Dismissals last only as long as the trouble they were made in: once the printer prints
    // again, a new failure of the same job opens a dialog.
    m_dismissedForms.clear();
    // The retry below is for tickets acknowledged behind the notice. An open dialog asks for its
    // own retry in watchHealth().
    if (!m_toldNoPrinter)
        return;
    // A printer at last: the kept tickets go to it, as a dialog's resume
    // would send them. Should it go, the next ticket says so again.
    m_toldNoPrinter = false;
    if (m_coordinator) {
        m_coordinator->onHealthChanged(health);
        runQuietly(m_coordinator->retryFailed(), "retry once a printer is chosen");
    }
}

void KotPrintFailureHostState::show(const PrintJobFailure &failure)
{
    // Replaces m_dialog without closing an earlier one, so call this only when none is open, as
    // pump() makes sure.
    m_dialog = new KotPrintFailureDialogState(failure, m_coordinator, m_printerStatus, m_closeDelay, this);
    connect(m_dialog, &KotPrintFailureDialogState::closed, this, &KotPrintFailureHostState::onDialogClosed);
    emit changed();
}

void KotPrintFailureHostState::onDialogClosed()
{
    KotPrintFailureDialogState *closedDialog = m_dialog;
    if (!closedDialog)
        return;
    // Cleared first, because pump() at the end returns at once while a dialog is set. The failure
    // must also be acknowledged before that call, or the same one could still be pending and open
    // again.
    m_dialog = nullptr;
    if (closedDialog->dismissed())
        m_dismissedForms.insert(closedDialog->failure().jobKey, failureForm(closedDialog->failure()));
    // Also drops a later failure of the same job that came while it was open.
    if (m_coordinator)
        m_coordinator->ackFailure(closedDialog->failure().jobKey);
    // Deletion is deferred because this runs inside the dialog's own closed() signal, and close()
    // still has to return into a living object.
    closedDialog->deleteLater();
    emit changed();
    pump();
}
