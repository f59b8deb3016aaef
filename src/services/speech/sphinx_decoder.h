#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

struct SpeechGrammar;

// One pocketsphinx decoder: limited to a grammar, or general English
// dictation with the model's language model. Used on one thread at a time.
class SphinxDecoder
{
public:
    // `error` receives why it could not be made.
    static std::unique_ptr<SphinxDecoder> forGrammar(std::shared_ptr<const SpeechGrammar> grammar, QString *error);
    // Dictation hears the vocabulary's phrases (dictationVocabulary) with a
    // language model of their words.
    static std::unique_ptr<SphinxDecoder> forDictation(const QStringList &vocabulary, QString *error);
    // A large grammar takes most of a second to load: a decoder handed back
    // here serves the next listening to the same grammar.
    static void recycle(std::unique_ptr<SphinxDecoder> decoder);
    ~SphinxDecoder();

    void startUtterance();
    void process(const int16_t *samples, size_t count);
    // Whether the voice activity detection hears speech in the last audio.
    bool inSpeech() const;
    QString hypothesis() const;
    // Ends the utterance and answers its words; dictation hears an item
    // without a price at its end twice (heardAgain), and words where a price
    // is expected (after an item's name and a pause) as a price.
    QString endUtterance(bool expectPrice = false);

private:
    struct Decoder;
    explicit SphinxDecoder(Decoder *decoder);
    QString heardAgain(const QString &heard);
    QString heardAsPrice();
    Decoder *m_decoder;
    bool m_inUtterance = false;
    bool m_dictation = false;
    std::shared_ptr<const SpeechGrammar> m_grammar;
    // Dictation: the utterance's audio from shortly before its speech.
    std::vector<int16_t> m_audio;
    bool m_audioHasSpeech = false;
};
