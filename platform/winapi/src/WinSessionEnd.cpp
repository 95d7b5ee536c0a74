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
#include <unistd.h>

namespace {

std::atomic<int> g_signalPipe{-1};

void onTerminate(int)
{
    const int saved = errno;
    const int fd = g_signalPipe.load();
    if (fd >= 0) {
        const char byte = 'T';
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

struct SessionEndWatch::Previous {
    struct sigaction action {};
};

std::unique_ptr<SessionEndWatch> SessionEndWatch::install(HWND window)
{
    if (!IsGuiThread()) {
        SetLastErrorFromErrno(EPERM);
        return nullptr;
    }
    if (GetWindowProcessId(window) != ::getpid()) {
        SetLastErrorFromErrno(EBADF);
        return nullptr;
    }
    if (g_signalPipe.load() >= 0) {
        SetLastErrorFromErrno(EBUSY);
        return nullptr;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    std::unique_ptr<SessionEndWatch> watch(new SessionEndWatch);
    watch->m_window = window;
    watch->m_readFd = fds[0];
    watch->m_writeFd = fds[1];
    watch->m_previous = std::make_unique<Previous>();
    watch->m_context = std::make_unique<QObject>();
    watch->m_notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    SessionEndWatch* raw = watch.get();
    QObject::connect(watch->m_notifier.get(), &QSocketNotifier::activated, watch->m_context.get(), [raw] {
        char bytes[64];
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
    g_signalPipe.store(fds[1]);
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &watch->m_previous->action) != 0) {
        const int error = errno;
        g_signalPipe.store(-1);
        SetLastErrorFromErrno(error);
        return nullptr;
    }
    return watch;
}

void SessionEndWatch::deliver()
{
    SendMessageA(m_window, WM_QUERYENDSESSION, 0, 0);
}

SessionEndWatch::~SessionEndWatch()
{
    if (m_previous)
        ::sigaction(SIGTERM, &m_previous->action, nullptr);
    g_signalPipe.store(-1);
    m_notifier.reset();
    m_context.reset();
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
}
