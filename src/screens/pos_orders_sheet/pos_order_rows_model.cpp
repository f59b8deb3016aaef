/*
 * Holds the order objects behind a list view and chooses, for each new list, between a full reset
 * and row-by-row refreshes. Identity keys are compared position by position: the same keys in the
 * same order lead to dataChanged for the differing rows alone, anything else to a reset.
 */
#include "screens/pos_orders_sheet/pos_order_rows_model.h"

#include "utils/json_utils.h"

namespace {

// What tells two rows of the list apart.
QString rowKey(const QJsonObject &order)
{
    const QString uuid = json::textFormOr(order.value(QStringLiteral("local_uuid")));
    if (!uuid.isEmpty())
        return QStringLiteral("local:") + uuid;
    // Without a local_uuid, id 7 and order_number A-12 give "7|A-12".
    return json::textFormOr(order.value(QStringLiteral("id"))) + QLatin1Char('|')
           + json::textFormOr(order.value(QStringLiteral("order_number")));
}

} // namespace

PosOrderRowsModel::PosOrderRowsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void PosOrderRowsModel::sync(const QList<QJsonObject> &rows)
{
    bool sameOrders = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameOrders && i < rows.size(); ++i)
        sameOrders = rowKey(rows[i]) == rowKey(m_rows[i]);
    if (!sameOrders) {
        beginResetModel();
        // Compared before the assignment, because afterwards both sizes are equal and countChanged
        // would never be emitted.
        const bool countChanges = rows.size() != m_rows.size();
        m_rows = rows;
        endResetModel();
        if (countChanges)
            emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] != m_rows[i]) {
            m_rows[i] = rows[i];
            const QModelIndex at = index(int(i));
            emit dataChanged(at, at, {OrderRole});
        }
    }
}

int PosOrderRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PosOrderRowsModel::data(const QModelIndex &index, int role) const
{
    if (role != OrderRole || !index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    return m_rows[index.row()].toVariantMap();
}

QHash<int, QByteArray> PosOrderRowsModel::roleNames() const
{
    return {{OrderRole, "order"}};
}
