#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

#include "services/printing/usb_printer_config.h"

// A raw TCP receipt printer on 127.0.0.1 with an ephemeral port. Each closed
// connection leaves the bytes it carried in jobs().
class LoopbackPrinter : public QObject
{
    Q_OBJECT

public:
    enum class Mode {
        Record,    // read everything
        NeverRead, // accept, then take no data
    };

    explicit LoopbackPrinter(Mode mode = Mode::Record, QObject *parent = nullptr);
    // A recording printer on a fixed loopback port (the demo's 9100); see isListening().
    LoopbackPrinter(quint16 port, QObject *parent);
    ~LoopbackPrinter() override;

    bool isListening() const { return server.isListening(); }
    QString errorString() const { return server.errorString(); }

    quint16 port() const { return server.serverPort(); }
    const QList<QByteArray> &jobs() const { return finishedJobs; }
    int connections() const { return accepted; }
    // Off: jobs are only signalled, not kept (a long-running demo printer).
    void setKeepJobs(bool keep) { keepJobs = keep; }
    // The byte answered to DLE EOT 4; none keeps silent.
    void setPaperStatus(std::optional<char> status) { paperStatus = status; }

    // A loopback port on which nothing listens, held for the rest of the run
    // (see held_port.h); a printer made on it later takes it over.
    static quint16 closedPort();
    // "http://127.0.0.1:<closed port>": a server address nobody answers.
    static QString closedServerUrl();

signals:
    // One job's bytes, when its connection closed.
    void jobReceived(const QByteArray &bytes);

private:
    void onConnection();

    QTcpServer server;
    Mode mode;
    std::optional<char> paperStatus;
    QList<QByteArray> finishedJobs;
    int accepted = 0;
    bool keepJobs = true;
    quint16 heldPort = 0;
};

// A saved network printer named "Front" at 127.0.0.1:port.
UsbPrinterConfig loopbackPrinterConfig(quint16 port);
// A server print object of that document type holding one line of text.
QJsonObject textPrintObject(const char *documentType, const char *text);
