/*
 * Turns numbers spoken as words into digits and answers questions about dictated text, such as
 * whether it ends in a price. writeSpokenNumbers() splits the text at white space, readChunk()
 * reads one cardinal at a time, and runText() decides what neighbouring cardinals mean together: a
 * digit string, a price or separate numbers. The number word lists serve both this parsing and the
 * vocabulary built from menu names. The dictation context is shared state that callers replace as
 * a whole, kept behind a mutex.
 */
#include "services/speech/dictation_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

// The position of a word is its value, so the order must not change: "twelve" stands at 12.
const QStringList &spokenUnitWords()
{
    static const QStringList words{"zero",    "one",     "two",       "three",    "four",    "five",    "six",
                                   "seven",   "eight",   "nine",      "ten",      "eleven",  "twelve",  "thirteen",
                                   "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
    return words;
}

// Position i stands for 20 + 10 * i, so "fifty" at 3 is 50.
const QStringList &spokenTensWords()
{
    static const QStringList words{"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    return words;
}

const QStringList &spokenCurrencyWords()
{
    static const QStringList words{"rupees", "rupee", "dollars", "dollar", "cents", "euros", "pounds"};
    return words;
}

namespace {

const QStringList &joiningWords()
{
    static const QStringList words{"and", "category", "next", "then", "for", "at", "in", "under",
                                   "new", "with",     "of",   "the",  "a",   "on", "price"};
    return words;
}

// One number said as people say a cardinal ("two hundred and fifty").
struct Chunk
{
    qint64 value = 0;
    int words = 0;
    bool singleDigit = false; // one word of 0..9
    bool leadingZero = false; // "oh five": two digits
    // Also set when a thousand was read; such a chunk cannot be either half of a price pair.
    bool hasHundreds = false;
};

std::optional<int> smallNumber(const QString &word)
{
    const qsizetype unit = spokenUnitWords().indexOf(word);
    if (unit >= 0)
        return int(unit);
    const qsizetype ten = spokenTensWords().indexOf(word);
    if (ten >= 0)
        return int(20 + 10 * ten);
    return std::nullopt;
}

bool isNumberWord(const QString &word)
{
    return smallNumber(word) || word == u"hundred" || word == u"thousand";
}

// Reads one chunk from `at`; answers how many words it took (0: none).
Chunk readChunk(const QStringList &words, qsizetype at)
{
    Chunk chunk;
    qint64 thousands = 0;
    qint64 below = 0;  // the part under a thousand
    int last = -1;     // the last small number read, -1 after hundred/thousand or at the start
    bool tensOpen = false;
    qsizetype i = at;
    const auto take = [&](qsizetype count) {
        i += count;
        chunk.words += int(count);
    };
    // A zero that is not the first word joins the digit after it: in "five oh five" the second
    // chunk is 05, which makes 5.05 or 505.
    if ((words.at(i) == u"oh" || words.at(i) == u"zero") && i > 0 && i + 1 < words.size()) {
        const std::optional<int> next = smallNumber(words.at(i + 1));
        if (next && *next >= 1 && *next <= 9) {
            chunk.value = *next;
            chunk.leadingZero = true;
            chunk.words = 2;
            return chunk;
        }
    }
    while (i < words.size()) {
        const QString &word = words.at(i);
        if (const std::optional<int> small = smallNumber(word)) {
            if (chunk.words == 0 || last < 0) {
                below += *small;
                last = *small;
                tensOpen = *small >= 20;
                take(1);
                continue;
            }
            // Only 1 to 9 may complete a ten: "sixty five" is one chunk, while "one eighty" breaks
            // into 1 and 80.
            if (tensOpen && *small >= 1 && *small <= 9) {
                below += *small;
                last = *small;
                tensOpen = false;
                take(1);
                continue;
            }
            break;
        }
        // below == last holds when a single small number has been read since the start or the
        // thousand: "twelve hundred" turns 12 into 1200.
        if (word == u"hundred" && last >= 1 && last <= 99 && !chunk.hasHundreds && below == last) {
            below = last * 100;
            chunk.hasHundreds = true;
            last = -1;
            tensOpen = false;
            take(1);
            continue;
        }
        if (word == u"thousand" && chunk.words > 0 && last != -1 && thousands == 0 && below > 0) {
            thousands = below * 1000;
            below = 0;
            // Cleared so that the part after the thousand may have a hundred of its own: "two
            // thousand five hundred" adds 500 to 2000. The end of the function sets it again.
            chunk.hasHundreds = false;
            last = -1;
            tensOpen = false;
            take(1);
            continue;
        }
        // "two hundred and fifty"
        if (word == u"and" && last == -1 && chunk.words > 0 && i + 1 < words.size() && smallNumber(words.at(i + 1))) {
            // last stays -1, so the number after "and" is added to what was read: 200 becomes 250.
            // In other places "and" ends the chunk.
            take(1);
            continue;
        }
        break;
    }
    chunk.value = thousands + below;
    chunk.singleDigit = chunk.words == 1 && chunk.value <= 9;
    if (thousands > 0)
        chunk.hasHundreds = true;
    return chunk;
}

QString centsText(qint64 whole, qint64 cents)
{
    return QStringLiteral("%1.%2").arg(whole).arg(cents, 2, 10, QLatin1Char('0'));
}

// The digits of a run of chunks, as a person means them.
QString runText(const std::vector<Chunk> &chunks, SpokenPricePairs pairs)
{
    if (chunks.size() == 1)
        return QString::number(chunks.front().value);
    // Single digits count as read out one by one: "nine eight seven" is 987.
    if (std::all_of(chunks.begin(), chunks.end(), [](const Chunk &c) { return c.singleDigit; })) {
        QString digits;
        for (const Chunk &c : chunks)
            digits += QString::number(c.value);
        return digits;
    }
    // The last two may be one price ("chicken sixty five, one eighty").
    QStringList parts;
    size_t upTo = chunks.size();
    const Chunk &first = chunks[chunks.size() - 2];
    const Chunk &second = chunks.back();
    const bool twoDigits = second.leadingZero || (second.value >= 10 && second.value <= 99 && !second.hasHundreds);
    // "two twenty" gives 2.20 with cents and 220 without. A second part of one plain digit makes
    // no pair, so 22 and 5 stay "22 5".
    if (!first.hasHundreds && first.value >= 1 && first.value <= 99 && twoDigits) {
        upTo -= 2;
        parts << (pairs == SpokenPricePairs::cents ? centsText(first.value, second.value)
                                                    : QString::number(first.value * 100 + second.value));
    }
    // Earlier chunks stay separate numbers: 65, 1 and 80 become "65 180" in whole units.
    for (size_t i = upTo; i-- > 0;)
        parts.prepend(QString::number(chunks[i].value));
    return parts.join(u' ');
}

std::optional<SpokenPricePairs> currencyWord(const QString &word)
{
    static const QStringList whole{"rupee", "rupees", "rs", "inr", "yen", "won"};
    static const QStringList cents{"dollar", "dollars", "euro", "euros", "pound", "pounds", "bucks"};
    if (whole.contains(word))
        return SpokenPricePairs::whole;
    if (cents.contains(word))
        return SpokenPricePairs::cents;
    return std::nullopt;
}

// Guards g_context; readers get a copy, so they hold no lock while using it.
std::mutex g_contextLock;
DictationContext g_context;

} // namespace

QString writeSpokenNumbers(const QString &text, SpokenPricePairs pairs)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    // Matching uses the lower-case copy at the same index, and words that are not numbers go out
    // with their case unchanged.
    QStringList lower;
    for (const QString &word : words)
        lower << word.toLower();
    QStringList out;
    qsizetype i = 0;
    while (i < words.size()) {
        if (!isNumberWord(lower.at(i))) {
            out << words.at(i);
            ++i;
            continue;
        }
        std::vector<Chunk> chunks;
        while (i < words.size()) {
            const Chunk chunk = readChunk(lower, i);
            if (chunk.words == 0 || (chunks.empty() && chunk.leadingZero))
                break;
            chunks.push_back(chunk);
            i += chunk.words;
        }
        if (chunks.empty()) {
            out << words.at(i); // "hundred" on its own
            ++i;
            continue;
        }
        // A currency word after the run overrides the caller's choice: "two twenty dollars" gives
        // 2.20 even when pairs asks for whole units. The word is not consumed here and goes out on
        // the next pass.
        const std::optional<SpokenPricePairs> said = i < words.size() ? currencyWord(lower.at(i)) : std::nullopt;
        out << runText(chunks, said.value_or(pairs));
    }
    return out.join(u' ');
}

// Only the last word counts, after dropping one currency word, so "chicken sixty five" answers
// true as well.
bool endsInSpokenPrice(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words = text.toLower().split(blanks, Qt::SkipEmptyParts);
    if (!words.isEmpty() && spokenCurrencyWords().contains(words.last()))
        words.removeLast();
    return !words.isEmpty() && isNumberWord(words.last());
}

// "and" may link number words but not open the text: "two hundred and fifty rupees" passes, "and
// fifty" does not.
bool isSpokenPriceOnly(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words = text.toLower().split(blanks, Qt::SkipEmptyParts);
    if (!words.isEmpty() && spokenCurrencyWords().contains(words.last()))
        words.removeLast();
    return !words.isEmpty() && isNumberWord(words.first()) &&
           std::all_of(words.cbegin(), words.cend(),
                       [](const QString &word) { return isNumberWord(word) || word == u"and"; });
}

// The match is case-sensitive, so the word must come in lower case.
bool isJoiningWord(const QString &word)
{
    return joiningWords().contains(word);
}

void setDictationContext(DictationContext context)
{
    const std::lock_guard guard(g_contextLock);
    g_context = std::move(context);
}

DictationContext dictationContext()
{
    const std::lock_guard guard(g_contextLock);
    return g_context;
}

// Codes outside the list, an empty one included, fall to cents; case and surrounding blanks do not
// matter.
SpokenPricePairs pricePairsOf(const QString &currency)
{
    // Menus in these are priced in whole units: "two twenty" is 220.
    static const QStringList whole{"INR", "JPY", "KRW", "IDR", "VND", "PKR", "LKR", "NPR", "BDT", "HUF", "CLP"};
    return whole.contains(currency.trimmed().toUpper()) ? SpokenPricePairs::whole : SpokenPricePairs::cents;
}

QStringList dictationVocabulary(const QStringList &menuNames)
{
    static const QStringList spoken = [] {
        QStringList words = spokenUnitWords() + spokenTensWords();
        words << "hundred" << "thousand" << "oh" << spokenCurrencyWords() << joiningWords() << "style"
              << "special" << "plate" << "half" << "full" << "small" << "medium" << "large" << "regular" << "extra";
        return words;
    }();
    QStringList vocabulary;
    static const QRegularExpression apart(QStringLiteral("[^a-z0-9'\\s]+"));
    for (const QString &name : menuNames) {
        // Punctuation becomes a space: "Fish & Chips (Large)" turns into "fish chips large". A
        // name with none of the kept characters ends up empty and is left out.
        const QString cleaned = name.toLower().replace(apart, QStringLiteral(" ")).simplified();
        if (!cleaned.isEmpty())
            vocabulary << cleaned;
    }
    vocabulary << commonDishWords() << spoken;
    // The first of equal entries stays, so menu names keep their place at the front.
    vocabulary.removeDuplicates();
    return vocabulary;
}
