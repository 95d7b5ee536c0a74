// The corner icons of a tile: their cells, the two looks of the badges and
// symbols drawn into a picture, and which icons a paint draws, in which order.

#include "PaintTestSupport.h"
#include "ReviewPictures.h"

#include "ControllerGlobals.h"
#include "GdiText.h"
#include "QVAnnotationPointList.h"
#include "SettingsGlobals.h"

#include <QFontMetrics>
#include <QPainter>

#include <functional>
#include <string>
#include <vector>

namespace {

using painttest::PaintFixture;
using viewertest::ScopedGlobal;

// Checks the small icons in a tile's corners in three stages: the arithmetic of their cells,
// single icons drawn on a blank canvas, and the paint that chooses among them. The picture tests
// share a fixture that sets colours, font and resolution, draws into an image in memory and reads
// pixels back. The gate tests build on it: they run PaintCornerIcons once, redraw the expected
// icons one by one into a second image at the cells CornerIconRect gives, and demand equal pixels.
// They settle which icons appear; how an icon looks is left to the picture tests.
const QColor IconFill(173, 216, 230);
// Nearly black but not black, so an exact comparison can tell untouched canvas from a black
// outline, shadow or letter.
const QColor IconBackground(1, 2, 3);

// ---- cells -------------------------------------------------------------------------

struct RectCase {
    const char* name;
    int32_t id;
    int32_t side;
    // This follows the order of the output parameters: height, width, top, left. The positional
    // values in the table below depend on it.
    int32_t height, width, top, left;
};

class CornerIconCells : public ::testing::TestWithParam<RectCase> {};

// The outputs start at -1, which no row expects, so a value that is left unwritten fails. In the
// table a line of 20 gives a unit of 22: id 8 lies four units down (88) and two units plus 10 from
// the right edge (512 - 10 - 44 = 458). Counted from the left it starts at 12 + 22 = 34. Ids
// without a cell still get the line height, but width 0 and left 512 - 10 = 502.
TEST_P(CornerIconCells, LineHeight20On512WideTile)
{
    const RectCase& c = GetParam();
    int32_t height = -1;
    int32_t width = -1;
    int32_t top = -1;
    int32_t left = -1;
    TFORM_MAIN::CornerIconRectFor(20, 512, c.id, c.side, height, width, top, left);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(left, c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Icons, CornerIconCells,
    ::testing::Values(RectCase{"LegendAtTheRight", 8, 0, 20, 22, 88, 458},
                      RectCase{"MarkedBadgeThreeUnitsWide", 5, 0, 20, 66, 44, 436},
                      RectCase{"LegendCountedFromTheLeft", 8, 1, 20, 22, 88, 34},
                      RectCase{"MarkedBadgeFromTheLeft", 5, 1, 20, 66, 44, 12},
                      RectCase{"SideTwoCountsFromTheRight", 8, 2, 20, 22, 88, 458},
                      RectCase{"IdNineHasACell", 9, 0, 20, 22, 110, 458},
                      RectCase{"PresentationIcon", 10, 0, 20, 22, 110, 480},
                      RectCase{"IdZeroHasNone", 0, 0, 20, 0, 0, 502},
                      RectCase{"IdElevenHasNone", 11, 0, 20, 0, 0, 502},
                      RectCase{"NegativeIdHasNone", -1, 0, 20, 0, 0, 502}),
    [](const ::testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

// ---- pictures ----------------------------------------------------------------------

class CornerIconPictures : public PaintFixture
{
protected:
    // The scoped globals below are default member initialisers and so take effect before this body
    // runs. The change to ActiveColorSet here therefore lands on the palette they have put in
    // place.
    CornerIconPictures()
    {
        makeImages(1, 64, 64);
        auto layout = std::make_unique<OverlayLayout>();
        StoreLayoutText(layout->FontName, "Arial");
        layout->FontSize = 9;
        // The layout belongs to image 1, the image whose overlay font badgeFont asks for;
        // ownership passes to the change record.
        change(1).ScreenOverlay = std::move(layout);
        // Has to stay equal to IconFill, because the tests compare pixels with that constant
        // exactly.
        ActiveColorSet[6] = RGB(173, 216, 230);
    }

    // The badge font as the routines make it.
    std::unique_ptr<GdiFont> badgeFont(int32_t weight, bool overlayFace)
    {
        // GetOverlayFont supplies both name and height. The height is always used, the name only
        // for overlayFace; otherwise the face is Arial.
        TQVString name;
        int32_t height = 0;
        viewer->GetOverlayFont(nullptr, Slot, 1, name, height);
        return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          static_cast<uint32_t>(FontQuality), DEFAULT_PITCH, overlayFace ? name : "Arial");
    }

    // Runs one drawing routine on a fresh canvas, so each picture holds that routine's output and
    // the plain fill, with nothing left over from an earlier call.
    QImage draw(const std::function<void(HDC)>& routine, QColor fill = IconBackground, int32_t w = 200, int32_t h = 100)
    {
        QImage picture = canvas(w, h, fill);
        DeviceContext dc(&picture);
        routine(&dc);
        return picture;
    }

    // IconFill adds up to 619 and is not dark, but IconBackground adds up to 6 and is. Areas
    // searched with this test must therefore stay inside a badge, or the canvas around it would
    // count as ink.
    static bool dark(QColor c) { return c.red() + c.green() + c.blue() < 200; }

    // Bounding box of the pixels that pass the test inside the area.
    static QRect boxOf(const QImage& image, QRect area, const std::function<bool(QColor)>& test)
    {
        // A default QRect is empty with width 0 and uniting it with a pixel gives that pixel, so
        // no match at all returns width 0. Checks such as width() > 3 then fail as they should.
        QRect box;
        for (int32_t y = area.top(); y <= area.bottom(); ++y)
            for (int32_t x = area.left(); x <= area.right(); ++x)
                if (test(image.pixelColor(x, y)))
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    // Counts exact matches only; a blended edge pixel does not count.
    static int32_t count(const QImage& image, QRect area, QColor colour)
    {
        int32_t n = 0;
        for (int32_t y = area.top(); y <= area.bottom(); ++y)
            for (int32_t x = area.left(); x <= area.right(); ++x)
                n += image.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    }

    // The declaration order matters little here, but all four must outlive every draw call of a
    // test, since the routines and badgeFont read these globals at the time of drawing.
    ScopedGlobal<ColorSet> colours{ActiveColorSet, ScreenColorSet};
    ScopedGlobal<bool> antiAliased{AntiAliasedAnnotations, true};
    ScopedGlobal<int32_t> quality{FontQuality, 6};
    ScopedGlobal<int32_t> dpi{ScreenPixelsPerInchY, 96};
};

using BadgeRoutine = void (TFORM_MAIN::*)(HDC, int32_t, bool, int32_t, int32_t, int32_t);

struct BadgeCase {
    // The letter is used for the trace and for measuring and drawing the reference; the routine
    // itself is not given it.
    const char* letter;
    BadgeRoutine routine;
};

// Calls each routine through a member pointer, since the five share one signature. The order of
// the arguments is left, inverted, height, width, top: height comes before width and top is last,
// and as all are int32_t a swap would compile.
TEST_F(CornerIconPictures, EveryLetterBadgeInBothLooks)
{
    const std::vector<BadgeCase> badges = {
        {"G", &TFORM_MAIN::DrawQualityIcon},      {"A", &TFORM_MAIN::DrawAllAnnotationsIcon},
        {"M", &TFORM_MAIN::DrawLegendIcon},       {"P", &TFORM_MAIN::DrawPresentationIcon},
        {"V", &TFORM_MAIN::DrawLossyIcon},
    };
    const int32_t left = 40;
    const int32_t top = 30;
    const int32_t width = 22;
    const int32_t height = 20;
    // Well inside the ellipse, where only fill and letter are.
    const QRect inner(left + 5, top + 3, width - 10, height - 6);
    // Weight 900 and Arial are what the letters are measured and drawn with; another weight would
    // change their width and shift the expected box.
    const std::unique_ptr<GdiFont> font = badgeFont(900, false);
    for (const BadgeCase& badge : badges) {
        SCOPED_TRACE(badge.letter);
        for (bool inverted : {false, true}) {
            SCOPED_TRACE(inverted ? "inverted" : "normal");
            const QImage picture =
                draw([&](HDC dc) { (viewer.get()->*badge.routine)(dc, left, inverted, height, width, top); });
            // Inverted swaps the two colours: a black ellipse with a light letter instead of a
            // light one with a black letter.
            const QColor fill = inverted ? QColor(0, 0, 0) : IconFill;
            const QColor ink = inverted ? IconFill : QColor(0, 0, 0);
            // Fill beside the letter, on the cell's middle row.
            EXPECT_EQ(picture.pixelColor(left + 3, top + height / 2), fill);
            EXPECT_EQ(picture.pixelColor(left + width - 3, top + height / 2), fill);
            // Outside the cell nothing changed.
            EXPECT_EQ(picture.pixelColor(left - 2, top + height / 2), IconBackground);
            EXPECT_EQ(picture.pixelColor(left + width + 2, top + height / 2), IconBackground);
            // The letter in the other colour.
            auto inked = [&](QColor c) { return inverted ? !dark(c) : dark(c); };
            // Proves that there is a letter at all. Without this, two empty boxes would compare
            // equal below.
            EXPECT_GT(boxOf(picture, inner, inked).width(), 3);

            // Its box: the glyph where x = trunc(left + 0.5 + width/2 - letter width/2),
            // y = trunc(top + 1 + height/2 - letter height/2).
            const int32_t lw = viewer->TextWidthInFont(badge.letter, font.get());
            const int32_t lh = viewer->TextHeightInFont(badge.letter, font.get());
            // The cast truncates. A letter 12 wide would give 40 + 0.5 + 11 - 6 = 45.5 and so 45;
            // the halves are taken as doubles, so an odd letter width keeps its half until the
            // cast.
            const int32_t x = static_cast<int32_t>(left + 0.5 + width / 2.0 - lw / 2.0);
            const int32_t y = static_cast<int32_t>(top + 1 + height / 2.0 - lh / 2.0);
            QImage reference = canvas(200, 100, fill);
            {
                QPainter painter(&reference);
                painter.setFont(font->Font);
                painter.setPen(ink);
                // QPainter takes the baseline while y is the top of the text, hence the added
                // ascent.
                painter.drawText(QPoint(x, y + QFontMetrics(font->Font, &reference).ascent()),
                                 QString::fromLatin1(badge.letter));
            }
            // Boxes are compared rather than pixels: this fixes where the letter stands and how
            // far it reaches, without demanding the same shade in each pixel.
            EXPECT_EQ(boxOf(picture, inner, inked), boxOf(reference, inner, inked));
        }
    }
}

TEST_F(CornerIconPictures, EdgeAndSyncBadgesShowTheNormalLook)
{
    // The sync icon draws nothing while this is off, as the next test shows, so the S case depends
    // on it. The edge icon is called directly, without setting its own switch.
    store.GetSerieBilder(Slot)->SyncScroll = true;
    for (const char* which : {"K", "S"}) {
        SCOPED_TRACE(which);
        const QImage picture = draw([&](HDC dc) {
            if (std::string(which) == "K")
                viewer->DrawEdgeIcon(dc, 40, 20, 22, 30);
            else
                viewer->DrawSyncIcon(dc, 40, 20, 22, 30);
        });
        // The cell is left 40, top 30, 22 by 20, as in the letter test: 43 is three pixels in and
        // 40 is the middle row. The area on the next line is that test's inner rectangle.
        EXPECT_EQ(picture.pixelColor(43, 40), IconFill);
        EXPECT_GT(boxOf(picture, QRect(45, 33, 12, 14), dark).width(), 3);
    }
}

TEST_F(CornerIconPictures, SyncCellStaysEmptyWhileTheSeriesIsNotSynchronised)
{
    store.GetSerieBilder(Slot)->SyncScroll = false;
    const QImage picture = draw([&](HDC dc) { viewer->DrawSyncIcon(dc, 40, 20, 22, 30); });
    // The whole canvas is compared, so even a single pixel drawn outside the cell would fail.
    EXPECT_TRUE(picture == canvas(200, 100, IconBackground));
}

TEST_F(CornerIconPictures, CrossOfWidth15IsDrawn14WideAndMovedInWhenClear)
{
    // Smoothing would blend the edges; without it every pixel has a plain colour and the box has
    // sharp limits.
    ScopedGlobal<bool> aliased{AntiAliasedAnnotations, false};
    for (bool coupled : {true, false}) {
        SCOPED_TRACE(coupled ? "whole series" : "single image");
        store.GetSerieBilder(Slot)->ShareChanges = coupled;
        const QImage picture = draw([&](HDC dc) { viewer->DrawSeriesCouplingIcon(dc, 40, 20, 15, 10); });
        const QRect box = boxOf(picture, picture.rect(), [](QColor c) { return c != IconBackground; });
        if (coupled) {
            // This QRect constructor includes both corners. Width 15 is reduced to 14, so the
            // outline runs from 40 to 40 + 14 = 54, and height 20 from 10 to 30. The cross then
            // has its centre at 47, 20.
            EXPECT_EQ(box, QRect(QPoint(40, 10), QPoint(54, 30)));
            EXPECT_EQ(picture.pixelColor(44, 14), IconFill);
            // The black cross through the middle.
            EXPECT_EQ(picture.pixelColor(44, 20), QColor(0, 0, 0));
            EXPECT_EQ(picture.pixelColor(47, 14), QColor(0, 0, 0));
        } else {
            // One pixel further in on all four sides than the coupled look, and with the colours
            // exchanged: a light cross on black.
            EXPECT_EQ(box, QRect(QPoint(41, 11), QPoint(53, 29)));
            EXPECT_EQ(picture.pixelColor(44, 14), QColor(0, 0, 0));
            EXPECT_EQ(picture.pixelColor(44, 20), IconFill);
        }
    }
}

// Runs of the icon colour along one row.
std::vector<int32_t> runStarts(const QImage& picture, int32_t y, int32_t from, int32_t to)
{
    std::vector<int32_t> starts;
    // Starting outside means that a run already lit at the first column is counted with that
    // column as its start.
    bool inside = false;
    for (int32_t x = from; x <= to; ++x) {
        const bool lit = picture.pixelColor(x, y) == IconFill;
        if (lit && !inside)
            starts.push_back(x);
        inside = lit;
    }
    return starts;
}

// Cuts through the icon along one row and counts the lines crossed there. One run means a single
// diagonal, several evenly spaced runs mean the hatching.
TEST_F(CornerIconPictures, ScoutIconShowsOneDiagonalOrAHatchingAThirdOfTheHeightApart)
{
    ScopedGlobal<bool> aliased{AntiAliasedAnnotations, false};
    const int32_t left = 40;
    const int32_t top = 10;
    const int32_t height = 20;
    const int32_t width = 22;
    const int32_t h = height - 2;
    // With top 10 and h = 18 this is row 20, half-way down, where a diagonal is well away from
    // both its ends.
    const int32_t row = top + 1 + h / 2;

    store.GetSerieBilder(Slot)->ShowAllScoutLines = false;
    const QImage single = draw([&](HDC dc) { viewer->DrawScoutIcon(dc, left, height, width, top); });
    EXPECT_EQ(runStarts(single, row, left - 2, left + width + 2).size(), 1u);

    store.GetSerieBilder(Slot)->ShowAllScoutLines = true;
    const QImage hatched = draw([&](HDC dc) { viewer->DrawScoutIcon(dc, left, height, width, top); });
    const std::vector<int32_t> starts = runStarts(hatched, row, left - 2, left + width + 2);
    // At least three lines are needed to have two gaps to compare; it also keeps the loop from
    // passing without having checked anything.
    ASSERT_GE(starts.size(), 3u);
    // The expected gap is 18 / 3 = 6 pixels, with 2 either way left for rounding and line width.
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], h / 3, 2) << "between lines " << i - 1 << " and " << i;
    // Every line has its black shadow.
    EXPECT_GT(count(hatched, QRect(left, top, width + 3, height + 3), QColor(0, 0, 0)), 20);
}

// By the measure of the test above, h is 4 - 2 = 2 here and the gap 2 / 3 comes to 0 in whole
// numbers. No hatching can be spaced by that, and the icon is expected to look as it does with the
// switch off.
TEST_F(CornerIconPictures, ScoutHatchingInACellOfHeight4IsOneDiagonal)
{
    ScopedGlobal<bool> aliased{AntiAliasedAnnotations, false};
    store.GetSerieBilder(Slot)->ShowAllScoutLines = false;
    const QImage clear = draw([&](HDC dc) { viewer->DrawScoutIcon(dc, 40, 4, 22, 10); });
    store.GetSerieBilder(Slot)->ShowAllScoutLines = true;
    const QImage set = draw([&](HDC dc) { viewer->DrawScoutIcon(dc, 40, 4, 22, 10); });
    // Rules out that the two pictures are equal merely because both are empty.
    EXPECT_GT(count(set, QRect(38, 8, 30, 10), IconFill), 0);
    EXPECT_TRUE(set == clear);
}

// This badge is a framed rectangle three units wide, not an ellipse, so its fill already reaches
// the pixel two in from the corner, and its right frame lies at left + width.
TEST_F(CornerIconPictures, MarkedBadgeWritesItsTextCentredWithWeight200)
{
    const int32_t left = 20;
    const int32_t top = 30;
    const int32_t width = 66;
    const int32_t height = 20;
    const QImage picture = draw([&](HDC dc) { viewer->DrawMarkedBadge(dc, left, height, width, top); });
    EXPECT_EQ(picture.pixelColor(left + 2, top + 2), IconFill);
    EXPECT_EQ(picture.pixelColor(left + width, top + height / 2), QColor(0, 0, 0));

    // Unlike the letters, this text takes the overlay's own face and the light weight 200.
    const std::unique_ptr<GdiFont> font = badgeFont(200, true);
    // The anchor is the centre of the text: x = 20 + 1 + 33 = 54 and y = 30 + 2 = 32, the top of
    // the line. Half the text's width is taken off when the reference is drawn.
    const int32_t x = static_cast<int32_t>(left + 1 + width / 2.0);
    const int32_t y = static_cast<int32_t>(top + height * 0.1);
    QImage reference = canvas(200, 100, IconFill);
    {
        QPainter painter(&reference);
        const QFontMetrics metrics(font->Font, &reference);
        painter.setFont(font->Font);
        painter.setPen(QColor(0, 0, 0));
        const QString text = "markiert";
        painter.drawText(QPoint(x - metrics.horizontalAdvance(text) / 2, y + metrics.ascent()), text);
    }
    // Leaves out the frame, which the reference does not have: x runs from 21 to 85 and y from 31
    // to 49.
    const QRect inner(left + 1, top + 1, width - 1, height - 1);
    for (int32_t py = inner.top(); py <= inner.bottom(); ++py)
        for (int32_t px = inner.left(); px <= inner.right(); ++px)
            ASSERT_EQ(picture.pixelColor(px, py), reference.pixelColor(px, py)) << px << ", " << py;
    // The pictures could also match with no text in either, so some dark width is demanded as
    // well.
    EXPECT_GT(boxOf(picture, inner, dark).width(), 20);
}

// CornerIconRect works out the line height itself, while CornerIconRectFor is given it. Feeding
// the measured height to the second must reproduce the first one's cell.
TEST_F(CornerIconPictures, CornerIconRectUsesTheOverlayLineHeightOfImageOne)
{
    int32_t height = 0;
    int32_t width = 0;
    int32_t top = 0;
    int32_t left = 0;
    viewer->CornerIconRect(512, 512, 8, 0, height, width, top, left);
    const int32_t s = viewer->GetOverlayLineHeight(nullptr, Slot, 1);
    EXPECT_EQ(height, s);
    int32_t h2 = 0;
    int32_t w2 = 0;
    int32_t t2 = 0;
    int32_t l2 = 0;
    TFORM_MAIN::CornerIconRectFor(s, 512, 8, 0, h2, w2, t2, l2);
    EXPECT_EQ(width, w2);
    EXPECT_EQ(top, t2);
    EXPECT_EQ(left, l2);
}

// Obtains the two line heights from GetOverlayLineHeight, with and without a 216 by 216 device,
// and expects CornerIconSize to choose between them by the size of the first tile's picture.
TEST_F(CornerIconPictures, AFirstTileOf216By216TakesTheThumbnailLineHeight)
{
    QImage thumbnail = canvas(216, 216, IconBackground);
    DeviceContext small(&thumbnail);
    const int32_t thumbnailLine = viewer->GetOverlayLineHeight(&small, Slot, 1);
    const int32_t screenLine = viewer->GetOverlayLineHeight(nullptr, Slot, 1);
    // If both heights were equal, the loop could not show which of them was taken.
    ASSERT_NE(thumbnailLine, screenLine);
    for (const auto& [size, expected] :
         {std::pair{QSize(216, 216), thumbnailLine}, std::pair{QSize(400, 300), screenLine}}) {
        viewer->PAN_TEMP_1->SetPicture(QImage(size, QImage::Format_RGB32));
        // A QImage made from a size and a format has undefined pixels until it is filled.
        viewer->PAN_TEMP_1->Picture().fill(Qt::black);
        // The tile's own picture may be under a paint meanwhile.
        DeviceContext underPaint(&viewer->PAN_TEMP_1->Picture());
        EXPECT_EQ(viewer->CornerIconSize(), expected) << size.width();
    }
}

// ---- the paint's gates and order -------------------------------------------------------

enum class Icon { G, Gdark, A, Adark, M, Mdark, V, Cross, Scout, S, K, Marked };

// One situation of the paint. The setUp function may change the viewer, the stored series and the
// paint record; expected then lists the icons that remain, with the dark names standing for the
// inverted look.
struct GateCase {
    const char* name;
    std::function<void(TFORM_MAIN&, TDataMan&, int32_t slot, TFORM_MAIN::TilePaint&)> setUp;
    std::vector<Icon> expected;   // the routines in the order they draw
    int32_t side = 0;
};

class CornerIconGates : public CornerIconPictures, public ::testing::WithParamInterface<GateCase> {};

void addAnnotation(TDataMan& store, int32_t slot, int32_t type)
{
    // Puts a bare annotation of the given type on image 1, frame 0; it has no points, as the gates
    // tested here depend on the type. The list owns it.
    store.GetFrameData(slot, 1, 0)->Annotations.push_back(std::make_unique<QVAnnotationPointList>(type));
}

// The setUp runs before both pictures, so the reference is drawn from the same switches as the
// paint. Order shows where cells overlap: G and A share cell 1, so A has to come after G to end up
// on top.
TEST_P(CornerIconGates, DrawsTheIconsItsGatesLetThroughInOrder)
{
    const GateCase& c = GetParam();
    const int32_t w = 512;
    const int32_t h = 512;
    TFORM_MAIN::TilePaint paint;
    paint.Series = Slot;
    paint.Image = 1;
    paint.W = w;
    paint.H = h;
    // The side goes into the series for the paint and is passed explicitly to CornerIconRect for
    // the reference; the two must agree.
    store.GetSerieBilder(Slot)->MammoSide = c.side;
    c.setUp(*viewer, store, Slot, paint);

    QImage picture = canvas(w, h, QColor(0, 0, 0));
    {
        DeviceContext dc(&picture);
        // The device lives only in this block, so the record's pointer must not be used after it.
        paint.Dc = &dc;
        viewer->PaintCornerIcons(paint);
    }

    QImage reference = canvas(w, h, QColor(0, 0, 0));
    {
        DeviceContext dc(&reference);
        // Looks up the cell and passes it on as left, height, width, top, the order the routines
        // take, which differs from CornerIconRect's height, width, top, left.
        auto at = [&](int32_t id, const std::function<void(int32_t, int32_t, int32_t, int32_t)>& routine) {
            int32_t ch = 0;
            int32_t cw = 0;
            int32_t ct = 0;
            int32_t cl = 0;
            viewer->CornerIconRect(w, h, id, c.side, ch, cw, ct, cl);
            routine(cl, ch, cw, ct);
        };
        TFORM_MAIN& v = *viewer;
        for (Icon icon : c.expected) {
            // The cell numbers are not the drawing order: S has cell 2 but is drawn after the
            // cross in 3 and the scout icon in 4.
            switch (icon) {
            case Icon::G:
            case Icon::Gdark:
                at(1, [&](int32_t l, int32_t hh, int32_t ww, int32_t t) {
                    v.DrawQualityIcon(&dc, l, icon == Icon::Gdark, hh, ww, t);
                });
                break;
            case Icon::A:
            case Icon::Adark:
                at(1, [&](int32_t l, int32_t hh, int32_t ww, int32_t t) {
                    v.DrawAllAnnotationsIcon(&dc, l, icon == Icon::Adark, hh, ww, t);
                });
                break;
            case Icon::M:
            case Icon::Mdark:
                at(8, [&](int32_t l, int32_t hh, int32_t ww, int32_t t) {
                    v.DrawLegendIcon(&dc, l, icon == Icon::Mdark, hh, ww, t);
                });
                break;
            case Icon::V:
                at(7, [&](int32_t l, int32_t hh, int32_t ww, int32_t t) { v.DrawLossyIcon(&dc, l, false, hh, ww, t); });
                break;
            case Icon::Cross:
                at(3, [&](int32_t l, int32_t hh, int32_t ww, int32_t t) {
                    v.DrawSeriesCouplingIcon(&dc, l, hh, ww, t);
                });
                break;
            case Icon::Scout:
                at(4, [&](int32_t l, int32_t hh, int32_t ww, int32_t t) { v.DrawScoutIcon(&dc, l, hh, ww, t); });
                break;
            case Icon::S:
                at(2, [&](int32_t l, int32_t hh, int32_t ww, int32_t t) { v.DrawSyncIcon(&dc, l, hh, ww, t); });
                break;
            case Icon::K:
                at(6, [&](int32_t l, int32_t hh, int32_t ww, int32_t t) { v.DrawEdgeIcon(&dc, l, hh, ww, t); });
                break;
            case Icon::Marked:
                at(5, [&](int32_t l, int32_t hh, int32_t ww, int32_t t) { v.DrawMarkedBadge(&dc, l, hh, ww, t); });
                break;
            }
        }
    }
    EXPECT_TRUE(picture == reference);
    // Keeps both pictures under the case's name, so that a mismatch can be looked at and not only
    // reported.
    if (picture != reference) {
        const std::string base = devodirtest::ReviewPicturePath(std::string("corner-icons-") + c.name);
        picture.save(QString::fromStdString(base + "-painted.png"));
        reference.save(QString::fromStdString(base + "-expected.png"));
    }

    // Nothing is ever drawn in the cell of id 9.
    int32_t ch = 0;
    int32_t cw = 0;
    int32_t ct = 0;
    int32_t cl = 0;
    viewer->CornerIconRect(w, h, 9, c.side, ch, cw, ct, cl);
    // Looks at the inside of the cell without its border rows and columns, and stops at the first
    // pixel that is not black.
    for (int32_t y = ct + 1; y < ct + ch; ++y)
        for (int32_t x = cl + 1; x < cl + cw; ++x)
            ASSERT_EQ(picture.pixelColor(x, y), QColor(0, 0, 0)) << x << ", " << y;
}

using V = TFORM_MAIN;
using P = TFORM_MAIN::TilePaint;

INSTANTIATE_TEST_SUITE_P(
    Icons, CornerIconGates,
    ::testing::Values(
        GateCase{"Plain", [](V&, TDataMan&, int32_t, P&) {}, {Icon::G, Icon::Cross, Icon::Scout}},
        GateCase{"QuickPaintShowsGDark", [](V& v, TDataMan&, int32_t, P&) { v.Smooth = false; },
                 {Icon::Gdark, Icon::Cross, Icon::Scout}},
        GateCase{"SmallTileShowsOnlyTheBadge",
                 [](V& v, TDataMan& s, int32_t slot, P& p) {
                     // Everything that could bring up another icon is switched on, so the result
                     // shows that the small tile holds them back and not a missing reason to draw
                     // them.
                     v.TileLayoutCode = 5;
                     p.SmallTile = true;
                     p.SeriesHasAnnotations = true;
                     s.GetDataChange(slot, 1)->Marked = true;
                     s.GetDataChange(slot, 1)->LossyCompressed = true;
                     s.GetSerieBilder(slot)->SyncScroll = true;
                     s.GetSerieBilder(slot)->EdgeEnhancement = true;
                     addAnnotation(s, slot, AnnotationDistance);
                 },
                 {Icon::Marked}},
        GateCase{"LossyShowsWithoutTheSwitchButtons",
                 [](V& v, TDataMan& s, int32_t slot, P&) {
                     // Without the buttons G, the cross and the scout icon go, and so does the
                     // badge although the image is marked. V does not depend on this switch.
                     v.SwitchButtonsOn = false;
                     s.GetDataChange(slot, 1)->LossyCompressed = true;
                     s.GetDataChange(slot, 1)->Marked = true;
                 },
                 {Icon::V}},
        GateCase{"LossyNotOnASmallTile",
                 [](V& v, TDataMan& s, int32_t slot, P& p) {
                     v.SwitchButtonsOn = false;
                     // The same lossy image as in the case before, without the mark; the small
                     // tile alone takes V away.
                     p.SmallTile = true;
                     s.GetDataChange(slot, 1)->LossyCompressed = true;
                 },
                 {}},
        GateCase{"PrintingDrawsTheSwitchIconsButNotTheBadgeNorV",
                 [](V& v, TDataMan& s, int32_t slot, P&) {
                     // Printing drops G, M, V and the badge, though the image gives reason for the
                     // last three. The cross and the scout icon stay.
                     v.PrintViewport = true;
                     s.GetDataChange(slot, 1)->LossyCompressed = true;
                     s.GetDataChange(slot, 1)->Marked = true;
                     addAnnotation(s, slot, AnnotationDistance);
                 },
                 {Icon::Cross, Icon::Scout}},
        GateCase{"PrintPageDrawsTheSwitchIconsOnly",
                 [](V& v, TDataMan& s, int32_t slot, P&) {
                     v.PrintPageLayout = true;
                     v.ThumbnailFonts = true;
                     s.GetDataChange(slot, 1)->Marked = true;
                 },
                 {Icon::Cross, Icon::Scout}},
        GateCase{"AnnotationsTurnGIntoA",
                 [](V&, TDataMan&, int32_t, P& p) { p.SeriesHasAnnotations = true; },
                 {Icon::G, Icon::A, Icon::Cross, Icon::Scout}},
        GateCase{"AnnotationsOfAllImagesShowADark",
                 [](V&, TDataMan& s, int32_t slot, P& p) {
                     // For A the dark look means that the switch is on. M works the other way
                     // round: it is dark while its legend is off.
                     p.SeriesHasAnnotations = true;
                     s.GetSerieBilder(slot)->AnnotationsAllImages = true;
                 },
                 {Icon::G, Icon::Adark, Icon::Cross, Icon::Scout}},
        GateCase{"ALineGivesNoM",
                 [](V&, TDataMan& s, int32_t slot, P&) { addAnnotation(s, slot, AnnotationLine); },
                 {Icon::G, Icon::Cross, Icon::Scout}},
        GateCase{"ADistanceGivesMDarkWhileTheLegendIsOff",
                 [](V&, TDataMan& s, int32_t slot, P&) {
                     // The line is there to show that it neither brings up M nor prevents the
                     // distance from doing so.
                     addAnnotation(s, slot, AnnotationLine);
                     addAnnotation(s, slot, AnnotationDistance);
                 },
                 {Icon::G, Icon::Mdark, Icon::Cross, Icon::Scout}},
        GateCase{"AnAreaGivesMWithTheLegendOn",
                 [](V&, TDataMan& s, int32_t slot, P&) {
                     // An area counts for the legend as a distance does, and with the legend on M
                     // has its normal look.
                     s.GetSerieBilder(slot)->ShowAnnotationLegend = true;
                     addAnnotation(s, slot, AnnotationArea);
                 },
                 {Icon::G, Icon::M, Icon::Cross, Icon::Scout}},
        GateCase{"RightBreastCountsFromTheLeft",
                 [](V&, TDataMan& s, int32_t slot, P&) {
                     // The side 1 at the end of this case moves the cells to the left edge. The
                     // choice of icons and their order remain those of the other side, with the
                     // badge last.
                     s.GetDataChange(slot, 1)->Marked = true;
                     s.GetDataChange(slot, 1)->LossyCompressed = true;
                 },
                 {Icon::G, Icon::V, Icon::Cross, Icon::Scout, Icon::Marked}, 1},
        GateCase{"SyncAndEdgeEnhancement",
                 [](V&, TDataMan& s, int32_t slot, P&) {
                     s.GetSerieBilder(slot)->SyncScroll = true;
                     s.GetSerieBilder(slot)->EdgeEnhancement = true;
                     // These two switches do not decide whether the cross and the scout icon
                     // appear, only how they look; the reference picks up the same look from the
                     // series.
                     s.GetSerieBilder(slot)->ShareChanges = true;
                     s.GetSerieBilder(slot)->ShowAllScoutLines = true;
                 },
                 {Icon::G, Icon::Cross, Icon::Scout, Icon::S, Icon::K}},
        GateCase{"PlainPictureHidesTheGatedIcons",
                 [](V& v, TDataMan& s, int32_t slot, P& p) {
                     // One flag holds back G, A, V, the cross, the scout icon and S together,
                     // while the badge of a marked image still shows.
                     v.ScoutInsetSuppressed = true;
                     p.SeriesHasAnnotations = true;
                     s.GetDataChange(slot, 1)->LossyCompressed = true;
                     s.GetDataChange(slot, 1)->Marked = true;
                     s.GetSerieBilder(slot)->SyncScroll = true;
                 },
                 {Icon::Marked}},
        GateCase{"DoseReportHidesTheGatedIcons",
                 [](V&, TDataMan& s, int32_t slot, P&) {
                     // The same outcome reached through a property of the image instead of the
                     // viewer.
                     s.GetDataChange(slot, 1)->DoseReport = true;
                     s.GetDataChange(slot, 1)->LossyCompressed = true;
                     s.GetDataChange(slot, 1)->Marked = true;
                     s.GetSerieBilder(slot)->EdgeEnhancement = true;
                 },
                 {Icon::Marked}},
        GateCase{"DragPictureHidesTheGatedIcons",
                 [](V&, TDataMan& s, int32_t slot, P& p) {
                     // Here it is the paint's own mode that holds the icons back, so viewer and
                     // series need no special state.
                     p.Mode = -2;
                     p.SeriesHasAnnotations = true;
                     s.GetDataChange(slot, 1)->LossyCompressed = true;
                     s.GetDataChange(slot, 1)->Marked = true;
                 },
                 {Icon::Marked}}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

} // namespace
