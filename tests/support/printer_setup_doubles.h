#pragma once

#include <QByteArray>
#include <QList>

#include <QCoroTask>

#include "services/printing/usb_printer_config.h"
#include "support/loopback_printer.h"
#include "utils/pos_errors.h"

// Printer lists and printed jobs for the printer setup tests.
namespace setup_doubles {

// What was printed: checks connect and close without a byte or ask for the
// paper status only.
inline QList<QByteArray> printed(const LoopbackPrinter &printer)
{
    QList<QByteArray> jobs;
    for (const QByteArray &job : printer.jobs()) {
        if (!job.isEmpty() && job != QByteArray("\x10\x04\x04", 3))
            jobs << job;
    }
    return jobs;
}

inline QCoro::Task<QList<UsbPrinterDevice>> listed(QList<UsbPrinterDevice> devices)
{
    co_return devices;
}

inline QCoro::Task<QList<UsbPrinterDevice>> failing(QString message)
{
    throw PosStateError(message);
    co_return QList<UsbPrinterDevice>();
}

inline UsbPrinterDevice device(const QString &name, const QString &address, PosPrinterConnection connection)
{
    const QString source = connection == PosPrinterConnection::bluetooth ? QStringLiteral("bluetooth")
                                                                         : QStringLiteral("usb");
    return UsbPrinterDevice{name, address, connection, source};
}

} // namespace setup_doubles
