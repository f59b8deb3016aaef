#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "services/pos_time_limit.h"
#include "services/printing/print_job.h"
#include "services/printing/print_job_coordinator.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/windows_printer_queue.h"

// The printer calls and timings the queue uses; tests shorten the timings.
struct PrintJobQueueSetup
{
    // The kitchen ticket of one round (0: the round is not known) of the
    // order of that number and id (0 when unknown), its slips from
    // resume.from on, telling resume.progress how far it got.
    std::function<QCoro::Task<void>(QString orderNumber, qint64 kotRound, qint64 orderId, PosSession session,
                                    KotSlipsResume resume)>
        printKot;
    std::function<QCoro::Task<void>(qint64 orderId, PosSession session)> printReceipt;
    // A receipt job without an order id.
    std::function<QCoro::Task<void>(QString orderNumber, PosSession session)> printReceiptByNumber;
    // An offline sale's kitchen ticket from the sale kept on this device.
    std::function<QCoro::Task<void>(QString localUuid, PosSession session)> printOfflineKot;
    // An offline sale's receipt.
    std::function<QCoro::Task<void>(QString localUuid, PosSession session)> printOfflineReceipt;
    // Once that receipt is out, by this register or by the print queue from
    // its held copy: the sale marked printed, and a cash sale's drawer kick.
    std::function<QCoro::Task<void>(QString localUuid, PosSession session)> offlineReceiptOut;
    // The cash drawer kick after a receipt that a shut drawer waited for.
    std::function<QCoro::Task<void>()> openDrawer;
    // Takes back the copy of a job that a print queue held (the printer did
    // not take it) before the job goes again; fails when the print system
    // does not answer. Unset: every copy counts as withdrawn.
    std::function<QCoro::Task<PrintQueueWithdrawal>(PrintQueueJob copy)> withdrawHeldCopy;
    // Those copies by job key, kept across a restart; unset keeps them for the run only.
    std::function<QHash<QString, PrintQueueJob>()> loadHeldCopies;
    std::function<void(const QHash<QString, PrintQueueJob> &copies)> saveHeldCopies;
    // How far each kept kitchen ticket got ("out" of "total" slips), kept
    // like the copies.
    std::function<QHash<QString, QPair<int, int>>()> loadKotSlipsOut;
    std::function<void(const QHash<QString, QPair<int, int>> &slipsOut)> saveKotSlipsOut;
    // Installs the watch told of every job the print system takes and
    // settles; unset: a job is on record only once its follow failed.
    std::function<void(WindowsPrinterQueue::HandOverWatch watch)> watchHandOvers;
    // Jobs handed over that nobody keeps (drawer kicks, reprints) while they
    // are followed; left over by a run that ended, they are taken back.
    std::function<QList<PrintQueueJob>()> loadLooseCopies;
    std::function<void(const QList<PrintQueueJob> &copies)> saveLooseCopies;
    std::function<QCoro::Task<void>()> warmUp;
    // A printer is saved on this device; unset counts as saved.
    std::function<bool()> printerSaved;
    // The device's "Auto-print KOT" switch; unset counts as on.
    std::function<bool()> kitchenTicketsOn;
    // Before a kept kitchen ticket prints: why the kitchen needs it no more
    // (the order as the server has it now says its ticket printed at its
    // register, the kitchen has its round, or it was cancelled); nothing
    // when it still does, or when the server cannot say. Unset: never asked.
    std::function<QCoro::Task<std::optional<QString>>(PrintJob job, PosSession session)> kitchenHasTicket;
    // The keys printed, skipped or completed by hand, newest last, kept
    // across a restart; unset keeps them for the run only.
    std::function<QStringList()> loadDoneKeys;
    std::function<void(const QStringList &keys)> saveDoneKeys;
    // The server's remaining rest time; nothing when not rate-limited.
    std::function<std::optional<std::chrono::milliseconds>()> rateLimitRemaining;
    std::function<QDateTime()> now;

    std::chrono::milliseconds healthWatchInterval{2000};
    std::chrono::milliseconds defaultCoolDown{20000};
    std::chrono::milliseconds coolDownMargin{250};
    // The wait before each try of a kitchen ticket whose slips are not ready.
    QList<std::chrono::milliseconds> kotTryDelays{std::chrono::milliseconds(0),    std::chrono::milliseconds(200),
                                                  std::chrono::milliseconds(400),  std::chrono::milliseconds(700),
                                                  std::chrono::milliseconds(1000), std::chrono::milliseconds(1500),
                                                  std::chrono::milliseconds(2000)};

    // The saved printer's operations, the API's rate limit and the wall clock.
    static PrintJobQueueSetup standard();
};

// The print queue of the register: kitchen tickets first, one job at a time,
// each automatic ticket and receipt printed once, open jobs kept in
// PendingPrintJobStore and failed ones retried once the printer is usable.
class QueuedPrintJobCoordinator : public PrintJobCoordinator
{
    Q_OBJECT

public:
    explicit QueuedPrintJobCoordinator(QObject *parent = nullptr);
    QueuedPrintJobCoordinator(PrintJobQueueSetup setup, QObject *parent = nullptr);
    ~QueuedPrintJobCoordinator() override;

    void attach(PrinterStatusService *status, ServerUrlSource serverUrl, SessionSource session) override;
    // Brings the open jobs of the last run back as failed jobs and offers
    // their unprinted kitchen tickets to the staff; attach starts it, once.
    QCoro::Task<void> restore();
    void onHealthChanged(const PrinterHealth &health) override;

    // Never throw: printing failures are kept, logged and reported.
    QCoro::Task<void> enqueueKot(qint64 orderId, QString orderNumber, QString source,
                                 KotEnqueueOptions options = {}) override;
    QCoro::Task<void> enqueueReceipt(qint64 orderId, QString orderNumber) override;
    QCoro::Task<void> enqueueReceiptOpeningDrawer(qint64 orderId, QString orderNumber) override;
    QCoro::Task<void> enqueuePaidReceipt(qint64 orderId, QString orderNumber, bool openDrawer = false) override;
    QCoro::Task<void> enqueueCashReceipt(qint64 orderId, QString orderNumber, bool paid,
                                         std::function<QCoro::Task<bool>()> kick) override;
    void completeHandPrinted(PrintJobKind kind, QString orderNumber) override;
    void completeHandPrinted(PrintJobKind kind, QString orderNumber, qint64 orderId) override;
    void completeHandPrinted(PrintJobKind kind, QString orderNumber, qint64 orderId, bool paidReceipt);
    void completeHandPrintedReceipt(QString orderNumber, bool paid) override;
    void completeHandPrintedReceipt(QString orderNumber, bool paid, qint64 orderId) override;
    void markKitchenTicketSent(qint64 orderId, QString orderNumber) override;
    QCoro::Task<void> keepFailedOfflineKot(QString localUuid, QString localNumber, std::exception_ptr error) override;
    QCoro::Task<void> keepFailedOfflineReceipt(QString localUuid, QString localNumber,
                                               std::exception_ptr error) override;
    QCoro::Task<void> retryFailed() override;
    QCoro::Task<void> retryJob(QString jobKey) override;
    bool isQueued(const QString &jobKey) const override { return m_queuedKeys.contains(jobKey); }
    QCoro::Task<void> warmPrinter() override;
    void ackFailure(const QString &jobKey) override;
    void noteServerLastOrderId(qint64 lastOrderId) override;
    void setTillSource(TillSource till) override { m_till = std::move(till); }
    void setKeepsKitchenTickets(std::function<bool()> keeps) override { m_keepsKitchenTickets = std::move(keeps); }
    // The switch went off: every kitchen ticket waiting or kept here is
    // dropped, said in the log; gives how many.
    int dropKeptKitchenTickets();
    void dispose() override;

    QList<PrintJobFailure> pendingKotFailures() const override { return m_pendingKotFailures; }
    QStringList queuedKeys() const;
    QStringList failedKeys() const { return m_failedOrder; }
    bool isDone(const QString &jobKey) const { return m_done.contains(jobKey); }
    bool isDraining() const { return m_draining; }
    bool isHealthWatchRunning() const { return m_healthWatch.isActive(); }
    bool isCoolingDown() const { return m_coolDown.isActive(); }
    // The print queue's copy of a kept job, which it may still print.
    std::optional<PrintQueueJob> heldCopy(const QString &jobKey) const
    {
        return m_heldCopies.contains(jobKey) ? std::optional<PrintQueueJob>(m_heldCopies.value(jobKey)) : std::nullopt;
    }

private:
    PrintJob receiptJob(qint64 orderId, const QString &orderNumber, bool openDrawer, bool paid) const;
    QCoro::Task<void> queue(PrintJob job, bool append = false);
    QCoro::Task<void> queueReceipt(qint64 orderId, QString orderNumber, bool openDrawer, bool paid = false);
    void startDrain();
    QCoro::Task<void> drain();
    QCoro::Task<void> printJob(PrintJob job);
    QCoro::Task<void> printKot(PrintJob job);
    void checkHealthGate(const PrintJob &job) const;
    bool passesHealthGate(const PrintJob &job) const;
    // The print queue printed the held copy of the job first: nothing to send.
    QCoro::Task<bool> printedByPrintQueue(PrintJob job);
    void keepHeldCopy(const QString &key, const PrintQueueJob &copy);
    void forgetHeldCopy(const QString &key);
    void withdrawHeldCopyQuietly(const QString &key);
    void withdrawQuietly(const PrintQueueJob &copy);
    void onHandedOver(const PrintQueueJob &copy, PrintQueueCopy fate);
    void onHandOverSettled(const PrintQueueJob &copy);
    void saveLooseCopies();
    // Waits for the checkout's own kick of that receipt's drawer; true when
    // it opened the drawer, which the receipt then no longer owes.
    QCoro::Task<bool> drawerOpenedAtCheckout(QString key);
    void settleDrawer(const QString &key);
    void noteKotSlipsOut(const QString &key, int out, int total);
    void forgetKotSlipsOut(const QString &key);
    // Kept jobs that may go again, oldest first, put ahead of the queue.
    bool requeueKeptAhead();
    bool requeueKeptAheadOfNext(QSet<QString> &pulledAhead);
    bool restingFromServer() const;
    QList<PrintJob> keptToRetry() const;
    QCoro::Task<void> handleFailure(PrintJob job, std::exception_ptr error);
    QCoro::Task<void> keepFailedOfflineJob(PrintJobKind kind, QString localUuid, QString localNumber,
                                           std::exception_ptr error);
    QCoro::Task<void> runRetry();
    void startCoolDown();
    void onHealthWatch();
    void rememberDone(const QString &key);
    // The server and branch the jobs queued now belong to.
    QString currentPlace() const;
    void dropFailed(const QString &key);
    void openDrawerQuietly();
    // The kick a receipt owes fires at the till of its sale only; false,
    // said in the log, for a sale of a closed shift or of another register.
    bool drawerMayOpen(const PrintJob &receipt, bool quiet = false) const;
    // Done without printing: out of every list, remembered and unstored.
    void settleUnprinted(const QString &key);
    bool billOvertaken(const PrintJob &job) const;
    void dropOvertakenBill(const PrintJob &bill);
    void stopWatchWhenNothingFailed();
    void offerFailure(const PrintJobFailure &failure);

    PrintJobQueueSetup m_setup;
    QPointer<PrinterStatusService> m_status;
    ServerUrlSource m_serverUrl;
    TillSource m_till;
    std::function<bool()> m_keepsKitchenTickets;
    SessionSource m_session;

    std::deque<PrintJob> m_queue;
    QSet<QString> m_queuedKeys;
    // The keys, as they were before they named the server, of the jobs this
    // run queued: the restore does not bring back an old row of one of them.
    QSet<QString> m_oldFormKeys;
    PrintJobDoneKeys m_done;
    QHash<QString, PrintJob> m_failed;
    QStringList m_failedOrder;
    QList<PrintJobFailure> m_pendingKotFailures;
    QHash<QString, PrintQueueJob> m_heldCopies;
    // Kitchen tickets part printed: slips out, slips in the ticket.
    QHash<QString, QPair<int, int>> m_kotSlipsOut;
    // The job being printed, whose print-queue copies are its own.
    QString m_printingKey;
    QList<PrintQueueJob> m_looseCopies;
    // Checkout kicks in flight, by the key of the receipt that owes the drawer.
    QHash<QString, std::shared_ptr<PosTimeLimitSignal>> m_kicks;
    // Receipts whose drawer the checkout's kick opened.
    QSet<QString> m_drawerOpened;
    bool m_draining = false;
    std::shared_ptr<PosTimeLimitSignal> m_retry; // the retry pass in flight
    QTimer m_healthWatch;
    QTimer m_coolDown;
    std::optional<PrinterHealthState> m_lastState;
    QStringList m_lastIssues;
    bool m_restored = false;
    bool m_disposed = false;
};
