#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <functional>
#include <memory>

// A pseudo-terminal pair standing for a USB serial display: the code under
// test opens slavePath() with the real serial layer, the test reads and
// answers on the master side.
class PtyDisplay : public QObject
{
    Q_OBJECT

public:
    explicit PtyDisplay(QObject *parent = nullptr);
    ~PtyDisplay() override;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    void writeToSlave(const QByteArray &bytes);
    // Closes the pair: the port disappears, as an unplugged display's does.
    void unplug();

signals:
    void bytesArrived(const QByteArray &bytes);

private:
    void readMaster();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// A DQR-222 on a pseudo-terminal: records each command line with its arrival
// time, takes "startsendingfile" transfers whole, and answers as the display
// does (its responder decides; the default acknowledges everything).
class ScriptedDqr222 : public QObject
{
    Q_OBJECT

public:
    struct Command
    {
        QString text;
        qint64 atMs = 0;
        QByteArray file; // the bytes of a "startsendingfile" transfer
    };

    explicit ScriptedDqr222(QObject *parent = nullptr);

    bool isValid() const { return m_pty.isValid(); }
    QString port() const { return m_pty.slavePath(); }
    PtyDisplay &pty() { return m_pty; }

    // Answer to one command (empty: silence).
    std::function<QByteArray(const QString &command)> responder;
    static QByteArray defaultAnswer(const QString &command);

    // Its stored media, as a media device keeps them: "fileinfo" and
    // "fileinfomp3" list them, "sending**" / "sendingaudio**" uploads arrive
    // in 1024-byte chunks each answered by chunkAck, "delete**images**" removes.
    QMap<QString, QByteArray> images;
    QMap<QString, QByteArray> sounds;
    qint64 availableBytes = 1966080;
    // Sent before every file-information reply (boot or rotation lines).
    QByteArray infoNoise;
    // The answer to chunk n (from 1); the default is "ok\r\n".
    std::function<QByteArray(int chunk)> chunkAck;
    // A file-information reply as the device writes it.
    QByteArray fileInfo(bool audio) const;
    // Chunks taken by the last upload.
    int chunksReceived() const { return m_chunks; }

    QList<Command> commands() const { return m_commands; }
    QStringList texts() const;
    // Commands starting with `prefix`.
    int count(const QString &prefix) const;
    void clear() { m_commands.clear(); }
    // Milliseconds since the display was created.
    qint64 elapsed() const { return m_clock.elapsed(); }

signals:
    void commandReceived(const QString &command);

private:
    void take(const QByteArray &bytes);

    PtyDisplay m_pty;
    QElapsedTimer m_clock;
    QByteArray answerFor(const QString &line);

    QByteArray m_buffer;
    qsizetype m_fileRemaining = 0;
    QList<Command> m_commands;
    // An upload in progress.
    qsizetype m_uploadRemaining = 0;
    QString m_uploadName;
    bool m_uploadAudio = false;
    QByteArray m_uploadBytes;
    QByteArray m_chunk;
    int m_chunks = 0;
};

// A DQ11 on a pseudo-terminal: collects whole 307,200-byte frames.
class FakeDq11 : public QObject
{
    Q_OBJECT

public:
    explicit FakeDq11(QObject *parent = nullptr);

    bool isValid() const { return m_pty.isValid(); }
    QString port() const { return m_pty.slavePath(); }
    QList<QByteArray> frames() const { return m_frames; }
    qsizetype pendingBytes() const { return m_buffer.size(); }
    // The frame back as a 320 x 480 picture (bottom row first, RGB565 high byte first).
    static class QImage decode(const QByteArray &frame);

signals:
    void frameReceived(int index);

private:
    PtyDisplay m_pty;
    QByteArray m_buffer;
    QList<QByteArray> m_frames;
};
