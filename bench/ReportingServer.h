#pragma once
// A server a benchmark starts for itself (an X server, a session bus) and
// ends with itself.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace benchsupport
{

// A server of the benchmark's own (an X server, a session bus), ended with
// the program. It is handed the write end of a pipe as the file descriptor
// named by its last argument's prefix and writes one line there once it
// listens: the display's number, the bus's address.
class ReportingServer
{
public:
    ReportingServer(std::vector<std::string> arguments, const std::string& descriptorOption)
    {
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        arguments.push_back(descriptorOption + std::to_string(ends[1]));
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        char c = 0;
        while (m_pid > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n')
            m_line += c;
        ::close(ends[0]);
    }
    ~ReportingServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    ReportingServer(const ReportingServer&) = delete;
    ReportingServer& operator=(const ReportingServer&) = delete;

    // Empty when the server did not start.
    const std::string& line() const { return m_line; }

private:
    pid_t m_pid = -1;
    std::string m_line;
};

} // namespace benchsupport
