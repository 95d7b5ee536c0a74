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

TQVString MakeReportTempFileName(const TQVString& extension)
{
    const std::string folder = MakeWorkFolder();
    if (folder.empty())
        return TQVString();
    auto nameOf = [&](int32_t n) { return folder + "/SRDataset" + std::to_string(n) + "." + extension; };
    // Raised once, then on while the name is taken; numbers stay below 65535.
    do {
        if (ReportTempFileCounter >= ReportTempCounterLimit - 1) {
            ReportTempFileCounter = ReportTempCounterLimit;
            QV_LOG(QV_LOG_ERROR, "No free name for an SR Dataset in " << folder);
            return TQVString();
        }
        ++ReportTempFileCounter;
    } while (nameTaken(nameOf(ReportTempFileCounter)));
    const TQVString name = nameOf(ReportTempFileCounter);
    QV_LOG(QV_LOG_INFO, "Filename for SR Dataset: " << name);
    return name;
}
