/*
 * Builds cue tones as complete WAV files in memory. A key picks a shape, a set of sine partials
 * with a length and a decay, which is rendered sample by sample under an attack and release
 * envelope and then wrapped in a header. Nothing is cached, so each call computes the tone again.
 */
#include "services/sound/pos_tone_wav.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace pos_tone_wav {

namespace {

struct ToneShape
{
    double decay;  // per second
    double length; // seconds
    std::vector<double> partials;
};

ToneShape shapeOf(const QString &key)
{
    if (key == u"modern_chime")
        return {3.2, 0.42, {523, 784, 1046}};
    if (key == u"marimba")
        return {6.0, 0.38, {392, 494, 587}};
    if (key == u"success_ping")
        return {5.0, 0.28, {988, 1318}};
    if (key == u"bell")
        return {2.4, 0.5, {830, 1661}};
    if (key == u"ready")
        return {3.0, 0.48, {523, 659, 784, 1046}};
    if (key == u"accept")
        return {10.0, 0.12, {880}};
    if (key == u"pos-beep")
        return {16.0, 0.07, {1400, 2100}};
    if (key == u"soft_tap")
        return {20.0, 0.05, {620}};
    if (key == u"haptic_tick")
        return {28.0, 0.04, {1900}};
    // "new_order" has no branch above and lands here together with the unknown keys.
    return {2.8, 0.45, {880, 1174, 1568}};
}

constexpr double attackSeconds = 0.012;
constexpr double releaseSeconds = 0.06;
constexpr double gain = 0.72 * 32767;

template <typename T>
void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

} // namespace

QByteArray synthesizeWav(const QString &toneKey)
{
    const ToneShape shape = shapeOf(toneKey);
    const auto partialCount = static_cast<double>(shape.partials.size());
    // std::lround rounds halves away from zero: 0.45 s gives 9923 samples.
    const long count = std::lround(shape.length * sampleRate);
    QList<qint16> samples;
    samples.reserve(count);
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        double sum = 0;
        double weight = 1;
        for (const double frequency : shape.partials) {
            sum += std::sin(2 * std::numbers::pi * frequency * t) * weight;
            // Partials weigh 1, 0.7, 0.49 and so on; dividing their sum by the count later keeps
            // it within -1 to 1, so the gain bounds the peak.
            weight *= 0.7;
        }
        // The ramp starts from zero, so the tone does not begin with a jump.
        const double attack = std::min(1.0, t / attackSeconds);
        const double left = shape.length - t;
        // A tone shorter than the release fades throughout: at 0.05 s, "soft_tap" starts at 0.05 /
        // 0.06, about 0.83.
        const double release = left > releaseSeconds ? 1.0 : std::max(0.0, left / releaseSeconds);
        const double value = sum / partialCount * std::exp(-shape.decay * t) * attack * release * gain;
        samples.append(static_cast<qint16>(std::clamp(std::round(value), -32767.0, 32767.0)));
    }
    return wrapWav(samples);
}

QByteArray wrapWav(const QList<qint16> &samples)
{
    const auto dataLength = static_cast<quint32>(samples.size() * 2);
    QByteArray out;
    out.reserve(44 + static_cast<qsizetype>(dataLength));
    out.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 9923 samples give 19846 data bytes and 19882
    // here.
    put<quint32>(out, dataLength + 36);
    out.append("WAVE");
    out.append("fmt ");
    put<quint32>(out, 16);
    put<quint16>(out, 1); // PCM
    put<quint16>(out, 1); // mono
    put<quint32>(out, sampleRate);
    put<quint32>(out, sampleRate * 2);
    put<quint16>(out, 2);
    put<quint16>(out, 16);
    out.append("data");
    put<quint32>(out, dataLength);
    for (const qint16 sample : samples)
        put<qint16>(out, sample);
    return out;
}

} // namespace pos_tone_wav
