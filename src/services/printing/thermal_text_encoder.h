#pragma once

#include <QByteArray>
#include <QString>

// Turns any text into printable ASCII for a printer with no code page
// selected; the rupee sign prints as the user-defined character 94 ("^").
class ThermalTextEncoder
{
public:
    static constexpr char rupeeByte = 94;

    // Currency signs spelt out, the rupee marker ("^" with glyphs, else "Rs "),
    // letters with accents as their base letters ("Crème" as "Creme"), the
    // signs of kitchen notes in ASCII ("½" as "1/2", "°" as "deg", "×" as "x").
    // A line laid out in columns keeps its width and its columns; its indent
    // stays unless the line fills `width` columns (0: the width is unknown).
    static QString normalizeText(const QString &text, bool glyphs = true, int width = 0);
    // Letters with accents as their base letters only; what a column of a
    // slip measures before it is padded.
    static QString foldLetters(const QString &text);
    // One byte per code point; anything outside 32..126 becomes "?".
    static QByteArray encodeText(const QString &text, bool glyphs = true);
    // Encodes text that normalizeText already produced.
    static QByteArray encodeNormalized(const QString &normalized);
    static void appendEncoded(QByteArray &out, const QString &normalized);
    static bool containsRupee(const QString &text);
    // Defines character 94 as the rupee glyph and selects the user-defined set.
    static QByteArray rupeeSetupSequence(bool compressed);
    // Drops every user-defined character command; an incomplete definition
    // is kept as it is.
    static QByteArray withoutUserDefinedChars(const QByteArray &bytes);

private:
    static QString normalizeCell(const QString &text, bool glyphs);
    static QByteArray buildRupeeSetup(bool compressed);
};
