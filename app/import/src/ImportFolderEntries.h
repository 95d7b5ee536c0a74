#pragma once
// The entries of a folder as the imports and the copy window's index read
// them.

#include "TQVString.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

enum class FolderImportEntry
{
    File,
    Folder,
    Other
};

// The path of an entry of the folder (one "/" between them).
TQVString FolderImportJoin(const TQVString& folder, const std::string& name);

class MediumFiles;

// The names of the folder's entries of the kind (a file: a regular file or a
// link to one that stays inside the folder; a folder: a real folder, not a
// link), sorted by name without regard to case; names starting with "." only
// with `withDotNames`. False when the folder cannot be listed. `leftOut`
// (when given) counts the entries that are no files of the folder.
bool ListImportEntries(const TQVString& folder, FolderImportEntry kind, bool withDotNames,
                       std::vector<TQVString>& names, MediumFiles* leftOut = nullptr);

// What a medium's index or listing names, as the medium's own files: a
// medium's files are the files inside it, so a link that leads out of its
// root is not followed, and a name that stands for a named pipe, a device
// or a socket is no file to read (opening one waits for ever or talks to
// hardware).
enum class MediumEntry
{
    File,        // a regular file inside the medium (a link staying inside it counts)
    Missing,     // nothing there
    NotRegular,  // a pipe, device, socket or folder, or a link to one
    LeadsOut,    // a link (or a path through one) leading out of the medium
};

class MediumFiles
{
public:
    // root: the medium's (or folder's) top folder.
    explicit MediumFiles(const TQVString& root);
    // What the path is; counted by kind.
    MediumEntry Of(const TQVString& path);
    // Whether the path may be read as one of the medium's files: missing
    // files are left to the reader (which says it cannot open them).
    bool Admits(const TQVString& path)
    {
        const MediumEntry entry = Of(path);
        return entry == MediumEntry::File || entry == MediumEntry::Missing;
    }
    size_t Count(MediumEntry entry) const { return m_counts[static_cast<size_t>(entry)]; }
    // One log line per kind left out (no regular file, leading out), with
    // its count; `what` names the reader and its index.
    void LogLeftOut(const TQVString& what) const;

private:
    bool insideRoot(const std::string& real) const;

    std::string m_root;
    // Whether each folder of an entry seen so far lies inside the root.
    std::unordered_map<std::string, bool> m_folders;
    size_t m_counts[4] = {};
};
