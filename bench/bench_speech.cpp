// Offline speech on one core: the grammar of a 20,000-item menu in at most
// 500 ms; with a 200-name menu the first partial result at most 300 ms after
// speech starts, the final one at most 500 ms after it ends, and at most 80 MB
// added while listening.
//
// BM_DictatedMenus/<voice>/<words per minute> measures how dictated menus are
// heard: six menus of 49 items in all, none of them in the tests but the
// first, spoken by espeak-ng. Counters: items said, lines read, names right,
// prices right. The transcripts go to stderr.
//
// BM_TensMenu/<words per minute>: six unseen items priced in nineties;
// counters: items and prices right.
//
// BM_PriceWords: 100 generated items (ten menus in the model's own accent),
// each name then a pause then a price from ten to nine hundred ninety nine;
// prints, per number word, how many of the items that said it came back with
// the right price.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <sched.h>

#include <algorithm>

#include "screens/register/input/menu_voice_matcher.h"
#include "services/menu_import/voice_menu.h"
#include "services/speech/dictation_text.h"
#include "services/speech/speech_audio.h"
#include "services/speech/speech_grammar.h"
#include "services/speech/speech_session.h"
#include "services/speech/sphinx_decoder.h"
#include "support/pos_wait.h"
#include "support/spoken_audio.h"
#include "support/spoken_menu.h"

namespace {

// Names built of dish words, with a made-up word in every tenth so that the
// pronunciation step has unknown words to spell.
QStringList menuNames(int count)
{
    const QStringList styles{"Spicy", "Classic", "House", "Royal", "Smoky", "Crispy", "Creamy", "Tangy", "Achari",
                             "Malai", "Kadai", "Butter", "Garlic", "Chilli", "Lemon", "Peri Peri", "Jumbo", "Kids"};
    const QStringList bases{"Paneer", "Chicken", "Mutton", "Fish", "Prawn", "Egg", "Veg", "Aloo", "Gobi",
                            "Mushroom", "Corn", "Soya", "Dal", "Rajma", "Chole", "Palak", "Bhindi", "Keema"};
    const QStringList dishes{"Tikka", "Curry", "Biryani", "Pulao", "Roll", "Wrap", "Burger", "Pizza", "Sandwich",
                             "Noodles", "Soup", "Salad", "Kebab", "Fry", "Masala", "Naan", "Paratha", "Dosa",
                             "Uttapam", "Momos", "Pasta", "Bowl", "Platter", "Thali", "Korma", "Lababdar"};
    QStringList names{"Paneer Tikka", "Masala Dosa", "Garlic Naan"};
    for (int i = 0; names.size() < count; ++i) {
        QString name = styles[i % styles.size()] + QLatin1Char(' ') + bases[(i / styles.size()) % bases.size()] +
                       QLatin1Char(' ') + dishes[(i / (styles.size() * bases.size())) % dishes.size()];
        const int round = i / int(styles.size() * bases.size() * dishes.size());
        if (round > 0)
            name += QStringLiteral(" %1").arg(round + 1);
        if (i % 10 == 0)
            name += QStringLiteral(" Kovr%1ab").arg(QChar(u'a' + i % 26));
        names << name;
    }
    return names;
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void BM_GrammarOf20000Names(benchmark::State &state)
{
    const QStringList vocabulary = menuVoiceVocabulary(menuNames(20000));
    for (auto _ : state) {
        const auto grammar = buildSpeechGrammar(vocabulary);
        benchmark::DoNotOptimize(grammar->alternatives.size());
    }
    state.counters["alternatives"] = double(vocabulary.size());
}
BENCHMARK(BM_GrammarOf20000Names)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a listen waits for before it hears: grammar and decoder.
void BM_ListenReadyFor20000Names(benchmark::State &state)
{
    const QStringList vocabulary = menuVoiceVocabulary(menuNames(20000));
    for (auto _ : state) {
        const auto grammar = buildSpeechGrammar(vocabulary);
        QString error;
        const auto decoder = SphinxDecoder::forGrammar(grammar, &error);
        if (!decoder)
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_ListenReadyFor20000Names)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HearNameIn200(benchmark::State &state)
{
    QTemporaryDir dir;
    SpokenAudio audio;
    audio.silence(600);
    audio.say(QStringLiteral("masala dosa"));
    audio.silence(1500);
    const QString path = dir.filePath(QStringLiteral("name.wav"));
    audio.save(path);
    const auto [speechStart, speechEnd] = audio.phrases.front();
    setSpeechAudioSourceFactory([path] { return std::make_unique<WavFileAudioSource>(path, 1.0); });
    SpeechSessionOptions options;
    options.vocabulary = menuVoiceVocabulary(menuNames(200));
    speechGrammarFor(options.vocabulary);

    double firstPartial = 0;
    double final = 0;
    double added = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        SpeechSession session(options);
        QElapsedTimer clock;
        qint64 partialAt = -1;
        qint64 finalAt = -1;
        double during = 0;
        QEventLoop loop;
        QObject::connect(&session, &SpeechSession::result, &loop, [&](const QString &, bool isFinal) {
            if (!isFinal && partialAt < 0)
                partialAt = clock.elapsed();
            if (isFinal) {
                finalAt = clock.elapsed();
                during = residentMegabytes();
                loop.quit();
            }
        });
        clock.start();
        if (!posWait(session.start()).isEmpty()) {
            state.SkipWithError("listening did not start");
            break;
        }
        // The file plays from the moment listening started.
        const qint64 audioZero = clock.elapsed();
        QTimer::singleShot(audio.now() + 2000, &loop, &QEventLoop::quit);
        loop.exec();
        session.stop();
        firstPartial = double(partialAt - audioZero - speechStart);
        final = double(finalAt - audioZero - speechEnd);
        added = std::max(added, during - before);
    }
    state.counters["first_partial_ms"] = firstPartial;
    state.counters["final_ms"] = final;
    state.counters["added_MB"] = added;
    setSpeechAudioSourceFactory({});
}
BENCHMARK(BM_HearNameIn200)->Unit(benchmark::kMillisecond)->Iterations(3);

// Kept apart from the tests' own sentences but the first, which
// tst_offline_speech keeps.
const QList<SpokenMenu> &heldOutMenus()
{
    static const QList<SpokenMenu> menus{
        keptSpokenMenu(),
        {{"Dal Tadka", "Jeera Rice", "Rumali Roti", "Kadai Paneer"},
         QStringLiteral("INR"),
         {{"dal tadka", "one forty", 140},
          {"jeera rice", "one twenty", 120},
          {"rumali roti", "thirty", 30},
          {"kadai paneer", "two hundred sixty", 260},
          {"chana masala", "one hundred fifty", 150},
          {"lemon rice", "ninety five", 95},
          {"curd rice", "eighty", 80},
          {"egg curry", "one seventy", 170}}},
        {{},
         QStringLiteral("INR"),
         {{"rasmalai", "one hundred", 100},
          {"kulfi", "sixty", 60},
          {"gajar halwa", "one ten", 110},
          {"jalebi", "fifty", 50},
          {"sweet lassi", "seventy five", 75},
          {"filter coffee", "forty", 40},
          {"nimbu pani", "forty five", 45},
          {"ginger tea", "twenty five", 25}}},
        {{"Veg Pulao", "Shahi Paneer"},
         QStringLiteral("INR"),
         {{"veg pulao", "one thirty", 130},
          {"mutton biryani", "three hundred fifty", 350},
          {"prawn curry", "four hundred", 400},
          {"tandoori roti", "twenty", 20},
          {"malai kofta", "two hundred twenty", 220},
          {"shahi paneer", "two forty", 240},
          {"chicken korma", "three twenty", 320},
          {"raita", "fifty five", 55}}},
        {{"Caesar Salad", "Club Sandwich", "Grilled Chicken"},
         QStringLiteral("USD"),
         {{"caesar salad", "eight fifty", 8.5},
          {"club sandwich", "nine ninety", 9.9},
          {"grilled chicken", "twelve fifty", 12.5},
          {"french fries", "three ninety five", 3.95},
          {"onion rings", "four fifty", 4.5},
          {"chocolate brownie", "six", 6},
          {"iced tea", "two fifty", 2.5},
          {"cheeseburger", "ten ninety nine", 10.99}}},
        {{"Hakka Noodles", "Kathi Roll"},
         QStringLiteral("INR"),
         {{"hakka noodles", "one ninety", 190},
          {"schezwan fried rice", "two hundred ten", 210},
          {"manchow soup", "one fifteen", 115},
          {"veg manchurian", "one seventy five", 175},
          {"momos", "one twenty five", 125},
          {"sweet corn soup", "ninety nine", 99},
          {"lemon soda", "sixty five", 65},
          {"kathi roll", "one hundred sixty", 160},
          {"spring roll", "one forty five", 145}}},
    };
    return menus;
}

// The dictation as the app runs it, on the audio as fast as it decodes.
QString dictate(const SpokenMenu &menu, const SpokenAudio &audio, const QString &path)
{
    audio.save(path);
    setSpeechAudioSourceFactory([path] { return std::make_unique<WavFileAudioSource>(path, 50.0); });
    SpeechSessionOptions options;
    options.pauseFor = std::chrono::seconds(4);
    options.dictationVocabulary = dictationVocabulary(menu.menuNames);
    options.pricePairs = pricePairsOf(menu.currency);
    SpeechSession session(options);
    QString transcript;
    QEventLoop loop;
    QObject::connect(&session, &SpeechSession::result, &loop, [&](const QString &words, bool isFinal) {
        if (isFinal)
            transcript = words;
    });
    QObject::connect(&session, &SpeechSession::ended, &loop, &QEventLoop::quit);
    QObject::connect(&session, &SpeechSession::failed, &loop, &QEventLoop::quit);
    if (!posWait(session.start()).isEmpty())
        return {};
    loop.exec();
    setSpeechAudioSourceFactory({});
    return transcript;
}

void BM_DictatedMenus(benchmark::State &state, const QString &voice, int wordsPerMinute)
{
    QTemporaryDir dir;
    SpokenMenuScore total;
    for (auto _ : state) {
        total = {};
        for (qsizetype m = 0; m < heldOutMenus().size(); ++m) {
            const SpokenMenu &menu = heldOutMenus()[m];
            const SpokenAudio audio = speakMenu(menu, voice, wordsPerMinute);
            const QString transcript = dictate(menu, audio, dir.filePath(QStringLiteral("menu.wav")));
            const SpokenMenuScore score = scoreSpokenMenu(parseVoiceMenu(transcript), menu.items);
            total.items += score.items;
            total.rows += score.rows;
            total.names += score.names;
            total.prices += score.prices;
            qInfo("%s %d menu %lld: %d/%d names, %d/%d prices: %s", qPrintable(voice), wordsPerMinute, m + 1,
                  score.names, score.items, score.prices, score.items, qPrintable(transcript));
        }
    }
    state.counters["items"] = total.items;
    state.counters["rows"] = total.rows;
    state.counters["names"] = total.names;
    state.counters["prices"] = total.prices;
}

// Six items none of the others has, each price "ninety" or "… hundred
// ninety …", at the given speed: every item said with its price but the
// third of each three, whose price comes after a pause.
void BM_TensMenu(benchmark::State &state)
{
    const SpokenMenu menu{{"Paneer Roll", "Veg Biryani", "Kesar Kulfi"},
                          QStringLiteral("INR"),
                          {{"paneer roll", "one hundred ninety five", 195},
                           {"veg biryani", "two hundred ninety", 290},
                           {"kesar kulfi", "ninety", 90},
                           {"masala chai", "one hundred ninety nine", 199},
                           {"chicken tikka", "three hundred ninety", 390},
                           {"gulab jamun", "four hundred ninety three", 493}}};
    QTemporaryDir dir;
    SpokenMenuScore score;
    for (auto _ : state) {
        const SpokenAudio audio = speakMenu(menu, QStringLiteral("en-us"), int(state.range(0)));
        const QString transcript = dictate(menu, audio, dir.filePath(QStringLiteral("tens.wav")));
        score = scoreSpokenMenu(parseVoiceMenu(transcript), menu.items);
        qInfo("%lld: %d/%d prices: %s", static_cast<long long>(state.range(0)), score.prices, score.items, qPrintable(transcript));
    }
    state.counters["items"] = score.items;
    state.counters["prices"] = score.prices;
}
BENCHMARK(BM_TensMenu)->Arg(130)->Arg(160)->Unit(benchmark::kSecond)->Iterations(1);

// A number from 10 to 999 as people say it in full ("three hundred forty five").
QString spokenCardinal(int value)
{
    const QStringList &units = spokenUnitWords();
    const QStringList &tens = spokenTensWords();
    QStringList words;
    if (value >= 100)
        words << units[value / 100] << QStringLiteral("hundred");
    const int rest = value % 100;
    if (rest >= 20) {
        words << tens[rest / 10 - 2];
        if (rest % 10)
            words << units[rest % 10];
    } else if (rest > 0) {
        words << units[rest];
    }
    return words.join(QLatin1Char(' '));
}

// 100 items of ten menus, each name a dish the dictation knows, each price
// said after a pause: every number word from "one" to "ninety" and
// "hundred", each said at least five times.
QList<SpokenMenu> priceWordMenus()
{
    static const QStringList names{
        "lemon tea",      "tomato soup",    "paneer tikka",  "garlic naan",     "veg pulao",     "fish curry",
        "masala dosa",    "cold coffee",    "chicken wings", "french fries",    "mango lassi",   "egg curry",
        "onion rings",    "greek salad",    "fried rice",    "butter chicken",  "dal makhani",   "aloo paratha",
        "spring roll",    "iced tea",       "club sandwich", "cheese naan",     "jeera rice",    "kheer",
        "gulab jamun",    "masala chai",    "prawn fry",     "hakka noodles",   "palak paneer",  "chicken soup"};
    // Each teen and each tens word alone, tens with a unit, and hundreds
    // with every kind of rest.
    QList<int> values;
    for (int v = 10; v <= 19; ++v)
        values << v;
    for (int v = 20; v <= 90; v += 10)
        values << v;
    for (int v : {21, 32, 43, 54, 65, 76, 87, 98, 29, 38, 47, 56, 63, 74, 85, 91})
        values << v;
    const QList<int> rests{0,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 30, 40, 50, 60, 70, 80, 90, 25, 36,
                           47, 58, 69, 71, 82, 93, 99, 1,  2,  3,  4,  5,  6,  7,  8,  9};
    for (int i = 0; values.size() < 100; ++i)
        values << (1 + i % 9) * 100 + rests[i % rests.size()];
    QList<SpokenMenu> menus;
    for (int i = 0; i < values.size(); ++i) {
        if (i % 10 == 0)
            menus.append({{}, QStringLiteral("INR"), {}});
        const QString name = names[i % names.size()];
        menus.last().items.append({name, spokenCardinal(values[i]), double(values[i])});
    }
    return menus;
}

// Counters per number word: how many items said it and how many of those
// came back with the right price.
void BM_PriceWords(benchmark::State &state)
{
    QTemporaryDir dir;
    QMap<QString, QPair<int, int>> byWord; // word -> (said, right)
    int said = 0;
    int right = 0;
    for (auto _ : state) {
        byWord.clear();
        said = right = 0;
        const QList<SpokenMenu> menus = priceWordMenus();
        for (const SpokenMenu &menu : menus) {
            const SpokenAudio audio = speakMenuWithPauses(menu, QStringLiteral("en-us"), 160);
            const QString transcript = dictate(menu, audio, dir.filePath(QStringLiteral("prices.wav")));
            const QList<VoiceMenuLine> lines = parseVoiceMenu(transcript);
            for (qsizetype i = 0; i < menu.items.size(); ++i) {
                const SpokenMenuItem &item = menu.items[i];
                // The line of the item's own name, else the line in its place.
                const VoiceMenuLine *line = nullptr;
                for (const VoiceMenuLine &candidate : lines) {
                    if (!line && candidate.name.compare(item.name, Qt::CaseInsensitive) == 0)
                        line = &candidate;
                }
                if (!line && lines.size() == menu.items.size())
                    line = &lines[i];
                const bool ok = line && line->price && qAbs(*line->price - item.value) < 0.001;
                ++said;
                right += ok ? 1 : 0;
                QStringList words = item.price.split(QLatin1Char(' '));
                words.removeDuplicates();
                for (const QString &word : words) {
                    byWord[word].first += 1;
                    byWord[word].second += ok ? 1 : 0;
                }
                if (!ok)
                    qInfo("missed %s %s -> %s", qPrintable(item.name), qPrintable(item.price),
                          line && line->price ? qPrintable(QString::number(*line->price)) : "no price");
            }
            qInfo("%s", qPrintable(transcript));
        }
    }
    state.counters["items"] = said;
    state.counters["prices"] = right;
    for (auto it = byWord.cbegin(); it != byWord.cend(); ++it)
        qInfo("%-10s %3d of %3d", qPrintable(it.key()), it.value().second, it.value().first);
}
BENCHMARK(BM_PriceWords)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // One core for everything, the worker threads included.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof(one), &one);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The model's own accent at three speeds, two other American voices and the British one.
    const QList<QPair<QString, int>> speakers{{"en-us", 130}, {"en-us", 160}, {"en-us", 190},
                                              {"en-us+f3", 160}, {"en-us+m7", 160}, {"en", 160}};
    for (const auto &[voice, pace] : speakers) {
        const std::string name = QStringLiteral("BM_DictatedMenus/%1/%2").arg(voice).arg(pace).toStdString();
        benchmark::RegisterBenchmark(name.c_str(), BM_DictatedMenus, voice, pace)
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
