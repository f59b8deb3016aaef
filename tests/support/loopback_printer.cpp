/*
 * Plays a network printer by gathering what each connection sends and reporting it as one job when
 * that connection closes. Sockets arrive through onConnection(), which gives each its own buffer,
 * so parallel connections don't mix their bytes. The port may come from held_port and goes back
 * there on destruction.
 */
#include "support/loopback_printer.h"

#include "support/held_port.h"

#include <QHostAddress>
#include <QJsonArray>

#include <memory>

LoopbackPrinter::LoopbackPrinter(Mode mode, QObject *parent)
    : QObject(parent), mode(mode)
{
    connect(&server, &QTcpServer::newConnection, this, &LoopbackPrinter::onConnection);
    server.listen(QHostAddress::LocalHost, 0);
}

// The initialiser asks isHeld() before the body releases the port; afterwards the answer would be
// false and the destructor wouldn't take it back.
LoopbackPrinter::LoopbackPrinter(quint16 port, QObject *parent)
    : QObject(parent), mode(Mode::Record), heldPort(held_port::isHeld(port) ? port : 0)
{
    connect(&server, &QTcpServer::newConnection, this, &LoopbackPrinter::onConnection);
    held_port::release(port);
    server.listen(QHostAddress::LocalHost, port);
}

LoopbackPrinter::~LoopbackPrinter()
{
    // A printer switched on at a closed port leaves it closed again, not free.
    if (heldPort == 0)
        return;
    // The listener must close first, since hold() can't bind a port that is still listening.
    server.close();
    held_port::hold(heldPort);
}

quint16 LoopbackPrinter::closedPort()
{
    return held_port::hold();
}

QString LoopbackPrinter::closedServerUrl()
{
    return QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
}

void LoopbackPrinter::onConnection()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        ++accepted;
        socket->setParent(this);
        if (mode == Mode::NeverRead) {
            // The kernel buffers fill and the sender has to wait.
            socket->setReadBufferSize(1);
            // No handlers are connected in this mode, so these connections count as accepted but
            // never produce a job.
            continue;
        }
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, received]() {
            received->append(socket->readAll());
            // Testing the whole buffer's end recognises a query split across reads, such as 10 04
            // and then 04.
            if (paperStatus && received->endsWith(QByteArray("\x10\x04\x04", 3))) {
                socket->write(QByteArray(1, *paperStatus));
                socket->flush();
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, received]() {
            // Picks up bytes still unread at disconnect, before the job is stored and signalled.
            received->append(socket->readAll());
            if (keepJobs)
                finishedJobs.append(*received);
            socket->deleteLater();
            emit jobReceived(*received);
        });
    }
}

UsbPrinterConfig loopbackPrinterConfig(quint16 port)
{
    UsbPrinterConfig config;
    config.name = QStringLiteral("Front");
    config.connection = PosPrinterConnection::network;
    config.source = QStringLiteral("network");
    config.host = QStringLiteral("127.0.0.1");
    config.port = port;
    return config;
}

QJsonObject textPrintObject(const char *documentType, const char *text)
{
    return QJsonObject{{"document_type", documentType},
                       {"commands", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}};
}
