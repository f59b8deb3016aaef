#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

#include "models/session.h"
#include "services/printing/printer_health.h"
#include "utils/pos_errors.h"

class PrinterStatusService;

enum class PrintJobKind { kot, receipt };

// One kitchen ticket (or offline sale's receipt) that did not print, as the
// staff are told of it.
struct PrintJobFailure
{
    PrintJobKind kind = PrintJobKind::kot;
    QString orderNumber;
    // The kitchen round of the ticket; 0 or 1 for the order's first.
    qint64 kotRound = 0;
    bool paperOut = false;
    std::exception_ptr error;
    QString jobKey;

    bool kotNotReady() const;
    bool isMissingPrinter() const;
    QString errorText() const;
};

Q_DECLARE_METATYPE(PrintJobFailure)

// How a kitchen ticket is asked for. Build it in a named local before the
// co_await (GCC 12 mishandles brace-init lists inside co_await expressions).
struct KotEnqueueOptions
{
    // The cashier settled the order at the register: no fulfilment check.
    bool cashierCheckout = false;
    // This device sent the round to the kitchen (a waiter's send).
    bool sentHere = false;
    // This device prints the kitchen's tickets (a register with its kitchen
    // switch on): without a printer saved the ticket waits here, like a
    // checkout's, until one is.
    bool keepWithoutPrinter = false;
    // The order as the server sent it, found by a poll: printed when it may
    // go to the kitchen, and only on a device with a printer saved.
    std::optional<QJsonObject> order = std::nullopt;
    // The kitchen round this ticket carries ("kot_round"); 0 when unknown.
    qint64 kotRound = 0;
};

// The queue of kitchen-ticket and receipt print jobs. The root application
// object creates one, attaches it to the printer status and to the register
// controller's server address and session, and hands it to the controllers.
class PrintJobCoordinator : public QObject
{
    Q_OBJECT

public:
    using ServerUrlSource = std::function<std::optional<QString>()>;
    using SessionSource = std::function<std::optional<PosSession>()>;

    explicit PrintJobCoordinator(QObject *parent = nullptr);
    ~PrintJobCoordinator() override;

    // Keeps the sources and restores the jobs left pending or failed.
    virtual void attach(PrinterStatusService *status, ServerUrlSource serverUrl, SessionSource session) = 0;
    // Every new health of the printer; failed jobs are retried once printing
    // is no longer blocked.
    virtual void onHealthChanged(const PrinterHealth &health) = 0;

    // Completes when the job is queued and stored, or refused (nothing to
    // print, automatic tickets switched off, an order that may not go to the
    // kitchen yet). Never throws: printing failures are the queue's own.
    virtual QCoro::Task<void> enqueueKot(qint64 orderId, QString orderNumber, QString source,
                                         KotEnqueueOptions options = {}) = 0;
    // Skips quietly when the branch prints neither customer nor counter
    // receipts for the register. Never throws.
    virtual QCoro::Task<void> enqueueReceipt(qint64 orderId, QString orderNumber) = 0;
    // A cash sale's receipt whose drawer did not open at the checkout (the
    // printer was down): the drawer opens once this receipt prints.
    virtual QCoro::Task<void> enqueueReceiptOpeningDrawer(qint64 orderId, QString orderNumber)
    {
        co_await enqueueReceipt(orderId, std::move(orderNumber));
    }
    // The receipt of the payment that settled the order, with its tip,
    // tendered and change. Printed once, whatever bill of the order printed
    // before it (an amount-due slip at Pay later or from the order card);
    // openDrawer as enqueueReceiptOpeningDrawer. Never throws.
    virtual QCoro::Task<void> enqueuePaidReceipt(qint64 orderId, QString orderNumber, bool openDrawer = false)
    {
        if (openDrawer)
            co_await enqueueReceiptOpeningDrawer(orderId, std::move(orderNumber));
        else
            co_await enqueueReceipt(orderId, std::move(orderNumber));
    }
    // The receipt of a payment whose cash was just taken here (the paid
    // receipt when `paid`, else the bill): `kick` opens the drawer now and
    // answers whether it did. A drawer that did not open opens once, when
    // that receipt prints or, with receipts switched off, when the printer
    // answers. Never throws.
    virtual QCoro::Task<void> enqueueCashReceipt(qint64 orderId, QString orderNumber, bool paid,
                                                 std::function<QCoro::Task<bool>()> kick)
    {
        const bool opened = co_await kick();
        if (paid)
            co_await enqueuePaidReceipt(orderId, std::move(orderNumber), !opened);
        else if (!opened)
            co_await enqueueReceiptOpeningDrawer(orderId, std::move(orderNumber));
        else
            co_await enqueueReceipt(orderId, std::move(orderNumber));
    }
    // The job of that kind for the order was printed by hand (a scanned
    // reprint): a failed one is not retried. Without queued jobs, nothing.
    virtual void completeHandPrinted(PrintJobKind kind, QString orderNumber);
    // The same, for jobs kept under the order's number or under its id.
    virtual void completeHandPrinted(PrintJobKind kind, QString orderNumber, qint64 orderId)
    {
        Q_UNUSED(orderId);
        completeHandPrinted(kind, std::move(orderNumber));
    }
    // The order's receipt was printed by hand as the order stood then: once
    // it was paid, that slip was its paid receipt, which then does not print
    // again by itself; before, it was a bill and the paid receipt is to come.
    virtual void completeHandPrintedReceipt(QString orderNumber, bool paid)
    {
        Q_UNUSED(paid);
        completeHandPrinted(PrintJobKind::receipt, std::move(orderNumber));
    }
    // The same for an order known by its id too (0 when not).
    virtual void completeHandPrintedReceipt(QString orderNumber, bool paid, qint64 orderId)
    {
        Q_UNUSED(orderId);
        completeHandPrintedReceipt(std::move(orderNumber), paid);
    }
    // The kitchen already has this order's ticket (an offline sale of this
    // register, printed from its local data or kept to print from it): no
    // ticket by the order's number or id is printed for it this run.
    virtual void markKitchenTicketSent(qint64 orderId, QString orderNumber)
    {
        Q_UNUSED(orderId);
        Q_UNUSED(orderNumber);
    }
    // An offline sale's kitchen ticket that did not print: kept as a failed
    // job like any other (stored, offered to the staff, retried once the
    // printer answers, restored after a restart), printed from the sale's
    // local data. Never throws.
    virtual QCoro::Task<void> keepFailedOfflineKot(QString localUuid, QString localNumber, std::exception_ptr error)
    {
        Q_UNUSED(localUuid);
        Q_UNUSED(localNumber);
        Q_UNUSED(error);
        co_return;
    }
    // The same for an offline sale's receipt; a cash sale's drawer opens
    // when it prints.
    virtual QCoro::Task<void> keepFailedOfflineReceipt(QString localUuid, QString localNumber,
                                                       std::exception_ptr error)
    {
        Q_UNUSED(localUuid);
        Q_UNUSED(localNumber);
        Q_UNUSED(error);
        co_return;
    }
    // The server's newest order id (its new-order baseline): marks of
    // orders above it on this server and branch are of a server started
    // afresh and are forgotten.
    virtual void noteServerLastOrderId(qint64 lastOrderId) { Q_UNUSED(lastOrderId); }
    // This register's till now ("t<terminal>/s<shift>"), none while no shift
    // is open: a cash drawer kick kept from a sale fires at its own till only.
    using TillSource = std::function<std::optional<QString>()>;
    virtual void setTillSource(TillSource till) { Q_UNUSED(till); }
    // This device is a register, which prints for the kitchen: without a
    // printer it keeps the kitchen's tickets whoever asks (its poll, its
    // docked kitchen board), as keepWithoutPrinter does.
    virtual void setKeepsKitchenTickets(std::function<bool()> keeps) { Q_UNUSED(keeps); }
    // Pre-connects the saved receipt printer; never throws.
    virtual QCoro::Task<void> warmPrinter() = 0;
    // Cancels timers; later calls do nothing.
    virtual void dispose() = 0;

    // The failed kitchen tickets nobody has acknowledged yet, oldest first.
    // Each is also announced once by failed().
    virtual QList<PrintJobFailure> pendingKotFailures() const { return {}; }
    virtual void ackFailure(const QString &jobKey) { Q_UNUSED(jobKey); }
    // Puts the failed jobs back in the queue; a second call while one runs
    // waits for it. May throw.
    virtual QCoro::Task<void> retryFailed() { co_return; }
    // The staff asked for this job: it goes back to the printer even after a
    // write that may have reached the paper, then the other failed jobs as
    // retryFailed() sends them. May throw.
    virtual QCoro::Task<void> retryJob(QString jobKey)
    {
        Q_UNUSED(jobKey);
        co_await retryFailed();
    }
    // The job waits in the queue or is printing.
    virtual bool isQueued(const QString &jobKey) const
    {
        Q_UNUSED(jobKey);
        return false;
    }

    // The refusal rules every coordinator applies before queueing: the
    // automatic-ticket switch first (a device's own checkouts and sends
    // included), then whether an order found by a poll may go to the
    // kitchen (not while it is held, nor an unpaid register order).
    static bool kotWanted(qint64 orderId, const QString &orderNumber, const QString &source,
                          const KotEnqueueOptions &options);
    static bool receiptWanted(qint64 orderId, const QString &orderNumber);

signals:
    void changed();
    void failed(const PrintJobFailure &failure);
    // The job left the queue for good: printed, or skipped or printed by hand.
    void jobSettled(const QString &jobKey, bool printed);
};
