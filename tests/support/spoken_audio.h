#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "services/speech/espeak_phonemes.h"
#include "services/speech/speech_audio.h"

// Speech made by espeak-ng at test time, as the file a WAV audio source plays.
struct SpokenAudio
{
    std::vector<int16_t> samples;
    // Where each phrase starts and ends, in milliseconds from the start.
    std::vector<std::pair<int, int>> phrases;

    void silence(int ms) { samples.insert(samples.end(), size_t(ms) * speechSampleRate / 1000, 0); }
    // espeak-ng's voice and speed for what is said next.
    QString voice = QStringLiteral("en-us");
    int wordsPerMinute = 160;

    void say(const QString &text)
    {
        // Only the voiced part, so that the marks are where speech starts and ends.
        const std::vector<int16_t> spoken = espeakSpeak(text, wordsPerMinute, voice);
        const auto loud = [](int16_t sample) { return sample > 300 || sample < -300; };
        const auto first = std::find_if(spoken.begin(), spoken.end(), loud);
        const auto last = std::find_if(spoken.rbegin(), spoken.rend(), loud).base();
        const int from = now();
        if (first < last)
            samples.insert(samples.end(), first, last);
        phrases.emplace_back(from, now());
    }
    int now() const { return int(samples.size() * 1000 / speechSampleRate); }
    bool save(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(speechWav(samples)) > 0;
    }

    // `phrases` with `gapMs` of quiet before each.
    static SpokenAudio of(const QStringList &phrases, int gapMs)
    {
        SpokenAudio audio;
        for (const QString &phrase : phrases) {
            audio.silence(gapMs);
            audio.say(phrase);
        }
        return audio;
    }
};
