#include "services/customer_display/serial_port_rule.h"

#include <QRegularExpression>
#include <QSerialPortInfo>

#include <sys/stat.h>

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

bool isAllowedPort(const QString &port)
{
#ifdef Q_OS_WIN
    static const QRegularExpression com(QStringLiteral("^COM\\d+$"));
    return com.match(port).hasMatch();
#else
    static const QRegularExpression device(QStringLiteral("^/dev/(ttyUSB\\d+|ttyACM\\d+|pts/\\d+)$"));
    if (!device.match(port).hasMatch())
        return false;
    struct stat info {};
    return ::stat(port.toLocal8Bit().constData(), &info) == 0 && S_ISCHR(info.st_mode);
#endif
}

QString normalized(const QString &port)
{
    const QString trimmed = port.trimmed();
    if (trimmed.startsWith(QLatin1String("com"), Qt::CaseInsensitive))
        return trimmed.toUpper();
    return trimmed;
}

QList<SerialPortRecord> listPorts()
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

} // namespace serial_port_rule
