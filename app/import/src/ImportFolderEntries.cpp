// Listing a folder's entries for the imports and the copy window's index.

#include "ImportFolderEntries.h"

#include "QVLog.h"

#include <sys/stat.h>
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits.h>
#include <stdlib.h>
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

// A regular file of the folder (or a link to one inside it), a real folder
// (not a link), or other.
FolderImportEntry KindOfImportEntry(const TQVString& path, MediumFiles& medium)
{
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0)
        return FolderImportEntry::Other;
    if (S_ISDIR(own.st_mode))
        return FolderImportEntry::Folder;
    return medium.Of(path) == MediumEntry::File ? FolderImportEntry::File : FolderImportEntry::Other;
}

} // namespace

TQVString FolderImportJoin(const TQVString& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool ListImportEntries(const TQVString& folder, FolderImportEntry kind, bool withDotNames,
                       std::vector<TQVString>& names, MediumFiles* leftOut)
{
    MediumFiles own(folder);
    MediumFiles& medium = leftOut != nullptr ? *leftOut : own;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return false;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || (!withDotNames && name.front() == '.'))
            continue;
        if (KindOfImportEntry(FolderImportJoin(folder, name), medium) == kind)
            found.push_back(name);
    }
    std::sort(found.begin(), found.end(), FolderImportNameBefore);
    names.assign(found.begin(), found.end());
    return true;
}

namespace {

// The path with every link on its way followed; empty when it leads nowhere.
std::string RealPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace

MediumFiles::MediumFiles(const TQVString& root)
{
    m_root = RealPath(root);
    if (m_root.empty())
        m_root = root;
}

bool MediumFiles::insideRoot(const std::string& real) const
{
    if (real.empty())
        return false;
    if (real == m_root || m_root == "/")
        return true;
    return real.size() > m_root.size() && real.compare(0, m_root.size(), m_root) == 0 && real[m_root.size()] == '/';
}

MediumEntry MediumFiles::Of(const TQVString& path)
{
    MediumEntry entry = MediumEntry::File;
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        entry = MediumEntry::Missing;
    } else {
        // The folder the entry lies in, resolved once for all its entries.
        const size_t slash = path.find_last_of('/');
        const std::string parent = slash == TQVString::npos ? std::string(".") : std::string(path.substr(0, slash));
        auto known = m_folders.find(parent);
        if (known == m_folders.end())
            known = m_folders.emplace(parent, insideRoot(RealPath(parent.empty() ? "/" : parent))).first;
        struct stat target {};
        if (!known->second) {
            entry = MediumEntry::LeadsOut;
        } else if (S_ISLNK(own.st_mode)) {
            const std::string real = RealPath(path);
            if (real.empty())
                entry = MediumEntry::NotRegular; // a link leading nowhere
            else if (!insideRoot(real))
                entry = MediumEntry::LeadsOut;
            else if (::stat(real.c_str(), &target) != 0 || !S_ISREG(target.st_mode))
                entry = MediumEntry::NotRegular;
        } else if (!S_ISREG(own.st_mode)) {
            entry = MediumEntry::NotRegular;
        }
    }
    ++m_counts[static_cast<size_t>(entry)];
    return entry;
}

void MediumFiles::LogLeftOut(const TQVString& what) const
{
    if (const size_t n = Count(MediumEntry::NotRegular); n > 0)
        QV_LOG(QV_LOG_WARN, what << ": " << n << " entries that are no regular file (pipe, device, socket) left out");
    if (const size_t n = Count(MediumEntry::LeadsOut); n > 0)
        QV_LOG(QV_LOG_WARN, what << ": " << n << " links leading out of " << m_root << " left out");
}
