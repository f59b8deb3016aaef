/*
 * Talks to a receipt printer over raw TCP in coroutines that suspend while they wait. Each public
 * method opens its own socket as a coroutine local and connects it through connectSocket, then
 * writes a job, hangs up, or asks for the paper state, so calls share no connection. The waits are
 * loops that look at the socket and a deadline again after each short slice. A failed connection
 * throws from all three methods, but once connected readPaperSensor turns failures into an unknown
 * answer.
 */
#include "services/printing/network_printer.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTimer>

#include <QCoroSignal>

#include <algorithm>

#include "services/pos_time_limit.h"
#include "utils/pos_errors.h"

namespace {

using std::chrono::milliseconds;

// Waits are cut into slices so that a socket error ends them early.
constexpr milliseconds slice{50};

milliseconds nextSlice(const QDeadlineTimer &deadline)
{
    const auto remaining = std::chrono::duration_cast<milliseconds>(deadline.remainingTimeAsDuration());
    // The floor keeps a nearly spent deadline from giving a zero wait: 3 s left waits 50 ms, 20 ms
    // left waits 20 ms, and 0.4 ms left truncates to 0 and waits 1 ms.
    return std::clamp(remaining, milliseconds{1}, slice);
}

QString endpointText(const QString &host, quint16 port)
{
    return host + QLatin1Char(':') + QString::number(port);
}

QCoro::Task<void> connectSocket(QTcpSocket *socket, QString host, quint16 port, milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    socket->connectToHost(host, port);
    while (socket->state() != QAbstractSocket::ConnectedState) {
        // Tested before the deadline, so a refused connection is reported with the socket's own
        // error text, not as a timeout.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            throw PrinterConnectionError(QStringLiteral("%1 (%2)").arg(socket->errorString(), endpointText(host, port)));
        }
        if (deadline.hasExpired()) {
            socket->abort();
            throw PrinterConnectionError(
                QStringLiteral("Connection timed out (%1)").arg(endpointText(host, port)));
        }
        const milliseconds wait = nextSlice(deadline);
        co_await posSignalOrTimeout(socket, &QAbstractSocket::stateChanged, wait);
    }
}

QCoro::Task<void> writeAll(QTcpSocket *socket, QByteArray bytes, milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    if (socket->write(bytes) != bytes.size())
        throw PosStateError(QStringLiteral("printer write failed: ") + socket->errorString());
    // write() only fills Qt's buffer; the loop ends once the buffer has been handed to the
    // operating system, which does not prove that anything was printed.
    while (socket->bytesToWrite() > 0) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            throw PosStateError(QStringLiteral("printer write failed: ") + socket->errorString());
        if (deadline.hasExpired()) {
            throw PosStateError(QStringLiteral("printer write failed: the printer did not take the data within %1 s")
                                    .arg(limit.count() / 1000.0));
        }
        const milliseconds wait = nextSlice(deadline);
        co_await posSignalOrTimeout(socket, &QAbstractSocket::bytesWritten, wait);
    }
}

} // namespace

QCoro::Task<void> NetworkPrinter::sendBytes(QString host, quint16 port, QByteArray bytes, NetworkPrinterLimits limits)
{
    QTcpSocket socket;
    co_await connectSocket(&socket, host, port, limits.sendConnect);
    try {
        co_await writeAll(&socket, bytes, limits.sendWrite);
    } catch (...) {
        // Drops what is still buffered, so a failed job does not go on sending while the socket
        // closes.
        socket.abort();
        throw;
    }
    socket.disconnectFromHost();
}

QCoro::Task<void> NetworkPrinter::probe(QString host, quint16 port, NetworkPrinterLimits limits)
{
    QTcpSocket socket;
    co_await connectSocket(&socket, host, port, limits.probeConnect);
    socket.abort();
}

QCoro::Task<PrinterPaperSensor> NetworkPrinter::readPaperSensor(QString host, quint16 port, NetworkPrinterLimits limits)
{
    QTcpSocket socket;
    co_await connectSocket(&socket, host, port, limits.sensorConnect);
    PrinterPaperSensor answer = PrinterPaperSensor::unknown;
    try {
        const QByteArray query("\x10\x04\x04", 3);
        socket.write(query);
        socket.flush();
        const QDeadlineTimer deadline(limits.sensorAnswer);
        while (socket.bytesAvailable() == 0 && socket.state() == QAbstractSocket::ConnectedState
               && !deadline.hasExpired()) {
            const milliseconds wait = nextSlice(deadline);
            co_await posSignalOrTimeout(&socket, &QTcpSocket::readyRead, wait);
        }
        // Empty after a timeout or a disconnect without data, which leaves the answer unknown.
        const QByteArray chunk = socket.read(1);
        if (!chunk.isEmpty())
            answer = pos_paper_sensor::decodeRollPaperStatus(static_cast<unsigned char>(chunk.at(0)));
    } catch (...) {
        answer = PrinterPaperSensor::unknown;
    }
    socket.abort();
    co_return answer;
}
