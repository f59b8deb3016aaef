#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>

// The orders the sheet shows, for its list view. A reload that brings the
// same orders in the same order only refreshes the rows that changed, so the
// silent reloads keep the list where the cashier scrolled it.
class PosOrderRowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { OrderRole = Qt::UserRole + 1 };

    explicit PosOrderRowsModel(QObject *parent = nullptr);

    void sync(const QList<QJsonObject> &rows);
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<QJsonObject> m_rows;
};
