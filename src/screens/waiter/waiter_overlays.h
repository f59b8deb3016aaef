#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <QCoroTask>

#include <optional>

#include "widgets/pos_overlay_presenter.h"

// The waiter's sheets and dialogs on the window's overlay host, as awaitables
// that answer the value a surface closed with, or nothing when dismissed.
namespace waiter_overlays {

QCoro::Task<std::optional<QVariant>> open(PosOverlayForm form, QUrl url, QVariantMap properties, qreal panelWidth = 420,
                                          PosOverlayBarrier barrier = {});

// The table actions sheet: a side panel or a bottom sheet, decided once now.
QCoro::Task<std::optional<QString>> tableActions(QVariantMap properties);
// The guest count, or nothing.
QCoro::Task<std::optional<int>> openTable(QString tableName);
QCoro::Task<void> billPreview(std::optional<QJsonObject> order, qint64 tableId, QString tableName);
QCoro::Task<void> kotSent(QString orderNumber, QString tableLabel, QString token);

} // namespace waiter_overlays
