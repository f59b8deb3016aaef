#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

#include "services/speech/host_method_channel.h"
#include "services/speech/speech_recognizer.h"

// Settles once with the recogniser's start-up answer, for every waiter.
class PosSpeechStartUp : public QObject
{
    Q_OBJECT

public:
    bool settled = false;
    bool ready = false;
    void settle(bool answer);

signals:
    void finished();
};

// Speech to text: with a vocabulary through the desktop host's dictation
// channel, without one through the platform recogniser. One listening at a time.
class PosSpeech : public QObject
{
    Q_OBJECT

public:
    using ErrorCallback = std::function<void(const QString &message)>;
    using StatusCallback = std::function<void(bool listening)>;
    using ResultCallback = std::function<void(const QString &words, bool isFinal)>;

    static inline const QString channelName = QStringLiteral("kovra/menu_speech");
    static inline const QString missingHostMessage =
        QStringLiteral("Stop and restart the Windows app to load menu voice search.");
    static inline const QString hostStartFailedMessage =
        QStringLiteral("Windows speech recognition could not start.");
    static inline const QString recognizerStartFailedMessage =
        QStringLiteral("Speech recognition could not start.");

    PosSpeech(std::unique_ptr<SpeechRecognizer> recognizer, std::unique_ptr<HostMethodChannel> hostChannel,
              QObject *parent = nullptr);
    ~PosSpeech() override;

    // Built with this platform's recogniser and host channel.
    static PosSpeech &instance();

    // Answers whether listening started. The callbacks of the latest call
    // receive the listening state and the errors.
    QCoro::Task<bool> listen(std::chrono::milliseconds totalTime, ErrorCallback onError, StatusCallback onStatus,
                             ResultCallback onResult, std::chrono::milliseconds pauseTime,
                             QStringList vocabulary = {});
    QCoro::Task<void> stop();
    bool isListening() const;
    // Initialises the recogniser once; a failed start-up is tried again next time.
    QCoro::Task<bool> prepare();

private:
    QCoro::Task<bool> listenThroughHost(std::chrono::milliseconds totalTime, ResultCallback onResult,
                                        QStringList vocabulary);
    QCoro::Task<bool> listenThroughRecognizer(std::chrono::milliseconds totalTime, ResultCallback onResult,
                                              std::chrono::milliseconds pauseTime);
    void onHostCall(const QString &method, const QVariant &argument, const ResultCallback &onResult) const;
    void onRecognizerError(const QString &message);
    void onRecognizerStatus(const QString &status);
    void reportError(const QString &message) const;
    void reportStatus(bool listening) const;

    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<HostMethodChannel> m_hostChannel;
    std::shared_ptr<PosSpeechStartUp> m_startUp;
    StatusCallback m_onStatus;
    ErrorCallback m_onError;
    bool m_hostListening = false;
    bool m_stopRequested = false;
    QTimer m_endTimer;
};
