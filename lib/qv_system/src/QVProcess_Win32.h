#pragma once
// A child process over posix_spawn: the program is argv[0], the arguments are
// split by the Windows quoting rules, no shell is involved and the child gets
// no descriptor above 2. The process is watched through a pidfd, so a timed
// wait needs no polling and a reused process id is never signalled.

#include "BQVProcess.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class QVProcess_Win32 : public BQVProcess
{
public:
    // Start options (a bit set); the window ones are kept but have no effect
    // here, the program has no console window of its own.
    enum : uint16_t {
        StartMinimized = 1,
        StartMaximized = 2,
        StartHidden = 4,
        LeaveRunning = 8, // the destructor leaves the process running
    };

    // The exit code reported while the process still runs.
    static constexpr int32_t StillActive = 259;

    QVProcess_Win32(const TQVString& program, bool noWindow, const TQVString& arguments, uint16_t startOptions,
                    const TQVString& workingFolder);
    ~QVProcess_Win32() override;

    QVProcess_Win32(const QVProcess_Win32&) = delete;
    QVProcess_Win32& operator=(const QVProcess_Win32&) = delete;

    int32_t getExitCode() override;
    void stop(bool killChildren) override;
    void start() override;
    bool attach() override;
    bool wait(int32_t milliseconds) override;
    uint32_t getProcessId() override;

private:
    // True when the process ended within ms (negative: without limit).
    bool waitForEnd(int32_t milliseconds);
    // Collects the child's status without waiting; true once it has ended.
    bool reapChild(bool block);
    void readExitCode();
    void closeHandles();

    int32_t m_exitCode = 0;
    pid_t m_processId = 0;
    int m_processHandle = -1; // pidfd
    bool m_exitCodeKnown = false;
    bool m_stopped = false;
    bool m_noWindow;
    uint16_t m_startOptions;
    bool m_isChild = false;
    bool m_reaped = false;
    int m_status = 0;
};

// The current folder of a process, with a trailing "/"; "" (and an ERROR log
// line) when it cannot be read. Process id 0 is no process.
TQVString GetProcessCurrentDirectory(pid_t processId);

// The ids of the running processes whose parent is parentId.
std::vector<pid_t> GetChildProcesses(pid_t parentId);

// A running process and the path of its program file. A process whose file
// was replaced or removed since it started keeps the path it was started
// from (without the " (deleted)" the kernel appends).
struct RunningProgram
{
    pid_t ProcessId = 0;
    std::string ProgramFile;
};

// Every running process whose program file can be read, each once: processes
// of other users and kernel threads are left out.
std::vector<RunningProgram> GetRunningPrograms();

// Ends the process with SIGKILL, provided it still runs the same program file
// (its id may have passed to another process since the walk), and waits up to
// `milliseconds` for its end. False when it was gone, runs another program
// now or could not be signalled.
bool KillRunningProgram(const RunningProgram& program, int32_t milliseconds);
