// The text overlay and the frame counter over real files read into the store:
// CT_small with the shipped layouts shows its CT texts in the corners of a
// single tile, and the multi-frame dose file counts its frames. The painted
// tile is kept as a picture (ct-small-text-overlay.png in <build>/screenshots
// folder).

#include "../../shell/test/loading/ReadingTestSupport.h"
#include "ReviewPictures.h"

#include "ControllerGlobals.h"
#include "GdiText.h"
#include "SettingsGlobals.h"
#include "ShadowText.h"
#include "TFORM_MAIN.h"
#include "ViewerTestSupport.h"

#include <QImage>

#include <string>

namespace {

using viewertest::ScopedGlobal;

const QColor RealTextColour(173, 216, 230);

class TextOverlayRealFiles : public viewertest::RealFiles
{
protected:
    static constexpr int32_t Slot = 0;

    TextOverlayRealFiles()
    {
        allocate(Slot, 1);
        viewer = std::make_unique<TFORM_MAIN>(nullptr, world.context(), 0, 0, 512, 512, 1, 0);
        viewer->SeriesSlot = Slot;
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->HistogramOn = false;
        viewer->SwitchButtonsOn = false;
        ScreenColorSet[6] = RGB(173, 216, 230);
        ScreenColorSet[8] = RGB(0, 0, 0);
    }
    ~TextOverlayRealFiles() override { viewer.reset(); }

    int32_t count(const QImage& picture, QRect area) const
    {
        int32_t n = 0;
        for (int32_t y = area.top(); y <= area.bottom(); ++y)
            for (int32_t x = area.left(); x <= area.right(); ++x)
                n += picture.pixelColor(x, y) == RealTextColour ? 1 : 0;
        return n;
    }

    std::unique_ptr<TFORM_MAIN> viewer;
    ScopedGlobal<bool> subPixel{SubPixelGlaettung, false};
    ScopedGlobal<bool> cache{UseScrollCache, true};
    ScopedGlobal<int32_t> smallFast{SmoothSmallFast, 17};
    ScopedGlobal<int32_t> smallGood{SmoothSmallGood, 17};
    ScopedGlobal<int32_t> dpi{ScreenPixelsPerInchY, 96};
    ScopedGlobal<int32_t> quality{FontQuality, 3};
    ScopedGlobal<uint32_t> text{colTextAnnotation, RGB(173, 216, 230)};
    ScopedGlobal<ColorSet> colours{ScreenColorSet, ScreenColorSet};
    ScopedGlobal<ColorSet> active{ActiveColorSet, ActiveColorSet};
};

TEST_F(TextOverlayRealFiles, CtSmallShowsItsCtTextsInTheirCorners)
{
    ASSERT_TRUE(useRealLibrary());
    ASSERT_EQ(world.readOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()), 0);
    const std::string path = devodirtest::pydicomFile("CT_small.dcm").string();
    ASSERT_EQ(world.loader->BildInSpeicher(path, false, Slot, 1, false), 0);
    world.addOverlayInfo(Slot, 1, false);
    const OverlayLayout& layout = *store.HasDataChange(Slot, 1)->ScreenOverlay;
    ASSERT_NE(std::string(LayoutText(layout.Name)).find("CT_S"), std::string::npos) << LayoutText(layout.Name);

    QImage picture(512, 512, QImage::Format_RGB32);
    picture.fill(QColor(1, 2, 3));
    {
        DeviceContext dc(&picture);
        viewer->ShowLeadREP(&dc, 1, 0);
    }
    ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("ct-small-text-overlay.png")));

    // Every corner that holds an entry with a text shows text, and the
    // patient's name is among the texts.
    bool corners[2][2] = {};
    bool name = false;
    for (int32_t k = 0; k < OverlayLayout::MaxEntries && layout.Entries[k].Group != 0 &&
                        layout.Entries[k].Element != 0;
         ++k) {
        const TQVString text = viewer->ComposeOverlayEntryText(layout, k, 512, 512, 1, Slot);
        if (text.empty())
            continue;
        corners[layout.Entries[k].Left][layout.Entries[k].Top] = true;
        name = name || text.find("CompressedSamples") != std::string::npos;
    }
    EXPECT_TRUE(name);
    for (const int32_t left : {0, 1})
        for (const int32_t top : {0, 1}) {
            const QRect box(left == 1 ? 0 : 256, top == 1 ? 0 : 384, 256, 128);
            EXPECT_EQ(count(picture, box) > 0, corners[left][top]) << "left " << left << " top " << top;
        }
}

TEST_F(TextOverlayRealFiles, TheDoseFileCountsItsFrames)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string path = devodirtest::pydicomFile("rtdose.dcm").string();
    ASSERT_EQ(world.loader->BildInSpeicher(path, false, Slot, 1, false), 0);
    ASSERT_EQ(store.HasDataChange(Slot, 1)->FrameCount, 15);

    QImage picture(512, 512, QImage::Format_RGB32);
    picture.fill(QColor(1, 2, 3));
    DeviceContext dc(&picture);
    const std::unique_ptr<GdiFont> font = CreateFont(-14, 0, 0, 0, 900, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                                     CLIP_DEFAULT_PRECIS, 3, DEFAULT_PITCH, "DejaVu Sans");
    dc.State.Font = font->Font;
    dc.State.BkMode = TRANSPARENT;
    ActiveColorSet[6] = RGB(173, 216, 230);
    TFORM_MAIN::TilePaint paint;
    paint.Dc = &dc;
    paint.Series = Slot;
    paint.Image = 1;
    paint.Frame = 3;
    paint.W = 512;
    paint.H = 512;
    paint.Font = font.get();
    viewer->PaintFrameCounter(paint);

    QImage expected(512, 512, QImage::Format_RGB32);
    expected.fill(QColor(1, 2, 3));
    {
        DeviceContext other(&expected);
        other.State.Font = font->Font;
        other.State.BkMode = TRANSPARENT;
        other.State.TextAlign = TA_CENTER | TA_TOP;
        const int32_t h = viewer->TextHeightInFont("Multiframe: 4/15", font.get());
        ShadowTextOut(&other, 256, h + 6, "Multiframe: 4/15", RGB(173, 216, 230), false);
    }
    EXPECT_EQ(picture, expected);
}

} // namespace
