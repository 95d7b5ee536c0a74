// The update check over HTTP: the update server's manifest against the one
// installed beside the program, the changed files fetched into the download
// folder and moved into the update folder, and the site's updater started.
// Everything runs on the GUI thread; each download is synchronous.

#include "UpdateCheck.h"

#include "DownloadPanel.h"
#include "MoveDirectoryTree.h"
#include "PrivateFolder.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVSpawn.h"
#include "QVSystemTool_Win32.h"
#include "QVTextHelpers.h"
#include "ReleaseManifest.h"
#include "ScanListRows.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"
#include "TNEWDATAFORM.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <unistd.h>

#ifndef DEVODIR_BUILD_PROGRAM_FOLDER
// Takes an update from manifest comparison to a running updater, with CheckForUpdate driving the
// steps and leaving at the first one that fails or is declined. The download folder is emptied
// first, then receives the server's manifest and, once the user agrees, the changed files. Only
// when every file has arrived is the folder's content moved to the update folder, so a broken
// download does not reach it. StartUpdater comes last because a successful start closes the
// program's instances.
#define DEVODIR_BUILD_PROGRAM_FOLDER ""
#endif

namespace {

// Brings its own slashes at both ends: a server "srv" gives the base "srv/zuvor/kv/KV_Update/", to
// which file names are added directly.
const char* const UpdatePath = "/zuvor/kv/KV_Update/";
// A local name only: the server offers this manifest as KV_Version.xml, and it is saved under this
// name.
const char* const ServerManifestName = "KV_Version_Server.xml";
const char* const InstalledManifestName = "KV_Version.xml";
const char* const UpdaterName = "KVUpdate";

// Empties the download folder: it is the update check's own, and a file left
// by an earlier check that failed must not reach the next release.
void emptyDownloadFolder(const TQVString& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator it(std::string(folder), error);
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        // Kept apart from the loop's error, so one entry that cannot be removed is logged and the
        // rest are still deleted.
        std::error_code removeError;
        std::filesystem::remove_all(it->path(), removeError);
        if (removeError)
            QV_LOG(QV_LOG_WARN, "Update download folder: " << it->path().string() << " stays: " << removeError.message());
    }
}

} // namespace

int UpdateMessage(const TQVString& text, uint32_t flags)
{
    return Application != nullptr ? Application->MessageBox(text, UpdateCaption, flags) : IDNO;
}

bool ConfirmUpdate()
{
    // Without an Application both boxes return IDNO, so even a forced update does not go on.
    if (ForceUpdate
        && UpdateMessage("Eine neue Version ist verfügbar. Es wird jetzt ein Update installiert.",
                         MB_OK | MB_ICONINFORMATION)
               == IDOK)
        return true;
    return UpdateMessage("Eine neue Version ist verfügbar. Möchten Sie das Update installieren?",
                         MB_YESNO | MB_ICONQUESTION)
           == IDYES;
}

void ShowUpdateFailure()
{
    UpdateMessage("Es können nicht alle Updatedateien vom Server runtergeladen werden.", MB_OK | MB_ICONERROR);
}

TQVString DevelopersBuildFolder()
{
    return DEVODIR_BUILD_PROGRAM_FOLDER;
}

std::optional<std::vector<UpdateFileEntry>> TNEWDATAFORM::GetUpdateFileList(const TQVString& installedManifest,
                                                                           const TQVString& serverManifest,
                                                                           const TQVString& excludedName)
{
    return ChangedManifestFiles(installedManifest, serverManifest, excludedName, GetDownloadDir());
}

TQVString TNEWDATAFORM::CreationKey(const TQVString& date, const TQVString& time)
{
    return ManifestCreationKey(date, time);
}

TQVString UpdateEntryAddress(const TQVString& server, const TQVString& entry)
{
    return ManifestEntryAddress(server + UpdatePath, entry);
}

TQVString TNEWDATAFORM::GetProgramDir()
{
    // ProgramDirCall, when set, replaces the real program folder for both the manifest lookup and
    // the updater start.
    return ProgramDirCall ? ProgramDirCall() : GetExeDir();
}

bool TNEWDATAFORM::DownloadUpdateFiles(const std::vector<UpdateFileEntry>& entries, int32_t)
{
    const TQVString downloadFolder = GetDownloadDir();
    if (!MakeUpdateWorkFolder(downloadFolder))
        return false;
    TDcmDownLoadThread* thread = StartPortalDownloadThread();
    for (const UpdateFileEntry& file : entries) {
        // Each download blocks the GUI thread, so waiting messages are handled between files.
        if (Application != nullptr)
            Application->ProcessMessages();
        // A hidden panel is centred before each file, but shown only when running without the
        // database.
        if (Calls.DownloadPanelExists() && !Calls.DownloadPanelVisible()) {
            Calls.CentreDownloadPanel();
            if (NoDatabase)
                Calls.ShowDownloadPanel();
        }
        // The first failure ends the run; files already fetched stay in the download folder until
        // the next check empties it.
        if (!FetchManifestFile(*thread, UpServer + UpdatePath, downloadFolder, file))
            return false;
    }
    return true;
}

bool TNEWDATAFORM::StartUpdater()
{
    const TQVString programDir = GetProgramDir();
    const TQVString buildFolder = BuildFolderCall ? BuildFolderCall() : DevelopersBuildFolder();
    // Compared without trailing slash and case, so "/opt/Dev/" and "/opt/dev" count as the same
    // folder; an empty build folder skips the test.
    if (!buildFolder.empty()
        && CompareTextNoCase(FolderWithoutTrailingSlash(programDir), FolderWithoutTrailingSlash(buildFolder)) == 0) {
        QV_LOG(QV_LOG_INFO, "Update ready in " << GetUpdateDir() << "; the developers' build starts no updater");
        return false;
    }
    // The name is appended directly, so programDir must end in a slash.
    const TQVString updater = programDir + UpdaterName;
    std::vector<std::string> argv{updater};
    // Only the program's first parameter is passed on to the updater, and none at all when it is
    // empty.
    const TQVString parameter =
        FirstParameterCall ? FirstParameterCall() : (Application != nullptr ? Application->ParamStr(1) : TQVString());
    if (!parameter.empty())
        argv.push_back(parameter);
    int error = 0;
    pid_t pid = -1;
    // A missing or non-executable updater leaves pid at -1 with the reason from errno, so it
    // shares the failure branch with a failed spawn.
    if (::access(updater.c_str(), X_OK) != 0)
        error = errno;
    else
        pid = SpawnProgram(argv, FolderWithoutTrailingSlash(programDir), error);
    if (pid < 0) {
        QV_LOG(QV_LOG_ERROR, "Updater " << updater << " cannot be started: " << std::strerror(error));
        UpdateMessage("Das Update kann nicht gestartet werden: KVUpdate fehlt.", MB_OK | MB_ICONERROR);
        return false;
    }
    ReapInBackground(pid);
    // Reached only once the updater is running; after a failed start the instances stay open.
    if (CloseAllInstancesCall)
        CloseAllInstancesCall();
    else
        CloseAllInstances();
    return true;
}

void CheckForUpdate()
{
    TNEWDATAFORM* form = NEWDATAFORM;
    if (form == nullptr || UpServer.empty())
        return;
    if (!BaseDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(std::string(BaseDir), error);
    }
    const TQVString downloadFolder = GetDownloadDir();
    if (!MakeUpdateWorkFolder(downloadFolder))
        return;
    // Must come before the manifest download, which writes into this same folder.
    emptyDownloadFolder(downloadFolder);

    const TQVString serverManifest = downloadFolder + ServerManifestName;
    if (!StartPortalDownloadThread()->DownloadFile(UpServer + UpdatePath + InstalledManifestName, serverManifest))
        return;
    const TQVString programDir = form->GetProgramDir();
    // The installed manifest is looked up regardless of case, so a differently cased file name is
    // still found.
    const std::optional<std::vector<UpdateFileEntry>> list = form->GetUpdateFileList(
        programDir + FindNameNoCase(programDir, InstalledManifestName), serverManifest, "");
    // No usable list and no changed files both end the check without a message.
    if (!list || list->empty())
        return;

    if (!ConfirmUpdate())
        return;

    if (!form->DownloadUpdateFiles(*list, 0)) {
        ShowUpdateFailure();
        return;
    }
    const TQVString updateFolder = GetUpdateDir();
    if (!MakeUpdateWorkFolder(updateFolder))
        return;
    MoveDirectoryTree(FolderWithoutTrailingSlash(downloadFolder), FolderWithoutTrailingSlash(updateFolder));
    form->StartUpdater();
}
