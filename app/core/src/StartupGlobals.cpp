/*
 * Defines the start-up values with the defaults they hold until the start sets them, and finds the
 * archive folder by comparing the device numbers that stat reports.
 */
#include "StartupGlobals.h"

#include "ProgramInfo.h"

#include <sys/stat.h>

TQVString FileVersion;
TQVString VersionText;
bool LockMemoryEnabled = false;
bool DefaultBranding = false;
TQVString CloudBaseAddress;
TQVString CloudUser;
TQVString CloudPassword;
TQVString CloudFolderName;

bool DownloadFoldersLoaded = false;
bool ItemOpening = false;
TQVString WorkstationName;
int32_t DataSendBuffer = 32768;
int32_t DataReceiveBuffer = 4194304;
int32_t DataSoftwareBuffer = 32768;
int32_t CtrlSendBuffer = 32768;
int32_t CtrlReceiveBuffer = 32768;
int32_t CtrlSoftwareBuffer = 32768;
bool KeepAlive = true;

TQVString ImportFolder;
bool UrlCall = false;
bool TextCall = false;

TQVString DefaultArchiveFolderOf(const TQVString& programFile)
{
    // The mount point is the last folder, going up from the file, that is on
    // the same device as the file.
    std::string mountPoint = "/";
    struct stat file {};
    // An empty, relative or missing path skips the walk and gives "/ARCHIVE"; the leading '/'
    // ensures that rfind finds a slash at each step.
    if (!programFile.empty() && programFile[0] == '/' && ::stat(programFile.c_str(), &file) == 0) {
        std::string folder = programFile;
        for (;;) {
            const size_t slash = folder.rfind('/');
            folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
            struct stat st {};
            // With /mnt/data mounted, /mnt/data/bin/app climbs to /mnt/data and stops at /mnt,
            // giving /mnt/data/ARCHIVE.
            if (::stat(folder.c_str(), &st) != 0 || st.st_dev != file.st_dev)
                break;
            mountPoint = folder;
            if (folder == "/")
                break;
        }
    }
    // The root already ends in '/', so it gets no second one.
    if (mountPoint.back() != '/')
        mountPoint += '/';
    return mountPoint + "ARCHIVE";
}

TQVString DefaultArchiveFolder()
{
    return DefaultArchiveFolderOf(GetModuleFileNameA());
}
