#pragma once
// content.inv, the program's own index of an imported folder, as other
// installations read it: Windows-1252 text (a line with a character
// Windows-1252 lacks, a name in Greek or Japanese, in UTF-8); the first line the decimal
// number of rows; each row CR LF followed by its fields joined by ";;;"; no
// CR LF after the last row. An image row has 18 fields (the scan-list row
// without the row number and the thumbnail, the file as its last path part),
// a report row 13 with "BEFUND_BDT" in field 9.
//
// The rows have no field for the study's time and accession number, and a
// field added to a row would end up in the image height of readers that
// keep the rest of a long line there. So they follow the counted rows, where
// every reader stops: a line naming the columns (ContentInvStudyHeader),
// then one line per image row in the rows' order, its file name, study time
// and accession number. An index that lacks them (one of another
// installation or an older version) is read as before, its rows without
// them. The same lines keep what each row's file was when the index was
// written, its size and modification time (seconds and nanoseconds): a row
// is taken as it stands only while its file still has both.
//
// The format has no quoting, so values are made safe on writing rather than
// escaped: CR and LF become blanks, and a ";" next to another ";" or at
// either end of a value becomes ",". A value then never holds ";;;" and
// never runs into a separator, and every reader splits the rows as written.

#include "ScanListRows.h"
#include "TQVString.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TListView;

// The text without leading and trailing blanks and control characters, made
// safe as above; "0" when nothing is left.
TQVString ContentInvField(const TQVString& text);
// A value written unchanged by the format (caption, report fields), made
// safe as above.
TQVString ContentInvSafeValue(const TQVString& text);

// The whole file for the image rows and the report rows (either list may be
// null), in Windows-1252, a line Windows-1252 cannot hold in UTF-8.
// betweenRows runs between two image rows.
std::string ContentInvText(const TListView* images, const TListView* reports,
                           const std::function<void()>& betweenRows = {});

// Writes folder + "/content.inv": 0 written; -2 the file cannot be created
// (nothing written, an existing index kept; errno tells why); a failure
// while writing raises QVSystemException (its errno tells why).
// meanwhile (when set) runs between two rows of the text and, while the
// file is written on a thread of its own, every few milliseconds until it
// is on disk: tens of thousands of rows and a slow disk would otherwise keep
// the windows from answering.
int32_t WriteContentInvFile(const TQVString& folder, const TListView* images, const TListView* reports,
                            const std::function<void()>& meanwhile = {});

// Whether an error of writing into a folder says that the folder takes no
// writing (a CD, a read-only share, a folder of another user): a normal case
// of opening media, not a fault.
bool FolderRefusesWriting(int error);

// A row is a few hundred bytes; a line longer than this is no row of any
// writer but a damaged (or hostile) index, refused without being held whole.
constexpr size_t MaxContentInvLine = 64 * 1024;

// The lines of an index as its bytes come, chunk by chunk (CR LF, LF or CR
// end a line, also when a chunk ends between CR and LF; a line end at the
// end of the text starts no further line), decoded from Windows-1252 (a
// line that is valid UTF-8 is taken as it is). At most one line is held.
class ContentInvLineSplitter
{
public:
    using LineCall = std::function<void(TQVString&& line)>;
    explicit ContentInvLineSplitter(size_t maxLine = MaxContentInvLine) : m_maxLine(maxLine) {}

    // Hands each line the chunk completes to `line`; false (and nothing more
    // handed on, now or later) once a line is longer than the limit.
    bool Add(std::string_view chunk, const LineCall& line);
    // The text ended: hands on its last line when it has no line end.
    bool Finish(const LineCall& line);
    bool Damaged() const { return m_damaged; }

private:
    size_t m_maxLine;
    std::string m_line;
    bool m_afterCr = false;
    bool m_damaged = false;
};

// The lines of an index read as bytes, as ContentInvLineSplitter splits
// them, of any length.
std::vector<TQVString> ContentInvLines(std::string_view bytes);

// The row count of the first line; EConvertError when it is not a decimal
// integer.
int32_t ContentInvRowCount(const TQVString& firstLine);

// What a row's file was when its row was written: its size in bytes and its
// modification time.
struct ContentInvFileState
{
    int64_t Size = 0;
    int64_t Seconds = 0;
    int64_t Nanoseconds = 0;
    bool operator==(const ContentInvFileState&) const = default;
};
// The state of the file at `path` as the file system tells it now; none when
// it cannot be looked at or is no regular file.
std::optional<ContentInvFileState> ContentInvStateOf(const TQVString& path);

// One line read back: a report row (field 9 "BEFUND_BDT") in the report-row
// layout, else an image row; the row number (column 9) is left empty for
// the caller, the file is folder + "/" + field 5 resolved without regard to
// case.
struct ContentInvRow
{
    bool report = false;
    TQVString caption;
    ScanRowColumns columns;
    // The row's place among the counted rows (1 the first), which its line
    // after them names; set by the caller.
    size_t line = 0;
    // What its file was when the index was written; none in an index of
    // another installation or an older version, which kept nothing of it.
    std::optional<ContentInvFileState> state;
};
ContentInvRow ParseContentInvLine(const TQVString& line, const TQVString& folder, FolderNameCache* names = nullptr);

// The line that opens the values after the counted rows: a mark, then the
// names of the fields of the lines that follow (a reader takes the fields
// it knows by name, so fields added later do not disturb it).
extern const char* const ContentInvStudyHeader;

// The lines after the counted rows, taken one after the other into the rows
// read before them. A line is taken only into the image row at its place
// and only when it names that row's file: an index whose count is too small
// (its further rows are no lines of values) or that was edited by hand
// gives no row the values of another file.
class ContentInvStudyLines
{
public:
    // counted: the rows the first line counted.
    explicit ContentInvStudyLines(size_t counted) : m_counted(counted) {}

    // Takes the next line after the counted rows; `rows` the counted rows
    // kept so far, in their order (rows left out missing).
    void Take(const TQVString& line, std::deque<ContentInvRow>& rows);
    // Whether no further line can hold values: the first was no header, or
    // there was one for every counted row.
    bool Done() const { return m_done; }

private:
    size_t m_counted;
    bool m_headerSeen = false;
    bool m_done = false;
    // The places of the file name, the study time, the accession number and
    // the file's size and modification time in a line, as the header names
    // them.
    size_t m_fileField = 0;
    std::optional<size_t> m_timeField;
    std::optional<size_t> m_accessionField;
    std::optional<size_t> m_sizeField;
    std::optional<size_t> m_modifiedField;
    size_t m_taken = 0;
    size_t m_cursor = 0;
};

// An index's lines in their order: the first counts the rows, the lines it
// counts are rows, the lines after them the rows' study values. The import
// reads an index through it, line by line as the file comes, and so do the
// tests and the fuzzer: what they check is what a folder's import reads.
class ContentInvReader
{
public:
    // Rows are read against `folder`, their files' names looked up in
    // `names` (none: taken as written).
    ContentInvReader(TQVString folder, FolderNameCache* names) : m_folder(std::move(folder)), m_names(names) {}

    // Takes the next line; a counted row goes to `rows`. The first line's
    // count not a decimal integer: EConvertError.
    void Take(TQVString&& line, std::deque<ContentInvRow>& rows);
    bool Counted() const { return m_counted; }
    // The rows the first line counted; none for a negative count, which no
    // writer writes: NegativeCount() tells the damage.
    size_t Wanted() const { return m_wanted; }
    bool NegativeCount() const { return m_negative; }
    // Whether every counted row and every line of values has been read.
    bool Done() const { return m_counted && m_taken >= m_wanted && m_studyLines->Done(); }

private:
    TQVString m_folder;
    FolderNameCache* m_names;
    bool m_counted = false;
    bool m_negative = false;
    size_t m_wanted = 0;
    size_t m_taken = 0;
    std::optional<ContentInvStudyLines> m_studyLines;
};
