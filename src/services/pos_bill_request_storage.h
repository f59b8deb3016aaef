#pragma once

#include <QList>
#include <QString>

// The tables of a branch whose bill was requested, under
// "quend_pos_bill_requested_" + branch id as a JSON list of integers. The list
// is a set in insertion order. Preference failures reach the caller.
class PosBillRequestStorage
{
public:
    static inline const QString prefix = QStringLiteral("quend_pos_bill_requested_");

    // Integers and numeric texts in stored order, duplicates collapsed; a
    // missing, empty or unreadable value gives an empty list.
    static QList<qint64> read(qint64 branchId);
    // Replaces the stored list (duplicates are written once).
    static void write(qint64 branchId, const QList<qint64> &tableIds);
    // Both write only when the set really changes.
    static void add(qint64 branchId, qint64 tableId);
    static void remove(qint64 branchId, qint64 tableId);

    static QString key(qint64 branchId) { return prefix + QString::number(branchId); }
};
