#pragma once

// Registers the ticket's view states (cart panel, item dialogs, payment
// sheets) under "Kovra.Ticket" 1.0. Safe to call more than once.
void registerTicketQmlTypes();
