/*
 * Keeps one serial port open between requests and writes the display's commands to it, one request
 * at a time. `writeCommands` checks the request, reuses or creates the link, and runs `runRequest`
 * under a time limit; that opens the port if needed, sends each command with its pause, and
 * returns whatever arrived. The link is shared with the running coroutines, so closing the
 * connection marks it released and they stop at their next check. A failed request closes the
 * link, and the next one opens the port afresh.
 */
#include "services/customer_display/dqr222_serial_connection.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QSerialPort>

#include <QCoroTimer>

#include "services/customer_display/display_tasks.h"
#include "services/customer_display/serial_port_rule.h"
#include "services/pos_time_limit.h"
#include "services/customer_display/display_log.h"
#include "utils/pos_errors.h"

namespace {

using std::chrono::milliseconds;

const QString cartImagePrefix = QStringLiteral("__cartjpeg**");

struct CommandPause
{
    milliseconds pause;
    // Set when the pause already covers the device's work on a screen or file, so the request can
    // skip its closing tail pause.
    bool firmwareWait = false;
};

// Picks the pause by command text, ignoring case. The welcome sound must match in full, and like
// the short commands it still gets the tail pause afterwards.
CommandPause pauseAfter(const QString &command, const Dqr222SerialTiming &timing)
{
    const Qt::CaseSensitivity ci = Qt::CaseInsensitive;
    if (command.compare(QLatin1String("play**welcome.mp3"), ci) == 0)
        return {timing.welcomeSound};
    if (command.startsWith(QLatin1String("WelcomeScreen**"), ci))
        return {timing.welcomeScreen, true};
    // The search starts at 7, just past "Display": in "DisplayQRCodeScreen**" it finds "Screen**"
    // at 13.
    if (command.startsWith(QLatin1String("Display"), ci) && command.indexOf(QLatin1String("Screen**"), 7, ci) >= 0)
        return {timing.screenCommand, true};
    if (command.startsWith(QLatin1String("delete**"), ci) || command.startsWith(QLatin1String("billjson**"), ci))
        return {timing.screenCommand, true};
    return {timing.shortCommand};
}

} // namespace

// Only pauses are scaled. The copy keeps the request, write and drain limits and the retry count
// as they were. Results are rounded to whole milliseconds: 25 ms at 0.1 becomes 3 ms.
Dqr222SerialTiming Dqr222SerialTiming::scaled(double factor) const
{
    Dqr222SerialTiming t = *this;
    auto scale = [factor](ms value) { return ms(qRound64(double(value.count()) * factor)); };
    t.settle = scale(settle);
    t.shortCommand = scale(shortCommand);
    t.screenCommand = scale(screenCommand);
    t.welcomeScreen = scale(welcomeScreen);
    t.welcomeSound = scale(welcomeSound);
    t.tail = scale(tail);
    t.fileStart = scale(fileStart);
    t.fileBlock = scale(fileBlock);
    t.afterFile = scale(afterFile);
    t.openRetry = scale(openRetry);
    return t;
}

// Coroutines hold this by shared_ptr, so the serial port object outlives `close` until the last
// suspended step has ended.
struct Dqr222SerialConnection::Link
{
    QSerialPort serial;
    QString port;
    Dqr222SerialTiming timing;
    bool opened = false;
    // Goes from false to true once and never back; a new request gets a new link instead.
    bool released = false;

    void check() const
    {
        if (released)
            throw PosStateError(QStringLiteral("Display serial connection released."));
    }
};

Dqr222SerialConnection::Dqr222SerialConnection(Dqr222SerialTiming timing, QObject *parent)
    : QObject(parent), m_timing(timing)
{
}

Dqr222SerialConnection::~Dqr222SerialConnection()
{
    close();
}

std::optional<QString> Dqr222SerialConnection::port() const
{
    if (!m_link)
        return std::nullopt;
    return m_link->port;
}

void Dqr222SerialConnection::close()
{
    if (!m_link)
        return;
    // Marked before the port is closed, so a suspended request that wakes later throws at its
    // check instead of carrying on with a closed port.
    m_link->released = true;
    if (m_link->serial.isOpen())
        m_link->serial.close();
    m_link.reset();
}

// Also the point where a released link is noticed: the check runs even when the duration is zero
// and nothing was awaited.
QCoro::Task<void> Dqr222SerialConnection::pause(std::shared_ptr<Link> link, milliseconds duration)
{
    if (duration.count() > 0)
        co_await display_tasks::sleepFor(duration);
    link->check();
}

QCoro::Task<QString> Dqr222SerialConnection::writeCommands(QString port, QStringList commands)
{
    // A second request is refused, not queued, so callers have to take turns.
    if (m_busy)
        throw PosStateError(QStringLiteral("Serial request already in progress."));
    // A newline ends a command on the wire, so one inside a command would be read by the device as
    // two.
    const bool multiLine = std::any_of(commands.begin(), commands.end(), [](const QString &c) {
        return c.contains(u'\r') || c.contains(u'\n');
    });
    if (multiLine || !serial_port_rule::isAllowedPort(port)) {
        // A held port that has disappeared is let go as well.
        if (m_link && m_link->port == port)
            close();
        throw PosArgumentError(QStringLiteral("Invalid serial port or command."));
    }
    if (m_link && m_link->port != port)
        close();

    QElapsedTimer stopwatch;
    stopwatch.start();
    // Read before a link is created below; true means that an earlier request had already opened
    // this port.
    const bool warm = m_link && m_link->opened;
    if (!m_link) {
        m_link = std::make_shared<Link>();
        m_link->port = port;
        m_link->timing = m_timing;
    }
    const std::shared_ptr<Link> link = m_link;
    const quint64 id = ++m_requestCounter;
    m_busy = true;
    // The object may be destroyed during the await, so members are touched only through this
    // pointer afterwards; the timing log needs nothing but locals.
    QPointer<Dqr222SerialConnection> self(this);
    auto logTiming = [&]() {
        qCDebug(lcCustomerDisplayTrace).noquote() << "[DQR222][TIMING] port=" + port << "warm=" + QString::fromLatin1(warm ? "true" : "false")
                           << "requestTotalMs=" + QString::number(stopwatch.elapsed());
    };
    try {
        qCDebug(lcCustomerDisplayTrace).noquote() << "[DQR222][WORKER] queued requestId=" + QString::number(id);
        const milliseconds limit = m_timing.requestLimit;
        const QString limitMessage = QStringLiteral("DQR-222 did not answer within %1 s.").arg(limit.count() / 1000.0);
        QCoro::Task<QString> request = runRequest(link, commands);
        QCoro::Task<QString> limited = posWithTimeLimit(std::move(request), limit, limitMessage);
        QString response = co_await std::move(limited);
        if (self)
            self->m_busy = false;
        logTiming();
        co_return response;
    } catch (...) {
        if (self) {
            // Only while this request's port is still the one held.
            if (self->m_link == link)
                self->close();
            self->m_busy = false;
        }
        logTiming();
        throw;
    }
}

QCoro::Task<void> Dqr222SerialConnection::openPort(std::shared_ptr<Link> link)
{
    QSerialPort &serial = link->serial;
    serial.setPortName(link->port);
    // Only errors that can pass, such as a port still held elsewhere, are retried. With
    // openRetries at 3 there are up to four attempts.
    for (int attempt = 0;; ++attempt) {
        if (serial.open(QIODevice::ReadWrite))
            break;
        const auto error = serial.error();
        const bool transient = error == QSerialPort::PermissionError || error == QSerialPort::ResourceError;
        if (!transient || attempt >= link->timing.openRetries)
            throw PosStateError(serial_port_rule::openFailure(link->port, serial));
        co_await pause(link, link->timing.openRetry);
    }
    serial.setBaudRate(baudRate);
    serial.setDataBits(QSerialPort::Data8);
    serial.setParity(QSerialPort::NoParity);
    serial.setStopBits(QSerialPort::OneStop);
    serial.setFlowControl(QSerialPort::NoFlowControl);
    // A pseudo-terminal has no modem lines; refusing them is not an error.
    serial.setDataTerminalReady(false);
    serial.setRequestToSend(false);
    // Clears any error left by the modem line calls, which `writeAll` would otherwise take for a
    // failed write.
    serial.clearError();
    co_await pause(link, link->timing.settle);
    // Drops whatever the device sent while the port was settling.
    serial.clear(QSerialPort::AllDirections);
    serial.readAll();
}

QCoro::Task<void> Dqr222SerialConnection::writeAll(std::shared_ptr<Link> link, QByteArray bytes)
{
    QSerialPort &serial = link->serial;
    if (serial.write(bytes) != bytes.size())
        throw PosStateError(QStringLiteral("DQR-222 serial write failed: ") + serial.errorString());
    const QDeadlineTimer deadline(link->timing.writeLimit);
    while (serial.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            throw PosStateError(QStringLiteral("DQR-222 serial write timed out."));
        // Waits in slices of at most 50 ms, so a missed signal costs little and the deadline and
        // the release are looked at regularly.
        co_await posSignalOrTimeout(&serial, &QSerialPort::bytesWritten, milliseconds(50));
        link->check();
        if (serial.error() != QSerialPort::NoError && serial.error() != QSerialPort::TimeoutError)
            throw PosStateError(QStringLiteral("DQR-222 serial write failed: ") + serial.errorString());
    }
}

QCoro::Task<void> Dqr222SerialConnection::sendCartImage(std::shared_ptr<Link> link, QByteArray jpeg)
{
    const QByteArray header = "startsendingfile cart.jpeg " + QByteArray::number(jpeg.size()) + '\n';
    co_await writeAll(link, header);
    co_await pause(link, link->timing.fileStart);
    // An image of 2500 bytes goes out as 1024, 1024 and 452; the header has already told the
    // device the full size.
    for (qsizetype offset = 0; offset < jpeg.size(); offset += 1024) {
        co_await writeAll(link, jpeg.mid(offset, 1024));
        co_await pause(link, link->timing.fileBlock);
    }
    link->serial.flush();
    const QDeadlineTimer drain(link->timing.fileDrainLimit);
    while (link->serial.bytesToWrite() > 0) {
        if (drain.hasExpired())
            throw PosStateError(QStringLiteral("Cart image serial drain timed out."));
        co_await pause(link, milliseconds(10));
    }
    co_await pause(link, link->timing.afterFile);
}

QCoro::Task<QString> Dqr222SerialConnection::runRequest(std::shared_ptr<Link> link, QStringList commands)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    if (!link->opened) {
        co_await openPort(link);
        // Set only after the open and settle steps have finished, so a failed open never counts as
        // warm.
        link->opened = true;
    }
    QSerialPort &serial = link->serial;
    std::optional<qint64> qrWriteMs;
    bool cartImageSent = false;
    bool firmwareWait = false;
    // Old input is discarded so that the response holds only what arrives during this request.
    serial.clear(QSerialPort::Input);
    serial.readAll();
    for (const QString &command : commands) {
        // This prefix never reaches the wire: it marks an entry whose rest is a base64 JPEG, which
        // is sent as a file.
        if (command.startsWith(cartImagePrefix, Qt::CaseInsensitive)) {
            const QByteArray jpeg = QByteArray::fromBase64(command.mid(cartImagePrefix.size()).toLatin1());
            co_await sendCartImage(link, jpeg);
            cartImageSent = true;
            continue;
        }
        co_await writeAll(link, command.toUtf8() + '\n');
        if (command.startsWith(QLatin1String("DisplayQRCodeScreen**"), Qt::CaseInsensitive))
            qrWriteMs = stopwatch.elapsed();
        const CommandPause after = pauseAfter(command, link->timing);
        firmwareWait = firmwareWait || after.firmwareWait;
        co_await pause(link, after.pause);
    }
    serial.flush();
    // The tail gives the device time to answer; one screen command or cart image anywhere in the
    // list is enough to skip it.
    if (!cartImageSent && !firmwareWait)
        co_await pause(link, link->timing.tail);
    // Takes what has arrived by now, so an empty response is normal and not an error.
    const QString response = QString::fromUtf8(serial.readAll());
    qCDebug(lcCustomerDisplayTrace).noquote() << "[DQR222][TIMING] qrWriteMs=" + (qrWriteMs ? QString::number(*qrWriteMs) : QStringLiteral("null"))
                       << "workerTotalMs=" + QString::number(stopwatch.elapsed());
    co_return response;
}
