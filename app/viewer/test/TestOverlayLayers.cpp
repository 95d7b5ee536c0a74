// The text overlay, the orientation letters and the corner icons kept as
// pictures between paints: a tile painted through the kept pictures shows
// what drawing them anew shows (within one grey level), after each change of
// what they show, and a paint that changes nothing makes no new picture.

#include "BitmapsTestSupport.h"

#include "ControllerGlobals.h"
#include "GdiText.h"
#include "OverlayLayers.h"
#include "QVAnnotationPointList.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "ViewerTestSupport.h"
#include "WindowValues.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using viewertest::largestChannelDifference;
using viewertest::ScopedGlobal;

class OverlayLayersRealFile : public bitmapstest::RealFileTile
{
protected:
    void SetUp() override
    {
        RealFileTile::SetUp();
        viewer->SwitchButtonsOn = true;
        viewer->OverlayTextOn = true;
        viewer->OrientationLabelsOn = true;
    }
    ~OverlayLayersRealFile() override
    {
        viewer.reset();
        CurrentAnnotation = nullptr;
    }

    // A CT image with the shipped CT layout, two distances with their
    // legend and every corner icon a series can show.
    void readOverlaidCt()
    {
        ASSERT_TRUE(useRealLibrary());
        ASSERT_EQ(world.readOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()), 0);
        ASSERT_EQ(world.loader->BildInSpeicher(devodirtest::pydicomFile("CT_small.dcm").string(), false, Slot, 1, false), 0);
        world.addOverlayInfo(Slot, 1, false);
        DataChange& change = *store.HasDataChange(Slot, 1);
        ASSERT_NE(change.CurrentVoiLut, nullptr);
        change.Marked = true;
        change.LossyCompressed = true;
        SerieBilder& record = *store.GetSerieBilder(Slot);
        record.SyncScroll = true;
        record.ShareChanges = true;
        record.ShowAnnotationLegend = true;
        auto& annotations = store.GetFrameData(Slot, 1, 0)->Annotations;
        for (int32_t i = 0; i < 2; ++i) {
            auto distance = std::make_unique<QVAnnotationFloat>(AnnotationDistance);
            distance->AddPoint(std::make_unique<QVAnnotationPoint>(20 + 10 * i, 20));
            distance->AddPoint(std::make_unique<QVAnnotationPoint>(90, 60 + 10 * i));
            distance->SetValue0(12.5f * static_cast<float>(i + 1));
            annotations.push_back(std::move(distance));
        }
    }

    // The whole paint of the tile (no paint-cache hit), with or without the
    // kept pictures.
    QImage paintFully(bool kept)
    {
        viewer->KeepOverlayPictures = kept;
        viewer->FreePaintDC();
        QImage picture = paint(512, 512);
        EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
        return picture;
    }

    ScopedGlobal<bool> cache{UseScrollCache, true};
    ScopedGlobal<bool> antiAliased{AntiAliasedAnnotations, true};
    ScopedGlobal<int32_t> dpi{ScreenPixelsPerInchY, 96};
    ScopedGlobal<int32_t> quality{FontQuality, 3};
    ScopedGlobal<bool> legendColour{LegendAnnotationColor, true};
    ScopedGlobal<uint32_t> text{colTextAnnotation, RGB(173, 216, 230)};
    ScopedGlobal<uint32_t> annotationColour{colAnnotation, RGB(255, 255, 0)};
    ScopedGlobal<uint32_t> selectedColour{colAnnotationMove, RGB(255, 0, 0)};
};

// Within one grey level, but for a few pixels where several smoothed strokes
// of one overlay overlap (a badge's edge, its outline and its letter):
// drawing them one by one rounds to 8 bits after each stroke, the kept
// picture (16 bits a channel) once, which may part them by two levels.
void expectLikeDrawn(const QImage& kept, const QImage& drawn, const std::string& name)
{
    ASSERT_EQ(kept.size(), drawn.size()) << name;
    int32_t apart = 0;
    int32_t largest = 0;
    for (int32_t y = 0; y < kept.height(); ++y)
        for (int32_t x = 0; x < kept.width(); ++x) {
            const QRgb p = kept.pixel(x, y);
            const QRgb q = drawn.pixel(x, y);
            const int32_t d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q))});
            largest = std::max(largest, d);
            apart += d > 1 ? 1 : 0;
        }
    EXPECT_LE(largest, 2) << name;
    EXPECT_LE(apart, 8) << name;
}

struct OverlayChange {
    const char* Name;
    std::function<void(TDataMan&, TFORM_MAIN&)> Apply;
};

TEST_F(OverlayLayersRealFile, KeptPicturesShowWhatDrawingAnewShowsAfterEveryChange)
{
    ASSERT_NO_FATAL_FAILURE(readOverlaidCt());
    constexpr int32_t Slot = bitmapstest::RealFileTile::Slot;
    const std::vector<OverlayChange> changes = {
        {"first paint", [](TDataMan&, TFORM_MAIN&) {}},
        {"new window values",
         [](TDataMan& s, TFORM_MAIN&) {
             // The window a drag sets: the record the bitmap is rendered
             // with and the values the overlay writes.
             ::SetImageWindowValues(s, Slot, 1, 300, 60);
             s.GetDataChange(Slot, 1)->CurrentVoiLut->Centre = 60;
             s.GetDataChange(Slot, 1)->CurrentVoiLut->Width = 300;
         }},
        {"a measurement selected",
         [](TDataMan& s, TFORM_MAIN&) {
             CurrentAnnotation = s.GetFrameData(Slot, 1, 0)->Annotations[1].get();
         }},
        {"a measurement's value",
         [](TDataMan& s, TFORM_MAIN&) {
             static_cast<QVAnnotationFloat*>(s.GetFrameData(Slot, 1, 0)->Annotations[0].get())->SetValue0(99.0f);
         }},
        {"legend hidden",
         [](TDataMan& s, TFORM_MAIN&) { s.GetSerieBilder(Slot)->ShowAnnotationLegend = false; }},
        {"series coupling off",
         [](TDataMan& s, TFORM_MAIN&) { s.GetSerieBilder(Slot)->ShareChanges = false; }},
        {"fast paint", [](TDataMan&, TFORM_MAIN& v) { v.Smooth = false; }},
        {"text colour", [](TDataMan&, TFORM_MAIN&) { colTextAnnotation = RGB(0, 255, 0); }},
        {"icon colour",
         [](TDataMan&, TFORM_MAIN&) { ScreenColorSet[6] = RGB(255, 128, 0); }},
        {"marked no more",
         [](TDataMan& s, TFORM_MAIN&) { s.GetDataChange(Slot, 1)->Marked = false; }},
    };
    QImage previous;
    for (const OverlayChange& change : changes) {
        change.Apply(store, *viewer);
        const QImage drawn = paintFully(false);
        // A new key's first paint draws, its second makes the picture, the
        // third lays it (what the change left as it was is laid at once).
        const int64_t madeBefore = viewer->KeptOverlays != nullptr ? viewer->KeptOverlays->Made() : 0;
        const QImage first = paintFully(true);
        const int64_t madeFirst = viewer->KeptOverlays->Made() - madeBefore;
        const QImage kept = paintFully(true);
        const int64_t made = viewer->KeptOverlays->Made() - madeBefore;
        const QImage again = paintFully(true);
        expectLikeDrawn(first, drawn, change.Name);
        EXPECT_EQ(madeFirst, 0) << change.Name;
        expectLikeDrawn(kept, drawn, change.Name);
        EXPECT_EQ(again, kept) << change.Name;
        // Each change alters the tile, and so makes a picture of the text
        // overlay or of the icons; the repaint makes none.
        if (!previous.isNull()) {
            EXPECT_GT(largestChannelDifference(drawn, previous), 1) << change.Name;
            EXPECT_GE(made, 1) << change.Name;
        }
        EXPECT_EQ(viewer->KeptOverlays->Made() - madeBefore, made) << change.Name;
        previous = drawn;
    }
}

// A kept picture of a tile of another size is not laid on a tile of this
// size: the text overlay stands where this size puts it.
TEST_F(OverlayLayersRealFile, ATileOfAnotherSizeDrawsItsOwnPicture)
{
    ASSERT_NO_FATAL_FAILURE(readOverlaidCt());
    for (int32_t i = 0; i < 3; ++i)
        paintFully(true);
    const int64_t made = viewer->KeptOverlays->Made();
    viewer->KeepOverlayPictures = true;
    QImage smallKept;
    for (int32_t i = 0; i < 2; ++i) {
        viewer->FreePaintDC();
        smallKept = paint(400, 460);
    }
    EXPECT_GT(viewer->KeptOverlays->Made(), made);
    viewer->KeepOverlayPictures = false;
    viewer->FreePaintDC();
    const QImage smallDrawn = paint(400, 460);
    expectLikeDrawn(smallKept, smallDrawn, "400 x 460");
}

// Surfaces that are no plain 32-bit images are drawn on directly, the
// kept pictures untouched.
TEST(OverlayLayers, AnImageOfAnotherFormatIsDrawnOnDirectly)
{
    OverlayLayers layers;
    QImage picture(40, 20, QImage::Format_RGB888);
    picture.fill(Qt::black);
    int32_t draws = 0;
    {
        DeviceContext dc(&picture);
        for (int32_t i = 0; i < 2; ++i)
            layers.Draw(&dc, "k", [&](HDC surface) {
                ++draws;
                surface->Painter().fillRect(QRect(2, 2, 5, 5), Qt::white);
            });
    }
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(layers.Count(), 0u);
    EXPECT_EQ(picture.pixelColor(3, 3), QColor(Qt::white));
}

// The picture of a half-transparent drawing laid over a tile blends as the
// drawing did, and the state the drawing left is the surface's afterwards.
TEST(OverlayLayers, ALaidPictureBlendsAsTheDrawingDid)
{
    const auto draw = [](HDC surface) {
        surface->Painter().setRenderHint(QPainter::Antialiasing, true);
        surface->Painter().setPen(QPen(QColor(200, 40, 90), 1.7));
        surface->Painter().drawEllipse(QRectF(3.3, 4.1, 30.2, 11.7));
        surface->Painter().fillRect(QRect(10, 2, 4, 4), QColor(10, 250, 30, 100));
        surface->State.TextAlign = TA_RIGHT;
    };
    const auto background = [] {
        QImage picture(40, 20, QImage::Format_RGB32);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 40; ++x)
                picture.setPixel(x, y, qRgb(x * 6, y * 12, 255 - x * 3));
        return picture;
    };
    QImage direct = background();
    {
        DeviceContext dc(&direct);
        draw(&dc);
    }
    OverlayLayers layers;
    for (int32_t i = 0; i < 3; ++i) {
        QImage laid = background();
        {
            DeviceContext dc(&laid);
            layers.Draw(&dc, "ellipse", draw);
            EXPECT_EQ(dc.State.TextAlign, static_cast<uint32_t>(TA_RIGHT));
        }
        EXPECT_LE(largestChannelDifference(laid, direct), 1) << i;
    }
    EXPECT_EQ(layers.Made(), 1);
    EXPECT_EQ(layers.Count(), 1u);
}

// A picture made on a surface of one font and laid on a surface of another
// (an annotation's redraw makes it on a fresh surface, the tile's paint lays
// it with the overlay font selected, and writes the orientation letters
// after it): the laid surface keeps its own font unless the drawing changed
// the font, and takes what the drawing did change.
TEST(OverlayLayers, ALaidPictureLeavesWhatTheDrawingLeftAloneAsTheSurfaceHasIt)
{
    QFont own("DejaVu Sans");
    own.setPixelSize(19);
    QFont drawn("DejaVu Sans");
    drawn.setPixelSize(7);
    struct Case {
        const char* Name;
        bool DrawingSetsFont;
        QFont Expected;
    };
    const std::vector<Case> cases = {{"font left alone", false, own}, {"font set", true, drawn}};
    for (const Case& c : cases) {
        const auto draw = [&](HDC surface) {
            surface->Painter().fillRect(QRect(2, 2, 5, 5), Qt::white);
            surface->State.TextAlign = TA_RIGHT;
            if (c.DrawingSetsFont)
                surface->State.Font = drawn;
        };
        OverlayLayers layers;
        // Drawn twice on a fresh surface: the second makes the picture.
        for (int32_t i = 0; i < 2; ++i) {
            QImage fresh(40, 20, QImage::Format_RGB32);
            fresh.fill(Qt::black);
            DeviceContext dc(&fresh);
            layers.Draw(&dc, "k", draw);
        }
        ASSERT_EQ(layers.Made(), 1) << c.Name;
        QImage tile(40, 20, QImage::Format_RGB32);
        tile.fill(Qt::black);
        DeviceContext dc(&tile);
        dc.State.Font = own;
        dc.State.TextColor = RGB(1, 2, 3);
        layers.Draw(&dc, "k", draw);
        EXPECT_EQ(layers.Made(), 1) << c.Name;
        EXPECT_EQ(dc.State.Font, c.Expected) << c.Name;
        EXPECT_EQ(dc.State.TextAlign, static_cast<uint32_t>(TA_RIGHT)) << c.Name;
        EXPECT_EQ(dc.State.TextColor, RGB(1, 2, 3)) << c.Name;
        EXPECT_EQ(tile.pixelColor(3, 3), QColor(Qt::white)) << c.Name;
    }
}

// Pictures whose drawn pixels lie in runs of every kind: wholly covered
// runs (laid as finished pixels), drawn pixels a short gap apart (one run
// over the clear pixels between them) and far apart (runs of their own),
// half-transparent ones, and a tile clipped through runs. The laid picture
// equals the drawing within one grey level, and every pixel the drawing
// leaves alone keeps the tile's own exactly.
struct RunCase {
    const char* name;
    std::function<void(QPainter&)> draw;
    QRect clip;   // empty: the tile is not clipped
};

TEST(OverlayLayers, EveryKindOfRunIsLaidAsTheDrawingDrew)
{
    const auto dots = [](QPainter& p) {
        for (const int32_t x : {10, 14, 20, 60, 93, 118})
            p.fillRect(QRect(x, 3, 1, 1), QColor(250, 250, 10));
        p.fillRect(QRect(12, 8, 1, 1), QColor(30, 90, 250, 120));
        p.fillRect(QRect(47, 8, 1, 1), QColor(30, 90, 250, 120));
    };
    const auto blocks = [](QPainter& p) {
        // A covered run whose pixels differ along it.
        QLinearGradient ramp(5, 0, 35, 0);
        ramp.setColorAt(0, QColor(200, 40, 90));
        ramp.setColorAt(1, QColor(10, 160, 250));
        p.fillRect(QRect(5, 5, 30, 10), QBrush(ramp));
        p.fillRect(QRect(36, 5, 20, 10), QColor(20, 240, 90, 140));
        p.fillRect(QRect(70, 2, 45, 3), QColor(255, 255, 255));
    };
    const auto strokes = [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(240, 240, 240), 1.3));
        p.drawLine(QPointF(2.2, 20.5), QPointF(117.6, 1.4));
        p.setPen(QPen(QColor(0, 0, 0), 2.0));
        p.drawEllipse(QRectF(40.3, 4.1, 50.2, 13.7));
    };
    const std::vector<RunCase> cases = {
        {"covering blocks", blocks, QRect()},
        {"dots near and far apart", dots, QRect()},
        {"smoothed strokes", strokes, QRect()},
        {"blocks clipped through their runs", blocks, QRect(12, 0, 70, 13)},
        {"dots clipped", dots, QRect(11, 0, 50, 24)},
    };
    const auto background = [] {
        QImage picture(120, 24, QImage::Format_RGB32);
        for (int32_t y = 0; y < picture.height(); ++y)
            for (int32_t x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 2, y * 10, 255 - x));
        return picture;
    };
    for (const RunCase& c : cases) {
        const auto drawOn = [&](QImage& tile, OverlayLayers* layers) {
            DeviceContext dc(&tile);
            if (!c.clip.isEmpty())
                dc.Painter().setClipRect(c.clip);
            const auto draw = [&](HDC surface) { c.draw(surface->Painter()); };
            if (layers != nullptr)
                layers->Draw(&dc, "runs", draw);
            else
                draw(&dc);
        };
        QImage direct = background();
        drawOn(direct, nullptr);
        OverlayLayers layers;
        QImage laid;
        for (int32_t i = 0; i < 3; ++i) {
            laid = background();
            drawOn(laid, &layers);
        }
        ASSERT_EQ(layers.Made(), 1) << c.name;
        EXPECT_LE(largestChannelDifference(laid, direct), 1) << c.name;
        const QImage plain = background();
        int32_t covered = 0;
        for (int32_t y = 0; y < plain.height(); ++y)
            for (int32_t x = 0; x < plain.width(); ++x) {
                QImage alone(1, 1, QImage::Format_ARGB32_Premultiplied);
                alone.fill(Qt::transparent);
                {
                    QPainter painter(&alone);
                    painter.translate(-x, -y);
                    if (!c.clip.isEmpty())
                        painter.setClipRect(c.clip);
                    c.draw(painter);
                }
                const int32_t alpha = qAlpha(alone.pixel(0, 0));
                if (alpha == 0) {
                    EXPECT_EQ(laid.pixel(x, y), plain.pixel(x, y)) << c.name << " at " << x << ", " << y;
                }
                covered += alpha == 255 ? 1 : 0;
            }
        EXPECT_GT(covered, 0) << c.name;
    }
}

// Runs are laid in whole blocks of pixels, lengthened with clear pixels to
// the right, or to the left at a row's end, and tiles narrower than a block
// or with their own alpha are blended pixel by pixel. On tiles of every such
// width, opaque and half-transparent, with drawn pixels at both edges, the
// laid picture equals the drawing within one grey level (alpha included) and
// every pixel the drawing leaves clear keeps the tile's own exactly.
TEST(OverlayLayers, RunsAreLaidAsDrawnOnTilesOfEveryWidth)
{
    struct WidthCase {
        int32_t width;
        QImage::Format format;
    };
    const std::vector<WidthCase> cases = {
        {5, QImage::Format_RGB32},    {16, QImage::Format_RGB32},
        {17, QImage::Format_RGB32},   {31, QImage::Format_RGB32},
        {47, QImage::Format_RGB32},   {100, QImage::Format_RGB32},
        {17, QImage::Format_ARGB32_Premultiplied}, {100, QImage::Format_ARGB32_Premultiplied},
    };
    constexpr int32_t Height = 7;
    for (const WidthCase& c : cases) {
        const int32_t w = c.width;
        const auto draw = [w](QPainter& p) {
            p.fillRect(QRect(w - 1, 0, 1, 1), QColor(250, 250, 10, 140));
            p.fillRect(QRect(0, 1, 1, 1), QColor(30, 90, 250, 120));
            p.fillRect(QRect(w / 2 - 1, 5, 3, 1), QColor(200, 40, 90, 200));
            p.fillRect(QRect(w - 2, 6, 2, 1), QColor(255, 255, 255));
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(QColor(240, 240, 240), 1.3));
            p.drawLine(QPointF(0.3, 4.6), QPointF(w - 0.6, 2.2));
        };
        const auto background = [&] {
            QImage picture(w, Height, c.format);
            for (int32_t y = 0; y < Height; ++y)
                for (int32_t x = 0; x < w; ++x)
                    picture.setPixel(x, y, qPremultiply(qRgba((x * 5) % 256, y * 40, 255 - x, 180)));
            return picture;
        };
        const std::string name = std::to_string(w) + (c.format == QImage::Format_RGB32 ? " opaque" : " with alpha");
        QImage direct = background();
        {
            DeviceContext dc(&direct);
            draw(dc.Painter());
        }
        OverlayLayers layers;
        QImage laid;
        for (int32_t i = 0; i < 3; ++i) {
            laid = background();
            DeviceContext dc(&laid);
            layers.Draw(&dc, "edges", [&](HDC surface) { draw(surface->Painter()); });
        }
        ASSERT_EQ(layers.Made(), 1) << name;
        EXPECT_LE(largestChannelDifference(laid, direct), 1) << name;
        QImage alone(w, Height, QImage::Format_ARGB32_Premultiplied);
        alone.fill(Qt::transparent);
        {
            QPainter painter(&alone);
            draw(painter);
        }
        const QImage plain = background();
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < w; ++x) {
                EXPECT_LE(std::abs(qAlpha(laid.pixel(x, y)) - qAlpha(direct.pixel(x, y))), 1)
                    << name << " at " << x << ", " << y;
                if (qAlpha(alone.pixel(x, y)) == 0) {
                    EXPECT_EQ(laid.pixel(x, y), plain.pixel(x, y)) << name << " at " << x << ", " << y;
                }
            }
    }
}

// Cine: a loop of a few frames gets a picture per frame once and then only
// lays them; a loop too long to be remembered draws every frame directly
// and makes no picture.
TEST(OverlayLayers, ShortCineLoopsAreKeptLongOnesDrawnDirectly)
{
    struct LoopCase {
        int32_t frames;
        int64_t made;
        int32_t drawsInLastRound;
    };
    for (const LoopCase c : {LoopCase{5, 5, 0}, LoopCase{100, 0, 100}}) {
        OverlayLayers layers;
        QImage picture(30, 30, QImage::Format_RGB32);
        DeviceContext dc(&picture);
        int32_t draws = 0;
        for (int32_t round = 0; round < 3; ++round) {
            draws = 0;
            for (int32_t frame = 0; frame < c.frames; ++frame)
                layers.Draw(&dc, "frame " + std::to_string(frame), [&](HDC surface) {
                    ++draws;
                    surface->Painter().fillRect(QRect(frame % 30, 0, 1, 1), Qt::white);
                });
        }
        EXPECT_EQ(layers.Made(), c.made) << c.frames;
        EXPECT_EQ(draws, c.drawsInLastRound) << c.frames;
    }
}

} // namespace
