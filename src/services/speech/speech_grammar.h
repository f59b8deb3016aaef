#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Where Debian's pocketsphinx-en-us puts the American English model.
QString speechModelDirectory();

// What the recogniser may hear from a vocabulary: each entry one alternative,
// with pronunciations for just the words it uses.
struct SpeechGrammar
{
    // The words of each alternative, lower case.
    std::vector<QStringList> alternatives;
    // Dictionary lines ("naan N AA N"), one per pronunciation.
    QByteArray dictionary;
};

// Builds the grammar of a vocabulary: dictionary words from the model's
// dictionary, others spelled by espeak-ng. Entries whose words cannot be
// spelled are left out.
std::shared_ptr<const SpeechGrammar> buildSpeechGrammar(const QStringList &vocabulary);

// The grammar of the last vocabulary, built again when the vocabulary changed.
// Safe from any thread.
std::shared_ptr<const SpeechGrammar> speechGrammarFor(const QStringList &vocabulary);
