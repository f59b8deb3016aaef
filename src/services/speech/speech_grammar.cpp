/*
 * Turns a list of phrases into what a decoder may hear: the phrases as word lists, and a
 * pronouncing dictionary for their words. buildSpeechGrammar evens out the phrases, looks their
 * words up in the model's dictionary, asks espeak for the rest and drops phrases with a word
 * neither could pronounce. speechGrammarFor keeps the last result, since each build reads the
 * whole dictionary file.
 */
#include "services/speech/speech_grammar.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <mutex>

#include "services/speech/espeak_phonemes.h"

QString speechModelDirectory()
{
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

namespace {

// Expects lower case. Accented letters and hyphens are refused, so "stir-fry" rules out its whole
// entry in buildSpeechGrammar.
bool isSpeakableWord(const QString &word)
{
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '\''))
            return false;
    }
    return !word.isEmpty();
}

// The model dictionary's lines for the wanted words, read in one pass
// without keeping the other 134,000 words.
QHash<QString, QByteArray> dictionaryLines(const QSet<QString> &wanted)
{
    QHash<QString, QByteArray> found;
    QFile file(speechModelDirectory() + QStringLiteral("/cmudict-en-us.dict"));
    // Without the file the answer is empty and all words fall to espeak.
    if (!file.open(QIODevice::ReadOnly))
        return found;
    const QByteArray all = file.readAll();
    QSet<QByteArray> wantedBytes;
    for (const QString &word : wanted)
        wantedBytes.insert(word.toUtf8());
    qsizetype at = 0;
    while (at < all.size()) {
        qsizetype end = all.indexOf('\n', at);
        if (end < 0)
            end = all.size();
        const QByteArrayView line(all.constData() + at, end - at);
        qsizetype space = line.indexOf(' ');
        if (space > 0) {
            QByteArrayView word = line.first(space);
            // Further pronunciations are written "word(2)".
            const qsizetype paren = word.indexOf('(');
            if (paren > 0)
                word = word.first(paren);
            // Filed under the bare word but kept as written, so the lines for "read" and "read(2)"
            // both land under "read".
            if (wantedBytes.contains(word.toByteArray())) {
                QByteArray &lines = found[QString::fromUtf8(word)];
                lines.append(line.data(), line.size());
                lines.append('\n');
            }
        }
        at = end + 1;
    }
    return found;
}

} // namespace

std::shared_ptr<const SpeechGrammar> buildSpeechGrammar(const QStringList &vocabulary)
{
    auto grammar = std::make_shared<SpeechGrammar>();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    std::vector<QStringList> candidates;
    candidates.reserve(size_t(vocabulary.size()));
    QSet<QString> words;
    QSet<QString> seen;
    for (const QString &entry : vocabulary) {
        const QStringList parts = entry.toLower().split(blanks, Qt::SkipEmptyParts);
        if (parts.isEmpty() || !std::all_of(parts.begin(), parts.end(), isSpeakableWord))
            continue;
        // Case and spacing are already evened out: "Butter  Naan" and "butter naan" share one key,
        // and the second is skipped.
        const QString key = parts.join(QLatin1Char(' '));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        candidates.push_back(parts);
        for (const QString &part : parts)
            words.insert(part);
    }

    const QHash<QString, QByteArray> known = dictionaryLines(words);
    QSet<QString> unspeakable;
    for (const QString &word : std::as_const(words)) {
        const auto line = known.constFind(word);
        if (line != known.constEnd()) {
            grammar->dictionary += *line;
            continue;
        }
        const QStringList phones = espeakCmuPhones(word);
        if (phones.isEmpty()) {
            // Only noted here; the phrases using the word fall out in the last loop, once all
            // words have been tried.
            unspeakable.insert(word);
            continue;
        }
        grammar->dictionary += word.toUtf8() + ' ' + phones.join(QLatin1Char(' ')).toLatin1() + '\n';
    }
    for (QStringList &parts : candidates) {
        if (std::none_of(parts.begin(), parts.end(), [&](const QString &part) { return unspeakable.contains(part); }))
            grammar->alternatives.push_back(std::move(parts));
    }
    return grammar;
}

// The lock is not held while building, so two threads may build at once and the last to finish
// stays cached. Ownership is shared, so a replaced grammar lives on while someone uses it.
std::shared_ptr<const SpeechGrammar> speechGrammarFor(const QStringList &vocabulary)
{
    static std::mutex lock;
    static QStringList lastVocabulary;
    static std::shared_ptr<const SpeechGrammar> lastGrammar;
    {
        const std::lock_guard guard(lock);
        // The comparison minds order and case, so the same entries rearranged are built anew.
        if (lastGrammar && lastVocabulary == vocabulary)
            return lastGrammar;
    }
    std::shared_ptr<const SpeechGrammar> built = buildSpeechGrammar(vocabulary);
    const std::lock_guard guard(lock);
    lastVocabulary = vocabulary;
    lastGrammar = built;
    return built;
}
