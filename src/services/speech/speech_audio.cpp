/*
 * Supplies the sound for a listening as 16 kHz mono 16-bit chunks, from a microphone or a WAV
 * file. makeSpeechAudioSource picks the source, start opens it and answers an empty text on
 * success, and chunks then go out through the samples signal until stop. Both sources use
 * SpeechFormatConverter: the microphone on each delivery, the file once at start, after which a
 * timer hands out slices. speechWav goes the other way and puts a WAV header before samples. The
 * factory is shared between threads behind a mutex.
 */
#include "services/speech/speech_audio.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

// The step decides the direction in convert: 48000 Hz gives 3.0 and averages down, 8000 Hz gives
// 0.5 and interpolates up. A channel count below one is raised to one, since convert divides by
// it.
SpeechFormatConverter::SpeechFormatConverter(int sampleRate, int channels, SampleType type)
    : m_rate(sampleRate)
    , m_channels(std::max(1, channels))
    , m_type(type)
    , m_step(double(sampleRate) / speechSampleRate)
{
}

// One converter serves one stream: position, open sum and previous sample carry over, so the seams
// between chunks stay smooth. Input should hold whole frames; a trailing partial frame is not
// read.
QByteArray SpeechFormatConverter::convert(const QByteArray &input)
{
    const int bytesPerSample = m_type == SampleType::uint8 ? 1 : m_type == SampleType::int16 ? 2 : 4;
    const qsizetype frames = input.size() / (bytesPerSample * m_channels);
    const char *data = input.constData();
    // Averages a frame's channels into one value, nominally from -1 to 1. Unsigned 8-bit has its
    // zero at 128, so byte 192 becomes 0.5.
    auto sampleAt = [&](qsizetype frame) {
        float mono = 0;
        for (int channel = 0; channel < m_channels; ++channel) {
            const char *at = data + (frame * m_channels + channel) * bytesPerSample;
            switch (m_type) {
            case SampleType::uint8:
                mono += (float(uint8_t(*at)) - 128.f) / 128.f;
                break;
            case SampleType::int16:
                mono += float(qFromLittleEndian<qint16>(at)) / 32768.f;
                break;
            case SampleType::int32:
                mono += float(qFromLittleEndian<qint32>(at)) / 2147483648.f;
                break;
            case SampleType::float32: {
                float value;
                std::memcpy(&value, at, 4);
                mono += value;
                break;
            }
            }
        }
        return mono / float(m_channels);
    };
    QByteArray out;
    out.reserve(qsizetype(double(frames) / m_step + 2) * 2);
    auto emitSample = [&out](float value) {
        // Clamped before the cast, because converting a float beyond the qint16 range, as input
        // above 1.0 would give, is undefined.
        const auto sample = qint16(std::clamp(value * 32767.f, -32768.f, 32767.f));
        out.append(reinterpret_cast<const char *>(&sample), 2);
    };
    if (m_step >= 1.0) {
        // Down: each output sample is the mean of the input samples it spans,
        // which also keeps frequencies above the new Nyquist limit out.
        for (qsizetype frame = 0; frame < frames; ++frame) {
            m_sum += sampleAt(frame);
            ++m_count;
            // At 44100 Hz the step is 2.75625: the first output closes after frame 2 (3 >= 2.756),
            // the next after frame 5 (6 >= 5.5125). With a step of at least one, a frame closes at
            // most one output, hence no loop.
            if (double(frame) + 1.0 >= m_position + m_step) {
                emitSample(float(m_sum / m_count));
                m_sum = 0;
                m_count = 0;
                m_position += m_step;
            }
        }
        // Rebased to the next chunk's start. At 48000 Hz a chunk of 4 frames leaves -1: its last
        // frame waits in m_sum, and two more frames complete the group.
        m_position -= double(frames);
    } else {
        // Up: straight lines between neighbouring input samples.
        for (qsizetype frame = 0; frame < frames; ++frame) {
            const float current = sampleAt(frame);
            // From 8000 Hz, frame 1 first meets position 0.5, halfway between the neighbours, then
            // 1.0, the current sample itself. Several outputs can fall between two inputs, hence
            // the loop.
            while (m_position <= double(frame)) {
                const double t = 1.0 - (double(frame) - m_position);
                emitSample(float(m_previous + (current - m_previous) * t));
                m_position += m_step;
            }
            m_previous = current;
        }
        m_position -= double(frames);
    }
    return out;
}

MicrophoneAudioSource::MicrophoneAudioSource(QAudioDevice device)
    : m_device(std::move(device))
{
}

MicrophoneAudioSource::~MicrophoneAudioSource()
{
    stop();
}

QString MicrophoneAudioSource::start()
{
    if (m_device.isNull())
        return QStringLiteral("error_audio: no microphone was found");
    QAudioFormat wanted;
    wanted.setSampleRate(speechSampleRate);
    wanted.setChannelCount(1);
    wanted.setSampleFormat(QAudioFormat::Int16);
    // A device without the recogniser's format is opened in its own preferred one, and the
    // converter bridges the difference.
    const QAudioFormat format = m_device.isFormatSupported(wanted) ? wanted : m_device.preferredFormat();
    SpeechFormatConverter::SampleType type = SpeechFormatConverter::SampleType::int16;
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        type = SpeechFormatConverter::SampleType::uint8;
        break;
    case QAudioFormat::Int32:
        type = SpeechFormatConverter::SampleType::int32;
        break;
    case QAudioFormat::Float:
        type = SpeechFormatConverter::SampleType::float32;
        break;
    case QAudioFormat::Int16:
        break;
    default:
        return QStringLiteral("error_audio: the microphone offers no usable sample format");
    }
    m_converter = std::make_unique<SpeechFormatConverter>(format.sampleRate(), format.channelCount(), type);
    m_source = std::make_unique<QAudioSource>(m_device, format);
    // Room for 100 ms of sound; the duration is in microseconds.
    m_source->setBufferSize(format.bytesForDuration(100000));
    // The returned device belongs to the audio source, so m_input is only borrowed and must be
    // dropped together with it.
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        m_source.reset();
        m_input = nullptr;
        return QStringLiteral("error_audio: the microphone could not be opened");
    }
    connect(m_input, &QIODevice::readyRead, this, [this] {
        const QByteArray raw = m_input->readAll();
        if (!raw.isEmpty())
            emit samples(m_converter->convert(raw));
    });
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError)
            emit failed(QStringLiteral("error_audio: the microphone stopped delivering sound"));
    });
    return {};
}

void MicrophoneAudioSource::stop()
{
    if (m_source) {
        // Cut off first, so that stopping the device neither delivers more samples nor reports a
        // failure.
        m_source->disconnect(this);
        if (m_input)
            m_input->disconnect(this);
        m_source->stop();
        // Stopping may come from inside the device's own signal.
        m_source.release()->deleteLater();
    }
    m_input = nullptr;
}

WavFileAudioSource::WavFileAudioSource(QString path, double pace)
    : m_path(std::move(path))
    , m_pace(pace)
{
}

WavFileAudioSource::~WavFileAudioSource() = default;

namespace {

struct WavContents
{
    QByteArray samples;
    int rate = 0;
    int channels = 0;
    SpeechFormatConverter::SampleType type = SpeechFormatConverter::SampleType::int16;
};

// Walks the chunks after the 12-byte RIFF header, skipping unknown kinds. The sample type is
// settled after the walk, so format and data may come in either order.
std::optional<WavContents> readWav(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    WavContents wav;
    int bits = 0;
    int formatTag = 0;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const auto size = qsizetype(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            formatTag = qFromLittleEndian<quint16>(bytes.constData() + body);
            wav.channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            wav.rate = int(qFromLittleEndian<quint32>(bytes.constData() + body + 4));
            bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
        } else if (id == "data") {
            // A size reaching beyond the file's end is cut to the bytes present.
            wav.samples = bytes.mid(body, std::min(size, bytes.size() - body));
        }
        // Chunks are padded to even length: after a body of 5 bytes the next chunk starts 6 bytes
        // on.
        at = body + size + (size & 1);
    }
    if (wav.rate <= 0 || wav.channels <= 0)
        return std::nullopt;
    if (formatTag == 3 && bits == 32)
        wav.type = SpeechFormatConverter::SampleType::float32;
    else if (bits == 8)
        wav.type = SpeechFormatConverter::SampleType::uint8;
    else if (bits == 32)
        wav.type = SpeechFormatConverter::SampleType::int32;
    else if (bits != 16)
        return std::nullopt;
    return wav;
}

constexpr int tickMs = 20;

} // namespace

QString WavFileAudioSource::start()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("error_audio: %1 cannot be read").arg(m_path);
    const std::optional<WavContents> wav = readWav(file.readAll());
    if (!wav)
        return QStringLiteral("error_audio: %1 is not a PCM WAV file").arg(m_path);
    SpeechFormatConverter converter(wav->rate, wav->channels, wav->type);
    m_pcm = converter.convert(wav->samples);
    m_offset = 0;
    m_timer = std::make_unique<QTimer>();
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer.get(), &QTimer::timeout, this, &WavFileAudioSource::deliver);
    m_timer->start(tickMs);
    return {};
}

void WavFileAudioSource::deliver()
{
    // At pace 1.0 a 20 ms tick is 320 samples, or 640 bytes. Rounding to samples before doubling
    // keeps the byte count even, so no sample is split.
    const qsizetype bytes = qsizetype(speechSampleRate * tickMs / 1000 * m_pace) * 2;
    QByteArray chunk = m_pcm.mid(m_offset, bytes);
    m_offset += chunk.size();
    // Past the end, zeros fill the chunk and silence goes on until stop; a listener that counts
    // samples needs it to notice the closing pause.
    if (chunk.size() < bytes)
        chunk.append(bytes - chunk.size(), '\0');
    emit samples(chunk);
}

void WavFileAudioSource::stop()
{
    if (m_timer) {
        m_timer->stop();
        // Deleted later, since stop may be reached from within deliver, on the timer's own signal.
        m_timer.release()->deleteLater();
    }
}

QByteArray speechWav(const std::vector<int16_t> &samples)
{
    const auto dataSize = quint32(samples.size() * 2);
    QByteArray wav;
    auto put32 = [&wav](quint32 value) {
        char raw[4];
        qToLittleEndian(value, raw);
        wav.append(raw, 4);
    };
    auto put16 = [&wav](quint16 value) {
        char raw[2];
        qToLittleEndian(value, raw);
        wav.append(raw, 2);
    };
    wav.append("RIFF");
    // The size leaves out the first 8 of the 44 header bytes, hence 36. Three samples make 6 data
    // bytes, a size field of 42 and 50 bytes in all.
    put32(36 + dataSize);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(speechSampleRate);
    put32(speechSampleRate * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(dataSize);
    for (const int16_t sample : samples)
        put16(quint16(sample));
    return wav;
}

namespace {

// Built on first use, so a factory can be set even while other static objects are still being
// constructed.
std::mutex &factoryLock()
{
    static std::mutex lock;
    return lock;
}

SpeechAudioSourceFactory &factory()
{
    static SpeechAudioSourceFactory made;
    return made;
}

} // namespace

// Setting an empty function brings the default microphone back.
void setSpeechAudioSourceFactory(SpeechAudioSourceFactory made)
{
    const std::lock_guard guard(factoryLock());
    factory() = std::move(made);
}

std::unique_ptr<SpeechAudioSource> makeSpeechAudioSource()
{
    // Copied under the lock but called outside it, so a slow factory holds up no other thread and
    // one that sets a new factory does not deadlock.
    SpeechAudioSourceFactory made;
    {
        const std::lock_guard guard(factoryLock());
        made = factory();
    }
    if (made)
        return made();
    return std::make_unique<MicrophoneAudioSource>(QMediaDevices::defaultAudioInput());
}
