#pragma once
// Which program instance owns the RIS link and the HTTP server of the
// external calls: the instance in front takes them over, the others give up
// the HTTP server.

#include <cstdint>
#include <functional>

// What deciding the owner asks of the controller form.
struct LinkOwnershipCalls
{
    // Whether this instance is the one in front, and how many run (this
    // one's own included).
    std::function<bool()> IsFrontInstance;
    std::function<int32_t()> CountInstances;
    // Tells the other instances to give up the HTTP port, waiting for each.
    std::function<void()> NotifyOtherInstances;
    // The HTTP server of the external calls; empty: there is none.
    std::function<bool(int32_t port)> StartHttpServer;
    std::function<void()> StopHttpServer;
    // Starts the RIS link (a failure throws).
    std::function<void()> StartCorba;
};

// Behind another instance: FrontInstance false and the HTTP server stopped.
// In front: FrontInstance true, the others told, then the HTTP server
// started on KVHttpPort and the link started again when an instance has
// just closed, when the settings ask for it on every focus, or when they ask
// for it with several instances and several run. A link that fails to start
// is logged.
void DecideLinkOwnership(const LinkOwnershipCalls& calls, bool afterInstanceClosed);
