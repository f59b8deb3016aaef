/*
 * Turns words into dictionary phones and text into audio samples through one process-wide speech
 * engine. Both engine paths take the same lock, then make sure the engine is started, which
 * happens once and whose outcome is remembered. A word is translated clause by clause into the
 * engine's phoneme names, which a table then maps to phones. Speech is gathered by a callback into
 * a vector that a global points to for the length of one synthesis, and is then converted to the
 * output format.
 */
#include "services/speech/espeak_phonemes.h"

#include <espeak-ng/speak_lib.h>

#include <array>
#include <cstring>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <utility>

#include "services/speech/speech_audio.h"

namespace {

// A function-local static exists by the time of its first use, even if that comes from the
// initialiser of another static.
std::mutex &espeakLock()
{
    static std::mutex lock;
    return lock;
}

// Where the callback puts its samples; null outside a synthesis. Read and written under the engine
// lock, since the engine's callback is set once for the whole process.
std::vector<int16_t> *g_synthesis = nullptr;

// The engine calls this repeatedly with pieces of audio, so they are appended. It signals the end
// with null samples, which are skipped.
int collectSamples(short *samples, int count, espeak_EVENT *)
{
    if (g_synthesis && samples)
        g_synthesis->insert(g_synthesis->end(), samples, samples + count);
    // Zero tells the engine to go on; one would abort the synthesis.
    return 0;
}

// Caller holds the lock. Answers the engine's sample rate, 0 when it is missing.
int espeakReady()
{
    // The result is kept for the life of the process, a failure too: after one failed start, later
    // calls answer 0 without trying again.
    static int rate = [] {
        // The engine starts a thread of its own that lives as long as the
        // process and takes the name of the thread that started it: not the
        // name of a listening's thread, which would then never seem to end.
        int sampleRate = 0;
        std::thread starter([&sampleRate] {
            pthread_setname_np(pthread_self(), "espeak");
            sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        });
        // The join makes sure sampleRate is written before it is read, and that the captured
        // reference does not outlive the variable.
        starter.join();
        if (sampleRate <= 0 || espeak_SetVoiceByName("en-us") != EE_OK)
            return 0;
        espeak_SetSynthCallback(collectSamples);
        return sampleRate;
    }();
    return rate;
}

struct PhoneMapping
{
    const char *espeak;
    const char *cmu;
};

// Longest names first, so that "aI@" wins over "aI" and "a".
constexpr std::array phoneMappings{
    PhoneMapping{"aI@", "AY ER"}, PhoneMapping{"aU@", "AW ER"}, PhoneMapping{"i@3", "IY R"},
    PhoneMapping{"e@", "EH R"},   PhoneMapping{"A@", "AA R"},   PhoneMapping{"O@", "AO R"},
    PhoneMapping{"o@", "AO R"},   PhoneMapping{"U@", "UH R"},   PhoneMapping{"i@", "IY AH"},
    PhoneMapping{"3:", "ER"},     PhoneMapping{"A:", "AA"},     PhoneMapping{"i:", "IY"},
    PhoneMapping{"u:", "UW"},     PhoneMapping{"O:", "AO"},     PhoneMapping{"aI", "AY"},
    PhoneMapping{"aU", "AW"},     PhoneMapping{"eI", "EY"},     PhoneMapping{"OI", "OY"},
    PhoneMapping{"oU", "OW"},     PhoneMapping{"@L", "AH L"},   PhoneMapping{"tS", "CH"},
    PhoneMapping{"dZ", "JH"},     PhoneMapping{"@", "AH"},      PhoneMapping{"3", "ER"},
    PhoneMapping{"a", "AE"},      PhoneMapping{"A", "AA"},      PhoneMapping{"E", "EH"},
    PhoneMapping{"e", "EH"},      PhoneMapping{"I", "IH"},      PhoneMapping{"i", "IY"},
    PhoneMapping{"O", "AO"},      PhoneMapping{"0", "AA"},      PhoneMapping{"o", "OW"},
    PhoneMapping{"U", "UH"},      PhoneMapping{"u", "UW"},      PhoneMapping{"V", "AH"},
    PhoneMapping{"T", "TH"},      PhoneMapping{"D", "DH"},      PhoneMapping{"S", "SH"},
    PhoneMapping{"Z", "ZH"},      PhoneMapping{"N", "NG"},      PhoneMapping{"j", "Y"},
    PhoneMapping{"x", "K"},       PhoneMapping{"C", "HH"},      PhoneMapping{"p", "P"},
    PhoneMapping{"b", "B"},       PhoneMapping{"t", "T"},       PhoneMapping{"d", "D"},
    PhoneMapping{"k", "K"},       PhoneMapping{"g", "G"},       PhoneMapping{"f", "F"},
    PhoneMapping{"v", "V"},       PhoneMapping{"s", "S"},       PhoneMapping{"z", "Z"},
    PhoneMapping{"h", "HH"},      PhoneMapping{"m", "M"},       PhoneMapping{"n", "N"},
    PhoneMapping{"l", "L"},       PhoneMapping{"r", "R"},       PhoneMapping{"w", "W"},
};

} // namespace

QStringList cmuPhonesFromEspeak(const QByteArray &espeakPhonemes)
{
    QStringList phones;
    qsizetype at = 0;
    while (at < espeakPhonemes.size()) {
        bool matched = false;
        // The first match wins, so table order decides. For "p@n'i@3" the steps give P, AH, N,
        // skip the stress mark, then take "i@3" as IY R before the shorter "i@" is tried.
        for (const PhoneMapping &mapping : phoneMappings) {
            const QByteArrayView name(mapping.espeak);
            // Near the end of the input mid() returns fewer bytes than the name has, so a long
            // name cannot match there.
            if (espeakPhonemes.mid(at, name.size()) == name) {
                // One engine name may stand for two phones: "aI@" adds AY and ER as separate
                // entries.
                phones += QString::fromLatin1(mapping.cmu).split(QLatin1Char(' '));
                at += name.size();
                matched = true;
                break;
            }
        }
        // Stress, length and syllable marks carry no phone.
        if (!matched)
            ++at;
    }
    return phones;
}

QStringList espeakCmuPhones(const QString &word)
{
    const std::lock_guard guard(espeakLock());
    if (!espeakReady())
        return {};
    const QByteArray text = word.toUtf8();
    const void *cursor = text.constData();
    QByteArray phonemes;
    // The engine moves the cursor past each clause it has translated and sets it to null after the
    // last one, which ends the loop.
    while (cursor) {
        const char *clause = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, 0);
        if (!clause)
            break;
        phonemes += clause;
        // The space matches no table entry and is skipped, but it keeps the last name of one
        // clause from joining the first of the next, as "a" and "I" would into "aI".
        phonemes += ' ';
    }
    return cmuPhonesFromEspeak(phonemes);
}

std::vector<int16_t> espeakSpeak(const QString &text, int wordsPerMinute, const QString &voice)
{
    const std::lock_guard guard(espeakLock());
    const int sampleRate = espeakReady();
    if (!sampleRate)
        return {};
    if (espeak_SetVoiceByName(voice.toUtf8().constData()) != EE_OK)
        return {};
    espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
    std::vector<int16_t> samples;
    // Must be set before the synthesis starts, or the callback drops the audio.
    g_synthesis = &samples;
    const QByteArray utf8 = text.toUtf8();
    espeak_Synth(utf8.constData(), size_t(utf8.size() + 1), 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    // Cleared before samples goes out of scope, so that the callback holds no dangling pointer.
    g_synthesis = nullptr;
    // Pronunciations are read in American English.
    espeak_SetVoiceByName("en-us");
    SpeechFormatConverter converter(sampleRate, 1, SpeechFormatConverter::SampleType::int16);
    // The raw data is a view, not a copy: samples must live until the conversion is done. A sample
    // takes two bytes, hence the doubling here and the halving below.
    const QByteArray converted = converter.convert(
        QByteArray::fromRawData(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 2)));
    std::vector<int16_t> out(size_t(converted.size() / 2));
    std::memcpy(out.data(), converted.constData(), out.size() * 2);
    return out;
}
