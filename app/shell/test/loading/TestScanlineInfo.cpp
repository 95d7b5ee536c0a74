// An image's place in the patient from its own object: position, direction
// cosines and spacings of generated CT slices read through the real imaging
// library, with the retired elements and the ultrasound regions as fallbacks.

#include "SeriesTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <array>
#include <functional>

namespace {

using readingtest::ReadingForm;

// Checks which header elements of an image end up as its geometry in the store. For each table row
// the test writes a CT slice, lets the row's function alter the dataset, saves it, loads the file
// as image 1 of slot 0 and has the form derive the values to compare. The order matters: the
// change must be on disk before the load, and the object must be in the store before its geometry
// is read. Whatever a row leaves alone keeps the value of the generated slice.
const DcmTagKey RetiredPosition(0x0020, 0x0030);
const DcmTagKey RetiredOrientation(0x0020, 0x0035);

// The VR is given with the key, so the value goes in as a decimal string whatever the data
// dictionary holds for these retired tags.
void putRetired(DcmDataset& d, const DcmTagKey& key, const char* value)
{
    d.putAndInsertString(DcmTag(key, EVR_DS), value);
}

// A first ultrasound region with the two physical deltas in `units`.
void putRegion(DcmDataset& d, Uint16 units)
{
    // The slice's own pixel spacing has to go first, or the region would not be the fallback under
    // test.
    d.findAndDeleteElement(DCM_PixelSpacing);
    DcmItem* region = nullptr;
    // Item number -2 makes DCMTK append a new item and create the sequence if there is none. A
    // failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(d.findOrCreateSequenceItem(DCM_SequenceOfUltrasoundRegions, region, -2).good());
    region->putAndInsertFloat64(DCM_PhysicalDeltaX, 0.02);
    region->putAndInsertFloat64(DCM_PhysicalDeltaY, 0.03);
    region->putAndInsertUint16(DCM_PhysicalUnitsXDirection, units);
    region->putAndInsertUint16(DCM_PhysicalUnitsYDirection, units);
}

struct ScanlineCase
{
    const char* name;
    std::function<void(DcmDataset&)> change;
    std::array<float, 3> position;
    // The row direction comes first, then the column direction: 0, 1, 0, 0, 0, -1 stands for row
    // cosines (0, 1, 0) and column cosines (0, 0, -1).
    std::array<float, 6> cosines;
    float rowSpacing;
    float columnSpacing;
};

class ScanlineInfo : public ReadingForm, public ::testing::WithParamInterface<ScanlineCase> {};

TEST_P(ScanlineInfo, GeometryOfTheObject)
{
    const ScanlineCase& c = GetParam();
    ASSERT_TRUE(useRealLibrary());
    allocate(0, 1);
    const std::string path = folder.file("slice.dcm");
    seriestest::WriteCtSlice(path, 1, 48, 64);
    {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good());
        // DCMTK may leave large values in the file until they are needed, so they must be in
        // memory before saveFile overwrites the same path.
        file.loadAllDataIntoMemory();
        c.change(*file.getDataset());
        ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    }
    form->Loader->BildInSpeicher(path, false, 0, 1, false);
    ASSERT_TRUE(IsRealHdo(store.PeekHDO(0, 1)));
    form->AddScanlineInfoToStruct(0, 1);

    const DataChange& d = *store.GetDataChange(0, 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(d.ImagePosition[k], c.position[static_cast<size_t>(k)]) << "position " << k;
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(d.RowCosines[k], c.cosines[static_cast<size_t>(k)]) << "row cosine " << k;
        EXPECT_FLOAT_EQ(d.ColumnCosines[k], c.cosines[static_cast<size_t>(k + 3)]) << "column cosine " << k;
    }
    EXPECT_FLOAT_EQ(d.RowSpacing, c.rowSpacing);
    EXPECT_FLOAT_EQ(d.ColumnSpacing, c.columnSpacing);
    // Height and width differ, so a mix-up of rows and columns would show here.
    EXPECT_EQ(d.ScanRows, 48);
    EXPECT_EQ(d.ScanColumns, 64);
    EXPECT_EQ(d.ScanImageNumber, 1);
}

// Spacings are expected without their sign, so -0.7 gives 0.7. A region in centimetres is
// converted to millimetres, 0.02 to 0.2 and 0.03 to 0.3, while one in seconds gives no length and
// leaves both spacings 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanlineInfo,
    ::testing::Values(
        ScanlineCase{"Standard",
                     [](DcmDataset& d) {
                         d.putAndInsertString(DCM_ImagePositionPatient, "10\\20\\30");
                         d.putAndInsertString(DCM_PixelSpacing, "0.5\\0.6");
                     },
                     {10, 20, 30}, {1, 0, 0, 0, 1, 0}, 0.5f, 0.6f},
        ScanlineCase{"ImagerSpacingAndNegativeValues",
                     [](DcmDataset& d) {
                         d.findAndDeleteElement(DCM_PixelSpacing);
                         d.putAndInsertString(DCM_ImagerPixelSpacing, "-0.7\\0.8");
                     },
                     {0, 0, -5}, {1, 0, 0, 0, 1, 0}, 0.7f, 0.8f},
        ScanlineCase{"RetiredElementsOnly",
                     [](DcmDataset& d) {
                         d.findAndDeleteElement(DCM_ImagePositionPatient);
                         d.findAndDeleteElement(DCM_ImageOrientationPatient);
                         putRetired(d, RetiredPosition, "1\\2\\3");
                         putRetired(d, RetiredOrientation, "0\\1\\0\\0\\0\\-1");
                     },
                     {1, 2, 3}, {0, 1, 0, 0, 0, -1}, 0.5f, 0.5f},
        // Without the new orientation both retired elements are read; the
        // missing retired position leaves the new one as it was read.
        ScanlineCase{"NewPositionRetiredOrientation",
                     [](DcmDataset& d) {
                         d.putAndInsertString(DCM_ImagePositionPatient, "10\\20\\30");
                         d.findAndDeleteElement(DCM_ImageOrientationPatient);
                         putRetired(d, RetiredOrientation, "0\\1\\0\\0\\0\\-1");
                     },
                     {10, 20, 30}, {0, 1, 0, 0, 0, -1}, 0.5f, 0.5f},
        ScanlineCase{"UltrasoundRegionInCentimetres", [](DcmDataset& d) { putRegion(d, 3); }, {0, 0, -5},
                     {1, 0, 0, 0, 1, 0}, 0.2f, 0.3f},
        ScanlineCase{"UltrasoundRegionInSeconds", [](DcmDataset& d) { putRegion(d, 4); }, {0, 0, -5},
                     {1, 0, 0, 0, 1, 0}, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<ScanlineCase>& info) { return std::string(info.param.name); });

} // namespace
