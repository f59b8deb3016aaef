#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

#include "services/menu_import/voice_menu.h"
#include "support/spoken_audio.h"

// A menu read aloud for dictation: each item its name, then its price.
struct SpokenMenuItem
{
    QString name;
    QString price; // as said: "one hundred eighty"
    double value;  // as meant: 180
};

struct SpokenMenu
{
    // What the restaurant's menu holds already, and its currency.
    QStringList menuNames;
    QString currency;
    QList<SpokenMenuItem> items;
};

// The one held-out dictation menu (bench_speech) the tests keep: the language
// model heard "ninety" as "on the" and "one hundred eighty" as "one hundred
// three"; its first item came back as "one plate egg".
inline const SpokenMenu &keptSpokenMenu()
{
    static const SpokenMenu menu{{},
                                 QStringLiteral("INR"),
                                 {{"chilli paneer", "one hundred eighty", 180},
                                  {"gobi manchurian", "one sixty", 160},
                                  {"hara bhara kebab", "two hundred forty", 240},
                                  {"aloo tikki", "ninety", 90},
                                  {"onion bhaji", "seventy", 70},
                                  {"seekh kebab", "three hundred twenty", 320},
                                  {"papdi chaat", "eighty rupees", 80},
                                  {"fish fry", "two eighty", 280}}};
    return menu;
}

// A second of quiet between items, as the dictation asks for; every third
// item has a hesitation between its name and its price.
inline SpokenAudio speakMenu(const SpokenMenu &menu, const QString &voice, int wordsPerMinute)
{
    SpokenAudio audio;
    audio.voice = voice;
    audio.wordsPerMinute = wordsPerMinute;
    audio.silence(500);
    for (qsizetype i = 0; i < menu.items.size(); ++i) {
        const SpokenMenuItem &item = menu.items[i];
        audio.silence(1000);
        if (i % 3 == 2) {
            audio.say(item.name);
            audio.silence(400);
            audio.say(item.price);
        } else {
            audio.say(item.name + QLatin1Char(' ') + item.price);
        }
    }
    return audio;
}

// Every item its name, a pause, then its price.
inline SpokenAudio speakMenuWithPauses(const SpokenMenu &menu, const QString &voice, int wordsPerMinute)
{
    SpokenAudio audio;
    audio.voice = voice;
    audio.wordsPerMinute = wordsPerMinute;
    audio.silence(500);
    for (const SpokenMenuItem &item : menu.items) {
        audio.silence(1000);
        audio.say(item.name);
        audio.silence(400);
        audio.say(item.price);
    }
    return audio;
}

struct SpokenMenuScore
{
    int items = 0;
    int rows = 0; // lines read
    int names = 0;
    int prices = 0;
};

// Lines against the items said. With one line per item they pair in order;
// otherwise a line pairs with the item of its name, or of its price, at or
// after the last pairing.
inline SpokenMenuScore scoreSpokenMenu(const QList<VoiceMenuLine> &lines, const QList<SpokenMenuItem> &items)
{
    SpokenMenuScore score;
    score.items = int(items.size());
    score.rows = int(lines.size());
    const auto nameRight = [](const VoiceMenuLine &line, const SpokenMenuItem &item) {
        return line.name.compare(item.name, Qt::CaseInsensitive) == 0;
    };
    const auto priceRight = [](const VoiceMenuLine &line, const SpokenMenuItem &item) {
        return line.price && qAbs(*line.price - item.value) < 0.001;
    };
    qsizetype next = 0;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        qsizetype at = -1;
        if (lines.size() == items.size()) {
            at = l;
        } else {
            for (qsizetype i = next; i < items.size() && at < 0; ++i) {
                if (nameRight(lines[l], items[i]))
                    at = i;
            }
            for (qsizetype i = next; i < items.size() && at < 0; ++i) {
                if (priceRight(lines[l], items[i]))
                    at = i;
            }
        }
        if (at < 0)
            continue;
        next = at + 1;
        score.names += nameRight(lines[l], items[at]) ? 1 : 0;
        score.prices += priceRight(lines[l], items[at]) ? 1 : 0;
    }
    return score;
}
