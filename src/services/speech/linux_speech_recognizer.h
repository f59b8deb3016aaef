/*
 * Declares a recogniser that keeps its handlers from initialize and holds at most one session
 * between calls.
 */
#pragma once

#include <memory>

#include "services/speech/speech_recognizer.h"

class SpeechSession;

// General English dictation with the offline recogniser and the default
// microphone.
class LinuxSpeechRecognizer : public SpeechRecognizer
{
public:
    LinuxSpeechRecognizer();
    ~LinuxSpeechRecognizer() override;

    QCoro::Task<bool> initialize(ErrorHandler onError, StatusHandler onStatus) override;
    QCoro::Task<void> listen(SpeechListenOptions options, ResultHandler onResult) override;
    QCoro::Task<void> stop() override;
    bool isListening() const override;

private:
    void endSession();

    ErrorHandler m_onError;
    StatusHandler m_onStatus;
    // Null when no session is held; set before the session's start has finished, so holding one
    // does not yet mean listening.
    std::unique_ptr<SpeechSession> m_session;
};
