#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

#include "providers/pos_controller.h"
#include "screens/register/catalog/outside_schedule.h"

// What the staff member reads when the menu moved prices under the ticket
// just before it is committed (paid at the register, sent by the waiter).
struct TicketPriceCheckTexts
{
    QString lead;         // what has not happened yet
    QString confirmLabel; // go on at the new prices
};

// The notice's body: the lead, each moved line, and the total now.
QString ticketPriceChangeMessage(const PosController *controller, const QString &lead,
                                 const QList<CartPriceChange> &changes);

// Reads the menu afresh and reprices the ticket; false when a line cannot be
// sold, or when the staff member, told which prices moved, goes back to the
// ticket. stillShown says whether the asking screen is still there.
QCoro::Task<bool> ticketPricesHold(QPointer<PosController> controller, PosConfirmFunction confirm,
                                   TicketPriceCheckTexts texts, std::function<bool()> stillShown);
