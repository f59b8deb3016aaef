#include "services/printing/pos_receipt_printer_io.h"

#include "services/printing/bluetooth_print_transport.h"
#include "services/printing/network_printer.h"
#include "services/printing/windows_printer_queue.h"
#include "utils/pos_errors.h"
#include "utils/thermal_printer_messages.h"

QCoro::Task<void> PosReceiptPrinterIo::dispatchPrintBytes(QByteArray bytes, UsbPrinterConfig config)
{
    switch (config.connection) {
    case PosPrinterConnection::usb:
        co_await WindowsPrinterQueue::send(config.name, bytes);
        co_return;
    case PosPrinterConnection::network: {
        const QString host = config.trimmedHost();
        if (host.isEmpty())
            throw PosStateError(thermalPrinterMissingMessage());
        co_await NetworkPrinter::sendBytes(host, static_cast<quint16>(config.port), bytes);
        co_return;
    }
    case PosPrinterConnection::bluetooth:
        co_await BluetoothPrintTransport::print(config, bytes);
        co_return;
    case PosPrinterConnection::smartpos:
        break;
    }
    throw PosStateError(smartposMessage);
}
