#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <memory>
#include <optional>

#include "services/printing/print_job_coordinator.h"
#include "services/printing/printer_status_service.h"

// Doubles of the printing side that remember every call. Calls are also
// appended, as short words ("printJobs.attach", ...), to a shared journal
// when one is given, so a test can check the order across several doubles.
using RecordingJournal = std::shared_ptr<QStringList>;

class RecordingPrinterStatusService : public PrinterStatusService
{
    Q_OBJECT

public:
    explicit RecordingPrinterStatusService(RecordingJournal journal = {}, QObject *parent = nullptr);
    ~RecordingPrinterStatusService() override;

    // Runs inside dispose(), so a test can look at its neighbours then.
    std::function<void()> onDispose;
    int startCount = 0;   // calls of start()
    int checkCount = 0;   // checks actually begun (first start only)
    int disposeCount = 0;

    // Publishes a new health as a real check would.
    void publish(const PrinterHealth &health) { setHealth(health); }

    // Every start() call, also the ones that do nothing.
    QCoro::Task<void> recordStart();
    // Each refresh's allow-Bluetooth-scan flag.
    QCoro::Task<void> refresh(bool allowBluetoothScan = false) override;
    QList<bool> refreshes;

protected:
    QCoro::Task<void> startChecking() override;
    void stopChecking() override;

private:
    void note(const QString &word);
    RecordingJournal journal;
};

struct RecordedKot
{
    qint64 orderId = 0;
    QString orderNumber;
    QString source;
    bool cashierCheckout = false;
    std::optional<QJsonObject> order;
    qint64 kotRound = 0;
};

struct RecordedReceipt
{
    qint64 orderId = 0;
    QString orderNumber;
    bool opensDrawer = false;
    // The paid receipt of a settled order, not a bill.
    bool paid = false;
};

class RecordingPrintJobCoordinator : public PrintJobCoordinator
{
    Q_OBJECT

public:
    explicit RecordingPrintJobCoordinator(RecordingJournal journal = {}, QObject *parent = nullptr);
    ~RecordingPrintJobCoordinator() override;

    void attach(PrinterStatusService *status, ServerUrlSource serverUrl, SessionSource session) override;
    void onHealthChanged(const PrinterHealth &health) override;
    QCoro::Task<void> enqueueKot(qint64 orderId, QString orderNumber, QString source,
                                 KotEnqueueOptions options = {}) override;
    QCoro::Task<void> enqueueReceipt(qint64 orderId, QString orderNumber) override;
    QCoro::Task<void> enqueueReceiptOpeningDrawer(qint64 orderId, QString orderNumber) override;
    QCoro::Task<void> enqueuePaidReceipt(qint64 orderId, QString orderNumber, bool openDrawer = false) override;
    QCoro::Task<void> warmPrinter() override;
    void completeHandPrinted(PrintJobKind kind, QString orderNumber) override;
    void completeHandPrinted(PrintJobKind kind, QString orderNumber, qint64 orderId) override;
    void markKitchenTicketSent(qint64 orderId, QString orderNumber) override;
    QCoro::Task<void> keepFailedOfflineKot(QString localUuid, QString localNumber, std::exception_ptr error) override;
    QCoro::Task<void> keepFailedOfflineReceipt(QString localUuid, QString localNumber,
                                               std::exception_ptr error) override;
    void dispose() override;

    // Runs inside dispose(), so a test can look at its neighbours then.
    std::function<void()> onDispose;
    // When set, every enqueue throws this as a PosStateError (a queue broken by a fault).
    std::optional<QString> failWith;

    PrinterStatusService *attachedStatus = nullptr;
    ServerUrlSource serverUrlSource;
    SessionSource sessionSource;
    int attachCount = 0;
    QList<PrinterHealth> healths;
    QList<RecordedKot> kots;
    QList<RecordedReceipt> receipts;
    int warmCount = 0;
    int disposeCount = 0;
    // "receipt <number>" / "kot <number>" for each job printed by hand.
    QStringList handPrinted;
    // The order ids given with them (0 when none was).
    QList<qint64> handPrintedIds;
    // "<id> <number>" for each kitchen ticket the kitchen already has.
    QStringList ticketsSent;
    // "<local uuid> <error text>" for each offline ticket or receipt kept as failed.
    QStringList keptOfflineKots;
    QStringList keptOfflineReceipts;

private:
    void note(const QString &word);
    RecordingJournal journal;
};
