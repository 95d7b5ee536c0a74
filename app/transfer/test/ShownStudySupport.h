#pragma once
// A study shown in the active viewport, for the windows that act on what the
// user looks at: a viewer window of the helper's own table and store, shown
// and selected, whose series' first image carries the study's UID. While the
// helper lives, the viewers' question for the active viewport answers it.
// The series is read but not painted (no current image yet), as right after
// an opening.

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "ProgramContext.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "ViewerControllerCalls.h"
#include "ViewerWindowGrid.h"

#include <functional>
#include <memory>
#include <string>

namespace transfertest {

class ShownStudy
{
public:
    static constexpr int32_t Slot = 0;

    explicit ShownStudy(const std::string& studyUid)
    {
        context.Store = &store;
        grid = std::make_shared<ViewerWindowGrid>(context);
        store.AllocSeries(Slot, 1);
        store.GetSerieBilder(Slot)->ImageCount = 1;
        store.GetDataChange(Slot, 1)->StudyInstanceUID = studyUid;
        ViewerContext made;
        made.Store = &store;
        made.Grid = grid;
        viewer = std::make_unique<TFORM_MAIN>(nullptr, made, 0, 0, 200, 200, 1, 0);
        viewer->SeriesSlot = Slot;
        viewer->Show();
        viewer->Selected = true;
        table[0][0] = viewer.get();
        savedGrid = ViewerUpCalls.Grid;
        ViewerUpCalls.Grid = [this]() -> ViewerWindowGrid* { return grid.get(); };
    }
    ~ShownStudy()
    {
        ViewerUpCalls.Grid = savedGrid;
        table[0][0] = nullptr;
        viewer.reset();
    }
    ShownStudy(const ShownStudy&) = delete;
    ShownStudy& operator=(const ShownStudy&) = delete;

private:
    TDataMan store;
    ViewerTable table{};
    ProgramContext context{table};
    std::shared_ptr<ViewerWindowGrid> grid;
    std::unique_ptr<TFORM_MAIN> viewer;
    std::function<ViewerWindowGrid*()> savedGrid;
};

} // namespace transfertest
