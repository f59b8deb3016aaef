#pragma once

#include <QString>

#include <exception>
#include <optional>

// The one short text shown to the user for a caught failure: the server's own
// words when they are short and harmless, else a fixed text for the kind of
// failure. Never throws.
QString posUserFacingError(const std::exception_ptr &error);
QString posUserFacingError(const std::exception &error);
// A failure known only by its text (and a status when there is one).
QString posUserFacingErrorText(const QString &message, std::optional<int> statusCode = std::nullopt);
// The text shown when the server could not be reached; once it answers again, that word is stale.
QString posUnreachableServerText();

// The message tests, each on the message text (exposed for the tests).
namespace pos_user_facing_error {
bool isNetworkFailureMessage(const QString &message);
std::optional<int> statusFromMessage(const QString &message);
bool isOpaqueHttpFailureMessage(const QString &message);
bool looksTechnical(const QString &message);
bool leaksInternalDetails(const QString &message);
} // namespace pos_user_facing_error
