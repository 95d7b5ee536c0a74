#pragma once
// The rows of a scan list grouped by series, for choosing each row's series
// thumbnail in one pass over the list instead of one pass per row. A row's
// series is the rows with its caption and its columns 0, 1, 2, 5, 6 and 13
// (patient ID, study, series number, birth date, modality, series UID).

#include "TQVString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class TListItem;
class TListView;

class SeriesThumbnailIndex
{
public:
    // An index of no list: it describes none.
    SeriesThumbnailIndex() = default;
    // Groups the rows of the list in list order; `meanwhile` runs every few
    // milliseconds (a million rows take a second).
    explicit SeriesThumbnailIndex(const TListView& list, const std::function<void()>& meanwhile = {});

    // Whether the index was made from this list with as many rows as it has
    // now. The index is meant for a list that stays as it is while it is
    // used; rows appended meanwhile are seen, rows changed in place are not.
    bool Describes(const TListView& list) const;

    // The middle row (at count / 2) of the rows of the row's series, in list
    // order; null when the list holds none of them.
    const TListItem* MiddleRow(const TListItem& row) const;

    // Whether two rows belong to one series.
    static bool SameSeries(const TListItem& a, const TListItem& b);

private:
    static std::string Key(const TListItem& row);

    const TListView* m_list = nullptr;
    int32_t m_count = 0;
    std::unordered_map<std::string, std::vector<const TListItem*>> m_series;
};
