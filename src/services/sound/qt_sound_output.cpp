/*
 * Plays sound cues through one shared QMediaPlayer and tells callers whether playback began.
 * begin() takes the player from the previous cue and creates a StartWatch, which the player's
 * signals settle as started or failed; awaitStart() waits for that result under a time limit and
 * then disposes of the watch. m_watch names the cue that owns the player, so signals are credited
 * to that one. System sounds take the same path but have no waiter.
 */
#include "services/sound/qt_sound_output.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QCoroSignal>
#include <QTimer>
#include <QDebug>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

#include "services/pos_time_limit.h"

QtSoundOutput::QtSoundOutput(QObject *parent) : QObject(parent) {}

void QtSoundOutput::ensurePlayer()
{
    if (m_player)
        return;
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &message) {
                // An error after the start is logged but leaves the result alone, as the watch
                // settled before.
                reportOnce(m_reportedError, QStringLiteral("Sound playback failed: %1").arg(message));
                if (m_watch)
                    m_watch->settle(false);
            });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (!m_watch)
            return;
        if (status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia)
            m_watch->settle(true);
        else if (status == QMediaPlayer::InvalidMedia)
            m_watch->settle(false);
    });
}

QCoro::Task<bool> QtSoundOutput::playFile(QString path, double volume)
{
    return awaitStart(begin(QUrl::fromLocalFile(path), {}, volume));
}

QCoro::Task<bool> QtSoundOutput::playBytes(QByteArray wav, double volume)
{
    return awaitStart(begin({}, wav, volume));
}

void QtSoundOutput::playSystemSound(SystemSound sound)
{
    if (!outputAvailable())
        return;
    // The desktop's sound theme stands in for the system sounds Linux lacks.
    const QString name = sound == SystemSound::Alert ? QStringLiteral("bell") : QStringLiteral("audio-volume-change");
    const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("sounds/freedesktop/stereo/%1.oga").arg(name));
    if (path.isEmpty()) {
        reportOnce(m_reportedNoSystemSound, QStringLiteral("No system sound theme is installed; the fallback sound stays silent."));
        return;
    }
    // Nobody waits for this one.
    StartWatch *watch = begin(QUrl::fromLocalFile(path), {}, 1.0);
    // A watch that settled inside begin() will not signal again, so it is deleted directly;
    // otherwise its signal triggers the deletion.
    if (watch && watch->result)
        watch->deleteLater();
    else if (watch)
        connect(watch, &StartWatch::settled, watch, &QObject::deleteLater);
}

bool QtSoundOutput::outputAvailable()
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        return true;
    reportOnce(m_reportedNoOutput, QStringLiteral("This machine has no audio output; sound cues stay silent."));
    return false;
}

QtSoundOutput::StartWatch *QtSoundOutput::begin(const QUrl &file, const QByteArray &wav, double volume)
{
    if (!outputAvailable())
        return nullptr;
    ensurePlayer();
    // The earlier cue did start; the player now belongs to this one.
    if (m_watch)
        m_watch->settle(true);
    // m_watch still points at the settled earlier watch, if any, so status changes during this
    // teardown cannot decide the new cue's result.
    m_player->stop();
    m_player->setSource(QUrl());
    // Released only after the source is cleared, because the player reads from this buffer while
    // it is set.
    if (m_buffer) {
        m_buffer->deleteLater();
        m_buffer = nullptr;
    }
    // Looked up for each cue, so a changed default device is followed.
    m_audio->setDevice(QMediaDevices::defaultAudioOutput());
    m_audio->setVolume(static_cast<float>(std::clamp(volume, 0.0, 1.0)));

    auto *watch = new StartWatch(this);
    m_watch = watch;
    if (wav.isEmpty()) {
        m_player->setSource(file);
    } else {
        m_buffer = new QBuffer(this);
        m_buffer->setData(wav);
        m_buffer->open(QIODevice::ReadOnly);
        // The name only tells the backend the media type.
        m_player->setSourceDevice(m_buffer, QUrl(QStringLiteral("cue.wav")));
    }
    m_player->play();
    if (m_player->error() != QMediaPlayer::NoError)
        watch->settle(false);
    return watch;
}

QCoro::Task<bool> qt_sound_detail::awaitSettled(StartWatch *watch, std::chrono::milliseconds limit)
{
    QPointer<StartWatch> guard(watch);
    auto done = std::make_shared<PosTimeLimitSignal>();
    // A result that is already in sends no further signal, so this case has to skip the wait.
    if (watch->result) {
        done->settle();
    } else {
        // A captured shared_ptr would keep the object alive as long as the connection, hence the
        // raw pointer.
        QObject::connect(watch, &StartWatch::settled, done.get(), [raw = done.get()]() { raw->settle(); });
        QTimer::singleShot(limit, done.get(), [raw = done.get()]() { raw->settle(); });
    }
    if (!done->settled)
        co_await qCoro(done.get(), &PosTimeLimitSignal::finished);
    if (!guard)
        co_return false;
    if (!guard->result)
        guard->settle(false);
    const bool started = *guard->result;
    co_return started;
}

QCoro::Task<bool> QtSoundOutput::awaitStart(StartWatch *watch)
{
    if (!watch)
        co_return false;
    QPointer<QtSoundOutput> self(this);
    QPointer<StartWatch> guard(watch);
    const bool started = co_await qt_sound_detail::awaitSettled(watch, startLimit);
    // The members used below are gone if this object was destroyed during the wait.
    if (!self)
        co_return started;
    // Only the cue that still owns the player may stop it, or a newer one would be cut off. The
    // log flag is shared with the error handler, so a failure already reported there is not logged
    // twice.
    if (!started && guard && m_watch == guard) {
        reportOnce(m_reportedError, QStringLiteral("Sound playback did not start in time."));
        m_player->stop();
    }
    if (guard)
        guard->deleteLater();
    co_return started;
}

void QtSoundOutput::reportOnce(bool &reported, const QString &message)
{
    if (reported)
        return;
    reported = true;
    qWarning().noquote() << message;
}
