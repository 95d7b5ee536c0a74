#include "ScanListRows.h"

#include "DicomDateText.h"
#include "PacedCall.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "StudyTreeInternal.h"
#include "TListView.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

int32_t ListRowNumber = 1;

namespace {

// The columns that hold paths: never cut.
constexpr ScanColumn PathColumns[] = {ScanColumn::File, ScanColumn::Thumbnail};

bool CutText(TQVString& text, size_t& longest)
{
    if (text.size() <= MaxScanRowText)
        return false;
    longest = std::max(longest, text.size());
    text.resize(MaxScanRowText);
    text.shrink_to_fit();
    return true;
}

void NoteCuts(const TQVString& caption, const ScanRowColumns& columns, size_t texts, size_t longest,
              ScanRowCuts* cuts)
{
    if (texts == 0)
        return;
    if (cuts != nullptr) {
        cuts->Add(texts, longest);
        return;
    }
    QV_LOG(QV_LOG_WARN, "Scan row of " << columns[ScanColumn::File] << " (" << caption.substr(0, 64)
                                       << "): " << texts << " texts longer than " << MaxScanRowText
                                       << " characters (up to " << longest << ") cut");
}

} // namespace

TQVString ScanValue(const TListItem& row, ScanColumn column)
{
    return row.SubItem(static_cast<size_t>(column));
}

void MarkRowWithoutPicture(ScanRowColumns& columns, RowPicture picture)
{
    if (picture == RowPicture::Image)
        return;
    columns[ScanColumn::ImageColumns] = "0";
    columns[ScanColumn::ImageRows] = "0";
    if (picture == RowPicture::None)
        columns[ScanColumn::BitsAllocated] = "0";
    else if (columns[ScanColumn::BitsAllocated] != "64")
        columns[ScanColumn::BitsAllocated] = "32";
}

RowPicture PictureOfRow(const TListItem& row)
{
    if (ScanValue(row, ScanColumn::ImageColumns) != "0" || ScanValue(row, ScanColumn::ImageRows) != "0")
        return RowPicture::Image;
    const TQVString bits = ScanValue(row, ScanColumn::BitsAllocated);
    return bits == "32" || bits == "64" ? RowPicture::Float : RowPicture::None;
}

bool IsListedAsImage(const TListItem& row)
{
    return PictureOfRow(row) == RowPicture::Image ||
           studytree::IsListedDocumentKind(AnsiUpperCase(ScanValue(row, ScanColumn::Modality)));
}

void SetScanValue(TListItem& row, ScanColumn column, const TQVString& text)
{
    row.SetSubItem(static_cast<size_t>(column), text);
}

ScanRowCuts::~ScanRowCuts()
{
    if (m_rows == 0)
        return;
    // A destructor must not throw: a line that cannot be written is lost.
    try {
        QV_LOG(QV_LOG_WARN, m_source << ": " << m_texts << (m_texts == 1 ? " text" : " texts") << " longer than "
                                     << MaxScanRowText << " characters (up to " << m_longest << ") cut");
    } catch (...) {
        // Nothing more to do: the rows are listed, only the note is lost.
    }
}

void ScanRowCuts::Add(size_t texts, size_t longest)
{
    ++m_rows;
    m_texts += texts;
    m_longest = std::max(m_longest, longest);
}

size_t CutScanRowTexts(TQVString& caption, ScanRowColumns& columns, size_t& longest)
{
    size_t texts = CutText(caption, longest) ? 1 : 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        const auto column = static_cast<ScanColumn>(c);
        if (std::find(std::begin(PathColumns), std::end(PathColumns), column) == std::end(PathColumns) &&
            CutText(columns[column], longest))
            ++texts;
    }
    return texts;
}

TListItem* AddScanRow(TListView& list, const TQVString& caption, const ScanRowColumns& columns, ScanRowCuts* cuts)
{
    bool fits = caption.size() <= MaxScanRowText;
    for (const TQVString& text : columns)
        fits = fits && text.size() <= MaxScanRowText;
    if (!fits)
        return AddScanRow(list, TQVString(caption), ScanRowColumns(columns), cuts);
    TListItem* item = list.Items().Add();
    item->Caption = caption;
    item->SubItems.assign(columns.begin(), columns.end());
    return item;
}

TListItem* AddScanRow(TListView& list, TQVString&& caption, ScanRowColumns&& columns, ScanRowCuts* cuts)
{
    size_t longest = 0;
    const size_t texts = CutScanRowTexts(caption, columns, longest);
    NoteCuts(caption, columns, texts, longest, cuts);
    TListItem* item = list.Items().Add();
    item->Caption = std::move(caption);
    item->SubItems.assign(std::make_move_iterator(columns.begin()), std::make_move_iterator(columns.end()));
    return item;
}

namespace {


std::string RowPart(const std::string& text, size_t from, size_t count)
{
    return from < text.size() ? text.substr(from, count) : std::string();
}

// Year, month and day of a "DD.MM.YYYY" text.
std::string SortDate(const std::string& text)
{
    return RowPart(text, 6, 4) + RowPart(text, 3, 2) + RowPart(text, 0, 2);
}

std::string PaddedNumber(std::string text)
{
    TQVString trimmed(std::move(text));
    trimmed.trim(" ");
    if (trimmed.size() < 10)
        trimmed.insert(0, 10 - trimmed.size(), '0');
    return trimmed;
}

std::string ScoutFlag(const std::string& text)
{
    return text == "0" ? std::string("x") : text;
}

} // namespace

int CompareScanItems(TListItem* a, TListItem* b, intptr_t)
{
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? 1 : -1);
    if (int c = CompareTextNoCase(a->Caption, b->Caption))
        return c;
    // The newer study first.
    if (int c = CompareTextNoCase(SortDate(ScanValue(*b, ScanColumn::StudyDate)),
                                  SortDate(ScanValue(*a, ScanColumn::StudyDate))))
        return c;
    if (int c = CompareTextNoCase(ScanValue(*a, ScanColumn::Modality), ScanValue(*b, ScanColumn::Modality)))
        return c;
    if (int c = CompareTextNoCase(ScoutFlag(ScanValue(*a, ScanColumn::Scout)),
                                  ScoutFlag(ScanValue(*b, ScanColumn::Scout))))
        return c;
    if (int c = CompareTextNoCase(PaddedNumber(ScanValue(*a, ScanColumn::SeriesNumber)),
                                  PaddedNumber(ScanValue(*b, ScanColumn::SeriesNumber))))
        return c;
    return CompareTextNoCase(PaddedNumber(ScanValue(*a, ScanColumn::InstanceNumber)),
                             PaddedNumber(ScanValue(*b, ScanColumn::InstanceNumber)));
}

TQVString DayMonthYear(const TQVString& date)
{
    const TQVString text = DayMonthYearOfDicomDate(date);
    return text.empty() ? TQVString(10, ' ') : text;
}

namespace {

// The texts CompareScanItems compares, taken once per row and lowered as it
// lowers them: a million rows are compared some twenty million times, and
// each comparison would otherwise cut, pad and lower its texts again.
struct ScanSortKey
{
    std::string caption, date, modality, scout, series, instance;
    size_t row = 0;
};

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

ScanSortKey SortKeyOf(const TListItem& item, size_t row)
{
    return {Lowered(item.Caption),
            Lowered(SortDate(ScanValue(item, ScanColumn::StudyDate))),
            Lowered(ScanValue(item, ScanColumn::Modality)),
            Lowered(ScoutFlag(ScanValue(item, ScanColumn::Scout))),
            Lowered(PaddedNumber(ScanValue(item, ScanColumn::SeriesNumber))),
            Lowered(PaddedNumber(ScanValue(item, ScanColumn::InstanceNumber))),
            row};
}

// CompareScanItems on the keys: byte order of the lowered texts is the order
// of CompareTextNoCase.
bool SortsBefore(const ScanSortKey& a, const ScanSortKey& b)
{
    if (int c = a.caption.compare(b.caption))
        return c < 0;
    // The newer study first.
    if (int c = b.date.compare(a.date))
        return c < 0;
    if (int c = a.modality.compare(b.modality))
        return c < 0;
    if (int c = a.scout.compare(b.scout))
        return c < 0;
    if (int c = a.series.compare(b.series))
        return c < 0;
    return a.instance < b.instance;
}

// How often the window is let in while the sort runs on its worker.
constexpr auto SortWaitStep = std::chrono::milliseconds(10);
// And while a folder is listed on its worker.
constexpr auto FolderListingStep = std::chrono::milliseconds(10);

} // namespace

void SortScanList(TListView& list)
{
    SortScanList(list, {});
}

void SortScanList(TListView& list, const std::function<void()>& meanwhile)
{
    const int32_t count = list.Items().Count();
    if (count < 2)
        return;
    PacedCall paced([&meanwhile] {
        if (meanwhile)
            meanwhile();
    });
    // The keys are copies: the sort never touches the list, which the
    // messages processed meanwhile may reach.
    std::vector<ScanSortKey> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        keys.push_back(SortKeyOf(*list.Items().Item(i), static_cast<size_t>(i)));
        paced.Tick();
    }
    std::vector<size_t> order;
    const auto sort = [&keys, &order] {
        std::stable_sort(keys.begin(), keys.end(), SortsBefore);
        order.reserve(keys.size());
        for (const ScanSortKey& key : keys)
            order.push_back(key.row);
        // A million keys take long to free: they go with the sort, beside
        // the window's thread when there is a meanwhile.
        std::vector<ScanSortKey>().swap(keys);
    };
    if (meanwhile) {
        // A million rows take a second or more: sorted beside the window's
        // thread, which answers meanwhile.
        std::future<void> sorted = std::async(std::launch::async, sort);
        while (sorted.wait_for(SortWaitStep) != std::future_status::ready)
            paced.Tick();
        sorted.get();
    } else {
        sort();
    }
    // Messages processed meanwhile may have changed the list: then it stays
    // as it is rather than being sorted by keys of other rows.
    if (list.Items().Count() != count)
        return;
    list.ApplyOrder(order);
}

TQVString FolderWithoutSeparator(const TQVString& folder)
{
    TQVString text = folder;
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return text;
}

namespace {

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

FolderNameCache::Listing FolderNameCache::listFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    Listing listing;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        listing.exact.insert(entry);
        listing.folded.emplace(AsciiLower(entry), entry);
    }
    return listing;
}

TQVString FolderNameCache::Find(const TQVString& folder, const TQVString& name)
{
    return FindEntry(folder, name).value_or(name);
}

std::optional<TQVString> FolderNameCache::FindEntry(const TQVString& folder, const TQVString& name)
{
    const std::string key = folder.empty() ? std::string(".") : std::string(folder);
    auto found = m_folders.find(key);
    if (found == m_folders.end()) {
        if (m_meanwhile) {
            // A folder of a million files takes seconds to list, and its
            // tables grow in steps of a third of a second and more each
            // (every name moved at once): it is listed beside the window's
            // thread, which answers meanwhile.
            std::future<Listing> listed = std::async(std::launch::async, [key] { return listFolder(key); });
            while (listed.wait_for(FolderListingStep) != std::future_status::ready)
                m_meanwhile();
            found = m_folders.emplace(key, listed.get()).first;
        } else {
            found = m_folders.emplace(key, listFolder(key)).first;
        }
    }
    const Listing& listing = found->second;
    if (listing.exact.count(name) != 0)
        return name;
    const auto folded = listing.folded.find(AsciiLower(name));
    if (folded == listing.folded.end())
        return std::nullopt;
    return TQVString(folded->second);
}

TQVString ResolveIndexPath(const TQVString& folder, const TQVString& relative, FolderNameCache* cache)
{
    TQVString path = FolderWithoutSeparator(folder);
    // Below a part its folder does not hold no folder can be listed: the
    // rest is taken as written. An index naming thousands of parts below
    // missing folders would otherwise try to list each of them.
    bool listable = true;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("\\/", start);
        if (end == TQVString::npos)
            end = relative.size();
        const TQVString part(relative.substr(start, end - start));
        // "." and ".." would lead out of the indexed folder.
        if (!part.empty() && part != "." && part != "..") {
            TQVString resolved = part;
            if (cache == nullptr) {
                resolved = FindNameNoCase(path, part);
            } else if (listable) {
                const std::optional<TQVString> entry = cache->FindEntry(path, part);
                listable = entry.has_value();
                resolved = entry.value_or(part);
            }
            if (!path.empty() && path.back() != '/')
                path += "/";
            path += resolved;
        }
        start = end + 1;
    }
    return path;
}

bool IndexFileExists(const TQVString& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(std::string(path)), ec);
}
