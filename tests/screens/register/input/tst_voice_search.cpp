/*
 * Checks voice search in two layers: the plain functions that turn heard words into a menu match,
 * a vocabulary or an error text, and the PosVoiceSearchState sessions that use them. For the
 * sessions, init joins a PosSpeech to a ScriptedDictation channel, and the tests push results
 * through that channel as the desktop host would. Signals and toasts are gathered in lists of the
 * test object. Two tests swap in the Linux recogniser and channel, fed by a sound file or by an
 * audio device that does not exist. The state is given a plain pointer to the speech object, so
 * the state has to go first.
 */
#include <QtTest>

#include <QCoroTimer>

#include "../pos_shell_fixture.h"
#include "screens/register/input/menu_voice_matcher.h"
#include "screens/register/input/pos_voice_search_state.h"
#include "services/speech/linux_host_method_channel.h"
#include "services/speech/linux_speech_recognizer.h"
#include "services/speech/pos_speech.h"
#include "services/speech/speech_audio.h"
#include "support/spoken_audio.h"

using namespace std::chrono_literals;

namespace {

// The desktop host's dictation channel, scripted: "listen" answers after a
// short wait, and the test sends results as the host would.
class ScriptedDictation : public HostMethodChannel
{
public:
    QString name() const override { return PosSpeech::channelName; }
    void setCallHandler(CallHandler handler) override { host = std::move(handler); }
    // Being a coroutine, it delivers the exception to whoever awaits the call. "listen" notes the
    // words it was given and answers after the wait; other methods, such as "stop", are just
    // logged and answered with an empty value.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant argument) override
    {
        calls << method;
        if (method == u"listen") {
            if (failListen)
                throw std::runtime_error("dictation service crashed");
            vocabulary = argument.toMap().value(QStringLiteral("words")).toStringList();
            // The pause keeps a session in its starting phase for a moment, which gives
            // twoQuickTapsStartOneSession time for its second tap.
            co_await QCoro::sleepFor(30ms);
            co_return QVariant(startAnswer);
        }
        co_return QVariant();
    }
    // Plays the host's side: it calls the handler that was registered on the channel, at once and
    // on the same thread, so tests can check the effect on the next line. With no handler set it
    // does nothing.
    void result(const QString &words, bool isFinal)
    {
        if (host)
            host(QStringLiteral("result"), QVariantMap{{"words", words}, {"final", isFinal}});
    }

    CallHandler host;
    QStringList calls;
    QStringList vocabulary;
    bool startAnswer = true;
    bool failListen = false;
};

// Initialises successfully but never hears anything, so the results in the scripted tests can come
// from the dictation channel alone.
class IdleRecognizer : public SpeechRecognizer
{
public:
    QCoro::Task<bool> initialize(ErrorHandler onError, StatusHandler) override
    {
        errors = std::move(onError);
        co_return true;
    }
    QCoro::Task<void> listen(SpeechListenOptions, ResultHandler) override { co_return; }
    QCoro::Task<void> stop() override { co_return; }
    bool isListening() const override { return false; }
    ErrorHandler errors;
};

} // namespace

// The menu voice matcher and the microphone's sessions over a scripted recogniser.
class TestVoiceSearch : public QObject
{
    Q_OBJECT

    ToastRecorder *toasts = nullptr;
    // Not owned: the channel belongs to speech, so this pointer is valid from init until cleanup
    // resets speech, even after a test has destroyed voice.
    ScriptedDictation *dictation = nullptr;
    std::unique_ptr<PosSpeech> speech;
    std::unique_ptr<PosVoiceSearchState> voice;
    QList<QPair<bool, QString>> changes;
    QStringList matches;

private slots:
    void initTestCase() { toasts = new ToastRecorder; }
    void cleanupTestCase() { delete toasts; }

    void init()
    {
        // The recorder is shared by the whole run, so toasts from the previous test must go before
        // any are counted.
        toasts->toasts.clear();
        changes.clear();
        matches.clear();
        auto channel = std::make_unique<ScriptedDictation>();
        // The raw pointer is taken before the move, as the unique_ptr is empty afterwards.
        dictation = channel.get();
        speech = std::make_unique<PosSpeech>(std::make_unique<IdleRecognizer>(), std::move(channel));
        voice = std::make_unique<PosVoiceSearchState>();
        voice->setSpeech(speech.get());
        voice->setItemNames({"Masala Dosa", "Idli", "Paneer-Tikka", "Masala Tea"});
        connect(voice.get(), &PosVoiceSearchState::listeningChanged, this,
                [this](bool listening, const QString &transcript) { changes.append({listening, transcript}); });
        connect(voice.get(), &PosVoiceSearchState::finalMatch, this, [this](const QString &q) { matches << q; });
    }

    void cleanup()
    {
        // The state holds a raw pointer to speech and may still need to stop a session while it is
        // destroyed.
        voice.reset();
        speech.reset();
    }

    void matcher_data()
    {
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("match"); // "" for none
        const QStringList menu{"Masala Dosa", "Idli", "Paneer-Tikka", "Masala Tea"};
        // Command words are stripped first, so "please search for masala dosa" leaves "masala
        // dosa", which is returned in lower case.
        QTest::newRow("command phrase") << "please search for masala dosa" << menu << "masala dosa";
        QTest::newRow("show me") << "Show me idli" << menu << "idli";
        QTest::newRow("dosai") << "masala dosai" << menu << "masala dosa";
        QTest::newRow("idly") << "idly" << menu << "idli";
        // Here the match comes back as the menu spells it, with hyphen and capitals, because the
        // heard words do not occur literally in the name.
        QTest::newRow("punctuated name") << "paneer tikka" << menu << "Paneer-Tikka";
        QTest::newRow("one word") << "tea" << menu << "tea";
        // "ea" is part of "tea" but too short to count. The next row shows that two letters are
        // enough when they are the whole name.
        QTest::newRow("two letters") << "ea" << menu << "";
        QTest::newRow("two-letter name") << "Go" << QStringList{"GO"} << "go";
        // The heard phrase contains the whole name plus one more word, and that extra word rules
        // the match out.
        QTest::newRow("too long") << "paneer tikka masala" << QStringList{"Paneer Tikka"} << "";
        QTest::newRow("only a command") << "find " << menu << "";
        QTest::newRow("accents kept") << "Crème brûlée!" << QStringList{"Crème Brûlée"} << "crème brûlée";
    }
    void matcher()
    {
        QFETCH(QString, heard);
        QFETCH(QStringList, names);
        QFETCH(QString, match);
        QCOMPARE(matchMenuVoice(heard, names).value_or(QString()), match);
    }

    void vocabulary()
    {
        // Each name gives its full phrase and then its single words, without repeats.
        // "masala--tea" adds just "masala tea" and "tea", since "masala" is already there; "!!"
        // has nothing left after cleaning, and "Dosa" is a repeat.
        QCOMPARE(menuVoiceVocabulary({"Masala Dosa", "  masala--tea ", "!!", "Dosa"}),
                 (QStringList{"masala dosa", "masala", "dosa", "masala tea", "tea"}));
        // A mixed run of tab and hyphen shrinks to one blank, and blanks at the ends are cut.
        QCOMPARE(normalizeMenuVoice(QStringLiteral("  Paneer\t-Tikka  ")), QStringLiteral("paneer tikka"));
    }

    void errorMessages_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("permission") << "error_permission"
                                    << "Allow microphone access for KOVRA POS in device settings, then try again.";
        QTest::newRow("insufficient") << "error_insufficient_permissions"
                                      << "Allow microphone access for KOVRA POS in device settings, then try again.";
        QTest::newRow("network") << "error_network_timeout"
                                 << "Speech recognition needs an internet connection. Check your connection and try again.";
        QTest::newRow("no match") << "error_no_match" << "No speech heard. Tap the microphone and say a menu item name.";
        QTest::newRow("timeout") << "error_speech_timeout"
                                 << "No speech heard. Tap the microphone and say a menu item name.";
        QTest::newRow("language") << "error_language_unavailable"
                                  << "Choose a supported speech language in your device speech settings.";
        // "busy" fits none of the known error names, so it stands for the general fallback text.
        QTest::newRow("other") << "busy" << "Voice recognition could not start. Close other microphone apps and try "
                                            "again. If it continues, check your device speech service.";
    }
    void errorMessages()
    {
        QFETCH(QString, error);
        QFETCH(QString, message);
        QCOMPARE(voiceSearchErrorMessage(error), message);
    }

    void twoQuickTapsStartOneSession()
    {
        // toggle() returns at once, so both taps are made before the channel's 30 ms wait is over.
        // The second must neither start another session nor stop the one that is starting, hence a
        // single "listen" and no "stop".
        voice->toggle();
        voice->toggle();
        QTRY_VERIFY(!voice->busy());
        QCOMPARE(dictation->calls, QStringList{"listen"});
        QVERIFY(voice->listening());
        // The menu's words travel with the "listen" call, as full names and as single words, to
        // guide the recogniser.
        QVERIFY(dictation->vocabulary.contains(QStringLiteral("masala dosa")));
        QVERIFY(dictation->vocabulary.contains(QStringLiteral("paneer")));
        // A third tap stops.
        posWait(voice->toggleAsync());
        QVERIFY(!voice->listening());
        QCOMPARE(dictation->calls, (QStringList{"listen", "stop"}));
    }

    void partialThenFinal()
    {
        posWait(voice->toggleAsync());
        QVERIFY(voice->listening());
        // A partial result that matches updates the transcript, but it must not emit finalMatch or
        // end the session.
        dictation->result(QStringLiteral("masala"), false);
        QVERIFY(voice->listening());
        QCOMPARE(voice->transcript(), QStringLiteral("masala"));
        QVERIFY(matches.isEmpty());
        // A partial result without a match leaves the last transcript.
        dictation->result(QStringLiteral("masala d"), false);
        QCOMPARE(voice->transcript(), QStringLiteral("masala"));
        // "dosai" is accepted as another spelling of "dosa", so the match reads "masala dosa"
        // although the cashier said something slightly different.
        dictation->result(QStringLiteral("masala dosai"), true);
        QCOMPARE(matches, QStringList{"masala dosa"});
        QVERIFY(!voice->listening());
        QCOMPARE(changes.last(), (QPair<bool, QString>(false, "masala dosa")));
        // The stop call goes out asynchronously after the final result, so it is waited for and
        // not checked at once.
        QTRY_VERIFY(dictation->calls.contains(QStringLiteral("stop")));
        // Tapped, the recogniser's start, the partial match, the final one and the
        // recogniser's end: the final match itself tells the host once.
        QCOMPARE(changes.size(), 5);
        QVERIFY(toasts->toasts.isEmpty());
    }

    void finalWithoutMatch()
    {
        posWait(voice->toggleAsync());
        // Begins with a menu name but carries an extra word, so the matcher refuses it, and a
        // final result without a match has to say so in a toast.
        dictation->result(QStringLiteral("paneer tikka masala"), true);
        QVERIFY(matches.isEmpty());
        QCOMPARE(toasts->messages(), QStringList{"No matching menu item heard. Say the item name again."});
        QCOMPARE(toasts->toasts.first().duration, 4000);
    }

    void emptyMenu()
    {
        voice->setItemNames({});
        posWait(voice->toggleAsync());
        QVERIFY(!voice->listening());
        QCOMPARE(toasts->errors(), QStringList{"Load the menu before using voice search."});
        QVERIFY(dictation->calls.isEmpty());
        // Listening is announced first and withdrawn once the menu proves empty, so a listener
        // sees one true and one false. The dictation channel is never called.
        QCOMPARE(changes, (QList<QPair<bool, QString>>{{true, ""}, {false, ""}}));
    }

    void hostDidNotStart()
    {
        // The host's "not listening" ends the session before the answer is read.
        dictation->startAnswer = false;
        // The channel answers false after its wait; the session has to end with an empty
        // transcript and not stay marked as listening.
        posWait(voice->toggleAsync());
        QVERIFY(!voice->listening());
        QCOMPARE(changes.last(), (QPair<bool, QString>(false, "")));
    }

    void failureBecomesAToast()
    {
        dictation->failListen = true;
        voice->toggle();
        // busy() must drop on the error path too, because a state stuck in starting would ignore
        // the next tap, which is tried below.
        QTRY_VERIFY(!voice->busy());
        QVERIFY(!voice->listening());
        QCOMPARE(toasts->errors().size(), 1);
        // The next tap works again.
        dictation->failListen = false;
        posWait(voice->toggleAsync());
        QVERIFY(voice->listening());
    }

    // This build's dictation service over real speech: the spoken name is
    // the final match.
    void thisBuildsRecogniserHears()
    {
        QTemporaryDir dir;
        SpokenAudio audio = SpokenAudio::of({QStringLiteral("paneer tikka")}, 400);
        const QString path = dir.filePath(QStringLiteral("name.wav"));
        QVERIFY(audio.save(path));
        // The factory is called later, when listening starts, so it keeps its own copy of the
        // path. It is a global setting and is put back to the default at the end of the test.
        setSpeechAudioSourceFactory([path] { return std::make_unique<WavFileAudioSource>(path, 2.0); });
        PosSpeech linux(std::make_unique<LinuxSpeechRecognizer>(),
                        std::make_unique<LinuxHostMethodChannel>(PosSpeech::channelName));
        voice->setSpeech(&linux);
        posWait(voice->toggleAsync());
        QVERIFY(voice->listening());
        // Real recognition takes time, so the result is polled for up to five seconds. The spoken
        // "paneer tikka" must come back as the menu's own "Paneer-Tikka".
        QTRY_COMPARE_WITH_TIMEOUT(matches, QStringList{QStringLiteral("Paneer-Tikka")}, 5000);
        QTRY_VERIFY(!linux.isListening());
        QVERIFY(!voice->listening());
        // The Linux speech object is a local that dies with this function, so the state is pointed
        // back to the long-lived one before that happens.
        voice->setSpeech(speech.get());
        setSpeechAudioSourceFactory({});
    }

    void thisBuildsRecogniserWithoutMicrophone()
    {
        // A default-constructed QAudioDevice is a null device, so opening it fails the same way on
        // machines with and without a microphone.
        setSpeechAudioSourceFactory([] { return std::make_unique<MicrophoneAudioSource>(QAudioDevice()); });
        PosSpeech linux(std::make_unique<LinuxSpeechRecognizer>(),
                        std::make_unique<LinuxHostMethodChannel>(PosSpeech::channelName));
        voice->setSpeech(&linux);
        posWait(voice->toggleAsync());
        QVERIFY(!voice->listening());
        QVERIFY(!linux.isListening());
        // The dictation service could not start: the cashier's message says so.
        QCOMPARE(toasts->errors(), QStringList{voiceSearchErrorMessage(PosSpeech::hostStartFailedMessage)});
        // The comparison above uses the same mapping function on both sides, so it would hold for
        // any wording. This check pins the result to the fallback text.
        QVERIFY(toasts->errors().first().startsWith(QStringLiteral("Voice recognition could not start.")));
        voice->setSpeech(speech.get());
        setSpeechAudioSourceFactory({});
    }

    void closingWhileListeningStops()
    {
        posWait(voice->toggleAsync());
        QVERIFY(voice->listening());
        // Destroys the state in the middle of a session. speech stays alive, so the stop call can
        // still reach the channel, and the loop below waits for it.
        voice.reset();
        QTRY_VERIFY(dictation->calls.contains(QStringLiteral("stop")));
        // Late results of the host reach nobody.
        dictation->result(QStringLiteral("idli"), true);
        QVERIFY(matches.isEmpty());
    }
};

// The macro also creates the application object, whose event loop the timers, the queued calls and
// the QTRY checks depend on.
QTEST_MAIN(TestVoiceSearch)
#include "tst_voice_search.moc"
