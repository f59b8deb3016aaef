/*
 * Decides from the type and status of a failure whether a menu import is tried again and after how
 * long; nullopt means give up. The exception pointer must not be null, as it is rethrown to be
 * sorted by type.
 */
#include "services/menu_import/menu_import_retry_delay.h"

#include <algorithm>

#include "services/pos_api.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;

namespace {

std::chrono::seconds backOff(int attempt)
{
    // Attempts 1 to 4 wait 3, 6, 12 and 24 s, later ones 24 s; clamping first also keeps the shift
    // in range.
    const int clamped = std::clamp(attempt, 1, 4);
    return std::clamp(std::chrono::seconds(3 << (clamped - 1)), 3s, 24s);
}

} // namespace

std::optional<std::chrono::seconds> menuImportRetryDelay(const std::exception_ptr &error, int attempt)
{
    try {
        std::rethrow_exception(error);
    } catch (const PosApiException &e) {
        const std::optional<int> status = e.statusCode();
        // The server's own delay wins here, whatever the attempt.
        if (status == 429)
            return e.retryAfter().value_or(45s);
        if (status && (*status == 408 || *status >= 500))
            return backOff(attempt);
        // The client's own failures (closed connection, unreadable reply, socket, TLS)
        // carry no status and a transport kind.
        if (!status && e.isNoReply() && e.transportError() != PosTransportError::Cancelled)
            return backOff(attempt);
        return std::nullopt;
    } catch (const PosTimeoutError &) {
        return backOff(attempt);
    } catch (...) {
        return std::nullopt;
    }
}
