#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>

// The operating system's own WAV player, tried before the audio player. It
// plays synchronously at the system volume: the answer comes when the tone
// has ended, true only when it was played.
class PosOsSoundPlayer
{
public:
    virtual ~PosOsSoundPlayer() = default;

    virtual QCoro::Task<bool> playSync(QString path) = 0;

    // The player of this platform.
    static std::shared_ptr<PosOsSoundPlayer> platformDefault();
};

// Linux has no such player; the audio player takes every cue.
class UnavailableOsSoundPlayer final : public PosOsSoundPlayer
{
public:
    QCoro::Task<bool> playSync(QString path) override;
};
