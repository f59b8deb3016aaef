/*
 * Checks how PosSpeech runs one listening at a time over two engines, a speech recogniser and a
 * host method channel. A listen with a vocabulary goes to the host, one without goes to the
 * recogniser. Rig builds PosSpeech over two fakes that write their listen and stop calls into one
 * shared event list, so a test can compare the order across both engines. Tests play the engine by
 * calling the handlers the fakes have stored, and read what the caller got from a Heard. The last
 * test uses the process-wide instance instead of the fakes.
 */
#include <QTest>
#include <QTimer>
#include <QVariantMap>

#include <QCoroTimer>

#include <memory>
#include <stdexcept>

#include "services/speech/pos_speech.h"
#include "services/speech/speech_audio.h"
#include "support/pos_wait.h"

using namespace std::chrono_literals;

namespace {

enum class InitOutcome { ready, notReady, throws, reportsError };
enum class HostReply { answer, missingHandler, hostError, otherFailure };

// Stands in for the speech engine. Once started it stays quiet until a test calls onResult,
// onStatus or onError. The error and status handlers arrive with initialize, the result handler
// with each listen.
class FakeRecognizer : public SpeechRecognizer
{
public:
    explicit FakeRecognizer(QStringList &events) : events(events) {}

    QCoro::Task<bool> initialize(ErrorHandler onErrorHandler, StatusHandler onStatusHandler) override
    {
        // Counted before the delay, so a start-up that is still pending already shows in
        // initCalls.
        ++initCalls;
        onError = std::move(onErrorHandler);
        onStatus = std::move(onStatusHandler);
        if (initDelay > 0ms)
            co_await QCoro::sleepFor(initDelay);
        // Outcomes are used up from the front, one per call, and an empty list means ready. With
        // {notReady} the first call answers false and the second true, which is how a retry
        // succeeds.
        const InitOutcome outcome = initOutcomes.isEmpty() ? InitOutcome::ready : initOutcomes.takeFirst();
        switch (outcome) {
        case InitOutcome::ready:
            co_return true;
        case InitOutcome::notReady:
            co_return false;
        case InitOutcome::throws:
            throw std::runtime_error("recogniser plugin missing");
        case InitOutcome::reportsError:
            // The error handler runs before the false answer, so the code under test gets both
            // signals for one failure.
            onError(QStringLiteral("error_permission"));
            co_return false;
        }
        co_return false;
    }

    QCoro::Task<void> listen(SpeechListenOptions options, ResultHandler onResultHandler) override
    {
        events << QStringLiteral("rec:listen");
        lastOptions = options;
        onResult = std::move(onResultHandler);
        listening = true;
        co_return;
    }

    QCoro::Task<void> stop() override
    {
        events << QStringLiteral("rec:stop");
        listening = false;
        co_return;
    }

    bool isListening() const override { return listening; }

    QStringList &events;
    QList<InitOutcome> initOutcomes;
    std::chrono::milliseconds initDelay{0};
    int initCalls = 0;
    bool listening = false;
    SpeechListenOptions lastOptions;
    ErrorHandler onError;
    StatusHandler onStatus;
    ResultHandler onResult;
};

class FakeHost : public HostMethodChannel
{
public:
    explicit FakeHost(QStringList &events) : events(events) {}

    QString name() const override { return PosSpeech::channelName; }

    void setCallHandler(CallHandler callHandler) override
    {
        // An empty handler takes the current one away and is not counted, so handlerInstalls tells
        // how often a handler was really attached to the channel.
        if (callHandler)
            ++handlerInstalls;
        handler = std::move(callHandler);
    }

    QCoro::Task<QVariant> invokeMethod(QString method, QVariant argument) override
    {
        // Logged before the reply is chosen, so a listen that then throws still shows as
        // host:listen. arguments gets one entry per call alongside.
        events << QStringLiteral("host:") + method;
        arguments << argument;
        if (method != QLatin1String("listen"))
            co_return QVariant();
        switch (listenReply) {
        case HostReply::answer: {
            // A copy: QCoro 0.8 moves from any non-const lvalue given to co_return.
            const QVariant answer = listenAnswer;
            co_return answer;
        }
        case HostReply::missingHandler:
            throw HostChannelMissingError(QStringLiteral("no handler"));
        case HostReply::hostError:
            throw HostChannelCallError(QStringLiteral("start_failed"), QStringLiteral("busy"));
        case HostReply::otherFailure:
            throw std::runtime_error("codec broke");
        }
        co_return QVariant();
    }

    // Plays a call from the host. With no handler set it does nothing, so a test may also send
    // after a stop.
    void send(const QString &method, const QVariant &argument)
    {
        if (handler)
            handler(method, argument);
    }

    QStringList &events;
    QVariantList arguments;
    HostReply listenReply = HostReply::answer;
    QVariant listenAnswer = true;
    int handlerInstalls = 0;
    CallHandler handler;
};

// What one listen's callbacks received.
struct Heard
{
    QStringList errors;
    QList<bool> statuses;
    QList<QPair<QString, bool>> results;
};

// Starts a listen whose three callbacks append to heard. They hold it by reference, so heard has
// to live for as long as a callback may still come.
QCoro::Task<bool> startListening(PosSpeech &speech, Heard &heard, QStringList vocabulary,
                                 std::chrono::milliseconds total = 20s, std::chrono::milliseconds pause = 5s)
{
    return speech.listen(
        total, [&heard](const QString &message) { heard.errors << message; },
        [&heard](bool listening) { heard.statuses << listening; },
        [&heard](const QString &words, bool isFinal) { heard.results << qMakePair(words, isFinal); }, pause,
        std::move(vocabulary));
}

struct Rig
{
    Rig()
    {
        auto fakeRecognizer = std::make_unique<FakeRecognizer>(events);
        auto fakeHost = std::make_unique<FakeHost>(events);
        recognizer = fakeRecognizer.get();
        host = fakeHost.get();
        speech = std::make_unique<PosSpeech>(std::move(fakeRecognizer), std::move(fakeHost));
    }

    bool listen(Heard &heard, QStringList vocabulary, std::chrono::milliseconds total = 20s)
    {
        return posWait(startListening(*speech, heard, std::move(vocabulary), total));
    }

    // Declared before speech, so it is destroyed after it: members go in reverse order, and the
    // fakes owned by speech refer to this list.
    QStringList events;
    FakeRecognizer *recognizer = nullptr;
    FakeHost *host = nullptr;
    std::unique_ptr<PosSpeech> speech;
};

const QStringList menuWords{QStringLiteral("paneer"), QStringLiteral("tikka")};

QVariantMap hostResult(const QVariant &words, const QVariant &isFinal)
{
    return QVariantMap{{QStringLiteral("words"), words}, {QStringLiteral("final"), isFinal}};
}

} // namespace

// QTest runs the private slots as tests in the order declared; a slot ending in _data supplies the
// rows for the slot of the same name. The tests with fakes build their own Rig, so they share no
// state.
class TestPosSpeech : public QObject
{
    Q_OBJECT

private slots:
    void hostAnswers_data();
    void hostAnswers();
    void otherHostFailuresReachTheCaller();
    void hostResults_data();
    void hostResults();
    void resultsAfterStopAreIgnored();
    void endTimerStopsWhileResultsKeepComing();
    void newListenStopsTheOldOneFirst_data();
    void newListenStopsTheOldOneFirst();
    void recognizerPath();
    void failedInitialisationIsRetried_data();
    void failedInitialisationIsRetried();
    void concurrentPreparesShareOneStartUp();
    void recognizerErrorsAreSilentAfterStop();
    void linuxImplementationsReportFailedStart();
};

// A refusal and a failure reach the caller differently: false or no answer gives one false status
// and no error, while a missing handler or a host error gives one error message and no status. In
// both cases listen itself returns false.
void TestPosSpeech::hostAnswers_data()
{
    QTest::addColumn<HostReply>("reply");
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QList<bool>>("statuses");

    QTest::newRow("listening") << HostReply::answer << QVariant(true) << true << QStringList() << QList<bool>{true};
    QTest::newRow("refused") << HostReply::answer << QVariant(false) << false << QStringList() << QList<bool>{false};
    QTest::newRow("no answer") << HostReply::answer << QVariant() << false << QStringList() << QList<bool>{false};
    QTest::newRow("no host handler") << HostReply::missingHandler << QVariant() << false
                                     << QStringList{PosSpeech::missingHostMessage} << QList<bool>();
    QTest::newRow("host error") << HostReply::hostError << QVariant() << false
                                << QStringList{PosSpeech::hostStartFailedMessage} << QList<bool>();
}

void TestPosSpeech::hostAnswers()
{
    QFETCH(HostReply, reply);
    QFETCH(QVariant, answer);
    QFETCH(bool, started);
    QFETCH(QStringList, errors);
    QFETCH(QList<bool>, statuses);

    Rig rig;
    rig.host->listenReply = reply;
    rig.host->listenAnswer = answer;
    Heard heard;
    // The limit of 80 ms is short enough for the end timer to fire within the test, yet leaves
    // time for the isListening check below.
    QCOMPARE(rig.listen(heard, menuWords, 80ms), started);
    QCOMPARE(rig.speech->isListening(), started);
    QCOMPARE(heard.errors, errors);
    QCOMPARE(heard.statuses, statuses);
    QCOMPARE(rig.host->arguments.first().toMap().value(QStringLiteral("words")).toStringList(), menuWords);

    // Only a started listening has an end timer that stops the host.
    if (started) {
        // The stop comes from the end timer, as this test makes no stop call. The extra
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        QTRY_COMPARE(rig.events, (QStringList{"host:listen", "host:stop"}));
        QCOMPARE(heard.statuses, (QList<bool>{true, false}));
    } else {
        // 300 ms is well past the 80 ms limit, so a timer left running after a failed start would
        // have added host:stop by then.
        QTest::qWait(300); // nothing more may happen: only time passes
        QCOMPARE(rig.events, QStringList{"host:listen"});
        QCOMPARE(heard.statuses, statuses);
    }
}

// An exception that is neither of the two host channel errors passes out of listen to the caller,
// and the callbacks hear nothing.
void TestPosSpeech::otherHostFailuresReachTheCaller()
{
    Rig rig;
    rig.host->listenReply = HostReply::otherFailure;
    Heard heard;
    QCOMPARE(posWait(errorOf(startListening(*rig.speech, heard, menuWords))), QStringLiteral("codec broke"));
    QVERIFY(heard.errors.isEmpty());
    QVERIFY(heard.statuses.isEmpty());
    QVERIFY(!rig.speech->isListening());
}

void TestPosSpeech::hostResults_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("isFinal");

    const QVariant null = QVariant::fromValue(nullptr);
    QTest::newRow("final") << "result" << QVariant(hostResult("paneer tikka", true)) << true << "paneer tikka"
                           << true;
    QTest::newRow("partial") << "result" << QVariant(hostResult("paneer", false)) << true << "paneer" << false;
    QTest::newRow("null words") << "result" << QVariant(hostResult(null, true)) << true << "" << true;
    QTest::newRow("absent words and final")
        << "result" << QVariant(QVariantMap{}) << true << "" << false;
    // Only a real bool true counts as final. QVariant::toBool would turn the text "true" and the
    // number 1 into true, so this row and the next tell a type check from a conversion.
    QTest::newRow("final as text") << "result" << QVariant(hostResult("tikka", "true")) << true << "tikka" << false;
    QTest::newRow("final as number") << "result" << QVariant(hostResult("tikka", 1)) << true << "tikka" << false;
    QTest::newRow("null final") << "result" << QVariant(hostResult("tikka", null)) << true << "tikka" << false;
    QTest::newRow("argument not a map") << "result" << QVariant(QVariantList{"tikka", true}) << false << "" << false;
    QTest::newRow("other method") << "status" << QVariant(hostResult("tikka", true)) << false << "" << false;
}

void TestPosSpeech::hostResults()
{
    QFETCH(QString, method);
    QFETCH(QVariant, argument);
    QFETCH(bool, delivered);
    QFETCH(QString, words);
    QFETCH(bool, isFinal);

    Rig rig;
    Heard heard;
    QVERIFY(rig.listen(heard, menuWords));
    rig.host->send(method, argument);
    if (delivered)
        QCOMPARE(heard.results, (QList<QPair<QString, bool>>{{words, isFinal}}));
    else
        QVERIFY(heard.results.isEmpty());
}

void TestPosSpeech::resultsAfterStopAreIgnored()
{
    Rig rig;
    Heard heard;
    QVERIFY(rig.listen(heard, menuWords));
    rig.host->send("result", hostResult("paneer", false));
    posWait(rig.speech->stop());
    QCOMPARE(rig.events, (QStringList{"host:listen", "host:stop"}));
    QCOMPARE(heard.statuses, (QList<bool>{true, false}));
    QVERIFY(!rig.speech->isListening());

    // Comes after the stop. send delivers it only if a handler is still set, so the check holds
    // whether PosSpeech removes its handler or ignores the call.
    rig.host->send("result", hostResult("paneer tikka", true));
    QCOMPARE(heard.results, (QList<QPair<QString, bool>>{{"paneer", false}}));

    // A second stop has nothing left to stop.
    posWait(rig.speech->stop());
    QCOMPARE(rig.events, (QStringList{"host:listen", "host:stop"}));
}

// Shows that results do not push the end of a listen back. They arrive every 10 ms against a limit
// of 150 ms, so a timer restarted by results would keep being put off and host:stop would not
// come.
void TestPosSpeech::endTimerStopsWhileResultsKeepComing()
{
    Rig rig;
    Heard heard;
    QVERIFY(rig.listen(heard, menuWords, 150ms));

    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&rig] { rig.host->send("result", hostResult("pan", false)); });
    feeder.start(10);

    QTRY_VERIFY_WITH_TIMEOUT(rig.events.contains("host:stop"), 5000);
    QVERIFY(!rig.speech->isListening());
    QCOMPARE(heard.statuses, (QList<bool>{true, false}));
    const qsizetype resultsAtStop = heard.results.size();
    QVERIFY(resultsAtStop > 0);

    QTest::qWait(100); // nothing more may be heard: only time passes
    QCOMPARE(heard.results.size(), resultsAtStop);
    QCOMPARE(rig.events, (QStringList{"host:listen", "host:stop"}));
}

void TestPosSpeech::newListenStopsTheOldOneFirst_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("host, then host") << menuWords << QStringList{"dal"}
                                     << QStringList{"host:listen", "host:stop", "host:listen"};
    QTest::newRow("host, then recogniser")
        << menuWords << QStringList() << QStringList{"host:listen", "host:stop", "rec:listen"};
    QTest::newRow("recogniser, then host")
        << QStringList() << menuWords << QStringList{"rec:listen", "rec:stop", "host:listen"};
    QTest::newRow("recogniser, then recogniser")
        << QStringList() << QStringList() << QStringList{"rec:listen", "rec:stop", "rec:listen"};
}

void TestPosSpeech::newListenStopsTheOldOneFirst()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QStringList, events);

    Rig rig;
    Heard firstHeard;
    Heard secondHeard;
    // Both listens use the default 20 s limit, so the stop between them comes from the second
    // listen and not from a timer.
    QVERIFY(rig.listen(firstHeard, first));
    QVERIFY(rig.listen(secondHeard, second));
    QCOMPARE(rig.events, events);
    QVERIFY(rig.speech->isListening());
    if (!first.isEmpty()) {
        // The ended host listening tells its own caller, not the new one.
        QCOMPARE(firstHeard.statuses, (QList<bool>{true, false}));
    }
    if (first.isEmpty() && second.isEmpty())
        QCOMPARE(rig.host->handlerInstalls, 0);
}

void TestPosSpeech::recognizerPath()
{
    Rig rig;
    Heard heard;
    // 60 s and 4 s differ from the defaults of startListening, so the options checked below must
    // have been passed through.
    QVERIFY(posWait(startListening(*rig.speech, heard, {}, 60s, 4s)));
    QCOMPARE(rig.events, QStringList{"rec:listen"});
    QCOMPARE(rig.host->handlerInstalls, 0);
    QCOMPARE(rig.recognizer->lastOptions.listenMode, SpeechListenMode::dictation);
    QVERIFY(rig.recognizer->lastOptions.partialResults);
    QCOMPARE(rig.recognizer->lastOptions.listenFor, 60s);
    QCOMPARE(rig.recognizer->lastOptions.pauseFor, 4s);
    QVERIFY(rig.speech->isListening());

    rig.recognizer->onResult("one plate", false);
    rig.recognizer->onResult("one plate of dal", true);
    QCOMPARE(heard.results, (QList<QPair<QString, bool>>{{"one plate", false}, {"one plate of dal", true}}));

    // Four status words lead to three entries: listening gives true, two of the others give false,
    // and one passes nothing on.
    for (const char *status : {"listening", "notListening", "done", "unavailable"})
        rig.recognizer->onStatus(QString::fromLatin1(status));
    QCOMPARE(heard.statuses, (QList<bool>{true, false, false}));
    QVERIFY(heard.errors.isEmpty());

    posWait(rig.speech->stop());
    QCOMPARE(rig.events, (QStringList{"rec:listen", "rec:stop"}));
    QVERIFY(!rig.speech->isListening());
}

void TestPosSpeech::failedInitialisationIsRetried_data()
{
    QTest::addColumn<InitOutcome>("outcome");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QList<bool>>("statuses");

    // listen returns false in all three rows, but only an error reported through the handler
    // reaches the caller's callbacks. A false answer and an exception stay silent.
    QTest::newRow("answers false") << InitOutcome::notReady << QStringList() << QList<bool>();
    QTest::newRow("fails") << InitOutcome::throws << QStringList() << QList<bool>();
    QTest::newRow("reports an error") << InitOutcome::reportsError << QStringList{"error_permission"}
                                      << QList<bool>{false};
}

void TestPosSpeech::failedInitialisationIsRetried()
{
    QFETCH(InitOutcome, outcome);
    QFETCH(QStringList, errors);
    QFETCH(QList<bool>, statuses);

    Rig rig;
    rig.recognizer->initOutcomes = {outcome};
    Heard failed;
    QVERIFY(!rig.listen(failed, {}));
    QCOMPARE(failed.errors, errors);
    QCOMPARE(failed.statuses, statuses);
    QVERIFY(rig.events.isEmpty());

    Heard retried;
    QVERIFY(rig.listen(retried, {}));
    QCOMPARE(rig.recognizer->initCalls, 2);
    QCOMPARE(rig.events, QStringList{"rec:listen"});
}

void TestPosSpeech::concurrentPreparesShareOneStartUp()
{
    Rig rig;
    // QCoro tasks start running when they are created, so the first prepare is already waiting in
    // initialize when the second is made, and 30 ms keeps it there.
    rig.recognizer->initDelay = 30ms;
    // If the second prepare began its own start-up, it would take the ready outcome and answer
    // true, and initCalls would be 2.
    rig.recognizer->initOutcomes = {InitOutcome::notReady, InitOutcome::ready};

    QCoro::Task<bool> first = rig.speech->prepare();
    QCoro::Task<bool> second = rig.speech->prepare();
    QVERIFY(!posWait(std::move(first)));
    QVERIFY(!posWait(std::move(second)));
    QCOMPARE(rig.recognizer->initCalls, 1);

    QCoro::Task<bool> third = rig.speech->prepare();
    QCoro::Task<bool> fourth = rig.speech->prepare();
    QVERIFY(posWait(std::move(third)));
    QVERIFY(posWait(std::move(fourth)));
    QCOMPARE(rig.recognizer->initCalls, 2);

    // Once ready, it stays ready without another start-up.
    QVERIFY(posWait(rig.speech->prepare()));
    QCOMPARE(rig.recognizer->initCalls, 2);
}

// The error handler is handed over at start-up, not with each listen, so PosSpeech has to pass an
// error to whichever listen is current and drop it when there is none.
void TestPosSpeech::recognizerErrorsAreSilentAfterStop()
{
    Rig rig;
    Heard heard;
    QVERIFY(rig.listen(heard, {}));
    rig.recognizer->onError("error_no_match");
    QCOMPARE(heard.errors, QStringList{"error_no_match"});
    QCOMPARE(heard.statuses, QList<bool>{false});

    posWait(rig.speech->stop());
    rig.recognizer->onError("error_client");
    QCOMPARE(heard.errors, QStringList{"error_no_match"});
    QCOMPARE(heard.statuses, QList<bool>{false});

    // A new listen hears errors again, through its own callbacks.
    Heard next;
    QVERIFY(rig.listen(next, {}));
    rig.recognizer->onError("error_network");
    QCOMPARE(next.errors, QStringList{"error_network"});
    QCOMPARE(heard.errors, QStringList{"error_no_match"});
}

// The process's own speech is this build's offline recogniser and dictation
// service: without a microphone neither starts, and each says why.
void TestPosSpeech::linuxImplementationsReportFailedStart()
{
    // A default-constructed QAudioDevice is null, which makes the start fail the same way on
    // machines with and without a microphone.
    setSpeechAudioSourceFactory([] { return std::make_unique<MicrophoneAudioSource>(QAudioDevice()); });
    PosSpeech &speech = PosSpeech::instance();
    Heard dictation;
    QVERIFY(!posWait(startListening(speech, dictation, {}, 60s, 4s)));
    QCOMPARE(dictation.errors, QStringList{QStringLiteral("error_audio: no microphone was found")});
    QCOMPARE(dictation.statuses, QList<bool>{false});

    // A vocabulary takes the host path, whose failure shows as in the host error row of
    // hostAnswers: a message and no status.
    Heard voiceSearch;
    QVERIFY(!posWait(startListening(speech, voiceSearch, menuWords)));
    QCOMPARE(voiceSearch.errors, QStringList{PosSpeech::hostStartFailedMessage});
    QVERIFY(voiceSearch.statuses.isEmpty());
    QVERIFY(!speech.isListening());
    setSpeechAudioSourceFactory({});
}

// A main without a GUI still provides the event loop that timers and coroutines need. The include
// below it is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPosSpeech)
#include "tst_pos_speech.moc"
