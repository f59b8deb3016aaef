/*
 * Keeps loopback ports occupied by binding a TCP socket to each one without calling listen(), so
 * connections to them are refused. A single static table maps each port to its open descriptor:
 * hold() fills it, release() empties it. The table has no lock, so calls must not overlap across
 * threads.
 */
#include "support/held_port.h"

#include <QHash>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace held_port {
namespace {

QHash<quint16, int> &held()
{
    static QHash<quint16, int> sockets;
    return sockets;
}

} // namespace

quint16 hold(quint16 port)
{
    if (port != 0 && held().contains(port))
        return port;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // A port given back by a listener may still have connections in TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With port 0 the system picks the number during bind, so getsockname() overwrites address to
    // reveal it.
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return 0;
    }
    const quint16 bound = ntohs(address.sin_port);
    held().insert(bound, fd);
    return bound;
}

bool isHeld(quint16 port)
{
    return held().contains(port);
}

void release(quint16 port)
{
    // take() gives 0 for a port that isn't held, so releasing one does nothing.
    const int fd = held().take(port);
    if (fd > 0)
        ::close(fd);
}

} // namespace held_port
