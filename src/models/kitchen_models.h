#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The kitchen display's start data; the stations are kept as the server sent them.
struct KitchenBootstrap
{
    QList<QJsonObject> kitchens;
    bool queueRequired = false;
    std::optional<QString> branchName;
    QJsonObject raw;

    // Lenient: never fails.
    static KitchenBootstrap fromJson(const QJsonObject &json);
};

// Kitchen tickets by status, each ticket as the server sent it.
struct KitchenBoard
{
    QList<QJsonObject> pending;
    QList<QJsonObject> confirmed;
    QList<QJsonObject> preparing;
    QList<QJsonObject> ready;
};

// The kitchen orders reply: the board and the station the server filtered by.
struct KitchenOrdersReply
{
    KitchenBoard board;
    std::optional<qint64> selectedKitchenId;
};

// Reads "orders_by_status"; none, or a status that is not a list, gives empty lists.
KitchenBoard parseKitchenBoard(const std::optional<QJsonObject> &ordersByStatus);
