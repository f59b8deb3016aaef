#include "services/speech/linux_speech_recognizer.h"

QCoro::Task<bool> LinuxSpeechRecognizer::initialize(ErrorHandler, StatusHandler)
{
    co_return true;
}

QCoro::Task<void> LinuxSpeechRecognizer::listen(SpeechListenOptions, ResultHandler)
{
    throw SpeechListenFailedError(QStringLiteral("No speech recogniser on this system."));
    co_return;
}

QCoro::Task<void> LinuxSpeechRecognizer::stop()
{
    co_return;
}
