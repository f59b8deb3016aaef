#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The synthesized cue tones: short mono 16-bit PCM WAV files at 22,050 Hz.
namespace pos_tone_wav {

inline constexpr int sampleRate = 22050;

// Keys without a shape of their own take the "new_order" shape.
QByteArray synthesizeWav(const QString &toneKey);
// The 44-byte RIFF header followed by the samples, little-endian.
QByteArray wrapWav(const QList<qint16> &samples);

} // namespace pos_tone_wav
