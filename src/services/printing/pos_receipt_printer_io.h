#pragma once

#include <QByteArray>

#include <QCoroTask>

#include "services/printing/usb_printer_config.h"

// The one way a finished byte stream leaves for the saved printer: the
// transport is chosen by the printer's connection.
class PosReceiptPrinterIo
{
public:
    static inline const QString smartposMessage =
        QStringLiteral("Built-in printer is only available on Android SmartPOS / iMin terminals.");

    static QCoro::Task<void> dispatchPrintBytes(QByteArray bytes, UsbPrinterConfig config);
};
