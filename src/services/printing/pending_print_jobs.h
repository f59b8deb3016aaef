#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <optional>

// One open print job of the coordinator, a row of pending_print_jobs.
struct PendingPrintJob
{
    QString jobKey;
    QString kind = QStringLiteral("kot"); // "kot" or "receipt"
    qint64 orderId = 0;
    QString orderNumber;
    QString source;
    bool cashier = false;
    QString status = QStringLiteral("pending"); // "pending" or "failed"
    std::optional<QString> errorMessage;
    bool paperOut = false;
    std::optional<qint64> createdAt; // ms since the epoch, first queued
    std::optional<qint64> updatedAt;

    // Lenient: missing columns take their defaults.
    static PendingPrintJob fromRow(const QVariantMap &row);
    // created_at is the job's, else now; updated_at is now.
    QVariantMap toRow() const;

    bool operator==(const PendingPrintJob &other) const = default;
};

// The open jobs in the SQLite table pending_print_jobs, with an in-memory
// fallback when the database fails. Never throws.
namespace PendingPrintJobStore {
QCoro::Task<void> upsert(PendingPrintJob job);
QCoro::Task<void> markDone(QString jobKey);
// Pending and failed rows, oldest created_at first.
QCoro::Task<QList<PendingPrintJob>> loadOpen();
} // namespace PendingPrintJobStore
