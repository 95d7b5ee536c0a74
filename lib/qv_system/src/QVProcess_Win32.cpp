/*
 * Starts, finds, waits for and kills processes by way of pidfds and /proc. A QVProcess_Win32 gets
 * its process from start(), as a child, or from attach(), as one found running; m_isChild keeps
 * the two apart, since only a child can be collected with waitpid() and yield an exit code. A
 * child is collected once, and m_reaped and m_status keep the result for wait(), getExitCode() and
 * stop(). The free functions walk /proc for programs and children, and attach() and stop() build
 * on them.
 */
#include "QVProcess_Win32.h"

#include "QVException.h"
#include "QVLastError.h"
#include "QVLog.h"
#include "QVSpawn.h"
#include "QVSystemTool_Win32.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A pidfd goes on naming the same process even when its id is reused, and it becomes readable when
// the process ends, which the poll() calls below rely on. Returns -1 with errno set on failure.
int openProcessHandle(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Reaches only the process the handle was opened for; one that has ended and been collected gives
// ESRCH.
int signalProcess(int handle, int signal)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0));
}

// The parent id from /proc/<pid>/stat; -1 when unreadable.
pid_t parentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // The command name is in parentheses and may hold blanks and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 4 > line.size())
        return -1;
    char state = 0;
    long parent = -1;
    // For "42 (a) b) S 7 ..." the text after the last parenthesis is " S 7 ...", which gives state
    // S and parent 7.
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2)
        return -1;
    return static_cast<pid_t>(parent);
}

std::string readLink(const std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof(buffer) - 1);
    if (length < 0)
        return std::string();
    // readlink() writes no terminating null, so the string is built from the length.
    return std::string(buffer, static_cast<size_t>(length));
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder in one spelling: resolved when it exists, without a trailing "/".
std::string canonicalFolder(const std::string& folder)
{
    char resolved[PATH_MAX];
    std::string text = ::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : folder;
    // The size check keeps the root folder "/" from becoming empty.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The list is a snapshot: a process may end before the caller looks at it, so each id has to be
// checked again when used. An unreadable /proc gives an empty list.
std::vector<pid_t> runningProcesses()
{
    std::vector<pid_t> ids;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return ids;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        // Only a name that is a positive number to its end is a process; "self" and "12a" are
        // passed over.
        if (end != entry->d_name && *end == '\0' && id > 0)
            ids.push_back(static_cast<pid_t>(id));
    }
    ::closedir(proc);
    return ids;
}

// The program file of a process, " (deleted)" removed; empty when the link
// cannot be read (not ours to inspect, a kernel thread, a zombie).
std::string programFileOf(pid_t id)
{
    std::string exe = readLink("/proc/" + std::to_string(id) + "/exe");
    // The kernel adds this when the file is removed or replaced under a running program. Left in
    // place, it would keep attach() from matching, as "tool (deleted)" is not "tool".
    const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
        exe.resize(exe.size() - deleted.size());
    return exe;
}

TQVString lastErrorText()
{
    return Loki::SingletonHolder<QVSystemTool_Win32>::Instance().getLastErrorText();
}

} // namespace

TQVString GetProcessCurrentDirectory(pid_t processId)
{
    if (processId <= 0) {
        QV_LOG(QV_LOG_ERROR, "Bad Process Parameter.");
        return "";
    }
    char buffer[PATH_MAX];
    const ssize_t length =
        ::readlink(("/proc/" + std::to_string(processId) + "/cwd").c_str(), buffer, sizeof(buffer) - 1);
    if (length < 0) {
        SetLastError(static_cast<uint32_t>(errno));
        QV_LOG(QV_LOG_ERROR, "Error getting current directory: " << lastErrorText());
        return "";
    }
    TQVString folder(buffer, static_cast<size_t>(length));
    // The folder is returned with a trailing slash, and the root stays "/"; canonicalFolder()
    // takes the slash off again when attach() compares.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::vector<RunningProgram> GetRunningPrograms()
{
    std::vector<RunningProgram> programs;
    for (pid_t id : runningProcesses()) {
        std::string file = programFileOf(id);
        if (!file.empty())
            programs.push_back(RunningProgram{id, std::move(file)});
    }
    return programs;
}

bool KillRunningProgram(const RunningProgram& program, int32_t milliseconds)
{
    if (program.ProcessId <= 0 || program.ProgramFile.empty())
        return false;
    // The handle pins the process the id names now; its file tells whether
    // that is still the one the walk saw.
    const int handle = openProcessHandle(program.ProcessId);
    if (handle < 0)
        return false;
    const bool sent =
        programFileOf(program.ProcessId) == program.ProgramFile && signalProcess(handle, SIGKILL) == 0;
    // The result says only that the signal was sent: a wait that runs out of time still returns
    // true, and with zero or less there is no wait at all.
    if (sent && milliseconds > 0) {
        using namespace std::chrono;
        const auto giveUp = steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const auto left = duration_cast<std::chrono::milliseconds>(giveUp - steady_clock::now()).count();
            if (left <= 0)
                break;
            pollfd entry{handle, POLLIN, 0};
            const int rc = ::poll(&entry, 1, static_cast<int>(left));
            if (rc > 0 || (rc < 0 && errno != EINTR))
                break;
        }
    }
    ::close(handle);
    return sent;
}

// Finds direct children only, not grandchildren or processes that have passed to another parent.
std::vector<pid_t> GetChildProcesses(pid_t parentId)
{
    std::vector<pid_t> children;
    for (pid_t id : runningProcesses()) {
        if (parentOf(id) == parentId)
            children.push_back(id);
    }
    return children;
}

QVProcess_Win32::QVProcess_Win32(const TQVString& program, bool noWindow, const TQVString& arguments,
                                 uint16_t startOptions, const TQVString& workingFolder)
    : BQVProcess(program, arguments, workingFolder), m_noWindow(noWindow), m_startOptions(startOptions)
{
}

QVProcess_Win32::~QVProcess_Win32()
{
    try {
        // This holds for an attached process as well: unless LeaveRunning is set, it is killed
        // together with its direct children when the object goes.
        if ((m_startOptions & LeaveRunning) == 0 && !m_stopped)
            stop(true);
    } catch (...) {
        // A destructor reports nothing; stop() has logged the system error.
    }
    // A child left running is collected when it ends, so it leaves no zombie.
    if (m_isChild && !m_reaped && m_processId > 0)
        ReapInBackground(m_processId);
    closeHandles();
}

void QVProcess_Win32::closeHandles()
{
    if (m_processHandle >= 0)
        ::close(m_processHandle);
    m_processHandle = -1;
}

void QVProcess_Win32::start()
{
    if (m_started)
        return;
    const TQVString commandLine = m_program + " " + m_arguments;
    QV_LOG(QV_LOG_DEBUG, "Starting Process : " << commandLine << " in working DIR: " << m_workingFolder);

    // ENOENT is what gets reported when no program file is found and SpawnProgram() is not tried.
    int error = ENOENT;
    pid_t pid = -1;
    const std::string file = FindProgramFile(m_program);
    if (!file.empty()) {
        std::vector<std::string> argv{file};
        for (std::string& word : SplitWindowsArguments(m_arguments))
            argv.push_back(std::move(word));
        pid = SpawnProgram(argv, m_workingFolder, error);
    }
    // A failed start throws before any field is changed, so the object keeps the state it had.
    if (pid < 0) {
        SetLastError(static_cast<uint32_t>(error));
        errno = error;
        TQVString reason = lastErrorText();
        if (reason.empty())
            reason = "Failed to start process. Unknown reason.";
        throw QVSystemException(reason, m_program, __FILE__, __LINE__);
    }
    // A second run of the same object starts afresh.
    if (m_isChild && !m_reaped && m_processId > 0)
        ReapInBackground(m_processId);
    closeHandles();
    m_processId = pid;
    // The id cannot pass to another process before the child is collected, so the handle names the
    // right one. It may be -1 where pidfds are unsupported; waitForEnd() and stop() then work with
    // the id.
    m_processHandle = openProcessHandle(pid);
    m_isChild = true;
    m_reaped = false;
    m_status = 0;
    m_started = true;
}

bool QVProcess_Win32::reapChild(bool block)
{
    // waitpid() can collect a child only once, and afterwards its id may belong to another
    // process, so it must not be asked again.
    if (m_reaped)
        return true;
    int status = 0;
    pid_t rc = 0;
    do {
        rc = ::waitpid(m_processId, &status, block ? 0 : WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        SetLastError(static_cast<uint32_t>(errno));
        throw QVSystemException("Failed to wait for process", m_program, __FILE__, __LINE__);
    }
    // Zero comes only from the call with WNOHANG and means the child is still running.
    if (rc == 0)
        return false;
    m_reaped = true;
    m_status = status;
    return true;
}

// Returns true when the process has ended and false when the time ran out; a negative time waits
// without limit, and zero asks once.
bool QVProcess_Win32::waitForEnd(int32_t milliseconds)
{
    if (m_isChild && m_reaped)
        return true;
    if (m_isChild && milliseconds < 0)
        return reapChild(true);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        int timeout = -1;
        if (milliseconds >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(left, 0));
        }
        bool ended = false;
        if (m_processHandle >= 0) {
            pollfd entry{m_processHandle, POLLIN, 0};
            const int rc = ::poll(&entry, 1, timeout);
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc < 0) {
                SetLastError(static_cast<uint32_t>(errno));
                throw QVSystemException("Failed to wait for process", m_program, __FILE__, __LINE__);
            }
            ended = rc > 0;
        } else {
            // Without a pidfd (an old kernel) the child is asked in short steps.
            ended = m_isChild ? reapChild(false) : ::kill(m_processId, 0) != 0 && errno == ESRCH;
            // Sleeps at most 10 ms at a time: 25 ms are spent in steps of about 10, 10 and 5. A
            // timeout of 0 skips the sleep and returns after the one check.
            if (!ended && timeout != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(timeout < 0 ? 10 : std::min(timeout, 10)));
            if (!ended && (timeout < 0 || Clock::now() < deadline))
                continue;
        }
        // The poll tells only that the child has ended. Collecting it fetches the status for the
        // exit code and removes the zombie.
        if (ended && m_isChild)
            reapChild(true);
        return ended;
    }
}

// Returns true when the process still runs after the given time and false once it has ended, the
// reverse of waitForEnd(). After the end has been seen, a further call throws.
bool QVProcess_Win32::wait(int32_t milliseconds)
{
    if (!m_started || m_finished) {
        SetLastError(static_cast<uint32_t>(ESRCH));
        throw QVSystemException("Failed to wait for process because it has not started and/or terminated yet",
                                m_program, __FILE__, __LINE__);
    }
    if (!waitForEnd(milliseconds))
        return true;
    m_finished = true;
    readExitCode();
    return false;
}

void QVProcess_Win32::readExitCode()
{
    bool ended = false;
    int error = 0;
    if (m_processId <= 0) {
        error = ESRCH;
    } else if (m_isChild) {
        ended = reapChild(false);
    } else {
        // The zero timeout asks without waiting. An attached process that still runs gives
        // StillActive; one that has ended raises ECHILD, and this exception also leaves wait().
        pollfd entry{m_processHandle, POLLIN, 0};
        ended = m_processHandle < 0 || ::poll(&entry, 1, 0) > 0;
        // Only the parent learns how a process ended.
        if (ended)
            error = ECHILD;
    }
    if (error != 0) {
        SetLastError(static_cast<uint32_t>(error));
        throw QVSystemException("Failed to get the exitcode from process", m_program, __FILE__, __LINE__);
    }
    m_exitCode = ended ? ExitCodeFromStatus(m_status) : StillActive;
    m_exitCodeKnown = true;
}

int32_t QVProcess_Win32::getExitCode()
{
    if (!m_exitCodeKnown)
        readExitCode();
    return m_exitCode;
}

uint32_t QVProcess_Win32::getProcessId()
{
    // Zero before a start and again after stop(), which clears m_started; a process whose end
    // wait() has seen still gives its id.
    return m_started ? static_cast<uint32_t>(m_processId) : 0;
}

void QVProcess_Win32::stop(bool killChildren)
{
    if (m_stopped)
        return;
    // Nothing is signalled once the end is known, since the id could by then name another process.
    if (!m_finished && m_processId > 0 && !(m_isChild && m_reaped)) {
        // The children must be looked up before their parent is killed: afterwards they pass to
        // another parent and are no longer found by this id.
        if (killChildren) {
            for (pid_t child : GetChildProcesses(m_processId)) {
                // Signal through a pidfd, after checking that the id still
                // names a child of ours.
                const int handle = openProcessHandle(child);
                if (handle < 0)
                    continue;
                if (parentOf(child) == m_processId)
                    signalProcess(handle, SIGKILL);
                ::close(handle);
            }
        }
        const int rc = m_processHandle >= 0 ? signalProcess(m_processHandle, SIGKILL) : ::kill(m_processId, SIGKILL);
        // ESRCH means the process is gone already, which counts as stopped.
        if (rc != 0 && errno != ESRCH) {
            SetLastError(static_cast<uint32_t>(errno));
            TQVString reason = lastErrorText();
            if (reason.empty())
                reason = "Failed to stop process. Unknown reason.";
            throw QVSystemException(reason, m_program, __FILE__, __LINE__);
        }
        // Waits until the killed child is really gone and collects it; an attached process is
        // signalled but not waited for.
        if (m_isChild)
            reapChild(true);
    }
    closeHandles();
    m_started = false;
    m_stopped = true;
    // From here getExitCode() gives -1 without asking the system, whatever code was read earlier.
    m_exitCode = -1;
    m_exitCodeKnown = true;
}

bool QVProcess_Win32::attach()
{
    if (m_started || m_stopped || m_finished)
        return false;
    const std::string wantedName = baseName(m_program);
    // An empty working folder stands for this program's own current one. Both sides go through
    // canonicalFolder(), so links and trailing slashes make no difference.
    const std::string wantedFolder =
        canonicalFolder(m_workingFolder.empty() ? GetProcessCurrentDirectory(::getpid()) : m_workingFolder);
    const pid_t self = ::getpid();
    for (const RunningProgram& program : GetRunningPrograms()) {
        const pid_t id = program.ProcessId;
        // Only file names are compared: "/opt/a/tool" matches a running "/usr/bin/tool" if the
        // working folders agree. The first match in the order of /proc is taken.
        if (id == self || baseName(program.ProgramFile) != wantedName)
            continue;
        const std::string folder = readLink("/proc/" + std::to_string(id) + "/cwd");
        if (folder.empty() || canonicalFolder(folder) != wantedFolder)
            continue;
        // A process that has ended since the walk gives no handle, and the search goes on. Unlike
        // start(), attach() does not work without a pidfd.
        const int handle = openProcessHandle(id);
        if (handle < 0)
            continue;
        closeHandles();
        m_processHandle = handle;
        m_processId = id;
        // Another object may own this process as its child; only that one collects it.
        m_isChild = false;
        m_reaped = false;
        m_started = true;
        return true;
    }
    return false;
}
