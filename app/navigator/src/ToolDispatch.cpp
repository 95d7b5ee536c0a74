// Running a tool id: the built-in commands of the menu band and the user
// buttons' external programs.

#include "TNavigationForm.h"

#include "ControllerGlobals.h"
#include "ExternalProgramStart.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVSpawn.h"
#include "TIniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace {

bool IsUrl(const std::string& text)
{
    const size_t colon = text.find("://");
    return (colon != std::string::npos && colon > 1) || text.rfind("mailto:", 0) == 0;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

int64_t StartDetachedProgram(const std::vector<std::string>& argv)
{
    int error = 0;
    const pid_t pid = SpawnProgram(argv, "", error);
    if (pid < 0) {
        QV_LOG(QV_LOG_ERROR, "Start of " << argv.front() << " failed: " << std::strerror(error));
        return -1;
    }
    ReapInBackground(pid);
    return pid;
}

} // namespace

int64_t StartExternalProgram(const std::vector<std::string>& argv)
{
    return StartDetachedProgram(argv);
}

void TNavigationForm::ExecuteTool(int32_t tool)
{
    const std::optional<BandToolCommand> command =
        NavigationCalls.Bands.FindCommand ? NavigationCalls.Bands.FindCommand(tool) : std::nullopt;
    if (command) {
        TNEWTOPFORM_R* band = MenuBands[0];
        if (band == nullptr) {
            // Every caller runs after the start-up made the first band; a
            // tool asked for before that has nothing to run on.
            QV_LOG(QV_LOG_WARN, "Tool " << tool << " ignored: the first menu band does not exist");
        } else {
            if (RunBandHandlerCall)
                RunBandHandlerCall(band, command->handler);
            if (command->reselect)
                RefocusViewport();
        }
    }
    if (tool > 8000)
        RunExternalTool(tool);
}

void TNavigationForm::RefocusViewport()
{
    if (SelectActiveViewportCall)
        SelectActiveViewportCall();
}

void TNavigationForm::RunExternalTool(int32_t tool)
{
    const std::string n = std::to_string(static_cast<int64_t>(tool) - 8000);
    const TIniFile ini(GetConfigDir() + "RAZUzoruv.ini");
    const TQVString exec = ini.ReadString("Buttons", "Exec" + n, "");
    const TQVString param = ini.ReadString("Buttons", "Param" + n, "");

    // Split first, expand inside each argument after: a value from the study
    // (a name with a blank or a quote) stays one argument.
    std::vector<std::string> arguments = SplitWindowsArguments(param);
    if (ExpandExternalCallParams)
        arguments = ExpandExternalCallParams(arguments);
    if (exec.empty())
        return;

    std::string logLine = exec;
    for (const std::string& argument : arguments)
        logLine += " [" + argument + "]";

    std::vector<std::string> argv;
    if (IsUrl(exec) || (exec.find('/') != std::string::npos && Exists(exec) && !IsExecutableFile(exec))) {
        // A document, a folder or an address opens in the program the
        // desktop gives it; that program takes no parameters of ours.
        const std::string opener = FindProgramFile("xdg-open");
        if (opener.empty()) {
            QV_LOG(QV_LOG_ERROR, "User button " << n << ": xdg-open not found for " << exec);
            return;
        }
        if (!arguments.empty())
            QV_LOG(QV_LOG_WARN, "User button " << n << ": parameters of " << exec << " not passed:" << logLine);
        argv = {opener, exec};
    } else {
        const std::string file = FindProgramFile(exec);
        if (file.empty() || !IsExecutableFile(file)) {
            QV_LOG(QV_LOG_WARN, "User button " << n << ": program " << exec << " not found");
            return;
        }
        argv.push_back(file);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
    }
    QV_LOG(QV_LOG_INFO, "User button " << n << " starts " << logLine);
    if (StartDetachedCall)
        StartDetachedCall(argv);
}
