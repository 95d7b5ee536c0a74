#pragma once
// The mount table of the process (/proc/self/mountinfo): where each mounted
// file system sits and what it is. Drives are file systems with mount
// points; a drive's root is the mount point of the file system that holds a
// path. One reader serves every unit that asks for drives and their roots.

#include <string>
#include <string_view>
#include <vector>

// The process's own mount table.
inline constexpr const char* MountTableFile = "/proc/self/mountinfo";

// One line of the table, its octal escapes ("\040" for a blank) decoded.
struct MountEntry
{
    std::string MountPoint;
    // The mounted device or source ("/dev/sr0", "tmpfs").
    std::string Source;
    // The file system type ("iso9660", "ext4").
    std::string FileSystem;
};

// The entries of a table's text in its order; malformed lines are left out.
std::vector<MountEntry> ParseMountTable(std::string_view text);
// The entries of the table file; empty when it cannot be read.
std::vector<MountEntry> ReadMountTable(const std::string& file = MountTableFile);

// The mount point holding an absolute path: the innermost mount (the longest
// mount point above or at the path) of the path's nearest existing
// ancestor, symbolic links resolved; of mounts over the same point the later
// one wins, as it hides the earlier. Empty for a relative path or when no
// entry holds it.
std::string MountPointOf(const std::string& path, const std::vector<MountEntry>& table);
