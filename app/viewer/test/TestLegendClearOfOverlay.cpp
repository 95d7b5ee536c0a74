// The measurement legend over python3-pydicom's CT_small with the shipped
// corner texts and the unit ruler, on a tile of one quarter of a 1920 x 1080
// screen: at the program's text size (14) and at 22, for each kind of
// measurement and all four together, each drawn near one corner of the
// image, the legend's lines are written over no corner text and no part of
// the ruler. The legend lines are written in a colour of their own, so that
// the picture tells them from the other texts (light blue) and the ruler
// (green). Pictures go to <build>/screenshots/legend-*.png.

#include "BitmapsTestSupport.h"
#include "ReviewPictures.h"

#include "ControllerGlobals.h"
#include "QVAnnotationPointList.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TNEWDATAFORM.h"
#include "ViewerTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

// A namespace of its own: the unity build puts the test files together.
namespace legendclear {

using viewertest::ScopedGlobal;

constexpr int32_t TileWidth = 958;
constexpr int32_t TileHeight = 525;
const QColor LegendColour(255, 0, 255);
const QColor TextColour(173, 216, 230);
const QColor RulerColour(0, 255, 0);

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

struct LegendCase {
    const char* name;
    std::vector<int32_t> types;
    int32_t fontSize;
    Corner corner;
};

class LegendClearOfOverlay : public bitmapstest::RealFileTile, public ::testing::WithParamInterface<LegendCase>
{
protected:
    void SetUp() override
    {
        RealFileTile::SetUp();
        viewer = bitmapstest::viewerWithoutOverlays(Slot, TileWidth, TileHeight, world.context());
        ScreenColorSet[0] = RGB(0, 255, 0);
    }

    // A measurement of `type` with its points in the tile near `corner` of
    // the image (which the fit centres in the tile as a square of the tile's
    // height), and values that give its legend lines.
    void measure(int32_t type, Corner corner, int32_t index)
    {
        const int32_t imageLeft = (TileWidth - TileHeight) / 2;
        const bool right = corner == Corner::TopRight || corner == Corner::BottomRight;
        const bool bottom = corner == Corner::BottomLeft || corner == Corner::BottomRight;
        const int32_t x = right ? imageLeft + TileHeight - 90 - 10 * index : imageLeft + 20 + 10 * index;
        const int32_t y = bottom ? TileHeight - 90 - 10 * index : 20 + 10 * index;
        auto annotation = std::make_unique<QVAnnotationFloat>(type);
        std::vector<POINT> points{{x, y}, {x + 60, y + 50}};
        if (type == AnnotationAngle)
            points = {{x, y + 60}, {x + 30, y}, {x + 60, y + 60}};
        if (type == AnnotationArea)
            points = {{x, y}, {x + 60, y}, {x + 60, y + 60}, {x, y + 60}};
        for (const POINT& p : points)
            annotation->AddPoint(std::make_unique<QVAnnotationPoint>(p.x, p.y));
        annotation->StoreImagePositions(viewer.get(), Slot, 1);
        annotation->SetValue0(type == AnnotationDensity ? -90.0f : 182.14f);
        annotation->SetValue1(900.0f);
        annotation->SetValue2(236.95f);
        annotation->SetValue3(135.53f);
        store.GetFrameData(Slot, 1, 0)->Annotations.push_back(std::move(annotation));
    }

    static int32_t count(const QImage& picture, const QRect& area, const QColor& colour)
    {
        int32_t n = 0;
        const QRect inside = area & picture.rect();
        for (int32_t y = inside.top(); y <= inside.bottom(); ++y)
            for (int32_t x = inside.left(); x <= inside.right(); ++x)
                n += picture.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    }

    static QRect boxOf(const QImage& picture, const QColor& colour)
    {
        QRect box;
        for (int32_t y = 0; y < picture.height(); ++y)
            for (int32_t x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y) == colour)
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    ScopedGlobal<bool> cache{UseScrollCache, true};
    ScopedGlobal<int32_t> dpi{ScreenPixelsPerInchY, 96};
    ScopedGlobal<int32_t> quality{FontQuality, 3};
    ScopedGlobal<uint32_t> text{colTextAnnotation, RGB(173, 216, 230)};
    ScopedGlobal<bool> legendColours{LegendAnnotationColor, true};
    ScopedGlobal<uint32_t> legendColour{colAnnotation, RGB(255, 0, 255)};
    ScopedGlobal<bool> kept{AnnotationLegendStatic, false};
    ScopedGlobal<int32_t> legendLine{AnnotationLegendStartLine, 7};
    ScopedGlobal<int32_t> legendColumn{AnnotationLegendStartColumn, 4};
    ScopedGlobal<int32_t> mm{ScaleSwitchOverMM, 20};
    ScopedGlobal<int32_t> cm{ScaleSwitchOver10MM, 20};
    ScopedGlobal<int32_t> dm{ScaleSwitchOver10CM, 20};
    ScopedGlobal<bool> shownOnly{MeasureOnFocusedOnly, false};
    ScopedGlobal<BQVAnnotation*> current{CurrentAnnotation, nullptr};
    ScopedGlobal<bool> average{ShowAverageDensity, true};
    ScopedGlobal<bool> deviation{ShowDeviationDensity, true};
    ScopedGlobal<bool> minimum{ShowMinDensity, true};
    ScopedGlobal<bool> maximum{ShowMaxDensity, true};
};

TEST_P(LegendClearOfOverlay, TheLegendIsWrittenOverNoCornerTextAndNoRuler)
{
    const LegendCase& c = GetParam();
    // A ruler is measured only while a controller form is there.
    TNEWDATAFORM form;
    ScopedGlobal<int32_t> size(DefaultFontSize, c.fontSize);
    ASSERT_TRUE(useRealLibrary());
    ASSERT_EQ(world.readOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()), 0);
    const std::string path = devodirtest::pydicomFile("CT_small.dcm").string();
    ASSERT_EQ(world.loader->BildInSpeicher(path, false, Slot, 1, false), 0);
    world.loader->AddScanlineInfoToStruct(Slot, 1);
    world.addOverlayInfo(Slot, 1, false);
    viewer->OverlayTextOn = true;
    viewer->ScaleOn = true;
    viewer->ShowAnnotations = true;
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = true;

    // The first paint fits the image into the tile; the measurements are
    // placed on it.
    paint(TileWidth, TileHeight);
    ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    for (size_t i = 0; i < c.types.size(); ++i)
        measure(c.types[i], c.corner, static_cast<int32_t>(i));
    viewer->FreePaintDC();
    const QImage picture = paint(TileWidth, TileHeight);
    const std::string saved = devodirtest::ReviewPicturePath(std::string("legend-") + c.name + ".png");
    picture.save(QString::fromStdString(saved));

    const QRect legend = boxOf(picture, LegendColour);
    ASSERT_FALSE(legend.isEmpty()) << "no legend: " << saved;
    // The letters' smoothed edges and black copies reach two pixels past
    // the pixels of their own colour.
    const QRect reach = legend.adjusted(-2, -2, 2, 2);
    EXPECT_GT(count(picture, QRect(0, 0, TileWidth, TileHeight / 4), TextColour), 0) << "no corner texts: " << saved;
    EXPECT_EQ(count(picture, reach, TextColour), 0)
        << "the legend at " << legend.x() << "," << legend.y() << " " << legend.width() << "x" << legend.height()
        << " is written over a corner text: " << saved;
    EXPECT_EQ(count(picture, reach, RulerColour), 0) << "the legend is written over the ruler: " << saved;
    EXPECT_TRUE(QRect(0, 0, TileWidth, TileHeight).adjusted(2, 2, -2, -2).contains(legend))
        << "the legend runs out of the tile: " << saved;

    // A paint from the cache writes the legend again at the same place.
    const QImage cached = paint(TileWidth, TileHeight);
    ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::CacheHit);
    EXPECT_EQ(boxOf(cached, LegendColour), legend) << saved;
}

const std::vector<int32_t> AllFour{AnnotationDistance, AnnotationDistance, AnnotationAngle, AnnotationArea,
                                   AnnotationDensity};

// Twelve lines: at the program's size they reach down to the ruler's label.
const std::vector<int32_t> AllFourAndADensity{AnnotationDistance, AnnotationDistance, AnnotationAngle,
                                              AnnotationArea, AnnotationDensity, AnnotationDensity};

INSTANTIATE_TEST_SUITE_P(
    Measurements, LegendClearOfOverlay,
    ::testing::Values(
        LegendCase{"distance-14-top-left", {AnnotationDistance}, 14, Corner::TopLeft},
        LegendCase{"angle-14-top-right", {AnnotationAngle}, 14, Corner::TopRight},
        LegendCase{"area-14-bottom-left", {AnnotationArea}, 14, Corner::BottomLeft},
        LegendCase{"density-14-bottom-right", {AnnotationDensity}, 14, Corner::BottomRight},
        LegendCase{"all-14-top-left", AllFour, 14, Corner::TopLeft},
        LegendCase{"all-14-bottom-right", AllFour, 14, Corner::BottomRight},
        LegendCase{"all-and-density-14-top-right", AllFourAndADensity, 14, Corner::TopRight},
        LegendCase{"distance-22-bottom-right", {AnnotationDistance}, 22, Corner::BottomRight},
        LegendCase{"angle-22-bottom-left", {AnnotationAngle}, 22, Corner::BottomLeft},
        LegendCase{"area-22-top-right", {AnnotationArea}, 22, Corner::TopRight},
        LegendCase{"density-22-top-left", {AnnotationDensity}, 22, Corner::TopLeft},
        LegendCase{"all-22-top-right", AllFour, 22, Corner::TopRight},
        LegendCase{"all-22-bottom-left", AllFour, 22, Corner::BottomLeft}),
    [](const ::testing::TestParamInfo<LegendCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            ch = ch == '-' ? '_' : ch;
        return name;
    });

} // namespace legendclear
