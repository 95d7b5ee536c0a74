// A real CT image read into the store and painted into a 1 x 1 tile on the
// plain path: inside the paint rectangle the tile shows exactly the imaging
// library's render resampled with the same smoothing filter.

#include "BitmapsTestSupport.h"

#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "ViewerTestSupport.h"

#include <QImage>

#include <algorithm>

namespace {

using viewertest::ScopedGlobal;

class PaintRealImage : public viewertest::RealFiles
{
protected:
    static constexpr int32_t Slot = 0;

    PaintRealImage()
    {
        allocate(Slot, 1);
        viewer = bitmapstest::viewerWithoutOverlays(Slot, 400, 300, world.context());
    }
    ~PaintRealImage() override { viewer.reset(); }

    std::unique_ptr<TFORM_MAIN> viewer;
    ScopedGlobal<bool> subPixel{SubPixelGlaettung, false};
    ScopedGlobal<bool> smooth24{Setting24BitSmooth, true};
    ScopedGlobal<bool> original24{Setting24BitOriginalImage, false};
    ScopedGlobal<bool> cache{UseScrollCache, true};
    ScopedGlobal<bool> asym{FixAsymPixelSpacing, true};
    ScopedGlobal<int32_t> smallFast{SmoothSmallFast, 17};
    ScopedGlobal<int32_t> smallGood{SmoothSmallGood, 17};
};

struct TileCase {
    const char* name;
    int32_t w, h;
};

class PaintRealImageInTile : public PaintRealImage, public ::testing::WithParamInterface<TileCase> {};

TEST_P(PaintRealImageInTile, PlainPathShowsTheLibraryRenderResampledWithTheSameFilter)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string path = devodirtest::pydicomFile("CT_small.dcm").string();
    ASSERT_EQ(world.loader->BildInSpeicher(path, false, Slot, 1, false), 0);

    const int32_t w = GetParam().w;
    const int32_t h = GetParam().h;
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(QColor(1, 2, 3));
    {
        DeviceContext dc(&picture);
        viewer->ShowLeadREP(&dc, 1, 0);
    }
    ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    const RECT rect = world.scratch.PaintRect;
    const BITMAPHANDLE* frame = store.GetLeadBitmap(Slot, 1, 0);
    ASSERT_TRUE(frame->IsAllocated());

    // The library's render, resampled by hand with the filter of the
    // settings, painted at the same place.
    BITMAPHANDLE expectedBitmap;
    ASSERT_EQ(L_CopyBitmap(&expectedBitmap, frame, sizeof(BITMAPHANDLE)), LEAD_SUCCESS);
    L_ColorResBitmap(&expectedBitmap, &expectedBitmap, sizeof(BITMAPHANDLE), 24, 4);
    L_SetPaintContrast(&expectedBitmap, L_GetPaintContrast(frame));
    L_SetPaintIntensity(&expectedBitmap, L_GetPaintIntensity(frame));
    ASSERT_EQ(L_SizeBitmapInterpolate(&expectedBitmap, rect.right - rect.left, rect.bottom - rect.top, 17),
              LEAD_SUCCESS);
    QImage expected(w, h, QImage::Format_RGB32);
    expected.fill(Qt::black);
    {
        DeviceContext dc(&expected);
        ASSERT_EQ(L_PaintDC(&dc, &expectedBitmap, nullptr, nullptr, &rect, nullptr, SRCCOPY), LEAD_SUCCESS);
    }

    // The tile border covers the outer pixels of the tile.
    int32_t differing = 0;
    for (int32_t y = std::max<int32_t>(rect.top, 3); y < std::min<int32_t>(rect.bottom, h - 3); ++y)
        for (int32_t x = std::max<int32_t>(rect.left, 3); x < std::min<int32_t>(rect.right, w - 3); ++x)
            differing += picture.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // The picture is not a flat field.
    EXPECT_NE(picture.pixel(w / 2, h / 2), picture.pixel(rect.left + 1, rect.top + 1));
    // Outside the paint rectangle: the viewport background.
    if (rect.left > 0) {
        EXPECT_EQ(picture.pixel(0, h / 2), QColor(Qt::black).rgb());
    }
}

INSTANTIATE_TEST_SUITE_P(Paint, PaintRealImageInTile,
                         ::testing::Values(TileCase{"Square", 256, 256}, TileCase{"Wide", 300, 200}),
                         [](const ::testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

} // namespace
