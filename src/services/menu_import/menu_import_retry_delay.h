#pragma once

#include <chrono>
#include <exception>
#include <optional>

// After how long a failed status check of a running import is tried again, or
// none when the caller should not try again by itself. attempt counts the
// consecutive failures from 1.
std::optional<std::chrono::seconds> menuImportRetryDelay(const std::exception_ptr &error, int attempt);
