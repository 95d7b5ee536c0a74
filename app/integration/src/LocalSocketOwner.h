#pragma once
// Which user of this machine holds a TCP socket, read from the kernel's
// socket tables (/proc/net/tcp and /proc/net/tcp6): the caller at the other
// end of a connection made on this machine, and the program listening on a
// port. Several users of one machine each run the program; a call must reach
// the program of the user who made it.

#include <sys/types.h>

#include <cstdint>
#include <optional>

// The user whose socket is the other end of the connected socket: the
// socket of this machine whose own address is the connection's peer and
// whose remote address is this socket's. None when no socket of this machine
// is that end (a caller on another host) or the tables cannot be read.
std::optional<uid_t> ConnectionPeerUser(int connectedSocket);

// Whether the peer of the connected socket has a loopback address
// (127.0.0.0/8 or ::1, also as an IPv4-mapped address): a caller on this
// machine.
bool PeerIsLoopback(int connectedSocket);

// The user of a socket listening on the TCP port (any address); none when
// nothing listens there or the tables cannot be read.
std::optional<uid_t> ListeningPortUser(uint16_t port);
