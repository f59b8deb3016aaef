/*
 * Turns recognised speech into a menu search text, and recogniser errors into advice for the user.
 * Menu names and heard text go through the same normalisation, so they can be compared as plain
 * strings. The matcher strips a spoken command, looks the rest up in the vocabulary, and tries a
 * few respellings when that fails.
 */
#include "screens/register/input/menu_voice_matcher.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

QString normalizeMenuVoice(const QString &text)
{
    // Combining marks are kept because scripts such as Devanagari write vowels with them; dropping
    // them would split words.
    static const QRegularExpression notWordish(QStringLiteral("[^\\p{L}\\p{M}\\p{N}\\s]"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString normalized = text.toLower();
    // Runs before the white space is collapsed, because each removed character leaves a space:
    // "Coca-Cola (Large)" ends as "coca cola large".
    normalized.replace(notWordish, QStringLiteral(" "));
    normalized.replace(spaces, QStringLiteral(" "));
    return normalized.trimmed();
}

QStringList menuVoiceVocabulary(const QStringList &names)
{
    QStringList vocabulary;
    QSet<QString> seen;
    auto add = [&](const QString &entry) {
        if (seen.contains(entry))
            return;
        seen.insert(entry);
        vocabulary.append(entry);
    };
    for (const QString &name : names) {
        const QString normalized = normalizeMenuVoice(name);
        if (normalized.isEmpty())
            continue;
        add(normalized);
        for (const QString &word : normalized.split(u' ', Qt::SkipEmptyParts)) {
            if (word.size() >= 3)
                add(word);
        }
    }
    return vocabulary;
}

std::optional<QString> matchMenuVoice(const QString &heard, const QStringList &names)
{
    // The trailing space is part of the pattern, so a bare "find" is not stripped and is looked up
    // like a name.
    static const QRegularExpression command(QStringLiteral("^(please )?(search( for)?|find|show( me)?) "));
    QString phrase = normalizeMenuVoice(heard);
    const QRegularExpressionMatch lead = command.match(phrase);
    if (lead.hasMatch())
        phrase.remove(0, lead.capturedLength());
    phrase = phrase.trimmed();
    if (phrase.isEmpty())
        return std::nullopt;
    const QStringList vocabularyList = menuVoiceVocabulary(names);
    const QSet<QString> vocabulary(vocabularyList.begin(), vocabularyList.end());
    // Respelling is tried only when the phrase as heard is unknown, so a menu that itself writes
    // "dosai" keeps its spelling. Otherwise "masala dosai" becomes "masala dosa" and must then be
    // in the vocabulary.
    if (!vocabulary.contains(phrase)) {
        static const QHash<QString, QString> spoken{{QStringLiteral("dosai"), QStringLiteral("dosa")},
                                                    {QStringLiteral("dosha"), QStringLiteral("dosa")},
                                                    {QStringLiteral("idly"), QStringLiteral("idli")}};
        QStringList words = phrase.split(u' ', Qt::SkipEmptyParts);
        for (QString &word : words)
            word = spoken.value(word, word);
        const QString respelled = words.join(u' ');
        if (!vocabulary.contains(respelled))
            return std::nullopt;
        phrase = respelled;
    }
    for (const QString &name : names) {
        if (name.toLower().contains(phrase))
            return phrase;
        // Reached when punctuation or spacing hides the phrase: "coca cola" is not inside
        // "coca-cola", so the menu's own spelling is returned for the search.
        if (normalizeMenuVoice(name) == phrase)
            return name.trimmed();
    }
    return phrase;
}

QString voiceSearchErrorMessage(const QString &error)
{
    const QString lower = error.toLower();
    // The first matching test decides, so a text naming both permission and network gets the
    // permission message.
    if (lower.contains(u"permission") || lower.contains(u"insufficient"))
        return QStringLiteral("Allow microphone access for KOVRA POS in device settings, then try again.");
    if (lower.contains(u"network"))
        return QStringLiteral("Speech recognition needs an internet connection. Check your connection and try again.");
    if (lower.contains(u"no_match") || lower.contains(u"speech_timeout"))
        return QStringLiteral("No speech heard. Tap the microphone and say a menu item name.");
    if (lower.contains(u"language"))
        return QStringLiteral("Choose a supported speech language in your device speech settings.");
    return QStringLiteral("Voice recognition could not start. Close other microphone apps and try again. If it "
                          "continues, check your device speech service.");
}
