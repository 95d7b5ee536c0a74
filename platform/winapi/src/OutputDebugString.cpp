/*
 * Hands each text to one sink for the whole program, under a single lock that swapping the sink
 * takes too.
 */
#include "OutputDebugString.h"

#include <mutex>

namespace {

// Recursive so that a sink which itself writes debugger output cannot deadlock.
std::recursive_mutex& sinkLock()
{
    static std::recursive_mutex lock;
    return lock;
}

DebugOutputSink& currentSink()
{
    static DebugOutputSink sink;
    return sink;
}

} // namespace

void OutputDebugStringA(const char* text)
{
    if (text == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> hold(sinkLock());
    if (currentSink())
        currentSink()(std::string(text));
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink)
{
    std::lock_guard<std::recursive_mutex> hold(sinkLock());
    // Moved out before the new sink goes in, so the caller owns the old one and can install it
    // again.
    DebugOutputSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}
