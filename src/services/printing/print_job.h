#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "services/printing/pending_print_jobs.h"
#include "services/printing/print_job_coordinator.h"

// "kot" or "receipt": the first part of a job key and the stored kind.
QString printJobKindName(PrintJobKind kind);

// One job of the print queue.
struct PrintJob
{
    PrintJobKind kind = PrintJobKind::kot;
    qint64 orderId = 0;
    QString orderNumber; // trimmed
    // The kitchen round of the order this ticket carries (the server's
    // "kot_round"); 0 when the caller does not know it.
    qint64 kotRound = 0;
    // An offline sale's kitchen ticket or receipt, printed from the sale kept
    // on this device under that uuid; empty for tickets and receipts of the server.
    QString localUuid;
    QString source;
    // A kitchen ticket: from the cashier's checkout. A receipt of the server:
    // its cash sale's drawer did not open, so it opens once this prints.
    bool cashier = false;
    // The receipt of the payment that settled the order, with its tip,
    // tendered and change: a job of its own, so an amount-due bill printed
    // before it (at Pay later, from the order card) does not stand for it.
    bool paid = false;
    QDateTime queuedAt = QDateTime::currentDateTimeUtc();
    // Re-queued by a retry: the cached health gate lets it through.
    bool skipHealthGate = false;
    // Its last failure was a failed write to the printer: never retried
    // automatically, only completed by hand.
    bool writeFailure = false;

    // "kot:number:a-12", or "receipt:order:981" when the number is blank.
    // A ticket of a later round adds it: "kot:number:a-12:round:2". The first
    // round keeps the plain key, so stored queues and hand-printed tickets
    // still match it. A paid receipt ends in ":paid".
    static QString keyFor(PrintJobKind kind, qint64 orderId, const QString &orderNumber, qint64 kotRound = 0);
    static QString paidReceiptKeyFor(qint64 orderId, const QString &orderNumber);
    // "kot:local:<uuid>" or "receipt:local:<uuid>": local numbers start again
    // with each run, the uuid does not.
    static QString localKeyFor(const QString &localUuid) { return localKeyFor(PrintJobKind::kot, localUuid); }
    static QString localKeyFor(PrintJobKind kind, const QString &localUuid);
    QString key() const
    {
        if (!localUuid.isEmpty())
            return localKeyFor(kind, localUuid);
        return kind == PrintJobKind::receipt && paid ? paidReceiptKeyFor(orderId, orderNumber)
                                                     : keyFor(kind, orderId, orderNumber, kotRound);
    }
    // The key of the order's first round, or of its bill: what every round,
    // or the bill and the paid receipt, share.
    QString orderKey() const { return localUuid.isEmpty() ? keyFor(kind, orderId, orderNumber) : key(); }

    PendingPrintJob toPending(const QString &status, const std::optional<QString> &errorMessage = std::nullopt,
                              bool paperOut = false) const;
    // A stored row back as a job: a receipt only for the kind "receipt",
    // a kitchen ticket for any other.
    static PrintJob fromPending(const PendingPrintJob &row);
};

// The failure texts of a printer write that must not be retried blindly.
bool isPrinterWriteFailureText(const QString &lowerText);

// Retry order: oldest first; at equal times a kitchen ticket before a
// receipt, and the same kind by key.
QList<PrintJob> printJobsInRetryOrder(QList<PrintJob> jobs);

// Keys printed, skipped or completed by hand, newest last. Bounded so a long
// run does not grow it: past 160 keys only the newest 120 stay.
class PrintJobDoneKeys
{
public:
    static constexpr int maxKeys = 160;
    static constexpr int keptKeys = 120;

    bool contains(const QString &key) const { return m_set.contains(key); }
    void remember(const QString &key);
    int size() const { return m_order.size(); }
    QStringList keys() const { return m_order; }

private:
    QStringList m_order;
    QSet<QString> m_set;
};
