// The colour model of JPEG frames: the header's Photometric Interpretation
// decides whether the samples are converted from YCbCr, not DCMTK's guess
// from the JPEG markers; a lossy "RGB" frame with subsampled chroma is the
// one exception, decided from each frame's JPEG header.

#include "DecodedImage.h"
#include "ImagingTestSupport.h"
#include "JpegFrameDecoder.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <vector>

using namespace imaging_test;

namespace {

// The start of a JPEG codestream up to its frame header: SOI, the optional
// APPn segments, and SOFn with three components of the given sampling
// factors (first component, then both chroma components).
std::vector<uint8_t> jpegStart(uint8_t sof, uint8_t lumaFactors, uint8_t chromaFactors, bool adobe = false)
{
    std::vector<uint8_t> bytes = {0xFF, 0xD8};
    if (adobe) {
        const uint8_t app14[] = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0};
        bytes.insert(bytes.end(), std::begin(app14), std::end(app14));
    }
    // A table before the frame header is skipped like any other segment.
    const uint8_t dqt[] = {0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01};
    bytes.insert(bytes.end(), std::begin(dqt), std::end(dqt));
    const uint8_t frame[] = {0xFF, sof, 0x00, 0x11, 8, 0, 16, 0, 16, 3, 0, lumaFactors, 0, 1, chromaFactors, 1,
                             2, chromaFactors, 1};
    bytes.insert(bytes.end(), std::begin(frame), std::end(frame));
    const uint8_t scan[] = {0xFF, 0xDA, 0x00, 0x08};
    bytes.insert(bytes.end(), std::begin(scan), std::end(scan));
    return bytes;
}

struct ConversionCase {
    const char* Name;
    const char* Photometric;
    std::vector<uint8_t> Bytes;
    E_DecompressionColorSpaceConversion Expected;
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.Name;
}

} // namespace

class JpegConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(JpegConversionTest, FollowsTheHeaderExceptForSubsampledLossyRgb)
{
    const ConversionCase& c = GetParam();
    JpegFrameHeader header;
    ASSERT_TRUE(ReadJpegFrameHeader(c.Bytes.data(), c.Bytes.size(), header));
    EXPECT_EQ(3, header.Components);
    EXPECT_EQ(c.Expected, JpegColourConversion(c.Photometric, header));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, JpegConversionTest,
    ::testing::Values(
        ConversionCase{"Rgb444", "RGB", jpegStart(0xC0, 0x11, 0x11), EDC_photometricInterpretation},
        ConversionCase{"Rgb444Adobe", "RGB", jpegStart(0xC0, 0x11, 0x11, true), EDC_photometricInterpretation},
        ConversionCase{"Rgb422", "RGB", jpegStart(0xC0, 0x21, 0x11), EDC_always},
        ConversionCase{"Rgb420Extended", "RGB", jpegStart(0xC1, 0x22, 0x11), EDC_always},
        ConversionCase{"Rgb422Lossless", "RGB", jpegStart(0xC3, 0x21, 0x11), EDC_photometricInterpretation},
        ConversionCase{"Ybr420", "YBR_FULL", jpegStart(0xC0, 0x22, 0x11), EDC_photometricInterpretation},
        ConversionCase{"Ybr422", "YBR_FULL_422", jpegStart(0xC0, 0x21, 0x11), EDC_photometricInterpretation}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.Name); });

TEST(JpegFrameHeader, BytesWithoutAFrameHeaderAreNotRead)
{
    const std::vector<uint8_t> whole = jpegStart(0xC0, 0x21, 0x11);
    JpegFrameHeader header;
    // Cut inside the frame header, not a codestream, a scan before any frame.
    EXPECT_FALSE(ReadJpegFrameHeader(whole.data(), whole.size() - 8, header));
    const std::vector<uint8_t> text = {'J', 'P', 'E', 'G', 0, 0, 0, 0};
    EXPECT_FALSE(ReadJpegFrameHeader(text.data(), text.size(), header));
    const std::vector<uint8_t> scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(ReadJpegFrameHeader(scanFirst.data(), scanFirst.size(), header));
    EXPECT_FALSE(ReadJpegFrameHeader(nullptr, 0, header));
}

class ColourJpegFileTest : public ::testing::TestWithParam<const char*> {};

// The library's picture against DicomImage's with the header's colour model
// (the decoders the library registers convert as the header says).
TEST_P(ColourJpegFileTest, RendersLikeTheToolkitWithTheHeadersColourModel)
{
    RegisterDecoders();
    Hdo hdo = Hdo::FromFile(GetParam());
    BITMAPHANDLE bitmap;
    tagCW cw;
    std::string state, detail;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw, 0, nullptr, &state, &detail)) << state << " / " << detail;
    ASSERT_EQ(24, bitmap.BitsPerPixel);

    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile((kTestFiles + GetParam()).c_str()).good());
    DicomImage image(&file, file.getDataset()->getOriginalXfer(), CIF_UsePartialAccessToPixelData, 0, 1);
    ASSERT_EQ(EIS_Normal, image.getStatus());
    const auto* rgb = static_cast<const Uint8*>(image.getOutputData(8, 0, 0));
    ASSERT_NE(nullptr, rgb);
    const int width = int(image.getWidth()), height = int(image.getHeight());
    ASSERT_EQ(width, bitmap.Width);
    ASSERT_EQ(height, bitmap.Height);
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t c[3];
            ColourAt(bitmap, x, y, c[0], c[1], c[2]);
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(c[k]) - int(rgb[(size_t(y) * width + x) * 3 + k])));
        }
    EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, ColourJpegFileTest,
                         ::testing::Values("SC_jpeg_no_color_transform.dcm", "SC_jpeg_no_color_transform_2.dcm",
                                           "SC_rgb_dcmtk_+eb+cr.dcm", "SC_rgb_dcmtk_+eb+cy+n1.dcm",
                                           "SC_rgb_dcmtk_+eb+cy+n2.dcm", "SC_rgb_dcmtk_+eb+cy+np.dcm",
                                           "SC_rgb_dcmtk_+eb+cy+s2.dcm", "SC_rgb_dcmtk_+eb+cy+s4.dcm",
                                           "SC_rgb_jpeg_app14_dcmd.dcm", "SC_rgb_jpeg_dcmtk.dcm",
                                           "SC_rgb_jpeg_gdcm.dcm", "SC_rgb_small_odd_jpeg.dcm"));

// A scanned page in RGB samples without JFIF or Adobe marker: near white,
// without the magenta tint a second YCbCr conversion gives it.
TEST(ColourJpegFile, RgbSamplesWithoutMarkersShowNoTint)
{
    Hdo hdo = Hdo::FromFile("SC_jpeg_no_color_transform.dcm");
    BITMAPHANDLE bitmap;
    tagCW cw;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
    double tint = 0.0;
    for (int y = 0; y < bitmap.Height; ++y)
        for (int x = 0; x < bitmap.Width; ++x) {
            uint8_t r, g, b;
            ColourAt(bitmap, x, y, r, g, b);
            tint += std::abs(int(r) - int(g)) + std::abs(int(b) - int(g));
        }
    EXPECT_LT(tint / (double(bitmap.Width) * bitmap.Height), 4.0);
}

class LittleEndianColourTest : public ::testing::TestWithParam<const char*> {};

// Rewritten uncompressed, the object keeps the picture it showed compressed:
// the rewrite decodes with the same colour model.
TEST_P(LittleEndianColourTest, RewrittenObjectShowsTheSamePicture)
{
    Hdo hdo = Hdo::FromFile(GetParam());
    BITMAPHANDLE before, after;
    tagCW cw1, cw2;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), before, &cw1));
    ASSERT_EQ(ZV_OK, P_GetDOImVrLittleEndian(hdo.get()));
    ASSERT_EQ(ZV_OK, Render(hdo.get(), after, &cw2));
    ASSERT_EQ(before.Width, after.Width);
    ASSERT_EQ(before.Height, after.Height);
    EXPECT_EQ(before.Data, after.Data);
}

INSTANTIATE_TEST_SUITE_P(Files, LittleEndianColourTest,
                         ::testing::Values("SC_jpeg_no_color_transform.dcm", "SC_rgb_jpeg_lossy_gdcm.dcm",
                                           "SC_rgb_dcmtk_+eb+cy+np.dcm"));
