/*
 * Keeps the device pairing as one JSON text in the device preferences. Saving turns the binding
 * into text through encode and writes it in one step; reading parses that text and lets the model
 * rebuild itself from the object. A text that fails on the way is removed, so the next read finds
 * no key and returns early.
 */
#include "services/pos_device_binding_storage.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

#include "services/pos_api.h"
#include "services/pos_preference_values.h"
#include "utils/pos_errors.h"

std::optional<PosDeviceBinding> PosDeviceBindingStorage::read()
{
    const std::optional<QString> stored = pos_preferences::text(key);
    // An empty text leaves here before parsing, so it is neither logged nor removed.
    if (!stored || stored->isEmpty())
        return std::nullopt;
    // A damaged value would otherwise fail every start-up the same way; the
    // pairing is optional, so it is dropped and the device pairs again.
    try {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
        // QJsonDocument reports errors by value; throwing here sends them, and a top-level array,
        // to the one catch below.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw JsonFormatError(QStringLiteral("not a JSON object"));
        return PosDeviceBinding::fromJson(document.object());
    } catch (const JsonFormatError &error) {
        qWarning().noquote() << "Dropping the unreadable device pairing:" << error.what();
    }
    // Reached only after a caught format error. It stands outside the try, so a failing removal
    // goes to the caller.
    pos_preferences::remove(key);
    return std::nullopt;
}

void PosDeviceBindingStorage::save(const PosDeviceBinding &binding)
{
    pos_preferences::write(key, encode(binding));
}

void PosDeviceBindingStorage::clear()
{
    pos_preferences::remove(key);
}

QString PosDeviceBindingStorage::encode(const PosDeviceBinding &binding)
{
    PosJsonBody body;
    body.add(QStringLiteral("restaurant_id"), binding.restaurantId)
        .add(QStringLiteral("branch_id"), binding.branchId)
        .add(QStringLiteral("terminal_code"), binding.terminalCode);
    if (binding.restaurantName)
        body.add(QStringLiteral("restaurant_name"), *binding.restaurantName);
    if (binding.branchName)
        body.add(QStringLiteral("branch_name"), *binding.branchName);
    if (binding.terminalName)
        body.add(QStringLiteral("terminal_name"), *binding.terminalName);
    return QString::fromUtf8(body.toJson());
}
