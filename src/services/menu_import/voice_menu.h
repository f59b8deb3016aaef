#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class PosSpeech;

// One dictated or fetched menu line.
struct VoiceMenuLine
{
    QString category;
    QString name;
    std::optional<double> price;

    bool isReady() const { return !name.isEmpty() && price && *price >= 0; }
    bool operator==(const VoiceMenuLine &) const = default;
};

// Reads a dictated menu ("Category starters, paneer tikka 220, ...") into lines.
QList<VoiceMenuLine> parseVoiceMenu(const QString &transcript);
// The lines as an import CSV (category, name, price and "is_available" "1").
QByteArray voiceMenuCsv(const QList<VoiceMenuLine> &lines);

// The CSV of a dictation, or none when nothing is to be imported.
struct SpokenMenuResult
{
    std::optional<QByteArray> csv;
};

// One dictation of a menu: the live transcript, or a notice once it failed;
// delivers exactly one result.
class SpokenMenuCapture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString transcript READ transcript NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY changed)
    Q_PROPERTY(bool isDone READ isDone NOTIFY changed)

public:
    static inline const QString refusedNotice =
        QStringLiteral("Allow the microphone and speech recognition, then try again.");
    static inline const QString noLinesNotice = QStringLiteral("Say each item, then its price.");

    using Done = std::function<void(SpokenMenuResult)>;
    SpokenMenuCapture(PosSpeech &speech, Done onDone, QObject *parent = nullptr);
    ~SpokenMenuCapture() override;

    QString transcript() const { return m_transcript; }
    QString notice() const { return m_notice.value_or(QString()); }
    bool hasNotice() const { return m_notice.has_value(); }
    bool isDone() const { return m_done; }

    // Starts listening: 60 s in all, a pause of 4 s ends it.
    Q_INVOKABLE void start();
    // The pause button, and a final result.
    Q_INVOKABLE void finishFromTranscript();
    // The close button of the notice.
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    void onResult(const QString &words, bool isFinal);
    void noticeOnly(const QString &text);
    void finish(SpokenMenuResult result);
    void stopSpeech();

    PosSpeech &m_speech;
    Done m_onDone;
    QString m_transcript;
    std::optional<QString> m_notice;
    bool m_done = false;
};
