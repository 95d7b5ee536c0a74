// The overlays of a tile over a real CT slice read into the store: every
// overlay at once (kept as every-overlay-ct-small.png in the test's working
// folder), the orientation letters the file gives, and the histogram bars
// against a count of the painted bitmap's own pixels.

#include "BitmapsTestSupport.h"
#include "ReviewPictures.h"

#include "ControllerGlobals.h"
#include "LeadBitmap.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "ViewerTestSupport.h"

#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using viewertest::ScopedGlobal;

const QColor Letters(173, 216, 230);

class TileWarningsRealFiles : public bitmapstest::RealFileTile
{
protected:
    // The viewer goes before the settings below are given back.
    ~TileWarningsRealFiles() override { viewer.reset(); }

    bool readCtSmall()
    {
        if (!useRealLibrary())
            return false;
        const std::string path = devodirtest::pydicomFile("CT_small.dcm").string();
        return world.loader->BildInSpeicher(path, false, Slot, 1, false) == 0;
    }

    ScopedGlobal<bool> cache{UseScrollCache, false};
    ScopedGlobal<int32_t> quality{FontQuality, 3};
};

TEST_F(TileWarningsRealFiles, CtSmallWithEveryOverlay)
{
    ASSERT_TRUE(readCtSmall());
    viewer->OrientationLabelsOn = true;
    viewer->ScaleOn = true;
    viewer->OverlayTextOn = true;
    viewer->HistogramOn = true;
    viewer->PaletteBarOn = true;
    viewer->SwitchButtonsOn = true;
    const QImage picture = paint(512, 512);
    ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    EXPECT_TRUE(picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("every-overlay-ct-small.png"))));

    // The file's four labels are there, and the letters stand at the edges.
    const DataChange* change = store.HasDataChange(Slot, 1);
    for (const size_t at : {0u, 8u, 16u, 24u})
        EXPECT_NE(change->OrientationLabels[at], '\0') << at;
    int32_t left = 0;
    int32_t right = 0;
    for (int32_t y = 200; y < 312; ++y) {
        for (int32_t x = 0; x < 30; ++x)
            left += picture.pixelColor(x, y) == Letters ? 1 : 0;
        for (int32_t x = 482; x < 512; ++x)
            right += picture.pixelColor(x, y) == Letters ? 1 : 0;
    }
    EXPECT_GT(left, 5);
    EXPECT_GT(right, 5);
    // The histogram's white box and the colour bar's white inner frame.
    EXPECT_EQ(picture.pixelColor(256 + 60, 512 - 50 - 49), QColor(255, 255, 255));
    EXPECT_EQ(picture.pixelColor(20, 512 / 2 + 25 + 60), QColor(255, 255, 255));
}

TEST_F(TileWarningsRealFiles, HistogramBarsFollowTheBitmapsOwnCounts)
{
    ASSERT_TRUE(readCtSmall());
    viewer->HistogramOn = true;
    const int32_t w = 512;
    const int32_t h = 512;
    const QImage picture = paint(w, h);
    ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("histogram-ct-small.png")));

    // The count of the painted bitmap, done here pixel by pixel.
    const BITMAPHANDLE* bitmap = store.GetLeadBitmap(Slot, 1, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->BitsPerPixel, 8);
    std::vector<uint32_t> counts(256, 0);
    std::vector<uint8_t> row(static_cast<size_t>(bitmap->Width));
    for (int32_t r = 0; r < bitmap->Height; ++r) {
        L_GetBitmapRow(bitmap, row.data(), r, bitmap->Width);
        for (const uint8_t v : row)
            ++counts[v];
    }
    uint32_t max = 2;
    for (int32_t i = 20; i < 216; ++i)
        max = std::max(max, counts[static_cast<size_t>(i)]);
    const float scale = 50.0f / static_cast<float>(max);
    const int32_t x0 = (w - 256) / 2;
    const int32_t y0 = h - 50;
    // Top of bar i (its end is left out); y0 when it has no height.
    const auto barTop = [&](int32_t i) {
        if (i < 20 || i >= 216)
            return y0 + 1;
        return static_cast<int32_t>(static_cast<float>(y0) - static_cast<float>(counts[static_cast<size_t>(i)]) * scale) + 1;
    };
    int32_t bars = 0;
    for (int32_t i = 20; i < 216; ++i) {
        // Bars are three pixels wide: a column shows the highest of three.
        const int32_t expected = std::min({barTop(i - 1), barTop(i), barTop(i + 1)});
        int32_t top = y0 + 1;
        for (int32_t y = y0 - 52; y <= y0; ++y) {
            if (picture.pixelColor(x0 + i, y) == QColor(0, 0, 0)) {
                top = y;
                break;
            }
        }
        if (expected <= y0) {
            ++bars;
            EXPECT_EQ(top, expected) << "bin " << i;
        } else {
            EXPECT_EQ(top, y0 + 1) << "bin " << i;
        }
    }
    EXPECT_GT(bars, 10);
}

} // namespace
