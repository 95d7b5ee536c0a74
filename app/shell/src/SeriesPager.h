#pragma once
// Page Down / Page Up over the series of the study a viewer shows: through
// its series over every monitor that shows only that study, or through the
// screens of its hanging protocol (SeriesPager.cpp). Made by the controller
// form, whose opening of items, store operations and viewer windows together
// it uses; GUI thread only.

#include <cstdint>
#include <functional>

class TElTreeItem;
class TFORM_MAIN;
class TNEWDATAFORM;

class SeriesPager
{
public:
    explicit SeriesPager(TNEWDATAFORM& form);

    SeriesPager(const SeriesPager&) = delete;
    SeriesPager& operator=(const SeriesPager&) = delete;

    void ShowNextSeriesPage(TFORM_MAIN* viewer);
    void ShowPreviousSeriesPage(TFORM_MAIN* viewer);
    // Whether every visible viewer of the monitor shows nothing, a series
    // without a study item above it, or a series of that study item.
    bool MonitorShowsOnlyStudy(int32_t monitor, TElTreeItem* studyItem);

    // Calls of the paging into other subsystems (empty: the real one): the
    // series item of a slot, opening an item into a viewer, loading its
    // first images, the navigation window shown, the prefetch of the shown
    // series.
    std::function<TElTreeItem*(int32_t series)> FindSeriesItemCall;
    std::function<void(TElTreeItem* item, TFORM_MAIN* viewer, bool flag)> PagingLoadCall;
    std::function<void(TFORM_MAIN* viewer)> PagingLoadViewportCall;
    std::function<void()> ShowNavigationWindowCall;
    std::function<void()> PagingPrefetchCall;

private:
    TNEWDATAFORM& m_form;
};
