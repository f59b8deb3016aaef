#pragma once

#include <QJsonArray>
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
    // The cash shift the sale was taken in: its drawer holds the cash, and
    // the server books the sale there however late it arrives.
    std::optional<qint64> shiftId = std::nullopt;
    // The total the register charged (tip aside): what the drawer or card
    // took, kept under "sold_total" to hold the server's booking against.
    std::optional<double> soldTotal = std::nullopt;
};

// The total a queued sale was charged at, when the register kept it.
std::optional<double> offlineSoldTotal(const QJsonObject &orderData);

// The self-contained order payload of a sale queued offline: what the
// synchroniser sends later and what offline printing reads. Keys in the order
// "items", "cart_snapshot", "type", the extras, "pos_register_payment".
QJsonObject buildOfflineOrderPayload(const QList<CartLine> &lines, const QString &orderType,
                                     const QJsonObject &registerPayment,
                                     const OfflineOrderExtras &extras = {});

// The printable rows of the cart, as under "cart_snapshot".
QJsonArray offlineCartSnapshot(const QList<CartLine> &lines);
// Adds the extras that are set (texts only when not empty) to a payload.
void insertOfflineOrderExtras(QJsonObject &payload, const OfflineOrderExtras &extras);
