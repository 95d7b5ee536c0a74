// An image's place in the patient: from its own object (position, direction
// cosines and spacings of generated CT slices read through the real imaging
// library, with the retired elements and the ultrasound regions as
// fallbacks) and from the archive's image row, by the loader alone.

#include "../../imagestore/test/ApplicationTestSupport.h"
#include "LoaderTestSupport.h"

#include "CtSliceWriter.h"
#include "GlobalMemory.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <utility>

namespace {

using loadertest::LoaderTest;

// The geometry settings on, as the tests of the whole program have them; the
// application knows the archive's private elements of the image rows.
class GeometryTest : public LoaderTest
{
protected:
    GeometryTest()
    {
        readingtest::application();
        settings.syncImagePosition = true;
        settings.physicalDelta = true;
    }

    devodirtest::TempFolder folder{"devodir-geometry"};
};

const DcmTagKey RetiredPosition(0x0020, 0x0030);
const DcmTagKey RetiredOrientation(0x0020, 0x0035);

void putRetired(DcmDataset& d, const DcmTagKey& key, const char* value)
{
    d.putAndInsertString(DcmTag(key, EVR_DS), value);
}

// A first ultrasound region with the two physical deltas in `units`.
void putRegion(DcmDataset& d, Uint16 units)
{
    d.findAndDeleteElement(DCM_PixelSpacing);
    DcmItem* region = nullptr;
    ASSERT_TRUE(d.findOrCreateSequenceItem(DCM_SequenceOfUltrasoundRegions, region, -2).good());
    region->putAndInsertFloat64(DCM_PhysicalDeltaX, 0.02);
    region->putAndInsertFloat64(DCM_PhysicalDeltaY, 0.03);
    region->putAndInsertUint16(DCM_PhysicalUnitsXDirection, units);
    region->putAndInsertUint16(DCM_PhysicalUnitsYDirection, units);
}

// A value of a macro in an enhanced object's functional groups: item `item`
// of the per-frame groups or the shared groups' one item.
void putGroupValue(DcmDataset& d, const DcmTagKey& groups, long item, const DcmTagKey& macro, const DcmTagKey& key,
                   const char* value)
{
    DcmItem* frame = nullptr;
    DcmItem* inner = nullptr;
    ASSERT_TRUE(d.findOrCreateSequenceItem(groups, frame, item).good());
    ASSERT_TRUE(frame->findOrCreateSequenceItem(macro, inner, 0).good());
    ASSERT_TRUE(inner->putAndInsertString(key, value).good());
}

void putShared(DcmDataset& d, const DcmTagKey& macro, const DcmTagKey& key, const char* value)
{
    putGroupValue(d, DCM_SharedFunctionalGroupsSequence, 0, macro, key, value);
}

void putFirstFrame(DcmDataset& d, const DcmTagKey& macro, const DcmTagKey& key, const char* value)
{
    putGroupValue(d, DCM_PerFrameFunctionalGroupsSequence, 0, macro, key, value);
}

void dropPlainGeometry(DcmDataset& d)
{
    d.findAndDeleteElement(DCM_ImagePositionPatient);
    d.findAndDeleteElement(DCM_ImageOrientationPatient);
    d.findAndDeleteElement(DCM_PixelSpacing);
}

struct ScanlineCase
{
    const char* name;
    std::function<void(DcmDataset&)> change;
    std::array<float, 3> position;
    std::array<float, 6> cosines;
    float rowSpacing;
    float columnSpacing;
};

class ScanlineInfo : public GeometryTest, public ::testing::WithParamInterface<ScanlineCase> {};

TEST_P(ScanlineInfo, GeometryOfTheObject)
{
    const ScanlineCase& c = GetParam();
    ASSERT_TRUE(useRealLibrary());
    allocate(0, 1);
    const std::string path = folder.file("slice.dcm");
    std::string sop;
    std::string error;
    ASSERT_TRUE(ctstudy::WriteCtSlice(path, 1, 48, 64, "1.2.826.0.1.3680043.2.1143.77.1",
                                      "1.2.826.0.1.3680043.2.1143.77", sop, error))
        << error;
    {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good());
        file.loadAllDataIntoMemory();
        c.change(*file.getDataset());
        ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    }
    loader.BildInSpeicher(path, false, 0, 1, false);
    ASSERT_TRUE(IsRealHdo(store.PeekHDO(0, 1)));
    loader.AddScanlineInfoToStruct(0, 1);

    const DataChange& d = *store.GetDataChange(0, 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(d.ImagePosition[k], c.position[static_cast<size_t>(k)]) << "position " << k;
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(d.RowCosines[k], c.cosines[static_cast<size_t>(k)]) << "row cosine " << k;
        EXPECT_FLOAT_EQ(d.ColumnCosines[k], c.cosines[static_cast<size_t>(k + 3)]) << "column cosine " << k;
    }
    EXPECT_FLOAT_EQ(d.RowSpacing, c.rowSpacing);
    EXPECT_FLOAT_EQ(d.ColumnSpacing, c.columnSpacing);
    EXPECT_EQ(d.ScanRows, 48);
    EXPECT_EQ(d.ScanColumns, 64);
    EXPECT_EQ(d.ScanImageNumber, 1);
}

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
                     {1, 0, 0, 0, 1, 0}, 0.0f, 0.0f},
        // An enhanced object: the plane and the spacing from the groups all
        // frames share.
        ScanlineCase{"SharedFunctionalGroups",
                     [](DcmDataset& d) {
                         dropPlainGeometry(d);
                         putShared(d, DCM_PlanePositionSequence, DCM_ImagePositionPatient, "5\\6\\7");
                         putShared(d, DCM_PlaneOrientationSequence, DCM_ImageOrientationPatient, "0\\1\\0\\0\\0\\-1");
                         putShared(d, DCM_PixelMeasuresSequence, DCM_PixelSpacing, "0.7\\0.8");
                     },
                     {5, 6, 7}, {0, 1, 0, 0, 0, -1}, 0.7f, 0.8f},
        // The first frame's own values before the shared ones.
        ScanlineCase{"PerFrameBeforeShared",
                     [](DcmDataset& d) {
                         dropPlainGeometry(d);
                         putShared(d, DCM_PlanePositionSequence, DCM_ImagePositionPatient, "9\\9\\9");
                         putFirstFrame(d, DCM_PlanePositionSequence, DCM_ImagePositionPatient, "1\\2\\3");
                         putShared(d, DCM_PlaneOrientationSequence, DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
                         putShared(d, DCM_PixelMeasuresSequence, DCM_PixelSpacing, "0.9\\0.9");
                         putFirstFrame(d, DCM_PixelMeasuresSequence, DCM_PixelSpacing, "0.3\\0.4");
                     },
                     {1, 2, 3}, {1, 0, 0, 0, 1, 0}, 0.3f, 0.4f},
        // Group values that make no position or spacing (two numbers, a
        // spacing of 0) leave what the top level gives.
        ScanlineCase{"GroupValuesThatMakeNothingLoseNothing",
                     [](DcmDataset& d) {
                         d.putAndInsertString(DCM_ImagePositionPatient, "10\\20\\30");
                         d.putAndInsertString(DCM_PixelSpacing, "0.5\\0.6");
                         putFirstFrame(d, DCM_PlanePositionSequence, DCM_ImagePositionPatient, "1\\2");
                         putFirstFrame(d, DCM_PixelMeasuresSequence, DCM_PixelSpacing, "0\\0");
                     },
                     {10, 20, 30}, {1, 0, 0, 0, 1, 0}, 0.5f, 0.6f}),
    [](const ::testing::TestParamInfo<ScanlineCase>& info) { return std::string(info.param.name); });

// An image the store does not hold, or a missing row, is no error and makes
// no record.
TEST_F(GeometryTest, AMissingImageOrRowChangesNothing)
{
    allocate(0, 1);
    DataChange& change = *store.GetDataChange(0, 1);
    change.RowSpacing = 0.4f;
    const size_t entries = store.EntryCount();
    loader.AddScanlineInfoToStruct(7, 1);
    loader.AddScanlineInfoToStruct(0, 2);
    loader.ReadGeometryTags(nullptr, 0, 1);
    EXPECT_EQ(store.EntryCount(), entries);
    EXPECT_FLOAT_EQ(change.RowSpacing, 0.4f);
}

TEST_F(GeometryTest, RowGeometryTakesAbsoluteSpacingsAndZeroesTheSliceValue)
{
    allocate(0, 1);
    QVDicomDataset row;
    for (const auto& [element, text] : std::initializer_list<std::pair<uint16_t, const char*>>{
             {0x10A0, "10"}, {0x10A1, "20"}, {0x10A2, "30"}, {0x10A3, "1"}, {0x10A7, "1"}, {0x10A9, "-0.7"},
             {0x10AA, "0.6"}, {0x10AE, "512"}, {0x10AF, "256"}, {0x10B1, "42.5"}}) {
        QVDicomDataElement e(QVTagAddress(0x9911, element, 0), text);
        row.insertElement(&e);
    }
    loader.ReadGeometryTags(&row, 0, 1);
    const DataChange& c = *store.GetDataChange(0, 1);
    EXPECT_FLOAT_EQ(c.ImagePosition[2], 30.0f);
    EXPECT_FLOAT_EQ(c.RowCosines[0], 1.0f);
    EXPECT_FLOAT_EQ(c.ColumnCosines[1], 1.0f);
    EXPECT_FLOAT_EQ(c.RowSpacing, 0.7f);
    EXPECT_FLOAT_EQ(c.PixelSpacing, 0.7f);
    EXPECT_FLOAT_EQ(c.ColumnSpacing, 0.6f);
    EXPECT_EQ(c.ScanColumns, 512);
    EXPECT_EQ(store.GetDataStruct(0, 1)->DisplayHeight, 256);
    EXPECT_EQ(c.SliceLocation, 0.0);   // synchronisation by position is on
    settings.syncImagePosition = false;
    loader.ReadGeometryTags(&row, 0, 1);
    EXPECT_DOUBLE_EQ(c.SliceLocation, 42.5);
}

} // namespace
