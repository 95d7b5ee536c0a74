// Window walks and stacking: the order every instance's walks see, and the
// calls that change this process's part of it.

#include "WinWindows.h"

#include "WinError.h"
#include "WinGuiThread.h"
#include "WinInstances.h"
#include "WinWindowTable.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <unistd.h>

using namespace wintable;

namespace {

// The current order of all windows the walks see, from the top down.
std::vector<HWND> currentOrder()
{
    // File work first, without the table lock.
    std::vector<instances::PublishedWindow> published = instances::listOtherInstanceWindows();

    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);

    // Handles for the other instances' windows: stable while they are seen,
    // forgotten when they are not.
    std::set<TQVString> seen;
    // The windows of one process, which move through the order as a unit.
    struct Block {
        uint64_t activatedAt;
        pid_t processId;
        std::vector<std::pair<TQVString, HWND>> windows;
    };
    std::map<pid_t, Block> blocks;
    for (const instances::PublishedWindow& window : published) {
        seen.insert(window.socketPath);
        HWND handle;
        auto known = t.foreignByPath.find(window.socketPath);
        if (known != t.foreignByPath.end()) {
            handle = known->second;
        } else {
            // The table lock taken above is what newHandle requires.
            handle = t.newHandle();
            ForeignWindow foreign;
            foreign.handle = handle;
            foreign.className = window.className;
            foreign.processId = window.processId;
            foreign.socketPath = window.socketPath;
            // The path up to its last slash: "/a/b/c" gives "/a/b".
            foreign.folder = window.socketPath.substr(0, window.socketPath.rfind('/'));
            t.foreign.emplace(handle, foreign);
            t.foreignByPath.emplace(window.socketPath, handle);
        }
        Block& block = blocks[window.processId];
        block.activatedAt = window.activatedAt;
        block.processId = window.processId;
        block.windows.emplace_back(window.className, handle);
    }
    // Both maps are trimmed together, so no handle outlives its path. A window that disappears and
    // comes back gets a new handle.
    for (auto it = t.foreignByPath.begin(); it != t.foreignByPath.end();) {
        if (seen.count(it->first) == 0) {
            t.foreign.erase(it->second);
            it = t.foreignByPath.erase(it);
        } else {
            ++it;
        }
    }

    std::vector<HWND> order;
    Block own{t.activatedAt, ::getpid(), {}};
    for (HWND handle : t.zorder.order()) {
        // This process's top-most windows go straight to the front, ahead of every block; its
        // other windows form a block that competes with those of the other processes.
        if (t.zorder.isTopmost(handle))
            order.push_back(handle);
        else
            own.windows.emplace_back(TQVString(), handle);
    }
    std::vector<Block> sorted;
    sorted.push_back(std::move(own));
    for (auto& [pid, block] : blocks) {
        // Sorting by class name makes the order independent of the sequence in which the windows
        // were listed; equal names keep that sequence.
        std::stable_sort(block.windows.begin(), block.windows.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        sorted.push_back(std::move(block));
    }
    // The most recently activated process comes first, and the lower process id wins a tie, which
    // makes the result definite. Times 500, 900 and 500 for processes 20, 30 and 10 give the order
    // 30, 10, 20.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Block& a, const Block& b) {
        if (a.activatedAt != b.activatedAt)
            return a.activatedAt > b.activatedAt;
        return a.processId < b.processId;
    });
    for (const Block& block : sorted) {
        for (const auto& entry : block.windows)
            order.push_back(entry.second);
    }
    return order;
}

// Folds only A to Z, whatever the locale.
bool asciiEqualIgnoringCase(const TQVString& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // Both must end together, so "Main" does not match "MainWindow".
    return i == a.size() && b[i] == '\0';
}

} // namespace

HWND GetTopWindow(HWND parent)
{
    if (parent != nullptr) {
        // Child windows are not kept in the table.
        SetLastErrorFromErrno(EINVAL);
        return nullptr;
    }
    const std::vector<HWND> order = currentOrder();
    // Without any window the result is null and the last error stays as it was.
    return order.empty() ? nullptr : order.front();
}

// Every call builds the order anew, so it may change between two steps of a walk. The first and
// last commands do not look at the window argument; the others fail with EBADF when it is no
// longer in the order. Stepping past either end gives null without an error.
HWND GetWindow(HWND window, UINT command)
{
    const std::vector<HWND> order = currentOrder();
    if (order.empty())
        return nullptr;
    if (command == GW_HWNDFIRST)
        return order.front();
    if (command == GW_HWNDLAST)
        return order.back();
    auto it = std::find(order.begin(), order.end(), window);
    if (it == order.end()) {
        SetLastErrorFromErrno(EBADF);
        return nullptr;
    }
    if (command == GW_HWNDNEXT)
        return it + 1 == order.end() ? nullptr : *(it + 1);
    if (command == GW_HWNDPREV)
        return it == order.begin() ? nullptr : *(it - 1);
    SetLastErrorFromErrno(EINVAL);
    return nullptr;
}

// Walks a snapshot. The table lock is free again while visit runs, so it may call functions that
// take the lock, but a window may be gone by the time it is visited.
void EnumWindows(const std::function<bool(HWND window)>& visit)
{
    for (HWND window : currentOrder()) {
        if (!visit(window))
            return;
    }
}

// The topmost match wins when several windows share the class name. A null name finds nothing.
HWND FindWindowA(const char* className)
{
    if (className == nullptr)
        return nullptr;
    for (HWND window : currentOrder()) {
        if (asciiEqualIgnoringCase(GetWindowClassName(window), className))
            return window;
    }
    return nullptr;
}

// Works on this process's windows only: EPERM for a window of another process, EBADF for an
// unknown handle. The model changes before the return, the Qt window afterwards.
bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, UINT flags)
{
    std::shared_ptr<OwnWindow> own = findOwn(window);
    if (!own) {
        SetLastErrorFromErrno(GetWindowProcessId(window) != 0 ? EPERM : EBADF);
        return false;
    }
    bool raise = false;
    if ((flags & SWP_NOZORDER) == 0) {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        // A refused position ends the call before anything is applied to the Qt window.
        if (!t.zorder.place(window, insertAfter)) {
            SetLastErrorFromErrno(EINVAL);
            return false;
        }
        // Placing the window behind a particular other one changes the order without raising it on
        // the screen.
        raise = insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST;
    }
    const bool activate = (flags & SWP_NOACTIVATE) == 0;
    applyStackingSoon(window, raise, activate);
    if ((flags & SWP_NOMOVE) == 0 || (flags & SWP_NOSIZE) == 0) {
        QObject* receiver = own->receiver.data();
        if (receiver != nullptr) {
            // Queued, so the binding runs later in the receiver's thread. The lambda keeps the
            // handle and looks the window up again, since it may have been unregistered by then.
            // An unset binding function is skipped.
            QMetaObject::invokeMethod(
                receiver,
                [window, flags, x, y, cx, cy] {
                    std::shared_ptr<OwnWindow> target = findOwn(window);
                    if (!target)
                        return;
                    if ((flags & SWP_NOMOVE) == 0 && target->binding.move)
                        target->binding.move(x, y);
                    if ((flags & SWP_NOSIZE) == 0 && target->binding.resize)
                        target->binding.resize(cx, cy);
                },
                Qt::QueuedConnection);
        }
    }
    return true;
}

bool BringWindowToTop(HWND window)
{
    if (!findOwn(window)) {
        SetLastErrorFromErrno(GetWindowProcessId(window) != 0 ? EPERM : EBADF);
        return false;
    }
    {
        // The inner scope releases the lock before noteInstanceActivated, which must be called
        // without it.
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        t.zorder.bringToTop(window);
    }
    // Besides the window's own place, the activation time counts: it moves this process's block
    // ahead of those activated earlier.
    noteInstanceActivated();
    applyStackingSoon(window, true, true);
    return true;
}

bool SetForegroundWindow(HWND window)
{
    return BringWindowToTop(window);
}

HWND GetForegroundWindow()
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    // Null while another application is active, even if a window of this process is still
    // remembered as the active one.
    return t.applicationActive ? t.activeWindow : nullptr;
}
