/*
 * Hands out numbered file names in a private work folder. Each request first has the folder made
 * or checked, then raises the caller's counter until neither the name nor its optional companion
 * exists on disk, and can create the file at once to hold the name. Report copies share one
 * process-wide counter. Failures come back as an empty string.
 */
#include "ReportTempFile.h"

#include "QVEnvironment.h"
#include "QVLog.h"
#include "PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int32_t ReportTempFileCounter = 0;

namespace {

constexpr int32_t ReportTempCounterLimit = 65535;

// lstat does not follow links, so a symbolic link whose target is gone still counts as taken.
bool nameTaken(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string MakeWorkFolder()
{
    // The files there hold patient data: the folder must be this user's own.
    const std::string folder = GetTempDir() + "/Devodir";
    std::string error;
    if (!MakePrivateFolder(folder, error)) {
        QV_LOG(QV_LOG_ERROR, error);
        return std::string();
    }
    return folder;
}

TQVString NextWorkFileName(int32_t& counter, const TQVString& prefix, const TQVString& extension,
                           const TQVString& companion, bool reserve)
{
    const std::string folder = MakeWorkFolder();
    if (folder.empty())
        return TQVString();
    auto nameOf = [&](int32_t n) {
        return folder + "/" + static_cast<const std::string&>(prefix) + std::to_string(n) +
               static_cast<const std::string&>(extension);
    };
    // Raised once, then on while the name is taken; numbers stay below 65535.
    for (;;) {
        // 65534 is the last number handed out: a counter at 65533 still rises to it, the next turn
        // stops here. The counter then stays at 65535, so later calls with it fail at once.
        if (counter >= ReportTempCounterLimit - 1) {
            counter = ReportTempCounterLimit;
            QV_LOG(QV_LOG_ERROR, "No free number below 65535 for " << prefix << " in " << folder);
            return TQVString();
        }
        ++counter;
        const std::string name = nameOf(counter);
        const std::string companionName =
            folder + "/" + static_cast<const std::string&>(prefix) + std::to_string(counter) +
            static_cast<const std::string&>(companion);
        if (nameTaken(name) || (!companion.empty() && nameTaken(companionName)))
            continue;
        if (!reserve)
            return TQVString(name);
        std::string error;
        if (MakePrivateFile(name, std::string_view(), 0600, error))
            return TQVString(name);
        // Another instance took the name meanwhile: on to the next one.
        if (nameTaken(name))
            continue;
        // The name is still free, so no other instance caused the failure, and going on could run
        // through all remaining numbers.
        QV_LOG(QV_LOG_ERROR, error);
        return TQVString();
    }
}

// Creates no file; a second call still gets another name because the shared counter has moved on.
TQVString MakeReportTempFileName(const TQVString& extension)
{
    const TQVString name = NextWorkFileName(ReportTempFileCounter, "SRDataset", "." + extension, TQVString(), false);
    if (!name.empty())
        QV_LOG(QV_LOG_INFO, "Filename for SR Dataset: " << name);
    return name;
}
