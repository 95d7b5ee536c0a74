#pragma once
// The scan-list row: one list item per image file found by an import, its
// caption the patient name and 21 column texts, each read and written by its
// name (ScanColumn) through ScanRowColumns, ScanValue and SetScanValue.
// Also the process-wide row number and the order of the scan lists, and how
// names taken from media indexes become paths of this machine.

#include "FolderEntryNames.h"
#include "ImageEntryColumns.h"
#include "TQVString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

class TListItem;
class TListView;

// The columns of a scan-list row; sub-item n of the list item is column n.
// A row becomes its series' image cache entry as it stands, so both share
// one layout.
using ScanColumn = ImageEntryColumn;

constexpr size_t ScanListColumns = ImageEntryColumns;

// The column texts of a row before it is added to a list, by name only: a
// number cannot name the wrong column.
class ScanRowColumns
{
  public:
    TQVString& operator[](ScanColumn column) { return m_texts[static_cast<size_t>(column)]; }
    const TQVString& operator[](ScanColumn column) const { return m_texts[static_cast<size_t>(column)]; }

    // In column order, for copying into a list item and cutting texts.
    auto begin() { return m_texts.begin(); }
    auto end() { return m_texts.end(); }
    auto begin() const { return m_texts.begin(); }
    auto end() const { return m_texts.end(); }
    static constexpr size_t size() { return ScanListColumns; }

  private:
    std::array<TQVString, ScanListColumns> m_texts;
};

// A column of a scan-list row in a list.
TQVString ScanValue(const TListItem& row, ScanColumn column);
void SetScanValue(TListItem& row, ScanColumn column, const TQVString& text);

// What a row of an image file holds to be shown. A file without a picture
// the program shows (a selection of key images, a map of floating-point
// values) keeps its row and its line in the folder's index, so that the
// import can tell what it found; its image size reads "0" x "0", and its
// bits allocated "0" when it has no pixel data at all.
enum class RowPicture {
    Image, // a picture, or nothing known against one (rows of a DICOMDIR)
    None,  // no pixel data
    Float, // floating-point pixel data only
};
void MarkRowWithoutPicture(ScanRowColumns& columns, RowPicture picture);
RowPicture PictureOfRow(const TListItem& row);
// Whether the trees list the row as an image of its series: a picture, or
// a document the trees list as such (a report, a presentation state, a
// plan). Other objects without a picture are left out and told.
bool IsListedAsImage(const TListItem& row);

// The running number of the rows the index readers and the server result
// rows add (ScanColumn::RowNumber); 1 when the program starts, never reset.
extern int32_t ListRowNumber;

// The longest text a row keeps of a value taken from a file or an index
// (a name, an ID, a description; DICOM allows at most 64 characters for
// most of them): a hostile file's name of 32 MB would otherwise be copied,
// compared and drawn with every row of its patient. The file and thumbnail
// paths are not cut: a cut path names another file.
constexpr size_t MaxScanRowText = 1024;

// The rows whose texts were cut to MaxScanRowText during one read, told in
// one log line naming `source` when the read ends.
class ScanRowCuts
{
public:
    explicit ScanRowCuts(TQVString source) : m_source(std::move(source)) {}
    ~ScanRowCuts();
    ScanRowCuts(const ScanRowCuts&) = delete;
    ScanRowCuts& operator=(const ScanRowCuts&) = delete;

    // One more row with `texts` texts cut, the longest `longest` long.
    void Add(size_t texts, size_t longest);
    size_t Rows() const { return m_rows; }

private:
    TQVString m_source;
    size_t m_rows = 0;
    size_t m_texts = 0;
    size_t m_longest = 0;
};

// Cuts the caption and the columns other than the paths (File, Thumbnail) to
// MaxScanRowText; the number of texts cut, and the longest length before.
size_t CutScanRowTexts(TQVString& caption, ScanRowColumns& columns, size_t& longest);

// Appends a row with the caption and the 21 columns to the list, its texts
// cut as CutScanRowTexts does: counted into `cuts`, or logged for the row
// without it.
TListItem* AddScanRow(TListView& list, const TQVString& caption, const ScanRowColumns& columns,
                      ScanRowCuts* cuts = nullptr);
// The same, taking the texts over rather than copying them.
TListItem* AddScanRow(TListView& list, TQVString&& caption, ScanRowColumns&& columns, ScanRowCuts* cuts = nullptr);

// The sort callback of the scan lists, negative when a comes first. Rows
// order field by field: the caption without regard to case, then the study
// date of the StudyDate column (characters 7-10, 4-5 and 1-2: year, month, day) from the
// newest to the oldest, the modality without regard to case, the scout flag
// ("0" counts as "x", so scouts come first), then series and instance number
// (trimmed, left-padded with "0" to ten characters) without regard to case.
// Each step is a strict weak ordering, so the whole is one.
int CompareScanItems(TListItem* a, TListItem* b, intptr_t param);

// "DD.MM.YYYY" of a DICOM date YYYYMMDD or an ACR-NEMA date YYYY.MM.DD; ten
// blanks for anything else, so that a key after it in the StudyDate column keeps its
// place.
TQVString DayMonthYear(const TQVString& date);

// Sorts a scan list with CompareScanItems (stable).
void SortScanList(TListView& list);
// The same for lists of any length while the window answers: `meanwhile`
// runs every few milliseconds while the rows' keys are taken and sorted
// beside the calling thread. A list changed meanwhile stays unsorted.
void SortScanList(TListView& list, const std::function<void()>& meanwhile);

// The folder text without trailing separators ("/" stays "/").
TQVString FolderWithoutSeparator(const TQVString& folder);

// The names of folders without regard to (ASCII) case, each folder listed
// once: an index that names thousands of files of one folder resolves them
// in linear time. Answers as FindNameNoCase, as the folders stood when first
// asked.
class FolderNameCache
{
public:
    // `meanwhile` runs every few milliseconds while a folder is listed: a
    // folder of a million files takes seconds.
    explicit FolderNameCache(std::function<void()> meanwhile = {}) : m_meanwhile(std::move(meanwhile)) {}
    // The entry of the folder named `name` exactly or but for ASCII case;
    // `name` itself where the folder holds none (or cannot be listed).
    TQVString Find(const TQVString& folder, const TQVString& name);
    // The same, empty where the folder holds no such entry.
    std::optional<TQVString> FindEntry(const TQVString& folder, const TQVString& name);
    // How many folders were listed (each once).
    size_t FoldersListed() const { return m_folders.size(); }

private:
    std::function<void()> m_meanwhile;
    struct Listing
    {
        std::unordered_set<std::string> exact;
        // The ASCII-lower-case name and the first entry of that name.
        std::unordered_map<std::string, std::string> folded;
    };
    std::unordered_map<std::string, Listing> m_folders;
    // The names of the folder's entries; reads nothing of the cache.
    static Listing listFolder(const std::string& folder);
};

// folder + "/" + a relative path written on Windows ("\" or "/" between
// its parts), each part resolved with FindNameNoCase (or the cache, when
// given) below the one before; empty parts, "." and ".." are dropped, so the
// path stays below the folder.
TQVString ResolveIndexPath(const TQVString& folder, const TQVString& relative, FolderNameCache* cache = nullptr);

// Whether the file exists (a regular file or a link to one).
bool IndexFileExists(const TQVString& path);
