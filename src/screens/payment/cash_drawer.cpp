#include "screens/payment/cash_drawer.h"

#include <QDebug>

#include <exception>

#include "services/printing/pos_receipt_printer.h"
#include "services/printing/pos_receipt_printer_io.h"

namespace PosCashDrawer {

bool opensFor(const QString &method)
{
    return method.trimmed().toLower() == u"cash";
}

QCoro::Task<bool> openQuietly(PosReceiptPrinter *printer)
{
    try {
        if (printer)
            co_await printer->openCashDrawer();
        else
            co_await PosReceiptPrinterIo::openCashDrawer();
        co_return true;
    } catch (const std::exception &error) {
        qInfo().noquote() << "[DRAWER] cash drawer not opened:" << error.what();
    } catch (...) {
        qInfo().noquote() << "[DRAWER] cash drawer not opened";
    }
    co_return false;
}

void kick(PosReceiptPrinter *printer)
{
    // Dropping the task leaves it running; it frees itself when done.
    QCoro::Task<bool> running = openQuietly(printer);
    Q_UNUSED(running);
}

} // namespace PosCashDrawer
