/*
 * Reduces accented letters to plain ASCII ones so that texts can be compared without regard to
 * accents. Each character goes through a fixed table first, then through Unicode decomposition,
 * and is kept unchanged when neither yields ASCII letters. The search form adds lower-casing on
 * top.
 */
#include "utils/text_fold.h"

namespace {

// Letters that do not decompose to a base letter.
QString foldedLetter(char16_t letter)
{
    switch (letter) {
    case u'ß': return QStringLiteral("ss");
    case u'ẞ': return QStringLiteral("SS");
    case u'æ': return QStringLiteral("ae");
    case u'Æ': return QStringLiteral("AE");
    case u'œ': return QStringLiteral("oe");
    case u'Œ': return QStringLiteral("OE");
    case u'ø': return QStringLiteral("o");
    case u'Ø': return QStringLiteral("O");
    case u'đ': case u'ð': return QStringLiteral("d");
    case u'Đ': case u'Ð': return QStringLiteral("D");
    case u'ł': return QStringLiteral("l");
    case u'Ł': return QStringLiteral("L");
    case u'þ': return QStringLiteral("th");
    case u'Þ': return QStringLiteral("Th");
    case u'ı': return QStringLiteral("i");
    case u'ħ': return QStringLiteral("h");
    case u'Ħ': return QStringLiteral("H");
    // Empty tells foldAccents to try decomposition instead.
    default: return QString();
    }
}

} // namespace

QString foldAccents(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The test looks at the output, so several marks after one "e" all go, while a mark after
        // a letter kept outside ASCII stays.
        const QChar c = text.at(i);
        // An accent typed apart from its letter ("e" and U+0301) goes with the letter.
        if (c.category() == QChar::Mark_NonSpacing && !out.isEmpty() && out.back().unicode() < 128
            && out.back().isLetter())
            continue;
        // Digits, signs and surrogate halves pass through here, so pairs stay whole.
        if (c.unicode() < 128 || !c.isLetter()) {
            out.append(c);
            continue;
        }
        QString folded = foldedLetter(c.unicode());
        if (folded.isEmpty()) {
            // Compatibility decomposition also splits ligatures: "ﬁ" gives "f" and "i", just as
            // "é" gives "e" and a mark that is skipped.
            const QString parts = QString(c).normalized(QString::NormalizationForm_KD);
            for (const QChar part : parts) {
                if (part.unicode() < 128 && part.isLetter())
                    folded.append(part);
                else if (part.category() != QChar::Mark_NonSpacing && part.category() != QChar::Mark_SpacingCombining
                         && part.category() != QChar::Mark_Enclosing) {
                    // One part that is neither an ASCII letter nor a mark discards the letters
                    // gathered so far, so the character is kept whole instead of losing a piece.
                    // "й" stays for this reason, as its base letter is Cyrillic.
                    folded.clear();
                    break;
                }
            }
        }
        if (folded.isEmpty())
            out.append(c);
        else
            out.append(folded);
    }
    return out;
}

QString searchFold(const QString &text)
{
    // Folding keeps case, so "É" becomes "E" and only then "e".
    return foldAccents(text).toLower();
}
