#pragma once
// A study on the real image server opened into real viewer windows: the
// reading settings as the program's settings give them, one monitor of
// sixteen viewers with the real load handler behind the patient tree, the
// real imaging library and the image store of the test's own. The windows
// wear the program's own skin.

#include "WorklistTestSupport.h"

#include "../../shell/test/loading/ReadingTestSupport.h"
#include "../../skin/test/ProgramSkinSupport.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "ImagingEntries.h"
#include "SettingsMonitorRecord.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TMonitorFormular.h"
#include "ViewerControllerCalls.h"

#include <array>
#include <memory>
#include <vector>

namespace serverstudy
{

class ServerStudy : private uitest::ProgramSkin, public worklisttest::WorklistServer
{
  protected:
    ServerStudy()
        : savedGrid(ViewportGrid), savedDataMan(DataMan), savedPreload(PreloadImages),
          savedSidePanel(SidePanelWidth), savedBand(MenuBandHeight), savedHide(HideTopMenu),
          savedAutoHide(SidePanelAutoHide), savedMoveable(MoveableMonitors),
          savedStrip(ViewportExtraStripHeight), savedPrefetch(PrefetchImages), savedHanging(HangingEnabled),
          savedVpct(VPCTMR)
    {
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            savedTable[i] = std::move(MonitorTable[i]);
        // The reading settings as the program's settings give them.
        readingtest::DefaultReadingSettings();
        DataMan = form->Context.Store = &store;
        store.SetImagingEntries(&form->ImagingEntries);
        SidePanelWidth = 0;
        MenuBandHeight = 100;
        HideTopMenu = true;
        SidePanelAutoHide = true;
        MoveableMonitors = false;
        ViewportExtraStripHeight = 0;
        PrefetchImages = false;
        HangingEnabled = false;
        VPCTMR = 3;
        // The opening itself: the real load handler.
        form->ListLoadCall = nullptr;
        form->Loader->ArchiveWaitLimitMs = 10000;
        form->PrintPageViewersCall = [](bool) { return std::vector<TFORM_MAIN*>{}; };
        form->ViewerSeriesSlotsCall = [](bool) { return std::vector<int32_t>{}; };
        form->OnSeriesReleasedCall = [](TItemData*) {};
        form->OnItemReleasedCall = [](TItemData*) {};
    }
    ~ServerStudy() override
    {
        window->ElTree1->Items().Clear();
        for (int32_t slot = 0; slot < 999; ++slot)
            store.UnloadSeries(slot);
        store.SetImagingEntries(nullptr);
        for (size_t i = 0; i < MonitorSlots; ++i) {
            delete MonitorFrames[i];
            MonitorFrames[i] = nullptr;
        }
        ViewportGrid = savedGrid;
        DataMan = form->Context.Store = savedDataMan;
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            MonitorTable[i] = std::move(savedTable[i]);
        PreloadImages = savedPreload;
        SidePanelWidth = savedSidePanel;
        MenuBandHeight = savedBand;
        HideTopMenu = savedHide;
        SidePanelAutoHide = savedAutoHide;
        MoveableMonitors = savedMoveable;
        ViewportExtraStripHeight = savedStrip;
        PrefetchImages = savedPrefetch;
        HangingEnabled = savedHanging;
        VPCTMR = savedVpct;
    }

    // The real imaging library for the store, the server started over its
    // root and one monitor of sixteen viewers.
    void connectWithMonitor()
    {
        void* module = readingtest::ImagingModule();
        ASSERT_NE(module, nullptr) << "libZirivavV.so was not found in the build's bin folder";
        ResolveImagingEntries(form->ImagingEntries, module, nullptr);
        connect(zaz);
        makeMonitor();
    }
    void makeMonitor()
    {
        for (auto& slot : MonitorTable)
            slot.reset();
        MonitorRecord r;
        r.Width = 1000;
        r.Height = 700;
        r.Right = r.Width;
        r.Bottom = r.Height;
        r.Used = true;
        MonitorTable[0] = std::make_unique<MonitorRecord>(r);
        MonitorCount = 1;
        auto* frame = new TMonitorFormular(nullptr);
        frame->Tag = -1;
        frame->setGeometry(0, 0, r.Width, r.Height);
        MonitorFrames[0] = frame;
        for (size_t j = 0; j < ViewportsPerMonitor; ++j) {
            auto* viewer = new TFORM_MAIN(frame, NewViewerContext(), 0, 100, r.Width / 2, r.Height / 2,
                                          static_cast<int32_t>(j) + 1, 1);
            viewer->setParent(frame, Qt::Widget);
            viewer->Hide();
            viewer->MonitorIndex = 0;
            ViewportGrid[0][j] = viewer;
        }
        frame->Show();
    }
    // The series items of the patient tree in tree order.
    std::vector<TElTreeItem*> seriesItems() const
    {
        std::vector<TElTreeItem*> found;
        for (int32_t i = 0; i < window->ElTree1->Items().Count(); ++i) {
            TElTreeItem* item = window->ElTree1->Items().Item(i);
            if (auto* data = static_cast<TItemData*>(item->Data); data != nullptr && data->IsSeries())
                found.push_back(item);
        }
        return found;
    }
    TDataMan store;

  private:
    decltype(ViewportGrid) savedGrid;
    std::array<std::unique_ptr<MonitorRecord>, MaxMonitors> savedTable;
    TDataMan* savedDataMan;
    bool savedPreload;
    int32_t savedSidePanel;
    int32_t savedBand;
    bool savedHide;
    bool savedAutoHide;
    bool savedMoveable;
    int32_t savedStrip;
    bool savedPrefetch;
    bool savedHanging;
    int32_t savedVpct;
};

} // namespace serverstudy
