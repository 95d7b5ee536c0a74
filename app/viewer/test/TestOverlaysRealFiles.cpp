// Corner icons and rulers over real images read into the store: a lossily
// compressed image shows its "V" badge through the whole paint, and the unit
// ruler over a CT image fitted into its tile shows the unit, length and label
// its formulas give. The painted tile is kept as a picture
// (corner-icons-and-ruler.png in <build>/screenshots).

#include "BitmapsTestSupport.h"
#include "ReviewPictures.h"
#include "RulerTestSupport.h"

#include "ControllerGlobals.h"
#include "QVAnnotationPointList.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "TNEWDATAFORM.h"
#include "ViewerTestSupport.h"

#include <QImage>

#include <cmath>

namespace {

using viewertest::ScopedGlobal;

class OverlaysRealFiles : public bitmapstest::RealFileTile
{
protected:
    void SetUp() override
    {
        RealFileTile::SetUp();
        viewer->SwitchButtonsOn = true;
    }
    // The viewer goes before the settings below are given back.
    ~OverlaysRealFiles() override { viewer.reset(); }

    ScopedGlobal<bool> cache{UseScrollCache, true};
    ScopedGlobal<bool> antiAliased{AntiAliasedAnnotations, true};
    ScopedGlobal<int32_t> mm{ScaleSwitchOverMM, 20};
    ScopedGlobal<int32_t> cm{ScaleSwitchOver10MM, 20};
    ScopedGlobal<int32_t> dm{ScaleSwitchOver10CM, 20};
};

TEST_F(OverlaysRealFiles, LossyJpegShowsTheLossyBadgeInItsCell)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string path = devodirtest::pydicomFile("JPEG-lossy.dcm").string();
    ASSERT_EQ(world.loader->BildInSpeicher(path, false, Slot, 1, false), 0);
    ASSERT_TRUE(store.HasDataChange(Slot, 1)->LossyCompressed);

    const QImage picture = paint(512, 512);
    ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    int32_t height = 0;
    int32_t width = 0;
    int32_t top = 0;
    int32_t left = 0;
    viewer->CornerIconRect(512, 512, 7, 0, height, width, top, left);
    EXPECT_EQ(picture.pixelColor(left + 3, top + height / 2), QColor(173, 216, 230));
    EXPECT_EQ(picture.pixelColor(left + width - 3, top + height / 2), QColor(173, 216, 230));

    // Without the lossy flag the cell shows the image.
    store.HasDataChange(Slot, 1)->LossyCompressed = false;
    viewer->FreePaintDC();
    const QImage plain = paint(512, 512);
    EXPECT_NE(plain.pixelColor(left + 3, top + height / 2), QColor(173, 216, 230));
}

TEST_F(OverlaysRealFiles, UnitRulerOverAFittedCtImageFollowsItsFormulas)
{
    // A ruler is measured only while a controller form is there.
    TNEWDATAFORM form;
    ASSERT_TRUE(useRealLibrary());
    const std::string path = devodirtest::pydicomFile("CT_small.dcm").string();
    ASSERT_EQ(world.loader->BildInSpeicher(path, false, Slot, 1, false), 0);
    world.loader->AddScanlineInfoToStruct(Slot, 1);
    const DataChange* change = store.HasDataChange(Slot, 1);
    ASSERT_NEAR(change->RowSpacing, 0.661468f, 1e-6f);
    ASSERT_NEAR(change->ColumnSpacing, 0.661468f, 1e-6f);

    QImage picture = paint(512, 512);
    ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    const float zoom = static_cast<float>(change->FitPercent / 100.0);
    ASSERT_NEAR(zoom, 4.0f, 1e-3f);

    // 5.210's formulas, evaluated here: the budget is the tile less twenty
    // lines of "Aq" in the overlay font of image 1.
    TQVString fontName;
    int32_t fontHeight = 0;
    viewer->GetOverlayFont(nullptr, Slot, 1, fontName, fontHeight);
    const std::unique_ptr<GdiFont> measuring = CreateFont(fontHeight, 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET,
                                                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, 6, 0, fontName);
    const int32_t aq = viewer->TextHeightInFont("Aq", measuring.get());
    const int32_t budget = 512 - 20 * aq;
    ASSERT_GT(budget, 0);
    const float perPixel = change->RowSpacing / zoom;
    const int32_t units[4] = {1, 10, 100, 1000};
    int32_t counts[4];
    for (int32_t i = 0; i < 4; ++i)
        counts[i] = static_cast<int32_t>(static_cast<float>(budget) / (static_cast<float>(units[i]) / perPixel));
    int32_t chosen = counts[0] < 20 ? 0 : counts[1] < 20 ? 1 : counts[2] < 20 ? 2 : 3;
    const int32_t unit = units[chosen];
    const int32_t n = counts[chosen];
    const int32_t length = static_cast<int32_t>(static_cast<float>(n * unit) / perPixel);
    const TQVString label = unit == 1     ? std::to_string(n) + " mm "
                            : unit == 10  ? std::to_string(n * 10) + " mm "
                            : unit == 100 ? std::to_string(n * 10) + " cm "
                                          : std::to_string(n * 100) + " cm ";

    const TFORM_MAIN::UnitRuler ruler =
        TFORM_MAIN::UnitRulerFor(budget, viewer->RulerMillimetresPerPixel(Slot, 1, zoom));
    EXPECT_EQ(ruler.Unit, unit);
    EXPECT_EQ(ruler.Count, n);
    EXPECT_EQ(ruler.Length, length);
    EXPECT_EQ(ruler.Label, label);

    // Drawn on the painted tile: the full ticks ("P" wide, "AP" from the
    // edge) lie the length apart, and the label stands under the ruler.
    ActiveColorSet = ScreenColorSet;
    QImage drawn(512, 512, QImage::Format_RGB32);
    drawn.fill(QColor(0, 0, 0));
    {
        DeviceContext dc(&drawn);
        viewer->DrawScaleRuler(&dc, Slot, zoom, 1);
    }
    const int32_t margin = viewer->TextWidthInFont("AP", measuring.get());
    const int32_t tick = viewer->TextWidthInFont("P", measuring.get());
    ASSERT_GE(tick, 4);
    const int32_t x = 512 - margin;
    const std::vector<int32_t> full = rulertest::groupStarts(drawn, x - (tick * 3) / 4, QColor(255, 255, 255));
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[1] - full[0], length);
    const int32_t y = 512 / 2 - length / 2 - 5;
    const QImage expected = rulertest::expectedLabel(*viewer, Slot, 1, false, drawn.size(), QColor(0, 0, 0), false,
                                                     y + length + 3, label, RGB(255, 255, 255), false);
    EXPECT_TRUE(rulertest::sameBelow(drawn, expected, y + length + 4)) << label;

    // The tile with every icon a series can show and the ruler, kept for a
    // look (and its top right corner six times enlarged).
    store.HasDataChange(Slot, 1)->Marked = true;
    store.HasDataChange(Slot, 1)->LossyCompressed = true;
    store.GetSerieBilder(Slot)->SyncScroll = true;
    store.GetSerieBilder(Slot)->ShareChanges = true;
    store.GetSerieBilder(Slot)->ShowAllScoutLines = true;
    store.GetFrameData(Slot, 1, 0)->Annotations.push_back(std::make_unique<QVAnnotationPointList>(AnnotationAngle));
    viewer->FreePaintDC();
    picture = paint(512, 512);
    {
        DeviceContext dc(&picture);
        viewer->DrawScaleRuler(&dc, Slot, zoom, 1);
    }
    EXPECT_TRUE(picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("corner-icons-and-ruler.png")), "PNG"));
    EXPECT_TRUE(picture.copy(QRect(412, 0, 100, 100)).scaled(600, 600).save(
        QString::fromStdString(devodirtest::ReviewPicturePath("corner-icons-enlarged.png")), "PNG"));
}

} // namespace
