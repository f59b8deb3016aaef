#pragma once

#include <QString>
#include <QVariant>
#include <QTime>

#include <functional>
#include <optional>

// The shared time picker (PosTimePickerDialog.qml): done gets the chosen
// time, or nothing when it was dismissed. An hour beyond 23 opens at 23:59.
void showPosTimePicker(QTime initial, const QString &title, std::function<void(std::optional<QTime>)> done);
// The picker's answer ("HH:mm") as a time; anything else gives none.
std::optional<QTime> posTimePickerAnswer(const std::optional<QVariant> &answer);
