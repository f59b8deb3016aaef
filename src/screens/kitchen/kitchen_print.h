#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>

#include "models/kitchen_models.h"
#include "models/session.h"

class PosController;
class PrintJobCoordinator;

// True when the ticket has an order number to reprint by.
bool kitchenOrderCanPrintKot(const KitchenBoardOrder &order);

// What a reprint needs; the defaults are the saved printer and the toast host.
struct KitchenKotPrintContext
{
    PosController *controller = nullptr;
    PrintJobCoordinator *printJobs = nullptr;
    // False once the card that asked is gone: no toast then.
    std::function<bool()> viewAlive;
    // Prints the order's kitchen slips; default PosReceiptPrinterIo::printKotByOrderNumber.
    std::function<QCoro::Task<int>(QString orderNumber, PosSession session)> printKot;
    std::function<void(QString message)> toast;
    std::function<void(QString message)> errorToast;
};

// Reprints the ticket's KOT by its order number and settles the queued or
// failed automatic job for that order; tells the outcome in a toast. Never
// fails to its caller.
QCoro::Task<void> printKitchenKot(KitchenKotPrintContext context, KitchenBoardOrder order);
