// Offline speech on one core: the grammar of a 20,000-item menu in at most
// 500 ms; with a 200-name menu the first partial result at most 300 ms after
// speech starts, the final one at most 500 ms after it ends, and at most 80 MB
// added while listening.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sched.h>

#include <algorithm>

#include "screens/register/input/menu_voice_matcher.h"
#include "services/speech/speech_audio.h"
#include "services/speech/speech_grammar.h"
#include "services/speech/speech_session.h"
#include "services/speech/sphinx_decoder.h"
#include "support/pos_wait.h"
#include "support/spoken_audio.h"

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
