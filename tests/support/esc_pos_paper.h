#pragma once

#include <QByteArray>
#include <QStringList>

// Reading a printer job's ESC/POS bytes as the paper shows them.

// The text lines of a job: commands and user-defined glyphs dropped, other
// bytes outside ASCII as '?', each line trimmed, empty lines left out.
QStringList paperLines(const QByteArray &job);

// The ticket printed from local data, or the server's ticket of the order.
bool isKitchenTicketJob(const QByteArray &job);
// The job opens the cash drawer (ESC p 0).
bool isDrawerKickJob(const QByteArray &job);
