#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// espeak-ng is one engine per process and not reentrant: every use goes
// through these functions, which hold one lock.

// The word's pronunciation in the recogniser dictionary's phones ("P AH N IY R"),
// or empty when espeak-ng is missing or cannot say the word.
QStringList espeakCmuPhones(const QString &word);
// Maps espeak-ng's ASCII phoneme names for English to the dictionary's phones.
QStringList cmuPhonesFromEspeak(const QByteArray &espeakPhonemes);
// Speaks the text as 16 kHz mono samples (test speech), in espeak-ng's voice
// of that name ("en-us", "en-gb", "en-us+f3").
std::vector<int16_t> espeakSpeak(const QString &text, int wordsPerMinute = 160,
                                 const QString &voice = QStringLiteral("en-us"));
