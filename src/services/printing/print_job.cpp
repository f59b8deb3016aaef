#include "services/printing/print_job.h"

#include <algorithm>

QString printJobKindName(PrintJobKind kind)
{
    return kind == PrintJobKind::kot ? QStringLiteral("kot") : QStringLiteral("receipt");
}

namespace {
const QString localKeyPart = QStringLiteral(":local:");
const QString roundKeyPart = QStringLiteral(":round:");
const QString paidKeyPart = QStringLiteral(":paid");
} // namespace

QString PrintJob::keyFor(PrintJobKind kind, qint64 orderId, const QString &orderNumber, qint64 kotRound)
{
    const QString number = orderNumber.trimmed().toLower();
    const QString identity =
        number.isEmpty() ? QStringLiteral("order:%1").arg(orderId) : QStringLiteral("number:") + number;
    QString key = printJobKindName(kind) + u':' + identity;
    if (kind == PrintJobKind::kot && kotRound > 1)
        key += roundKeyPart + QString::number(kotRound);
    return key;
}

QString PrintJob::paidReceiptKeyFor(qint64 orderId, const QString &orderNumber)
{
    return keyFor(PrintJobKind::receipt, orderId, orderNumber) + paidKeyPart;
}

QString PrintJob::localKeyFor(PrintJobKind kind, const QString &localUuid)
{
    return printJobKindName(kind) + localKeyPart + localUuid.trimmed();
}

PendingPrintJob PrintJob::toPending(const QString &status, const std::optional<QString> &errorMessage,
                                    bool paperOut) const
{
    PendingPrintJob row;
    row.jobKey = key();
    row.kind = printJobKindName(kind);
    row.orderId = orderId;
    row.orderNumber = orderNumber;
    row.source = source;
    row.cashier = cashier;
    row.status = status;
    row.errorMessage = errorMessage;
    row.paperOut = paperOut;
    row.createdAt = queuedAt.toMSecsSinceEpoch();
    return row;
}

PrintJob PrintJob::fromPending(const PendingPrintJob &row)
{
    PrintJob job;
    job.kind = row.kind == u"receipt" ? PrintJobKind::receipt : PrintJobKind::kot;
    // The stored table has no column of its own for the sale: its key holds it.
    const QString localPrefix = printJobKindName(job.kind) + localKeyPart;
    if (row.jobKey.startsWith(localPrefix))
        job.localUuid = row.jobKey.mid(localPrefix.size());
    // Nor for the round: a later round's ticket ends its key with it.
    if (job.kind == PrintJobKind::kot && job.localUuid.isEmpty()) {
        const qsizetype at = row.jobKey.lastIndexOf(roundKeyPart);
        bool ok = false;
        const qint64 round = at < 0 ? 0 : row.jobKey.mid(at + roundKeyPart.size()).toLongLong(&ok);
        if (ok && round > 1)
            job.kotRound = round;
    }
    // Nor for the paid receipt: its key ends with it.
    if (job.kind == PrintJobKind::receipt && job.localUuid.isEmpty())
        job.paid = row.jobKey.endsWith(paidKeyPart);
    job.orderId = row.orderId;
    job.orderNumber = row.orderNumber.trimmed();
    job.source = row.source;
    job.cashier = row.cashier;
    if (row.createdAt)
        job.queuedAt = QDateTime::fromMSecsSinceEpoch(*row.createdAt, Qt::UTC);
    // A stored row keeps only its text. Earlier versions stored a print
    // queue's refusal, which never reached the paper, in these words.
    const QString error = row.errorMessage.value_or(QString()).toLower();
    job.writeFailure = !error.startsWith(u"printer write failed: queue \"") && isPrinterWriteFailureText(error);
    return job;
}

bool isPrinterWriteFailureText(const QString &lowerText)
{
    return lowerText.contains(u"smartpos print failed") || lowerText.contains(u"smartpos_print_failed")
           || lowerText.contains(u"printer write failed");
}

QList<PrintJob> printJobsInRetryOrder(QList<PrintJob> jobs)
{
    std::stable_sort(jobs.begin(), jobs.end(), [](const PrintJob &a, const PrintJob &b) {
        if (a.queuedAt != b.queuedAt)
            return a.queuedAt < b.queuedAt;
        if (a.kind != b.kind)
            return a.kind == PrintJobKind::kot;
        return a.key() < b.key();
    });
    return jobs;
}

void PrintJobDoneKeys::remember(const QString &key)
{
    if (m_set.contains(key))
        return;
    m_order.append(key);
    m_set.insert(key);
    if (m_order.size() <= maxKeys)
        return;
    const qsizetype drop = m_order.size() - keptKeys;
    for (qsizetype i = 0; i < drop; ++i)
        m_set.remove(m_order.at(i));
    m_order.remove(0, drop);
}
