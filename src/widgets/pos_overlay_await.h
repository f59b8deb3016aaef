#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <QCoroTask>

#include <optional>

#include "widgets/pos_overlay_presenter.h"

// Opens a surface in the window's overlay host and completes when it has
// closed: with the value it was closed with, or none when it was dismissed.
QCoro::Task<std::optional<QVariant>> posAwaitOverlay(PosOverlayForm form, QString url, QVariantMap properties,
                                                     PosOverlayBarrier barrier = {});
