#pragma once
// The one way the program runs an outside tool and takes its output: the
// program is found as FindProgramFile finds it and started by SpawnProgram
// (a session of its own, empty standard input, output and error in one pipe,
// no other descriptor). The pipe is read without blocking, and a given
// function runs between the steps of at most 100 ms (the GUI passes its
// message processing, a transfer job its cancel check), so a tool that hangs
// freezes nothing. Within a step the pipe is emptied, read after read, and
// each read is handed on at once, so what a tool writes costs its reader time
// in proportion to its length, and a tool that writes much waits for its
// reader only when a step outlasts the room of its pipe (PipeBytes where the
// system allows it). Cancel ends the tool's whole process group. A runner
// belongs to one thread, the one that calls Run (the GUI thread, or a
// transfer job's own thread); one run at a time.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QVToolRunner
{
public:
    // The most one read of the pipe takes.
    static constexpr size_t ReadStep = 5119;
    // The longest wait between two calls of the step function.
    static constexpr int StepMilliseconds = 100;
    // The pipe's size asked for: what the tool may write ahead of its reader.
    static constexpr int PipeBytes = 1024 * 1024;

    QVToolRunner() = default;
    // Ends a tool that still runs.
    ~QVToolRunner();

    QVToolRunner(const QVToolRunner&) = delete;
    QVToolRunner& operator=(const QVToolRunner&) = delete;

    // Runs argv to its end (or until Cancel) and collects what it writes.
    // `step` runs between the reads; it may call Cancel. False when the tool
    // could not be started (ErrorText tells why) or was cancelled.
    bool Run(const std::vector<std::string>& argv, const std::function<void()>& step);

    // The folder the next tool starts in; empty: the caller's.
    std::string WorkingFolder;
    // Takes each piece of the output as it is read, in order, on the thread
    // that calls Run. With one, Output stays empty: the receiver keeps what
    // it needs.
    std::function<void(std::string_view)> OnOutput;

    // Ends the running tool's process group; Run returns after its next step.
    void Cancel();

    bool Running() const { return m_pid > 0; }
    bool Cancelled() const { return m_cancelled; }
    // Everything the tool wrote to its output and error, in order (empty
    // with OnOutput).
    const std::string& Output() const { return m_output; }
    // The sizes of the reads that gave bytes.
    const std::vector<size_t>& Reads() const { return m_reads; }
    // errno of a failed start, 0 otherwise.
    int Error() const { return m_error; }
    // strerror of Error, empty without one.
    std::string ErrorText() const;
    // The tool's exit code (128 + signal number after a signal), -1 before
    // an end was seen.
    int ExitCode() const { return m_exitCode; }

private:
    void endGroup();
    bool reap(bool wait);
    // Hands a read piece to OnOutput or Output.
    void take(const char* bytes, size_t count);

    pid_t m_pid = -1;
    int m_readFd = -1;
    bool m_cancelled = false;
    int m_error = 0;
    int m_exitCode = -1;
    std::string m_output;
    std::vector<size_t> m_reads;
};
