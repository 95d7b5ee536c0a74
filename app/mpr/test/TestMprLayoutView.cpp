// The MPR layout of a monitor: the active viewport's monitor takes the
// designed layout with the source in viewport 9 and its coronal, sagittal and
// oblique views in 10 to 12, the layout it had is kept for the way back, and
// views that got nothing new show nothing.

#include "MprDriverTestSupport.h"
#include "ViewportDrops.h"

#include "LogNames.h"
#include "MonitorLayoutCalls.h"
#include "MprSavedLayout.h"
#include "PrintPageAccess.h"
#include "QVAnnotationPointList.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "ViewerControllerCalls.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using mprtest::Source;

constexpr auto LayoutPlaces = static_cast<int32_t>(ViewportsPerMonitor);

// Axial slices 0.5 mm pixels over 124.75 mm: a reconstruction height of 250.
ctstudy::VolumeSpec mprLayoutVolume(int32_t count, int32_t size)
{
    ctstudy::VolumeSpec spec;
    spec.Count = count;
    spec.Rows = size;
    spec.Columns = size;
    spec.SliceSpacing = count > 1 ? 124.75 / (count - 1) : 2.0;
    return spec;
}

// The band's MPR layout reads the program's store and table (MenuBandMprCommands).
class MprLayoutView : public mprtest::MprDriver
{
protected:
    // The layout engine has its own tests: here a monitor's layout is the
    // code asked for, and the force flag must come with it.
    MprLayoutView()
    {
        for (int32_t m = 0; m < 2; ++m) {
            for (int32_t place = 0; place < LayoutPlaces; ++place)
                addViewer(m, place, NO_SERIES_SLOT);
            MonitorFrames[static_cast<size_t>(m)]->Tag = 3;
        }
        band->Commands.SetMonitorLayout = [](int32_t monitor, int32_t code) {
            EXPECT_TRUE(ForceLayout);
            ForceLayout = false;
            MonitorFrames[static_cast<size_t>(monitor)]->Tag = code;
        };
    }

    TFORM_MAIN* at(int32_t monitor, int32_t place)
    {
        return table()[static_cast<size_t>(monitor)][static_cast<size_t>(place)];
    }

    // The source in `slot` shown in a viewport, which becomes the active one.
    bool showSource(const ctstudy::VolumeSpec& spec, int32_t monitor = 0, int32_t place = 0, int32_t slot = Source)
    {
        if (!loadVolume(spec, slot))
            return false;
        at(monitor, place)->SeriesSlot = slot;
        select(monitor, place);
        return true;
    }

    void select(int32_t monitor, int32_t place)
    {
        for (const auto& viewer : viewers)
            viewer->Selected = false;
        at(monitor, place)->Selected = true;
    }

    int32_t layoutOf(int32_t monitor) { return static_cast<int32_t>(MonitorFrames[static_cast<size_t>(monitor)]->Tag); }

    const SerieBilder* recordIn(int32_t monitor, int32_t place)
    {
        return store.HasSerieBilder(at(monitor, place)->SeriesSlot);
    }

    const QVMPRAnno* controlOf(int32_t series)
    {
        const SerieBilder* record = store.HasSerieBilder(series);
        if (record == nullptr || record->SeriesAnnotations.size() != 1)
            return nullptr;
        return dynamic_cast<const QVMPRAnno*>(record->SeriesAnnotations.front().get());
    }

    std::vector<std::string> planeNumbers(bool withStudy);

    viewertest::ScopedGlobal<int32_t> savedLayout{MprSavedLayout, 5};
    viewertest::ScopedGlobal<bool> derived{UserDefinedMPR, false};
    viewertest::ScopedGlobal<bool> oblique{MPRLoadObl, true};
    viewertest::ScopedGlobal<bool> autoControls{MPRAutoAddControls, true};
    viewertest::ScopedGlobal<int32_t> sliceCount{MPRSliceCount, 21};
};

TEST_F(MprLayoutView, TheActiveMonitorShowsTheSourceAndItsThreeViews)
{
    ASSERT_TRUE(showSource(mprLayoutVolume(100, 512)));
    // An old series in viewport 13 goes with the layout.
    ASSERT_TRUE(loadVolume(mprLayoutVolume(3, 16), 5));
    at(0, 13)->SeriesSlot = 5;
    at(1, 0)->SeriesSlot = Source;

    band->CreateMprView(nullptr, 15);

    EXPECT_EQ(MprSavedLayout, 3);
    EXPECT_EQ(layoutOf(0), 15);
    EXPECT_EQ(layoutOf(1), 3);
    EXPECT_EQ(at(1, 0)->SeriesSlot, Source);
    EXPECT_TRUE(MprControlOn);

    ASSERT_EQ(at(0, 9)->SeriesSlot, Source);
    const SerieBilder* source = recordIn(0, 9);
    EXPECT_EQ(source->SeriesKind, 9);
    EXPECT_EQ(source->SourceSeries, Source);
    EXPECT_TRUE(source->IsReconstructed);
    EXPECT_EQ(at(0, 9)->ScrollBar1->Position(), 50);

    struct View
    {
        int32_t place;
        int32_t kind;
        int32_t count;
    };
    for (const View& v : {View{10, 10, 204}, View{11, 11, 204}, View{12, 12, 21}}) {
        SCOPED_TRACE(v.place);
        const SerieBilder* record = recordIn(0, v.place);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->SeriesKind, v.kind);
        EXPECT_EQ(record->SourceSeries, Source);
        EXPECT_TRUE(record->IsReconstructed);
        EXPECT_EQ(record->ImageCount, v.count);
        if (v.kind != 12) {
            EXPECT_EQ(at(0, v.place)->ScrollBar1->Position(), 101);
        }
        // Every image has at least its geometry.
        EXPECT_NE(store.HasDataChange(at(0, v.place)->SeriesSlot, v.count)->ServerDataset, nullptr);
    }

    const QVMPRAnno* control = controlOf(Source);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetCenter()->imageX, 25600);
    EXPECT_EQ(control->GetCenter()->imageY, 25600);
    EXPECT_FLOAT_EQ(control->GetValue0(), 135.0f);

    for (int32_t place = 13; place < LayoutPlaces; ++place)
        EXPECT_EQ(at(0, place)->SeriesSlot, NO_SERIES_SLOT) << place;
    EXPECT_FALSE(store.IsSeriesLoaded(5));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages().empty());
}

TEST_F(MprLayoutView, TheLayoutGoesToTheActiveViewportsMonitorAndIsOnlyRedoneFromInside)
{
    ASSERT_TRUE(showSource(mprLayoutVolume(20, 64), 1, 2));
    band->MonitorIndex = 0;

    band->CreateMprView(nullptr, 15);

    EXPECT_EQ(layoutOf(1), 15);
    EXPECT_EQ(layoutOf(0), 3);
    ASSERT_EQ(at(1, 9)->SeriesSlot, Source);
    for (int32_t place = 0; place < LayoutPlaces; ++place)
        EXPECT_EQ(at(0, place)->SeriesSlot, NO_SERIES_SLOT) << place;

    const std::array<int32_t, 4> before{at(1, 9)->SeriesSlot, at(1, 10)->SeriesSlot, at(1, 11)->SeriesSlot,
                                        at(1, 12)->SeriesSlot};
    const int32_t freeBefore = form->GetFreeSeriesSlot();
    select(1, 10);
    band->CreateMprView(nullptr, 13);

    EXPECT_EQ(layoutOf(1), 13);
    EXPECT_EQ(MprSavedLayout, 3);
    const std::array<int32_t, 4> after{at(1, 9)->SeriesSlot, at(1, 10)->SeriesSlot, at(1, 11)->SeriesSlot,
                                       at(1, 12)->SeriesSlot};
    EXPECT_EQ(after, before);
    for (int32_t series : after)
        EXPECT_TRUE(store.IsSeriesLoaded(series)) << series;
    EXPECT_EQ(form->GetFreeSeriesSlot(), freeBefore);
}

// The log did not say which MPR layout was chosen: each choice, from
// outside the layout or from inside it, gives one line naming the layout as
// its button does, the monitor and the active viewport's series by its
// number and description.
TEST_F(MprLayoutView, EachChosenLayoutIsLoggedOnceWithItsSeries)
{
    ASSERT_TRUE(showSource(mprLayoutVolume(20, 64), 1, 2));
    band->MonitorIndex = 0;
    const auto named = [this](int32_t slot) { return SeriesLogName(store.HasSerieBilder(slot), slot); };
    struct Case
    {
        const char* what;
        int32_t layout;
        std::function<int32_t()> active;
        const char* name;
    };
    const Case cases[] = {
        {"from outside", 15, [] { return Source; }, "MPR Layout 1"},
        {"from inside", 13,
         [this] {
             select(1, 10);
             return at(1, 10)->SeriesSlot;
         },
         "MPR Layout 2"},
    };
    for (const Case& c : cases) {
        const std::string series = named(c.active());
        EXPECT_EQ(series.find("slot"), std::string::npos) << series;
        devodirtest::LogCapture log(QV_LOG_INFO);
        band->CreateMprView(nullptr, c.layout);
        EXPECT_EQ(log.count("MPR layout chosen"), 1u) << c.what << "\n" << log.text();
        const std::string line = std::string("MPR layout chosen: \"") + c.name + "\" on monitor 2 for " + series;
        EXPECT_EQ(log.count(line), 1u) << c.what << "\n" << log.text();
    }
}

TEST_F(MprLayoutView, TheSettingsChooseTheViewsAndTheControl)
{
    struct Case
    {
        const char* name;
        bool userDefined;
        bool loadOblique;
        bool addControls;
        bool controlBefore;
        int32_t planeImages;
        bool obliqueMade;
        bool controlAfter;
    };
    for (const Case& c : {Case{"configured planes", true, true, true, false, 21, true, true},
                          Case{"no oblique view", false, false, true, false, 204, false, true},
                          Case{"the old control comes back", false, true, true, true, 204, true, true},
                          Case{"no control added", false, true, false, false, 204, true, false}}) {
        SCOPED_TRACE(c.name);
        for (int32_t slot = 0; slot < 10; ++slot)
            store.UnloadSeries(slot);
        for (const auto& viewer : viewers)
            viewer->SeriesSlot = NO_SERIES_SLOT;
        MonitorFrames[0]->Tag = 3;
        UserDefinedMPR = c.userDefined;
        MPRLoadObl = c.loadOblique;
        MPRAutoAddControls = c.addControls;
        ASSERT_TRUE(showSource(mprLayoutVolume(100, 512)));
        if (c.controlBefore)
            addControl(Source, 100, 300, 20.0f);

        band->CreateMprView(nullptr, 15);

        for (int32_t place : {10, 11}) {
            const SerieBilder* record = recordIn(0, place);
            ASSERT_NE(record, nullptr) << place;
            EXPECT_EQ(record->ImageCount, c.planeImages) << place;
        }
        if (c.userDefined) {
            // Laid around the image centre, 10 pixels apart.
            const std::vector<int32_t> lines = linesOf(at(0, 10)->SeriesSlot);
            ASSERT_EQ(lines.size(), 21u);
            EXPECT_EQ(lines.front(), 357);
            EXPECT_EQ(lines[10], 257);
            EXPECT_EQ(lines.back(), 157);
        }
        EXPECT_EQ(at(0, 12)->SeriesSlot != NO_SERIES_SLOT, c.obliqueMade);
        const SerieBilder* source = store.HasSerieBilder(Source);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->SeriesAnnotations.size(), c.addControls || c.controlBefore ? 1u : 0u);
        if (c.controlAfter) {
            const QVMPRAnno* control = controlOf(Source);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->GetCenter()->imageX, 25600);
            EXPECT_FLOAT_EQ(control->GetValue0(), 135.0f);
        }
    }
}

TEST_F(MprLayoutView, WithLoadAllThePlanesAreBroughtInAndGetTheirOwnControls)
{
    MPRLoadAll = true;
    ASSERT_TRUE(showSource(mprLayoutVolume(40, 64)));

    band->CreateMprView(nullptr, 15);

    for (int32_t place : {10, 11}) {
        SCOPED_TRACE(place);
        const int32_t series = at(0, place)->SeriesSlot;
        const SerieBilder* record = store.HasSerieBilder(series);
        ASSERT_NE(record, nullptr);
        for (int32_t k = 1; k <= record->ImageCount; ++k)
            EXPECT_TRUE(IsRealHdo(store.PeekHDO(series, k))) << k;
        // 64 wide and 25 high: 90 + 45 / (64 / 25) degrees.
        const QVMPRAnno* control = controlOf(series);
        ASSERT_NE(control, nullptr);
        const DataChange* first = store.HasDataChange(series, 1);
        EXPECT_EQ(control->GetCenter()->imageX, first->Columns / 2 * 100);
        EXPECT_EQ(control->GetCenter()->imageY, first->Rows / 2 * 100);
        EXPECT_FLOAT_EQ(control->GetValue0(),
                        90.0f + 45.0f / (static_cast<float>(first->Columns) / static_cast<float>(first->Rows)));
    }
}

TEST_F(MprLayoutView, ASourceWithoutAWindowOfItsOwnGivesEveryPlaneTheWindowItShows)
{
    viewertest::ScopedGlobal<bool> loadAll{MPRLoadAll, true};
    viewertest::ScopedGlobal<bool> asynchronous{RedrawImagesAsynchrone, false};
    // No window in the files, and values whose range differs from plane to
    // plane: an automatic level of each plane's own pixels would differ too.
    ctstudy::VolumeSpec spec = mprLayoutVolume(40, 64);
    spec.Voxel = [](int32_t k, int32_t, int32_t row, int32_t column) {
        return static_cast<uint16_t>((row + 1) * (column + 1) + 7 * k);
    };
    spec.Edit = [](int32_t, DcmDataset& d) {
        d.findAndDeleteElement(DCM_WindowCenter);
        d.findAndDeleteElement(DCM_WindowWidth);
        d.findAndDeleteElement(DCM_WindowCenterWidthExplanation);
    };
    ASSERT_TRUE(showSource(spec));
    // The source shown first, as the layout is made from what a viewport shows.
    at(0, 0)->UpdateScrollRange();
    at(0, 0)->RepaintTiles(0, true);
    const DataChange* source = store.HasDataChange(Source, 1);
    ASSERT_NE(source->CurrentVoiLut, nullptr);
    const double centre = source->CurrentVoiLut->Centre;
    const double width = source->CurrentVoiLut->Width;
    ASSERT_GT(width, 0.0) << "the source's automatic window";

    band->CreateMprView(nullptr, 15);

    // The coronal, sagittal and oblique views, each at its first, middle and
    // last image.
    for (int32_t place : {10, 11, 12}) {
        TFORM_MAIN* viewer = at(0, place);
        const int32_t series = viewer->SeriesSlot;
        const SerieBilder* record = store.HasSerieBilder(series);
        ASSERT_NE(record, nullptr) << place;
        ASSERT_GT(record->ImageCount, 2) << place;
        for (int32_t image : {1, record->ImageCount / 2, record->ImageCount}) {
            SCOPED_TRACE(testing::Message() << "place " << place << ", image " << image);
            viewer->ScrollBar1->SetPosition(image - 1);
            viewer->RepaintTiles(0, true);
            const tagCW* shown = store.GetCWStruct(series, image);
            ASSERT_NE(shown, nullptr);
            EXPECT_NEAR(shown->Centre, centre, 0.5);
            EXPECT_NEAR(shown->Width, width, 0.5);
        }
    }
}

TEST_F(MprLayoutView, ADesignedLayoutIsNotKeptForTheWayBack)
{
    ASSERT_TRUE(showSource(mprLayoutVolume(20, 64)));
    band->CreateMprView(nullptr, 15);
    ASSERT_EQ(MprSavedLayout, 3);
    MonitorFrames[0]->Tag = 12;
    select(0, 0);
    at(0, 0)->SeriesSlot = Source;

    band->CreateMprView(nullptr, 15);
    EXPECT_EQ(MprSavedLayout, 3);

    band->SpeedButton71Click(nullptr);
    EXPECT_EQ(layoutOf(0), 3);
}

// The numbers the first images of the layout's coronal, sagittal and
// oblique views carry, every source image's server row holding series
// number 3 and, when `withStudy`, the study; the image server's reduced
// image rows come without it.
std::vector<std::string> MprLayoutView::planeNumbers(bool withStudy)
{
    const ctstudy::VolumeSpec spec = mprLayoutVolume(20, 64);
    if (!showSource(spec))
        return {};
    for (int32_t k = 1; k <= spec.Count; ++k) {
        auto row = std::make_unique<QVDicomDataset>();
        seriestest::putText(*row, 0x0020, 0x0011, "3");
        if (withStudy)
            seriestest::putText(*row, 0x0020, 0x000D, spec.StudyUid);
        store.GetDataChange(Source, k)->ServerDataset = std::move(row);
    }
    band->CreateMprView(nullptr, 15);
    std::vector<std::string> numbers;
    for (int32_t place : {10, 11, 12}) {
        const DataChange* first = store.HasDataChange(at(0, place)->SeriesSlot, 1);
        IQVDataset* dataset = first != nullptr ? first->ServerDataset.get() : nullptr;
        numbers.push_back(dataset != nullptr ? dataset->getElementValue(QVTagAddress(0x0020, 0x0011, 0)) : "none");
    }
    return numbers;
}

TEST_F(MprLayoutView, ThePlanesGetNumbersOfTheirOwnFromSourceRowsWithTheStudy)
{
    EXPECT_EQ(planeNumbers(true), (std::vector<std::string>{"8001", "8002", "8003"}));
}

TEST_F(MprLayoutView, ThePlanesGetNumbersOfTheirOwnFromTheServersRowsWithoutTheStudy)
{
    EXPECT_EQ(planeNumbers(false), (std::vector<std::string>{"8001", "8002", "8003"}));
}

// A print page after a print template with one print viewport, marked as
// the place the drop lands on.
class OneTemplatePage : public IPrintPages
{
public:
    explicit OneTemplatePage(TFORM_MAIN& viewport) : m_viewport(viewport) {}
    bool Visible() override { return true; }
    int32_t PageCount() override { return 1; }
    std::optional<std::vector<TFORM_MAIN*>> PagePrintViewports(int32_t) override
    {
        return std::vector<TFORM_MAIN*>{&m_viewport};
    }
    int32_t ActivePage() override { return 0; }
    void SetActivePage(int32_t) override {}
    bool IsTemplateLayout() override { return true; }
    void AddSymPage() override {}

private:
    TFORM_MAIN& m_viewport;
};

// The source of the closed layout is a series of files again: dropped on a
// print page, its copy is read from them and shows every image, and the
// source keeps showing its own.
TEST_F(MprLayoutView, TheSourceDroppedOnAPrintPageAfterTheLayoutClosedShowsItsImages)
{
    ASSERT_TRUE(showSource(mprLayoutVolume(20, 64)));
    band->CreateMprView(nullptr, 15);
    ASSERT_EQ(at(0, 9)->SeriesSlot, Source);
    band->SpeedButton71Click(nullptr);   // F9: the layout closes
    ASSERT_EQ(layoutOf(0), 3);

    TFORM_MAIN paper(nullptr, NewViewerContext(), 0, 0, 400, 400, 1, 1);
    paper.PrintPageLayout = true;
    paper.SeriesSlot = NO_SERIES_SLOT;
    paper.DropTargetMark = true;
    paper.LayoutTiles(5);   // two by two: four images are copied
    paper.show();
    form->PrintPagesCall = std::make_shared<OneTemplatePage>(paper);
    devodirtest::LogCapture log(QV_LOG_WARN);

    form->Drops->DropOnPrintPage(at(0, 9));

    const int32_t copy = paper.SeriesSlot;
    ASSERT_NE(copy, NO_SERIES_SLOT);
    ASSERT_NE(copy, Source);
    const SerieBilder* record = store.HasSerieBilder(copy);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->IsReconstructed);
    EXPECT_EQ(record->SourceSeries, -1);
    ASSERT_EQ(record->ImageCount, paper.TileRows() * paper.TileCols());
    for (int32_t k = 1; k <= record->ImageCount; ++k) {
        EXPECT_TRUE(IsRealHdo(store.PeekHDO(copy, k))) << "image " << k << " of the copy has no object";
        EXPECT_FALSE(store.HasDataChange(copy, k)->bInvalidFile) << k;
        EXPECT_EQ(std::string(store.GetDATA(copy, k)->Name()), std::string(store.GetDATA(Source, k)->Name())) << k;
    }
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(Source, 1)));
    EXPECT_FALSE(store.HasDataChange(Source, 1)->bInvalidFile);
    EXPECT_EQ(log.count("Invalid file loaded"), 0u) << log.text();
    form->PrintPagesCall = nullptr;
}

// A source of one image is refused before the layout changes: the MPR
// views keep what they showed and no layout is chosen.
TEST_F(MprLayoutView, AnUnusableSourceLeavesTheLayoutAsItWas)
{
    ASSERT_TRUE(loadVolume(mprLayoutVolume(3, 16), 5));
    at(0, 10)->SeriesSlot = 5;
    at(0, 14)->SeriesSlot = 5;
    ASSERT_TRUE(showSource(mprLayoutVolume(1, 64)));

    devodirtest::LogCapture log(QV_LOG_INFO);
    band->CreateMprView(nullptr, 15);

    ASSERT_EQ(messages(), std::vector<std::string>{"Die ausgewählte Serie kann nicht für eine MPR verwendet werden."});
    EXPECT_EQ(MessageWindowList.front()->kind, 3);
    EXPECT_EQ(at(0, 10)->SeriesSlot, 5);
    EXPECT_EQ(at(0, 14)->SeriesSlot, 5);
    EXPECT_TRUE(store.IsSeriesLoaded(5));
    EXPECT_EQ(log.count("MPR layout chosen"), 0u) << log.text();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MprLayoutView, WithoutAFreeSeriesSlotTheCoronalViewStaysAndTheRestIsEmpty)
{
    ASSERT_TRUE(showSource(mprLayoutVolume(20, 64)));
    const int32_t coronal = form->GetFreeSeriesSlot();
    for (int32_t slot = coronal + 1; slot < NO_SERIES_SLOT; ++slot)
        allocate(slot, 1);
    devodirtest::LogCapture log(QV_LOG_WARN);
    // The error box of the store would wait for a click: the log line is the message.
    viewertest::ScopedGlobal<TApplication*> noBox{Application, nullptr};

    band->CreateMprView(nullptr, 15);

    EXPECT_EQ(at(0, 10)->SeriesSlot, coronal);
    EXPECT_EQ(store.HasSerieBilder(coronal)->SeriesKind, 10);
    for (int32_t place = 11; place < LayoutPlaces; ++place)
        EXPECT_EQ(at(0, place)->SeriesSlot, NO_SERIES_SLOT) << place;
    EXPECT_FALSE(store.IsSeriesLoaded(NO_SERIES_SLOT));
    EXPECT_EQ(log.count("MPR reconstruction: no series made, no free series slot"), 1u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
