/*
 * Keeps the set of tables with a requested bill as one JSON array per branch in the preferences.
 * Adding or removing a table loads the whole list, changes it in memory and stores it again, so
 * what reading skips is also gone after the next change.
 */
#include "services/pos_bill_request_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <optional>

#include "models/waiter_alert_stored_form.h"
#include "services/pos_preference_values.h"
#include "utils/json_number_forms.h"

QList<qint64> PosBillRequestStorage::read(qint64 branchId)
{
    const std::optional<QString> stored = pos_preferences::text(key(branchId));
    if (!stored || stored->isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = json::decodeNotingNumberForms(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<qint64> ids;
    const QJsonArray list = document.array();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const std::optional<qint64> id = storedWholeId(list, i);
        // The first occurrence wins, so a stored [5,7,5] is read as 5, 7.
        if (id && !ids.contains(*id))
            ids.append(*id);
    }
    return ids;
}

void PosBillRequestStorage::write(qint64 branchId, const QList<qint64> &tableIds)
{
    QJsonArray list;
    QList<qint64> written;
    for (qint64 id : tableIds) {
        if (written.contains(id))
            continue;
        written.append(id);
        list.append(id);
    }
    pos_preferences::write(key(branchId), QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

void PosBillRequestStorage::add(qint64 branchId, qint64 tableId)
{
    // An unreadable stored value reads as an empty list, so the first add replaces it with a list
    // of just this table.
    QList<qint64> ids = read(branchId);
    if (ids.contains(tableId))
        return;
    ids.append(tableId);
    write(branchId, ids);
}

void PosBillRequestStorage::remove(qint64 branchId, qint64 tableId)
{
    QList<qint64> ids = read(branchId);
    // Removing one occurrence is enough because read has already collapsed duplicates. Taking out
    // the last table stores an empty array; the key stays.
    if (!ids.removeOne(tableId))
        return;
    write(branchId, ids);
}
