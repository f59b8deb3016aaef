#pragma once

#include <QString>

// Remembers per user that the invitation to set a POS PIN was declined, so
// neither the banner nor the prompt after sign-in offers it again here.
// Preference failures reach the caller.
class PosPinPromptStorage
{
public:
    static inline const QString prefix = QStringLiteral("pos_pin_prompt_dismissed_");

    static bool isDismissed(qint64 userId);
    static void dismiss(qint64 userId);
    static QString key(qint64 userId) { return prefix + QString::number(userId); }
};
