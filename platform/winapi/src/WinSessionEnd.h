#pragma once
// The end of the user's session as the controller window learns it: a
// SIGTERM (the session or the system ending the program) or the session
// manager asking the application to save before the session ends sends
// WM_QUERYENDSESSION (wParam 0, lParam 0) to one window, on the GUI thread.
// The signal itself only writes a byte into a pipe; the event loop turns it
// into the message.

#include "WinMessages.h"

#include <memory>

class QObject;
class QSocketNotifier;

class SessionEndWatch
{
public:
    // Starts watching for `window`. One watch at a time: null (EBUSY) while
    // another exists; null (EPERM) off the GUI thread; null (EBADF) for a
    // handle that is not a window of this process.
    static std::unique_ptr<SessionEndWatch> install(HWND window);

    // Stops watching and gives SIGTERM its previous handling back.
    ~SessionEndWatch();

    SessionEndWatch(const SessionEndWatch&) = delete;
    SessionEndWatch& operator=(const SessionEndWatch&) = delete;

private:
    SessionEndWatch() = default;
    void deliver();

    HWND m_window = nullptr;
    int m_readFd = -1;
    int m_writeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct Previous;
    std::unique_ptr<Previous> m_previous;
    std::unique_ptr<QObject> m_context;
};
