#pragma once
// An event object between the threads of this process: manual-reset (stays
// signalled until reset) or auto-reset (a successful wait consumes the signal).

#include "WinTypes.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class WinEvent
{
public:
    // CreateEventA(NULL, manualReset, FALSE, ...): starts not signalled.
    static std::unique_ptr<WinEvent> create(bool manualReset);

    WinEvent(const WinEvent&) = delete;
    WinEvent& operator=(const WinEvent&) = delete;

    // SetEvent: signalled. An auto-reset event lets exactly one wait through.
    bool set();
    // ResetEvent: not signalled.
    bool reset();
    // PulseEvent: releases the threads waiting right now (all of them for a
    // manual-reset event, one for an auto-reset event) and leaves the event
    // not signalled; with nobody waiting it only resets.
    bool pulse();

    // WaitForSingleObject(h, ms): WAIT_OBJECT_0 when signalled within ms
    // milliseconds (INFINITE: no limit, 0: a test without waiting), else
    // WAIT_TIMEOUT.
    DWORD wait(DWORD ms);

private:
    explicit WinEvent(bool manualReset) : m_manualReset(manualReset) {}
    bool released(uint64_t pulseAtStart);

    const bool m_manualReset;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_signalled = false;
    size_t m_waiters = 0;
    // Manual-reset pulses: a waiter that saw an older number was pulsed.
    uint64_t m_pulses = 0;
    // Auto-reset pulses not yet taken by a waiter; never more than m_waiters.
    size_t m_pulseTokens = 0;
};

// A thread that must keep serving work while it waits (the GUI thread, which
// answers calls from other threads) installs a pump: event waits of that
// thread then call it at least every 10 ms. Empty by default. Returns the
// previous pump of the calling thread.
std::function<void()> SetThreadWaitPump(std::function<void()> pump);
