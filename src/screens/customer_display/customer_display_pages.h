#pragma once

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

#include "services/customer_display/customer_display_controller.h"

class PosController;

// The register's inputs for a page's own board controller, read once.
CustomerDisplayController::Inputs customerDisplayInputs(const PosController *controller);

// The guest pages below count as locked while they show (see
// PosController::openGuestPage); this asks every one on screen to leave.
void closeGuestPages();

// A guest page has gone: the register locks when a PIN is set. Left for the
// kitchen display, the register turns to it first, so that the PIN opens the
// kitchen display, never the register.
QCoro::Task<void> leaveGuestPage(QPointer<PosController> controller, bool toKitchen);

// The order board over the whole window; completes when it is left, and then
// locks the register when a PIN is set (a guest may be the one leaving). Its
// setup sheet asks for the staff PIN first.
class CustomerDisplayPage
{
public:
    static QCoro::Task<void> open(PosController *controller);
};

// One register's cart, read back from the server, over the whole window; left as the board is.
class CustomerCartDisplayPage
{
public:
    static QCoro::Task<void> open(PosController *controller, std::optional<qint64> branchId,
                                  std::optional<QString> terminalCode);
};

// The DQR-222's slides and sounds.
class Dqr222AdvertisementPage
{
public:
    static QCoro::Task<void> open();
};
