#pragma once
// A thread that runs one unit of work, as the system factory makes it.

#include <cstdint>

class IQVThread
{
public:
    virtual bool isRunning() = 0;
    virtual bool isStopRequested() = 0;
    virtual void start() = 0;
    // Asks the work to end; the thread is not interrupted.
    virtual void requestStop() = 0;
    // Waits up to ms milliseconds (-1: without limit) for the thread to end;
    // true when it has ended or never started.
    virtual bool wait(int64_t ms) = 0;
    virtual void terminate() = 0;
    virtual ~IQVThread() = default;
};
