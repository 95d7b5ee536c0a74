#pragma once
// The program's entry. One instance runs at a time: a second start passes
// its command line to the first and leaves. Otherwise it opens the log,
// makes the forms that live for the whole run, runs the message loop and
// ends the process with exit code -99 (status 157), whatever happened.

#include "HubMessages.h"
#include "TQVString.h"
#include "WinMessages.h"
#include "WinSingleInstance.h"
#include "WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TStartScreen;

// The start screen, made right after the controller form.
extern TStartScreen* StartScreen;

// Never returns. argc and argv are main's.
[[noreturn]] int WinMain(int& argc, char** argv);


// The name of the single-instance mutex.
inline constexpr const char* InstanceMutexName = "RerevDB";

// How the single-instance check waits for a running instance's window.
struct InstanceWaitOptions
{
    DWORD passMilliseconds = 500;
    // Longer than any start-up takes to show its controller window; past it
    // the start gives up waiting and becomes an instance of its own.
    DWORD boundMilliseconds = 60000;
    std::function<HWND()> findRunningWindow = FindRunningMainWindow;
    std::function<void(DWORD milliseconds)> sleep;
    std::function<DWORD()> tickCount;
};

struct InstanceDecision
{
    // Start the application (else hand over to runningWindow).
    bool startApplication = false;
    HWND runningWindow = nullptr;
    // The mutex stayed held past the bound without a window appearing.
    bool gaveUpWaiting = false;
    // This instance's share of the mutex, held for the life of the process.
    std::unique_ptr<NamedInstanceMutex> mutex;
};

// The single-instance check. Each pass takes a share of the mutex: when
// nobody else held it, or with the force switch, the application starts;
// otherwise the share is given back (so a waiting start never keeps the mutex
// alive for itself) and a running instance's window is looked for; without
// one the check waits a pass and tries again, up to the bound.
InstanceDecision DecideInstance(bool forceNewInstance, const InstanceWaitOptions& options = {});

// Hands the parameters to the running instance, one WM_COPYDATA (kind 0, the
// text with its NUL) per parameter in order, an empty one as " "; without
// parameters one " ". Each send waits until the instance has handled it.
void HandOverParameters(HWND runningWindow, const std::vector<TQVString>& parameters);
