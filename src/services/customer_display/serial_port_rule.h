#pragma once

#include <QList>
#include <QString>

#include <optional>

class QSerialPort;

// One serial port as the system lists it.
struct SerialPortRecord
{
    // The name the serial layer opens: COM5 on Windows, /dev/ttyUSB0 on Linux.
    QString port;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
    QString serialNumber;
    QString description;
    QString manufacturer;

    // "VID_303A&PID_1001" (upper-case hex), or empty without USB ids.
    QString hardwareFolder() const;
};

namespace serial_port_rule {

// The one rule for every port this program opens: a COM name on Windows; on
// Linux only an existing character device /dev/ttyUSBn, /dev/ttyACMn or
// /dev/pts/n (a pseudo-terminal stands for a display in tests and the demo).
bool isAllowedPort(const QString &port);

// Trimmed; COM names upper-cased.
QString normalized(const QString &port);

// The system's serial ports.
QList<SerialPortRecord> listPorts();

// Why `serial` could not open `port`, for people, naming the port. A port
// this user may read and write but could not have is held by another program
// (the serial layer calls both that and a real refusal a permission error).
QString openFailure(const QString &port, const QSerialPort &serial);

} // namespace serial_port_rule
