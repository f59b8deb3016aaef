#pragma once

#include <QObject>

#include <QCoroTask>

// Spoken announcements for customers; here only its switch.
class CustomerVoiceService : public QObject
{
    Q_OBJECT

public:
    static inline const QString enabledKey = QStringLiteral("customer_voice_announcements_enabled");

    explicit CustomerVoiceService(QObject *parent = nullptr);

    static CustomerVoiceService &instance();

    bool announcementsEnabled() const { return m_enabled; }

    // Reads the switch (on when absent); every error is ignored.
    QCoro::Task<void> loadSettings();

signals:
    void changed();

private:
    bool m_enabled = true;
};
