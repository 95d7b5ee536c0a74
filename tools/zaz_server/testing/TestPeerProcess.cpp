/*
 * Runs a peer program as a child process and talks to it in lines of text over pipes. A start
 * method spawns the child and keeps the parent's pipe ends; command then writes a line and
 * readLine returns the next one from a buffer that outlives the call. The process id is positive
 * just while a child is unreaped, and both start methods refuse to run during that time. The child
 * is reaped in waitForExit or kill, which also reset the id and close the pipes, after which the
 * object can start again.
 */
#include "TestPeerProcess.h"

#include "PeerPorts.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zaztest {

namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0 because poll takes a negative timeout as "wait forever".
int remainingMs(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// The program and its arguments as spawn takes them; `text` keeps the words.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& arguments,
                          std::vector<std::string>& text)
{
    // The pointers below point into these strings, so the list is filled completely before the
    // first is taken, and the caller must keep it until the spawn is done.
    text.assign(1, program);
    text.insert(text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : text)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

} // namespace

// Closing again after stop does no harm, as closed descriptors are marked -1.
TestPeerProcess::~TestPeerProcess()
{
    if (m_pid > 0)
        stop();
    closeFds();
}

void TestPeerProcess::closeFds()
{
    // Setting -1 matters: a closed number may soon belong to another file, which a second close
    // would hit.
    for (int* fd : {&m_input, &m_output}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

// Lines before the one that begins with readyPrefix are read and dropped; the ready line is
// returned whole, so it can carry details such as a port. A child that fails to get ready is
// killed before the exception leaves.
std::string TestPeerProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& readyPrefix, const std::string& stderrFile,
                                   std::chrono::milliseconds deadline)
{
    if (m_pid > 0)
        throw std::runtime_error("already running");
    closeFds();
    // Output left over from an earlier child must not pass for the new one's ready line.
    m_buffer.clear();
    m_stderrFile = stderrFile;
    int toChild[2], fromChild[2];
    // With O_CLOEXEC the child inherits just the copies made by dup2 below. A stray copy of a
    // write end in some process would keep the reader from seeing the end.
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.empty() ? "/dev/null" : stderrFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<std::string> argvText;
    const std::vector<char*> argv = argvOf(program, arguments, argvText);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The child's ends are closed by now; had the parent kept the write end of the output,
    // readLine could not notice that the child ended.
    m_input = toChild[1];
    m_output = fromChild[0];
    if (spawned != 0) {
        closeFds();
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    }
    m_pid = child;
    // One deadline for all lines together, so a chatty child cannot extend it.
    const auto end = Clock::now() + deadline;
    while (true) {
        std::string line;
        try {
            line = readLine(std::chrono::milliseconds(remainingMs(end)));
        } catch (const std::exception& error) {
            kill();
            throw std::runtime_error(program + " not ready: " + error.what());
        }
        if (line.rfind(readyPrefix, 0) == 0)
            return line;
    }
}

// Returns as soon as the child is spawned, ready or not. Its output goes to the log, so there is
// no pipe to read and readLine throws "no output". The program is looked up in PATH, unlike in
// start.
void TestPeerProcess::startWithoutReadyLine(const std::string& program, const std::vector<std::string>& arguments,
                                            const std::string& logFile)
{
    if (m_pid > 0)
        throw std::runtime_error("already running");
    closeFds();
    m_buffer.clear();
    m_stderrFile = logFile;
    int toChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const char* log = logFile.empty() ? "/dev/null" : logFile.c_str();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log, O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Must come after the open above: it copies that descriptor, so both streams append to one
    // log.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> argvText;
    const std::vector<char*> argv = argvOf(program, arguments, argvText);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    m_input = toChild[1];
    if (spawned != 0) {
        closeFds();
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    }
    m_pid = child;
}

// A read may bring several lines or part of one. From "a\nb" the call returns "a" and keeps "b"
// until its newline arrives. Text without a newline at the end of the output is not returned; the
// call throws.
std::string TestPeerProcess::readLine(std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (true) {
        const size_t newline = m_buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            return line;
        }
        if (m_output < 0)
            throw std::runtime_error("no output");
        pollfd fd{m_output, POLLIN, 0};
        const int ready = ::poll(&fd, 1, remainingMs(end));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            throw std::runtime_error("no line within the deadline");
        char chunk[4096];
        const ssize_t n = ::read(m_output, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("the output ended");
        m_buffer.append(chunk, size_t(n));
    }
}

// The reply is simply the oldest unread line, so earlier output must have been read before.
std::string TestPeerProcess::command(const std::string& line, std::chrono::milliseconds deadline)
{
    if (m_input < 0)
        throw std::runtime_error("not running");
    const std::string text = line + "\n";
    // A peer that died must not take the test program with it: SIGPIPE is
    // held back on this thread while writing, and one it raised is taken.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    size_t done = 0;
    bool broken = false;
    while (done < text.size()) {
        const ssize_t n = ::write(m_input, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            broken = true;
            break;
        }
        done += size_t(n);
    }
    // If the caller had SIGPIPE blocked already, a pending one may be its own and stays. Otherwise
    // it is taken before the mask is restored, which would deliver it.
    if (broken && !sigismember(&previous, SIGPIPE)) {
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (broken)
        throw std::runtime_error("cannot write the command: the peer's input is closed");
    return readLine(deadline);
}

// A child reading its input sees the end of it, while its output stays readable.
void TestPeerProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

bool TestPeerProcess::listensOn(uint16_t port) const
{
    return ProcessListensOn(m_pid, port);
}

// The start callback must start this very object, since the process id and kill used while waiting
// are its own.
uint16_t TestPeerProcess::startOnFreePort(const std::string& name, const std::function<void(uint16_t)>& start,
                                          const std::function<std::string()>& log)
{
    return StartOnFreePort(PeerOnPort{name, start,
                                      [this] {
                                          // Reaps a child that has ended, which resets m_pid.
                                          // Without it a dead peer would look alive and be waited
                                          // for until the time runs out.
                                          waitForExit(std::chrono::milliseconds(0));
                                          return m_pid;
                                      },
                                      [this] { kill(); }, log});
}

void TestPeerProcess::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    closeFds();
}

// Without a child the result is true and status stays untouched.
bool TestPeerProcess::waitForExit(std::chrono::milliseconds deadline, int* status)
{
    if (m_pid <= 0)
        return true;
    const auto end = Clock::now() + deadline;
    while (true) {
        int code = 0;
        const pid_t done = ::waitpid(m_pid, &code, WNOHANG);
        if (done == m_pid) {
            if (status)
                *status = code;
            m_pid = -1;
            closeFds();
            return true;
        }
        // Checked after waitpid, so a deadline of 0 still looks once.
        if (Clock::now() >= end)
            return false;
        // waitpid has no deadline form; poll the child in short steps.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Returns the raw waitpid status, not the exit code: on Linux exit code 3 arrives as 3 * 256 =
// 768. The result is -1 when nothing ran or the child had to be killed.
int TestPeerProcess::stop(std::chrono::milliseconds deadline)
{
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGTERM);
    int status = -1;
    if (!waitForExit(deadline, &status)) {
        kill();
        return -1;
    }
    return status;
}

} // namespace zaztest
