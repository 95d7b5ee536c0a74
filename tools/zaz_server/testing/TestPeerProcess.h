#pragma once
// A test peer program run as a child process: started with arguments, its
// standard input a pipe for commands (one a line), its standard output read
// line by line with deadlines, its standard error kept in a file. The image
// server, and every later test peer, start through it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zaztest {

class TestPeerProcess
{
public:
    TestPeerProcess() = default;
    ~TestPeerProcess();
    TestPeerProcess(const TestPeerProcess&) = delete;
    TestPeerProcess& operator=(const TestPeerProcess&) = delete;

    // Starts the program and waits until a line of its standard output begins
    // with `readyPrefix`; returns that line. Throws std::runtime_error when
    // the program cannot start, ends first or the deadline passes.
    std::string start(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& readyPrefix, const std::string& stderrFile,
                      std::chrono::milliseconds deadline = std::chrono::seconds(60));
    // Starts a program that announces nothing (DCMTK's servers): its standard
    // output and error go to `logFile` (nothing when empty), its standard
    // input stays a pipe. Throws std::runtime_error when it cannot start.
    void startWithoutReadyLine(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& logFile);
    // Writes one command line and returns the next output line; throws when
    // none comes within the deadline.
    std::string command(const std::string& line, std::chrono::milliseconds deadline = std::chrono::seconds(60));
    // The next output line within the deadline (throws otherwise).
    std::string readLine(std::chrono::milliseconds deadline);
    // Closes the program's standard input (the end of its commands).
    void closeInput();
    // SIGKILL and reap at once.
    void kill();
    // SIGTERM, then waits for the end (SIGKILL after the deadline); returns the
    // exit status as waitpid gives it, -1 when nothing ran.
    int stop(std::chrono::milliseconds deadline = std::chrono::seconds(20));
    // Waits for the program to end by itself; false when the deadline passed.
    bool waitForExit(std::chrono::milliseconds deadline, int* status = nullptr);

    bool running() const { return m_pid > 0; }
    // Whether the program itself (not another one) listens on the TCP port:
    // a port picked free can be taken by another program before the peer
    // binds it.
    bool listensOn(uint16_t port) const;
    // Starts the program through `start` (which writes its configuration for
    // the port given and starts it) on a free port, and waits until it listens
    // there itself, on another port when one was taken first (PeerPorts.h);
    // the port. `log` is what the program said, for a failure's message.
    uint16_t startOnFreePort(const std::string& name, const std::function<void(uint16_t)>& start,
                             const std::function<std::string()>& log);
    pid_t pid() const { return m_pid; }
    const std::string& stderrFile() const { return m_stderrFile; }

private:
    void closeFds();

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffer;
    std::string m_stderrFile;
};

} // namespace zaztest
