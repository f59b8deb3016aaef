/*
 * Wraps each ticket card's map in a row that holds the whole map and its ticket key, by which the
 * base model tells rows apart.
 */
#include "screens/kitchen/kitchen_entry_model.h"

namespace {

const QString entryRole = QStringLiteral("entry");
const QString keyRole = QStringLiteral("ticketKey");

} // namespace

KitchenEntryModel::KitchenEntryModel(QObject *parent)
    : PosRowModel({entryRole, keyRole}, [](const QVariantMap &row) { return row.value(keyRole).toString(); }, parent)
{
}

void KitchenEntryModel::setEntries(const QVariantList &entries)
{
    QList<QVariantMap> rows;
    rows.reserve(entries.size());
    // An entry without "ticketKey" gets key 0, so two such entries would collide.
    for (const QVariant &entry : entries)
        rows << QVariantMap{{entryRole, entry}, {keyRole, entry.toMap().value(keyRole).toLongLong()}};
    setRows(rows);
}

QVariantList KitchenEntryModel::entries() const
{
    QVariantList out;
    for (const QVariantMap &row : rows())
        out << row.value(entryRole);
    return out;
}
