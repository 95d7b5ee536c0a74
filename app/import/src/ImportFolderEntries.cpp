// Listing a folder's entries for the imports and the copy window's index.

#include "ImportFolderEntries.h"

#include <sys/stat.h>
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace {

std::string FolderImportLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Names without regard to (ASCII) case, equal ones in byte order, so the
// order is the same on every file system.
bool FolderImportNameBefore(const std::string& a, const std::string& b)
{
    const std::string la = FolderImportLower(a);
    const std::string lb = FolderImportLower(b);
    return la != lb ? la < lb : a < b;
}

// A regular file (or a link to one), a real folder (not a link), or other.
FolderImportEntry KindOfImportEntry(const TQVString& path)
{
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0)
        return FolderImportEntry::Other;
    if (S_ISDIR(own.st_mode))
        return FolderImportEntry::Folder;
    struct stat target {};
    if (S_ISREG(own.st_mode) || (S_ISLNK(own.st_mode) && ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)))
        return FolderImportEntry::File;
    return FolderImportEntry::Other;
}

} // namespace

TQVString FolderImportJoin(const TQVString& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool ListImportEntries(const TQVString& folder, FolderImportEntry kind, bool withDotNames,
                       std::vector<TQVString>& names)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return false;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || (!withDotNames && name.front() == '.'))
            continue;
        if (KindOfImportEntry(FolderImportJoin(folder, name)) == kind)
            found.push_back(name);
    }
    std::sort(found.begin(), found.end(), FolderImportNameBefore);
    names.assign(found.begin(), found.end());
    return true;
}
