#pragma once

#include <QObject>
#include <QString>

namespace demo {

// The demo's receipt printer: a raw TCP printer on 127.0.0.1 (port 0 takes a
// free one; a pointer to the port chosen may be given) that saves each job it
// gets as job-NNNN.prn (ESC/POS bytes) in the jobs folder. Connections that
// only check the printer (nothing sent, or the paper query) are not jobs.
// False, with the reason on standard error, when it cannot listen.
bool startDemoPrinter(QObject *owner, quint16 port, const QString &folder, quint16 *listening = nullptr);

} // namespace demo
