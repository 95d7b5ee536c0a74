// Rendering real files into display bitmaps: the window of the window record
// onto the grey values 0..250, every encoding of the same MR image to the
// same pixels, colour images, multi-frame images and bad input.

#include "ImagingTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dctk.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace imaging_test;

namespace {

// The DICOM linear window function onto 0..250, computed here on its own.
double expectedGrey(double x, double centre, double width)
{
    if (x <= centre - 0.5 - (width - 1) / 2)
        return 0;
    if (x > centre - 0.5 + (width - 1) / 2)
        return 250;
    return ((x - (centre - 0.5)) / (width - 1) + 0.5) * 250;
}

// The stored value of a pixel of a 16-bit native file, read with DCMTK.
int storedValue(const std::string& name, int x, int y)
{
    DcmFileFormat file;
    EXPECT_TRUE(file.loadFile((kTestFiles + name).c_str()).good());
    DcmDataset& ds = *file.getDataset();
    Uint16 columns = 0, bitsStored = 0, representation = 0;
    ds.findAndGetUint16(DCM_Columns, columns);
    ds.findAndGetUint16(DCM_BitsStored, bitsStored);
    ds.findAndGetUint16(DCM_PixelRepresentation, representation);
    const Uint16* pixels = nullptr;
    EXPECT_TRUE(ds.findAndGetUint16Array(DCM_PixelData, pixels).good());
    int value = pixels[size_t(y) * columns + x] & ((1 << bitsStored) - 1);
    if (representation == 1 && (value & (1 << (bitsStored - 1))) != 0)
        value -= 1 << bitsStored;
    return value;
}

tagCW window(int32_t centre, int32_t width, float slope = 1.0f, float intercept = 0.0f)
{
    tagCW cw;
    cw.Valid = 1;
    cw.Centre = centre;
    cw.Width = width;
    cw.RescaleSlope = slope;
    cw.RescaleIntercept = intercept;
    return cw;
}

} // namespace

struct PixelCase {
    int X;
    int Y;
};

class CtWindowTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(CtWindowTest, CentreFortyWidthFourHundredFollowsTheLinearWindow)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    BITMAPHANDLE bitmap;
    tagCW cw = window(40, 400, 1.0f, -1024.0f);
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
    ASSERT_EQ(8, bitmap.BitsPerPixel);
    ASSERT_EQ(128, bitmap.Width);
    const PixelCase p = GetParam();
    const double hounsfield = storedValue("CT_small.dcm", p.X, p.Y) * 1.0 - 1024.0;
    EXPECT_NEAR(GreyAt(bitmap, p.X, p.Y), expectedGrey(hounsfield, 40, 400), 1.0) << "HU " << hounsfield;
}

// Corners, the centre, and pixels in air, soft tissue and bone.
INSTANTIATE_TEST_SUITE_P(Pixels, CtWindowTest,
                         ::testing::Values(PixelCase{0, 0}, PixelCase{127, 127}, PixelCase{64, 64}, PixelCase{20, 60},
                                           PixelCase{100, 30}, PixelCase{64, 10}, PixelCase{90, 90}));

TEST(CtWindow, GreyValuesStayBelowTheReservedColours)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    BITMAPHANDLE bitmap;
    tagCW cw = window(0, 10, 1.0f, -1024.0f);   // a narrow window drives most pixels to the ends
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
    for (uint8_t v : bitmap.Data)
        ASSERT_LE(v, 250);
}

class MrEncodingTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MrEncodingTest, RendersTheSamePixelsAsTheUncompressedFile)
{
    Hdo reference = Hdo::FromFile("MR_small.dcm");
    Hdo encoded = Hdo::FromFile(GetParam());
    BITMAPHANDLE expected, actual;
    tagCW cw1 = window(600, 1600);
    tagCW cw2 = window(600, 1600);
    ASSERT_EQ(ZV_OK, Render(reference.get(), expected, &cw1));
    std::string state, detail;
    ASSERT_EQ(ZV_OK, Render(encoded.get(), actual, &cw2, 0, nullptr, &state, &detail)) << state << " / " << detail;
    ASSERT_EQ(expected.Width, actual.Width);
    ASSERT_EQ(expected.Height, actual.Height);
    EXPECT_EQ(expected.Data, actual.Data);
}

INSTANTIATE_TEST_SUITE_P(Encodings, MrEncodingTest,
                         ::testing::Values("MR_small_RLE.dcm", "MR_small_jpeg_ls_lossless.dcm",
                                           "MR_small_jp2klossless.dcm", "MR_small_bigendian.dcm",
                                           "MR_small_implicit.dcm", "MR_small_expb.dcm", "MR_small_padded.dcm"));

class ColourFileTest : public ::testing::TestWithParam<const char*> {};

// The colour bands of the SC_rgb test image: red, light red, green, light
// green, blue, light blue, black, dark grey, light grey, white.
TEST_P(ColourFileTest, RendersTheColourBandsInTwentyFourBits)
{
    static const uint8_t kBands[10][3] = {{255, 0, 0},   {255, 128, 128}, {0, 255, 0},   {128, 255, 128},
                                          {0, 0, 255},   {128, 128, 255}, {0, 0, 0},     {64, 64, 64},
                                          {192, 192, 192}, {255, 255, 255}};
    Hdo hdo = Hdo::FromFile(GetParam());
    BITMAPHANDLE bitmap;
    tagCW cw;
    std::string state, detail;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw, 0, nullptr, &state, &detail)) << state << " / " << detail;
    ASSERT_EQ(24, bitmap.BitsPerPixel);
    ASSERT_EQ(100, bitmap.Width);
    for (int band = 0; band < 10; ++band) {
        uint8_t r, g, b;
        ColourAt(bitmap, 50, band * 10 + 5, r, g, b);
        EXPECT_NEAR(r, kBands[band][0], 8) << "band " << band;
        EXPECT_NEAR(g, kBands[band][1], 8) << "band " << band;
        EXPECT_NEAR(b, kBands[band][2], 8) << "band " << band;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ColourFileTest,
                         ::testing::Values("SC_rgb_rle.dcm", "SC_rgb_rle_16bit.dcm", "SC_rgb_rle_32bit.dcm",
                                           "SC_rgb_dcmtk_+eb+cr.dcm", "SC_rgb_dcmtk_+eb+cy+n1.dcm",
                                           "SC_rgb_dcmtk_+eb+cy+s2.dcm", "SC_rgb_jpeg_dcmtk.dcm",
                                           "SC_rgb_jpeg_gdcm.dcm", "SC_rgb_jpeg_lossy_gdcm.dcm",
                                           "SC_rgb_gdcm_KY.dcm", "SC_ybr_full_422_uncompressed.dcm",
                                           "SC_rgb_rle_2frame.dcm"));

TEST(ColourFile, MalformedFileGivesANegativeStatusAndStateTexts)
{
    // Meta header and dataset disagree on the encoding.
    Hdo hdo = Hdo::FromFile("SC_rgb_jpeg.dcm");
    BITMAPHANDLE bitmap;
    tagCW cw;
    std::string state, detail;
    EXPECT_LT(Render(hdo.get(), bitmap, &cw, 0, nullptr, &state, &detail), 0);
    EXPECT_FALSE(state.empty());
}

TEST(MultiFrame, FrameOneRendersFromTheHandleAndFromItsOwnBlock)
{
    Hdo hdo = Hdo::FromFile("SC_rgb_rle_2frame.dcm");
    BITMAPHANDLE fromHandle;
    tagCW cw;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), fromHandle, &cw, 1));
    uint8_t r, g, b;
    ColourAt(fromHandle, 50, 5, r, g, b);
    // The second frame is the first one inverted: red becomes cyan.
    EXPECT_EQ(0, r);
    EXPECT_EQ(255, g);
    EXPECT_EQ(255, b);

    // Frame 0 kept its file object; frame 1 comes from the bytes of its item.
    TFrameTable lengths, offsets;
    ASSERT_EQ(3, P_GetFrameOffsets(nullptr, (kTestFiles + "SC_rgb_rle_2frame.dcm").c_str(), &lengths, &offsets));
    const std::vector<uint8_t> file = ReadFileBytes(kTestFiles + "SC_rgb_rle_2frame.dcm");
    const std::vector<uint8_t> item(file.begin() + offsets[2], file.begin() + offsets[2] + lengths[2]);

    DcmFileFormat* fileObject = nullptr;
    BITMAPHANDLE frame0;
    tagCtrl ctrl;
    ctrl.Frame = 0;
    ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &frame0, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr,
                                          nullptr, &fileObject, nullptr, 1, 0, nullptr));
    ASSERT_NE(nullptr, fileObject);

    Hdo frameBlock(item);
    tagFrameData frameData;
    frameData.FrameHDO = frameBlock.get();
    BITMAPHANDLE fromBlock;
    ctrl.Frame = 1;
    // No object handle at all: the frame block and the file object suffice.
    ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(nullptr, &fromBlock, &ctrl, &cw, &frameData, nullptr, "", nullptr, nullptr,
                                          &fileObject, nullptr, nullptr, 0, 0, nullptr));
    frameData.FrameHDO = nullptr;   // the block belongs to frameBlock
    EXPECT_EQ(fromHandle.Data, fromBlock.Data);
    P_DeleteFileFormat(fileObject);
}

TEST(MultiFrame, FrameBeyondTheObjectIsRefused)
{
    Hdo hdo = Hdo::FromFile("SC_rgb_rle_2frame.dcm");
    BITMAPHANDLE bitmap;
    tagCW cw;
    std::string state;
    EXPECT_EQ(ZV_ERR_FRAME, Render(hdo.get(), bitmap, &cw, 2, nullptr, &state));
    EXPECT_EQ("Das Bild hat dieses Teilbild nicht", state);
}

struct BadInput {
    const char* Name;
    std::vector<uint8_t> (*Bytes)();
    int16_t Status;
    const char* StateText;
};

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, GivesANegativeStatusAndItsStateText)
{
    Hdo hdo(GetParam().Bytes());
    BITMAPHANDLE bitmap;
    tagCW cw = window(600, 1600);
    std::string state, detail;
    EXPECT_EQ(GetParam().Status, Render(hdo.get(), bitmap, &cw, 0, nullptr, &state, &detail));
    EXPECT_EQ(GetParam().StateText, state);
    // The second line says more, or nothing: the screen shows both lines.
    EXPECT_NE(state, detail);
}

namespace {

std::vector<uint8_t> truncatedMr() { return ReadFileBytes(kTestFiles + "MR_truncated.dcm"); }
std::vector<uint8_t> notDicom()
{
    const std::string text = "Dies ist keine DICOM-Datei, nur ein Text mit ein paar Zeilen.\n";
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 20; ++i)
        bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}
std::vector<uint8_t> corrupt(const char* name, uint8_t fill)
{
    // The compressed data of the first fragment overwritten.
    std::vector<uint8_t> bytes = ReadFileBytes(kTestFiles + name);
    TFrameTable lengths, offsets;
    P_GetFrameOffsets(nullptr, (kTestFiles + name).c_str(), &lengths, &offsets);
    if (offsets.size() >= 2)
        std::fill(bytes.begin() + offsets[1] + 2, bytes.begin() + offsets[1] + lengths[1], fill);
    return bytes;
}
std::vector<uint8_t> corruptJpegLs() { return corrupt("MR_small_jpeg_ls_lossless.dcm", 0xFF); }
std::vector<uint8_t> corruptJpeg2000() { return corrupt("MR_small_jp2klossless.dcm", 0x00); }
std::vector<uint8_t> corruptRle()
{
    // An RLE header whose segment offsets point far beyond the fragment.
    std::vector<uint8_t> bytes = ReadFileBytes(kTestFiles + "MR_small_RLE.dcm");
    TFrameTable lengths, offsets;
    P_GetFrameOffsets(nullptr, (kTestFiles + "MR_small_RLE.dcm").c_str(), &lengths, &offsets);
    for (int i = 4; i < 64; ++i)
        bytes[size_t(offsets[1] + i)] = 0x7F;
    return bytes;
}
// A JPEG-LS file whose meta group length names more bytes than the meta
// information has: the elements are found all the same.
std::vector<uint8_t> wrongMetaLength()
{
    std::vector<uint8_t> bytes = ReadFileBytes(kTestFiles + "MR_small_jpeg_ls_lossless.dcm");
    // (0002,0000) UL 4 at byte 132: its value at 140, little endian.
    bytes[140] = uint8_t(bytes[140] + 3);
    return bytes;
}
// Where the study date (0008,0020) DA of CT_small.dcm's bytes begins, long
// before its pixel data; their end when it is not found.
std::vector<uint8_t>::iterator StudyDateIn(std::vector<uint8_t>& bytes)
{
    const uint8_t studyDate[] = {0x08, 0x00, 0x20, 0x00, 'D', 'A'};
    return std::search(bytes.begin(), bytes.end(), std::begin(studyDate), std::end(studyDate));
}
// A CT whose study date is overwritten by the tag of a sequence item, which
// no dataset holds at its top: a file DCMTK cannot parse.
std::vector<uint8_t> itemAmongTheElements()
{
    std::vector<uint8_t> bytes = ReadFileBytes(kTestFiles + "CT_small.dcm");
    const auto at = StudyDateIn(bytes);
    if (at != bytes.end()) {
        const uint8_t item[] = {0xFE, 0xFF, 0x00, 0xE0};
        std::copy(std::begin(item), std::end(item), at);
    }
    return bytes;
}
// A CT whose study date claims 65535 bytes: past the end of the file,
// where no toolkit reads on.
std::vector<uint8_t> elementPastTheEnd()
{
    std::vector<uint8_t> bytes = ReadFileBytes(kTestFiles + "CT_small.dcm");
    const auto at = StudyDateIn(bytes);
    if (at != bytes.end()) {
        at[6] = 0xFF;
        at[7] = 0xFF;
    }
    return bytes;
}
std::vector<uint8_t> headerOnly()
{
    // Every byte before the Pixel Data element (its header is 12 bytes).
    std::vector<uint8_t> bytes = ReadFileBytes(kTestFiles + "MR_small.dcm");
    const Hdo whole(bytes);
    bytes.resize(size_t(P_GetDOOffsetEx(whole.get(), nullptr) - 12));
    return bytes;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInputTest,
    ::testing::Values(BadInput{"truncated", truncatedMr, ZV_ERR_INCOMPLETE, "Die Bilddaten sind unvollständig"},
                      BadInput{"text", notDicom, ZV_ERR_NOT_DICOM, "Die Bilddaten sind keine lesbare DICOM-Datei"},
                      BadInput{"jpegls", corruptJpegLs, ZV_ERR_DECODE, "Die komprimierten Bilddaten sind fehlerhaft"},
                      BadInput{"jpeg2000", corruptJpeg2000, ZV_ERR_DECODE, "Die komprimierten Bilddaten sind fehlerhaft"},
                      BadInput{"rle", corruptRle, ZV_ERR_DECODE, "Die komprimierten Bilddaten sind fehlerhaft"},
                      BadInput{"header", headerOnly, ZV_ERR_NO_PIXELS, "Das Bild enthält keine Bilddaten"},
                      // Files that hold pixel data, damaged before them.
                      BadInput{"itemAmongTheElements", itemAmongTheElements, ZV_ERR_DAMAGED,
                               "Die Bilddatei ist beschädigt"},
                      BadInput{"elementPastTheEnd", elementPastTheEnd, ZV_ERR_DAMAGED,
                               "Die Bilddatei ist beschädigt"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.Name); });

namespace {

// A 4 x 4 map of floating-point values (32 or 64 bits), without Pixel Data.
std::vector<uint8_t> floatMap(int bits)
{
    DcmFileFormat file;
    DcmDataset& data = *file.getDataset();
    data.putAndInsertString(DCM_SOPClassUID, "1.2.840.10008.5.1.4.1.1.30");
    data.putAndInsertString(DCM_SOPInstanceUID, "2.25.71.1");
    data.putAndInsertString(DCM_Modality, "MR");
    data.putAndInsertUint16(DCM_Rows, 4);
    data.putAndInsertUint16(DCM_Columns, 4);
    data.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    data.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    data.putAndInsertUint16(DCM_BitsAllocated, Uint16(bits));
    if (bits == 32) {
        const std::vector<Float32> values(16, 0.5f);
        data.putAndInsertFloat32Array(DCM_FloatPixelData, values.data(), values.size());
    } else {
        const std::vector<Float64> values(16, 0.5);
        data.putAndInsertFloat64Array(DCM_DoubleFloatPixelData, values.data(), values.size());
    }
    devodirtest::TempFolder folder("devodir-float-map");
    const std::string path = folder.file("map.dcm");
    if (file.saveFile(path.c_str(), EXS_LittleEndianExplicit).bad())
        return {};
    return ReadFileBytes(path);
}

} // namespace

// What an object holds to be shown, as an import asks before it lists the
// object as an image: a picture, floating-point values only, nothing in an
// object read to its end, or elements that stop before their end.
TEST(PixelKind, TellsPicturesFloatValuesNothingAndDamage)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int16_t kind;
    } cases[] = {
        {"CT", ReadFileBytes(kTestFiles + "CT_small.dcm"), 1},
        {"JPEG-LS", ReadFileBytes(kTestFiles + "MR_small_jpeg_ls_lossless.dcm"), 1},
        {"deflated", ReadFileBytes(kTestFiles + "image_dfl.dcm"), 1},
        {"report", ReadFileBytes(kTestFiles + "test-SR.dcm"), 0},
        {"plan", ReadFileBytes(kTestFiles + "rtplan.dcm"), 0},
        {"everything before the pixel data", headerOnly(), 0},
        {"float map", floatMap(32), 2},
        {"double-float map", floatMap(64), 2},
        {"element past the end", elementPastTheEnd(), ZV_ERR_DAMAGED},
        {"item among the elements", itemAmongTheElements(), ZV_ERR_DAMAGED},
        {"wrong meta length", wrongMetaLength(), 1},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        Hdo hdo(c.bytes);
        EXPECT_EQ(P_GetDOPixelKind(hdo.get()), c.kind) << c.name;
    }
}

TEST(BadInput, MarkerHandlesAndNoBitmapAreRefused)
{
    BITMAPHANDLE bitmap;
    tagCW cw;
    std::string state;
    EXPECT_EQ(ZV_ERR_NO_OBJECT, Render(nullptr, bitmap, &cw, 0, nullptr, &state));
    EXPECT_EQ("Kein Bildobjekt vorhanden", state);
    EXPECT_EQ(ZV_ERR_NO_OBJECT, Render(reinterpret_cast<HGLOBAL>(intptr_t(-1)), bitmap, &cw));
    Hdo hdo = Hdo::FromFile("MR_small.dcm");
    EXPECT_EQ(ZV_ERR_ARGUMENT, P_GenerateLeadBitmap(hdo.get(), nullptr, nullptr, &cw, nullptr, nullptr, "", &state,
                                                    nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr));
    EXPECT_FALSE(bitmap.IsAllocated());
}

TEST(FileName, WithoutAHandleTheNamedFileIsRead)
{
    BITMAPHANDLE fromFile, fromHandle;
    tagCW cw1 = window(600, 1600), cw2 = window(600, 1600);
    tagCtrl ctrl;
    ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(nullptr, &fromFile, &ctrl, &cw1, nullptr, nullptr,
                                          (kTestFiles + "MR_small_RLE.dcm").c_str(), nullptr, nullptr, nullptr,
                                          nullptr, nullptr, 0, 0, nullptr));
    Hdo hdo = Hdo::FromFile("MR_small.dcm");
    ASSERT_EQ(ZV_OK, Render(hdo.get(), fromHandle, &cw2));
    EXPECT_EQ(fromHandle.Data, fromFile.Data);
    std::string state;
    EXPECT_EQ(ZV_ERR_FILE, P_GenerateLeadBitmap(nullptr, &fromFile, &ctrl, &cw1, nullptr, nullptr, "/nonexistent.dcm",
                                                &state, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr));
    EXPECT_EQ("Die Bilddatei kann nicht gelesen werden", state);
}

struct UnusualFile {
    const char* Name;
    const char* Modality;
    bool Renders;
};

class UnusualFileTest : public ::testing::TestWithParam<UnusualFile> {};

// Files without meta information, in big endian, deflated, with odd VRs and
// private sequences, without pixel data, with JPEG 2000 and 12-bit JPEG.
TEST_P(UnusualFileTest, IsReadAndRenderedOrRefusedCleanly)
{
    Hdo hdo = Hdo::FromFile(GetParam().Name);
    char modality[17] = "";
    ASSERT_GE(P_GetDOString(hdo.get(), 0x0008, 0x0060, modality, sizeof(modality)), 0);
    EXPECT_STREQ(GetParam().Modality, modality);
    BITMAPHANDLE bitmap;
    tagCW cw;
    std::string state, detail;
    const int16_t status = Render(hdo.get(), bitmap, &cw, 0, nullptr, &state, &detail);
    if (GetParam().Renders) {
        EXPECT_EQ(ZV_OK, status) << state << " / " << detail;
        EXPECT_TRUE(bitmap.IsAllocated());
    } else {
        EXPECT_LT(status, 0);
        EXPECT_FALSE(state.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusualFileTest,
    ::testing::Values(UnusualFile{"ExplVR_BigEndNoMeta.dcm", "RTPLAN", false},
                      UnusualFile{"ExplVR_LitEndNoMeta.dcm", "RTPLAN", false},
                      UnusualFile{"image_dfl.dcm", "OT", true}, UnusualFile{"badVR.dcm", "RTDOSE", true},
                      UnusualFile{"reportsi.dcm", "SR", false}, UnusualFile{"rtdose_1frame.dcm", "RTDOSE", true},
                      UnusualFile{"JPEG2000.dcm", "NM", true}, UnusualFile{"JPEG-lossy.dcm", "NM", true},
                      UnusualFile{"JPGExtended.dcm", "NM", true}, UnusualFile{"693_J2KI.dcm", "CT", true},
                      UnusualFile{"liver_1frame.dcm", "SEG", true}),
    [](const ::testing::TestParamInfo<UnusualFile>& info) {
        std::string name = info.param.Name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

namespace {

// A native two-frame image: frame f has the value 100 * (f + 1) + x.
std::vector<uint8_t> twoFrameImage()
{
    DcmFileFormat file = MakeGreyImage(4, 4, [](int, int) { return 0; });
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertString(DCM_NumberOfFrames, "2");
    std::vector<Uint16> pixels(2 * 16);
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < 16; ++i)
            pixels[size_t(f * 16 + i)] = Uint16(100 * (f + 1) + i % 4);
    ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), 32);
    return FileBytes(file);
}

} // namespace

TEST(MultiFrame, AHandleHoldingOnlyTheFirstFrameRendersIt)
{
    // An archive answer sized for one frame: header and frame 0 only.
    std::vector<uint8_t> bytes = twoFrameImage();
    bytes.resize(bytes.size() - 32);
    Hdo hdo(bytes);
    BITMAPHANDLE bitmap;
    tagCW cw = window(150, 200);
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw, 0));
    EXPECT_NEAR(expectedGrey(100, 150, 200), GreyAt(bitmap, 0, 0), 1.0);
    std::string state;
    EXPECT_EQ(ZV_ERR_INCOMPLETE, Render(hdo.get(), bitmap, &cw, 1, nullptr, &state));
    EXPECT_EQ("Die Bilddaten sind unvollständig", state);
}

TEST(MultiFrame, ANativeFrameBlockOrAWholeFileInItsPlace)
{
    const std::vector<uint8_t> bytes = twoFrameImage();
    Hdo hdo(bytes);
    const int32_t offset = P_GetDOOffsetEx(hdo.get(), nullptr);
    tagCW cw = window(250, 200);
    tagCtrl ctrl;
    ctrl.Frame = 1;
    // The frame's own 32 bytes.
    Hdo frameBytes(std::vector<uint8_t>(bytes.begin() + offset + 32, bytes.begin() + offset + 64));
    tagFrameData frameData;
    frameData.FrameHDO = frameBytes.get();
    BITMAPHANDLE fromBlock;
    ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &fromBlock, &ctrl, &cw, &frameData, nullptr, "", nullptr, nullptr,
                                          nullptr, nullptr, nullptr, 0, 0, nullptr));
    EXPECT_NEAR(expectedGrey(203, 250, 200), GreyAt(fromBlock, 3, 0), 1.0);
    // Shown again (kept from now on), then with the block's bytes changed
    // in place: the new value shows, however often the frame was shown.
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &fromBlock, &ctrl, &cw, &frameData, nullptr, "", nullptr,
                                              nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr));
    frameBytes.Edit([](uint8_t* data, size_t) { data[6] = 250; });
    BITMAPHANDLE changed;
    ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &changed, &ctrl, &cw, &frameData, nullptr, "", nullptr, nullptr,
                                          nullptr, nullptr, nullptr, 0, 0, nullptr));
    EXPECT_NEAR(expectedGrey(250, 250, 200), GreyAt(changed, 3, 0), 1.0);
    frameBytes.Edit([](uint8_t* data, size_t) { data[6] = 203; });
    // A frame request that got the whole file (empty frame tables) still
    // shows frame 1, not the file's first bytes.
    Hdo wholeFile(bytes);
    frameData.FrameHDO = wholeFile.get();
    BITMAPHANDLE fromWhole;
    ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &fromWhole, &ctrl, &cw, &frameData, nullptr, "", nullptr, nullptr,
                                          nullptr, nullptr, nullptr, 0, 0, nullptr));
    EXPECT_EQ(fromBlock.Data, fromWhole.Data);
    // A block shorter than a frame is refused.
    Hdo shortBlock(std::vector<uint8_t>(10, 0));
    frameData.FrameHDO = shortBlock.get();
    EXPECT_EQ(ZV_ERR_INCOMPLETE, P_GenerateLeadBitmap(hdo.get(), &fromWhole, &ctrl, &cw, &frameData, nullptr, "",
                                                      nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr));
    frameData.FrameHDO = nullptr;
}
