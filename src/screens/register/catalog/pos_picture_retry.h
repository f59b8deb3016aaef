#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>

class QNetworkAccessManager;

// Photos that failed because their server gave no answer, or a server error:
// that server is asked now and then, and once it answers, the cards that show
// initials in their place load them again. A register that never noticed a
// short outage still gets its photos back. Refused photos (a 4xx) are not
// waited for.
class PosPictureRetry : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultInterval{10000};

    explicit PosPictureRetry(QObject *parent = nullptr);
    static PosPictureRetry *instance();

    Q_INVOKABLE void failed(const QString &url);
    // Tests shorten the time between two asks.
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const { return m_timer.intervalAsDuration(); }

signals:
    // The server of these photos answers again.
    void serverBack(const QStringList &urls);

private:
    void askServers();

    QNetworkAccessManager *m_network = nullptr;
    QTimer m_timer;
    QHash<QString, QStringList> m_waiting; // photo addresses by their server's origin
    QSet<QString> m_asking;
};
