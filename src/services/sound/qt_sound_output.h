#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <optional>

#include <QCoroTask>

#include "services/sound/pos_sound_output.h"

class QAudioOutput;
class QBuffer;
class QMediaPlayer;

namespace qt_sound_detail {

// The outcome of one start of the player; settles once.
class StartWatch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    std::optional<bool> result;

    void settle(bool started)
    {
        if (result)
            return;
        result = started;
        emit settled(started);
    }

signals:
    void settled(bool started);
};

// Waits for the watch to settle, at most `limit`; past the limit it settles
// the watch as failed. The wait rests on a private one-shot object (settled by
// the watch or the timer, whichever comes first), so a settle arriving after
// the limit, or both landing in the same turn of a busy loop, cannot resume a
// wait that has already ended. Answers whether the start was seen.
QCoro::Task<bool> awaitSettled(StartWatch *watch, std::chrono::milliseconds limit);

} // namespace qt_sound_detail

// The cue player on QtMultimedia. Without an audio output every play answers
// false; the log says so once.
class QtSoundOutput : public QObject, public PosSoundOutput
{
    Q_OBJECT

public:
    // Past this a start that has not shown up counts as failed.
    static constexpr std::chrono::milliseconds startLimit{2000};

    explicit QtSoundOutput(QObject *parent = nullptr);

    QCoro::Task<bool> playFile(QString path, double volume) override;
    QCoro::Task<bool> playBytes(QByteArray wav, double volume) override;
    void playSystemSound(SystemSound sound) override;

private:
    using StartWatch = qt_sound_detail::StartWatch;

    bool outputAvailable();
    // The player and its output, made on the first cue: the media back end
    // is not loaded at start-up.
    void ensurePlayer();
    StartWatch *begin(const QUrl &file, const QByteArray &wav, double volume);
    QCoro::Task<bool> awaitStart(StartWatch *watch);
    void reportOnce(bool &reported, const QString &message);

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    QBuffer *m_buffer = nullptr;
    QPointer<StartWatch> m_watch;
    bool m_reportedNoOutput = false;
    bool m_reportedError = false;
    bool m_reportedNoSystemSound = false;
};
