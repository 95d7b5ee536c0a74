/*
 * Turns SIGTERM and the session manager's request into WM_QUERYENDSESSION and ends the process
 * when the GUI thread does not react. The signal handler writes 'T' into two pipes: one wakes the
 * Qt notifier, whose slot calls deliver() on the GUI thread, the other wakes the guard thread.
 * deliver() reports 'A' to the guard before it sends the message, and the destructor sends 'S' to
 * stop it. The handler finds the pipes through two globals, which is why one watch exists at a
 * time.
 */
#include "WinSessionEnd.h"

#include "QVLog.h"
#include "WinError.h"
#include "WinGuiThread.h"
#include "WinWindows.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The write ends for the handler, which gets no object to work with; -1 while no watch exists.
std::atomic<int> g_signalPipe{-1};
std::atomic<int> g_guardPipe{-1};

void writeByte(int fd, char byte)
{
    if (fd >= 0)
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
}

void onTerminate(int)
{
    // The handler may interrupt code between a failed call and its look at errno, so write() must
    // not leave its own value there.
    const int saved = errno;
    writeByte(g_signalPipe.load(), 'T');
    writeByte(g_guardPipe.load(), 'T');
    errno = saved;
}

// The next byte of the guard's pipe; 0 when none came within `timeout`
// (negative: no limit).
char nextByte(int fd, int timeoutMs)
{
    pollfd wait{fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&wait, 1, timeoutMs);
        if (ready == 0)
            return 0;
        // SA_RESTART does not cover poll(), which still returns EINTR when a signal handler runs
        // on this thread.
        if (ready < 0 && errno == EINTR)
            continue;
        char byte = 'S';
        // A pipe that failed ends the guard as its end would.
        if (ready < 0 || ::read(fd, &byte, 1) != 1)
            return 'S';
        return byte;
    }
}

} // namespace

struct SessionEndWatch::Previous {
    struct sigaction action {};
};

std::unique_ptr<SessionEndWatch> SessionEndWatch::install(HWND window, int forcedExitCode)
{
    if (!IsGuiThread()) {
        SetLastErrorFromErrno(EPERM);
        return nullptr;
    }
    if (GetWindowProcessId(window) != ::getpid()) {
        SetLastErrorFromErrno(EBADF);
        return nullptr;
    }
    // The stored write end doubles as the mark that a watch exists; the destructor puts -1 back.
    if (g_signalPipe.load() >= 0) {
        SetLastErrorFromErrno(EBUSY);
        return nullptr;
    }
    int fds[2];
    // Non-blocking, so that the slot's read loop ends once the pipe is empty instead of holding up
    // the GUI thread.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    // From here on an early return runs the destructor, which closes the descriptors stored so
    // far; each pair is therefore stored as soon as it exists.
    std::unique_ptr<SessionEndWatch> watch(new SessionEndWatch);
    watch->m_window = window;
    watch->m_forcedExitCode = forcedExitCode;
    watch->m_readFd = fds[0];
    watch->m_writeFd = fds[1];
    int guardFds[2];
    if (::pipe2(guardFds, O_CLOEXEC) != 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    watch->m_guardReadFd = guardFds[0];
    watch->m_guardWriteFd = guardFds[1];
    watch->m_previous = std::make_unique<Previous>();
    // Receiver of both connections: once it is destroyed, neither lambda can be called with a
    // dangling raw pointer.
    watch->m_context = std::make_unique<QObject>();
    watch->m_notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    SessionEndWatch* raw = watch.get();
    QObject::connect(watch->m_notifier.get(), &QSocketNotifier::activated, watch->m_context.get(), [raw] {
        char bytes[64];
        // Several signals may have left several bytes; emptying the pipe turns them into one
        // message.
        while (::read(raw->m_readFd, bytes, sizeof(bytes)) > 0) {
        }
        QV_LOG(QV_LOG_INFO, "Termination requested (SIGTERM)");
        raw->deliver();
    });
#if QT_CONFIG(sessionmanager)
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::commitDataRequest, watch->m_context.get(), [raw](QSessionManager&) {
            QV_LOG(QV_LOG_INFO, "The session ends");
            raw->deliver();
        });
    }
#endif
    // The pipes and the guard are ready before the handler is installed, so that the first signal
    // already finds both.
    g_signalPipe.store(fds[1]);
    g_guardPipe.store(guardFds[1]);
    watch->m_guard = std::thread([raw] { raw->guard(); });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &watch->m_previous->action) != 0) {
        const int error = errno;
        watch.reset();
        SetLastErrorFromErrno(error);
        return nullptr;
    }
    return watch;
}

void SessionEndWatch::deliver()
{
    // Written before the message, because SendMessageA returns only when the window has dealt with
    // it, and saving there may outlast AnswerTime.
    writeByte(m_guardWriteFd, 'A');
    SendMessageA(m_window, WM_QUERYENDSESSION, 0, 0);
}

void SessionEndWatch::guard()
{
    for (;;) {
        char byte = nextByte(m_guardReadFd, -1);
        if (byte == 'S')
            return;
        // An 'A' without a 'T' comes from a session manager request; it starts no deadline.
        if (byte != 'T')
            continue;
        // The GUI thread takes the request from its event loop; a loop that
        // keeps it away from its events longer than this never will.
        do {
            // With 'T' at 0 ms and no 'A', the process ends at 1500 ms; with 'A' at 400 ms it has
            // until 10400 ms.
            byte = nextByte(m_guardReadFd, static_cast<int>(AnswerTime.count()));
        } while (byte == 'T');
        if (byte == 'S')
            return;
        if (byte == 0) {
            QV_LOG(QV_LOG_WARN, "Termination requested (SIGTERM) and not taken within "
                                    << AnswerTime.count() << " ms: the program ends now");
            ::_exit(m_forcedExitCode);
        }
        // Taken: the program closes, and may take its time to save. One
        // that goes on with its work instead (a long import that runs its
        // own message loops) would outlive the signal: it ends after EndTime.
        const auto deadline = std::chrono::steady_clock::now() + EndTime;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Time that has run out must not reach poll() as a negative timeout, which would wait
            // without limit. Further 'T' and 'A' bytes only repeat the loop; the deadline stays.
            byte = left.count() > 0 ? nextByte(m_guardReadFd, static_cast<int>(left.count())) : '\0';
            if (byte == 'S')
                return;
            if (byte == 0) {
                QV_LOG(QV_LOG_WARN, "Termination requested (SIGTERM) and taken, but the program did not end within "
                                        << EndTime.count() << " ms: it ends now");
                ::_exit(m_forcedExitCode);
            }
        }
    }
}

SessionEndWatch::~SessionEndWatch()
{
    // The old handling comes back first, so that later signals no longer reach the pipes being
    // taken down.
    if (m_previous)
        ::sigaction(SIGTERM, &m_previous->action, nullptr);
    g_signalPipe.store(-1);
    g_guardPipe.store(-1);
    if (m_guard.joinable()) {
        // The guard must have ended before its pipe is closed: it waits on the read end.
        writeByte(m_guardWriteFd, 'S');
        m_guard.join();
    }
    if (m_guardReadFd >= 0)
        ::close(m_guardReadFd);
    if (m_guardWriteFd >= 0)
        ::close(m_guardWriteFd);
    // Gone before m_readFd is closed, as the notifier still watches it.
    m_notifier.reset();
    m_context.reset();
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
}
