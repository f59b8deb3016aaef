/*
 * Stores one preference text per user; an absent key or another text counts as not dismissed.
 */
#include "services/pos_pin_prompt_storage.h"

#include "services/pos_preference_values.h"

bool PosPinPromptStorage::isDismissed(qint64 userId)
{
    return pos_preferences::text(key(userId)) == QStringLiteral("true");
}

void PosPinPromptStorage::dismiss(qint64 userId)
{
    pos_preferences::write(key(userId), QStringLiteral("true"));
}
