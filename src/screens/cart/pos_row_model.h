#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>

// A list model of plain rows whose roles are the rows' keys. Setting new rows
// updates the rows in place, so the delegates of a view (and the text being
// typed in them) survive a redraw.
//
// Without a key the rows are matched by place: only the end grows or shrinks.
// With a key each delegate stays with its row (a row that goes is removed
// where it is, one that moves is moved), and the list can be held: while a
// finger or the mouse is down on it, while it moves and for a quiet moment
// after, every shown row keeps its place. Its content still updates, a new
// row comes last, and a row that has gone stays, marked by the role
// "leaving", until the list rests; then the latest rows apply in full.
class PosRowModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Set by the view (PosRowHold): pressed or moving.
    Q_PROPERTY(bool touched READ touched WRITE setTouched NOTIFY touchedChanged)
    // Rows keep their places (touched or just after): what is shown may not be final.
    Q_PROPERTY(bool held READ held NOTIFY heldChanged)

public:
    using KeyOf = std::function<QString(const QVariantMap &row)>;
    static constexpr std::chrono::milliseconds defaultQuietTime{1500};

    explicit PosRowModel(const QStringList &roles, QObject *parent = nullptr);
    PosRowModel(const QStringList &roles, KeyOf keyOf, QObject *parent = nullptr);
    // Rows keyed by the text of one of their fields.
    static KeyOf byField(const QString &field)
    {
        return [field](const QVariantMap &row) { return row.value(field).toString(); };
    }

    void setRows(const QList<QVariantMap> &rows);
    // Another list (a page, filter or search of its own) rather than a change
    // of the one shown: nothing is kept in place and the views start over at
    // its first row, also while the list is held.
    void replaceRows(const QList<QVariantMap> &rows);
    // What is shown; while held it can differ from what was last set.
    const QList<QVariantMap> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    Q_INVOKABLE QVariantMap get(int index) const { return m_rows.value(index); }

    bool touched() const { return m_touched; }
    void setTouched(bool touched);
    // Touched, or within the quiet time after.
    bool held() const { return m_key && (m_touched || m_quiet.isActive()); }
    void setQuietTime(std::chrono::milliseconds quiet) { m_quiet.setInterval(quiet); }

    // The rows of fresh in the places of shown: shown rows keep their order
    // (the fresh content where the key is still there, else the shown content
    // with "leaving" true), fresh rows not shown come after them.
    static QList<QVariantMap> keepPlaces(const QList<QVariantMap> &shown, const QList<QVariantMap> &fresh,
                                         const KeyOf &keyOf);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void touchedChanged();
    void heldChanged();
    // The held list came to rest and shows the latest rows.
    void settled();

private:
    void apply(const QList<QVariantMap> &rows);
    void applyByPlace(const QList<QVariantMap> &rows);
    void applyByKey(const QList<QVariantMap> &rows);
    int rowOfKey(const QString &key, int from) const;

    QStringList m_roles;
    KeyOf m_key;
    QList<QVariantMap> m_rows;
    QList<QVariantMap> m_latest;
    bool m_touched = false;
    QTimer m_quiet;
};
