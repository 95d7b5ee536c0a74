// The one-time upkeep of the naming service and its watchdog, which an
// installation may keep in its program folder ("omniNames" in the folder
// itself, "Watchdog" with its "Watchdog.xml" in "Watchdog/"). Processes are
// ended only where they run from this installation's folders: the machine may
// run a naming service or a watchdog daemon of its own, or another
// installation's. Files are replaced through a new file that takes the old
// one's place in one step, so a running program keeps the file it runs and a
// crash never leaves half a configuration.

#include "StartScreen.h"

#include "FileBytes.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "WriteFileSafely.h"
#include "QVProcess_Win32.h"
#include "QVSpawn.h"
#include "QVTextHelpers.h"
#include "TIniFile.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char* const UpkeepWatchdogFolder = "Watchdog/";
const char* const UpkeepWatchdogProgram = "Watchdog";
const char* const UpkeepNamingServiceProgram = "omniNames";
const char* const UpkeepUpdateFolder = "OmniNames420_Watchdog_Update/";
const char* const UpkeepWatchdogConfig = "Watchdog.xml";

// The naming service's fixed start parameters, inserted after the parameter
// element's start tag.
const std::string UpkeepParameterTag = "<Parameter>";
const std::string UpkeepStartParameters = "-always -nohostname -start 11050 ";

// An ended process is awaited this long, so the new files and the restarted
// watchdog never meet the old one; the bound only keeps a process stuck in
// the kernel from stopping the start.
const int32_t UpkeepEndWaitMilliseconds = 2000;

// A folder in one spelling: resolved when it exists, without a trailing "/"
// ("/" itself stays).
std::string upkeepResolvedFolder(const std::string& folder)
{
    char resolved[PATH_MAX];
    std::string text = ::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : folder;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The folder a file lies in, without a trailing "/" ("/" for the root).
std::string upkeepParentFolder(const std::string& file)
{
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

// True when the file's name (without its folder) is `name`, ASCII letters
// compared without regard to case.
bool upkeepNamedAs(const std::string& file, const char* name)
{
    const size_t slash = file.rfind('/');
    const std::string_view base = slash == std::string::npos ? std::string_view(file)
                                                             : std::string_view(file).substr(slash + 1);
    return CompareTextNoCase(base, name) == 0;
}

// Puts the bytes in the file's place through a new file beside it with the
// given mode. A link is written through. False (with a log line) when it
// could not; the old file is then as it was.
bool upkeepReplaceFile(const std::string& file, const std::string& bytes, mode_t mode)
{
    char resolved[PATH_MAX];
    const std::string target = ::realpath(file.c_str(), resolved) != nullptr ? std::string(resolved) : file;
    const size_t slash = target.rfind('/');
    std::string temporary = slash == std::string::npos
                                ? "." + target + ".XXXXXX"
                                : target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        QV_LOG(QV_LOG_WARN, "Cannot write " << file << ": " << std::strerror(errno));
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAllBytes(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        QV_LOG(QV_LOG_WARN, "Cannot write " << file << ": " << std::strerror(error));
        ::unlink(temporary.c_str());
    }
    return ok;
}

// Copies the source over the target; the target keeps its mode, a new one
// gets the source's. A failed copy only leaves a log line.
void upkeepCopyFile(const std::string& source, const std::string& target)
{
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No update delivered: nothing to copy.
        if (errno == ENOENT)
            QV_LOG(QV_LOG_DEBUG, "No update " << source);
        else
            QV_LOG(QV_LOG_WARN, "Cannot copy " << source << ": " << std::strerror(errno));
        return;
    }
    struct stat sourceState {};
    std::string bytes;
    const bool read =
        ::fstat(fd, &sourceState) == 0 && S_ISREG(sourceState.st_mode) && ReadAllBytes(fd, bytes);
    const int error = errno;
    ::close(fd);
    if (!read) {
        QV_LOG(QV_LOG_WARN, "Cannot copy " << source << ": " << std::strerror(error));
        return;
    }
    struct stat targetState {};
    const mode_t mode = ::stat(target.c_str(), &targetState) == 0 && S_ISREG(targetState.st_mode)
                            ? targetState.st_mode & 07777
                            : sourceState.st_mode & 07777;
    if (upkeepReplaceFile(target, bytes, mode))
        QV_LOG(QV_LOG_INFO, "Copied " << source << " to " << target);
}

// Applies the edit to the whole file as bytes and puts the result in its
// place with the file's mode. A file that cannot be opened for reading and
// writing, is empty, or that the edit leaves alone stays untouched.
void upkeepEditFile(const std::string& file, const std::function<bool(std::string& bytes)>& edit)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // An installation without a watchdog has no file to edit; the start
        // says so once (WatchdogIsSetUp).
        if (errno == ENOENT)
            QV_LOG(QV_LOG_DEBUG, "No " << file << " to edit");
        else
            QV_LOG(QV_LOG_WARN, "Cannot open " << file << ": " << std::strerror(errno));
        return;
    }
    struct stat state {};
    std::string bytes;
    const bool read = ::fstat(fd, &state) == 0 && S_ISREG(state.st_mode) && ReadAllBytes(fd, bytes);
    const int error = errno;
    ::close(fd);
    if (!read) {
        QV_LOG(QV_LOG_WARN, "Cannot read " << file << ": " << std::strerror(error));
        return;
    }
    if (bytes.empty() || !edit(bytes))
        return;
    if (upkeepReplaceFile(file, bytes, state.st_mode & 07777))
        QV_LOG(QV_LOG_INFO, "Edited " << file);
}

// Step 1 of both upkeep steps: when the watchdog runs from this
// installation's "Watchdog/", ends it and the installation's naming service
// and answers the folder to start it again from; empty otherwise.
TQVString upkeepEndOwnWatchdog(TStartScreen& screen)
{
    TQVString running;
    screen.FindRunningWatchdogDir(running);
    const TQVString own = screen.ProgramFolder + UpkeepWatchdogFolder;
    if (running.empty() || upkeepResolvedFolder(running) != upkeepResolvedFolder(own))
        return TQVString();
    // The watchdog first, so it does not start the naming service again.
    TStartScreen::KillProcessesByName(UpkeepWatchdogProgram, own);
    TStartScreen::KillProcessesByName(UpkeepNamingServiceProgram, screen.ProgramFolder);
    return running;
}

// The step's markers in [ViewerSettings] of the main settings file, both in
// one replacement of the file; the values read at start stay as they are.
void upkeepWriteMarkers(const char* first, const char* second)
{
    // A settings file made read-only stays as it is; the step then runs
    // again at the next start.
    if (IsReadOnlyFile(GetConfigDir() + "zuvor.ini")) {
        QV_LOG(QV_LOG_INFO, GetConfigDir() << "zuvor.ini is read-only: " << first << " and " << second
                                           << " are not stored");
        return;
    }
    try {
        // Both in one replacement of the file; 1 as a written true is.
        TIniFileBatch ini(GetConfigDir() + "zuvor.ini");
        ini.WriteInteger("ViewerSettings", first, 1);
        ini.WriteInteger("ViewerSettings", second, 1);
        ini.Commit();
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Cannot write " << first << " and " << second << ": " << e.what());
    }
}

} // namespace

void TStartScreen::UpdateNamingService()
{
    const TQVString watchdogFolder = ProgramFolder + UpkeepWatchdogFolder;
    const TQVString restartFolder = upkeepEndOwnWatchdog(*this);

    const TQVString updateFolder = ProgramFolder + UpkeepUpdateFolder;
    const std::array<std::pair<const char*, TQVString>, 2> copies{{
        {UpkeepNamingServiceProgram, ProgramFolder},
        {UpkeepWatchdogProgram, watchdogFolder},
    }};
    for (const auto& [name, folder] : copies)
        upkeepCopyFile(updateFolder + name, folder + name);

    SetWatchdogStartParameters(watchdogFolder + UpkeepWatchdogConfig);
    if (!restartFolder.empty())
        StartProgram(restartFolder + UpkeepWatchdogProgram, restartFolder);
    upkeepWriteMarkers("Omninames420", "Watchdog59");
}

void TStartScreen::MoveNamingServiceLogDir()
{
    const TQVString restartFolder = upkeepEndOwnWatchdog(*this);
    SetWatchdogLogDir(ProgramFolder + UpkeepWatchdogFolder + UpkeepWatchdogConfig);
    if (!restartFolder.empty())
        StartProgram(restartFolder + UpkeepWatchdogProgram, restartFolder);
    upkeepWriteMarkers("OmninamesLogDir", "LogDir59");
}

bool TStartScreen::WatchdogIsSetUp()
{
    const TQVString file = ProgramFolder + UpkeepWatchdogFolder + UpkeepWatchdogConfig;
    struct stat state {};
    if (::stat(file.c_str(), &state) == 0)
        return true;
    QV_LOG(QV_LOG_INFO, "The watchdog is not set up (no " << file << ")");
    return false;
}

void TStartScreen::FindRunningWatchdogDir(TQVString& folder)
{
    folder.clear();
    const std::string own = upkeepResolvedFolder(ProgramFolder + UpkeepWatchdogFolder);
    for (const RunningProgram& program : GetRunningPrograms()) {
        if (!upkeepNamedAs(program.ProgramFile, UpkeepWatchdogProgram))
            continue;
        const std::string found = upkeepParentFolder(program.ProgramFile);
        if (found == own) {
            folder = ProgramFolder + UpkeepWatchdogFolder;
            return;
        }
        if (folder.empty())
            folder = found == "/" ? found : found + "/";
    }
}

void TStartScreen::KillProcessesByName(const TQVString& name, const TQVString& folder)
{
    const std::string wanted = upkeepResolvedFolder(folder);
    const pid_t self = ::getpid();
    for (const RunningProgram& program : GetRunningPrograms()) {
        if (program.ProcessId == self || !upkeepNamedAs(program.ProgramFile, name.c_str())
            || upkeepParentFolder(program.ProgramFile) != wanted)
            continue;
        if (KillRunningProgram(program, UpkeepEndWaitMilliseconds))
            QV_LOG(QV_LOG_INFO, "Ended " << program.ProgramFile << " (" << program.ProcessId << ")");
        else
            QV_LOG(QV_LOG_WARN, "Cannot end " << program.ProgramFile << " (" << program.ProcessId << ")");
    }
}

void TStartScreen::StartProgram(const TQVString& file, const TQVString& folder)
{
    int error = 0;
    const pid_t pid = SpawnProgram({file}, folder, error);
    if (pid < 0) {
        QV_LOG(QV_LOG_ERROR, "Cannot start " << file << ": " << std::strerror(error));
        return;
    }
    QV_LOG(QV_LOG_INFO, "Started " << file << " (" << pid << ")");
    ReapInBackground(pid);
}

void TStartScreen::SetWatchdogStartParameters(const TQVString& file)
{
    upkeepEditFile(file, [](std::string& bytes) {
        // Already given: a second insertion would hand the naming service
        // its parameters twice.
        if (bytes.find(UpkeepParameterTag + UpkeepStartParameters) != std::string::npos)
            return false;
        const size_t at = bytes.find(UpkeepParameterTag + "-logdir");
        if (at == std::string::npos)
            return false;
        bytes.insert(at + UpkeepParameterTag.size(), UpkeepStartParameters);
        return true;
    });
}

void TStartScreen::SetWatchdogLogDir(const TQVString& file)
{
    upkeepEditFile(file, [](std::string& bytes) {
        const std::string from = "-logdir . ";
        const size_t at = bytes.find(from);
        if (at == std::string::npos)
            return false;
        bytes.replace(at, from.size(), "-logdir \"%WD_TEMP%\" ");
        return true;
    });
}
