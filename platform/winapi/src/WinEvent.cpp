#include "WinEvent.h"

#include <algorithm>
#include <chrono>

namespace {

thread_local std::function<void()> t_waitPump;

constexpr std::chrono::milliseconds kPumpInterval(10);

} // namespace

std::function<void()> SetThreadWaitPump(std::function<void()> pump)
{
    std::function<void()> previous = std::move(t_waitPump);
    t_waitPump = std::move(pump);
    return previous;
}

std::unique_ptr<WinEvent> WinEvent::create(bool manualReset)
{
    return std::unique_ptr<WinEvent>(new WinEvent(manualReset));
}

bool WinEvent::set()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_signalled = true;
    // Notified under the lock: a waiter that wakes may destroy the event as
    // soon as it has the lock, and by then this call no longer touches it.
    m_changed.notify_all();
    return true;
}

bool WinEvent::reset()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_signalled = false;
    return true;
}

bool WinEvent::pulse()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_signalled = false;
    if (m_waiters > 0) {
        if (m_manualReset)
            ++m_pulses;
        else if (m_pulseTokens < m_waiters)
            ++m_pulseTokens;
        m_changed.notify_all();
    }
    return true;
}

// Called with m_lock held: whether a waiter may leave, taking what it consumes.
bool WinEvent::released(uint64_t pulseAtStart)
{
    if (m_signalled) {
        if (!m_manualReset)
            m_signalled = false;
        return true;
    }
    if (m_manualReset)
        return m_pulses != pulseAtStart;
    if (m_pulseTokens > 0) {
        --m_pulseTokens;
        return true;
    }
    return false;
}

DWORD WinEvent::wait(DWORD ms)
{
    using Clock = std::chrono::steady_clock;
    const bool unlimited = ms == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : ms);

    std::unique_lock<std::mutex> hold(m_lock);
    if (released(m_pulses))
        return WAIT_OBJECT_0;
    if (ms == 0)
        return WAIT_TIMEOUT;

    const uint64_t pulseAtStart = m_pulses;
    ++m_waiters;
    bool ok = false;
    for (;;) {
        if (released(pulseAtStart)) {
            ok = true;
            break;
        }
        const Clock::time_point now = Clock::now();
        if (!unlimited && now >= deadline)
            break;
        Clock::time_point until = unlimited ? now + std::chrono::hours(24) : deadline;
        if (t_waitPump) {
            until = std::min(until, now + kPumpInterval);
            hold.unlock();
            t_waitPump();
            hold.lock();
            if (released(pulseAtStart)) {
                ok = true;
                break;
            }
        }
        m_changed.wait_until(hold, until);
    }
    --m_waiters;
    // A pulse meant for waiters that are gone must not release a later one.
    m_pulseTokens = std::min(m_pulseTokens, m_waiters);
    return ok ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
