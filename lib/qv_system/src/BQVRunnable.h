#pragma once
// Base of every unit of work. A runnable also answers the thread questions
// (is a stop requested?) by passing them to the thread that runs it; without
// a thread, start() runs the work at once on the calling thread.

#include "IQVRunnable.h"
#include "IQVThread.h"

#include <atomic>
#include <cstdint>

class BQVRunnable : public IQVRunnable, public virtual IQVThread
{
public:
    explicit BQVRunnable(IQVThread* thread = nullptr) : m_thread(thread) {}
    ~BQVRunnable() override = default;

    BQVRunnable(const BQVRunnable&) = delete;
    BQVRunnable& operator=(const BQVRunnable&) = delete;

    // Stores the thread and does the work. Nothing escapes: an exception is
    // logged at ERROR and the result is then -1.
    int32_t run(IQVThread* thread) override;

    bool isRunning() override;
    bool isStopRequested() override;
    void start() override;
    void requestStop() override;
    bool wait(int64_t ms) override;
    void terminate() override;

protected:
    // The work itself. A long one polls isStopRequested() and returns when it is true.
    virtual int32_t doRun() = 0;

private:
    // Written by the running thread in run(), read by whoever asks.
    std::atomic<IQVThread*> m_thread;
};
