#pragma once

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>

#include "utils/pos_errors.h"

enum class SpeechListenMode { confirmation, search, dictation };

struct SpeechListenOptions
{
    SpeechListenMode listenMode = SpeechListenMode::dictation;
    bool partialResults = true;
    // Listening ends after this long in all.
    std::chrono::milliseconds listenFor{0};
    // Listening ends after this long without speech.
    std::chrono::milliseconds pauseFor{0};
};

// The platform's general speech recogniser.
class SpeechRecognizer
{
public:
    using ErrorHandler = std::function<void(const QString &message)>;
    // "listening", "notListening" or "done".
    using StatusHandler = std::function<void(const QString &status)>;
    using ResultHandler = std::function<void(const QString &words, bool isFinal)>;

    static inline const QString statusListening = QStringLiteral("listening");
    static inline const QString statusNotListening = QStringLiteral("notListening");
    static inline const QString statusDone = QStringLiteral("done");

    virtual ~SpeechRecognizer() = default;

    // Answers whether the recogniser can be used; errors it meets go to
    // `onError`, now and while it listens later.
    virtual QCoro::Task<bool> initialize(ErrorHandler onError, StatusHandler onStatus) = 0;
    // Throws SpeechListenFailedError (or another failure) when listening
    // cannot start.
    virtual QCoro::Task<void> listen(SpeechListenOptions options, ResultHandler onResult) = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual bool isListening() const = 0;
};

class SpeechListenFailedError : public PosError
{
public:
    using PosError::PosError;
};
