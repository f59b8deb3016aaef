/*
 * Runs one listening on a thread of its own. SpeechSession stays on the caller's thread, creates
 * the worker and its thread and waits in start for the worker's first answer; the worker loads a
 * decoder, opens the audio and counts time in samples heard. Its signals come back queued and are
 * passed on while m_running holds. With a vocabulary each utterance gives a final result of its
 * own, while dictation gathers utterances into items and gives one final transcript at the end.
 * Every way out leads through finishThread, which lets the thread wind down without blocking the
 * caller.
 */
#include "services/speech/speech_session.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <utility>

#include "services/speech/speech_audio.h"
#include "services/speech/speech_grammar.h"
#include "services/speech/sphinx_decoder.h"

// Lives on the session's thread: builds the grammar, loads the decoder, feeds
// it the audio and tells the voice activity apart from the pauses.
class SpeechSessionWorker : public QObject
{
    Q_OBJECT

public:
    explicit SpeechSessionWorker(SpeechSessionOptions options)
        : m_options(std::move(options))
    {
    }

    // From any thread: a start still loading the recogniser ends once loaded.
    void cancel() { m_cancelled = true; }

    // Runs on the worker's thread through a queued call, so the audio source and the timer made
    // here belong to that thread. Answers with started or startFailed, or with neither when
    // cancelled, as stop has then settled the waiting start itself.
    void begin()
    {
        QString error;
        if (m_options.vocabulary.isEmpty()) {
            m_decoder = SphinxDecoder::forDictation(m_options.dictationVocabulary, &error);
        } else {
            m_decoder = SphinxDecoder::forGrammar(speechGrammarFor(m_options.vocabulary), &error);
        }
        // Checked after the slow load and before the audio is opened, so an abandoned start never
        // turns the microphone on.
        if (m_cancelled) {
            shutdown();
            return;
        }
        if (m_decoder) {
            m_audio = makeSpeechAudioSource();
            connect(m_audio.get(), &SpeechAudioSource::samples, this, &SpeechSessionWorker::onSamples);
            connect(m_audio.get(), &SpeechAudioSource::failed, this, [this](const QString &message) {
                shutdown();
                emit failed(message);
            });
            error = m_audio->start();
        }
        if (!error.isEmpty()) {
            shutdown();
            emit startFailed(error);
            return;
        }
        m_decoder->startUtterance();
        if (m_options.listenFor.count() > 0) {
            // The total time on the clock, also when the decoding falls behind
            // the audio or the audio stalls.
            m_wallClock = std::make_unique<QTimer>();
            m_wallClock->setSingleShot(true);
            m_wallClock->setTimerType(Qt::PreciseTimer);
            connect(m_wallClock.get(), &QTimer::timeout, this, &SpeechSessionWorker::finish);
            m_wallClock->start(m_options.listenFor);
        }
        emit started();
    }

    // Can run more than once: finish or a failure calls it, and finishThread queues it again on
    // the way out. Elsewhere a null m_decoder is the sign that the listening is over.
    void shutdown()
    {
        m_wallClock.reset();
        if (m_audio) {
            // Disconnected first, so that closing the source sends no further samples or failure
            // here.
            m_audio->disconnect(this);
            m_audio->stop();
            // This may run inside the source's own signal: it goes once that returned.
            m_audio.release()->deleteLater();
        }
        SphinxDecoder::recycle(std::move(m_decoder));
    }

signals:
    void started();
    void startFailed(const QString &message);
    void result(const QString &words, bool isFinal);
    void ended();
    void failed(const QString &message);

private:
    // Milliseconds to samples at 16 kHz: 250 ms are 4000 samples.
    static constexpr qint64 samplesFor(std::chrono::milliseconds time) { return time.count() * speechSampleRate / 1000; }

    void onSamples(const QByteArray &pcm)
    {
        if (!m_decoder)
            return;
        constexpr qsizetype frame = 160 * 2; // 10 ms
        // Cut into 10 ms slices so that step looks at the voice activity that often, however large
        // the chunk. step may finish the listening midway, which drops the decoder; the loop then
        // ends and the rest of the chunk is left unheard.
        for (qsizetype at = 0; at < pcm.size() && m_decoder; at += frame) {
            const qsizetype bytes = std::min(frame, pcm.size() - at);
            m_decoder->process(reinterpret_cast<const int16_t *>(pcm.constData() + at), size_t(bytes / 2));
            m_heard += bytes / 2;
            step();
        }
    }

    void step()
    {
        const bool speaking = m_decoder->inSpeech();
        if (speaking) {
            if (!m_inUtterance)
                m_utteranceStart = m_heard;
            m_inUtterance = true;
            m_lastSpeech = m_heard;
            // partialEvery is 800 samples, so a hypothesis is asked for at most every 50 ms and
            // reported only if its text changed.
            if (m_heard - m_lastPartialAt >= partialEvery) {
                m_lastPartialAt = m_heard;
                const QString words = joined(m_decoder->hypothesis());
                if (!words.isEmpty() && words != m_lastPartial) {
                    m_lastPartial = words;
                    emit result(words, false);
                }
            }
        } else if (m_inUtterance) {
            m_inUtterance = false;
            // pricePending must be asked before m_items takes in the new words, since it judges
            // the item that came before them.
            const QString words = m_decoder->endUtterance(pricePending());
            m_decoder->startUtterance();
            // Dictation reports nothing final here; it stores the words and lets finish send the
            // whole transcript. An utterance without words leaves the previous end in place, so a
            // cough does not shorten the measured pause.
            if (m_options.vocabulary.isEmpty()) {
                if (!words.isEmpty()) {
                    m_items = itemsWith(words);
                    m_lastUtteranceEnd = m_lastSpeech;
                }
            } else if (!words.isEmpty()) {
                // Forgotten so that the same phrase spoken again is reported as a partial again.
                m_lastPartial.clear();
                emit result(words, true);
            }
        }
        const bool timeUp = m_options.listenFor.count() > 0 && m_heard >= samplesFor(m_options.listenFor);
        // m_lastSpeech starts at 0, so silence from the beginning counts as a pause too: with a
        // pauseFor of 3 s, 48000 silent samples end the listening.
        const bool paused = m_options.pauseFor.count() > 0 && !speaking &&
                            m_heard - m_lastSpeech >= samplesFor(m_options.pauseFor);
        if (timeUp || paused)
            finish();
    }

    // Whether the current utterance goes on the item heard before it.
    bool continuesItem() const
    {
        // The voice activity marks speech 250 ms past its end and about 50 ms
        // into its start: the quiet heard is this much longer.
        constexpr qint64 marks = samplesFor(std::chrono::milliseconds(200));
        // With speech last marked at sample 16000 and the next utterance starting at 24000, the
        // gap is 8000 + 3200 = 11200 samples, or 700 ms.
        return !m_items.isEmpty() && m_utteranceStart - m_lastUtteranceEnd + marks < samplesFor(dictationItemPause);
    }

    // A dictated item's name said, then a short pause: what follows is its price.
    bool pricePending() const
    {
        // continuesItem has to come before the last check, as it makes sure that m_items is not
        // empty.
        return m_options.vocabulary.isEmpty() && continuesItem() && !endsInSpokenPrice(m_items.last());
    }

    // The items heard so far with the words of the current utterance.
    QStringList itemsWith(const QString &words) const
    {
        QStringList items = m_items;
        if (words.isEmpty())
            return items;
        // After "butter chicken", the words "two fifty" join that item when they follow closely
        // and form an item of their own after a longer pause.
        if (!continuesItem())
            items << words;
        else
            items.last() += QLatin1Char(' ') + words;
        return items;
    }

    QString joined(const QString &words) const
    {
        return dictationTranscript(itemsWith(words), m_options.pricePairs);
    }

    // Reached from the wall clock as well as from step, whichever notices the end first; the guard
    // lets only the first one through. Dictation sends a final result even when it is empty, a
    // vocabulary only when words were heard.
    void finish()
    {
        if (!m_decoder)
            return;
        // Speech cut off by the time limit still counts: the open utterance is closed and its
        // words go into the final result.
        const QString last = m_inUtterance ? m_decoder->endUtterance(pricePending()) : QString();
        shutdown();
        if (m_options.vocabulary.isEmpty())
            emit result(joined(last), true);
        else if (!last.isEmpty())
            emit result(last, true);
        emit ended();
    }

    static constexpr qint64 partialEvery = speechSampleRate / 20;

    SpeechSessionOptions m_options;
    std::unique_ptr<SphinxDecoder> m_decoder;
    std::unique_ptr<SpeechAudioSource> m_audio;
    std::unique_ptr<QTimer> m_wallClock;
    qint64 m_heard = 0;
    qint64 m_lastSpeech = 0;
    qint64 m_lastPartialAt = 0;
    qint64 m_utteranceStart = 0;
    qint64 m_lastUtteranceEnd = 0;
    bool m_inUtterance = false;
    // Set on the session's thread while begin runs on the worker's, hence atomic.
    std::atomic_bool m_cancelled = false;
    QStringList m_items;
    QString m_lastPartial;
};

// The first answer wins, so a late started from a worker that was given up changes nothing. The
// outcome is stored before the signal because the waiter reads it on waking; an empty message
// means success.
void SpeechSessionStart::settle(const QString &message)
{
    if (isSettled)
        return;
    isSettled = true;
    outcome = message;
    emit settled();
}

SpeechSession::SpeechSession(SpeechSessionOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

SpeechSession::~SpeechSession()
{
    stop();
}

QCoro::Task<QString> SpeechSession::start()
{
    // Has no parent, because the thread may outlive the session while a load is still running.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("speech"));
    m_worker = new SpeechSessionWorker(m_options);
    m_worker->moveToThread(m_thread);
    connect(m_worker, &SpeechSessionWorker::result, this, [this](const QString &words, bool isFinal) {
        // Results already queued when stop ran can still arrive and are dropped here.
        if (m_running)
            emit result(words, isFinal);
    });
    connect(m_worker, &SpeechSessionWorker::ended, this, [this] {
        if (!m_running)
            return;
        m_running = false;
        // The thread is let go before the signal, so a receiver that deletes the session in its
        // slot finds nothing left to wind down.
        finishThread();
        emit ended();
    });
    connect(m_worker, &SpeechSessionWorker::failed, this, [this](const QString &message) {
        if (!m_running)
            return;
        m_running = false;
        finishThread();
        emit failed(message);
    });
    // Shared with this coroutine: a stop while starting settles it and may
    // destroy the session meanwhile.
    const auto starting = std::make_shared<SpeechSessionStart>();
    m_starting = starting;
    // The receiver lives on the caller's thread, so settling happens there, as in stop, and its
    // fields need no lock.
    connect(m_worker, &SpeechSessionWorker::started, starting.get(), [starting] { starting->settle({}); });
    connect(m_worker, &SpeechSessionWorker::startFailed, starting.get(),
            [starting](const QString &message) { starting->settle(message); });
    m_thread->start();
    QMetaObject::invokeMethod(m_worker, &SpeechSessionWorker::begin, Qt::QueuedConnection);
    if (!starting->isSettled)
        co_await qCoro(starting.get(), &SpeechSessionStart::settled);
    // The session may be gone by now, so this path touches only the local shared state and no
    // member.
    if (starting->cancelled)
        co_return QStringLiteral("error_client: listening was stopped while it started");
    m_starting.reset();
    if (!starting->outcome.isEmpty()) {
        finishThread();
        co_return starting->outcome;
    }
    m_running = true;
    co_return QString();
}

// A stop during start sets cancelled before settling, as the woken coroutine reads it. Settling
// comes last because it may resume a caller that destroys the session.
void SpeechSession::stop()
{
    m_running = false;
    if (const std::shared_ptr<SpeechSessionStart> starting = std::exchange(m_starting, nullptr)) {
        starting->cancelled = true;
        finishThread();
        starting->settle(QStringLiteral("stopped"));
        return;
    }
    finishThread();
}

void SpeechSession::finishThread()
{
    if (!m_thread)
        return;
    // The worker may still be loading the recogniser, which takes seconds:
    // the window does not wait for it. The thread shuts the worker down once
    // free and is cleaned up here when it ended.
    QThread *thread = std::exchange(m_thread, nullptr);
    SpeechSessionWorker *worker = std::exchange(m_worker, nullptr);
    // Nothing the worker still emits is passed on, and the cancel makes a running begin give up
    // after loading.
    worker->disconnect(this);
    worker->cancel();
    // The thread object is the context, so this runs on the thread that created it, once the
    // worker's event loop has ended and nothing can be using the worker.
    connect(thread, &QThread::finished, thread, [worker, thread] {
        delete worker;
        thread->deleteLater();
    });
    // Queued behind whatever the worker is doing, so the audio and decoder are released on their
    // own thread before it quits.
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->shutdown();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

// Writes out the numbers of each item and joins the items with commas. An item that is only a
// price goes onto the one before it, unless that already ends in a digit or a currency word after
// one: "naan" and "40 rupees" become "naan 40 rupees", while "naan 40" and "250" become "naan 40,
// 250".
QString dictationTranscript(const QStringList &items, SpokenPricePairs pairs)
{
    // Matches one or more groups of digits and dots with an optional currency word, such as "1 250
    // rs", and nothing else beside them.
    static const QRegularExpression priceOnly(
        QStringLiteral("^[\\d.]+(?:\\s+[\\d.]+)*(?:\\s+(?:rupees?|rs|inr|dollars?))?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression endsInPrice(QStringLiteral("\\d(?:\\s+(?:rupees?|rs|inr|dollars?))?$"),
                                                QRegularExpression::CaseInsensitiveOption);
    QStringList written;
    for (const QString &item : items) {
        const QString text = writeSpokenNumbers(item, pairs);
        if (text.isEmpty())
            continue;
        // "butter chicken ... two hundred fifty" after a long breath
        if (!written.isEmpty() && priceOnly.match(text).hasMatch() && !endsInPrice.match(written.last()).hasMatch())
            written.last() += QLatin1Char(' ') + text;
        else
            written << text;
    }
    return written.join(QStringLiteral(", "));
}

#include "speech_session.moc"
