#pragma once

#include <QList>
#include <QString>

#include <optional>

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

} // namespace serial_port_rule
