#pragma once
// Release manifests (KV_Version.xml and the server's copy): the files of a
// newer release that differ from the installed ones, and fetching one of them
// with its checksum into a folder without leaving it. The program's update
// check and the cloud library's update both use them.

#include "TQVString.h"

#include <cstdint>
#include <optional>
#include <vector>

class TDcmDownLoadThread;

// One file of a release to fetch: its entry SUBDIR + "\" + NAME (a leading
// "\" when SUBDIR is empty), and the checksum the server's manifest gives it.
struct UpdateFileEntry
{
    TQVString Entry;
    TQVString Md5;
};

// Whether an entry may be fetched: after the leading "\" of an empty SUBDIR,
// no step (between "/" or "\") is empty or "..", and the text neither starts
// at a root ("/", "\") nor with a drive ("C:"). A refused entry would write
// outside the download folder.
bool IsSafeUpdateEntry(const TQVString& entry);

// The local file of an entry below the download folder (with its trailing
// "/"): "\" turned into "/".
TQVString UpdateEntryFile(const TQVString& downloadFolder, const TQVString& entry);
// An entry's address below a folder address (ending with "/").
TQVString ManifestEntryAddress(const TQVString& folderAddress, const TQVString& entry);

// A manifest's creation key: DATE (DD.MM.YYYY) and TIME (HH:MM:SS) as
// YYYYMMDDHHMMSS, from whatever parts the texts hold.
TQVString ManifestCreationKey(const TQVString& date, const TQVString& time);

// The entries of the server's manifest that differ from the installed one's
// when it is newer, as the update check lists them, with
// `folder` + SUBDIR made for each listed entry.
std::optional<std::vector<UpdateFileEntry>> ChangedManifestFiles(const TQVString& installedManifest,
                                                                 const TQVString& serverManifest,
                                                                 const TQVString& excludedName,
                                                                 const TQVString& folder);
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

// The folder's name without trailing "/" (a lone "/" stays).
TQVString FolderWithoutTrailingSlash(TQVString folder);
