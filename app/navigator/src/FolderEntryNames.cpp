/*
 * Tries the name as given and walks the folder only when that fails, so an exact entry wins over
 * one that differs in case; an unreadable folder gives the name back unchanged.
 */
#include "FolderEntryNames.h"

#include "QVTextHelpers.h"

#include <filesystem>
#include <system_error>

TQVString FindNameNoCase(const TQVString& folder, const TQVString& name)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // An empty folder name means the current directory.
    const fs::path base(folder.empty() ? std::string(".") : std::string(folder));
    if (fs::exists(base / std::string(name), ec))
        return name;
    fs::directory_iterator it(base, ec);
    if (ec)
        return name;
    // Stepping on with an error code keeps a read error from throwing; the walk then ends without
    // a match.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string entry = it->path().filename().string();
        if (CompareTextNoCase(entry, name) == 0)
            return TQVString(entry);
    }
    return name;
}
