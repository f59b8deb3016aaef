#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "services/printing/printer_health.h"

// The checks and pauses around a test page; tests script the checks.
struct TestPageHooks
{
    // Default: PosReceiptPrinterIo::probe.
    std::function<QCoro::Task<PrinterHealth>(bool allowBluetoothScan)> probe;
    std::chrono::milliseconds settleAfterPrint{600};
    std::chrono::milliseconds settleAfterFailure{250};
};

namespace printer_test_page {

void setHooks(TestPageHooks hooks);
TestPageHooks hooks();

// The test page on 80 mm paper with the normal font, whatever the saved
// receipt settings say; blank names leave their line out.
QByteArray buildBytes(const std::optional<QString> &branchName, const QString &printerName,
                      const std::optional<QString> &restaurantName, const std::optional<QString> &terminalName,
                      const QDateTime &localTime);

// The device the check matched, else the checked printer, else "Receipt printer".
QString printerNameOf(const PrinterHealth &health);

} // namespace printer_test_page
