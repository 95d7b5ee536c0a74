#pragma once
// Ports of 127.0.0.1 for test peers that bind them later: picked where no
// other program gets one by chance, and a peer waited for until it listens
// on its port itself. A port free when picked can still be taken before the
// peer binds it; a peer whose port nobody was told yet then starts on
// another, one whose port was told waits until the port is free again.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace zaztest {

// A port of 127.0.0.1 nothing uses right now, below the range the system
// hands out for outgoing connections and for bind to port 0, so no program
// gets it without asking for it by number.
uint16_t FreeLoopbackPort();

// Whether process `pid` itself (not another program) listens on the TCP port.
bool ProcessListensOn(pid_t pid, uint16_t port);

// What the starts below need of a peer.
struct PeerOnPort
{
    // In the messages.
    std::string name;
    // Writes the peer's configuration for the port and starts it.
    std::function<void(uint16_t)> start;
    // The peer's process while it runs; 0 or less once it ended.
    std::function<pid_t()> pid;
    std::function<void()> kill;
    // What the peer said, for a failure's message.
    std::function<std::string()> log;
};

// Starts the peer on a free port and waits until it listens there; the port.
// When another program took the port first, the peer is started on another.
// Throws std::runtime_error when the peer does not listen within the wait
// bound (60 s) or could bind none of five ports.
uint16_t StartOnFreePort(const PeerOnPort& peer);

// Starts the peer on a port others were already told and waits until it
// listens there; while another program holds the port, the peer is started
// again. Throws std::runtime_error when it does not listen within 60 s.
void StartOnPort(const PeerOnPort& peer, uint16_t port);

} // namespace zaztest
