#pragma once
// Walks the entries of one folder whose names match a wildcard, the way the
// Windows file search does: "*" any run of characters, "?" one character,
// letters compared without regard to ASCII case, "." and ".." reported like
// any entry.

#include "TQVFilename.h"
#include "TQVString.h"

#include <dirent.h>

#include <memory>

// The wildcard rule of every file search: "*" matches any run of characters
// (none included), "?" exactly one (UTF-8) character, other characters match
// themselves without regard to ASCII case. A pattern ending in ".*" also
// matches a name without that part, so "*.*" matches every name, also one
// without a dot.
bool QVWildcardMatch(const TQVString& pattern, const TQVString& name);

class QVFindFile
{
public:
    QVFindFile() = default;
    virtual ~QVFindFile();

    QVFindFile(const QVFindFile&) = delete;
    QVFindFile& operator=(const QVFindFile&) = delete;

    // Searches the folder part of pattern (a full name such as "/etc/cfg/*.xml")
    // for entries matching its name part; true when there is a first entry. A
    // folder that does not exist or matches nothing gives false, no error.
    bool find(const TQVFilename& pattern);
    // Moves to the next entry; throws QVException when there is no current entry.
    QVFindFile& operator++();
    bool next();

    // The current entry is a folder. A symbolic link is not, whatever it
    // points to, so walks over folder trees never leave the tree.
    bool isDirectory() const;
    // The current entry's name, without a folder part.
    TQVString getName() const;
    // The searched folder with exactly one trailing "/": getDirectory() +
    // getName() is the entry's full name.
    const TQVFilename& getDirectory() const;
    void close();

private:
    struct DirCloser
    {
        void operator()(DIR* handle) const { closedir(handle); }
    };

    // Reads entries until one matches the pattern; found tells whether there was one.
    void readMatching();

    TQVFilename m_directory;
    TQVString m_pattern;
    TQVString m_entryName;
    bool m_entryIsDirectory = false;
    std::unique_ptr<DIR, DirCloser> m_handle;
    bool m_found = false;
};
