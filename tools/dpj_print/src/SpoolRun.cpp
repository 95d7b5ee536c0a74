#include "SpoolRun.h"

#include "FileDescriptor.h"
#include "QVSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

// A descriptor that becomes readable when the process ends; -1 on kernels
// without pidfds, where a failing dcmpsprt's spooler is ended by the limit.
int OpenProcessHandle(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// The exit code of an ended child, left unreaped: while it is a zombie its
// id, which is also its session's process group id, cannot be reused, so the
// group can still be killed safely.
int EndedStatus(pid_t pid)
{
    siginfo_t info{};
    int rc = 0;
    do {
        rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return -1;
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

void Reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string Seconds(Clock::duration limit)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s";
}

} // namespace

SpoolRun RunSpooling(const std::vector<std::string>& arguments, Clock::duration limit)
{
    SpoolRun run;
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        std::cerr << "dpj_print: no pipe for " << arguments[0] << "'s output: " << std::strerror(errno) << "\n";
        return run;
    }
    const FileDescriptor output(channel[0]);
    FileDescriptor input(channel[1]);
    int error = 0;
    const pid_t pid = SpawnProgram(arguments, std::string(), error, input.get());
    // The children hold the only writing ends now, so the pipe ends with them.
    input.reset();
    if (pid < 0) {
        std::cerr << "dpj_print: cannot start " << arguments[0] << ": " << std::strerror(error) << "\n";
        return run;
    }
    const FileDescriptor handle(OpenProcessHandle(pid));
    bool printEnded = false;
    bool outputOpen = true;
    const Clock::time_point end = Clock::now() + limit;
    while (outputOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd watched[2] = {{output.get(), POLLIN, 0}, {handle.get(), POLLIN, 0}};
        const nfds_t count = !printEnded && handle.valid() ? 2 : 1;
        if (::poll(watched, count, static_cast<int>(std::min<long long>(left, INT_MAX))) < 0) {
            if (errno == EINTR)
                continue;
            std::cerr << "dpj_print: waiting for the spooler failed: " << std::strerror(errno) << "\n";
            break;
        }
        if (count == 2 && watched[1].revents != 0) {
            printEnded = true;
            run.printStatus = EndedStatus(pid);
            // A failing dcmpsprt leaves without the "terminate" job, so its
            // spooler would wait for jobs for ever.
            if (run.printStatus != 0)
                ::kill(-pid, SIGKILL);
        }
        if (watched[0].revents != 0) {
            char block[4096];
            const ssize_t read = ::read(output.get(), block, sizeof(block));
            if (read > 0) {
                run.output.append(block, static_cast<size_t>(read));
                std::cerr.write(block, read);
            } else if (read == 0 || errno != EINTR) {
                outputOpen = false;
            }
        }
    }
    run.finished = !outputOpen;
    if (!run.finished)
        ::kill(-pid, SIGKILL);
    if (!printEnded)
        run.printStatus = EndedStatus(pid);
    Reap(pid);
    return run;
}

std::string UndeliveredReason(const SpoolRun& run, Clock::duration limit)
{
    if (!run.finished)
        return "the spooler had not finished after " + Seconds(limit);
    if (run.printStatus != 0)
        return "dcmpsprt ended with status " + std::to_string(run.printStatus);
    // DCMTK's log lines begin with their level's letter.
    bool taken = false;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("E: ", 0) == 0 || line.rfind("F: ", 0) == 0)
            return "the spooler reported \"" + line.substr(3) + "\"";
        taken = taken || line.find("processing ") != std::string::npos;
    }
    if (!taken)
        return "the spooler never took the job";
    return std::string();
}
