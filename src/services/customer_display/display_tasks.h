#pragma once

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <exception>

// Shared by the customer display services: their failures end in log lines.
namespace display_tasks {

// The failure's message, for a log line.
QString errorText(std::exception_ptr error);

// Starts `task` and leaves it running; it guards its owner and logs its own failures.
void detach(QCoro::Task<void> task);

// Waits `duration` on a precise timer: the displays' pauses and countdowns
// must not end early, as coarse timers may.
QCoro::Task<void> sleepFor(std::chrono::milliseconds duration);

} // namespace display_tasks
