/*
 * Passes command texts to the controller window and finds such windows among the running ones. A
 * sender stores its text in a locked map and posts only the number; the receiving side trades that
 * number for the text. The search and the count share one test on the window class name.
 */
#include "HubMessages.h"

#include "ControllerGlobals.h"
#include "WinWindows.h"

#include <map>
#include <mutex>

namespace {

struct PostedTexts {
    std::mutex lock;
    std::map<LPARAM, TQVString> texts;
    LPARAM lastNumber = 0;
};

// Lives until the process ends: threads may post while it ends.
PostedTexts& posted()
{
    static PostedTexts* p = new PostedTexts;
    return *p;
}

} // namespace

bool PostCommandText(const TQVString& text)
{
    PostedTexts& p = posted();
    LPARAM number;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        // Counting up first makes 1 the first number, so an lParam of 0 names no text.
        number = ++p.lastNumber;
        p.texts.emplace(number, text);
    }
    // The text is already stored, so the receiver finds it however early the message arrives. The
    // lock is released by now, so posting does not hold up other senders or the receiver.
    if (DataFormHandle != nullptr && PostMessageA(DataFormHandle, WM_KV_COMMAND_TEXT, 0, number))
        return true;
    std::lock_guard<std::mutex> guard(p.lock);
    p.texts.erase(number);
    return false;
}

bool TakePostedCommandText(LPARAM number, TQVString& text)
{
    PostedTexts& p = posted();
    std::lock_guard<std::mutex> guard(p.lock);
    auto it = p.texts.find(number);
    if (it == p.texts.end())
        return false;
    text = std::move(it->second);
    p.texts.erase(it);
    return true;
}

namespace {

bool isControllerWindow(HWND window)
{
    char name[256];
    const int length = GetClassNameA(window, name, 255);
    return length > 0 && TQVString(name, static_cast<size_t>(length)) == ControllerWindowClass;
}

} // namespace

HWND FindRunningMainWindow()
{
    HWND minimised = nullptr;
    HWND found = nullptr;
    // Returning false ends the enumeration at the first window that is not minimised.
    EnumWindows([&](HWND window) {
        if (!isControllerWindow(window))
            return true;
        if (!IsIconic(window)) {
            found = window;
            return false;
        }
        minimised = window;
        return true;
    });
    return found != nullptr ? found : minimised;
}

int32_t CountMainWindows()
{
    int32_t count = 0;
    EnumWindows([&](HWND window) {
        if (isControllerWindow(window))
            ++count;
        return true;
    });
    return count;
}
