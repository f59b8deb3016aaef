#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/menu.h"
#include "models/session.h"
#include "providers/kitchen_controller.h"
#include "providers/pos_controller.h"
#include "screens/register/catalog/outside_schedule.h"
#include "services/printing/print_job_coordinator.h"
#include "services/printing/printer_status_service.h"

// What the scan dispatch calls around it; standard() wires the real ones.
struct PosScanNeighbours
{
    // The shared confirmation, for the schedule question.
    PosConfirmFunction confirm;
    // The catalog's ordinary item tap (schedule question, modifier sheet or one more).
    std::function<QCoro::Task<void>(MenuItem)> itemTap;
    // Fetches the order's receipt from the server and prints it.
    std::function<QCoro::Task<void>(QString orderNumber, PosSession session, bool handoff)> printOrderByNumber;
    // Completes when the already-printed dialog is closed.
    std::function<QCoro::Task<void>(QString orderNumber)> showAlreadyPrinted;
    // The scan-to-print dialog: the submitted text, or nothing when dismissed.
    std::function<QCoro::Task<std::optional<QString>>()> scanToPrintDialog;

    static PosScanNeighbours standard();
};

// One road for every code that reaches the register (wedge scanner, Enter in
// the menu search, the scan-to-print dialog): a catalog match adds the item,
// an order reference reprints that order's receipt once per branch, anything
// else is a miss.
class PosScanDispatch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool scanPrinting READ scanPrinting NOTIFY changed)

public:
    explicit PosScanDispatch(QObject *parent = nullptr);
    ~PosScanDispatch() override;

    void setNeighbours(PosScanNeighbours neighbours) { m_neighbours = std::move(neighbours); }
    PosScanNeighbours &neighbours() { return m_neighbours; }
    void setController(PosController *controller) { m_controller = controller; }
    void setPrintJobs(PrintJobCoordinator *printJobs) { m_printJobs = printJobs; }
    void setPrinterStatus(PrinterStatusService *status) { m_printerStatus = status; }
    void setKitchen(KitchenController *kitchen) { m_kitchen = kitchen; }
    PosController *controller() const { return m_controller; }
    PrintJobCoordinator *printJobs() const { return m_printJobs; }
    PrinterStatusService *printerStatus() const { return m_printerStatus; }
    KitchenController *kitchen() const { return m_kitchen; }

    bool scanPrinting() const { return m_scanPrinting; }
    bool isMounted() const { return !m_disposed; }
    // The register screen is gone: later steps stop quietly.
    void dispose();

    // True when the code was used (an item added or handed to the item flow,
    // or an order handled); false for a miss, with a toast unless quietMiss.
    QCoro::Task<bool> handleScannedPayload(QString code, bool quietMiss = false);
    QCoro::Task<bool> addScannedItem(MenuBarcodeMatch match);
    QCoro::Task<void> printScannedOrder(QString orderNumber);
    QCoro::Task<void> openScanToPrintDialog();

    // The toast of a miss.
    static QString missMessage(const QString &code);

signals:
    void changed();

private:
    void setScanPrinting(bool printing);
    static QCoro::Task<void> reportPrintFailure(QPointer<PosScanDispatch> self, std::exception_ptr error,
                                                QString orderNumber);

    PosScanNeighbours m_neighbours;
    QPointer<PosController> m_controller;
    QPointer<PrintJobCoordinator> m_printJobs;
    QPointer<PrinterStatusService> m_printerStatus;
    QPointer<KitchenController> m_kitchen;
    bool m_scanPrinting = false;
    bool m_disposed = false;
};
