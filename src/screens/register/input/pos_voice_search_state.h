#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>

class PosController;
class PosSpeech;

// The menu search field's microphone: a tap listens for the menu's item
// names, a final result that names an item becomes the search text. The
// button (PosVoiceSearchButton.qml) and the listening chip lay it out.
class PosVoiceSearchState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(QStringList itemNames READ itemNamesOverride WRITE setItemNames NOTIFY changed)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)
    Q_PROPERTY(QString transcript READ transcript NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds listenFor{20000};
    static constexpr std::chrono::milliseconds pauseFor{5000};
    static constexpr int noMatchToastMs = 4000;

    explicit PosVoiceSearchState(QObject *parent = nullptr);
    ~PosVoiceSearchState() override;

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    // Given names win over the controller's menu.
    QStringList itemNamesOverride() const { return m_names; }
    void setItemNames(const QStringList &names);
    // Every catalog item's name in catalog order, each followed by its translated names.
    QStringList itemNames() const;
    void setSpeech(PosSpeech *speech) { m_speech = speech; }

    bool listening() const { return m_listening; }
    QString transcript() const { return m_transcript; }
    bool busy() const { return m_busy; }
    QString tooltip() const;
    bool isMounted() const { return !m_disposed; }

    // The tap; a tap while one is being handled is ignored. Never throws.
    Q_INVOKABLE void toggle();
    // Ends listening (the host's pause button). Never throws.
    Q_INVOKABLE void stop();
    Q_INVOKABLE void dispose();

    QCoro::Task<void> toggleAsync();
    QCoro::Task<void> stopAsync();

signals:
    void changed();
    // For the host: each change of the listening look, with the transcript.
    void listeningChanged(bool listening, const QString &transcript);
    // For the host: the search text of a final match.
    void finalMatch(const QString &query);

private:
    QCoro::Task<void> toggleSession();
    void setListening(bool listening, const QString &transcript = QString());
    void showError(const QString &message);
    void onResult(const QString &words, bool isFinal);
    static void stopSpeech(PosSpeech *speech);

    QPointer<PosController> m_controller;
    PosSpeech *m_speech = nullptr;
    QStringList m_names;
    bool m_listening = false;
    bool m_busy = false;
    bool m_disposed = false;
    QString m_transcript;
};
