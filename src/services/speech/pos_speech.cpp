/*
 * Gives the app one speech input over two back ends: a listen with a vocabulary goes to the host
 * channel, one without goes to the general recogniser. A new listen first stops the running one,
 * then takes over the status and error callbacks. The recogniser is prepared once and shared by
 * concurrent callers, while the host path keeps its own listening flag and end timer. The object
 * may be destroyed during an await, so the coroutines hold a guarded pointer and test it before
 * touching members again.
 */
#include "services/speech/pos_speech.h"

#include <QCoroSignal>
#include <QPointer>
#include <QVariantMap>
#include <QtDebug>

#include <utility>

#include "services/speech/linux_host_method_channel.h"
#include "services/speech/linux_speech_recognizer.h"

void PosSpeechStartUp::settle(bool answer)
{
    // Both fields are set before the signal, because a waiter resumed by it reads the answer.
    ready = answer;
    settled = true;
    emit finished();
}

namespace {

// The end timer's stop runs on its own; nothing may escape it.
QCoro::Task<void> stopQuietly(QPointer<PosSpeech> speech)
{
    try {
        co_await speech->stop();
    } catch (const std::exception &error) {
        qWarning() << "Stopping speech input failed:" << error.what();
    } catch (...) {
        qWarning() << "Stopping speech input failed";
    }
}

} // namespace

PosSpeech::PosSpeech(std::unique_ptr<SpeechRecognizer> recognizer, std::unique_ptr<HostMethodChannel> hostChannel,
                     QObject *parent)
    : QObject(parent)
    , m_recognizer(std::move(recognizer))
    , m_hostChannel(std::move(hostChannel))
{
    m_endTimer.setSingleShot(true);
    connect(&m_endTimer, &QTimer::timeout, this, [this] { stopQuietly(QPointer<PosSpeech>(this)); });
}

PosSpeech::~PosSpeech()
{
    // The host must not call into a destroyed object.
    if (m_hostChannel)
        m_hostChannel->setCallHandler({});
}

PosSpeech &PosSpeech::instance()
{
    static PosSpeech speech(std::make_unique<LinuxSpeechRecognizer>(),
                            std::make_unique<LinuxHostMethodChannel>(channelName));
    return speech;
}

bool PosSpeech::isListening() const
{
    // The host has no query for its state, so a flag stands for it; the recogniser is asked
    // directly.
    return m_hostListening || m_recognizer->isListening();
}

QCoro::Task<bool> PosSpeech::listen(std::chrono::milliseconds totalTime, ErrorCallback onError,
                                    StatusCallback onStatus, ResultCallback onResult,
                                    std::chrono::milliseconds pauseTime, QStringList vocabulary)
{
    QPointer<PosSpeech> self(this);
    if (isListening()) {
        co_await stop();
        if (!self)
            co_return false;
    }
    // Reset after the stop above, which sets it. The callbacks are also replaced after that stop,
    // so the old listener is the one told that its listening ended.
    m_stopRequested = false;
    m_onStatus = std::move(onStatus);
    m_onError = std::move(onError);
    bool started = false;
    if (vocabulary.isEmpty())
        started = co_await listenThroughRecognizer(totalTime, std::move(onResult), pauseTime);
    else
        started = co_await listenThroughHost(totalTime, std::move(onResult), std::move(vocabulary));
    co_return started;
}

QCoro::Task<bool> PosSpeech::listenThroughHost(std::chrono::milliseconds totalTime, ResultCallback onResult,
                                               QStringList vocabulary)
{
    QPointer<PosSpeech> self(this);
    // Replaces the handler of an earlier listen, so results go to the newest callback. The guarded
    // pointer makes a late call harmless once this object is gone.
    m_hostChannel->setCallHandler([self, onResult](const QString &method, const QVariant &argument) {
        if (self)
            self->onHostCall(method, argument, onResult);
    });

    // The answer belongs to this call, even when a later listen has taken
    // over the callbacks meanwhile.
    const StatusCallback onStatus = m_onStatus;
    const ErrorCallback onError = m_onError;
    QVariantMap listenArgument;
    listenArgument.insert(QStringLiteral("words"), vocabulary);
    bool started = false;
    try {
        const QString listenMethod = QStringLiteral("listen");
        const QVariant answer = co_await m_hostChannel->invokeMethod(listenMethod, listenArgument);
        // Anything but a boolean true, a null answer included, counts as not started.
        started = answer.typeId() == QMetaType::Bool && answer.toBool();
    } catch (const HostChannelMissingError &) {
        // A failed call reports an error but no status; the status below is sent for calls that
        // were answered.
        if (self && onError)
            onError(missingHostMessage);
        co_return false;
    } catch (const HostChannelCallError &) {
        if (self && onError)
            onError(hostStartFailedMessage);
        co_return false;
    }
    if (!self)
        co_return false;

    m_hostListening = started;
    if (onStatus)
        onStatus(started);
    // The time limit is kept here for the host path, as "listen" passes it words alone. The
    // recogniser path hands its limits over in the options instead.
    if (started)
        m_endTimer.start(totalTime);
    co_return started;
}

void PosSpeech::onHostCall(const QString &method, const QVariant &argument, const ResultCallback &onResult) const
{
    // The flag is set after the host's answer and cleared at the start of a stop, so results
    // outside that span are dropped.
    if (method != QLatin1String("result") || !m_hostListening || argument.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap values = argument.toMap();
    const QVariant words = values.value(QStringLiteral("words"));
    const QVariant isFinal = values.value(QStringLiteral("final"));
    if (onResult) {
        // A value of the wrong type becomes an empty text or a result that is not final, instead
        // of being converted.
        onResult(words.typeId() == QMetaType::QString ? words.toString() : QString(),
                 isFinal.typeId() == QMetaType::Bool && isFinal.toBool());
    }
}

QCoro::Task<bool> PosSpeech::listenThroughRecognizer(std::chrono::milliseconds totalTime, ResultCallback onResult,
                                                     std::chrono::milliseconds pauseTime)
{
    QPointer<PosSpeech> self(this);
    const bool ready = co_await prepare();
    if (!self || !ready)
        co_return false;

    SpeechListenOptions options;
    options.listenMode = SpeechListenMode::dictation;
    options.partialResults = true;
    options.listenFor = totalTime;
    options.pauseFor = pauseTime;
    bool failed = false;
    try {
        co_await m_recognizer->listen(options, std::move(onResult));
    } catch (...) {
        // The failure is just noted here; reporting it uses members, so it waits until the object
        // is known to be alive.
        failed = true;
    }
    if (!self)
        co_return false;
    if (failed) {
        reportError(recognizerStartFailedMessage);
        reportStatus(false);
        co_return false;
    }
    // The recogniser's listen can return normally without having started, so its actual state is
    // the answer.
    co_return m_recognizer->isListening();
}

// The first caller starts the initialisation; others that arrive meanwhile wait for the same
// outcome. A success is kept for later listens, while a failure is forgotten so that the next
// listen tries again.
QCoro::Task<bool> PosSpeech::prepare()
{
    if (m_startUp) {
        const std::shared_ptr<PosSpeechStartUp> pending = m_startUp;
        // A signal that has already fired would not come again, so a settled start-up is answered
        // without waiting. The local shared pointer keeps it alive even if m_startUp is reset
        // meanwhile.
        if (!pending->settled)
            co_await qCoro(pending.get(), &PosSpeechStartUp::finished);
        co_return pending->ready;
    }

    const auto pending = std::make_shared<PosSpeechStartUp>();
    m_startUp = pending;
    QPointer<PosSpeech> self(this);
    SpeechRecognizer::ErrorHandler onError = [self](const QString &message) {
        if (self)
            self->onRecognizerError(message);
    };
    SpeechRecognizer::StatusHandler onStatus = [self](const QString &status) {
        if (self)
            self->onRecognizerStatus(status);
    };
    bool ready = false;
    try {
        ready = co_await m_recognizer->initialize(std::move(onError), std::move(onStatus));
    } catch (const std::exception &error) {
        qWarning() << "The speech recogniser could not be initialised:" << error.what();
    } catch (...) {
        qWarning() << "The speech recogniser could not be initialised";
    }
    // Cleared before settle wakes the waiters, so one that listens again at once begins a new
    // start-up instead of getting the old failure.
    if (self && !ready && m_startUp == pending)
        m_startUp.reset();
    pending->settle(ready);
    co_return ready;
}

void PosSpeech::onRecognizerError(const QString &message)
{
    // Errors that come after a requested stop are dropped; status changes still pass.
    if (m_stopRequested)
        return;
    reportError(message);
    reportStatus(false);
}

void PosSpeech::onRecognizerStatus(const QString &status)
{
    if (status == SpeechRecognizer::statusListening)
        reportStatus(true);
    else if (status == SpeechRecognizer::statusNotListening || status == SpeechRecognizer::statusDone)
        reportStatus(false);
}

QCoro::Task<void> PosSpeech::stop()
{
    QPointer<PosSpeech> self(this);
    // Set before anything is stopped, so that errors caused by stopping do not reach the user.
    m_stopRequested = true;
    m_endTimer.stop();
    if (m_hostListening) {
        // Cleared before the await: late results are ignored, and a second stop meanwhile does not
        // call the host again.
        m_hostListening = false;
        const QString stopMethod = QStringLiteral("stop");
        const QVariant noArgument;
        co_await m_hostChannel->invokeMethod(stopMethod, noArgument);
        if (!self)
            co_return;
        reportStatus(false);
    }
    // No status is reported for this path here; it comes back through onRecognizerStatus.
    if (m_recognizer->isListening())
        co_await m_recognizer->stop();
}

void PosSpeech::reportError(const QString &message) const
{
    // A copy: the callback may start a new listen, which replaces it.
    const ErrorCallback callback = m_onError;
    if (callback)
        callback(message);
}

void PosSpeech::reportStatus(bool listening) const
{
    // Copied for the same reason as the error callback: it may be replaced while it runs.
    const StatusCallback callback = m_onStatus;
    if (callback)
        callback(listening);
}
