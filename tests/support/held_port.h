#pragma once

#include <QtGlobal>

// A loopback port kept bound but not listening. A connection to it is refused,
// as by a printer or server that is switched off, and nothing else on the
// machine can take the port meanwhile: a test running beside this one that
// asks the system for a port, or connects somewhere, never lands on it.
namespace held_port {

// Holds the port (0: a fresh one from the system) and returns it; 0 if the
// port could not be held.
quint16 hold(quint16 port = 0);
bool isHeld(quint16 port);
// Lets the port go just before something listens on it again.
void release(quint16 port);

} // namespace held_port
