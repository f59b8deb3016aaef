/*
 * Decides which serial port names may be opened, lists the ports present and words the reason for
 * a failed open. Windows and Linux differ in port naming and in how a permission error is read, so
 * those parts are chosen at compile time. Listing shares one scan per event-loop turn on the main
 * thread.
 */
#include "services/customer_display/serial_port_rule.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <sys/stat.h>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// Ids are padded to four hex digits, so a vendor id of 0x5A gives "VID_005A". One missing id is
// enough for an empty result.
QString SerialPortRecord::hardwareFolder() const
{
    if (!vendorId || !productId)
        return {};
    return QStringLiteral("VID_%1&PID_%2")
        .arg(*vendorId, 4, 16, QLatin1Char('0'))
        .arg(*productId, 4, 16, QLatin1Char('0'))
        .toUpper();
}

namespace serial_port_rule {

// The whole name must match, and in upper case on Windows: "COM5" passes, "com5" and "COM5x" do
// not. Text from people therefore needs normalized() first.
bool isAllowedPort(const QString &port)
{
#ifdef Q_OS_WIN
    static const QRegularExpression com(QRegularExpression::anchoredPattern(QStringLiteral("COM\\d+")));
    return com.match(port).hasMatch();
#else
    static const QRegularExpression device(
        QRegularExpression::anchoredPattern(QStringLiteral("/dev/(ttyUSB\\d+|ttyACM\\d+|pts/\\d+)")));
    if (!device.match(port).hasMatch())
        return false;
    struct stat info {};
    return ::stat(port.toLocal8Bit().constData(), &info) == 0 && S_ISCHR(info.st_mode);
#endif
}

// " com5 " becomes "COM5". Other names keep their case, since Linux device paths are
// case-sensitive.
QString normalized(const QString &port)
{
    const QString trimmed = port.trimmed();
    if (trimmed.startsWith(QLatin1String("com"), Qt::CaseInsensitive))
        return trimmed.toUpper();
    return trimmed;
}

namespace {

QList<SerialPortRecord> scanPorts()
{
    QList<SerialPortRecord> records;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        SerialPortRecord record;
#ifdef Q_OS_WIN
        record.port = info.portName().toUpper();
#else
        record.port = info.systemLocation();
#endif
        // Ids are copied only if the system reports them, so an absent id stays distinct from an
        // id of zero.
        if (info.hasVendorIdentifier())
            record.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            record.productId = info.productIdentifier();
        record.serialNumber = info.serialNumber();
        record.description = info.description();
        record.manufacturer = info.manufacturer();
        records.append(record);
    }
    return records;
}

} // namespace

QList<SerialPortRecord> listPorts()
{
    // A display sync asks several times in one go, and each scan takes the
    // system's device list (tens of ms); on the main thread one scan serves
    // the rest of the event-loop turn, so a plugged display is seen next turn.
    QCoreApplication *app = QCoreApplication::instance();
    // Other threads scan for themselves, which keeps the unsynchronised static below confined to
    // the main thread.
    if (!app || QThread::currentThread() != app->thread())
        return scanPorts();
    static std::optional<QList<SerialPortRecord>> thisTurn;
    if (!thisTurn) {
        thisTurn = scanPorts();
        // The zero timer fires once control returns to the event loop; until then callers get the
        // same list.
        QTimer::singleShot(0, app, [] { thisTurn.reset(); });
    }
    return *thisTurn;
}

// Call it straight after the failed open, while `serial` still holds that error.
QString openFailure(const QString &port, const QSerialPort &serial)
{
    const QString prefix = QStringLiteral("Could not open ") + port + QStringLiteral(": ");
    if (serial.error() == QSerialPort::PermissionError) {
#ifdef Q_OS_WIN
        // Windows refuses a COM port that another program has open with "access denied".
        const bool mayUse = true;
#else
        const QByteArray path = QFile::encodeName(port);
        const bool mayUse = ::access(path.constData(), R_OK | W_OK) == 0;
#endif
        if (mayUse)
            return prefix + QStringLiteral("another program is using this port. Close that program, then try again.");
        return prefix + QStringLiteral("this user may not use the port (permission denied).");
    }
    return prefix + serial.errorString();
}

} // namespace serial_port_rule
