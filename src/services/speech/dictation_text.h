#pragma once

#include <QString>
#include <QStringList>

// What the offline recogniser writes for a dictated menu, shaped as a
// platform recogniser writes it: prices in digits, one item per pause.

// How "<n> <two-digit>" is meant when no currency word follows: "nine
// ninety" is 9.90 where prices have cents, 990 in rupees.
enum class SpokenPricePairs { cents, whole };

// Number words become digits: "two hundred fifty" 250, "twelve hundred"
// 1200, "two two zero" 220, "ninety nine fifty" 99.50 or 9950 and "nine
// ninety" 9.90 or 990 (by `pairs`, or by a following "rupees" / "dollars").
// Other words, the currency words among them, stay as they are.
QString writeSpokenNumbers(const QString &words, SpokenPricePairs pairs);

// What the next dictation should expect: the restaurant's item names and how
// its prices are said. Safe from any thread.
struct DictationContext
{
    QStringList menuNames;
    QString currency;
};
void setDictationContext(DictationContext context);
DictationContext dictationContext();
SpokenPricePairs pricePairsOf(const QString &currency);

// Whether dictated words end in a number, or a number and a currency word.
bool endsInSpokenPrice(const QString &words);
// Whether dictated words are a price and nothing else ("ninety", "two
// hundred and forty rupees").
bool isSpokenPriceOnly(const QString &words);
// The currency words a dictated price may end in.
const QStringList &spokenCurrencyWords();
// A word that joins or leads into the parts of a dictated item ("the", "for",
// "category"): no item ends in one.
bool isJoiningWord(const QString &word);
// The number words for 0 to 19, and for 20 to 90 in tens.
const QStringList &spokenUnitWords();
const QStringList &spokenTensWords();

// The phrases a dictation decoder knows: the menu's names, the shipped dish
// words, number, currency and menu words, lower case.
QStringList dictationVocabulary(const QStringList &menuNames);
// The small list of common dish words that ships with the app.
const QStringList &commonDishWords();
