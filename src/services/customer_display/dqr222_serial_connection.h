#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QSerialPort;

// The pauses of the DQR-222 link. The display loses what arrives while it
// draws or plays, hence the waits after screens; tests scale them down.
struct Dqr222SerialTiming
{
    using ms = std::chrono::milliseconds;
    ms settle{1500};        // a freshly opened display
    ms shortCommand{200};
    ms screenCommand{1200}; // screens, bills, deletions
    ms welcomeScreen{1500};
    ms welcomeSound{1800};
    ms tail{500};           // a short command's acknowledgement
    ms fileStart{200};
    ms fileBlock{20};
    ms fileDrainLimit{5000};
    ms afterFile{300};
    ms openRetry{800};
    int openRetries = 5;
    ms requestLimit{20000};
    ms writeLimit{5000};

    // Every pause multiplied by `factor`; the limits stay.
    Dqr222SerialTiming scaled(double factor) const;
};

// Keeps the DQR-222's serial port open between requests (a fresh open resets
// the display and costs the settling time) and runs one request at a time:
// a list of one-line commands, answered with what the display sent back.
// Every failure closes the port; the next request opens it again.
class Dqr222SerialConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr qint32 baudRate = 460800;

    explicit Dqr222SerialConnection(Dqr222SerialTiming timing = {}, QObject *parent = nullptr);
    ~Dqr222SerialConnection() override;

    // Fails with PosStateError "Serial request already in progress." while one
    // runs, PosArgumentError "Invalid serial port or command." for a port
    // outside the platform rule or a command with CR or LF, PosTimeoutError
    // after the request limit, and PosStateError for a port that cannot be
    // opened or written.
    QCoro::Task<QString> writeCommands(QString port, QStringList commands);
    // Closes the port; a request in flight fails with "Display serial
    // connection released.".
    void close();

    // The port held open, when there is one.
    std::optional<QString> port() const;
    bool busy() const { return m_busy; }

private:
    // One opened port and everything its requests need, shared with them: a
    // request outliving close() (or the connection) finds it released.
    struct Link;

    static QCoro::Task<QString> runRequest(std::shared_ptr<Link> link, QStringList commands);
    static QCoro::Task<void> openPort(std::shared_ptr<Link> link);
    static QCoro::Task<void> pause(std::shared_ptr<Link> link, std::chrono::milliseconds duration);
    static QCoro::Task<void> writeAll(std::shared_ptr<Link> link, QByteArray bytes);
    static QCoro::Task<void> sendCartImage(std::shared_ptr<Link> link, QByteArray jpeg);

    std::shared_ptr<Link> m_link;
    Dqr222SerialTiming m_timing;
    bool m_busy = false;
    quint64 m_requestCounter = 0;
};
