#pragma once
// The end of the user's session as the controller window learns it: a
// SIGTERM (the session or the system ending the program) or the session
// manager asking the application to save before the session ends sends
// WM_QUERYENDSESSION (wParam 0, lParam 0) to one window, on the GUI thread.
// The signal itself only writes a byte into a pipe; the event loop turns it
// into the message. A GUI thread held in a long loop that never comes back to
// its events would keep the program from ever ending: when the message has
// not been sent within AnswerTime of the signal, a thread of the watch ends
// the process with the exit code it was given; so it does when the program
// took the message but has not ended (the watch not destroyed) within
// EndTime after it.

#include "WinMessages.h"

#include <chrono>
#include <memory>
#include <thread>

class QObject;
class QSocketNotifier;

class SessionEndWatch
{
public:
    static constexpr std::chrono::milliseconds AnswerTime{1500};
    static constexpr std::chrono::milliseconds EndTime{10000};

    // Starts watching for `window`; forcedExitCode is the process's exit code
    // when the GUI thread does not take a SIGTERM within AnswerTime. One
    // watch at a time: null (EBUSY) while another exists; null (EPERM) off
    // the GUI thread; null (EBADF) for a handle that is not a window of this
    // process.
    static std::unique_ptr<SessionEndWatch> install(HWND window, int forcedExitCode);

    // Stops watching and gives SIGTERM its previous handling back.
    ~SessionEndWatch();

    SessionEndWatch(const SessionEndWatch&) = delete;
    SessionEndWatch& operator=(const SessionEndWatch&) = delete;

private:
    SessionEndWatch() = default;
    void deliver();
    // The watch thread: after each SIGTERM, waits for the GUI thread to
    // take it, and ends the process when it does not.
    void guard();

    HWND m_window = nullptr;
    int m_forcedExitCode = 0;
    int m_readFd = -1;
    int m_writeFd = -1;
    // What the guard learns: 'T' a signal, 'A' the GUI thread took it, 'S'
    // the watch ends.
    int m_guardReadFd = -1;
    int m_guardWriteFd = -1;
    std::thread m_guard;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct Previous;
    std::unique_ptr<Previous> m_previous;
    std::unique_ptr<QObject> m_context;
};
