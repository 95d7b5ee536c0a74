#pragma once
// The class library's timer on a QTimer. It runs while it is enabled, its
// interval is above 0 and it has a handler; it starts enabled with 1000 ms.
// Enabling it (false -> true) starts a full interval; changing the interval
// while it runs starts the new one; setting a property to the value it has
// changes nothing, so a restart is a disable followed by an enable. A
// disabled timer never runs its handler, even for a tick already due. A
// one-shot timer is one whose handler disables it.
//
// The handler runs on the thread the timer was made on (the GUI thread).
// Enabled and Interval may be set from any thread: the change takes effect
// through that thread's event loop.

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>

class TTimer : public QObject
{
public:
    explicit TTimer(QObject* owner = nullptr);
    ~TTimer() override;

    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    uint32_t Interval() const { return m_interval.load(); }
    void SetInterval(uint32_t milliseconds);

    bool Enabled() const { return m_enabled.load(); }
    void SetEnabled(bool enabled);

    std::function<void()> OnTimer;
    intptr_t Tag = 0;

private:
    // Starts or stops the QTimer after the state; on the timer's own thread.
    void apply();
    void applySoon();
    void tick();

    QTimer m_timer;
    std::atomic<bool> m_enabled{true};
    std::atomic<uint32_t> m_interval{1000};
};
