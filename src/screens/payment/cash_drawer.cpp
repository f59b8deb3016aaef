#include "screens/payment/cash_drawer.h"

#include <QDebug>

#include <exception>
#include <map>
#include <vector>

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

namespace {

std::map<qint64, std::vector<QCoro::Task<bool>>> &partKicks()
{
    static std::map<qint64, std::vector<QCoro::Task<bool>>> kicks;
    return kicks;
}

} // namespace

void kickForPart(qint64 orderId)
{
    partKicks()[orderId].push_back(openQuietly(nullptr));
}

QCoro::Task<bool> partDrawerShut(qint64 orderId)
{
    const auto found = partKicks().find(orderId);
    if (found == partKicks().end())
        co_return false;
    std::vector<QCoro::Task<bool>> kicks = std::move(found->second);
    partKicks().erase(found);
    bool shut = false;
    for (QCoro::Task<bool> &kick : kicks)
        shut = !(co_await std::move(kick)) || shut;
    co_return shut;
}

} // namespace PosCashDrawer
