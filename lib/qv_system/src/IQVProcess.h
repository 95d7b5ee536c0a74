#pragma once
// A child process the program starts, waits for or stops, or one it finds
// already running.

#include <cstdint>

class IQVProcess
{
public:
    // The exit code; 259 while the process runs, -1 after stop.
    virtual int32_t getExitCode() = 0;
    // Ends the process, and its direct children when killChildren is set.
    virtual void stop(bool killChildren) = 0;
    virtual void start() = 0;
    // Takes over a running process of this program in this working folder.
    virtual bool attach() = 0;
    // True while the process still runs after the wait (-1: without limit).
    virtual bool wait(int32_t milliseconds) = 0;
    // The process id once started, else 0.
    virtual uint32_t getProcessId() = 0;
    virtual ~IQVProcess() = default;
};
