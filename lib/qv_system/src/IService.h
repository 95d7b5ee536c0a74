#pragma once
// A system service around a service body: controls it through the system's
// service manager and reports its state while it runs as a service.

#include "TQVString.h"

#include <cstdint>
#include <vector>

class IServiceApplication;

class IService
{
public:
    // The states of a service; 0 is any other state.
    enum State : int32_t {
        StateRunning = 1,
        StateStopped = 2,
        StateStartPending = 3,
        StateStopPending = 4,
    };

    virtual ~IService() = default;
    // Runs the body in the console: arguments, run, stop.
    virtual void runInConsole(int argc, char** argv) = 0;
    virtual void start() = 0;
    // Stops the service (its dependents first) and waits until it has stopped.
    virtual void stop() = 0;
    virtual int32_t getState() = 0;
    virtual IServiceApplication* getApplication() = 0;
    // The services this one depends on.
    virtual std::vector<TQVString> getDependencies() = 0;
    virtual TQVString getName() = 0;
    virtual TQVString getNamePrefix() = 0;
    virtual bool isRunningAsService() = 0;
    // Reports a state while running as a service.
    virtual void setStatus(int32_t state, int32_t waitHint, int32_t exitCode) = 0;
};
