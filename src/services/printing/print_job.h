#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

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
    // The server and branch the order belongs to (placeFor()): ids, and
    // numbers even more, start again on another server or a fresh one. Empty
    // only for a job stored before jobs carried it.
    QString place;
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
    // Back from the kept jobs: the kitchen may have had it since.
    bool kept = false;
    // A receipt that owes a cash drawer kick: the register and shift of its
    // sale ("t<terminal>/s<shift>"), so the kick fires at that till only.
    QString till;
    // Its last failure was a failed write to the printer: never retried
    // automatically, only completed by hand.
    bool writeFailure = false;

    // "kot:order:981@<place>": the order's id where it is known, else its
    // trimmed, lower-cased number ("kot:number:a-12@<place>"). A ticket of a
    // later round adds it: "kot:order:981@<place>:round:2"; the first round
    // keeps the plain key, so hand-printed tickets still match it. A paid
    // receipt ends in ":paid". Without a place (a job stored before jobs
    // carried one) the key is the old one, by number: "kot:number:a-12".
    static QString keyFor(PrintJobKind kind, qint64 orderId, const QString &orderNumber, qint64 kotRound = 0,
                          const QString &place = QString());
    static QString paidReceiptKeyFor(qint64 orderId, const QString &orderNumber, const QString &place = QString());
    // The server address and branch as a key part: "<address, percent-encoded>/b<branch>".
    static QString placeFor(const QString &serverUrl, qint64 branchId);
    // The order id and place of a key made with a place and an id; nothing
    // for any other key.
    static std::optional<std::pair<qint64, QString>> orderOfKey(const QString &key);
    // "kot:local:<uuid>" or "receipt:local:<uuid>": local numbers start again
    // with each run, the uuid does not.
    static QString localKeyFor(const QString &localUuid) { return localKeyFor(PrintJobKind::kot, localUuid); }
    static QString localKeyFor(PrintJobKind kind, const QString &localUuid);
    QString key() const
    {
        if (!localUuid.isEmpty())
            return localKeyFor(kind, localUuid);
        return kind == PrintJobKind::receipt && paid ? paidReceiptKeyFor(orderId, orderNumber, place)
                                                     : keyFor(kind, orderId, orderNumber, kotRound, place);
    }
    // The key of the order's first round, or of its bill: what every round,
    // or the bill and the paid receipt, share.
    QString orderKey() const { return localUuid.isEmpty() ? keyFor(kind, orderId, orderNumber, 0, place) : key(); }

    PendingPrintJob toPending(const QString &status, const std::optional<QString> &errorMessage = std::nullopt,
                              bool paperOut = false) const;
    // A stored row back as a job: a receipt only for the kind "receipt",
    // a kitchen ticket for any other.
    static PrintJob fromPending(const PendingPrintJob &row);
};

// The failure texts of a printer write that must not be retried blindly.
bool isPrinterWriteFailureText(const QString &lowerText);
// A kitchen ticket that can never print by itself: its slips changed after
// some printed, or its round has no lines left. The staff decide; the
// printer is not at fault.
bool isUnprintableKotText(const QString &lowerText);
// Either: the job stays failed until the staff retry it or print it by hand.
inline bool staysFailedText(const QString &lowerText)
{
    return isPrinterWriteFailureText(lowerText) || isUnprintableKotText(lowerText);
}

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
    // Forgets the keys the test holds for; gives how many.
    template <typename Test>
    int forgetIf(Test test)
    {
        const qsizetype before = m_order.size();
        m_order.removeIf([&](const QString &key) {
            if (!test(key))
                return false;
            m_set.remove(key);
            return true;
        });
        return int(before - m_order.size());
    }
    QStringList keys() const { return m_order; }

private:
    QStringList m_order;
    QSet<QString> m_set;
};
