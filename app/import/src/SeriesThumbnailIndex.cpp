#include "SeriesThumbnailIndex.h"

#include "PacedCall.h"
#include "TListView.h"

namespace {

// The columns that tell a row's series besides its caption.
constexpr size_t SeriesKeyColumns[] = {0, 1, 2, 5, 6, 13};

} // namespace

SeriesThumbnailIndex::SeriesThumbnailIndex(const TListView& list, const std::function<void()>& meanwhile)
    : m_list(&list), m_count(list.Items().Count())
{
    PacedCall paced([&meanwhile] {
        if (meanwhile)
            meanwhile();
    });
    for (int32_t i = 0; i < m_count; ++i) {
        const TListItem* row = list.Items().Item(i);
        m_series[Key(*row)].push_back(row);
        paced.Tick();
    }
}

bool SeriesThumbnailIndex::Describes(const TListView& list) const
{
    return m_list == &list && m_count == list.Items().Count();
}

const TListItem* SeriesThumbnailIndex::MiddleRow(const TListItem& row) const
{
    const auto found = m_series.find(Key(row));
    if (found == m_series.end() || found->second.empty())
        return nullptr;
    return found->second[found->second.size() / 2];
}

bool SeriesThumbnailIndex::SameSeries(const TListItem& a, const TListItem& b)
{
    if (a.Caption != b.Caption)
        return false;
    for (size_t column : SeriesKeyColumns)
        if (a.SubItem(column) != b.SubItem(column))
            return false;
    return true;
}

std::string SeriesThumbnailIndex::Key(const TListItem& row)
{
    // Each text with its length before it, so that no two different rows
    // give the same key whatever their texts hold.
    std::string key;
    const auto add = [&key](const std::string& text) {
        key += std::to_string(text.size());
        key += ':';
        key += text;
    };
    add(row.Caption);
    for (size_t column : SeriesKeyColumns)
        add(row.SubItem(column));
    return key;
}
