#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>

#include "services/printing/usb_printer_config.h"
#include "utils/pos_errors.h"

// Every wait on the printer has its limit; tests shorten them.
struct NetworkPrinterLimits
{
    std::chrono::milliseconds sendConnect{5000};
    // A printer that accepts but never reads must not hold the queue.
    std::chrono::milliseconds sendWrite{10000};
    std::chrono::milliseconds probeConnect{1500};
    std::chrono::milliseconds sensorConnect{2000};
    std::chrono::milliseconds sensorAnswer{700};
};

// Raw TCP to a network receipt printer (usually port 9100).
class NetworkPrinter
{
public:

    // A connection failure passes on as the socket reports it; a failure
    // while writing becomes "printer write failed: …".
    static QCoro::Task<void> sendBytes(QString host, quint16 port, QByteArray bytes, NetworkPrinterLimits limits = {});
    // Connects and closes at once; throws when the printer cannot be reached.
    static QCoro::Task<void> probe(QString host, quint16 port, NetworkPrinterLimits limits = {});
    // Asks DLE EOT 4; unknown when nothing usable answers after connecting.
    static QCoro::Task<PrinterPaperSensor> readPaperSensor(QString host, quint16 port, NetworkPrinterLimits limits = {});
};

// A TCP connection to the printer could not be made.
class PrinterConnectionError : public PosError
{
public:
    using PosError::PosError;
};
