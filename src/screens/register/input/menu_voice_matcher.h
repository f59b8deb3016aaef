#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Matching what the recogniser heard against the menu's item names.

// Lower case, every character but letters, marks, numbers and white space
// turned into a space, white space collapsed, trimmed.
QString normalizeMenuVoice(const QString &text);
// Each normalised name, then its words of at least 3 characters; first
// occurrence kept, in order.
QStringList menuVoiceVocabulary(const QStringList &names);
// The search text for what was heard, or none when it is neither a whole
// item name nor one word of one (after a leading "search for", "find",
// "show me" and a few spoken spellings are dealt with).
std::optional<QString> matchMenuVoice(const QString &heard, const QStringList &names);
// The message shown for a recogniser error text.
QString voiceSearchErrorMessage(const QString &error);
