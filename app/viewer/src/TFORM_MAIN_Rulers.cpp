// The three rulers of a tile: the fixed-length ruler and the two unit rulers
// (one whose length budget is the tile less twenty text lines, a compact one
// with 40 % of the tile), each a vertical scale at the left or right edge
// with a label in millimetres or centimetres; and the text width measure.

#include "TFORM_MAIN.h"

#include "ControllerGlobals.h"
#include "FirstTileSurface.h"
#include "GdiText.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "ShadowOffsets.h"
#include "ShadowText.h"
#include "StoredOrientationImages.h"
#include "TDataMan.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"
#include "WindowValues.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// Works out how many millimetres one tile pixel shows, builds a vertical scale from it as a list
// of strokes plus a length label, and paints both over black shadow copies. The fixed-length ruler
// picks its pixel length first and labels it with the millimetres that gives; the unit rulers pick
// a unit and a whole count first and derive the pixels. Both end in the same drawing routine,
// which returns the rectangles covered; an empty place means that nothing was drawn. Sizes are
// chosen for print first, then thumbnail, then screen. A MammoSide of 1 or 2 halves the ruler, and
// 1 also puts it at the left edge.
constexpr COLORREF RulerShadowColour = RGB(0, 0, 0);

// The strokes of one pass in one colour: solid pens, aliased, round caps, as
// the window layer's pens draw. The painter gets its state back at the end.
template <class Stroke>
void rulerStrokes(HDC dc, const std::vector<Stroke>& strokes, int32_t dx, int32_t dy, COLORREF colour)
{
    // The painter belongs to the surface and is shared with other drawing, so the pen, brush and
    // hint set here must stay between save and restore.
    QPainter& painter = dc->Painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    QPen pen(dc->ResolveColor(colour));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // No stroke built here has a width of -1, so the first one sets the pen; after that the pen is
    // set again only when the width changes.
    int32_t width = -1;
    for (const Stroke& stroke : strokes) {
        if (stroke.PenWidth != width) {
            width = stroke.PenWidth;
            // A minor pen of 1 / 2 = 0 would reach Qt as a cosmetic pen, hence the floor of 1.
            pen.setWidth(std::max(1, width));
            painter.setPen(pen);
        }
        painter.drawLine(stroke.X1 + dx, stroke.Y1 + dy, stroke.X2 + dx, stroke.Y2 + dy);
    }
    painter.restore();
}

// Gives the surface its text state back when a ruler is done.
class RulerStateKeeper
{
public:
    explicit RulerStateKeeper(HDC dc) : m_dc(dc), m_saved(dc->State) {}
    // Runs on every way out of the scope, so a return in the middle of drawing also restores the
    // state.
    ~RulerStateKeeper() { m_dc->State = m_saved; }
    // A copy would write the saved state back a second time, at a moment of its own.
    RulerStateKeeper(const RulerStateKeeper&) = delete;
    RulerStateKeeper& operator=(const RulerStateKeeper&) = delete;

private:
    HDC m_dc;
    GdiState m_saved;
};

// The tile's size is the extent of the clip box; its left and top are dropped. A null or invalid
// surface, or a clip that is not one plain rectangle, gives false and leaves width and height
// untouched, so callers must test the result.
bool rulerSurface(HDC dc, int32_t& width, int32_t& height)
{
    RECT box{};
    if (dc == nullptr || !dc->IsValid() || GetClipBox(dc, &box) != SIMPLEREGION)
        return false;
    width = box.right - box.left;
    height = box.bottom - box.top;
    return true;
}

// trunc(value) for a count that is at most a budget of pixels; values past
// the 32-bit range (a vanishing unit) are held at its end.
int32_t truncatedCount(float value)
{
    // The test is negated so that NaN, which fails every comparison, lands here too and gives 0.
    // Casting NaN or an out-of-range float to int32_t would be undefined behaviour.
    if (!(value > -2147483520.0f))
        return value < 0.0f ? std::numeric_limits<int32_t>::min() : 0;
    if (value >= 2147483520.0f)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

} // namespace

// ---- shared by the three rulers ---------------------------------------------------

bool TFORM_MAIN::RulerOnThumbnail(HDC dc) const
{
    // A surface of exactly 216 by 216 counts as a thumbnail even without ThumbnailFonts. If the
    // size cannot be read, only the flag decides.
    int32_t width = 0;
    int32_t height = 0;
    return ThumbnailFonts || (rulerSurface(dc, width, height) && width == 216 && height == 216);
}

// Without a loaded record or layout the font name stays empty, and on screen the point size counts
// as 0. Print is tested before thumbnail, so a print viewport of 216 by 216 still gets the print
// height.
void TFORM_MAIN::RulerFont(HDC dc, int32_t series, int32_t image, bool compact, TQVString& fontName,
                           int32_t& fontHeight)
{
    const DataChange* change = LoadedDataChange(Store(), series, image);
    const OverlayLayout* screen = change != nullptr ? change->ScreenOverlay.get() : nullptr;
    const OverlayLayout* print = change != nullptr ? change->PrintOverlay.get() : nullptr;
    if (PrintViewport) {
        fontHeight = PrintTextHeight;
        fontName = print != nullptr ? TQVString(print->FontName) : TQVString();
    } else if (RulerOnThumbnail(dc)) {
        fontHeight = compact ? -4 : -8;
        fontName = screen != nullptr ? TQVString(screen->FontName) : TQVString();
    } else {
        // Points become pixels, and the minus sign asks for character height rather than cell
        // height: 12 points at 96 pixels per inch give -16.
        fontHeight = -MulDiv(screen != nullptr ? screen->FontSize : 0, ScreenPixelsPerInchY, 72);
        fontName = screen != nullptr ? TQVString(screen->FontName) : TQVString();
    }
}

// Returns 0 when the image's record or the controller is absent, which both kinds of ruler take as
// "draw nothing". The signs of the spacings are dropped, since only lengths matter here.
float TFORM_MAIN::RulerMillimetresPerPixel(int32_t series, int32_t image, float scale)
{
    IViewerController* controller = ViewerController();
    const DataChange* change = LoadedDataChange(Store(), series, image);
    if (change == nullptr || controller == nullptr)
        return 0.0f;
    const float row = std::fabs(change->RowSpacing);
    const float column = std::fabs(change->ColumnSpacing);
    const bool turned = ::IsQuarterTurned(*Store(), series, image);
    float spacing = 0.0f;
    // The row > 0 test also guards the division by row below.
    if (::IsAsymPixelSpacing(*Store(), series, image) && row > 0.0f) {
        // The painted picture was resampled to square pixels: both of its
        // axes show the column spacing.
        spacing = turned ? row * (column / row) : column;
    } else {
        // The picture keeps its pixels: vertically it shows the rows (the
        // first spacing), once turned by a quarter the columns.
        spacing = turned ? column : row;
    }
    // Zooming in shrinks what one pixel shows: a spacing of 0.5 mm at scale 2 gives 0.25 mm. A
    // scale of 0 gives no finite length, which the callers turn into no ruler.
    return spacing / scale;
}

// Counts how many whole units of 1, 10, 100 and 1000 mm fit the budget and takes the finest whose
// count stays below its switch-over setting. With 200 pixels at 0.5 mm each the counts are 100,
// 10, 1 and 0; if 100 reaches ScaleSwitchOverMM and 10 is below ScaleSwitchOver10MM, the unit is
// 10 mm with a count of 10.
TFORM_MAIN::UnitRuler TFORM_MAIN::UnitRulerFor(int32_t budget, float millimetresPerPixel,
                                                LengthCalibration calibration)
{
    constexpr int32_t units[4] = {1, 10, 100, 1000};
    float perUnit[4] = {};
    int32_t counts[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        perUnit[i] = static_cast<float>(units[i]) / millimetresPerPixel;
        // A length of 0 per pixel makes perUnit infinite and the count 0; an infinite length makes
        // perUnit 0, which the test keeps out of the division.
        counts[i] = perUnit[i] > 0.0f ? truncatedCount(static_cast<float>(budget) / perUnit[i]) : 0;
    }
    UnitRuler ruler;
    // A budget below one millimetre, or none at all (a tile lower than the
    // text lines it keeps free), gives no ruler.
    if (counts[0] <= 0)
        return ruler;
    // The chosen count can still be 0, for instance when 5 mm fit but ScaleSwitchOverMM is 5 or
    // less and no 10 mm fit. Callers therefore have to check Count before drawing.
    size_t chosen = 3;
    if (counts[0] < ScaleSwitchOverMM)
        chosen = 0;
    else if (counts[1] < ScaleSwitchOver10MM)
        chosen = 1;
    else if (counts[2] < ScaleSwitchOver10CM)
        chosen = 2;
    ruler.Unit = units[chosen];
    ruler.Count = counts[chosen];
    ruler.PixelsPerUnit = perUnit[chosen];
    // Computed from the whole count, not the budget, so the scale ends exactly on a unit: 10 units
    // of 10 mm at 0.5 mm per pixel give 200 pixels.
    ruler.Length = truncatedCount(static_cast<float>(ruler.Count) * static_cast<float>(ruler.Unit) /
                                  millimetresPerPixel);
    // Detector millimetres carry the mark the measured lengths carry.
    const TQVString mark = DetectorMark(calibration) + " ";
    switch (ruler.Unit) {
    case 1: ruler.Label = TQVString(std::to_string(ruler.Count) + " mm") + mark; break;
    // The count is widened before multiplying, because a count held at the 32-bit limit would
    // overflow. Ten units of 10 mm read "100 mm"; three units of 100 mm read "30 cm".
    case 10: ruler.Label = TQVString(std::to_string(int64_t(ruler.Count) * 10) + " mm") + mark; break;
    case 100: ruler.Label = TQVString(std::to_string(int64_t(ruler.Count) * 10) + " cm") + mark; break;
    default: ruler.Label = TQVString(std::to_string(int64_t(ruler.Count) * 100) + " cm") + mark; break;
    }
    return ruler;
}

// Draws strokes and label together once per shadow offset and once in colour, then measures what
// was covered, shadows included. The strokes must already be in tile coordinates.
RulerPlace TFORM_MAIN::DrawRulerPasses(HDC dc, int32_t series, int32_t image, bool compact,
                                       const std::vector<RulerStroke>& strokes, bool leftSide, int32_t labelY,
                                       const TQVString& label)
{
    int32_t width = 0;
    int32_t height = 0;
    if (!rulerSurface(dc, width, height))
        return {};
    // Declared before the font and its selection, so it is destroyed after them, and the state it
    // puts back dates from before the ruler's font was selected.
    const RulerStateKeeper keeper(dc);
    TQVString fontName;
    int32_t fontHeight = 0;
    RulerFont(dc, series, image, compact, fontName, fontHeight);
    const std::unique_ptr<GdiFont> font = CreateFont(fontHeight, 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET,
                                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, 6,
                                                     DEFAULT_PITCH | FF_DONTCARE, fontName);
    const FontSelection selection(dc, font.get());
    dc->State.BkMode = ActiveTextBackMode;
    dc->State.BkColor = ActiveColorSet[8];
    dc->State.TextAlign = (leftSide ? TA_LEFT : TA_RIGHT) | TA_TOP;
    // The label hangs 2 pixels off the tile's edge, not off the scale, and is aligned so that
    // longer text grows into the tile.
    const int32_t labelX = leftSide ? 2 : width - 2;

    auto pass = [&](int32_t dx, int32_t dy, COLORREF colour) {
        rulerStrokes(dc, strokes, dx, dy, colour);
        dc->State.TextColor = colour;
        TextOut(dc, labelX + dx, labelY + dy, label);
    };
    const int32_t copies = ShadowCopyCount(PrintViewport);
    int32_t reach = 0;
    for (int32_t i = 0; i < copies; ++i) {
        int32_t dx = 0;
        int32_t dy = 0;
        GetShadowOffset(i, dx, dy);
        pass(dx, dy, RulerShadowColour);
        // The largest offset in either direction is kept, so that the returned rectangles can be
        // widened by it on all sides.
        reach = std::max({reach, std::abs(dx), std::abs(dy)});
    }
    // The coloured pass comes last; drawn earlier, it would be covered by the shadows.
    pass(0, 0, ActiveColorSet[0]);

    RulerPlace place;
    for (const RulerStroke& stroke : strokes) {
        // Half the pen width plus the shadow's reach: a pen of 2 with a reach of 1 gives 3 / 2 + 1
        // = 2 pixels on each side.
        const int32_t half = (std::max(1, stroke.PenWidth) + 1) / 2 + reach;
        // Ticks of a ruler at the right edge run towards smaller X, so the corners are sorted
        // first to form a valid rectangle.
        place.Strokes |= QRect(QPoint(std::min(stroke.X1, stroke.X2), std::min(stroke.Y1, stroke.Y2)),
                               QPoint(std::max(stroke.X1, stroke.X2), std::max(stroke.Y1, stroke.Y2)))
                             .adjusted(-half, -half, half, half);
    }
    // Measured while the ruler's font and alignment are still set on the surface; after the keeper
    // has run, the box would be that of another font.
    const QRect labelBox = TextBox(dc, labelX, labelY, label);
    if (!labelBox.isEmpty())
        place.Label = labelBox.adjusted(-reach, -reach, reach, reach);
    return place;
}

// ---- the fixed-length ruler --------------------------------------------------------

RulerPlace TFORM_MAIN::DrawSimpleRuler(HDC dc, int32_t series, float scale, int32_t image)
{
    int32_t wc = 0;
    int32_t hc = 0;
    if (!rulerSurface(dc, wc, hc))
        return {};
    const float millimetres = RulerMillimetresPerPixel(series, image, scale);
    // The negated comparison also catches NaN, and the second test an infinite length from a scale
    // of 0.
    if (!(millimetres > 0.0f) || !std::isfinite(millimetres)) {
        QV_LOG(QV_LOG_WARN, "DrawSimpleRuler: no length per pixel for image " << image << " of series " << series
                                                                              << " at scale " << scale);
        return {};
    }
    const SerieBilder* record = Store() != nullptr ? Store()->HasSerieBilder(series) : nullptr;
    const int32_t alignment = record != nullptr ? record->MammoSide : 0;
    const bool thumbnail = RulerOnThumbnail(dc);
    const int32_t margin = PrintViewport ? 25 : thumbnail ? 8 : 18;
    const int32_t tick = PrintViewport ? 20 : thumbnail ? 2 : 12;
    const int32_t pen = PrintViewport ? PrintLineWidth : thumbnail ? ActivePenWidth : 2;

    const int32_t t = static_cast<int32_t>(0.4 * hc);
    // For a tile 500 pixels high, t is 200 and the length 200 + 2 = 202; the top then lies at 250
    // - 101 - 5 = 144.
    int32_t length = t + t % 9;
    const int32_t y = hc / 2 - length / 2 - 5;
    // Halved only after y is set, so the ruler keeps the top of the full-length one and loses its
    // lower half. The unit rulers halve their budget beforehand and stay centred.
    if (alignment == 1 || alignment == 2)
        length /= 2;
    const bool leftSide = alignment == 1;
    const int32_t x = leftSide ? margin : wc - margin;
    const int32_t toward = leftSide ? 1 : -1;
    const int32_t twoThirds = static_cast<int32_t>(x + toward * (tick * 2.0 / 3.0));

    // Full ticks at both ends, half ticks at the quarters and a two-thirds tick in the middle, all
    // pointing into the tile.
    const std::vector<RulerStroke> strokes = {
        {x, y, x, y + length, pen},
        {x, y, x + toward * tick, y, pen},
        {x, y + length, x + toward * tick, y + length, pen},
        {x, y + length / 4, x + toward * (tick / 2), y + length / 4, pen},
        {x, y + 3 * length / 4, x + toward * (tick / 2), y + 3 * length / 4, pen},
        {twoThirds, y + length / 2, x, y + length / 2, pen},
    };
    // The millimetres are cut, not rounded: 202 pixels at 0.25 mm are 50.5 and read "50 mm".
    const TQVString label = TQVString(std::to_string(static_cast<int64_t>(millimetres * static_cast<float>(length))) +
                                      " mm") +
                            DetectorMark(CalibrationOf(LoadedDataChange(Store(), series, image))) + " ";
    return DrawRulerPasses(dc, series, image, false, strokes, leftSide, y + length + 3, label);
}

// ---- the unit rulers -----------------------------------------------------------------

RulerPlace TFORM_MAIN::DrawScaleRuler(HDC dc, int32_t series, float scale, int32_t image)
{
    return DrawUnitRuler(dc, series, scale, image, false);
}

RulerPlace TFORM_MAIN::DrawCompactScaleRuler(HDC dc, int32_t series, float scale, int32_t image)
{
    return DrawUnitRuler(dc, series, scale, image, true);
}

RulerPlace TFORM_MAIN::DrawUnitRuler(HDC dc, int32_t series, float scale, int32_t image, bool compact)
{
    int32_t wc = 0;
    int32_t hc = 0;
    if (!rulerSurface(dc, wc, hc))
        return {};
    // The measuring font: the overlay font of the series' first image on the
    // first tile.
    TQVString measureName;
    int32_t measureHeight = 0;
    {
        const FirstTileSurface firstTile(PAN_TEMP_1);
        GetOverlayFont(firstTile.Dc(), series, 1, measureName, measureHeight);
    }
    const std::unique_ptr<GdiFont> measuring =
        CreateFont(measureHeight, 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, 6,
                   DEFAULT_PITCH | FF_DONTCARE, measureName);

    const SerieBilder* record = Store() != nullptr ? Store()->HasSerieBilder(series) : nullptr;
    const int32_t alignment = record != nullptr ? record->MammoSide : 0;
    // With a text height of 16, a tile of 800 pixels leaves 480, while one of 300 leaves -20 and
    // so gets no ruler.
    int32_t budget = compact ? static_cast<int32_t>(0.4 * hc) : hc - 20 * TextHeightInFont("Aq", measuring.get());
    if (alignment == 1 || alignment == 2)
        budget /= 2;
    const UnitRuler ruler = UnitRulerFor(budget, RulerMillimetresPerPixel(series, image, scale),
                                         CalibrationOf(LoadedDataChange(Store(), series, image)));
    if (ruler.Count <= 0)
        return {};

    const bool thumbnail = RulerOnThumbnail(dc);
    int32_t margin = 0;
    int32_t tick = 0;
    if (compact) {
        margin = PrintViewport ? 25 : thumbnail ? 8 : 20;
        tick = PrintViewport ? 20 : thumbnail ? 2 : 12;
    } else {
        margin = TextWidthInFont("AP", measuring.get());
        tick = TextWidthInFont("P", measuring.get());
    }
    const int32_t mainPen = PrintViewport ? PrintLineWidth : thumbnail ? ActivePenWidth : 2;
    // The halved width may be 0; the stroke drawing raises it to 1.
    const int32_t minorPen = PrintViewport ? PrintLineWidth / 2 : thumbnail ? ActivePenWidth / 2 : 1;

    const int32_t length = ruler.Length;
    const int32_t y = hc / 2 - length / 2 - 5;
    const bool leftSide = alignment == 1;
    const int32_t x = leftSide ? margin : wc - margin;
    const int32_t toward = leftSide ? 1 : -1;
    std::vector<RulerStroke> strokes = {
        {x, y, x, y + length, mainPen},
        {x, y, x + toward * tick, y, mainPen},
        {x, y + length, x + toward * tick, y + length, mainPen},
    };
    // Ticks 0 and Count are the end strokes already listed. Each position is multiplied out from
    // the top rather than added up, so truncation does not pile up: at 3.7 pixels per unit the
    // ticks fall at 3, 7 and 11.
    for (int32_t k = 1; k < ruler.Count; ++k) {
        const int32_t at = y + static_cast<int32_t>(static_cast<float>(k) * ruler.PixelsPerUnit);
        strokes.push_back({x, at, x + toward * (tick / 2), at, minorPen});
    }
    return DrawRulerPasses(dc, series, image, compact, strokes, leftSide, y + length + 3, ruler.Label);
}
