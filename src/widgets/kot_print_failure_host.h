#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>

#include "services/printing/print_job_coordinator.h"
#include "services/printing/printer_status_service.h"

// One failed kitchen ticket shown to the staff: why it did not print, that
// the order is saved, "Retry now", and "Printing resumed" once the ticket has
// printed (it then closes itself). A printer that reads well again sends the
// kept tickets to it. Made by KotPrintFailureHostState.
class KotPrintFailureDialogState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString orderNumber READ orderNumber CONSTANT)
    // "resumed", "paperOut", "missingPrinter" or "failed".
    Q_PROPERTY(QString form READ form NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(bool resumed READ resumed NOTIFY changed)
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)

public:
    KotPrintFailureDialogState(PrintJobFailure failure, PrintJobCoordinator *coordinator,
                               PrinterStatusService *printerStatus, std::chrono::milliseconds closeDelay,
                               QObject *parent = nullptr);

    PrintJobFailure failure() const { return m_failure; }
    QString orderNumber() const { return m_failure.orderNumber; }
    QString form() const;
    QString title() const;
    QString message() const;
    QString icon() const;
    bool resumed() const { return m_resumed; }
    bool retrying() const { return m_retrying; }
    QString retryLabel() const;
    bool isClosed() const { return m_closed; }

    // "Retry now": this ticket back to the printer, whatever its last failure,
    // with the other kept ones; a failure is logged and the dialog stays.
    Q_INVOKABLE void retryNow();
    QCoro::Task<void> retry();
    Q_INVOKABLE void dismiss();
    bool dismissed() const { return m_dismissed; }

signals:
    void changed();
    // Once, however it closed.
    void closed();

private:
    void watchHealth();
    void onJobSettled(const QString &jobKey, bool printed);
    void watchRetry();
    void close();

    PrintJobFailure m_failure;
    QPointer<PrintJobCoordinator> m_coordinator;
    QPointer<PrinterStatusService> m_printerStatus;
    QTimer m_closeTimer;
    bool m_resumed = false;
    bool m_retrying = false;
    // Retry now put the ticket back in the queue; "Retrying…" waits for it.
    bool m_retryQueued = false;
    bool m_closed = false;
    bool m_dismissed = false;
};

// Turns the print queue's failed kitchen tickets into one blocking dialog at
// a time, oldest first, over every screen; a device with no printer chosen
// gets one toast instead. The view sets viewReady once it is
// up; failures that came earlier (restored at start) wait for it.
class KotPrintFailureHostState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PrintJobCoordinator *coordinator READ coordinator WRITE setCoordinator NOTIFY changed)
    Q_PROPERTY(PrinterStatusService *printerStatus READ printerStatus WRITE setPrinterStatus NOTIFY changed)
    Q_PROPERTY(bool viewReady READ viewReady WRITE setViewReady NOTIFY changed)
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(KotPrintFailureDialogState *dialog READ dialog NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds resumedCloseDelay{900};
    // The one notice of a device with no printer chosen stays long enough to read.
    static constexpr int noPrinterNoticeMs = 6000;

    explicit KotPrintFailureHostState(QObject *parent = nullptr);
    ~KotPrintFailureHostState() override;

    PrintJobCoordinator *coordinator() const { return m_coordinator; }
    void setCoordinator(PrintJobCoordinator *coordinator);
    PrinterStatusService *printerStatus() const { return m_printerStatus; }
    void setPrinterStatus(PrinterStatusService *status);
    bool viewReady() const { return m_viewReady; }
    void setViewReady(bool ready);
    bool showing() const { return m_dialog != nullptr; }
    KotPrintFailureDialogState *dialog() const { return m_dialog; }
    // Tests shorten the pause before a resumed dialog closes.
    void setCloseDelay(std::chrono::milliseconds delay) { m_closeDelay = delay; }

signals:
    void changed();

private:
    void pump();
    void show(const PrintJobFailure &failure);
    void onDialogClosed();
    void tellNoPrinter();
    void watchPrinter();

    QPointer<PrintJobCoordinator> m_coordinator;
    QPointer<PrinterStatusService> m_printerStatus;
    QMetaObject::Connection m_subscription;
    QMetaObject::Connection m_printerWatch;
    bool m_toldNoPrinter = false;
    // Dismissed tickets by job key, with the form they failed in: the queue's
    // own retries fail them again the same way while the printer stays down,
    // and that is nothing new to show. A new form, or the printer back, is.
    QHash<QString, QString> m_dismissedForms;
    QPointer<KotPrintFailureDialogState> m_dialog;
    bool m_viewReady = false;
    std::chrono::milliseconds m_closeDelay = resumedCloseDelay;
};
