/*
 * Builds the exceptions that refuse a sale or ticket operation, so that the same refusal has the
 * same wording wherever it is thrown.
 */
#pragma once

#include <QString>

#include "l10n/pos_translation_store.h"
#include "services/pos_api.h"
#include "utils/pos_errors.h"

// The refusals the controller's sale and ticket operations share.
namespace pos_controller_failures {

// The key selects the translation, and the English text goes along as the default.
inline QString text(const char *key, const char *englishDefault)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(englishDefault));
}

inline PosApiException failure(const char *key, const char *englishDefault)
{
    return PosApiException(text(key, englishDefault));
}

inline PosApiException cartIsEmpty()
{
    return failure("cartIsEmptyError", "Cart is empty.");
}

inline PosApiException notSignedIn()
{
    return failure("authNotSignedIn", "Not signed in");
}

inline PosApiException offlinePaymentBlocked()
{
    return failure("offlinePaymentBlocked",
                   "This payment method needs a network connection. Use cash or another offline method.");
}

// A different type from the refusals above, with fixed English text that does not pass through the
// translations.
inline PosStateError alreadyBusy()
{
    return PosStateError(QStringLiteral("Another payment or hold is still in progress."));
}

} // namespace pos_controller_failures
