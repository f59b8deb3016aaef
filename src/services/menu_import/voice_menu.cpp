/*
 * Turns dictated words into menu lines and those lines into an import CSV, and runs the dictation
 * that supplies the words. Speech results replace the stored transcript, and a final one, or a
 * call from outside, has it parsed in one pass. The parser splits the text into segments and
 * carries the current category from one to the next, while a price is read from the end of a
 * segment, as digits or as number words. A capture ends through one gate that sets the done flag
 * and calls back once; a notice leaves it open until it is closed or finished.
 */
#include "services/menu_import/voice_menu.h"

#include <QRegularExpression>

#include <cmath>

#include "services/menu_import/menu_spreadsheet_export.h"
#include "services/speech/pos_speech.h"

using namespace std::chrono_literals;

namespace {

constexpr auto ci = QRegularExpression::CaseInsensitiveOption;

// A price split from the words before it. The name is still raw here, so parseVoiceMenu tidies it
// before use.
struct Priced
{
    double price = 0;
    QString name;
};

QString tidy(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Strips blanks, commas, full stops and hyphens at both ends but keeps them inside, so "-
    // stir-fry ." becomes "stir-fry".
    static const QRegularExpression ends(QStringLiteral("^[\\s,.-]+|[\\s,.-]+$"));
    QString out = text;
    out.replace(blanks, QStringLiteral(" "));
    out.remove(ends);
    return out.trimmed();
}

// The word must already be lower case and free of punctuation; -1 means it is no number word. The
// position in a list gives the value: "forty" is third among the tens, so 20 + 10 * 2 = 40.
int numberWord(const QString &word)
{
    static const QStringList units{
        QStringLiteral("zero"),    QStringLiteral("one"),      QStringLiteral("two"),       QStringLiteral("three"),
        QStringLiteral("four"),    QStringLiteral("five"),     QStringLiteral("six"),       QStringLiteral("seven"),
        QStringLiteral("eight"),   QStringLiteral("nine"),     QStringLiteral("ten"),       QStringLiteral("eleven"),
        QStringLiteral("twelve"),  QStringLiteral("thirteen"), QStringLiteral("fourteen"),  QStringLiteral("fifteen"),
        QStringLiteral("sixteen"), QStringLiteral("seventeen"), QStringLiteral("eighteen"), QStringLiteral("nineteen")};
    static const QStringList tens{QStringLiteral("twenty"), QStringLiteral("thirty"), QStringLiteral("forty"),
                                  QStringLiteral("fifty"),  QStringLiteral("sixty"),  QStringLiteral("seventy"),
                                  QStringLiteral("eighty"), QStringLiteral("ninety")};
    const qsizetype unit = units.indexOf(word);
    if (unit >= 0)
        return int(unit);
    const qsizetype ten = tens.indexOf(word);
    return ten >= 0 ? int(20 + 10 * ten) : -1;
}

// Reads number words backwards from the end and stops at the first other word, which ends the
// name. "paneer tikka two hundred and twenty" adds 20, passes "and", adds 2 * 100 and leaves
// "paneer tikka" with 220.
std::optional<Priced> spokenNumber(const QString &segment)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression nonLetters(QStringLiteral("[^a-z]"));
    const QStringList words = segment.toLower().split(blanks, Qt::SkipEmptyParts);
    double sum = 0;
    int read = 0;
    qsizetype stop = words.size(); // words from here on were taken
    for (qsizetype i = words.size() - 1; i >= 0; --i) {
        const QString word = QString(words.at(i)).remove(nonLetters);
        if (word == u"and") {
            // Moving the cut without counting a number keeps "and" out of the name, yet a lone
            // "and" still gives no price.
            stop = i;
            continue;
        }
        // "hundred" needs a word from one to nine before it. That word is used up here by the
        // extra step back, otherwise it would be added a second time as a unit.
        if (word == u"hundred") {
            const QString before = i > 0 ? QString(words.at(i - 1)).remove(nonLetters) : QString();
            const int value = numberWord(before);
            if (i > 0 && value >= 1 && value <= 9) {
                sum += value * 100;
                ++read;
                stop = --i;
                continue;
            }
            break;
        }
        const int value = numberWord(word);
        if (value < 0)
            break;
        sum += value;
        ++read;
        stop = i;
    }
    // Without this, text with no number would pass as an item priced 0.
    if (read == 0)
        return std::nullopt;
    return Priced{sum, words.mid(0, stop).join(u' ')};
}

// Tries digits first and number words second. "tea for 20 rupees" loses the currency, then splits
// into "tea" and 20; the name part is lazy, so the price gets all its digits and not just the last
// one.
std::optional<Priced> priceOf(const QString &text)
{
    // The currency word stands on its own: "burgers" keeps its "rs".
    static const QRegularExpression currency(QStringLiteral("\\s*(?<![a-z])(?:rupees?|rs\\.?|inr)\\s*$"), ci);
    static const QRegularExpression written(
        QStringLiteral("^(.*?)(?:\\s*\u20B9\\s*|\\s+(?:for|at|rs\\.?|inr)\\s*|\\s*)(\\d+(?:\\.\\d{1,2})?)\\s*$"),
        ci | QRegularExpression::DotMatchesEverythingOption);
    QString segment = text.trimmed();
    segment.remove(currency);
    const QRegularExpressionMatch match = written.match(segment);
    if (match.hasMatch())
        return Priced{match.captured(2).toDouble(), match.captured(1)};
    return spokenNumber(segment);
}

} // namespace

QList<VoiceMenuLine> parseVoiceMenu(const QString &transcript)
{
    // The blank after the stop is required, so the point in "12.50" does not split the price.
    static const QRegularExpression stops(QStringLiteral("\\.\\s+"));
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n;]+"));
    static const QRegularExpression closing(QStringLiteral("\\.\\s*$"));
    static const QRegularExpression splitter(QStringLiteral("\\s*,\\s*|\\s+next\\s+|\\s+then\\s+"), ci);
    static const QRegularExpression categoryPhrase(
        QStringLiteral("^(?:new\\s+)?(?:category|in\\s+category|under)\\s+(.+)$"),
        ci | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression inlineCategory(QStringLiteral("^(.*?)\\s+(?:in|under|category)\\s+(.+)$"),
                                                   ci | QRegularExpression::DotMatchesEverythingOption);

    QString text = transcript;
    // A full stop that closes the transcript is no separator but must not hide a price.
    text.remove(closing);
    text.replace(stops, QStringLiteral(", "));
    text.replace(breaks, QStringLiteral(","));

    QList<VoiceMenuLine> lines;
    QString category = QStringLiteral("General");
    for (const QString &part : text.split(splitter)) {
        QString segment = part.trimmed();
        if (segment.isEmpty())
            continue;
        const QRegularExpressionMatch phrase = categoryPhrase.match(segment);
        // A phrase that ends in a price is an item, not a heading: "under the sea 300" becomes the
        // dish "under the sea".
        if (phrase.hasMatch() && !priceOf(phrase.captured(1))) {
            const QString named = tidy(phrase.captured(1));
            if (!named.isEmpty())
                category = named;
            // The heading is used up even when its name tidies to nothing; the earlier category
            // then stays.
            continue;
        }
        const QRegularExpressionMatch inlined = inlineCategory.match(segment);
        // "chai 20 in drinks" sets the category to "drinks" and leaves "chai 20" to be priced, and
        // later segments stay in "drinks". In "chicken in gravy 250" the right side holds a price,
        // so the whole text remains the item.
        if (inlined.hasMatch() && !priceOf(inlined.captured(2))) {
            const QString named = tidy(inlined.captured(2));
            const QString item = inlined.captured(1).trimmed();
            if (!named.isEmpty() && !item.isEmpty()) {
                category = named;
                segment = item;
            }
        }
        const std::optional<Priced> priced = priceOf(segment);
        // Without a price the whole segment is the name, and the line is kept so that isReady can
        // reject it later.
        const QString name = tidy(priced ? priced->name : segment);
        // A price alone, such as "220", has no name and adds no line.
        if (name.isEmpty())
            continue;
        lines.append(VoiceMenuLine{category, name, priced ? std::optional<double>(priced->price) : std::nullopt});
    }
    return lines;
}

QByteArray voiceMenuCsv(const QList<VoiceMenuLine> &lines)
{
    QList<MenuSheetRow> rows;
    rows.reserve(lines.size());
    for (const VoiceMenuLine &line : lines) {
        QString price;
        // A missing price stays an empty text. Whole values are written without a fraction, 220
        // rather than 220.0, and the bound keeps the cast within qint64.
        if (line.price) {
            const double value = *line.price;
            price = value == std::floor(value) && std::fabs(value) < 1e15
                        ? QString::number(qint64(value))
                        : MenuSpreadsheetExport::decimalText(value);
        }
        rows.append(MenuSheetRow{{QStringLiteral("category_name"), line.category},
                                 {QStringLiteral("item_name"), line.name},
                                 {QStringLiteral("price"), price},
                                 {QStringLiteral("is_available"), QStringLiteral("1")}});
    }
    return MenuSpreadsheetExport::csv(rows);
}

// ---------------------------------------------------------------- the dictation

SpokenMenuCapture::SpokenMenuCapture(PosSpeech &speech, Done onDone, QObject *parent)
    : QObject(parent), m_speech(speech), m_onDone(std::move(onDone))
{
}

// The recogniser is used here, so it must outlive a capture that is not done.
SpokenMenuCapture::~SpokenMenuCapture()
{
    if (!m_done)
        stopSpeech();
}

void SpokenMenuCapture::start()
{
    // The coroutine can outlive this object, so it and both callbacks hold a guarded pointer and
    // test it before touching a member.
    QPointer<SpokenMenuCapture> self(this);
    auto run = [](QPointer<SpokenMenuCapture> self, PosSpeech *speech) -> QCoro::Task<void> {
        bool started = false;
        try {
            PosSpeech::ErrorCallback onError = [self](const QString &) {
                if (self && !self->m_done)
                    self->noticeOnly(refusedNotice);
            };
            PosSpeech::ResultCallback onResult = [self](const QString &words, bool isFinal) {
                if (self)
                    self->onResult(words, isFinal);
            };
            started = co_await speech->listen(60s, onError, {}, onResult, 4s);
        } catch (...) {
            started = false;
        }
        // The error callback may already have set the notice, or the capture may have finished
        // during the wait; neither is to be overwritten.
        if (!started && self && !self->m_done && !self->m_notice)
            self->noticeOnly(refusedNotice);
    };
    run(self, &m_speech);
}

void SpokenMenuCapture::onResult(const QString &words, bool isFinal)
{
    if (m_done)
        return;
    // Each result replaces the transcript, so it has to carry all the words heard so far.
    m_transcript = words;
    emit changed();
    if (isFinal)
        finishFromTranscript();
}

void SpokenMenuCapture::finishFromTranscript()
{
    if (m_done)
        return;
    // Once a notice is shown, finishing delivers an empty result and the transcript is not parsed.
    if (m_notice) {
        finish(SpokenMenuResult{});
        return;
    }
    const QList<VoiceMenuLine> lines = parseVoiceMenu(m_transcript);
    // One line without a price holds back the whole import. The empty check is needed because
    // all_of is true for an empty list.
    const bool ready = !lines.isEmpty() && std::all_of(lines.cbegin(), lines.cend(),
                                                       [](const VoiceMenuLine &line) { return line.isReady(); });
    if (ready)
        finish(SpokenMenuResult{voiceMenuCsv(lines)});
    else
        noticeOnly(noLinesNotice);
}

void SpokenMenuCapture::close()
{
    finish(SpokenMenuResult{});
}

// Leaves m_done unset and does not call back: the result follows with close or the next finish.
void SpokenMenuCapture::noticeOnly(const QString &text)
{
    stopSpeech();
    m_notice = text;
    emit changed();
}

void SpokenMenuCapture::finish(SpokenMenuResult result)
{
    if (m_done)
        return;
    // Set before anything else runs, so a result or error that arrives during the stop or the
    // signal finds the capture done and cannot deliver twice.
    m_done = true;
    stopSpeech();
    emit changed();
    if (m_onDone)
        m_onDone(std::move(result));
}

// The coroutine holds the recogniser and not this object, which lets the destructor start it and
// go away before it ends.
void SpokenMenuCapture::stopSpeech()
{
    auto stopping = [](QPointer<PosSpeech> speech) -> QCoro::Task<void> {
        try {
            if (speech)
                co_await speech->stop();
        } catch (...) {
            // Stopping a recogniser that already ended is no failure of the dictation.
        }
    };
    stopping(&m_speech);
}
