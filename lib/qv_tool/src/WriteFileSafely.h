#pragma once
// The one writer of the files a user or another program reads later (DICOM
// files, the media index, thumbnails, cached pictures): the new bytes go to
// a temporary file in the same folder, which replaces the old file in one
// step once it is complete and on disk. Readers see the old file or the new
// one, never a cut one, whatever happens during the write.

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

// How a safe write ended.
enum class FileWriteEnd
{
    Written,      // the new file stands under the name
    NotCreated,   // nothing could be begun: the name is refused or no file can be made beside it
    NotWritten    // the write, or putting the file in place, failed
};

// Writes `bytes` as the file `path`. A new name gets `mode` less the umask; a
// file it replaces keeps those of its mode bits that `mode` allows (so a name
// that MakePrivateFile reserved with 0600 stays 0600) and, where the system
// lets us, its owner. A symbolic link at the name is replaced by the file,
// its target left alone. A folder, another kind of file, or a file the user
// may not write (IsReadOnlyFile) is refused with nothing touched. On every
// end but Written the old file stays as it was, no temporary file remains,
// and `error` says why ("<path>: <reason>"; errno holds the reason's code).
FileWriteEnd WriteFileSafely(const std::string& path, std::string_view bytes, mode_t mode, std::string& error);

// True when the file (or folder) at `path` (a link followed) is there and
// the user may not change it: the system refuses write access, or the
// owner's write bit is clear. The bit counts even for the administrator,
// whom the system lets write anything: a file or folder made read-only
// stays untouched.
bool IsReadOnlyFile(const std::string& path);

// The reason a file could not be written, in German, for the user's
// messages ("kein Speicherplatz auf dem Datenträger", ...); the system's own
// text for the rare ones.
std::string WriteFailureText(int error);

// Writes all of `bytes` to the descriptor, again after an interruption;
// false with errno set when a write failed.
bool WriteAllBytes(int fd, std::string_view bytes);

// The call WriteAllBytes (and so every safe write) puts bytes into a file
// with: the system's write(2). A test puts one in its place that fails as a
// full disk does where no small file system can be mounted, and restores
// the old one; threads that write meanwhile read it without a lock.
using FileWriteCall = ssize_t (*)(int fd, const void* data, size_t size);
// Sets the call (nullptr: the system's write) and returns the one it replaced.
FileWriteCall SetFileWriteCall(FileWriteCall call);
