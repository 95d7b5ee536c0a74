#pragma once
// What of a folder its index (content.inv) still describes. The index keeps
// each file's name, what was read from it and, in the lines after its rows,
// the file's size and modification time then: a row is taken as it stands
// only while its file is a regular file of the folder that still has both.
// A file replaced by another, a folder copied by `cp -r` (new times for every
// file), an index touched by a backup tool: none of them makes a row describe
// a file it was not made from.
//
// An index of another installation or an older version keeps no size or
// time; its rows are checked as before: a file counts as described while it
// is there, is not empty and has not changed (nor been put there) after the
// index was written: its modification and change times are not later than
// the index file's own modification time (on a file system that keeps whole
// seconds only, not in the index's second either). The change time catches
// a file copied in with its old modification time kept. The viewer checks
// every image it loads against its row as well (patient ID and SOP instance
// UID), which catches what the times cannot.
//
// A row naming a pipe, a device or a link leading out of the folder is none
// of its files. A row whose file the index no longer describes is left out,
// and the file, when it is still there, is read again.

#include "ContentInv.h"
#include "ImportFolderEntries.h"
#include "TQVString.h"

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// What a caller that reads the files itself learns of an index that no
// longer matches its folder: the files to read again (names in the folder)
// and whether the index is to be written anew.
struct IndexRefresh
{
    bool Stale = false;
    // The index counts no rows (one of an earlier version for a folder
    // without an image): it describes nothing, and the folder is read whole.
    bool Whole = false;
    std::vector<TQVString> Files;
};

class IndexedFolder
{
public:
    // folder: the indexed folder (with or without a trailing separator);
    // index: the index file.
    IndexedFolder(const TQVString& folder, const TQVString& index);

    // Makes room for the names of the rows the index counts at once, as
    // far as its bytes can hold them: a million names added one by one
    // grow their table in steps that move every name kept so far while the
    // window waits.
    void ExpectRows(size_t rows);
    // Whether the row naming `file` (folder + "/" + its name) may be taken
    // as the index wrote it; `kept` what the index kept of the file (none:
    // an index that keeps nothing of its files). The name is remembered as
    // named either way.
    bool Describes(const TQVString& file, const std::optional<ContentInvFileState>& kept = std::nullopt);
    // The names of the folder's files to read again, in name order: those
    // changed or put there after the index was written, and those of rows
    // refused as changed. Names the index itself, the pictures' folder, a
    // DICOMDIR and files that are no regular files of the folder are never
    // among them.
    std::vector<TQVString> FilesToRead();
    // Lists the folder for FilesToRead once the rows are described, on a
    // worker while `meanwhile` runs every few milliseconds on the caller's
    // thread: a folder of a million files takes seconds to walk, and the
    // window would not answer meanwhile. FilesToRead then answers from the
    // listing until a row is described as changed.
    void ListFolder(const std::function<void()>& meanwhile);
    // Whether the index no longer matches the folder: a row refused or a
    // file to read.
    bool Stale()
    {
        return !FilesToRead().empty() || m_gone + m_changed + m_medium.Count(MediumEntry::NotRegular) +
                                                 m_medium.Count(MediumEntry::LeadsOut) > 0;
    }
    // One log line for what the index no longer describes (nothing when
    // it still matches).
    void Log();

private:
    bool changedAfterIndex(const struct stat& info) const;
    std::vector<TQVString> listFilesToRead() const;

    TQVString m_folder;
    // Rows naming pipes, devices or links leading out of the folder are
    // none of its files.
    MediumFiles m_medium;
    struct stat m_index {};
    bool m_indexKnown = false;
    std::unordered_set<std::string> m_named;
    std::unordered_set<std::string> m_changedNames;
    bool m_listed = false;
    std::vector<TQVString> m_toRead;
    size_t m_gone = 0;
    size_t m_changed = 0;
};

// Removes the index of the folder `file` lies in after the file was found to
// be no longer the one its row was made from: the next import of the folder
// reads every file again and writes the index anew. A folder that takes no
// writing keeps it (the log says so).
void ForgetIndexOfFolderOf(const TQVString& file);
