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
// where it is, one that moves is moved). While a finger or the mouse is down
// on the list, while it moves and for a quiet moment after ("held"), or while
// its view is away from its top ("away"), rows that arrive before any row
// shown are not put in: they wait, counted, until the list rests at its top
// or they are asked for (showWaiting). Rows arriving after every row shown
// come last at once: they move nothing. Held, the rows shown also keep their
// order and a row that went stays, marked by the role "leaving", until the
// list rests; away, rows take their new order and content, and a row that
// went is removed where it is unless it lies above the view (it stays,
// leaving, until the top). On a page of a longer list the last rows that the
// waiting ones pushed onto the next page stay as they are.
class PosRowModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Set by the view (PosRowHold): pressed or moving.
    Q_PROPERTY(bool touched READ touched WRITE setTouched NOTIFY touchedChanged)
    // Rows keep their places (touched or just after): what is shown may not be final.
    Q_PROPERTY(bool held READ held NOTIFY heldChanged)
    // Set by the view (PosRowHold): scrolled away from its top, and the
    // first row whose card shows there.
    Q_PROPERTY(bool away READ away WRITE setAway NOTIFY awayChanged)
    Q_PROPERTY(int shownFrom READ shownFrom WRITE setShownFrom NOTIFY shownFromChanged)
    // Rows that arrived and wait to be put in.
    Q_PROPERTY(int waiting READ waiting NOTIFY waitingChanged)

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

    // moreAfter: the rows are one page of a longer list.
    void setRows(const QList<QVariantMap> &rows, bool moreAfter = false);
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
    bool away() const { return m_away; }
    void setAway(bool away);
    int shownFrom() const { return m_shownFrom; }
    void setShownFrom(int row);
    int waiting() const { return m_waiting; }
    // The list goes to its top: the latest rows apply in full now.
    Q_INVOKABLE void showWaiting();

    // How a list that does not rest keeps its rows.
    struct Hold
    {
        // Nothing moves: rows keep their order, and rows that went stay
        // where they are, marked "leaving".
        bool touched = true;
        // So many rows of those shown lie above the view: those that went stay too.
        int above = 0;
        // fresh is one page of a longer list.
        bool moreAfter = false;
    };
    struct Kept
    {
        QList<QVariantMap> rows;
        // Rows of fresh left out: they would come before a row shown.
        int waiting = 0;
    };
    // The rows of fresh as a list that does not rest shows them: held, in the
    // order shown; a shown row gone from fresh stays as the hold says (or as
    // it was, when arrivals before it pushed it off the page); fresh rows not
    // shown come last when they follow every row shown, else they wait.
    static Kept keepPlaces(const QList<QVariantMap> &shown, const QList<QVariantMap> &fresh, const KeyOf &keyOf,
                           const Hold &hold);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void touchedChanged();
    void heldChanged();
    void awayChanged();
    void shownFromChanged();
    void waitingChanged();
    // The held list came to rest and shows the latest rows.
    void settled();

private:
    bool rests() const { return !m_key || !(held() || m_away); }
    // Shows the latest rows as far as the list may change now.
    void refresh();
    void setWaiting(int count);
    void apply(const QList<QVariantMap> &rows);
    void applyByPlace(const QList<QVariantMap> &rows);
    void applyByKey(const QList<QVariantMap> &rows);
    int rowOfKey(const QString &key, int from) const;

    QStringList m_roles;
    KeyOf m_key;
    QList<QVariantMap> m_rows;
    QList<QVariantMap> m_latest;
    bool m_touched = false;
    bool m_away = false;
    bool m_moreAfter = false;
    int m_shownFrom = 0;
    int m_waiting = 0;
    QTimer m_quiet;
};
