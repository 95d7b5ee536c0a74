// The decoded frames the library keeps between renders: a new window from
// kept values equals a fresh decode, changed bytes are decoded again, frames
// and handles are kept apart, and the memory goes with the handle and
// within the budget. Also the fingerprint that tells changed bytes apart.

#include "ByteFingerprint.h"
#include "DecodedFrameCache.h"
#include "ImagingTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace imaging_test;

namespace {

int cacheRamp(int x, int y) { return 100 + 7 * x + 13 * y; }
int otherRamp(int x, int y) { return 3000 - 5 * x - 11 * y; }

std::vector<uint8_t> greyObject(int (*value)(int, int), uint16_t size = 64)
{
    DcmFileFormat file = MakeGreyImage(size, size, value);
    return FileBytes(file);
}

tagCW settledWindow(int32_t centre, int32_t width)
{
    tagCW cw;
    cw.Valid = 1;
    cw.RescaleSlope = 1.0f;
    cw.Centre = centre;
    cw.Width = width;
    return cw;
}

// Every test starts from an empty cache with the usual budget.
class DecodedFrames : public ::testing::Test {
protected:
    DecodedFrames() { reset(); }
    ~DecodedFrames() override { reset(); }
    static void reset()
    {
        DecodedFrameCache::Instance().Clear();
        DecodedFrameCache::Instance().SetBudget(DecodedFrameCache::kDefaultBudget);
    }
    static DecodedFrameCache& cache() { return DecodedFrameCache::Instance(); }

    // The pixels of a render of the bytes in a handle of their own, decoded
    // afresh (a first render keeps nothing, and the handle's marker goes
    // with the handle).
    static std::vector<uint8_t> freshRender(const std::vector<uint8_t>& bytes, tagCW cw, int32_t frame = 0)
    {
        const uint64_t hits = cache().Hits();
        Hdo other(bytes);
        BITMAPHANDLE bitmap;
        EXPECT_EQ(ZV_OK, Render(other.get(), bitmap, &cw, frame));
        EXPECT_EQ(hits, cache().Hits());
        return bitmap.Data;
    }
};

struct WindowCase {
    int32_t centre;
    int32_t width;
};

class NewWindow : public DecodedFrames, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(NewWindow, FromTheKeptValuesEqualsAFreshDecode)
{
    const std::vector<uint8_t> bytes = greyObject(cacheRamp);
    Hdo hdo(bytes);
    BITMAPHANDLE bitmap;
    tagCW first = settledWindow(400, 800);
    // The first render leaves a marker, the second keeps the values.
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &first));
    EXPECT_EQ(0u, cache().KeptFrames());
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &first));
    EXPECT_EQ(1u, cache().KeptFrames());
    EXPECT_GT(cache().Bytes(), 64u * 64u * sizeof(int32_t));

    const uint64_t hits = cache().Hits();
    tagCW changed = settledWindow(GetParam().centre, GetParam().width);
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &changed));
    EXPECT_EQ(hits + 1, cache().Hits());
    EXPECT_EQ(freshRender(bytes, settledWindow(GetParam().centre, GetParam().width)), bitmap.Data);
}

INSTANTIATE_TEST_SUITE_P(Windows, NewWindow,
                         ::testing::Values(WindowCase{400, 800}, WindowCase{300, 50}, WindowCase{-5000, 1},
                                           WindowCase{1200, 100000}, WindowCase{0, 0}));

TEST_F(DecodedFrames, ChangedPixelsAreDecodedAgainAndShown)
{
    const std::vector<uint8_t> bytes = greyObject(cacheRamp);
    Hdo hdo(bytes);
    BITMAPHANDLE bitmap;
    tagCW cw = settledWindow(400, 800);
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
    ASSERT_EQ(1u, cache().KeptFrames());

    // Another picture in the same block, at the same address and size.
    const std::vector<uint8_t> other = greyObject(otherRamp);
    ASSERT_EQ(bytes.size(), other.size());
    hdo.Edit([&](uint8_t* data, size_t size) { std::memcpy(data, other.data(), size); });
    const uint64_t hits = cache().Hits();
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
    EXPECT_EQ(hits, cache().Hits());
    EXPECT_EQ(freshRender(other, settledWindow(400, 800)), bitmap.Data);
    EXPECT_NE(freshRender(bytes, settledWindow(400, 800)), bitmap.Data);

    // One pixel changed: the block's fingerprint moves, the frame is decoded again.
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
    const int32_t offset = P_GetDOOffsetEx(hdo.get(), nullptr);
    ASSERT_GT(offset, 0);
    hdo.Edit([offset](uint8_t* data, size_t) { data[offset] = 0; data[offset + 1] = 0; });
    BITMAPHANDLE edited;
    ASSERT_EQ(ZV_OK, Render(hdo.get(), edited, &cw));
    EXPECT_EQ(0, GreyAt(edited, 0, 0));
    EXPECT_NE(GreyAt(bitmap, 0, 0), GreyAt(edited, 0, 0));
}

TEST_F(DecodedFrames, FramesAndHandlesAreKeptApartAndFreedWithTheirHandle)
{
    Hdo colour = Hdo::FromFile("SC_rgb_rle_2frame.dcm");
    const std::vector<uint8_t> colourBytes = colour.Bytes();
    const std::vector<uint8_t> greyBytes = greyObject(cacheRamp);
    Hdo grey(greyBytes);
    BITMAPHANDLE bitmap;
    tagCW cw = settledWindow(400, 800);
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t frame : {0, 1}) {
            tagCW any;
            ASSERT_EQ(ZV_OK, Render(colour.get(), bitmap, &any, frame));
        }
        ASSERT_EQ(ZV_OK, Render(grey.get(), bitmap, &cw));
    }
    EXPECT_EQ(3u, cache().KeptFrames());

    // Each frame from the cache is its own frame.
    for (int32_t frame : {0, 1}) {
        tagCW any;
        ASSERT_EQ(ZV_OK, Render(colour.get(), bitmap, &any, frame));
        EXPECT_EQ(freshRender(colourBytes, tagCW{}, frame), bitmap.Data) << "frame " << frame;
    }

    // Freeing the colour handle gives its two frames back, the other stays.
    const size_t before = cache().Bytes();
    P_FreeOffisDataset(colour.get());
    EXPECT_EQ(1u, cache().KeptFrames());
    EXPECT_EQ(1u, cache().Entries());
    EXPECT_LT(cache().Bytes(), before);
    P_FreeOffisDataset(grey.get());
    EXPECT_EQ(0u, cache().Bytes());
    EXPECT_EQ(0u, cache().Entries());
}

TEST_F(DecodedFrames, AFrameBlockKeepsItsDecodedFrameUntilItIsGiven)
{
    const std::string name = kTestFiles + "SC_rgb_rle_2frame.dcm";
    TFrameTable lengths, offsets;
    ASSERT_EQ(3, P_GetFrameOffsets(nullptr, name.c_str(), &lengths, &offsets));
    const std::vector<uint8_t> file = ReadFileBytes(name);
    Hdo hdo(file);
    Hdo frameBlock(std::vector<uint8_t>(file.begin() + offsets[2], file.begin() + offsets[2] + lengths[2]));
    tagFrameData frameData;
    frameData.FrameHDO = frameBlock.get();
    tagCtrl ctrl;
    ctrl.Frame = 1;
    tagCW cw;
    BITMAPHANDLE bitmap;
    const uint64_t hits = cache().Hits();
    for (int pass = 0; pass < 3; ++pass)
        ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &bitmap, &ctrl, &cw, &frameData, nullptr, "", nullptr,
                                              nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr));
    EXPECT_EQ(1u, cache().KeptFrames());
    EXPECT_EQ(hits + 1, cache().Hits());
    EXPECT_EQ(freshRender(file, tagCW{}, 1), bitmap.Data);

    P_FreeOffisDataset(frameBlock.get());
    EXPECT_EQ(0u, cache().KeptFrames());
    frameData.FrameHDO = nullptr;   // the block belongs to frameBlock
}

TEST_F(DecodedFrames, KeptPixelsStayWithinTheBudgetLeastRecentlyUsedFirst)
{
    const std::vector<uint8_t> first = greyObject(cacheRamp);
    const std::vector<uint8_t> second = greyObject(otherRamp);
    Hdo a(first), b(second);
    BITMAPHANDLE bitmap;
    tagCW cw = settledWindow(400, 800);
    ASSERT_EQ(ZV_OK, Render(a.get(), bitmap, &cw));
    ASSERT_EQ(ZV_OK, Render(a.get(), bitmap, &cw));
    const size_t one = cache().Bytes();
    ASSERT_GT(one, 0u);
    cache().SetBudget(one + one / 2);

    ASSERT_EQ(ZV_OK, Render(b.get(), bitmap, &cw));
    ASSERT_EQ(ZV_OK, Render(b.get(), bitmap, &cw));
    EXPECT_EQ(1u, cache().KeptFrames());
    EXPECT_LE(cache().Bytes(), cache().Budget());

    // b is the one kept: a is decoded again, b is not.
    uint64_t hits = cache().Hits();
    ASSERT_EQ(ZV_OK, Render(b.get(), bitmap, &cw));
    EXPECT_EQ(hits + 1, cache().Hits());
    hits = cache().Hits();
    ASSERT_EQ(ZV_OK, Render(a.get(), bitmap, &cw));
    EXPECT_EQ(hits, cache().Hits());
    EXPECT_EQ(freshRender(first, settledWindow(400, 800)), bitmap.Data);

    // A frame larger than the whole budget is never kept.
    cache().SetBudget(16);
    EXPECT_EQ(0u, cache().Bytes());
    ASSERT_EQ(ZV_OK, Render(a.get(), bitmap, &cw));
    ASSERT_EQ(ZV_OK, Render(a.get(), bitmap, &cw));
    EXPECT_EQ(0u, cache().KeptFrames());
}

TEST_F(DecodedFrames, ACallerThatKeepsTheFrameTakesItOutOfTheCache)
{
    const std::vector<uint8_t> bytes = greyObject(cacheRamp);
    Hdo hdo(bytes);
    BITMAPHANDLE bitmap;
    tagCW cw = settledWindow(400, 800);
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
    ASSERT_EQ(ZV_OK, Render(hdo.get(), bitmap, &cw));
    ASSERT_EQ(1u, cache().KeptFrames());

    tagCtrl ctrl;
    ZvDecodedImage* kept = nullptr;
    cw = settledWindow(300, 200);
    ASSERT_EQ(ZV_OK, P_GenerateLeadBitmap(hdo.get(), &bitmap, &ctrl, &cw, nullptr, nullptr, "", nullptr, nullptr,
                                          nullptr, nullptr, &kept, 0, 1, nullptr));
    ASSERT_NE(nullptr, kept);
    // One copy of the values: the caller's.
    EXPECT_EQ(0u, cache().KeptFrames());
    EXPECT_EQ(0u, cache().Bytes());
    EXPECT_EQ(freshRender(bytes, settledWindow(300, 200)), bitmap.Data);
    P_DeleteImage(kept);
}

// ---- the fingerprint ------------------------------------------------------------------

class Fingerprint : public ::testing::TestWithParam<size_t> {};

TEST_P(Fingerprint, EveryChangedByteChangesItAndEqualBytesGiveTheSameValue)
{
    const size_t size = GetParam();
    std::vector<uint8_t> bytes(size + 7);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 31 + 7);
    const uint64_t original = ByteFingerprint(bytes.data() + 3, size);
    // The same bytes elsewhere in memory.
    std::vector<uint8_t> copy(bytes.begin() + 3, bytes.begin() + 3 + long(size));
    EXPECT_EQ(original, ByteFingerprint(copy.data(), size));
    // Another length of the same bytes.
    if (size > 0) {
        EXPECT_NE(original, ByteFingerprint(bytes.data() + 3, size - 1));
    }

    const size_t step = size > 4096 ? 97 : 1;
    for (size_t i = 0; i < size; i += step) {
        for (uint8_t flip : {uint8_t(1), uint8_t(0x80)}) {
            copy[i] ^= flip;
            EXPECT_NE(original, ByteFingerprint(copy.data(), size)) << "byte " << i;
            copy[i] ^= flip;
        }
    }
    // Two compensating changes of the same word in different stripes.
    if (size >= 2048) {
        copy[8] += 1;
        copy[8 + 1024] -= 1;
        EXPECT_NE(original, ByteFingerprint(copy.data(), size));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Fingerprint,
                         ::testing::Values(size_t(0), size_t(1), size_t(63), size_t(64), size_t(1023), size_t(1024),
                                           size_t(1025), size_t(2048), size_t(70001)));

} // namespace
