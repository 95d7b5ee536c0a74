#pragma once
// Folders and files of this user that hold patient data (copies, thumbnails,
// temporary files below TEMP).

#include <string>
#include <string_view>
#include <sys/types.h>

// Makes the folder with mode 0700 when it is missing. False, with `error`
// telling why, when it cannot be made, or when what stands there is a
// symbolic link, no folder, or a folder of another user: patient data must
// not go where someone else can read or redirect it.
bool MakePrivateFolder(const std::string& folder, std::string& error);

// Makes the new file `path` with `mode` (less the umask; 0600 below the work
// folder) and writes `bytes` into it; empty bytes reserve the name, which
// WriteFileSafely may later fill keeping the mode. Never opens a file that
// stands there already, nor writes through a symbolic link. False, with
// `error` telling why and nothing left under the name, when the name is taken
// or the file cannot be made or written.
bool MakePrivateFile(const std::string& path, std::string_view bytes, mode_t mode, std::string& error);
