// The viewer windows together walk the viewer table of the context they are
// made with, never the program's: a test's own context with a store and two
// monitors' windows of its own, no controller form, and a decoy window in
// the program's table that a walk of the wrong table would find first.

#include "ViewerTestSupport.h"

#include "ControllerGlobals.h"
#include "ImageStoreState.h"
#include "ProgramContext.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "ViewerControllerCalls.h"
#include "ViewerWindowGrid.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace
{

using viewertest::ScopedGlobal;

class GridOwnTable : public ::testing::Test
{
public:
    // Public: the table of cases acts on the fixture through lambdas.
    static constexpr int32_t MonitorWidth = 1000;
    static constexpr int32_t Side = 300;

    GridOwnTable()
    {
        viewertest::application();
        context.Store = &store;
        grid = std::make_shared<ViewerWindowGrid>(context);
        for (size_t m = 0; m < monitors.size(); ++m) {
            monitors[m] = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
            monitors[m]->setGeometry(MonitorWidth * static_cast<int32_t>(m), 0, MonitorWidth, 800);
            monitors[m]->show();
        }
        // Monitor 0: a shown window in slot 0, a hidden one in slot 1;
        // monitor 1: a shown window in slot 0.
        first = place(0, 0, 10);
        hidden = place(0, 1, 10);
        hidden->Hide();
        second = place(1, 0, 10);
        // The decoy lies where the first lies, free, shown and selected, in
        // the program's table only.
        savedGrid = ViewportGrid;
        for (auto& row : ViewportGrid)
            row.fill(nullptr);
        decoyFrame = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        decoyFrame->setGeometry(0, 0, MonitorWidth, 800);
        decoyFrame->show();
        decoy = new TFORM_MAIN(decoyFrame.get(), ViewerContext{}, 10, 10, Side, Side, 1, 1);
        decoy->Show();
        decoy->Selected = true;
        ViewportGrid[0][0] = decoy;
        ViewportGrid[1][0] = decoy;
    }
    ~GridOwnTable() override
    {
        ViewportGrid = savedGrid;
        decoyFrame.reset();
        for (auto& monitor : monitors)
            monitor.reset();
    }

    // A viewer window of the test's context in the test's table, shown in
    // its monitor's frame at (x, 10), with no series.
    TFORM_MAIN* place(size_t monitor, size_t slot, int32_t x)
    {
        ViewerContext made;
        made.Store = &store;
        made.Grid = grid;
        auto* viewer = new TFORM_MAIN(monitors[monitor].get(), made, x, 10, Side, Side,
                                      static_cast<int32_t>(slot) + 1, 1);
        viewer->MonitorIndex = static_cast<int32_t>(monitor);
        viewer->Show();
        table[monitor][slot] = viewer;
        return viewer;
    }

    // The screen point inside a window's first tile.
    static QPoint inside(TFORM_MAIN* viewer)
    {
        return QPoint(ViewerWindowGrid::AbsoluteLeft(viewer->PAN_TEMP_1) + 20,
                      ViewerWindowGrid::AbsoluteTop(viewer->PAN_TEMP_1) + 20);
    }

    ScopedGlobal<int32_t> monitorCount{MonitorCount, 2};
    ScopedGlobal<int32_t> activeSeries{LastActiveSeries, -1};
    ScopedGlobal<int32_t> activeImage{LastActiveImage, -1};
    TDataMan store;
    ViewerTable table{};
    ProgramContext context{table};
    std::shared_ptr<ViewerWindowGrid> grid;
    std::array<std::unique_ptr<QWidget>, 2> monitors;
    std::unique_ptr<QWidget> decoyFrame;
    ViewerTable savedGrid{};
    TFORM_MAIN* first = nullptr;
    TFORM_MAIN* hidden = nullptr;
    TFORM_MAIN* second = nullptr;
    TFORM_MAIN* decoy = nullptr;
};

TEST_F(GridOwnTable, EveryWalkOfTheGridFindsTheWindowsOfItsOwnTable)
{
    ASSERT_EQ(ViewerController(), nullptr) << "the test needs no controller form";
    struct Case {
        std::string name;
        std::function<TFORM_MAIN*(GridOwnTable&)> act;
        std::function<TFORM_MAIN*(GridOwnTable&)> expected;
    };
    const std::vector<Case> cases = {
        {"the hit test of a point over the first window",
         [](GridOwnTable& t) { return t.grid->FindViewerAt(inside(t.first).x(), inside(t.first).y()); },
         [](GridOwnTable& t) { return t.first; }},
        {"the hit test of a point over the second monitor's window",
         [](GridOwnTable& t) { return t.grid->FindViewerAt(inside(t.second).x(), inside(t.second).y()); },
         [](GridOwnTable& t) { return t.second; }},
        {"the selected viewport with none selected in the table",
         [](GridOwnTable& t) { return t.grid->GetActiveViewport(); }, [](GridOwnTable&) { return nullptr; }},
        {"the first free viewport",
         [](GridOwnTable& t) { return t.grid->FindFreeViewport(-1); }, [](GridOwnTable& t) { return t.first; }},
        {"the first free viewport of the second monitor",
         [](GridOwnTable& t) { return t.grid->FindFreeViewport(1); }, [](GridOwnTable& t) { return t.second; }},
        {"the selection of the first window",
         [](GridOwnTable& t) {
             t.grid->SelectViewport(t.first, nullptr, false, false);
             return t.grid->GetActiveViewport();
         },
         [](GridOwnTable& t) { return t.first; }},
        {"the walk to the next viewport over the hidden one to the second monitor",
         [](GridOwnTable& t) {
             t.grid->SelectViewport(t.first, nullptr, false, false);
             t.grid->SelectNextViewport(nullptr);
             return t.grid->GetActiveViewport();
         },
         [](GridOwnTable& t) { return t.second; }},
        {"the walk to the previous viewport around the monitors",
         [](GridOwnTable& t) {
             t.grid->SelectViewport(t.first, nullptr, false, false);
             t.grid->SelectPreviousViewport(nullptr);
             return t.grid->GetActiveViewport();
         },
         [](GridOwnTable& t) { return t.second; }},
        {"the walk back from the second monitor",
         [](GridOwnTable& t) {
             t.grid->SelectPreviousViewport(t.second);
             return t.grid->GetActiveViewport();
         },
         [](GridOwnTable& t) { return t.first; }},
    };
    for (const Case& c : cases) {
        grid->DeselectAllViewports(false);
        EXPECT_EQ(c.act(*this), c.expected(*this)) << c.name;
        // The program's table is left alone: its window keeps its selection.
        EXPECT_TRUE(decoy->Selected) << c.name;
    }
}

TEST_F(GridOwnTable, SelectingAWindowDeselectsTheOthersOfTheTableAcrossTheMonitors)
{
    grid->SelectViewport(first, nullptr, false, false);
    grid->SelectViewport(second, nullptr, false, false);
    EXPECT_FALSE(first->Selected);
    EXPECT_TRUE(second->Selected);
    EXPECT_EQ(grid->GetActiveViewport(), second);
    EXPECT_TRUE(decoy->Selected);
    grid->DeselectAllViewports(false);
    EXPECT_FALSE(second->Selected);
    EXPECT_EQ(grid->GetActiveViewport(), nullptr);
    EXPECT_TRUE(decoy->Selected);
}

TEST_F(GridOwnTable, AWindowReachesTheTableOfItsGridAndNoneWithoutOne)
{
    EXPECT_EQ(&first->GridViewers(), &table);
    EXPECT_EQ(&grid->Viewers(), &table);
    EXPECT_EQ(first->Store(), &store);
    // Without a grid the window reaches no other window.
    for (const auto& row : decoy->GridViewers())
        for (const TFORM_MAIN* viewer : row)
            EXPECT_EQ(viewer, nullptr);
}

} // namespace
