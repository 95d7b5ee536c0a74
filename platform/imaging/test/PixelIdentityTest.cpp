// Every real file the library renders gives the same pixels on the direct
// path of native greyscale frames as on the toolkit's general path, and the
// rendered picture agrees with the toolkit's own DicomImage output.

#include "DecodedImage.h"
#include "FrameRenderer.h"
#include "ImagingTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace imaging_test;

namespace {

// The frame decoded the general way: a single-frame dataset for the toolkit.
std::unique_ptr<ZvDecodedImage> generalDecode(DicomObject& object, const std::vector<uint8_t>& bytes, int32_t frame)
{
    FramePixels pixels = object.ExtractFrame(bytes.data(), bytes.size(), frame);
    if (pixels.Status != ZV_OK)
        return nullptr;
    int16_t status = ZV_OK;
    std::string error;
    return DecodeFrame(pixels, status, error);
}

void expectSameImage(const ZvDecodedImage& general, const ZvDecodedImage& direct, const std::string& what)
{
    EXPECT_EQ(general.Width, direct.Width) << what;
    EXPECT_EQ(general.Height, direct.Height) << what;
    EXPECT_EQ(general.MinStored, direct.MinStored) << what;
    EXPECT_EQ(general.MaxStored, direct.MaxStored) << what;
    EXPECT_EQ(general.Monochrome1, direct.Monochrome1) << what;
    EXPECT_EQ(general.BitsStored, direct.BitsStored) << what;
    EXPECT_EQ(general.Signed, direct.Signed) << what;
    EXPECT_EQ(general.FileSlope, direct.FileSlope) << what;
    EXPECT_EQ(general.FileIntercept, direct.FileIntercept) << what;
    ASSERT_EQ(general.Stored.size(), direct.Stored.size()) << what;
    size_t differing = 0;
    for (size_t i = 0; i < general.Stored.size(); ++i)
        differing += general.Stored[i] != direct.Stored[i] ? 1 : 0;
    EXPECT_EQ(0u, differing) << what;
}

// The grey value of a stored value under the linear window, computed pixel by
// pixel as the general path defines it; padding black.
uint8_t referenceGrey(int32_t stored, const ZvDecodedImage& image, const tagCW& cw)
{
    // Padding is black.
    if (IsPadding(image, stored))
        return 0;
    const double value = stored * image.FileSlope + image.FileIntercept;
    const int32_t y = std::clamp(LinearWindow(value, cw.Centre, cw.Width), 0, LEAD_GREY_MAX);
    return static_cast<uint8_t>(image.Monochrome1 ? LEAD_GREY_MAX - y : y);
}

// A frame the caller keeps, windowed again at narrow to wide windows (one
// chunk of the changing part of the table, several, more than the vector
// path takes): each picture equals the general decode windowed pixel by pixel.
void expectKeptFrameWindowsLikeTheReference(HGLOBAL hdo, const std::vector<uint8_t>& bytes, int32_t frame,
                                            const ZvDecodedImage& general, const std::string& what)
{
    const double lo = general.MinStored * general.FileSlope + general.FileIntercept;
    const double hi = general.MaxStored * general.FileSlope + general.FileIntercept;
    const double span = std::max(2.0, std::abs(hi - lo));
    ZvDecodedImage* kept = nullptr;
    tagCtrl ctrl;
    ctrl.Frame = frame;
    for (const double share : {0.01, 0.1, 0.3, 0.6, 1.0, 3.0}) {
        tagCW cw;
        cw.Centre = static_cast<int32_t>(std::lround((lo + hi) / 2 + share * span / 7));
        cw.Width = std::max(1, static_cast<int32_t>(std::lround(share * span)));
        BITMAPHANDLE bitmap;
        ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo, &bitmap, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr, nullptr,
                                              nullptr, &kept, 0, 1, nullptr))
            << what;
        // The same window on a frame decoded afresh, from a handle of its own.
        tagCW again = cw;
        BITMAPHANDLE fresh;
        ZvDecodedImage* none = nullptr;
        Hdo copy(bytes);
        ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(copy.get(), &fresh, &ctrl, &again, nullptr, nullptr, "", nullptr, nullptr,
                                              nullptr, nullptr, &none, 0, 0, nullptr))
            << what;
        size_t differing = 0, freshDiffering = 0;
        for (int y = 0; y < general.Height; ++y)
            for (int x = 0; x < general.Width; ++x) {
                const uint8_t want = referenceGrey(general.Stored[size_t(y) * general.Width + x], general, cw);
                differing += GreyAt(bitmap, x, y) != want ? 1 : 0;
                freshDiffering += GreyAt(fresh, x, y) != want ? 1 : 0;
            }
        EXPECT_EQ(0u, differing) << what << " kept, at " << cw.Centre << "/" << cw.Width;
        EXPECT_EQ(0u, freshDiffering) << what << " decoded afresh, at " << cw.Centre << "/" << cw.Width;
    }
    P_DeleteImage(kept);
}

} // namespace

// Each native greyscale frame: the direct decode equals the general one,
// value for value, and the library's render (whichever path it takes) equals
// the general decode windowed pixel by pixel.
TEST(PixelIdentity, DirectPathGivesTheGeneralPathsValuesAndPictureForEveryRenderedFile)
{
    size_t direct = 0, rendered = 0;
    for (const std::string& name : dicomTestFiles()) {
        const std::vector<uint8_t> bytes = ReadFileBytes(kTestFiles + name);
        DicomObject object(bytes.data(), bytes.size());
        if (!object.Readable())
            continue;
        const int32_t frames = std::min(FrameCountOf(object.Dataset()), 3);
        for (int32_t frame = 0; frame < frames; ++frame) {
            const std::string what = name + " frame " + std::to_string(frame);
            Hdo hdo(bytes);
            BITMAPHANDLE bitmap;
            tagCW cw;
            if (Render(hdo.get(), bitmap, &cw, frame) != ZV_OK)
                continue;
            const auto general = generalDecode(object, bytes, frame);
            ASSERT_TRUE(general) << what << ": renders, but the general path does not decode it";
            ++rendered;

            NativeFrameBytes native;
            ZvDecodedImage fast;
            if (object.LocateNativeFrame(bytes.data(), bytes.size(), frame, native) &&
                DecodeNativeGrey(object.Dataset(), native, fast)) {
                ++direct;
                expectSameImage(*general, fast, what);
            }
            if (general->Colour)
                continue;
            ASSERT_EQ(8, bitmap.BitsPerPixel) << what;
            size_t differing = 0;
            for (int y = 0; y < general->Height; ++y)
                for (int x = 0; x < general->Width; ++x)
                    differing += GreyAt(bitmap, x, y) !=
                                         referenceGrey(general->Stored[size_t(y) * general->Width + x], *general, cw)
                                     ? 1
                                     : 0;
            EXPECT_EQ(0u, differing) << what << " at " << cw.Centre << "/" << cw.Width;
            expectKeptFrameWindowsLikeTheReference(hdo.get(), bytes, frame, *general, what);
        }
    }
    // The files hold native frames of 8 and 16 bits, signed and unsigned,
    // both byte orders and MONOCHROME1; the check must not pass empty.
    EXPECT_GE(direct, 7u);
    EXPECT_GE(rendered, direct + 20);
}

namespace {

struct Layout {
    const char* Name;
    uint16_t Allocated;
    uint16_t Stored;
    uint16_t High;
    bool Signed;
    const char* Photometric;
    E_TransferSyntax Xfer;
};

// Raw samples with every bit pattern the layout can meet, the bits outside
// the stored ones set too (as overlays in unused bits leave them).
std::vector<uint8_t> layoutImage(const Layout& layout, uint16_t rows, uint16_t columns)
{
    DcmFileFormat file = MakeGreyImage(rows, columns, [](int, int) { return 0; });
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertUint16(DCM_BitsAllocated, layout.Allocated);
    ds.putAndInsertUint16(DCM_BitsStored, layout.Stored);
    ds.putAndInsertUint16(DCM_HighBit, layout.High);
    ds.putAndInsertUint16(DCM_PixelRepresentation, layout.Signed ? 1 : 0);
    ds.putAndInsertString(DCM_PhotometricInterpretation, layout.Photometric);
    ds.putAndInsertString(DCM_RescaleSlope, "2");
    ds.putAndInsertString(DCM_RescaleIntercept, "-100");
    const size_t count = size_t(rows) * columns;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return uint16_t(seed >> 8);
    };
    if (layout.Allocated == 8) {
        std::vector<Uint8> pixels(count + (count & 1));
        for (auto& p : pixels)
            p = Uint8(next());
        ds.putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    } else {
        std::vector<Uint16> pixels(count);
        for (auto& p : pixels)
            p = next();
        ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    }
    return FileBytes(file, layout.Xfer);
}

} // namespace

class LayoutIdentityTest : public ::testing::TestWithParam<Layout> {};

// The layouts the real files lack: stored bits below the allocated ones,
// a high bit above them, signed values, MONOCHROME1, both byte orders, and
// widths that leave a remainder after the vector loop.
TEST_P(LayoutIdentityTest, DirectDecodeEqualsTheGeneralOneAndTheRenderFollows)
{
    const Layout& layout = GetParam();
    for (const auto& [rows, columns] : {std::pair<uint16_t, uint16_t>{64, 64}, {7, 13}, {1, 1}}) {
        const std::vector<uint8_t> bytes = layoutImage(layout, rows, columns);
        DicomObject object(bytes.data(), bytes.size());
        ASSERT_TRUE(object.Readable());
        const auto general = generalDecode(object, bytes, 0);
        ASSERT_TRUE(general);
        NativeFrameBytes native;
        ZvDecodedImage fast;
        ASSERT_TRUE(object.LocateNativeFrame(bytes.data(), bytes.size(), 0, native));
        ASSERT_TRUE(DecodeNativeGrey(object.Dataset(), native, fast));
        expectSameImage(*general, fast, std::string(layout.Name) + " " + std::to_string(columns));

        Hdo hdo(bytes);
        BITMAPHANDLE bitmap;
        tagCW cw;
        ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                ASSERT_EQ(referenceGrey(general->Stored[size_t(y) * columns + x], *general, cw), GreyAt(bitmap, x, y))
                    << layout.Name << " at " << x << "," << y;
        expectKeptFrameWindowsLikeTheReference(hdo.get(), bytes, 0, *general, layout.Name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutIdentityTest,
    ::testing::Values(Layout{"U16", 16, 16, 15, false, "MONOCHROME2", EXS_LittleEndianExplicit},
                      Layout{"S16", 16, 16, 15, true, "MONOCHROME2", EXS_LittleEndianExplicit},
                      Layout{"U12", 16, 12, 11, false, "MONOCHROME2", EXS_LittleEndianExplicit},
                      Layout{"S12", 16, 12, 11, true, "MONOCHROME2", EXS_LittleEndianExplicit},
                      Layout{"U12High13", 16, 12, 13, false, "MONOCHROME2", EXS_LittleEndianExplicit},
                      Layout{"S10High15", 16, 10, 15, true, "MONOCHROME1", EXS_LittleEndianImplicit},
                      Layout{"S12Mono1", 16, 12, 11, true, "MONOCHROME1", EXS_LittleEndianExplicit},
                      Layout{"U12BigEndian", 16, 12, 11, false, "MONOCHROME2", EXS_BigEndianExplicit},
                      Layout{"S16BigEndian", 16, 16, 15, true, "MONOCHROME2", EXS_BigEndianExplicit},
                      Layout{"U8", 8, 8, 7, false, "MONOCHROME2", EXS_LittleEndianExplicit},
                      Layout{"S8", 8, 8, 7, true, "MONOCHROME1", EXS_LittleEndianExplicit},
                      Layout{"U6High6", 8, 6, 6, false, "MONOCHROME2", EXS_BigEndianExplicit}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.Name); });

// The library's picture of each greyscale file against DicomImage's output
// under the same window, scaled from 0..255 to 0..250: within one grey level.
TEST(PixelIdentity, RenderAgreesWithTheToolkitsImageWithinOneGreyLevel)
{
    size_t compared = 0;
    for (const std::string& name : dicomTestFiles()) {
        Hdo hdo = Hdo::FromFile(name);
        BITMAPHANDLE bitmap;
        tagCW cw;
        if (Render(hdo.get(), bitmap, &cw) != ZV_OK || bitmap.BitsPerPixel != 8)
            continue;
        DcmFileFormat file;
        if (file.loadFile((kTestFiles + name).c_str()).bad())
            continue;
        // The toolkit reads 32-bit values in a big-endian syntax as 16-bit
        // words, so its picture of them is no reference; those files are
        // compared with their little-endian originals instead.
        Uint16 bitsAllocated = 0;
        file.getDataset()->findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
        if (bitsAllocated == 32 && DcmXfer(file.getDataset()->getOriginalXfer()).getByteOrder() == EBO_BigEndian)
            continue;
        DicomImage image(&file, file.getDataset()->getOriginalXfer(), CIF_UsePartialAccessToPixelData, 0, 1);
        if (image.getStatus() != EIS_Normal || !image.isMonochrome() || !image.setWindow(cw.Centre, cw.Width))
            continue;
        const auto* out = static_cast<const Uint8*>(image.getOutputData(8));
        ASSERT_NE(nullptr, out) << name;
        const int width = int(image.getWidth()), height = int(image.getHeight());
        ASSERT_EQ(width, bitmap.Width) << name;
        ASSERT_EQ(height, bitmap.Height) << name;
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int toolkit = int(std::lround(out[size_t(y) * width + x] * 250.0 / 255.0));
                worst = std::max(worst, std::abs(toolkit - int(GreyAt(bitmap, x, y))));
            }
        EXPECT_LE(worst, 1) << name << " at " << cw.Centre << "/" << cw.Width;
        ++compared;
    }
    EXPECT_GE(compared, 15u);
}
