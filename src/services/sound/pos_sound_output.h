#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

// One reusable audio player for the sound cues. A new play stops whatever is
// playing; the answers say whether playback started, never throw.
class PosSoundOutput
{
public:
    enum class SystemSound { Alert, Click };

    virtual ~PosSoundOutput() = default;

    virtual QCoro::Task<bool> playFile(QString path, double volume) = 0;
    virtual QCoro::Task<bool> playBytes(QByteArray wav, double volume) = 0;
    // The last fallback when a cue cannot be played at all.
    virtual void playSystemSound(SystemSound sound) = 0;
};
