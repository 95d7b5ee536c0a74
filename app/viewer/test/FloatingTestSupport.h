#pragma once
// What the tests of the floating windows share: two 1920 x 1080 screens of
// the offscreen platform (when this test makes the application), a frame
// window over each with viewer windows of real CT slices entered in the
// viewer table, the magnifier and the viewport drag picture as the start-up
// makes them, the drag messages recorded on their way through the hub, and a
// print form of fake pages holding real viewer windows.

#include "DevodirTestSupport.h"
#include "ViewportDrops.h"
#include "DragTestSupport.h"

#include "ControllerCalls.h"
#include "MagnifierState.h"
#include "PrintPageAccess.h"
#include "TChangeMagGlasForm.h"
#include "TDragDropViewport.h"
#include "TElScrollBar.h"
#include "ViewerControllerCalls.h"
#include "WinCursorPos.h"

#include <QCoreApplication>
#include <QCursor>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace floatingtest {

using viewertest::ScopedGlobal;

// Two screens side by side, when the application is yet to be made.
struct TwoScreens
{
    TwoScreens()
    {
        if (Application != nullptr)
            return;
        // Another platform (xcb under Xvfb) has screens of its own.
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (platform != nullptr && std::string(platform).rfind("offscreen", 0) != 0)
            return;
        const std::string path = "/tmp/devodir-two-screens-" + std::to_string(::getpid()) + ".json";
        std::ofstream(path) << R"({"screens":[{"name":"A","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96},)"
                               R"({"name":"B","x":1920,"y":0,"width":1920,"height":1080,"logicalDpi":96}]})";
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).c_str(), 1);
    }
};

// Print pages of real viewer windows; a new page is what addPage makes.
class FakePrintPages : public IPrintPages
{
public:
    bool Visible() override { return true; }
    int32_t PageCount() override { return static_cast<int32_t>(pages.size()); }
    std::optional<std::vector<TFORM_MAIN*>> PagePrintViewports(int32_t page) override
    {
        if (page < 0 || page >= PageCount())
            return std::nullopt;
        return pages[static_cast<size_t>(page)];
    }
    int32_t ActivePage() override { return active; }
    void SetActivePage(int32_t page) override { active = page; }
    bool IsTemplateLayout() override { return templateLayout; }
    void AddSymPage() override
    {
        ++pagesAdded;
        std::vector<TFORM_MAIN*> page = addPage ? addPage() : std::vector<TFORM_MAIN*>{};
        if (!page.empty() || addsEmptyPage) {
            pages.push_back(std::move(page));
            active = PageCount() - 1;
        }
    }

    std::vector<std::vector<TFORM_MAIN*>> pages;
    int32_t active = 0;
    bool templateLayout = false;
    bool addsEmptyPage = false;
    int32_t pagesAdded = 0;
    std::function<std::vector<TFORM_MAIN*>()> addPage;
};

class FloatingWindows : private TwoScreens, public dragtest::RealImageDrag
{
protected:
    static constexpr int32_t ViewerSide = 440;

    FloatingWindows() : RealImageDrag(viewertest::FixtureContext::Own)
    {
        for (int m = 0; m < 2; ++m) {
            // Borderless, as the monitor frames are.
            screens[m] = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
            screens[m]->setGeometry(1920 * m, 0, 1920, 1080);
            screens[m]->show();
        }
        InstallCursorTracker();
        magnifier = std::make_unique<TChangeMagGlasForm>(nullptr);
        dragPicture = std::make_unique<TDragDropViewport>(nullptr);
        ChangeMagGlasForm = magnifier.get();
        DragDropViewport = dragPicture.get();
        Magnifier = MagnifierState{};
        ViewportDrops::DropBusy = false;
        form->Drops->DropLoadCall = [this](TElTreeItem* item, TFORM_MAIN* viewer, bool flag) {
            loads.emplace_back(item, viewer, flag);
        };
        form->PrintPagesCall = pages;
        // The drag messages as the hub hands them on.
        const auto hub = form->Calls.DragOverViewports;
        form->Calls.DragOverViewports = [this, hub](int32_t x, int32_t y, int32_t code) {
            posted.emplace_back(x, y, code);
            hub(x, y, code);
        };
        CurrentMouseTool = MouseTool{0};
    }
    ~FloatingWindows() override
    {
        EXPECT_FALSE(magnifier->isVisible());
        EXPECT_FALSE(dragPicture->isVisible());
        for (auto& monitor : viewerTable()) {
            for (TFORM_MAIN* viewer : monitor) {
                if (viewer != nullptr) {
                    EXPECT_NE(viewer->PAN_TEMP_1->cursor().shape(), Qt::BlankCursor) << "hidden pointer left";
                }
            }
        }
        ChangeMagGlasForm = nullptr;
        DragDropViewport = nullptr;
        ViewportDrops::DropBusy = false;
        viewerTable() = {};
    }

    // A shown viewer at (left, top) of the monitor's frame, in viewer slot
    // `index`, showing `slot` with the tile layout, painted once.
    TFORM_MAIN* placeViewer(int32_t monitor, size_t index, int32_t slot, QPoint at, int32_t tileCode = 1,
                            int32_t side = ViewerSide)
    {
        auto* viewer = new TFORM_MAIN(screens[static_cast<size_t>(monitor)].get(), NewViewerContext(), at.x(),
                                      at.y(), side, side, static_cast<int32_t>(index) + 1, 1);
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->OverlayTextOn = false;
        viewer->SwitchButtonsOn = false;
        viewer->TileLayoutCode = tileCode;
        viewer->MonitorIndex = monitor;
        viewer->SeriesSlot = slot;
        viewer->Show();
        viewer->UpdateScrollRange();
        viewerTable()[static_cast<size_t>(monitor)][index] = viewer;
        viewer->RepaintTiles(0, true);
        return viewer;
    }

    // A print viewport on its own: an empty viewer outside the viewer table.
    TFORM_MAIN* printViewport(QPoint at, int32_t tileCode = 1, int32_t side = 200)
    {
        auto* viewer = new TFORM_MAIN(screens[0].get(), NewViewerContext(), at.x(), at.y(), side, side, 1, 1);
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->OverlayTextOn = false;
        viewer->SwitchButtonsOn = false;
        viewer->TileLayoutCode = tileCode;
        viewer->PrintPageLayout = true;
        viewer->Show();
        return viewer;
    }

    // The screen point of a tile point.
    static QPoint global(TFORM_MAIN* viewer, QPoint at, int32_t tile = 1)
    {
        return viewer->FindTile(tile)->mapToGlobal(at);
    }
    // A tile point of `from` whose screen point is that of `at` on `to`.
    static QPoint over(TFORM_MAIN* from, TFORM_MAIN* to, QPoint at)
    {
        return from->PAN_TEMP_1->mapFromGlobal(global(to, at));
    }

    static void run()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // The codes of the drag messages the hub handed on.
    std::vector<int32_t> codes() const
    {
        std::vector<int32_t> result;
        for (const auto& [x, y, code] : posted)
            result.push_back(code);
        return result;
    }

    // Opens the magnifier (tool 13) on the viewer's first tile at `at`.
    void openMagnifier(TFORM_MAIN* viewer, QPoint at)
    {
        CurrentMouseTool = MouseTool{13};
        press(viewer, at);
        drag(viewer, at);
        drag(viewer, at + QPoint(6, 0));   // past the threshold: the pointer hides
        drag(viewer, at + QPoint(8, 0));   // the magnifier opens
        run();
    }
    // Opens the viewport drag picture (tool 0) on the viewer at `at`.
    void openViewportDrag(TFORM_MAIN* viewer, QPoint at)
    {
        CurrentMouseTool = MouseTool{0};
        press(viewer, at);
        drag(viewer, at);
        drag(viewer, at + QPoint(6, 0));
        run();
    }

    std::array<std::unique_ptr<QWidget>, 2> screens;
    std::unique_ptr<TChangeMagGlasForm> magnifier;
    std::unique_ptr<TDragDropViewport> dragPicture;
    std::shared_ptr<FakePrintPages> pages = std::make_shared<FakePrintPages>();
    std::vector<std::tuple<TElTreeItem*, TFORM_MAIN*, bool>> loads;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> posted;
    ScopedGlobal<int32_t> monitors{MonitorCount, 2};
    ScopedGlobal<int32_t> magWidth{MagGlasWidth, 300};
    ScopedGlobal<int32_t> magHeight{MagGlasHeight, 300};
};

} // namespace floatingtest
