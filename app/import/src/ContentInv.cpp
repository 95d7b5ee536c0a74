#include "ContentInv.h"

#include "Cp1252.h"
#include "QVException.h"
#include "QVLog.h"
#include "TBDTParser.h"
#include "TListView.h"
#include "WriteFileSafely.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const Separator = ";;;";
const char* const ReportMark = "BEFUND_BDT";
// The mark of the line that opens the values after the counted rows, and
// the names it gives their fields.
const char* const StudyMark = "#Devodir";
const char* const FileName = "File";
const char* const StudyTimeName = "StudyTime";
const char* const AccessionName = "AccessionNumber";
const char* const SizeName = "Size";
const char* const ModifiedName = "Modified";
// Digits of the nanoseconds of a modification time as written.
constexpr int NanosecondDigits = 9;
constexpr int64_t NanosecondsPerSecond = 1000000000;
// How long the thread writing the file is waited for at a time.
constexpr std::chrono::milliseconds WriteWaitStep{5};

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
}

// The last component of a path written with either kind of slash; a single
// trailing slash is ignored. A path with no slash at all gives "".
TQVString LastPathPart(const TQVString& path)
{
    TQVString text = path;
    if (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    const size_t at = text.find_last_of("\\/");
    return at == TQVString::npos ? TQVString() : TQVString(text.substr(at + 1));
}

// The text without leading and trailing blanks and control characters.
TQVString Trimmed(const TQVString& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    return TQVString(text.substr(first, last - first));
}

// A value after the counted rows: trimmed and made safe; an empty one stays
// empty (no study has the accession number "0").
TQVString StudyValue(const TQVString& text)
{
    return ContentInvSafeValue(Trimmed(text));
}

// The fields of a line joined by ";;;", all of them.
std::vector<TQVString> SplitFields(const TQVString& line)
{
    std::vector<TQVString> fields;
    size_t pos = 0;
    for (;;) {
        const size_t at = line.find(Separator, pos);
        fields.emplace_back(line.substr(pos, at == TQVString::npos ? TQVString::npos : at - pos));
        if (at == TQVString::npos)
            return fields;
        pos = at + 3;
    }
}

// A file's state as its line after the counted rows holds it: the size, and
// the modification time as seconds "." nine digits of nanoseconds; empty
// texts for a file that could not be looked at.
TQVString SizeText(const std::optional<ContentInvFileState>& state)
{
    return state ? TQVString(std::to_string(state->Size)) : TQVString();
}

TQVString ModifiedText(const std::optional<ContentInvFileState>& state)
{
    if (!state)
        return TQVString();
    std::string fraction = std::to_string(state->Nanoseconds);
    fraction.insert(0, static_cast<size_t>(NanosecondDigits) - std::min<size_t>(fraction.size(), NanosecondDigits), '0');
    return TQVString(std::to_string(state->Seconds) + "." + fraction);
}

// The whole text as a number of its own; none for anything else.
std::optional<int64_t> WholeNumber(std::string_view text, bool allowSign)
{
    if (text.empty() || (!allowSign && text.front() == '-'))
        return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The state written by SizeText and ModifiedText; none when either text is
// anything else (an empty one: the file could not be looked at then).
std::optional<ContentInvFileState> ParseState(const TQVString& size, const TQVString& modified)
{
    const std::optional<int64_t> bytes = WholeNumber(size, false);
    const size_t dot = modified.find('.');
    if (!bytes || dot == TQVString::npos || modified.size() - dot - 1 != NanosecondDigits)
        return std::nullopt;
    const std::optional<int64_t> seconds = WholeNumber(std::string_view(modified).substr(0, dot), true);
    const std::optional<int64_t> nanoseconds = WholeNumber(std::string_view(modified).substr(dot + 1), false);
    if (!seconds || !nanoseconds || *nanoseconds >= NanosecondsPerSecond)
        return std::nullopt;
    return ContentInvFileState{*bytes, *seconds, *nanoseconds};
}

bool SameNameNoCase(const TQVString& a, const TQVString& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A line's bytes: Windows-1252, as every reader of the format reads it, when
// it has all of the line's characters; else UTF-8, which this reader takes
// as it is, so that a name in Arabic, Greek or Japanese is not written as
// "?????".
std::string LineBytes(const TQVString& line)
{
    return FitsCp1252(line) ? Utf8ToCp1252(line) : std::string(line);
}

} // namespace

const char* const ContentInvStudyHeader = "#Devodir;;;File;;;StudyTime;;;AccessionNumber;;;Size;;;Modified";

std::optional<ContentInvFileState> ContentInvStateOf(const TQVString& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return ContentInvFileState{static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                               static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

TQVString ContentInvSafeValue(const TQVString& text)
{
    TQVString safe = text;
    for (size_t i = 0; i < safe.size(); ++i) {
        char& c = safe[i];
        if (c == '\r' || c == '\n') {
            c = ' ';
        } else if (c == ';') {
            const bool first = i == 0;
            const bool last = i + 1 == text.size();
            const bool nextToOther = (i > 0 && text[i - 1] == ';') || (!last && text[i + 1] == ';');
            if (first || last || nextToOther)
                c = ',';
        }
    }
    return safe;
}

TQVString ContentInvField(const TQVString& text)
{
    const TQVString trimmed = Trimmed(text);
    return trimmed.empty() ? TQVString("0") : ContentInvSafeValue(trimmed);
}

std::string ContentInvText(const TListView* images, const TListView* reports,
                           const std::function<void()>& betweenRows)
{
    const int32_t imageCount = images != nullptr ? images->Items().Count() : 0;
    const int32_t reportCount = reports != nullptr ? reports->Items().Count() : 0;
    std::string text = TQVString(imageCount + reportCount);
    for (int32_t i = 0; i < imageCount; ++i) {
        if (betweenRows)
            betweenRows();
        const TListItem* row = images->Items().Item(i);
        TQVString line = ContentInvSafeValue(row->Caption);
        for (int column : {0, 1, 2, 3})
            line += Separator + ContentInvField(row->SubItem(column));
        line += Separator + ContentInvSafeValue(LastPathPart(ScanValue(*row, ScanColumn::File)));
        for (int column : {5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18})
            line += Separator + ContentInvField(row->SubItem(column));
        text += "\r\n" + LineBytes(line);
    }
    for (int32_t i = 0; i < reportCount; ++i) {
        const TListItem* row = reports->Items().Item(i);
        text += "\r\n" + LineBytes(ContentInvSafeValue(row->Caption) + ";;;1;;;" +
                                   ContentInvSafeValue(ScanValue(*row, ScanColumn::SeriesNumber)) + ";;;0;;;0;;;" +
                                   ContentInvSafeValue(LastPathPart(ScanValue(*row, ScanColumn::File))) +
                                   Separator + ContentInvSafeValue(ScanValue(*row, ScanColumn::BirthDate)) +
                                   ";;;UN;;;U;;;" + ReportMark + ";;;0;;;0;;;0");
    }
    // The values the rows have no field for, after the counted rows, where
    // an image row has any: the study's, and what each file is now, which
    // the next import checks before it takes the row as it stands. An index
    // of rows without either (no file there) stays as it was.
    std::vector<std::optional<ContentInvFileState>> states(static_cast<size_t>(imageCount));
    bool afterRows = false;
    for (int32_t i = 0; i < imageCount; ++i) {
        if (betweenRows)
            betweenRows();
        const TListItem& row = *images->Items().Item(i);
        states[static_cast<size_t>(i)] = ContentInvStateOf(ScanValue(row, ScanColumn::File));
        afterRows = afterRows || states[static_cast<size_t>(i)] ||
                    !Trimmed(ScanValue(row, ScanColumn::StudyTime)).empty() ||
                    !Trimmed(ScanValue(row, ScanColumn::AccessionNumber)).empty();
    }
    if (afterRows) {
        text += TQVString("\r\n") + ContentInvStudyHeader;
        for (int32_t i = 0; i < imageCount; ++i) {
            if (betweenRows)
                betweenRows();
            const TListItem& row = *images->Items().Item(i);
            const TQVString file = ScanValue(row, ScanColumn::File);
            const std::optional<ContentInvFileState>& state = states[static_cast<size_t>(i)];
            text += "\r\n" + LineBytes(ContentInvSafeValue(LastPathPart(file)) + Separator +
                                       StudyValue(ScanValue(row, ScanColumn::StudyTime)) + Separator +
                                       StudyValue(ScanValue(row, ScanColumn::AccessionNumber)) + Separator +
                                       SizeText(state) + Separator + ModifiedText(state));
        }
    }
    return text;
}

bool FolderRefusesWriting(int error)
{
    return error == EACCES || error == EROFS || error == EPERM;
}

int32_t WriteContentInvFile(const TQVString& folder, const TListView* images, const TListView* reports,
                            const std::function<void()>& meanwhile)
{
    const TQVString path = FolderWithoutSeparator(folder) + "/content.inv";
    // The text first: nothing touches an existing index until it is ready.
    const std::string bytes = ContentInvText(images, reports, meanwhile);
    // Readable by every user the umask allows: the index travels with the
    // folder, and a reader who could not open it would see none of its
    // images. A reader never sees half an index: the old one stays until the
    // new one is complete.
    // The caller learns the system's error from errno (or the exception):
    // a full disk is told to the user, a read-only medium is not.
    // A folder made read-only takes no index, the administrator's writes
    // included: its owner's write bit says so, as a file's does.
    if (IsReadOnlyFile(FolderWithoutSeparator(folder))) {
        QV_LOG(QV_LOG_DEBUG, "cannot create " << path << ": the folder is read-only");
        errno = EACCES;
        return -2;
    }
    std::string error;
    FileWriteEnd end = FileWriteEnd::NotCreated;
    int code = 0;
    const auto write = [&] {
        end = WriteFileSafely(path, bytes, 0666, error);
        code = errno;
    };
    if (meanwhile) {
        // Only the file is touched on the other thread; the bytes, the path
        // and the results live until it is done (the future waits for it
        // even when meanwhile throws).
        std::future<void> written = std::async(std::launch::async, write);
        while (written.wait_for(WriteWaitStep) != std::future_status::ready)
            meanwhile();
        written.get();
    } else {
        write();
    }
    switch (end) {
    case FileWriteEnd::Written:
        return 0;
    case FileWriteEnd::NotCreated:
        // A folder that takes no writing is a case the caller tells; any
        // other failure is an error here.
        QV_LOG(FolderRefusesWriting(code) ? QV_LOG_DEBUG : QV_LOG_ERROR, "cannot create " << error);
        errno = code;
        return -2;
    case FileWriteEnd::NotWritten:
        break;
    }
    const TQVString reason = "Error writing " + error;
    errno = code;
    throw QVSystemException(reason, __FILE__, __LINE__);
}

bool ContentInvLineSplitter::Add(std::string_view chunk, const LineCall& line)
{
    if (m_damaged)
        return false;
    size_t start = 0;
    // The LF of a CR LF split between two chunks.
    if (m_afterCr && !chunk.empty() && chunk.front() == '\n')
        start = 1;
    m_afterCr = false;
    while (start < chunk.size()) {
        const size_t end = chunk.find_first_of("\r\n", start);
        const size_t piece = (end == std::string_view::npos ? chunk.size() : end) - start;
        if (m_line.size() + piece > m_maxLine) {
            m_damaged = true;
            m_line.clear();
            m_line.shrink_to_fit();
            return false;
        }
        m_line.append(chunk.substr(start, piece));
        if (end == std::string_view::npos)
            break;
        line(Cp1252ToUtf8(m_line, true));
        m_line.clear();
        start = end + 1;
        if (chunk[end] == '\r') {
            if (start == chunk.size())
                m_afterCr = true;
            else if (chunk[start] == '\n')
                ++start;
        }
    }
    return true;
}

bool ContentInvLineSplitter::Finish(const LineCall& line)
{
    if (m_damaged)
        return false;
    if (!m_line.empty())
        line(Cp1252ToUtf8(m_line, true));
    m_line.clear();
    return true;
}

std::vector<TQVString> ContentInvLines(std::string_view bytes)
{
    std::vector<TQVString> lines;
    ContentInvLineSplitter splitter(std::string_view::npos);
    const auto take = [&lines](TQVString&& line) { lines.push_back(std::move(line)); };
    splitter.Add(bytes, take);
    splitter.Finish(take);
    return lines;
}

int32_t ContentInvRowCount(const TQVString& firstLine)
{
    return TBDTParser::StrictNumber(firstLine);
}

ContentInvRow ParseContentInvLine(const TQVString& line, const TQVString& folder, FolderNameCache* names)
{
    // The fields: 0 to 16 end at a separator; 17 is the rest of the line,
    // further separators included.
    std::vector<TQVString> fields(18);
    const std::string text = line + Separator;
    size_t pos = 0;
    size_t taken = 0;
    for (; taken < 17; ++taken) {
        const size_t at = text.find(Separator, pos);
        if (at == std::string::npos)
            break;
        fields[taken] = text.substr(pos, at - pos);
        pos = at + 3;
    }
    if (taken == 17 && pos + 3 <= text.size())
        fields[17] = text.substr(pos, text.size() - 3 - pos);

    const TQVString file = ResolveIndexPath(folder, LastPathPart("/" + fields[5]), names);
    ContentInvRow row;
    row.caption = fields[0];
    if (fields[9] == ReportMark) {
        row.report = true;
        for (TQVString& text : row.columns)
            text = "UN";
        row.columns[ScanColumn::SeriesNumber] = fields[2];
        row.columns[ScanColumn::File] = file;
        row.columns[ScanColumn::BirthDate] = fields[6];
        row.columns[ScanColumn::RowNumber].clear();
        for (ScanColumn column : {ScanColumn::SeriesUid, ScanColumn::Thumbnail, ScanColumn::Frames,
                                  ScanColumn::BitsAllocated, ScanColumn::ImageColumns, ScanColumn::ImageRows,
                                  ScanColumn::StudyTime, ScanColumn::AccessionNumber})
            row.columns[column].clear();
        return row;
    }
    if (fields[13].empty())
        fields[13] = fields[3];
    if (fields[12].empty())
        fields[12] = "0";
    // The line's fields in the order the index writes them (field 5 is the
    // file's name, read above as a path of this folder).
    ScanRowColumns& columns = row.columns;
    columns[ScanColumn::PatientId] = fields[1];
    columns[ScanColumn::StudyDate] = fields[2];
    columns[ScanColumn::SeriesNumber] = fields[3];
    columns[ScanColumn::InstanceNumber] = fields[4];
    columns[ScanColumn::File] = file;
    columns[ScanColumn::BirthDate] = fields[6];
    columns[ScanColumn::Modality] = fields[7];
    columns[ScanColumn::Sex] = fields[8];
    columns[ScanColumn::StudyDescription] = fields[9];
    columns[ScanColumn::SopInstanceUid] = fields[10];
    columns[ScanColumn::SeriesDescription] = fields[11];
    columns[ScanColumn::Scout] = fields[12];
    columns[ScanColumn::SeriesUid] = fields[13];
    columns[ScanColumn::Frames] = fields[14];
    columns[ScanColumn::BitsAllocated] = fields[15];
    columns[ScanColumn::ImageColumns] = fields[16];
    columns[ScanColumn::ImageRows] = fields[17];
    // The writer puts "0" for every empty field. Read back as it stands, a
    // folder opened again showed a birth date "0" and a series description
    // "0" its files never had; no birth date, sex, modality or description
    // is "0", so these are empty again. Numbers and IDs keep their "0".
    for (const ScanColumn text : {ScanColumn::BirthDate, ScanColumn::Sex, ScanColumn::Modality,
                                  ScanColumn::StudyDescription, ScanColumn::SeriesDescription})
        if (columns[text] == "0")
            columns[text].clear();
    return row;
}

void ContentInvStudyLines::Take(const TQVString& line, std::deque<ContentInvRow>& rows)
{
    if (m_done)
        return;
    const std::vector<TQVString> fields = SplitFields(line);
    if (!m_headerSeen) {
        m_headerSeen = true;
        // Anything else after the counted rows is no line of values.
        std::optional<size_t> file;
        if (fields.front() == StudyMark) {
            // The first field of each name counts; names not known here
            // are fields of later versions.
            const auto place = [&fields](const char* name) -> std::optional<size_t> {
                const auto at = std::find(fields.begin() + 1, fields.end(), TQVString(name));
                return at == fields.end() ? std::nullopt
                                          : std::optional<size_t>(static_cast<size_t>(at - fields.begin()) - 1);
            };
            file = place(FileName);
            m_timeField = place(StudyTimeName);
            m_accessionField = place(AccessionName);
            m_sizeField = place(SizeName);
            m_modifiedField = place(ModifiedName);
        }
        m_fileField = file.value_or(0);
        m_done = !file || m_counted == 0;
        return;
    }
    ++m_taken;
    m_done = m_taken >= m_counted;
    while (m_cursor < rows.size() && rows[m_cursor].line < m_taken)
        ++m_cursor;
    if (m_cursor == rows.size() || rows[m_cursor].line != m_taken)
        return;
    ContentInvRow& row = rows[m_cursor];
    if (row.report || m_fileField >= fields.size() ||
        !SameNameNoCase(LastPathPart("/" + fields[m_fileField]), LastPathPart(row.columns[ScanColumn::File])))
        return;
    const auto field = [&fields](const std::optional<size_t>& at) {
        return at && *at < fields.size() ? fields[*at] : TQVString();
    };
    row.columns[ScanColumn::StudyTime] = field(m_timeField);
    row.columns[ScanColumn::AccessionNumber] = field(m_accessionField);
    row.state = ParseState(field(m_sizeField), field(m_modifiedField));
}

void ContentInvReader::Take(TQVString&& line, std::deque<ContentInvRow>& rows)
{
    if (!m_counted) {
        m_counted = true;
        const int32_t declared = ContentInvRowCount(line);
        m_negative = declared < 0;
        m_wanted = declared > 0 ? static_cast<size_t>(declared) : 0;
        m_studyLines.emplace(m_wanted);
    } else if (m_taken < m_wanted) {
        ++m_taken;
        ContentInvRow row = ParseContentInvLine(line, m_folder, m_names);
        row.line = m_taken;
        rows.push_back(std::move(row));
    } else {
        m_studyLines->Take(line, rows);
    }
}
