// The image checks of the loader on real files it read into its own store:
// the cross-sectional modalities and the dose-report mark of a two-valued CT
// page, under the loader's settings.

#include "LoaderTestSupport.h"

#include "LeadBitmap.h"

#include <string>
#include <vector>

namespace {

using loadertest::LoaderTest;

constexpr int32_t CheckSlot = 0;

class LoaderImageChecks : public LoaderTest
{
protected:
    LoaderImageChecks() { allocate(CheckSlot, 1); }

    bool read(const std::string& name)
    {
        return loader.BildInSpeicher(devodirtest::pydicomFile(name).string(), false, CheckSlot, 1, false) == 0 &&
               IsRealHdo(store.PeekHDO(CheckSlot, 1));
    }
    // The displayed bitmap as the viewer's render leaves it: 8 x 8 pixels of
    // the given values in turn.
    void paintBitmap(const std::vector<uint8_t>& values)
    {
        BITMAPHANDLE* bitmap = store.GetLeadBitmap(CheckSlot, 1, 0);
        ASSERT_EQ(L_InitBitmap(bitmap, sizeof(BITMAPHANDLE), 8, 8, 8), LEAD_SUCCESS);
        ASSERT_EQ(L_AllocateBitmap(bitmap, 1), LEAD_SUCCESS);
        for (size_t k = 0; k < bitmap->Data.size(); ++k)
            bitmap->Data[k] = values[k % values.size()];
    }
};

TEST_F(LoaderImageChecks, OnlyMrCtAndPtAreCrossSectional)
{
    ASSERT_TRUE(useRealLibrary());
    const std::pair<const char*, bool> files[] = {
        {"CT_small.dcm", true}, {"MR_small.dcm", true}, {"JPEG-lossy.dcm", false}, {"SC_rgb_rle.dcm", false}};
    for (const auto& [name, crossSectional] : files) {
        SCOPED_TRACE(name);
        store.UnloadSeries(CheckSlot);
        allocate(CheckSlot, 1);
        ASSERT_TRUE(read(name));
        EXPECT_EQ(loader.IsMRCTorPT(CheckSlot, 1), crossSectional);
    }
    // An image that is not there is none of them.
    EXPECT_FALSE(loader.IsMRCTorPT(CheckSlot, 2));
    EXPECT_FALSE(loader.IsMRCTorPT(CheckSlot + 1, 1));
}

struct TwoToneCase {
    const char* what;
    const char* file;
    std::vector<uint8_t> values;
    bool histogramSetting;
    int32_t seriesImages;
    bool doseReport;
};

TEST_F(LoaderImageChecks, ATwoValuedCtPageOfAShortSeriesIsADoseReport)
{
    ASSERT_TRUE(useRealLibrary());
    settings.maxPatProtocolImagesInSeries = 8;
    const TwoToneCase cases[] = {
        {"two values", "CT_small.dcm", {0, 250}, true, 1, true},
        {"three values", "CT_small.dcm", {0, 120, 250}, true, 1, false},
        {"the setting off", "CT_small.dcm", {0, 250}, false, 1, false},
        {"a series of the limit's length", "CT_small.dcm", {0, 250}, true, 8, false},
        {"one below the limit", "CT_small.dcm", {0, 250}, true, 7, true},
        {"an MR page", "MR_small.dcm", {0, 250}, true, 1, false},
    };
    for (const TwoToneCase& c : cases) {
        SCOPED_TRACE(c.what);
        store.UnloadSeries(CheckSlot);
        allocate(CheckSlot, 1);
        ASSERT_TRUE(read(c.file));
        paintBitmap(c.values);
        settings.useHistogramForPatientProtocol = c.histogramSetting;
        store.GetSerieBilder(CheckSlot)->ImageCount = c.seriesImages;
        ASSERT_FALSE(store.GetDataChange(CheckSlot, 1)->DoseReport);
        loader.MarkTwoToneImage(CheckSlot, 1);
        EXPECT_EQ(store.GetDataChange(CheckSlot, 1)->DoseReport, c.doseReport);
    }
}

} // namespace
