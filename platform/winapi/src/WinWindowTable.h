#pragma once
// The window table's state, shared by the registration and message code
// (WinWindows.cpp) and the walk and stacking code (WinWindowWalk.cpp). Not
// for use outside this library.

#include "TQVString.h"
#include "WinMessages.h"
#include "WinWindowSocket.h"
#include "WinWindows.h"
#include "WinZOrder.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

namespace wintable {

struct OwnWindow {
    HWND handle = nullptr;
    QPointer<QObject> receiver;
    TQVString className;
    WindowProc handler;
    WindowBinding binding;
    bool reachable = false;
    // Kept from the receiver's events (under the table lock).
    bool visible = false;
    bool minimized = false;
    // The stay-on-top state last given to Qt (GUI thread only).
    bool appliedTopmost = false;
    std::unique_ptr<WindowSocketServer> server;
    QObject* watcher = nullptr;
};

struct ForeignWindow {
    HWND handle = nullptr;
    TQVString className;
    pid_t processId = 0;
    TQVString socketPath;
    TQVString folder;
};

struct Table {
    std::mutex lock;
    std::map<HWND, std::shared_ptr<OwnWindow>> own;
    std::map<HWND, ForeignWindow> foreign;
    std::map<TQVString, HWND> foreignByPath;
    ZOrderModel zorder;
    // When this instance was last activated (instances::bootTimeNanoseconds).
    uint64_t activatedAt = 0;
    bool iconic = false;
    bool applicationActive = false;
    HWND activeWindow = nullptr;
    uintptr_t lastHandle = 0x1000;
    std::map<std::string, UINT> registeredMessages;
    // The answer to the sender of another instance whose message a handler
    // works on now (GUI thread only; null outside such a handler).
    const std::function<void(LRESULT)>* remoteReply = nullptr;

    // A fresh handle (caller holds the lock).
    HWND newHandle();
};

// The process's table; it lives until the process ends.
Table& table();

std::shared_ptr<OwnWindow> findOwn(HWND window);
bool findForeign(HWND window, ForeignWindow& foreign);

// Whether the instance counts as minimised: it shows windows and all of them
// are minimised (caller holds the lock).
bool computeIconic(const Table& t);

// Recomputes the minimised state and writes the instance's state file when
// it or the activation time changed. Call without the lock.
void publishInstanceState();

// The instance was activated now (caller does not hold the lock).
void noteInstanceActivated();

// Runs a handler, logging instead of passing on what it throws.
LRESULT callHandlerLogged(const WindowProc& handler, UINT message, WPARAM wParam, LPARAM lParam);

// Gives the receiver's Qt window the model's top-most state and raises or
// activates it, after the caller returned, on the GUI thread.
void applyStackingSoon(HWND window, bool raise, bool activate);
// Puts a window that was just shown at the top of its band, in the model and
// on the screen, without activating it.
void showOnTopOfBand(HWND window);

} // namespace wintable
