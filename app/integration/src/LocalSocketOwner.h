#pragma once
// Which user of this machine holds a TCP socket: the caller at the other end
// of a connection made on this machine, asked of the kernel's socket
// diagnostics for that one socket, and the program listening on a port, read
// from the kernel's socket tables (/proc/net/tcp and /proc/net/tcp6).
// Several users of one machine each run the program; a call must reach the
// program of the user who made it.

#include <sys/types.h>

#include <cstdint>
#include <optional>

// The user of the other end of a connection, and how it was found.
struct PeerUser
{
    std::optional<uid_t> user;
    // False when the socket diagnostics could not be asked and the whole
    // socket tables were read instead: that costs a walk over every socket
    // of the machine for each connection.
    bool diagnosed = true;
};

// The user whose socket is the other end of the connected socket: the
// socket of this machine whose own address is the connection's peer and
// whose remote address is this socket's. None when no socket of this machine
// is that end (a caller on another host) or neither the diagnostics nor the
// tables can be read.
PeerUser ConnectionPeerUser(int connectedSocket);

// The same user found by reading the socket tables row by row.
std::optional<uid_t> ConnectionPeerUserFromTables(int connectedSocket);

// Whether the peer of the connected socket has a loopback address
// (127.0.0.0/8 or ::1, also as an IPv4-mapped address): a caller on this
// machine.
bool PeerIsLoopback(int connectedSocket);

// The user of a socket listening on the TCP port (any address); none when
// nothing listens there or the tables cannot be read.
std::optional<uid_t> ListeningPortUser(uint16_t port);
