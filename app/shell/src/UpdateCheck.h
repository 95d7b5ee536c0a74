#pragma once
// The update check: release manifests, the web route that fetches a newer
// release from the update server into the update folder, and the start of the
// site's updater.

#include "TQVString.h"

#include <cstdint>
#include <optional>
#include <vector>

class TDcmDownLoadThread;

// The web route: fetches the update server's manifest, compares it with the
// one installed beside the program, downloads every file that differs, moves
// them into the update folder and starts the updater. Runs once during the
// start in web-portal use.
void CheckForUpdate();

// One file of a release to fetch: its entry SUBDIR + "\" + NAME (a leading
// "\" when SUBDIR is empty), and the checksum the server's manifest gives it.
struct UpdateFileEntry
{
    TQVString Entry;
    TQVString Md5;
};

// The folder of the devodir this source tree built (with its trailing "/"):
// a program run from there is a developer's, which no updater replaces.
TQVString DevelopersBuildFolder();

// The caption of the update check's messages.
inline constexpr const char* UpdateCaption = "Devodir Update";

// Whether an entry may be fetched: after the leading "\" of an empty SUBDIR,
// no step (between "/" or "\") is empty or "..", and the text neither starts
// at a root ("/", "\") nor with a drive ("C:"). A refused entry would write
// outside the download folder.
bool IsSafeUpdateEntry(const TQVString& entry);

// The local file of an entry below the download folder (with its trailing
// "/"), and its address below the update server's base: "\" turned into "/",
// no step for an empty SUBDIR.
TQVString UpdateEntryFile(const TQVString& downloadFolder, const TQVString& entry);
TQVString UpdateEntryAddress(const TQVString& server, const TQVString& entry);

// Manifests of other file sets (the cloud library's) follow the same rules.
// The entries of the server's manifest that differ from the installed one's
// when it is newer, as TNEWDATAFORM::GetUpdateFileList gives them, with
// `folder` + SUBDIR made for each listed entry.
std::optional<std::vector<UpdateFileEntry>> ChangedManifestFiles(const TQVString& installedManifest,
                                                                 const TQVString& serverManifest,
                                                                 const TQVString& excludedName,
                                                                 const TQVString& folder);
// An entry's address below a folder address (ending with "/").
TQVString ManifestEntryAddress(const TQVString& folderAddress, const TQVString& entry);
// Fetches one entry from below `folderAddress` into `folder` (with its
// trailing "/"), replacing what stood there, and checks its checksum; false
// with an ERROR line when the entry is refused, not fetched, or has another
// checksum.
bool FetchManifestFile(TDcmDownLoadThread& thread, const TQVString& folderAddress, const TQVString& folder,
                       const UpdateFileEntry& file);

// TEMP/Devodir and the work folder below it (the download or the update
// folder), made private when missing; false with an ERROR line when either
// cannot be.
bool MakeUpdateWorkFolder(const TQVString& folder);

// A message box of the update check (caption UpdateCaption); the button
// pressed, IDNO without an application.
int UpdateMessage(const TQVString& text, uint32_t flags);
// Tells of a newer release or asks about it: with ForceUpdate the
// information box, whose OK goes on; otherwise (or when that box is not
// confirmed) the question, whose Yes goes on. True to go on.
bool ConfirmUpdate();
// "Es können nicht alle Updatedateien vom Server runtergeladen werden." with
// the error icon.
void ShowUpdateFailure();
