#pragma once
// The Unix-domain socket through which other instances reach a window of
// this process, and the sending side that talks to such a socket.

#include "TQVString.h"
#include "WinMessageWire.h"

#include <functional>
#include <memory>
#include <thread>

class WindowSocketServer
{
public:
    // Hands a request to the window. `reply` may be called from any thread,
    // once; for a posted request it does nothing.
    using Deliver = std::function<void(const winwire::Request& request, std::function<void(LRESULT)> reply)>;

    // Listens at `path` on a thread of its own. The socket is bound under a
    // temporary name and renamed into place when it listens, so the path
    // never names a socket nobody answers. Null, with the last error set,
    // when it cannot be made.
    static std::unique_ptr<WindowSocketServer> start(const TQVString& path, Deliver deliver);

    // Stops listening, drops open connections (their senders see the window
    // gone) and removes the socket file when it is still this one's.
    ~WindowSocketServer();

    WindowSocketServer(const WindowSocketServer&) = delete;
    WindowSocketServer& operator=(const WindowSocketServer&) = delete;

    const TQVString& path() const { return m_path; }

private:
    struct Shared;
    WindowSocketServer() = default;
    void run();

    TQVString m_path;
    int m_listenFd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    Deliver m_deliver;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

// Sends a request to the window behind `path`. With a reply wanted it waits
// for the reply (on the GUI thread the wait serves sent messages) and stores
// the result. False, with the last error set, when the window cannot be
// reached (ECONNREFUSED or ENOENT: nobody listens there any more) or the
// connection ends without a reply (ECONNRESET: the receiver refused the
// request or ended while handling it).
bool SendToWindowSocket(const TQVString& path, const winwire::Request& request, LRESULT& result);
