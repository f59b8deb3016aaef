#include "services/speech/sphinx_decoder.h"

#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include <pocketsphinx.h>
#include <fsg_model.h>
#include <ngram_model.h>

#include "services/speech/dictation_text.h"
#include "services/speech/speech_grammar.h"

struct SphinxDecoder::Decoder
{
    ps_decoder_t *ps = nullptr;
};

namespace {

constexpr char grammarSearch[] = "menu";
constexpr char dictationSearch[] = "dictation";
constexpr char priceSearch[] = "price";

// After "hundred" or "and" the closing d is released through the nose into
// a following n, one closure for both: the recogniser heard the n as part
// of the d and took "one hundred ninety nine" for "one hundred twenty nine".
// The price grammar also hears such a number word there without its n, as
// a word of its own; the dictation's model does not, as it then took "one
// hundred nine" for "one hundred ninety".
constexpr char afterD[] = "_after_d";

// Frames are 10 ms: speech after 50 ms of voice, its end after 250 ms of
// quiet, so that the final words come within half a second of the end.
cmd_ln_t *baseConfig(const QByteArray &dictionary, const char *languageModel)
{
    const QByteArray model = QDir(speechModelDirectory()).filePath(QStringLiteral("en-us")).toUtf8();
    // Live mean normalisation (the model asks for whole-utterance), dither so
    // that digital silence is no trouble, and a fixed seed for the same
    // hearing of the same sound.
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.constData(), "-dict",
                                   dictionary.constData(), "-logfn", "/dev/null", "-cmn", "live", "-dither", "yes",
                                   "-seed", "1", "-vad_startspeech", "5", "-vad_postspeech", "25", nullptr);
    if (config && languageModel)
        cmd_ln_set_str_r(config, "-lm", languageModel);
    return config;
}

bool modelInstalled(QString *error)
{
    if (QFile::exists(QDir(speechModelDirectory()).filePath(QStringLiteral("en-us/mdef"))))
        return true;
    *error = QStringLiteral("error_language: the offline English speech model is not installed");
    return false;
}

} // namespace

SphinxDecoder::SphinxDecoder(Decoder *decoder)
    : m_decoder(decoder)
{
}

SphinxDecoder::~SphinxDecoder()
{
    if (m_inUtterance)
        ps_end_utt(m_decoder->ps);
    ps_free(m_decoder->ps);
    delete m_decoder;
}

namespace {

std::mutex g_spareLock;
std::unique_ptr<SphinxDecoder> g_spareGrammar;

} // namespace

std::unique_ptr<SphinxDecoder> SphinxDecoder::forGrammar(std::shared_ptr<const SpeechGrammar> shared, QString *error)
{
    {
        const std::lock_guard guard(g_spareLock);
        if (g_spareGrammar && g_spareGrammar->m_grammar == shared)
            return std::move(g_spareGrammar);
    }
    const SpeechGrammar &grammar = *shared;
    if (!modelInstalled(error))
        return nullptr;
    if (grammar.alternatives.empty()) {
        *error = QStringLiteral("error_no_match: none of the expected words can be pronounced");
        return nullptr;
    }
    // The decoder reads its words from a file: only the grammar's words.
    QTemporaryFile dictionary(QDir::temp().filePath(QStringLiteral("kovra-speech-XXXXXX.dict")));
    if (!dictionary.open() || dictionary.write(grammar.dictionary) != grammar.dictionary.size() ||
        !dictionary.flush()) {
        *error = QStringLiteral("error_client: the word list could not be written");
        return nullptr;
    }
    cmd_ln_t *config = baseConfig(QFile::encodeName(dictionary.fileName()), nullptr);
    ps_decoder_t *ps = config ? ps_init(config) : nullptr;
    if (config)
        cmd_ln_free_r(config);
    if (!ps) {
        *error = QStringLiteral("error_client: the speech recogniser could not load its model");
        return nullptr;
    }

    // The alternatives as a tree of words from the start state, so that names
    // sharing their first words share states: each name is one path to the end
    // state, heard as the name, and the search has a few thousand transitions
    // to follow rather than one per name.
    struct Node
    {
        QHash<QString, int32> next;
        QSet<QString> ending;
    };
    std::vector<Node> nodes(1);
    for (const QStringList &words : grammar.alternatives) {
        int32 at = 0;
        for (qsizetype i = 0; i + 1 < words.size(); ++i) {
            auto found = nodes[size_t(at)].next.constFind(words[i]);
            if (found == nodes[size_t(at)].next.constEnd()) {
                nodes.emplace_back();
                found = nodes[size_t(at)].next.insert(words[i], int32(nodes.size() - 1));
            }
            at = *found;
        }
        nodes[size_t(at)].ending.insert(words.last());
    }
    // Node 0 is the start state; state 1 the end; node n > 0 is state n + 1.
    const auto stateOf = [](int32 node) { return node == 0 ? 0 : node + 1; };
    logmath_t *logmath = ps_get_logmath(ps);
    const float32 weight = cmd_ln_float32_r(ps_get_config(ps), "-lw");
    fsg_model_t *fsg = fsg_model_init(grammarSearch, logmath, weight, int32(nodes.size()) + 1);
    fsg->start_state = 0;
    fsg->final_state = 1;
    const auto choice = int32(logmath_log(logmath, 1.0 / double(grammar.alternatives.size())) * weight);
    QHash<QString, int32> wordIds;
    const auto wordId = [&](const QString &word) {
        auto found = wordIds.constFind(word);
        if (found == wordIds.constEnd())
            found = wordIds.insert(word, fsg_model_word_add(fsg, word.toUtf8().constData()));
        return *found;
    };
    for (size_t node = 0; node < nodes.size(); ++node) {
        const int32 from = stateOf(int32(node));
        const int32 logp = node == 0 ? choice : 0;
        for (auto next = nodes[node].next.constBegin(); next != nodes[node].next.constEnd(); ++next)
            fsg_model_trans_add(fsg, from, stateOf(next.value()), logp, wordId(next.key()));
        for (const QString &last : nodes[node].ending)
            fsg_model_trans_add(fsg, from, 1, logp, wordId(last));
    }
    const bool ready = ps_set_fsg(ps, grammarSearch, fsg) == 0 && ps_set_search(ps, grammarSearch) == 0;
    fsg_model_free(fsg);
    if (!ready) {
        ps_free(ps);
        *error = QStringLiteral("error_client: the speech grammar was refused");
        return nullptr;
    }
    std::unique_ptr<SphinxDecoder> decoder(new SphinxDecoder(new Decoder{ps}));
    decoder->m_grammar = std::move(shared);
    return decoder;
}

void SphinxDecoder::recycle(std::unique_ptr<SphinxDecoder> decoder)
{
    if (!decoder)
        return;
    if (decoder->m_inUtterance) {
        ps_end_utt(decoder->m_decoder->ps);
        decoder->m_inUtterance = false;
    }
    // A dictation starts afresh: its live mean normalisation, carried over
    // from earlier speech, heard the same menu differently.
    if (decoder->m_dictation)
        return;
    const std::lock_guard guard(g_spareLock);
    g_spareGrammar = std::move(decoder);
}

namespace {

// The dictation's language model in ARPA text: every word equally likely on
// its own, and the word pairs of each phrase and of spoken prices likelier.
// The general English model heard dish names as other words ("butter
// chicken" as "bought a ticket") and digits inside names; a model of the
// menu's own words hears them.
QByteArray dictationModel(const SpeechGrammar &grammar)
{
    QStringList words;
    QSet<QString> known;
    QList<QPair<QString, QString>> pairs;
    QSet<QString> paired;
    const auto pair = [&](const QString &first, const QString &second) {
        const QString key = first + QLatin1Char(' ') + second;
        if (!paired.contains(key) && known.contains(first) && known.contains(second)) {
            paired.insert(key);
            pairs.append({first, second});
        }
    };
    for (const QStringList &phrase : grammar.alternatives) {
        for (const QString &word : phrase) {
            if (!known.contains(word)) {
                known.insert(word);
                words << word;
            }
        }
    }
    // An utterance ends after a name or a price as likely as it goes on.
    const QString start = QStringLiteral("<s>");
    const QString end = QStringLiteral("</s>");
    known << start << end;
    for (const QStringList &phrase : grammar.alternatives) {
        pair(start, phrase.first());
        for (qsizetype i = 0; i + 1 < phrase.size(); ++i)
            pair(phrase[i], phrase[i + 1]);
        // An item never ends in a word such as "the" or "on": they won over a
        // price's last number words ("ninety" came back as "on the").
        if (!isJoiningWord(phrase.last()))
            pair(phrase.last(), end);
    }
    const QStringList units = spokenUnitWords().mid(1, 9);
    const QStringList teens = spokenUnitWords().mid(10);
    const QStringList &tens = spokenTensWords();
    static const QStringList currencies{"rupees", "dollars"};
    QSet<QString> unitsAfterTens;
    for (const QString &unit : units) {
        pair(unit, QStringLiteral("hundred"));
        pair(QStringLiteral("hundred"), unit);
        for (const QString &ten : tens) {
            pair(ten, unit);
            unitsAfterTens.insert(ten + QLatin1Char(' ') + unit);
            pair(unit, ten);
        }
        for (const QString &teen : teens)
            pair(unit, teen);
    }
    for (const QString &number : tens + teens + units + QStringList{"hundred", "thousand"}) {
        pair(QStringLiteral("hundred"), number);
        for (const QString &currency : currencies)
            pair(number, currency);
    }
    for (const QString &teen : teens) {
        pair(teen, QStringLiteral("hundred"));
        for (const QString &ten : tens)
            pair(teen, ten);
    }
    pair(QStringLiteral("hundred"), QStringLiteral("and"));
    for (const QString &number : units + teens + tens + currencies + QStringList{"hundred", "thousand"})
        pair(number, end);

    QByteArray arpa = "\\data\\\nngram 1=" + QByteArray::number(words.size() + 3) +
                      "\nngram 2=" + QByteArray::number(pairs.size()) + "\n\n\\1-grams:\n";
    const QByteArray alone = QByteArray::number(-std::log10(double(words.size() + 1)), 'f', 4);
    arpa += "-99 <s> -0.3\n" + alone + " </s> -0.3\n-99 <unk> -0.3\n";
    for (const QString &word : words)
        arpa += alone + ' ' + word.toUtf8() + " -0.3\n";
    arpa += "\n\\2-grams:\n";
    for (const auto &[first, second] : pairs) {
        // "twenty" then quiet was heard as "twenty eight": a unit after tens
        // needs to be heard clearly.
        const char *logp = second == end                                                 ? "-0.3 "
                           : unitsAfterTens.contains(first + QLatin1Char(' ') + second) ? "-2.0 "
                                                                                         : "-0.8 ";
        arpa += logp + first.toUtf8() + ' ' + second.toUtf8() + '\n';
    }
    arpa += "\n\\end\\\n";
    return arpa;
}

// The dictionary lines of the number words that start with n, each without
// it under its own word ("nine_after_d AY N"); the words go to `joined`.
QByteArray numbersAfterD(const QByteArray &dictionary, QStringList *joined)
{
    const QStringList numbers = spokenUnitWords() + spokenTensWords();
    QByteArray lines;
    for (const QByteArray &line : dictionary.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        const QString word = QString::fromUtf8(line.first(std::max<qsizetype>(space, 0)));
        if (space < 0 || !numbers.contains(word) || !line.mid(space + 1).startsWith("N "))
            continue;
        const QString form = word + QLatin1String(afterD);
        joined->append(form);
        lines += form.toUtf8() + line.mid(space + 2) + '\n';
    }
    return lines;
}

// A price said on its own, as people say one: "ninety", "two hundred and
// forty five", "one forty", "twelve fifty", then perhaps a currency. The
// language model let a lone "ninety" become "on tea"; this grammar knows
// nothing but numbers.
bool setPriceGrammar(ps_decoder_t *ps, const QStringList &joinedAfterD)
{
    enum State : int32 { start, lead, tens, hundred, hundredAnd, number, end, stateCount };
    logmath_t *logmath = ps_get_logmath(ps);
    const float32 weight = cmd_ln_float32_r(ps_get_config(ps), "-lw");
    fsg_model_t *fsg = fsg_model_init(priceSearch, logmath, weight, stateCount);
    fsg->start_state = start;
    fsg->final_state = end;
    const auto logOf = [&](double p) { return int32(logmath_log(logmath, p) * weight); };
    const auto add = [&](int32 from, int32 to, const QStringList &words, double p = 1.0) {
        for (const QString &word : words)
            fsg_model_trans_add(fsg, from, to, logOf(p), fsg_model_word_add(fsg, word.toUtf8().constData()));
    };
    const QStringList units = spokenUnitWords().mid(1, 9);
    const QStringList teens = spokenUnitWords().mid(10);
    const QStringList &tensWords = spokenTensWords();
    add(start, number, units + teens);
    add(start, tens, tensWords);
    add(start, lead, units + teens);
    add(lead, hundred, {QStringLiteral("hundred")});
    add(lead, tens, tensWords);
    add(lead, number, teens);
    // The quiet after "twenty" was heard as "twenty eight": a unit after
    // tens needs to be heard clearly.
    add(tens, number, units, 0.1 / 9);
    fsg_model_null_trans_add(fsg, tens, number, logOf(0.9));
    add(hundred, hundredAnd, {QStringLiteral("and")});
    for (const int32 from : {int32(hundred), int32(hundredAnd)}) {
        add(from, number, units + teens);
        add(from, tens, tensWords);
        for (const QString &form : joinedAfterD) {
            const bool isTens = tensWords.contains(form.chopped(qsizetype(std::strlen(afterD))));
            add(from, isTens ? tens : number, {form});
        }
    }
    fsg_model_null_trans_add(fsg, hundred, number, 0);
    add(number, end, spokenCurrencyWords());
    fsg_model_null_trans_add(fsg, number, end, 0);
    glist_t nulls = fsg_model_null_trans_closure(fsg, nullptr);
    glist_free(nulls);
    const bool ready = ps_set_fsg(ps, priceSearch, fsg) == 0;
    fsg_model_free(fsg);
    return ready;
}

bool writeTemporary(QTemporaryFile &file, const QByteArray &bytes)
{
    return file.open() && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

std::unique_ptr<SphinxDecoder> SphinxDecoder::forDictation(const QStringList &vocabulary, QString *error)
{
    if (!modelInstalled(error))
        return nullptr;
    const std::shared_ptr<const SpeechGrammar> grammar = buildSpeechGrammar(vocabulary);
    if (grammar->alternatives.empty()) {
        *error = QStringLiteral("error_no_match: none of the expected words can be pronounced");
        return nullptr;
    }
    QTemporaryFile dictionary(QDir::temp().filePath(QStringLiteral("kovra-speech-XXXXXX.dict")));
    QTemporaryFile model(QDir::temp().filePath(QStringLiteral("kovra-speech-XXXXXX.arpa")));
    QStringList joinedAfterD;
    const QByteArray words = grammar->dictionary + numbersAfterD(grammar->dictionary, &joinedAfterD);
    if (!writeTemporary(dictionary, words) || !writeTemporary(model, dictationModel(*grammar))) {
        *error = QStringLiteral("error_client: the word list could not be written");
        return nullptr;
    }
    cmd_ln_t *config = baseConfig(QFile::encodeName(dictionary.fileName()), nullptr);
    ps_decoder_t *ps = config ? ps_init(config) : nullptr;
    if (config)
        cmd_ln_free_r(config);
    if (!ps) {
        *error = QStringLiteral("error_client: the speech recogniser could not load its model");
        return nullptr;
    }
    ngram_model_t *lm = ngram_model_read(ps_get_config(ps), QFile::encodeName(model.fileName()).constData(),
                                         NGRAM_ARPA, ps_get_logmath(ps));
    const bool ready = lm && ps_set_lm(ps, dictationSearch, lm) == 0 && setPriceGrammar(ps, joinedAfterD) &&
                       ps_set_search(ps, dictationSearch) == 0;
    if (lm)
        ngram_model_free(lm);
    if (!ready) {
        ps_free(ps);
        *error = QStringLiteral("error_client: the dictation's language model was refused");
        return nullptr;
    }
    std::unique_ptr<SphinxDecoder> decoder(new SphinxDecoder(new Decoder{ps}));
    decoder->m_dictation = true;
    return decoder;
}

void SphinxDecoder::startUtterance()
{
    if (m_inUtterance)
        return;
    m_inUtterance = ps_start_utt(m_decoder->ps) == 0;
    m_audio.clear();
    m_audioHasSpeech = false;
}

void SphinxDecoder::process(const int16_t *samples, size_t count)
{
    if (!m_inUtterance)
        return;
    ps_process_raw(m_decoder->ps, samples, count, FALSE, FALSE);
    if (!m_dictation)
        return;
    m_audio.insert(m_audio.end(), samples, samples + count);
    // The quiet before an item can last the whole listening: a second of it
    // is kept, more than the voice activity needs to find the start.
    constexpr size_t kept = 16000;
    m_audioHasSpeech = m_audioHasSpeech || inSpeech();
    if (!m_audioHasSpeech && m_audio.size() > 2 * kept)
        m_audio.erase(m_audio.begin(), m_audio.end() - kept);
}

bool SphinxDecoder::inSpeech() const
{
    return m_inUtterance && ps_get_in_speech(m_decoder->ps);
}

QString SphinxDecoder::hypothesis() const
{
    int32 score = 0;
    const char *words = ps_get_hyp(m_decoder->ps, &score);
    return words ? QString::fromUtf8(words).simplified() : QString();
}

QString SphinxDecoder::endUtterance(bool expectPrice)
{
    if (!m_inUtterance)
        return {};
    ps_end_utt(m_decoder->ps);
    m_inUtterance = false;
    const QString heard = hypothesis();
    if (m_dictation && expectPrice && !isSpokenPriceOnly(heard)) {
        const QString price = heardAsPrice();
        m_audio.clear();
        return price.isEmpty() ? heard : price;
    }
    if (!m_dictation || heard.isEmpty() || endsInSpokenPrice(heard)) {
        m_audio.clear();
        return heard;
    }
    return heardAgain(heard);
}

// The words after an item's name and a pause are its price: heard again
// with nothing but numbers to choose from.
QString SphinxDecoder::heardAsPrice()
{
    ps_decoder_t *ps = m_decoder->ps;
    QString price;
    if (ps_set_search(ps, priceSearch) == 0) {
        if (ps_start_utt(ps) == 0) {
            ps_process_raw(ps, m_audio.data(), m_audio.size(), FALSE, TRUE);
            ps_end_utt(ps);
            price = hypothesis().remove(QLatin1String(afterD));
        }
        ps_set_search(ps, dictationSearch);
    }
    return price;
}

// Live mean normalisation starts from the model's average voice and has
// taken in little of the speaker by the end of the first item: "chilli
// paneer one hundred eighty" came back as "one plate egg". An item heard
// without a price at its end is heard again in one piece, normalised on its
// own audio.
QString SphinxDecoder::heardAgain(const QString &heard)
{
    ps_decoder_t *ps = m_decoder->ps;
    QString again;
    if (ps_start_utt(ps) == 0) {
        ps_process_raw(ps, m_audio.data(), m_audio.size(), FALSE, TRUE);
        ps_end_utt(ps);
        again = hypothesis();
    }
    m_audio.clear();
    return again.isEmpty() ? heard : again;
}
