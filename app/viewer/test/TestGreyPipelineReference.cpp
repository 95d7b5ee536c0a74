// The grey pipeline held against an independent reference: files made by
// python3-pydicom in the test (rescale or Modality LUT, windows with their
// VOI LUT Functions, a VOI LUT Sequence, Presentation LUT Shape INVERSE,
// MONOCHROME1 and 2, signed and unsigned, 8 to 16 bits, pixel padding),
// each read and shown through the program's own load path, its display
// bitmap compared pixel by pixel (through the bitmap's palette, as the
// painter shows it) with what pydicom's apply_modality_lut and
// apply_voi_lut give, the presentation step and padding as DICOM defines
// them (the polarity cases also with DCMTK's dcm2pnm); the density tool's
// statistics held against pydicom's modality values of the same pixels.

#include "DragTestSupport.h"

#include "FrameDensity.h"
#include "OverlayLayout.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes the case its second argument names into the folder of its first:
// the file, its reference picture (<name>.pgm, binary 8-bit, rows from the
// top) and its density boxes (<name>.txt: left top width height, then the
// mean of the modality values of the box's pixels that are not padding, or
// "none" when every pixel is padding).
constexpr const char* WriteCases = R"(
import sys
import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, generate_uid
from pydicom.pixel_data_handlers.util import apply_modality_lut, apply_voi_lut

folder = sys.argv[1]
SIDE = 64

def dataset(modality, bits_allocated, bits_stored, signed, photometric):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.PatientName = 'Grau^Stufen'
    ds.PatientID = 'GREY-1'
    ds.Modality = modality
    ds.InstanceNumber = 1
    ds.Rows = SIDE
    ds.Columns = SIDE
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = photometric
    ds.BitsAllocated = bits_allocated
    ds.BitsStored = bits_stored
    ds.HighBit = bits_stored - 1
    ds.PixelRepresentation = 1 if signed else 0
    return ds

# Rows 0..47 a ramp from lo (left) to hi (right), rows 48..55 band a,
# rows 56..63 band b.
def phantom(lo, hi, a, b, dtype):
    ramp = np.round(np.linspace(lo, hi, SIDE))
    arr = np.empty((SIDE, SIDE), dtype=np.int64)
    arr[:48, :] = ramp
    arr[48:56, :] = a
    arr[56:, :] = b
    return arr.astype(dtype)

def short_element(ds, keyword, value, signed):
    from pydicom.dataelem import DataElement
    from pydicom.datadict import tag_for_keyword
    ds[tag_for_keyword(keyword)] = DataElement(tag_for_keyword(keyword), 'SS' if signed else 'US', value)

def write(name, ds, arr, boxes):
    if name != sys.argv[2]:
        return
    ds.PixelData = arr.tobytes()
    path = folder + '/' + name + '.dcm'
    ds.save_as(path, write_like_original=False)
    from pydicom import dcmread
    ds = dcmread(path)
    stored = ds.pixel_array.astype(np.int64)
    output = apply_modality_lut(stored, ds)
    modality = np.asarray(output, dtype=np.float64)
    if 'VOILUTSequence' in ds:
        item = ds.VOILUTSequence[0]
        top = 2 ** int(item.LUTDescriptor[2]) - 1
        grey = np.asarray(apply_voi_lut(output, ds, index=0), dtype=np.float64) / top
    else:
        # pydicom's windowing gives the range the stored bits and the
        # modality step span.
        if 'ModalityLUTSequence' in ds:
            y_min, y_max = 0.0, 2.0 ** int(ds.ModalityLUTSequence[0].LUTDescriptor[2]) - 1
        elif ds.PixelRepresentation == 0:
            y_min, y_max = 0.0, 2.0 ** ds.BitsStored - 1
        else:
            y_min, y_max = -2.0 ** (ds.BitsStored - 1), 2.0 ** (ds.BitsStored - 1) - 1
        if 'RescaleSlope' in ds and 'RescaleIntercept' in ds:
            y_min = y_min * float(ds.RescaleSlope) + float(ds.RescaleIntercept)
            y_max = y_max * float(ds.RescaleSlope) + float(ds.RescaleIntercept)
        windowed = np.asarray(apply_voi_lut(output, ds, index=0), dtype=np.float64)
        grey = (windowed - y_min) / (y_max - y_min)
    grey = np.clip(grey, 0.0, 1.0) * 255.0
    # The presentation step: Presentation LUT Shape INVERSE turns the grey
    # scale round, IDENTITY leaves it; without one MONOCHROME1 is turned
    # round (DCMTK's dcm2pnm shows the three alike).
    shape = ds.get('PresentationLUTShape', '')
    if shape == 'INVERSE' or (shape == '' and ds.PhotometricInterpretation == 'MONOCHROME1'):
        grey = 255.0 - grey
    # Padding is background.
    padding = np.zeros(stored.shape, dtype=bool)
    if 'PixelPaddingValue' in ds:
        lo = int(ds.PixelPaddingValue)
        hi = int(ds.get('PixelPaddingRangeLimit', lo))
        padding = (stored >= min(lo, hi)) & (stored <= max(lo, hi))
    grey[padding] = 0.0
    with open(folder + '/' + name + '.pgm', 'wb') as out:
        out.write(b'P5\n%d %d\n255\n' % (SIDE, SIDE))
        out.write(np.round(grey).astype(np.uint8).tobytes())
    with open(folder + '/' + name + '.txt', 'w') as out:
        for left, top, width, height in boxes:
            values = modality[top:top + height, left:left + width][~padding[top:top + height, left:left + width]]
            mean = 'none' if values.size == 0 else repr(float(values.mean()))
            out.write('%d %d %d %d %s\n' % (left, top, width, height, mean))

# A CT of signed values: rescale, soft tissue window; band b is at -2000 HU.
ds = dataset('CT', 16, 16, True, 'MONOCHROME2')
ds.RescaleSlope = '1'
ds.RescaleIntercept = '-1024'
ds.WindowCenter = '40'
ds.WindowWidth = '400'
write('CtSigned', ds, phantom(-1000, 3000, 1064, -976, np.int16), [(10, 49, 20, 6), (10, 57, 20, 6)])

# A window centre of real values.
ds = dataset('CT', 16, 12, False, 'MONOCHROME2')
ds.RescaleSlope = '1'
ds.RescaleIntercept = '-1024'
ds.WindowCenter = '1000.5'
ds.WindowWidth = '301'
write('CtRealCentre', ds, phantom(1800, 2300, 2024, 2100, np.uint16), [(4, 49, 30, 6)])

ds = dataset('CR', 16, 12, False, 'MONOCHROME1')
ds.WindowCenter = '2048'
ds.WindowWidth = '4096'
write('CrMonochrome1', ds, phantom(0, 4095, 1000, 3000, np.uint16), [])
ds.PresentationLUTShape = 'INVERSE'
write('CrMonochrome1Inverse', ds, phantom(0, 4095, 1000, 3000, np.uint16), [])
ds.PresentationLUTShape = 'IDENTITY'
write('CrMonochrome1Identity', ds, phantom(0, 4095, 1000, 3000, np.uint16), [])

ds = dataset('DX', 16, 14, False, 'MONOCHROME2')
ds.RescaleSlope = '1'
ds.RescaleIntercept = '0'
ds.PresentationLUTShape = 'INVERSE'
ds.WindowCenter = '8192'
ds.WindowWidth = '16384'
write('DxMonochrome2Inverse', ds, phantom(0, 16383, 2000, 12000, np.uint16), [])

# A CR whose Modality LUT turns x into 4095 - x: band a, stored 1000,
# means 3095.
ds = dataset('CR', 16, 12, False, 'MONOCHROME2')
item = Dataset()
short_element(item, 'LUTDescriptor', [4096, 0, 16], False)
item.ModalityLUTType = 'US'
item.LUTData = [4095 - x for x in range(4096)]
item['LUTData'].VR = 'US'
ds.ModalityLUTSequence = Sequence([item])
ds.WindowCenter = '2048'
ds.WindowWidth = '4096'
write('CrModalityLut', ds, phantom(0, 4095, 1000, 500, np.uint16), [(10, 49, 20, 6)])

ds = dataset('CR', 16, 12, False, 'MONOCHROME2')
ds.WindowCenter = '2048'
ds.WindowWidth = '1000'
ds.VOILUTFunction = 'SIGMOID'
write('SigmoidWindow', ds, phantom(0, 4095, 1500, 2600, np.uint16), [])

ds = dataset('CR', 16, 12, False, 'MONOCHROME2')
# A narrow window, where the exact ramp and LINEAR's part apart.
ds.WindowCenter = '2048'
ds.WindowWidth = '20'
ds.VOILUTFunction = 'LINEAR_EXACT'
write('LinearExactWindow', ds, phantom(2020, 2076, 2040, 2057, np.uint16), [])

# A VOI LUT Sequence: the square root of the value, in 16 bits.
ds = dataset('CR', 16, 12, False, 'MONOCHROME2')
item = Dataset()
short_element(item, 'LUTDescriptor', [4096, 0, 16], False)
item.LUTData = [int(round(65535 * (x / 4095.0) ** 0.5)) for x in range(4096)]
item['LUTData'].VR = 'US'
item.LUTExplanation = 'Wurzel'
ds.VOILUTSequence = Sequence([item])
write('VoiLutSequence', ds, phantom(0, 4095, 100, 3900, np.uint16), [])

# A VOI LUT Sequence of a CT, from -1024 HU on (a signed first value).
ds = dataset('CT', 16, 16, True, 'MONOCHROME2')
ds.RescaleSlope = '1'
ds.RescaleIntercept = '-1024'
item = Dataset()
item.add_new(0x00283002, 'SS', [2048, -1024, 12])
item.LUTData = [x * 2 for x in range(2048)]
item['LUTData'].VR = 'US'
ds.VOILUTSequence = Sequence([item])
write('CtVoiLutSigned', ds, phantom(-200, 2300, 0, 2000, np.int16), [])

# Padding of stored 3000 in band b (white under the window, were it
# tissue); the box over both bands measures band a alone, 16 HU.
ds = dataset('CT', 16, 12, False, 'MONOCHROME2')
ds.RescaleSlope = '1'
ds.RescaleIntercept = '-1024'
ds.WindowCenter = '40'
ds.WindowWidth = '400'
short_element(ds, 'PixelPaddingValue', 3000, False)
write('PaddingValue', ds, phantom(900, 1200, 1040, 3000, np.uint16), [(8, 50, 40, 12), (8, 57, 40, 6)])

# A padding range of signed values (-2000 to -1500) inside the window.
ds = dataset('CT', 16, 16, True, 'MONOCHROME2')
ds.RescaleSlope = '1'
ds.RescaleIntercept = '0'
ds.WindowCenter = '-1700'
ds.WindowWidth = '600'
short_element(ds, 'PixelPaddingValue', -2000, True)
short_element(ds, 'PixelPaddingRangeLimit', -1500, True)
write('PaddingRange', ds, phantom(-2100, -1300, -1450, -1700, np.int16), [(8, 50, 40, 12)])

ds = dataset('OT', 8, 8, False, 'MONOCHROME2')
ds.WindowCenter = '100'
ds.WindowWidth = '120'
write('Unsigned8Bit', ds, phantom(0, 255, 30, 220, np.uint8), [])
)";

// One line of a case's .txt file. For a box that holds nothing but padding, measured is false and
// mean stays 0 and means nothing.
struct DensityBox {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool measured = false;
    double mean = 0.0;
};

// Each parameter names one case of the script. writeCase runs Python to produce the DICOM file,
// its grey picture and its density boxes; the program then loads the file, differences compares
// the display bitmap with the picture, and the boxes are measured again with the density tool. All
// files of a case share its name in the fixture's folder, which is how the helpers find them.
class GreyPipelineReference : public dragtest::RealImageDrag, public ::testing::WithParamInterface<const char*>
{
protected:
    GreyPipelineReference() : RealImageDrag(viewertest::FixtureContext::Own) {}

    // Writes the case's file and its references.
    bool writeCase(const std::string& name)
    {
        devodirtest::writeFile(folder.file("write.py"), WriteCases);
        // The folder and the name become sys.argv[1] and sys.argv[2]. The script builds the data
        // of every case, but its write() returns at once unless the name matches, so one run
        // leaves the files of one case. Output and errors both go to write.log, which the test
        // prints on failure.
        const std::string command = "/usr/bin/python3 " + folder.file("write.py") + " " + folder.path() + " " + name +
                                    " > " + folder.file("write.log") + " 2>&1";
        // A name the script does not know still exits with 0 and writes nothing. The test notices
        // that only when the picture comes back empty.
        return std::system(command.c_str()) == 0;
    }

    // A binary 8-bit picture of Side x Side grey values, rows from the top;
    // empty when the file is no such picture.
    std::vector<uint8_t> picture(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        // The zeros and the empty magic matter when the file cannot be opened: nothing is
        // extracted then, and the check below rejects the values.
        int width = 0, height = 0, top = 0;
        in >> magic >> width >> height >> top;
        // Takes exactly the one newline after 255. Skipping white space with >> would also swallow
        // leading pixels whose grey happens to be 10 or 32.
        in.get();
        // Side has to equal SIDE in the script, 64, which makes 4096 bytes.
        std::vector<uint8_t> grey(size_t(Side) * Side);
        if (magic != "P5" || width != Side || height != Side || top != 255 ||
            !in.read(reinterpret_cast<char*>(grey.data()), std::streamsize(grey.size())))
            grey.clear();
        // Callers compare the size with Side * Side, so an empty vector is how a missing, short or
        // differently sized picture is reported.
        return grey;
    }

    // Reads the .txt file of a case. A case written with an empty box list has an empty file, so
    // the result is empty and the test measures no density for it.
    std::vector<DensityBox> boxes(const std::string& name)
    {
        std::vector<DensityBox> list;
        std::ifstream in(folder.file(name + ".txt"));
        DensityBox box;
        std::string mean;
        // The mean is read as text because it may be the word none. Reading ends at the end of the
        // file or at the first line that does not fit.
        while (in >> box.left >> box.top >> box.width >> box.height >> mean) {
            box.measured = mean != "none";
            // Python's text of the number, whatever the locale's decimal sign.
            box.mean = 0.0;
            // The same box object serves every line, so its mean was reset above. Otherwise a box
            // of pure padding would keep the mean of the line before.
            if (box.measured)
                std::from_chars(mean.data(), mean.data() + mean.size(), box.mean);
            list.push_back(box);
        }
        return list;
    }

    // The grey the painter shows for a pixel of the frame's display bitmap
    // (row 0 of the bitmap is the bottom row of the picture).
    int shownGrey(const BITMAPHANDLE& bitmap, int32_t x, int32_t y)
    {
        // In a bitmap 64 rows high, picture row 0 is read from bitmap row 63. The step between
        // rows is BytesPerLine, which may be larger than the width. One byte per pixel is assumed,
        // so the caller checks for 8 bits first.
        const uint8_t index = bitmap.Data[size_t(bitmap.Height - 1 - y) * size_t(bitmap.BytesPerLine) + size_t(x)];
        // The stored byte is only an index; the palette gives the grey. Red alone is read, which
        // is enough as long as the palette entries are grey.
        return bitmap.Palette[index].rgbRed;
    }

    // The pixels of the bitmap more than 2 grey levels off the picture, and
    // where the first lies.
    std::string differences(const BITMAPHANDLE& bitmap, const std::vector<uint8_t>& truth, int32_t& differing)
    {
        // Reset here, so the caller can use the same variable for a second comparison.
        differing = 0;
        int worst = 0;
        std::string first;
        for (int32_t y = 0; y < Side; ++y)
            for (int32_t x = 0; x < Side; ++x) {
                const int want = truth[size_t(y) * Side + size_t(x)];
                const int shown = shownGrey(bitmap, x, y);
                // Example from CtSigned: band a is stored as 1064, which is 40 HU. With centre 40
                // and width 400 the reference is ((40 - 39.5) / 399 + 0.5) * 255, rounded to 128,
                // so shown values from 126 to 130 pass.
                const int off = std::abs(shown - want);
                // Counts deviations within the tolerance too, so the report can name a largest
                // deviation of 1 or 2 with no differing pixel.
                worst = std::max(worst, off);
                // The counter is increased only for pixels beyond the tolerance, and the text is
                // kept for the first of them in reading order from the top left.
                if (off > 2 && differing++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(shown) +
                            " instead of " + std::to_string(want);
            }
        return std::to_string(differing) + " pixels more than 2 grey levels off, the most " + std::to_string(worst) +
               ", first " + first;
    }

    // Renders an overlay with a single entry for Window Center, tag (0028,1050), to see how the
    // value read from the file is written out.
    std::string overlayCentreText(TFORM_MAIN* viewer)
    {
        OverlayLayout layout;
        // A reference into layout, so the assignments below change the layout that is passed on.
        OverlayLayoutEntry& e = layout.Entries[0];
        e.Group = 0x0028;
        e.Element = 0x1050;
        StoreLayoutText(e.Label, "C:");
        StoreLayoutText(e.ValueText, "aus der Datei");
        return viewer->WindowInfoText(layout, 0, TileSide, TileSide, 1, Slot);
    }
};

// Runs the whole chain for one case. The steps up to the bitmap's size are assertions, because the
// comparison reads by index and would run outside the data if one of them failed. The comparisons
// after that are mostly expectations, so one run reports picture, density and overlay together.
TEST_P(GreyPipelineReference, PictureAndDensityAgreeWithPydicom)
{
    const std::string name = GetParam();
    // On failure the message holds the script's output, for example the error of a Python module
    // that is not installed.
    ASSERT_TRUE(writeCase(name)) << devodirtest::readFile(folder.file("write.log"));
    const std::vector<uint8_t> truth = picture(folder.file(name + ".pgm"));
    ASSERT_EQ(truth.size(), size_t(Side) * Side) << name << ".pgm";
    readFile(folder.file(name + ".dcm"));
    TFORM_MAIN* viewer = makeViewer();
    viewer->CurrentImage = 1;
    // Loading builds the display bitmap with the window from the file; the test sets none itself.
    viewer->LoadImage(Slot, 1);
    const BITMAPHANDLE* bitmap = store.GetLeadBitmap(Slot, 1, 0);
    // The pointer is tested before it is used. The frame's StateText is printed to show why no
    // bitmap came.
    ASSERT_TRUE(bitmap != nullptr && bitmap->IsAllocated()) << change(1).StateText;
    // shownGrey takes each byte as a palette index, so any other depth would be misread.
    ASSERT_EQ(bitmap->BitsPerPixel, 8);
    ASSERT_EQ(bitmap->Width, Side);
    ASSERT_EQ(bitmap->Height, Side);

    int32_t differing = 0;
    const std::string report = differences(*bitmap, truth, differing);
    EXPECT_EQ(differing, 0) << name << ": " << report;

    // The polarity cases also against DCMTK's picture of the file's window.
    if (name.rfind("CrMonochrome1", 0) == 0 || name == "DxMonochrome2Inverse") {
        // The prefix covers the three MONOCHROME1 cases. Stored 0 lies at the bottom of their
        // window and gives 0 before the presentation step, so it must appear as 255 without a
        // shape and with INVERSE, but stay 0 with IDENTITY.
        ASSERT_TRUE(devodirtest::SetupProgram("dcm2pnm", "dcmtk"));
        const std::string made = folder.file(name + ".dcmtk.pgm");
        // The first window of the file is applied, as in the pydicom reference, and the raw output
        // is the P5 form that picture() reads.
        const std::string command = "dcm2pnm --use-window 1 --write-raw-pnm " + folder.file(name + ".dcm") + " " +
                                    made + " > " + folder.file("dcm2pnm.log") + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << devodirtest::readFile(folder.file("dcm2pnm.log"));
        const std::vector<uint8_t> dcmtk = picture(made);
        ASSERT_EQ(dcmtk.size(), size_t(Side) * Side) << made;
        // Compares the program's bitmap with DCMTK's picture, not the two references with each
        // other.
        const std::string againstDcmtk = differences(*bitmap, dcmtk, differing);
        EXPECT_EQ(differing, 0) << name << " against dcm2pnm: " << againstDcmtk;
    }

    // The boxes are in picture pixels with the top row as 0, as the script wrote them.
    for (const DensityBox& box : boxes(name)) {
        // A new request for each box, so no result of the box before can be mistaken for this
        // one's.
        DensityRequest request;
        request.Left = box.left;
        request.Top = box.top;
        request.Mode = 1;
        request.Width = box.width;
        request.Height = box.height;
        // Returns whether anything was measured. In PaddingValue the second box covers rows 57 to
        // 62, which all hold the padding value 3000, so false is expected there.
        const bool measured = MeasureFrameDensity(&store, viewer->Context.Imaging, Slot, 1, 0, request);
        EXPECT_EQ(measured, box.measured) << name << " box at " << box.left << ", " << box.top;
        if (box.measured) {
            // The mean is in modality values, not stored ones: band a of CrModalityLut is stored
            // as 1000 and must measure 4095 - 1000 = 3095. In PaddingRange band b at -1700 is
            // padding, so the box over both bands must give band a's -1450.
            EXPECT_NEAR(request.Average, box.mean, 0.01) << name << " box at " << box.left << ", " << box.top;
        }
    }
    if (name == "CtRealCentre") {
        // The half must survive in the text, so a centre rounded to a whole number on the way to
        // the overlay fails here.
        EXPECT_EQ(overlayCentreText(viewer), "C: 1000.5");
    }
}

// Each name must match a write() call in the script exactly, because it selects the case and names
// its files. It also becomes the test's name, where GoogleTest does not accept blanks or
// punctuation such as a hyphen. A new case therefore needs an entry in both places.
INSTANTIATE_TEST_SUITE_P(Files, GreyPipelineReference,
                         ::testing::Values("CtSigned", "CtRealCentre", "CrMonochrome1", "CrMonochrome1Inverse",
                                           "CrMonochrome1Identity", "DxMonochrome2Inverse", "CrModalityLut",
                                           "SigmoidWindow", "LinearExactWindow", "VoiLutSequence", "CtVoiLutSigned",
                                           "PaddingValue", "PaddingRange", "Unsigned8Bit"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
