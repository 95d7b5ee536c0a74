// Slab pictures on display bitmaps the tests draw themselves: which images a
// slab takes, the four combinations byte by byte, the images left out and the
// window of a slab while the window is dragged.

#include "../../viewer/test/PaintTestSupport.h"

#include "LeadBitmap.h"
#include "ProgramContext.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TNEWDATAFORM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t SlabWidth = 24;
constexpr int32_t SlabHeight = 10;

// Image j's byte at column x of row y (rows from the bottom): 4 j plus a
// pattern of the place, so that the image a byte came from and the place it
// was read at both show in the result.
int32_t slabByte(int32_t j, int32_t x, int32_t y)
{
    return j * 4 + (x + 2 * y) % 4;
}

void drawSlabImage(BITMAPHANDLE& bitmap, int32_t j, int32_t width, int32_t height, int32_t bits = 8)
{
    L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), width, height, bits);
    L_AllocateBitmap(&bitmap, 1);
    const int32_t bytesPerPixel = bits / 8;
    std::vector<uint8_t> row(static_cast<size_t>(width * bytesPerPixel));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width * bytesPerPixel; ++x)
            row[static_cast<size_t>(x)] = static_cast<uint8_t>(slabByte(j, x / bytesPerPixel, y));
        L_PutBitmapRow(&bitmap, row.data(), y, width * bytesPerPixel);
    }
}

enum class Op { Maximum, Minimum, Mean, Blend };

class SlabProjection : public painttest::PaintFixture
{
protected:
    // 60 images, each bitmap drawn by drawSlabImage; the bitmap build only
    // records which images it was asked for.
    void SetUp() override
    {
        makeImages(60, SlabWidth, SlabHeight);
        for (int32_t j = 1; j <= 60; ++j)
            drawSlabImage(bitmap(j), j, SlabWidth, SlabHeight);
        form->SlabBuildBitmapCall = [this](TFORM_MAIN*, int32_t, int32_t image) { built.insert(image); };
    }

    BITMAPHANDLE& bitmap(int32_t j) { return *store.GetLeadBitmap(Slot, j, 0); }

    // The projection over the area into a destination of the area's size
    // whose bytes start as 0xAB, so that a row not written shows.
    BITMAPHANDLE project(Op op, int32_t step, int32_t w, int32_t d, RECT area)
    {
        BITMAPHANDLE destination;
        const int32_t width = area.right - area.left;
        const int32_t height = area.bottom - area.top;
        L_InitBitmap(&destination, sizeof(BITMAPHANDLE), width, height, 8);
        L_AllocateBitmap(&destination, 1);
        std::fill(destination.Data.begin(), destination.Data.end(), uint8_t{0xAB});
        TNEWDATAFORM& f = *form;
        auto call = op == Op::Maximum   ? &TNEWDATAFORM::SlabMaximum
                    : op == Op::Minimum ? &TNEWDATAFORM::SlabMinimum
                    : op == Op::Mean    ? &TNEWDATAFORM::SlabMean
                                        : &TNEWDATAFORM::SlabBlend;
        (f.*call)(viewer.get(), destination, step, w, area.left, area.top, area.right, area.bottom, d, Slot);
        return destination;
    }

    static std::vector<uint8_t> row(const BITMAPHANDLE& bitmap, int32_t y)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(bitmap.Width));
        L_GetBitmapRow(&bitmap, bytes.data(), y, bitmap.Width);
        return bytes;
    }

    // Every byte of the destination against the expected one of the images
    // used (as a function of the place).
    template <class Expected>
    static void expectBytes(const BITMAPHANDLE& destination, RECT area, Expected expected)
    {
        ASSERT_EQ(destination.Height, area.bottom - area.top);
        for (int32_t y = 0; y < destination.Height; ++y) {
            const std::vector<uint8_t> bytes = row(destination, y);
            for (int32_t x = 0; x < destination.Width; ++x)
                ASSERT_EQ(bytes[static_cast<size_t>(x)], expected(area.left + x, area.top + y))
                    << "destination column " << x << ", row " << y;
        }
    }

    // The slab projections are the controller form's work, over the world's
    // store and viewer table.
    std::unique_ptr<TNEWDATAFORM> formOverWorld()
    {
        context.Store = &store;
        return std::make_unique<TNEWDATAFORM>(context);
    }
    ProgramContext context{world.viewers};
    std::unique_ptr<TNEWDATAFORM> form = formOverWorld();
    std::set<int32_t> built;
};

struct SlabCase {
    const char* name;
    Op op;
    int32_t step, w, d;
    RECT area;
    std::vector<int32_t> used;   // the images the result combines
};

class SlabImages : public SlabProjection, public ::testing::WithParamInterface<SlabCase> {};

TEST_P(SlabImages, EveryByteCombinesTheImagesOfTheSlab)
{
    const SlabCase& c = GetParam();
    const BITMAPHANDLE destination = project(c.op, c.step, c.w, c.d, c.area);
    expectBytes(destination, c.area, [&](int32_t x, int32_t y) {
        int32_t result = c.op == Op::Minimum ? 255 : 0;
        int32_t sum = 0;
        for (int32_t j : c.used) {
            const int32_t v = slabByte(j, x, y);
            result = c.op == Op::Maximum ? std::max(result, v) : std::min(result, v);
            sum += v;
        }
        return static_cast<uint8_t>(c.op == Op::Mean ? sum / static_cast<int32_t>(c.used.size()) : result);
    });
    EXPECT_TRUE(built.empty());
}

std::vector<int32_t> slabRange(int32_t lo, int32_t hi, int32_t step = 1)
{
    std::vector<int32_t> images;
    for (int32_t j = lo; j <= hi; ++j)
        if (j % step == 0)
            images.push_back(j);
    return images;
}

const RECT WholeSlabArea{0, 0, SlabWidth, SlabHeight};
const RECT InnerSlabArea{5, 3, 11, 7};
const RECT RightEdgeSlabArea{SlabWidth - 7, 0, SlabWidth, SlabHeight};

INSTANTIATE_TEST_SUITE_P(
    Cases, SlabImages,
    ::testing::Values(
        SlabCase{"MaximumNearTheStartIsOneSided", Op::Maximum, 1, 50, 3, WholeSlabArea, slabRange(1, 28)},
        SlabCase{"MinimumNearTheStart", Op::Minimum, 1, 50, 3, WholeSlabArea, slabRange(1, 28)},
        SlabCase{"MeanNearTheStart", Op::Mean, 1, 50, 3, WholeSlabArea, slabRange(1, 28)},
        SlabCase{"MaximumAtTheEndStopsAtTheLastImage", Op::Maximum, 1, 50, 58, WholeSlabArea, slabRange(33, 60)},
        SlabCase{"MinimumAtTheEnd", Op::Minimum, 1, 50, 58, WholeSlabArea, slabRange(33, 60)},
        SlabCase{"MeanOfTenInTheMiddle", Op::Mean, 1, 10, 30, InnerSlabArea, slabRange(25, 35)},
        SlabCase{"MaximumStepTwoSkipsOddImages", Op::Maximum, 2, 10, 30, InnerSlabArea, slabRange(25, 35, 2)},
        SlabCase{"MinimumStepTwoSkipsOddImages", Op::Minimum, 2, 10, 30, InnerSlabArea, slabRange(25, 35, 2)},
        SlabCase{"MeanIgnoresTheStep", Op::Mean, 2, 10, 30, InnerSlabArea, slabRange(25, 35)},
        SlabCase{"MaximumOfAnAreaAtTheRightEdge", Op::Maximum, 1, 6, 20, RightEdgeSlabArea, slabRange(17, 23)},
        SlabCase{"MeanOfAnAreaAtTheRightEdge", Op::Mean, 1, 6, 20, RightEdgeSlabArea, slabRange(17, 23)}),
    [](const ::testing::TestParamInfo<SlabCase>& info) { return std::string(info.param.name); });

TEST_F(SlabProjection, MissingBitmapsAreBuiltAndThoseThatCannotBeAreLeftOut)
{
    // Image 1 cannot be built; image 4's build draws it.
    L_FreeBitmap(&bitmap(1));
    L_FreeBitmap(&bitmap(4));
    form->SlabBuildBitmapCall = [this](TFORM_MAIN*, int32_t, int32_t image) {
        built.insert(image);
        if (image == 4)
            drawSlabImage(bitmap(4), 4, SlabWidth, SlabHeight);
    };
    const BITMAPHANDLE mean = project(Op::Mean, 1, 4, 3, WholeSlabArea);   // images 1..5
    EXPECT_EQ(built, (std::set<int32_t>{1, 4}));
    // The mean of 2..5 divided by the four images used.
    expectBytes(mean, WholeSlabArea, [](int32_t x, int32_t y) {
        return static_cast<uint8_t>((slabByte(2, x, y) + slabByte(3, x, y) + slabByte(4, x, y) + slabByte(5, x, y)) / 4);
    });
    const BITMAPHANDLE minimum = project(Op::Minimum, 1, 4, 3, WholeSlabArea);
    expectBytes(minimum, WholeSlabArea, [](int32_t x, int32_t y) { return static_cast<uint8_t>(slabByte(2, x, y)); });
}

TEST_F(SlabProjection, WithoutAnyImageUsedEveryRowIsZero)
{
    for (int32_t j = 8; j <= 12; ++j)
        L_FreeBitmap(&bitmap(j));
    for (Op op : {Op::Maximum, Op::Mean, Op::Blend}) {
        const BITMAPHANDLE destination = project(op, 1, 4, 10, WholeSlabArea);
        expectBytes(destination, WholeSlabArea, [](int32_t, int32_t) { return uint8_t{0}; });
    }
}

TEST_F(SlabProjection, ColourAndSmallerBitmapsAreLeftOutUnread)
{
    // Images 27 and 28 are the brightest of the slab of image 3: one in 24
    // bits, one 10 pixels narrower; an area up to the right edge would read
    // past either (the sanitizer configuration shows it).
    drawSlabImage(bitmap(28), 28, SlabWidth, SlabHeight, 24);
    drawSlabImage(bitmap(27), 27, SlabWidth - 10, SlabHeight);
    drawSlabImage(bitmap(26), 26, SlabWidth, SlabHeight - 2);
    const BITMAPHANDLE maximum = project(Op::Maximum, 1, 50, 3, RightEdgeSlabArea);
    expectBytes(maximum, RightEdgeSlabArea, [](int32_t x, int32_t y) { return static_cast<uint8_t>(slabByte(25, x, y)); });
    // The lower one is used where the area lies within its rows.
    const RECT low{SlabWidth - 7, 0, SlabWidth, SlabHeight - 2};
    const BITMAPHANDLE lowMaximum = project(Op::Maximum, 1, 50, 3, low);
    expectBytes(lowMaximum, low, [](int32_t x, int32_t y) { return static_cast<uint8_t>(slabByte(26, x, y)); });
    EXPECT_TRUE(built.empty());
}

TEST_F(SlabProjection, TheResultCarriesTheCurrentImagesPaletteAndAdjustments)
{
    RGBQUAD palette[256];
    for (int32_t i = 0; i < 256; ++i) {
        palette[i].rgbRed = static_cast<uint8_t>(i);
        palette[i].rgbBlue = static_cast<uint8_t>(255 - i);
    }
    L_PutBitmapColors(&bitmap(20), 0, 256, palette);
    L_SetPaintContrast(&bitmap(20), 120);
    L_SetPaintIntensity(&bitmap(20), -40);
    const BITMAPHANDLE destination = project(Op::Maximum, 1, 6, 20, InnerSlabArea);
    RGBQUAD got[256];
    L_GetBitmapColors(&destination, 0, 256, got);
    EXPECT_EQ(got[200].rgbRed, 200);
    EXPECT_EQ(got[200].rgbBlue, 55);
    EXPECT_EQ(L_GetPaintContrast(&destination), 120);
    EXPECT_EQ(L_GetPaintIntensity(&destination), -40);
}

// ---- blend -----------------------------------------------------------------------

struct BlendCase {
    uint8_t oldByte, newByte, result;
};

TEST(SlabBlend, ByteFollowsTheOpacityFormula)
{
    // Expected values worked out by hand: each sample's weight is its value
    // scaled by 0.39215687 * 0.01; the old sample keeps 1 - aNew if the new
    // one weighs more, otherwise its own weight; the sum is truncated, halved.
    const BlendCase cases[] = {
        {100, 200, 89}, {200, 100, 98}, {0, 0, 0}, {255, 255, 255}, {0, 250, 122},
        {250, 0, 122},  {128, 128, 64}, {10, 11, 5}, {250, 250, 245},
    };
    for (const BlendCase& c : cases)
        EXPECT_EQ(TNEWDATAFORM::SlabBlendByte(c.oldByte, c.newByte), c.result)
            << "old " << int(c.oldByte) << ", new " << int(c.newByte);
}

TEST_F(SlabProjection, BlendStartsFromTheFirstImageAndLaysTheOthersOver)
{
    const auto fill = [this](int32_t j, uint8_t value) {
        std::fill(bitmap(j).Data.begin(), bitmap(j).Data.end(), value);
    };
    fill(1, 100);
    fill(2, 200);
    fill(3, 30);
    const BITMAPHANDLE two = project(Op::Blend, 1, 2, 1, WholeSlabArea);   // images 1 and 2
    expectBytes(two, WholeSlabArea, [](int32_t, int32_t) { return uint8_t{89}; });
    const BITMAPHANDLE three = project(Op::Blend, 1, 2, 2, WholeSlabArea);   // images 1 to 3
    const uint8_t expected = TNEWDATAFORM::SlabBlendByte(89, 30);
    expectBytes(three, WholeSlabArea, [&](int32_t, int32_t) { return expected; });
}

// ---- window drag -----------------------------------------------------------------

TEST_F(SlabProjection, DuringAWindowDragTheMaximumGivesTheSlabTheCurrentWindow)
{
    // Image 12 has two frames: the second keeps the mark of a frame to
    // rebuild (the first is rebuilt by the slab itself).
    change(12).FrameCount = 2;
    drawSlabImage(*store.GetLeadBitmap(Slot, 12, 1), 12, SlabWidth, SlabHeight);
    for (int32_t j = 8; j <= 14; ++j)
        *store.GetCWStruct(Slot, j) = tagCW{};
    const auto setWindow = [this](int32_t j, int32_t width, int32_t centre) {
        store.GetCWStruct(Slot, j)->Width = width;
        store.GetCWStruct(Slot, j)->Centre = centre;
    };
    const auto window = [this](int32_t j) {
        return std::pair<int32_t, int32_t>{store.GetCWStruct(Slot, j)->Width, store.GetCWStruct(Slot, j)->Centre};
    };
    for (int32_t j = 8; j <= 14; ++j)
        setWindow(j, 400, 40);
    setWindow(12, 1500, -500);
    viewer->WindowDrag = true;

    project(Op::Mean, 1, 4, 10, WholeSlabArea);
    EXPECT_EQ(window(12), (std::pair<int32_t, int32_t>{1500, -500})) << "the mean keeps each image's window";

    project(Op::Maximum, 1, 4, 10, WholeSlabArea);
    EXPECT_EQ(window(12), (std::pair<int32_t, int32_t>{400, 40}));
    EXPECT_TRUE(store.GetFrameData(Slot, 12, 1)->FrameWindowChanged);

    setWindow(12, 1500, -500);
    viewer->WindowDrag = false;
    project(Op::Maximum, 1, 4, 10, WholeSlabArea);
    EXPECT_EQ(window(12), (std::pair<int32_t, int32_t>{1500, -500})) << "without a drag nothing follows";
}

} // namespace
