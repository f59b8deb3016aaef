/*
 * Tests speech recognition from audio to text, priced menu rows and CSV. Synthesised speech is
 * written to a WAV file, and a process-wide source factory hands that file to the recogniser in
 * place of a microphone, so it must be installed before listening starts. Some tests drive the
 * method channel or a session directly, some go through PosSpeech, and others put a menu capture
 * on top of it. Pure text tests cover the grammar, number writing and joining of items. Threads
 * named "speech" are counted to show that listenings have ended, so each test has to leave none
 * behind.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include "screens/register/input/menu_voice_matcher.h"
#include "services/menu_import/voice_menu.h"
#include "services/speech/linux_host_method_channel.h"
#include "services/speech/linux_speech_recognizer.h"
#include "services/speech/pos_speech.h"
#include "services/speech/speech_audio.h"
#include "services/speech/dictation_text.h"
#include "services/speech/speech_grammar.h"
#include "services/speech/speech_session.h"
#include "support/pos_wait.h"
#include "support/spoken_audio.h"
#include "support/spoken_menu.h"

using namespace std::chrono_literals;

namespace {

// Threads of running listenings (they are named "speech").
int speechThreads()
{
    // Linux lists one directory per thread of this process under /proc/self/task, and its comm
    // file holds the thread's name. Only an exact match counts, so a thread that has not taken its
    // name yet is not seen.
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A thread can end between the listing and this open. The open then fails and the thread
        // is not counted, which is the right answer for one that is gone. The name comes with a
        // newline, hence the trim.
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "speech")
            ++count;
    }
    return count;
}

// Crosses 5 size prefixes with 40 dishes for 200 names. The empty prefix keeps the plain dish, so
// "Butter Chicken" stands beside "Half Butter Chicken" and the matcher has to tell near-identical
// names apart.
QStringList menuOf200()
{
    const QStringList dishes{
        "Paneer Tikka",    "Masala Dosa",   "Garlic Naan",    "Chicken Biryani", "Mango Lassi",   "Veg Spring Roll",
        "Butter Chicken",  "Gulab Jamun",   "Fish Curry",     "Cold Coffee",     "Dal Makhani",   "Aloo Paratha",
        "Chole Bhature",   "Idli Sambar",   "Rasmalai",       "Kulfi",           "Onion Rings",   "French Fries",
        "Mutton Rogan Josh", "Egg Fried Rice", "Veg Manchurian", "Pav Bhaji",    "Vada Pav",      "Lemon Soda",
        "Masala Chai",     "Tomato Soup",   "Caesar Salad",   "Chocolate Brownie", "Cheese Pizza", "Hakka Noodles",
        "Tandoori Roti",   "Jeera Rice",    "Palak Paneer",   "Malai Kofta",     "Prawn Fry",     "Chicken Wings",
        "Fish and Chips",  "Soup of the Day", "Sweet Lime Juice", "New York Cheesecake"};
    const QStringList sizes{"", "Half ", "Jumbo ", "Kids ", "Family "};
    QStringList names;
    for (const QString &size : sizes) {
        for (const QString &dish : dishes)
            names << size + dish;
    }
    return names;
}

} // namespace

// The offline recogniser over real speech: espeak-ng speaks, a WAV file is the
// microphone.
class TestOfflineSpeech : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Numbers the WAV files, so each call of hear() writes a path of its own and never overwrites
    // one that an earlier source was given.
    int files = 0;

    // Makes the audio what the next listening hears. A pace of 1.0 plays in real time, and higher
    // values play that many times faster, which is why waits elsewhere divide the audio's length
    // by it.
    void hear(const SpokenAudio &audio, double pace)
    {
        const QString path = dir.filePath(QStringLiteral("speech%1.wav").arg(++files));
        QVERIFY(audio.save(path));
        // The lambda copies path and pace because the factory is called after this function has
        // returned. Each call builds a new source on the same file.
        setSpeechAudioSourceFactory([path, pace] { return std::make_unique<WavFileAudioSource>(path, pace); });
    }

    // Records what one listening reported. endedAt stays -1 until the first "not listening" status
    // and is measured on clock, so restarting the clock moves the zero point for an end that has
    // not come yet.
    struct Heard
    {
        QStringList errors;
        QList<bool> statuses;
        QList<QPair<QString, bool>> results;
        QElapsedTimer clock;
        qint64 endedAt = -1;
        QStringList finals() const
        {
            QStringList out;
            for (const auto &[words, isFinal] : results) {
                if (isFinal)
                    out << words;
            }
            return out;
        }
    };

    // Starts a listening whose callbacks write into heard. They hold it by reference, so heard
    // must live as long as callbacks can arrive. An empty vocabulary is the plain dictation case;
    // words in it ask for menu words.
    QCoro::Task<bool> listen(PosSpeech &speech, Heard &heard, std::chrono::milliseconds total,
                             std::chrono::milliseconds pause, QStringList vocabulary = {})
    {
        heard.clock.start();
        return speech.listen(
            total, [&heard](const QString &message) { heard.errors << message; },
            [&heard](bool listening) {
                heard.statuses << listening;
                // Only the first end is timed; a repeated false status is still listed but does
                // not move endedAt.
                if (!listening && heard.endedAt < 0)
                    heard.endedAt = heard.clock.elapsed();
            },
            [&heard](const QString &words, bool isFinal) { heard.results.append({words, isFinal}); }, pause,
            std::move(vocabulary));
    }

    static std::unique_ptr<PosSpeech> offlineSpeech()
    {
        return std::make_unique<PosSpeech>(std::make_unique<LinuxSpeechRecognizer>(),
                                           std::make_unique<LinuxHostMethodChannel>(PosSpeech::channelName));
    }

private slots:
    // Qt Test runs this after each test function and each data row. It takes the test's audio
    // source away, then waits for its threads to end, because later tests compare speechThreads()
    // with exact numbers and a leftover thread would spoil their count.
    void cleanup()
    {
        setSpeechAudioSourceFactory({});
        QTRY_COMPARE(speechThreads(), 0);
    }

    void grammarHoldsOnlyItsWords()
    {
        // Five phrases go in and four alternatives come out. The Devanagari phrase is dropped and
        // the others keep their order, so index 3 is still "chicken 65", split into its two words.
        const auto grammar = buildSpeechGrammar({"garlic naan", "garlic", "naan", "chicken 65", "पनीर टिक्का"});
        // The script the recogniser cannot say is left out; the rest are one
        // alternative each.
        QCOMPARE(grammar->alternatives.size(), size_t(4));
        QCOMPARE(grammar->alternatives[3], (QStringList{"chicken", "65"}));
        QStringList spelled;
        // Each dictionary line starts with the word it spells, up to the first space. Duplicates
        // are removed and the words sorted before comparing, so neither several lines for one word
        // nor their order matters, only which words are present.
        for (const QByteArray &line : grammar->dictionary.split('\n')) {
            if (!line.isEmpty())
                spelled << QString::fromUtf8(line.left(line.indexOf(' ')));
        }
        spelled.removeDuplicates();
        spelled.sort();
        QCOMPARE(spelled, (QStringList{"65", "chicken", "garlic", "naan"}));

        // The same menu reuses its grammar; a changed one gets its own.
        const QStringList menu{"garlic naan", "naan"};
        // The comparison is of the returned pointers, not of what the grammars contain: an equal
        // word list must give the very same grammar object, and a different list another one.
        const auto built = speechGrammarFor(menu);
        QCOMPARE(speechGrammarFor(menu), built);
        const auto changed = speechGrammarFor({"garlic naan", "masala dosa"});
        QVERIFY(changed != built);
        QCOMPARE(changed->alternatives.back(), (QStringList{"masala", "dosa"}));
    }

    // Runs the menu-word path on the method channel itself, without PosSpeech. Ten names are
    // spoken and looked up among 200, so this covers the recogniser and matchMenuVoice together.
    void vocabularyHearsMenuNames()
    {
        const QStringList names = menuOf200();
        const QStringList spoken{"Paneer Tikka",  "Masala Dosa",    "Garlic Naan",     "Chicken Biryani",
                                 "Mango Lassi",   "Veg Spring Roll", "Half Butter Chicken", "Gulab Jamun",
                                 "Jumbo Cold Coffee", "Fish and Chips"};
        SpokenAudio audio = SpokenAudio::of(spoken, 900);
        // Silence after the last name gives it a pause to end on, as the names before it have.
        audio.silence(900);
        const double pace = 6.0;
        hear(audio, pace);

        LinuxHostMethodChannel channel(PosSpeech::channelName);
        QStringList finals;
        int partials = 0;
        // The handler may only ever be called with "result". Its "final" flag separates finished
        // phrases from interim ones, of which only the number is kept.
        channel.setCallHandler([&](const QString &method, const QVariant &argument) {
            QCOMPARE(method, QStringLiteral("result"));
            const QVariantMap result = argument.toMap();
            if (result.value(QStringLiteral("final")).toBool())
                finals << result.value(QStringLiteral("words")).toString();
            else
                ++partials;
        });
        const QVariant started = posWait(
            channel.invokeMethod(QStringLiteral("listen"), QVariantMap{{"words", menuVoiceVocabulary(names)}}));
        QCOMPARE(started, QVariant(true));
        // The wait allows the playing time plus five seconds: 30000 ms of audio at pace 6 would
        // give 5000 + 5000 = 10000 ms. It asks for at least one final per spoken name, as a name
        // may be split into several.
        QTRY_VERIFY_WITH_TIMEOUT(finals.size() >= spoken.size(), int(audio.now() / pace) + 5000);
        posWait(channel.invokeMethod(QStringLiteral("stop")));

        int exact = 0;
        for (const QString &name : spoken) {
            // A spoken name counts if any final matches it, whatever the order. A final without a
            // match becomes an empty string, which equals no name. Matching "Butter Chicken" when
            // "Half Butter Chicken" was said does not count.
            const bool heard = std::any_of(finals.begin(), finals.end(), [&](const QString &words) {
                return matchMenuVoice(words, names).value_or(QString()).compare(name, Qt::CaseInsensitive) == 0;
            });
            exact += heard ? 1 : 0;
        }
        // One of the ten names may be misheard. The finals are printed on failure to show which.
        QVERIFY2(exact >= 9, qPrintable(finals.join(QStringLiteral(" | "))));
        QVERIFY(partials > 0);
    }

    // Listening on the dictation path ends by itself or by a stop, and leaves
    // nothing running.
    void endsOfListening_data()
    {
        // The times are chosen so that one cause ends each row. A pause of 1000 ms comes well
        // before the 10000 ms total; a total of 1500 ms comes before a 5000 ms pause; and a stop
        // at 700 ms comes before both. A stopAtMs of -1 means that the test never calls stop.
        QTest::addColumn<int>("totalMs");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<bool>("talkOn");
        QTest::addColumn<int>("stopAtMs");
        QTest::addColumn<bool>("done");
        QTest::newRow("pause after speech") << 10000 << 1000 << false << -1 << true;
        QTest::newRow("total time while talking") << 1500 << 5000 << true << -1 << true;
        QTest::newRow("stop while talking") << 10000 << 5000 << true << 700 << false;
    }

    void endsOfListening()
    {
        QFETCH(int, totalMs);
        QFETCH(int, pauseMs);
        QFETCH(bool, talkOn);
        QFETCH(int, stopAtMs);
        QFETCH(bool, done);
        SpokenAudio audio;
        audio.silence(300);
        audio.say(QStringLiteral("two coffee and one tea"));
        // Taken before the extra sentences are added, so it marks the end of speech only in the
        // row where the speaker falls silent.
        const int speechEnd = audio.now();
        // Talks on for at least 8000 ms of audio, far past the 1500 ms total and the 700 ms stop,
        // so silence cannot be what ends those rows.
        while (talkOn && audio.now() < 8000)
            audio.say(QStringLiteral("the quick brown fox jumps over the lazy dog"));
        hear(audio, 1.0);

        auto speech = offlineSpeech();
        Heard heard;
        QVERIFY(posWait(listen(*speech, heard, std::chrono::milliseconds(totalMs), std::chrono::milliseconds(pauseMs))));
        // The file plays from the moment listening started.
        heard.clock.start();
        QVERIFY(speech->isListening());
        if (stopAtMs >= 0) {
            QTest::qWait(stopAtMs); // the speaker talks this long
            posWait(speech->stop());
            QVERIFY(!speech->isListening());
            // Counted after stop() has finished, so a result delivered during the stop is
            // accepted, but one that arrives later fails the test.
            const qsizetype resultsAtStop = heard.results.size();
            QTest::qWait(400); // nothing more may be heard: only time passes
            QCOMPARE(heard.results.size(), resultsAtStop);
        } else {
            // While talking, the total time is the limit: 1500 ms, with an end accepted up to 2500
            // ms. Otherwise the end is expected a pause after the speech, and is accepted up to
            // 10000 - 1000 = 9000 ms.
            const int limit = talkOn ? totalMs : speechEnd + pauseMs;
            QTRY_VERIFY_WITH_TIMEOUT(heard.endedAt >= 0, limit + 3000);
            // The pause counts audio heard, which a loaded machine decodes late:
            // it must end listening before the total time, not by a wall-clock margin.
            QVERIFY2(heard.endedAt <= (talkOn ? limit + 1000 : totalMs - 1000), qPrintable(QString::number(heard.endedAt)));
            // Listening must not end too early either. The bound is the shorter of the two times
            // less 100 ms of slack: 900 ms for the pause row and 1400 ms for the total-time row.
            QVERIFY(heard.endedAt >= std::min(totalMs, pauseMs) - 100);
            QVERIFY(!speech->isListening());
            // The transcript so far came as partials, then once as final.
            QCOMPARE(heard.finals().size(), 1);
            QVERIFY(!heard.finals().first().isEmpty());
        }
        // At least one partial is required, except in the stopped row, where the stop may come
        // before any words are recognised.
        QVERIFY(std::any_of(heard.results.begin(), heard.results.end(), [](const auto &r) { return !r.second; }) ||
                stopAtMs >= 0);
        QCOMPARE(heard.statuses.first(), true);
        QCOMPARE(heard.statuses.last(), false);
        QVERIFY(heard.errors.isEmpty());
        Q_UNUSED(done);
        QTRY_COMPARE(speechThreads(), 0);
    }

    // A second listen on the same object has to replace the first. Neither the 20 s total nor the
    // 5 s pause can end the first one within the waits here, since the audio alone lasts at least
    // 6 s, so its thread can only go because it was replaced. The second asks for menu words, so
    // the change also crosses from one kind of listening to the other.
    void secondListenStopsFirst()
    {
        SpokenAudio audio;
        while (audio.now() < 6000)
            audio.say(QStringLiteral("one coffee and two tea"));
        hear(audio, 1.0);
        auto speech = offlineSpeech();
        Heard first;
        Heard second;
        QVERIFY(posWait(listen(*speech, first, 20s, 5s)));
        QVERIFY(posWait(listen(*speech, second, 20s, 5s, {"coffee", "tea"})));
        // The first listening's thread ends by itself, without holding up the second.
        QTRY_COMPARE(speechThreads(), 1);
        // Taken once a single thread is left. The count must stay the same while the second
        // listening produces results, which shows that nothing still reaches the first one's
        // callbacks.
        const qsizetype firstResults = first.results.size();
        QTRY_VERIFY_WITH_TIMEOUT(!second.results.isEmpty(), 5000);
        QCOMPARE(first.results.size(), firstResults);
        posWait(speech->stop());
    }

    void noMicrophone_data()
    {
        // The two ways of listening report the same missing microphone with different texts:
        // dictation names the audio error, menu words give the general start failure.
        QTest::addColumn<QStringList>("vocabulary");
        QTest::addColumn<QString>("error");
        QTest::newRow("dictation") << QStringList() << QStringLiteral("error_audio: no microphone was found");
        QTest::newRow("menu words") << QStringList{"masala dosa"} << PosSpeech::hostStartFailedMessage;
    }

    void noMicrophone()
    {
        QFETCH(QStringList, vocabulary);
        QFETCH(QString, error);
        // A default-constructed QAudioDevice is a null device, so the outcome does not depend on
        // whether the machine running the test has a microphone.
        setSpeechAudioSourceFactory([] { return std::make_unique<MicrophoneAudioSource>(QAudioDevice()); });
        auto speech = offlineSpeech();
        Heard heard;
        // A failed start must show in three ways: listen() answers false, exactly one error is
        // reported, and the object is not left listening.
        QVERIFY(!posWait(listen(*speech, heard, 20s, 5s, vocabulary)));
        QCOMPARE(heard.errors, QStringList{error});
        QVERIFY(!speech->isListening());
        QTRY_COMPARE(speechThreads(), 0);
    }

    // Prices said in words are written in digits, as a person means them.
    void spokenPrices_data()
    {
        // The whole column decides how two numbers in a row are read when no currency is said.
        // With true, "two twenty" is 220; with false, "nine ninety" is 9.90.
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("written");
        const auto row = [](const char *name, const char *said, bool whole, const char *written) {
            QTest::newRow(name) << QString::fromUtf8(said) << whole << QString::fromUtf8(written);
        };
        row("hundreds", "butter chicken two hundred fifty rupees", true, "butter chicken 250 rupees");
        row("hundred and", "dosa two hundred and fifty", false, "dosa 250");
        row("tens and units", "lassi ninety five", true, "lassi 95");
        row("teen hundreds", "thali fifteen hundred", true, "thali 1500");
        row("thousand", "platter one thousand two hundred", true, "platter 1200");
        row("pair in rupees", "paneer tikka two twenty", true, "paneer tikka 220");
        row("pair in dollars", "burger nine ninety", false, "burger 9.90");
        row("tens pair in dollars", "steak ninety nine fifty", false, "steak 99.50");
        row("tens pair in rupees", "thali ninety nine fifty", true, "thali 9950");
        // A spoken currency word outranks the setting. "nine ninety rupees" gives 990 although
        // cents are asked for, and the next row gives 9.90 for dollars although whole amounts are.
        row("rupees said", "burger nine ninety rupees", false, "burger 990 rupees");
        row("dollars said", "burger nine ninety dollars", true, "burger 9.90 dollars");
        row("oh", "fries two oh five", false, "fries 2.05");
        row("digits", "tea two two zero", true, "tea 220");
        row("unit and teen", "soup one twelve", true, "soup 112");
        row("zero", "water zero", true, "water 0");
        // Four number words must become two numbers: 65 belongs to the dish and 180 is its price,
        // so the pair rule must not join everything into one amount.
        row("numbers in a name", "chicken sixty five one eighty", true, "chicken 65 180");
        row("and in a name", "fish and chips two hundred", true, "fish and chips 200");
        // "hundred" with no number word before it is left as words.
        row("lone hundred", "a hundred", true, "a hundred");
    }

    void spokenPrices()
    {
        QFETCH(QString, said);
        QFETCH(bool, whole);
        QFETCH(QString, written);
        QCOMPARE(writeSpokenNumbers(said, whole ? SpokenPricePairs::whole : SpokenPricePairs::cents), written);
    }

    // An item heard without a price at its end is heard again.
    void priceAtTheEnd()
    {
        // The price has to be the last thing said, with or without a currency word in any letter
        // case. A number at the start, as in "one plate egg", does not count, nor does a currency
        // word alone.
        QVERIFY(endsInSpokenPrice(QStringLiteral("aloo tikki ninety")));
        QVERIFY(endsInSpokenPrice(QStringLiteral("papdi chaat eighty Rupees")));
        QVERIFY(endsInSpokenPrice(QStringLiteral("thali twelve hundred")));
        QVERIFY(!endsInSpokenPrice(QStringLiteral("aloo tikki on the")));
        QVERIFY(!endsInSpokenPrice(QStringLiteral("one plate egg")));
        QVERIFY(!endsInSpokenPrice(QStringLiteral("rupees")));
    }

    void transcriptOfItems_data()
    {
        // Each list entry is one stretch of speech between pauses. Entries are joined with commas,
        // except that one holding only a price is added to the item before it if that item has
        // none yet.
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("transcript");
        QTest::newRow("each item") << QStringList{"masala dosa one twenty", "mango lassi ninety"}
                                   << QStringLiteral("masala dosa 120, mango lassi 90");
        QTest::newRow("price after a long breath")
            << QStringList{"butter chicken", "two hundred fifty rupees", "naan forty"}
            << QStringLiteral("butter chicken 250 rupees, naan 40");
        // "naan forty" already has its price, so "sixty" is not merged into it and stays as an
        // entry of its own.
        QTest::newRow("price with no name stays") << QStringList{"naan forty", "sixty"}
                                                  << QStringLiteral("naan 40, 60");
        // The menu's own example without commas, spoken with pauses.
        QTest::newRow("categories") << QStringList{"category starters", "paneer tikka two twenty", "category drinks",
                                                   "masala chai thirty"}
                                    << QStringLiteral("category starters, paneer tikka 220, category drinks, "
                                                      "masala chai 30");
    }

    void transcriptOfItems()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, transcript);
        QCOMPARE(dictationTranscript(items, SpokenPricePairs::whole), transcript);
        // The joined text must also be something the menu parser can read, because that is where a
        // transcript goes next.
        QVERIFY(!parseVoiceMenu(transcript).isEmpty());
    }

    // A spoken menu with a pause after each item becomes one row per item.
    void dictatedMenuWithPauses_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::newRow("en-us") << QStringLiteral("en-us");
        QTest::newRow("en-us+m3") << QStringLiteral("en-us+m3");
    }

    void dictatedMenuWithPauses()
    {
        QFETCH(QString, voice);
        // Two of the names are on the menu already, two only among the dish words.
        setDictationContext({{QStringLiteral("Mango Lassi"), QStringLiteral("Butter Chicken (Boneless)")},
                             QStringLiteral("INR")});
        const QList<QPair<QString, QString>> said{{"masala dosa", "one twenty"},
                                                 {"mango lassi", "ninety rupees"},
                                                 {"paneer tikka", "two twenty"},
                                                 {"butter chicken", "two hundred fifty"}};
        // Matched to said by index, so the order of the two lists must stay the same.
        const QList<double> prices{120, 90, 220, 250};
        SpokenAudio audio;
        audio.voice = voice;
        // A category first, as menus are often said.
        audio.silence(500);
        audio.say(QStringLiteral("category mains"));
        for (const auto &[name, price] : said) {
            audio.silence(1000); // between items
            audio.say(name);
            audio.silence(400); // a hesitation inside the item
            audio.say(price);
        }
        // Twice real time, so the 1000 ms gaps between items last about 500 ms and the 400 ms
        // hesitations about 200 ms on the clock.
        const double pace = 2.0;
        hear(audio, pace);

        auto speech = offlineSpeech();
        QList<SpokenMenuResult> results;
        // The capture refers to speech and its callback writes to results, so it is declared after
        // both and destroyed before them.
        SpokenMenuCapture capture(*speech, [&results](SpokenMenuResult result) { results.append(result); });
        capture.start();
        // The audio, the 4 s pause that ends it (both at `pace`) and the model's loading.
        QTRY_VERIFY2_WITH_TIMEOUT(results.size() == 1, qPrintable(capture.transcript()),
                                  int((audio.now() + 4000) / pace) + 30000);
        const QString heard = capture.transcript();
        QVERIFY2(!capture.hasNotice(), qPrintable(capture.notice() + " / " + heard));
        QVERIFY(results.first().csv.has_value());
        const QList<VoiceMenuLine> lines = parseVoiceMenu(heard);
        // The CSV handed over must agree with the transcript shown: parsing the transcript again
        // has to give the same rows. The category line must not become a row, so four items give
        // exactly four lines.
        QCOMPARE(*results.first().csv, voiceMenuCsv(lines));
        QCOMPARE(lines.size(), said.size());
        // Each price must be right, but one of the four names may be misheard.
        int names = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(lines[i].price == prices[i], qPrintable(heard));
            names += lines[i].name == said[i].first ? 1 : 0;
        }
        QVERIFY2(names >= 3, qPrintable(heard));
        // The dictation context is set through a free function and outlives the objects of this
        // test, so it is emptied for the tests that follow.
        setDictationContext({});
    }

    // A dictated menu kept apart from the sentences the recogniser was tuned on.
    void keptMenuPricesHeard()
    {
        const SpokenMenu &menu = keptSpokenMenu();
        setDictationContext({menu.menuNames, menu.currency});
        SpokenAudio audio = speakMenu(menu, QStringLiteral("en-us"), 160);
        // The audio goes as fast as it is decoded.
        hear(audio, 50.0);
        auto speech = offlineSpeech();
        QList<SpokenMenuResult> results;
        SpokenMenuCapture capture(*speech, [&results](SpokenMenuResult result) { results.append(result); });
        capture.start();
        // A line without a price ends it in a notice.
        QTRY_VERIFY2_WITH_TIMEOUT(!results.isEmpty() || capture.hasNotice(), qPrintable(capture.transcript()), 50000);
        // Cleared before the scoring, because a failing QCOMPARE or QVERIFY2 returns from the
        // function at once.
        setDictationContext({});
        const QString heard = capture.transcript();
        const SpokenMenuScore score = scoreSpokenMenu(parseVoiceMenu(heard), menu.items);
        // The number of rows and the prices must be perfect, while up to two names may be wrong.
        QCOMPARE(score.rows, score.items);
        QVERIFY2(score.prices == score.items, qPrintable(heard));
        QVERIFY2(score.names >= score.items - 2, qPrintable(heard));
        QVERIFY(!capture.hasNotice());
        QVERIFY(results.first().csv.has_value());
    }

    // A price said after the name and a pause is heard as a price: a lone
    // "ninety" came back as "on tea", or with a number that was never said,
    // and "hundred ninety" followed by a unit as "hundred twenty".
    void pricesAfterAPause()
    {
        // Each entry holds the name, the price as spoken and the number expected from it. "ninety"
        // follows three different names, and the longer amounts end in tens, teens-free units or
        // both, such as 347 and 109.
        const SpokenMenu menu{{},
                              QStringLiteral("INR"),
                              {{"lemon tea", "ninety", 90},
                               {"tomato soup", "ninety", 90},
                               {"masala chai", "ninety", 90},
                               {"veg pulao", "one hundred ninety", 190},
                               {"onion rings", "seventy", 70},
                               {"fish curry", "three hundred forty seven", 347},
                               {"cold coffee", "one hundred ninety three", 193},
                               {"egg curry", "two hundred ninety nine", 299},
                               {"mango lassi", "one hundred nine", 109}}};
        setDictationContext({menu.menuNames, menu.currency});
        hear(speakMenuWithPauses(menu, QStringLiteral("en-us"), 160), 50.0);
        auto speech = offlineSpeech();
        QList<SpokenMenuResult> results;
        SpokenMenuCapture capture(*speech, [&results](SpokenMenuResult result) { results.append(result); });
        capture.start();
        QTRY_VERIFY2_WITH_TIMEOUT(!results.isEmpty() || capture.hasNotice(), qPrintable(capture.transcript()), 50000);
        setDictationContext({});
        const QString heard = capture.transcript();
        // Only rows and prices are checked here; the names do not have to be heard correctly.
        const SpokenMenuScore score = scoreSpokenMenu(parseVoiceMenu(heard), menu.items);
        QCOMPARE(score.rows, score.items);
        QVERIFY2(score.prices == score.items, qPrintable(heard));
    }

    // Stopping while the recogniser still loads does not wait for it.
    void stopWhileLoading()
    {
        hear(SpokenAudio::of({QStringLiteral("tea ten")}, 300), 1.0);
        SpeechSessionOptions options;
        // A word only espeak-ng can spell: run alone, this starts espeak-ng on the listening's thread.
        options.dictationVocabulary = dictationVocabulary({QStringLiteral("Zorblat Kofta")});
        // Held by pointer so that the session can be destroyed in the middle of the test while its
        // start is still pending.
        auto session = std::make_unique<SpeechSession>(options);
        // The start answers once the session is gone: it owns what it writes.
        auto outcome = std::make_shared<QString>();
        // Both values are passed as parameters because a coroutine copies those into its own
        // frame. The shared outcome therefore stays valid however late the start answers.
        auto starting = [](SpeechSession *session, std::shared_ptr<QString> outcome) -> QCoro::Task<void> {
            *outcome = co_await session->start();
        };
        starting(session.get(), outcome);
        // The thread takes its name once running: counted before, it would seem ended already.
        QTRY_COMPARE(speechThreads(), 1);
        QElapsedTimer clock;
        clock.start();
        // Stopping and destroying are timed together. Joining the loading thread in either would
        // exceed the 100 ms, so the thread has to be left to finish alone, for which the wait
        // below allows a minute.
        session->stop();
        session.reset();
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
        // The loading thread ends by itself; espeak-ng's own thread is no listening.
        QTRY_COMPARE_WITH_TIMEOUT(speechThreads(), 0, 60000);
    }

    void dictatedMenuBecomesCsv()
    {
        SpokenAudio audio;
        audio.silence(300);
        audio.say(QStringLiteral("tea twenty"));
        hear(audio, 1.0);
        auto speech = offlineSpeech();
        QList<SpokenMenuResult> results;
        QStringList transcripts;
        SpokenMenuCapture capture(*speech, [&results](SpokenMenuResult result) { results.append(result); });
        connect(&capture, &SpokenMenuCapture::changed, this, [&] {
            // Repeats of the same text are skipped, so the size of the list counts real changes of
            // the transcript, of which the test needs at least two.
            if (transcripts.isEmpty() || transcripts.last() != capture.transcript())
                transcripts << capture.transcript();
        });
        capture.start();
        // The audio plays in real time, so these 8 seconds must cover the speech, the silence that
        // ends the capture and the loading.
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 8000);
        QVERIFY2(!capture.hasNotice(), qPrintable(capture.notice() + " / " + transcripts.join(" | ")));
        QVERIFY(transcripts.size() >= 2);
        QVERIFY(results.first().csv.has_value());
        // No category was spoken, so the item is expected under "General".
        QVERIFY2(*results.first().csv == voiceMenuCsv({{QStringLiteral("General"), QStringLiteral("tea"), 20.0}}),
                 qPrintable(capture.transcript()));
        QVERIFY(!speech->isListening());
    }
};

// Creates the application object and runs the private slots as tests. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestOfflineSpeech)
#include "tst_offline_speech.moc"
