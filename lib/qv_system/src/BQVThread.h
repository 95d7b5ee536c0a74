#pragma once
// Base of the thread implementation: the finished event (signalled whenever
// no thread runs), the stop request and the runnable to run.

#include "BQVRunnable.h"
#include "IQVSystemEvent.h"
#include "IQVThread.h"

#include <atomic>
#include <cstdint>
#include <memory>

class BQVThread : public virtual IQVThread
{
public:
    // ownsRunnable: the thread deletes the runnable when it is destroyed.
    BQVThread(BQVRunnable* runnable, bool ownsRunnable);
    ~BQVThread() override;

    BQVThread(const BQVThread&) = delete;
    BQVThread& operator=(const BQVThread&) = delete;

    bool isRunning() override;
    bool isStopRequested() override;
    void requestStop() override;
    bool wait(int64_t ms) override;

    uint32_t getThreadId() const { return m_threadId.load(); }

protected:
    std::unique_ptr<IQVSystemEvent> m_finishedEvent;
    // Set by the owner, read by the running work: never cleared.
    std::atomic<bool> m_stopRequested{false};
    BQVRunnable* m_runnable;
    bool m_ownsRunnable;
    std::atomic<uint32_t> m_threadId{0};
};
