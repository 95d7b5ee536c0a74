// The image checks of the loader on real files it read into its own store:
// the cross-sectional modalities and the dose-report mark of a two-valued CT
// page, under the loader's settings; a two-valued CT image with a place in
// the patient or of an original acquisition is no such page.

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

    bool read(const std::string& name) { return readPath(devodirtest::pydicomFile(name).string()); }
    bool readPath(const std::string& path)
    {
        return loader.BildInSpeicher(path, false, CheckSlot, 1, false) == 0 && IsRealHdo(store.PeekHDO(CheckSlot, 1));
    }
    // CT_small as a scanner's own page writes it: without the elements of
    // `removed`, with those of `put`; its path.
    std::string pageOfCtSmall(const std::vector<DcmTagKey>& removed,
                              const std::vector<std::pair<DcmTagKey, const char*>>& put)
    {
        DcmFileFormat file;
        EXPECT_TRUE(file.loadFile(devodirtest::pydicomFile("CT_small.dcm").c_str()).good());
        for (const DcmTagKey& tag : removed)
            file.getDataset()->findAndDeleteElement(tag);
        for (const auto& [tag, value] : put)
            EXPECT_TRUE(file.getDataset()->putAndInsertString(tag, value).good());
        const std::string path = folder.file("page" + std::to_string(++pages) + ".dcm");
        EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good()) << path;
        return path;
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

    devodirtest::TempFolder folder{"devodir-image-checks"};
    int pages = 0;
};

// Where a page lies in the patient: Image Position and Orientation, and
// the retired forms an older scanner writes.
const std::vector<DcmTagKey> Placement{DCM_ImagePositionPatient, DCM_ImageOrientationPatient, DCM_RETIRED_ImagePosition,
                                       DCM_RETIRED_ImageOrientation};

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
    // CT_small written without the elements of `removed` and with those of
    // `put`, or (file set) a pydicom file as it stands.
    std::vector<DcmTagKey> removed;
    std::vector<std::pair<DcmTagKey, const char*>> put;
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
    const std::pair<DcmTagKey, const char*> derived{DCM_ImageType, "DERIVED\\SECONDARY\\OTHER"};
    std::vector<DcmTagKey> placedNowhere = Placement;
    placedNowhere.push_back(DCM_ImageType);
    const TwoToneCase cases[] = {
        {"two values", Placement, {derived}, nullptr, {0, 250}, true, 1, true},
        {"two values, no image type", placedNowhere, {}, nullptr, {0, 250}, true, 1, true},
        {"three values", Placement, {derived}, nullptr, {0, 120, 250}, true, 1, false},
        {"the setting off", Placement, {derived}, nullptr, {0, 250}, false, 1, false},
        {"a series of the limit's length", Placement, {derived}, nullptr, {0, 250}, true, 8, false},
        {"one below the limit", Placement, {derived}, nullptr, {0, 250}, true, 7, true},
        {"an MR page", {}, {}, "MR_small.dcm", {0, 250}, true, 1, false},
        // A picture of the patient in two grey values (a phantom, a
        // thresholded slice, a scout at a narrow window) keeps its texts.
        {"a two-valued slice as the scanner wrote it", {}, {}, "CT_small.dcm", {0, 250}, true, 1, false},
        {"an original acquisition without a place", Placement, {{DCM_ImageType, "ORIGINAL\\PRIMARY\\AXIAL"}},
         nullptr, {0, 250}, true, 1, false},
        {"an original acquisition in lower case", Placement, {{DCM_ImageType, " original\\PRIMARY"}}, nullptr,
         {0, 250}, true, 1, false},
        {"a derived image with its position", {DCM_ImageOrientationPatient}, {derived}, nullptr, {0, 250}, true, 1,
         false},
        {"a derived image with its orientation", {DCM_ImagePositionPatient}, {derived}, nullptr, {0, 250}, true, 1,
         false},
        {"a derived image with the retired position", Placement, {derived, {DCM_RETIRED_ImagePosition, "10\\20\\30"}},
         nullptr, {0, 250}, true, 1, false},
    };
    for (const TwoToneCase& c : cases) {
        SCOPED_TRACE(c.what);
        store.UnloadSeries(CheckSlot);
        allocate(CheckSlot, 1);
        const std::string path =
            c.file != nullptr ? devodirtest::pydicomFile(c.file).string() : pageOfCtSmall(c.removed, c.put);
        ASSERT_TRUE(readPath(path));
        paintBitmap(c.values);
        settings.useHistogramForPatientProtocol = c.histogramSetting;
        store.GetSerieBilder(CheckSlot)->ImageCount = c.seriesImages;
        ASSERT_FALSE(store.GetDataChange(CheckSlot, 1)->DoseReport);
        loader.MarkTwoToneImage(CheckSlot, 1);
        EXPECT_EQ(store.GetDataChange(CheckSlot, 1)->DoseReport, c.doseReport);
    }
}

} // namespace
