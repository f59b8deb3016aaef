#include "screens/cart/pos_row_model.h"

PosRowModel::PosRowModel(const QStringList &roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(roles)
{
}

void PosRowModel::setRows(const QList<QVariantMap> &rows)
{
    const int before = int(m_rows.size());
    const int after = int(rows.size());
    if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_rows.resize(after);
        endRemoveRows();
    }
    const int shared = qMin(before, after);
    QList<int> changedRows;
    for (int i = 0; i < shared; ++i) {
        if (m_rows.at(i) != rows.at(i)) {
            m_rows[i] = rows.at(i);
            changedRows << i;
        }
    }
    for (int i : changedRows)
        emit dataChanged(index(i), index(i));
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        for (int i = before; i < after; ++i)
            m_rows << rows.at(i);
        endInsertRows();
    }
    if (after != before)
        emit countChanged();
}

int PosRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PosRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int at = role - Qt::UserRole - 1;
    if (at < 0 || at >= m_roles.size())
        return {};
    return m_rows.at(index.row()).value(m_roles.at(at));
}

QHash<int, QByteArray> PosRowModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles.at(i).toUtf8());
    return names;
}
