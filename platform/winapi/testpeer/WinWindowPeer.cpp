// A second program instance for the window message tests. Modes:
//   serve <class> [<caller class>]  registers a hidden window of <class> that
//       other instances reach, prints "ready <pid>" and answers messages
//       (see handle() below) until its standard input closes;
//   mutex <name>  holds the named instance mutex, prints "existed 0|1" and
//       keeps it until its standard input closes;
//   monitors  prints one line per monitor and ends;
//   sessionend block|answer  watches for the session's end (forced exit
//       code -99), prints "ready <pid>"; with "block" its GUI thread then
//       never comes back to its events (it reads standard input to its end),
//       with "answer" it takes the SIGTERM as WM_QUERYENDSESSION, prints
//       "query", and takes longer than the watch's AnswerTime to end, with 0;
//       with "linger" it takes it, prints "query" and goes on with its events
//       as if nothing had been asked;
// Every line goes to standard output at once.

#include "WinMessages.h"
#include "WinMonitors.h"
#include "WinSessionEnd.h"
#include "WinSingleInstance.h"
#include "WinWindows.h"

#include <QGuiApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QWindow>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string describeBytes(const void* data, uint32_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size <= 64) {
        std::string hex;
        char two[3];
        for (uint32_t i = 0; i < size; ++i) {
            std::snprintf(two, sizeof(two), "%02x", bytes[i]);
            hex += two;
        }
        return hex.empty() ? "-" : hex;
    }
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return "fnv" + std::to_string(hash);
}

// Ends the event loop when standard input closes.
void quitWhenInputCloses(QObject* context)
{
    auto* notifier = new QSocketNotifier(0, QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier] {
        char bytes[256];
        if (::read(0, bytes, sizeof(bytes)) <= 0) {
            notifier->setEnabled(false);
            QCoreApplication::quit();
        }
    });
}

int serve(int argc, char** argv, const std::string& className, const std::string& callerClass)
{
    QGuiApplication app(argc, argv);
    QObject controller;
    std::unique_ptr<QWindow> shown;
    HWND self = nullptr;
    auto handle = [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_COPYDATA) {
            const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            say("copydata " + std::to_string(record->dwData) + " " + std::to_string(record->cbData) + " "
                + describeBytes(record->lpData, record->cbData));
            return 1000 + static_cast<LRESULT>(record->cbData);
        }
        if (message == WM_USER + 1)
            return static_cast<LRESULT>(wParam) * 2 + lParam;
        if (message == WM_USER + 2) {
            HWND caller = FindWindowA(callerClass.c_str());
            const LRESULT answer = SendMessageA(caller, WM_USER + 3, wParam, 0);
            say("callback " + std::to_string(answer));
            return answer + 1;
        }
        if (message == WM_USER + 4)
            return SetForegroundWindow(self) ? 1 : 0;
        if (message == WM_USER + 5) {
            shown = std::make_unique<QWindow>();
            RegisterWindow(shown.get(), "PeerViewer", [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
            shown->showMinimized();
            return 1;
        }
        if (message == WM_USER + 6) {
            if (shown)
                shown->showNormal();
            return 1;
        }
        if (message == WM_CLOSE) {
            say("closing");
            ::_exit(-99);
        }
        say("message " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
        return 0;
    };
    WindowOptions options;
    options.reachableFromOtherInstances = true;
    self = RegisterWindow(&controller, className, handle, options);
    if (self == nullptr) {
        say("failed");
        return 1;
    }
    quitWhenInputCloses(&controller);
    say("ready " + std::to_string(::getpid()));
    const int code = app.exec();
    DestroyWindow(self);
    return code;
}

int holdMutex(const std::string& name)
{
    std::unique_ptr<NamedInstanceMutex> mutex = NamedInstanceMutex::create(name);
    if (!mutex) {
        say("failed");
        return 1;
    }
    say(std::string("existed ") + (mutex->existedBefore() ? "1" : "0"));
    char bytes[256];
    while (::read(0, bytes, sizeof(bytes)) > 0) {
    }
    return 0;
}

int listMonitors(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    for (HMONITOR monitor : EnumDisplayMonitors()) {
        MonitorInfo info;
        if (!GetMonitorInfoA(monitor, info)) {
            say("failed");
            return 1;
        }
        const RECT& m = info.rcMonitor;
        const RECT& w = info.rcWork;
        say("monitor " + info.szDevice + " " + info.screenName + " " + std::to_string(m.left) + " " + std::to_string(m.top)
            + " " + std::to_string(m.right) + " " + std::to_string(m.bottom) + " " + std::to_string(w.left) + " "
            + std::to_string(w.top) + " " + std::to_string(w.right) + " " + std::to_string(w.bottom) + " "
            + std::to_string(info.dwFlags));
    }
    return 0;
}

int watchSessionEnd(int argc, char** argv, bool answer, bool linger)
{
    QGuiApplication app(argc, argv);
    QObject controller;
    HWND self = RegisterWindow(&controller, "PeerSessionEnd", [linger](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_QUERYENDSESSION) {
            say("query");
            if (linger)
                return 0;
            // A program that took the signal may take its time to end (it
            // saves, closes its connections): the watch must leave it be.
            std::this_thread::sleep_for(2 * SessionEndWatch::AnswerTime);
            QCoreApplication::quit();
        }
        return 0;
    });
    std::unique_ptr<SessionEndWatch> watch = SessionEndWatch::install(self, -99);
    if (!watch) {
        say("failed");
        return 1;
    }
    say("ready " + std::to_string(::getpid()));
    if (answer)
        return app.exec();
    // A GUI thread held in a loop that never returns to its events; the
    // watch's handler is installed with SA_RESTART, so SIGTERM does not end
    // the read.
    char bytes[256];
    while (::read(0, bytes, sizeof(bytes)) > 0) {
    }
    say("input closed");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc > 2)
        return serve(argc, argv, argv[2], argc > 3 ? argv[3] : "");
    if (mode == "mutex" && argc > 2)
        return holdMutex(argv[2]);
    if (mode == "monitors")
        return listMonitors(argc, argv);
    if (mode == "sessionend" && argc > 2)
        return watchSessionEnd(argc, argv, std::string(argv[2]) != "block", std::string(argv[2]) == "linger");
    std::fputs("usage: winapi_window_peer serve <class> [<caller class>] | mutex <name> | monitors"
               " | sessionend block|answer|linger\n",
               stderr);
    return 2;
}
