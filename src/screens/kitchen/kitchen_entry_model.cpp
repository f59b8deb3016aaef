#include "screens/kitchen/kitchen_entry_model.h"

#include <QSet>

qint64 KitchenEntryModel::keyOf(const QVariant &entry)
{
    return entry.toMap().value(QStringLiteral("ticketKey")).toLongLong();
}

int KitchenEntryModel::rowOfKey(qint64 key, int from) const
{
    for (int i = from; i < m_entries.size(); ++i) {
        if (keyOf(m_entries.at(i)) == key)
            return i;
    }
    return -1;
}

void KitchenEntryModel::setEntries(const QVariantList &entries)
{
    const int before = count();
    QSet<qint64> wanted;
    for (const QVariant &entry : entries)
        wanted.insert(keyOf(entry));
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        if (!wanted.contains(keyOf(m_entries.at(i)))) {
            beginRemoveRows(QModelIndex(), i, i);
            m_entries.removeAt(i);
            endRemoveRows();
        }
    }
    for (int i = 0; i < entries.size(); ++i) {
        const qint64 key = keyOf(entries.at(i));
        const int at = rowOfKey(key, i);
        if (at < 0) {
            beginInsertRows(QModelIndex(), i, i);
            m_entries.insert(i, entries.at(i));
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows(QModelIndex(), at, at, QModelIndex(), i);
            m_entries.move(at, i);
            endMoveRows();
        }
        if (m_entries.at(i) != entries.at(i)) {
            m_entries[i] = entries.at(i);
            emit dataChanged(index(i), index(i));
        }
    }
    if (count() != before)
        emit countChanged();
}

int KitchenEntryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant KitchenEntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == EntryRole)
        return m_entries.at(index.row());
    if (role == TicketKeyRole)
        return keyOf(m_entries.at(index.row()));
    return {};
}

QHash<int, QByteArray> KitchenEntryModel::roleNames() const
{
    return {{EntryRole, "entry"}, {TicketKeyRole, "ticketKey"}};
}
