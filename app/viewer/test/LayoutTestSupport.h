/*
 * Builds a monitor desktop in memory so that layout code can run against chosen monitor sizes. The
 * constructor moves the program's monitor table and settings aside, sets fixed values and creates
 * the form; the destructor undoes this in reverse. A test first fills the table with SetMonitors,
 * then calls MakeMonitors, which reads that table to create frames and viewers, and may add images
 * with LoadSeries. The remaining helpers read back which viewers are shown, where they lie and how
 * many splitters a frame has.
 */
#pragma once
// What the monitor layout tests share: the controller form, an image store
// (and, with FixtureContext::Own, a viewer table) of their own, the layout
// settings and monitor table saved and given back, and monitor frames with
// their sixteen viewer windows made the way the start-up makes them.

#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "FixtureContext.h"
#include "ImageStoreState.h"
#include "LayoutMetrics.h"
#include "MonitorLayoutCalls.h"
#include "MonitorLayouts.h"
#include "ProgramContext.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN.h"
#include "TMonitorFormular.h"
#include "TNEWDATAFORM.h"
#include "ViewerControllerCalls.h"
#include "ViewerTestSupport.h"

#include <gtest/gtest.h>

#include <QRect>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace layouttest {

// Right and Bottom are one past the last pixel: left 1920 with width 1280 gives Right 3200, which
// can be the next monitor's Left.
inline MonitorRecord Record(int32_t id, int32_t left, int32_t top, int32_t width, int32_t height, int32_t menu = 0)
{
    MonitorRecord r;
    r.Left = left;
    r.Top = top;
    r.Width = width;
    r.Height = height;
    r.Right = left + width;
    r.Bottom = top + height;
    r.MonitorID = id;
    r.Menu = menu;
    r.Used = true;
    return r;
}

class LayoutFixture : public ::testing::Test
{
protected:
    using FixtureContext = viewertest::FixtureContext;

    // The saved values are copied in the initialiser list, before the body overwrites the globals.
    // `over` decides which store and which viewer table are used for the fixture's whole life.
    explicit LayoutFixture(FixtureContext over = FixtureContext::ProgramGlobals)
        : config("devodir-layouts"), temp("devodir-layouts"), runtime("devodir-layouts"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path()), savedCount(MonitorCount),
          savedSidePanelWidth(SidePanelWidth), savedMenuBandHeight(MenuBandHeight), savedHideTopMenu(HideTopMenu),
          savedAutoHide(SidePanelAutoHide), savedMoveable(MoveableMonitors), savedVPstart(VPstart),
          savedStrip(ViewportExtraStripHeight), savedForce(ForceLayout), savedBack(colViewportBack),
          savedActiveSeries(LastActiveSeries), savedActiveImage(LastActiveImage), savedStore(DataMan),
          over(over)
    {
        // Qt needs its application object before the form or another widget is created.
        viewertest::application();
        // Moving the records out also leaves every slot null, so the test starts with an empty
        // table.
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            savedTable[i] = std::move(MonitorTable[i]);
        MonitorCount = 0;
        SidePanelWidth = 0;
        MenuBandHeight = 100;
        HideTopMenu = true;
        SidePanelAutoHide = true;
        MoveableMonitors = false;
        ViewportExtraStripHeight = 0;
        ForceLayout = false;
        colViewportBack = 0;
        if (over == FixtureContext::Own) {
            context.Store = &store;
            form = std::make_unique<TNEWDATAFORM>(context);
        } else {
            DataMan = &store;
            form = std::make_unique<TNEWDATAFORM>();
            // The form's windows are handed the fixture's store.
            form->Context.Store = &store;
        }
        // The lambda reads the two vectors at call time, so a test can fill them after
        // construction. It captures this, which is why the destructor resets the form before the
        // members go.
        form->PrintPageViewersCall = [this](bool activeOnly) {
            return activeOnly ? activePrintPage : allPrintViewers;
        };
    }
    ~LayoutFixture() override
    {
        // Frames and viewers go first, while the form, the store and the viewer table still exist;
        // the settings are put back only when no window is left.
        FreeMonitors();
        form.reset();
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            MonitorTable[i] = std::move(savedTable[i]);
        MonitorCount = savedCount;
        SidePanelWidth = savedSidePanelWidth;
        MenuBandHeight = savedMenuBandHeight;
        HideTopMenu = savedHideTopMenu;
        SidePanelAutoHide = savedAutoHide;
        MoveableMonitors = savedMoveable;
        VPstart = savedVPstart;
        ViewportExtraStripHeight = savedStrip;
        ForceLayout = savedForce;
        colViewportBack = savedBack;
        LastActiveSeries = savedActiveSeries;
        LastActiveImage = savedActiveImage;
        // With FixtureContext::Own the global store pointer was not replaced, so there is nothing
        // to put back.
        if (over == FixtureContext::ProgramGlobals)
            DataMan = savedStore;
    }

    // The monitor table from the records.
    static void SetMonitors(const std::vector<MonitorRecord>& records)
    {
        // Every slot is cleared first, so a shorter list leaves no records from an earlier call.
        // Records beyond the table's size are dropped, and MonitorCount is limited in the same
        // way.
        for (auto& slot : MonitorTable)
            slot.reset();
        for (size_t i = 0; i < records.size() && i < MonitorTable.size(); ++i)
            MonitorTable[i] = std::make_unique<MonitorRecord>(records[i]);
        MonitorCount = static_cast<int32_t>(std::min(records.size(), MonitorTable.size()));
    }

    // Frames and viewer windows for every monitor of the table, as the
    // start-up makes them (frame Tag -1, viewers hidden with series 999).
    void MakeMonitors(bool showFrames = true)
    {
        // Needs SetMonitors beforehand: the loop dereferences each slot below MonitorCount.
        for (int32_t i = 0; i < MonitorCount; ++i) {
            const MonitorRecord& record = *MonitorTable[static_cast<size_t>(i)];
            auto* frame = new TMonitorFormular(nullptr);
            frame->Tag = -1;
            frame->setGeometry(record.Left, record.Top, record.Width, record.Height);
            MonitorFrames[static_cast<size_t>(i)] = frame;
            for (size_t j = 0; j < ViewportsPerMonitor; ++j) {
                // Each viewer starts at half the monitor's size, so 1920 x 1080 gives 960 x 540,
                // and takes a number from 1 to 16 while its table index runs from 0 to 15.
                auto* viewer = new TFORM_MAIN(frame, NewViewerContext(), 0, 100, record.Width / 2,
                                              record.Height / 2, static_cast<int32_t>(j) + 1, 1);
                // Qt::Widget makes the viewer a child inside the frame instead of a window of its
                // own, and the frame then owns it.
                viewer->setParent(frame, Qt::Widget);
                viewer->Hide();
                // This is the record's id, not the table index i; the two differ when a test
                // numbers its monitors otherwise.
                viewer->MonitorIndex = record.MonitorID;
                Viewers()[static_cast<size_t>(i)][j] = viewer;
            }
            if (showFrames)
                frame->Show();
        }
    }

    void FreeMonitors()
    {
        // Deleting a frame deletes its child viewers too, so their table entries are only set to
        // null. The loop covers all slots rather than MonitorCount, which a test may have changed
        // since the frames were made.
        for (size_t i = 0; i < MonitorSlots; ++i) {
            delete MonitorFrames[i];
            MonitorFrames[i] = nullptr;
            MenuBands[i] = nullptr;
            SidePanels[i] = nullptr;
            Viewers()[i].fill(nullptr);
        }
        ReportForm = nullptr;
        PortalViewer = nullptr;
    }

    // A loaded series of count images.
    void LoadSeries(int32_t slot, int32_t count)
    {
        // Images are numbered from 1, so a count of 3 asks for the records of images 1, 2 and 3.
        store.AllocSeries(slot, count);
        store.GetSerieBilder(slot)->ImageCount = count;
        for (int32_t i = 1; i <= count; ++i)
            store.GetDataChange(slot, i);
    }

    // The table the form's windows are entered in: the fixture's own or the
    // program's.
    ViewerTable& Viewers() { return over == FixtureContext::Own ? viewers : ViewportGrid; }
    const ViewerTable& Viewers() const { return over == FixtureContext::Own ? viewers : ViewportGrid; }
    TFORM_MAIN* V(int32_t monitor, int32_t j) const
    {
        return Viewers()[static_cast<size_t>(monitor)][static_cast<size_t>(j)];
    }
    static TMonitorFormular* Frame(int32_t monitor) { return MonitorFrames[static_cast<size_t>(monitor)]; }
    static QRect Bounds(const TFORM_MAIN* v)
    {
        // Taken from the viewer's own bounds fields, not from the Qt widget geometry.
        return QRect(v->BoundsLeft, v->BoundsTop, v->BoundsWidth, v->BoundsHeight);
    }
    static QWidget* Splitter(int32_t monitor, int32_t n)
    {
        // Only direct children of the frame are searched; the result is null when no splitter has
        // that number.
        return Frame(monitor)->findChild<QWidget*>(QString::fromStdString("Splitter_" + std::to_string(n)),
                                                   Qt::FindDirectChildrenOnly);
    }
    // Counts upwards from Splitter_1 and stops at the first missing number: with 1, 2 and 4
    // present the result is 2.
    static int32_t SplitterCount(int32_t monitor)
    {
        int32_t n = 0;
        while (Splitter(monitor, n + 1) != nullptr)
            ++n;
        return n;
    }
    std::vector<int32_t> ShownViewers(int32_t monitor) const
    {
        std::vector<int32_t> shown;
        for (int32_t j = 0; j < 16; ++j) {
            // isHidden looks at the viewer's own state, so a viewer still counts as shown when its
            // frame was made with showFrames false.
            if (!V(monitor, j)->isHidden())
                shown.push_back(j);
        }
        return shown;
    }

    // The folders are declared before the environment guards that take their paths, so on
    // destruction the guards go first.
    devodirtest::TempFolder config;
    devodirtest::TempFolder temp;
    devodirtest::TempFolder runtime;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    std::array<std::unique_ptr<MonitorRecord>, MaxMonitors> savedTable;
    int32_t savedCount;
    int32_t savedSidePanelWidth;
    int32_t savedMenuBandHeight;
    bool savedHideTopMenu;
    bool savedAutoHide;
    bool savedMoveable;
    int32_t savedVPstart;
    int32_t savedStrip;
    bool savedForce;
    uint32_t savedBack;
    int32_t savedActiveSeries;
    int32_t savedActiveImage;
    TDataMan* savedStore;
    const FixtureContext over;
    TDataMan store;
    ViewerTable viewers{};
    // Built from `viewers`, so it must stay declared after it.
    ProgramContext context{viewers};
    std::unique_ptr<TNEWDATAFORM> form;
    // What the print form's pages hold (the fake behind PrintPageViewersCall).
    std::vector<TFORM_MAIN*> allPrintViewers;
    std::vector<TFORM_MAIN*> activePrintPage;
};

} // namespace layouttest
