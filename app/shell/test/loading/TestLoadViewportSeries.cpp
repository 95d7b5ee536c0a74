// The first image of a series given to a viewer window when it is not in
// memory yet: it is read with its scout companion, the other images take the
// geometry of their rows unless they were read meanwhile, and the series gets
// its display set-up and scout image.

#include "SeriesTestSupport.h"

#include "SeriesDisplaySetUp.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "ViewerControllerCalls.h"

#include <QWidget>

#include <cstring>

namespace {

using namespace seriestest;
using readingtest::ReadingForm;

class ViewportSeries : public ReadingForm
{
protected:
    ViewportSeries() : showMiniScout(ShowMiniScout)
    {
        form->Loader->FindDecodedObjectCall = nullptr;
        form->OnSeriesReleasedCall = [](TItemData*) {};
        form->ViewerSeriesSlotsCall = [](bool) { return std::vector<int32_t>{}; };
        itemData.SetSeries(1);
        frame.resize(1000, 800);
        frame.show();
        viewer = new TFORM_MAIN(&frame, NewViewerContext(), 0, 0, 500, 400, 1, 1);
        viewer->show();
    }
    ~ViewportSeries() override
    {
        ShowMiniScout = showMiniScout;
        for (int32_t slot : {0, 1})
            if (SerieBilder* record = store.HasSerieBilder(slot))
                record->ItemData = nullptr;
    }

    // An image whose row gives a size and a place other than its file's.
    void addImage(int32_t slot, int32_t image, const std::string& path)
    {
        store.GetDATA(slot, image)->SetName(path);
        Row row;
        row.series = "3";
        row.instance = std::to_string(image);
        row.position = {0, 0, 99};
        row.cosines = Axial;
        row.rows = "32";
        row.columns = "48";
        store.GetDataChange(slot, image)->ServerDataset = RowDataset(row);
    }

    const bool showMiniScout;
    TItemData itemData{nullptr};
    QWidget frame;
    TFORM_MAIN* viewer = nullptr;   // owned by the frame
};

TEST_F(ViewportSeries, ReadsTheFirstImageAndKeepsWhatWasReadMeanwhile)
{
    ASSERT_TRUE(useRealLibrary());
    ShowMiniScout = true;
    allocate(0, 3);
    store.GetSerieBilder(0)->ItemData = &itemData;
    for (int32_t k = 1; k <= 3; ++k) {
        const std::string path = folder.file("IMG" + std::to_string(k));
        WriteCtSlice(path, k, 64, 64);
        addImage(0, k, path);
    }
    // The scout companion: one coronal image.
    allocate(1, 1);
    store.GetSerieBilder(1)->ItemData = &itemData;
    const std::string scout = folder.file("SCOUT");
    WriteCtSlice(scout, 9, 64, 64);
    {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(scout.c_str()).good());
        file.loadAllDataIntoMemory();
        file.getDataset()->putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\0\\-1");
        ASSERT_TRUE(file.saveFile(scout.c_str(), EXS_LittleEndianExplicit).good());
    }
    addImage(1, 1, scout);
    // Image 2 was read while the window was being set up (a prefetch).
    form->Loader->BildInSpeicher(folder.file("IMG2"), false, 0, 2, false);
    form->Loader->AddScanlineInfoToStruct(0, 2);
    ASSERT_TRUE(IsRealHdo(store.PeekHDO(0, 2)));
    viewer->SeriesSlot = 0;
    viewer->Loading = true;

    form->LoadViewportSeries(viewer);

    EXPECT_EQ(MarkerOfObject(store.PeekHDO(0, 1)), SliceMarker(1));
    EXPECT_EQ(MarkerOfObject(store.PeekHDO(1, 1)), SliceMarker(9));   // the mini scout
    // Read meanwhile: its own object's geometry.
    EXPECT_EQ(store.GetDataStruct(0, 2)->DisplayWidth, 64);
    EXPECT_EQ(store.GetDataStruct(0, 2)->DisplayHeight, 64);
    EXPECT_FLOAT_EQ(store.GetDataChange(0, 2)->ImagePosition[2], -10.0f);
    // Not read: the row's.
    EXPECT_EQ(store.PeekHDO(0, 3), nullptr);
    EXPECT_EQ(store.GetDataStruct(0, 3)->DisplayWidth, 48);
    EXPECT_EQ(store.GetDataStruct(0, 3)->DisplayHeight, 32);
    EXPECT_FLOAT_EQ(store.GetDataChange(0, 3)->ImagePosition[2], 99.0f);

    const SerieBilder& record = *store.HasSerieBilder(0);
    EXPECT_TRUE(record.ShareChanges);   // a CT series
    EXPECT_TRUE(store.GetDataChange(0, 1)->FollowsSeriesChanges);
    EXPECT_EQ(record.ScoutImage, 1);
    EXPECT_EQ(store.GetDataChange(0, 1)->ScoutCandidates, (std::vector<TQVString>{"1"}));
    EXPECT_FALSE(viewer->Loading);
}

// The scout-line switches a series starts with: a CT, MR or PET series takes
// both from the settings, any other series keeps what its record and window
// had. Both settings are tried both ways, so that a switch taken the wrong
// way round shows in every row.
struct ScoutFlagCase {
    const char* modality;
    bool takesSettings;
};

class SeriesScoutFlags : public ViewportSeries, public ::testing::WithParamInterface<ScoutFlagCase>
{
};

TEST_P(SeriesScoutFlags, TakeTheSettingsForCrossSectionalSeriesOnly)
{
    const ScoutFlagCase& c = GetParam();
    allocate(0, 1);
    SerieBilder* record = store.GetSerieBilder(0);
    record->ItemData = &itemData;
    std::strcpy(store.GetDataStruct(0, 1)->Modality, c.modality);
    for (const bool allLines : {true, false}) {
        for (const bool inset : {true, false}) {
            SCOPED_TRACE(std::string(c.modality) + " ScoutAllLines=" + (allLines ? "1" : "0") +
                         " ScoutImageInImageNew=" + (inset ? "1" : "0"));
            devodirtest::ScopedGlobal<bool> allLinesSetting(ScoutAllLines, allLines);
            devodirtest::ScopedGlobal<bool> insetSetting(ScoutImageInImageNew, inset);
            // What the series had before: the opposite of the settings.
            record->ShowAllScoutLines = !allLines;
            viewer->ScoutInsetShown = !inset;
            viewer->SeriesSlot = 0;

            SeriesDisplaySetUp(*form, *viewer, 0);

            EXPECT_EQ(record->ShowAllScoutLines, c.takesSettings ? allLines : !allLines);
            EXPECT_EQ(viewer->ScoutInsetShown, c.takesSettings ? inset : !inset);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ModalityClasses, SeriesScoutFlags,
                         ::testing::Values(ScoutFlagCase{"CT", true}, ScoutFlagCase{"MR", true},
                                           ScoutFlagCase{"PT", true}, ScoutFlagCase{"ct", true},
                                           ScoutFlagCase{"CR", false}, ScoutFlagCase{"US", false},
                                           ScoutFlagCase{"XA", false}, ScoutFlagCase{"", false}),
                         [](const ::testing::TestParamInfo<ScoutFlagCase>& info) {
                             const std::string name = info.param.modality;
                             return name.empty() ? std::string("NoModality")
                                                 : name + (info.param.takesSettings ? "" : "Other");
                         });

} // namespace
