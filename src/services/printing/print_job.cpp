#include "services/printing/print_job.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

QString printJobKindName(PrintJobKind kind)
{
    return kind == PrintJobKind::kot ? QStringLiteral("kot") : QStringLiteral("receipt");
}

namespace {
const QString localKeyPart = QStringLiteral(":local:");
const QString roundKeyPart = QStringLiteral(":round:");
const QString paidKeyPart = QStringLiteral(":paid");
const QString tillSourcePart = QStringLiteral("till:");
} // namespace

QString PrintJob::keyFor(PrintJobKind kind, qint64 orderId, const QString &orderNumber, qint64 kotRound,
                         const QString &place)
{
    const QString number = orderNumber.trimmed().toLower();
    // Numbers come again (a server numbering per day, a demo started
    // afresh); an id does not on its server and branch.
    const bool byId = place.isEmpty() ? number.isEmpty() : orderId > 0;
    QString identity = byId ? QStringLiteral("order:%1").arg(orderId) : QStringLiteral("number:") + number;
    if (!place.isEmpty())
        identity += u'@' + place;
    QString key = printJobKindName(kind) + u':' + identity;
    if (kind == PrintJobKind::kot && kotRound > 1)
        key += roundKeyPart + QString::number(kotRound);
    return key;
}

QString PrintJob::paidReceiptKeyFor(qint64 orderId, const QString &orderNumber, const QString &place)
{
    return keyFor(PrintJobKind::receipt, orderId, orderNumber, 0, place) + paidKeyPart;
}

QString PrintJob::placeFor(const QString &serverUrl, qint64 branchId)
{
    QString address = serverUrl.trimmed().toLower();
    while (address.endsWith(u'/'))
        address.chop(1);
    // Encoded whole, so the place holds no ':' (the key's separator) nor '/'.
    return QString::fromLatin1(QUrl::toPercentEncoding(address)) + QStringLiteral("/b") + QString::number(branchId);
}

namespace {

// The place of a key after its '@', up to the next ':'.
QString placeOfKey(const QString &key)
{
    const qsizetype at = key.indexOf(u'@');
    if (at < 0)
        return QString();
    const qsizetype end = key.indexOf(u':', at);
    return key.mid(at + 1, end < 0 ? -1 : end - at - 1);
}

} // namespace

std::optional<std::pair<qint64, QString>> PrintJob::orderOfKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:kot|receipt):order:(\\d+)@([^:]+)"));
    const QRegularExpressionMatch match = pattern.match(key);
    if (!match.hasMatch())
        return std::nullopt;
    return std::make_pair(match.captured(1).toLongLong(), match.captured(2));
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
    // A receipt has no source of its own: the column keeps its sale's till.
    row.source = kind == PrintJobKind::receipt && !till.isEmpty() ? tillSourcePart + till : source;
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
    // Nor for the server and branch: the key names them after its '@'.
    if (job.localUuid.isEmpty())
        job.place = placeOfKey(row.jobKey);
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
    if (job.kind == PrintJobKind::receipt && row.source.startsWith(tillSourcePart)) {
        job.till = row.source.mid(tillSourcePart.size());
        job.source.clear();
    }
    job.cashier = row.cashier;
    if (row.createdAt)
        job.queuedAt = QDateTime::fromMSecsSinceEpoch(*row.createdAt, Qt::UTC);
    // A stored row keeps only its text. Earlier versions stored a print
    // queue's refusal, which never reached the paper, in these words.
    const QString error = row.errorMessage.value_or(QString()).toLower();
    job.writeFailure = !error.startsWith(u"printer write failed: queue \"") && staysFailedText(error);
    return job;
}

bool isPrinterWriteFailureText(const QString &lowerText)
{
    return lowerText.contains(u"smartpos print failed") || lowerText.contains(u"smartpos_print_failed")
           || lowerText.contains(u"printer write failed");
}

bool isUnprintableKotText(const QString &lowerText)
{
    return lowerText.contains(u"kitchen ticket changed after") || lowerText.contains(u"has no lines of round")
           || lowerText.contains(u"is not cut to round");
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
