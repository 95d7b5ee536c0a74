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
        number = ++p.lastNumber;
        p.texts.emplace(number, text);
    }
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
