#include "ContentInv.h"

#include "Cp1252.h"
#include "QVException.h"
#include "QVLog.h"
#include "TBDTParser.h"
#include "TListView.h"
#include "WriteFileSafely.h"

#include <cerrno>
#include <chrono>
#include <future>

namespace {

const char* const Separator = ";;;";
const char* const ReportMark = "BEFUND_BDT";
// How long the thread writing the file is waited for at a time.
constexpr std::chrono::milliseconds WriteWaitStep{5};

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
}

// The text after the last "\" or "/", one trailing separator dropped first;
// empty without a separator.
TQVString LastPathPart(const TQVString& path)
{
    TQVString text = path;
    if (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    const size_t at = text.find_last_of("\\/");
    return at == TQVString::npos ? TQVString() : TQVString(text.substr(at + 1));
}

} // namespace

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
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    if (first == last)
        return "0";
    return ContentInvSafeValue(TQVString(text.substr(first, last - first)));
}

std::string ContentInvText(const TListView* images, const TListView* reports,
                           const std::function<void()>& betweenRows)
{
    const int32_t imageCount = images != nullptr ? images->Items().Count() : 0;
    const int32_t reportCount = reports != nullptr ? reports->Items().Count() : 0;
    TQVString text(imageCount + reportCount);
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
        text += "\r\n" + line;
    }
    for (int32_t i = 0; i < reportCount; ++i) {
        const TListItem* row = reports->Items().Item(i);
        text += "\r\n" + ContentInvSafeValue(row->Caption) + ";;;1;;;" +
                ContentInvSafeValue(ScanValue(*row, ScanColumn::SeriesNumber)) + ";;;0;;;0;;;" +
                ContentInvSafeValue(LastPathPart(ScanValue(*row, ScanColumn::File))) + Separator +
                ContentInvSafeValue(ScanValue(*row, ScanColumn::BirthDate)) + ";;;UN;;;U;;;" + ReportMark +
                ";;;0;;;0;;;0";
    }
    size_t unencodable = 0;
    std::string bytes = Utf8ToCp1252(text, &unencodable);
    return bytes;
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
    return row;
}
