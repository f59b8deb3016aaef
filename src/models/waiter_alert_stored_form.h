#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

#include "models/waiter_alert.h"

// How the alert inbox and the bill-request set are kept in the preferences.

// A stored id: a JSON integer, or a text that reads as one ("12"); the
// number 12.0 (when the text was decoded through json::decodeNotingNumberForms),
// fractions, flags and null are none.
std::optional<qint64> storedWholeId(const QJsonObject &holder, const QString &key);
std::optional<qint64> storedWholeId(const QJsonArray &holder, qsizetype index);

// The alert's 15 keys as JSON text in their stored order (a QJsonObject
// sorts them).
QByteArray waiterAlertStoredText(const WaiterAlert &alert);
