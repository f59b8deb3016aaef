#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

// Per branch, the order numbers whose receipts were printed by scanning, kept
// in the preference "pos_scan_to_print_history" (a JSON array of
// "<branch>:<NUMBER>", oldest first, the newest 500 kept). Never fails to its
// callers: an unreadable preference reads as empty, a failed write is logged.
class ScanToPrintHistory
{
public:
    static inline const QString preferenceKey = QStringLiteral("pos_scan_to_print_history");
    static constexpr int maxEntries = 500;

    static QString keyFor(qint64 branchId, const QString &orderNumber);
    static QCoro::Task<bool> hasPrinted(qint64 branchId, QString orderNumber);
    static QCoro::Task<void> markPrinted(qint64 branchId, QString orderNumber);

    // The stored keys, oldest first.
    static QStringList read();
};

// The device setting "pos_clear_handoff_on_scan_print" (default true):
// printing a scanned order's receipt also clears its kitchen hand-off ticket.
class ScanToPrintSettings
{
public:
    static inline const QString preferenceKey = QStringLiteral("pos_clear_handoff_on_scan_print");

    static bool clearHandoffOnScanPrint();
    static void setClearHandoffOnScanPrint(bool clear);
};
