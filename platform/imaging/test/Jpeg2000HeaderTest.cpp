// The sizes of a JPEG 2000 codestream checked against the DICOM header before
// OpenJPEG sees the codestream: a file of a few hundred bytes that declares
// tens of thousands of tiles is refused without the decoder's set-up of
// every tile (hundreds of megabytes, seconds of a blocked window); real files
// still pass.

#include "ImagingTestSupport.h"
#include "Jpeg2000Bytes.h"
#include "Jpeg2000Header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace imaging_test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

struct SizeCase {
    const char* Name;
    std::function<std::vector<uint8_t>()> Bytes;
    uint16_t Rows, Columns, Samples;
    const char* Refusal;   // "" when the codestream may go to the decoder
    bool Unsupported;
};

j2kbytes::SizeMarker marker(uint32_t width, uint32_t height, uint32_t tile)
{
    j2kbytes::SizeMarker siz;
    siz.Xsiz = width;
    siz.Ysiz = height;
    siz.XTsiz = siz.YTsiz = tile;
    return siz;
}

std::vector<uint8_t> codestream(const j2kbytes::SizeMarker& siz) { return j2kbytes::Codestream(siz); }

class Jpeg2000Sizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Jpeg2000Sizes, AreCheckedAgainstTheHeader)
{
    const SizeCase& c = GetParam();
    const std::vector<uint8_t> bytes = c.Bytes();
    bool unsupported = false;
    const std::string refusal = Jpeg2000SizeRefusal(bytes.data(), bytes.size(), c.Rows, c.Columns, c.Samples, unsupported);
    EXPECT_EQ(refusal, c.Refusal);
    EXPECT_EQ(unsupported, c.Unsupported);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Jpeg2000Sizes,
    ::testing::Values(
        SizeCase{"OneTile", [] { return codestream(marker(64, 64, 64)); }, 64, 64, 1, "", false},
        SizeCase{"InAJp2File", [] { return j2kbytes::InJp2File(codestream(marker(64, 64, 64))); }, 64, 64, 1, "", false},
        // 400 x 400 in 16 tiles of 100 x 100, as GDCM writes it.
        SizeCase{"SixteenTiles", [] { return codestream(marker(400, 400, 100)); }, 400, 400, 1, "", false},
        // An image that starts inside its first tile: 3 x 3 tiles of 256.
        SizeCase{"OffsetGrid",
                 [] {
                     j2kbytes::SizeMarker siz = marker(612, 612, 256);
                     siz.XOsiz = siz.YOsiz = 100;
                     return codestream(siz);
                 },
                 512, 512, 1, "", false},
        SizeCase{"ThreeComponentsForRgb", [] {
                     j2kbytes::SizeMarker siz = marker(64, 64, 64);
                     siz.Components = 3;
                     return codestream(siz);
                 }, 64, 64, 3, "", false},
        SizeCase{"ManyTilesBeyondTheColumns", [] { return codestream(j2kbytes::ManyTilesMarker()); }, 64, 64, 1,
                 "JPEG 2000: Bildgröße 2097216 x 64 im Codestrom, 64 x 64 im Bildkopf", false},
        SizeCase{"OtherRows", [] { return codestream(marker(64, 65, 64)); }, 64, 64, 1,
                 "JPEG 2000: Bildgröße 64 x 65 im Codestrom, 64 x 64 im Bildkopf", false},
        // The header's 64 x 64 pixels placed far to the right of a grid of
        // 64 x 64 tiles that starts at 0: 32769 tiles across.
        SizeCase{"ImageOutsideItsFirstTile",
                 [] {
                     j2kbytes::SizeMarker siz = j2kbytes::ManyTilesMarker();
                     siz.XOsiz = siz.Xsiz - 64;
                     return codestream(siz);
                 },
                 64, 64, 1, "JPEG 2000: ungültiges Kachelraster", false},
        SizeCase{"TilesOfOnePixel", [] { return codestream(marker(64, 64, 1)); }, 64, 64, 1,
                 "JPEG 2000: 4096 Kacheln für ein Bild von 64 x 64 (höchstens 4)", false},
        SizeCase{"TilesOfSixteenInA512Image", [] { return codestream(marker(512, 512, 16)); }, 512, 512, 1,
                 "JPEG 2000: 1024 Kacheln für ein Bild von 512 x 512 (höchstens 81)", false},
        SizeCase{"TileWidthZero", [] { return codestream(marker(64, 64, 0)); }, 64, 64, 1,
                 "JPEG 2000: ungültiges Kachelraster", false},
        SizeCase{"FiveComponents", [] {
                     j2kbytes::SizeMarker siz = marker(64, 64, 64);
                     siz.Components = 5;
                     return codestream(siz);
                 }, 64, 64, 1, "JPEG 2000: 5 Komponenten für 1 Abtastwerte je Pixel", true},
        SizeCase{"OneComponentForRgb", [] { return codestream(marker(64, 64, 64)); }, 64, 64, 3,
                 "JPEG 2000: 1 Komponenten für 3 Abtastwerte je Pixel", true},
        SizeCase{"SizeMarkerCutShort", [] {
                     std::vector<uint8_t> bytes = codestream(marker(64, 64, 64));
                     bytes.resize(30);
                     return bytes;
                 }, 64, 64, 1, "JPEG 2000: keine lesbaren Kopfdaten (SIZ)", false},
        SizeCase{"NoCodestreamStart", [] {
                     std::vector<uint8_t> bytes = codestream(marker(64, 64, 64));
                     bytes[1] = 0x4E;
                     return bytes;
                 }, 64, 64, 1, "JPEG 2000: keine lesbaren Kopfdaten (SIZ)", false},
        SizeCase{"Jp2BoxLongerThanTheFile", [] {
                     std::vector<uint8_t> bytes = j2kbytes::InJp2File(codestream(marker(64, 64, 64)));
                     bytes[12 + 20 + 1] = 0x7F;
                     return bytes;
                 }, 64, 64, 1, "JPEG 2000: keine lesbaren Kopfdaten (SIZ)", false}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.Name); });

// Renders frame 0 of the file bytes; the status, state and detail line.
int16_t renderBytes(const std::vector<uint8_t>& bytes, std::string& state, std::string& detail)
{
    const Hdo hdo(bytes);
    BITMAPHANDLE bitmap;
    tagCW cw;
    return Render(hdo.get(), bitmap, &cw, 0, nullptr, &state, &detail);
}

} // namespace

// The file of the report: 64 x 64 pixels in the header, 32769 tiles in the
// codestream. OpenJPEG would set up every tile before its header could be
// compared (about 800 MB); the detail line shows the refusal came before it.
// bench_imaging_jpeg2000 measures what the refusal costs.
TEST(Jpeg2000Refusal, ATinyFileWithTensOfThousandsOfTilesIsRefusedBeforeTheDecoder)
{
    const std::vector<uint8_t> bytes = j2kbytes::DicomFile(64, 64, j2kbytes::Codestream(j2kbytes::ManyTilesMarker()));
    EXPECT_LT(bytes.size(), 1024u);
    std::string state, detail;
    EXPECT_EQ(ZV_ERR_DECODE, renderBytes(bytes, state, detail));
    EXPECT_EQ("Die komprimierten Bilddaten sind fehlerhaft", state);
    EXPECT_EQ("JPEG 2000: Bildgröße 2097216 x 64 im Codestrom, 64 x 64 im Bildkopf", detail);
}

// Thousands of tiles inside the header's own size are refused as well; a
// three-component codestream in one tile is decoded as before.
TEST(Jpeg2000Refusal, TinyTilesAreRefusedAndAPlainCodestreamIsDecoded)
{
    std::string state, detail;
    EXPECT_EQ(ZV_ERR_DECODE, renderBytes(j2kbytes::DicomFile(64, 64, codestream(marker(64, 64, 1))), state, detail));
    EXPECT_THAT(detail, StartsWith("JPEG 2000: 4096 Kacheln"));

    j2kbytes::SizeMarker rgb = marker(64, 64, 64);
    rgb.Components = 3;
    EXPECT_EQ(ZV_OK, renderBytes(j2kbytes::DicomFile(64, 64, codestream(rgb), 3), state, detail))
        << state << " / " << detail;
    EXPECT_EQ(ZV_OK, renderBytes(j2kbytes::DicomFile(64, 64, codestream(marker(64, 64, 64))), state, detail))
        << state << " / " << detail;
}

// Real files of other encoders (GDCM's JP2 file of 16 tiles among them)
// pass the check and render as before.
TEST(Jpeg2000Refusal, RealFilesStillRender)
{
    for (const char* name : {"MR_small_jp2klossless.dcm", "GDCMJ2K_TextGBR.dcm", "SC_rgb_gdcm_KY.dcm", "693_J2KI.dcm",
                             "JPEG2000.dcm"}) {
        SCOPED_TRACE(name);
        std::string state, detail;
        EXPECT_EQ(ZV_OK, renderBytes(ReadFileBytes(kTestFiles + name), state, detail)) << state << " / " << detail;
        EXPECT_THAT(detail, ::testing::Not(HasSubstr("JPEG 2000")));
    }
}
