// Images whose real values are fractions, read and shown through the
// program's own load path: a PET whose Rescale Slope is 5.9e-08 (stored
// values 0..32767, no window in the file) and a portal dose image with slope
// 5.6e-06 and the file's window 0.1077/0.2147. Both files are written by
// python3-pydicom in the test. Each shows its ramp of values, not a black
// tile, and the overlay, the window list and the window record keep the
// window in real units at their precision.

#include "DragTestSupport.h"

#include "OverlayLayout.h"
#include "WindowValues.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The file: 64 x 64, every row the same ramp from stored 0 (left) to 32767
// (right).
constexpr const char* WriteFiles = R"(
import struct, sys
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

def write(path, sop_class, modality, slope, window):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.PatientName = 'Bruch^Werte'
    ds.PatientID = 'FRAC-1'
    ds.Modality = modality
    ds.InstanceNumber = 1
    ds.Rows = 64
    ds.Columns = 64
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = 'MONOCHROME2'
    ds.BitsAllocated = 16
    ds.BitsStored = 16
    ds.HighBit = 15
    ds.PixelRepresentation = 0
    ds.RescaleSlope = slope
    ds.RescaleIntercept = '0'
    if window:
        ds.WindowCenter = window[0]
        ds.WindowWidth = window[1]
    row = [round(x * 32767 / 63) for x in range(64)]
    ds.PixelData = struct.pack('<%dH' % (64 * 64), *(row * 64))
    ds.save_as(path, write_like_original=False)

write(sys.argv[1], '1.2.840.10008.5.1.4.1.1.128', 'PT', '5.9e-08', None)
write(sys.argv[2], '1.2.840.10008.5.1.4.1.1.481.1', 'RTIMAGE', '5.6e-06', ('0.1077', '0.2147'))
)";

struct RealValueCase {
    const char* name;
    const char* file;
    const char* centreText;
    const char* widthText;
    // Grey values (0..250) of the left, middle and right columns.
    int left, middle, right;
};

class RealValueWindows : public dragtest::RealImageDrag, public ::testing::WithParamInterface<RealValueCase>
{
protected:
    RealValueWindows() : RealImageDrag(viewertest::FixtureContext::Own) {}

    // Writes both files once per test with the system's python3-pydicom.
    bool writeFiles()
    {
        devodirtest::writeFile(folder.file("write.py"), WriteFiles);
        const std::string command = "/usr/bin/python3 " + folder.file("write.py") + " " + folder.file("pet.dcm") +
                                    " " + folder.file("rt.dcm") + " > " + folder.file("write.log") + " 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // The overlay's window texts of image 1, as a layout with "C:" and "W:"
    // entries shows them.
    std::string overlayWindowText(TFORM_MAIN* viewer, int32_t element, const char* label)
    {
        OverlayLayout layout;
        OverlayLayoutEntry& e = layout.Entries[0];
        e.Group = 0x0028;
        e.Element = element;
        StoreLayoutText(e.Label, label);
        StoreLayoutText(e.ValueText, "aus der Datei");
        return viewer->WindowInfoText(layout, 0, TileSide, TileSide, 1, Slot);
    }

    // The grey value of a column of the shown frame's bitmap (every row is
    // the same).
    int greyOfColumn(int32_t column)
    {
        const BITMAPHANDLE& bitmap = *store.GetLeadBitmap(Slot, 1, 0);
        return bitmap.Data[size_t(bitmap.Height / 2) * size_t(bitmap.BytesPerLine) + size_t(column)];
    }
};

TEST_P(RealValueWindows, ShowTheirValuesAndKeepTheWindowAtItsPrecision)
{
    const RealValueCase& c = GetParam();
    ASSERT_TRUE(writeFiles()) << devodirtest::readFile(folder.file("write.log"));
    readFile(folder.file(c.file));
    TFORM_MAIN* viewer = makeViewer();
    viewer->CurrentImage = 1;
    viewer->LoadImage(Slot, 1);
    ASSERT_TRUE(store.GetLeadBitmap(Slot, 1, 0)->IsAllocated()) << change(1).StateText;
    ASSERT_EQ(store.GetLeadBitmap(Slot, 1, 0)->BitsPerPixel, 8);
    ASSERT_EQ(store.GetLeadBitmap(Slot, 1, 0)->Width, Side);

    EXPECT_NEAR(greyOfColumn(0), c.left, 1);
    EXPECT_NEAR(greyOfColumn(Side / 2), c.middle, 1);
    EXPECT_NEAR(greyOfColumn(Side - 1), c.right, 1);

    EXPECT_EQ(overlayWindowText(viewer, 0x1050, "C:"), std::string("C: ") + c.centreText);
    EXPECT_EQ(overlayWindowText(viewer, 0x1051, "W:"), std::string("W: ") + c.widthText);
    // The window list shows the entry the picture was windowed with as it is.
    const VoiLutParam* current = change(1).CurrentVoiLut;
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(WindowValueText(current->Centre), c.centreText);
    EXPECT_EQ(WindowValueText(current->Width), c.widthText);
    EXPECT_EQ(store.GetCWStruct(Slot, 1)->Width, current->Width);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RealValueWindows,
    ::testing::Values(
        // Minimum to maximum of the values: the whole ramp.
        RealValueCase{"PetWithoutWindow", "pet.dcm", "0.0009667", "0.001933", 0, 127, 250},
        // The file's window: (value - 0.1077) / 0.2147 + 0.5 of the range.
        RealValueCase{"DoseImageWithItsWindow", "rt.dcm", "0.1077", "0.2147", 0, 108, 213}),
    [](const ::testing::TestParamInfo<RealValueCase>& info) { return std::string(info.param.name); });

// Whole values keep their text; fractions keep four significant digits.
TEST(WindowValueTexts, WholeValuesAndFractions)
{
    const std::pair<double, const char*> cases[] = {
        {40.0, "40"},     {-600.0, "-600"},       {1500.0, "1500"},      {0.1077, "0.1077"},
        {0.2147, "0.2147"}, {0.00096666, "0.0009667"}, {12.5, "12.5"},   {2345.6, "2345.6"},
        {1000.5, "1000.5"}, {-1000.5, "-1000.5"},   {1500.25, "1500.25"}, {40.5, "40.5"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(WindowValueText(value), text) << value;
}

} // namespace
