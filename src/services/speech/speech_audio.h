#pragma once

#include <QAudioDevice>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAudioSource;
class QIODevice;
class QTimer;

// The recogniser hears 16 kHz mono 16-bit samples.
inline constexpr int speechSampleRate = 16000;

// Turns interleaved samples of any rate and channel count into the
// recogniser's format; keeps its position across chunks.
class SpeechFormatConverter
{
public:
    enum class SampleType { uint8, int16, int32, float32 };
    SpeechFormatConverter(int sampleRate, int channels, SampleType type);
    QByteArray convert(const QByteArray &input);

private:
    int m_rate;
    int m_channels;
    SampleType m_type;
    double m_step;       // input samples per output sample
    double m_position = 0; // of the next output sample, in input samples from the chunk start
    double m_sum = 0;
    int m_count = 0;
    float m_previous = 0;
};

// Where a listening gets its audio; lives on the recogniser's worker thread.
class SpeechAudioSource : public QObject
{
    Q_OBJECT

public:
    // Answers an empty text once audio flows, otherwise why it cannot.
    virtual QString start() = 0;
    virtual void stop() = 0;

signals:
    void samples(const QByteArray &pcm16);
    void failed(const QString &message);
};

// The default microphone through Qt Multimedia.
class MicrophoneAudioSource : public SpeechAudioSource
{
    Q_OBJECT

public:
    explicit MicrophoneAudioSource(QAudioDevice device);
    ~MicrophoneAudioSource() override;
    QString start() override;
    void stop() override;

private:
    QAudioDevice m_device;
    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<SpeechFormatConverter> m_converter;
    QIODevice *m_input = nullptr;
};

// A WAV file played in at `pace` times real time, then silence, as a
// microphone would go on delivering after the speaker stopped.
class WavFileAudioSource : public SpeechAudioSource
{
    Q_OBJECT

public:
    explicit WavFileAudioSource(QString path, double pace = 1.0);
    ~WavFileAudioSource() override;
    QString start() override;
    void stop() override;

private:
    void deliver();

    QString m_path;
    double m_pace;
    QByteArray m_pcm;
    qsizetype m_offset = 0;
    std::unique_ptr<QTimer> m_timer;
};

// A 16 kHz mono 16-bit WAV file's bytes.
QByteArray speechWav(const std::vector<int16_t> &samples);

// Makes the audio source of each listening, on the worker thread. The
// default opens the system's default microphone.
using SpeechAudioSourceFactory = std::function<std::unique_ptr<SpeechAudioSource>()>;
void setSpeechAudioSourceFactory(SpeechAudioSourceFactory factory);
std::unique_ptr<SpeechAudioSource> makeSpeechAudioSource();
