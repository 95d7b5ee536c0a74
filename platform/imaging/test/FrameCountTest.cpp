// Number of Frames as the library answers it: cut to the frames the pixel
// data holds, so that a few kilobytes declaring two thousand million frames
// make nobody size or loop by that count, while the frames the file does hold
// show, and a frame cut short shows as damaged.

#include "ImagingTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dctk.h>

#include <gtest/gtest.h>

#include <string>

using namespace imaging_test;

namespace {

constexpr uint16_t Side = 8;
constexpr size_t FrameBytes = size_t(Side) * Side * 2;

// An 8 x 8 16-bit native image declaring `declared` frames over `bytes`
// bytes of pixel data (an even count).
std::vector<uint8_t> NativeFrames(const char* declared, size_t bytes)
{
    DcmFileFormat file = MakeGreyImage(Side, Side, [](int x, int y) { return x * 100 + y; });
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertString(DCM_NumberOfFrames, declared);
    std::vector<Uint16> pixels(bytes / 2);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<Uint16>(i % 1000);
    ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    return FileBytes(file);
}

// The two RLE frames of a real file (one fragment each) under `declared`.
std::vector<uint8_t> RleFrames(const char* declared)
{
    DcmFileFormat file;
    if (file.loadFile((kTestFiles + "SC_rgb_rle_2frame.dcm").c_str()).bad())
        return {};
    file.getDataset()->putAndInsertString(DCM_NumberOfFrames, declared);
    return FileBytes(file, EXS_RLELossless);
}

struct FrameCountCase {
    const char* Name;
    std::vector<uint8_t> (*Bytes)();
    int32_t Frames;       // what Number of Frames is answered as
    int32_t ShownFrames;  // the frames before it render; the next one, if any, fails
    int16_t NextStatus;   // the status of the frame after them
};

void PrintTo(const FrameCountCase& c, std::ostream* os) { *os << c.Name; }

class FrameCount : public ::testing::TestWithParam<FrameCountCase> {};

TEST_P(FrameCount, IsWhatThePixelDataHoldsAndTheHeldFramesShow)
{
    const FrameCountCase& c = GetParam();
    const std::vector<uint8_t> bytes = c.Bytes();
    ASSERT_FALSE(bytes.empty());
    Hdo hdo(bytes);
    int32_t frames = -1;
    ASSERT_EQ(1, P_GetDOInt(hdo.get(), 0x0028, 0x0008, &frames));
    EXPECT_EQ(c.Frames, frames);
    for (int32_t frame = 0; frame < c.ShownFrames; ++frame) {
        BITMAPHANDLE bitmap;
        tagCW cw;
        std::string state, detail;
        EXPECT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw, frame, nullptr, &state, &detail))
            << "frame " << frame << ": " << state << " / " << detail;
    }
    BITMAPHANDLE bitmap;
    tagCW cw;
    EXPECT_EQ(c.NextStatus, Render(hdo.get(), bitmap, &cw, c.ShownFrames)) << "frame " << c.ShownFrames;
}

INSTANTIATE_TEST_SUITE_P(
    Files, FrameCount,
    ::testing::Values(
        FrameCountCase{"NativeDeclaringTwoThousandMillion",
                       [] { return NativeFrames("2000000000", FrameBytes); }, 1, 1, ZV_ERR_FRAME},
        // The third frame begins in the pixel data and ends early: it counts,
        // and shows as damaged beside the two whole ones.
        FrameCountCase{"NativeWithTheLastFrameCutShort",
                       [] { return NativeFrames("2000000000", 2 * FrameBytes + 4); }, 3, 2, ZV_ERR_INCOMPLETE},
        FrameCountCase{"NativeSane", [] { return NativeFrames("3", 3 * FrameBytes); }, 3, 3, ZV_ERR_FRAME},
        // Never more than the element declares.
        FrameCountCase{"NativeHoldingMoreThanDeclared", [] { return NativeFrames("2", 3 * FrameBytes); }, 2, 2,
                       ZV_ERR_FRAME},
        FrameCountCase{"EncapsulatedDeclaringTwoThousandMillion", [] { return RleFrames("2000000000"); }, 2, 2,
                       ZV_ERR_FRAME},
        FrameCountCase{"EncapsulatedSane", [] { return RleFrames("2"); }, 2, 2, ZV_ERR_FRAME}),
    [](const ::testing::TestParamInfo<FrameCountCase>& info) { return std::string(info.param.Name); });

} // namespace
