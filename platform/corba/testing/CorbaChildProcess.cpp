/*
 * Runs programs as child processes for the tests, with pipes for their input and output and
 * deadlines for reading and waiting. A start leaves the process id and the parent's pipe ends in
 * the object; lines read pass through a buffer that keeps what follows the last complete line.
 * Waiting for the end or killing reaps the child and sets the id to -1, which tells the other
 * methods that there is no process to act on. The helper for a single run chains start, reading to
 * the end and waiting under one deadline.
 */
#include "CorbaChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace corbatest {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without limit.
int millisecondsLeft(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// A child ended by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

// Kills and reaps a child that still runs, so that a test that ends early leaves no process
// behind.
ChildProcess::~ChildProcess()
{
    if (m_pid > 0)
        kill();
    for (int fd : {m_input, m_output}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const std::string& stderrFile, bool withInput)
{
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of other children, which could otherwise hold a
    // pipe open and hide its end. The copies made by dup2 for 0 and 1 do not carry the flag.
    if ((withInput && ::pipe2(toChild, O_CLOEXEC) != 0) || ::pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (withInput)
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.empty() ? "/dev/null" : stderrFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of texts, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        bool replaced = false;
        for (const std::string& extra : environment) {
            // "NAME=value" replaces NAME, a bare "NAME" removes it.
            const std::string prefix = extra.substr(0, extra.find('=')) + "=";
            replaced = replaced || variable.compare(0, prefix.size(), prefix) == 0;
        }
        if (!replaced)
            variables.push_back(variable);
    }
    for (const std::string& extra : environment) {
        if (extra.find('=') != std::string::npos)
            variables.push_back(extra);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // posix_spawn returns the error number itself, and it does not search PATH, so the program
    // needs its path.
    const int failed = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up the child's ends: while it held the writing end of the output,
    // reading would never see the end.
    if (withInput)
        ::close(toChild[0]);
    ::close(fromChild[1]);
    if (failed != 0) {
        m_pid = -1;
        if (withInput)
            ::close(toChild[1]);
        ::close(fromChild[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
    }
    m_input = withInput ? toChild[1] : -1;
    m_output = fromChild[0];
    m_outputEnded = false;
    m_buffer.clear();
}

void ChildProcess::writeLine(const std::string& line)
{
    const std::string text = line + "\n";
    if (m_input < 0 || ::write(m_input, text.data(), text.size()) != ssize_t(text.size()))
        throw std::runtime_error("cannot write to the child");
}

void ChildProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

// False means either that the time is up or that the output has ended. An incomplete last line
// stays in the buffer. With no time left, output that is already waiting is still read.
bool ChildProcess::readLine(std::string& line, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (true) {
        const size_t newline = m_buffer.find('\n');
        if (newline != std::string::npos) {
            line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            return true;
        }
        if (m_outputEnded || m_output < 0)
            return false;
        pollfd poller{m_output, POLLIN, 0};
        const int ready = ::poll(&poller, 1, millisecondsLeft(end));
        if (ready <= 0)
            return false;
        char chunk[65536];
        const ssize_t got = ::read(m_output, chunk, sizeof chunk);
        if (got <= 0)
            m_outputEnded = true;
        else
            m_buffer.append(chunk, size_t(got));
    }
}

std::string ChildProcess::readAll(std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    std::string line;
    std::string all;
    while (readLine(line, std::chrono::milliseconds(millisecondsLeft(end))))
        all += line + "\n";
    // Adds a last line without its newline, or the part received when the time ran out.
    all += m_buffer;
    m_buffer.clear();
    return all;
}

// Checks before looking at the time, so a deadline of 0 still tests once. False leaves exitCode
// untouched. Nothing is read here, so a child blocked on a full output pipe would not end.
bool ChildProcess::wait(std::chrono::milliseconds deadline, int& exitCode)
{
    const auto end = Clock::now() + deadline;
    while (m_pid > 0) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            exitCode = exitCodeOf(status);
            return true;
        }
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool ChildProcess::alive()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    return ::waitpid(m_pid, &status, WNOHANG) == 0;
}

void ChildProcess::signal(int number)
{
    // The check matters because kill with -1 would signal every process the user may signal.
    if (m_pid > 0)
        ::kill(m_pid, number);
}

void ChildProcess::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

int runProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, std::string* output, const std::string& stderrFile,
               std::chrono::milliseconds deadline)
{
    ChildProcess child;
    child.start(program, arguments, environment, stderrFile, false);
    const auto end = Clock::now() + deadline;
    // Reads before waiting, so that a long output cannot block the child; the wait then gets only
    // the time left.
    const std::string all = child.readAll(deadline);
    if (output != nullptr)
        *output = all;
    int exitCode = -1;
    if (!child.wait(std::chrono::milliseconds(millisecondsLeft(end)), exitCode)) {
        child.kill();
        return -1;
    }
    return exitCode;
}

} // namespace corbatest
