#pragma once
// A child process for the event link's tests and benchmark: started with
// arguments and extra environment variables, its standard input a pipe
// (optional), its standard output read line by line with deadlines, its
// standard error written to a file.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace corbatest {

class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Throws std::runtime_error when the program cannot be started. The
    // environment is this process's with each "NAME=value" of `environment`
    // set and each bare "NAME" removed.
    void start(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const std::string& stderrFile, bool withInput);
    // Writes one line to the standard input.
    void writeLine(const std::string& line);
    void closeInput();
    // The next output line, or false when none came within the deadline or
    // the output ended.
    bool readLine(std::string& line, std::chrono::milliseconds deadline);
    // Everything the process wrote to its standard output until it ended.
    std::string readAll(std::chrono::milliseconds deadline);
    // Waits for the end; false when the deadline passed. `exitCode` is the
    // exit status, or 128 + the signal.
    bool wait(std::chrono::milliseconds deadline, int& exitCode);
    // True while the process has not ended.
    bool alive();
    void signal(int number);
    // SIGKILL and reap.
    void kill();

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    bool m_outputEnded = false;
    std::string m_buffer;
};

// Runs a program to its end and answers its exit code (-1 past the
// deadline, the program then killed) and its standard output.
int runProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, std::string* output, const std::string& stderrFile,
               std::chrono::milliseconds deadline = std::chrono::seconds(60));

} // namespace corbatest
