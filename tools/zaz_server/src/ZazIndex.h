#pragma once
// The index of the served folder: the header of every DICOM file below the
// root in patient, study (DcmStudy), series and image tables, keyed by numbers
// that belong to the UIDs. The numbers are kept in the database, so a folder
// gives the same numbers at every start and a file added later renumbers
// nothing. Texts are stored in UTF-8.

#include <filesystem>
#include <string>
#include <vector>

namespace zaz {

class ZazDatabase;

// Makes the index tables, the answer views and the query routes.
// Throws std::runtime_error when a statement fails.
void CreateIndexTables(ZazDatabase& database);

// Reads every file below `root` (in path order, pixel data not loaded) into
// the index tables; files in `skip` (the database's own) and the thumbnail
// folder are left out. Returns one line per file that was not indexed.
std::vector<std::string> BuildIndex(ZazDatabase& database, const std::filesystem::path& root,
                                    const std::vector<std::filesystem::path>& skip = {});

// The folder of the generated thumbnails below the root.
inline constexpr const char* kThumbnailFolder = ".zaz_thumbs";

} // namespace zaz
