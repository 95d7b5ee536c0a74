#include "QVToolRunner.h"

#include "QVSpawn.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

QVToolRunner::~QVToolRunner()
{
    if (m_pid > 0) {
        endGroup();
        reap(true);
    }
    if (m_readFd >= 0)
        ::close(m_readFd);
}

std::string QVToolRunner::ErrorText() const
{
    return m_error == 0 ? std::string() : std::string(std::strerror(m_error));
}

void QVToolRunner::Cancel()
{
    if (m_pid <= 0)
        return;
    m_cancelled = true;
    endGroup();
}

void QVToolRunner::endGroup()
{
    // The tool leads a session of its own, so its group carries its number;
    // whatever it started goes with it.
    if (m_pid > 0)
        ::kill(-m_pid, SIGKILL);
}

bool QVToolRunner::reap(bool wait)
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    pid_t rc = 0;
    do {
        rc = ::waitpid(m_pid, &status, wait ? 0 : WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
        return false;
    if (rc == m_pid)
        m_exitCode = ExitCodeFromStatus(status);
    m_pid = -1;
    return true;
}

void QVToolRunner::take(const char* bytes, size_t count)
{
    m_reads.push_back(count);
    if (OnOutput)
        OnOutput(std::string_view(bytes, count));
    else
        m_output.append(bytes, count);
}

bool QVToolRunner::Run(const std::vector<std::string>& argv, const std::function<void()>& step)
{
    m_output.clear();
    m_reads.clear();
    m_error = 0;
    m_exitCode = -1;
    m_cancelled = false;
    if (m_pid > 0) {
        m_error = EBUSY;
        return false;
    }
    std::vector<std::string> words = argv;
    if (words.empty() || (words[0] = FindProgramFile(words[0])).empty()) {
        m_error = ENOENT;
        return false;
    }
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_error = errno;
        return false;
    }
    // A larger pipe lets the tool go on writing while a step runs; where
    // the system allows less, its own size stays.
    (void)::fcntl(channel[0], F_SETPIPE_SZ, PipeBytes);
    // The child's end blocks as an ordinary standard output does.
    ::fcntl(channel[1], F_SETFL, ::fcntl(channel[1], F_GETFL) & ~O_NONBLOCK);
    const pid_t pid = SpawnProgram(words, WorkingFolder, m_error, channel[1]);
    ::close(channel[1]);
    if (pid < 0) {
        ::close(channel[0]);
        return false;
    }
    m_pid = pid;
    m_readFd = channel[0];

    std::vector<char> block(ReadStep);
    using Clock = std::chrono::steady_clock;
    const auto stepTime = std::chrono::milliseconds(StepMilliseconds);
    // Empties the pipe, read after read, until it holds nothing or the step
    // time is up; false once the pipe is closed.
    const auto drain = [&]() -> bool {
        const auto end = Clock::now() + stepTime;
        for (;;) {
            const ssize_t count = ::read(m_readFd, block.data(), block.size());
            if (count > 0)
                take(block.data(), static_cast<size_t>(count));
            else if (count == 0 || (errno != EINTR && errno != EAGAIN))
                return false;
            else if (errno == EAGAIN)
                return true;
            if (Clock::now() >= end)
                return true;
        }
    };
    bool open = true;
    while (!m_cancelled) {
        if (open) {
            pollfd wanted{m_readFd, POLLIN, 0};
            const int rc = ::poll(&wanted, 1, StepMilliseconds);
            if (rc > 0)
                open = drain();
            else if (rc < 0 && errno != EINTR)
                open = false;
        } else {
            ::poll(nullptr, 0, StepMilliseconds);
        }
        if (reap(false)) {
            // What the tool wrote before it ended is still in the pipe; a
            // process it left behind must not keep the run going.
            while (open) {
                const ssize_t count = ::read(m_readFd, block.data(), block.size());
                if (count > 0) {
                    take(block.data(), static_cast<size_t>(count));
                } else if (count == 0 || errno != EINTR) {
                    open = false;
                }
            }
            break;
        }
        if (step)
            step();
    }
    if (m_cancelled && m_pid > 0) {
        endGroup();
        reap(true);
    }
    ::close(m_readFd);
    m_readFd = -1;
    return !m_cancelled;
}
