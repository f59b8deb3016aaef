/*
 * Keeps a branch's alert list as JSON text in the preferences. Both directions apply the same
 * limit, but they differ on failure: reading logs an exception and gives an empty list, while
 * writing lets it reach the caller.
 */
#include "services/pos_waiter_alerts_storage.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <exception>

#include "models/waiter_alert_stored_form.h"
#include "services/pos_preference_values.h"
#include "utils/json_number_forms.h"

QList<WaiterAlert> PosWaiterAlertsStorage::read(qint64 branchId)
{
    QList<WaiterAlert> alerts;
    try {
        const std::optional<QString> stored = pos_preferences::text(key(branchId));
        if (!stored || stored->isEmpty())
            return {};
        const QJsonDocument document = json::decodeNotingNumberForms(stored->toUtf8());
        if (!document.isArray())
            return {};
        const QJsonArray list = document.array();
        for (const QJsonValue &entry : list) {
            if (!entry.isObject())
                continue;
            WaiterAlert alert = WaiterAlert::fromJson(entry.toObject());
            // Skipped entries do not count towards the limit: of 45 stored entries with 5 lacking
            // an id, all 40 others are returned.
            if (alert.id.isEmpty())
                continue;
            alerts.append(std::move(alert));
            if (alerts.size() == maxAlerts)
                break;
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosWaiterAlertsStorage read failed:" << error.what();
        // Alerts gathered before the exception are given up too, so the caller never gets a
        // partial list.
        return {};
    }
    return alerts;
}

void PosWaiterAlertsStorage::write(qint64 branchId, const QList<WaiterAlert> &alerts)
{
    // Written by hand so that each alert keeps its keys in their stored order.
    QByteArray list("[");
    for (qsizetype i = 0; i < alerts.size() && i < maxAlerts; ++i) {
        // The comma goes before each alert but the first, so an empty list is stored as "[]".
        if (i > 0)
            list += ',';
        list += waiterAlertStoredText(alerts.at(i));
    }
    pos_preferences::write(key(branchId), QString::fromUtf8(list + ']'));
}
