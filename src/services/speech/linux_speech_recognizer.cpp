/*
 * Runs general dictation as a series of sessions, at most one held at a time. The handlers given
 * to initialize serve the later listens, while the result handler belongs to one listen. A
 * session's end or failure arrives as a signal, which drops the session and then reports to the
 * handlers; a start that fails is reported through the error handler alone.
 */
#include "services/speech/linux_speech_recognizer.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <utility>

#include "services/speech/dictation_text.h"
#include "services/speech/speech_grammar.h"
#include "services/speech/speech_session.h"

LinuxSpeechRecognizer::LinuxSpeechRecognizer() = default;

LinuxSpeechRecognizer::~LinuxSpeechRecognizer() = default;

QCoro::Task<bool> LinuxSpeechRecognizer::initialize(ErrorHandler onError, StatusHandler onStatus)
{
    m_onError = std::move(onError);
    m_onStatus = std::move(onStatus);
    // This tests that the language model file is there; it does not load it. The handlers are kept
    // even when the answer is false.
    if (QFile::exists(QDir(speechModelDirectory()).filePath(QStringLiteral("en-us.lm.bin"))))
        co_return true;
    if (m_onError)
        m_onError(QStringLiteral("error_language: the offline English speech model is not installed"));
    co_return false;
}

QCoro::Task<void> LinuxSpeechRecognizer::listen(SpeechListenOptions options, ResultHandler onResult)
{
    endSession();
    SpeechSessionOptions sessionOptions;
    sessionOptions.listenFor = options.listenFor;
    sessionOptions.pauseFor = options.pauseFor;
    // Read anew for each listen, so a changed menu or currency takes effect with the next one.
    const DictationContext context = dictationContext();
    sessionOptions.dictationVocabulary = dictationVocabulary(context.menuNames);
    sessionOptions.pricePairs = pricePairsOf(context.currency);
    auto session = std::make_unique<SpeechSession>(sessionOptions);
    SpeechSession *listening = session.get();
    m_session = std::move(session);
    const bool partials = options.partialResults;
    QObject::connect(listening, &SpeechSession::result, listening,
                     [onResult = std::move(onResult), partials](const QString &words, bool isFinal) {
                         if (onResult && (isFinal || partials))
                             onResult(words, isFinal);
                     });
    QObject::connect(listening, &SpeechSession::ended, listening, [this] {
        // The session goes first: a status handler that asks isListening gets false, and one that
        // starts a new listen does not have it ended here.
        endSession();
        if (m_onStatus)
            m_onStatus(statusDone);
    });
    QObject::connect(listening, &SpeechSession::failed, listening, [this](const QString &message) {
        endSession();
        if (m_onError)
            m_onError(message);
        if (m_onStatus)
            m_onStatus(statusNotListening);
    });
    QPointer<SpeechSession> alive(listening);
    const QString failure = co_await listening->start();
    // A stop, an end or a newer listen during the start makes this session stale; nothing is
    // reported for it then.
    if (!alive || m_session.get() != listening)
        co_return;
    if (!failure.isEmpty()) {
        endSession();
        // The error handler carries the reason (no microphone, no model), as
        // a platform recogniser reports it.
        if (m_onError)
            m_onError(failure);
        co_return;
    }
    if (m_onStatus)
        m_onStatus(statusListening);
}

QCoro::Task<void> LinuxSpeechRecognizer::stop()
{
    // Without a session, stop is silent and sends no status.
    if (m_session) {
        endSession();
        if (m_onStatus)
            m_onStatus(statusNotListening);
    }
    co_return;
}

bool LinuxSpeechRecognizer::isListening() const
{
    return m_session && m_session->isRunning();
}

void LinuxSpeechRecognizer::endSession()
{
    // A session may end from inside its own signal: it is deleted later.
    if (SpeechSession *session = m_session.release()) {
        session->stop();
        session->deleteLater();
    }
}
