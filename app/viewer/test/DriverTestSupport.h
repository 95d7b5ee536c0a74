#pragma once
// What the repaint driver and viewport service tests share: an image store of
// their own with what a viewer window is handed (no controller form; the
// tests of the form's own work add it), viewer windows in a shown frame
// entered in the world's viewer table, images with display bitmaps the tests
// draw themselves, and a fake image server that records its requests.

#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "FixtureContext.h"
#include "GlobalMemory.h"
#include "LeadBitmap.h"
#include "PaintTestSupport.h"
#include "ProgramContext.h"
#include "QVIODServer.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TNEWDATAFORM.h"
#include "ViewerControllerCalls.h"
#include "ViewerTestSupport.h"
#include "ViewerWorld.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace drivertest {

using viewertest::ScopedGlobal;

// A fake server: both connections exist and report connected; the control
// connection records its file requests, the data connection answers from a
// map (null: not received).
class FakeControl : public QVControlConnection
{
public:
    bool isConnected() override { return true; }
    void addFile(const TQVString& id) override { requested.push_back(id); }
    std::vector<TQVString> requested;
};

class FakeData : public QVDataConnection
{
public:
    bool isConnected() override { return true; }
    HGLOBAL getFile(const TQVString& id, bool) override
    {
        const auto it = held.find(id);
        return it != held.end() ? it->second : nullptr;
    }
    std::map<TQVString, HGLOBAL> held;
};

struct FakeServer {
    explicit FakeServer(const TQVString& serverName)
    {
        server.name = serverName;
        server.reconnect = false;
        server.controlConnection = devodirtest::unowned(control);
        server.dataConnection = devodirtest::unowned(data);
        AddIODServer(&server);
    }
    ~FakeServer() { RemoveIODServer(server.name); }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    FakeControl control;
    FakeData data;
    QVIODServer server;
};

class DriverFixture : public ::testing::Test
{
protected:
    using FixtureContext = viewertest::FixtureContext;

    explicit DriverFixture(FixtureContext over = FixtureContext::ProgramGlobals)
        : config("devodir-driver"), temp("devodir-driver"), runtime("devodir-driver"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path()), world(over)
    {
        viewertest::application();
        frame = std::make_unique<QWidget>();
        frame->resize(1000, 800);
        frame->show();
        savedGrid = world.viewers;
        world.viewers = {};
        ScrollDirection = 0;
        PendingScrollOffset = 0;
        ScrollRepaintRunning = false;
        LastDrawPoint = DrawPoint{};
        CurrentAnnotation = nullptr;
        ItemOpening = false;
    }
    ~DriverFixture() override
    {
        world.viewers = savedGrid;
        frame.reset();
    }

    // What a viewer window made by the test is handed.
    virtual ViewerContext viewerContext() { return world.context(); }

    // A shown viewer window with the tile layout code, entered in the world's
    // viewer table at [0][index]; it shows series `slot` (set after the show,
    // which paints; the scroll range is left to the test).
    TFORM_MAIN* makeViewer(int32_t code, int32_t slot, int32_t width = 400, int32_t height = 300, size_t index = 0)
    {
        auto* viewer = new TFORM_MAIN(frame.get(), viewerContext(), 0, 0, width, height,
                                      static_cast<int32_t>(index) + 1, 1);
        viewer->TileLayoutCode = code;
        viewer->Show();
        viewer->SeriesSlot = slot;
        world.viewers[0][index] = viewer;
        return viewer;
    }

    // A loaded series of `count` images, each with an object handle, its
    // display size and `frames` 8-bit frame bitmaps of width x height in one
    // grey value per image (30 x image) so that the tiles tell the images
    // apart; ramp draws a grey ramp from left to right instead.
    void makeImages(int32_t slot, int32_t count, int32_t width = 16, int32_t height = 16, int32_t frames = 1,
                    bool ramp = false)
    {
        store.AllocSeries(slot, count);
        store.GetSerieBilder(slot)->ImageCount = count;
        for (int32_t i = 1; i <= count; ++i) {
            store.GetDataChange(slot, i)->FrameCount = frames;
            store.GetDataStruct(slot, i)->DisplayWidth = width;
            store.GetDataStruct(slot, i)->DisplayHeight = height;
            store.GetControlStruct(slot, i)->Width = width;
            store.GetControlStruct(slot, i)->Height = height;
            store.SetHDO(slot, i, GlobalAlloc(0, 16), false);
            for (int32_t f = 0; f < frames; ++f) {
                BITMAPHANDLE& bitmap = *store.GetLeadBitmap(slot, i, f);
                L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), width, height, 8);
                L_AllocateBitmap(&bitmap, 1);
                std::vector<uint8_t> row(static_cast<size_t>(width), static_cast<uint8_t>(30 * i % 250));
                for (int32_t x = 0; ramp && x < width; ++x)
                    row[static_cast<size_t>(x)] = static_cast<uint8_t>(x * 250 / std::max(1, width - 1));
                for (int32_t r = 0; r < height; ++r)
                    L_PutBitmapRow(&bitmap, row.data(), r, width);
            }
        }
    }

    // Loaded series records without objects or bitmaps.
    void loadSeries(int32_t slot, int32_t count)
    {
        store.AllocSeries(slot, count);
        store.GetSerieBilder(slot)->ImageCount = count;
        for (int32_t i = 1; i <= count; ++i)
            store.GetDataChange(slot, i);
    }

    DataChange& change(int32_t slot, int32_t image) { return *store.GetDataChange(slot, image); }

    devodirtest::TempFolder config;
    devodirtest::TempFolder temp;
    devodirtest::TempFolder runtime;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    painttest::PaintSettings settings;
    viewertest::ViewerWorld world;
    TDataMan& store = world.store;
    std::unique_ptr<QWidget> frame;
    std::array<std::array<TFORM_MAIN*, ViewportsPerMonitor>, MonitorSlots> savedGrid{};
};

// The same with the controller form, for the tests of the form's own work:
// its viewer windows are handed what the form hands them, as in the program,
// and its calls into the series tree, the scan lines and the print pages do
// nothing.
class DriverWithForm : public DriverFixture
{
protected:
    explicit DriverWithForm(FixtureContext over = FixtureContext::ProgramGlobals) : DriverFixture(over)
    {
        // The form's windows are handed the world's store and table.
        context.Store = &store;
        form = over == FixtureContext::Own ? std::make_unique<TNEWDATAFORM>(context)
                                           : std::make_unique<TNEWDATAFORM>();
        form->Context.Store = &store;
        form->OnSeriesReleasedCall = [](TItemData*) {};
        form->OnItemReleasedCall = [](TItemData*) {};
        form->ResetScanlineParamsCall = [] {};
        form->PrintPagesKeepSeriesCall = [](int32_t) { return false; };
        form->ViewerSeriesSlotsCall = [](bool) { return std::vector<int32_t>(); };
    }
    ~DriverWithForm() override
    {
        // The windows go while the form they report to still exists.
        world.viewers = savedGrid;
        frame.reset();
        form.reset();
    }

    ViewerContext viewerContext() override { return NewViewerContext(); }

    ProgramContext context{world.viewers};
    std::unique_ptr<TNEWDATAFORM> form;
};

} // namespace drivertest
