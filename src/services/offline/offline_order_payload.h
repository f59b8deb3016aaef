#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "models/cart.h"

// The optional parts of an offline sale; absent ones leave their key out.
struct OfflineOrderExtras
{
    std::optional<qint64> terminalId = std::nullopt;
    std::optional<qint64> tableId = std::nullopt;
    std::optional<qint64> customerId = std::nullopt;
    std::optional<QString> customerName = std::nullopt; // left out when empty
    std::optional<QString> notes = std::nullopt;        // left out when empty
    std::optional<QJsonObject> discount = std::nullopt;
};

// The self-contained order payload of a sale queued offline: what the
// synchroniser sends later and what offline printing reads. Keys in the order
// "items", "cart_snapshot", "type", the extras, "pos_register_payment".
QJsonObject buildOfflineOrderPayload(const QList<CartLine> &lines, const QString &orderType,
                                     const QJsonObject &registerPayment,
                                     const OfflineOrderExtras &extras = {});
