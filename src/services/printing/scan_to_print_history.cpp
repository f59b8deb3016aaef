/*
 * Remembers scanned receipts as a list of keys in one device preference, and reads and writes a
 * separate on/off setting. Checking and marking both build keys with keyFor and load the list
 * afresh through read(), so no copy lives in memory between calls. Position in the list carries
 * age: marking moves a key to the end, and trimming takes from the front.
 */
#include "services/printing/scan_to_print_history.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "services/pos_preference_values.h"

// Trimming and upper-casing let differently typed numbers match: for branch 7, " ab-12 " and
// "AB-12" both give "7:AB-12".
QString ScanToPrintHistory::keyFor(qint64 branchId, const QString &orderNumber)
{
    return QString::number(branchId) + u':' + orderNumber.trimmed().toUpper();
}

QStringList ScanToPrintHistory::read()
{
    QStringList keys;
    try {
        const std::optional<QString> stored = pos_preferences::text(preferenceKey);
        if (!stored || stored->isEmpty())
            return keys;
        // Text that is not JSON parses to a null document, which fails the array test and reads as
        // an empty history.
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
        if (!document.isArray())
            return keys;
        for (const QJsonValue &entry : document.array()) {
            // A repeated key keeps its first, older position.
            if (entry.isString() && !keys.contains(entry.toString()))
                keys.append(entry.toString());
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PRINT] scan-to-print history unreadable:" << error.what();
    }
    return keys;
}

QCoro::Task<bool> ScanToPrintHistory::hasPrinted(qint64 branchId, QString orderNumber)
{
    // A blank number would give a bare "7:", one key shared by all blank orders of that branch.
    if (orderNumber.trimmed().isEmpty())
        co_return false;
    co_return read().contains(keyFor(branchId, orderNumber));
}

QCoro::Task<void> ScanToPrintHistory::markPrinted(qint64 branchId, QString orderNumber)
{
    if (orderNumber.trimmed().isEmpty())
        co_return;
    // Age decides what goes, not text order: the number just printed must stay.
    QStringList keys = read();
    const QString key = keyFor(branchId, orderNumber);
    // The key is already the newest, so the stored list would not change.
    if (!keys.isEmpty() && keys.last() == key)
        co_return;
    // Removing before appending makes a reprint the newest entry instead of a duplicate.
    keys.removeAll(key);
    keys.append(key);
    // With 501 keys, mid(1) drops just the oldest.
    if (keys.size() > maxEntries)
        keys = keys.mid(keys.size() - maxEntries);
    try {
        pos_preferences::write(preferenceKey,
                               QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys))
                                                     .toJson(QJsonDocument::Compact)));
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PRINT] scan-to-print history not stored:" << error.what();
    }
}

bool ScanToPrintSettings::clearHandoffOnScanPrint()
{
    return pos_preferences::flag(preferenceKey, true, "scan-to-print setting");
}

void ScanToPrintSettings::setClearHandoffOnScanPrint(bool clear)
{
    pos_preferences::writeFlag(preferenceKey, clear, "scan-to-print setting");
}
