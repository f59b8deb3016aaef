#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// The progress card's clock: the time since the card appeared for this import and
// phase, redrawn each second while the card is shown. A new key (another import, or
// publishing after reading) starts it again at zero; an empty key means the card is gone.
class MenuImportProgressClock : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY tick)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY tick)
    Q_PROPERTY(QString waitLine READ waitLine NOTIFY tick)

public:
    using Clock = std::function<std::chrono::milliseconds()>;
    explicit MenuImportProgressClock(QObject *parent = nullptr);
    MenuImportProgressClock(Clock now, QObject *parent);

    QString key() const { return m_key; }
    void setKey(const QString &key);
    bool running() const { return m_timer.isActive(); }
    std::chrono::seconds elapsed() const;
    // "Elapsed: 2m 5s".
    QString elapsedText() const;
    QString waitLine() const;
    static QString elapsedText(std::chrono::seconds elapsed);
    static QString waitLine(std::chrono::seconds elapsed);

signals:
    void tick();

private:
    Clock m_now;
    QString m_key;
    std::chrono::milliseconds m_startedAt{0};
    QTimer m_timer;
};
