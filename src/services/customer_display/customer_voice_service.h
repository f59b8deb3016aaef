#pragma once

#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>

// Announces order tokens that turn ready while the customer order board is
// open, one cue at a time. Its switch is also the sound switch of the USB
// customer displays.
class CustomerVoiceService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ announcementsEnabled NOTIFY changed)

public:
    static inline const QString enabledKey = QStringLiteral("customer_voice_announcements_enabled");
    static constexpr std::chrono::milliseconds defaultCueGap{1800};

    explicit CustomerVoiceService(QObject *parent = nullptr);

    static CustomerVoiceService &instance();

    bool announcementsEnabled() const { return m_enabled; }
    bool customerScreenActive() const { return m_customerScreenActive; }
    bool speaking() const { return m_speaking; }
    // Tokens waiting, oldest first.
    QStringList waitingTokens() const { return m_tokenQueue; }

    // Reads the switch (on when absent); every error is ignored.
    QCoro::Task<void> loadSettings();
    // Keeps the switch; switching off drops every waiting token.
    QCoro::Task<void> setEnabled(bool enabled);
    // Closing the board drops every waiting token.
    void setCustomerScreenActive(bool active);
    // Queues the token once while it waits; dropped while the board is closed
    // or announcements are off.
    void announceReadyToken(const QString &token);
    // One cue whatever the switches say.
    QCoro::Task<void> testAnnouncement();

    // Test hooks: the cue played per token and the pause after it.
    void setCueForTesting(std::function<QCoro::Task<void>()> cue);
    void setCueGapForTesting(std::chrono::milliseconds gap);
    // Back to the state of a new process (switch on, board closed, no cue hook).
    void resetForTesting();

signals:
    void changed();
    // A token's cue has been started.
    void tokenAnnounced(const QString &token);

private:
    QCoro::Task<void> processNext();
    QCoro::Task<void> playCue();
    void stopAndClear();
    bool mayAnnounce() const { return m_customerScreenActive && m_enabled; }

    bool m_customerScreenActive = false;
    bool m_enabled = true;
    bool m_speaking = false;
    quint64 m_epoch = 0;
    QStringList m_tokenQueue;
    std::function<QCoro::Task<void>()> m_cue;
    std::chrono::milliseconds m_cueGap = defaultCueGap;
};
