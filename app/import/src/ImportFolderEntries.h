#pragma once
// The entries of a folder as the imports and the copy window's index read
// them.

#include "TQVString.h"

#include <string>
#include <vector>

enum class FolderImportEntry
{
    File,
    Folder,
    Other
};

// The names of the folder's entries of the kind (a file: a regular file or a
// link to one; a folder: a real folder, not a link), sorted by name without
// regard to case; names starting with "." only with `withDotNames`. False
// when the folder cannot be listed.
// The path of an entry of the folder (one "/" between them).
TQVString FolderImportJoin(const TQVString& folder, const std::string& name);

bool ListImportEntries(const TQVString& folder, FolderImportEntry kind, bool withDotNames,
                       std::vector<TQVString>& names);
