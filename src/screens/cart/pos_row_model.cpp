/*
 * Serves a list of maps to a view and changes it with fine-grained model signals, so the view need
 * not rebuild. setRows() stores the newest rows and refresh() either applies them directly or
 * first merges them with the shown ones through keepPlaces(), so rows do not jump under a finger
 * or while scrolled away. Rows held back are counted as waiting, and showWaiting() brings them in.
 * With a key function rows are matched by key, otherwise by position.
 */
#include "screens/cart/pos_row_model.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace {

const QString leavingRole = QStringLiteral("leaving");

} // namespace

PosRowModel::PosRowModel(const QStringList &roles, QObject *parent)
    : PosRowModel(roles, nullptr, parent)
{
}

PosRowModel::PosRowModel(const QStringList &roles, KeyOf keyOf, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(roles)
    , m_key(std::move(keyOf))
{
    // Keyed models get one more role, which marks rows that are still shown though gone from the
    // newest data.
    if (m_key && !m_roles.contains(leavingRole))
        m_roles << leavingRole;
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(defaultQuietTime);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        if (m_touched)
            return;
        refresh();
        emit heldChanged();
        emit settled();
    });
}

void PosRowModel::setRows(const QList<QVariantMap> &rows, bool moreAfter)
{
    m_latest = rows;
    m_moreAfter = moreAfter;
    refresh();
}

void PosRowModel::replaceRows(const QList<QVariantMap> &rows)
{
    // Read before the state changes, so that the end of the method can tell whether to announce a
    // change.
    const bool wasHeld = held();
    m_quiet.stop();
    m_latest = rows;
    m_moreAfter = false;
    const int before = count();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    setWaiting(0);
    if (count() != before)
        emit countChanged();
    if (wasHeld != held())
        emit heldChanged();
}

void PosRowModel::refresh()
{
    if (rests()) {
        apply(m_latest);
        setWaiting(0);
        return;
    }
    // The first shown row matters only away from the top; with 0 no gone row is kept for lying
    // above the view.
    const Kept kept = keepPlaces(m_rows, m_latest, m_key, {held(), m_away ? m_shownFrom : 0, m_moreAfter});
    apply(kept.rows);
    setWaiting(kept.waiting);
}

void PosRowModel::setTouched(bool touched)
{
    if (m_touched == touched)
        return;
    const bool wasHeld = held();
    m_touched = touched;
    // A new touch cancels the countdown, so the waiting rows come in only after the list has been
    // left alone for the whole quiet time. Models without a key do not start it.
    if (touched)
        m_quiet.stop();
    else if (m_key)
        m_quiet.start();
    emit touchedChanged();
    if (held() != wasHeld)
        emit heldChanged();
}

void PosRowModel::setAway(bool away)
{
    if (m_away == away)
        return;
    m_away = away;
    emit awayChanged();
    // Back at the top: what waited comes in, unless a finger still holds the list.
    if (!away)
        refresh();
}

void PosRowModel::setShownFrom(int row)
{
    if (m_shownFrom == row)
        return;
    m_shownFrom = row;
    emit shownFromChanged();
}

void PosRowModel::showWaiting()
{
    const bool wasHeld = held();
    m_quiet.stop();
    if (m_away) {
        m_away = false;
        emit awayChanged();
    }
    apply(m_latest);
    setWaiting(0);
    if (held() != wasHeld)
        emit heldChanged();
}

void PosRowModel::setWaiting(int count)
{
    if (m_waiting == count)
        return;
    m_waiting = count;
    emit waitingChanged();
}

// Merges the newest rows into the shown ones. With A, B, C shown and N, B, C, D fresh, N comes
// before the last match and waits, while D comes after it and is appended. Under a finger the
// result is A marked as leaving, then B, C, D, with one waiting.
PosRowModel::Kept PosRowModel::keepPlaces(const QList<QVariantMap> &shown, const QList<QVariantMap> &fresh,
                                          const KeyOf &keyOf, const Hold &hold)
{
    // The places of each key in fresh, first first (a key may come twice).
    QHash<QString, QList<qsizetype>> freshAt;
    for (qsizetype i = 0; i < fresh.size(); ++i)
        freshAt[keyOf(fresh.at(i))] << i;
    QList<qsizetype> match(shown.size(), -1);
    QSet<qsizetype> placed;
    qsizetype lastFresh = -1;
    qsizetype lastShown = -1;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const auto at = freshAt.find(keyOf(shown.at(i)));
        if (at == freshAt.end() || at->isEmpty())
            continue;
        // Taking the first free place pairs repeated keys in order, the second copy shown with the
        // second one in fresh.
        match[i] = at->takeFirst();
        placed.insert(match[i]);
        lastFresh = std::max(lastFresh, match[i]);
        lastShown = i;
    }
    Kept kept;
    QList<QVariantMap> last;
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        if (placed.contains(i))
            continue;
        // If no shown row is matched, lastFresh is still -1, so all fresh rows are appended and
        // none waits.
        if (i > lastFresh)
            last << fresh.at(i);
        else
            ++kept.waiting;
    }
    // Each arrival that waits pushed one row off the end of the page.
    qsizetype pushedOff = hold.moreAfter ? kept.waiting : 0;
    // A shown row gone from fresh, as it stays (if it does).
    const auto keptOf = [&](qsizetype i) -> std::optional<QVariantMap> {
        QVariantMap row = shown.at(i);
        // Such a row slid off the page and is not gone, so it is not marked as leaving. With A, B,
        // C shown, N, A, B fresh and more rows after them, N waits and C stays unmarked.
        if (i > lastShown && pushedOff > 0) {
            --pushedOff;
            row.remove(leavingRole);
            return row;
        }
        // Without a finger on the list, gone rows stay only above the first visible row, where
        // removing them would shift what is seen.
        if (!hold.touched && i >= hold.above)
            return std::nullopt;
        row.insert(leavingRole, true);
        return row;
    };
    if (hold.touched) {
        // Under a finger nothing moves: the shown order stays.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (match[i] >= 0)
                kept.rows << fresh.at(match[i]);
            else if (const std::optional<QVariantMap> row = keptOf(i))
                kept.rows << *row;
        }
        kept.rows << last;
        return kept;
    }
    // Away from the top the rows take their new order (the view keeps what
    // it shows in place); a row kept though gone follows the shown row it
    // followed.
    QHash<qsizetype, QList<QVariantMap>> following;
    QList<QVariantMap> leading;
    qsizetype before = -1;
    // Here before is the place in fresh of the last matched shown row; a kept row is filed under
    // it, or in leading if there was none.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (match[i] >= 0)
            before = match[i];
        else if (const std::optional<QVariantMap> row = keptOf(i))
            (before < 0 ? leading : following[before]) << *row;
    }
    kept.rows << leading;
    for (qsizetype i = 0; i <= lastFresh; ++i) {
        if (placed.contains(i))
            kept.rows << fresh.at(i) << following.value(i);
    }
    kept.rows << last;
    return kept;
}

void PosRowModel::apply(const QList<QVariantMap> &rows)
{
    const int before = count();
    if (m_key)
        applyByKey(rows);
    else
        applyByPlace(rows);
    if (count() != before)
        emit countChanged();
}

void PosRowModel::applyByPlace(const QList<QVariantMap> &rows)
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
    // All values are replaced before any dataChanged goes out, so a listener that reads other rows
    // finds them up to date.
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
}

// Searching starts at from because the rows before it already have their final place.
int PosRowModel::rowOfKey(const QString &key, int from) const
{
    for (int i = from; i < m_rows.size(); ++i) {
        if (m_key(m_rows.at(i)) == key)
            return i;
    }
    return -1;
}

// Going from A, B, C to C, A removes B, then moves C from row 1 to row 0 and finds A in place.
// Rows that remain keep their identity in the view.
void PosRowModel::applyByKey(const QList<QVariantMap> &rows)
{
    QSet<QString> wanted;
    for (const QVariantMap &row : rows)
        wanted.insert(m_key(row));
    // From the end backwards, so a removal does not shift the rows still to be checked.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!wanted.contains(m_key(m_rows.at(i)))) {
            beginRemoveRows(QModelIndex(), i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    for (int i = 0; i < rows.size(); ++i) {
        const int at = rowOfKey(m_key(rows.at(i)), i);
        if (at < 0) {
            beginInsertRows(QModelIndex(), i, i);
            m_rows.insert(i, rows.at(i));
            endInsertRows();
            continue;
        }
        if (at != i) {
            // The row found lies at or after i, so moves go towards the start and i is the right
            // destination without a correction.
            beginMoveRows(QModelIndex(), at, at, QModelIndex(), i);
            m_rows.move(at, i);
            endMoveRows();
        }
        if (m_rows.at(i) != rows.at(i)) {
            m_rows[i] = rows.at(i);
            emit dataChanged(index(i), index(i));
        }
    }
    // Rows left over by a key given twice.
    if (m_rows.size() > rows.size()) {
        beginRemoveRows(QModelIndex(), int(rows.size()), int(m_rows.size()) - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
    }
}

int PosRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PosRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // Roles are numbered from Qt::UserRole + 1 in the order of m_roles; roleNames() must use the
    // same numbering.
    const int at = role - Qt::UserRole - 1;
    if (at < 0 || at >= m_roles.size())
        return {};
    // Rows straight from the data need not carry this entry, so a missing one reads as false.
    if (m_key && m_roles.at(at) == leavingRole)
        return m_rows.at(index.row()).value(leavingRole, false);
    return m_rows.at(index.row()).value(m_roles.at(at));
}

QHash<int, QByteArray> PosRowModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles.at(i).toUtf8());
    return names;
}
