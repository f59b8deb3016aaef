#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// The progress card's own clock: the time since the card appeared, redrawn each second.
class MenuImportProgressClock : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY tick)
    Q_PROPERTY(QString waitLine READ waitLine NOTIFY tick)

public:
    using Clock = std::function<std::chrono::milliseconds()>;
    explicit MenuImportProgressClock(QObject *parent = nullptr);
    MenuImportProgressClock(Clock now, QObject *parent);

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
    std::chrono::milliseconds m_startedAt{0};
    QTimer m_timer;
};
