#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

#include "widgets/pos_scan_to_print_dialog.h"

// The dialog that says a scanned order's receipt was printed before; it
// prints nothing. Completes when closed.
QCoro::Task<void> showReceiptAlreadyPrintedDialog(QString orderNumber);

// The already-printed dialog's body.
QString receiptAlreadyPrintedBody(const QString &orderNumber);
