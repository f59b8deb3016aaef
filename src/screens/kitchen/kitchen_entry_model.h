#pragma once

#include <QAbstractListModel>
#include <QVariantList>

// The ticket cards of one list, keyed by ticket: a new list of entries moves,
// inserts, removes and updates rows instead of resetting, so a card keeps its
// state (expanded, printing) and the list its scroll position across polls.
class KitchenEntryModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { EntryRole = Qt::UserRole + 1, TicketKeyRole };

    explicit KitchenEntryModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // Each entry carries "ticketKey"; keys are unique within a list.
    void setEntries(const QVariantList &entries);
    QVariantList entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    static qint64 keyOf(const QVariant &entry);
    int rowOfKey(qint64 key, int from) const;

    QVariantList m_entries;
};
