#pragma once

#include "services/speech/speech_recognizer.h"

// Linux has no speech recogniser of the platform: it initialises, and every
// attempt to listen fails to start.
class LinuxSpeechRecognizer : public SpeechRecognizer
{
public:
    QCoro::Task<bool> initialize(ErrorHandler onError, StatusHandler onStatus) override;
    QCoro::Task<void> listen(SpeechListenOptions options, ResultHandler onResult) override;
    QCoro::Task<void> stop() override;
    bool isListening() const override { return false; }
};
