#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include "services/speech/dictation_text.h"

#include <chrono>
#include <memory>

class QThread;

// How a start went; settles once.
class SpeechSessionStart : public QObject
{
    Q_OBJECT

public:
    bool isSettled = false;
    bool cancelled = false;
    QString outcome;
    void settle(const QString &message);

signals:
    void settled();
};

class SpeechSessionWorker;

struct SpeechSessionOptions
{
    // Empty: general dictation; otherwise each entry is one thing that may be said.
    QStringList vocabulary;
    // Zero: until stopped.
    std::chrono::milliseconds listenFor{0};
    // Quiet for this long ends it; zero: never.
    std::chrono::milliseconds pauseFor{0};
    // Dictation: the phrases its decoder knows, and how "nine ninety" is meant.
    QStringList dictationVocabulary;
    SpokenPricePairs pricePairs = SpokenPricePairs::cents;
};

// Dictation: a quiet at least this long between utterances parts two items,
// as a comma does. Measured on espeak-ng: words of an item lie 30-60 ms
// apart, a comma's pause is 190-330 ms, a hesitation ("paneer tikka ... two
// twenty") 260-470 ms and a full stop 290-550 ms; the README asks for about a
// second between items.
inline constexpr std::chrono::milliseconds dictationItemPause{700};

// A dictation's transcript as a platform recogniser writes it: prices in
// digits, items apart by ", ". A price said after a long pause still belongs
// to the name before it.
QString dictationTranscript(const QStringList &items, SpokenPricePairs pairs);

// One listening of the offline recogniser. The audio and the decoding run on a
// worker thread; the signals come on the thread that made the session.
//
// Dictation: partial results carry everything heard so far; at the end (time,
// pause) one final result carries the whole transcript. With a vocabulary each
// utterance ends in a final result of its own and listening goes on.
class SpeechSession : public QObject
{
    Q_OBJECT

public:
    explicit SpeechSession(SpeechSessionOptions options, QObject *parent = nullptr);
    ~SpeechSession() override;

    // Answers an empty text once listening runs, otherwise why it could not start.
    QCoro::Task<QString> start();
    // Ends listening; no signal follows. Does not wait for a recogniser still
    // loading: its thread ends by itself once loaded.
    void stop();
    bool isRunning() const { return m_running; }

signals:
    void result(const QString &words, bool isFinal);
    // Listening ended by itself (time or pause), after the final result.
    void ended();
    void failed(const QString &message);

private:
    void finishThread();

    SpeechSessionOptions m_options;
    QThread *m_thread = nullptr;
    SpeechSessionWorker *m_worker = nullptr;
    std::shared_ptr<SpeechSessionStart> m_starting;
    bool m_running = false;
};
